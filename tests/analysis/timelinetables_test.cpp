/*
 * Exercises the tables behind the time line monitors and the functions that filter, align, caption
 * and style their rows. Crossings are appended to the model, SelectTimeLine ties a monitor to the
 * table of a line, and RefreshTimeLineMonitors turns new crossings into rows, taking section times
 * from an SQLite section log. Tables are shared between monitors of the same line, while each
 * monitor keeps its own LastIndex and section name. A line has to be selected before the refresh,
 * as the table is reached through the monitor.
 */
#include "analysis/timelineaudit/timelinetables.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A track with the lines SF and PI, the sections S1 and L1 ending at SF, and a private
// section log.
class TimeLineTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // TimeLines and LineCrossingList are filled in step, so one index means the same line in
        // both. The cross helper relies on this.
        for (const QString &name : {u"SF"_s, u"PI"_s}) {
            TTimeLine line;
            line.Name = name;
            model.TrackData.TimeLines.append(line);
            TLineCrossings crossings;
            crossings.TimeLine = name;
            model.LineCrossingList.append(crossings);
        }
        for (const QString &name : {u"S1"_s, u"L1"_s}) {
            TSectionData section;
            section.Name = name;
            section.EndLine = u"SF"_s;
            model.TrackData.SectionList.append(section);
        }
        // 36000000 ms is 10:00:00. The offset of 500 ms is kept small and separate so that a row's
        // time of day shows whether it was added.
        model.LiveSessionInfo.StartTime = 36000000;
        model.LiveSessionInfo.TODOffset = 500;
        // The connection name is unique to each fixture object, because Qt keeps connections in
        // one process-wide registry and adding a name again replaces the earlier connection.
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(u":memory:"_s);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(u"CREATE TABLE SectionLog (IDX INTEGER PRIMARY KEY, Number TEXT, "
                           "Section TEXT, Lap INTEGER, SectionTime INTEGER)"_s));
    }
    void TearDown() override
    {
        // The order matters: removeDatabase expects no remaining handle to the connection, so the
        // member is closed and then overwritten with an empty handle first.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // The line is an index, 0 for SF and 1 for PI. Elapsed times are in milliseconds and should be
    // passed in rising order, as crossings are appended without sorting.
    void cross(int line, const QString &car, int64_t elapsed, const QString &status = u"G"_s,
        int32_t lap = 1)
    {
        TCrossingInfo c;
        c.Number = car;
        c.ElapsedTime = elapsed;
        c.TrackStatus = status;
        c.Lap = lap;
        c.TimeLine = model.TrackData.TimeLines[line].Name;
        model.LineCrossingList[line].Crossings.append(c);
    }
    // IDX is left out of the insert, so SQLite numbers the rows itself. A failed assertion here
    // leaves only this helper, not the calling test.
    void sectionLog(const QString &car, const QString &section, int32_t lap, int32_t time)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(u"INSERT INTO SectionLog (Number, Section, Lap, SectionTime) "
                              "VALUES (?, ?, ?, ?)"_s));
        q.addBindValue(car);
        q.addBindValue(section);
        q.addBindValue(lap);
        q.addBindValue(time);
        ASSERT_TRUE(q.exec());
    }
    // The result has one flag per monitor, in the order passed in.
    std::vector<bool> refresh(std::vector<TimeLineMonitorState *> monitors)
    {
        return RefreshTimeLineMonitors(model, db, monitors);
    }
    static std::vector<QString> cars(const TimeLineMonitorState &m)
    {
        std::vector<QString> out;
        for (const TimeLineRow &row : m.Table->rows())
            out.push_back(row.Car);
        return out;
    }

    SessionModel model;
    TimeLineTables tables;
    const QString m_name = QUuid::createUuid().toString();
    QSqlDatabase db;
};

TEST_F(TimeLineTablesTest, DeltaIsMeasuredFromThePreviousCrossingEvenAnUnlistedOne)
{
    cross(0, u"7"_s, 60000);
    cross(0, u"12"_s, 61500);
    cross(0, u"7"_s, 62000);
    cross(0, u"3"_s, 62800, u"U"_s); // no row, but the next Delta counts from it
    cross(0, u"9"_s, 63000);
    TimeLineMonitorState m;
    SelectTimeLine(model, tables, m, u"SF"_s);
    EXPECT_EQ(refresh({&m}), std::vector<bool> {true});
    ASSERT_EQ(m.Table->rows().size(), 4U);
    const std::vector<std::optional<int64_t>> deltas
        = {std::nullopt, int64_t(1500), int64_t(500), int64_t(200)};
    for (size_t i = 0; i < deltas.size(); ++i)
        EXPECT_EQ(m.Table->rows()[i].Delta, deltas[i]) << i;
    EXPECT_EQ(cars(m), (std::vector<QString> {u"7"_s, u"12"_s, u"7"_s, u"9"_s}));
    // LastIndex counts crossings, not rows: five crossings end at index 4, although only four rows
    // were entered.
    EXPECT_EQ(m.LastIndex, 4);
}

TEST_F(TimeLineTablesTest, RowsCarTimeOfDaySectionTimeAndCrossingFields)
{
    sectionLog(u"7"_s, u"S1"_s, 3, 31234);
    sectionLog(u"7"_s, u"L1"_s, 3, 99999); // the section of a new table is the "S" one
    cross(0, u"7"_s, 60000, u"Y"_s, 3);
    cross(0, u"12"_s, 61500, u"G"_s, 3); // no section-log row
    TimeLineMonitorState m;
    SelectTimeLine(model, tables, m, u"SF"_s);
    EXPECT_EQ(m.SectionName, u"S1"_s);
    refresh({&m});
    ASSERT_EQ(m.Table->rows().size(), 2U);
    const TimeLineRow &a = m.Table->rows()[0];
    // Time of day is elapsed time plus session start plus offset: 36060500 ms, or 10:01:00.500.
    EXPECT_EQ(a.TOD, 60000 + 36000000 + 500);
    EXPECT_EQ(a.ElapsedTime, 60000);
    EXPECT_EQ(a.SectionTime, 31234);
    EXPECT_EQ(a.Lap, 3);
    EXPECT_EQ(a.Line, u"SF"_s);
    EXPECT_EQ(a.Flag, u"Y"_s);
    // A crossing with no matching log entry still gets its row; only the section time stays unset.
    EXPECT_EQ(m.Table->rows()[1].SectionTime, std::nullopt);
}

TEST_F(TimeLineTablesTest, RefreshEntersOnlyNewCrossings)
{
    cross(0, u"7"_s, 60000);
    cross(0, u"12"_s, 61500);
    TimeLineMonitorState m;
    SelectTimeLine(model, tables, m, u"SF"_s);
    refresh({&m});
    // Nothing was crossed in between, so this second refresh must not enter the two crossings
    // again.
    refresh({&m});
    EXPECT_EQ(m.Table->rows().size(), 2U);
    cross(0, u"5"_s, 64000);
    refresh({&m});
    EXPECT_EQ(cars(m), (std::vector<QString> {u"7"_s, u"12"_s, u"5"_s}));
    EXPECT_EQ(m.LastIndex, 2);
}

TEST_F(TimeLineTablesTest, TwoMonitorsOfOneLineShareItsRows)
{
    cross(0, u"7"_s, 60000);
    TimeLineMonitorState a;
    TimeLineMonitorState b;
    TimeLineMonitorState pit;
    SelectTimeLine(model, tables, a, u"SF"_s);
    refresh({&a});
    SelectTimeLine(model, tables, b, u"SF"_s); // the table exists: kept, not emptied
    SelectTimeLine(model, tables, pit, u"PI"_s);
    cross(0, u"12"_s, 61500);
    cross(1, u"4"_s, 70000);
    // Monitors a and b both meet car 12's crossing in this one refresh. Both report a change, but
    // the shared table receives the row once.
    EXPECT_EQ(refresh({&a, &b, &pit}), (std::vector<bool> {true, true, true}));
    EXPECT_EQ(a.Table, b.Table);
    EXPECT_EQ(cars(b), (std::vector<QString> {u"7"_s, u"12"_s}));
    EXPECT_EQ(cars(pit), std::vector<QString> {u"4"_s});
    // The second monitor chose its line while the table existed: the "L" section.
    EXPECT_EQ(b.SectionName, u"L1"_s);
}

TEST_F(TimeLineTablesTest, UnknownLinesAndAnEmptyModelLeaveMonitorsAsTheyWere)
{
    TimeLineMonitorState unknown;
    SelectTimeLine(model, tables, unknown, u"X9"_s);
    cross(0, u"7"_s, 60000);
    EXPECT_EQ(refresh({&unknown}), std::vector<bool> {false});
    // Selecting a line the track does not know still gives the monitor a table, which simply stays
    // empty.
    EXPECT_TRUE(unknown.Table->rows().empty());

    SessionModel empty; // no crossing list at all
    TimeLineMonitorState m;
    TimeLineTables own;
    SelectTimeLine(empty, own, m, u"SF"_s);
    EXPECT_EQ(RefreshTimeLineMonitors(empty, db, std::vector<TimeLineMonitorState *> {&m}),
        std::vector<bool> {false});
}

TEST_F(TimeLineTablesTest, ClearDataKeepsLastIndexNewSessionStartsAgain)
{
    cross(0, u"7"_s, 60000);
    cross(0, u"12"_s, 61500);
    TimeLineMonitorState m;
    SelectTimeLine(model, tables, m, u"SF"_s);
    refresh({&m});
    const std::vector<TimeLineMonitorState *> all {&m};
    // With false the rows go but LastIndex stays at 1, the index of car 12's crossing, and the
    // next refresh starts from there.
    ClearTimeLineTables(model, tables, all, false);
    EXPECT_TRUE(m.Table->rows().empty());
    cross(0, u"5"_s, 64000);
    refresh({&m});
    // The last crossing from before the clearing comes again, then only newer ones.
    EXPECT_EQ(cars(m), (std::vector<QString> {u"12"_s, u"5"_s}));

    // A new session: the lists start again, and so does every monitor.
    model.LineCrossingList[0].Crossings = DynArray<TCrossingInfo>();
    // With true the monitors' LastIndex is reset as well. The 2 reached above would otherwise lie
    // beyond both crossings of the new list, at indexes 0 and 1.
    ClearTimeLineTables(model, tables, all, true);
    cross(0, u"21"_s, 1000);
    cross(0, u"22"_s, 2000);
    refresh({&m});
    EXPECT_EQ(cars(m), (std::vector<QString> {u"21"_s, u"22"_s}));
}

TEST(TimeLineView, TeamCarOnlyAndAlignment)
{
    TimeLineRow seven;
    seven.Car = u"7"_s;
    TimeLineRow twelve;
    twelve.Car = u"12"_s;
    EXPECT_TRUE(TimeLineRowShown(seven, false, u"12"_s));
    // The car passed in matters only when the team-car filter is on.
    EXPECT_FALSE(TimeLineRowShown(seven, true, u"12"_s));
    EXPECT_TRUE(TimeLineRowShown(twelve, true, u"12"_s));

    const std::vector<int64_t> elapsed = {100000, 299999, 300000, 300000, 450000};
    // The chosen row is the first whose time is not earlier than the target: 299999 is too early,
    // and of the two equal entries index 2 wins over 3.
    EXPECT_EQ(TimeLineAlignRow(elapsed, 300000), 2);
    EXPECT_EQ(TimeLineAlignRow(elapsed, 0), 0);
    EXPECT_EQ(TimeLineAlignRow(elapsed, 500000), 4); // none later: the last row
    // With no rows there is nothing to align to, and -1 says so; callers must not use it as an
    // index.
    EXPECT_EQ(TimeLineAlignRow({}, 300000), -1);
}

TEST(TimeLineView, CaptionTimeOfDayHasNoOffset)
{
    // 36000000 + 300000 ms gives 10:05:00.000. The session's offset is not an argument, so this
    // can differ from the TOD column, which includes it.
    EXPECT_EQ(TimeLineAuditCaption(u"5"_s, 300000, 36000000, 1),
        u"Time Line Audit: #5 at 5:00.000 [TOD: 10:05:00.000]"_s);
    // The last argument is the number of time units in a millisecond: 3000000 / 10 = 300000 ms.
    // Without hours the hour field is dropped.
    EXPECT_EQ(TimeLineAuditCaption(u"5"_s, 3000000, 0, 10), // a tenth of a millisecond
        u"Time Line Audit: #5 at 5:00.000 [TOD: 5:00.000]"_s);
}

struct TimeLineCellCase
{
    TimeLineColumn column;
    const char *flag;
    const char *line;
    const char *selected;
    const char *text;
    TColor background;
    CellAlign align;
};

class TimeLineCells : public testing::TestWithParam<TimeLineCellCase>
{
};

TEST_P(TimeLineCells, TextColourAndPlacement)
{
    const TimeLineCellCase &c = GetParam();
    TimeLineRow row;
    // SectionTime is deliberately left unset on this row, which the SectionTime case depends on.
    row.TOD = 36060500;
    row.ElapsedTime = 60000;
    row.Car = u"7"_s;
    row.Lap = 3;
    row.Line = QString::fromLatin1(c.line);
    row.Delta = 1500;
    row.Flag = QString::fromLatin1(c.flag);
    TimeLineCellOptions o;
    o.SelectedCar = QString::fromLatin1(c.selected);
    o.TeamCarColor = Colors::Blue;
    const GridCell cell = TimeLineCell(row, c.column, o);
    EXPECT_EQ(cell.Text, QString::fromLatin1(c.text));
    EXPECT_EQ(cell.Style.Background, c.background);
    EXPECT_EQ(cell.Style.Align, c.align);
    // The selected car's blue comes with white text; the other backgrounds make no claim about the
    // font here.
    if (c.background == Colors::Blue) {
        EXPECT_EQ(cell.Style.Font, Colors::White);
    }
}

// Car 7 is the row's car, so a case selects it with "7" and misses it with "12". The flag column
// keeps its flag colour even for the selected car, as the Lime case shows, and an unlisted flag
// such as W gets the plain window colour.
INSTANTIATE_TEST_SUITE_P(Columns, TimeLineCells,
    testing::Values(TimeLineCellCase {TimeLineColumn::TOD, "G", "SF", "", "10:01:00.500",
                        Colors::SysWindow, CellAlign::Right},
        TimeLineCellCase {
            TimeLineColumn::Delta, "G", "SF", "7", "1.500", Colors::Blue, CellAlign::Right},
        // No section time: nothing drawn, not even the selected car's colour.
        TimeLineCellCase {
            TimeLineColumn::SectionTime, "G", "SF", "7", "", Colors::SysWindow, CellAlign::Right},
        TimeLineCellCase {
            TimeLineColumn::Car, "G", "SF", "12", "7", Colors::SysWindow, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Lap, "G", "SF", "7", "3", Colors::Blue, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Flag, "G", "SF", "7", "G", Colors::Lime, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Flag, "K", "SF", "", "K", Colors::Black, CellAlign::Centre},
        TimeLineCellCase {TimeLineColumn::Flag, "R", "SF", "", "R", Colors::Red, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Flag, "Y", "SF", "", "Y", Colors::Yellow, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Flag, "W", "SF", "", "W", Colors::SysWindow, CellAlign::Centre},
        TimeLineCellCase {
            TimeLineColumn::Line, "G", "PI", "", "PI", Colors::Red, CellAlign::Centre}));

} // namespace
} // namespace vantrel
