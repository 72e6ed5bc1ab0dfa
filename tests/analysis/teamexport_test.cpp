#include "analysis/exchange/teamexport.h"
#include "common/colorutils.h"
#include "model/sessionmodel.h"
#include "platform/memoryworkbook.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A team car "7" with `laps` laps of 83.4567 s at 4 decimals, one sheet "Laps", every field
// off; the cells of the page's first layout (A1 to S1 in the page's order).
struct TeamExportFixture
{
    SessionModel model;
    TeamExportOptions options;
    MemoryWorkbook book {QStringList {u"Laps"_s, u"Gaps"_s}};

    explicit TeamExportFixture(int laps = 3)
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.Decimals = 4;
        TCompetitorInfo &car = model.TeamCarInfo;
        car.Number = u"7"_s;
        car.FirstName = u" Ann"_s;
        car.LastName = u"Lee "_s;
        car.Laps = laps;
        car.LapList.setLength(laps + 1);
        for (int lap = 1; lap <= laps; ++lap) {
            car.LapList[lap].LapTime = 83457;
            car.LapList[lap].ElapsedTime = 83457 * lap;
            car.LapList[lap].Rank = 2;
            car.LapList[lap].LeaderLap = lap;
        }
        options.sheetNames = book.sheetNames();
        const char16_t *page[] = {u"A1", u"B1", u"C1", u"D1", u"F1", u"K1", u"E1", u"G1", u"L1",
            u"Q1", u"R1", u"S1", u"M1", u"N1", u"O1", u"P1", u"I1", u"H1", u"J1"};
        for (int f = 0; f < TeamFieldCount; ++f)
            options.fields[size_t(f)] = {false, u"laps"_s, QString::fromUtf16(page[f])};
    }

    void on(TeamField field, const QString &cell = {})
    {
        options.field(field).on = true;
        if (!cell.isEmpty())
            options.field(field).cell = cell;
    }

    CellWriteResult write(int32_t lap, CellRefusal refusal = CellRefusal::DropRun)
    {
        CellOperations ops;
        UpdateLap(model, options, lap, ops);
        return ApplyCellOperations(book, ops, {}, refusal);
    }

    QString text(int32_t row, int32_t column, int sheet = 0) const
    {
        return book.cellText(sheet, row, column);
    }
    std::optional<TColor> fill(int32_t row, int32_t column) const
    {
        const MemoryWorkbook::Cell *cell = book.cell(0, row, column);
        return cell ? cell->fill : std::nullopt;
    }
    // A number cell as "value|format"; "text" for a text cell.
    QString number(int32_t row, int32_t column, int sheet = 0) const
    {
        const MemoryWorkbook::Cell *cell = book.cell(sheet, row, column);
        if (!cell || cell->isText)
            return u"text"_s;
        return cell->text + u'|' + cell->numberFormat;
    }
};

// 83.457 s as the spreadsheet's day fraction.
const QString LapOfDays = u"0.0009659374999999999"_s;

TEST(TeamExportLapsDue, WritesOnTheIntervalCountedFromTheLastWrittenLap)
{
    struct Case
    {
        int32_t laps;
        int32_t last;
        QString interval;
        int32_t first;
        int32_t lastDue; // first > lastDue: nothing due
    };
    for (const Case &c : {Case {1, 0, u"1"_s, 1, 1}, Case {7, 6, u"3"_s, 7, 6},
             Case {8, 6, u"3"_s, 7, 6}, Case {9, 6, u"3"_s, 7, 9}, Case {2, 0, u"x"_s, 1, 2},
             Case {2, 0, u"0"_s, 1, 2}, Case {2, 0, u"-3"_s, 1, 2}, Case {3, 0, u"1.5"_s, 1, 3},
             // Laps completed while the update was off all go at the next due tick.
             Case {5, 0, u"1"_s, 1, 5}}) {
        const TeamLapSpan span = TeamExportLapsDue(c.laps, c.last, c.interval);
        EXPECT_EQ(span.first, c.first) << c.laps << ' ' << qPrintable(c.interval);
        EXPECT_EQ(span.last, c.lastDue) << c.laps << ' ' << qPrintable(c.interval);
    }
}

TEST(TeamExportLap, PlacesEachLapRowsBelowItsCell)
{
    TeamExportFixture f(12);
    f.on(TeamField::Lap);
    f.on(TeamField::Driver, u"B12"_s);
    for (int lap : {1, 3, 12})
        ASSERT_TRUE(f.write(lap).saved());
    EXPECT_EQ(f.text(2, 1), u"1"_s);
    EXPECT_EQ(f.text(13, 1), u"12"_s);
    EXPECT_EQ(f.text(15, 2), u"Ann Lee"_s); // lap 3 below B12; no lap driver: the car's names
    EXPECT_EQ(TeamExportPopulatedCells(u"C5"_s).first(), u"D5"_s);
    EXPECT_EQ(TeamExportPopulatedCells(u"C5"_s).last(), u"U5"_s);
    EXPECT_EQ(TeamExportPopulatedCells(u"C5"_s).size(), 18);
}

TEST(TeamExportLap, NoTeamCarNoLapOrNoLapTimeWritesNothing)
{
    TeamExportFixture f(2);
    f.on(TeamField::Lap);
    CellOperations ops;
    EXPECT_FALSE(UpdateLap(f.model, f.options, 3, ops).written);
    f.model.TeamCarInfo.LapList[2].LapTime = 0;
    EXPECT_FALSE(UpdateLap(f.model, f.options, 2, ops).written);
    f.model.TeamCarInfo.Number.clear();
    EXPECT_FALSE(UpdateLap(f.model, f.options, 1, ops).written);
    EXPECT_TRUE(ops.isEmpty());
}

TEST(TeamExportLap, WritesTimesStatusesAndColours)
{
    TeamExportFixture f(3);
    for (TeamField field :
        {TeamField::LapTime, TeamField::TrackStatus, TeamField::TopSpeed, TeamField::ElapsedTime,
            TeamField::Status, TeamField::PitStatus, TeamField::LapsDown, TeamField::Tire})
        f.on(field);
    f.options.elapsedTimeMinutes = false;
    f.options.alternateTireColor = 255;
    TLapTimes &lap1 = f.model.TeamCarInfo.LapList[1];
    lap1.TrackStatus = u"G"_s;
    lap1.LapStatus = u"P"_s;
    lap1.TireType = u"A"_s;
    lap1.LeaderLap = 3;
    TLapTimes &lap2 = f.model.TeamCarInfo.LapList[2];
    lap2.TrackStatus = u"Y"_s;
    lap2.TireType = u"P"_s;
    TLapTimes &lap3 = f.model.TeamCarInfo.LapList[3];
    lap3.TireType = u"W"_s;
    // Top speed: only the "T" section of length and time counts (1 mile in 60 s).
    f.model.TrackData.SectionList.setLength(4);
    const std::pair<double, const char16_t *> sections[]
        = {{1.0, u"T"}, {5.0, u"S"}, {0.0, u"T"}, {5.0, u"T"}};
    for (int i = 0; i < 4; ++i) {
        f.model.TrackData.SectionList[i].Length = sections[i].first;
        f.model.TrackData.SectionList[i].SectionType = QString::fromUtf16(sections[i].second);
    }
    lap1.SectionTimes.setLength(4);
    const int32_t times[] = {60000, 1000, 1000, 3600000};
    for (int i = 0; i < 4; ++i)
        lap1.SectionTimes[i].SectionTime = times[i];
    for (int lap = 1; lap <= 3; ++lap)
        ASSERT_TRUE(f.write(lap).saved());

    // Times and numbers are number cells, as the spreadsheet program makes of their texts: a
    // time with "m:ss.nnn" in the time format of the decimals, else the seconds.
    EXPECT_EQ(f.number(2, 3), LapOfDays + u"|[hh]:mm:ss.0000"_s);
    EXPECT_EQ(f.number(3, 5), u"166.914|"_s);
    EXPECT_EQ(f.fill(2, 4), TColor(65280));
    EXPECT_EQ(f.fill(3, 4), TColor(65535));
    EXPECT_EQ(f.fill(4, 4), TColor(16777215)); // empty status
    EXPECT_EQ(f.number(2, 11), u"60|"_s);
    EXPECT_EQ(f.number(3, 11), u"0|"_s);
    EXPECT_EQ(f.number(2, 17), u"1|"_s); // a "P" lap: pit lap in red
    EXPECT_EQ(f.fill(2, 17), TColor(255));
    EXPECT_EQ(f.book.cell(0, 3, 17), nullptr); // not a pit lap: the cell is left alone
    EXPECT_EQ(f.number(2, 13), u"2|"_s); // the leader two laps ahead
    EXPECT_EQ(f.number(3, 13), u"0|"_s); // no leader lap known: no lap behind, not -2
    EXPECT_EQ(f.number(2, 4), u"text"_s); // a flag stays a text
    EXPECT_EQ(f.fill(2, 16), TColor(255));
    EXPECT_EQ(f.book.cell(0, 2, 16)->fontColor, ContrastingTextColor(255, 16777215));
    EXPECT_EQ(f.fill(3, 16), TColor(0));
    EXPECT_EQ(f.book.cell(0, 3, 16)->fontColor, TColor(16777215));
    EXPECT_EQ(f.fill(4, 16), TColor(16776960));
    EXPECT_EQ(f.book.cell(0, 4, 16)->fontColor, TColor(0));

    f.model.LiveSessionInfo.Metric = true;
    f.options.lapTimeMinutes = false;
    ASSERT_TRUE(f.write(1).saved());
    EXPECT_EQ(f.text(2, 3), u"83.457"_s); // the cell keeps its format, as the spreadsheet's
    EXPECT_EQ(f.number(2, 11), u"96.5606|"_s);
}

TEST(TeamExportLap, DriverInitials)
{
    TeamExportFixture f(3);
    f.on(TeamField::Driver);
    f.options.initials = true;
    f.model.TeamCarInfo.LapList[1].Driver = u"John Smith"_s;
    f.model.TeamCarInfo.LapList[2].Driver = u"Smith"_s;
    for (int lap = 1; lap <= 3; ++lap)
        ASSERT_TRUE(f.write(lap).saved());
    EXPECT_EQ(f.text(2, 2), u"JS"_s);
    EXPECT_EQ(f.text(3, 2), u"Smith"_s);
    EXPECT_EQ(f.text(4, 2), u"Ann Lee"_s);
}

// Lap chart of lap n: positions 1.. with (number, elapsed ms), entry 0 unused.
void setChart(SessionModel &model, int32_t n,
    std::initializer_list<std::pair<const char16_t *, int32_t>> cars, int32_t positions = 0)
{
    if (model.LapChartPositions.length() <= n)
        model.LapChartPositions.setLength(n + 1);
    DynArray<TLapInfo> chart;
    chart.setLength(std::max<int64_t>(int64_t(cars.size()), positions) + 1);
    int p = 1;
    for (const auto &[number, elapsed] : cars) {
        chart[p].CarNumber = QString::fromUtf16(number);
        chart[p].ElapsedTime = elapsed;
        ++p;
    }
    model.LapChartPositions[n] = chart;
}

void addCar(SessionModel &model, const QString &number, const QString &className)
{
    const int64_t at = model.LiveCompetitors.length();
    model.LiveCompetitors.setLength(at + 1);
    model.LiveCompetitors[at].Number = number;
    model.LiveCompetitors[at].ClassName = className;
}

void expectSeconds(const TeamGapOutcome &outcome, double seconds)
{
    EXPECT_EQ(outcome.kind, TeamGapOutcome::Kind::Number);
    EXPECT_DOUBLE_EQ(outcome.seconds, seconds);
    EXPECT_FALSE(outcome.note);
}

TEST(TeamExportGaps, OverallRules)
{
    TeamExportFixture f(1);
    SessionModel &m = f.model;
    m.LiveSessionInfo.TimeUnit = 10;
    addCar(m, u"1"_s, u"GT"_s);
    addCar(m, u"7"_s, u"P"_s);
    m.LiveCompetitors[0].LapList.setLength(2);
    m.LiveCompetitors[0].LapList[1].ElapsedTime = 100000;
    TLapTimes &lap = m.TeamCarInfo.LapList[1];
    lap.ElapsedTime = 112345;
    lap.LeaderLap = 1;
    setChart(m, 1, {{u"1", 100000}, {u"7", 112345}}, 3);

    using K = TeamGapOutcome::Kind;
    expectSeconds(GapBehindValue(m, 1, false), 1.2345); // unit 10: 12345 units
    expectSeconds(DiffValue(m, 1, false), 1.2345);
    EXPECT_EQ(DiffOnTrackValue(m, 1), (TeamGapOutcome {K::Text, 0, u"1.2345"_s, false}));
    EXPECT_EQ(GapAheadValue(m, 1, false), (TeamGapOutcome {K::Text, 0, u"-"_s, true}));
    lap.LapStatus = u"P"_s;
    EXPECT_EQ(DiffOnTrackValue(m, 1).kind, K::Nothing);

    // The team car leading overall.
    lap.Rank = 1;
    lap.LapStatus.clear();
    setChart(m, 1, {{u"7", 112345}, {u"1", 120000}});
    EXPECT_EQ(GapBehindValue(m, 1, false), (TeamGapOutcome {K::Text, 0, {}, false}));
    EXPECT_EQ(DiffValue(m, 1, false), (TeamGapOutcome {K::Number, 0, {}, false}));
    EXPECT_EQ(DiffOnTrackValue(m, 1), TeamGapOutcome {});
    expectSeconds(GapAheadValue(m, 1, false), 0.7655);
}

TEST(TeamExportGaps, ByClassRules)
{
    TeamExportFixture f(1);
    SessionModel &m = f.model;
    m.TeamCarInfo.ClassName = u"P"_s;
    addCar(m, u"1"_s, u"GT"_s);
    addCar(m, u"7"_s, u"P"_s);
    addCar(m, u"9"_s, u"GT"_s);
    addCar(m, u"4"_s, u"P"_s);
    TLapTimes &lap = m.TeamCarInfo.LapList[1];
    lap.ClassRank = 1;
    setChart(m, 1, {{u"1", 1000}, {u"7", 3000}, {u"9", 4000}}, 4);

    using K = TeamGapOutcome::Kind;
    // Leading its class: nothing behind, Diff finds the team car itself.
    EXPECT_EQ(GapBehindValue(m, 1, true), TeamGapOutcome {});
    EXPECT_EQ(DiffValue(m, 1, true), (TeamGapOutcome {K::Number, 0, {}, false}));
    // The class car behind not yet in: empty text with the note; overall the car at r + 1.
    EXPECT_EQ(GapAheadValue(m, 1, true), (TeamGapOutcome {K::Text, 0, {}, true}));
    expectSeconds(GapAheadValue(m, 1, false), 1.0);
    setChart(m, 1, {{u"1", 1000}, {u"7", 3000}, {u"9", 4000}, {u"4", 6500}});
    expectSeconds(GapAheadValue(m, 1, true), 3.5);
    // Second in class behind car 4 at the front: Gap Behind by class passes the other class.
    lap.ClassRank = 2;
    lap.Rank = 3;
    setChart(m, 1, {{u"4", 1000}, {u"9", 2000}, {u"7", 3000}});
    expectSeconds(GapBehindValue(m, 1, true), 2.0);
    expectSeconds(DiffValue(m, 1, true), 2.0);
    lap.ClassRank = 0;
    EXPECT_EQ(DiffValue(m, 1, true), (TeamGapOutcome {K::Nothing, 0, {}, true}));
}

TEST(TeamExportGaps, GapAheadDashBecomesTheNumberWithTheNextLap)
{
    TeamExportFixture f(2);
    f.on(TeamField::GapAhead);
    setChart(f.model, 1, {{u"1", 1000}, {u"7", 83457}}, 3);
    ASSERT_TRUE(f.write(1).saved());
    EXPECT_EQ(f.text(2, 10), u"-"_s);
    setChart(f.model, 1, {{u"1", 1000}, {u"7", 83457}, {u"9", 85457}});
    setChart(f.model, 2, {{u"1", 2000}, {u"7", 166914}}, 3);
    ASSERT_TRUE(f.write(2).saved());
    EXPECT_EQ(f.text(2, 10), u"2"_s);
    EXPECT_EQ(f.text(3, 10), u"-"_s);
    // A number already there stays.
    setChart(f.model, 1, {{u"1", 1000}, {u"7", 83457}, {u"9", 90000}});
    ASSERT_TRUE(f.write(2).saved());
    EXPECT_EQ(f.text(2, 10), u"2"_s);
}

TEST(TeamExportLap, ARefusedFifthFieldKeepsTheFourBefore)
{
    TeamExportFixture f(1);
    for (TeamField field : {TeamField::Lap, TeamField::Driver, TeamField::LapTime,
             TeamField::TrackStatus, TeamField::TOD, TeamField::TopSpeed})
        f.on(field);
    f.options.colorCells = false;
    f.options.field(TeamField::TOD).cell = u"1"_s; // no column: the workbook refuses it
    const CellWriteResult result = f.write(1, CellRefusal::SaveApplied);
    EXPECT_FALSE(result.saved());
    // The driver's name widens its column; the lap time is a value, its time format and the
    // width it needs.
    EXPECT_EQ(result.failedAt, 7);
    EXPECT_EQ(f.book.saves(), 1);
    EXPECT_EQ(f.text(2, 4), QString()); // track status empty but written as text
    EXPECT_NE(f.book.cell(0, 2, 4), nullptr);
    EXPECT_EQ(f.book.cell(0, 2, 11), nullptr);
}

TEST(TeamExportTitlesAndSummary, TitlesAndSummaryCells)
{
    TeamExportFixture f(1);
    f.on(TeamField::Lap);
    f.on(TeamField::Diff);
    f.options.titleColor = 0x800000;
    CellOperations titles;
    LiveTitles(f.model, f.options, titles);
    ASSERT_TRUE(ApplyCellOperations(f.book, titles).saved());
    EXPECT_EQ(f.text(1, 1), u"LAP"_s);
    EXPECT_EQ(f.text(1, 8), u"Diff"_s);
    EXPECT_EQ(f.fill(1, 1), TColor(0x800000));
    EXPECT_EQ(f.book.cell(0, 1, 1)->fontColor, ContrastingTextColor(0x800000, 0));
    f.options.byClass = true;
    titles = {};
    LiveTitles(f.model, f.options, titles);
    ASSERT_TRUE(ApplyCellOperations(f.book, titles).saved());
    EXPECT_EQ(f.text(1, 8), u"CLS Diff"_s);

    // Summary: sheets still "Select" write nothing; the leader's cells every 5 laps.
    addCar(f.model, u"1"_s, u"GT"_s);
    f.model.OverallScoreboard.setLength(2);
    f.model.OverallScoreboard[1].CompetitorIndex = 0;
    f.options.p1Laps = {true, u"Select"_s, u"Z1"_s};
    CellOperations summary;
    TeamExportSummary(f.model, f.options, 0, summary);
    EXPECT_TRUE(summary.isEmpty());
    f.options.p1Laps.sheet = u"Gaps"_s;
    f.options.p1UpdateInterval = u"5"_s;
    f.options.teamAverage = {true, u"Gaps"_s, u"A1"_s};
    f.model.TeamCarInfo.RollingAverage = 83457;
    std::vector<int> written;
    for (int laps = 1; laps <= 15; ++laps) {
        f.model.LiveCompetitors[0].Laps = laps;
        CellOperations ops;
        TeamExportSummary(f.model, f.options, 0, ops);
        if (ops.operations().size() == 4) // the average's time, format and width; leader's laps
            written.push_back(laps);
        ASSERT_TRUE(ApplyCellOperations(f.book, ops).saved());
    }
    EXPECT_EQ(written, (std::vector<int> {5, 10, 15}));
    EXPECT_EQ(f.number(1, 26, 1), u"15|"_s);
    EXPECT_EQ(f.number(1, 1, 1), LapOfDays + u"|[hh]:mm:ss.0000"_s);
    // A leader index outside the field is not used.
    f.model.OverallScoreboard[1].CompetitorIndex = 3;
    CellOperations ops;
    TeamExportSummary(f.model, f.options, 0, ops);
    EXPECT_EQ(ops.operations().size(), 3u);
}

} // namespace
} // namespace vantrel
