#include "feed/relayserver.h"

#include "platform/streams.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr char RequestWord[] = "$GETSESSION";
constexpr char LineEnd[] = "\r\n";

QString secondsSince(const QDateTime &start, const QDateTime &now)
{
    return QString::number(double(start.msecsTo(now)) / 1000.0, 'f', 3);
}

// Plain peer text: an IPv4 client of a dual-stack socket shows as a.b.c.d.
QString peerText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

std::optional<quint16> portNumber(const QString &text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 10);
    if (!ok || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

RelayAllowList::RelayAllowList()
{
    for (const QString &entry : DefaultText.toString().split(u','))
        m_ranges.append(QHostAddress::parseSubnet(entry));
}

std::optional<RelayAllowList> RelayAllowList::parse(const QString &text, QString *badEntry)
{
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    RelayAllowList list;
    list.m_ranges.clear(); // the given ranges replace the default ones
    for (const QString &entry : text.split(separators, Qt::SkipEmptyParts)) {
        QPair<QHostAddress, int> range = QHostAddress::parseSubnet(entry);
        if (range.first.isNull()) {
            if (badEntry)
                *badEntry = entry;
            return std::nullopt;
        }
        list.m_ranges.append(range);
    }
    return list;
}

bool RelayAllowList::allows(const QHostAddress &address) const
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    const QHostAddress plain = isV4 ? QHostAddress(v4) : address;
    return std::any_of(m_ranges.cbegin(), m_ranges.cend(),
        [&plain](const QPair<QHostAddress, int> &range) { return plain.isInSubnet(range); });
}

QString RelayConnectCaption(const QString &port, int clientCount)
{
    return u"Relay Server ("_s + port + u") - "_s + QString::number(clientCount);
}

QString RelayDisconnectCaption(const QString &port, int clientCountBefore)
{
    return u"Relay Server (Port "_s + port + u") - "_s + QString::number(clientCountBefore - 1);
}

bool RelayPortConflict(
    const QString &intakeAddress, const QString &intakePort, const QString &relayPort)
{
    return intakePort == relayPort
        && (intakeAddress.compare(u"localhost"_s, Qt::CaseInsensitive) == 0
            || intakeAddress == u"127.0.0.1"_s);
}

QString RelayPortConflictMessage(
    const QString &relayPort, const QString &intakeAddress, const QString &intakePort)
{
    return u"RelayServer ("_s + relayPort + u") and T&&S Connection ("_s + intakeAddress + u':'
        + intakePort
        + u") cannot be the same.\r\nRelayServer disabled. Please select a different "
          "RelayServer Port and/or change the T&&S Server IP"_s;
}

RelayServer::RelayServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_server->setListenBacklogSize(ListenBacklog);
    m_server->setMaxPendingConnections(MaxClients);
    connect(m_server, &QTcpServer::newConnection, this, &RelayServer::acceptClients);
}

RelayServer::~RelayServer()
{
    // Clients are children of this object; their signals must not reach a half-destroyed one.
    for (Client &client : m_clients)
        client.socket->disconnect(this);
}

QDateTime RelayServer::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool RelayServer::listen(const QString &address, const QString &port)
{
    if (m_server->isListening())
        return true;
    const QHostAddress host(address.trimmed());
    const std::optional<quint16> number = portNumber(port);
    if (host.isNull() || !number)
        return false;
    return m_server->listen(host, *number);
}

void RelayServer::close()
{
    m_server->close();
    std::vector<QTcpSocket *> sockets;
    for (const Client &client : m_clients)
        sockets.push_back(client.socket);
    for (QTcpSocket *socket : sockets) {
        socket->abort(); // a connected socket reports itself gone at once
        clientGone(socket); // one that did not is removed here
    }
}

bool RelayServer::isListening() const
{
    return m_server->isListening();
}

quint16 RelayServer::serverPort() const
{
    return m_server->serverPort();
}

RelayServer::Client *RelayServer::find(QTcpSocket *socket)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
        [socket](const Client &c) { return c.socket == socket; });
    return it == m_clients.end() ? nullptr : &*it;
}

void RelayServer::acceptClients()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = peerText(socket->peerAddress());
        QString refusal;
        if (!m_allowList.allows(socket->peerAddress()))
            refusal = u"address not allowed"_s;
        else if (clientCount() >= MaxClients)
            refusal = u"too many clients"_s;
        if (!refusal.isEmpty()) {
            emit logLine(u"Relay Server: refused "_s + peer + u" ("_s + refusal + u')');
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        socket->setReadBufferSize(0);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this,
            [this, socket](qint64 bytes) { clientWritten(socket, bytes); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { clientGone(socket); });
        Client client;
        client.socket = socket;
        client.peer = peer;
        m_clients.push_back(std::move(client));
        emit clientConnected(clientCount());
        socket->write(Banner.toLatin1() + LineEnd);
    }
}

void RelayServer::clientGone(QTcpSocket *socket)
{
    Client *client = find(socket);
    if (!client)
        return;
    emit clientDisconnected(clientCount());
    socket->disconnect(this);
    socket->deleteLater();
    m_clients.erase(m_clients.begin() + (client - m_clients.data()));
}

void RelayServer::dropClient(Client &client, const QString &reason)
{
    emit logLine(u"Relay Server: closed "_s + client.peer + u" ("_s + reason + u')');
    QTcpSocket *socket = client.socket;
    socket->abort();
    clientGone(socket); // when the abort did not report it already
}

void RelayServer::relayLiveLine(const QByteArray &line)
{
    for (Client &client : m_clients) {
        if (!client.servingSession)
            client.socket->write(line); // a failing client is dropped by its own disconnect
    }
}

void RelayServer::relayReplayLine(const QByteArray &line)
{
    const QByteArray text = line + LineEnd;
    for (Client &client : m_clients)
        client.socket->write(text);
}

void RelayServer::readClient(QTcpSocket *socket)
{
    Client *client = find(socket);
    if (!client)
        return;
    client->pending += socket->readAll();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = client->pending.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray line = client->pending.mid(start, end - start);
        start = end + 1;
        if (line.size() > MaxClientLine) {
            dropClient(*client, u"line too long"_s);
            return;
        }
        if (line.contains(RequestWord)) {
            serveSession(*client);
            client = find(socket); // serving may have dropped it
            if (!client)
                return;
        }
    }
    client->pending.remove(0, start);
    if (client->pending.size() > MaxClientLine)
        dropClient(*client, u"line too long"_s);
}

void RelayServer::serveSession(Client &client)
{
    if (client.servingSession) {
        // One transfer per client at a time: the bytes of the first are already queued.
        emit logLine(u"Relay Server: "_s + client.peer + u" asked again during a transfer"_s);
        return;
    }
    const QDateTime t0 = now();
    emit announcement(u"Session requested by: "_s + client.peer + u" Creating Snapshot "_s
        + t0.toString(u"yyyy-MM-dd h:mm:ss"_s));
    client.servingSession = true;

    QByteArray snapshot;
    QString error;
    QByteArray compressed;
    try {
        if (!m_snapshotSource || !m_snapshotSource(snapshot, &error))
            throw std::runtime_error(error.isEmpty() ? "no session" : error.toStdString());
        emit announcement(u"Session Save: "_s + client.peer + u" Session Saved ("_s
            + QString::number(snapshot.size()) + u" bytes @ "_s + now().toString(u"h:mm:ss"_s)
            + u" ("_s + secondsSince(t0, now()) + u')');
        QBuffer source(&snapshot);
        QBuffer destination(&compressed);
        destination.open(QIODevice::WriteOnly);
        CompressStream(source, destination, 9);
    } catch (const std::exception &failure) {
        dropClient(client, u"session snapshot failed: "_s + QString::fromLocal8Bit(failure.what()));
        return;
    }
    snapshot.clear();
    emit announcement(u"Session Save: "_s + client.peer + u" Session Compressed "_s
        + now().toString(u"h:mm:ss"_s) + u" ("_s + secondsSince(t0, now()) + u')');

    client.socket->write("SIZE:" + QByteArray::number(compressed.size()) + LineEnd);
    client.transferStart = now();
    client.transferStartCount = client.sentBytes;
    client.transferQueued = true;
    client.socket->write(compressed);
    emit announcement(u"Session requested by: "_s + client.peer + u" Sending "_s
        + QString::number(compressed.size()) + u" bytes @ "_s + now().toString(u"h:mm:ss"_s));
}

void RelayServer::clientWritten(QTcpSocket *socket, qint64 bytes)
{
    Client *client = find(socket);
    if (!client)
        return;
    client->sentBytes += bytes;
    if (!client->transferQueued || socket->bytesToWrite() > 0)
        return;
    client->transferQueued = false;
    socket->write(QByteArray("TRANSFER COMPLETE.") + LineEnd);
    emit announcement(u"Session Sent to: "_s + client->peer + u" ("_s
        + QString::number(client->sentBytes - client->transferStartCount) + u" bytes in "_s
        + secondsSince(client->transferStart, now()) + u" s) @ "_s + now().toString(u"h:mm:ss"_s));
    // Sends what is queued, then closes; the client is removed when it reports the close.
    socket->disconnectFromHost();
}

} // namespace vantrel

#include "moc_relayserver.cpp"
