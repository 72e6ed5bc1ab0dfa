#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantrel::test {

// A stand-in for the bridge program on the loopback interface: accepts every connection,
// records each command line a client sends (without its CR LF, in arrival order per client) and
// sends scripted lines to every connected client. Main thread; its sockets work while the test
// runs the event loop.
class FakeBridge
{
public:
    FakeBridge()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                const qsizetype index = m_clients.size();
                m_clients.append(client);
                m_commands.append(QStringList());
                m_partial.append(QByteArray());
                QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, index] {
                    m_partial[index] += client->readAll();
                    qsizetype end;
                    while ((end = m_partial[index].indexOf("\r\n")) >= 0) {
                        m_commands[index] << QString::fromUtf8(m_partial[index].left(end));
                        m_partial[index].remove(0, end + 2);
                    }
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString portText() const { return QString::number(port()); }
    qsizetype connections() const { return m_clients.size(); }

    bool connected() const
    {
        return !m_clients.isEmpty()
            && m_clients.constLast()->state() == QAbstractSocket::ConnectedState;
    }

    // The commands the newest client (or client index) sent so far.
    QStringList commands(qsizetype index = -1) const
    {
        if (m_commands.isEmpty())
            return {};
        return m_commands.at(index < 0 ? m_commands.size() - 1 : index);
    }

    // Sends bytes as they stand (a script may split a line or join several).
    void sendRaw(const QByteArray &bytes)
    {
        for (QTcpSocket *client : std::as_const(m_clients)) {
            if (client->state() == QAbstractSocket::ConnectedState) {
                client->write(bytes);
                client->flush();
            }
        }
    }
    // Sends each line with its CR LF, in UTF-8.
    void send(const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += line.toUtf8() + "\r\n";
        sendRaw(bytes);
    }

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
        for (QTcpSocket *client : std::as_const(m_clients))
            client->abort();
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
    QList<QStringList> m_commands;
    QList<QByteArray> m_partial;
};

} // namespace vantrel::test
