/*
 * Turns the event-driven socket into blocking steps for a POP3 session. A caller starts a
 * connection, waits for it and then sends commands with CommandStep; meanwhile the socket's
 * signals set flags, and the waits watch these flags while events keep running. Received bytes are
 * collected into whole lines and sorted by reply prefix and by PendingCommand into log, body or
 * mail list. A lost connection, a time-out or the program's end leaves waitFor as a WaitError, so
 * callers need a handler.
 */
#include "Pop3Engine.h"

#include "Codes.h"
#include "EventWait.h"
#include "ModPOP3.h"
#include "NumberText.h"
#include "ProgramEnd.h"

Pop3Engine::Pop3Engine(SocketControl *socket, View *view, QObject *parent)
    : QObject(parent), socket_(socket), view_(view)
{
    connect(socket_, &SocketControl::ConnectEvent, this, &Pop3Engine::WSock_Connect);
    connect(socket_, &SocketControl::DataArrival, this, &Pop3Engine::WSock_DataArrival);
    connect(socket_, &SocketControl::SendComplete, this, &Pop3Engine::WSock_SendComplete);
    connect(socket_, &SocketControl::SendProgress, this, &Pop3Engine::WSock_SendProgress);
    connect(socket_, &SocketControl::CloseEvent, this, &Pop3Engine::WSock_Close);
    connect(socket_, &SocketControl::Error, this, &Pop3Engine::WSock_Error);
}

// Unusable settings fall back to 60: "abc", "0" and "-5" all give 60, while " 30 " gives 30.
int Pop3Engine::TimeoutSeconds()
{
    bool ok = false;
    const int seconds = ModPOP3::ReadSetting(QStringLiteral("Timeout"), QStringLiteral("60"), 128).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 60;
}

// PendingCommand is set before the line goes out because classify() reads it when the answer
// comes. A normal return means that at least one whole line has arrived, not that the server
// agreed.
void Pop3Engine::CommandStep(const QByteArray &line, const QString &logText, int code, const QString &status)
{
    view_->SetStatus(status);
    PendingCommand = code;
    view_->AppendLog(logText);
    socket_->SendData(line);
    WaitSendComplete();
    WaitReceive();
}

// The wait ends early when the connection is lost, so nobody sits out the full time on a dead
// socket. done() is asked again afterwards: a reply that came just before the close still counts
// as success. Otherwise the program's end is reported first, then a lost connection, then the
// time-out.
void Pop3Engine::waitFor(const std::function<bool()> &done, const QString &what)
{
    const int seconds = TimeoutSeconds();
    if (WaitUntil([&] { return done() || connectionLost_; }, seconds * 1000) && done())
        return;
    if (EndRequested())
        throw WaitError(QStringLiteral("プログラムを終了します"));
    const QString text = connectionLost_
        ? what + QStringLiteral("中に接続が切れました: ") + lostText_
        : what + QStringLiteral("中に %1 秒応答がありませんでした").arg(seconds);
    view_->SetStatus(text);
    throw WaitError(text);
}

void Pop3Engine::WaitSendComplete()
{
    view_->SetStatus(QStringLiteral("送信待ち"));
    // The reply flag is cleared here and not in WaitReceive, because a quick answer may arrive
    // while this wait still runs. Clearing it later would lose that answer and end in a time-out.
    ReplyArrived = false;
    SendCompleted = false;
    waitFor([this] { return SendCompleted; }, QStringLiteral("送信待ち"));
    view_->SetStatus(QStringLiteral("送信完了"));
}

// Does not clear ReplyArrived, so the caller must have done so before the awaited line can come.
void Pop3Engine::WaitReceive()
{
    view_->SetStatus(QStringLiteral("受信待ち"));
    waitFor([this] { return ReplyArrived; }, QStringLiteral("受信待ち"));
    view_->SetStatus(QStringLiteral("受信完了"));
}

// Leftovers of the last session must go first: a set connectionLost_ would end the next wait at
// once, and a half line would be glued to the new greeting. Connected is left to the caller.
void Pop3Engine::StartConnect(const QString &host, int port)
{
    connectionLost_ = false;
    errorSeen_ = false;
    unfinished_.clear();
    socket_->SetRemoteHost(host);
    socket_->SetRemotePort(port);
    socket_->Connect();
}

// Writes errorText only on failure, and the pointer must not be null. An end of the program also
// breaks the wait, with its own text in place of the socket's.
bool Pop3Engine::WaitConnect(QString *errorText)
{
    // The socket itself gives up after its connect time-out and raises Error.
    WaitUntil([this] { return Connected || errorSeen_; }, -1);
    if (Connected)
        return true;
    *errorText = EndRequested() ? QStringLiteral("プログラムを終了します") : errorText_;
    return false;
}

// Brings the socket back to an unconnected state and drops a half-received line. connectionLost_
// stays set, so a wait still running can see it.
void Pop3Engine::ResetSocket()
{
    socket_->Close();
    socket_->SetRemoteHost(QString());
    socket_->SetRemotePort(0);
    socket_->SetLocalPort(0);
    unfinished_.clear();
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
    view_->SetStatus(NumberText(bytesSent) + QStringLiteral(" /") + NumberText(bytesRemaining));
}

// The flag and its text are what a running waitFor reports; they hold until the next StartConnect.
void Pop3Engine::WSock_Close()
{
    view_->SetStatus(QStringLiteral("接続が切れました"));
    LoggedIn = false;
    connectionLost_ = true;
    lostText_ = QStringLiteral("サーバーが接続を切りました");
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
    // One error serves both kinds of wait: errorSeen_ ends WaitConnect, and connectionLost_ ends
    // waitFor.
    errorSeen_ = true;
    errorText_ = description;
    connectionLost_ = true;
    lostText_ = description;
}

// TCP cuts the stream anywhere, so text after the last LF is kept for the next arrival. After "+OK
// 2" and then " 320" CR LF "+O", the chunk is "+OK 2 320" with its line end, and "+O" waits. This
// keeps prefixes and multi-byte characters whole.
void Pop3Engine::WSock_DataArrival(qint64)
{
    QByteArray data;
    socket_->GetData(data, 8, socket_->BytesReceived());
    unfinished_ += data;
    const qsizetype lastLineEnd = unfinished_.lastIndexOf('\n');
    if (lastLineEnd < 0)
        return;  // not one whole line yet
    QByteArray chunk = unfinished_.left(lastLineEnd + 1);
    unfinished_.remove(0, lastLineEnd + 1);
    ReplyArrived = true;
    classify(std::move(chunk));
}

// Only the start of the chunk is tested, though it may hold several lines. A "+OK " chunk returns
// without clearing PendingCommand, so data that follows in a later chunk is still matched to its
// command.
void Pop3Engine::classify(QByteArray chunk)
{
    // The prefix tests ignore case; a bare "+OK" or "-ERR" before CR LF is no prefix.
    if (chunk.left(5).toUpper() == "-ERR ") {
        view_->EnableButtons();
        view_->RunLogout();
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
    switch (PendingCommand) {
    case CmdUser:
    case CmdPass:
    case CmdStat:
    case CmdDele:
    case CmdQuit: {
        // The table is indexed by the command code, so its order must follow the constants. The
        // empty entries belong to codes that do not reach this case.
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
    // Text that arrives with no command pending lands here, such as the later chunks of a long
    // mail after the first one has cleared PendingCommand.
    default:
        view_->SetStatus(QStringLiteral("その他のコマンドの応答受信"));
        view_->AppendBody(view_->DecodeReceived(chunk));
        view_->BodyCaretToEnd();
        break;
    }
    PendingCommand = CmdNone;
}
