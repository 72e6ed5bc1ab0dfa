#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

const QString LogName = u"two_sessions.log"_s;

QString logPath()
{
    // The log the feed suite decodes with its stand-in handlers.
    return QStringLiteral(VANTREL_REPLAY_LOG_DIR) + u'/' + LogName;
}

struct ReplayRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ReplayRun replay(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VANTREL_REPLAY_EXE), arguments);
    ReplayRun run;
    if (!process.waitForFinished(vantrel::test::ProcessDeadlineMs))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    // The peak memory differs from run to run; it is reported, and the rest is compared.
    const qsizetype memory = run.out.indexOf(u"Peak memory: "_s);
    if (memory >= 0)
        run.out.remove(memory, run.out.indexOf(u'\n', memory) + 1 - memory);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the decoder makes of the log's stand-in records. The $E records enter cars 7, 12 and 3 by
// number alone; the $C records carry no laps-led field and change nothing; the $L record finds
// car 12 but names no timing line of the track. The second $R record brings the session Q2,
// which clears the first session and its cars. The $H line is too short to be a record: read,
// not decoded.
QString expectedSummary(const QString &log, const QString &database)
{
    return u"Log: "_s + log
        + u"\n"
          "Records read: 16\n"
          "Records by kind: $A 2, $C 3, $E 3, $F 3, $H 1, $L 1, $R 2, $V 1\n"
          "Records decoded: 15\n"
          "Not decoded yet: -\n"
          "Sessions cleared: 1\n"
          "Sessions closed: 0\n"
          "Cars: 1\n"
          "Laps: 0\n"
          "Overall order: -\n"
          "Database: "_s
        + database + u'\n';
}

TEST(Replayer, DecodesALogIntoADatabaseAndSummarises)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString folder = out.filePath(u"db"_s);
    const ReplayRun run = replay({logPath(), u"--out"_s, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The first session, which names no track, stays in the file named after the log; the
    // summary names the file of the last session, whose field it counts.
    const QString database = QDir(folder).filePath(u"Spring Race_Q2.db"_s);
    EXPECT_EQ(run.out.toStdString(), expectedSummary(logPath(), database).toStdString());
    // The output folder holds the sessions' files and the weather readings' file, and nothing
    // the replay only passed through between its sessions.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
        (QStringList {
            u"Spring Race_Q2.db"_s, u"two_sessions.db"_s, u"vantrel-replay_Weather.db"_s}));
}

TEST(Replayer, ReadsTheLogOutOfAZipArchive)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString archive = out.filePath(u"day.zip"_s);
    {
        QFile log(logPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        static QByteArray bytes;
        bytes = log.readAll();
        int code = 0;
        zip_t *zip
            = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(zip, nullptr);
        zip_source_t *readme = zip_source_buffer(zip, "notes", 5, 0);
        zip_file_add(zip, "readme.md", readme, ZIP_FL_ENC_UTF_8);
        zip_source_t *source
            = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(zip, "logs/two_sessions.log", source, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    const ReplayRun run = replay({archive, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.toStdString(),
        expectedSummary(
            archive + u" (logs/two_sessions.log)"_s, out.filePath(u"Spring Race_Q2.db"_s))
            .toStdString());
    EXPECT_TRUE(QFile::exists(out.filePath(u"day.db"_s)));
}

// A track, three cars over three laps of crossings and completed laps: the crossings and the
// section passages reach the database and the laps give the overall order.
TEST(Replayer, DecodesTrackCrossingsAndLapsEndToEnd)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = QStringLiteral(VANTREL_CROSSING_LOG);
    const ReplayRun run = replay({log, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString database = out.filePath(u"Test Event_24R.db"_s);
    EXPECT_EQ(run.out,
        u"Log: "_s + log
            + u"\n"
              "Records read: 52\n"
              "Records by kind: $C 9, $H 11, $L 30, $R 1, $T 1\n"
              "Records decoded: 52\n"
              "Not decoded yet: -\n"
              "Sessions cleared: 0\n"
              "Sessions closed: 0\n"
              "Cars: 3\n"
              "Laps: 9\n"
              "Overall order: 1, 3, 2\n"
              "Database: "_s
            + database + u'\n');

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"replayed"_s);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery count(db);
        ASSERT_TRUE(count.exec(u"SELECT COUNT(*) FROM \"LineCrossingLog\""_s) && count.next());
        EXPECT_EQ(count.value(0).toInt(), 30);
        // Three sections a lap of three laps, less the passage each car ends at its first
        // crossing of the start line, which had no start and so no time.
        ASSERT_TRUE(count.exec(u"SELECT COUNT(*) FROM \"SectionLog\""_s) && count.next());
        EXPECT_EQ(count.value(0).toInt(), 18);
    }
    QSqlDatabase::removeDatabase(u"replayed"_s);
}

// The entry list comes first: its cars get their drivers (one name in the feed's 8-bit code page)
// and classes, so the laps that follow write their Session and SessionLog rows and every crossing
// carries its driver.
TEST(Replayer, EntriesGiveCompetitorsDriversAndLapRows)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = QStringLiteral(VANTREL_ENTRY_LOG);
    const ReplayRun run = replay({log, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString database = out.filePath(u"Test Event_24R.db"_s);
    EXPECT_EQ(run.out,
        u"Log: "_s + log
            + u"\n"
              "Records read: 58\n"
              "Records by kind: $C 12, $E 3, $H 11, $L 30, $R 1, $T 1\n"
              "Records decoded: 58\n"
              "Not decoded yet: -\n"
              "Sessions cleared: 0\n"
              "Sessions closed: 0\n"
              "Cars: 3\n"
              "Laps: 9\n"
              "Overall order: 1, 3, 2\n"
              "Database: "_s
            + database + u'\n');

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"entered"_s);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"SELECT \"SessionCode\", \"Number\", \"TransponderID\", "
                               "\"FirstName\", \"LastName\", \"FullName\", \"ShortName\", "
                               "\"StartPosition\", \"Class\", \"Chassis\", \"TeamName\" "
                               "FROM \"Competitors\" ORDER BY \"Number\""_s));
        QStringList competitors;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < 11; ++i)
                values << (query.isNull(i) ? u"null"_s : query.value(i).toString());
            competitors << values.join(u'|');
        }
        EXPECT_EQ(competitors,
            (QStringList {u"24R|1|101|Ann|Arbor|Ann Arbor|Arbor|1|IC|null|null"_s,
                u"24R|2|102|Jos\u00e9|P\u00e9rez|Jos\u00e9 P\u00e9rez|P\u00e9rez|2|IC|D-D-C-F|"
                u"Equipo P\u00e9rez"_s,
                u"24R|3|103|Cy|Crane|Cy Crane|Crane|3|GT|null|null"_s}));

        // One Session row per car and one SessionLog row per lap, lap 0 included.
        ASSERT_TRUE(query.exec(u"SELECT \"Number\", \"Class\", \"Laps\" FROM \"Session\" "
                               "ORDER BY \"Number\""_s));
        QStringList sessionRows;
        while (query.next())
            sessionRows << query.value(0).toString() + u'|' + query.value(1).toString() + u'|'
                    + query.value(2).toString();
        EXPECT_EQ(sessionRows, (QStringList {u"1|IC|3"_s, u"2|IC|3"_s, u"3|GT|3"_s}));
        ASSERT_TRUE(query.exec(u"SELECT \"Number\", \"Laps\", \"Driver\" FROM \"SessionLog\" "
                               "ORDER BY \"Number\", \"Laps\""_s));
        QStringList laps;
        while (query.next())
            laps << query.value(0).toString() + u':' + query.value(1).toString() + u':'
                    + query.value(2).toString();
        QStringList expectedLaps;
        for (const QString &car :
            {u"1:%1:Ann Arbor"_s, u"2:%1:Jos\u00e9 P\u00e9rez"_s, u"3:%1:Cy Crane"_s}) {
            for (int lap = 0; lap <= 3; ++lap)
                expectedLaps << car.arg(lap);
        }
        EXPECT_EQ(laps, expectedLaps);

        // The crossings carry the driver from the first one on.
        ASSERT_TRUE(query.exec(u"SELECT \"Number\", \"Driver\", COUNT(*) FROM "
                               "\"LineCrossingLog\" GROUP BY \"Number\", \"Driver\" "
                               "ORDER BY \"Number\""_s));
        QStringList crossings;
        while (query.next())
            crossings << query.value(0).toString() + u':' + query.value(1).toString() + u':'
                    + query.value(2).toString();
        EXPECT_EQ(crossings,
            (QStringList {
                u"1:Ann Arbor:10"_s, u"2:Jos\u00e9 P\u00e9rez:10"_s, u"3:Cy Crane:10"_s}));
    }
    QSqlDatabase::removeDatabase(u"entered"_s);
}

// Section times of two cars: each passage gives one SectionLog row, a repeated record updates
// its row, and records marked "R" or without a time give none. The records bring their cars.
TEST(Replayer, DecodesSectionTimesIntoSectionLogRows)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = QStringLiteral(VANTREL_SECTION_LOG);
    const ReplayRun run = replay({log, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString database = out.filePath(u"two_cars.db"_s);
    EXPECT_EQ(run.out,
        u"Log: "_s + log
            + u"\n"
              "Records read: 10\n"
              "Records by kind: $S 8, $T 1, $V 1\n"
              "Records decoded: 10\n"
              "Not decoded yet: -\n"
              "Sessions cleared: 0\n"
              "Sessions closed: 0\n"
              "Cars: 2\n"
              "Laps: 0\n"
              "Overall order: -\n"
              "Database: "_s
            + database + u'\n');

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"sections"_s);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery rows(db);
        ASSERT_TRUE(rows.exec(u"SELECT \"Number\", \"TransponderID\", \"Section\", \"Lap\", "
                              "\"SectionTime\", \"TOD\" FROM \"SectionLog\" ORDER BY \"IDX\""_s));
        QStringList seen;
        while (rows.next()) {
            QStringList row;
            for (int c = 0; c < 6; ++c)
                row << rows.value(c).toString();
            seen << row.join(u' ');
        }
        EXPECT_EQ(seen,
            QStringList({u"1 101 S1 0 30000 36060000"_s, u"2 102 S1 0 31000 36061000"_s,
                u"1 101 S2 0 30000 36090000"_s, u"1 101 S3 0 31000 36121000"_s,
                u"2 102 XX 0 32768 36122000"_s}));
    }
    QSqlDatabase::removeDatabase(u"sections"_s);
}

// A race that runs green, yellow for 60 s and green again: the run's SessionInfo row and one
// FlagTimes row per flag period, with durations in seconds and the accumulators in time units of
// 0.1 ms (the default).
TEST(Replayer, KeepsTheSessionClockAndFlagPeriodsEndToEnd)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = QStringLiteral(VANTREL_FLAG_LOG);
    const ReplayRun run = replay({log, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString database = out.filePath(u"green_yellow_green.db"_s);
    EXPECT_EQ(run.out,
        u"Log: "_s + log
            + u"\n"
              "Records read: 13\n"
              "Records by kind: $F 6, $H 6, $R 1\n"
              "Records decoded: 13\n"
              "Not decoded yet: -\n"
              "Sessions cleared: 0\n"
              "Sessions closed: 0\n"
              "Cars: 0\n"
              "Laps: 0\n"
              "Overall order: -\n"
              "Database: "_s
            + database + u'\n');

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"flags"_s);
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"SELECT \"SessionCode\", \"EventName\", \"EventShortName\", "
                               "\"RunName\", \"RunType\", \"StartDateTime\" FROM \"SessionInfo\""_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), u"R1"_s);
        EXPECT_EQ(query.value(1).toString(), u"Corvo 500"_s);
        EXPECT_EQ(query.value(2).toString(), u"C500"_s);
        EXPECT_EQ(query.value(3).toString(), u"Race"_s);
        EXPECT_EQ(query.value(4).toString(), u"R"_s);
        // 2024-07-13 16:00:00 as days since 1899-12-30.
        EXPECT_DOUBLE_EQ(query.value(5).toDouble(), 45486.0 + 16.0 / 24.0);
        EXPECT_FALSE(query.next());

        struct FlagRow
        {
            QString status;
            double duration;
            int greenTime;
            int yellowTime;
            int greenLaps;
            int numYellows;
            double averageSpeed;
        };
        const std::vector<FlagRow> expected = {
            {u"G"_s, 60, 0, 0, 1, 0, 151.2},
            {u"Y"_s, 30, 1000000, 0, 1, 1, 140.3},
            {u"G"_s, 40, 1000000, 600000, 2, 1, 141.7},
        };
        ASSERT_TRUE(query.exec(u"SELECT \"TrackStatus\", \"Duration\", \"GreenTime\", "
                               "\"YellowTime\", \"GreenLaps\", \"NumYellows\", "
                               "\"AverageSpeed\", \"Leader\" FROM \"FlagTimes\" ORDER BY \"IDX\""_s));
        for (const FlagRow &row : expected) {
            ASSERT_TRUE(query.next()) << row.status.toStdString();
            EXPECT_EQ(query.value(0).toString(), row.status);
            EXPECT_DOUBLE_EQ(query.value(1).toDouble(), row.duration) << row.status.toStdString();
            EXPECT_EQ(query.value(2).toInt(), row.greenTime);
            EXPECT_EQ(query.value(3).toInt(), row.yellowTime);
            EXPECT_EQ(query.value(4).toInt(), row.greenLaps);
            EXPECT_EQ(query.value(5).toInt(), row.numYellows);
            EXPECT_DOUBLE_EQ(query.value(6).toDouble(), row.averageSpeed);
            EXPECT_EQ(query.value(7).toString(), u"7"_s);
        }
        EXPECT_FALSE(query.next());
    }
    QSqlDatabase::removeDatabase(u"flags"_s);
}

// Two replays of one log hold the same rows whatever their time stamps and whatever order the
// rows were written in; a value changed in one is named by table, row and column with both
// values, a row one lacks by its place, and the files then differ.
TEST(Replayer, ComparesTwoSessionDatabasesRowByRow)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = QStringLiteral(VANTREL_CROSSING_LOG);
    ASSERT_EQ(replay({log, u"--out"_s, out.filePath(u"a"_s)}).exitCode, 0);
    ASSERT_EQ(
        replay({log, u"--out"_s, out.filePath(u"b"_s), u"--pass-lines"_s, u"1"_s}).exitCode, 0);
    const QString first = out.filePath(u"a/Test Event_24R.db"_s);
    const QString second = out.filePath(u"b/Test Event_24R.db"_s);
    const auto change = [&second](const QStringList &statements) {
        bool done = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"changed"_s);
            db.setDatabaseName(second);
            done = db.open();
            QSqlQuery query(db);
            for (const QString &statement : statements)
                done = done && query.exec(statement);
        }
        QSqlDatabase::removeDatabase(u"changed"_s);
        return done;
    };
    // The write's own clock is left out of the comparison, and so is the order of the rows: the
    // first crossing written again at the end, with a serial number of its own.
    const QString crossingColumns = u"\"SessionCode\", \"Number\", \"TransponderID\", "
                                    "\"TimeLine\", \"Source\", \"ElapsedTime\", \"TOD\", "
                                    "\"TrackStatus\", \"CrossingStatus\", \"Driver\", \"Lap\", "
                                    "\"LeaderLap\", \"GapOnTrack\", \"PriorCar\", \"TimeToLine\", "
                                    "\"OT_Event\", \"OT_Remain\", \"QTimeToLine\""_s;
    ASSERT_TRUE(change({u"UPDATE \"LineCrossingLog\" SET \"TimeStamp\" = 1"_s,
        u"INSERT INTO \"LineCrossingLog\" ("_s + crossingColumns + u") SELECT "_s + crossingColumns
            + u" FROM \"LineCrossingLog\" WHERE \"IDX\" = 1"_s,
        u"DELETE FROM \"LineCrossingLog\" WHERE \"IDX\" = 1"_s}));
    const ReplayRun same = replay({u"--compare"_s, first, second});
    EXPECT_EQ(same.exitCode, 0) << same.out.toStdString();
    EXPECT_TRUE(same.out.startsWith(u"Same rows: "_s)) << same.out.toStdString();

    // A crossing changed (the third of the first file, the second of the other now), a section
    // row gone in the middle.
    ASSERT_TRUE(change({u"UPDATE \"LineCrossingLog\" SET \"Lap\" = 99, \"PriorCar\" = NULL "
                        "WHERE \"IDX\" = 3"_s,
        u"DELETE FROM \"SectionLog\" WHERE \"IDX\" = 5"_s}));
    const ReplayRun changed = replay({u"--compare"_s, first, second});
    EXPECT_EQ(changed.exitCode, 1);
    EXPECT_EQ(changed.out.toStdString(),
        "LineCrossingLog row 3: Lap 1 | 99, PriorCar '2' | NULL\n"
        "SectionLog: 18 rows against 17\n"
        "SectionLog row 5 only in the first\n");

    EXPECT_EQ(replay({u"--compare"_s, first}).exitCode, 2);
}

TEST(Replayer, RefusesAMissingLogAndMissingArguments)
{
    QTemporaryDir out;
    const ReplayRun missing = replay({out.filePath(u"none.log"_s), u"--out"_s, out.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u"Unable to open file:"_s)) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    EXPECT_EQ(replay({logPath()}).exitCode, 2);
}

} // namespace
