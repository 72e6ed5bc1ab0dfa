/*
 * Checks how passes are counted from rows in a crossing log. The fixture builds a small track and
 * two cars, and each test writes the crossings of car 3 as rows, then asks for the passes over one
 * trip of car 7 between two lines. A pass is credited on both sides: to the passing car's lap and
 * sections, and as a time passed to car 7. The later tests give car 7 crossings of its own and
 * recount the session from them, including cancellation through the progress callback.
 */
#include "model/passes.h"

#include "crossinglogdb.h"
#include "fieldbuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <tuple>
#include <vector>

using namespace vantrel;
using namespace vantrel::test;
using namespace Qt::StringLiterals;

namespace {

// Lines SF, T1, T2, the pit line PI and T"1; sections S1 (SF-T1), S2 (T1-T2),
// the custom C1 (SF-T1, ending with S1) and Q1 (SF-T"1). Car 7 is passed, car
// 3 passes; both have laps 0 .. 3.
class Passes : public CrossingLogDatabase
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the tests then use its insertRow and db().
        CrossingLogDatabase::SetUp();
        for (const char *name : {"SF", "T1", "T2", "PI", "T\"1"}) {
            TTimeLine line;
            line.Name = QString::fromUtf8(name);
            // PI alone is marked as a pit line, which is what the trips to and from it in NoTrip
            // depend on.
            line.Pit = line.Name == u"PI"_s;
            m.TrackData.TimeLines.append(line);
        }
        for (const auto &[name, from, to, type] : std::initializer_list<
                 std::tuple<const char *, const char *, const char *, const char *>> {
                 {"S1", "SF", "T1", "S"}, {"S2", "T1", "T2", "S"}, {"C1", "SF", "T1", "C"},
                 {"Q1", "SF", "T\"1", "S"}}) {
            TSectionData section;
            section.Name = QString::fromLatin1(name);
            section.StartLine = QString::fromUtf8(from);
            section.EndLine = QString::fromUtf8(to);
            section.SectionType = QString::fromLatin1(type);
            m.TrackData.SectionList.append(section);
        }
        // The order fixes the indexes: car 7 becomes competitor 0 and car 3 competitor 1, as
        // passed() and passer() assume.
        for (const char *number : {"7", "3"}) {
            TCompetitorInfo &car = m.LiveCompetitors[addCar(m, number)];
            car.LapList.setLength(4);
            // Lap 3 is the last valid index of the four-entry list, so a count credited to the lap
            // in progress still lands inside it.
            car.CurrentLap = 3;
        }
    }

    TCompetitorInfo &passed() { return m.LiveCompetitors[0]; }
    TCompetitorInfo &passer() { return m.LiveCompetitors[1]; }

    // Passes of car 3 and times passed of car 7, per lap and in S1, C1, S2.
    struct Counts
    {
        int32_t passes;
        int32_t timesPassed;
        int32_t s1Passes;
        int32_t c1TimesPassed;
        int32_t s2TimesPassed;
        bool operator==(const Counts &) const = default;
    };
    // The section indexes follow the order in which SetUp appends them: 0 is S1, 1 is S2, 2 is C1
    // and 3 is Q1. A section list shorter than the index reads as 0, so a lap that was never
    // credited compares equal to zero counts.
    Counts counts(int64_t passerLap, int64_t passedLap)
    {
        const TLapTimes &a = passer().LapList[passerLap];
        const TLapTimes &b = passed().LapList[passedLap];
        auto section = [](const TLapTimes &lap, int64_t k, int32_t TSectionTimes::*field) {
            return k < lap.SectionTimes.length() ? lap.SectionTimes[k].*field : 0;
        };
        return {a.Passes, b.TimesPassed, section(a, 0, &TSectionTimes::Passes),
            section(b, 2, &TSectionTimes::TimesPassed), section(b, 1, &TSectionTimes::TimesPassed)};
    }

    SessionModel m;
};

struct WindowCase
{
    const char *name;
    int64_t entered; // car 3 at SF
    int64_t left; // car 3 at T1
    const char *flag; // of the T1 row
    bool counted;
};

class PassWindow : public Passes, public testing::WithParamInterface<WindowCase>
{
};

// Car 7 runs SF at 1000 to T1 at 2000.
TEST_P(PassWindow, CountsCarsThatEnteredAfterAndLeftBefore)
{
    const WindowCase &c = GetParam();
    // Both rows carry lap 1 of car 3, the lap whose record receives the passes.
    insertRow({"3", "SF", c.entered, "G", 1});
    insertRow({"3", "T1", c.left, c.flag, 1});

    UpdatePasses(m, db(), passed(), 1000, u"SF"_s, 2000, u"T1"_s, 1);

    const int32_t n = c.counted ? 1 : 0;
    // S2 stays 0 even when the pass counts, because the trip ends at T1, where S2 begins.
    EXPECT_EQ(counts(1, 1), (Counts {n, n, n, n, 0}));
}

// Both bounds are strict. Entering at 1100 and leaving at 1900 lies inside 1000 to 2000 and
// counts, whereas entering at exactly 1000 or leaving at exactly 2000 does not. An entry at 1100
// with an exit at 2100 means car 3 was behind again by T1, so nothing remains to count.
INSTANTIATE_TEST_SUITE_P(Crossings, PassWindow,
    testing::Values(WindowCase {"Inside", 1100, 1900, "G", true},
        WindowCase {"EmptyFlagCounts", 1100, 1900, "", true},
        WindowCase {"UnderYellow", 1100, 1900, "Y", false},
        WindowCase {"EnteredAtTheStart", 1000, 1900, "G", false},
        WindowCase {"LeftAtTheEnd", 1100, 2000, "G", false},
        WindowCase {"EnteredBefore", 900, 1900, "G", false},
        WindowCase {"PassedAndPassedBack", 1100, 2100, "G", false}),
    [](const testing::TestParamInfo<WindowCase> &info) { return info.param.name; });

TEST_F(Passes, TimesPassedGoToTheLapInProgressByDefault)
{
    insertRow({"3", "SF", 1100, "G", 2});
    insertRow({"3", "T1", 1900, "G", 2});

    UpdatePasses(m, db(), passed(), 1000, u"SF"_s, 2000, u"T1"_s);

    // The two sides use different laps: the passes go to lap 2, taken from the rows of car 3, and
    // the times passed go to lap 3, the CurrentLap of car 7, since no lap argument is given.
    EXPECT_EQ(counts(2, 3), (Counts {1, 1, 1, 1, 0}));
}

TEST_F(Passes, CarsOutsideTheFieldAndLapsBeyondTheListAreNotCounted)
{
    insertRow({"99", "SF", 1100, "G", 1});
    insertRow({"99", "T1", 1900, "G", 1});
    insertRow({"3", "SF", 1200, "G", 9});
    insertRow({"3", "T1", 1800, "G", 9});

    UpdatePasses(m, db(), passed(), 1000, u"SF"_s, 2000, u"T1"_s, 1);

    // Two cars ran through the window, yet car 7 is credited with one time passed, and lap 1 of
    // car 3 stays untouched because its rows name lap 9 of a four-entry list.
    EXPECT_EQ(counts(1, 1), (Counts {0, 1, 0, 1, 0}));
}

TEST_F(Passes, LineNamesTravelAsValues)
{
    // The double quote in T"1 would end a name quoted that way inside a query text, so the count
    // comes out right when the name reaches the log lookup unchanged.
    insertRow({"3", "SF", 1100, "G", 1});
    insertRow({"3", "T\"1", 1900, "G", 1});

    UpdatePasses(m, db(), passed(), 1000, u"SF"_s, 2000, u"T\"1"_s, 1);

    EXPECT_EQ(passer().LapList[1].Passes, 1);
    // Index 3 is Q1, the section that runs from SF to T"1.
    EXPECT_EQ(passer().LapList[1].SectionTimes[3].Passes, 1);
    EXPECT_EQ(passed().LapList[1].SectionTimes[3].TimesPassed, 1);
}

struct TripCase
{
    const char *name;
    int32_t start;
    const char *from;
    const char *to;
};

class NoTrip : public Passes, public testing::WithParamInterface<TripCase>
{
};

TEST_P(NoTrip, CountsNothing)
{
    const TripCase &c = GetParam();
    for (const char *line : {"SF", "T1", "PI", "ZZ"})
        insertRow({"3", line, 1500, "G", 1});
    // Together with the T1 row at 1500 this makes a complete pass inside the window, 1100 to 1500.
    // For the zero start time, the zero count therefore comes from rejecting the trip and not from
    // a lack of rows.
    insertRow({"3", "SF", 1100, "G", 1});

    UpdatePasses(m, db(), passed(), c.start, QString::fromLatin1(c.from), 2000,
        QString::fromLatin1(c.to), 1);

    EXPECT_EQ(counts(1, 1), (Counts {0, 0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Trips, NoTrip,
    testing::Values(TripCase {"ToPitLine", 1000, "SF", "PI"},
        TripCase {"FromPitLine", 1000, "PI", "T1"}, TripCase {"ZeroStartTime", 0, "SF", "T1"},
        TripCase {"EmptyFromLine", 1000, "", "T1"}, TripCase {"UnknownLine", 1000, "SF", "ZZ"}),
    [](const testing::TestParamInfo<TripCase> &info) { return info.param.name; });

// Car 7 crosses SF, T1 and T2 on laps 1 and 2 and SF on lap 3; lap 2 ends
// under the checkered flag.
class Recalculation : public Passes
{
protected:
    void SetUp() override
    {
        // The lines and lap lists filled below come from the parent fixture, so it has to run
        // first.
        Passes::SetUp();
        int64_t elapsed = 1000;
        for (int64_t lap = 1; lap <= 3; ++lap) {
            TLapTimes &record = passed().LapList[lap];
            // Five entries are one per time line; those not filled below keep an empty line name.
            record.Crossings.setLength(5);
            for (int64_t line = 0; line < (lap < 3 ? 3 : 1); ++line) {
                TCrossingInfo &crossing = record.Crossings[line];
                crossing.TimeLine = m.TrackData.TimeLines[line].Name;
                crossing.ElapsedTime = elapsed;
                crossing.TrackStatus = u"G"_s;
                // The clock advances 1000 per crossing: lap 1 has SF 1000, T1 2000, T2 3000; lap 2
                // has 4000, 5000, 6000; lap 3 has SF at 7000. The rows of car 3 below are placed
                // inside these trips.
                elapsed += 1000;
            }
        }
        passed().LapList[1].Crossings[1].TrackStatus = u"U"_s;
        passed().LapList[2].TrackStatus = u"K"_s;
        passed().LapList[1].Passes = 5; // left from an earlier count

        insertRow({"3", "SF", 1100, "G", 1}); // inside SF-T1 of lap 1 (end flag U)
        insertRow({"3", "T1", 1900, "G", 1});
        insertRow({"3", "T1", 5100, "G", 2}); // inside T1-T2 of lap 2
        insertRow({"3", "T2", 5900, "G", 2});
        insertRow({"3", "T2", 6100, "G", 3}); // inside T2-SF after the checkered
        insertRow({"3", "SF", 6900, "G", 3});
    }
};

TEST_F(Recalculation, CreditsTheLapOfEachTrip)
{
    std::vector<QString> captions;
    // The callback receives the caption and three numbers, the last being the lap; returning true
    // lets the count go on.
    const std::optional<int64_t> iterations
        = RecalculatePasses(m, db(), [&](const QString &caption, int64_t, int64_t, int64_t) {
              captions.push_back(caption);
              return true;
          });

    // Lap 1: SF-T1 ends under "U" (skipped), T1-T2 counts; lap 2: T2-SF, SF-T1 and T1-T2
    // count; lap 3 follows the checkered lap and counts nothing.
    EXPECT_EQ(iterations, 4);
    // The 5 left by SetUp is gone, so old counters are cleared before counting starts.
    EXPECT_EQ(passed().LapList[1].Passes, 0);
    EXPECT_EQ(counts(1, 1), (Counts {0, 0, 0, 0, 0}));
    // The pair 5100 to 5900 lies inside T1-T2 of lap 2, 5000 to 6000, which is S2. S1 and C1 end
    // at T1 and get nothing.
    EXPECT_EQ(counts(2, 2), (Counts {1, 1, 0, 0, 1}));
    EXPECT_EQ(counts(3, 3), (Counts {0, 0, 0, 0, 0}));
    // An assertion that stops the test, because front() and back() must not be called on an empty
    // vector.
    ASSERT_EQ(captions.size(), 4U);
    EXPECT_EQ(captions.front(), u"Calculating Passes: #7 (1/2) Lap 1"_s);
    EXPECT_EQ(captions.back(), u"Calculating Passes: #7 (1/2) Lap 2"_s);
}

TEST_F(Recalculation, CancelPutsTheCountersBack)
{
    // Lap 1 is accepted and the first report for lap 2 returns false, so the run stops after the
    // old counters were already cleared.
    const std::optional<int64_t> iterations = RecalculatePasses(
        m, db(), [](const QString &, int64_t, int64_t, int64_t lap) { return lap < 2; });

    EXPECT_FALSE(iterations.has_value());
    // The value from before the run is back, not the 0 that clearing leaves.
    EXPECT_EQ(passed().LapList[1].Passes, 5);
    EXPECT_EQ(counts(2, 2), (Counts {0, 0, 0, 0, 0}));
}

// A session whose laps hold no crossing counts nothing and clears what an earlier count left.
TEST_F(Passes, RecalculationWithoutCrossingsCountsNoTrip)
{
    passed().LapList[2].Passes = 3;
    passer().LapList[1].TimesPassed = 2;

    // Without a callback the run cannot be cancelled; the result holds 0, which differs from the
    // empty optional of a cancelled run.
    EXPECT_EQ(RecalculatePasses(m, db()), 0);
    EXPECT_EQ(passed().LapList[2].Passes, 0);
    EXPECT_EQ(passer().LapList[1].TimesPassed, 0);
}

} // namespace
