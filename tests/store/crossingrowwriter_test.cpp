/*
 * Writes line crossings into a temporary session database and reads them back through table
 * cursors. The first group of tests feeds the row writer directly and covers column widths,
 * repeated crossings, transactions and a database that is absent, replaced or lacks its table. The
 * second replays a recorded race log through the decoder, whose handlers fill the session model
 * and write lap, section and crossing rows on the same connection. Its single test then compares
 * the tables with the model, using times that can be followed from one crossing to the next.
 */
#include "store/crossingrowwriter.h"

#include "common/dbtools.h"
#include "feed/completedlap.h"
#include "feed/linecrossing.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/databasetransaction.h"
#include "model/sectionlog.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// No two fields hold the same value, so a value written to the wrong column shows up in the
// comparison.
LineCrossingLogRow sampleRow()
{
    LineCrossingLogRow row;
    row.SessionCode = u"24R"_s;
    row.Number = u"12"_s;
    row.TransponderID = 4711;
    row.Driver = u"Ann Lee"_s;
    row.TimeLine = u"SF"_s;
    row.Source = u"A"_s;
    row.ElapsedTime = 3601234;
    row.TOD = 5000000000; // beyond 32 bits
    row.TrackStatus = u"Y"_s;
    row.CrossingStatus = u"P"_s;
    row.Lap = 14;
    row.LeaderLap = 15;
    row.OT_Event = 3;
    row.OT_Remain = 150;
    row.GapOnTrack = 1200;
    row.PriorCar = u"7"_s;
    row.TimeToLine = 45000;
    row.QTimeToLine = 135000;
    row.TimeStamp = 45000.5;
    return row;
}

class CrossingRowWriterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // No database is opened here; each test opens its own, because some check what the writer
        // does before there is one.
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
    }

    // Opens a new cursor for each count, so the answer comes from the database that is open at
    // that moment.
    qint64 rowCount() { return m_db.openTable(u"LineCrossingLog"_s).recordCount(); }

    // Declared ahead of the database, so the folder is removed only after the database object is
    // gone. The writer comes last, as it is built on the database.
    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    CrossingRowWriter m_writer {m_db};
};

TEST_F(CrossingRowWriterTest, RowIsWrittenColumnByColumn)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    ASSERT_TRUE(m_writer.appendLineCrossingRow(sampleRow()));

    TableCursor table = m_db.openTable(u"LineCrossingLog"_s);
    ASSERT_EQ(table.recordCount(), 1);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"SessionCode"_s).toString(), u"24R"_s);
    EXPECT_EQ(table.value(u"Number"_s).toString(), u"12"_s);
    EXPECT_EQ(table.value(u"TransponderID"_s).toInt(), 4711);
    EXPECT_EQ(table.value(u"Driver"_s).toString(), u"Ann Lee"_s);
    EXPECT_EQ(table.value(u"TimeLine"_s).toString(), u"SF"_s);
    EXPECT_EQ(table.value(u"Source"_s).toString(), u"A"_s);
    EXPECT_EQ(table.value(u"ElapsedTime"_s).toInt(), 3601234);
    // Read as 64 bits, since toInt() could not return this value.
    EXPECT_EQ(table.value(u"TOD"_s).toLongLong(), 5000000000);
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"Y"_s);
    EXPECT_EQ(table.value(u"CrossingStatus"_s).toString(), u"P"_s);
    EXPECT_EQ(table.value(u"Lap"_s).toInt(), 14);
    EXPECT_EQ(table.value(u"LeaderLap"_s).toInt(), 15);
    EXPECT_EQ(table.value(u"OT_Event"_s).toInt(), 3);
    EXPECT_EQ(table.value(u"OT_Remain"_s).toInt(), 150);
    EXPECT_EQ(table.value(u"GapOnTrack"_s).toInt(), 1200);
    EXPECT_EQ(table.value(u"PriorCar"_s).toString(), u"7"_s);
    EXPECT_EQ(table.value(u"TimeToLine"_s).toInt(), 45000);
    EXPECT_EQ(table.value(u"QTimeToLine"_s).toInt(), 135000);
    EXPECT_DOUBLE_EQ(table.value(u"TimeStamp"_s).toDouble(), 45000.5);
}

TEST_F(CrossingRowWriterTest, TextsAreCutToTheirColumns)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    LineCrossingLogRow row = sampleRow();
    row.Number = u"12345"_s;
    row.TimeLine = u"SFTRAP1"_s;
    row.Driver = QString(60, u'x');
    row.TrackStatus = u"GREEN"_s;
    // The emoji takes two UTF-16 units, so the text is five units long and the column holds four.
    // A plain cut would keep the first half of the pair, so the whole character is dropped and 123
    // remains.
    row.PriorCar = u"123\U0001F600"_s; // never half of a surrogate pair
    m_writer.appendLineCrossingRow(row);

    TableCursor table = m_db.openTable(u"LineCrossingLog"_s);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"Number"_s).toString(), u"1234"_s);
    EXPECT_EQ(table.value(u"TimeLine"_s).toString(), u"SFTRAP"_s);
    EXPECT_EQ(table.value(u"Driver"_s).toString(), QString(50, u'x'));
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"G"_s);
    EXPECT_EQ(table.value(u"PriorCar"_s).toString(), u"123"_s);
}

TEST_F(CrossingRowWriterTest, NothingIsWrittenWithoutSessionDatabase)
{
    // Having no open database is an ordinary state, answered with false. An open database without
    // the table is an error and throws, as MissingTableFailsTheRow shows.
    EXPECT_FALSE(m_writer.appendLineCrossingRow(sampleRow()));
}

TEST_F(CrossingRowWriterTest, WritingGoesOnAfterTheDatabaseIsReopened)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    ASSERT_TRUE(m_writer.appendLineCrossingRow(sampleRow()));
    // The writer was built once and has already written to Race.db. It must now use the connection
    // of the new database, not anything kept from the old one.
    OpenSessionDatabase(m_db, u"Next.db"_s, true);
    ASSERT_TRUE(m_writer.appendLineCrossingRow(sampleRow()));
    LineCrossingLogRow later = sampleRow();
    // The elapsed time is part of what identifies a crossing, so changing it makes this a second
    // row and not a rewrite of the first.
    later.ElapsedTime += 60000;
    later.TOD += 60000;
    ASSERT_TRUE(m_writer.appendLineCrossingRow(later));
    EXPECT_EQ(rowCount(), 2);
    // The same crossing received again (the race sent again after a restart) keeps its row.
    ASSERT_TRUE(m_writer.appendLineCrossingRow(later));
    EXPECT_EQ(rowCount(), 2);
    // Opened with false, Race.db keeps its contents: the one row written before the switch,
    // untouched by the writes to Next.db.
    OpenSessionDatabase(m_db, u"Race.db"_s, false);
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(CrossingRowWriterTest, RowsJoinTheOpenTransaction)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    {
        // The rows have to go through the connection that holds the transaction; written elsewhere
        // they would survive the rollback.
        DatabaseTransaction pass(m_db.connection());
        m_writer.appendLineCrossingRow(sampleRow());
        m_writer.appendLineCrossingRow(sampleRow());
        pass.rollback();
    }
    EXPECT_EQ(rowCount(), 0);
    {
        DatabaseTransaction pass(m_db.connection());
        // The same crossing was written and rolled back above, so this write must insert it anew.
        // A writer that merely remembered having seen it would leave the table empty.
        m_writer.appendLineCrossingRow(sampleRow());
        pass.commit();
    }
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(CrossingRowWriterTest, MissingTableFailsTheRow)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    QSqlQuery drop(m_db.connection());
    ASSERT_TRUE(drop.exec(u"DROP TABLE LineCrossingLog"_s));
    EXPECT_THROW(m_writer.appendLineCrossingRow(sampleRow()), DatabaseError);
    // The free function is called directly as well, to show that it reports the failure by itself
    // and not only through the writer.
    EXPECT_THROW(AppendLineCrossingRow(m_db.connection(), sampleRow()), DatabaseError);
}

// A crossing that arrives again (same car, line and elapsed time, as the columns
// hold them) rewrites its row; another elapsed time, line or car is a row of its
// own.
TEST_F(CrossingRowWriterTest, TheSameCrossingWrittenAgainUpdatesItsRow)
{
    using Written = CrossingRowWriter::Written;
    // No database has been opened yet, and this call tells that apart from a row appended or
    // updated.
    EXPECT_EQ(m_writer.writeLineCrossingRow(sampleRow()), Written::NoTable);
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    LineCrossingLogRow row = sampleRow();
    row.TimeLine = u"SFTRAP1"_s; // found again as the column holds it
    EXPECT_EQ(m_writer.writeLineCrossingRow(row), Written::Appended);
    // Neither of these two fields is part of what identifies the crossing, so the write finds the
    // existing row and changes it.
    row.TimeToLine = 47000;
    row.Driver = u"Bo Ek"_s;
    EXPECT_EQ(m_writer.writeLineCrossingRow(row), Written::Updated);
    ASSERT_EQ(rowCount(), 1);
    TableCursor table = m_db.openTable(u"LineCrossingLog"_s);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"TimeToLine"_s).toInt(), 47000);
    EXPECT_EQ(table.value(u"Driver"_s).toString(), u"Bo Ek"_s);

    LineCrossingLogRow later = row;
    // A single unit is enough to make it another crossing; the elapsed time is compared exactly.
    later.ElapsedTime += 1;
    LineCrossingLogRow otherLine = row;
    otherLine.TimeLine = u"T1"_s;
    LineCrossingLogRow otherCar = row;
    otherCar.Number = u"7"_s;
    for (const LineCrossingLogRow &other : {later, otherLine, otherCar})
        EXPECT_EQ(m_writer.writeLineCrossingRow(other), Written::Appended);
    // The first row and one for each of the three variants.
    EXPECT_EQ(rowCount(), 4);

    // Inside a parse pass the row joins its transaction.
    {
        DatabaseTransaction pass(m_db.connection());
        // The sample row has SF as its line where the stored rows have SFTRAP or T1, so it is a
        // new crossing and would be the fifth row if it were not rolled back.
        m_writer.writeLineCrossingRow(sampleRow());
        pass.rollback();
    }
    EXPECT_EQ(rowCount(), 4);
}

QByteArray field(const QByteArray &record, int number)
{
    // Fields are counted from 1, the record's own tag included. value() returns an empty array for
    // a number past the end, so a short record gives an empty text instead of an out-of-range
    // access.
    return record.split(TTimeGear::FieldSeparator).value(number - 1);
}

// A hand-written race log ($R, $T, then $L and $C records of three cars over
// three laps) decoded into a session database the way the parse loop does it:
// the record handlers registered with the decoder, the store's row writers on
// the decoding thread's connection, one transaction per pass.
class CrossingPipelineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Race.db"_s, true);

        m_gear.Settings.load(IniFile());
        // Set after the settings are loaded, so that loading cannot put another value in its
        // place; the expected times below are in milliseconds.
        m_gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
        // Collects what the decoder reports, so that the test can demand an empty log.
        m_gear.setProgramLog([this](const QString &line) { m_log << line; });
        // Stand-ins for the run record (the run type) and the heartbeat (the
        // session clock and the track status), which are not under test here.
        m_gear.setHandler('R', [this](const QByteArray &record) {
            m_model.LiveSessionInfo.RunType = QString::fromLatin1(field(record, 8));
            return 0;
        });
        m_gear.setHandler('H', [this](const QByteArray &record) {
            m_model.LiveSessionInfo.TrackStatus = QString::fromLatin1(field(record, 5));
            // The clock field is hexadecimal milliseconds: EA60 is 60000, which gives 60.0
            // seconds. Text that is not a hexadecimal number converts to 0.
            m_model.LiveSessionInfo.ElapsedSeconds
                = field(record, 7).toLongLong(nullptr, 16) / 1000.0;
            return 0;
        });

        registerTrackHandlers(m_gear, {});
        CompletedLapHooks lapHooks;
        lapHooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        // A plain pointer to a member of the fixture, while the crossing writer below is handed
        // over as a shared pointer.
        lapHooks.rows = &m_lapRows;
        registerCompletedLapHandler(m_gear, lapHooks);
        LineCrossingHooks crossingHooks;
        crossingHooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        crossingHooks.rows = m_crossingRows;
        crossingHooks.sections.appendSectionLogRow
            = [this](const SectionLogRow &row) { AppendSectionLogRow(m_db.connection(), row); };
        // The connection is fetched whenever the hook is called, not stored when it is registered.
        // Section rows, crossing rows and the transaction in replay() thereby use the same one.
        crossingHooks.sessionConnection = [this] { return m_db.connection(); };
        registerLineCrossing(m_gear, std::move(crossingHooks));
    }

    void replay(const QString &logName)
    {
        // The log lives with the feed suite's data.
        QFile log(QDir::cleanPath(
            QStringLiteral(VANTREL_TEST_DATA_DIR) + u"/../../feed/data/linecrossing/"_s + logName));
        // A failed ASSERT leaves only this function; the test that called it goes on and fails
        // again at its own checks.
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << qPrintable(log.fileName());
        QByteArray buffer = log.readAll();
        // One transaction spans the whole log, and the rows are committed after its last record.
        DatabaseTransaction pass(m_db.connection());
        // ProcessRecord() takes the record it handled off the front of the buffer, which is what
        // brings the loop to its end. Four bytes or fewer are left unread as too short for a
        // record.
        while (buffer.size() > 4)
            m_results.push_back(m_gear.ProcessRecord(buffer));
        pass.commit();
    }

    TCompetitorInfo &car(const QString &number)
    {
        const int32_t index = FindOrAddCompetitor(m_model, number, -1, false, -1, -1, false, {});
        EXPECT_GE(index, 0);
        return m_model.LiveCompetitors[index];
    }

    QTemporaryDir m_dir;
    // The model and the database come before the decoder and the writers, which are built on
    // references to them.
    SessionDatabase m_db {u"vantrel"_s};
    SessionModel m_model;
    TTimeGear m_gear {m_model};
    LapRowWriter m_lapRows {m_db};
    std::shared_ptr<CrossingRowWriter> m_crossingRows = std::make_shared<CrossingRowWriter>(m_db);
    std::vector<RecordResult> m_results;
    QStringList m_log;
};

TEST_F(CrossingPipelineTest, ThreeCarsOverThreeLaps)
{
    replay(u"three_cars.log"_s);
    EXPECT_TRUE(m_log.isEmpty()) << qPrintable(m_log.join(u'\n'));
    // Checked ahead of the tables: a rejected record would otherwise show up only as a missing row
    // further down.
    EXPECT_EQ(std::count(
                  m_results.begin(), m_results.end(), RecordResult {RecordResult::Kind::Rejected}),
        0);
    // Three cars with one start crossing and three laps of three lines each: 3 x (1 + 9) = 30.
    EXPECT_EQ(std::count_if(m_results.begin(), m_results.end(),
                  [](const RecordResult &r) { return r.kind == RecordResult::Kind::Crossing; }),
        30);

    // One row per crossing: the start and three laps of three lines, three cars.
    TableCursor crossings = m_db.openTable(u"LineCrossingLog"_s);
    EXPECT_EQ(crossings.recordCount(), 30);
    // The gap is the time since the previous car crossed the same line: car 2 at 62300 follows car
    // 1 at 61000, so 1300. The time to the line counts from the car's own last start line
    // crossing: car 2 reaches T2 at 104000, and 104000 - 62300 = 41700. On the start line itself
    // it is 0.
    struct RowCase
    {
        QString number;
        QString line;
        int elapsed;
        int lap;
        int leaderLap;
        int gap;
        QString priorCar;
        int timeToLine;
    };
    const RowCase expected[] = {
        {u"1"_s, u"SF"_s, 1000, 1, 1, 1000, u""_s, 0}, // first crossing of the line
        {u"1"_s, u"SF"_s, 61000, 1, 1, 59000, u"3"_s, 0}, // car 3 crossed it last, at the start
        {u"2"_s, u"SF"_s, 62300, 1, 2, 1300, u"1"_s, 0}, // the leader is on lap 2 now
        {u"3"_s, u"T1"_s, 83500, 2, 2, 500, u"2"_s, 20000},
        {u"2"_s, u"T2"_s, 104000, 2, 2, 3000, u"1"_s, 41700},
        {u"3"_s, u"T2"_s, 103600, 2, 2, 0, u""_s, 40100}, // arrived after car 2's
        {u"2"_s, u"SF"_s, 184000, 4, 4, 500, u"3"_s, 0},
    };
    for (const RowCase &c : expected) {
        SCOPED_TRACE(qPrintable(c.number + u' ' + c.line + u' ' + QString::number(c.elapsed)));
        // The three columns together identify one crossing. If it is missing the test stops here,
        // since the checks below would read some other row.
        ASSERT_TRUE(
            crossings.locate(u"Number;TimeLine;ElapsedTime"_s, {c.number, c.line, c.elapsed}));
        EXPECT_EQ(crossings.value(u"SessionCode"_s).toString(), u"24R"_s);
        EXPECT_EQ(crossings.value(u"TrackStatus"_s).toString(), u"G"_s);
        EXPECT_EQ(crossings.value(u"CrossingStatus"_s).toString(), u"T"_s);
        EXPECT_EQ(crossings.value(u"Lap"_s).toInt(), c.lap);
        EXPECT_EQ(crossings.value(u"LeaderLap"_s).toInt(), c.leaderLap);
        EXPECT_EQ(crossings.value(u"GapOnTrack"_s).toInt(), c.gap);
        EXPECT_EQ(crossings.value(u"PriorCar"_s).toString(), c.priorCar);
        EXPECT_EQ(crossings.value(u"TimeToLine"_s).toInt(), c.timeToLine);
    }

    // Section times: three sections a lap, from one line to the next; the passage each car
    // ends at its first crossing of the start line had no start, so no time and no row.
    TableCursor sections = m_db.openTable(u"SectionLog"_s);
    EXPECT_EQ(sections.recordCount(), 24);
    ASSERT_TRUE(sections.locate(u"Number;Section;Lap"_s, {u"3"_s, u"S2"_s, 2}));
    EXPECT_EQ(sections.value(u"SectionTime"_s).toInt(), 20100); // 83500 -> 103600
    ASSERT_TRUE(sections.locate(u"Number;Section;Lap"_s, {u"2"_s, u"S2"_s, 2}));
    EXPECT_EQ(sections.value(u"SectionTime"_s).toInt(), 21000); // 83000 -> 104000
    ASSERT_TRUE(sections.locate(u"Number;Section;Lap"_s, {u"3"_s, u"S3"_s, 3}));
    EXPECT_EQ(sections.value(u"SectionTime"_s).toInt(), 20100); // 163400 -> 183500
    const int32_t s2 = FindSectionIndex(m_model, u"S2"_s);
    // The model has to agree with the table: the same 20100 that was read from SectionLog for car
    // 3, section S2, lap 2. The lap list is indexed by lap number.
    EXPECT_EQ(car(u"3"_s).LapList[2].SectionTimes[s2].SectionTime, 20100);

    // Running order at the flag: the leader, then car 3 ahead of car 2.
    const QStringList order = {u"1"_s, u"3"_s, u"2"_s};
    // Positions count from 1, so three cars need four entries, and entry 0 is not looked at.
    ASSERT_EQ(m_model.RunningOrderScoreboard.length(), 4);
    for (int p = 1; p <= 3; ++p) {
        const TCompetitorInfo &placed
            = m_model.LiveCompetitors[m_model.RunningOrderScoreboard[p].CompetitorIndex];
        // Car 3 finishes at 183500 and car 2 at 184000, which puts car 3 second although it was
        // behind car 2 at the end of lap 1.
        EXPECT_EQ(placed.Number, order[p - 1]);
        EXPECT_EQ(placed.RunningPosition, p);
        EXPECT_EQ(placed.Laps, 3);
    }

    // The one pass: car 3 past car 2 on lap 2, in S2 (which ends at T2).
    int passes = 0;
    int timesPassed = 0;
    // Adding up over every car and lap shows that no further pass was counted anywhere; the checks
    // after the loop then place the one that was. Car 3 is 500 behind car 2 at T1 (83500 against
    // 83000) and 400 ahead at T2 (103600 against 104000).
    for (const TCompetitorInfo &c : m_model.LiveCompetitors) {
        for (const TLapTimes &lap : c.LapList) {
            passes += lap.Passes;
            timesPassed += lap.TimesPassed;
        }
    }
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(timesPassed, 1);
    EXPECT_EQ(car(u"3"_s).LapList[2].Passes, 1);
    EXPECT_EQ(car(u"2"_s).LapList[2].TimesPassed, 1);
    EXPECT_EQ(car(u"3"_s).LapList[2].SectionTimes[s2].Passes, 1);
    EXPECT_EQ(car(u"2"_s).LapList[2].SectionTimes[s2].TimesPassed, 1);
    const int32_t t2 = FindOrAddTimeLine(m_model, u"T2"_s, false);
    QStringList atT2;
    for (const TCrossingInfo &x : m_model.LineCrossingList[t2].Crossings)
        atT2 << x.Number + u'@' + QString::number(x.ElapsedTime);
    // Each lap brings three crossings of T2, so entries 3 to 5 are lap 2. They are ordered by
    // elapsed time, not by arrival: car 3's crossing was received after car 2's and is still
    // placed before it.
    EXPECT_EQ(atT2.mid(3, 3), (QStringList {u"1@101000"_s, u"3@103600"_s, u"2@104000"_s}));
}

} // namespace
} // namespace vantrel
