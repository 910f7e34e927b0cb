/*
 * Runs a POP3 session in which the caller of a command waits in place while socket events move the
 * state on. CommandStep tells the reader which kind of answer to expect, sends the line and waits
 * for the send and the reply. Arriving bytes pass through the reader, and dataArrival gives its
 * pieces to classify for one-line answers, or to beginAnswer, answerLines and endAnswer for longer
 * ones. Failures met inside events are stored and become exceptions on the waiting side.
 * StartConnect must come first, since it clears what the last session left.
 */
#include "Pop3Engine.h"

#include "Codes.h"
#include "ConnectionWait.h"
#include "EventWait.h"
#include "ModPOP3.h"
#include "NumberText.h"
#include "ProgramEnd.h"

Pop3Engine::Pop3Engine(SocketControl *socket, View *view, QObject *parent)
    : QObject(parent), socket_(socket), view_(view), mailText_(view)
{
    watch_.socket = socket_;
    connect(socket_, &SocketControl::ConnectEvent, this, &Pop3Engine::WSock_Connect);
    connect(socket_, &SocketControl::DataArrival, this, &Pop3Engine::WSock_DataArrival);
    connect(socket_, &SocketControl::SendComplete, this, &Pop3Engine::WSock_SendComplete);
    connect(socket_, &SocketControl::SendProgress, this, &Pop3Engine::WSock_SendProgress);
    connect(socket_, &SocketControl::CloseEvent, this, &Pop3Engine::WSock_Close);
    connect(socket_, &SocketControl::Error, this, &Pop3Engine::WSock_Error);
    connect(socket_, &SocketControl::EncryptedEvent, this, &Pop3Engine::WSock_Encrypted);
}

int Pop3Engine::TimeoutSeconds()
{
    return TimeoutSetting(ModPOP3::ReadSetting(QStringLiteral("Timeout"), QStringLiteral("60"), 128));
}

void Pop3Engine::CommandStep(const QByteArray &line, const QString &logText, int code, const QString &status)
{
    // While headerSent_ has entries, dataArrival gives every piece to headerPiece, so a header
    // pass has to stop before this command's answer can reach its own handling.
    StopHeaderPass();
    throwIfFailed();
    view_->SetStatus(status);
    PendingCommand = code;
    view_->AppendLog(logText);
    // beginAnswer copies this into answerCommand_, which then steers all lines of the answer,
    // whatever happens to PendingCommand meanwhile.
    multiLineCommand_ = code;
    // The expectation is set before sending, because the answer can arrive as early as the wait
    // for the send. Without it a positive status line would count as a whole answer, and the lines
    // after it as answers nobody asked for.
    if (code == CmdList || code == CmdUidl)
        reader_.ExpectMultiLine(true, Pop3AnswerReader::MaxListing, Pop3AnswerReader::MaxListingLine,
                                Pop3AnswerReader::MaxListingMails);
    else if (code == CmdCapa)
        reader_.ExpectMultiLine(true, MaxCapabilities, Pop3AnswerReader::MaxStatusLine);
    else
        reader_.ExpectMultiLine(code == CmdTop || code == CmdRetr);
    try {
        socket_->SendData(line);
    } catch (const SocketError &e) {
        // The connection is gone before its Close event came: the session is over too.
        LoggedIn = false;
        ResetSocket();
        view_->SetStatus(QString::fromStdString(e.what()));
        throw WaitError(QString::fromStdString(e.what()));
    }
    // The server now owes one more answer. It is counted before the waits, since dataArrival
    // treats a status line that arrives with awaited_ at 0 as a protocol failure.
    ++awaited_;
    WaitSendComplete();
    WaitReceive();
}

void Pop3Engine::waitFor(const std::function<bool()> &done, const QString &what)
{
    throwIfFailed();
    // The condition also ends on a stored failure or cancellation, so the caller need not sit out
    // the time-out; throwIfFailed then reports that reason ahead of the general one.
    const QString failure = WaitOnConnection(
        watch_, [&] { return done() || !failure_.isEmpty() || !cancelled_.isEmpty(); }, TimeoutSeconds(), what);
    throwIfFailed();
    if (failure.isEmpty())
        return;
    view_->SetStatus(failure);
    throw WaitError(failure);
}

void Pop3Engine::throwIfFailed()
{
    // A cancellation goes before a failure and has its own exception type, so callers can tell the
    // two apart.
    if (!cancelled_.isEmpty()) {
        view_->SetStatus(cancelled_);
        throw WaitCancelled(cancelled_);
    }
    if (failure_.isEmpty())
        return;
    view_->SetStatus(failure_);
    throw WaitError(failure_);
}

void Pop3Engine::protocolFailure(const QString &why)
{
    if (!failure_.isEmpty())
        return;
    // failure_ stays set until StartConnect, so every later wait throws at once and dataArrival
    // drops what still comes in.
    failure_ = why;
    view_->SetStatus(why);
    view_->AppendLog(why + QStringLiteral("\r\n"));
    LoggedIn = false;
    ResetSocket();  // nothing more is read: a flood ends here
}

void Pop3Engine::WaitSendComplete()
{
    view_->SetStatus(QStringLiteral("送信待ち"));
    // Both flags are cleared here and not in WaitReceive: a quick answer may arrive during the
    // wait for the send, and clearing ReplyArrived after that would lose it and leave WaitReceive
    // waiting for nothing.
    ReplyArrived = false;
    SendCompleted = false;
    waitFor([this] { return SendCompleted; }, QStringLiteral("送信待ち"));
    view_->SetStatus(QStringLiteral("送信完了"));
}

void Pop3Engine::WaitReceive()
{
    view_->SetStatus(QStringLiteral("受信待ち"));
    waitFor([this] { return ReplyArrived; }, QStringLiteral("受信待ち"));
    // An answer that ended the session leaves its reason, not "received", on the status line.
    view_->SetStatus(SessionEnd.isEmpty() ? QStringLiteral("受信完了") : SessionEnd);
}

void Pop3Engine::WaitAnswerComplete()
{
    // WaitReceive returns at the first piece of an answer; this waits for its end. When no
    // multi-line answer is open, as after a refusal, it returns at once.
    waitFor([this] { return !answerOpen_; }, QStringLiteral("受信待ち"));
}

void Pop3Engine::StartConnect(const QString &host, int port, bool tlsFromStart, const QString &pin)
{
    watch_.lost = false;
    errorSeen_ = false;
    cancelled_.clear();
    SessionEnd.clear();
    failure_.clear();
    reader_.Clear();
    ++session_;
    awaited_ = 1;  // the greeting
    answerOpen_ = false;
    clearAfterStls_ = false;
    plainDropped_ = false;
    CapabilitiesKnown = false;
    Pipelining = false;
    Uidl = false;
    Encrypted = false;
    socket_->SetTls(tlsFromStart);
    socket_->SetPinnedFingerprint(pin);
    socket_->SetRemoteHost(host);
    socket_->SetRemotePort(port);
    socket_->SetConnectTimeout(ConnectTimeoutMs(TimeoutSeconds()));
    socket_->Connect();
}

bool Pop3Engine::WaitConnect(QString *errorText)
{
    // The socket itself gives up after its connect time-out and raises Error.
    WaitUntil([this] { return Connected || errorSeen_ || !cancelled_.isEmpty(); }, -1);
    // Three outcomes: true when connected, an exception when cancelled, false with the reason in
    // *errorText, which must therefore not be null.
    if (!cancelled_.isEmpty())
        throw WaitCancelled(cancelled_);
    if (Connected)
        return true;
    *errorText = EndRequested() ? QStringLiteral("プログラムを終了します") : errorText_;
    return false;
}

void Pop3Engine::ResetSocket()
{
    socket_->Close();
    socket_->SetRemoteHost(QString());
    socket_->SetRemotePort(0);
    socket_->SetLocalPort(0);
    // This also erases the reader's failure text, so whoever wants it takes it first. The pieces
    // dataArrival is walking through are a list of their own and stay intact.
    reader_.Clear();
    ++session_;
    awaited_ = 0;
    endHeaderPass();
    try {
        mailText_.End();  // a session that ends inside a mail still closes its header block
    } catch (const std::exception &e) {
        view_->SetStatus(QString::fromStdString(e.what()));  // the session is over: nobody to tell but the status
    }
}

void Pop3Engine::Cancel(const QString &why)
{
    // Stored before the reset, so that a procedure still waiting finds the reason and throws
    // WaitCancelled.
    cancelled_ = why;
    LoggedIn = false;
    ResetSocket();
    view_->SetStatus(why);
}

void Pop3Engine::WSock_Connect()
{
    Connected = true;
    view_->SetStatus(QStringLiteral("接続しました"));
}

void Pop3Engine::WSock_SendComplete()
{
    view_->SetStatus(QStringLiteral("送信が完了しました"));
    SendCompleted = true;
}

void Pop3Engine::WSock_SendProgress(qint64 bytesSent, qint64 bytesRemaining)
{
    ++watch_.activity;
    view_->SetStatus(NumberText(bytesSent) + QStringLiteral(" /") + NumberText(bytesRemaining));
}

void Pop3Engine::WSock_Close()
{
    view_->SetStatus(QStringLiteral("接続が切れました"));
    LoggedIn = false;
    watch_.lost = true;
    watch_.lostText = QStringLiteral("サーバーが接続を切りました");
    ResetSocket();
}

void Pop3Engine::WSock_Error(int number, const QString &description, qint32 scode, const QString &source,
                             const QString &helpFile, qint32 helpContext, bool *)
{
    view_->SetStatus(QStringLiteral("-ERR") + NumberText(number) + u' ' + description + NumberText(scode) + u' '
                     + source + u' ' + helpFile + NumberText(helpContext));
    view_->EnableButtons();
    socket_->SetRemoteHost(QString());
    socket_->SetRemotePort(0);
    socket_->SetLocalPort(0);
    // One error serves two kinds of wait: errorSeen_ and errorText_ end WaitConnect, watch_ ends
    // the waits of an established session.
    errorSeen_ = true;
    errorText_ = description;
    watch_.lost = true;
    watch_.lostText = description;
}

void Pop3Engine::WSock_DataArrival(qint64 bytesTotal)
{
    // Nothing may throw through the event dispatch. What failed here leaves the
    // engine out of step with the answer, so the session ends, and the waiting
    // procedure ends its wait and shows the error's text.
    try {
        dataArrival(bytesTotal);
    } catch (const std::exception &e) {
        endSessionAfter(QString::fromStdString(e.what()));
    } catch (...) {
        endSessionAfter(QStringLiteral("受信データを処理出来ません"));
    }
}

void Pop3Engine::endSessionAfter(const QString &failure)
{
    // Unlike protocolFailure this leaves failure_ empty; the reason travels through SessionEnd and
    // watch_.
    view_->SetStatus(failure);
    SessionEnd = failure;
    LoggedIn = false;
    answerOpen_ = false;  // abandoned: the waiting procedure shows SessionEnd
    ResetSocket();
    watch_.lost = true;
    watch_.lostText = failure;
}

void Pop3Engine::dataArrival(qint64)
{
    QByteArray data;
    socket_->GetData(data, 8, socket_->BytesReceived());
    ++watch_.activity;
    watch_.transferred += quint64(data.size());
    // After a failure the bytes are still taken from the socket, but go nowhere.
    if (!failure_.isEmpty())
        return;
    // ResetSocket and StartConnect both raise session_, so a changed number means that the
    // remaining pieces belong to a connection that is over.
    const quint64 session = session_;
    for (Pop3AnswerReader::Piece &piece : reader_.Feed(data)) {
        ReplyArrived = true;
        switch (piece.kind) {
        case Pop3AnswerReader::Piece::Answer:
        case Pop3AnswerReader::Piece::Status:
            if (awaited_ == 0 && clearAfterStls_) {
                plainDropped_ = true;  // came in the clear after the answer to STLS: dropped with the plain part
                break;
            }
            if (awaited_ == 0) {
                protocolFailure(QStringLiteral("コマンドを送る前にサーバーが応答しました: ")
                                + Codes::fromSjis(piece.bytes.left(80)).trimmed());
                return;
            }
            // Only the status line pays off an awaited answer. A listing of "+OK", ten lines and
            // "." lowers the count by one, not by twelve.
            --awaited_;
            if (!headerSent_.empty())
                headerPiece(piece);
            else if (piece.kind == Pop3AnswerReader::Piece::Status)
                beginAnswer(std::move(piece.bytes));
            else
                classify(std::move(piece.bytes));
            break;
        case Pop3AnswerReader::Piece::Data:
        case Pop3AnswerReader::Piece::End:
            if (!headerSent_.empty())
                headerPiece(piece);
            else if (piece.kind == Pop3AnswerReader::Piece::Data)
                answerLines(piece.bytes);
            else
                endAnswer();
            break;
        }
        if (session_ != session)
            return;  // the handling ended the session (a negative answer logs out)
    }
    // Asked after the pieces are handled, because Feed returns the good lines before a breach
    // together with the failure.
    if (reader_.Failed())
        protocolFailure(reader_.Failure());
}

void Pop3Engine::classify(QByteArray chunk)
{
    // STLS and CAPA come before the general tests: a refused CAPA only means that there are no
    // capabilities, and must not reach the "-ERR" branch, which logs out.
    if (PendingCommand == CmdStls) {
        takeStlsAnswer(chunk);
        return;
    }
    if (PendingCommand == CmdCapa) {
        // Refused, or answered on one line: a server without the command, so without capabilities.
        view_->AppendLog(Codes::fromSjis(chunk.left(MaxShownAnswer)));
        CapabilitiesKnown = true;
        PendingCommand = CmdNone;
        return;
    }
    // The prefix tests ignore case. "-ERR" refuses with words or without; a
    // bare "+OK" before the line end is no positive prefix.
    if (Pop3AnswerReader::IsNegativeStatus(chunk)) {
        // The server's own words are what the user needs: logged here, shown by
        // the procedure that waited for them once the logout has run.
        const qsizetype lineEnd = chunk.indexOf('\n');
        const QString answer = Codes::fromSjis(chunk.left(lineEnd)).left(MaxShownAnswer).trimmed();
        view_->AppendLog(answer + QStringLiteral("\r\n"));
        // Taken before RunLogout, which may change PendingCommand. A refused QUIT must not start a
        // second logout inside the first.
        const bool quitting = PendingCommand == CmdQuit;  // the logout is already under way
        view_->EnableButtons();
        if (!quitting)
            view_->RunLogout();
        // Without words the refusal still needs saying.
        SessionEnd = answer.size() > 4 ? answer : QStringLiteral("サーバーが拒否しました (-ERR)");
        return;
    }
    if (chunk.left(4).toUpper() == "+OK ") {
        const QString text = view_->DecodeReceived(chunk);
        if (PendingCommand == CmdDele || PendingCommand == CmdList || PendingCommand == CmdQuit)
            view_->AppendLog(text);
        else
            view_->AppendBody(text);
        return;
    }
    // What gets here is neither a refusal nor "+OK " with a blank: a bare "+OK", or a line of
    // another form.
    switch (PendingCommand) {
    case CmdUser:
    case CmdPass:
    case CmdStat:
    case CmdDele:
    case CmdQuit: {
        // Indexed by the command code, so the order must follow the codes: USER is 0, QUIT is 7.
        // The empty places belong to codes that have their own cases.
        static const char *const names[] = {"USER", "PASS", "STAT", "DELE", "", "", "", "QUIT"};
        view_->SetStatus(QString::fromLatin1(names[PendingCommand]) + QStringLiteral(" コマンドの応答受信"));
        view_->AppendLog(Codes::fromSjis(chunk));
        break;
    }
    case CmdRetr:
        view_->SetStatus(QStringLiteral("RETR コマンドの応答受信"));
        view_->AppendBody(view_->DecodeReceived(chunk));
        RetrDataArrived = true;
        break;
    case CmdList:
        view_->SetStatus(QStringLiteral("LIST コマンドの応答受信"));
        view_->FillMailList(Codes::fromSjis(chunk));
        break;
    case CmdTop:
        view_->SetStatus(QStringLiteral("TOP コマンドの応答受信"));
        view_->AppendBody(view_->DecodeReceived(chunk));
        break;
    default:
        view_->SetStatus(QStringLiteral("その他のコマンドの応答受信"));
        view_->AppendBody(view_->DecodeReceived(chunk));
        view_->BodyCaretToEnd();
        break;
    }
    PendingCommand = CmdNone;
}

void Pop3Engine::beginAnswer(QByteArray status)
{
    // A multi-line answer's status line may be a bare "+OK" (Dovecot answers TOP so).
    const QString text = view_->DecodeReceived(status);
    answerCommand_ = multiLineCommand_;
    // The last fetched mail is replaced only on a positive status, so a refused RETR leaves it as
    // it was.
    if (answerCommand_ == CmdRetr)
        Fetched = FetchedMail{text, {}, false};
    const bool listing = answerCommand_ == CmdList || answerCommand_ == CmdUidl;
    if (listing || answerCommand_ == CmdCapa)
        view_->AppendLog(text);
    else
        view_->AppendBody(text);
    if (answerCommand_ == CmdCapa)
        Capabilities.clear();
    else if (!listing)
        mailText_.Begin();
    answerOpen_ = true;
}

void Pop3Engine::answerLines(const QByteArray &lines)
{
    if (answerCommand_ == CmdUidl) {
        view_->SetStatus(QStringLiteral("UIDL コマンドの応答受信"));
        Uids.Add(lines);
        return;
    }
    if (answerCommand_ == CmdCapa) {
        view_->AppendLog(Codes::fromSjis(lines));
        // A piece can be split by itself: a CAPA line may have at most 4096 bytes, and only lines
        // from 65536 bytes on are handed over in parts. The same holds for LIST and UIDL with
        // their 512. The empty element after the last line feed is skipped.
        for (const QByteArray &line : lines.split('\n'))
            if (!line.trimmed().isEmpty())
                Capabilities.append(line.trimmed());
        return;
    }
    // Indexed by the command code, with RETR at 4 and TOP at 6. A command whose code has no name
    // here must return before this point, as UIDL and CAPA do.
    static const char *const statuses[] = {"", "", "", "", "RETR", "LIST", "TOP"};
    view_->SetStatus(QString::fromLatin1(statuses[answerCommand_]) + QStringLiteral(" コマンドの応答受信"));
    if (answerCommand_ == CmdList) {
        view_->FillMailList(Codes::fromSjis(lines));
        return;
    }
    // A fetched mail goes two ways: its bytes into Fetched.raw, and through mailText_ to the view.
    // TOP takes only the second.
    if (answerCommand_ == CmdRetr)
        Fetched.raw.Add(lines);
    mailText_.Add(lines);
    if (answerCommand_ == CmdRetr && !lines.isEmpty())
        RetrDataArrived = true;
}

void Pop3Engine::endAnswer()
{
    if (answerCommand_ == CmdCapa) {
        CapabilitiesKnown = true;
        for (const QByteArray &line : std::as_const(Capabilities))
        {
            // Only the first word counts, in any case: "pipelining" sets the flag, and an argument
            // that happens to read "UIDL" does not.
            const QByteArray name = line.split(' ').first().toUpper();
            if (name == "PIPELINING")
                Pipelining = true;
            else if (name == "UIDL")
                Uidl = true;
        }
    } else if (answerCommand_ != CmdList && answerCommand_ != CmdUidl) {
        // Ended before ShownHeader is read, so that a mail that stops inside its header block has
        // that block closed first.
        mailText_.End();
        if (answerCommand_ == CmdRetr) {
            Fetched.head += mailText_.ShownHeader();
            Fetched.complete = !Fetched.raw.TooLarge();
        }
        // The reader consumes the closing "." line and reports it as an End without bytes, so it
        // is put back here for display.
        QByteArray closing(".\r\n");
        view_->AppendBody(view_->DecodeReceived(closing));
    }
    // Cleared last, because WaitAnswerComplete waits for it and its caller may then rely on
    // Fetched and the capability flags.
    answerOpen_ = false;
    PendingCommand = CmdNone;
}
