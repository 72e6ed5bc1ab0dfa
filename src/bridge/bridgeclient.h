#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

namespace vantrel {

class TavrinBridgeWorker;
class TavrinModule;

// The window's controls the connections work from; the window keeps this copy current.
// What a connect asks the bridge to refresh ("$REFRESH <type>"), in the order it asks: the
// event, series and run, then the run's own objects (TavrinRunObjectTypes). Crossings and section
// times are left to the user, or to a connect after a lost connection.
const QStringList &TavrinConnectRefreshTypes();
// The types of a run's objects, in the order a run's refresh asks for them.
const QStringList &TavrinRunObjectTypes();

struct TavrinBridgeControls
{
    std::array<QString, 2> address {QStringLiteral("localhost"), QStringLiteral("localhost")};
    std::array<QString, 2> port {QStringLiteral("23230"), QStringLiteral("23230")};
    QString serverAddress; // edtTavrinServerAddress
    QString serverPort = QStringLiteral("23232");
    QString userName;
    QString password;
    bool autoSeries = true; // ckAutoSeries
    bool processTavrin = true; // ckProcessTavrin
    bool verboseLogging = false; // mnuVerboseLogging
    bool multiThread = true; // mnuMultiThread
};

// What the connections need from the desktop: the process list, starting a program, messages,
// the telemetry server question, saving the settings and showing the boxes' states. Tests
// replace them.
struct TavrinBridgeHooks
{
    std::function<bool(const QString &fileName)> isProcessRunning;
    // Starts the program by its absolute path, with no shell and no arguments.
    std::function<bool(const QString &program)> startProgram;
    std::function<void(const QString &text)> showMessage;
    std::function<std::optional<QString>()> askTelemetryServer;
    std::function<void()> saveSettings;
    // A bridge's box was checked or unchecked by the client (its edits follow: enabled exactly
    // while it is unchecked).
    std::function<void(int bridge, bool checked)> boxChanged;
    std::function<void(const QString &text)> setCaption;
    std::function<void(const QString &stateName)> showState;
};

// The program files of the two bridges, in the program's folder.
inline constexpr char16_t TavrinBridgeProgram[] = u"kelvoTavrinBridge.exe";
inline constexpr char16_t TavrinTelemetryBridgeProgram[] = u"kelvoTavrinBridge-Telemetry.exe";

// The client's two line connections to the bridge programs (bridge 0 the race-information
// objects, bridge 1 the telemetry copy), the start of a local bridge program and every command
// sent. Received lines are logged and queued in the module for the worker, which is woken.
// Main thread; its sockets work from the event loop.
class TavrinBridgeClient : public QObject
{
    Q_OBJECT

public:
    TavrinBridgeClient(TavrinModule &module, TavrinBridgeWorker &worker, TavrinBridgeHooks hooks,
        QObject *parent = nullptr);
    ~TavrinBridgeClient() override;

    // The desktop's side; set once by the window.
    void setHooks(TavrinBridgeHooks hooks);

    TavrinBridgeControls controls;
    // The folder holding the bridge programs, the program's own by default; a program that is
    // not there is looked for in fallbackFolder (where Install puts it when the program's folder
    // cannot be written).
    QString programFolder;
    QString fallbackFolder;

    // A line longer than this is dropped (and logged). Past queueCap characters received and
    // not yet handled (queued or taken by the worker) the sockets are no longer read, and TCP
    // holds the bridge back, until the worker has handled enough of them. The worker handles a
    // few thousand objects a second, so a longer queue would only hold more memory: the cap
    // bounds what the queue costs (two bytes a character, in at most two buffers).
    static constexpr qsizetype LineLimit = 16 * 1024 * 1024;
    qsizetype queueCap = 16 * 1024 * 1024;

    // Sends one command line to each bridge whose box is checked; a closed one is first asked
    // to connect and gets nothing now.
    void SendTavrinMessage(const QString &text);
    // Sends on one connection alone, when it is connected.
    void sendDirect(int bridge, const QString &text);

    // The click handlers of ckTavrinBridge (bridge 0) and ckTavrinBridge2 (bridge 1); also the
    // reconnect of a lost bridge.
    void toggleTavrinBridge(int bridge, bool checked);
    bool checked(int bridge) const { return m_bridges[bridge].checked; }
    // A box restored as checked at start-up: the bridge is wanted, and the status timer's
    // retry connects it; nothing connects now and no hook runs.
    void restoreChecked(int bridge, bool checked) { m_bridges[bridge].checked = checked; }
    QAbstractSocket::SocketState state(int bridge) const;
    // Status-timer ticks while wanted but not connected; 0 after each start attempt.
    int &retryCounter(int bridge) { return m_bridges[bridge].tag; }
    // 1000 ms while the first bridge is switched on, else 5000 ms.
    int statusInterval() const { return m_statusInterval; }

    // Commands of the window.
    void ckTavrinServerClick(bool checked); // checked: the settings, then CONNECT
    void sendServerSettings(); // SERVER, PORT, USER, PASSWORD
    void ckAutoSeriesClick(bool checked);
    void RefreshObject(const QString &objectType);
    void refreshAll(); // btnRefreshAll
    void refreshDataSets(); // "$REFRESH EVENT", then "$REFRESH RUN"
    // Every object type of a run, from TRACK to PITSTOP (after a connect and a run choice).
    void refreshRunObjects();
    // Installing: "$QUIT" to each connected bridge, then both boxes unchecked.
    void quitBridges();

    // The sockets are read again once the worker has brought the queue under its cap.
    void resumeReading();

private:
    struct Bridge
    {
        QTcpSocket socket;
        bool checked = false;
        int tag = 0;
        QByteArray partial; // received bytes of a line not yet complete
        bool dropping = false; // the rest of an over-long line is skipped
        QTimer startWait; // polls for the started program
        int startRounds = 0;
        bool connectedBefore = false; // a connect after this is a reconnect
    };

    void onConnected(int bridge);
    void onClosed(int bridge);
    void onReadyRead(int bridge);
    void onStateChanged(QAbstractSocket::SocketState state);
    // Hands the complete lines of b's bytes on while the queue has room; false when it is full.
    bool takeLines(Bridge &b);
    bool queueFull();
    void received(const QString &text);
    void logDroppedLine();
    void setChecked(int bridge, bool checked);
    // Starts the local program (steps of the box handler); false when the box stays unchecked
    // for now.
    bool startLocalProgram(int bridge);
    void connectBridge(int bridge);
    void pollStartedProgram(int bridge);
    QString programFile(int bridge) const;
    bool isLocalAddress(int bridge) const;
    QString masked(const QString &text) const;

    TavrinModule &m_module;
    TavrinBridgeWorker &m_worker;
    TavrinBridgeHooks m_hooks;
    std::array<Bridge, 2> m_bridges;
    int m_statusInterval = 5000;
    bool m_readingPaused = false;
};

} // namespace vantrel
