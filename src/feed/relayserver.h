#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringView>

#include "feed/relaystream.h"

#include <QElapsedTimer>
#include <QHash>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHostAddress;
class QTcpServer;
class QTcpSocket;
class QThread;
class QTimer;

namespace vantrel {

class InputBusyFlag;

// The addresses a relay client may connect from, as address ranges ("10.0.0.0/8", "::1"). A
// relay hands out the whole session on request, so only the networks a timing crew works on
// are let in unless the settings say otherwise. Any thread; immutable once built.
class RelayAllowList
{
public:
    // Loopback, the private IPv4 ranges, link-local and the IPv6 unique-local range.
    static constexpr QStringView DefaultText = u"127.0.0.0/8,::1,10.0.0.0/8,172.16.0.0/12,"
                                               u"192.168.0.0/16,169.254.0.0/16,fc00::/7,fe80::/10";

    RelayAllowList(); // the default ranges
    // Comma- or blank-separated ranges; a bare address is a range of one. nullopt, with the
    // offending entry in badEntry, when any entry is not a range.
    static std::optional<RelayAllowList> parse(const QString &text, QString *badEntry = nullptr);

    // An IPv4 address seen through a dual-stack socket (::ffff:a.b.c.d) is matched as IPv4.
    bool allows(const QHostAddress &address) const;

private:
    QList<QPair<QHostAddress, int>> m_ranges;
};

// The relay menu item's captions while clients come and go. The disconnect caption counts the
// departing client out and says "Port", as the item always has.
QString RelayConnectCaption(const QString &port, int clientCount);
QString RelayDisconnectCaption(const QString &port, int clientCountBefore);

// Starts the server listening on address and port, unless it listens already; false for an
// address or port that is not one.
bool ListenOnAddress(QTcpServer &server, const QString &address, const QString &port);

// A peer's address as the logs show it: an IPv4 client of a dual-stack socket as a.b.c.d.
QString PeerAddressText(const QHostAddress &address);

// True when the relay would listen on the very port this workstation's own feed connection goes
// to on this machine (recognised only as "localhost" in any case or exactly "127.0.0.1").
bool RelayPortConflict(
    const QString &intakeAddress, const QString &intakePort, const QString &relayPort);
QString RelayPortConflictMessage(
    const QString &relayPort, const QString &intakeAddress, const QString &intakePort);

// The relay server (`RelayServer`): passes every feed line on, unchanged and in order, to the
// workstations connected to it, and answers a client's "$GETSESSION" line with the compressed
// session snapshot. Clients are checked against the allow-list and counted (at most MaxClients);
// a client that sends a line longer than MaxClientLine, or leaves more than the unsent-bytes cap
// of relayed lines unread, is closed. Snapshots are made one at a time, encoded and compressed
// on a thread of their own, so a client that keeps asking never holds up the feed or the
// windows; each peer address gets at most one per transfer interval, later requests wait. Owned
// by the live session; made, driven and destroyed on the main thread.
class RelayServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 32;
    static constexpr qsizetype MaxClientLine = 4096;
    static constexpr int ListenBacklog = 15;
    static constexpr QStringView Banner = u"Vantrel Relay Server";
    // Relayed bytes a client may leave unread before it is closed: well above what a reading
    // client ever has queued, far below what a stalled one would cost over a race.
    static constexpr qint64 DefaultMaxUnsentBytes = 4 * 1024 * 1024;
    static constexpr qint64 MinMaxUnsentBytes = 64 * 1024;
    static constexpr qint64 MaxMaxUnsentBytes = 1024 * 1024 * 1024;
    static constexpr int DefaultTransferIntervalMs = 5000;
    // zlib level of the snapshot: any level inflates the same on the peer, and a fast one keeps
    // a full race's snapshot well under a second.
    static constexpr int SnapshotCompressionLevel = 1;

    // While the input-busy flag is held by another party, a snapshot waits this long and tries again.
    static constexpr int InputBusyRetryMs = 20;

    // Writes the uncompressed session snapshot and where it stands in the relayed lines (taken
    // under InputLock together with it); false with error set when it cannot. Called on the
    // snapshot thread, with the input-busy flag held for it (when one is set); it takes
    // InputLock itself.
    using SnapshotSource
        = std::function<bool(QByteArray &snapshot, StreamBoundary &boundary, QString *error)>;
    // A snapshot that names no line.
    using PlainSnapshotSource = std::function<bool(QByteArray &snapshot, QString *error)>;
    using Clock = std::function<QDateTime()>;

    explicit RelayServer(QObject *parent = nullptr);
    ~RelayServer() override;

    void setSnapshotSource(SnapshotSource source) { m_snapshotSource = std::move(source); }
    void setSnapshotSource(PlainSnapshotSource source);
    // The stream this relay's lines are numbered in (FeedInput::StreamId). Once set, each client
    // is told after the banner after which line its feed begins, and each snapshot is followed
    // by the line it ends at and the lines it leaves undecoded (after the announced bytes, where
    // a peer that does not read them ignores them).
    void setStreamId(quint64 id) { m_streamId = id; }
    const SnapshotSource &snapshotSource() const { return m_snapshotSource; }
    // The flag that keeps the parse loop and whole-session commands resting while a snapshot is
    // encoded: taken here, on the main thread, between two events, and let go by the snapshot
    // thread once the encoding is done. The main thread's periodic readers of the model find it
    // set and pass their turn rather than wait for InputLock. Must outlive this object.
    void setInputBusy(InputBusyFlag *flag) { m_inputBusy = flag; }
    // True while the flag's holder only waits, with nothing decoding meanwhile: this
    // workstation's own Get Session download, which may be asking this very relay. The snapshot
    // is then encoded under that hold instead of waiting for a flag that comes free only once
    // the snapshot has arrived.
    void setBusyHolderWaits(std::function<bool()> waits) { m_busyHolderWaits = std::move(waits); }
    void setAllowList(RelayAllowList allowList) { m_allowList = std::move(allowList); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Bounded to MinMaxUnsentBytes..MaxMaxUnsentBytes.
    void setMaxUnsentBytes(qint64 bytes);
    qint64 maxUnsentBytes() const { return m_maxUnsentBytes; }
    // The least time between two snapshots for one peer address.
    void setTransferInterval(int milliseconds) { m_transferIntervalMs = milliseconds; }

    // Starts listening (backlog ListenBacklog); false when the address or port cannot be used.
    // "0.0.0.0" is every IPv4 interface; port "0" takes a free port (serverPort() tells).
    bool listen(const QString &address, const QString &port);
    // Stops listening and closes every client.
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

    // A live feed line, CR LF included as received: to every client not receiving a session.
    // number: its number in the relay stream (FeedInput::appendRelayed); 0 counts it as the next.
    void relayLiveLine(const QByteArray &line, qint64 number = 0);
    // A replayed line without its line end: to every client, CR LF added.
    void relayReplayLine(const QByteArray &line, qint64 number = 0);

signals:
    void clientConnected(int clientCount);
    // Emitted while the departing client is still counted.
    void clientDisconnected(int clientCountBefore);
    // A line for the announcement list.
    void announcement(const QString &text);
    // A line for the program log (refused clients, closed clients, failed snapshots).
    void logLine(const QString &text);

private:
    struct Client
    {
        QTcpSocket *socket = nullptr;
        quint64 id = 0; // never reused, unlike a socket's address
        QString peer;
        QByteArray pending; // received bytes not yet ended by LF
        // A session was requested: the live relay passes this client by from then on.
        bool servingSession = false;
        bool waitingForSnapshot = false; // requested, snapshot not yet queued
        bool transferQueued = false; // snapshot bytes queued, "TRANSFER COMPLETE." not yet
        qint64 transferSize = 0; // compressed snapshot bytes queued
        qint64 sentBytes = 0;
        qint64 transferStartCount = 0;
        QDateTime transferStart;
        QDateTime requestTime;
    };

    void acceptClients();
    void readClient(QTcpSocket *socket);
    void clientWritten(QTcpSocket *socket, qint64 bytes);
    void clientGone(QTcpSocket *socket);
    void requestSession(Client &client);
    void startNextSnapshot();
    void snapshotEncoded(const QString &peer, const QDateTime &start, qsizetype size);
    void snapshotCompressed(quint64 clientId, const QByteArray &compressed,
        const StreamBoundary &boundary, const QString &error);
    void countLine(const QByteArray &text, qint64 number);
    void writeToClients(const QByteArray &text, bool liveLine);
    void dropClient(Client &client, const QString &reason);
    Client *find(QTcpSocket *socket);
    Client *findId(quint64 id);
    QDateTime now() const;

    QTcpServer *m_server = nullptr;
    std::vector<Client> m_clients; // in accept order
    RelayAllowList m_allowList;
    SnapshotSource m_snapshotSource;
    InputBusyFlag *m_inputBusy = nullptr;
    std::function<bool()> m_busyHolderWaits;
    Clock m_clock;
    qint64 m_maxUnsentBytes = DefaultMaxUnsentBytes;
    quint64 m_nextClientId = 1;
    quint64 m_streamId = 0;
    qint64 m_lastLine = 0; // the number of the last line relayed
    int m_transferIntervalMs = DefaultTransferIntervalMs;

    // Snapshots: the one being encoded and compressed, and when each peer address last had one (elapsed
    // milliseconds of m_uptime; entries older than the interval are pruned).
    std::unique_ptr<QThread> m_compressor;
    QTimer *m_retryTimer = nullptr;
    QElapsedTimer m_uptime;
    QHash<QString, qint64> m_lastSnapshot;
};

} // namespace vantrel
