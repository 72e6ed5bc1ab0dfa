#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace vantrel {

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

// True when the relay would listen on the very port this workstation's own feed connection goes
// to on this machine (recognised only as "localhost" in any case or exactly "127.0.0.1").
bool RelayPortConflict(
    const QString &intakeAddress, const QString &intakePort, const QString &relayPort);
QString RelayPortConflictMessage(
    const QString &relayPort, const QString &intakeAddress, const QString &intakePort);

// The relay server (`RelayServer`): passes every feed line on, unchanged and in order, to the
// workstations connected to it, and answers a client's "$GETSESSION" line with the compressed
// session snapshot. Clients are checked against the allow-list and counted (at most MaxClients);
// a client that sends a line longer than MaxClientLine is closed. Owned by the live session;
// made, driven and destroyed on the main thread. The snapshot source takes InputLock itself.
class RelayServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaxClients = 32;
    static constexpr qsizetype MaxClientLine = 4096;
    static constexpr int ListenBacklog = 15;
    static constexpr QStringView Banner = u"Vantrel Relay Server";

    // Writes the uncompressed session snapshot; false with error set when it cannot.
    using SnapshotSource = std::function<bool(QByteArray &snapshot, QString *error)>;
    using Clock = std::function<QDateTime()>;

    explicit RelayServer(QObject *parent = nullptr);
    ~RelayServer() override;

    void setSnapshotSource(SnapshotSource source) { m_snapshotSource = std::move(source); }
    void setAllowList(RelayAllowList allowList) { m_allowList = std::move(allowList); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Starts listening (backlog ListenBacklog); false when the address or port cannot be used.
    // "0.0.0.0" is every IPv4 interface; port "0" takes a free port (serverPort() tells).
    bool listen(const QString &address, const QString &port);
    // Stops listening and closes every client.
    void close();
    bool isListening() const;
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

    // A live feed line, CR LF included as received: to every client not receiving a session.
    void relayLiveLine(const QByteArray &line);
    // A replayed line without its line end: to every client, CR LF added.
    void relayReplayLine(const QByteArray &line);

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
        QString peer;
        QByteArray pending; // received bytes not yet ended by LF
        // A session was requested: the live relay passes this client by from then on.
        bool servingSession = false;
        bool transferQueued = false; // snapshot bytes queued, "TRANSFER COMPLETE." not yet
        qint64 sentBytes = 0;
        qint64 transferStartCount = 0;
        QDateTime transferStart;
    };

    void acceptClients();
    void readClient(QTcpSocket *socket);
    void clientWritten(QTcpSocket *socket, qint64 bytes);
    void clientGone(QTcpSocket *socket);
    void serveSession(Client &client);
    void dropClient(Client &client, const QString &reason);
    Client *find(QTcpSocket *socket);
    QDateTime now() const;

    QTcpServer *m_server = nullptr;
    std::vector<Client> m_clients; // in accept order
    RelayAllowList m_allowList;
    SnapshotSource m_snapshotSource;
    Clock m_clock;
};

} // namespace vantrel
