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
#include "SubjectRules.h"
#include "TextFile.h"
#include "Utf8Mail.h"

namespace {

// Every line ends in CR LF (a lone CR or LF becomes CR LF), and a line that
// begins with "." gets one more in front, the first line too (RFC 5321 4.5.2).
QByteArray wireText(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\r\n");
            lineStart = true;
            continue;
        }
        if (lineStart && c == u'.')
            out += u'.';
        out += c;
        lineStart = false;
    }
    return Codes::toSjis(out + QStringLiteral("\r\n"));
}

bool holdsLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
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
    QString typed = f.fromName + f.toName + f.ccName + f.subject + f.fromAddress + f.toAddress + f.ccAddress
                    + f.niniLines.join(QString()) + EdtBun->Text();
    if (ModSMTP::Interactive)
        typed += EdtSig->Text();
    NonJisCharacters = CharactersJisCannotCarry(typed);
    SendUtf8 = !NonJisCharacters.isEmpty();
    f.utf8 = SendUtf8;
    EdtHead->SetText(BuildHeaderBlock(f));
}

void FrmSMTP::HonbunToJIS()
{
    QString text = EdtBun->Text();
    if (ModSMTP::Interactive)
        text += QStringLiteral("\r\n") + EdtSig->Text();
    SavedBody = EdtBun->Text();
    if (SendUtf8) {
        // The last line ends as the ISO-2022-JP body's does on the wire.
        if (ModSMTP::Interactive) {
            EdtBun->SetText(Utf8Base64Body(WidenKana(text) + QStringLiteral("\r\n")));
            return;
        }
        // A reply for the mailbox program begins with header lines up to its
        // first empty line; they stay lines of the header block.
        QString head;
        if (text.startsWith(u"\r\n"_qs)) {
            text.remove(0, 2);
        } else if (const qsizetype blank = text.indexOf(u"\r\n\r\n"_qs); blank >= 0) {
            head = text.left(blank + 2);
            text.remove(0, blank + 4);
        }
        EdtBun->SetText(head + QStringLiteral("\r\n") + Utf8Base64Body(WidenKana(text) + QStringLiteral("\r\n")));
        return;
    }
    SetNkfOption("j");
    text = WidenKana(text);
    // The converter bounds nothing: a body of any size converts whole.
    EdtBun->SetText(QString::fromLatin1(ReadConverterOutput(NkfConvert(Codes::toSjis(text)))));
}

bool FrmSMTP::PrepareSend()
{
    if (TrimSpaces(EdtSubject->text()).isEmpty())
        EdtSubject->setText(QStringLiteral("(No Subject)"));
    EdtSubject->setText(WidenKana(EdtSubject->text()));
    EdtBun->SetText(WidenKana(EdtBun->Text()));
    const auto refuse = [this](const QString &text, QWidget *box) {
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
    if (PrepareSend())
        sendTransaction(true);
}

bool FrmSMTP::sendTransaction(bool interactive)
{
    if (sending_)
        return false;  // the send button pressed again while a transaction waits
    sending_ = true;
    const struct Done { bool &flag; ~Done() { flag = false; } } done{sending_};
    const QString userBody = EdtBun->Text();
    bool converted = false;
    SendUtf8 = false;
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
        if (interactive) {
            HonbunToJIS();
            converted = true;
        }
        QString head = EdtHead->Text().trimmed();
        while (head.endsWith(u'\r') || head.endsWith(u'\n'))
            head = head.chopped(1).trimmed();
        if (interactive) {
            EdtBun->SetText(head + QStringLiteral("\r\n\r\n") + EdtBun->Text());
            confirmed = Prompts::Ask(this, QStringLiteral("この内容で送信します ") + utf8Notice(), Prompts::Icon::Information, true);
        } else {
            confirmed = Prompts::Ask(this, QStringLiteral("この内容で送信してＯＫ？") + utf8Notice(), Prompts::Icon::Information, true);
            if (confirmed) {
                HonbunToJIS();
                converted = true;
                EdtBun->SetText(head + QStringLiteral("\r\n") + EdtBun->Text());
            }
        }
        bool accepted = false;
        if (confirmed) {
            const SmtpReply data = command(QStringLiteral("DATA"), SmtpData, QStringLiteral("DATA コマンド送信"));
            if (data.code != 354)
                return fail(data.OneLine());
            SetStatus(QStringLiteral("実際のデータ送信"));
            Engine->SendText(wireText(EdtBun->Text()));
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
