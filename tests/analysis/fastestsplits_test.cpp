/*
 * Checks the fastest-splits grid, seven rows that set reference laps against the team car. The
 * first part feeds single columns to FillSplitColumn and compares the row texts. The second builds
 * a two-car session in SplitsFill, lets each test alter the model or the options, and runs
 * updateFastestSplits through fill(). The team car exists twice, as a live record and as
 * TeamCarInfo, so a test that changes the live record copies it across again before filling.
 * Columns are looked up by their live titles, since the grid's own titles differ in places.
 */
#include "analysis/livesections/fastestsplits.h"

#include "livesectionsfixture.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_live::LiveSession;

// ---- One column --------------------------------------------------------------------------

// Seconds form, three decimals, milliseconds; the speed columns run over half a mile.
struct ColumnCase
{
    const char *name;
    SplitColumnValues values;
    // Turns times into speeds over the section length; with a length of 0 the column falls back to
    // times.
    bool speedForm = false;
    const char *liveTitle = "S1";
    // When set, rows 2 and 5 hold differences, as there is no delta column to carry them. When
    // clear, row 2 holds the plain value: the metric case shows 160.934, not a difference from
    // 144.841.
    bool hideDeltas = true;
    // Adds to the rank in rows 3 and 6 the section's share of the whole lap's difference.
    bool showLoss = false;
    // Picks what row 7 is measured against. With BestLap a live 19917 against 20000 gives -0.083;
    // with P1Lap 20500 against 20000 gives 0.500, or a plain 20.500 if P1 has no time.
    LiveDeltaReference delta = LiveDeltaReference::BestLap;
    bool metric = false;
    std::array<const char *, 7> rows;
};

class SplitColumn : public testing::TestWithParam<ColumnCase>
{
};

TEST_P(SplitColumn, WritesRowsOneToSeven)
{
    const ColumnCase &c = GetParam();
    TSessionInfo session;
    session.TimeUnit = 1;
    session.Decimals = 3;
    session.Metric = c.metric;
    FastestSplitsOptions o;
    // Keeps times above a minute in seconds, so 79000 reads 79.000.
    o.ShowMinutes = false;
    o.LiveSectionDigits = 3;
    o.HideDeltas = c.hideDeltas;
    o.ShowLoss = c.showLoss;
    o.Delta = c.delta;
    const SplitColumnRows rows
        = FillSplitColumn(c.values, c.speedForm, QString::fromUtf8(c.liveTitle), o, session);
    for (size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r], QString::fromUtf8(c.rows[r])) << c.name << " row " << r + 1;
}

// The argument order differs from that of the struct: the live time comes fifth here but last
// there, so that short cases can leave out the length, ranks and losses.
SplitColumnValues values(int64_t o, int64_t b, int64_t c, int64_t e, int64_t live = 0,
    double length = 0.5, int32_t g = 0, int32_t h = 0, int64_t l = 0, int64_t m = 0)
{
    return SplitColumnValues {o, b, c, e, length, g, h, l, m, live};
}

// Half a mile in 20 s is 90 mph and in 18 s 100 mph, a delta of 10; in metric form 90 mph is
// 144.841 km/h. A section that loses 300 of 1200 shows -25%, one that gains 100 against a total of
// 400 shows 25%. Tests are named by index because GoogleTest allows no spaces or punctuation in
// the names, which the case texts contain.
INSTANTIATE_TEST_SUITE_P(Cases, SplitColumn,
    testing::Values(
        ColumnCase {"speed without O hides C", values(0, 0, 20000, 0), true, "S1*", true, false,
            LiveDeltaReference::BestLap, false, {"", "", "", "", "", "", ""}},
        ColumnCase {"time with Hide Deltas shows C - 0", values(0, 0, 20000, 0), false, "S1", true,
            false, LiveDeltaReference::BestLap, false, {"", "20.000", "", "", "", "", ""}},
        ColumnCase {"speed of length 0 writes times", values(20000, 21000, 0, 0, 0, 0.0), true,
            "S1*", true, false, LiveDeltaReference::BestLap, false,
            {"20.000", "", "", "21.000", "", "", ""}},
        ColumnCase {"speeds and speed deltas", values(20000, 20000, 18000, 0, 20000), true, "S1*",
            true, false, LiveDeltaReference::BestSplits, false,
            {"90.000", "10.000", "", "90.000", "", "", "0.000"}},
        ColumnCase {"metric speeds without deltas", values(20000, 0, 18000, 0), true, "S1*", false,
            false, LiveDeltaReference::BestLap, true, {"144.841", "160.934", "", "", "", "", ""}},
        ColumnCase {"C equal to O leaves no zero delta", values(20000, 21000, 20000, 21500), false,
            "S1", true, false, LiveDeltaReference::BestLap, false,
            {"20.000", "", "", "21.000", "0.500", "", ""}},
        ColumnCase {"Time row 7 is plain under any delta item", values(79000, 80000, 0, 0, 81234),
            false, "Time", true, false, LiveDeltaReference::P1Lap, false,
            {"79.000", "", "", "80.000", "", "", "81.234"}},
        ColumnCase {"vs P1 without B is plain", values(0, 0, 0, 20000, 20500), false, "S1", true,
            false, LiveDeltaReference::P1Lap, false, {"", "", "", "", "", "", "20.500"}},
        ColumnCase {"vs P1 with B is a delta", values(0, 20000, 0, 0, 20500), false, "S1", true,
            false, LiveDeltaReference::P1Lap, false, {"", "", "", "20.000", "", "", "0.500"}},
        ColumnCase {"vs best lap, faster", values(0, 0, 0, 20000, 19917), false, "S1", true, false,
            LiveDeltaReference::BestLap, false, {"", "", "", "", "", "", "-0.083"}},
        ColumnCase {"rank 0 empties the rank rows",
            values(20000, 0, 20300, 0, 0, 0.5, 0, 0, 1000, 1000), false, "S1", true, true,
            LiveDeltaReference::BestLap, false, {"20.000", "0.300", "", "", "", "", ""}},
        ColumnCase {"share of the loss", values(20000, 0, 20300, 0, 0, 0.5, 4, 3, 1200, 0), false,
            "S1", true, true, LiveDeltaReference::BestLap, false,
            {"20.000", "0.300", "4 (-25%)", "", "", "3", ""}},
        ColumnCase {"best-lap share", values(0, 20000, 0, 19900, 0, 0.5, 0, 2, 0, 400), false, "S1",
            true, true, LiveDeltaReference::BestLap, false,
            {"", "", "", "20.000", "-0.100", "2 (25%)", ""}}),
    [](const testing::TestParamInfo<ColumnCase> &info) { return std::to_string(info.index); });

// ---- The whole grid ----------------------------------------------------------------------

// Car 12 is the team car (index 0, second overall), car 7 leads (index 1). Session bests are
// all car 12's from its lap 7. Every column is 40 pixels wide; the fastest-splits titles are the
// live titles as the layout relabels them.
class SplitsFill : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order of the two calls fixes the indices: the team car gets 0 although it runs
        // second.
        team = s.addCar(u"12"_s, 2);
        leader = s.addCar(u"7"_s, 1);
        TCompetitorInfo &t = s.car(team);
        t.DisplayNumber = u"12"_s;
        t.Laps = 3;
        t.LapTime = 80000;
        t.FastLap = 2;
        // The lap time is the sum of the first three sections, 30000 + 35000 + 15000. The fourth
        // is the trap, which overlaps the others and adds nothing; the laps below are built the
        // same way.
        t.OptimalLap = sections({{30000, 2}, {35000, 1}, {15000, 1}, {4000, 1}});
        t.OptimalLap.LapTime = 80000;
        t.BestLap = sections({{30200, 0}, {35100, 0}, {15100, 0}, {4100, 0}});
        t.BestLap.LapTime = 80400;
        t.BestLapDelta.LapTime = 400;
        // On its lap in progress the team car has driven S1.
        t.LapList.setLength(5);
        // Index 4 is lap 4, one past the three completed laps.
        t.LapList[4] = LiveSession::lap({{30600, 0}});
        TCompetitorInfo &p1 = s.car(leader);
        p1.DisplayNumber = u"7"_s;
        p1.Laps = 5;
        p1.FastLap = 4;
        p1.BestLap = sections({{29900, 0}, {35000, 0}, {15100, 0}, {4100, 0}});
        p1.BestLap.LapTime = 80000;
        p1.BestLap.Driver = u"Seven"_s;
        s.model.SessionBestSections = sections({{29800, 0}, {35000, 0}, {15000, 0}, {4000, 0}});
        s.model.SessionBestSections.LapTime = 79800;
        for (int64_t i = 0; i < 4; ++i) {
            // In the session bests this field carries the number of the car that holds the
            // section, which the delta column prints.
            s.model.SessionBestSections.SectionTimes[i].Section = u"12"_s;
            s.model.SessionBestSections.SectionTimes[i].Lap = 7;
        }
        s.view();
        // Taken after the record is complete; later changes to the live car need a new assignment.
        s.model.TeamCarInfo = s.car(team);
        in.LiveTitles = LiveSession::titles();
        in.Titles = in.LiveTitles;
        // Only the displayed titles change. Positions stay equal to those in LiveTitles, by which
        // the tests find a column.
        in.Titles[in.Titles.indexOf(u"Name"_s)] = u"FASTEST"_s;
        in.Titles[in.Titles.indexOf(u"Gap"_s)] = u"105%"_s;
        in.Widths.assign(size_t(in.Titles.size()), 40);
        in.Options.ShowMinutes = false;
        in.Options.LiveSectionDigits = 3;
        in.Options.ExcludeOtherClasses = false;
    }

    static TLapTimes sections(const std::vector<std::pair<int32_t, int32_t>> &timesAndRanks)
    {
        TLapTimes lap;
        for (const auto &[time, rank] : timesAndRanks) {
            TSectionTimes entry;
            entry.SectionTime = time;
            entry.Rank = rank;
            // Gives each section lap 2 as its origin, the "L2" expected in the delta column.
            entry.Lap = 2;
            lap.SectionTimes.append(entry);
        }
        return lap;
    }

    CellTable fill()
    {
        CellTable cells(FastestSplitsDataRows, int32_t(in.Titles.size()));
        for (int32_t c = 0; c < cells.columnCount(); ++c)
            cells.title(c).Text = in.Titles.at(c);
        // Places old texts before the update so that a test can tell a cell that was cleared from
        // one that was left alone.
        for (const auto &[title, row, text] : preset)
            cells.at(row - 1, int32_t(in.LiveTitles.indexOf(title))).Text = text;
        updateFastestSplits(s.model, cells, in);
        return cells;
    }

    // The text of grid row `row` in the column the live grid titles `title`.
    QString at(const CellTable &cells, const QString &title, int32_t row) const
    {
        // A missing column yields a marker text, so an expected empty cell cannot pass just
        // because the title is absent.
        const qsizetype column = in.LiveTitles.indexOf(title);
        return column < 0 ? u"<none>"_s : cells.at(row - 1, int32_t(column)).Text;
    }

    LiveSession s;
    int32_t team = -1;
    int32_t leader = -1;
    FastestSplitsInput in;
    std::vector<std::tuple<QString, int32_t, QString>> preset;
};

TEST_F(SplitsFill, ReferenceAgainstTeamCar)
{
    const CellTable cells = fill();
    // Session bests against the team car's optimal lap, P1's best lap against its best lap.
    EXPECT_EQ(at(cells, u"S1"_s, 1), u"29.800"_s);
    // The team car's optimal S1 less the session best: 30000 - 29800.
    EXPECT_EQ(at(cells, u"S1"_s, 2), u"0.200"_s);
    EXPECT_EQ(at(cells, u"S1"_s, 3), u"2"_s);
    EXPECT_EQ(at(cells, u"S1"_s, 4), u"29.900"_s);
    // The team car's best lap less P1's: 30200 - 29900.
    EXPECT_EQ(at(cells, u"S1"_s, 5), u"0.300"_s);
    EXPECT_EQ(at(cells, u"Time"_s, 1), u"79.800"_s);
    EXPECT_EQ(at(cells, u"Time"_s, 4), u"80.000"_s);
    // A trap section shows speeds: 0.1 mile in 4 s is 90 mph.
    EXPECT_EQ(at(cells, u"T1"_s, 1), u"90.000"_s);
    EXPECT_EQ(at(cells, u"Nr"_s, 1), u""_s);
    EXPECT_EQ(at(cells, u"Nr"_s, 4), u"7"_s);
    EXPECT_EQ(at(cells, u"Nr"_s, 2), u"12"_s);
    EXPECT_EQ(at(cells, u"Name"_s, 4), u"Seven"_s);
    EXPECT_EQ(at(cells, u"Lap"_s, 4), u"4"_s);
    // The same text as row 4 by coincidence: there it is P1's fastest lap, here the team car's
    // three laps plus the one in progress.
    EXPECT_EQ(at(cells, u"Lap"_s, 7), u"4"_s);
    EXPECT_EQ(at(cells, u"P"_s, 1), u"SPL"_s);
    EXPECT_EQ(at(cells, u"P"_s, 7), u"2"_s);
    // The lap in progress against the team car's best lap.
    EXPECT_EQ(at(cells, u"S1"_s, 7), u"0.400"_s);
    // Both S2 times are 35000, and a zero difference shows as empty.
    EXPECT_EQ(at(cells, u"S2"_s, 2), u""_s);
}

TEST_F(SplitsFill, WithoutTeamCarOnlyReferences)
{
    s.model.TeamCarInfo = TCompetitorInfo {};
    const CellTable cells = fill();
    EXPECT_EQ(at(cells, u"S1"_s, 1), u"29.800"_s);
    EXPECT_EQ(at(cells, u"S1"_s, 4), u"29.900"_s);
    // These rows compare with or describe the team car, so without one they stay empty while rows
    // 1 and 4 still show their references.
    for (const int32_t row : {2, 3, 5, 6, 7}) {
        EXPECT_EQ(at(cells, u"S1"_s, row), u""_s) << row;
        EXPECT_EQ(at(cells, u"Time"_s, row), u""_s) << row;
    }
}

TEST_F(SplitsFill, WithoutP1BothReferencesAreSessionBests)
{
    // Both cars stay in the session; only the scoreboard loses the leader. Row 4 then shows the
    // session best 29.800 instead of P1's 29.900.
    s.model.OverallScoreboard.setLength(1);
    in.Options.VsSessionOptimal = false;
    // Left-over texts in cells that name a car or lap must be cleared, since session bests belong
    // to no single one.
    preset = {{u"Nr"_s, 1, u"x"_s}, {u"Nr"_s, 4, u"x"_s}, {u"Lap"_s, 1, u"x"_s},
        {u"Lap"_s, 4, u"x"_s}, {u"FL"_s, 1, u"x"_s}, {u"FL"_s, 4, u"x"_s}};
    const CellTable cells = fill();
    EXPECT_EQ(at(cells, u"S1"_s, 1), u"29.800"_s);
    EXPECT_EQ(at(cells, u"S1"_s, 4), u"29.800"_s);
    for (const QString &title : {u"Nr"_s, u"Lap"_s, u"FL"_s}) {
        EXPECT_EQ(at(cells, title, 1), u""_s) << title.toStdString();
        EXPECT_EQ(at(cells, title, 4), u""_s) << title.toStdString();
    }
    EXPECT_EQ(at(cells, u"Name"_s, 1), u"OPTIMAL LAP"_s);
    EXPECT_EQ(at(cells, u"Name"_s, 4), u"BEST LAP"_s);
}

TEST_F(SplitsFill, SkipsUnnamedSectionAndLapFillsReferencesOnly)
{
    s.addSection(QString(), u"S"_s, 2414, u"SF"_s, 0.2);
    s.addSection(u"LAP"_s, u"S"_s, 2414, u"SF"_s, 1.5);
    // The new entries go on each lap in the order in which the sections were added, because
    // section times are matched to sections by position.
    for (TLapTimes *lap : {&s.model.SessionBestSections, &s.car(team).OptimalLap,
             &s.car(team).BestLap, &s.car(leader).BestLap}) {
        TSectionTimes unnamed;
        unnamed.SectionTime = 9000;
        unnamed.Rank = 1;
        TSectionTimes whole;
        whole.SectionTime = 79000;
        whole.Rank = 1;
        lap->SectionTimes.append(unnamed);
        lap->SectionTimes.append(whole);
    }
    s.model.TeamCarInfo = s.car(team);
    // Delta columns are written only in this mode, so "D" and "DLAP" would be at risk here.
    in.Options.HideDeltas = false;
    // The unnamed section would land in a column without title and its delta in "D".
    for (const QString &title : {QString(), u"D"_s, u"LAP"_s, u"DLAP"_s}) {
        // The three lists run in parallel and have to grow together.
        in.LiveTitles.append(title);
        in.Titles.append(title);
        in.Widths.push_back(40);
        for (int32_t row = 1; row <= 7; ++row)
            preset.emplace_back(title, row, u"keep"_s);
    }
    const CellTable cells = fill();
    const int32_t blank = int32_t(in.LiveTitles.indexOf(QString()));
    const int32_t d = int32_t(in.LiveTitles.indexOf(u"D"_s));
    for (int32_t row = 1; row <= 7; ++row) {
        EXPECT_EQ(cells.at(row - 1, blank).Text, u"keep"_s) << row;
        EXPECT_EQ(cells.at(row - 1, d).Text, u"keep"_s) << row;
        EXPECT_EQ(at(cells, u"DLAP"_s, row), u"keep"_s) << row;
    }
    // Rows 1 and 4 get the lap time. The other five lose their "keep", so the LAP column is
    // cleared there and not skipped.
    const std::array<QString, 7> lap {u"79.000"_s, u""_s, u""_s, u"79.000"_s, u""_s, u""_s, u""_s};
    for (int32_t row = 1; row <= 7; ++row)
        EXPECT_EQ(at(cells, u"LAP"_s, row), lap[size_t(row - 1)]) << row;
}

TEST_F(SplitsFill, DeltaColumnNamesSessionBestHolder)
{
    in.Options.HideDeltas = false;
    CellTable cells = fill();
    // Car 12 and lap 7 come from the holder stored with the session best.
    EXPECT_EQ(at(cells, u"DS1"_s, 1), u"#12 - L7"_s);
    EXPECT_EQ(at(cells, u"DS1"_s, 2), u"0.200"_s);
    EXPECT_EQ(at(cells, u"DS1"_s, 3), u"L2"_s);
    // P1 less the team car here, 29900 - 30200, the opposite sign to row 5 of the S1 column when
    // deltas are hidden.
    EXPECT_EQ(at(cells, u"DS1"_s, 5), u"-0.300"_s);
    // Without the session optimal as reference, row 1 names no holder and gives a lap number only.
    in.Options.VsSessionOptimal = false;
    cells = fill();
    EXPECT_EQ(at(cells, u"DS1"_s, 1), u"L0"_s);
}

struct ThresholdCase
{
    double threshold;
    const char *row4;
    const char *row5;
};

// Adds the parameter through WithParamInterface because SplitsFill already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class SplitsThreshold : public SplitsFill, public testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(SplitsThreshold, GapRowsFromP1BestLap)
{
    in.Options.DiffThreshold = GetParam().threshold;
    const CellTable cells = fill();
    EXPECT_EQ(at(cells, u"Gap"_s, 4), QString::fromUtf8(GetParam().row4));
    EXPECT_EQ(at(cells, u"Gap"_s, 5), QString::fromUtf8(GetParam().row5));
}

// P1's best lap is 80 s. A threshold of 1.05 is a factor, giving 84.000 and a gap of 4.000; 90 is
// a time in seconds, giving a gap of 10.000; 1.0 leaves both rows empty.
INSTANTIATE_TEST_SUITE_P(Thresholds, SplitsThreshold,
    testing::Values(ThresholdCase {1.05, "84.000", "4.000"}, ThresholdCase {90, "90.000", "10.000"},
        ThresholdCase {1.0, "", ""}));

TEST_F(SplitsFill, OvalQualifyingWithoutQualifier)
{
    s.model.TrackData.IsOval = true;
    s.model.LiveSessionInfo.RunType = u"Q"_s;
    // No car is on its qualifying run. The projected time and the S1 time set below would
    // otherwise be material for row 7.
    s.model.CurrentQualifier = -1;
    s.car(team).ProjectedLapTime = 81000;
    s.car(team).LapList.setLength(5);
    s.car(team).LapList[4] = LiveSession::lap({{30100, 1000}});
    s.model.TeamCarInfo = s.car(team);
    const CellTable cells = fill();
    // Every column of row 7 is checked; the position alone has a text, "0".
    for (const QString &title : in.LiveTitles) {
        if (title == u"P"_s)
            EXPECT_EQ(at(cells, title, 7), u"0"_s);
        else
            EXPECT_EQ(at(cells, title, 7), u""_s) << title.toStdString();
    }
}

// The team car crossed the line at 240 s after an 80 s lap and has no S1 time on its new lap:
// its S1 cells stay for a quarter lap, whatever time of day the session started.
struct RecentCase
{
    double now;
    const char *row2;
    const char *row7;
};

class SplitsRecentSection : public SplitsFill, public testing::WithParamInterface<RecentCase>
{
};

TEST_P(SplitsRecentSection, StaysForAQuarterLap)
{
    // A start time far from zero shows that the section's age is measured on the session clock,
    // not by the time of day.
    s.model.LiveSessionInfo.StartTime = 36000000;
    TCompetitorInfo &t = s.car(team);
    t.LapList.setLength(5);
    // The lap just finished supplies the S1 time that stays visible; the new lap below has 0 for
    // it.
    t.LapList[3] = LiveSession::lap({{30500, 200000}});
    t.LapList[3].ElapsedTime = 240000;
    t.LapList[4] = LiveSession::lap({{0, 0}});
    s.model.TeamCarInfo = t;
    s.setNow(GetParam().now);
    const CellTable cells = fill();
    EXPECT_EQ(at(cells, u"S1"_s, 2), QString::fromUtf8(GetParam().row2));
    EXPECT_EQ(at(cells, u"S1"_s, 7), QString::fromUtf8(GetParam().row7));
}

// A quarter of the 80 s lap is 20 s, so the cells last until 260 s: 250 is inside, 270 outside.
// Row 2 is 30000 - 29800, row 7 is the old S1 against the best lap, 30500 - 30200.
INSTANTIATE_TEST_SUITE_P(Clock, SplitsRecentSection,
    testing::Values(RecentCase {250, "0.200", "0.300"}, RecentCase {270, "", ""}));

struct FltCase
{
    int64_t best;
    bool percent;
    const char *row7;
};

class SplitsFlt : public SplitsFill, public testing::WithParamInterface<FltCase>
{
};

TEST_P(SplitsFlt, ProjectedAgainstBestLap)
{
    s.car(team).ProjectedLapTime = 81000;
    s.car(team).BestLap.LapTime = GetParam().best;
    s.model.TeamCarInfo = s.car(team);
    in.Options.FLTAsPercentage = GetParam().percent;
    const CellTable cells = fill();
    EXPECT_EQ(at(cells, u"\u00b1 FLT"_s, 7), QString::fromUtf8(GetParam().row7));
}

// The projected lap of 81000 is 1000 slower than 80000, which is 1.25% or 1.000 s. Without a best
// lap there is nothing to divide by and the cell stays empty.
INSTANTIATE_TEST_SUITE_P(Forms, SplitsFlt,
    testing::Values(
        FltCase {80000, true, "1.25%"}, FltCase {0, true, ""}, FltCase {80000, false, "1.000"}));

TEST_F(SplitsFill, LeavesLiveCarRecordAlone)
{
    // Lap 2 is the lap in progress; its list is shorter than the track.
    TCompetitorInfo &t = s.car(team);
    t.Laps = 1;
    t.LapList.setLength(3);
    // One section time where the track has four, so the update has to lengthen the lists it works
    // on.
    t.LapList[2] = LiveSession::lap({{30000, 1000}});
    t.BestLap.SectionTimes.setLength(1);
    s.model.TeamCarInfo = t;
    fill();
    const TCompetitorInfo &live = s.model.LiveCompetitors[team];
    EXPECT_EQ(live.LapList.length(), 3);
    EXPECT_EQ(live.LapList[2].SectionTimes.length(), 1);
    EXPECT_EQ(live.BestLap.SectionTimes.length(), 1);
    EXPECT_EQ(live.BestLapDelta.SectionTimes.length(), 0);
    // The lengthening happens in TeamCarInfo: its lists reach four entries while those of the live
    // record, checked above, keep their lengths.
    EXPECT_EQ(s.model.TeamCarInfo.LapList[2].SectionTimes.length(), 4);
    EXPECT_EQ(s.model.TeamCarInfo.BestLap.SectionTimes.length(), 4);
    EXPECT_EQ(s.model.TeamCarIndex, team);
}

} // namespace
} // namespace vantrel
