// STARTTLS of the SMTP command engine (RFC 3207).
#include "SmtpEngine.h"

void SmtpEngine::StartTls()
{
    // Nothing that came before TLS may pass for a reply after it.
    reader_.Clear();
    replies_.clear();
    Encrypted = false;
    socket_->StartTls();
    view_->SetStatus(QStringLiteral("TLS の確立待ち"));
    waitFor([this] { return Encrypted; }, QStringLiteral("TLS の確立"));
}

void SmtpEngine::WSock_Encrypted()
{
    Encrypted = true;
    ++watch_.activity;
}
