#pragma once

#include "feed/sessionlog.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

namespace vantrel {

class IniFile;
struct FeedInput;

// What the intake reads from the program settings file when it is made.
struct InputThreadSettings
{
    // The timing server of a standard installation: the feed server on this machine.
    QString PrimaryAddr = QStringLiteral("127.0.0.1");
    QString PrimaryPort = QStringLiteral("50005");
    QString LocalAddr = QStringLiteral("0.0.0.0");
    int32_t IdleTimeout = 10; // watchdog ticks (seconds) of silence allowed
    // One watchdog tick; tests shorten it to keep idle time-outs fast.
    std::chrono::milliseconds watchdogPeriod {1000};

    // [Application] Idletimeout, [Primary] Addr, Port, LocalAddr. A time-out below 1 is
    // taken as the default.
    static InputThreadSettings read(const IniFile &settings);
};

// What the intake needs of its owner. Both run in the intake thread.
struct InputThreadHooks
{
    // A copy of the live session's naming fields, taken under InputLock.
    std::function<SessionLogInfo()> sessionInfo;
    // Appends one line to the program log; thread-safe, takes neither InputLock nor the log.
    std::function<void(const QString &line)> programLog;
};

// The intake of the live feed (`TInputThread`): a worker in a thread of its own, with its own
// event loop, that keeps one TCP connection to the timing-and-scoring server, watches it once
// per watchdog tick (reconnects a closed socket, closes one that stayed silent for more than
// IdleTimeout ticks, abandons an attempt still unconnected after twice that), writes every
// received line to the session log, appends it to InputBuffer under InputLock and announces it
// to the main thread. Owned by the main thread, whose members it provides; the session log and
// the feed input must outlive it. Never stop or destroy it while holding InputLock: the intake
// may be waiting for that lock, and stopping joins the thread.
class TInputThread : public QObject
{
    Q_OBJECT

public:
    TInputThread(const InputThreadSettings &settings, SessionLog &log, FeedInput &input,
        InputThreadHooks hooks, QObject *parent = nullptr);
    ~TInputThread() override; // stops and joins

    // Runs the thread body: closes a log left open, opens the session's log, starts the
    // watchdog. Does nothing while running.
    void start();
    // Ends the loop and joins the thread; the socket is closed and freed in its own thread.
    void stop();
    bool isRunning() const;

    // Nested pauses, for the replay: while paused the watchdog rests and no line is taken off
    // the socket; the lines waiting there follow on resume.
    void suspend();
    void resume();
    bool isSuspended() const;

    // Set when the socket connects and on every received line, cleared when it closes.
    bool Connected() const { return m_connectedFlag.load(); }
    // The socket reports connected (the flag above may lag behind it).
    bool socketConnected() const { return m_socketConnected.load(); }

    QString PrimaryAddr() const;
    QString PrimaryPort() const;
    QString SecondaryAddr() const;
    QString SecondaryPort() const;
    // The local address the socket binds to at its next connection.
    QString LocalAddr() const;
    void setLocalAddr(const QString &address);
    int32_t IdleTimeout() const { return m_settings.IdleTimeout; }
    // The address and port the socket was last given: the primary pair after each reconnection,
    // or what the user entered until it is saved.
    QString socketAddr() const;
    QString socketPort() const;

    // When the socket's address or port differs from the primary pair, the old primary pair
    // becomes the secondary one and the socket's the primary; then writes [Primary] and
    // [Secondary] Addr and Port into the settings file. False when the file cannot be written.
    bool SaveServerAddresses(const QString &settingsFile);
    // The same after giving the socket a new address and port, in one step, so that a
    // reconnection in between cannot undo the entry.
    bool SaveServerAddresses(
        const QString &settingsFile, const QString &socketAddr, const QString &socketPort);
    // Moves the feed to another server: records the pair as SaveServerAddresses does, then has
    // the intake close its socket on its own thread at the next watchdog tick, which connects
    // again to the new primary pair. Returns at once; false when the file cannot be written.
    bool SwitchServer(
        const QString &settingsFile, const QString &socketAddr, const QString &socketPort);

signals:
    // One received line, CR LF included, for the relay. Emitted in the main thread.
    // number: the line's number in this workstation's relay stream (FeedInput::appendRelayed).
    void lineReceived(const QByteArray &line, qint64 number);
    // The session log could be opened in neither folder; the text is for the user. Emitted in
    // the main thread.
    void sessionLogFailed(const QString &message);

private:
    class Worker;
    friend class Worker;

    void run();
    void reconnectEndpoint(QString &address, QString &port);
    bool writeServerAddresses(const QString &settingsFile);

    InputThreadSettings m_settings;
    SessionLog &m_log;
    FeedInput &m_input;
    InputThreadHooks m_hooks;

    mutable std::mutex m_endpointMutex; // the address fields below and m_settings.LocalAddr
    QString m_primaryAddr;
    QString m_primaryPort;
    QString m_secondaryAddr;
    QString m_secondaryPort;
    QString m_socketAddr;
    QString m_socketPort;

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_switchRequested {false}; // SwitchServer, taken by the watchdog
    std::atomic<bool> m_stopping {false};
    std::atomic<int> m_suspendCount {0};
    std::atomic<bool> m_connectedFlag {false};
    std::atomic<bool> m_socketConnected {false};
};

// The steps of `ConnectToTimingScoring` that need the main window.
struct ConnectToTimingScoringHooks
{
    // Makes a new intake (not started) from the current settings.
    std::function<std::unique_ptr<TInputThread>()> createThread;
    // The two prompts titled "Timing and Scoring Server"; a cancelled prompt leaves its value.
    std::function<void(QString &address, QString &port)> askServer;
    // Repeats the relay server's test against the timing connection (may be empty).
    std::function<void()> toggleRelayServer;
    QString settingsFile; // the program settings file
};

// The handler of the Connect T&S item (`mnuConnecttoTimingScoring`). checked: that item's check
// mark; fromMenu: the user chose the item (otherwise the prompts appear only when the socket
// has no address or port). Checked: makes the intake when there is none, asks for the server
// when not connected, saves the addresses and starts the intake. Unchecked: stops and frees the
// intake; the lines it received stay in InputBuffer for the parser. Main thread, without
// InputLock held.
void ConnectToTimingScoring(std::unique_ptr<TInputThread> &thread, bool checked, bool fromMenu,
    const ConnectToTimingScoringHooks &hooks);

} // namespace vantrel
