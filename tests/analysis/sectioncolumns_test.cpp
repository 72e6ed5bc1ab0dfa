/*
 * Drives the results grid's section columns through their text codes and compares the cell text.
 * The fixture builds a track of three sections and cars whose laps hold one time per section, so a
 * section's position in the track list is also its index in the lap, optimal-lap and session-best
 * lists. A test adds a car, alters single times, options or the metric flag, and reads the cell
 * again; cells follow the model as it stands at that moment. Times are in milliseconds, and a
 * trap's time is shown as a speed.
 */
#include "analysis/results/columndispatch.h"
#include "analysis/results/sectioncolumns.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;
using testing_results::ResultsSession;

// The alias and line names derive from the name: "S1" gets "s1-alias", "S1-in" and "S1-out". The
// tests spell these out, so changing a suffix here breaks their lookups.
TSectionData section(const QString &name, double miles, const QString &type = u"S"_s)
{
    TSectionData s;
    s.Name = name;
    s.Alias = name.toLower() + u"-alias"_s;
    s.Length = miles;
    s.StartLine = name + u"-in"_s;
    s.EndLine = name + u"-out"_s;
    s.Enabled = true;
    s.SectionType = type;
    return s;
}

// A lap record holding one time per section, all green.
TLapTimes lapOf(std::initializer_list<int32_t> times)
{
    TLapTimes lap;
    for (int32_t t : times) {
        TSectionTimes entry;
        entry.SectionTime = t;
        entry.TrackStatus = u"G"_s;
        lap.SectionTimes.append(entry);
    }
    return lap;
}

// Three sections, the last a speed trap 0.1 mile long: 3,000 ms there are
// 120 mph, 2,500 ms 144 mph. Milliseconds, three decimals, m:ss on.
class SectionColumns : public testing_results::ResultsColumnsTest
{
protected:
    // The order of the sections must match the order of the times passed to lapOf, since both are
    // addressed by the same index. Excluding other classes is off, so deltas refer to P1 unless a
    // test switches it on.
    SectionColumns()
    {
        s.model.TrackData.SectionList.append(section(u"S1"_s, 0.5));
        s.model.TrackData.SectionList.append(section(u"S2"_s, 1.0));
        s.model.TrackData.SectionList.append(section(u"S3"_s, 0.1, u"T"_s));
        s.model.SessionBestSections = lapOf({29000, 39000, 2400});
        s.options.ExcludeOtherClasses = false;
    }

    // A car on lap 4 (3 completed) whose own bests are 29.5, 40 and 2.5 s.
    int32_t addRunningCar(const QString &number, int32_t rank)
    {
        // The fixture adds laps to the car in order, so that an index into LapList is the lap
        // number: three slower laps at 0 to 2, the last completed lap at 3 and the running one at
        // 4.
        const int32_t index = s.addCar(number, rank);
        TCompetitorInfo &c = s.car(index);
        c.Laps = 3;
        c.CurrentLap = 4;
        for (int i = 0; i < 3; ++i)
            c.LapList.append(lapOf({31000, 41000, 3100}));
        c.LapList.append(lapOf({30000, 42000, 3000})); // lap 3
        // A zero means that the section is not done yet, which makes the section cells fall back
        // to lap 3.
        c.LapList.append(lapOf({0, 0, 0})); // lap 4, in progress
        // The optimal lap holds the best time per section and the best lap holds the sections of
        // one lap. They differ in all three sections, so a column reading the wrong one shows.
        c.OptimalLap = lapOf({29500, 40000, 2500});
        c.BestLap = lapOf({29800, 40500, 2600});
        return index;
    }

    // Sets the live session and copies it to the viewed one, so that both agree on the units
    // whichever of them a column reads.
    void setMetric(bool metric)
    {
        s.model.LiveSessionInfo.Metric = metric;
        s.model.ViewSessionInfo = s.model.LiveSessionInfo;
    }
};

TEST_F(SectionColumns, SectionTimeShowsTheLapInProgressOnceTheSectionIsDone)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    // A reference into the running lap: each case overwrites the time and status in place before
    // the cell is read.
    TSectionTimes &now = s.car(car).LapList[4].SectionTimes[0];
    struct Case
    {
        int32_t time;
        const char16_t *status, *text;
    };
    // The own best is 29500 and the session best 29000. Equalling a best already earns its mark,
    // 28000 beats both and still shows only the session's mark, and a green status adds no letter.
    const Case cases[] = {
        {0, u"", u"30.000"}, // not done yet: the last lap's
        {31000, u"G", u"31.000"},
        {31000, u"Y", u"Y31.000"}, // set under yellow
        {29500, u"Y", u"*29.500"}, // the car's own best replaces the letter
        {29000, u"G", u"**29.000"}, // the session's best
        {28000, u"R", u"**28.000"},
    };
    for (const Case &c : cases) {
        now.SectionTime = c.time;
        now.TrackStatus = QString::fromUtf16(c.status);
        EXPECT_EQ(cell(u"S1"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
        // The alias names the same column.
        EXPECT_EQ(cell(u"s1-alias"_s, car), QString::fromUtf16(c.text)) << caseText(c.text);
    }
}

TEST_F(SectionColumns, SectionTimeOfATrapIsASpeedAndNothingShowsWithoutATime)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    // The trap time of lap 4 is zero, so lap 3 supplies 3000 ms: 0.1 mile in 3 s is 120 mph, or
    // 193.121 km/h.
    EXPECT_EQ(cell(u"S3"_s, car), u"120.000"_s);
    setMetric(true);
    EXPECT_EQ(cell(u"S3"_s, car), u"193.121"_s);

    const int32_t fresh = s.addCar(u"6"_s, 2); // no laps at all
    EXPECT_EQ(cell(u"S1"_s, fresh), QString());
    // Lap 4 has no time for S2 either. Lap 2 still holds 41000 ms, yet the cell stays empty, so
    // the fallback reaches back one lap and no further.
    s.car(car).LapList[3].SectionTimes[1].SectionTime = 0;
    EXPECT_EQ(cell(u"S2"_s, car), QString());
}

TEST_F(SectionColumns, ABestListShorterThanTheTrackFailsTheCell)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    // With a single session best, S2 at index 1 lies past the end of the list and its cell raises
    // RangeError, while S1 at index 0 still works.
    s.model.SessionBestSections = lapOf({29000});
    EXPECT_THROW(cell(u"S2"_s, car), RangeError);
    EXPECT_EQ(cell(u"S1"_s, car), u"30.000"_s);
}

TEST_F(SectionColumns, BestLapAndBestSectionColumns)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    TCompetitorInfo &c = s.car(car);
    c.BestLap.SectionTimes[1].TrackStatus = u"K"_s;
    struct Case
    {
        const char16_t *code, *text;
    };
    // BL_ codes read the best lap and BS_ codes the optimal lap. What follows the prefix may be a
    // section's name or its alias.
    const Case cases[] = {
        {u"BL_S1", u"29.800"},
        {u"BL_S2", u"K40.500"},
        {u"BL_S3", u"138.462"}, // 0.1 mile in 2.6 s
        {u"BS_S1", u"*29.500"}, // a car's best section is always at least its own best
        {u"BS_s2-alias", u"*40.000"},
        {u"BS_S3", u"*144.000"},
    };
    for (const Case &cs : cases)
        EXPECT_EQ(cell(QString::fromUtf16(cs.code), car), QString::fromUtf16(cs.text))
            << caseText(cs.code);

    c.BestLap.SectionTimes[0].SectionTime = 3600000; // stands for none
    EXPECT_EQ(cell(u"BL_S1"_s, car), QString());
    // Equal to the session best of 29000, so the double mark replaces the single one.
    c.OptimalLap.SectionTimes[0].SectionTime = 29000;
    EXPECT_EQ(cell(u"BS_S1"_s, car), u"**29.000"_s);
    c.OptimalLap.SectionTimes[0].SectionTime = 0;
    EXPECT_EQ(cell(u"BS_S1"_s, car), QString());
}

TEST_F(SectionColumns, DeltasAgainstP1OrTheClassLeader)
{
    s.addClass(u"PRO"_s);
    const int32_t p1 = addRunningCar(u"1"_s, 1);
    const int32_t slower = addRunningCar(u"2"_s, 2);
    const int32_t faster = addRunningCar(u"3"_s, 3);
    s.model.OverallScoreboard = ResultsSession::order({p1, slower, faster});
    s.car(slower).BestLap = lapOf({30300, 41000, 3000});
    s.car(faster).BestLap = lapOf({29300, 40000, 2400});
    s.car(slower).OptimalLap = lapOf({30000, 41000, 3000});
    s.car(p1).ClassIndex = 0;
    s.car(slower).ClassIndex = -1;
    s.car(faster).ClassIndex = 0;
    // The class leader is deliberately not P1, although both are in class 0, so the two reference
    // cars give different deltas.
    s.model.ClassList[0].LeaderIndex = faster;

    struct Case
    {
        bool excludeOtherClasses;
        const char16_t *code;
        int32_t car;
        const char16_t *text;
    };
    // The delta is the car's value minus the reference's. For times a negative result is faster,
    // 29.3 - 29.8 = -0.5; for trap speeds a positive one is, 150 - 138.462 = 11.538. The reference
    // car shows its own value in angle brackets.
    const Case cases[] = {
        {false, u"BLD_S1", p1, u"<29.800>"}, // P1 against itself
        {false, u"BLD_S1", slower, u"0.500"}, {false, u"BLD_S1", faster, u"-0.500"},
        {false, u"BLD_S3", p1, u"<138.462>"},
        {false, u"BLD_S3", slower, u"-18.462"}, // 120 mph against 138.462
        {false, u"BLD_S3", faster, u"**11.538"}, // at the session's best, 150 mph
        {false, u"BSD_S1", slower, u"0.500"}, {false, u"BSD_S2", p1, u"<40.000>"},
        {true, u"BLD_S1", faster, u"<29.300>"}, // the class leader
        {true, u"BLD_S1", p1, u"0.500"},
        {true, u"BLD_S1", slower, u"0.000"}, // no class: no reference
    };
    for (const Case &c : cases) {
        s.options.ExcludeOtherClasses = c.excludeOtherClasses;
        EXPECT_EQ(cell(QString::fromUtf16(c.code), c.car), QString::fromUtf16(c.text))
            << caseText(c.code) << " car " << c.car << " exclude " << c.excludeOtherClasses;
    }

    s.options.ExcludeOtherClasses = false;
    // A missing time of the car itself leaves the cell empty, whereas a missing reference, as
    // below, gives 0.000.
    s.car(slower).BestLap.SectionTimes[0].SectionTime = 3600000;
    EXPECT_EQ(cell(u"BLD_S1"_s, slower), QString());
    s.model.OverallScoreboard = ResultsSession::order({});
    EXPECT_EQ(cell(u"BLD_S2"_s, faster), u"0.000"_s) << "no P1: no reference";
}

TEST_F(SectionColumns, TopSpeedAndLastTrap)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    // The top speed comes from the optimal lap's 2500 ms and the last trap from lap 3's 3000 ms.
    EXPECT_EQ(cell(u"TopSpeed"_s, car), u"144.000"_s);
    EXPECT_EQ(cell(u"LastTrap"_s, car), u"120.000"_s);
    s.options.ResultsDigits = 1; // not capped by the grid's digits
    EXPECT_EQ(cell(u"TopSpeed"_s, car), u"144.000"_s);
    setMetric(true);
    EXPECT_EQ(cell(u"TopSpeed"_s, car), u"231.746"_s);

    const int32_t none = s.addCar(u"6"_s, 2);
    // Without laps the two columns differ: the top speed reads as zero and the last trap is blank.
    EXPECT_EQ(cell(u"TopSpeed"_s, none), u"0.000"_s);
    EXPECT_EQ(cell(u"LastTrap"_s, none), QString());
    // A trap time the car's best does not hold is not counted.
    s.car(car).OptimalLap.SectionTimes[2].SectionTime = 0;
    EXPECT_EQ(cell(u"LastTrap"_s, car), QString());
}

TEST_F(SectionColumns, WhereTheCarIsOnTheLap)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    TTelemetryData &t = s.car(car).Telemetry;
    struct Case
    {
        int32_t section;
        const char16_t *lastLine, *text;
    };
    // Indices count from 0, so 2 is S3, and the guess marks appear when the last line crossed is
    // not that section's start line. Both -1 and 3 lie outside the list of three.
    const Case cases[] = {
        {2, u"S3-in", u"S3"},
        {2, u"S2-in", u"?S3?"}, // placed by another line: a guess
        {-1, u"S3-in", u"N/A"},
        {3, u"S3-in", u"N/A"},
    };
    for (const Case &c : cases) {
        t.CurrentSectionIndex = c.section;
        t.LastLineName = QString::fromUtf16(c.lastLine);
        EXPECT_EQ(cell(u"CurrentSection"_s, car), QString::fromUtf16(c.text)) << c.section;
        EXPECT_EQ(cell(u"Sec"_s, car), QString::fromUtf16(c.text)) << c.section;
        EXPECT_EQ(cell(u"Line"_s, car), QString::fromUtf16(c.lastLine));
    }
}

TEST_F(SectionColumns, SectionSpeedFallsBackToTheSessionRollingTime)
{
    const int32_t car = addRunningCar(u"5"_s, 1);
    s.car(car).Telemetry.CurrentSectionIndex = 0;
    // Only S1 has a rolling time for this car. The session's green rolling lap also covers S2, and
    // neither covers S3, so the three sections reach the own, the fallback and the N/A result in
    // turn.
    s.car(car).RollingLap = lapOf({30000, 0, 0});
    s.model.GreenRollingLap = lapOf({36000, 40000, 0});
    // The car's own 30 s wins over the session's 36 s, which would give 50 mph.
    EXPECT_EQ(cell(u"SectionSpeed"_s, car), u"60.000"_s); // 0.5 mile in 30 s
    setMetric(true);
    EXPECT_EQ(cell(u"SecSpd"_s, car), u"96.561"_s);
    setMetric(false);
    s.car(car).Telemetry.CurrentSectionIndex = 1;
    // The tilde marks a speed taken from the session's rolling time.
    EXPECT_EQ(cell(u"SectionSpeed"_s, car), u"~90.000"_s); // 1 mile in 40 s
    s.car(car).Telemetry.CurrentSectionIndex = 2;
    EXPECT_EQ(cell(u"SectionSpeed"_s, car), u"N/A"_s);
    s.car(car).Telemetry.CurrentSectionIndex = -1;
    EXPECT_EQ(cell(u"SectionSpeed"_s, car), u"N/A"_s);
}

} // namespace
} // namespace vantrel
