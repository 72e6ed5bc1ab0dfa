#pragma once

#include "feed/relayserver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vantrel {

// One of the bridge client's two re-publishing servers (the MLP feed server and the eValo track
// server): it accepts readers from the allow-list, at most RelayServer::MaxClients, greets each
// with its greeting line and sends them lines; it never reads what they send. A reader that
// leaves more than the unsent-bytes cap unread is closed, so a stalled one cannot hold a race in
// memory. Owned by the bridge module; made, driven and destroyed on the main thread.
class TavrinFeedServer : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultMaxUnsentBytes = 64 * 1024 * 1024;

    // name introduces the server's log lines ("MLP Server", "eValo Server").
    TavrinFeedServer(const QString &name, const QString &greeting, QObject *parent = nullptr);
    ~TavrinFeedServer() override;

    void setAllowList(RelayAllowList allowList) { m_allowList = std::move(allowList); }
    void setMaxUnsentBytes(qint64 bytes) { m_maxUnsentBytes = bytes; }
    // The line each new reader gets first; the status timer renews it.
    void setGreeting(const QString &greeting) { m_greeting = greeting; }
    QString greeting() const { return m_greeting; }
    // Runs for each accepted reader after its greeting (the connect sequence).
    void setClientConnected(std::function<void(QTcpSocket *client)> handler)
    {
        m_clientConnected = std::move(handler);
    }

    // Starts listening; false when the address or port cannot be used ("0" takes a free port).
    bool listen(const QString &address, const QString &port);
    // Stops listening and closes every reader.
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

    // One line (CR LF added) to one reader, or to every connected reader in accept order. An
    // empty line sends nothing.
    void sendTo(QTcpSocket *client, const QByteArray &line);
    void sendToAll(const QByteArray &line);

signals:
    // A line for the bridge debug log (refused and closed readers).
    void logLine(const QString &text);

private:
    void acceptClients();
    void clientGone(QTcpSocket *socket);
    void write(QTcpSocket *socket, const QByteArray &line);
    void drop(QTcpSocket *socket, const QString &reason);

    QString m_name;
    QString m_greeting;
    QTcpServer *m_server = nullptr;
    std::vector<QTcpSocket *> m_clients; // in accept order
    RelayAllowList m_allowList;
    qint64 m_maxUnsentBytes = DefaultMaxUnsentBytes;
    std::function<void(QTcpSocket *)> m_clientConnected;
};

} // namespace vantrel
