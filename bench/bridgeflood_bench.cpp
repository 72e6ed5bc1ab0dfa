// A flood of valid bridge objects over TCP into the program's bridge client: a sender on its own
// thread writes the full race's objects (33 cars, 200 laps) as live lines, over and over, as
// fast as the connection takes them, while the client, its worker and the object handlers run
// on a live session with both databases on disk. The client holds what it received and has not
// handled to its queue cap and then stops reading, so the sender waits: the resident memory
// must level off however long the flood goes on. Reports the peak resident size, the lines
// sent and received a second, and what was still queued at the end.
//   VANTREL_FLOOD_SECONDS=40 build/bench/bridgeflood_bench     (default 40 s per form)
// /usr/bin/time -v on the same run gives the process's maximum resident size independently.

#include "bridgeserver.h"
#include "qtbenchmain.h"
#include "racegenerator.h"

#include "bridge/bridgeclient.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace vantrel;

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const QByteArray &field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

int floodSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VANTREL_FLOOD_SECONDS");
    return seconds > 0 ? seconds : 40;
}

// The bridge program's side: accepts one client and keeps its socket's send buffer topped up
// with live object lines, so the only limit on the flood is how fast the client reads.
class FloodSender
{
public:
    explicit FloodSender(std::vector<QByteArray> lines)
        : m_lines(std::move(lines))
    {
        QObject::connect(&m_thread, &QThread::started, [this] { begin(); });
        m_thread.start();
        while (m_port.load() == 0)
            QThread::msleep(1);
    }
    ~FloodSender()
    {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port.load(); }
    int64_t linesSent() const { return m_sent.load(); }

private:
    void begin() // on the sender's thread
    {
        m_server = new QTcpServer;
        m_server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            QTcpSocket *socket = m_server->nextPendingConnection();
            if (!socket)
                return;
            QObject::connect(
                socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
            QObject::connect(
                socket, &QTcpSocket::bytesWritten, socket, [this, socket] { topUp(*socket); });
            topUp(*socket);
        });
        m_port = m_server->serverPort();
    }

    void topUp(QTcpSocket &socket)
    {
        // A few megabytes in the socket's buffer: enough that the client never waits for the
        // sender, little enough that the sender's own memory does not count.
        while (socket.bytesToWrite() < 4 * 1024 * 1024) {
            QByteArray batch;
            for (int i = 0; i < 1000; ++i) {
                batch += m_lines[m_next];
                m_next = (m_next + 1) % m_lines.size();
            }
            socket.write(batch);
            m_sent.fetch_add(1000);
        }
    }

    std::vector<QByteArray> m_lines;
    size_t m_next = 0;
    QThread m_thread;
    QTcpServer *m_server = nullptr; // lives on m_thread
    std::atomic<quint16> m_port {0};
    std::atomic<int64_t> m_sent {0};
};

// The full race's objects as the bridge program sends them live.
std::vector<QByteArray> floodLines()
{
    std::vector<QByteArray> lines;
    for (const SimBridgeObject &object : GenerateSession(SimOptions::fullRace()).bridge)
        lines.push_back(BridgeObjectLine('+', object));
    return lines;
}

void BM_BridgeFlood(benchmark::State &state, bool mainThread)
{
    static const std::vector<QByteArray> lines = floodLines();
    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    live.setFolders(LiveSessionFolders::allIn(dir.path()));
    live.openDatabase(dir.filePath(u"session.db"_s), false);
    {
        const QMutexLocker lock(&live.input().InputLock);
        live.model().LiveSessionInfo.TimeUnit = 1;
    }
    TavrinModule module {
        live, {dir.filePath(u"db"_s), dir.filePath(u"defaultdb"_s), dir.filePath(u"logs"_s)}};
    module.start([](const QString &, const QString &) {});
    FloodSender sender(lines);

    TavrinBridgeClient &client = module.client();
    TavrinBridgeHooks hooks;
    hooks.isProcessRunning = [](const QString &) { return true; };
    hooks.startProgram = [](const QString &) { return true; };
    client.setHooks(std::move(hooks));
    client.controls.address[0] = u"127.0.0.1"_s;
    client.controls.port[0] = QString::number(sender.port());
    client.controls.multiThread = !mainThread;
    client.toggleTavrinBridge(0, true);

    const int seconds = floodSeconds();
    double highest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            highest = std::max(highest, statusMegabytes("VmRSS"));
        }
    }
    qsizetype queued = 0;
    {
        const QMutexLocker lock(&module.streamcriticalsection);
        queued = module.queuedCharacters();
    }
    state.counters["peak RSS MB"] = highest;
    state.counters["process peak RSS MB"] = statusMegabytes("VmHWM");
    state.counters["lines sent/s"] = double(sender.linesSent()) / seconds;
    state.counters["lines received/s"] = double(module.incount.load()) / seconds;
    state.counters["queued chars at end"] = double(queued);
    client.toggleTavrinBridge(0, false);
    module.stop();
}
BENCHMARK_CAPTURE(BM_BridgeFlood, Worker, false)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_BridgeFlood, MainThread, true)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
