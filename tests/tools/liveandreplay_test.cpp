// A session's raw log replayed rebuilds the database the program wrote live: the log served to
// the live path (the intake thread and the parse timer, on either parse driver) at full speed
// and paced, the same log and the station's own raw log through the replayer, and the log in
// passes of any size, give the same rows.
// The comparison leaves out only the clock columns (SessionClockColumns). The one difference the
// feed's rules require is not provoked here: a $P record with 100000 characters or more waiting
// behind it is dropped, so a log decoded in one pass must be shorter than that, and the live
// feed is served so that no backlog of that size builds up.

#include "linepacing.h"
#include "racegenerator.h"
#include "replayer.h"
#include "sessioncompare.h"

#include "analysis/pitstops/pitwindows.h"
#include "analysis/results/resultsrefresh.h"
#include "feed/inputprocessor.h"
#include "feed/inputthread.h"
#include "feed/sessionlog.h"
#include "model/replayview.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "support/eventwait.h"
#include "support/feedserver.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

enum class Race { Demo, Full, Small };

const char *raceName(Race race)
{
    switch (race) {
    case Race::Demo:
        return "DemoRace";
    case Race::Full:
        return "FullRace";
    case Race::Small:
        return "SmallRace";
    }
    return "";
}

// The small race has every record kind of the others ($O, $P, $G and $Y among them) and stays
// under the telemetry backlog limit, so it can also be decoded in one pass.
SimOptions smallRace()
{
    SimOptions options;
    options.cars = 8;
    options.laps = 4;
    return options;
}

int32_t unitsPerMs(Race race)
{
    return race == Race::Full ? SimOptions::fullRace().unitsPerMs : smallRace().unitsPerMs;
}

// The race's log, written once per run of the suite.
QString raceLog(Race race)
{
    static QTemporaryDir dir;
    static std::map<Race, QString> written;
    if (race == Race::Demo)
        return QStringLiteral(VANTREL_DEMO_RACE);
    if (const auto it = written.find(race); it != written.end())
        return it->second;
    const QString file = dir.filePath(QString::fromLatin1(raceName(race)) + u".log"_s);
    QFile out(file);
    const SimOptions options = race == Race::Full ? SimOptions::fullRace() : smallRace();
    if (!out.open(QIODevice::WriteOnly) || out.write(GenerateSession(options).feed) < 0)
        return {};
    written[race] = file;
    return file;
}

QByteArray readLog(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

struct Replayed
{
    QString database;
    int64_t records = 0; // accepted by the decoder
};

Replayed replay(const QString &log, const QString &outFolder, qsizetype passLines = -1)
{
    ReplayOptions options;
    options.logFile = log;
    options.outFolder = outFolder;
    options.passLines = passLines;
    ReplaySummary summary;
    QString error;
    EXPECT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    EXPECT_TRUE(summary.errors.isEmpty()) << summary.errors.join(u"; "_s).toStdString();
    return {summary.database, summary.recordsDecoded};
}

// The replay of a race at the replayer's own pass size, made once per run of the suite.
const Replayed &replayedRace(Race race)
{
    static QTemporaryDir dir;
    static std::map<Race, Replayed> replayed;
    if (const auto it = replayed.find(race); it == replayed.end())
        replayed[race] = replay(raceLog(race), dir.filePath(QString::fromLatin1(raceName(race))));
    return replayed[race];
}

// The differences, one a line; a database without rows to compare is one too.
QString differencesOf(const QString &a, const QString &b)
{
    const SessionComparison comparison = CompareSessionDatabases(a, b);
    if (comparison.rowsCompared < 100)
        return u"only "_s + QString::number(comparison.rowsCompared) + u" rows compared"_s;
    return comparison.differences.join(u'\n');
}

// A workstation on the live path: its own data folder and session database, the intake thread
// connected to the test's timing server, and a parse timer on this thread. The log runs faster
// than real time, so the station reads the feed's clock as one at the track reads a computer
// clock that runs with the feed.
class LiveStation
{
public:
    LiveStation(const QString &folder, quint16 port, bool worker)
    {
        m_live.setFolders(LiveSessionFolders::allIn(folder));
        m_live.setFeedClock(true);
        m_live.database().setDatabaseFolder(folder);
        m_live.openDatabase(QDir(folder).filePath(u"live.db"_s), false);
        m_live.setOptions({.UseThread = worker}, {});
        QObject::connect(&m_parse, &QTimer::timeout, [this] { m_live.ProcessInputTimer(); });
        m_live.createInputThread(test::writeIntakeSettings(folder, port));
        QObject::connect(m_live.inputThread(), &TInputThread::lineReceived,
            [this](const QByteArray &) { ++m_linesTaken; });
        m_parse.start(ParseIntervalMs);
        m_live.inputThread()->start();
    }
    ~LiveStation()
    {
        m_parse.stop();
        m_live.stopParsing();
        m_live.stopIntake();
    }

    // Lines the intake has put into the input buffer.
    qsizetype linesTaken() const { return m_linesTaken; }
    qsizetype buffered() { return m_live.input().size(); }

    // Every record decoded and the last pass finished.
    bool decoded(int64_t records)
    {
        const QMutexLocker lock(&m_live.input().InputLock);
        return m_live.decoder().InCount >= records && m_live.input().size() <= 4
            && !m_live.processor().inputBusy().isSet();
    }

    int64_t decodedCount()
    {
        const QMutexLocker lock(&m_live.input().InputLock);
        return m_live.decoder().InCount;
    }

    // The laps the session results grid shows each car with, by car number, as the display
    // refresh works them out.
    std::map<QString, int> gridLaps()
    {
        const QMutexLocker lock(&m_live.input().InputLock);
        ApplyViewSwitch(m_live.model());
        ResultsRefreshInput input;
        input.Codes = {u"Nr"_s, u"Laps"_s};
        const ResultsRefresh refresh = RefreshSessionResults(m_live.model(), input);
        std::map<QString, int> laps;
        for (int32_t row = 0; row < refresh.Cells.rowCount(); ++row) {
            const QString number = refresh.Cells.at(row, 0).Text;
            if (!number.isEmpty())
                laps[number] = refresh.Cells.at(row, 1).Text.toInt();
        }
        return laps;
    }

    QString database() const { return m_live.sessionDatabaseFile(); }
    QString rawLog() { return m_live.sessionLog()->SessionLogFileName(); }

private:
    // Shorter than the program's 125 ms: the same passes, a faster test.
    static constexpr int ParseIntervalMs = 10;

    HeadlessSessionEvents m_events;
    LiveSession m_live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, m_events, m_events};
    QTimer m_parse;
    qsizetype m_linesTaken = 0;
};

struct LiveCase
{
    Race race;
    bool worker;
    double speed; // 0: as fast as the station takes the lines
};

void PrintTo(const LiveCase &c, std::ostream *out)
{
    *out << raceName(c.race) << (c.worker ? " on the parse worker" : " on the parse timer")
         << " at speed " << c.speed;
}

void PrintTo(Race race, std::ostream *out)
{
    *out << raceName(race);
}

class LiveAndReplayed : public testing::TestWithParam<LiveCase>
{
};

// Lines go out in blocks of about BlockBytes, each once the station has taken the one before
// into its buffer and decoded all but a block: the buffer never holds the backlog at which
// telemetry is dropped.
constexpr qsizetype BlockBytes = 30000;

// Serves lines to the station as the server's clock releases them at speed (0: as fast as the
// station takes them), calling each between blocks; taken counts the lines the station had
// taken before. False when the serving stalled.
bool serveLines(test::FeedServer &server, LiveStation &station,
    const std::vector<PacedLine> &lines, double speed, qsizetype taken = 0,
    const std::function<void()> &each = {})
{
    QElapsedTimer clock;
    clock.start();
    size_t next = 0;
    return test::waitWhileMoving(
        [&] {
            if (each)
                each();
            if (next == lines.size())
                return true;
            if (station.linesTaken() < taken + qsizetype(next)
                || station.buffered() >= BlockBytes)
                return false;
            QByteArray block;
            while (next < lines.size() && block.size() < BlockBytes
                && (speed == 0 || lines[next].ms <= clock.elapsed() * speed))
                block += lines[next++].bytes;
            if (!block.isEmpty())
                server.send(block);
            return false;
        },
        [&] { return std::pair(next, station.linesTaken()); });
}

TEST_P(LiveAndReplayed, GiveTheSameRows)
{
    const LiveCase c = GetParam();
    const QString log = raceLog(c.race);
    ASSERT_FALSE(log.isEmpty());
    const Replayed &replayed = replayedRace(c.race);
    ASSERT_GT(replayed.records, 0);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FeedServer server;
    LiveStation station(dir.path(), server.port(), c.worker);
    ASSERT_TRUE(test::waitFor([&] { return server.connected(); }));

    const std::vector<PacedLine> lines = PaceLog(readLog(log), unitsPerMs(c.race));
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(serveLines(server, station, lines, c.speed));
    ASSERT_TRUE(test::waitWhileMoving([&] { return station.decoded(replayed.records); },
        [&] { return station.decodedCount(); }));

    const QString differences = differencesOf(station.database(), replayed.database);
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();

    // The station's own raw log, its markers among the lines, rebuilds the same rows.
    const QString rawLog = station.rawLog();
    ASSERT_TRUE(QFile::exists(rawLog)) << rawLog.toStdString();
    const Replayed raw = replay(rawLog, dir.filePath(u"raw"_s));
    const QString rawDifferences = differencesOf(station.database(), raw.database);
    EXPECT_TRUE(rawDifferences.isEmpty()) << rawDifferences.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FullSpeed, LiveAndReplayed,
    testing::Values(LiveCase {Race::Demo, false, 0}, LiveCase {Race::Demo, true, 0},
        LiveCase {Race::Full, false, 0}, LiveCase {Race::Full, true, 0},
        LiveCase {Race::Small, false, 0}, LiveCase {Race::Small, true, 0}),
    [](const testing::TestParamInfo<LiveCase> &info) {
        return std::string(raceName(info.param.race))
            + (info.param.worker ? "ParseWorker" : "ParseTimer");
    });

// The small race at 100 times real time: about five seconds, lines in small bursts as the
// server's clock releases them.
INSTANTIATE_TEST_SUITE_P(Paced, LiveAndReplayed,
    testing::Values(LiveCase {Race::Small, false, 100}, LiveCase {Race::Small, true, 100}),
    [](const testing::TestParamInfo<LiveCase> &info) {
        return std::string(raceName(info.param.race))
            + (info.param.worker ? "ParseWorker" : "ParseTimer");
    });

// The demo race decoded in passes into a program started on folder; with pitWindows the pit
// windows' refresh runs between passes, as the display timer runs it beside the feed. The file
// that holds the session.
QString decodeWithWindows(const QString &folder, bool pitWindows)
{
    EXPECT_TRUE(QDir().mkpath(folder));
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    live.setFolders(LiveSessionFolders::allIn(folder));
    EXPECT_TRUE(live.startProgramDatabase(folder, false, QDateTime::currentDateTime()).opened);
    const QList<QByteArray> lines = readLog(raceLog(Race::Demo)).split('\n');
    PitWindowsTable table;
    for (qsizetype from = 0; from < lines.size(); from += 500) {
        for (const QByteArray &line : lines.mid(from, 500))
            live.input().append(line + '\n');
        live.decodeBuffered();
        if (!pitWindows)
            continue;
        const QMutexLocker lock(&live.input().InputLock);
        ApplyViewSwitch(live.model());
        UpdatePitStops(live.model(), table, {}, {}, {});
    }
    const QString file = live.sessionDatabaseFile();
    live.closeDatabases();
    return file;
}

// The non-zero values of one column of a table, as "value" texts in row order.
QStringList valuesOf(const QString &file, const QString &table, const QString &column)
{
    QStringList values;
    const QString name = u"values-"_s + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(u"SELECT \""_s + column + u"\" FROM \""_s + table
                + u"\" WHERE \""_s + column + u"\" <> 0 ORDER BY rowid"_s);
            while (query.next())
                values << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// No stored value hangs on a window: the race decoded while the pit windows refresh between
// passes gives the rows of the race decoded with no window at all, the next stop laps
// (GreenFlagStops) among them, which are worked out for every car either way.
TEST(StoredValues, DoNotDependOnThePitWindowsBeingOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bare = decodeWithWindows(dir.filePath(u"bare"_s), false);
    const QString windowed = decodeWithWindows(dir.filePath(u"windowed"_s), true);
    EXPECT_FALSE(valuesOf(bare, u"SessionLog"_s, u"GreenFlagStops"_s).isEmpty());
    const QString differences = differencesOf(windowed, bare);
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();
}

class ReplayPasses : public testing::TestWithParam<Race>
{
};

// The rows do not depend on how many lines each pass decodes.
TEST_P(ReplayPasses, AnyPassSizeGivesTheSameRows)
{
    const Race race = GetParam();
    const Replayed &reference = replayedRace(race);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The full race's 200,000 records a pass each would take a minute of commits: it runs in
    // the largest passes only; the smaller races in every size.
    std::vector<qsizetype> sizes {1000};
    if (race != Race::Full)
        sizes.insert(sizes.end(), {1, 10});
    if (race == Race::Small)
        sizes.push_back(0); // the whole log in one pass
    for (const qsizetype lines : sizes) {
        const Replayed run
            = replay(raceLog(race), dir.filePath(u"passes-"_s + QString::number(lines)), lines);
        EXPECT_EQ(run.records, reference.records) << lines << " lines per pass";
        const QString differences = differencesOf(run.database, reference.database);
        EXPECT_TRUE(differences.isEmpty()) << lines << " lines per pass:\n"
                                           << differences.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Races, ReplayPasses, testing::Values(Race::Demo, Race::Full, Race::Small),
    [](const testing::TestParamInfo<Race> &info) { return std::string(raceName(info.param)); });

class ReplayedPassages : public testing::TestWithParam<Race>
{
};

// One passage of a car through a section is one SectionLog row, whichever of the crossings and
// the feed's section times filed it first; the car that crosses the line at elapsed time 0 is
// no exception.
TEST_P(ReplayedPassages, AreEachStoredOnce)
{
    const Replayed &replayed = replayedRace(GetParam());
    ASSERT_GT(replayed.records, 0);
    QStringList twice;
    qint64 rows = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"passages"_s);
        db.setDatabaseName(replayed.database);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM \"SectionLog\""_s) && query.next());
        rows = query.value(0).toLongLong();
        ASSERT_TRUE(query.exec(u"SELECT \"Number\", \"Section\", \"ElapsedTime\", "
                               "group_concat(\"Lap\") FROM \"SectionLog\" GROUP BY 1, 2, 3 "
                               "HAVING COUNT(*) > 1"_s));
        while (query.next()) {
            twice << u"%1|%2|%3|%4"_s.arg(query.value(0).toString(), query.value(1).toString(),
                query.value(2).toString(), query.value(3).toString());
        }
    }
    QSqlDatabase::removeDatabase(u"passages"_s);
    EXPECT_GT(rows, 100);
    EXPECT_EQ(twice.join(u"; "_s).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Races, ReplayedPassages, testing::Values(Race::Demo, Race::Full),
    [](const testing::TestParamInfo<Race> &info) { return std::string(raceName(info.param)); });

// The first lines of a log, whole.
QByteArray firstLines(const QByteArray &log, qsizetype count)
{
    qsizetype end = 0;
    for (qsizetype n = 0; n < count && end < log.size(); ++n)
        end = log.indexOf('\n', end) + 1;
    return log.left(end);
}

// A timing server sends the whole session again when a workstation connects to it: after a
// restart of the server, a dropped connection or a restart of the program. The feed starts over
// after the first lines of the demo race (none: after the finish).
struct Restart
{
    const char *name;
    qsizetype linesBefore; // -1: the whole race
};

void PrintTo(const Restart &restart, std::ostream *out)
{
    *out << restart.name;
}

QByteArray sentBeforeRestart(const Restart &restart)
{
    const QByteArray race = readLog(raceLog(Race::Demo));
    return restart.linesBefore < 0 ? race : firstLines(race, restart.linesBefore);
}

class SessionSentAgain : public testing::TestWithParam<Restart>
{
};

// What the session holds already, sent again, changes nothing stored: the race sent again after
// its first lines gives the file of the race sent once, every column of every table.
TEST_P(SessionSentAgain, GivesTheFileOfTheSessionSentOnce)
{
    const Replayed &once = replayedRace(Race::Demo);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(u"restarted.log"_s);
    QFile out(log);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_GT(out.write(sentBeforeRestart(GetParam()) + readLog(raceLog(Race::Demo))), 0);
    out.close();

    const Replayed restarted = replay(log, dir.filePath(u"replayed"_s));
    const QString differences = differencesOf(once.database, restarted.database);
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();
}

// The program's intake reconnects to a timing server that starts over; while the race is sent
// again the session results grid never goes back to a lap older than one it showed.
TEST_P(SessionSentAgain, OnAReconnectGivesTheUninterruptedFileAndTheGridNeverGoesBack)
{
    const Replayed &once = replayedRace(Race::Demo);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FeedServer server;
    LiveStation station(dir.path(), server.port(), false);
    ASSERT_TRUE(test::waitFor([&] { return server.connected(); }));

    std::map<QString, int> shown;
    QStringList wentBack;
    const auto watchGrid = [&] {
        for (const auto &[number, laps] : station.gridLaps()) {
            int &most = shown[number];
            if (laps < most)
                wentBack << number + u": "_s + QString::number(most) + u" -> "_s
                        + QString::number(laps);
            most = std::max(most, laps);
        }
    };

    const std::vector<PacedLine> before
        = PaceLog(sentBeforeRestart(GetParam()), unitsPerMs(Race::Demo));
    ASSERT_TRUE(serveLines(server, station, before, 0, 0, watchGrid));
    ASSERT_TRUE(test::waitWhileMoving(
        [&] { return station.linesTaken() >= qsizetype(before.size()) && station.decoded(0); },
        [&] { return station.decodedCount(); }));
    const int64_t decodedBefore = station.decodedCount();
    watchGrid();

    server.dropClients();
    ASSERT_TRUE(test::waitFor([&] { return server.connections() == 2 && server.connected(); }));
    const std::vector<PacedLine> race
        = PaceLog(readLog(raceLog(Race::Demo)), unitsPerMs(Race::Demo));
    ASSERT_TRUE(serveLines(server, station, race, 0, qsizetype(before.size()), watchGrid));
    ASSERT_TRUE(test::waitWhileMoving(
        [&] { return station.decoded(decodedBefore + once.records); },
        [&] { return station.decodedCount(); }));
    watchGrid();

    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(wentBack.join(u"; "_s).toStdString(), "");
    const QString differences = differencesOf(station.database(), once.database);
    EXPECT_TRUE(differences.isEmpty()) << differences.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Moments, SessionSentAgain,
    testing::Values(Restart {"BeforeTheStart", 50}, Restart {"InMidRace", 2600},
        Restart {"AfterTheFinish", -1}),
    [](const testing::TestParamInfo<Restart> &info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel
