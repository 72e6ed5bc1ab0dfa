#include "stationrig.h"

#include "feed/sessiontransferclient.h"
#include "model/sessionsnapshot.h"
#include "platform/streams.h"
#include "session/livesession.h"

#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::entryLog;
using test::snapshotOf;
using test::waitFor;

QByteArray compressed(QByteArray bytes)
{
    QBuffer source(&bytes);
    QByteArray out;
    QBuffer destination(&out);
    destination.open(QIODevice::WriteOnly);
    CompressStream(source, destination, 9);
    return out;
}

// The requesting workstation: its transfer client's status texts recorded.
struct Workstation : test::StationRig
{
    Workstation()
    {
        QObject::connect(&client(), &SessionTransferClient::statusText, &client(),
            [this](const QString &text) { statuses << text; });
    }
    SessionTransferClient &client() { return live.transferClient(); }
    // Ticks the parse timer until the buffered feed is decoded or the time is up.
    bool decodesFeed()
    {
        return waitFor(
            [this] {
                live.ProcessInputTimer();
                return cars() > 0;
            },
            vantrel::test::EventDeadlineMs);
    }

    QStringList statuses;
};

// A relay that answers "$GETSESSION" with scripted bytes.
struct ScriptedRelay
{
    ScriptedRelay(QByteArray answer, bool closeAfter)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [=, this] {
            QTcpSocket *socket = server.nextPendingConnection();
            socket->write("Vantrel Relay Server\r\n$H\xA6R1\r\n");
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                requests += socket->readAll();
                if (!requests.contains("$GETSESSION COMPRESSED\r\n"))
                    return;
                socket->write(answer);
                if (closeAfter)
                    socket->disconnectFromHost();
            });
        });
    }
    QString port() const { return QString::number(server.serverPort()); }

    QTcpServer server;
    QByteArray requests;
};

struct FailureCase
{
    const char *name;
    QByteArray answer;
    bool closeAfter;
    const char *status;
};

class FailedTransfer : public testing::TestWithParam<FailureCase>
{
};

// However a download ends, the live session is untouched and the feed is decoded again.
TEST_P(FailedTransfer, LeavesTheSessionAndDecodesTheFeedAgain)
{
    const FailureCase &c = GetParam();
    ScriptedRelay relay(c.answer, c.closeAfter);
    Workstation ws;
    ASSERT_TRUE(ws.client().request(u"127.0.0.1"_s, relay.port()));
    // The request goes out only once the feed is held.
    ASSERT_TRUE(waitFor([&] { return relay.requests == "$GETSESSION COMPRESSED\r\n"; }));
    ASSERT_TRUE(waitFor([&] { return !ws.client().holdsInputBusy(); }));
    EXPECT_TRUE(ws.statuses.last().startsWith(QString::fromLatin1(c.status)))
        << ws.statuses.join(u'\n').toStdString();
    EXPECT_FALSE(ws.live.processor().inputBusy().isSet());
    EXPECT_EQ(ws.cars(), 0);
    ws.live.input().append(entryLog());
    EXPECT_TRUE(ws.decodesFeed());
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedTransfer,
    testing::Values(FailureCase {"ClosedBeforeSize", "", true, "Get Session - Closed"},
        FailureCase {"ClosedMidway", "SIZE:100\r\n0123456789", true, "Get Session - Closed"},
        FailureCase {
            "UnreadableSize", "SIZE:ten\r\n", false, "Get Session - Failed: unreadable size"},
        FailureCase {"ZeroSize", "SIZE: 0\r\n", false, "Get Session - Failed: unreadable size"},
        FailureCase {
            "OversizedSize", "SIZE:268435457\r\n", false, "Get Session - Failed: size too large"},
        FailureCase {"NotZlib", "SIZE:12\r\nnot a stream\r\nTRANSFER COMPLETE.\r\n", false,
            "Get Session - Failed: "},
        FailureCase {"NotASnapshot",
            "SIZE:" + QByteArray::number(compressed("no snapshot here").size()) + "\r\n"
                + compressed("no snapshot here") + "TRANSFER COMPLETE.\r\n",
            false, "Get Session - Failed: "}),
    [](const testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

TEST(SessionTransfer, SilentServerTimesOutAndTheHeldFeedIsDecodedAfterwards)
{
    ScriptedRelay relay("SIZE:100\r\n", false);
    Workstation ws;
    SessionTransferLimits limits;
    limits.idleTimeoutMs = 300;
    ws.client().setLimits(limits);
    ASSERT_TRUE(ws.client().request(u"127.0.0.1"_s, relay.port()));
    ASSERT_TRUE(waitFor([&] { return ws.statuses.contains(u"Get Session - Size:100"_s); }));

    // Held in the input buffer while the download is out.
    ws.live.input().append(entryLog());
    ws.live.ProcessInputTimer();
    EXPECT_EQ(ws.cars(), 0);

    ASSERT_TRUE(waitFor([&] { return !ws.client().holdsInputBusy(); }));
    EXPECT_EQ(ws.statuses.last(), u"Get Session - Timed out"_s);
    EXPECT_TRUE(ws.decodesFeed());
}

TEST(SessionTransfer, AbortEndsTheDownloadAndFreesTheFeed)
{
    ScriptedRelay relay("SIZE:100\r\n", false);
    Workstation ws;
    ASSERT_TRUE(ws.client().request(u"127.0.0.1"_s, relay.port()));
    ASSERT_TRUE(waitFor([&] { return ws.statuses.contains(u"Get Session - Size:100"_s); }));
    EXPECT_FALSE(ws.client().request(u"127.0.0.1"_s, relay.port())); // one at a time
    ws.client().abort();
    EXPECT_TRUE(ws.statuses.last().startsWith(u"Get Session - Aborted: 0.000/0.100 KB ("_s))
        << ws.statuses.last().toStdString();
    EXPECT_FALSE(ws.client().holdsInputBusy());
    EXPECT_FALSE(ws.client().isActive());
}

TEST(SessionTransfer, NoConnectionWithinTheWaitSendsNothing)
{
    // A listening socket that is never accepted still connects, so take a port nobody uses.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    Workstation ws;
    ASSERT_TRUE(ws.client().request(u"127.0.0.1"_s, port));
    ASSERT_TRUE(waitFor([&] { return !ws.client().isActive(); }));
    EXPECT_FALSE(ws.client().holdsInputBusy());
    EXPECT_TRUE(ws.statuses.contains(u"Get Session - Error"_s));
    EXPECT_FALSE(ws.statuses.contains(u"Get Session - Connected"_s));
}

// Two processes on loopback: the other workstation decodes a log and serves its session; this
// one loads exactly that session, keeps the bytes as received and drops what follows them.
TEST(SessionTransfer, LoadsTheSessionOfAnotherWorkstation)
{
    QTemporaryDir dir;
    const QString serverSnapshot = dir.filePath(u"server.snapshot"_s);
    QProcess peer;
    peer.start(QStringLiteral(VANTREL_RELAY_PEER_EXE),
        {QStringLiteral(VANTREL_ENTRY_LOG), serverSnapshot});
    ASSERT_TRUE(peer.waitForStarted(10000));
    ASSERT_TRUE(
        waitFor([&] { return peer.canReadLine() || peer.state() == QProcess::NotRunning; }));
    const QByteArray portLine = peer.readLine().trimmed();
    ASSERT_TRUE(portLine.startsWith("PORT ")) << portLine.constData();

    Workstation ws;
    bool loaded = false;
    QObject::connect(&ws.client(), &SessionTransferClient::sessionLoaded, &ws.client(),
        [&loaded] { loaded = true; });
    ASSERT_TRUE(ws.client().request(u"127.0.0.1"_s, QString::fromLatin1(portLine.mid(5))));
    ASSERT_TRUE(waitFor([&] { return loaded; }));
    EXPECT_FALSE(ws.client().holdsInputBusy());
    ASSERT_TRUE(waitFor([&] { return !ws.client().isActive(); })); // after the closing line

    QFile expected(serverSnapshot);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray serverBytes = expected.readAll();
    EXPECT_GT(ws.cars(), 0);
    // The transferred session is the server's as a load of its snapshot rebuilds it here.
    Workstation reference;
    QString error;
    ASSERT_TRUE(reference.live.loadSnapshotBytes(compressed(serverBytes), &error))
        << error.toStdString();
    EXPECT_EQ(snapshotOf(ws.live), snapshotOf(reference.live));

    QFile kept(ws.dir.filePath(u"instream.bin"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    QByteArray keptBytes = kept.readAll();
    EXPECT_EQ(keptBytes.size(), ws.client().ExpectedSize());
    QBuffer source(&keptBytes);
    source.open(QIODevice::ReadOnly);
    QByteArray inflated;
    QBuffer destination(&inflated);
    destination.open(QIODevice::WriteOnly);
    DecompressStream(source, destination, 1 << 26);
    EXPECT_EQ(inflated, serverBytes);
    peer.kill();
    peer.waitForFinished(5000);
}

} // namespace
} // namespace vantrel
