#include "relayrig.h"
#include "stationrig.h"

#include "sessioncompare.h"

#include "feed/relayserver.h"
#include "feed/sessiontransferclient.h"
#include "model/sessionsnapshot.h"
#include "platform/streams.h"
#include "session/livesession.h"

#include "support/eventwait.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::carLaps;
using test::CountedReader;
using test::entryLog;
using test::expectSameFileAndRestore;
using test::rowCount;
using test::snapshotOf;
using test::TrackWorkstation;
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
    // The killed peer removes nothing itself: its files are in this test's folder, which goes.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"peer/peer.db"_s)));
}

// The joiner takes the session of the server, whose relay listens, with Get Session.
void getSessionFrom(Workstation &server, Workstation &joiner)
{
    bool loaded = false;
    QObject::connect(&joiner.client(), &SessionTransferClient::sessionLoaded, &joiner.client(),
        [&loaded] { loaded = true; });
    ASSERT_TRUE(joiner.client().request(
        u"127.0.0.1"_s, QString::number(server.live.relayServer().serverPort())));
    ASSERT_TRUE(waitFor([&] { return loaded; })) << joiner.statuses.join(u'\n').toStdString();
}

// The server decodes the demo race's first two thirds and serves its relay; the joiner takes
// that session with Get Session.
void joinTwoThirdsOfTheRace(Workstation &server, Workstation &joiner)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray race = demo.readAll();
    server.live.input().append(race.left(race.indexOf('\n', race.size() * 2 / 3) + 1));
    server.live.decodeBuffered();
    ASSERT_GT(server.cars(), 0);
    ASSERT_TRUE(server.live.relayServer().listen(u"127.0.0.1"_s, u"0"_s));
    getSessionFrom(server, joiner);
}

// A workstation that joins late takes the session of another one on this machine with Get
// Session and stores it whole: its file holds the header, the cars, their laps and sections and
// the crossings as decoded, and restores in a fresh program to the session it received.
TEST(SessionTransfer, ReceivedSessionIsStoredWholeAndItsFileRestores)
{
    Workstation server;
    Workstation joiner;
    joinTwoThirdsOfTheRace(server, joiner);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(carLaps(joiner.live), carLaps(server.live));
    const QString file = joiner.live.sessionDatabaseFile();
    const QString served = server.live.sessionDatabaseFile();

    EXPECT_EQ(rowCount(file, u"Competitors"_s), server.cars());
    EXPECT_EQ(rowCount(file, u"SessionInfo"_s), 1);
    EXPECT_GT(rowCount(file, u"SectionInfo"_s), 0);
    EXPECT_EQ(rowCount(file, u"SessionLog"_s), rowCount(served, u"SessionLog"_s));
    EXPECT_EQ(rowCount(file, u"LineCrossingLog"_s, u"Source"_s),
        rowCount(served, u"LineCrossingLog"_s, u"Source"_s));
    // The section rows as the server's feed wrote them: every passage, with the car's status,
    // lap status, car ahead and push-to-pass state of the moment its row was written.
    // The header as the server's heartbeats left it, its start time of day included, before the
    // joiner's own feed has sent a heartbeat.
    QStringList sectionRows;
    QStringList headerRows;
    for (const QString &difference : CompareSessionDatabases(file, served, 5).differences) {
        if (difference.startsWith(u"SectionLog"_s))
            sectionRows << difference;
        if (difference.startsWith(u"SessionInfo"_s))
            headerRows << difference;
    }
    EXPECT_GT(rowCount(file, u"SectionLog"_s), 0);
    EXPECT_TRUE(sectionRows.isEmpty()) << sectionRows.join(u'\n').toStdString();
    EXPECT_TRUE(headerRows.isEmpty()) << headerRows.join(u'\n').toStdString();

    test::StationRig fresh;
    ASSERT_TRUE(fresh.live.openForRestore(file));
    ASSERT_TRUE(fresh.live.restoreOpenedSession(0.0).completed);
    fresh.live.finishRestore(u"Vantrel"_s);
    EXPECT_EQ(carLaps(fresh.live), carLaps(server.live));
}

// Every car's number, gap to the car ahead and difference to the leader, "7 [0.7000] [6.3780]",
// by number, with the laps down and the times behind that the texts stand for.
std::string carGaps(LiveSession &live)
{
    const QMutexLocker lock(&live.input().InputLock);
    QStringList cars;
    for (const TCompetitorInfo &car : live.model().LiveCompetitors) {
        cars << u"%1 [%2] [%3] %4/%5 %6/%7"_s.arg(car.Number, car.Gap, car.Diff)
                    .arg(car.GapLaps)
                    .arg(car.GapTime)
                    .arg(car.LapsDown)
                    .arg(car.DiffTime);
    }
    cars.sort();
    return cars.join(u'\n').toStdString();
}

// A session taken with Get Session shows each car's gap and difference as the sending
// workstation's feed set them: the leader's blank, not texts that a recomputation of its own
// would write.
TEST(SessionTransfer, LoadedSessionKeepsTheGapsOfTheSender)
{
    Workstation server;
    Workstation joiner;
    joinTwoThirdsOfTheRace(server, joiner);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(carGaps(joiner.live), carGaps(server.live));
}

// The session files under a workstation's folder, by name.
QStringList sessionFiles(const QString &folder)
{
    QStringList names;
    QDirIterator files(folder, {u"*.db"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        names << files.nextFileInfo().fileName();
    names.sort();
    return names;
}

// A workstation that takes the session of a peer whose feed has only just begun (no header yet,
// or a code without its event) keeps it in its own program's file, never in one named from the
// empty header; the event's own file follows once the header comes.
TEST(SessionTransfer, SessionWithoutItsHeaderWaitsInTheProgramsFile)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = demo.readAll().split('\n');
    for (const int decoded : {0, 1}) {
        SCOPED_TRACE(decoded == 0 ? "nothing decoded" : "the version line only");
        Workstation server;
        for (int i = 0; i < decoded; ++i)
            server.live.input().append(lines[i] + '\n');
        server.live.decodeBuffered();
        ASSERT_TRUE(server.live.relayServer().listen(u"127.0.0.1"_s, u"0"_s));

        Workstation joiner;
        getSessionFrom(server, joiner);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(
            QFileInfo(joiner.live.sessionDatabaseFile()).fileName().toStdString(), "vantrel.db");

        QByteArray start;
        for (int i = 0; i < 40; ++i)
            start += lines[i] + '\n';
        joiner.live.input().append(start);
        joiner.live.decodeBuffered();
        EXPECT_EQ(QFileInfo(joiner.live.sessionDatabaseFile()).fileName().toStdString(),
            "Harrow Bay Classic_R1.db");
        const QStringList files = sessionFiles(joiner.dir.path());
        EXPECT_TRUE(files.filter(QRegularExpression(u"^_"_s)).isEmpty())
            << files.join(u' ').toStdString();
    }
}

// A second workstation reads the demo race from the first one's relay; the relay goes off for
// part of the race and comes back. The reader reconnects by itself, fills the gap with the whole
// session as Get Session brings it, says so in its log, and ends with the first one's session
// and rows.
TEST(RelayGap, ReaderThatReconnectsFetchesTheWholeSession)
{
    TrackWorkstation first;
    ASSERT_FALSE(first.lines.isEmpty());
    RelayServer &relay = first.reader.live.relayServer();
    const quint16 port = first.relayPort();
    CountedReader reader(port);
    const auto caughtUp
        = [&] { return reader.decoded() && carLaps(reader.live) == carLaps(first.reader.live); };
    ASSERT_TRUE(waitFor([&] { return !reader.live.inputSocketClosed(); }));
    const qsizetype third = first.lines.size() / 3;
    const auto alongside = [&] { reader.live.ProcessInputTimer(); };
    ASSERT_TRUE(first.runUpTo(third, alongside));
    ASSERT_TRUE(waitFor(caughtUp));

    relay.close();
    ASSERT_TRUE(waitFor([&] { return reader.live.inputSocketClosed(); }));
    ASSERT_TRUE(first.runUpTo(2 * third));
    ASSERT_TRUE(relay.listen(u"127.0.0.1"_s, QString::number(port)));
    ASSERT_TRUE(waitFor([&] {
        reader.live.ProcessInputTimer();
        return !reader.log().filter(u"Relay gap filled"_s).isEmpty();
    })) << reader.log().join(u'\n').toStdString();
    ASSERT_TRUE(first.runUpTo(first.lines.size(), alongside));
    ASSERT_TRUE(waitFor(caughtUp));

    const QString file = reader.live.sessionDatabaseFile();
    const QString served = first.reader.live.sessionDatabaseFile();
    for (const QString &table : {u"Competitors"_s, u"SessionInfo"_s, u"SessionLog"_s})
        EXPECT_EQ(rowCount(file, table), rowCount(served, table)) << table.toStdString();
    EXPECT_GE(rowCount(file, u"LineCrossingLog"_s), rowCount(served, u"LineCrossingLog"_s));
    EXPECT_EQ(reader.log().filter(u"restored after a gap"_s).size(), 1);
}

// Two workstations take the demo race from a first one's relay: one reads from the start and
// misses part of the race while the relay is off, the other joins late, takes the session so far
// by itself and later uses Get Session. Each ends with a file equal to the first workstation's,
// and each file restores to the whole session.
TEST(SessionsThroughTheRelay, EndWithTheFileOfTheFirstWorkstation)
{
    TrackWorkstation first;
    ASSERT_FALSE(first.lines.isEmpty());
    RelayServer &relay = first.reader.live.relayServer();
    const quint16 port = first.relayPort();
    const auto caughtUp = [&](CountedReader &reader) {
        return reader.decoded() && carLaps(reader.live) == carLaps(first.reader.live);
    };

    CountedReader early(port);
    ASSERT_TRUE(waitFor([&] { return !early.live.inputSocketClosed(); }));
    const qsizetype quarter = first.lines.size() / 4;
    ASSERT_TRUE(first.runUpTo(quarter, [&] { early.live.ProcessInputTimer(); }));
    ASSERT_TRUE(waitFor([&] { return caughtUp(early); }));

    relay.close();
    ASSERT_TRUE(waitFor([&] { return early.live.inputSocketClosed(); }));
    ASSERT_TRUE(first.runUpTo(2 * quarter));
    ASSERT_TRUE(relay.listen(u"127.0.0.1"_s, QString::number(port)));
    ASSERT_TRUE(waitFor([&] {
        early.live.ProcessInputTimer();
        return !early.log().filter(u"Relay gap filled"_s).isEmpty();
    })) << early.log().join(u'\n').toStdString();
    ASSERT_TRUE(first.runUpTo(3 * quarter, [&] { early.live.ProcessInputTimer(); }));
    ASSERT_TRUE(waitFor([&] { return caughtUp(early); }));

    CountedReader late(port);
    ASSERT_TRUE(waitFor([&] {
        late.live.ProcessInputTimer();
        return !late.log().filter(u"Relay joined"_s).isEmpty();
    })) << late.log().join(u'\n').toStdString();
    const auto both = [&] {
        early.live.ProcessInputTimer();
        late.live.ProcessInputTimer();
    };
    ASSERT_TRUE(first.runUpTo(3 * quarter + 40, both));
    bool loaded = false;
    QObject::connect(&late.live.transferClient(), &SessionTransferClient::sessionLoaded,
        &late.live.transferClient(), [&loaded] { loaded = true; });
    ASSERT_TRUE(late.live.transferClient().request(u"127.0.0.1"_s, QString::number(port)));
    ASSERT_TRUE(waitFor([&] {
        late.live.ProcessInputTimer();
        return loaded;
    }));
    ASSERT_TRUE(first.decoded());
    ASSERT_TRUE(waitFor([&] { return caughtUp(late); }));

    ASSERT_TRUE(first.runUpTo(first.lines.size(), both));
    ASSERT_TRUE(waitFor([&] { return caughtUp(early) && caughtUp(late); }));

    const std::string cars = carLaps(first.reader.live);
    const QString firstFile = first.reader.live.sessionDatabaseFile();
    first.reader.live.stopIntake();
    first.reader.live.closeDatabases();
    for (CountedReader *reader : {&early, &late}) {
        SCOPED_TRACE(reader == &early ? "the reader with a drop" : "the late joiner");
        const QString file = reader->live.sessionDatabaseFile();
        reader->live.stopIntake();
        reader->live.closeDatabases();
        expectSameFileAndRestore(file, firstFile, cars);
    }
}

} // namespace
} // namespace vantrel
