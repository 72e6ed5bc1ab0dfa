#pragma once

#include "feed/displayrefresh.h"
#include "feed/relaystream.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QTcpSocket;

namespace vantrel {

class InputBusyFlag;

// The status text of the requesting connection in each socket state ("Get Session - Connected").
QString SessionTransferStateText(QAbstractSocket::SocketState state);

// How long and how much a session download may take. The announced size is the peer's word and
// sizes the receive buffer, so it is capped before anything is allocated.
struct SessionTransferLimits
{
    int64_t maxCompressedBytes = int64_t(256) << 20;
    int connectTimeoutMs = 1000;
    int idleTimeoutMs = 30000; // silence allowed while requested or receiving
    qsizetype maxLine = 4096; // a line before "SIZE:" longer than this ends the download
};

// The requesting side of the session transfer (`ClientSocket`): connects to another
// workstation's relay server, sends "$GETSESSION COMPRESSED", receives the announced number of
// compressed snapshot bytes into a buffer allocated once and hands them to the loader. While a
// request is out it holds the input-busy flag, so the live feed waits in the input buffer and is
// decoded on top of the loaded session; the flag is released on every way out (loaded, aborted,
// closed early, timed out, unreadable size, failed load). Owned by the live session; main
// thread. The loader takes InputLock itself.
class SessionTransferClient : public QObject
{
    Q_OBJECT

public:
    // Inflates and loads the received bytes, and goes on after the line the sender's boundary
    // names (streamId 0 when it named none); false with error set when they cannot be loaded.
    using Loader = std::function<bool(
        const QByteArray &compressed, const StreamBoundary &boundary, QString *error)>;
    using Clock = std::function<QDateTime()>;

    SessionTransferClient(InputBusyFlag &busy, Loader loader, QObject *parent = nullptr);
    ~SessionTransferClient() override;

    void setLimits(const SessionTransferLimits &limits) { m_limits = limits; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Where "instream.bin" (the received bytes as they came) is kept; empty: not kept.
    void setDataFolder(const QString &folder) { m_dataFolder = folder; }

    // Starts connecting; the request follows once connected, and nothing happens when the
    // connection is not made within the connect time-out. False when a download is running or
    // the port is not a number.
    bool request(const QString &address, const QString &port);
    // The menu's Abort: closes the connection and gives the feed back to the parse loop.
    void abort();
    // A connection is open or being made.
    bool isActive() const;
    bool holdsInputBusy() const { return m_holdsBusy; }
    QString address() const { return m_address; }
    int32_t ExpectedSize() const { return m_expectedSize; }
    // What the display refresh shows while a size is known and the bytes are coming in.
    std::optional<SessionDownloadState> downloadState() const;

signals:
    void statusText(const QString &text); // `txtAnnouncements`
    void announcement(const QString &text);
    // The loader replaced the session (the windows show the new one).
    void sessionLoaded();

private:
    // Boundary: the snapshot's bytes are in; the line that may follow them says where it
    // stands in the relay's lines.
    enum class Stage { Idle, Connecting, WaitingForBusy, Requested, Receiving, Boundary, Complete };

    void connected();
    void sendRequest();
    void readData();
    bool readSizeLine();
    void readBoundary();
    void complete();
    void fail(const QString &status, const QString &logText);
    void finish();
    void releaseBusy();
    QString sizesText() const;
    QDateTime now() const;

    InputBusyFlag &m_busy;
    Loader m_loader;
    Clock m_clock;
    SessionTransferLimits m_limits;
    QString m_dataFolder;
    QTcpSocket *m_socket = nullptr;
    QTimer m_connectTimer;
    QTimer m_idleTimer;
    QTimer m_busyRetry;
    Stage m_stage = Stage::Idle;
    bool m_holdsBusy = false;
    QString m_address;
    QString m_port;
    QByteArray m_lineBuffer; // bytes before the "SIZE:" line ends
    QByteArray m_receiveBuffer; // `ReceiveStream`
    int32_t m_expectedSize = -1;
    int32_t m_receivedSize = 0;
    StreamBoundary m_boundary;
    qint64 m_undecodedBytes = -1; // announced after the snapshot; -1 before the line
    QDateTime m_transferStart;
};

} // namespace vantrel
