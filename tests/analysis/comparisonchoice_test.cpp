/*
 * Checks which two laps the map page compares, and the captions, titles and information line that
 * go with them. The fixture builds three cars with known lap times; a test then adjusts
 * scoreboards, options or kept laps and calls choose, which hands them to ChooseMapPageLaps. The
 * result says whether to draw a comparison, the default map or nothing, and carries the caption
 * and messages. Scoreboards hold car indexes: 0 is car 7, 1 is car 9 and 2 is car 12. MapPageTitle
 * and the print texts are checked separately from the same fixture.
 */
#include "analysis/trackmap/comparisonchoice.h"

#include "analysismapfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_analysismaps::AnalysisMapFixture;
using PageDraw = MapPageLapChoice::Draw;

// The team car 7 (Ann Lee) with cars 9 and 12; every lap covers the four sections. Best laps:
// 7 61.234, 9 60.500, 12 60.800; optimal laps 60.000, 59.500, 59.800; rolling laps 61.000,
// 60.600, 60.900; the session's optimal lap 59.000. Each car has laps 1 to 3 (lap n takes
// 70.000 + n seconds), lap 3 completed and lap 4 in progress.
class PageChoice : public AnalysisMapFixture
{
protected:
    void SetUp() override
    {
        AnalysisMapFixture::SetUp();
        addCar(u"7"_s, u"Lee"_s, 61234, 61000, 60000);
        addCar(u"9"_s, u"Ray"_s, 60500, 60600, 59500);
        addCar(u"12"_s, u"Kim"_s, 60800, 60900, 59800);
        model.LiveCompetitors[0].FirstName = u"Ann"_s;
        // Assigned once more because the first name was set after the last addCar had filled
        // ViewCompetitors. TeamCarInfo is also taken only now, so that it carries the name.
        model.ViewCompetitors = model.LiveCompetitors;
        model.TeamCarIndex = 0;
        model.TeamCarInfo = model.LiveCompetitors[0];
        model.SessionBestSections = lap({10000, 19000, 27000, 3000}, 59000);
        model.ViewSessionInfo.RunType = u"P"_s;
    }

    // Hides the base class's addCar, which it calls for the new index, and fills in the laps. The
    // lap time is passed apart from the section times and need not be their sum: car 7's best
    // sections add up to 61.000, its best lap is 61.234.
    void addCar(const QString &number, const QString &lastName, int64_t best, int64_t rolling,
        int64_t optimal)
    {
        const int32_t i = AnalysisMapFixture::addCar(number, lastName);
        TCompetitorInfo &c = model.LiveCompetitors[i];
        c.BestLap = lap({10000, 20000, 28000, 3000}, best);
        c.BestRollingLap = lap({10000, 20000, 28000, 3000}, rolling);
        c.OptimalLap = lap({10000, 20000, 27000, 3000}, optimal);
        // Five places let laps 1 to 4 stand at their own numbers, with no lap stored in place 0.
        // Lap code 5 is therefore the first one past the list.
        c.LapList.setLength(5);
        for (int32_t n = 1; n <= 4; ++n) {
            c.LapList[n] = lap({10000, 20000, 28000, 3000}, 70000 + n * 1000);
            c.LapList[n].Lap = n;
        }
        c.Laps = 3;
        c.CurrentLap = 4;
        model.ViewCompetitors = model.LiveCompetitors;
    }

    static TArrayOfScoreboard board(std::initializer_list<int32_t> cars)
    {
        // The blank entry at index 0 puts the car in first place at index 1. For example,
        // board({1, 0}) has car 9 first and car 7 second.
        TArrayOfScoreboard b = {TScoreboard {}};
        for (int32_t car : cars)
            b.append(TScoreboard {car, 0});
        return b;
    }

    MapPageLapChoice choose(MapPageDisplay display)
    {
        return ChooseMapPageLaps(model, display, options, kept1, kept2);
    }

    MapPageChoiceOptions options;
    // The laps that Compare2Laps falls back on, side by side with kept2, when a code names no lap.
    TLapTimes kept1;
    TLapTimes kept2;
};

struct BestLapCase
{
    // Becomes part of the test's name, for which googletest wants letters, digits or underscores
    // and no duplicates.
    const char *name;
    const char16_t *runType;
    bool towFilter;
    // This list and the next two give car indexes from first place on; the blank entry is added by
    // the test.
    std::vector<int32_t> best; // BestTimeScoreboard
    std::vector<int32_t> view; // ViewScoreboard
    std::vector<int32_t> valid; // BestValidLapScoreboard
    int32_t overallRank;
    int32_t rank;
    const char16_t *caption;
};

class PageBestLap : public PageChoice, public testing::WithParamInterface<BestLapCase>
{
};

TEST_P(PageBestLap, ChoosesTheReferenceCar)
{
    const BestLapCase &c = GetParam();
    const auto fill = [](const std::vector<int32_t> &cars) {
        TArrayOfScoreboard b = {TScoreboard {}};
        for (int32_t car : cars)
            b.append(TScoreboard {car, 0});
        return b;
    };
    model.ViewSessionInfo.RunType = QString::fromUtf16(c.runType);
    model.TowFilter = c.towFilter;
    model.BestTimeScoreboard = fill(c.best);
    model.ViewScoreboard = fill(c.view);
    model.BestValidLapScoreboard = fill(c.valid);
    model.TeamCarInfo.OverallRank = c.overallRank;
    model.TeamCarInfo.Rank = c.rank;
    const MapPageLapChoice choice = choose(MapPageDisplay::VsBestLap);
    EXPECT_EQ(choice.draw, PageDraw::Comparison);
    EXPECT_EQ(choice.caption, QString::fromUtf16(c.caption));
}

// Where the boards disagree, the caption shows which one was read. In the first case the best
// times have car 12 second and the view has car 9 second, and car 12 is expected. In the tow case
// only BestValidLapScoreboard has car 12 second. With no other car in the order, the session's
// optimal lap of 59.000 takes its place.
INSTANTIATE_TEST_SUITE_P(Cases, PageBestLap,
    testing::Values(BestLapCase {"RaceLeaderMeetsSecondBestTime", u"R", false, {0, 2, 1}, {0, 1, 2},
                        {}, 1, 1, u"Best LapTimes: Car #7 (61.234) vs. Car #12 (60.800)"},
        BestLapCase {"PracticeLeaderMeetsP2", u"P", false, {1, 0}, {0, 1, 2}, {}, 2, 1,
            u"Best LapTimes: Car #7 (61.234) vs. Car #9 (60.500)"},
        BestLapCase {"PracticeBehindMeetsP1", u"P", false, {}, {2, 1, 0}, {}, 0, 3,
            u"Best LapTimes: Car #7 (61.234) vs. Car #12 (60.800)"},
        BestLapCase {"AloneMeetsTheOptimalLap", u"P", false, {}, {0}, {}, 0, 1,
            u"Best LapTimes: Car #7 (61.234) vs. Optimal Lap (59.000)"},
        BestLapCase {"TowFilterFirstUsesTheSecondCar", u"R", true, {0, 1}, {0, 1}, {0, 2, 1}, 1, 1,
            u"Best Non-Tow LapTimes: Car #7 (61.234) vs. Car #12 (60.800)"}),
    [](const testing::TestParamInfo<BestLapCase> &info) { return std::string(info.param.name); });

TEST_F(PageChoice, BestSplitsWithExcludedClassesUseTheClassLeaderUnderVsP1)
{
    TClassLeader cls;
    cls.LeaderIndex = 2;
    model.ClassList = {cls};
    // Ties the team car to the class entry above, whose leader, index 2, is car 12 with an optimal
    // lap of 59.800.
    model.TeamCarInfo.ClassIndex = 0;
    options.excludeOtherClasses = true;
    options.vsP1 = true;
    EXPECT_EQ(choose(MapPageDisplay::VsBestSplits).caption,
        u"Best Splits: Car #7 (60.000) vs. P1 - #12 (59.800)");
    options.vsP1 = false;
    const MapPageLapChoice optimal = choose(MapPageDisplay::VsBestSplits);
    EXPECT_EQ(optimal.caption, u"Best Splits: Car #7 (60.000) vs. Optimal Lap (59.000)");
    // The team car's optimal second section takes 20.000 seconds and the session's best 19.000, so
    // the difference is 1000 milliseconds, positive where the team car is slower.
    EXPECT_EQ(optimal.d.SectionTimes[1].SectionTime, 1000);
    options.docked = true;
    EXPECT_EQ(choose(MapPageDisplay::VsBestSplits).caption, u"Best Splits");
}

TEST_F(PageChoice, RollingLapsWithoutAnOrderCompareNothing)
{
    EXPECT_EQ(choose(MapPageDisplay::VsBestRollingLap).draw, PageDraw::Nothing);
    model.ViewScoreboard = board({1, 0});
    EXPECT_EQ(choose(MapPageDisplay::VsBestRollingLap).caption,
        u"Best Rolling Lap: Car #7 (61.000) vs. P1 - Car #9 (60.600)");
}

TEST_F(PageChoice, ALapShortOfTheTrackDrawsTheDefaultOutline)
{
    model.ViewScoreboard = board({1, 0, 2});
    // Car 9 leads the order, and its best lap now has two of the track's four sections. Such a lap
    // is not compared, so the differences in d stay empty too.
    model.ViewCompetitors[1].BestLap.SectionTimes.setLength(2);
    const MapPageLapChoice choice = choose(MapPageDisplay::VsBestLap);
    EXPECT_EQ(choice.draw, PageDraw::DefaultMap);
    EXPECT_TRUE(choice.d.SectionTimes.isEmpty());
}

struct LapCodeCase
{
    const char16_t *car1;
    const char16_t *code1;
    const char16_t *code2;
    bool valid;
    int64_t lapTime1; // of the lap car 1 shows
};

class PageCompareLaps : public PageChoice, public testing::WithParamInterface<LapCodeCase>
{
};

TEST_P(PageCompareLaps, ChoosesByCodeAndKeepsTheLastLaps)
{
    const LapCodeCase &c = GetParam();
    model.OverallScoreboard = board({1, 0, 2});
    kept1.Lap = 8;
    kept1.LapTime = 88000;
    kept2.Lap = 9;
    kept2.LapTime = 99000;
    options.regNr1 = QString::fromUtf16(c.car1);
    options.regNr2 = u"12"_s;
    options.lapCode1 = QString::fromUtf16(c.code1);
    options.lapCode2 = QString::fromUtf16(c.code2);
    const MapPageLapChoice choice = choose(MapPageDisplay::Compare2Laps);
    EXPECT_EQ(choice.draw, c.valid ? PageDraw::Comparison : PageDraw::DefaultMap);
    // An unset lap1 means that this side keeps its previous lap, so a refused code shows the
    // 88.000 of kept1. In the last case only the second code is refused: the default map is drawn,
    // yet lap 1 still changes to car 7's best of 61.234.
    const TLapTimes shown1 = choice.lap1 ? *choice.lap1 : kept1;
    EXPECT_EQ(shown1.LapTime, c.lapTime1);
    ASSERT_TRUE(choice.caption);
    EXPECT_TRUE(
        choice.caption->startsWith(u"Compare 2 Laps: Car #"_s + options.regNr1 + u" Lap "_s))
        << choice.caption->toStdString();
}

// Car 9 leads the overall order, so P1 with LL finds its last completed lap, lap 3, at 70.000 + 3
// = 73.000 seconds. CL takes lap 4, still in progress, at 74.000. OPT works even with X, which is
// no car in the session.
INSTANTIATE_TEST_SUITE_P(Codes, PageCompareLaps,
    testing::Values(LapCodeCase {u"X", u"OPT", u"BL", true, 59000}, // the session optimal
        LapCodeCase {u"P1", u"LL", u"2", true, 73000}, // the leader's lap 3
        LapCodeCase {u"7", u"CL", u"RL", true, 74000},
        LapCodeCase {u"7", u"0", u"BL", false, 88000},
        LapCodeCase {u"7", u"5", u"BL", false, 88000}, // past the lap list
        LapCodeCase {u"7", u"abc", u"BL", false, 88000},
        LapCodeCase {u"7", u"BL", u"", false, 61234}));

TEST_F(PageChoice, AnInvalidCodeNamesTheKeptLapsInTheCaption)
{
    kept1.Lap = 8;
    kept1.LapTime = 88000;
    kept2.Lap = 9;
    kept2.LapTime = 99000;
    options.regNr1 = u"7"_s;
    options.regNr2 = u"9"_s;
    options.lapCode1 = u"abc"_s;
    options.lapCode2 = u"0"_s;
    EXPECT_EQ(choose(MapPageDisplay::Compare2Laps).caption,
        u"Compare 2 Laps: Car #7 Lap 8 (88.000) vs. Car #9 Lap 9 (99.000)");
}

TEST_F(PageChoice, UnknownCompareCarIsReportedUncheckedAndNeverAdded)
{
    options.compare2Cars = true;
    options.regNr1 = u"44"_s;
    options.regNr2 = u"9"_s;
    // Counted before the calls, so that the last check catches a lookup that adds car 44 to the
    // session.
    const int64_t cars = model.LiveCompetitors.length();
    for (const MapPageDisplay display : {MapPageDisplay::VsBestLap, MapPageDisplay::VsBestSplits,
             MapPageDisplay::VsBestRollingLap}) {
        const MapPageLapChoice choice = choose(display);
        EXPECT_EQ(choice.draw, PageDraw::Nothing);
        EXPECT_EQ(choice.messages, QStringList {u"Car #1:44 not valid for comparison"_s});
        EXPECT_TRUE(choice.uncheckCompare2Cars);
    }
    const MapPrintDocument document = MapPrintDocumentTitle(model, options);
    EXPECT_FALSE(document.title);
    EXPECT_EQ(document.messages, QStringList {u"Car #1:44 not valid for comparison"_s});
    EXPECT_EQ(model.LiveCompetitors.length(), cars);
}

TEST_F(PageChoice, DocumentTitleNamesTheCarAndTheSession)
{
    model.ViewSessionInfo.EventName = u"Spring"_s;
    model.ViewSessionInfo.SessionCode = u"R1"_s;
    EXPECT_EQ(MapPrintDocumentTitle(model, options).title, u"Car #7 - Ann Lee (Spring R1)");
    options.compare2Cars = true;
    options.regNr1 = u"9"_s;
    options.regNr2 = u"7"_s;
    // With two cars compared, the first one replaces the team car in the title. Car 9 has no first
    // name but the blank after it stays, hence the two spaces.
    EXPECT_EQ(MapPrintDocumentTitle(model, options).title, u"Car #9 -  Ray (Spring R1)");
}

struct TitleCase
{
    const char *name;
    MapPageDisplay display;
    bool vsP1;
    bool classLeader;
    std::vector<int32_t> view;
    const char16_t *title;
};

class PageTitle : public PageChoice, public testing::WithParamInterface<TitleCase>
{
};

TEST_P(PageTitle, NamesTheComparedLaps)
{
    const TitleCase &c = GetParam();
    options.vsP1 = c.vsP1;
    TArrayOfScoreboard view = {TScoreboard {}};
    for (int32_t car : c.view)
        view.append(TScoreboard {car, 0});
    model.ViewScoreboard = view;
    TClassLeader cls;
    // Index 1 makes car 9 the class leader, and -1 stands for a class without one.
    cls.LeaderIndex = c.classLeader ? 1 : -1;
    model.ClassList = {cls};
    // No lap codes are set here, so the Compare2Laps title takes its lap numbers and times from
    // kept1 and kept2.
    kept1.Lap = 4;
    kept1.LapTime = 74000;
    kept2.Lap = 2;
    kept2.LapTime = 72000;
    options.regNr1 = u"7"_s;
    options.regNr2 = u"12"_s;
    EXPECT_EQ(MapPageTitle(model, c.display, options, kept1, kept2), QString::fromUtf16(c.title));
}

// MapPageTitle has some wording of its own, such as "Best Lap Comparison" with a capital "Vs.",
// where the caption says "Best LapTimes". An empty order gives an empty best-lap title, while best
// splits without a class leader fall back to the session's optimal lap.
INSTANTIATE_TEST_SUITE_P(Titles, PageTitle,
    testing::Values(
        TitleCase {"BestLapEmptyOrder", MapPageDisplay::VsBestLap, false, false, {}, u""},
        TitleCase {"BestLapAgainstP1", MapPageDisplay::VsBestLap, false, false, {2, 0},
            u"Best Lap Comparison: Car #7 (61.234) Vs. Car #12 (60.800)"},
        TitleCase {"SplitsClassLeader", MapPageDisplay::VsBestSplits, true, true, {},
            u"Best Splits: Car #7 (60.000) vs. P1 - #9 (59.500)"},
        TitleCase {"SplitsVsP1WithoutLeader", MapPageDisplay::VsBestSplits, true, false, {},
            u"Best Splits Comparison: Car #7 (60.000) Vs. Optimal Lap (59.000)"},
        TitleCase {"RollingLap", MapPageDisplay::VsBestRollingLap, false, false, {1, 0, 2},
            u"Best Rolling Lap: Car #7 (61.000) vs. P1 - Car #9 (60.600)"},
        TitleCase {"CompareLaps", MapPageDisplay::Compare2Laps, false, false, {},
            u"Compare 2 Laps: Car #7 Lap 4 (74.000) vs. Car #12 Lap 2 (72.000)"},
        TitleCase {"DefaultHasNone", MapPageDisplay::Default, false, false, {1, 0}, u""}),
    [](const testing::TestParamInfo<TitleCase> &info) { return std::string(info.param.name); });

TEST_F(PageChoice, InformationLineNamesEventSessionAndClock)
{
    TSessionInfo &s = model.ViewSessionInfo;
    s.EventName = u"Spring"_s;
    s.Title2 = u"Race"_s;
    s.SessionCode = u"R1"_s;
    s.TimeOfDayText = u"14:03:09"_s;
    s.ElapsedSeconds = 125.5;
    // 125.5 seconds are 2 minutes and 5.5 seconds, written as 2:05.500.
    EXPECT_EQ(MapPageInformationLine(model),
        u"Spring-Race [R1] Printed at: 14:03:09 SessionTime:2:05.500"_s);
}

} // namespace
} // namespace vantrel
