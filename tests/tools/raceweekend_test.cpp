// The sessions of one event as the simulator generates them, through the program's own parse
// passes: practice and qualifying rank by best lap in every record that states a place, and the
// orders the program builds from those records hold each car once, in that order. Practice,
// qualifying and race fed one after another, live and as a replay, give three files, each with
// its own header, track and rows, and the replay's files equal the live ones.

#include "linepacing.h"
#include "racegenerator.h"
#include "replayer.h"
#include "sessioncompare.h"

#include "feed/inputprocessor.h"
#include "feed/inputthread.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "support/eventwait.h"
#include "support/feedserver.h"
#include "support/intakesettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

SimOptions eventSession(char type, uint64_t seed)
{
    SimOptions options;
    options.seed = seed;
    options.cars = 8;
    options.laps = 5;
    options.track = SimOptions::Track::Road;
    options.sessionType = type;
    options.sessionCode = QByteArray(1, type) + '1';
    return options;
}

bool writeFile(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

// The car numbers of the session's rows in the order of one column.
QStringList numbersBy(const QString &database, const QString &code, const QString &column)
{
    QStringList numbers;
    const QString name = u"weekend-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(u"SELECT \"Number\" FROM \"Session\" WHERE \"SessionCode\" = ? ORDER BY \""_s
                + column + u"\""_s);
            query.addBindValue(code);
            if (query.exec()) {
                while (query.next())
                    numbers << query.value(0).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return numbers;
}

struct OrderCase
{
    const char *name;
    char type;
    uint64_t seed;
};

class GeneratedSessionOrder : public testing::TestWithParam<OrderCase>
{
};

// The simulator's places and the replayed overall order agree, each car once: before, the
// qualifying records named best-lap places while the lap records named crossing places, and the
// program's order kept a car at both.
TEST_P(GeneratedSessionOrder, HoldsEachCarOnceInBestLapOrder)
{
    const OrderCase &c = GetParam();
    const GeneratedSession session = GenerateSession(eventSession(c.type, c.seed));
    std::vector<SimCar> cars = session.cars;
    std::sort(cars.begin(), cars.end(),
        [](const SimCar &a, const SimCar &b) { return a.finishRank < b.finishRank; });
    QStringList expected;
    for (const SimCar &car : cars)
        expected << QString::fromLatin1(car.number);
    ASSERT_EQ(std::set<QString>(expected.begin(), expected.end()).size(), cars.size());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(u"session.log"_s);
    ASSERT_TRUE(writeFile(log, session.feed));
    ReplayOptions options;
    options.logFile = log;
    options.outFolder = dir.filePath(u"out"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();

    EXPECT_EQ(summary.overallOrder, expected);
    if (c.type == 'Q') {
        EXPECT_EQ(numbersBy(summary.database, u"Q1"_s, u"QRank"_s), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, GeneratedSessionOrder,
    testing::Values(OrderCase {"Practice", 'P', 11}, OrderCase {"Qualifying", 'Q', 12},
        OrderCase {"QualifyingOtherSeed", 'Q', 5}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

// Practice, qualifying and race of one event, one after another on one feed.
QByteArray weekendLog()
{
    QByteArray log;
    int64_t start = SimOptions().startUnixSeconds - 6 * 3600;
    for (const auto &[type, seed] : {std::pair {'P', 11}, std::pair {'Q', 12}, std::pair {'R', 13}}) {
        SimOptions options = eventSession(type, uint64_t(seed));
        options.startUnixSeconds = start;
        start += 3 * 3600;
        log += GenerateSession(options).feed;
    }
    return log;
}

// Every value of one column of a table, each once, sorted.
QStringList distinctValues(const QString &database, const QString &table, const QString &column)
{
    QStringList values;
    const QString name = u"weekend-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(u"SELECT DISTINCT \""_s + column + u"\" FROM \""_s + table
                    + u"\" ORDER BY 1"_s)) {
                while (query.next())
                    values << query.value(0).toString();
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

// The session files of a folder by the session code in their header.
std::map<QString, QString> sessionFiles(const QString &folder)
{
    std::map<QString, QString> files;
    const QFileInfoList found
        = QDir(folder).entryInfoList({u"*.db"_s}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : found) {
        // The program's own database, where a live station starts: its sessions move to files
        // of their own.
        if (file.fileName() == u"vantrel.db"_s)
            continue;
        const QStringList codes
            = distinctValues(file.absoluteFilePath(), u"SessionInfo"_s, u"SessionCode"_s);
        for (const QString &code : codes)
            files[code] = file.absoluteFilePath();
    }
    return files;
}

// Each session's file holds its own header, track and rows, and nothing of the others. Each is
// named after the event and its code.
void expectOwnFiles(const std::map<QString, QString> &files)
{
    std::vector<QString> codes;
    for (const auto &[code, file] : files)
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<QString> {u"P1"_s, u"Q1"_s, u"R1"_s}));
    for (const auto &[code, file] : files) {
        const std::string which = code.toStdString();
        const QString name = QFileInfo(file).fileName();
        EXPECT_EQ(name, u"Harrow Bay Classic_"_s + code + u".db"_s);
        for (const QString &table : {u"SessionInfo"_s, u"SectionInfo"_s, u"Session"_s,
                 u"SessionLog"_s, u"LineCrossingLog"_s, u"SectionLog"_s}) {
            EXPECT_EQ(distinctValues(file, table, u"SessionCode"_s), QStringList {code})
                << which << " " << table.toStdString();
        }
        EXPECT_EQ(distinctValues(file, u"Session"_s, u"Number"_s).size(), 8) << which;
        EXPECT_GT(distinctValues(file, u"SectionInfo"_s, u"Name"_s).size(), 2) << which;
    }
}

// A replay of the weekend asks once at each new session and gives each session a file of its
// own: before, emptying the model left the code empty, the track definition made one up of the
// series and run name, and the real code then counted as a second new session.
TEST(RaceWeekend, ReplayGivesEachSessionItsOwnFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(u"weekend.log"_s);
    ASSERT_TRUE(writeFile(log, weekendLog()));
    ReplayOptions options;
    options.logFile = log;
    options.outFolder = dir.filePath(u"out"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    EXPECT_TRUE(summary.errors.isEmpty()) << summary.errors.join(u"; "_s).toStdString();
    EXPECT_EQ(summary.sessionsCleared, 2);
    expectOwnFiles(sessionFiles(options.outFolder));
    // Nothing is left in a file named after the log.
    EXPECT_EQ(QDir(options.outFolder).entryList({u"*.db"_s}, QDir::Files, QDir::Name),
        (QStringList {u"Harrow Bay Classic_P1.db"_s, u"Harrow Bay Classic_Q1.db"_s,
            u"Harrow Bay Classic_R1.db"_s, u"vantrel-replay_Weather.db"_s}));
}

// Each row of the file's header: code, event and track.
QStringList headerRows(const QString &database)
{
    QStringList rows;
    const QString name = u"weekend-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(u"SELECT SessionCode, EventName, TrackName FROM SessionInfo ORDER BY IDX"_s)) {
                while (query.next()) {
                    rows << query.value(0).toString() + u'|' + query.value(1).toString() + u'|'
                            + query.value(2).toString();
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// Two races of different events back to back on one feed, both under the code R1 (the demo race,
// then an oval): a replay gives each its own file, named after its own event, with one header
// row of its event and track and no row of the other race. Before, the second race's new run
// went on under the made-up code "new" in "Calder 500_new.db", with header rows of both tracks.
TEST(RaceWeekend, TwoEventsUnderOneCodeGiveAFileEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    SimOptions oval;
    oval.seed = 21;
    oval.cars = 8;
    oval.laps = 5;
    oval.track = SimOptions::Track::Oval;
    oval.sequentialNumbers = true;
    oval.startUnixSeconds += 3 * 3600;
    ASSERT_EQ(oval.sessionCode, "R1");
    const QString log = dir.filePath(u"twoevents.log"_s);
    ASSERT_TRUE(writeFile(log, demo.readAll() + GenerateSession(oval).feed));
    ReplayOptions options;
    options.logFile = log;
    options.outFolder = dir.filePath(u"out"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    EXPECT_TRUE(summary.errors.isEmpty()) << summary.errors.join(u"; "_s).toStdString();
    EXPECT_EQ(summary.sessionsCleared, 1);

    std::map<QString, QStringList> files;
    for (const QFileInfo &file :
        QDir(options.outFolder).entryInfoList({u"*.db"_s}, QDir::Files, QDir::Name)) {
        // The weather table's file of the replay, not a session's.
        if (file.fileName().endsWith(u"_Weather.db"_s))
            continue;
        // The program's own file, where the second race waited for its code: it keeps none of
        // its rows.
        const bool programFile = file.fileName() == u"vantrel-replay.db"_s;
        for (const QString &table : {u"SessionInfo"_s, u"SectionInfo"_s, u"Session"_s,
                 u"SessionLog"_s, u"LineCrossingLog"_s}) {
            EXPECT_EQ(distinctValues(file.absoluteFilePath(), table, u"SessionCode"_s),
                programFile ? QStringList() : QStringList {u"R1"_s})
                << file.fileName().toStdString() << " " << table.toStdString();
        }
        if (!programFile)
            files[file.fileName()] = headerRows(file.absoluteFilePath());
    }
    EXPECT_EQ(files,
        (std::map<QString, QStringList> {
            {u"Harrow Bay Classic_R1.db"_s, {u"R1|Harrow Bay Classic|Harrow Bay Circuit"_s}},
            {u"Calder 500_R1.db"_s, {u"R1|Calder 500|Calder Speedway"_s}}}));
    const QString second = QDir(options.outFolder).filePath(u"Calder 500_R1.db"_s);
    EXPECT_EQ(distinctValues(second, u"Session"_s, u"Number"_s).size(), 8);
}

// The weekend served to a station in folder on the live path (the intake thread and the parse
// timer) until it decoded as many records as the replay did; the station is gone on return, its
// logs closed. Served in blocks, each once the one before is decoded, so no backlog builds up;
// a block ends where it ends, mid-session or after a session's first records.
void serveLive(const QByteArray &feed, const QString &folder, int64_t records)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    test::FeedServer server;
    HeadlessSessionEvents events;
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(folder));
    live.setFeedClock(true);
    live.database().setDatabaseFolder(folder);
    // The program's own database, as at start: the first session moves to a file of its own.
    live.openDatabase(QDir(folder).filePath(u"vantrel.db"_s), false);
    QTimer parse;
    QObject::connect(&parse, &QTimer::timeout, [&live] { live.ProcessInputTimer(); });
    live.createInputThread(test::writeIntakeSettings(folder, server.port()));
    qsizetype taken = 0;
    QObject::connect(live.inputThread(), &TInputThread::lineReceived,
        [&taken](const QByteArray &) { ++taken; });
    parse.start(10);
    live.inputThread()->start();
    ASSERT_TRUE(test::waitFor([&] { return server.connected(); }));

    const std::vector<PacedLine> lines = PaceLog(feed, 10);
    size_t next = 0;
    constexpr qsizetype BlockBytes = 30000;
    const bool served = test::waitFor(
        [&] {
            if (next == lines.size())
                return true;
            if (taken < qsizetype(next) || live.input().size() >= BlockBytes)
                return false;
            QByteArray block;
            while (next < lines.size() && block.size() < BlockBytes)
                block += lines[next++].bytes;
            server.send(block);
            return false;
        },
        300000);
    ASSERT_TRUE(served);
    const bool decoded = test::waitFor(
        [&] {
            const QMutexLocker lock(&live.input().InputLock);
            return live.decoder().InCount >= records && live.input().size() <= 4
                && !live.processor().inputBusy().isSet();
        },
        120000);
    parse.stop();
    live.stopParsing();
    live.stopIntake();
    ASSERT_TRUE(decoded);
}

// The weekend served live gives the same files as the replay, row for row.
TEST(RaceWeekend, LiveGivesTheFilesTheReplayGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray feed = weekendLog();
    const QString log = dir.filePath(u"weekend.log"_s);
    ASSERT_TRUE(writeFile(log, feed));
    ReplayOptions options;
    options.logFile = log;
    options.outFolder = dir.filePath(u"replay"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();
    const std::map<QString, QString> replayed = sessionFiles(options.outFolder);

    const QString folder = dir.filePath(u"live"_s);
    serveLive(feed, folder, summary.recordsDecoded);
    if (HasFatalFailure())
        return;

    const std::map<QString, QString> files = sessionFiles(folder);
    expectOwnFiles(files);
    const QString start = QDir(folder).filePath(u"vantrel.db"_s);
    for (const QString &table : {u"Session"_s, u"SessionLog"_s, u"LineCrossingLog"_s})
        EXPECT_TRUE(distinctValues(start, table, u"SessionCode"_s).isEmpty()) << table.toStdString();
    for (const auto &[code, file] : files) {
        const auto other = replayed.find(code);
        ASSERT_NE(other, replayed.end()) << code.toStdString();
        const SessionComparison comparison = CompareSessionDatabases(file, other->second);
        EXPECT_TRUE(comparison.same())
            << code.toStdString() << ":\n" << comparison.differences.join(u'\n').toStdString();
    }
}

// Each raw log the live weekend wrote replays alone into its session's live file: before, the
// decoder found each new session only after the intake had written its run, track and entry
// records into the log of the session before, and the race's log replayed into a file without
// header, cars or sections.
TEST(RaceWeekend, EachRawLogReplaysIntoItsLiveFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray feed = weekendLog();
    const QString log = dir.filePath(u"weekend.log"_s);
    ASSERT_TRUE(writeFile(log, feed));
    ReplayOptions whole;
    whole.logFile = log;
    whole.outFolder = dir.filePath(u"replay"_s);
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(whole, summary, &error)) << error.toStdString();

    const QString folder = dir.filePath(u"live"_s);
    serveLive(feed, folder, summary.recordsDecoded);
    if (HasFatalFailure())
        return;
    const std::map<QString, QString> files = sessionFiles(folder);

    for (const QString &code : {u"P1"_s, u"Q1"_s, u"R1"_s}) {
        const std::string which = code.toStdString();
        const QFileInfoList logs = QDir(folder).entryInfoList(
            {u"Harrow Bay Classic(*)-*_("_s + code + u")_*.log"_s}, QDir::Files);
        ASSERT_EQ(logs.size(), 1) << which;
        ReplayOptions alone;
        alone.logFile = logs.front().absoluteFilePath();
        alone.outFolder = dir.filePath(u"alone-"_s + code);
        ReplaySummary replayed;
        ASSERT_TRUE(RunReplay(alone, replayed, &error)) << which << ": " << error.toStdString();
        EXPECT_EQ(replayed.sessionsCleared, 0) << which;
        const auto live = files.find(code);
        ASSERT_NE(live, files.end()) << which;
        const SessionComparison comparison
            = CompareSessionDatabases(replayed.database, live->second);
        EXPECT_TRUE(comparison.same()) << which << ":\n"
                                       << comparison.differences.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace vantrel
