// GMime first: its GLib headers use the word that Qt defines as a macro.
#include <gmime/gmime.h>

#include "HeaderSummary.h"

#include "Address.h"
#include "Codes.h"
#include "JapaneseDecode.h"
#include "MailSummary.h"

#include <mutex>

namespace {

// A value without control characters (a TAB or a line end is a blank), cut to its limit.
QString cleaned(QString text)
{
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    text = text.simplified();
    if (text.size() > HeaderSummary::MaxFieldChars) {
        qsizetype cut = HeaderSummary::MaxFieldChars;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;  // never half a character
        text.truncate(cut);
    }
    return text;
}

} // namespace

QString DecodeHeaderValue(QByteArrayView raw)
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
    QByteArray bytes = raw.toByteArray();
    bytes.replace('\0', ' ');
    // Raw 8-bit or ISO-2022-JP text is made UTF-8 first; encoded-words stay for GMime.
    bool plainAscii = true;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80 || c == 0x1B) {
            plainAscii = false;
            break;
        }
    }
    if (!plainAscii && !(Codes::isValidUtf8(bytes) && !bytes.contains('\x1B')))
        bytes = Codes::fromSjis(ReceivedToSjis(bytes)).toUtf8();
    char *decoded = g_mime_utils_header_decode_text(nullptr, bytes.constData());
    const QString text = decoded ? QString::fromUtf8(decoded) : QString::fromUtf8(bytes);
    g_free(decoded);
    return cleaned(text);
}

HeaderSummary SummariseHeader(QByteArrayView headerBlock)
{
    headerBlock = headerBlock.first(std::min(headerBlock.size(), HeaderSummary::MaxHeaderBytes));
    QByteArray from, subject, date;
    QByteArray *current = nullptr;  // the field whose folded lines follow
    bool seenFrom = false, seenSubject = false, seenDate = false;
    while (!headerBlock.isEmpty()) {
        const qsizetype lf = headerBlock.indexOf('\n');
        QByteArrayView line = lf < 0 ? headerBlock : headerBlock.first(lf);
        headerBlock = lf < 0 ? QByteArrayView() : headerBlock.sliced(lf + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            break;  // the end of the header block
        if (line.front() == ' ' || line.front() == '\t') {
            if (current && current->size() < HeaderSummary::MaxFieldChars * 8)
                *current += line;  // unfolding keeps the blank that begins the line
            continue;
        }
        current = nullptr;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
        const auto take = [&](QByteArray &value, bool &seen) {
            if (seen)
                return;  // the first of repeated fields counts
            seen = true;
            value = line.sliced(colon + 1).toByteArray();
            current = &value;
        };
        if (name == "from")
            take(from, seenFrom);
        else if (name == "subject")
            take(subject, seenSubject);
        else if (name == "date")
            take(date, seenDate);
    }
    HeaderSummary summary;
    const QString fromText = DecodeHeaderValue(from);
    QString name = ExtractDisplayName(fromText);
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.sliced(1, name.size() - 2).trimmed();
    summary.sender = name.isEmpty() ? ExtractAddress(fromText) : name;
    if (summary.sender.isEmpty())
        summary.sender = fromText;
    summary.subject = DecodeHeaderValue(subject);
    summary.date = DecodeHeaderValue(date);
    // Read as the mail list reads a date, so that a cached row shows what the pass showed.
    summary.instant = ParseMailDate(summary.date);
    return summary;
}
