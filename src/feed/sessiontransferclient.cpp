/*
 * Fetches a whole session from another workstation's relay server over one TCP connection and
 * hands the bytes to a loader. Socket signals and three single-shot timers drive it, and m_stage
 * decides what each event means: connect, wait for the input-busy flag, send the request, read the
 * size line, fill the receive buffer, read the optional boundary, load. The busy flag is taken
 * just before the request goes out and stays held until the loader has succeeded or finish() has
 * run. Failures and aborts go through finish(), which returns the client to Idle with its buffers
 * freed.
 */
#include "feed/sessiontransferclient.h"

#include "feed/inputbusyflag.h"

#include <QDir>
#include <QSaveFile>
#include <QTcpSocket>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The hour has no leading zero: seven minutes past nine reads "9:07:00".
const QString DateTimeFormat = u"yyyy-MM-dd h:mm:ss"_s;

// A kilobyte is 1000 bytes here and three decimals are kept, so the text still shows the exact
// count: 1234567 bytes give "1234.567".
QString kilobytes(int64_t bytes)
{
    return QString::number(double(bytes) / 1000.0, 'f', 3);
}

} // namespace

QString SessionTransferStateText(QAbstractSocket::SocketState state)
{
    QString name;
    switch (state) {
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        name = u"Closed"_s;
        break;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        name = u"Connecting"_s;
        break;
    case QAbstractSocket::ConnectedState:
        name = u"Connected"_s;
        break;
    case QAbstractSocket::BoundState:
        name = u"Bound"_s;
        break;
    case QAbstractSocket::ListeningState:
        name = u"Listening"_s;
        break;
    default:
        name = u"Invalid State"_s;
        break;
    }
    return u"Get Session - "_s + name;
}

SessionTransferClient::SessionTransferClient(InputBusyFlag &busy, Loader loader, QObject *parent)
    : QObject(parent)
    , m_busy(busy)
    , m_loader(std::move(loader))
{
    m_connectTimer.setSingleShot(true);
    m_idleTimer.setSingleShot(true);
    m_busyRetry.setSingleShot(true);
    // sendRequest() starts this timer again each time it finds the flag taken, so the flag is
    // polled every 5 ms without blocking the event loop.
    m_busyRetry.setInterval(5);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_stage != Stage::Connecting)
            return;
        // Not connected in time: no request goes out, the state text shows how far it got.
        m_stage = Stage::Idle;
        // The stage is already Idle, so the disconnected handler would find nothing to fail or
        // complete.
        m_socket->abort();
    });
    connect(&m_idleTimer, &QTimer::timeout, this,
        [this] { fail(u"Get Session - Timed out"_s, u"Get Session Timed out"_s); });
    connect(&m_busyRetry, &QTimer::timeout, this, &SessionTransferClient::sendRequest);
}

SessionTransferClient::~SessionTransferClient()
{
    // The socket is a child and is destroyed later, by the QObject base. Cut off here, its last
    // signals cannot reach a client whose members are already gone.
    if (m_socket)
        m_socket->disconnect(this);
    releaseBusy();
}

QDateTime SessionTransferClient::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

bool SessionTransferClient::isActive() const
{
    // Both tests are needed. After a refused connection the stage stays Connecting until the
    // connect timer fires, although the socket is already unconnected; after a load the stage is
    // Complete, and the client counts as active until the connection has closed.
    return m_stage != Stage::Idle && m_socket
        && m_socket->state() != QAbstractSocket::UnconnectedState;
}

bool SessionTransferClient::request(const QString &address, const QString &port)
{
    bool ok = false;
    const uint number = port.trimmed().toUInt(&ok, 10);
    // Checked before anything is reset, so a refused call leaves a running download untouched. The
    // upper bound makes the cast to quint16 below lossless.
    if (isActive() || !ok || number == 0 || number > 65535)
        return false;
    // The socket is created once and reused by later downloads, so its signals are connected only
    // once.
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &SessionTransferClient::connected);
        connect(m_socket, &QTcpSocket::readyRead, this, &SessionTransferClient::readData);
        connect(
            m_socket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
                emit statusText(SessionTransferStateText(state));
            });
        connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this] { emit statusText(u"Get Session - Error"_s); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            // A sender that names no line may close right after the snapshot.
            if (m_stage == Stage::Boundary) {
                // Even a boundary whose line was read is dropped here, because the undecoded bytes
                // it announced did not all arrive. complete() then leaves the stage at Complete or
                // Idle, so the test below does not also report a failure.
                m_boundary = {};
                complete();
            }
            if (m_stage != Stage::Idle && m_stage != Stage::Complete)
                fail(u"Get Session - Closed"_s, u"Get Session Closed by server"_s);
            m_stage = Stage::Idle;
        });
    }
    m_address = address;
    m_port = port;
    m_expectedSize = -1;
    m_receivedSize = 0;
    m_lineBuffer.clear();
    m_receiveBuffer.clear();
    m_boundary = {};
    m_undecodedBytes = -1;
    m_stage = Stage::Connecting;
    m_connectTimer.start(m_limits.connectTimeoutMs);
    m_socket->connectToHost(address.trimmed(), quint16(number));
    return true;
}

void SessionTransferClient::connected()
{
    m_connectTimer.stop();
    if (m_stage != Stage::Connecting)
        return;
    m_stage = Stage::WaitingForBusy;
    // Started before the flag is held, so the time-out also limits the wait for the parse loop;
    // the retries do not restart it.
    m_idleTimer.start(m_limits.idleTimeoutMs);
    sendRequest();
}

void SessionTransferClient::sendRequest()
{
    // A retry that fires after the download has ended stops here.
    if (m_stage != Stage::WaitingForBusy)
        return;
    // The parse loop may be half-way through a batch; the request waits until it is done, so
    // no record is decoded into a model the snapshot is about to replace.
    if (!m_busy.tryAcquire()) {
        m_busyRetry.start();
        return;
    }
    m_holdsBusy = true;
    emit announcement(u"Get Session Requested from server "_s + m_address + u':' + m_port + u" @ "_s
        + now().toString(DateTimeFormat));
    m_socket->write("$GETSESSION COMPRESSED\r\n");
    // Durations count from the request, so connecting and waiting for the flag are not included.
    m_transferStart = now();
    m_stage = Stage::Requested;
}

void SessionTransferClient::readData()
{
    if (m_stage == Stage::Requested || m_stage == Stage::Receiving || m_stage == Stage::Boundary)
        m_idleTimer.start(m_limits.idleTimeoutMs);
    switch (m_stage) {
    case Stage::Boundary:
        m_lineBuffer += m_socket->readAll();
        readBoundary();
        return;
    case Stage::Requested:
        m_lineBuffer += m_socket->readAll();
        if (!readSizeLine())
            return;
        break;
    case Stage::Receiving:
        break;
    case Stage::Complete:
        // What follows the snapshot: replayed lines and "TRANSFER COMPLETE.".
        m_socket->readAll();
        m_socket->disconnectFromHost();
        return;
    default:
        m_socket->readAll(); // the banner and relayed lines before the request
        return;
    }

    // Bytes left over from the size line come first, then the socket's.
    const int32_t missing = m_expectedSize - m_receivedSize;
    // With 1000 bytes expected and 300 already behind the size line, those 300 are copied first
    // and up to 700 are then asked of the socket. Later calls arrive in Receiving with an empty
    // line buffer and go straight to the socket.
    const qsizetype fromBuffer = std::min<qsizetype>(missing, m_lineBuffer.size());
    if (fromBuffer > 0) {
        std::copy_n(m_lineBuffer.constData(), fromBuffer, m_receiveBuffer.data() + m_receivedSize);
        m_lineBuffer.remove(0, fromBuffer);
        m_receivedSize += int32_t(fromBuffer);
    }
    if (m_receivedSize < m_expectedSize) {
        // Asks for no more than is missing, so whatever follows the snapshot stays in the socket
        // for the boundary.
        const qint64 read = m_socket->read(
            m_receiveBuffer.data() + m_receivedSize, m_expectedSize - m_receivedSize);
        if (read > 0)
            m_receivedSize += int32_t(read);
    }
    if (m_receivedSize == m_expectedSize) {
        m_stage = Stage::Boundary;
        // The boundary may have come in together with the last snapshot bytes, and then no further
        // readyRead is certain, so it is tried at once.
        m_lineBuffer += m_socket->readAll();
        readBoundary();
    }
}

// The line after the snapshot and the undecoded lines it announces; any other line (a sender
// that names no line: "TRANSFER COMPLETE." or a replayed line) leaves the boundary unnamed.
void SessionTransferClient::readBoundary()
{
    // A negative count means the line is still to be read. Once it is set, later calls skip the
    // parsing and only wait for the bytes.
    if (m_undecodedBytes < 0) {
        const qsizetype end = m_lineBuffer.indexOf('\n');
        if (end < 0) {
            if (m_lineBuffer.size() > m_limits.maxLine) {
                m_boundary = {};
                complete();
            }
            return;
        }
        const std::optional<RelayLineMark> mark = ParseRelayLineText(m_lineBuffer.left(end));
        if (!mark || mark->undecodedBytes < 0
            || mark->undecodedBytes > m_limits.maxCompressedBytes) {
            m_boundary = {};
            complete();
            return;
        }
        m_lineBuffer.remove(0, end + 1);
        m_boundary.streamId = mark->streamId;
        m_boundary.lastLine = mark->lastLine;
        m_undecodedBytes = mark->undecodedBytes;
    }
    // If 40 bytes were announced and 25 are here, the next readData() appends more and returns to
    // this test. An announced 0 completes at once.
    if (m_lineBuffer.size() < m_undecodedBytes)
        return;
    m_boundary.undecoded = m_lineBuffer.left(m_undecodedBytes);
    m_lineBuffer.remove(0, m_undecodedBytes);
    complete();
}

// Reads lines until "SIZE:"; false while it has not come (or the download failed).
bool SessionTransferClient::readSizeLine()
{
    for (;;) {
        const qsizetype end = m_lineBuffer.indexOf('\n');
        if (end < 0) {
            if (m_lineBuffer.size() > m_limits.maxLine)
                fail(u"Get Session - Failed: no size"_s, u"Get Session Failed: no size"_s);
            return false;
        }
        const QByteArray line = m_lineBuffer.left(end);
        m_lineBuffer.remove(0, end + 1);
        if (line.size() > m_limits.maxLine) {
            fail(u"Get Session - Failed: no size"_s, u"Get Session Failed: no size"_s);
            return false;
        }
        const qsizetype at = line.indexOf("SIZE:");
        if (at < 0)
            continue; // the banner and relayed feed lines
        bool ok = false;
        // The marker may stand anywhere in the line, and trimming removes the CR: "SIZE: 1234"
        // gives 1234.
        const qlonglong size = line.mid(at + 5).trimmed().toLongLong(&ok, 10);
        // Sizes are counted in int32_t, so the cap stays within that range even if the configured
        // limit is larger.
        const int64_t cap
            = std::min<int64_t>(m_limits.maxCompressedBytes, std::numeric_limits<int32_t>::max());
        // With the default limit of 268435456 bytes, 300000000 is "too large", while 0, a negative
        // number or text is "unreadable".
        if (!ok || size <= 0 || size > cap) {
            const QString reason = ok && size > cap ? u"size too large"_s : u"unreadable size"_s;
            fail(u"Get Session - Failed: "_s + reason, u"Get Session Failed: "_s + reason);
            return false;
        }
        m_expectedSize = int32_t(size);
        m_receivedSize = 0;
        // Left uninitialized because the loader gets it only after every byte has been
        // overwritten.
        m_receiveBuffer = QByteArray(m_expectedSize, Qt::Uninitialized);
        m_stage = Stage::Receiving;
        emit statusText(u"Get Session - Size:"_s + QString::number(m_expectedSize));
        return true;
    }
}

// Halfway through 3000000 bytes after 2.5 seconds this gives "1500.000/3000.000 KB (2.500 s)".
QString SessionTransferClient::sizesText() const
{
    // Before the size line the expected size is still -1: an abort then shows 0/0.
    return kilobytes(std::max(m_receivedSize, 0)) + u'/' + kilobytes(std::max(m_expectedSize, 0))
        + u" KB ("_s + QString::number(double(m_transferStart.msecsTo(now())) / 1000.0, 'f', 3)
        + u" s)"_s;
}

std::optional<SessionDownloadState> SessionTransferClient::downloadState() const
{
    // The expected size outlives the download, so the stage has to be tested as well.
    if (m_expectedSize <= 0 || m_stage != Stage::Receiving)
        return std::nullopt;
    return SessionDownloadState {
        m_receivedSize, m_expectedSize, double(m_transferStart.msecsTo(now())) / 1000.0};
}

void SessionTransferClient::complete()
{
    // Set before the signals and the load, so a connection closing from here on is not reported as
    // a failure.
    m_stage = Stage::Complete;
    m_idleTimer.stop();
    emit statusText(u"Get Session - Receiving: "_s + sizesText());
    if (!m_dataFolder.isEmpty()) {
        // Kept as received, for looking into a transfer that would not load.
        QSaveFile file(QDir(m_dataFolder).filePath(u"instream.bin"_s));
        // Only a complete write is committed; otherwise an earlier file stays as it was. Neither
        // case stops the load.
        if (file.open(QIODevice::WriteOnly)
            && file.write(m_receiveBuffer) == m_receiveBuffer.size())
            file.commit();
    }
    emit statusText(u"Get Session - Received: "_s + sizesText());
    emit announcement(u"Session Received from: "_s + m_address + u':' + m_port + u" - "_s
        + sizesText() + u" @ "_s + now().toString(DateTimeFormat));

    QString error;
    const StreamBoundary boundary = std::exchange(m_boundary, {});
    // The busy flag is still held here, so no feed record is decoded while the session is being
    // replaced.
    if (!m_loader || !m_loader(m_receiveBuffer, boundary, &error)) {
        fail(u"Get Session - Failed: "_s + error, u"Get Session Failed: "_s + error);
        return;
    }
    emit statusText(u"Get Session - Processed: "_s + sizesText());
    const QString processed = u"Session Processed: "_s + sizesText();
    m_receiveBuffer = QByteArray();
    m_lineBuffer = QByteArray();
    // Released before sessionLoaded(), so its receivers run with the flag already given back.
    releaseBusy();
    emit announcement(processed + u" @ "_s + now().toString(DateTimeFormat));
    emit sessionLoaded();
    // Bytes that are already waiting may raise no new readyRead; in stage Complete, readData()
    // discards them and closes the connection.
    if (m_socket->bytesAvailable() > 0)
        readData();
}

void SessionTransferClient::abort()
{
    if (!isActive())
        return;
    const QString sizes = sizesText();
    finish();
    emit statusText(u"Get Session - Aborted: "_s + sizes);
    emit announcement(u"Get Session Aborted @ "_s + now().toString(DateTimeFormat));
}

void SessionTransferClient::fail(const QString &status, const QString &logText)
{
    // Comes before the signals, so their receivers find an idle client and the flag released.
    finish();
    emit statusText(status);
    emit announcement(logText + u" @ "_s + now().toString(DateTimeFormat));
}

// Every way out of a download ends here: the connection closed, the buffers freed, the feed
// decoded again.
void SessionTransferClient::finish()
{
    m_stage = Stage::Idle; // first, so the close below does not report itself as a failure
    m_connectTimer.stop();
    m_idleTimer.stop();
    m_busyRetry.stop();
    if (m_socket)
        m_socket->abort();
    m_receiveBuffer = QByteArray();
    m_lineBuffer = QByteArray();
    m_boundary = {};
    releaseBusy();
}

void SessionTransferClient::releaseBusy()
{
    // Several paths end here, some before the flag was ever taken. After a time-out in
    // WaitingForBusy it belongs to another holder and must not be released from here.
    if (m_holdsBusy) {
        m_holdsBusy = false;
        m_busy.release();
    }
}

} // namespace vantrel

#include "moc_sessiontransferclient.cpp"
