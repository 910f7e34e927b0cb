// The MIME view on its own: mail bytes in, readable text and attachments out.
#include "CharsetMails.h"
#include "EnrichedText.h"
#include "HtmlText.h"
#include "MimeMails.h"
#include "MimeView.h"
#include "RawMail.h"

#include <QTest>

namespace {

// Mails arrive from the server with CR LF line ends.
QByteArray wire(QByteArray maildir)
{
    // The mail is taken by value, so the caller's fixture keeps its bare LF ends. Only mails
    // stored with bare LF may go through here: a line that already ends in CR LF would come out as
    // CR CR LF, which headerBlock() does not take for an empty line.
    return maildir.replace("\n", "\r\n");
}

// The mail up to and with its first empty line; empty when its header never ends.
QByteArray headerBlock(const QByteArray &mail)
{
    // Goes line by line instead of searching for "\r\n\r\n", so that CR LF and bare LF mails are
    // both cut correctly, and so is a mail whose very first line is the empty one.
    for (qsizetype pos = 0; pos < mail.size();) {
        // indexOf gives -1 when no LF is left, and the + 1 turns that into 0. Otherwise end is the
        // place just after the LF. In "Subject: s\n\nx" the first LF is at 10, so end is 11; the
        // next line is the lone "\n" with end 12, and the first 12 bytes are returned.
        const qsizetype end = mail.indexOf('\n', pos) + 1;
        if (end == 0)
            break;
        // The line is a view that includes its own line end, so the comparison below matches an
        // exact empty line: " \r\n" and "\r\r\n" both differ from it and leave the header open.
        const QByteArrayView line = QByteArrayView(mail).sliced(pos, end - pos);
        if (line == "\r\n" || line == "\n")
            return mail.left(end);
        pos = end;
    }
    // Reached for an empty mail as well as for one cut inside its header. Callers must keep this
    // apart from a real block, which is at least one byte long.
    return QByteArray();
}

// Header shapes, each with a body that would read differently if it counted.
void headerShapes()
{
    // Both tests that use this table fetch the same two columns. "applies" is true when the mail
    // needs the MIME view, false when the received text is good enough as it stands.
    QTest::addColumn<QByteArray>("mail");
    QTest::addColumn<bool>("applies");
    // The leading CR LF is the empty line that ends the header, so the rows append this straight
    // after a finished header line. "44GC" decodes to the bytes e3 81 82, the UTF-8 form of あ.
    const QByteArray b64 = "\r\n44GC\r\n";
    QTest::newRow("no MIME headers") << QByteArray("From: a@x.jp\r\nSubject: s\r\n\r\nplain\r\n") << false;
    QTest::newRow("ISO-2022-JP text/plain 7bit") << wire(MimeIso2022Jp7bit) << false;
    QTest::newRow("text/plain 8bit") << QByteArray("Content-Type: text/plain; charset=UTF-8\r\n"
                                                   "Content-Transfer-Encoding: 8bit\r\n\r\n\xe3\x81\x82\r\n")
                                     << false;
    QTest::newRow("text/plain base64") << wire(MimeUtf8Base64) << true;
    QTest::newRow("text/plain quoted-printable") << wire(MimeUtf8QpSoftBreak) << true;
    QTest::newRow("text/plain uuencode")
        << QByteArray("Content-Type: text/plain\r\nContent-Transfer-Encoding: x-uuencode\r\n\r\nbegin 644 a\r\n")
        << true;
    QTest::newRow("encoding in capitals, names in any case")
        << QByteArray("CONTENT-TYPE: TEXT/PLAIN\r\ncontent-transfer-encoding: BASE64\r\n") + b64 << true;
    QTest::newRow("text/html 7bit") << wire(MimeHtmlOnly) << true;
    QTest::newRow("multipart/mixed") << wire(MimeMixedTwoAttachments) << true;
    QTest::newRow("multipart/alternative") << wire(MimeAlternative) << true;
    QTest::newRow("message/rfc822 root")
        << QByteArray("Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\nx\r\n") << true;
    // The first line of the field holds no value at all; type and boundary stand on the
    // continuation lines. A reader that looks at single lines would find an empty Content-Type
    // here.
    QTest::newRow("folded Content-Type line")
        << QByteArray("Subject: s\r\nContent-Type:\r\n multipart/mixed;\r\n\tboundary=b\r\n\r\n--b\r\n\r\nx\r\n--b--\r\n")
        << true;
    QTest::newRow("folded Content-Transfer-Encoding line")
        << QByteArray("Content-Type: text/plain\r\nContent-Transfer-Encoding:\r\n base64\r\n") + b64 << true;
    QTest::newRow("folded text/plain 7bit") << QByteArray("Content-Type: text/plain;\r\n charset=ISO-2022-JP\r\n\r\nx\r\n")
                                            << false;
    QTest::newRow("bare LF line ends") << MimeUtf8Base64 << true;
    // The block ends at the lone "\n" after the Subject, so the multipart line below it is body
    // text and must not count.
    QTest::newRow("bare LF, no MIME") << QByteArray("Subject: s\n\nContent-Type: multipart/mixed\n") << false;
    QTest::newRow("MIME headers in the body only")
        << QByteArray("Subject: s\r\n\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n") + b64
        << false;
    // Here headerBlock() gives just the two bytes CR LF: a header with no fields, which is still
    // not the empty result of a header without an end.
    QTest::newRow("mail that begins with its empty line") << QByteArray("\r\nContent-Type: text/html\r\n") << false;
    // The same stray line decides differently by its place: as the very first line it stops the
    // header from being read, while in the next row, after a valid field, it is skipped and the
    // text/html below it counts.
    QTest::newRow("first line no header: nothing to read")
        << QByteArray("not a header\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n") << false;
    QTest::newRow("line that is no header among the headers is passed over")
        << QByteArray("Subject: s\r\nnot a header\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n") << true;
    // A line of one blank begins with white space, so it folds into the Subject. Taking it for the
    // end of the header would lose the Content-Type that follows.
    QTest::newRow("blank-only line continues the header")
        << QByteArray("Subject: s\r\n \r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n") << true;
    QTest::newRow("CR CR LF is no empty line")
        << QByteArray("Subject: s\r\n\r\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n") << true;
    // The first field alone would answer false, so a true answer shows that the later one has
    // replaced it.
    QTest::newRow("the last of two Content-Types counts")
        << QByteArray("Content-Type: text/plain\r\nContent-Type: text/html\r\n\r\nx\r\n") << true;
    QTest::newRow("mbox From line before the header")
        << QByteArray("From a@x.jp Sun Dec 20 10:00:00 2026\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n") << true;
    // The length is given because the constructor would otherwise stop at the NUL: 21 bytes up to
    // "text/ht", the NUL, "ml", two CR LF pairs, then "x" with its CR LF make 31.
    QTest::newRow("NUL inside the Content-Type")
        << QByteArray("Content-Type: text/ht\0ml\r\n\r\nx\r\n", 31) << true;
}

// Mails forwarded in mails `levels` deep, each level one whole message/rfc822 mail.
QByteArray forwardedNest(int levels)
{
    // The outermost mail is itself "level 0", so "level n" lies n forwards deep. No level needs a
    // closing mark, as the body of a message/rfc822 mail runs to the end of what holds it; that is
    // why the levels can simply be joined.
    QByteArray mail;
    for (int i = 0; i < levels; ++i)
        mail += "Subject: level " + QByteArray::number(i) + "\r\nContent-Type: message/rfc822\r\n\r\n";
    return mail + "Subject: innermost\r\n\r\nthe innermost text\r\n";
}

// Holds each byte value from 0 to 255 once, in rising order. NUL, CR, LF and bytes above 127 are
// among them, so a decoder that treats the content as text or changes line ends does not give this
// result.
QByteArray bytes256()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data fills a table, and the slot of
// the same name without that ending runs once per row. The class has no fields, so no test depends
// on another; what they share are the mail builders above.
class TestMimeView : public QObject {
    Q_OBJECT
private slots:
    void readableText_data()
    {
        // Mails in this table have bare LF ends, and readableText() turns them into wire form. The
        // expected texts and sizes are those of the wire form, so a line end inside an undecoded
        // part counts as two bytes.
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("attachmentLines");
        QTest::newRow("UTF-8 base64 decoded") << MimeUtf8Base64 << true
                                              << u"こんにちは、世界。\r\n本文です。\r\n"_qs << QStringList();
        QTest::newRow("quoted-printable soft break inside a character joins it")
            << MimeUtf8QpSoftBreak << true << u"日本語のテキスト です\r\n"_qs << QStringList();
        // A mail that keeps the raw view has readable false and an empty text, so the caller has
        // to test the flag before it shows the text. This row has MIME headers and the next has
        // none; both end the same way.
        QTest::newRow("ISO-2022-JP 7bit keeps the raw view") << MimeIso2022Jp7bit << false << QString() << QStringList();
        QTest::newRow("no MIME at all keeps the raw view")
            << QByteArray("From: a@example.jp\nSubject: x\n\nplain \xe3\x81\x82\n") << false << QString() << QStringList();
        QTest::newRow("Shift_JIS base64 with NEC and IBM characters")
            << MimeSjisBase64 << true << u"見積もりの件です。\r\n①②③と髙﨑。\r\n"_qs << QStringList();
        QTest::newRow("alternative shows the plain part") << MimeAlternative << true << u"プレーンの本文\r\n"_qs
                                                          << QStringList();
        QTest::newRow("HTML only reduced to text")
            << MimeHtmlOnly << true << u"ニュース&お知らせ\r\n\r\n二行目\r\n< 三!\r\n"_qs << QStringList();
        QTest::newRow("mixed: text part, then an RFC 2047 and an RFC 2231 name")
            << MimeMixedTwoAttachments << true
            << u"添付を二つ送ります。\r\n\r\n[添付 1] 見積書.txt (text/plain, 19 B)\r\n[添付 2] 請求書.pdf (application/pdf, 256 B)\r\n"_qs
            << QStringList{u"[添付 1] 見積書.txt (text/plain, 19 B)"_qs, u"[添付 2] 請求書.pdf (application/pdf, 256 B)"_qs};
        QTest::newRow("nested alternative inside mixed")
            << MimeNested << true << u"入れ子の本文\r\n\r\n[添付 1] pic.png (image/png, 28 B)\r\n"_qs
            << QStringList{u"[添付 1] pic.png (image/png, 28 B)"_qs};
        QTest::newRow("missing closing boundary: what was read, then the damage line")
            << MimeMissingClose << true << u"最初の部分\r\n\r\n途中で切れた部分\r\n[この先は壊れていて読めません]\r\n"_qs
            << QStringList();
        // "AAAA" is a whole group of four and gives three bytes. The "#" in the second line breaks
        // the decoding there, so the attachment is listed with those 3 B and the damage line
        // follows its own line.
        QTest::newRow("broken base64 attachment: its line, then the damage line")
            << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\nhi\n--b\n"
                          "Content-Type: image/png; name=a.png\nContent-Transfer-Encoding: base64\n\nAAAA\nAA#A\n--b--\n")
            << true << u"hi\r\n\r\n[添付 1] a.png (image/png, 3 B)\r\n[この先は壊れていて読めません]\r\n"_qs
            << QStringList{u"[添付 1] a.png (image/png, 3 B)"_qs};
        QTest::newRow("broken base64: the sound beginning, then the damage line")
            << MimeBrokenBase64 << true << u"ok壊れる前の行\r\n[この先は壊れていて読めません]\r\n"_qs << QStringList();
        QTest::newRow("a part declared US-ASCII that holds UTF-8 reads as UTF-8")
            << CharsetAlternativeAsciiButUtf8 << true << u"Grüße aus Kraków 😀\r\n"_qs << QStringList();
        // Taken from ForwardedLine() and not written out, so the rows below check where the line
        // stands and not its wording.
        const QString fw = ForwardedLine() + u"\r\n"_qs;
        // A forwarded mail gets its number after the attachments found inside it, so the inner
        // file is 1 and the mail that holds it is 2. The order in the text and in the list of
        // attachments must agree.
        QTest::newRow("forwarded as an attachment: its header block, text and attachment, then its own line")
            << MimeForwardAttached << true
            << u"転送します。\r\n\r\n"_qs + fw
                   + u"From: 山田 花子 <hanako@example.jp>\r\nTo: team@example.jp\r\nDate: Mon, 21 Dec 2026 09:30:00 +0900\r\n"
                     u"Subject: 会議の件\r\n\r\n来週の会議は火曜日です。\r\n資料を添付します。\r\n\r\n"
                     u"[添付 1] 議事録.txt (text/plain, 26 B)\r\n[添付 2] 転送メール.eml (message/rfc822, 724 B)\r\n"_qs
            << QStringList{u"[添付 1] 議事録.txt (text/plain, 26 B)"_qs, u"[添付 2] 転送メール.eml (message/rfc822, 724 B)"_qs};
        QTest::newRow("forwarded inline, named by its Subject; the outer text goes on after it")
            << MimeForwardInline << true
            << fw + u"From: kaito@example.jp\r\nTo: sender@example.jp\r\nDate: Tue, 22 Dec 2026 18:00:00 +0900\r\n"
                    u"Subject: 見積の件\r\n\r\n了解しました。\r\n\r\n[添付 1] 見積の件 (message/rfc822, 194 B)\r\n\r\n以上です\r\n"_qs
            << QStringList{u"[添付 1] 見積の件 (message/rfc822, 194 B)"_qs};
        // With no multipart around it, the forwarded mail is the root itself. It is still opened
        // with the forwarded line, shown with its header fields and listed for saving.
        QTest::newRow("a mail that is a forwarded mail as a whole")
            << MimeForwardWhole << true
            << fw + u"From: ivan@example.ru\r\nTo: sender@example.jp\r\nSubject: Привет\r\n\r\nПривет\r\n\r\n"
                    u"[添付 1] Привет (message/rfc822, 171 B)\r\n"_qs
            << QStringList{u"[添付 1] Привет (message/rfc822, 171 B)"_qs};
        QTest::newRow("bounce: report, delivery status as text, the returned mail")
            << MimeBounce << true
            << u"Your message could not be delivered to nobody@example.jp.\r\n\r\nReporting-MTA: dns; mx.example.jp\r\n\r\n"
               u"Final-Recipient: rfc822; nobody@example.jp\r\nAction: failed\r\nStatus: 5.1.1\r\n\r\n"_qs
                   + fw
                   + u"From: sender@example.jp\r\nTo: nobody@example.jp\r\nDate: Wed, 23 Dec 2026 08:00:00 +0900\r\n"
                     u"Subject: 返送されたメール\r\n\r\n届かなかった本文\r\n\r\n[添付 1] 返送されたメール (message/rfc822, 242 B)\r\n"_qs
            << QStringList{u"[添付 1] 返送されたメール (message/rfc822, 242 B)"_qs};
        // Numbers are given from the inside out: level 3 is finished first and becomes 1, level 2
        // becomes 2. The 307 B of level 2 include the 94 B of level 3, as each forwarded mail is
        // measured with all it holds.
        QTest::newRow("nested forwards, each inside the one before")
            << MimeForwardNested << true
            << u"一段目\r\n\r\n"_qs + fw + u"From: two@example.jp\r\nSubject: level 2\r\n\r\n二段目\r\n\r\n"_qs + fw
                   + u"From: three@example.jp\r\nSubject: level 3\r\n\r\n三段目\r\n\r\n"
                     u"[添付 1] level 3 (message/rfc822, 94 B)\r\n[添付 2] level 2 (message/rfc822, 307 B)\r\n"_qs
            << QStringList{u"[添付 1] level 3 (message/rfc822, 94 B)"_qs, u"[添付 2] level 2 (message/rfc822, 307 B)"_qs};
        QTest::newRow("multipart without boundary: its lines, then the damage line")
            << MimeNoBoundary << true << u"本文の一行目\r\n二行目\r\n[この先は壊れていて読めません]\r\n"_qs << QStringList();
        // Twelve bytes for "BEGIN:VEVENT", two for CR LF and ten for "END:VEVENT" make the 24 B.
        // The line end before "--b--" belongs to the boundary and is not counted.
        QTest::newRow("a named text/calendar part: its text, and listed for saving")
            << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/calendar; name=a.ics\n\n"
                          "BEGIN:VEVENT\nEND:VEVENT\n--b--\n")
            << true << u"BEGIN:VEVENT\r\nEND:VEVENT\r\n\r\n[添付 1] a.ics (text/calendar, 24 B)\r\n"_qs
            << QStringList{u"[添付 1] a.ics (text/calendar, 24 B)"_qs};
        QTest::newRow("text/enriched reduced, text/csv as text")
            << MimeEnrichedAndCsv << true << u"太字と<山括弧> 赤\r\n次の段落\r\n\r\n品名,数\r\nりんご,3\r\n"_qs << QStringList();
    }
    void readableText()
    {
        QFETCH(QByteArray, mail);
        QFETCH(bool, readable);
        QFETCH(QString, text);
        QFETCH(QStringList, attachmentLines);
        // The view is built from the wire form, as it would be for a received mail; the literals
        // in the table are shorter to read with bare LF.
        const MimeView view = BuildMimeView(wire(mail));
        QCOMPARE(view.readable, readable);
        QCOMPARE(view.text, text);
        QStringList lines;
        // The lines are built again from the list, counting from 1. As the same lines stand in the
        // expected text, a list in another order than the text fails here.
        for (int i = 0; i < view.attachments.size(); ++i)
            lines << AttachmentLine(i + 1, view.attachments[i]);
        QCOMPARE(lines, attachmentLines);
    }

    // The header block alone decides as BuildMimeView decides on the whole mail.
    void mimeViewAppliesAsTheWholeMailDecides_data() { headerShapes(); }
    void mimeViewAppliesAsTheWholeMailDecides()
    {
        QFETCH(QByteArray, mail);
        QFETCH(bool, applies);
        const QByteArray header = headerBlock(mail);
        // Guards the table: for a shape without an empty line the next check would run on an empty
        // header and prove nothing about the shape.
        QVERIFY(!header.isEmpty());
        // Both answers are compared with the expected value and not with each other, so the two
        // cannot pass by being wrong in the same way. If they differed, a mail could be dropped as
        // plain although its view needs the bytes.
        QCOMPARE(MimeViewApplies(header), applies);
        QCOMPARE(BuildMimeView(mail).readable, applies);
    }

    // The body of one text part sent as lines is read by its declared charset as it
    // arrives; everything else is read as received text (an empty answer).
    void declaredBodyCharsetFromTheHeader_data()
    {
        // Charset names are expected in lower case and without quotes, however the header writes
        // them: "KOI8-R" gives koi8-r.
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("8bit KOI8-R") << QByteArray("Content-Type: text/plain; charset=KOI8-R\r\n"
                                                   "Content-Transfer-Encoding: 8bit\r\n\r\n") << QByteArray("koi8-r");
        QTest::newRow("no transfer encoding, quoted charset")
            << QByteArray("Content-Type: text/plain; charset=\"windows-1252\"\r\n\r\n") << QByteArray("windows-1252");
        QTest::newRow("7bit Shift_JIS") << QByteArray("Content-Type: text/plain; charset=Shift_JIS\r\n"
                                                      "Content-Transfer-Encoding: 7bit\r\n\r\n") << QByteArray("shift_jis");
        QTest::newRow("text/html in Big5") << QByteArray("Content-Type: text/html; charset=big5\r\n\r\n") << QByteArray("big5");
        QTest::newRow("folded parameters") << QByteArray("Content-Type: text/plain;\r\n\tcharset=euc-kr\r\n\r\n")
                                           << QByteArray("euc-kr");
        // Cuts the fixture after its first CR LF CR LF. The + 4 keeps these four bytes, so the
        // header is handed over with its empty line, like the literals in the other rows.
        QTest::newRow("ISO-2022-JP: as received text") << wire(MimeIso2022Jp7bit).left(wire(MimeIso2022Jp7bit).indexOf("\r\n\r\n") + 4)
                                                       << QByteArray();
        QTest::newRow("US-ASCII") << QByteArray("Content-Type: text/plain; charset=us-ascii\r\n\r\n") << QByteArray();
        QTest::newRow("no charset") << QByteArray("Content-Type: text/plain\r\n\r\n") << QByteArray();
        QTest::newRow("no MIME") << QByteArray("Subject: s\r\n\r\n") << QByteArray();
        QTest::newRow("a charset nobody knows") << QByteArray("Content-Type: text/plain; charset=x-nothing\r\n\r\n")
                                                << QByteArray();
        QTest::newRow("UTF-16: its lines are not ASCII") << QByteArray("Content-Type: text/plain; charset=utf-16\r\n\r\n")
                                                         << QByteArray();
        // The charset is a known one, but the lines that arrive are base64 and not text in koi8-r,
        // so there is nothing to read with it line by line.
        QTest::newRow("base64") << QByteArray("Content-Type: text/plain; charset=koi8-r\r\n"
                                              "Content-Transfer-Encoding: base64\r\n\r\n") << QByteArray();
        QTest::newRow("multipart") << QByteArray("Content-Type: multipart/mixed; boundary=b; charset=koi8-r\r\n\r\n")
                                   << QByteArray();
        QTest::newRow("not text") << QByteArray("Content-Type: application/octet-stream; charset=koi8-r\r\n\r\n")
                                  << QByteArray();
    }
    void declaredBodyCharsetFromTheHeader()
    {
        QFETCH(QByteArray, header);
        // QTEST compares with the value in the "charset" column of the current row, which is why
        // that column is not fetched above.
        QTEST(DeclaredBodyCharset(header), "charset");
    }

    // Fed cut in two at every place (the empty line may begin the second piece, or be cut
    // between its CR and LF), and byte by byte: a plain mail keeps nothing once its header
    // block has come, any other keeps every byte.
    void rawMailKeepsOnlyWhatTheMimeViewNeeds_data() { headerShapes(); }
    void rawMailKeepsOnlyWhatTheMimeViewNeeds()
    {
        QFETCH(QByteArray, mail);
        QFETCH(bool, applies);
        // Each entry is one way to hand over the same mail, as the list of its pieces in order.
        // Every entry gets a new RawMail below, so no state passes from one to the next.
        QList<QList<QByteArray>> feeds;
        // Both ends are included, so a mail of n bytes gives n + 1 feeds. In the first the opening
        // piece is empty and in the last the closing one, which also tries Add() with no bytes.
        for (qsizetype cut = 0; cut <= mail.size(); ++cut)
            feeds.append({mail.left(cut), mail.mid(cut)});
        QList<QByteArray> single;
        // The form with a count makes an array of exactly one byte even for NUL, which one of the
        // shapes contains.
        for (char c : mail)
            single.append(QByteArray(1, c));
        feeds.append(single);
        // This size includes the empty line. It must not be 0, or the header would count as
        // complete before a byte was fed; the shapes all have an empty line, which the test before
        // this one checks.
        const qsizetype headerSize = headerBlock(mail).size();
        for (const QList<QByteArray> &pieces : feeds) {
            RawMail raw;
            qsizetype fed = 0;
            for (const QByteArray &piece : pieces) {
                raw.Add(piece);
                fed += piece.size();
                // The header is complete with the LF of its empty line, not before. For the shape
                // that begins with its empty line the size is 2, so after the lone CR nothing may
                // be decided yet.
                const bool headerCame = fed >= headerSize;
                // Checked after each piece and not just at the end, so a decision made too early,
                // or one that changes later, fails at the place where it happens.
                QCOMPARE(raw.Plain(), headerCame && !applies);
                // Until the header is complete the bytes fed so far must all be there, even for a
                // mail that turns out plain, because its header may still bring a field that needs
                // them.
                QCOMPARE(raw.Bytes(), raw.Plain() ? QByteArray() : mail.left(fed));
            }
            QVERIFY(!raw.TooLarge());
        }
    }

    void rawMailWithoutHeaderEndIsKeptWhole()
    {
        // The type is text/plain, which would make the mail plain if its header ended. As the cut
        // falls inside a field, that must not be concluded.
        const QByteArray cut = "Subject: s\r\nContent-Type: text/plain\r\nX-Long: ";
        RawMail raw;
        raw.Add(cut);
        // A lone CR could be the first half of a line end, so it is kept and decides nothing.
        raw.Add("\r");
        QVERIFY(!raw.Plain());
        QCOMPARE(raw.Bytes(), cut + "\r");
    }

    void htmlReadsAsText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("blanks joined, line breaks from br and div")
            << u"<div>一行目\n   続き</div><div>二行目<br/>三行目</div>"_qs << u"一行目 続き\r\n二行目\r\n三行目\r\n"_qs;
        // The blank lines between the two paragraphs are white space in the source. They must not
        // add to the one empty line that the paragraph break makes.
        QTest::newRow("paragraphs leave one empty line") << u"<p>a</p>\n\n<p>b</p>"_qs << u"a\r\n\r\nb\r\n"_qs;
        // "&nbsp;" after a blank shows as two blanks, as in a browser.
        QTest::newRow("entities named and numbered; unknown ones stay")
            << u"&lt;&amp;&gt; &#x1F600; &#12354; &nbsp;x &bogus; &"_qs << u"<&> 😀 あ  x &bogus; &\r\n"_qs;
        // The "<" in "a<b" stands inside the script and must not open a tag; the script is skipped
        // up to its own closing tag.
        QTest::newRow("script, style, title and comments dropped")
            << u"<title>T</title><style>a{}</style>x<!-- hidden -->y<script>if (a<b) z()</script>"_qs << u"xy\r\n"_qs;
        QTest::newRow("pre keeps its lines") << u"<pre>a  b\nc</pre>"_qs << u"a  b\r\nc\r\n"_qs;
        QTest::newRow("table cells apart") << u"<tr><td>1</td><td>2</td></tr>"_qs << u"1 2\r\n"_qs;
        QTest::newRow("unfinished tag ends the text") << u"ok<a href=\"x"_qs << u"ok\r\n"_qs;
        QTest::newRow("unfinished comment ends the text") << u"ok<!-- never closed"_qs << u"ok\r\n"_qs;
    }
    void htmlReadsAsText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HtmlToText(html), text);
    }

    void enrichedTextReadsAsText_data()
    {
        QTest::addColumn<QString>("enriched");
        QTest::addColumn<QString>("text");
        QTest::newRow("commands dropped, << is <") << u"<bold>a</bold><<b>"_qs << u"a<b>\r\n"_qs;
        QTest::newRow("param contents dropped") << u"<color><param>red</param>x</color>"_qs << u"x\r\n"_qs;
        // One line end between a and b gives a blank, two between b and c give one break, three
        // between c and d give two, which leaves one empty line before d.
        QTest::newRow("one line end a blank, n of them n - 1 breaks") << u"a\r\nb\r\n\r\nc\r\n\r\n\r\nd"_qs
                                                                   << u"a b\r\nc\r\n\r\nd\r\n"_qs;
        QTest::newRow("nofill keeps its lines") << u"<nofill>a\r\nb\r\n</nofill>"_qs << u"a\r\nb\r\n"_qs;
        // No ">" follows at all, and a hundred more characters come after the "<", so the search
        // for the end of a command has to give up and hand the text back whole.
        QTest::newRow("a < without a near > is text") << u"1 < 2"_qs + QString(100, u'x') << u"1 < 2"_qs + QString(100, u'x') + u"\r\n"_qs;
    }
    void enrichedTextReadsAsText()
    {
        QFETCH(QString, enriched);
        QFETCH(QString, text);
        QCOMPARE(EnrichedToText(enriched), text);
    }

    // A forwarded mail is saved as the mail holds it, under its name, its Subject or a plain name.
    void forwardedMailsAreSavedAsTheMailHoldsThem_data()
    {
        // The forwarded mail is not written out in the table. The test cuts it from the mail with
        // the opening and closing columns and compares the saved bytes with that slice.
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<QByteArray>("opening");  // what the forwarded mail begins with
        QTest::addColumn<QByteArray>("closing");  // what follows it in the mail
        QTest::addColumn<QString>("saveName");
        // The opening has the encoded form of the From field as the mail holds it, so saving a
        // decoded or newly written header would fail the comparison.
        QTest::newRow("declared name with .eml") << MimeForwardAttached << QByteArray("From: =?ISO-2022-JP?B?")
                                                 << QByteArray("\r\n--fw-1--\r\n") << u"転送メール.eml"_qs;
        QTest::newRow("Subject, .eml added") << MimeForwardInline << QByteArray("From: kaito@") << QByteArray("\r\n--fw-2\r\n")
                                             << u"見積の件.eml"_qs;
        QTest::newRow("the whole mail, to its end") << MimeForwardWhole << QByteArray("From: ivan@") << QByteArray()
                                                    << u"Привет.eml"_qs;
        // The declared name "../" leaves nothing once its folders are removed, and the mail has no
        // Subject, so the name is made from the attachment's number, here 1.
        QTest::newRow("neither name nor Subject: a plain name")
            << QByteArray("Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822; name=\"../\"\n\n"
                          "From: a@x.jp\n\nx\n--b--\n")
            << QByteArray("From: a@x.jp") << QByteArray("\r\n--b--\r\n") << u"添付1.eml"_qs;
        // In a multipart/digest a part without a Content-Type is a message/rfc822 mail by default.
        // The slash in its Subject is treated like a folder separator, so of "Re: a/b" only "b" is
        // left for the name.
        QTest::newRow("a digest's part without a header of its own")
            << QByteArray("Content-Type: multipart/digest; boundary=d\n\n--d\n\nFrom: c@x.jp\nSubject: Re: a/b\n\nx\n--d--\n")
            << QByteArray("From: c@x.jp") << QByteArray("\r\n--d--\r\n") << u"b.eml"_qs;
    }
    void forwardedMailsAreSavedAsTheMailHoldsThem()
    {
        QFETCH(QByteArray, mail);
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, closing);
        const QByteArray bytes = wire(mail);
        const MimeView view = BuildMimeView(bytes);
        QVERIFY(!view.attachments.isEmpty());
        // A forwarded mail is listed after the attachments inside it, so the last entry is the
        // outermost one, also in the row where the mail carries a file.
        const MimeAttachment &forwarded = view.attachments.last();
        QVERIFY(forwarded.contentType.startsWith(u"message/"_qs));
        const qsizetype at = bytes.indexOf(opening);
        // This rejects both -1 for an opening that was not found and 0, where the slice would
        // begin with the outer mail's own header.
        QVERIFY(at > 0);
        // The closing begins with the CR LF before the boundary, so the slice ends without it:
        // that line end belongs to the boundary line. An empty closing means that the forwarded
        // mail runs to the end.
        const qsizetype end = closing.isEmpty() ? bytes.size() : bytes.indexOf(closing, at);
        QCOMPARE(forwarded.bytes, bytes.mid(at, end - at));
        // The list's size is also the number of its last entry counted from 1, which is what a
        // name made from the number needs.
        QTEST(SaveFileName(forwarded, int(view.attachments.size())), "saveName");
    }

    // Eight levels are read in place; the ninth is listed for saving, with all it holds.
    void forwardsDeeperThanEightLevelsAreListedOnly()
    {
        // The builder writes CR LF itself, so wire() must not be used on its result. Twelve levels
        // are named level 0 to level 11, with the innermost mail below them.
        const QByteArray mail = forwardedNest(12);
        const MimeView view = BuildMimeView(mail);
        // Level 0 is the mail itself and gets no forwarded line; levels 1 to 8 get one each.
        QCOMPARE(view.text.count(ForwardedLine()), 8);
        QVERIFY(view.text.contains(u"Subject: level 8\r\n"_qs));
        QVERIFY(!view.text.contains(u"Subject: level 9\r\n"_qs));
        QVERIFY(!view.text.contains(u"the innermost text"_qs));
        // Eight forwards shown in place and the ninth, listed without being opened. Levels 10 and
        // 11 have no entries of their own, as they are part of the bytes of level 9.
        QCOMPARE(view.attachments.size(), 9);
        // Entries come from the inside out, so the deepest one listed stands first.
        QCOMPARE(view.attachments[0].fileName, u"level 9"_qs);
        QCOMPARE(view.attachments[0].bytes, mail.mid(mail.indexOf("Subject: level 9")));
    }

    void attachmentBytesAreTheDecodedPart()
    {
        const MimeView view = BuildMimeView(wire(MimeMixedTwoAttachments));
        QCOMPARE(view.attachments.size(), 2);
        // Six characters of three bytes and one LF make the 19 B that this attachment's line
        // names. The LF must not have become CR LF.
        QCOMPARE(view.attachments[0].bytes, u"見積書の中身\n"_qs.toUtf8());
        QCOMPARE(view.attachments[1].bytes, bytes256());
        QVERIFY(!view.attachments[1].damaged);
    }

    void sizesReadAsTheLinesSay_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // 1023 is the last size below 1024, so it still reads in bytes.
        QTest::newRow("bytes") << qint64(1023) << u"1023 B"_qs;
        // 1229 / 1024 is 1.2002, shown as 1.2. The next row shows that the decimal stays when it
        // is 0: 10485760 / 1048576 gives 10.0.
        QTest::newRow("kilobytes, one decimal") << qint64(1229) << u"1.2 KB"_qs;
        QTest::newRow("megabytes") << qint64(10 * 1024 * 1024) << u"10.0 MB"_qs;
    }
    void sizesReadAsTheLinesSay()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(SizeText(bytes), text);
    }

    void fileNamesAreReducedToPlainNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");
        // The part after the last slash is ".bashrc", and its leading dot goes too, so that saving
        // does not make a hidden file.
        QTest::newRow("folders and dot-dot") << u"../../.bashrc"_qs << u"bashrc"_qs;
        // The backslash separates folders on every platform here, since the name comes from the
        // sender's system and not from the one that saves.
        QTest::newRow("Windows folders") << u"C:\\Users\\x\\見積書.txt"_qs << u"見積書.txt"_qs;
        QTest::newRow("control characters") << u"a\u0001b\nc\u007f.txt"_qs << u"abc.txt"_qs;
        // Nothing is left once the dots are gone, so the name is made from the number that the
        // test passes, 3. The empty name takes the same way.
        QTest::newRow("only dots") << u".."_qs << u"添付3"_qs;
        QTest::newRow("empty") << QString() << u"添付3"_qs;
        QTest::newRow("Japanese name kept") << u"請求書.pdf"_qs << u"請求書.pdf"_qs;
    }
    void fileNamesAreReducedToPlainNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QCOMPARE(SafeFileName(name, 3), plain);
    }

    // Every cut of a mail and a spread of byte changes: the view is built each
    // time, in bounded time and size, whatever the damage.
    void cutAndChangedMailsAlwaysGiveAView()
    {
        QElapsedTimer t;
        t.start();
        int views = 0;
        // Pointers to the fixtures, so that the list does not hold copies of the mails.
        for (const QByteArray *shape : {&MimeMixedTwoAttachments, &MimeNested, &MimeHtmlOnly, &MimeUtf8QpSoftBreak}) {
            const QByteArray mail = wire(*shape);
            for (qsizetype cut = 0; cut <= mail.size(); ++cut) {
                const MimeView view = BuildMimeView(mail.left(cut));
                // The text may not outgrow the bytes it came from by more than 1000 characters,
                // which leaves room for the lines that the view adds itself.
                QVERIFY(view.text.size() <= cut + 1000);
                // Adds 1 for a readable view. The check after the loops needs at least one, or the
                // size limit could be met by views that are all empty.
                views += view.readable;
            }
            // The fixed start value makes the changes the same in each run, so a failure can be
            // repeated. It is set again for each mail, so one mail's changes do not depend on
            // those before it.
            quint32 seed = 12345;
            for (int round = 0; round < 2000; ++round) {
                QByteArray changed = mail;
                for (int k = 0; k < 4; ++k) {
                    // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. The
                    // first step from 12345 gives 3554416254; shifted right by 3 that is
                    // 444302031, and the remainder by 11 is 8, which picks '\xff' from the table
                    // below.
                    seed = seed * 1103515245u + 12345u;
                    // The low bits of such a sequence repeat after a few steps, so they are
                    // shifted out before the remainder is taken. The remainder keeps the place
                    // inside the mail, which must not be empty.
                    const qsizetype at = qsizetype((seed >> 8) % quint32(changed.size()));
                    // Mostly bytes that carry meaning in boundaries, encodings, header lines,
                    // charsets or HTML, so that a change tends to hit the structure. It is a plain
                    // array without an end mark, so sizeof gives the 11 entries, with the NUL as
                    // one of them.
                    static const char bytes[] = {'-', '=', '\n', '\r', '"', ';', '\0', '\x1b', '\xff', '<', '&'};
                    // Writing to changed leaves mail as it was, so damage does not add up from
                    // round to round. The four places may coincide.
                    changed[at] = bytes[(seed >> 3) % sizeof bytes];
                }
                const MimeView view = BuildMimeView(changed);
                QVERIFY(view.text.size() <= changed.size() + 1000);
            }
        }
        QVERIFY(views > 0);
        QVERIFY2(t.elapsed() < 60000, qPrintable(QString::number(t.elapsed())));
    }

    void hostileInputNeverHangs_data()
    {
        QTest::addColumn<QByteArray>("mail");
        QTest::newRow("multipart without boundary") << QByteArray("Content-Type: multipart/mixed\r\n\r\n--x\r\n\r\nA\r\n");
        QByteArray deep;
        // Each multipart is the first part of the one before, with its own boundary and no closing
        // one, so a reader that goes down a level for each would be 2000 levels deep.
        for (int i = 0; i < 2000; ++i)
            deep += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\r\n\r\n--b"
                    + QByteArray::number(i) + "\r\n";
        QTest::newRow("nesting far too deep") << deep;
        // Neither the quote nor the tag is closed, so the search for their end runs through 100000
        // bytes. Starting it again at each of them would take far too long.
        QTest::newRow("unfinished tag in HTML")
            << QByteArray("Content-Type: text/html\r\n\r\n<p>a<b c=\"") + QByteArray(100000, 'x');
        QTest::newRow("unknown charset") << QByteArray("Content-Type: text/plain; charset=x-nothing\r\n"
                                                       "Content-Transfer-Encoding: base64\r\n\r\n44GC\r\n");
        // A multipart with no boundary parameter must not be given one: GMime then writes the
        // Content-Type again, and on parameters like these that grows until memory runs out.
        QTest::newRow("multipart without boundary among parameters GMime cannot write back")
            << QByteArray(
                      "MIME-r&Vsion: 1.0\r\nContent-Type: multipart/ltern"
                      "ative; \xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\xca\x62oundary="
                      "x\xf9\n\r\n--x\r\ne\xd4\xd4\xd4\xd4\xd4set=x\r\n\r\n--x\r\xf0\xbc\n\r\n--.0\r\nContent-"
                      "Type: multipart/lternative; boundary=x\r\n\r\n--x\r\nC"
                      "ontent-Type: text/html;t-Py\x01\x00\x00@\x05\x05\x05\x05x\r\nConte\xd4\xd4\xd4\xd4\xd4"
                      "set=x\r\n\r\n--x\r\xf0\xbc\n\r\n--x\r\xf0\xbc\x90\x91\x8b\x9a\x91\x8b-e: multType:c</p>"
                      "\r\n--x--arx\r\xf0\xbc\x90\x91oe@t-Pype:c\x00\x00\x00></pD\r\n--x\r\np=x\r\r\n\r"
                      "\n-ntent-Type: text\xf0\xbcln\x90\x9ant-Pype?=:c\x00\x00\x00></pD\r\n--x"
                      "\r\n",
                   386);
        QTest::newRow("empty mail") << QByteArray();
    }
    void hostileInputNeverHangs()
    {
        QFETCH(QByteArray, mail);
        QElapsedTimer t;
        t.start();
        // The rows are handed over as they are, without wire(). Whether the view is readable is
        // not checked, as the table holds both kinds; what counts is the time and the size of the
        // text.
        const MimeView view = BuildMimeView(mail);
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(view.text.size() <= mail.size() + 1000);
    }

    // Each forwarded mail read in place costs a few lines of its own: the text grows
    // with the mail, never faster, and nothing deeper than eight levels is walked.
    void hostileForwardsStayLinear_data()
    {
        QTest::addColumn<QByteArray>("mail");
        QTest::newRow("forwarded mails nested 100000 deep") << forwardedNest(100000);
        QByteArray forwards = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        // One round adds 70 bytes: 5 for the boundary line, 32 for the part's header and 33 for
        // the forwarded mail, which is nothing but a header. The mail is thus about 350000 bytes
        // long.
        for (int i = 0; i < 5000; ++i)
            forwards += "--b\r\nContent-Type: message/rfc822\r\n\r\nContent-Type: multipart/mixed\r\n\r\n";
        QTest::newRow("thousands of forwarded multiparts without boundary") << forwards + "--b--\r\n";
    }
    void hostileForwardsStayLinear()
    {
        QFETCH(QByteArray, mail);
        QElapsedTimer t;
        t.start();
        const MimeView view = BuildMimeView(mail);
        QVERIFY(t.elapsed() < 5000);
        // A view that is not readable has an empty text and would meet the size limit without
        // having shown anything.
        QVERIFY(view.readable);
        // In the mail of 5000 forwards this allows about 140 characters for each 70 bytes. Text
        // that was repeated for each enclosing level or each earlier part would soon pass the
        // limit.
        QVERIFY2(view.text.size() <= 2 * mail.size() + 1000, qPrintable(QString::number(view.text.size())));
        // At most one entry per forwarded mail, which is what the second row could reach; the deep
        // nest stops at its ninth level.
        QVERIFY(view.attachments.size() <= 5000);
    }
};

// Supplies main(), which runs the slots of the class. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source file and not in a header; without it
// the program would not link.
QTEST_MAIN(TestMimeView)
#include "tst_mimeview.moc"
