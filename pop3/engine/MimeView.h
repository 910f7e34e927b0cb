// The readable view of a fetched mail (RFC 2045-2047, 2183, 2231), built with
// GMime; no other file of the programs parses MIME (the mail text only follows
// the boundaries, to read each part's header block here).
//
// Bytes of one whole mail in (byte-stuffing undone), a value out: the body as
// text to read and the list of attached parts with their decoded bytes. Text
// parts are converted from their declared charset: the Japanese codes through
// the program's own converter, every other one through GMime's charset
// conversion; an undeclared 8-bit part (or one in a charset nobody knows, or
// US-ASCII with 8-bit bytes) is recognised as received text always is, UTF-8
// first. Every text subtype reads as text (HTML and enriched text reduced), and
// so do reports of delivery (message/delivery-status). A forwarded mail
// (message/rfc822, a part or the whole mail) is read in place, up to 8 levels
// deep: a line that opens it, its From, To, Date and Subject decoded, its text
// and its attachments; each is also listed for saving, as the mail holds it.
// Broken input (bad base64, a missing closing boundary, a multipart without a
// boundary) gives what could be read and a line saying that the rest is
// damaged; nothing throws.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct MimeAttachment {
    // Decoded (RFC 2047 / RFC 2231), as the sender wrote it; for a forwarded mail
    // without a declared name, its Subject.
    QString fileName;
    QString contentType;  // "type/subtype"
    QByteArray bytes;     // the part with its transfer encoding undone
    bool damaged = false;
};

struct MimeView {
    // False for a mail that reads the same without MIME decoding (no MIME, or
    // one plain text part without a transfer encoding): it keeps the raw view.
    bool readable = false;
    QString text;  // the body to read, lines ending in CR LF
    QList<MimeAttachment> attachments;
    bool damaged = false;
};

// Mails larger than this keep the raw view; the fetch stops collecting them.
inline constexpr qsizetype MaxMimeMailBytes = 64 * 1024 * 1024;

MimeView BuildMimeView(const QByteArray &mail);
// Whether BuildMimeView can give a mail with this header block a readable view, decided
// from the header alone: `headerBlock` is the mail up to and with its first empty line.
bool MimeViewApplies(const QByteArray &headerBlock);
// The charset by which the body of a mail with this header block is read as it
// arrives: the declared one (lower case) when the mail is one text part sent as
// lines (7bit, 8bit, binary or no transfer encoding). Empty where the body is
// read as received text always is: no charset, US-ASCII, ISO-2022-JP, a charset
// nobody knows or one whose lines are not ASCII-based (UTF-16).
QByteArray DeclaredBodyCharset(const QByteArray &headerBlock);

// What a header block, of a mail or of one of its parts, declares of the content
// after it: the charset of a text type, the boundary of a multipart type
// (each empty when there is none). The block ends with its empty line.
struct DeclaredContent {
    QByteArray charset;
    QByteArray boundary;
};
DeclaredContent ReadDeclaredContent(const QByteArray &headerBlock);

// The line that stands for attachment `number` (from 1) in the readable text.
QString AttachmentLine(int number, const MimeAttachment &attachment);
// A size as the attachment lines give it: "512 B", "1.2 KB", "10.0 MB".
QString SizeText(qint64 bytes);
// The line put where a part could not be read to its end.
QString DamagedLine();
// The line that opens a forwarded mail read in place, before its header block.
QString ForwardedLine();

// A file name fit to offer in a save dialog: the last path part only, no
// control characters, no leading dots or blanks, never "." or "..";
// "添付N" when nothing is left.
QString SafeFileName(const QString &name, int number);
// The name offered for saving attachment `number` (from 1): its safe file name,
// with ".eml" added to a forwarded mail's when missing.
QString SaveFileName(const MimeAttachment &attachment, int number);
