// The send transaction of the sending window, the header block and the
// conversion of the body.
#include "FrmSMTP.h"

#include "Address.h"
#include "Codes.h"
#include "DataFolder.h"
#include "HeaderBlock.h"
#include "JisText.h"
#include "KanjiConverter.h"
#include "ModSMTP.h"
#include "OsVersion.h"
#include "Prompts.h"
#include "ReplyHeader.h"
#include "SubjectRules.h"
#include "TextFile.h"
#include "Utf8Mail.h"
#include "WireLines.h"

#include <algorithm>
#include <utility>

namespace {

// Every line ends in CR LF (a lone CR or LF becomes CR LF), and a line that
// begins with "." gets one more in front, the first line too (RFC 5321 4.5.2).
template <typename Text, typename Char>
Text stuffedLines(const QString &text, Char toChar(QChar))
{
    Text out;
    out.reserve(text.size() + text.size() / 16 + 2);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out.append(toChar(u'\r')).append(toChar(u'\n'));
            lineStart = true;
            continue;
        }
        if (lineStart && c == u'.')
            out.append(toChar(u'.'));
        out.append(toChar(c));
        lineStart = false;
    }
    return out.append(toChar(u'\r')).append(toChar(u'\n'));
}

QByteArray wireText(const QString &text)
{
    // A converted body is 7-bit: its Shift_JIS bytes are its ASCII bytes,
    // written straight; other text goes through the converter.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return stuffedLines<QByteArray>(text, +[](QChar c) { return char(c.unicode()); });
    return Codes::toSjis(stuffedLines<QString>(text, +[](QChar c) { return c; }));
}

bool holdsLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// The text in 7-bit ISO-2022-JP through the converter, up to its first NUL.
QString jisConverted(const QString &text)
{
    SetNkfOption("j");
    // The "j" conversion widens half-width kana itself.
    QByteArray sjis = Codes::toSjis(text);
    if (const qsizetype nul = sjis.indexOf('\0'); nul >= 0)
        sjis.truncate(nul);
    // The converter bounds nothing: a body of any size converts whole. Blanks
    // at its end are dropped as they always were; those at its start are the
    // user's indent of the first line and stay.
    QByteArray jis = NkfConvert(sjis);
    while (jis.endsWith(' '))
        jis.chop(1);
    return QString::fromLatin1(jis);
}

// A reply for the mailbox program begins with header lines up to its first
// empty line; they stay lines of the header block. Takes them, with the line
// end of the last, off the text and returns them.
QString takeReplyHead(QString &text)
{
    QString head;
    if (text.startsWith(u"\r\n"_qs)) {
        text.remove(0, 2);
    } else if (const qsizetype blank = text.indexOf(u"\r\n\r\n"_qs); blank >= 0) {
        head = text.left(blank + 2);
        text.remove(0, blank + 4);
    }
    return head;
}

} // namespace

QString FrmSMTP::utf8Notice() const
{
    if (!SendUtf8)
        return QString();
    QStringList characters;
    for (qsizetype i = 0; i < NonJisCharacters.size(); ++i) {
        const bool pair = NonJisCharacters[i].isHighSurrogate() && i + 1 < NonJisCharacters.size();
        characters << NonJisCharacters.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
    }
    return QStringLiteral("\r\n\r\nISO-2022-JP で送れない文字「") + characters.join(u' ')
           + QStringLiteral("」があるので、UTF-8 で送信します");
}

QString FrmSMTP::base64Notice() const
{
    if (!BodyBase64)
        return QString();
    return QStringLiteral("\r\n\r\n本文に %1 バイトを超える行があるので、base64 で送信します").arg(MaxWireLineOctets);
}

QString FrmSMTP::bodyWithSignature(const QString &body) const
{
    return ModSMTP::Interactive ? body + QStringLiteral("\r\n") + EdtSig->Text() : body;
}

void FrmSMTP::SetHeader()
{
    for (QLineEdit *box : {EdtBcc, EdtToName, EdtFromName, EdtSubject})
        box->setText(TrimSpaces(box->text()));
    CmbTo->setEditText(TrimSpaces(CmbTo->currentText()));
    EdtSubject->setText(CutML(EdtSubject->text()));
    EdtSubject->setText(CutRE(EdtSubject->text(), ModSMTP::Interactive));

    HeaderFields f;
    f.head = EdtHead->Text();
    f.fromAddress = EdtBcc->text();
    f.fromName = EdtFromName->text();
    f.toAddress = CmbTo->currentText();
    f.toName = EdtToName->text();
    f.ccAddress = EdtCc->text();
    f.ccName = EdtCcName->text();
    f.subject = EdtSubject->text();
    const QString nini = DataPath(QStringLiteral("NiniHead.Txt"));
    if (TextFile::Exists(nini))
        f.niniLines = TextFile::ReadLines(nini);
    f.messageIdTail = MessageIDTail;
    f.revision = OMBRIX_REVISION;
    f.osText = GetOsVersionText();
    const QString body = bodyWithSignature(sendingBody_ ? *sendingBody_ : EdtBun->Text());
    const QString typed = f.fromName + f.toName + f.ccName + f.subject + f.fromAddress + f.toAddress + f.ccAddress
                          + f.niniLines.join(QString()) + body;
    NonJisCharacters = CharactersJisCannotCarry(typed);
    SendUtf8 = !NonJisCharacters.isEmpty();
    f.utf8 = SendUtf8;
    // A line is measured as it goes out: converted and dot-stuffed. The header
    // lines at the start of a reply for the mailbox program are not the body.
    // Only a line long enough to pass the limit once converted is worth converting for.
    BodyBase64 = false;
    const QString measured = ModSMTP::Interactive ? body : SplitReplyHeader(body).body;
    if (!SendUtf8 && LongestLine(measured) * MaxJisOctetsPerCharacter + 4 > MaxWireLineOctets)
        BodyBase64 = LongestWireLine(wireText(jisConverted(measured))) > MaxWireLineOctets;
    f.bodyBase64 = BodyBase64;
    EdtHead->SetText(BuildHeaderBlock(f));
}

QString FrmSMTP::HonbunToJIS(const QString &body)
{
    QString text = bodyWithSignature(body);
    SavedBody = body;
    // A reply for the mailbox program begins with header lines of its own; they
    // stay lines of the header block, and an empty line always follows them,
    // so no text the user typed can end up inside the header.
    ReplyHeader reply;
    if (!ModSMTP::Interactive) {
        reply = SplitReplyHeader(text);
        text = reply.lines + QStringLiteral("\r\n") + reply.body;
    }
    if (SendUtf8) {
        // The last line ends as the ISO-2022-JP body's does on the wire.
        if (ModSMTP::Interactive)
            return Utf8Base64Body(WidenKana(text) + QStringLiteral("\r\n"));
        return reply.lines + QStringLiteral("\r\n") + Utf8Base64Body(WidenKana(reply.body) + QStringLiteral("\r\n"));
    }
    QString jis = jisConverted(text);
    if (!BodyBase64)
        return jis;
    // Base64 of the ISO-2022-JP bytes: a reader decodes the whole body before
    // it reads the escape sequences, so no line break of the encoding can cut
    // a run of double-byte characters. The last line ends as on the wire.
    const QString head = ModSMTP::Interactive ? QString() : takeReplyHead(jis) + QStringLiteral("\r\n");
    return head + Base64BodyLines(CrLfLines(jis + QStringLiteral("\r\n")).toLatin1());
}

bool FrmSMTP::PrepareSend(bool widenInBox)
{
    if (TrimSpaces(EdtSubject->text()).isEmpty())
        EdtSubject->setText(QStringLiteral("(No Subject)"));
    EdtSubject->setText(WidenKana(EdtSubject->text()));
    // The box is read once here, and written only when the widening changed it.
    const QString body = EdtBun->Text();
    preparedBody_ = WidenKana(body);
    const bool widened = preparedBody_ != body;
    if (widened && widenInBox)
        EdtBun->SetText(preparedBody_);
    const auto refuse = [this, widened, widenInBox](const QString &text, QWidget *box) {
        if (widened && !widenInBox)
            EdtBun->SetText(preparedBody_);
        Prompts::Show(this, text, Prompts::Icon::Warning);
        box->setFocus();
        return false;
    };
    if (TrimSpaces(CmbTo->currentText()).isEmpty())
        return refuse(QStringLiteral("To: ｱﾄﾞﾚｽを入力して下さゐ"), CmbTo);
    // Text without an "@" would send RCPT TO:<>, which reaches nobody.
    if (ExtractAddress(CmbTo->currentText()).isEmpty())
        return refuse(QStringLiteral("To: にﾒｲﾙｱﾄﾞﾚｽがありません。ｱﾄﾞﾚｽを入力して下さゐ"), CmbTo);
    if (TrimSpaces(EdtBcc->text()).isEmpty())
        return refuse(QStringLiteral("From: ｱﾄﾞﾚｽを入力して下さゐ"), EdtBcc);
    // An address holding a line break or a NUL would write header lines or
    // commands of its own: it is refused before anything is sent.
    for (QWidget *box : std::initializer_list<QWidget *>{CmbTo, EdtCc, EdtBcc}) {
        const QString text = box == CmbTo ? CmbTo->currentText() : static_cast<QLineEdit *>(box)->text();
        if (holdsLineBreakOrNul(text))
            return refuse(QStringLiteral("ﾒｲﾙｱﾄﾞﾚｽに改行などの制御文字が含まれています。送信出来ません"), box);
    }
    return true;
}

void FrmSMTP::BtnSend_Click()
{
    if (sending_)
        return;
    // The transaction shows the converted mail at once: the widened body goes
    // into the box only where it stops before that.
    if (PrepareSend(false) && sendTransaction(true))
        Typed->Reset();  // sent: nothing typed is lost by closing now
}

bool FrmSMTP::sendTransaction(bool interactive)
{
    if (sending_)
        return false;  // the send button pressed again while a transaction waits
    sending_ = true;
    const struct Done {
        bool &flag;
        MultiLineBox *log;
        ~Done()
        {
            flag = false;
            log->Flush();
        }
    } done{sending_, EdtLog};
    const QString userBody = std::exchange(preparedBody_, QString());
    const struct Body { const QString *&at; ~Body() { at = nullptr; } } body{sendingBody_ = &userBody};
    bool converted = false;
    SendUtf8 = false;
    BodyBase64 = false;
    NonJisCharacters.clear();
    QStringList refused;
    // Ends a transaction that cannot go on: QUIT where the server still answers,
    // the user's text back in the body box, and the reason shown.
    const auto fail = [&](const QString &why, bool serverAnswers = true) {
        if (serverAnswers && Engine->IsOpen()) {
            try {
                Engine->CommandStep("QUIT\r\n", SmtpQuit, QStringLiteral("QUIT コマンド送信"));
            } catch (const std::exception &) {
            }
        }
        Engine->ResetSocket();
        EdtHead->SetText(QString());
        EdtBun->SetText(converted ? SavedBody : userBody);
        const QString text = QStringLiteral("メイルは送信されませんでした: ") + why;
        SetStatus(text);
        Prompts::Show(this, text, Prompts::Icon::Warning);
        return false;
    };
    const auto command = [&](const QString &line, int code, const QString &status) {
        return Engine->CommandStep(Codes::toSjis(line + QStringLiteral("\r\n")), code, status);
    };
    try {
        if (const QString why = openSession(); !why.isEmpty())
            return fail(why);
        const SmtpReply from = command(QStringLiteral("MAIL FROM:<") + EdtBcc->text().trimmed() + u'>', SmtpMailFrom,
                                       QStringLiteral("MAIL FROM コマンド送信"));
        if (!from.IsPositive())
            return fail(from.OneLine());
        if (interactive || EdtHead->Text().trimmed().isEmpty())
            SetHeader();
        const SmtpReply to = command(QStringLiteral("RCPT TO:<") + ExtractAddress(CmbTo->currentText()) + u'>',
                                     SmtpRcptTo, QStringLiteral("RCPT TO コマンド送信"));
        if (!to.IsPositive())
            return fail(to.OneLine());
        const auto extraRecipient = [&](const QString &address, const QString &status) {
            const SmtpReply reply = command(QStringLiteral("RCPT TO:<") + address + u'>', SmtpRcptTo, status);
            if (!reply.IsPositive()) {
                refused << address;
                SetStatus(address + QStringLiteral(" は拒否されました: ") + reply.OneLine());
            }
        };
        if (!BccAddress.trimmed().isEmpty())
            extraRecipient(BccAddress, QStringLiteral("RCPT TO コマンド送信 (Bcc:)"));
        if (!EdtCc->text().trimmed().isEmpty()) {
            const QString cc = ExtractAddress(EdtCc->text());
            if (interactive || Prompts::Ask(this, EdtCc->text() + QStringLiteral(" に Cc: しますか？"),
                                            Prompts::Icon::Question, false))
                extraRecipient(cc, QStringLiteral("RCPT TO コマンド送信"));
        }
        bool confirmed;
        QString mail;  // the header and the converted body, as shown and as sent
        QString head = EdtHead->Text().trimmed();
        while (head.endsWith(u'\r') || head.endsWith(u'\n'))
            head = head.chopped(1).trimmed();
        if (interactive) {
            mail = head + QStringLiteral("\r\n\r\n") + HonbunToJIS(userBody);
            converted = true;
            EdtBun->SetText(mail);
            confirmed = Prompts::Ask(this, QStringLiteral("この内容で送信します ") + utf8Notice() + base64Notice(), Prompts::Icon::Information, true);
        } else {
            confirmed = Prompts::Ask(this, QStringLiteral("この内容で送信してＯＫ？") + utf8Notice() + base64Notice(), Prompts::Icon::Information, true);
            if (confirmed) {
                mail = head + QStringLiteral("\r\n") + HonbunToJIS(userBody);
                converted = true;
                EdtBun->SetText(mail);
            }
        }
        bool accepted = false;
        if (confirmed) {
            const SmtpReply data = command(QStringLiteral("DATA"), SmtpData, QStringLiteral("DATA コマンド送信"));
            if (data.code != 354)
                return fail(data.OneLine());
            SetStatus(QStringLiteral("実際のデータ送信"));
            Engine->SendText(wireText(mail));
            const SmtpReply done = Engine->EndData();
            if (!done.IsPositive())
                return fail(done.OneLine());
            accepted = true;
            EdtHead->SetText(QString());
        } else {
            EdtHead->SetText(QString());
            EdtBun->SetText(converted ? SavedBody : userBody);
        }
        try {
            command(QStringLiteral("QUIT"), SmtpQuit, QStringLiteral("QUIT コマンド送信"));
        } catch (const std::exception &) {
            // The mail is sent; a goodbye that goes unanswered changes nothing.
        }
        Engine->ResetSocket();
        if (!accepted) {
            SetStatus(QStringLiteral("送信を取り止めました"));
            return false;
        }
        SetStatus(refused.isEmpty() ? QStringLiteral("送信完了")
                                    : QStringLiteral("送信完了 (拒否された宛先: ") + refused.join(QStringLiteral(", ")) + u')');
        return true;
    } catch (const SmtpFailure &e) {
        return fail(QString::fromStdString(e.what()), false);
    } catch (const std::exception &e) {
        return fail(QString::fromStdString(e.what()));
    }
}
