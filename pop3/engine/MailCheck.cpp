#include "MailCheck.h"

#include "CertificatePins.h"
#include "CheckSettings.h"
#include "Codes.h"
#include "ModPOP3.h"
#include "NumberText.h"
#include "TextFile.h"

MailCheck::MailCheck(QObject *parent) : QObject(parent)
{
    silence_.setSingleShot(true);
    connect(&silence_, &QTimer::timeout, this, [this] { finish(QStringLiteral("サーバーが応答しません")); });
    connect(&socket_, &SocketControl::ConnectEvent, this, &MailCheck::onConnect);
    connect(&socket_, &SocketControl::DataArrival, this, &MailCheck::onData);
    connect(&socket_, &SocketControl::EncryptedEvent, this, &MailCheck::onEncrypted);
    connect(&socket_, &SocketControl::CloseEvent, this, &MailCheck::onClose);
    connect(&socket_, &SocketControl::Error, this,
            [this](int number, const QString &description, qint32, const QString &, const QString &, qint32, bool *) {
                onError(number, description);
            });
}

void MailCheck::Start(const Account &account, int timeoutSeconds)
{
    Abort();
    account_ = account;
    result_ = Result{};
    failure_.clear();
    caps_ = Pop3Capabilities();
    listing_.Clear();
    headersToFetch_.clear();
    reader_.Clear();
    const QString key = CheckSettings::PasswordKey(account.user, account.server);
    storePath_ = SeenMails::PathFor(key);
    QString problem;
    store_ = SeenMails::Load(storePath_, key, &problem);
    step_ = Step::Connecting;
    silence_.start(std::max(1, timeoutSeconds) * 1000);
    QString host;
    int port = 0;
    const int defaultPort = ModPOP3::DefaultPort(account.security);
    SocketControl::SplitHostPort(account.server.trimmed(), defaultPort, &host, &port);
    socket_.SetTls(account.security == ConnectionSecurity::Ssl);
    socket_.SetPinnedFingerprint(CertificatePins::Pinned(ModPOP3::IniPath(), host));
    socket_.SetRemoteHost(account.server.trimmed());
    socket_.SetRemotePort(defaultPort);
    socket_.SetConnectTimeout(std::max(1, timeoutSeconds) * 1000);
    try {
        socket_.Connect();
    } catch (const std::exception &e) {
        finish(QString::fromStdString(e.what()));
    }
}

void MailCheck::Abort()
{
    if (step_ == Step::Idle)
        return;
    step_ = Step::Idle;
    silence_.stop();
    socket_.Close();
}

void MailCheck::onConnect()
{
    if (step_ != Step::Connecting)
        return;
    step_ = Step::Greeting;
}

void MailCheck::onEncrypted()
{
    if (step_ != Step::Tls)
        return;
    send("CAPA\r\n", Step::Capa, true, 64 * 1024);
}

void MailCheck::onClose()
{
    if (step_ == Step::Quit)
        finish(failure_);
    else if (step_ != Step::Idle)
        finish(QStringLiteral("サーバーが接続を切りました"));
}

void MailCheck::onError(int number, const QString &description)
{
    if (step_ == Step::Idle)
        return;
    if (number == SckCertificateUntrusted)
        finish(QStringLiteral("サーバーの証明書を信頼出来ません。一度ログインして確かめて下さゐ"));
    else
        finish(description);
}

void MailCheck::onData()
{
    QByteArray data;
    socket_.GetData(data, 8, socket_.BytesReceived());
    if (step_ == Step::Idle)
        return;
    silence_.start();
    try {
        for (const Pop3AnswerReader::Piece &p : reader_.Feed(data)) {
            piece(p);
            if (step_ == Step::Idle)
                return;
        }
    } catch (const std::exception &e) {
        finish(QString::fromStdString(e.what()));  // nothing may leave the event handler
        return;
    }
    if (reader_.Failed())
        finish(reader_.Failure());
}

void MailCheck::send(const QByteArray &line, Step next, bool multiLine, qsizetype maxAnswer)
{
    reader_.ExpectMultiLine(multiLine, maxAnswer);
    step_ = next;
    try {
        socket_.SendData(line);
    } catch (const SocketError &e) {
        finish(QString::fromStdString(e.what()));
    }
}

void MailCheck::piece(const Pop3AnswerReader::Piece &p)
{
    using Kind = Pop3AnswerReader::Piece::Kind;
    const bool positive = p.kind != Kind::Answer || Pop3AnswerReader::IsPositiveStatus(p.bytes);
    const QString answer = Codes::fromSjis(p.bytes.left(200)).trimmed();
    switch (step_) {
    case Step::Greeting:
        if (!positive)
            return finish(QStringLiteral("サーバーが接続を断りました: ") + answer);
        if (account_.security == ConnectionSecurity::StartTls)
            return send("STLS\r\n", Step::Stls);
        return send("CAPA\r\n", Step::Capa, true, 64 * 1024);
    case Step::Stls:
        if (!positive)
            return finish(QStringLiteral("サーバーが STLS を受け付けませんでした: ") + answer);
        reader_.Clear();  // what came in the clear after the answer is dropped
        step_ = Step::Tls;
        socket_.StartTls();
        return;
    case Step::Capa:
        if (p.kind == Kind::Data)
            caps_.Add(p.bytes);
        if (p.kind == Kind::End || p.kind == Kind::Answer)  // a refusal: no capabilities
            send(Codes::toSjis(QStringLiteral("USER ") + account_.user + QStringLiteral("\r\n")), Step::User);
        return;
    case Step::User:
        if (!positive)
            return finish(QStringLiteral("ログインを拒否されました: ") + answer);
        return send(Codes::toSjis(QStringLiteral("PASS ") + account_.password + QStringLiteral("\r\n")), Step::Pass);
    case Step::Pass:
        if (!positive)
            return finish(QStringLiteral("ログインを拒否されました: ") + answer);
        return afterLogin();
    case Step::Uidl:
        if (p.kind == Kind::Data)
            listing_.Add(p.bytes);
        else if (p.kind == Kind::End)
            takeListing();
        else if (p.kind == Kind::Answer)
            quit();  // no unique ids: nothing is known to be new
        return;
    case Step::Top:
        if (p.kind == Kind::Status)
            header_.clear();
        else if (p.kind == Kind::Data && header_.size() < HeaderSummary::MaxHeaderBytes)
            header_ += p.bytes.left(HeaderSummary::MaxHeaderBytes - header_.size());
        else if (p.kind == Kind::End) {
            store_.SetHeader(headersToFetch_.front().uid, SummariseHeader(header_));
            headersToFetch_.pop_front();
            nextHeader();
        } else if (p.kind == Kind::Answer) {
            headersToFetch_.pop_front();  // refused for this mail (deleted meanwhile): the others go on
            nextHeader();
        }
        return;
    case Step::Quit:
        return finish(failure_);
    default:
        return finish(QStringLiteral("サーバーが順序外の応答をしました: ") + answer);
    }
}

void MailCheck::afterLogin()
{
    if (!caps_.IsEmpty() && !caps_.Has("UIDL"))
        return quit();  // the server has no unique ids: no marks
    send("UIDL\r\n", Step::Uidl, true, Pop3AnswerReader::MaxListing);
}

void MailCheck::takeListing()
{
    result_.uidl = true;
    std::vector<QByteArray> arrived;
    for (const UidlListing::Entry &entry : listing_.Entries()) {
        if (!store_.Find(entry.uid))
            arrived.push_back(entry.uid);
    }
    store_.TakeListing(listing_.Entries(), false);
    for (const UidlListing::Entry &entry : listing_.Entries()) {
        const SeenMails::Mail *mail = store_.Find(entry.uid);
        if (mail && !mail->seen && !mail->header && int(headersToFetch_.size()) < MaxHeadersPerCheck)
            headersToFetch_.push_back(entry);
    }
    for (const QByteArray &uid : arrived)
        result_.arrived.push_back(NewMail{uid, {}});
    nextHeader();
}

void MailCheck::nextHeader()
{
    if (!headersToFetch_.empty()) {
        send("TOP" + Codes::toSjis(NumberText(headersToFetch_.front().number)) + " 0\r\n", Step::Top, true,
             HeaderSummary::MaxHeaderBytes + 64 * 1024);
        return;
    }
    for (NewMail &mail : result_.arrived) {
        if (const SeenMails::Mail *known = store_.Find(mail.uid); known && known->header)
            mail.header = *known->header;
    }
    result_.newCount = store_.NewCount();
    try {
        store_.Save(storePath_);
    } catch (const FileError &e) {
        failure_ = QString::fromStdString(e.what());
    }
    quit();
}

void MailCheck::quit()
{
    send("QUIT\r\n", Step::Quit);
}

void MailCheck::finish(const QString &failure)
{
    if (step_ == Step::Idle)
        return;
    step_ = Step::Idle;
    silence_.stop();
    socket_.Close();
    result_.failure = failure;
    emit Finished();
}
