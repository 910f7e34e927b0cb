#include "FakeServer.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace {

// The system's receive buffer of a server that reads slowly, or it would take in the client's writes itself.
constexpr int SlowReceiveBufferBytes = 4096;

QByteArray unescape(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out.append(in[i]);
            continue;
        }
        const char c = in[++i];
        switch (c) {
        case 'r': out.append('\r'); break;
        case 'n': out.append('\n'); break;
        case 't': out.append('\t'); break;
        case 'e': out.append('\x1b'); break;
        case 'x':
            // Takes two hex digits: \x1b gives one byte of value 27, and the index then skips both
            // digits. Text that is no hex number gives a NUL byte.
            out.append(char(in.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 2;
            break;
        default: out.append(c);
        }
    }
    return out;
}

} // namespace

FakeServer::FakeServer(QObject *parent) : QObject(parent)
{
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &FakeServer::onNewConnection);
    // Small steps, so the system's small buffer refills between them and the rate holds.
    reading_.setInterval(10);
    connect(&reading_, &QTimer::timeout, this, [this] {
        const qint64 allowed = readRate_ * readingSince_.elapsed() / 1000 - readSoFar_;
        if (client_ && allowed > 0)
            take(allowed);
    });
}

void FakeServer::Listener::incomingConnection(qintptr descriptor)
{
    if (!tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    socket->setSslConfiguration(*tls);
    addPendingConnection(socket);
}

void FakeServer::UseTls(const QString &certFile, const QString &keyFile)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(certFile).value(0));
    QFile key(keyFile);
    if (!key.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the key %1").arg(keyFile));
    config.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    server_.tls = config;
}

FakeServer::~FakeServer()
{
    // Closing here, while the members still exist, matters because the disconnected handler calls
    // run(), which uses them. The socket itself belongs to server_.
    if (client_)
        client_->abort();
}

FakeServer::Script FakeServer::Parse(const QString &text)
{
    Script script;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral(">> ")))
            script.append({Step::Send, unescape(line.mid(3)), 0});
        else if (line.startsWith(QStringLiteral("> ")))
            script.append({Step::Send, line.mid(2).toUtf8() + "\r\n", 0});
        else if (line == QStringLiteral(">"))
            script.append({Step::Send, "\r\n", 0});
        else if (line == QStringLiteral("< data"))
            script.append({Step::ExpectData, {}, 0});
        else if (line == QStringLiteral("< *"))
            script.append({Step::ExpectAny, {}, 0});
        else if (line.startsWith(QStringLiteral("< ")))
            script.append({Step::Expect, line.mid(2).toUtf8(), 0});
        else if (t.startsWith(QStringLiteral("pause ")))
            script.append({Step::Pause, {}, t.mid(6).toInt()});
        else if (t == QStringLiteral("close"))
            script.append({Step::Close, {}, 0});
        else if (t == QStringLiteral("wait-close"))
            script.append({Step::WaitClose, {}, 0});
        else if (t == QStringLiteral("starttls"))
            script.append({Step::StartTls, {}, 0});
        else if (t == QStringLiteral("idle"))
            script.append({Step::Idle, {}, 0});
        else if (line.startsWith(QStringLiteral("flood "))) {
            const QString rest = line.mid(6);
            const qsizetype blank = rest.indexOf(u' ');
            QString size = rest.left(blank);
            qint64 factor = 1;
            if (size.endsWith(u'K'))
                factor = 1024;
            else if (size.endsWith(u'M'))
                factor = 1024 * 1024;
            if (factor > 1)
                size.chop(1);
            script.append({Step::Flood, unescape(rest.mid(blank + 1)), 0, size.toLongLong() * factor});
        } else if (t.startsWith(QStringLiteral("read-rate "))) {
            QString rate = t.mid(10);
            const qint64 factor = rate.endsWith(u'K') ? 1024 : 1;
            if (factor > 1)
                rate.chop(1);
            script.append({Step::ReadRate, {}, 0, rate.toLongLong() * factor});
        } else if (line.startsWith(QStringLiteral("trickle "))) {
            const QString rest = line.mid(8);
            const qsizetype blank = rest.indexOf(u' ');
            script.append({Step::Trickle, unescape(rest.mid(blank + 1)), rest.left(blank).toInt()});
        }
        else
            qFatal("FakeServer: cannot read script line \"%s\"", qPrintable(line));
    }
    return script;
}

void FakeServer::AddConnection(const Script &script)
{
    scripts_.append(script);
    // A connection inherits the listener's receive buffer: only one set before
    // it is accepted keeps the window it offers small from its first byte.
    const bool readsSlowly = std::any_of(script.begin(), script.end(),
                                         [](const Step &step) { return step.kind == Step::ReadRate; });
    if (readsSlowly) {
        const int bytes = SlowReceiveBufferBytes;
        setsockopt(int(server_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

QString FakeServer::HostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

bool FakeServer::Finished() const
{
    // A pause or trickle still waiting for its timer counts as unfinished. A connection too many
    // sets Failure() without touching these values, so a test has to look at both.
    return accepted_ == scripts_.size() && next_ >= current_.size() && !pausing_;
}

QStringList FakeServer::ReceivedLines() const
{
    // Text that ends in CR LF splits into one empty piece too many: "A", "B" and "" for two lines,
    // and the last is dropped. An unfinished last line stays in the list.
    QStringList lines = QString::fromLatin1(received_).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void FakeServer::onNewConnection()
{
    QTcpSocket *socket = server_.nextPendingConnection();
    if (accepted_ >= scripts_.size()) {
        fail(QStringLiteral("a connection came that no script was written for"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (client_) {
        client_->abort();
        client_->deleteLater();
    }
    client_ = socket;
    current_ = scripts_[accepted_++];
    next_ = 0;
    pending_.clear();
    clientClosed_ = false;
    tlsStarted_ = false;
    readRate_ = 0;
    reading_.stop();
    connect(client_, &QTcpSocket::readyRead, this, &FakeServer::onReadyRead);
    connect(client_, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket == client_ && next_ < current_.size() && current_[next_].kind == Step::Flood)
            run();
    });
    connect(client_, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket != client_)
            return;
        clientClosed_ = true;
        run();
    });
    run();
}

void FakeServer::onReadyRead()
{
    if (readRate_ == 0)
        take(-1);
}

void FakeServer::take(qint64 max)
{
    const QByteArray data = max < 0 ? client_->readAll() : client_->read(max);
    readSoFar_ += data.size();
    received_ += data;
    pending_ += data;
    run();
}

void FakeServer::fail(const QString &text)
{
    if (failure_.isEmpty())
        failure_ = text;
}

bool FakeServer::takeLine(QByteArray *line)
{
    const qsizetype lf = pending_.indexOf('\n');
    if (lf < 0)
        return false;
    *line = pending_.left(lf);
    pending_.remove(0, lf + 1);
    // The line has already left pending_, and false here means a failure, not "wait for more";
    // callers tell the two apart by failure_.
    if (!line->endsWith('\r')) {
        fail(QStringLiteral("the client ended the line \"%1\" without CR LF").arg(QString::fromUtf8(*line)));
        return false;
    }
    line->chop(1);
    return true;
}

void FakeServer::run()
{
    while (!pausing_ && failure_.isEmpty() && next_ < current_.size()) {
        const Step &step = current_[next_];
        switch (step.kind) {
        case Step::Send:
            if (clientClosed_) {
                fail(QStringLiteral("the client closed the connection before the server could send \"%1\"")
                         .arg(QString::fromUtf8(step.data).trimmed()));
                return;
            }
            client_->write(step.data);
            ++next_;
            break;
        case Step::ExpectData: {
            if (!inData_) {
                messages_.append(QList<QByteArray>());
                inData_ = true;
            }
            for (QByteArray line; takeLine(&line);) {
                if (line == ".") {
                    inData_ = false;
                    break;
                }
                messages_.last().append(line);
            }
            if (!failure_.isEmpty())
                return;
            if (inData_) {
                if (clientClosed_)
                    fail(QStringLiteral("the client closed the connection inside the message"));
                return;
            }
            ++next_;
            break;
        }
        case Step::Expect:
        case Step::ExpectAny: {
            QByteArray line;
            if (!takeLine(&line)) {
                if (clientClosed_ && failure_.isEmpty())
                    fail(QStringLiteral("expected the line \"%1\" but the client closed the connection")
                             .arg(QString::fromUtf8(step.data)));
                return;
            }
            if (step.kind == Step::Expect && line != step.data) {
                fail(QStringLiteral("expected the line \"%1\" but the client sent \"%2\"")
                         .arg(QString::fromUtf8(step.data), QString::fromUtf8(line)));
                return;
            }
            ++next_;
            break;
        }
        case Step::Pause:
            pausing_ = true;
            QTimer::singleShot(step.ms, this, [this] {
                pausing_ = false;
                ++next_;
                run();
            });
            return;
        case Step::Close:
            client_->flush();
            client_->disconnectFromHost();
            ++next_;
            break;
        case Step::WaitClose:
            if (!clientClosed_)
                return;
            ++next_;
            break;
        case Step::StartTls: {
            auto *tls = qobject_cast<QSslSocket *>(client_);
            if (!tls) {
                fail(QStringLiteral("a starttls step without UseTls"));
                return;
            }
            if (!tlsStarted_) {
                tlsStarted_ = true;
                QSslSocket *socket = tls;
                connect(tls, &QSslSocket::encrypted, this, [this, socket] {
                    if (socket == client_)
                        run();
                });
                tls->startServerEncryption();
            }
            if (!tls->isEncrypted()) {
                if (clientClosed_)
                    fail(QStringLiteral("the client closed the connection before TLS was up"));
                return;
            }
            tlsStarted_ = false;
            ++next_;
            break;
        }
        case Step::Idle:
            if (!pending_.isEmpty()) {
                fail(QStringLiteral("the client sent \"%1\" before it had the answers")
                         .arg(QString::fromUtf8(pending_.left(40)).trimmed()));
                return;
            }
            ++next_;
            break;
        case Step::Flood: {
            if (floodStarted_ != next_) {
                floodStarted_ = next_;
                floodSent_ = 0;
            }
            // A little at a time, so the flood never piles up in this process.
            constexpr qint64 queued = 256 * 1024;
            while (!clientClosed_ && floodSent_ < step.size && client_->bytesToWrite() < queued) {
                QByteArray piece;
                while (piece.size() < 64 * 1024 && floodSent_ + piece.size() < step.size)
                    piece += step.data;
                piece.truncate(std::min<qint64>(piece.size(), step.size - floodSent_));
                client_->write(piece);
                floodSent_ += piece.size();
            }
            if (!clientClosed_ && floodSent_ < step.size)
                return;  // more when the client has read
            floodStarted_ = -1;
            ++next_;
            break;
        }
        case Step::ReadRate:
            readRate_ = std::max<qint64>(step.size, 1);
            readSoFar_ = 0;
            readingSince_.start();
            client_->setReadBufferSize(std::max<qint64>(1024, readRate_ / 10));
            reading_.start();
            ++next_;
            break;
        case Step::Trickle:
            if (clientClosed_ || trickled_ >= step.data.size()) {
                trickled_ = 0;
                ++next_;
                break;
            }
            client_->write(step.data.mid(trickled_++, 1));
            pausing_ = true;
            QTimer::singleShot(step.ms, this, [this] {
                pausing_ = false;
                run();
            });
            return;
        }
    }
}
