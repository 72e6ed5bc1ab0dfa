#include "bridgeserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int TickMs = 10;
constexpr qint64 IdleMs = 1000; // the bridge's heartbeat interval

// The object types the bridge announces, in the order of its answer to "$OBJECTTYPES".
const char *const ObjectTypes[]
    = {"Event", "Series", "Run", "Track", "TrackSolution", "Loop", "Section", "Segment", "Sequence",
        "TrackIndex", "Team", "Entrant", "Driver", "Competitor", "Results", "Flag", "Lap",
        "LineCrossing", "SectionTime", "PitStop", "Weather", "TrackTemperature", "HeartBeat"};

// The collections whose bulk transfers the client times: the plural word of the comments.
QByteArray collectionWord(const QByteArray &type)
{
    if (type == "SectionTime")
        return "SectionTimes";
    if (type == "LineCrossing")
        return "LineCrossings";
    if (type == "Lap")
        return "Laps";
    if (type == "PitStop")
        return "PitStops";
    if (type == "Weather")
        return "Weather";
    return type + " objects";
}

// The run is updated in place as it goes on (its track state and flag totals), and so is a flag
// period once it ends: the bridge holds their last versions, and a refresh sends those only (a
// period that ended comes closed, never open first). A refresh of the other types sends their
// history as it came, so a client that connects late meets every standing.
bool updatedInPlace(const QByteArray &type)
{
    return type == "Run" || type == "Flag";
}

QString objectId(const SimBridgeObject &object)
{
    const QJsonValue id = QJsonDocument::fromJson(object.json).object().value(u"Id"_s);
    return id.isUndefined() ? QString() : id.toVariant().toString();
}

} // namespace

QByteArray BridgeObjectLine(char marker, const SimBridgeObject &object)
{
    return QByteArray(1, marker) + "Sim.Bridge." + object.type + ':' + object.json + "\r\n";
}

struct BridgeServer::Client
{
    QTcpSocket *socket = nullptr;
    QString peer;
    QByteArray partial;
    size_t next = 0; // the first object not yet sent live
    QElapsedTimer quiet; // since the last line sent to the client
};

BridgeServer::BridgeServer(std::vector<SimBridgeObject> objects, double speed, QObject *parent)
    : QObject(parent)
    , m_objects(std::move(objects))
    , m_speed(std::isfinite(speed) && speed > 0 ? speed : 0)
{
    std::stable_sort(m_objects.begin(), m_objects.end(),
        [](const SimBridgeObject &a, const SimBridgeObject &b) { return a.ms < b.ms; });
    const auto beat = std::find_if(m_objects.rbegin(), m_objects.rend(),
        [](const SimBridgeObject &object) { return object.type == "HeartBeat"; });
    if (beat != m_objects.rend())
        m_idleLine = BridgeObjectLine('+', *beat);
    connect(&m_server, &QTcpServer::newConnection, this, &BridgeServer::acceptClients);
    connect(&m_timer, &QTimer::timeout, this, &BridgeServer::play);
}

BridgeServer::BridgeServer(QByteArray trafficLog, QObject *parent)
    : QObject(parent)
    , m_trafficLog(std::move(trafficLog))
    , m_logMode(true)
{
    connect(&m_server, &QTcpServer::newConnection, this, &BridgeServer::acceptClients);
}

BridgeServer::~BridgeServer()
{
    for (const auto &client : m_clients)
        QObject::disconnect(client->socket, nullptr, this, nullptr);
}

bool BridgeServer::listen(const QHostAddress &address, quint16 port)
{
    if (!m_server.listen(address, port))
        return false;
    m_clock.start();
    if (!m_logMode)
        m_timer.start(TickMs);
    return true;
}

int64_t BridgeServer::playMs() const
{
    if (m_speed <= 0)
        return std::numeric_limits<int64_t>::max();
    return m_clock.isValid() ? int64_t(double(m_clock.elapsed()) * m_speed) : 0;
}

QByteArray BridgeServer::refresh(const QByteArray &type, int64_t now) const
{
    std::set<QByteArray> types;
    for (const SimBridgeObject &object : m_objects) {
        if (object.ms <= now
            && (type.isEmpty() || object.type.compare(type, Qt::CaseInsensitive) == 0))
            types.insert(object.type);
    }
    QByteArray out;
    for (const char *name : ObjectTypes) {
        if (!types.contains(QByteArray(name)))
            continue;
        std::vector<const SimBridgeObject *> due;
        for (const SimBridgeObject &object : m_objects) {
            if (object.ms > now)
                break;
            if (object.type == name)
                due.push_back(&object);
        }
        if (updatedInPlace(name)) {
            std::map<QString, const SimBridgeObject *> last;
            for (const SimBridgeObject *object : due) {
                if (const QString id = objectId(*object); !id.isEmpty())
                    last[id] = object;
            }
            std::erase_if(due, [&last](const SimBridgeObject *object) {
                const QString id = objectId(*object);
                return !id.isEmpty() && last[id] != object;
            });
        }
        QByteArray lines;
        for (const SimBridgeObject *object : due)
            lines += BridgeObjectLine('*', *object);
        const int64_t count = int64_t(due.size());
        const QByteArray word = collectionWord(name);
        out += "#Comment Sending " + QByteArray::number(qlonglong(count)) + ' ' + word + ".\r\n";
        out += lines;
        out += "#Comment " + QByteArray::number(qlonglong(count)) + ' ' + word + " sent.\r\n";
    }
    return out;
}

QByteArray BridgeServer::answer(const QByteArray &command, int64_t nowMs) const
{
    const QByteArray text = command.trimmed();
    if (text == "$DATASETS") {
        const SimBridgeObject *event = nullptr;
        for (const SimBridgeObject &object : m_objects) {
            if (object.type == "Event") {
                event = &object;
                break;
            }
        }
        return "*DATASETS=Sim.Bridge.Sets.Live.DataSet:[{\"Code\":\"LIVE\",\"Name\":\"Live\"}"
            + (event ? ",{\"Code\":\"EVENT\",\"Event\":" + event->json + '}' : QByteArray())
            + "]\r\n";
    }
    if (text == "$OBJECTTYPES") {
        QByteArray out;
        for (const char *name : ObjectTypes)
            out += "*OBJECTTYPES=Sim." + QByteArray(name) + "\r\n";
        return out;
    }
    if (text == "$REFRESH")
        return refresh(QByteArray(), nowMs);
    if (text.startsWith("$REFRESH "))
        return refresh(text.mid(9).trimmed(), nowMs);
    return {}; // the other commands change the bridge's own settings only
}

void BridgeServer::acceptClients()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        Client *c = client.get();
        c->socket = socket;
        socket->setParent(this);
        c->peer = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        // Live lines begin after what a refresh now would send.
        const int64_t now = playMs();
        c->next = size_t(std::upper_bound(m_objects.begin(), m_objects.end(), now,
                             [](int64_t ms, const SimBridgeObject &o) { return ms < o.ms; })
            - m_objects.begin());
        c->quiet.start();
        m_clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            c->partial += c->socket->readAll();
            qsizetype end;
            while ((end = c->partial.indexOf('\n')) >= 0) {
                const QByteArray line = c->partial.left(end).trimmed();
                c->partial.remove(0, end + 1);
                emit commandReceived(c->peer, QString::fromUtf8(line));
                write(*c, answer(line));
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            emit clientGone(c->peer);
            c->socket->deleteLater();
            std::erase_if(m_clients, [c](const auto &each) { return each.get() == c; });
        });
        emit clientConnected(c->peer);
        if (m_logMode)
            write(*c, m_trafficLog);
    }
}

void BridgeServer::write(Client &client, const QByteArray &lines)
{
    if (lines.isEmpty())
        return;
    client.socket->write(withLineEnds(lines));
    client.quiet.restart();
}

QByteArray BridgeServer::withLineEnds(QByteArray lines) const
{
    if (m_lineEnd != "\r\n")
        lines.replace("\r\n", m_lineEnd);
    return lines;
}

void BridgeServer::play()
{
    const int64_t now = playMs();
    for (const auto &client : m_clients) {
        if (client->socket->state() != QAbstractSocket::ConnectedState)
            continue;
        QByteArray chunk;
        while (client->next < m_objects.size() && m_objects[client->next].ms <= now)
            chunk += BridgeObjectLine('+', m_objects[client->next++]);
        write(*client, chunk);
        // The clock goes on only in a second in which the client was sent nothing: never
        // between the answers of a connect sequence.
        if (client->next == m_objects.size() && !m_idleLine.isEmpty()
            && client->quiet.elapsed() >= IdleMs)
            write(*client, m_idleLine);
    }
    // A drop needs a connection to close: when the run passes the second before anyone is
    // connected (unpaced, the run is over at once; or the program connects late), the first
    // client that connects is dropped, instead of the drop being spent on nobody.
    if (m_dropAtMs >= 0 && now >= m_dropAtMs && !m_clients.empty()) {
        m_dropAtMs = -1;
        dropClients();
    }
}

void BridgeServer::dropClients()
{
    // Aborting emits disconnected, which removes the client: work on a copy of the list.
    std::vector<QTcpSocket *> sockets;
    std::vector<QString> peers;
    for (const auto &client : m_clients) {
        sockets.push_back(client->socket);
        peers.push_back(client->peer);
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
        emit clientDropped(peers[i]);
        sockets[i]->abort();
    }
}

} // namespace vantrel

#include "moc_bridgeserver.cpp"
