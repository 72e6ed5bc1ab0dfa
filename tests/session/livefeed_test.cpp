// The live feed end to end: three threads at once (the intake, the parse worker, the main
// thread's display refresh), a server that drops the connection in the middle of a line, and a
// workstation killed in the middle of a session.

#include "feed/displayrefresh.h"
#include "feed/inputthread.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include "parserig.h"
#include "support/eventwait.h"
#include "support/feedserver.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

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

// The feed lines of every session log under folder, in order (markers and comments left out).
QByteArrayList loggedFeedLines(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {u"*.log"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QByteArrayList lines;
    for (const QString &name : std::as_const(files)) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (QByteArray line : file.readAll().split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.startsWith('$') && !isLogMarker(line))
                lines << line;
        }
    }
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
    EXPECT_TRUE(waitFor([&] { return summarise(*live) == expected; }, 60000));
    parse.stop();
    live->stopParsing();
    live->stopIntake();
    const FieldSummary field = summarise(*live);
    EXPECT_EQ(field.cars, expected.cars);
    EXPECT_EQ(field.laps, expected.laps);
    EXPECT_EQ(field.order, expected.order);
    EXPECT_GT(display.refreshes, 0);
}

QByteArray announcement(const QByteArray &text)
{
    return "$A\xA6N\xA6"
           "1\xA6P1\xA6"
        + text + "\r\n";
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

class KilledStation : public testing::TestWithParam<bool>
{
};

// The workstation is killed while the race streams in. Its database opens intact with every
// row that was committed before the kill, and its log holds every line it received, in order,
// among them the line of every stored lap. Started again, it moves that database aside whole
// (nothing holds it any more) and takes the feed again.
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
    QElapsedTimer pace;
    pace.start();
    const bool streamed = waitFor(
        [&] {
            if (next < sent.size() && pace.elapsed() >= 50) {
                pace.restart();
                QByteArray chunk;
                for (int i = 0; i < 25 && next < sent.size(); ++i)
                    chunk += sent.at(next++) + "\r\n";
                server.send(chunk);
            }
            committed = storedLaps(database);
            return committed.size() >= 40;
        },
        60000);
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
    // The same session again: the station goes back to the event's file and keeps its rows.
    server.send(sent.mid(0, 120).join("\r\n") + "\r\n");
    EXPECT_TRUE(waitFor([&] {
        qsizetype rows = 0;
        storedLaps(database, nullptr, &rows);
        return rows > keptRows;
    }));
    const std::set<QString> after = storedLaps(database);
    EXPECT_TRUE(std::includes(after.begin(), after.end(), kept.begin(), kept.end()));
    second.process->kill();
    second.process->waitForFinished(10000);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledStation, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "ParseWorker" : "ParseTimer");
    });

} // namespace
} // namespace vantrel
