// STARTTLS of the SMTP command engine (RFC 3207).
#include "SmtpEngine.h"

#include <utility>

void SmtpEngine::StartTls()
{
    // Nothing that came before TLS may pass for a reply after it, nor reach the
    // log as one: a note says that something was dropped.
    const bool unread = !reader_.Unfinished().isEmpty() || !replies_.isEmpty();
    reader_.Clear();
    replies_.clear();
    Encrypted = false;
    if (socket_->StartTls() > 0 || unread || std::exchange(plainDropped_, false))
        view_->AppendLog(PlainDataDroppedText(QStringLiteral("STARTTLS")) + QStringLiteral("\r\n"));
    // From here every reply comes over TLS: one that no command asks for is out of step.
    PendingCommand = SmtpNone;
    view_->SetStatus(QStringLiteral("TLS の確立待ち"));
    waitFor([this] { return Encrypted; }, QStringLiteral("TLS の確立"));
}

void SmtpEngine::WSock_Encrypted()
{
    Encrypted = true;
    ++watch_.activity;
}
