#include "feed/inputthread.h"

#include "common/textutils.h"
#include "feed/feedinput.h"
#include "feed/feedtext.h"
#include "feed/relayserver.h"
#include "platform/inifile.h"
#include "platform/threadhandoff.h"

#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A peer that never ends its line must not grow the pending text without bound: past this
// size the bytes go on as a line of their own, so the log still keeps every byte.
constexpr qsizetype MaxLineBytes = 1 << 20;
constexpr qsizetype ReadChunkBytes = 64 * 1024;
// What the socket may hold while the intake is paused; beyond it the server is held back by
// TCP itself.
constexpr qint64 SocketBufferBytes = 4 * MaxLineBytes;

const QByteArray LineEnd = QByteArrayLiteral("\r\n");

const QString ApplicationSection = u"Application"_s;
const QString IdletimeoutKey = u"Idletimeout"_s;
const QString PrimarySection = u"Primary"_s;
const QString SecondarySection = u"Secondary"_s;
const QString AddrKey = u"Addr"_s;
const QString PortKey = u"Port"_s;
const QString LocalAddrKey = u"LocalAddr"_s;

// Whether a received line may start another session than the one of lastCode, which it then
// becomes. The records that name their session (run information, heartbeat, track information)
// carry its code in the fourth field; a run record without a code may start a session too: the
// decoder then makes one of the series and run name.
bool mayStartSession(const QByteArray &line, QByteArray &lastCode)
{
    qsizetype start = 0;
    while (start < line.size() && IsFeedBlank(line.at(start)))
        ++start;
    if (line.size() < start + 3 || line.at(start) != '$'
        || line.at(start + 2) != FeedSeparator().at(0))
        return false;
    const char kind = line.at(start + 1);
    if (kind != 'R' && kind != 'H' && kind != 'T')
        return false;
    QByteArray rest = line.mid(start);
    if (rest.endsWith(LineEnd))
        rest.chop(LineEnd.size());
    for (int field = 1; field <= 3; ++field)
        NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray code = NextFieldAnsi(FeedSeparator(), rest);
    if (code.isEmpty())
        return kind == 'R';
    if (code == lastCode)
        return false;
    lastCode = code;
    return true;
}

} // namespace

// Lives in the intake thread from the start of the thread body to its end, and owns the
// socket and the watchdog there, so both are made, used and freed in that one thread.
class TInputThread::Worker : public QObject
{
public:
    explicit Worker(TInputThread &host)
        : m_host(host)
    {
        connect(&m_watchdog, &QTimer::timeout, this, [this] { tick(); });
    }

    void begin();
    void finish();

private:
    void tick();
    void openSocket();
    void closeSocket();
    void stateChanged(QAbstractSocket::SocketState state);
    void drain();
    void handleLine(const QByteArray &line);
    void marker(SessionLogMarker kind);
    SessionLogInfo sessionInfo() const;
    bool halted() const { return m_host.m_stopping.load() || m_host.isSuspended(); }

    TInputThread &m_host;
    QTimer m_watchdog;
    QByteArray m_lastCode; // the session code the last record that names one named
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_pending; // received bytes not yet handed on
    qsizetype m_lineStart = 0;
    qsizetype m_scanFrom = 0;
    int32_t m_idleCount = 0;
    // The relay this connection reads, as its numbering line named it: the next line's number
    // there (0: not numbered, as a timing server's lines are not).
    bool m_relayBanner = false;
    quint64 m_upstreamId = 0;
    qint64 m_nextUpstreamLine = 0;
};

void TInputThread::Worker::begin()
{
    const SessionLogInfo info = sessionInfo();
    m_host.m_log.closeForThreadStart(info);
    const NewSessionResult opened = m_host.m_log.NewSession(info);
    if (!opened.opened && !opened.message.isEmpty()) {
        TInputThread *host = &m_host;
        postToThread(
            host, [host, message = opened.message] { emit host->sessionLogFailed(message); });
    }
    m_watchdog.start(m_host.m_settings.watchdogPeriod);
}

void TInputThread::Worker::finish()
{
    m_watchdog.stop();
    closeSocket();
    m_host.m_socketConnected = false;
    m_host.m_connectedFlag = false;
}

void TInputThread::Worker::tick()
{
    // A paused intake rests entirely, so a long replay does not count as silence.
    if (halted())
        return;
    // A server switch drops the old connection whatever its state; the new socket takes the
    // primary pair that the switch recorded.
    if (m_host.m_switchRequested.exchange(false)) {
        openSocket();
        return;
    }
    drain();
    ++m_idleCount;
    const int64_t timeout = m_host.m_settings.IdleTimeout;
    const auto state = m_socket ? m_socket->state() : QAbstractSocket::UnconnectedState;

    if (state == QAbstractSocket::ConnectedState) {
        if (m_idleCount > timeout) {
            const SessionLogInfo info = sessionInfo();
            const QDateTime now = QDateTime::currentDateTime();
            // The wording stays "5 seconds" whatever the time-out: it is the line's fixed text.
            if (m_host.m_hooks.programLog)
                m_host.m_hooks.programLog(u"SocketClosing @ "_s + now.toString(u"h:mm:ss.zzz"_s)
                    + u" - no data for 5 seconds  - "_s + info.EventName + u" - "_s + info.RunName
                    + u" ("_s + info.SessionCode + u") @"_s
                    + now.toString(u"yyyy-MM-dd hh:mm:ss"_s));
            m_socket->disconnectFromHost(); // the state change writes the "Closed" marker
        }
        return;
    }
    if (state == QAbstractSocket::UnconnectedState)
        openSocket();
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState
        && m_idleCount > 2 * timeout) {
        m_socket->abort();
        marker(SessionLogMarker::ResetIdle);
    }
}

void TInputThread::Worker::openSocket()
{
    m_idleCount = 0;
    closeSocket();
    m_pending.clear();
    m_lineStart = m_scanFrom = 0;

    QString address;
    QString port;
    m_host.reconnectEndpoint(address, port);
    m_host.m_log.setEndpoint(address, port);

    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setReadBufferSize(SocketBufferBytes);
    connect(m_socket.get(), &QAbstractSocket::stateChanged, this,
        [this](QAbstractSocket::SocketState state) { stateChanged(state); });
    connect(m_socket.get(), &QIODevice::readyRead, this, [this] { drain(); });
    // Socket errors need no handler: a failed attempt ends closed and the next tick retries.

    const QHostAddress local(m_host.LocalAddr().trimmed());
    if (!local.isNull() && local != QHostAddress::AnyIPv4 && local != QHostAddress::Any
        && local != QHostAddress::AnyIPv6)
        m_socket->bind(local, 0);

    // Written before connecting: a loopback attempt may connect or fail within the call.
    marker(SessionLogMarker::StartLog);
    bool portOk = false;
    const quint16 portNumber = port.trimmed().toUShort(&portOk);
    if (portOk && portNumber != 0)
        m_socket->connectToHost(address.trimmed(), portNumber);
}

void TInputThread::Worker::closeSocket()
{
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort(); // the state change writes the "Closed" marker
    m_socket->disconnect(this);
    m_socket.reset();
}

void TInputThread::Worker::stateChanged(QAbstractSocket::SocketState state)
{
    m_host.m_socketConnected = state == QAbstractSocket::ConnectedState;
    // A new connection numbers its lines afresh, once its relay has said where they start.
    m_relayBanner = false;
    m_nextUpstreamLine = 0;
    if (state == QAbstractSocket::ConnectedState) {
        m_host.m_connectedFlag = true;
        marker(SessionLogMarker::Connected);
    } else if (state == QAbstractSocket::UnconnectedState) {
        m_host.m_connectedFlag = false;
        marker(SessionLogMarker::Closed);
    }
}

// Hands on every complete line; bytes after the last CR LF wait for the rest of their line.
void TInputThread::Worker::drain()
{
    while (!halted()) {
        const qsizetype end = m_pending.indexOf(LineEnd, m_scanFrom);
        if (end >= 0) {
            const QByteArray line = m_pending.mid(m_lineStart, end + LineEnd.size() - m_lineStart);
            m_lineStart = m_scanFrom = end + LineEnd.size();
            handleLine(line);
            continue;
        }
        m_pending.remove(0, m_lineStart);
        m_lineStart = 0;
        if (m_pending.size() >= MaxLineBytes) {
            handleLine(std::exchange(m_pending, QByteArray()));
            m_scanFrom = 0;
            continue;
        }
        m_scanFrom = qMax<qsizetype>(0, m_pending.size() - 1); // a CR may end the text
        if (!m_socket || m_socket->bytesAvailable() <= 0)
            return;
        m_pending += m_socket->read(ReadChunkBytes);
    }
}

void TInputThread::Worker::handleLine(const QByteArray &line)
{
    m_idleCount = 0;
    m_host.m_connectedFlag = true;
    if (m_relayBanner) {
        // The relay's numbering line is no feed line: it goes neither to the log nor on.
        if (const std::optional<RelayLineMark> mark = ParseRelayLineText(line)) {
            m_upstreamId = mark->streamId;
            m_nextUpstreamLine = mark->lastLine + 1;
            m_host.m_input.readsRelay(m_upstreamId);
            return;
        }
    }
    if (line.startsWith(RelayServer::Banner.toLatin1())) {
        m_relayBanner = true;
        m_nextUpstreamLine = 0;
    }
    // Any other code may start a new session, found only once the record is decoded: until then
    // the log holds the line back.
    const bool opensSession = mayStartSession(line, m_lastCode);
    const qint64 upstreamLine = m_nextUpstreamLine > 0 ? m_nextUpstreamLine++ : 0;
    qint64 end = 0;
    const qint64 number = m_host.m_input.appendRelayed(line, m_upstreamId, upstreamLine, &end);
    m_host.m_log.writeFeedLine(line, end, opensSession);
    TInputThread *host = &m_host;
    postToThread(host, [host, line, number] { emit host->lineReceived(line, number); });
}

void TInputThread::Worker::marker(SessionLogMarker kind)
{
    m_host.m_log.writeMarker(kind, sessionInfo().SessionCode, m_host.m_input.received());
}

SessionLogInfo TInputThread::Worker::sessionInfo() const
{
    return m_host.m_hooks.sessionInfo ? m_host.m_hooks.sessionInfo() : SessionLogInfo();
}

InputThreadSettings InputThreadSettings::read(const IniFile &settings)
{
    InputThreadSettings result;
    const int32_t timeout
        = settings.readInteger(ApplicationSection, IdletimeoutKey, result.IdleTimeout);
    if (timeout >= 1)
        result.IdleTimeout = timeout;
    result.PrimaryAddr = settings.readString(PrimarySection, AddrKey, result.PrimaryAddr);
    result.PrimaryPort = settings.readString(PrimarySection, PortKey, result.PrimaryPort);
    result.LocalAddr = settings.readString(PrimarySection, LocalAddrKey, result.LocalAddr);
    return result;
}

TInputThread::TInputThread(const InputThreadSettings &settings, SessionLog &log, FeedInput &input,
    InputThreadHooks hooks, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_log(log)
    , m_input(input)
    , m_hooks(std::move(hooks))
    , m_primaryAddr(settings.PrimaryAddr)
    , m_primaryPort(settings.PrimaryPort)
    , m_socketAddr(settings.PrimaryAddr)
    , m_socketPort(settings.PrimaryPort)
{
    if (m_settings.IdleTimeout < 1)
        m_settings.IdleTimeout = InputThreadSettings().IdleTimeout;
    m_log.setEndpoint(m_socketAddr, m_socketPort);
}

TInputThread::~TInputThread()
{
    stop();
}

void TInputThread::start()
{
    if (m_thread && m_thread->isRunning())
        return;
    if (m_thread) {
        m_thread->wait();
        threadJoined(m_thread.get());
    }
    m_stopping = false;
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(u"TInputThread"_s);
    m_thread->start();
}

void TInputThread::stop()
{
    if (!m_thread)
        return;
    m_stopping = true;
    m_thread->quit(); // also ends a loop that starts after this call
    m_thread->wait();
    threadJoined(m_thread.get());
    m_thread.reset();
}

bool TInputThread::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void TInputThread::suspend()
{
    ++m_suspendCount;
}

void TInputThread::resume()
{
    int count = m_suspendCount.load();
    while (count > 0 && !m_suspendCount.compare_exchange_weak(count, count - 1)) { }
}

bool TInputThread::isSuspended() const
{
    return m_suspendCount.load() > 0;
}

void TInputThread::run()
{
    // The last step, after the worker's socket and timer are gone.
    const auto ending = qScopeGuard([] { threadEnding(QThread::currentThread()); });
    Worker worker(*this);
    worker.begin();
    if (!m_stopping.load()) {
        QEventLoop loop;
        loop.exec();
    }
    worker.finish();
}

QString TInputThread::PrimaryAddr() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_primaryAddr;
}

QString TInputThread::PrimaryPort() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_primaryPort;
}

QString TInputThread::SecondaryAddr() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_secondaryAddr;
}

QString TInputThread::SecondaryPort() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_secondaryPort;
}

QString TInputThread::LocalAddr() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_settings.LocalAddr;
}

void TInputThread::setLocalAddr(const QString &address)
{
    const QMutexLocker lock(&m_endpointMutex);
    m_settings.LocalAddr = address;
}

QString TInputThread::socketAddr() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_socketAddr;
}

QString TInputThread::socketPort() const
{
    const QMutexLocker lock(&m_endpointMutex);
    return m_socketPort;
}

// A new socket always takes the primary pair; what the old one held is gone with it.
void TInputThread::reconnectEndpoint(QString &address, QString &port)
{
    const QMutexLocker lock(&m_endpointMutex);
    m_socketAddr = m_primaryAddr;
    m_socketPort = m_primaryPort;
    address = m_socketAddr;
    port = m_socketPort;
}

bool TInputThread::SaveServerAddresses(const QString &settingsFile)
{
    return writeServerAddresses(settingsFile);
}

bool TInputThread::SaveServerAddresses(
    const QString &settingsFile, const QString &socketAddr, const QString &socketPort)
{
    {
        const QMutexLocker lock(&m_endpointMutex);
        m_socketAddr = socketAddr;
        m_socketPort = socketPort;
    }
    return writeServerAddresses(settingsFile);
}

bool TInputThread::SwitchServer(
    const QString &settingsFile, const QString &socketAddr, const QString &socketPort)
{
    const bool saved = SaveServerAddresses(settingsFile, socketAddr, socketPort);
    m_switchRequested = true;
    return saved;
}

bool TInputThread::writeServerAddresses(const QString &settingsFile)
{
    QString primaryAddr;
    QString primaryPort;
    QString secondaryAddr;
    QString secondaryPort;
    {
        const QMutexLocker lock(&m_endpointMutex);
        if (m_socketAddr != m_primaryAddr || m_socketPort != m_primaryPort) {
            m_secondaryAddr = m_primaryAddr;
            m_secondaryPort = m_primaryPort;
            m_primaryAddr = m_socketAddr;
            m_primaryPort = m_socketPort;
        }
        primaryAddr = m_primaryAddr;
        primaryPort = m_primaryPort;
        secondaryAddr = m_secondaryAddr;
        secondaryPort = m_secondaryPort;
        m_log.setEndpoint(m_socketAddr, m_socketPort);
    }
    IniFile ini(settingsFile);
    ini.writeString(PrimarySection, AddrKey, primaryAddr);
    ini.writeString(PrimarySection, PortKey, primaryPort);
    // Never read back: a record of the pair in use before.
    ini.writeString(SecondarySection, AddrKey, secondaryAddr);
    ini.writeString(SecondarySection, PortKey, secondaryPort);
    return ini.updateFile();
}

void ConnectToTimingScoring(std::unique_ptr<TInputThread> &thread, bool checked, bool fromMenu,
    const ConnectToTimingScoringHooks &hooks)
{
    if (checked) {
        if (!thread && hooks.createThread)
            thread = hooks.createThread();
        if (!thread || thread->socketConnected())
            return;
        QString address = thread->socketAddr();
        QString port = thread->socketPort();
        if ((fromMenu || address.isEmpty() || port.isEmpty()) && hooks.askServer)
            hooks.askServer(address, port);
        thread->SaveServerAddresses(hooks.settingsFile, address, port);
        if (hooks.toggleRelayServer)
            hooks.toggleRelayServer();
        if (!thread->isRunning())
            thread->start();
        return;
    }
    if (!thread)
        return;
    // The intake hands on whole lines only: what it received stays in the buffer and is decoded
    // like every other line, so nothing of the session is lost at the disconnect.
    thread->stop();
    thread.reset();
}

} // namespace vantrel

#include "moc_inputthread.cpp"
