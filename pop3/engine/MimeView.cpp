// GMime's headers come first: Qt's keyword macros clash with glib's.
#include <gmime/gmime.h>

#include "MimeView.h"

#include "Codes.h"
#include "EncodedWords.h"
#include "EnrichedText.h"
#include "HtmlText.h"
#include "JapaneseDecode.h"
#include "LongLines.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <mutex>
#include <optional>

namespace {

// Forwarded mails nested deeper than this are listed for saving only.
constexpr int MaxForwardDepth = 8;

// Releases one GObject reference when a GPtr goes out of scope, so early returns and exceptions
// leave nothing behind.
template <typename T>
struct GUnref {
    void operator()(T *p) const { if (p) g_object_unref(p); }
};
// Holds a reference this code owns, as the g_mime_*_new and construct calls return it. Pointers
// from GMime getters such as g_mime_multipart_get_part are borrowed and stay raw: wrapping one
// would release a reference its parent still needs.
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// For strings GMime allocates for its caller, which go back through g_free, not delete.
struct GFree {
    void operator()(char *p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFree>;

// GMime must be initialised before its other functions run. parseMessage calls this first and the
// Walker works only on what it returned; call_once keeps simultaneous first calls from
// initialising twice.
void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Takes a memory stream only. The byte array still belongs to the stream, so the bytes are copied
// and the result may outlive it.
QByteArray streamBytes(GMimeStream *stream)
{
    GByteArray *array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    return QByteArray(reinterpret_cast<const char *>(array->data), qsizetype(array->len));
}

QString lower(const char *s)
{
    return s ? QString::fromUtf8(s).toLower() : QString();
}

// Expects a trimmed, lower-case name, as textOf prepares it. The prefix test also takes variants
// such as "iso-2022-jp-2".
bool isJapaneseCharset(const QByteArray &name)
{
    static const char *const names[] = {"shift_jis", "shift-jis", "sjis", "x-sjis", "cp932", "windows-31j",
                                        "ms_kanji", "csshiftjis", "x-ms-cp932", "euc-jp", "x-euc-jp", "eucjp",
                                        "euc-jp-ms", "cp51932", "cseucpkdfmtjapanese", "csiso2022jp"};
    if (name.startsWith("iso-2022-jp"))
        return true;
    for (const char *n : names)
        if (name == n)
            return true;
    return false;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// Decoded bytes of a text part to text, by the charset it declares.
QString textOf(const QByteArray &bytes, const QByteArray &declared)
{
    QByteArray charset = declared.trimmed().toLower();
    if (const qsizetype star = charset.indexOf('*'); star >= 0)
        charset.truncate(star);  // RFC 2231 language suffix
    QByteArray sjis;
    if (isJapaneseCharset(charset) && CharsetToSjis(charset, bytes, &sjis))
        return Codes::fromSjis(sjis);
    if (charset.isEmpty() || charset == "us-ascii" || charset == "ascii") {
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        return ReceivedToText(bytes);  // undeclared 8-bit text, recognised as always
    }
    if (charset == "utf-8" || charset == "utf8")
        return Codes::decode("UTF-8", bytes);
    GMimeFilter *filter = g_mime_filter_charset_new(charset.constData(), "UTF-8");
    if (!filter)
        return ReceivedToText(bytes);  // a charset nobody knows
    GPtr<GMimeStream> mem(g_mime_stream_mem_new());
    GPtr<GMimeStream> filtered(g_mime_stream_filter_new(mem.get()));
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter);
    g_object_unref(filter);
    g_mime_stream_write(filtered.get(), bytes.constData(), size_t(bytes.size()));
    g_mime_stream_flush(filtered.get());
    return Codes::decode("UTF-8", streamBytes(mem.get()));
}

// The order matters. "a\r\nb\rc" first becomes "a\nb\rc", then "a\nb\nc", and only then gets its
// CR LFs. Replacing lone CRs first would turn each CR LF into two line ends.
QString crlfLines(QString text)
{
    text.replace(u"\r\n"_qs, u"\n"_qs);
    text.replace(u'\r', u'\n');
    text.replace(u'\n', u"\r\n"_qs);
    return text;
}

// The base64 text up to its first fault: a character outside the alphabet,
// text after the padding, or a last group cut short; `bad` says whether there was one.
QByteArray soundBase64(QByteArrayView encoded, bool *bad)
{
    QByteArray data;
    data.reserve(encoded.size());
    bool padded = false;
    *bad = false;
    for (char c : encoded) {
        const uchar u = uchar(c);
        // Blanks and line ends are layout in base64 text and do not count as faults.
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n')
            continue;
        const bool alphabet = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')
                              || u == '+' || u == '/';
        if (u == '=') {
            padded = true;
            data += c;
            continue;
        }
        // After a "=" only more "=" or white space may follow, so "QQ==QUJD" stops at the second Q
        // and is reported bad with "QQ==" kept.
        if (!alphabet || padded) {
            *bad = true;
            break;
        }
        data += c;
    }
    // Base64 is read in groups of four. "QUJDRA" has six characters, so whole is 4, "QUJD" is kept
    // and decodes to "ABC", and the two left over mark the text as bad.
    qsizetype whole = data.size() - data.size() % 4;
    if (whole != data.size())
        *bad = true;
    data.truncate(whole);
    return data;
}

// The boundaries whose closing line "--boundary--" the mail holds, found in one pass.
QSet<QByteArray> closingBoundaries(const QByteArray &mail)
{
    // Collected once for the whole mail, so nested multiparts need only a set lookup each instead
    // of another scan.
    QSet<QByteArray> found;
    qsizetype pos = 0;
    while (pos < mail.size()) {
        qsizetype end = mail.indexOf('\n', pos);
        if (end < 0)
            end = mail.size();
        // Trimming removes the CR and any trailing blanks: "--abc--\r" becomes "--abc--" and
        // yields "abc". The size test keeps out a bare "----", which has no boundary between its
        // dashes.
        QByteArrayView line = QByteArrayView(mail).sliced(pos, end - pos).trimmed();
        if (line.size() > 4 && line.startsWith("--") && line.endsWith("--"))
            found.insert(line.sliced(2, line.size() - 4).toByteArray());
        pos = end + 1;
    }
    return found;
}

// Where the content after a header block begins: after the first empty line from
// `offset`, a place inside that block.
qsizetype contentStart(const QByteArray &mail, qsizetype offset)
{
    for (qsizetype pos = offset; pos < mail.size();) {
        const qsizetype lf = mail.indexOf('\n', pos);
        if (lf < 0)
            break;
        if (lf == pos || (lf == pos + 1 && mail[pos] == '\r'))
            return lf + 1;
        pos = lf + 1;
    }
    return mail.size();
}

// Where the first header (with `last`, the last one) of a part or mail begins; -1 when unknown.
qsizetype headerOffset(GMimeObject *object, bool last)
{
    GMimeHeaderList *list = g_mime_object_get_header_list(object);
    const int count = list ? g_mime_header_list_get_count(list) : 0;
    qsizetype found = -1;
    for (int i = 0; i < count; ++i) {
        const gint64 at = g_mime_header_get_offset(g_mime_header_list_get_header_at(list, i));
        if (at >= 0 && (found < 0 || (last ? at > found : at < found)))
            found = qsizetype(at);
    }
    return found;
}

// A header of a forwarded mail as it reads: unfolded, raw 8-bit text recognised,
// encoded-words in any charset decoded; nothing when the mail has no such header.
std::optional<QString> headerText(GMimeObject *message, const char *name)
{
    GMimeHeaderList *list = g_mime_object_get_header_list(message);
    GMimeHeader *header = list ? g_mime_header_list_get_header(list, name) : nullptr;
    if (!header)
        return std::nullopt;
    QByteArray value;
    for (const char *c = g_mime_header_get_raw_value(header); c && *c; ++c)
        if (*c != '\r' && *c != '\n')
            value += *c;
    return DecodeEncodedWordsInText(ReceivedToText(value.trimmed()), true);
}

struct Walker {
    const QByteArray &mail;
    MimeView view;
    QSet<QByteArray> closings = closingBoundaries(mail);
    enum class Item { None, Text, Attachment } last = Item::None;
    int forwardDepth = 0;
    QHash<QByteArray, int> boundaries = {};  // those of the multiparts around the part being read

    // Separates the pieces of the view. The text so far ends in CR LF, so one more makes an empty
    // line. It is put before each text and where the kind changes, but not between neighbouring
    // attachments: text, attachment, attachment, text gets empty lines around the pair and none
    // inside it.
    void add(const QString &text, Item kind)
    {
        if (!view.text.isEmpty() && (kind == Item::Text || last != kind))
            view.text += u"\r\n"_qs;
        view.text += text;
        if (!view.text.endsWith(u"\r\n"_qs))
            view.text += u"\r\n"_qs;
        last = kind;
    }
    // Adds its line directly below what was last added, so call it after the part or multipart it
    // speaks of. The flag stays set for the whole view.
    void damaged()
    {
        view.damaged = true;
        view.text += DamagedLine() + u"\r\n"_qs;
    }

    // The part's bytes with the transfer encoding undone; `bad` when they could not be read whole.
    QByteArray content(GMimePart *part, bool *bad)
    {
        *bad = false;
        // A part without content gives empty bytes and is not counted as damaged.
        GMimeDataWrapper *wrapper = g_mime_part_get_content(part);
        if (!wrapper)
            return QByteArray();
        if (g_mime_part_get_content_encoding(part) == GMIME_CONTENT_ENCODING_BASE64) {
            // This stream still holds the encoded text. Base64 is taken from it raw because
            // GMime's own decoding would not report where the text went wrong, which soundBase64
            // does.
            GMimeStream *raw = g_mime_data_wrapper_get_stream(wrapper);
            GPtr<GMimeStream> encoded(g_mime_stream_mem_new());
            // Rewinds first, since the copy starts from the stream's current position.
            g_mime_stream_reset(raw);
            g_mime_stream_write_to_stream(raw, encoded.get());
            const QByteArray sound = soundBase64(streamBytes(encoded.get()), bad);
            return QByteArray::fromBase64(sound);
        }
        // For the other encodings GMime undoes the encoding while writing, and bad stays false.
        GPtr<GMimeStream> out(g_mime_stream_mem_new());
        g_mime_data_wrapper_write_to_stream(wrapper, out.get());
        return streamBytes(out.get());
    }

    QString partText(GMimePart *part, bool *bad)
    {
        const QByteArray bytes = content(part, bad);
        GMimeContentType *type = g_mime_object_get_content_type(GMIME_OBJECT(part));
        const char *declared = g_mime_content_type_get_parameter(type, "charset");
        const QByteArray charset = declared ? QByteArray(declared) : QByteArray();
        // Lines too long to show are cut as the body box cuts them.
        const QString text = TextWithLongLinesCut(
            bytes, [&](QByteArrayView line) { return CharsetLineCode(charset, line); },
            [&](QByteArrayView run) { return textOf(run.toByteArray(), charset); });
        if (g_mime_content_type_is_type(type, "text", "html"))
            return HtmlToText(text);
        if (g_mime_content_type_is_type(type, "text", "enriched") || g_mime_content_type_is_type(type, "text", "richtext"))
            return EnrichedToText(text);
        return crlfLines(text);
    }

    // A line that one of the multiparts around the part opens or closes with.
    bool isBoundaryLine(QByteArrayView line) const
    {
        while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.chop(1);
        if (!line.startsWith("--"))
            return false;
        line = line.sliced(2);
        return boundaries.contains(line.toByteArray())
               || (line.endsWith("--") && boundaries.contains(line.chopped(2).toByteArray()));
    }

    // Where the content from `start` ends: before the line end that the next boundary
    // line of the multiparts around it takes, or at the end of the mail.
    qsizetype contentEnd(qsizetype start) const
    {
        if (boundaries.isEmpty())
            return mail.size();
        for (qsizetype pos = start; pos < mail.size();) {
            const qsizetype lf = mail.indexOf('\n', pos);
            const qsizetype end = lf < 0 ? mail.size() : lf + 1;
            if (mail[pos] == '-' && isBoundaryLine(QByteArrayView(mail).sliced(pos, end - pos))) {
                qsizetype cut = pos;
                if (cut > start && mail[cut - 1] == '\n')
                    --cut;
                if (cut > start && mail[cut - 1] == '\r')
                    --cut;
                return cut;
            }
            pos = end;
        }
        return mail.size();
    }

    // A forwarded mail as the mail holds it, byte for byte.
    QByteArray forwardedBytes(GMimeMessagePart *part, GMimeMessage *inner)
    {
        qsizetype start = headerOffset(GMIME_OBJECT(part), true);
        if (start >= 0)
            start = contentStart(mail, start);
        else if (inner)  // no header of its own (in a digest): the mail begins with its header
            start = headerOffset(GMIME_OBJECT(inner), false);
        if (start >= 0 && start <= mail.size())
            return mail.sliced(start, contentEnd(start) - start);
        GPtr<GMimeStream> out(g_mime_stream_mem_new());
        if (inner)
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, out.get());
        return streamBytes(out.get());
    }

    // The declared file name, else the Subject, else nothing: the save dialog adds ".eml".
    static QString forwardedName(GMimeObject *object, GMimeMessage *inner)
    {
        const char *name = g_mime_object_get_content_disposition_parameter(object, "filename");
        if (!name || !*name)
            name = g_mime_object_get_content_type_parameter(object, "name");
        QString file = name ? QString::fromUtf8(name).trimmed() : QString();
        if (file.isEmpty() && inner)
            file = headerText(GMIME_OBJECT(inner), "Subject").value_or(QString()).trimmed();
        return file;
    }

    // A forwarded mail read in place: a header block of its own, its text and its
    // attachments; then its own line, to save it.
    void forwarded(GMimeMessagePart *part)
    {
        GMimeMessage *inner = g_mime_message_part_get_message(part);
        if (inner && forwardDepth < MaxForwardDepth) {
            QString block = ForwardedLine() + u"\r\n"_qs;
            for (const char *name : {"From", "To", "Date", "Subject"}) {
                if (const std::optional<QString> value = headerText(GMIME_OBJECT(inner), name))
                    block += QString::fromLatin1(name) + u": "_qs + *value + u"\r\n"_qs;
            }
            add(block, Item::Text);
            if (GMimeObject *root = g_mime_message_get_mime_part(inner)) {
                ++forwardDepth;
                this->part(root);
                --forwardDepth;
            }
        }
        MimeAttachment a;
        a.contentType = lower(GString_(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(GMIME_OBJECT(part)))).get());
        a.fileName = forwardedName(GMIME_OBJECT(part), inner);
        a.bytes = forwardedBytes(part, inner);
        listAttachment(std::move(a));
    }

    void attachment(GMimeObject *object)
    {
        MimeAttachment a;
        GMimeContentType *type = g_mime_object_get_content_type(object);
        a.contentType = type ? lower(GString_(g_mime_content_type_get_mime_type(type)).get()) : u"application/octet-stream"_qs;
        if (GMIME_IS_PART(object)) {
            GMimePart *part = GMIME_PART(object);
            a.fileName = QString::fromUtf8(g_mime_part_get_filename(part));
            a.bytes = content(part, &a.damaged);
        }
        listAttachment(std::move(a));
    }

    void listAttachment(MimeAttachment &&a)
    {
        view.attachments.append(a);
        add(AttachmentLine(int(view.attachments.size()), a), Item::Attachment);
        if (a.damaged)
            damaged();
    }

    // A part without a Content-Disposition is not an attachment, so plain and HTML text without
    // one is read as body text.
    static bool isAttachmentDisposition(GMimeObject *object)
    {
        GMimeContentDisposition *d = g_mime_object_get_content_disposition(object);
        return d && g_mime_content_disposition_is_attachment(d);
    }

    static bool isType(GMimeObject *object, const char *type, const char *subtype)
    {
        GMimeContentType *t = g_mime_object_get_content_type(object);
        return t && g_mime_content_type_is_type(t, type, subtype);
    }

    // Reports of delivery and of reading are lines of fields, read as text.
    static bool isReport(GMimeObject *object)
    {
        for (const char *subtype : {"delivery-status", "global-delivery-status", "disposition-notification",
                                    "global-disposition-notification"})
            if (isType(object, "message", subtype))
                return true;
        return false;
    }

    void part(GMimeObject *object)
    {
        if (GMIME_IS_MULTIPART(object)) {
            multipart(GMIME_MULTIPART(object));
            return;
        }
        if (GMIME_IS_MESSAGE_PART(object)) {
            forwarded(GMIME_MESSAGE_PART(object));
            return;
        }
        if (GMIME_IS_PART(object) && (isType(object, "text", "*") || isReport(object))
            && !isAttachmentDisposition(object)) {
            bool bad = false;
            add(partText(GMIME_PART(object), &bad), Item::Text);
            if (bad)
                damaged();
            // A named file of another text type (a table, a calendar) can be saved too.
            if (!isType(object, "text", "plain") && !isType(object, "text", "html")
                && g_mime_part_get_filename(GMIME_PART(object)))
                attachment(object);
            return;
        }
        attachment(object);
    }

    // The closing boundary "--boundary--" must be there; without it the last part was cut.
    bool closed(GMimeMultipart *multipart) const
    {
        // Read as a parameter: asking the multipart for its boundary makes one up when there is
        // none and writes the header again, which on some parameters grows without limit.
        const char *boundary = g_mime_content_type_get_parameter(
            g_mime_object_get_content_type(GMIME_OBJECT(multipart)), "boundary");
        // With no boundary declared no closing line can be looked up, so the multipart counts as
        // cut.
        if (!boundary)
            return false;
        return closings.contains(QByteArray(boundary));
    }

    void multipart(GMimeMultipart *multipart)
    {
        GMimeObject *object = GMIME_OBJECT(multipart);
        const char *boundary = g_mime_object_get_content_type_parameter(object, "boundary");
        if (!boundary) {
            // Without a boundary there are no parts: the body is one text, read as
            // received text is, and then said to be broken.
            if (const char *body = g_mime_multipart_get_prologue(multipart); body && *body)
                add(crlfLines(textOf(QByteArray(body), QByteArray())), Item::Text);
            damaged();
            return;
        }
        const QByteArray around = boundary;
        ++boundaries[around];
        parts(multipart);
        if (--boundaries[around] == 0)
            boundaries.remove(around);
    }

    void parts(GMimeMultipart *multipart)
    {
        const int count = g_mime_multipart_get_count(multipart);
        GMimeObject *object = GMIME_OBJECT(multipart);
        if (isType(object, "multipart", "alternative") && count > 0) {
            GMimeObject *chosen = nullptr;
            for (const char *subtype : {"plain", "html"}) {
                for (int i = 0; i < count && !chosen; ++i) {
                    GMimeObject *child = g_mime_multipart_get_part(multipart, i);
                    if (isType(child, "text", subtype) && !isAttachmentDisposition(child))
                        chosen = child;
                }
                // A nested multipart (HTML with its pictures) stands before a bare HTML part.
                if (!chosen && std::string_view(subtype) == "plain")
                    for (int i = 0; i < count && !chosen; ++i)
                        if (GMIME_IS_MULTIPART(g_mime_multipart_get_part(multipart, i)))
                            chosen = g_mime_multipart_get_part(multipart, i);
            }
            if (chosen) {
                part(chosen);
                if (!closed(multipart))
                    damaged();
                return;
            }
        }
        for (int i = 0; i < count; ++i)
            part(g_mime_multipart_get_part(multipart, i));
        if (!closed(multipart))
            damaged();
    }
};

// A mail that reads the same without MIME decoding keeps the raw view.
bool needsDecoding(GMimeObject *root)
{
    // No root means nothing to decode, while a multipart or an attached message needs the view in
    // every case.
    if (!root || !GMIME_IS_PART(root))
        return root != nullptr;
    GMimeContentType *type = g_mime_object_get_content_type(root);
    if (!type || !g_mime_content_type_is_type(type, "text", "plain"))
        return true;
    // The charset plays no part here: plain text sent as 8bit keeps the raw view whatever charset
    // it declares.
    const GMimeContentEncoding encoding = g_mime_part_get_content_encoding(GMIME_PART(root));
    return encoding == GMIME_CONTENT_ENCODING_BASE64 || encoding == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
           || encoding == GMIME_CONTENT_ENCODING_UUENCODE;
}

// The caller owns the message; it keeps what it needs of the stream and parser, which are released
// on return. The result is null when no message could be built.
GPtr<GMimeMessage> parseMessage(const QByteArray &mail)
{
    initGMime();
    GPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(mail.constData(), size_t(mail.size())));
    GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    g_mime_parser_set_format(parser.get(), GMIME_FORMAT_MESSAGE);
    return GPtr<GMimeMessage>(g_mime_parser_construct_message(parser.get(), nullptr));
}

} // namespace

// Uses the same needsDecoding test as BuildMimeView, and the two must stay in step: a false here
// means the full build would also leave the view unreadable.
bool MimeViewApplies(const QByteArray &headerBlock)
{
    // GMime reads the header block alone exactly as it reads it in front of the body, and
    // the root part's type and transfer encoding come from the header alone.
    try {
        GPtr<GMimeMessage> message = parseMessage(headerBlock);
        return message && needsDecoding(g_mime_message_get_mime_part(message.get()));
    } catch (const std::exception &) {
        return true;  // undecided: the whole mail decides, as it always did
    }
}

DeclaredContent ReadDeclaredContent(const QByteArray &headerBlock)
{
    // A part's header block reads as a mail's does: its type and parameters.
    DeclaredContent declared;
    try {
        GPtr<GMimeMessage> message = parseMessage(headerBlock);
        GMimeObject *root = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
        GMimeContentType *type = root ? g_mime_object_get_content_type(root) : nullptr;
        if (!type)
            return declared;
        if (g_mime_content_type_is_type(type, "text", "*"))
            declared.charset = QByteArray(g_mime_content_type_get_parameter(type, "charset"));
        else if (g_mime_content_type_is_type(type, "multipart", "*"))
            declared.boundary = QByteArray(g_mime_content_type_get_parameter(type, "boundary"));
    } catch (const std::exception &) {
        declared = DeclaredContent();  // nothing declared: the text is recognised as always
    }
    return declared;
}

QByteArray DeclaredBodyCharset(const QByteArray &headerBlock)
{
    try {
        GPtr<GMimeMessage> message = parseMessage(headerBlock);
        GMimeObject *root = message ? g_mime_message_get_mime_part(message.get()) : nullptr;
        if (!root || !GMIME_IS_PART(root))
            return QByteArray();
        GMimeContentType *type = g_mime_object_get_content_type(root);
        if (!type || !g_mime_content_type_is_type(type, "text", "*"))
            return QByteArray();
        switch (g_mime_part_get_content_encoding(GMIME_PART(root))) {
        case GMIME_CONTENT_ENCODING_DEFAULT:
        case GMIME_CONTENT_ENCODING_7BIT:
        case GMIME_CONTENT_ENCODING_8BIT:
        case GMIME_CONTENT_ENCODING_BINARY: break;
        default: return QByteArray();
        }
        QByteArray charset = QByteArray(g_mime_content_type_get_parameter(type, "charset")).trimmed().toLower();
        if (const qsizetype star = charset.indexOf('*'); star >= 0)
            charset.truncate(star);  // RFC 2231 language suffix
        if (charset.isEmpty() || charset == "us-ascii" || charset == "ascii" || charset.startsWith("iso-2022-jp")
            || charset == "csiso2022jp" || !IsKnownCharset(charset))
            return QByteArray();
        // The body comes cut at its line ends: a charset that writes them otherwise cannot be read so.
        QString lineEnd;
        if (!CharsetToText(charset, "a\r\n", &lineEnd) || lineEnd != u"a\r\n")
            return QByteArray();
        return charset;
    } catch (const std::exception &) {
        return QByteArray();
    }
}

MimeView BuildMimeView(const QByteArray &mail)
{
    if (mail.size() > MaxMimeMailBytes)
        return MimeView();
    // Declared outside the try so that the handler can still reset the view and return it.
    Walker walker{mail, {}};
    try {
        GPtr<GMimeMessage> message = parseMessage(mail);
        if (!message)
            return walker.view;
        GMimeObject *root = g_mime_message_get_mime_part(message.get());
        if (!needsDecoding(root))
            return walker.view;
        walker.part(root);
        // Set only after the whole walk, so readable never stands on a half-built view.
        walker.view.readable = true;
    } catch (const std::exception &) {
        walker.view = MimeView();  // the raw view stays
    }
    return walker.view;
}

// Units step by 1024: 1023 gives "1023 B", 1024 gives "1.0 KB" and 1536 gives "1.5 KB".
QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_qs;
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + u" KB"_qs;
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + u" MB"_qs;
}

// Number 2, a.pdf with 1536 bytes, reads "[添付 2] a.pdf (application/pdf, 1.5 KB)". The size is
// that of the decoded bytes.
QString AttachmentLine(int number, const MimeAttachment &a)
{
    const QString name = a.fileName.isEmpty() ? u"(名前なし)"_qs : a.fileName;
    return u"[添付 "_qs + QString::number(number) + u"] "_qs + name + u" ("_qs + a.contentType + u", "_qs
           + SizeText(a.bytes.size()) + u")"_qs;
}

QString DamagedLine()
{
    return u"[この先は壊れていて読めません]"_qs;
}

QString ForwardedLine()
{
    return u"---------- 転送されたメール ----------"_qs;
}

QString SaveFileName(const MimeAttachment &attachment, int number)
{
    QString name = SafeFileName(attachment.fileName, number);
    if (attachment.contentType.startsWith(u"message/"_qs) && !name.endsWith(u".eml"_qs, Qt::CaseInsensitive))
        name += u".eml"_qs;
    return name;
}

QString SafeFileName(const QString &name, int number)
{
    QString plain = name;
    // Only the last part of a path, whichever separator the sender used.
    const qsizetype cut = std::max(plain.lastIndexOf(u'/'), plain.lastIndexOf(u'\\'));
    // With no separator cut is -1 and the name stays whole; "..\dir/a.txt" is cut at the last of
    // either kind and gives "a.txt".
    if (cut >= 0)
        plain = plain.mid(cut + 1);
    // Format characters go too, since direction overrides among them can make a name display with
    // a different ending than it has.
    QString clean;
    for (QChar c : plain)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control
            && c.category() != QChar::Other_Format)
            clean += c;
    // Dots and blanks are removed in any mixture, so ". .profile" gives "profile" and ".." gives
    // an empty name, which the fallback below replaces.
    while (!clean.isEmpty() && (clean.front() == u'.' || clean.front().isSpace()))
        clean.remove(0, 1);
    clean = clean.trimmed();
    // The test counts UTF-8 bytes but the cut counts UTF-16 units: 100 kana take 300 bytes and are
    // cut to the last 80.
    if (clean.toUtf8().size() > 200)
        clean = clean.right(80);  // keeps the extension
    if (clean.isEmpty())
        clean = u"添付"_qs + QString::number(number);
    return clean;
}
