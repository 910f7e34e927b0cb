// A relay on loopback between a program and a real server that keeps every
// byte it passes on: the capture of the wire, to show what went out in the
// clear. It runs on the test thread's event loop, which the programs' waits serve.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class TcpRelay : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(quint16 targetPort, QObject *parent = nullptr);

    QString HostText() const;
    // Everything the clients sent and everything the server sent back, all connections together.
    QByteArray FromClients() const { return fromClients_; }
    QByteArray FromServer() const { return fromServer_; }

private:
    QTcpServer server_;
    quint16 target_;
    QByteArray fromClients_;
    QByteArray fromServer_;
};
