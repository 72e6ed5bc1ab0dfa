#pragma once

#include "racegenerator.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <vector>

namespace vantrel {

// Plays a generated race as the bridge program does for the race-information objects. A client
// sends command lines; the server answers "$DATASETS", "$OBJECTTYPES" and "$REFRESH [type]" with
// the objects due so far as star lines ("*Sim.Bridge.Type:{...}") between the bulk-transfer
// comments (of the run only its last version, as the bridge holds it), and sends every object that
// falls due later as a plus line while the run plays at the chosen speed-up (0: the whole run at
// once). The run's clock starts when the server listens and is shared by all clients, so a client
// that reconnects finds the run moved on. Every command is reported; a drop time closes every
// connection once when the run passes it. Once a client has every object of the run, the run's
// last HeartBeat goes to it again, live, after each second in which it was sent nothing: the bridge
// program's clock never falls silent, and a client that joins after the finish takes the session's
// clock from it. Alternatively the server hands every client a bridge traffic log as it stands.
class BridgeServer : public QObject
{
    Q_OBJECT

public:
    BridgeServer(std::vector<SimBridgeObject> objects, double speed, QObject *parent = nullptr);
    // Serves the lines of a traffic log to every client, once, as they stand.
    explicit BridgeServer(QByteArray trafficLog, QObject *parent = nullptr);
    ~BridgeServer() override;

    bool listen(const QHostAddress &address, quint16 port);
    quint16 serverPort() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Closes every connection once the run's elapsed time reaches ms (negative: never); when
    // nobody is connected then, the first client that connects.
    void dropAt(int64_t ms) { m_dropAtMs = ms; }
    void dropClients();
    // Ends every line sent with lineEnd instead of the bridge program's CR LF (a client must
    // take LF alone as well).
    void setLineEnd(QByteArray lineEnd) { m_lineEnd = std::move(lineEnd); }
    // The run's elapsed time now.
    int64_t playMs() const;

    // The lines answering one command (without the live objects), for tests and the log.
    QByteArray answer(const QByteArray &command) const { return answer(command, playMs()); }
    // The same answer as it would be when the run's elapsed time is nowMs.
    QByteArray answer(const QByteArray &command, int64_t nowMs) const;

signals:
    void clientConnected(const QString &peer);
    void commandReceived(const QString &peer, const QString &command);
    void clientDropped(const QString &peer);
    void clientGone(const QString &peer);

private:
    struct Client;

    void acceptClients();
    void play();
    void write(Client &client, const QByteArray &lines);
    QByteArray refresh(const QByteArray &type, int64_t now) const;
    QByteArray withLineEnds(QByteArray lines) const;

    QTcpServer m_server;
    std::vector<SimBridgeObject> m_objects;
    QByteArray m_idleLine; // the run's last HeartBeat as a live line, or empty
    QByteArray m_trafficLog;
    bool m_logMode = false;
    double m_speed = 0;
    int64_t m_dropAtMs = -1;
    QByteArray m_lineEnd = "\r\n";
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::vector<std::unique_ptr<Client>> m_clients;
};

// The bridge line of one object: "*" (refresh) or "+" (live), two name fields, type, JSON.
QByteArray BridgeObjectLine(char marker, const SimBridgeObject &object);

} // namespace vantrel
