/*
 * Accepts loopback connections, opens an upstream socket to the target port for each, and copies
 * bytes both ways while appending them to two logs shared by the connections. The work hangs on
 * socket signals, so nothing moves unless the event loop of the object's thread runs.
 */
#include "TcpRelay.h"

#include <QTcpSocket>

TcpRelay::TcpRelay(quint16 targetPort, QObject *parent) : QObject(parent), target_(targetPort)
{
    // Port 0 lets the system pick a free port, which HostText() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = server_.nextPendingConnection()) {
            // A child of the client, so it goes when the client is deleted.
            auto *upstream = new QTcpSocket(client);
            connect(client, &QTcpSocket::readyRead, upstream, [this, client, upstream] {
                const QByteArray bytes = client->readAll();
                fromClients_ += bytes;
                upstream->write(bytes);
            });
            connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
                const QByteArray bytes = upstream->readAll();
                fromServer_ += bytes;
                client->write(bytes);
            });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, client, [client, upstream] {
                upstream->disconnectFromHost();
                client->deleteLater();
            });
            upstream->connectToHost(QHostAddress::LocalHost, target_);
        }
    });
}

QString TcpRelay::HostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort());
}
