/*
 * Accepts TCP clients, passes feed lines on to them, and sends a client that asks for it a
 * compressed session snapshot before closing its connection. Client state lives in m_clients on
 * the object's own thread and is driven by socket signals, while one worker thread at a time
 * encodes and compresses, then posts its result back. A request runs through readClient,
 * requestSession, startNextSnapshot, snapshotCompressed and clientWritten; from its start, live
 * lines pass that client by. The line count kept by countLine lets readers know where in the
 * stream they stand.
 */
#include "feed/relayserver.h"

#include "feed/inputbusyflag.h"
#include "platform/streams.h"
#include "platform/threadhandoff.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Looked for anywhere within a line, so a trailing CR or other text around it does not matter.
constexpr char RequestWord[] = "$GETSESSION";
constexpr char ReplyLineEnd[] = "\r\n";

QString secondsSince(const QDateTime &start, const QDateTime &now)
{
    return QString::number(double(start.msecsTo(now)) / 1000.0, 'f', 3);
}

// Blanks around the number are dropped: " 5000 " gives 5000, while "70000" and "abc" give nullopt.
// 0 is accepted, which leaves the choice of port to the system.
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

// One bad entry rejects the whole text, so a mistyped range is reported and not silently dropped.
// A text without entries yields a list without ranges, and such a list allows nobody.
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
    // The count comes from clientDisconnected, emitted before the client is erased: 3 is shown as
    // 2.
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
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &RelayServer::startNextSnapshot);
    // Snapshot intervals are measured on this timer and not on now(), so a change of the wall
    // clock neither shortens nor stretches them.
    m_uptime.start();
}

RelayServer::~RelayServer()
{
    // The compressor posts its result to this object: it ends before the object does, and the
    // posted result dies with it.
    if (m_compressor) {
        m_compressor->wait();
        threadJoined(m_compressor.get());
    }
    // Clients are children of this object; their signals must not reach a half-destroyed one.
    for (Client &client : m_clients)
        client.socket->disconnect(this);
}

void RelayServer::setSnapshotSource(PlainSnapshotSource source)
{
    // The boundary is left untouched by a plain source. An unset source counts as a failed
    // snapshot instead of being called, which would throw.
    m_snapshotSource = [source = std::move(source)](QByteArray &snapshot, StreamBoundary &,
                           QString *error) { return source && source(snapshot, error); };
}

void RelayServer::setMaxUnsentBytes(qint64 bytes)
{
    // A limit of 1000 becomes 65536, so a tiny setting cannot close clients over a few queued
    // lines.
    m_maxUnsentBytes = std::clamp(bytes, MinMaxUnsentBytes, MaxMaxUnsentBytes);
}

QDateTime RelayServer::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QString PeerAddressText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

bool ListenOnAddress(QTcpServer &server, const QString &address, const QString &port)
{
    // A listening server reports success without comparing address or port, so moving it to
    // another one takes a close() first.
    if (server.isListening())
        return true;
    // QHostAddress reads literal addresses and resolves no names, so "localhost" ends in false
    // here.
    const QHostAddress host(address.trimmed());
    const std::optional<quint16> number = portNumber(port);
    if (host.isNull() || !number)
        return false;
    return server.listen(host, *number);
}

bool RelayServer::listen(const QString &address, const QString &port)
{
    return ListenOnAddress(*m_server, address, port);
}

void RelayServer::close()
{
    m_server->close();
    // The pointers are copied first because clientGone erases from m_clients. When abort() has
    // already reported the close, the second call finds no client and returns; deleteLater keeps
    // the socket object valid in between.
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
    // The result points into the vector, so it holds good only until a client is added or removed.
    // Look the client up again after a call that may drop one.
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
        [socket](const Client &c) { return c.socket == socket; });
    return it == m_clients.end() ? nullptr : &*it;
}

RelayServer::Client *RelayServer::findId(quint64 id)
{
    // Lets a finished snapshot find its client without relying on a socket pointer, which may by
    // then belong to a deleted socket or to a new one at the same address.
    const auto it = std::find_if(
        m_clients.begin(), m_clients.end(), [id](const Client &c) { return c.id == id; });
    return it == m_clients.end() ? nullptr : &*it;
}

void RelayServer::acceptClients()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const QString peer = PeerAddressText(socket->peerAddress());
        QString refusal;
        if (!m_allowList.allows(socket->peerAddress()))
            refusal = u"address not allowed"_s;
        else if (clientCount() >= MaxClients)
            refusal = u"too many clients"_s;
        if (!refusal.isEmpty()) {
            emit logLine(u"Relay Server: refused "_s + peer + u" ("_s + refusal + u')');
            // A refused socket has no entry in m_clients and no connections to this object, so its
            // closing changes no count and emits no clientDisconnected.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        // Zero lifts Qt's limit on the read buffer; readClient bounds the unfinished line instead.
        socket->setReadBufferSize(0);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readClient(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this,
            [this, socket](qint64 bytes) { clientWritten(socket, bytes); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { clientGone(socket); });
        Client client;
        client.socket = socket;
        client.id = m_nextClientId++;
        client.peer = peer;
        // Stored before the signal goes out, so the count it carries includes this client.
        m_clients.push_back(std::move(client));
        emit clientConnected(clientCount());
        socket->write(Banner.toLatin1() + ReplyLineEnd);
        if (m_streamId != 0)
            socket->write(RelayLineText(m_streamId, m_lastLine) + ReplyLineEnd);
    }
}

void RelayServer::clientGone(QTcpSocket *socket)
{
    Client *client = find(socket);
    if (!client)
        return;
    // Emitted before the erase, so receivers see the old count. The client pointer leads into
    // m_clients and is used again below, so a slot must not add or remove clients.
    emit clientDisconnected(clientCount());
    socket->disconnect(this);
    // Deletion is deferred because this may run inside one of the socket's own signals.
    socket->deleteLater();
    m_clients.erase(m_clients.begin() + (client - m_clients.data()));
}

void RelayServer::dropClient(Client &client, const QString &reason)
{
    emit logLine(u"Relay Server: closed "_s + client.peer + u" ("_s + reason + u')');
    // Copied out because abort() can erase the client through clientGone, after which the
    // reference is dead.
    QTcpSocket *socket = client.socket;
    socket->abort();
    clientGone(socket); // when the abort did not report it already
}

void RelayServer::relayLiveLine(const QByteArray &line, qint64 number)
{
    countLine(line, number);
    writeToClients(line, true);
}

void RelayServer::relayReplayLine(const QByteArray &line, qint64 number)
{
    countLine(line, number);
    // Unlike a live line, a replayed one also goes to clients whose session was requested.
    writeToClients(line + ReplyLineEnd, false);
}

void RelayServer::countLine(const QByteArray &text, qint64 number)
{
    if (number <= 0) {
        // A text with three LFs counts as three lines; a replayed line, which comes without its
        // line end, still counts as one.
        m_lastLine += std::max<qint64>(1, text.count('\n'));
        return;
    }
    // A numbered line that did not reach the relay (its intake went first) would shift every
    // reader's count by one: they are told again where the lines stand.
    if (number != m_lastLine + 1 && m_streamId != 0)
        writeToClients(RelayLineText(m_streamId, number - 1) + ReplyLineEnd, true);
    m_lastLine = number;
}

void RelayServer::writeToClients(const QByteArray &text, bool liveLine)
{
    // A client that stops reading would otherwise keep every line of the race in memory.
    std::vector<QTcpSocket *> stalled;
    for (Client &client : m_clients) {
        if (liveLine && client.servingSession)
            continue;
        client.socket->write(text); // a failing client is dropped by its own disconnect
        // A queued snapshot must not count as unread lines: 10,000,000 bytes waiting with a
        // transfer of 9,000,000 leave 1,000,000, below the default limit. As the transfer drains,
        // the difference may turn negative, which does no harm.
        const qint64 unsent
            = client.socket->bytesToWrite() - (client.transferQueued ? client.transferSize : 0);
        if (unsent > m_maxUnsentBytes)
            stalled.push_back(client.socket);
    }
    // Closing waits until the loop is over because dropClient erases from the vector being walked.
    // The lookup covers a client already removed.
    for (QTcpSocket *socket : stalled) {
        if (Client *client = find(socket)) {
            dropClient(*client, u"not reading: more than %1 bytes unsent"_s.arg(m_maxUnsentBytes));
        }
    }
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
        // The length includes a CR but not the LF, and it is checked before the request word, so
        // an overlong line cannot start a snapshot.
        if (line.size() > MaxClientLine) {
            dropClient(*client, u"line too long"_s);
            return;
        }
        if (line.contains(RequestWord)) {
            requestSession(*client);
            client = find(socket); // a failed snapshot drops it
            if (!client)
                return;
        }
    }
    client->pending.remove(0, start);
    // Only an unfinished line is left by now, so a burst of many short lines passes, while a
    // sender that omits LF cannot grow the buffer without end.
    if (client->pending.size() > MaxClientLine)
        dropClient(*client, u"line too long"_s);
}

void RelayServer::requestSession(Client &client)
{
    if (client.servingSession) {
        // One transfer per client at a time: the first is queued or under way.
        emit logLine(u"Relay Server: "_s + client.peer + u" asked again during a transfer"_s);
        return;
    }
    // Set before the snapshot is taken and not cleared later, since the connection ends with the
    // transfer or its failure. Live lines therefore stop for this client even while it waits its
    // turn.
    client.servingSession = true;
    client.waitingForSnapshot = true;
    startNextSnapshot();
}

void RelayServer::startNextSnapshot()
{
    if (m_compressor)
        return; // one at a time; the next starts when this one's result is in
    const qint64 uptime = m_uptime.elapsed();
    // Entries as old as the interval go first, so a peer still found in the hash has to wait.
    for (auto it = m_lastSnapshot.begin(); it != m_lastSnapshot.end();) {
        if (uptime - it.value() >= m_transferIntervalMs)
            it = m_lastSnapshot.erase(it);
        else
            ++it;
    }
    Client *next = nullptr;
    qint64 wait = -1;
    // The first client in accept order whose address is free is taken, so one peer's interval does
    // not hold up another. Clients sharing an address share its interval.
    for (Client &client : m_clients) {
        if (!client.waitingForSnapshot)
            continue;
        const auto last = m_lastSnapshot.constFind(client.peer);
        if (last == m_lastSnapshot.cend()) {
            next = &client;
            break;
        }
        // With an interval of 5000, a last snapshot at 12000 and uptime 13500, 3500 ms are left.
        // The shortest such wait sets the timer, plus 1 ms so that the entry has expired when it
        // fires.
        const qint64 left = m_transferIntervalMs - (uptime - last.value());
        wait = wait < 0 ? left : std::min(wait, left);
    }
    if (!next) {
        // A peer that asks again too soon is answered when its interval is over.
        if (wait >= 0)
            m_retryTimer->start(int(wait) + 1);
        return;
    }
    // Taken here, between two events of this thread, so that no parse loop or command of this
    // thread is half-way through the model when the snapshot thread takes it. A parse pass or a
    // restore holding the flag is waited out on the timer, never here; a hold that only waits
    // (our own download) is shared.
    InputBusyFlag *taken = nullptr;
    if (m_inputBusy) {
        if (m_inputBusy->tryAcquire()) {
            taken = m_inputBusy;
        } else if (!(m_busyHolderWaits && m_busyHolderWaits())) {
            m_retryTimer->start(InputBusyRetryMs);
            return;
        }
    }
    // Changed only once the busy flag is settled: the earlier returns leave the client waiting for
    // the timer to find it again. The interval runs from this start, so a snapshot that fails uses
    // it up too.
    next->waitingForSnapshot = false;
    m_lastSnapshot.insert(next->peer, uptime);

    const QDateTime t0 = now();
    next->requestTime = t0;
    emit announcement(u"Session requested by: "_s + next->peer + u" Creating Snapshot "_s
        + t0.toString(u"yyyy-MM-dd h:mm:ss"_s));

    // The worker carries the id and copies of the peer and source, not a reference to the Client,
    // which can move or vanish in the vector meanwhile.
    const quint64 id = next->id;
    m_compressor.reset(
        QThread::create([this, id, peer = next->peer, t0, busy = taken, source = m_snapshotSource] {
            QByteArray snapshot;
            StreamBoundary boundary;
            QString failure;
            bool saved = false;
            {
                // The parse loop goes on while the snapshot is compressed.
                const auto rest = qScopeGuard([busy] {
                    // Releases only a flag acquired for this snapshot; a shared hold stays with
                    // its owner. As a scope guard it also runs when the source throws.
                    if (busy)
                        busy->release();
                });
                try {
                    saved = source && source(snapshot, boundary, &failure);
                } catch (const std::exception &e) {
                    // An exception must not escape the thread's function, so its text travels back
                    // as the failure.
                    failure = QString::fromLocal8Bit(e.what());
                }
            }
            QByteArray compressed;
            if (!saved) {
                failure = failure.isEmpty() ? u"no session"_s : failure;
            } else {
                const qsizetype size = snapshot.size();
                postToThread(this, [this, peer, t0, size] { snapshotEncoded(peer, t0, size); });
                try {
                    QBuffer from(&snapshot);
                    QBuffer to(&compressed);
                    to.open(QIODevice::WriteOnly);
                    CompressStream(from, to, SnapshotCompressionLevel);
                } catch (const std::exception &e) {
                    failure = QString::fromLocal8Bit(e.what());
                    // Partly compressed output is discarded, and the failure text makes
                    // snapshotCompressed close the client instead of sending.
                    compressed.clear();
                }
            }
            snapshot.clear();
            postToThread(this, [this, id, compressed, boundary, failure] {
                snapshotCompressed(id, compressed, boundary, failure);
            });
            threadEnding(QThread::currentThread());
        }));
    m_compressor->setObjectName(u"RelaySnapshot"_s);
    m_compressor->start();
}

void RelayServer::snapshotEncoded(const QString &peer, const QDateTime &start, qsizetype size)
{
    emit announcement(u"Session Save: "_s + peer + u" Session Saved ("_s + QString::number(size)
        + u" bytes @ "_s + now().toString(u"h:mm:ss"_s) + u" ("_s + secondsSince(start, now())
        + u')');
}

void RelayServer::snapshotCompressed(quint64 clientId, const QByteArray &compressed,
    const StreamBoundary &boundary, const QString &error)
{
    // A QThread must not be destroyed while it runs. Resetting the pointer afterwards is what
    // allows startNextSnapshot to begin another.
    m_compressor->wait(); // it has nothing left to do but end
    threadJoined(m_compressor.get());
    m_compressor.reset();
    Client *client = findId(clientId); // it may have gone meanwhile
    if (client && !error.isEmpty()) {
        dropClient(*client, u"session snapshot failed: "_s + error);
    } else if (client) {
        emit announcement(u"Session Save: "_s + client->peer + u" Session Compressed "_s
            + now().toString(u"h:mm:ss"_s) + u" ("_s + secondsSince(client->requestTime, now())
            + u')');
        // The announced size covers the compressed bytes alone; they follow directly, with no line
        // end after them.
        client->socket->write("SIZE:" + QByteArray::number(compressed.size()) + ReplyLineEnd);
        client->transferStart = now();
        // Baseline for the byte count announced when the transfer is done.
        client->transferStartCount = client->sentBytes;
        client->transferQueued = true;
        client->transferSize = compressed.size();
        client->socket->write(compressed);
        if (boundary.streamId != 0) {
            // Written with the snapshot, so that no replayed line comes between them.
            const QByteArray mark
                = RelayBoundaryText(boundary.streamId, boundary.lastLine, boundary.undecoded.size())
                + ReplyLineEnd;
            client->socket->write(mark);
            client->socket->write(boundary.undecoded);
            // The mark and the undecoded lines lie beyond the announced size, but adding them here
            // keeps them from counting towards the unsent limit.
            client->transferSize += mark.size() + boundary.undecoded.size();
        }
        emit announcement(u"Session requested by: "_s + client->peer + u" Sending "_s
            + QString::number(compressed.size()) + u" bytes @ "_s + now().toString(u"h:mm:ss"_s));
    }
    // Also reached when the client has gone or its snapshot failed, as other clients may be
    // waiting for the worker.
    startNextSnapshot();
}

void RelayServer::clientWritten(QTcpSocket *socket, qint64 bytes)
{
    Client *client = find(socket);
    if (!client)
        return;
    client->sentBytes += bytes;
    // The transfer counts as done when the socket's buffer runs empty, so replayed lines queued
    // behind the snapshot delay this as well.
    if (!client->transferQueued || socket->bytesToWrite() > 0)
        return;
    // Cleared before the closing line is written; otherwise the bytesWritten signal for that line
    // would send it again.
    client->transferQueued = false;
    socket->write(QByteArray("TRANSFER COMPLETE.") + ReplyLineEnd);
    // The difference covers what left the socket since the baseline, the boundary and replayed
    // lines included, so it can exceed the size announced.
    emit announcement(u"Session Sent to: "_s + client->peer + u" ("_s
        + QString::number(client->sentBytes - client->transferStartCount) + u" bytes in "_s
        + secondsSince(client->transferStart, now()) + u" s) @ "_s + now().toString(u"h:mm:ss"_s));
    // Sends what is queued, then closes; the client is removed when it reports the close.
    socket->disconnectFromHost();
}

} // namespace vantrel

#include "moc_relayserver.cpp"
