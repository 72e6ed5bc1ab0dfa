/*
 * Checks over real loopback sockets how the module's line feeds start, stop, greet, send and drop
 * readers. A test takes a server from the module, starts it directly or through its switch,
 * connects sockets to the port the server reports, then compares the received lines, the client
 * count or the debug log. Servers and sockets share the test's thread, so results that depend on
 * socket events are polled with test::waitFor. Ports are mostly given as 0, which lets the system
 * pick a free one.
 */
#include "bridgerig.h"

#include "bridge/tavrinfeedserver.h"
#include "bridge/tavrinservers.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// A reader on loopback that collects complete lines.
struct FeedReader
{
    explicit FeedReader(quint16 port)
    {
        socket.connectToHost(u"127.0.0.1"_s, port);
        // The system completes the handshake from the listen queue, so this can return before the
        // server has counted the client; tests that depend on the count wait for it separately.
        socket.waitForConnected(5000);
    }
    // Waits until at least count lines have arrived.
    bool waitForLines(qsizetype count)
    {
        // The count is a total since the connect, not since the last call: after waitForLines(2),
        // waiting for one more line takes waitForLines(3).
        return test::waitFor([&] {
            while (socket.canReadLine())
                lines.append(socket.readLine().chopped(2));
            return lines.size() >= count;
        });
    }
    QTcpSocket socket;
    QList<QByteArray> lines;
};

class TavrinFeedServerTest : public testing::Test, public test::TavrinRig
{ };

TEST_F(TavrinFeedServerTest, SendingWithoutARunningServerDoesNothing)
{
    module.SendToMLPClients("$E\xA6U");
    QThread *thread = QThread::create([this] { module.SendToMLPClients("$E\xA6U"); });
    thread->start();
    // A QThread must have finished before it is deleted.
    thread->wait();
    delete thread;
    // Runs whatever the worker's call may have queued for this thread before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(module.MLPServer().clientCount(), 0);
}

TEST_F(TavrinFeedServerTest, LinesFromAWorkerThreadReachTheReadersInOrder)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(server.listen(u"127.0.0.1"_s, u"0"_s));
    FeedReader reader(server.serverPort());
    // A line sent before the server holds the reader could miss it.
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    QThread *thread = QThread::create([this] {
        for (int i = 0; i < 3; ++i)
            module.SendToMLPClients("$S\xA6" + QByteArray::number(i));
    });
    thread->start();
    thread->wait();
    delete thread;
    // The greeting and the connect sequence of an empty session come first.
    ASSERT_TRUE(reader.waitForLines(6 + 3));
    // The literals are split because a hex escape takes in all hex digits that follow: "\xA60"
    // would be one escape.
    EXPECT_EQ(reader.lines.mid(6),
        (QList<QByteArray> {"$S\xA6" "0", "$S\xA6" "1", "$S\xA6" "2"}));
}

TEST_F(TavrinFeedServerTest, EveryEValoReaderGetsTheTrackAgainWhenAnotherConnects)
{
    {
        // The block frees the lock before the server starts handling connects on this thread.
        const QMutexLocker lock(&rig.input.InputLock);
        TTrackData &t = rig.model.TrackData;
        t.TrackName = u"Oval"_s;
        t.Venue = u"O"_s;
        t.TrackLength = 1.5;
        t.ControlLine = u"SF"_s;
        t.PitControlLine = u"SFP"_s;
    }
    TavrinFeedServer &server = module.eValoServer();
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    const QByteArray line = R"($T,"Oval","O","1.500",1,"LAP","SF","SFP",95040)";
    FeedReader first(server.serverPort());
    ASSERT_TRUE(first.waitForLines(2));
    EXPECT_EQ(first.lines, (QList<QByteArray> {"eValo Server", line}));
    FeedReader second(server.serverPort());
    ASSERT_TRUE(second.waitForLines(2));
    // The first reader already has its two lines, so a third can come only from the second one's
    // connect.
    ASSERT_TRUE(first.waitForLines(3));
    EXPECT_EQ(second.lines, (QList<QByteArray> {"eValo Server", line}));
    EXPECT_EQ(first.lines.at(2), line);
}

TEST_F(TavrinFeedServerTest, TheStatusTickFollowsTheBoxAndRetriesABusyPort)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(occupant.serverPort());
    TavrinFeedServer &server = module.MLPServer();
    // The port is fixed here, so that the retry after occupant.close() aims at the port that was
    // busy.
    const FeedServerSwitch checked {true, u"127.0.0.1"_s, port, {}};
    KeepFeedServerInLine(module, server, checked);
    EXPECT_FALSE(server.isListening());
    KeepFeedServerInLine(module, server, checked); // the next tick tries again
    EXPECT_FALSE(server.isListening());
    occupant.close();
    KeepFeedServerInLine(module, server, checked);
    ASSERT_TRUE(server.isListening());

    FeedReader reader(server.serverPort());
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    KeepFeedServerInLine(module, server, {false, u"127.0.0.1"_s, port, {}});
    // Checked without waiting: the call itself must stop the server and drop its clients. The
    // reader learns of it later, through its own socket events.
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(server.clientCount(), 0);
    EXPECT_TRUE(test::waitFor(
        [&] { return reader.socket.state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(TavrinFeedServerTest, ABarredAddressIsRefusedAndLogged)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, u"10.0.0.0/8"_s}));
    FeedReader reader(server.serverPort());
    ASSERT_TRUE(test::waitFor(
        [&] { return reader.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server.clientCount(), 0);
    // A failed connect would also leave the socket unconnected; the log line proves the refusal.
    EXPECT_EQ(debugLines().filter(u"MLP Server: refused 127.0.0.1 (address not allowed)"_s).size(), 1);
}

TEST_F(TavrinFeedServerTest, AReaderThatStopsReadingIsClosedAtTheCap)
{
    TavrinFeedServer &server = module.MLPServer();
    server.setMaxUnsentBytes(1024 * 1024);
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    QTcpSocket stalled;
    stalled.setReadBufferSize(1); // takes nothing more off the connection
    stalled.connectToHost(u"127.0.0.1"_s, server.serverPort());
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 1; }));
    FeedReader reading(server.serverPort());
    ASSERT_TRUE(test::waitFor([&] { return server.clientCount() == 2; }));

    // 64 of these lines make up the 1 MiB cap, and the system's socket buffers take some more
    // before unsent bytes pile up in the server.
    const QByteArray line(16 * 1024, 'x');
    int sent = 0;
    ASSERT_TRUE(test::waitFor([&] {
        server.sendToAll(line);
        ++sent;
        // Keeps this reader's backlog from growing to the cap.
        reading.socket.readAll();
        return server.clientCount() == 1;
    }));
    EXPECT_GT(sent, 64); // more than the cap went out before the reader was closed
    // The count alone doesn't tell which of the two clients was closed.
    EXPECT_EQ(reading.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(debugLines().filter(u"MLP Server: closed 127.0.0.1 (stopped reading)"_s).size(), 1);
}

TEST_F(TavrinFeedServerTest, HeartbeatsFollowTheirBoxesAndOnlyTheFirstKindCounts)
{
    TavrinFeedServer &server = module.MLPServer();
    ASSERT_TRUE(ToggleFeedServer(module, server, {true, u"127.0.0.1"_s, u"0"_s, {}}));
    FeedReader reader(server.serverPort());
    ASSERT_TRUE(reader.waitForLines(6)); // greeting and the connect sequence
    module.HeartBeatCounter = 5;
    SendMLPHeartbeats(module, false, false);
    // Sends the $X line with 5 and leaves the counter alone, so the $H line of the next call still
    // carries 5 and then moves it to 6.
    SendMLPHeartbeats(module, false, true);
    SendMLPHeartbeats(module, true, false);
    ASSERT_TRUE(reader.waitForLines(8));
    EXPECT_TRUE(reader.lines.at(6).startsWith("$X\xA6U\xA6" "0000000000000005\xA6"));
    EXPECT_TRUE(reader.lines.at(7).startsWith("$H\xA6U\xA6" "5\xA6"));
    EXPECT_EQ(module.HeartBeatCounter, 6);
}

} // namespace
