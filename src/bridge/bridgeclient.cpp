/*
 * Holds the two TCP connections to the bridge programs and turns their bytes into lines for the
 * worker. Switching a bridge on starts its program first if it is local and not running, polls
 * until the process appears, and then connects; once connected, the settings and refresh commands
 * go out. Received bytes pass from onReadyRead through takeLines to received, which appends each
 * line to the module's instream under streamcriticalsection and wakes the worker. When that queue
 * passes its cap, both sockets stop being read until resumeReading finds room again. A close stops
 * the worker, and the queue is kept only while the other bridge is still in use.
 */
#include "bridge/bridgeclient.h"

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "platform/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString tavrinLineEnd = u"\r\n"_s;
// 100 rounds of 100 ms give a started program about ten seconds to show up in the process list.
constexpr int tavrinStartRounds = 100;
constexpr int tavrinStartPollMs = 100;

// The text goes to the showState hook and the traffic log. Closing and unconnected share one name,
// so a connection that passes through the closing state shows "Closed" twice.
QString tavrinStateName(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState: return u"Closed"_s;
    case QAbstractSocket::HostLookupState: return u"DnsLookup"_s;
    case QAbstractSocket::ConnectingState: return u"Connecting"_s;
    case QAbstractSocket::ConnectedState: return u"Connected"_s;
    case QAbstractSocket::BoundState: return u"Bound"_s;
    case QAbstractSocket::ListeningState: return u"Listening"_s;
    case QAbstractSocket::ClosingState: return u"Closed"_s;
    }
    return u"InvalidState"_s;
}


// The program file name of a bridge (0 or 1).
QString tavrinProgramName(int bridge)
{
    return QString::fromUtf16(bridge == 0 ? TavrinBridgeProgram : TavrinTelemetryBridgeProgram);
}

} // namespace

const QStringList &TavrinRunObjectTypes()
{
    // The order is the order of the requests. onConnected compares with the exact text "LAP" to
    // put the weather readings before the laps, so renaming or moving that entry changes what a
    // reconnect files with each lap.
    static const QStringList types = {u"TRACK"_s, u"LOOP"_s, u"SECTION"_s, u"SEGMENT"_s,
        u"SEQUENCE"_s, u"TRACKINDEX"_s, u"TRACKSOLUTION"_s, u"TEAM"_s, u"ENTRANT"_s, u"DRIVER"_s,
        u"COMPETITOR"_s, u"RESULTS"_s, u"FLAG"_s, u"LAP"_s, u"PITSTOP"_s};
    return types;
}

const QStringList &TavrinConnectRefreshTypes()
{
    // EVENT, SERIES and RUN come before the 15 run types, 18 requests in all.
    static const QStringList types
        = QStringList {u"EVENT"_s, u"SERIES"_s, u"RUN"_s} + TavrinRunObjectTypes();
    return types;
}

TavrinBridgeClient::TavrinBridgeClient(
    TavrinModule &module, TavrinBridgeWorker &worker, TavrinBridgeHooks hooks, QObject *parent)
    : QObject(parent)
    , programFolder(QCoreApplication::applicationDirPath())
    , m_module(module)
    , m_worker(worker)
{
    setHooks(std::move(hooks));
    for (int b = 0; b < 2; ++b) {
        Bridge &bridge = m_bridges[b];
        // A bounded socket buffer lets a paused reader hold the bridge back over TCP.
        bridge.socket.setReadBufferSize(4 * 1024 * 1024);
        // The lambdas capture the index by value, since the loop variable is gone when a signal
        // arrives. onStateChanged gets no index, so the states of both bridges go to the same
        // display and log.
        connect(&bridge.socket, &QTcpSocket::connected, this, [this, b] { onConnected(b); });
        connect(&bridge.socket, &QTcpSocket::disconnected, this, [this, b] { onClosed(b); });
        connect(&bridge.socket, &QTcpSocket::readyRead, this, [this, b] { onReadyRead(b); });
        connect(&bridge.socket, &QAbstractSocket::stateChanged, this,
            &TavrinBridgeClient::onStateChanged);
        bridge.startWait.setInterval(tavrinStartPollMs);
        connect(&bridge.startWait, &QTimer::timeout, this, [this, b] { pollStartedProgram(b); });
    }
}

void TavrinBridgeClient::setHooks(TavrinBridgeHooks hooks)
{
    // isProcessRunning and startProgram are called without a test, so they must hold a function
    // after this; the other hooks may stay empty and are tested before each call.
    m_hooks = std::move(hooks);
    if (!m_hooks.isProcessRunning)
        m_hooks.isProcessRunning = IsProcessRunning;
    if (!m_hooks.startProgram)
        m_hooks.startProgram
            = [](const QString &program) { return QProcess::startDetached(program, {}); };
}

// With the signals cut, onClosed does not run here, so this destructor does not stop a worker that
// is still active.
TavrinBridgeClient::~TavrinBridgeClient()
{
    for (Bridge &bridge : m_bridges) {
        bridge.startWait.stop();
        // No closed event reaches a half-destroyed client.
        bridge.socket.disconnect(this);
        bridge.socket.abort();
    }
}

QAbstractSocket::SocketState TavrinBridgeClient::state(int bridge) const
{
    return m_bridges[bridge].socket.state();
}

QString TavrinBridgeClient::programFile(int bridge) const
{
    // The fallback folder also counts when it holds only the first bridge's program. For bridge 1
    // the returned telemetry file may then not exist yet, and startLocalProgram copies it there
    // from the first. When nothing is found the own folder's path is returned, so the failure
    // message names that folder.
    const QString name = tavrinProgramName(bridge);
    const QString own = QDir(programFolder).filePath(name);
    if (QFile::exists(own) || fallbackFolder.isEmpty())
        return own;
    const QString other = QDir(fallbackFolder).filePath(name);
    const QString otherFirst = QDir(fallbackFolder).filePath(QString::fromUtf16(TavrinBridgeProgram));
    return QFile::exists(other) || QFile::exists(otherFirst) ? other : own;
}

bool TavrinBridgeClient::isLocalAddress(int bridge) const
{
    // Only these two spellings count as local. The answer decides both whether a program is
    // started on this machine and whether onConnected sends the server settings.
    const QString &address = controls.address[bridge];
    return address == u"localhost"_s || address == u"127.0.0.1"_s;
}

QString TavrinBridgeClient::masked(const QString &text) const
{
    // Replacing an empty string would put the mask around each character of the text.
    if (controls.password.isEmpty())
        return text;
    QString shown = text;
    return shown.replace(controls.password, u"********"_s);
}

void TavrinBridgeClient::setChecked(int bridge, bool checked)
{
    // The hook runs even if the value stays the same. restoreChecked is the way to set the flag
    // without it.
    m_bridges[bridge].checked = checked;
    if (m_hooks.boxChanged)
        m_hooks.boxChanged(bridge, checked);
}

void TavrinBridgeClient::sendDirect(int bridge, const QString &text)
{
    // Nothing is kept for later: text for a socket that is not connected is dropped without a log
    // line.
    QTcpSocket &socket = m_bridges[bridge].socket;
    if (socket.state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray bytes = (text + tavrinLineEnd).toUtf8();
    // Only the time is logged, not the command, which may carry the password.
    if (socket.write(bytes) != bytes.size())
        m_module.debugLog().writeLine(u"*** ERROR SendTavrinMessage @"_s
            + BridgeLogStamp(m_module.now()) + u" ***"_s);
}

void TavrinBridgeClient::SendTavrinMessage(const QString &text)
{
    for (int b = 0; b < 2; ++b) {
        if (!m_bridges[b].checked)
            continue;
        // Connecting is asynchronous, so the sendDirect below finds the socket not yet connected
        // and this text is lost; the connect sequence asks for the objects again. If a local
        // program has to be started first, the toggle also unchecks the box, and later messages
        // skip this bridge until the poll connects it.
        if (m_bridges[b].socket.state() == QAbstractSocket::UnconnectedState)
            toggleTavrinBridge(b, true);
        sendDirect(b, text);
    }
}

void TavrinBridgeClient::toggleTavrinBridge(int bridge, bool checked)
{
    Bridge &b = m_bridges[bridge];
    // A wait left from an earlier click would otherwise connect the bridge after it has been
    // switched off.
    b.startWait.stop();
    // On a connected socket abort runs onClosed before it returns, so the worker is stopped and
    // the queue settled before the new state is set.
    if (b.socket.state() != QAbstractSocket::UnconnectedState)
        b.socket.abort();
    b.checked = checked;
    if (!checked) {
        if (bridge == 0)
            m_statusInterval = 5000;
        setChecked(bridge, false);
        return;
    }
    // A remote bridge skips the process check and goes straight to connectBridge, since its
    // program does not run on this machine.
    if (isLocalAddress(bridge) && !m_hooks.isProcessRunning(tavrinProgramName(bridge))) {
        // The box stays unchecked until the program shows up; the poll then connects.
        setChecked(bridge, false);
        if (!startLocalProgram(bridge))
            return;
        b.startRounds = 0;
        b.startWait.start();
        return;
    }
    connectBridge(bridge);
}

bool TavrinBridgeClient::startLocalProgram(int bridge)
{
    const QString program = programFile(bridge);
    if (bridge == 1 && !QFile::exists(program)) {
        // The telemetry bridge is a copy of the first under its own name, so that the two run
        // as separate processes.
        const QString first = QFileInfo(program).dir().filePath(QString::fromUtf16(TavrinBridgeProgram));
        // A failed copy has no message of its own; the exists test below then reports the program
        // as missing.
        if (QFile::exists(first) && QFile::copy(first, program))
            QFile::setPermissions(program, QFile::permissions(first));
    }
    const QString failure = u"Could not start "_s + program + u". Please check that "_s
        + (bridge == 0 ? u"kelvoTavrinBridge"_s : u"kelvoTavrinBridge-Telemetry.exe"_s)
        + u" is properly installed or connect to another TavrinBridge."_s;
    if (!QFile::exists(program)) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(failure);
        return false;
    }
    // The question comes only while no telemetry server is set. No answer leaves the setting
    // empty, and the program is started all the same.
    if (bridge == 1 && m_module.settings.TavrinTelemIP.isEmpty() && m_hooks.askTelemetryServer) {
        if (const std::optional<QString> answer = m_hooks.askTelemetryServer()) {
            m_module.settings.TavrinTelemIP = *answer;
            if (m_hooks.saveSettings)
                m_hooks.saveSettings();
        }
    }
    // Success only means that the program was launched. toggleTavrinBridge then starts the poll
    // that waits for its process.
    if (!m_hooks.startProgram(QFileInfo(program).absoluteFilePath())) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(failure);
        return false;
    }
    return true;
}

void TavrinBridgeClient::pollStartedProgram(int bridge)
{
    Bridge &b = m_bridges[bridge];
    // A running process may not be listening yet. A refused connect leaves the box checked, so the
    // next SendTavrinMessage tries again.
    if (m_hooks.isProcessRunning(tavrinProgramName(bridge))) {
        b.startWait.stop();
        b.checked = true;
        connectBridge(bridge);
        return;
    }
    if (++b.startRounds >= tavrinStartRounds)
        b.startWait.stop(); // the box stays unchecked: no connection is tried
}

void TavrinBridgeClient::connectBridge(int bridge)
{
    Bridge &b = m_bridges[bridge];
    if (b.socket.state() != QAbstractSocket::UnconnectedState)
        b.socket.abort();
    // Bytes and flags of the last connection must not reach the new one: an unfinished line would
    // be joined to the first new line, and a set dropping flag would swallow that line.
    b.tag = 0;
    b.partial.clear();
    b.dropping = false;
    setChecked(bridge, true);
    // Text that is not a whole number from 0 to 65535 becomes port 0.
    b.socket.connectToHost(controls.address[bridge], controls.port[bridge].toUShort());
    if (bridge == 0)
        m_statusInterval = 1000;
}

void TavrinBridgeClient::onConnected(int bridge)
{
    const QString stamp = BridgeLogStamp(m_module.now());
    BridgeLog &traffic = m_module.trafficLog();
    // Both bridges share one traffic log, so a connect of either one closes it and opens it anew.
    traffic.writeLine(u"--- Tavrin Bridge Client Close - "_s + stamp + u" ---"_s);
    traffic.close();
    traffic.open(m_module.folders().logFolder, u"Tavrin_"_s,
        TavrinConnectBanner + stamp + u" ---"_s, m_module.now());
    // Sent with sendDirect because the SERVER value differs between the two bridges;
    // SendTavrinMessage would give both the same one.
    if (isLocalAddress(bridge)) {
        sendDirect(bridge, u"$TAVRINSERVER PORT "_s + controls.serverPort);
        sendDirect(bridge, u"$TAVRINSERVER USER "_s + controls.userName);
        sendDirect(bridge, u"$TAVRINSERVER PASSWORD "_s + controls.password);
        sendDirect(bridge,
            u"$TAVRINSERVER SERVER "_s
                + (bridge == 0 ? controls.serverAddress : m_module.settings.TavrinTelemIP));
        if (bridge == 1 && m_hooks.saveSettings)
            m_hooks.saveSettings();
    }
    if (bridge == 0)
        m_module.connected = true;
    // The worker may already run for the other bridge. It is then left as it is, and a changed
    // multiThread setting waits until the worker has stopped and is started again.
    if (controls.processTavrin && !m_worker.isActive()) {
        m_module.mainThread = !controls.multiThread;
        m_worker.start(m_module.mainThread);
        if (m_hooks.setCaption)
            m_hooks.setCaption(u"Tavrin Bridge - Thread Started."_s);
    }
    // From here on the commands go to each checked bridge, so when the second one connects the
    // first is asked for its objects again too.
    SendTavrinMessage(u"$DATASETS"_s);
    SendTavrinMessage(u"$OBJECTTYPES"_s);
    ckAutoSeriesClick(controls.autoSeries);
    // The run's standings and flag periods wait for its laps, and all are taken in the order
    // the race ran.
    m_module.progress.RunLapsDue = true;
    const bool reconnect = m_bridges[bridge].connectedBefore;
    for (const QString &type : TavrinConnectRefreshTypes()) {
        // After a lost connection the weather and track temperature readings the drop missed
        // come again too, and before the laps: they are held with the laps and taken in race
        // order, so each lap completed during the drop takes the readings current when it ended.
        if (reconnect && type == u"LAP"_s) {
            RefreshObject(u"Weather"_s);
            RefreshObject(u"TrackTemperature"_s);
        }
        SendTavrinMessage(u"$REFRESH "_s + type);
    }
    // The connect sequence brings every standing, lap and stop again, but the crossings and
    // section times only on the user's request. After a lost connection those the drop missed
    // would be missing for good: the bridge sends them again, and those filed before change
    // nothing.
    if (reconnect) {
        RefreshObject(u"LineCrossing"_s);
        RefreshObject(u"SectionTime"_s);
    }
    // Never cleared, so switching a bridge off and on by hand counts as a reconnect as well.
    m_bridges[bridge].connectedBefore = true;
}

void TavrinBridgeClient::onClosed(int bridge)
{
    if (bridge == 0)
        m_module.connected = false;
    const bool wasActive = m_worker.isActive();
    if (wasActive) {
        m_worker.stop();
        if (m_hooks.setCaption)
            m_hooks.setCaption(u"Tavrin Bridge - Thread Stopped."_s);
    }
    // The worker is joined: what it had taken can be counted here. While the other bridge is
    // still connected the queue holds its lines too, and it stays for the next start. Else it
    // is what the closed connection sent: handled at the next connect, which may go to another
    // server, it would be filed into that one's session, so it goes with its connection.
    const int other = 1 - bridge;
    // A bridge that is still connecting counts as in use here, and the queue is kept for it.
    if (m_bridges[other].socket.state() != QAbstractSocket::UnconnectedState) {
        qsizetype queued = 0;
        {
            const QMutexLocker lock(&m_module.streamcriticalsection);
            queued = m_module.queuedCharacters();
        }
        if (wasActive && queued > 0)
            m_module.debugLog().writeLine(
                u"--- Tavrin Bridge worker stopped with %1 characters received and not yet"
                u" handled; they are handled when it starts again"_s.arg(queued));
        return;
    }
    const qsizetype dropped = m_worker.dropQueued();
    if (dropped > 0)
        m_module.debugLog().writeLine(
            u"--- Tavrin Bridge connection closed with %1 characters received and not yet"
            u" handled; they are dropped with it"_s.arg(dropped));
    // If the full queue had paused reading, the flag would still be set at the next connect and
    // onReadyRead would read nothing; with the queue emptied it can be cleared.
    resumeReading();
}

void TavrinBridgeClient::onStateChanged(QAbstractSocket::SocketState state)
{
    const QString name = tavrinStateName(state);
    if (m_hooks.showState)
        m_hooks.showState(name);
    m_module.trafficLog().writeLine(name);
}

void TavrinBridgeClient::onReadyRead(int bridge)
{
    Bridge &b = m_bridges[bridge];
    // takeLines runs before the first read because a pause can leave complete lines in partial.
    // The socket gives no new readyRead for bytes it already holds, which is why resumeReading
    // calls this method itself.
    while (!m_readingPaused && takeLines(b) && b.socket.isOpen()) {
        const QByteArray chunk = b.socket.read(1024 * 1024);
        if (chunk.isEmpty())
            return;
        b.partial += chunk;
    }
}

bool TavrinBridgeClient::queueFull()
{
    const QMutexLocker lock(&m_module.streamcriticalsection);
    // Exactly at the cap the queue still has room: with 16,777,216 characters queued a line of 100
    // is accepted, and the next check at 16,777,316 stops the reading. The overshoot is one line
    // at most.
    return m_module.queuedCharacters() > queueCap;
}

bool TavrinBridgeClient::takeLines(Bridge &b)
{
    // Start of the first byte not yet consumed; the used part is removed once, after the loop.
    // With "ab\r\ncd" the newline is at 3, four bytes are handed on, from becomes 4 and "cd" stays
    // for the next chunk.
    qsizetype from = 0;
    bool reading = true;
    for (;;) {
        if (queueFull()) {
            // The rest stays in the socket, and TCP holds the bridge back, until the worker
            // has handled enough of the queue.
            m_readingPaused = true;
            reading = false;
            break;
        }
        const qsizetype end = b.partial.indexOf('\n', from);
        if (end < 0)
            break;
        // While dropping, this newline ends the over-long line whose start is already gone, so the
        // bytes before it are skipped and normal reading resumes. Decoding whole lines keeps a
        // UTF-8 character that was split between two chunks intact.
        if (b.dropping)
            b.dropping = false;
        else if (end + 1 - from > LineLimit)
            logDroppedLine();
        else
            received(QString::fromUtf8(b.partial.constData() + from, end + 1 - from));
        from = end + 1;
    }
    b.partial.remove(0, from);
    // After a pause partial may hold many complete lines, together longer than LineLimit, so the
    // length test below would drop good data.
    if (!reading)
        return false;
    // No newline is left here, so partial is one unfinished line. It is logged once when it passes
    // the limit; further pieces of it are cleared in the other branch without a second entry.
    if (b.partial.size() > LineLimit) {
        logDroppedLine();
        b.partial.clear();
        b.dropping = true;
    } else if (b.dropping) {
        b.partial.clear();
    }
    return true;
}

void TavrinBridgeClient::logDroppedLine()
{
    m_module.debugLog().writeLine(
        u"--- ERROR Tavrin Bridge line over %1 characters dropped"_s.arg(LineLimit));
}

void TavrinBridgeClient::resumeReading()
{
    if (!m_readingPaused || queueFull())
        return;
    // Cleared first, since onReadyRead does nothing while it is set. If bridge 0 fills the queue
    // again the flag returns, and bridge 1 waits for the next call.
    m_readingPaused = false;
    for (int b = 0; b < 2; ++b)
        onReadyRead(b);
}

void TavrinBridgeClient::received(const QString &text)
{
    ++m_module.incount;
    if (!text.isEmpty()) {
        m_module.Active = true;
        m_module.LastMessageTimestamp = m_module.now().toMSecsSinceEpoch();
        // Only the logged copy is masked and loses its line end; the worker gets the line
        // unchanged.
        QString shown = masked(text);
        if (shown.endsWith(tavrinLineEnd))
            shown.chop(tavrinLineEnd.size());
        else if (shown.endsWith(u'\n'))
            shown.chop(1);
        if (controls.verboseLogging)
            shown = m_module.now().toString(u"yyyy-MM-dd H:mm:ss.zzz"_s) + u"  - "_s + shown;
        m_module.trafficLog().writeLine(shown);
    }
    if (controls.processTavrin) {
        {
            // The worker shares instream, so the append needs the lock. The lock is released
            // before the wake, so that the woken worker does not have to wait for it.
            const QMutexLocker lock(&m_module.streamcriticalsection);
            m_module.lastTavrinmessage = text;
            m_module.instream += text;
        }
        m_worker.wake();
    } else {
        // With processing switched off the line is counted and logged but not queued, and lines
        // still queued from before are cleared.
        const QMutexLocker lock(&m_module.streamcriticalsection);
        m_module.instream.clear();
    }
    m_module.inbytes += text.size();
}

void TavrinBridgeClient::sendServerSettings()
{
    SendTavrinMessage(u"$TAVRINSERVER SERVER "_s + controls.serverAddress);
    SendTavrinMessage(u"$TAVRINSERVER PORT "_s + controls.serverPort);
    SendTavrinMessage(u"$TAVRINSERVER USER "_s + controls.userName);
    SendTavrinMessage(u"$TAVRINSERVER PASSWORD "_s + controls.password);
}

void TavrinBridgeClient::ckTavrinServerClick(bool checked)
{
    if (!checked) {
        SendTavrinMessage(u"$TAVRINSERVER DISCONNECT"_s);
        return;
    }
    sendServerSettings();
    SendTavrinMessage(u"$TAVRINSERVER CONNECT"_s);
}

void TavrinBridgeClient::ckAutoSeriesClick(bool checked)
{
    // The box governs only AUTOSERIES; AUTOSUBSCRIBE is sent as True either way.
    SendTavrinMessage(u"$TAVRINSERVER AUTOSERIES "_s + (checked ? u"True"_s : u"False"_s));
    SendTavrinMessage(u"$TAVRINSERVER AUTOSUBSCRIBE True"_s);
}

void TavrinBridgeClient::RefreshObject(const QString &objectType)
{
    // Callers may pass mixed case: "LineCrossing" goes out as "$REFRESH LINECROSSING".
    SendTavrinMessage(u"$REFRESH "_s + objectType.toUpper());
}

void TavrinBridgeClient::refreshAll()
{
    m_module.progress.StartGetRefresh = m_module.now().toMSecsSinceEpoch();
    SendTavrinMessage(u"$REFRESH"_s);
}

void TavrinBridgeClient::refreshRunObjects()
{
    m_module.progress.RunLapsDue = true;
    for (const QString &type : TavrinRunObjectTypes())
        SendTavrinMessage(u"$REFRESH "_s + type);
}

void TavrinBridgeClient::refreshDataSets()
{
    SendTavrinMessage(u"$REFRESH EVENT"_s);
    SendTavrinMessage(u"$REFRESH RUN"_s);
}

void TavrinBridgeClient::quitBridges()
{
    for (int b = 0; b < 2; ++b) {
        // sendDirect, because SendTavrinMessage would reconnect or even start a checked bridge
        // that is closed. The flush hands the command to the system before the toggles below abort
        // the sockets, which discards unsent data.
        sendDirect(b, u"$QUIT"_s);
        m_bridges[b].socket.flush();
    }
    for (int b = 0; b < 2; ++b)
        toggleTavrinBridge(b, false);
}

} // namespace vantrel

#include "moc_bridgeclient.cpp"
