/*
 * Checks which two laps ChooseVsMapLaps picks for each kind of map, with the caption and the
 * drawing mode that go with them, and which laps ChooseSummaryLaps lists. SetUp builds three cars
 * at indices 0 to 2 with distinct lap times, so the time in a caption tells which lap was taken.
 * Tests then change scoreboards, session data or options and choose again; two of them pass the
 * result on to the drawing functions, to show that a choice can be drawn as it stands.
 */
#include "analysis/trackmap/analysismaps.h"

#include "analysis/trackmap/analysisdata.h"
#include "analysismapfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;
using Draw = AnalysisLapChoice::Draw;

// The team car 7 (Lee) with cars 9 (Ray) and 12 (Kim); every lap covers the
// four sections. Lap times: 7 61.234 (rolling 61.000, optimal 60.000), 9
// 60.500 (optimal 59.500), 12 60.800; the session's optimal lap 60.000 (its
// best sections 59.000 as the team's class reference in the splits cases).
class AnalysisMaps : public AnalysisMapFixture
{
protected:
    void SetUp() override
    {
        AnalysisMapFixture::SetUp();
        const int32_t team = addCar(u"7"_s, u"Lee"_s);
        const int32_t second = addCar(u"9"_s, u"Ray"_s);
        const int32_t third = addCar(u"12"_s, u"Kim"_s);
        setLaps(team, 61234, 61000, 60000);
        setLaps(second, 60500, 60600, 59500);
        setLaps(third, 60800, 60900, 0);
        model.TeamCarIndex = team;
        // This copy must be taken after setLaps, or it would lack the laps. The choice reads the
        // team's best and rolling laps from here, so a later change to LiveCompetitors does not
        // alter them.
        model.TeamCarInfo = model.LiveCompetitors[team];
        model.SessionBestSections = lap({10000, 20000, 27000, 3000}, 60000);
        TClassLeader cls;
        // Differs from the session's optimal lap in S2 and in its time (58.000 against 60.000), so
        // the caption shows which of the two was the reference.
        cls.ClassOptimalLap = lap({10000, 19000, 27000, 3000}, 58000);
        model.ClassList = {cls};
    }

    // Best and rolling laps take 28.000 s in S3 and optimal laps 27.000, so comparing one with the
    // other gives 1000 in S3 alone. Lap times are set freely and need not equal the sum of the
    // sections.
    void setLaps(int32_t car, int64_t best, int64_t rolling, int64_t optimal)
    {
        TCompetitorInfo &c = model.LiveCompetitors[car];
        c.BestLap = lap({10000, 20000, 28000, 3000}, best);
        c.BestRollingLap = lap({10000, 20000, 28000, 3000}, rolling);
        c.OptimalLap = lap({10000, 20000, 27000, 3000}, optimal);
    }

    // Entry 0 is a blank, so that positions count from 1: board({1, 0}) puts the car at index 1
    // (number 9) first and the team car second. The arguments are indices into the field, not car
    // numbers.
    static TArrayOfScoreboard board(std::initializer_list<int32_t> cars)
    {
        TArrayOfScoreboard b = {TScoreboard {}};
        for (int32_t car : cars)
            b.append(TScoreboard {car, 0});
        return b;
    }

    AnalysisLapChoice choose(VsMapKind kind) { return ChooseVsMapLaps(model, kind, options); }

    AnalysisMapOptions options;
};

TEST_F(AnalysisMaps, DockedMapsShowTheShortCaption)
{
    options.docked = true;
    EXPECT_EQ(choose(VsMapKind::BestSplits).caption, u"Best Splits");
    EXPECT_EQ(choose(VsMapKind::BestSplits).draw, Draw::SectionDeltas);
    model.ViewScoreboard = board({1, 0});
    EXPECT_EQ(choose(VsMapKind::BestRollingLap).caption, u"Best Rolling Lap");
    // With a scoreboard to compare against, the short title speaks of times. Without one, the
    // docked title is "Best Lap Speeds", even when showSpeed is off.
    EXPECT_EQ(choose(VsMapKind::BestLap).caption, u"Best LapTimes");
}

struct BestLapTitleCase
{
    bool docked;
    bool showSpeed;
    bool metric;
    const char16_t *caption;
};

class BestLapWithoutReference : public AnalysisMaps,
                                public testing::WithParamInterface<BestLapTitleCase>
{
};

TEST_P(BestLapWithoutReference, ComparesWithTheSessionOptimalLap)
{
    const BestLapTitleCase &c = GetParam();
    options.docked = c.docked;
    options.showSpeed = c.showSpeed;
    model.ViewSessionInfo.Metric = c.metric;
    // No scoreboard is filled, so there is no car to compare with and the session's optimal lap
    // stands in. The difference is a minus b: in S3, 28000 - 27000 = 1000, a loss for the team.
    const AnalysisLapChoice choice = choose(VsMapKind::BestLap);
    ASSERT_EQ(choice.draw, Draw::SectionDeltas);
    EXPECT_EQ(choice.b.LapTime, 60000);
    EXPECT_EQ(choice.d.SectionTimes[2].SectionTime, 1000);
    EXPECT_EQ(choice.caption, QString::fromUtf16(c.caption));
}

// The track is one mile, so 61.234 s gives 3600 / 61.234 = 58.791 mph, and times 1.609344 that is
// 94.615 Kph.
INSTANTIATE_TEST_SUITE_P(Titles, BestLapWithoutReference,
    testing::Values(BestLapTitleCase {true, false, false, u"Best Lap Speeds"},
        BestLapTitleCase {true, true, false, u"Best Lap Speeds"},
        BestLapTitleCase {
            false, false, false, u"Best LapTimes: Car #7 (61.234) vs. Optimal Lap (60.000)"},
        BestLapTitleCase {false, true, false,
            u"Best Lap Speeds: Car #7 (58.791mph) vs. Optimal Lap Speed (60.000mph)"},
        BestLapTitleCase {false, true, true,
            u"Best Lap Speeds: Car #7 (94.615Kph) vs. Optimal Lap Speed (96.561Kph)"}));

// In a race, BestTimeScoreboard and OverallRank decide. At rank 1 the team car would meet itself
// in first place, so the car in second place is taken; at rank 2 it is compared with the leader,
// here index 2, car 12.
TEST_F(AnalysisMaps, LeadingTeamCarIsComparedWithTheSecondCar)
{
    model.ViewSessionInfo.RunType = u"R"_s;
    model.BestTimeScoreboard = board({0, 1});
    model.TeamCarInfo.OverallRank = 1;
    EXPECT_EQ(
        choose(VsMapKind::BestLap).caption, u"Best LapTimes: Car #7 (61.234) vs. Car #9 (60.500)");
    model.TeamCarInfo.OverallRank = 2;
    model.BestTimeScoreboard = board({2, 0});
    EXPECT_EQ(
        choose(VsMapKind::BestLap).caption, u"Best LapTimes: Car #7 (61.234) vs. Car #12 (60.800)");

    // Outside a race the view's order decides.
    model.ViewSessionInfo.RunType = u"P"_s;
    model.ViewScoreboard = board({0, 2});
    model.TeamCarInfo.Rank = 1;
    EXPECT_EQ(
        choose(VsMapKind::BestLap).caption, u"Best LapTimes: Car #7 (61.234) vs. Car #12 (60.800)");
}

TEST_F(AnalysisMaps, TowFilterTakesTheBestValidLapOrder)
{
    model.TowFilter = true;
    // The two boards disagree on purpose: the team car leads the valid laps with car 12 behind it,
    // while the view has car 9 in front. Car 12 in the caption shows that the valid order was
    // used.
    model.BestValidLapScoreboard = board({0, 2});
    model.ViewScoreboard = board({1, 0});
    const AnalysisLapChoice choice = choose(VsMapKind::BestLap);
    EXPECT_EQ(choice.caption, u"Best Non-Tow LapTimes: Car #7 (61.234) vs. Car #12 (60.800)");
    options.showSpeed = true;
    EXPECT_TRUE(choose(VsMapKind::BestLap).caption->startsWith(u"Best Non-Tow Lap Speeds: Car #7"));
}

// Unlike the best lap map, this one keeps the leader as reference even when it is the team car
// itself. Both laps are then the same, each difference is zero, and zero is drawn in the gain
// colour. Trap labels are skipped since they have a colour of their own.
TEST_F(AnalysisMaps, LeadingTeamCarRollingLapShowsNoLoss)
{
    model.ViewScoreboard = board({0, 1});
    const AnalysisLapChoice choice = choose(VsMapKind::BestRollingLap);
    ASSERT_EQ(choice.draw, Draw::SectionDeltas);
    EXPECT_EQ(choice.caption, u"Best Rolling Lap: Car #7 (61.000) vs. P1 - Car #7 (61.000)");
    SectionLabelStates labels;
    const SectionDeltasDrawing drawing
        = DrawSectionDeltas(model, screen, choice.a, choice.b, choice.d, labels, style);
    ASSERT_EQ(drawing.labels.size(), 4u);
    for (const SectionLabelDrawing &label : drawing.labels) {
        if (!label.trap) {
            EXPECT_EQ(label.boxColor, style.colors.DeltaG) << label.section;
        }
    }
    for (const SectionStroke &stroke : drawing.strokes)
        EXPECT_EQ(stroke.color, style.colors.DeltaG) << stroke.section;
}

TEST_F(AnalysisMaps, BestSplitsReference)
{
    model.ViewScoreboard = board({1, 0});
    struct Case
    {
        bool vsP1;
        bool excludeOtherClasses;
        int64_t sessionBest;
        Draw draw;
        std::optional<QString> caption;
    };
    const QString title = u"Best Splits: Car #7 (60.000) vs. "_s;
    // The team's optimal lap is the first lap throughout. The first case has both switches on and
    // shows that vsP1 wins over the class; P1 also enters with its optimal lap (59.500), not its
    // best. A session lap time of 0 means no reference: nothing is drawn and the caption stays
    // unset, which differs from an empty text and from the default map.
    const Case cases[] = {
        {true, true, 60000, Draw::SectionDeltas, title + u"P1 - #9 (59.500)"_s},
        {false, true, 60000, Draw::SectionDeltas, title + u"Optimal Lap (58.000)"_s},
        {false, false, 60000, Draw::SectionDeltas, title + u"Optimal Lap (60.000)"_s},
        {false, false, 0, Draw::Nothing, std::nullopt},
    };
    for (const Case &c : cases) {
        options.vsP1 = c.vsP1;
        options.excludeOtherClasses = c.excludeOtherClasses;
        model.SessionBestSections.LapTime = c.sessionBest;
        const AnalysisLapChoice choice = choose(VsMapKind::BestSplits);
        EXPECT_EQ(choice.draw, c.draw) << c.vsP1 << c.excludeOtherClasses << c.sessionBest;
        EXPECT_EQ(choice.caption, c.caption);
    }
}

TEST_F(AnalysisMaps, MissingOrShortTeamLapDrawsTheDefaultMap)
{
    // Two ways for a lap to be missing: no section entries although the lap time is still there,
    // or a lap time of 0 although the sections are.
    model.TeamCarInfo.BestLap.SectionTimes.setLength(0);
    AnalysisLapChoice choice = choose(VsMapKind::BestLap);
    EXPECT_EQ(choice.draw, Draw::DefaultMap);
    EXPECT_EQ(choice.caption, u"Best LapTimes: Car #7 data not available.");
    model.TeamCarInfo.BestRollingLap.LapTime = 0;
    choice = choose(VsMapKind::BestRollingLap);
    EXPECT_EQ(choice.draw, Draw::DefaultMap);
    EXPECT_EQ(choice.caption, u"Best Rolling Lap: Car #7 data not available.");
    // A leader without a rolling lap leaves nothing to compare with either.
    model.TeamCarInfo.BestRollingLap.LapTime = 61000;
    model.ViewScoreboard = board({2, 0});
    EXPECT_EQ(choose(VsMapKind::BestRollingLap).draw, Draw::SectionDeltas);
    model.LiveCompetitors[2].BestRollingLap.LapTime = 0;
    EXPECT_EQ(choose(VsMapKind::BestRollingLap).draw, Draw::DefaultMap);
}

// The track gained a section (the start/finish line, named during the race) after the best laps
// were set: those laps hold all their splits but no entry for it, and they are compared.
TEST_F(AnalysisMaps, BestLapsFromBeforeANewSectionAreCompared)
{
    // The new section takes index 4, one past the four entries of the stored laps. The difference
    // must still get five entries, one per track section, with 0 where the laps have none. The
    // padding may not reach the model's own lap.
    model.TrackData.SectionList.append(section(u"STOPTIME"_s, 0.0, 0, u"S"_s));
    model.ViewSessionInfo.RunType = u"R"_s;
    model.BestTimeScoreboard = board({1, 0});
    const AnalysisLapChoice choice = choose(VsMapKind::BestLap);
    EXPECT_EQ(choice.draw, Draw::SectionDeltas);
    EXPECT_EQ(choice.caption, u"Best LapTimes: Car #7 (61.234) vs. Car #9 (60.500)");
    ASSERT_EQ(choice.d.SectionTimes.length(), 5);
    EXPECT_EQ(choice.d.SectionTimes[2].SectionTime, 0);
    EXPECT_EQ(choice.d.SectionTimes[4].SectionTime, 0);
    EXPECT_EQ(model.TeamCarInfo.BestLap.SectionTimes.length(), 4) << "the model's lap is kept";
}

TEST_F(AnalysisMaps, CompareTwoCarsNeverAddsACar)
{
    options.compare2Cars = true;
    options.regNr1 = u"9"_s;
    options.regNr2 = u"12"_s;
    AnalysisLapChoice choice = choose(VsMapKind::BestLap);
    EXPECT_EQ(choice.draw, Draw::SectionDeltas);
    EXPECT_EQ(choice.caption, u"Best LapTimes: Car #9 (60.500) vs. Car #12 (60.800)");
    EXPECT_FALSE(choice.uncheckCompare2Cars);

    // Both numbers are unknown, and each gets its own message instead of the first one ending the
    // check. The field must still hold three cars afterwards, so looking up a number may not
    // create an entry.
    options.regNr1 = u"99"_s;
    options.regNr2 = u"98"_s;
    choice = choose(VsMapKind::BestSplits);
    EXPECT_EQ(choice.draw, Draw::DefaultMap);
    EXPECT_EQ(choice.messages,
        QStringList(
            {u"Car #1:99 not valid for comparison"_s, u"Car #2:98 not valid for comparison"_s}));
    EXPECT_TRUE(choice.uncheckCompare2Cars);
    EXPECT_EQ(model.LiveCompetitors.length(), 3);
}

TEST_F(AnalysisMaps, SummaryLaps)
{
    SummaryLapChoice choice = ChooseSummaryLaps(model, options);
    ASSERT_EQ(choice.laps.size(), 1u);
    EXPECT_EQ(choice.laps[0].Driver, u"Optimal");
    EXPECT_EQ(choice.caption, u"Summary");
    SectionLabelStates labels;
    AnalysisDataOptions data;
    data.style = style;
    const AnalysisDataDrawing drawing
        = DrawAnalysisData(model, screen, choice.laps, choice.difference, labels, data);
    ASSERT_FALSE(drawing.tables.empty());
    for (const AnalysisTable &table : drawing.tables)
        EXPECT_EQ(table.rows.size(), 1u);

    // The leader joins with its best lap (60.500), not its optimal one (59.500). The difference is
    // that lap minus the optimal lap: 28000 - 27000 = 1000 in S3.
    model.ViewScoreboard = board({1});
    choice = ChooseSummaryLaps(model, options);
    ASSERT_EQ(choice.laps.size(), 2u);
    EXPECT_EQ(choice.laps[1].Driver, u"Ray");
    EXPECT_EQ(choice.laps[1].LapTime, 60500);
    EXPECT_EQ(choice.caption, u"Summary vs Best Splits");
    EXPECT_EQ(choice.difference.SectionTimes[2].SectionTime, 1000);

    // Team cars follow, blanks and commas both separating; unknown numbers are
    // passed over.
    options.teamCarList = u"12, 55 7"_s;
    // With this set, the team car's row holds its optimal lap of 60.000 rather than its best of
    // 61.234. Listed cars keep the order of the text, and car 12 is included although its optimal
    // lap time is 0.
    options.vsBestSplits = true;
    choice = ChooseSummaryLaps(model, options);
    ASSERT_EQ(choice.laps.size(), 4u);
    EXPECT_EQ(choice.laps[2].Driver, u"Kim");
    EXPECT_EQ(choice.laps[3].Driver, u"Lee");
    EXPECT_EQ(choice.laps[3].LapTime, 60000);
    EXPECT_EQ(choice.caption, u"Summary vs Best Splits");

    // The optimal lap heads the list, so without it there is no summary and the default map is
    // asked for.
    model.SessionBestSections.LapTime = 0;
    EXPECT_TRUE(ChooseSummaryLaps(model, options).drawDefault);
}

} // namespace
} // namespace vantrel
