// Ten session requests served by the relay while the main thread's event loop
// is watched: the longest gap between ticks of a 10 ms timer is what a window
// or the parse timer would have waited. The first snapshot is of full-race size
// and compresses like one (numbered records of a few texts and numbers); the
// second is the live session's own, of the simulator's full race.

#include "feed/relayserver.h"
#include "platform/streams.h"
#include "qtbenchmain.h"
#include "replayedrace.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <future>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray raceSizedSnapshot(int megabytes)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(megabytes) * 1024 * 1024);
    for (int i = 0; bytes.size() < qsizetype(megabytes) * 1024 * 1024; ++i) {
        bytes += "LAP" + QByteArray::number(i % 3000) + '|' + QByteArray::number(i % 60)
            + "|Driver " + QByteArray::number(i % 120) + '|'
            + QByteArray::number(80000 + i * 7919 % 9000) + '|'
            + QByteArray::number(double(i) * 1.37, 'f', 3) + '\n';
    }
    return bytes;
}

// A requesting workstation, on a thread of its own: it is another program, and what receiving
// costs it must not count against the server's event loop. Its whole answer, once closed.
QByteArray requestSession(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("$GETSESSION COMPRESSED\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(300000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// The snapshot a peer received, inflated; empty when the answer is not whole.
QByteArray inflatedAnswer(const QByteArray &received)
{
    const qsizetype start = received.indexOf("SIZE:");
    if (start < 0)
        return {};
    const qsizetype end = received.indexOf("\r\n", start);
    const qsizetype size = received.mid(start + 5, end - start - 5).toLongLong();
    QByteArray compressed = received.mid(end + 2, size);
    QBuffer source(&compressed);
    source.open(QIODevice::ReadOnly);
    QByteArray inflated;
    QBuffer destination(&inflated);
    destination.open(QIODevice::WriteOnly);
    vantrel::DecompressStream(source, destination, qint64(1) << 30);
    return inflated;
}

// Ten peers ask the server at once and are served back to back; returns the longest gap of a
// 10 ms timer on this thread meanwhile, and each peer's answer inflated.
qint64 servedLongestGap(vantrel::RelayServer &server, std::vector<QByteArray> &snapshots)
{
    server.setTransferInterval(0); // ten peers served back to back: the worst case
    std::vector<std::future<QByteArray>> peers;
    for (int i = 0; i < 10; ++i)
        peers.push_back(std::async(std::launch::async, requestSession, server.serverPort()));

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 gap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        gap = std::max(gap, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (const auto &peer : peers)
            if (peer.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
        loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    loop.exec();
    snapshots.clear();
    for (auto &peer : peers)
        snapshots.push_back(inflatedAnswer(peer.get()));
    return gap;
}

void BM_TenSessionRequests(benchmark::State &state)
{
    const QByteArray snapshot = raceSizedSnapshot(int(state.range(0)));
    double longestGap = 0;
    for (auto _ : state) {
        vantrel::RelayServer server;
        server.setSnapshotSource([&snapshot](QByteArray &out, QString *) {
            out = snapshot; // the encoding's copy; what the lock is held for
            out.detach();
            return true;
        });
        if (!server.listen(u"127.0.0.1"_s, u"0"_s)) {
            state.SkipWithError("no port");
            return;
        }
        std::vector<QByteArray> answers;
        longestGap = std::max(longestGap, double(servedLongestGap(server, answers)));
        for (const QByteArray &answer : answers) {
            if (answer != snapshot) {
                state.SkipWithError("a peer did not receive the snapshot");
                return;
            }
        }
    }
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_TenSessionRequests)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

// The live session's own relay with the simulator's full race decoded: each snapshot is encoded
// from the model and compressed off the main thread, which only hands the bytes out.
void BM_TenSessionRequestsOfTheFullRace(benchmark::State &state)
{
    vantrel::bench::ReplayedRace race(int32_t(state.range(0)));
    vantrel::RelayServer &server = race.session->relayServer();
    if (!server.listen(u"127.0.0.1"_s, u"0"_s)) {
        state.SkipWithError("no port");
        return;
    }
    double longestGap = 0;
    qsizetype snapshotBytes = 0;
    for (auto _ : state) {
        std::vector<QByteArray> answers;
        longestGap = std::max(longestGap, double(servedLongestGap(server, answers)));
        for (const QByteArray &answer : answers) {
            if (answer.isEmpty() || answer != answers.front()) {
                state.SkipWithError("a peer did not receive the snapshot");
                return;
            }
        }
        snapshotBytes = answers.front().size();
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["snapshot_bytes"] = double(snapshotBytes);
}
BENCHMARK(BM_TenSessionRequestsOfTheFullRace)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
