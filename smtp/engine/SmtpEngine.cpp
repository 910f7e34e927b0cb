/*
 * Runs an SMTP conversation as blocking steps on top of a socket that reports by events. The event
 * handlers set flags, count activity and queue whole replies; the steps wait for these marks and
 * throw SmtpFailure when a wait fails. Connect comes first, as it clears what an earlier
 * connection left behind. After that awaited_ ties the two sides together: it rises with each
 * write that asks for a reply and falls with each reply taken in, so a reply that finds it at 0 is
 * one nobody asked for.
 */
#include "SmtpEngine.h"

#include "Codes.h"
#include "ConnectionWait.h"
#include "EventWait.h"
#include "NumberText.h"
#include "ProgramEnd.h"

SmtpEngine::SmtpEngine(SocketControl *socket, View *view, QObject *parent)
    : QObject(parent), socket_(socket), view_(view)
{
    watch_.socket = socket_;
    connect(socket_, &SocketControl::ConnectEvent, this, &SmtpEngine::WSock_Connect);
    connect(socket_, &SocketControl::DataArrival, this, &SmtpEngine::WSock_DataArrival);
    connect(socket_, &SocketControl::SendComplete, this, &SmtpEngine::WSock_SendComplete);
    // Written bytes count for the waits once the server has acknowledged them (watch_.socket).
    connect(socket_, &SocketControl::SendProgress, this, [this] { ++watch_.activity; });
    connect(socket_, &SocketControl::CloseEvent, this, &SmtpEngine::WSock_Close);
    connect(socket_, &SocketControl::Error, this, &SmtpEngine::WSock_Error);
    connect(socket_, &SocketControl::EncryptedEvent, this, &SmtpEngine::WSock_Encrypted);
}

// Ends when done() holds or when a handler has set failure_ in the meantime. An empty text from
// WaitOnConnection means the wait was met; any other text is the reason shown and thrown.
void SmtpEngine::waitFor(const std::function<bool()> &done, const QString &what)
{
    throwIfFailed();
    const QString failure = WaitOnConnection(watch_, [&] { return done() || !failure_.isEmpty(); },
                                             TimeoutSeconds, what);
    throwIfFailed();  // also when the awaited reply came with one too many
    if (failure.isEmpty())
        return;
    view_->SetStatus(failure);
    throw SmtpFailure(failure);
}

void SmtpEngine::throwIfFailed()
{
    if (failure_.isEmpty())
        return;
    view_->SetStatus(failure_);
    throw SmtpFailure(failure_);
}

// Called from the event handlers, so it records the reason instead of throwing; the step that is
// waiting sees failure_ and throws. The first reason stays, since later ones may only follow from
// it.
void SmtpEngine::protocolFailure(const QString &why)
{
    if (!failure_.isEmpty())
        return;
    failure_ = why;
    view_->AppendLog(why + QStringLiteral("\r\n"));
    ResetSocket();  // nothing more is read: a flood ends here
}

// Message text passes false for asksForReply: the server answers it only after the closing "."
// line, so a reply during the text is out of step.
void SmtpEngine::write(const QByteArray &bytes, bool asksForReply)
{
    throwIfFailed();
    socket_->SendData(bytes);
    if (asksForReply)
        ++awaited_;
}

SmtpReply SmtpEngine::Connect(const QString &server, int defaultPort, bool tlsFromStart, const QString &pin)
{
    PendingCommand = SmtpNone;
    watch_.lost = false;
    reader_.Clear();
    replies_.clear();
    failure_.clear();
    plainDropped_ = false;
    // The greeting answers no command, so it is counted here; otherwise dataArrival would refuse
    // it as unasked.
    awaited_ = 1;  // the greeting
    Encrypted = false;
    socket_->SetTls(tlsFromStart);
    socket_->SetPinnedFingerprint(pin);
    socket_->SetRemoteHost(server.trimmed());
    socket_->SetRemotePort(defaultPort);
    socket_->SetConnectTimeout(ConnectTimeoutMs(TimeoutSeconds));
    socket_->Connect();
    Connected = false;
    view_->SetStatus(QStringLiteral("コネクト待ち"));
    WaitUntil([this] { return Connected || watch_.lost; }, -1);  // the socket's own time-out ends it
    // The wait can also end because the program is closing; lostText need not hold a reason then.
    if (!Connected)
        throw SmtpFailure(EndRequested() ? QStringLiteral("プログラムを終了します") : watch_.lostText);
    return WaitReply();  // the greeting
}

// The line is written as given, so it must bring its own line end.
SmtpReply SmtpEngine::CommandStep(const QByteArray &line, int code, const QString &status, const QString &logText)
{
    throwIfFailed();
    view_->SetStatus(status);
    PendingCommand = code;
    // Only a null logText means "log the line itself"; an empty but non-null text still hides the
    // line.
    view_->AppendLog(logText.isNull() ? Codes::fromSjis(line) : logText);
    write(line, true);
    WaitSendComplete();
    return WaitReply();
}

void SmtpEngine::SendText(const QByteArray &bytes)
{
    write(bytes, false);
    WaitSendComplete();
}

// The text sent before must end with a line end, or the "." would not stand on a line of its own.
// PendingCommand stays as the last command set it.
SmtpReply SmtpEngine::EndData()
{
    write(".\r\n", true);
    WaitSendComplete();
    return WaitReply();
}

void SmtpEngine::WaitSendComplete()
{
    view_->SetStatus(QStringLiteral("送信待ち"));
    ReplyArrived = false;
    SendCompleted = false;
    waitFor([this] { return SendCompleted; }, QStringLiteral("送信待ち"));
    view_->SetStatus(QStringLiteral("送信完了"));
}

// The reply may already have come during the send wait; it is then in the queue and this returns
// without waiting for another.
SmtpReply SmtpEngine::WaitReply()
{
    view_->SetStatus(QStringLiteral("受信待ち"));
    waitFor([this] { return !replies_.isEmpty(); }, QStringLiteral("受信待ち"));
    view_->SetStatus(QStringLiteral("受信完了"));
    ReplyArrived = false;
    return replies_.takeFirst();
}

void SmtpEngine::ResetSocket()
{
    socket_->Close();
    socket_->SetRemoteHost(QString());
    socket_->SetRemotePort(0);
    socket_->SetLocalPort(0);
}

void SmtpEngine::WSock_Connect()
{
    view_->SetStatus(QStringLiteral("接続しました"));
    Connected = true;
}

void SmtpEngine::WSock_DataArrival(qint64 bytesTotal)
{
    // Nothing may throw through the event dispatch: what fails here ends the transaction.
    try {
        dataArrival(bytesTotal);
    } catch (const std::exception &e) {
        protocolFailure(QString::fromStdString(e.what()));
    } catch (...) {
        protocolFailure(QStringLiteral("受信データを処理出来ません"));
    }
}

void SmtpEngine::dataArrival(qint64)
{
    QByteArray data;
    socket_->GetData(data, 8, socket_->BytesReceived());
    ++watch_.activity;
    watch_.transferred += quint64(data.size());
    static const char *const statuses[] = {"HELO コマンドの応答受信", "MAIL FROM コマンドの応答受信",
                                           "RCPT TO コマンドの応答受信", "DATA コマンドの応答受信",
                                           "EHLO コマンドの応答受信", "STARTTLS コマンドの応答受信",
                                           "AUTH コマンドの応答受信"};
    // The table is indexed by the SmtpCommand codes 0 to 6, so its order must follow the enum;
    // SmtpQuit, 7, has its own branch.
    if (PendingCommand >= 0 && PendingCommand <= 6)
        view_->SetStatus(QString::fromUtf8(statuses[PendingCommand]));
    else if (PendingCommand == SmtpQuit)
        view_->SetStatus(QStringLiteral("QUIT コマンドの応答受信"));
    else
        view_->SetStatus(QStringLiteral("その他の応答受信"));
    // The bytes are taken from the socket even after a failure, but no longer parsed or logged.
    if (!failure_.isEmpty())
        return;
    // Only whole replies reach the log: they are bounded, raw data is not.
    for (const SmtpReply &reply : reader_.Feed(data)) {
        // If the 220 to STARTTLS and a second reply come in one piece, the first takes awaited_
        // from 1 to 0 and is queued, the second ends here. StartTls later reports the drop.
        if (awaited_ == 0 && PendingCommand == SmtpStartTls) {
            plainDropped_ = true;  // came in the clear after the answer to STARTTLS: dropped with the plain part
            continue;
        }
        view_->AppendLog(reply.text);
        // Two replies to one command end the transaction: the first is queued, the second fails
        // here, and waitFor throws although a reply is waiting.
        if (awaited_ == 0) {
            protocolFailure(QStringLiteral("コマンドを送る前にサーバーが応答しました: ") + reply.OneLine());
            return;
        }
        --awaited_;
        replies_.append(reply);
        ReplyArrived = true;
    }
    // Checked after the loop, so whole replies ahead of the malformed part are still logged and
    // queued.
    if (reader_.Failed()) {
        view_->AppendLog(Codes::fromSjis(reader_.Unfinished()));
        protocolFailure(reader_.Failure());
    }
}

void SmtpEngine::WSock_SendComplete()
{
    view_->SetStatus(QStringLiteral("送信が完了しました"));
    SendCompleted = true;
}

// Only marks the connection as lost. Connect looks at the mark itself; later waits get it through
// watch_.
void SmtpEngine::WSock_Close()
{
    view_->SetStatus(QStringLiteral("切断しました"));
    watch_.lost = true;
    watch_.lostText = QStringLiteral("サーバーが接続を切りました");
}

void SmtpEngine::WSock_Error(int number, const QString &description, qint32 scode, const QString &source,
                             const QString &helpFile, qint32 helpContext, bool *)
{
    view_->SetStatus(QStringLiteral("-ERR") + NumberText(number) + u' ' + description + NumberText(scode) + u' '
                     + source + u' ' + helpFile + NumberText(helpContext));
    watch_.lost = true;
    watch_.lostText = description;
}
