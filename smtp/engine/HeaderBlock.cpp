#include "HeaderBlock.h"

#include "Address.h"
#include "HandOffText.h"
#include "MimeWords.h"
#include "TickCount.h"
#include "Utf8Mail.h"

#include <random>

HeaderClock &HeaderClock::Instance()
{
    static HeaderClock clock = [] {
        HeaderClock c;
        c.tick = [] { return TickCount(); };
        // Never seeded: every run draws the same sequence, as the program always has.
        c.random = [] {
            static std::minstd_rand generator;
            return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
        };
        return c;
    }();
    return clock;
}

namespace {

QString encodedWord(const QString &text, bool utf8)
{
    return utf8 ? EncodeMimeHeaderUtf8(text) : EncodeMimeHeader(text);
}

bool holdsNonAscii(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7F)
            return true;
    return false;
}

// An address with its encoded name in front. With a name given, only the bare
// address of the box goes between the brackets; without one, a box in ASCII is
// written as typed, and a phrase typed with the address in another script
// travels as an encoded-word like the names, since a header line is 7-bit.
QString addressLine(const QString &name, const QString &box, bool utf8)
{
    const QString bare = ExtractAddress(box);
    if (!name.isEmpty())
        return encodedWord(name, utf8) + QStringLiteral(" <") + (bare.isEmpty() ? box : bare) + u'>';
    if (!holdsNonAscii(box))
        return box;
    if (bare.isEmpty())
        return EncodeNonAsciiWords(box, utf8);
    const QString phrase = WithoutSurroundingQuotes(ExtractDisplayName(box));
    return phrase.isEmpty() ? bare : encodedWord(phrase, utf8) + QStringLiteral(" <") + bare + u'>';
}

// A line of NiniHead.Txt as it goes out: its value's words outside ASCII as encoded-words.
QString niniLine(const QString &line, bool utf8)
{
    if (!holdsNonAscii(line))
        return line;
    const qsizetype colon = line.indexOf(u':');
    return colon < 0 ? EncodeNonAsciiWords(line, utf8)
                     : line.left(colon + 1) + EncodeNonAsciiWords(line.mid(colon + 1), utf8);
}

bool isBlankLine(const QString &line)
{
    for (QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QString messageIdLine(const QString &tail, HeaderClock &clock)
{
    const QString d = clock.now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const uint32_t first = clock.tick();
    const uint32_t second = clock.tick();
    const auto r = uint32_t(clock.random() * 2147483647.0);
    return QStringLiteral("Message-ID: <") + d + u'.' + QString::number(first, 16).toUpper() + u'.'
           + QString::number(second & r) + tail + u'>';
}

} // namespace

QString EncodeNonAsciiWords(const QString &text, bool utf8)
{
    QString out, gap;  // gap: the blanks after the open run, not written yet
    qsizetype runStart = -1, runEnd = -1;
    const auto flush = [&] {
        if (runStart >= 0)
            out += encodedWord(WithoutSurroundingQuotes(text.mid(runStart, runEnd - runStart)), utf8);
        out += gap;
        runStart = -1;
        gap.clear();
    };
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    for (qsizetype i = 0, end; i < text.size(); i = end) {
        const bool blank = isBlank(text[i]);
        for (end = i; end < text.size() && isBlank(text[end]) == blank;)
            ++end;
        const QString piece = text.mid(i, end - i);
        if (blank) {
            (runStart >= 0 ? gap : out) += piece;
        } else if (holdsNonAscii(piece)) {
            if (runStart < 0)
                runStart = i;
            runEnd = end;  // the blanks between two such words go into the one word
            gap.clear();
        } else {
            flush();
            out += piece;
        }
    }
    flush();
    return out;
}

QString DateLine(const QDateTime &local)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = local.date();
    const int offset = local.offsetFromUtc() / 60;
    const int absolute = offset < 0 ? -offset : offset;
    return QStringLiteral("Date: %1, %2 %3 %4 %5 %6%7%8")
        .arg(QString::fromLatin1(days[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(QString::fromLatin1(months[date.month() - 1]))
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(local.time().toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(absolute / 60, 2, 10, QChar(u'0'))
        .arg(absolute % 60, 2, 10, QChar(u'0'));
}

QString SubjectLine(const QString &subject, bool utf8)
{
    const QString single = QStringLiteral("Subject: ") + encodedWord(subject, utf8);
    if (single.size() <= 998)
        return single;
    // RFC 2047: encoded-words of at most 75 characters, one to a line.
    QStringList words;
    QString piece;
    for (qsizetype i = 0; i < subject.size();) {
        const qsizetype width = subject[i].isHighSurrogate() && i + 1 < subject.size() ? 2 : 1;
        const QString longer = piece + subject.mid(i, width);
        if (!piece.isEmpty() && encodedWord(longer, utf8).size() > 75) {
            words.append(encodedWord(piece, utf8));
            piece.clear();
            continue;
        }
        piece = longer;
        i += width;
    }
    if (!piece.isEmpty())
        words.append(encodedWord(piece, utf8));
    return QStringLiteral("Subject: ") + words.join(QStringLiteral("\r\n "));
}

QString BuildHeaderBlock(const HeaderFields &f, HeaderClock &clock)
{
    QStringList lines;
    lines << QStringLiteral("From: ") + addressLine(f.fromName, f.fromAddress, f.utf8);
    lines << QStringLiteral("To: ") + addressLine(f.toName, f.toAddress, f.utf8);
    if (!f.ccAddress.trimmed().isEmpty())
        lines << QStringLiteral("Cc: ") + addressLine(f.ccName, f.ccAddress.trimmed(), f.utf8);
    lines << SubjectLine(f.subject, f.utf8);
    for (const QString &line : f.niniLines)
        if (!isBlankLine(line))  // an empty line would end the header block here
            lines << niniLine(line, f.utf8);
    if (!f.messageIdTail.isEmpty())
        lines << messageIdLine(f.messageIdTail, clock);
    lines << QStringLiteral("Mime-Version: 1.0");
    lines << (f.utf8 ? QStringLiteral("Content-Type: text/plain; charset=UTF-8")
                     : QStringLiteral("Content-Type: text/plain; charset=iso-2022-jp"));
    lines << QStringLiteral("X-Mailer: Ombrix Ver 0.01(Rev.%1) For ").arg(f.revision) + f.osText;
    lines << (f.utf8 || f.bodyBase64 ? QStringLiteral("Content-Transfer-Encoding: base64")
                     : QStringLiteral("Content-Transfer-Encoding: 7bit"));
    lines << DateLine(clock.now());
    return f.head + lines.join(QStringLiteral("\r\n"));
}
