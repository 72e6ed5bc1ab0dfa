// The live feed end to end: three threads at once (the intake, the parse worker, the main
// thread's display refresh), a server that drops the connection in the middle of a line, and a
// workstation killed in the middle of a session.

#include "feed/displayrefresh.h"
#include "feed/inputthread.h"
#include "feed/relayserver.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include "parserig.h"
#include "racegenerator.h"
#include "support/eventwait.h"
#include "support/feedserver.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::FeedServer;
using test::pinnedNow;
using test::waitFor;
using test::writeIntakeSettings;

// The log's own markers are $V records with 0 and 0 in fields 5 and 6 ("Start Log", "Connected",
// "Closed"); the feed's version record carries its protocol numbers there.
bool isLogMarker(const QByteArray &line)
{
    const QByteArrayList fields = line.split('\xA6');
    return fields.size() > 5 && fields.at(0) == "$V" && fields.at(4) == "0" && fields.at(5) == "0";
}

// The feed lines of one session log, in order (markers and comments left out).
QByteArrayList feedLinesOf(const QString &name)
{
    QByteArrayList lines;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith('$') && !isLogMarker(line))
            lines << line;
    }
    return lines;
}

QStringList sessionLogs(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {u"*.log"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The feed lines of every session log under folder, file by file in name order.
QByteArrayList loggedFeedLines(const QString &folder)
{
    QByteArrayList lines;
    for (const QString &name : sessionLogs(folder))
        lines += feedLinesOf(name);
    return lines;
}

QByteArrayList demoRaceLines()
{
    QFile race(QStringLiteral(VANTREL_DEMO_RACE));
    if (!race.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines;
    for (QByteArray line : race.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

struct FieldSummary
{
    int64_t cars = 0;
    int64_t laps = 0;
    QStringList order;
    bool operator==(const FieldSummary &) const = default;
};

// Read under InputLock, as every reader of the model does.
FieldSummary summarise(LiveSession &live)
{
    const QMutexLocker lock(&live.input().InputLock);
    const SessionModel &model = live.model();
    FieldSummary field;
    field.cars = model.LiveCompetitors.length();
    for (const TCompetitorInfo &car : model.LiveCompetitors)
        field.laps += car.Laps;
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p) {
        const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
        if (index >= 0 && index < model.LiveCompetitors.length())
            field.order << model.LiveCompetitors[index].Number;
    }
    return field;
}

// A display whose grids read the whole field on every refresh, as the main window's do.
class ReadingDisplay : public DisplayTargets
{
public:
    explicit ReadingDisplay(SessionModel &model)
        : m_model(model)
    { }
    bool mainWindowVisible() override { return true; }
    ReplayStatus replayStatus() override { return {}; }
    void setReplayMenuCaption(const QString &) override { }
    WindowTitleState titleState() override { return {}; }
    void setCaption(const QString &text) override { caption = text; }
    void UpdateSessionInfo() override { caption = m_model.LiveSessionInfo.SessionCode; }
    void UpdateScoreboard() override
    {
        ++refreshes;
        int64_t laps = 0;
        for (const TCompetitorInfo &car : m_model.LiveCompetitors)
            laps += car.Laps + car.Number.size() + car.LapList.length();
        for (const TScoreboard &row : m_model.OverallScoreboard)
            laps += row.CompetitorIndex;
        lapsSeen = laps;
    }
    void RefreshLiveSections() override { }
    void RefreshPitStops() override { }
    void RefreshAnalysisWindows() override { }
    bool timeCardsPending() override { return false; }
    void DisplayTimeCard() override { }
    std::optional<SessionDownloadState> sessionDownload() override { return std::nullopt; }
    void showAnnouncementLine(const QString &) override { }
    void programLog(const QString &) override { }

    int refreshes = 0;
    int64_t lapsSeen = 0;
    QString caption;

private:
    SessionModel &m_model;
};

// The race arrives through the intake thread while the parse worker decodes it and the display
// refresh reads the field on the main thread every few milliseconds: the field ends as one
// thread decoding the same lines leaves it. (The sanitizer job runs this under ThreadSanitizer.)
TEST(LiveFeedThreads, IntakeWorkerAndDisplayTogetherDecodeAsOneThreadDoes)
{
    const QByteArrayList race = demoRaceLines().mid(0, 1200);
    ASSERT_FALSE(race.isEmpty());
    const QByteArray text = race.join("\r\n") + "\r\n";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto makeSession = [&dir](const QString &name) {
        auto events = std::make_unique<HeadlessSessionEvents>();
        auto live = std::make_unique<LiveSession>(
            LiveSessionNames {u"Vantrel"_s, u"0.1"_s, name}, *events, *events);
        live->setFolders(LiveSessionFolders::allIn(dir.path()));
        live->setClock(pinnedNow);
        live->openDatabase(dir.filePath(name + u".db"_s), false);
        return std::make_pair(std::move(events), std::move(live));
    };

    const auto oneThread = makeSession(u"one"_s);
    LiveSession *one = oneThread.second.get();
    one->input().append(text);
    one->decodeBuffered();
    const FieldSummary expected = summarise(*one);
    ASSERT_GT(expected.laps, 0);

    FeedServer server;
    const auto threads = makeSession(u"threads"_s);
    LiveSession *live = threads.second.get();
    live->setOptions({.UseThread = true}, {});
    ReadingDisplay display(live->model());
    DisplayRefresh refresh(live->decoder(), live->input(), display);
    refresh.displayTimer().setInterval(3);
    refresh.start();
    QTimer parse;
    QObject::connect(&parse, &QTimer::timeout, [live] { live->ProcessInputTimer(); });
    parse.start(5);
    live->createInputThread(writeIntakeSettings(dir.path(), server.port()));
    live->inputThread()->start();
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));

    for (qsizetype at = 0; at < race.size(); at += 40)
        server.send(race.mid(at, 40).join("\r\n") + "\r\n");
    EXPECT_TRUE(waitFor(
        [&] {
            const FieldSummary field = summarise(*live);
            return field.cars == expected.cars && field.laps == expected.laps;
        },
        vantrel::test::EventDeadlineMs));
    parse.stop();
    live->stopParsing();
    live->stopIntake();
    const FieldSummary field = summarise(*live);
    EXPECT_EQ(field.cars, expected.cars);
    EXPECT_EQ(field.laps, expected.laps);
    EXPECT_EQ(field.order, expected.order);
    EXPECT_GT(display.refreshes, 0);
}

// The compressed snapshot of a relay's answer to "$GETSESSION": what follows "SIZE:<n>" CR LF,
// n bytes long; empty when the answer is not whole.
QByteArray snapshotOfAnswer(const QByteArray &answer)
{
    const qsizetype start = answer.indexOf("SIZE:");
    const qsizetype end = start < 0 ? -1 : answer.indexOf("\r\n", start);
    if (end < 0)
        return {};
    const qsizetype size = answer.mid(start + 5, end - start - 5).toLongLong();
    if (!answer.endsWith("TRANSFER COMPLETE.\r\n") || answer.size() < end + 2 + size)
        return {};
    return answer.mid(end + 2, size);
}

// The requesting workstation, on a thread of its own: it is another program, and what receiving
// costs it must not count against this one's event loop. Its whole answer, once it is closed.
QByteArray requestSession(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return {};
    socket.write("$GETSESSION COMPRESSED\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(30000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// A client asks for the session ten times in a row while the end of a long race arrives through
// the intake, the parse worker decodes it, and the parse timer and the display refresh tick on
// the main thread. The snapshots are encoded on the relay's thread, so the main thread's event
// loop keeps turning while each is encoded (encoding one on it would hold it for the whole
// snapshot), the feed that came meanwhile is all decoded, and what the client received loads as
// the session.
TEST(LiveFeedThreads, SessionRequestsNeitherStallTheEventLoopNorLoseFeed)
{
    SimOptions options = SimOptions::fullRace();
    options.laps = 30;
    const GeneratedSession generated = GenerateSession(options);
    FieldSummary expected;
    expected.cars = int64_t(generated.cars.size());
    for (const SimCar &car : generated.cars)
        expected.laps += car.laps;
    QByteArrayList race = generated.feed.split('\n'); // each line keeps its CR
    race.removeAll(QByteArray());
    // The last lines arrive while the snapshots are made, a few at a time as a feed sends them.
    constexpr qsizetype DuringLines = 400;
    const QByteArray before = race.mid(0, race.size() - DuringLines).join('\n') + '\n';
    const QByteArrayList during = race.mid(race.size() - DuringLines);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto makeSession = [&dir](HeadlessSessionEvents &events, const QString &name) {
        auto live = std::make_unique<LiveSession>(
            LiveSessionNames {u"Vantrel"_s, u"0.1"_s, name}, events, events);
        live->setFolders(LiveSessionFolders::allIn(dir.path()));
        live->setClock(pinnedNow);
        live->openDatabase(dir.filePath(name + u".db"_s), false);
        return live;
    };
    HeadlessSessionEvents events;
    const auto live = makeSession(events, u"relay"_s);
    live->input().append(before);
    live->decodeBuffered();
    // The parse worker decodes, so that what the main thread does is only what the snapshots
    // leave it: the parse timer, the checks after each batch, the display and the relay.
    live->setOptions({.UseThread = true}, {});
    FeedServer server;
    live->createInputThread(writeIntakeSettings(dir.path(), server.port()));
    live->inputThread()->start();
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));
    RelayServer &relay = live->relayServer();
    relay.setTransferInterval(0); // ten snapshots back to back: the worst case
    ASSERT_TRUE(relay.listen(u"127.0.0.1"_s, u"0"_s));

    ReadingDisplay display(live->model());
    DisplayRefresh refresh(live->decoder(), live->input(), display);
    refresh.displayTimer().setInterval(50);
    refresh.start();
    QTimer parse;
    QObject::connect(&parse, &QTimer::timeout, [&live] { live->ProcessInputTimer(); });
    parse.start(20);
    qsizetype sentLines = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        if (sentLines < during.size()) {
            const QByteArrayList chunk = during.mid(sentLines, 2);
            server.send(chunk.join('\n') + '\n');
            sentLines += chunk.size();
        }
    });
    feed.start(10);

    // Each encoding says on which thread it runs, and a timer of the main thread counts its turns
    // while one runs: however loaded the machine, an encoding on the event loop would see none.
    const RelayServer::SnapshotSource encode = relay.snapshotSource();
    ASSERT_TRUE(encode);
    std::atomic<bool> encoding = false;
    std::atomic<int> encodings = 0;
    std::atomic<int> onMainThread = 0;
    relay.setSnapshotSource([&](QByteArray &snapshot, StreamBoundary &boundary, QString *error) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++onMainThread;
        encoding = true;
        const bool encoded = encode(snapshot, boundary, error);
        encoding = false;
        ++encodings;
        return encoded;
    });
    int turnsWhileEncoding = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (encoding)
            ++turnsWhileEncoding;
    });
    ticker.start(10);

    QByteArray answer;
    for (int request = 0; request < 10; ++request) {
        SCOPED_TRACE(request);
        std::future<QByteArray> asked
            = std::async(std::launch::async, requestSession, relay.serverPort());
        ASSERT_TRUE(waitFor(
            [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            vantrel::test::EventDeadlineMs));
        answer = asked.get();
        ASSERT_FALSE(snapshotOfAnswer(answer).isEmpty());
    }
    ticker.stop();
    EXPECT_EQ(encodings, 10);
    EXPECT_EQ(onMainThread, 0);
    EXPECT_GT(turnsWhileEncoding, 0) << "the event loop stood still while the snapshots were made";

    // Whatever arrived while the snapshots were encoded waited in the input and is decoded.
    EXPECT_TRUE(waitFor(
        [&] {
            const FieldSummary field = summarise(*live);
            return field.cars == expected.cars && field.laps == expected.laps;
        },
        vantrel::test::EventDeadlineMs));
    parse.stop();
    feed.stop();
    live->stopParsing();
    live->stopIntake();
    EXPECT_EQ(sentLines, during.size());

    HeadlessSessionEvents peerEvents;
    const auto peer = makeSession(peerEvents, u"peer"_s);
    QString error;
    ASSERT_TRUE(peer->loadSnapshotBytes(snapshotOfAnswer(answer), &error)) << error.toStdString();
    const FieldSummary loaded = summarise(*peer);
    EXPECT_EQ(loaded.cars, expected.cars);
    EXPECT_GT(loaded.laps, 0);
}

QByteArray announcement(const QByteArray &text)
{
    return "$A\xA6N\xA6"
           "1\xA6P1\xA6"
        + text + "\r\n";
}

// A race whose times are in milliseconds, read as the server's 0.1 ms, laps ten times too fast
// for its track: the program log says so, once; the same race in 0.1 ms says nothing.
TEST(FeedFaults, LapTimesImplausibleForTheTrackAreLoggedOnce)
{
    for (const int32_t unitsPerMs : {10, 1}) {
        SCOPED_TRACE(unitsPerMs);
        SimOptions options = SimOptions::demoRace();
        options.cars = 6;
        options.laps = 4;
        options.unitsPerMs = unitsPerMs;
        QStringList log;
        HeadlessSessionEvents events([&log](const QString &line) { log << line; });
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        LiveSession live(LiveSessionNames {u"Vantrel"_s, u"0.1"_s, u"laps"_s}, events, events);
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        live.setClock(pinnedNow);
        live.openDatabase(dir.filePath(u"laps.db"_s), false);
        live.input().append(GenerateSession(options).feed);
        live.decodeBuffered();
        const QStringList warned = log.filter(u"*** Lap times implausible"_s);
        ASSERT_EQ(warned.size(), unitsPerMs == 1 ? 1 : 0) << log.join(u'\n').toStdString();
        if (!warned.isEmpty()) {
            EXPECT_TRUE(warned.front().startsWith(
                u"*** Lap times implausible for Harrow Bay Circuit (2.400 mi)"_s))
                << warned.front().toStdString();
        }
    }
}

// The server drops the connection after half of a line and sends that line again in full on the
// next connection, as a timing server starts over with the line it was writing. The log and the
// decoder see every line once; the half line is neither logged nor decoded.
TEST(FeedFaults, ALineCutByADroppedConnectionIsTakenOnceFromTheNextConnection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FeedServer server;
    HeadlessSessionEvents events;
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(dir.path()));
    QStringList decoded;
    live.decoder().setHandler('A', [&decoded](const QByteArray &record) {
        decoded << QString::fromLatin1(record.mid(record.lastIndexOf('\xA6') + 1));
        return 5;
    });

    live.createInputThread(writeIntakeSettings(dir.path(), server.port()));
    live.inputThread()->start();
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));

    const QByteArray cut = announcement("third line");
    server.send(announcement("first line") + announcement("second line") + cut.left(9));
    ASSERT_TRUE(waitFor([&] { return server.sent() && live.input().size() > 0; }));
    live.decodeBuffered();
    server.dropClients();
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2 && server.connected(); }));
    server.send(cut + announcement("fourth line"));
    ASSERT_TRUE(waitFor([&] {
        live.decodeBuffered();
        return decoded.size() >= 4;
    }));
    live.stopIntake();

    EXPECT_EQ(decoded,
        (QStringList {u"first line"_s, u"second line"_s, u"third line"_s, u"fourth line"_s}));
    EXPECT_EQ(loggedFeedLines(dir.path()),
        (QByteArrayList {announcement("first line").chopped(2),
            announcement("second line").chopped(2), cut.chopped(2),
            announcement("fourth line").chopped(2)}));
}

// Rows of the SessionLog table as "number:lap", or an empty set when the file cannot be read;
// rows, when given, counts them with their repeats.
std::set<QString> storedLaps(
    const QString &database, bool *intact = nullptr, qsizetype *rows = nullptr)
{
    std::set<QString> laps;
    const QString connection = u"faults-"_s + database;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
        db.setDatabaseName(database);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"_s);
        if (db.open()) {
            QSqlQuery query(db);
            if (intact) {
                *intact = query.exec(u"PRAGMA integrity_check"_s) && query.next()
                    && query.value(0).toString() == u"ok"_s;
            }
            if (query.exec(u"SELECT \"Number\", \"Laps\" FROM \"SessionLog\""_s)) {
                while (query.next()) {
                    laps.insert(query.value(0).toString() + u':' + query.value(1).toString());
                    if (rows)
                        ++*rows;
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return laps;
}

class ClosingStation : public testing::TestWithParam<bool>
{
};

// Lines received but not yet decoded when the program closes reach the model and the session
// database: the intake stops, what it buffered is decoded (a batch of the parse worker in
// flight finished first), and only then does parsing end.
TEST_P(ClosingStation, DecodesWhatTheIntakeReceivedBeforeParsingEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile entries(QStringLiteral(VANTREL_ENTRY_LOG));
    ASSERT_TRUE(entries.open(QIODevice::ReadOnly));
    const QByteArray feed = entries.readAll();
    const qsizetype half = feed.indexOf("$H", feed.size() / 2);
    FeedServer server;
    HeadlessSessionEvents events;
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(dir.path()));
    ASSERT_TRUE(live.startProgramDatabase(dir.path(), false, pinnedNow()).opened);
    live.setOptions({.UseThread = GetParam()}, {});
    live.createInputThread(writeIntakeSettings(dir.path(), server.port()));
    live.inputThread()->start();
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));

    server.send(feed.left(half));
    ASSERT_TRUE(waitFor([&] { return live.input().size() == half; }));
    live.ProcessInputTimer(); // the worker may still hold this batch when closing begins
    server.send(feed.mid(half));
    ASSERT_TRUE(waitFor([&] {
        const QByteArray tail = feed.right(40);
        const QMutexLocker lock(&live.input().InputLock);
        return live.input().InputBuffer.endsWith(tail);
    }));

    live.finishInput();

    EXPECT_EQ(live.input().size(), 0);
    EXPECT_FALSE(live.inputThread()->isRunning());
    {
        const QMutexLocker lock(&live.input().InputLock);
        EXPECT_EQ(live.model().LiveCompetitors.length(), 3);
    }
    qsizetype rows = 0;
    storedLaps(dir.filePath(u"Test Event_24R.db"_s), nullptr, &rows);
    EXPECT_EQ(rows, feed.count("\n$C\xA6"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ClosingStation, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "ParseWorker" : "ParseTimer");
    });

// The car and lap of a completed-lap line ("number:lap"), empty for other lines.
QString lapOfLine(const QByteArray &line)
{
    const QByteArrayList fields = line.split('\xA6');
    if (fields.size() < 8 || fields.at(0) != "$C")
        return {};
    bool ok = false;
    const int lap = fields.at(7).toInt(&ok, 16);
    return ok ? QString::fromLatin1(fields.at(5)) + u':' + QString::number(lap) : QString();
}

struct Station
{
    std::unique_ptr<QProcess> process;
    QString archive;
    bool inUse = true;
};

Station startStation(const QString &folder, const QString &settings, bool worker)
{
    Station station;
    station.process = std::make_unique<QProcess>();
    QStringList arguments {folder, settings};
    if (worker)
        arguments << u"--worker"_s;
    station.process->start(QStringLiteral(VANTREL_FEED_STATION_EXE), arguments);
    QByteArray out;
    waitFor([&] {
        out += station.process->readAllStandardOutput();
        return out.contains("READY\n") || station.process->state() == QProcess::NotRunning;
    });
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("ARCHIVE "))
            station.archive = QString::fromLocal8Bit(line.mid(8));
        if (line.startsWith("INUSE "))
            station.inUse = line.mid(6) != "0";
    }
    return station;
}

// Sends the lines from next on in chunks of 25 every 50 ms, about 500 lines a second (a busy
// feed), until done holds; false when it did not within a minute.
bool streamUntil(FeedServer &server, const QByteArrayList &sent, qsizetype &next,
    const std::function<bool()> &done)
{
    QElapsedTimer pace;
    pace.start();
    return waitFor(
        [&] {
            if (next < sent.size() && pace.elapsed() >= 50) {
                pace.restart();
                QByteArray chunk;
                for (int i = 0; i < 25 && next < sent.size(); ++i)
                    chunk += sent.at(next++) + "\r\n";
                server.send(chunk);
            }
            return done();
        },
        vantrel::test::EventDeadlineMs);
}

class KilledStation : public testing::TestWithParam<bool>
{
};

// The workstation is killed while the race streams in. Its database opens intact with every
// row that was committed before the kill, and its log holds every line it received, in order,
// among them the line of every stored lap. Started again, it moves that database aside whole
// (nothing holds it any more) and takes the feed again, each lap once.
TEST_P(KilledStation, KeepsCommittedRowsAndEveryReceivedLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArrayList sent = demoRaceLines();
    FeedServer server;
    const QString settings = writeIntakeSettings(dir.path(), server.port());
    // The station starts in its own database and moves to the event's file as soon as the
    // session and its track are known: the laps are stored there.
    const QString database = dir.filePath(u"Harrow Bay Classic_R1.db"_s);

    Station first = startStation(dir.path(), settings, GetParam());
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));
    // The race goes out at about 500 lines a second, a busy feed; the kill comes once 40 laps
    // are stored, with most of the race still to come (or, on a slow machine, still to decode).
    std::set<QString> committed;
    qsizetype next = 0;
    const bool streamed = streamUntil(server, sent, next, [&] {
        committed = storedLaps(database);
        return committed.size() >= 40;
    });
    first.process->kill();
    ASSERT_TRUE(first.process->waitForFinished(10000));
    ASSERT_TRUE(streamed) << "no 40 laps stored after the whole race was sent";

    bool intact = false;
    qsizetype keptRows = 0;
    const std::set<QString> kept = storedLaps(database, &intact, &keptRows);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), committed.begin(), committed.end()));

    const QByteArrayList logged = loggedFeedLines(dir.path());
    ASSERT_LE(logged.size(), next);
    EXPECT_EQ(logged, sent.mid(0, logged.size())) << "the log is not the received feed in order";
    std::set<QString> loggedLaps;
    for (const QByteArray &line : logged)
        loggedLaps.insert(lapOfLine(line));
    for (const QString &lap : kept)
        EXPECT_TRUE(loggedLaps.count(lap)) << "stored lap without its line: " << lap.toStdString();

    Station second = startStation(dir.path(), settings, GetParam());
    EXPECT_FALSE(second.inUse);
    ASSERT_FALSE(second.archive.isEmpty());
    bool archiveIntact = false;
    storedLaps(second.archive, &archiveIntact);
    EXPECT_TRUE(archiveIntact);
    ASSERT_TRUE(waitFor([&] { return server.connections() == 2 && server.connected(); }));
    // The same session again from its start, as the server sends it on every connect: the
    // station goes back to the event's file, keeps its rows and stores each lap once.
    std::set<QString> raceLaps;
    for (const QByteArray &line : sent)
        raceLaps.insert(lapOfLine(line));
    raceLaps.erase(QString());
    server.send(sent.join("\r\n") + "\r\n");
    EXPECT_TRUE(waitFor([&] { return storedLaps(database) == raceLaps; }));
    qsizetype rows = 0;
    const std::set<QString> after = storedLaps(database, nullptr, &rows);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), kept.begin(), kept.end()));
    EXPECT_EQ(rows, qsizetype(raceLaps.size()));
    EXPECT_GT(rows, keptRows);
    second.process->kill();
    second.process->waitForFinished(10000);
}

// The feed lines of every session log under folder, each file's lines in order and the files in
// the order their first line was sent.
QByteArrayList loggedFeedLinesInSendOrder(const QString &folder, const QByteArrayList &sent)
{
    std::vector<std::pair<qsizetype, QByteArrayList>> files;
    for (const QString &name : sessionLogs(folder)) {
        const QByteArrayList lines = feedLinesOf(name);
        if (!lines.isEmpty())
            files.emplace_back(sent.indexOf(lines.first()), lines);
    }
    std::sort(
        files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArrayList all;
    for (const auto &file : files)
        all += file.second;
    return all;
}

// Killed in the middle of the second session of its feed, the workstation leaves both session
// files intact: the first with every lap of its session, the second with every lap committed
// before the kill. The raw logs hold every line it received, in order.
TEST(KilledStationInSecondSession, LeavesBothFilesIntactAndTheLogComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile entries(QStringLiteral(VANTREL_ENTRY_LOG));
    ASSERT_TRUE(entries.open(QIODevice::ReadOnly));
    QByteArrayList sent;
    for (QByteArray line : entries.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            sent << line;
    }
    const qsizetype firstSession = sent.size();
    std::set<QString> firstLaps;
    for (const QByteArray &line : std::as_const(sent))
        firstLaps.insert(lapOfLine(line));
    firstLaps.erase(QString());
    sent += demoRaceLines();
    FeedServer server;
    const QString settings = writeIntakeSettings(dir.path(), server.port());
    const QString firstFile = dir.filePath(u"Test Event_24R.db"_s);
    const QString secondFile = dir.filePath(u"Harrow Bay Classic_R1.db"_s);

    Station station = startStation(dir.path(), settings, false);
    ASSERT_TRUE(waitFor([&] { return server.connected(); }));
    server.send(sent.mid(0, firstSession).join("\r\n") + "\r\n");
    ASSERT_TRUE(waitFor([&] { return storedLaps(firstFile) == firstLaps; }));
    std::set<QString> committed;
    qsizetype next = firstSession;
    const bool streamed = streamUntil(server, sent, next, [&] {
        committed = storedLaps(secondFile);
        return committed.size() >= 20;
    });
    station.process->kill();
    ASSERT_TRUE(station.process->waitForFinished(10000));
    ASSERT_TRUE(streamed) << "no 20 laps of the second session stored";

    bool firstIntact = false;
    qsizetype firstRows = 0;
    EXPECT_EQ(storedLaps(firstFile, &firstIntact, &firstRows), firstLaps);
    EXPECT_TRUE(firstIntact);
    EXPECT_EQ(firstRows, qsizetype(firstLaps.size()));
    bool secondIntact = false;
    const std::set<QString> kept = storedLaps(secondFile, &secondIntact);
    EXPECT_TRUE(secondIntact);
    EXPECT_TRUE(std::includes(kept.begin(), kept.end(), committed.begin(), committed.end()));

    const QByteArrayList logged = loggedFeedLinesInSendOrder(dir.path(), sent);
    ASSERT_GT(logged.size(), firstSession);
    ASSERT_LE(logged.size(), next);
    EXPECT_EQ(logged, sent.mid(0, logged.size())) << "the logs are not the received feed in order";
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledStation, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "ParseWorker" : "ParseTimer");
    });

} // namespace
} // namespace vantrel
