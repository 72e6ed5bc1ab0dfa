#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantrel::test {

// A timing server on the loopback interface: accepts every connection, sends to every connected
// client, drops its clients on request. The client sockets belong to the listening server. Main
// thread; its sockets work while the test runs the event loop.
class FeedServer
{
public:
    FeedServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                m_peers.append(client->peerAddress());
                m_clients.append(client);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }
    // Connections accepted so far, the dropped ones included.
    qsizetype connections() const { return m_peers.size(); }
    const QList<QHostAddress> &peers() const { return m_peers; }

    // The newest client is connected.
    bool connected() const
    {
        return !m_clients.isEmpty()
            && m_clients.constLast()->state() == QAbstractSocket::ConnectedState;
    }

    void send(const QByteArray &bytes)
    {
        for (QTcpSocket *client : std::as_const(m_clients)) {
            if (client->state() == QAbstractSocket::ConnectedState) {
                client->write(bytes);
                client->flush();
            }
        }
    }

    // Everything sent has left the clients' buffers.
    bool sent() const
    {
        for (const QTcpSocket *client : m_clients) {
            if (client->bytesToWrite() > 0)
                return false;
        }
        return true;
    }

    void dropClients()
    {
        for (QTcpSocket *client : std::as_const(m_clients)) {
            client->abort();
            client->deleteLater();
        }
        m_clients.clear();
    }

    bool allClientsGone() const
    {
        for (const QTcpSocket *client : m_clients) {
            if (client->state() == QAbstractSocket::ConnectedState)
                return false;
        }
        return true;
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    QList<QHostAddress> m_peers;
};

} // namespace vantrel::test
