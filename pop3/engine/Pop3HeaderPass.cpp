// The header pass of the mail list: TOP n 0 for many mails, answered on a path
// of its own, pipelined when the server allows it.
#include "Pop3Engine.h"

#include "Codes.h"

void Pop3Engine::AskCapabilities()
{
    Capabilities.clear();
    Pipelining = false;
    Uidl = false;
    CommandStep("CAPA\r\n", QStringLiteral("CAPA\r\n"), CmdCapa, QStringLiteral("CAPA コマンド送信"));
    WaitAnswerComplete();
    CapabilitiesKnown = true;
}

void Pop3Engine::FetchHeaders(const std::vector<HeaderMail> &mails)
{
    if (mails.empty() || !LoggedIn || !failure_.isEmpty() || headerDropping_)
        return;
    if (!HeaderPassRunning()) {
        headersDone_ = 0;
        headersTotal_ = 0;
        reader_.ExpectMultiLine(false);  // the limits of TOP for every answer of the pass
    }
    headerQueue_.insert(headerQueue_.begin(), mails.begin(), mails.end());
    headersTotal_ += int(mails.size());
    PendingCommand = CmdHeaderPass;
    sendHeaderCommands();
}

void Pop3Engine::sendHeaderCommands()
{
    // In lock-step one at a time; pipelined, topped up in batches of at least
    // half the window, so that a long pass is a few large writes.
    const int window = Pipelining ? MaxHeadersInFlight : 1;
    const int room = window - int(headerSent_.size());
    if (headerQueue_.empty() || headerDropping_ || room < (window + 1) / 2)
        return;
    QByteArray lines;
    for (int i = 0; i < room && !headerQueue_.empty(); ++i) {
        const HeaderMail mail = headerQueue_.front();
        headerQueue_.pop_front();
        lines += "TOP " + QByteArray::number(mail.number) + " 0\r\n";
        headerSent_.push_back(mail);
        reader_.ExpectAnotherMultiLine();
        ++awaited_;
    }
    try {
        socket_->SendData(lines);
    } catch (const SocketError &e) {
        LoggedIn = false;
        view_->SetStatus(QString::fromStdString(e.what()));
        ResetSocket();
    }
}

void Pop3Engine::headerPiece(Pop3AnswerReader::Piece &piece)
{
    const HeaderMail mail = headerSent_.front();
    switch (piece.kind) {
    case Pop3AnswerReader::Piece::Status:
        header_.clear();
        return;
    case Pop3AnswerReader::Piece::Data:
        if (header_.size() < MaxListedHeader)  // the rest of a huge header is read, not kept
            header_ += QByteArrayView(piece.bytes).first(std::min(piece.bytes.size(), MaxListedHeader - header_.size()));
        return;
    case Pop3AnswerReader::Piece::Answer:
    case Pop3AnswerReader::Piece::End:
        break;
    }
    // The answer has ended: a header, or a refusal (for this mail only: the
    // pass goes on with the next one).
    headerSent_.pop_front();
    ++headersDone_;
    const QByteArray header = std::exchange(header_, QByteArray());
    if (!headerDropping_) {
        if (piece.kind == Pop3AnswerReader::Piece::End)
            view_->HeaderArrived(mail.line, header);
        else
            view_->HeaderRefused(mail.line);
        view_->SetStatus(QStringLiteral("ﾍｯﾀﾞ取得中 %1/%2").arg(headersDone_).arg(headersTotal_));
    }
    if (!HeaderPassRunning()) {
        if (!headerDropping_)
            view_->SetStatus(QStringLiteral("ﾍｯﾀﾞ取得完了 %1/%2").arg(headersDone_).arg(headersTotal_));
        endHeaderPass();
        return;
    }
    sendHeaderCommands();
}

void Pop3Engine::StopHeaderPass()
{
    if (!HeaderPassRunning() || headerDropping_)
        return;
    headerQueue_.clear();
    if (!headerSent_.empty()) {
        headerDropping_ = true;
        try {
            waitFor([this] { return headerSent_.empty(); }, QStringLiteral("受信待ち"));
        } catch (...) {
            headerDropping_ = false;
            throw;
        }
        headerDropping_ = false;
    }
    endHeaderPass();
}

void Pop3Engine::endHeaderPass()
{
    const bool running = HeaderPassRunning() || PendingCommand == CmdHeaderPass;
    headerQueue_.clear();
    headerSent_.clear();
    header_.clear();
    if (PendingCommand == CmdHeaderPass)
        PendingCommand = CmdNone;
    if (running)
        view_->HeaderPassEnded();
}
