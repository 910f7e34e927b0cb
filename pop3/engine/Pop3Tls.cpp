// The STLS step of the POP3 command engine (RFC 2595).
#include "Pop3Engine.h"

#include "Codes.h"

#include <utility>

void Pop3Engine::takeStlsAnswer(const QByteArray &chunk)
{
    // Only the first line answers STLS; anything after it came unprotected
    // and is dropped with the plain part of the connection.
    const qsizetype lf = chunk.indexOf('\n');
    stlsAnswer_ = chunk.left(lf + 1);
    plainDropped_ = stlsAnswer_.size() < chunk.size();
    clearAfterStls_ = true;
    view_->SetStatus(QStringLiteral("STLS コマンドの応答受信"));
    view_->AppendLog(Codes::fromSjis(stlsAnswer_));
    PendingCommand = CmdNone;
}

void Pop3Engine::StartTls()
{
    stlsAnswer_.clear();
    CommandStep("STLS\r\n", QStringLiteral("STLS\r\n"), CmdStls, QStringLiteral("STLS コマンド送信"));
    if (!stlsAnswer_.toUpper().startsWith("+OK")) {
        const QString text = QStringLiteral("サーバーが STLS を受け付けませんでした (")
                             + Codes::fromSjis(stlsAnswer_).trimmed()
                             + QStringLiteral(")。暗号化しないままログインはしません");
        view_->SetStatus(text);
        throw WaitError(text);
    }
    reader_.Clear();  // bytes that came in the clear after the answer are dropped
    clearAfterStls_ = false;
    Encrypted = false;
    if (socket_->StartTls() > 0 || std::exchange(plainDropped_, false))
        view_->AppendLog(PlainDataDroppedText(QStringLiteral("STLS")) + QStringLiteral("\r\n"));
    view_->SetStatus(QStringLiteral("TLS の確立待ち"));
    waitFor([this] { return Encrypted; }, QStringLiteral("TLS の確立"));
}

void Pop3Engine::WSock_Encrypted()
{
    Encrypted = true;
    ++watch_.activity;
}
