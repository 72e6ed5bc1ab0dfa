#pragma once

#include "linepacing.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace vantrel {

// Serves a session log over TCP the way a timing-and-scoring server sends its feed: every client
// that connects gets the whole log from its first line, paced by the log's own clock (see
// PaceLog) at the chosen speed-up; speed 0 sends as fast as the client reads. After the last line
// the connection stays open, as the server's does between sessions, and the log's last heartbeat
// goes out again once a second so that a client's idle watchdog keeps the connection. Lives on
// the thread that runs its event loop; each client is paced by a timer of its own.
class FeedServer : public QObject
{
    Q_OBJECT

public:
    FeedServer(std::vector<PacedLine> lines, double speed, QObject *parent = nullptr);
    ~FeedServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

signals:
    void clientConnected(const QString &peer);
    void clientServed(const QString &peer); // the whole log was handed to the socket
    void clientGone(const QString &peer);

private:
    void acceptClients();

    QTcpServer m_server;
    std::shared_ptr<const std::vector<PacedLine>> m_lines;
    QByteArray m_idleLine; // the last $H line, or empty
    double m_speed;
};

} // namespace vantrel
