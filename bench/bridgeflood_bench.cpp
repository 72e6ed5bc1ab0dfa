// A flood of valid bridge objects over TCP into the program's bridge client: a sender process
// writes the full race's objects (33 cars, 200 laps) as live lines, over and over, as fast as
// the connection takes them, while the client, its worker and the object handlers run on a live
// session with both databases on disk. The client holds what it received and has not handled
// to its queue cap and then stops reading, so the sender waits: the queue's memory stops at the
// cap however long the flood goes on, and what still grows is the session the handled objects
// fill. Reports the client's peak resident size, the lines received a second and what was still
// queued at the end.
//   VANTREL_FLOOD_SECONDS=40 build/bench/bridgeflood_bench     (default 40 s per form)
// /usr/bin/time -v on the same run gives the process's maximum resident size independently.

#include "bridgeserver.h"
#include "qtbenchmain.h"
#include "racegenerator.h"
#include "stopwatch.h"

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
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace vantrel;
using bench::statusMegabytes;

int floodSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("VANTREL_FLOOD_SECONDS");
    return seconds > 0 ? seconds : 40;
}

// The bridge program's side, a process of its own so that its memory is not the client's: the
// full race's objects as live lines, over and over, with a few megabytes kept in the socket's
// send buffer, so that the only limit on the flood is how fast the client reads. It writes its
// port on its standard output and ends when its client goes.
int runSender(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<QByteArray> lines;
    for (const SimBridgeObject &object : GenerateSession(SimOptions::fullRace()).bridge)
        lines.push_back(BridgeObjectLine('+', object));
    size_t next = 0;
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket *socket = server.nextPendingConnection();
        if (!socket)
            return;
        auto topUp = [&, socket] {
            while (socket->bytesToWrite() < 4 * 1024 * 1024) {
                QByteArray batch;
                for (int i = 0; i < 1000; ++i) {
                    batch += lines[next];
                    next = (next + 1) % lines.size();
                }
                socket->write(batch);
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
        QObject::connect(socket, &QTcpSocket::disconnected, &app, &QCoreApplication::quit);
        topUp();
    });
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}

void BM_BridgeFlood(benchmark::State &state, bool mainThread)
{
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(), {u"--send"_s});
    if (!sender.waitForReadyRead(120000)) {
        state.SkipWithError("the sender did not start");
        return;
    }
    const QString port = QString::fromLatin1(sender.readLine().trimmed());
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

    TavrinBridgeClient &client = module.client();
    TavrinBridgeHooks hooks;
    hooks.isProcessRunning = [](const QString &) { return true; };
    hooks.startProgram = [](const QString &) { return true; };
    client.setHooks(std::move(hooks));
    client.controls.address[0] = u"127.0.0.1"_s;
    client.controls.port[0] = port;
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
    state.counters["lines received/s"] = double(module.incount.load()) / seconds;
    state.counters["queued chars at end"] = double(queued);
    client.toggleTavrinBridge(0, false);
    module.stop();
    if (!sender.waitForFinished(10000))
        sender.kill();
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
    if (argc > 1 && std::strcmp(argv[1], "--send") == 0)
        return runSender(argc, argv);
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
