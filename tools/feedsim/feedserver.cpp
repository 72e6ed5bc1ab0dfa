/*
 * Replays a list of timed lines to each TCP client from the beginning. The server holds one
 * immutable copy of the lines, shared by its clients, while each client keeps its own position and
 * a clock that starts when it is accepted. A 10 ms timer and the socket's bytesWritten signal both
 * drive send(), which queues the lines that are due until the list is used up. After that the same
 * timer slows to one second and repeats the idle line.
 */
#include "feedserver.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int TickMs = 10;
constexpr int IdleTickMs = 1000;
// A client that reads slowly holds the server back rather than growing its send buffer.
constexpr qint64 MaxQueuedBytes = 1 << 20;

// One connected client: its socket, its place in the log and its own clock. Owned by the
// socket's parent chain; deletes itself when the client goes.
class FeedClient : public QObject
{
public:
    FeedClient(QTcpSocket *socket, std::shared_ptr<const std::vector<PacedLine>> lines,
        QByteArray idleLine, double speed, FeedServer *server)
        : QObject(server)
        , m_socket(socket)
        , m_lines(std::move(lines))
        , m_idleLine(std::move(idleLine))
        , m_speed(speed)
        , m_peer(socket->peerAddress().toString() + u':' + QString::number(socket->peerPort()))
    {
        socket->setParent(this);
        connect(&m_timer, &QTimer::timeout, this, [this, server] {
            if (!m_served)
                send(server);
            else if (m_socket->bytesToWrite() == 0)
                m_socket->write(m_idleLine);
        });
        // Refills as soon as the socket drains, so an unpaced run need not wait for the next tick.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, server] { send(server); });
        connect(socket, &QTcpSocket::disconnected, this, [this, server] {
            m_timer.stop();
            emit server->clientGone(m_peer);
            deleteLater();
        });
        m_clock.start();
        m_timer.start(TickMs);
    }

    const QString &peer() const { return m_peer; }

private:
    void send(FeedServer *server)
    {
        // Idle lines raise bytesWritten too; without this guard each would announce clientServed
        // again and restart the timer.
        if (m_served)
            return;
        // At speed 4, 250 ms after connecting, lines up to ms 1000 are due. At speed 0 every line
        // is.
        const double due = m_speed > 0 ? double(m_clock.elapsed()) * m_speed
                                       : std::numeric_limits<double>::infinity();
        QByteArray chunk;
        while (m_next < m_lines->size() && double((*m_lines)[m_next].ms) <= due
            && m_socket->bytesToWrite() + chunk.size() < MaxQueuedBytes) {
            chunk += (*m_lines)[m_next].bytes;
            ++m_next;
        }
        if (!chunk.isEmpty())
            m_socket->write(chunk);
        if (m_next >= m_lines->size()) {
            m_served = true;
            if (m_idleLine.isEmpty())
                m_timer.stop();
            else
                m_timer.start(IdleTickMs);
            emit server->clientServed(m_peer);
        }
    }

    QTcpSocket *m_socket;
    std::shared_ptr<const std::vector<PacedLine>> m_lines;
    QByteArray m_idleLine;
    double m_speed;
    QString m_peer;
    size_t m_next = 0;
    bool m_served = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

FeedServer::FeedServer(std::vector<PacedLine> lines, double speed, QObject *parent)
    : QObject(parent)
    , m_lines(std::make_shared<const std::vector<PacedLine>>(std::move(lines)))
    , m_speed(std::isfinite(speed) && speed > 0 ? speed : 0)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FeedServer::acceptClients);
    // Searches from the end for a heartbeat with its line end; a cut-off last line would run into
    // its own repeat.
    for (auto line = m_lines->crbegin(); line != m_lines->crend(); ++line) {
        if (line->bytes.startsWith("$H") && line->bytes.endsWith('\n')) {
            m_idleLine = line->bytes;
            break;
        }
    }
}

FeedServer::~FeedServer() = default;

bool FeedServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

void FeedServer::acceptClients()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *client = new FeedClient(socket, m_lines, m_idleLine, m_speed, this);
        emit clientConnected(client->peer());
    }
}

} // namespace vantrel

#include "moc_feedserver.cpp"
