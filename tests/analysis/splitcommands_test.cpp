/*
 * Checks how an answer about averaging is read, what a click on a menu item changes, how the
 * caption is worded and how best sections are recomputed in the model. Answers and menu rules need
 * no model: a click gets the checks and the state, may ask through a callback, and returns what
 * the window has to do. The state's average count ties the parts together, since the prompt sets
 * it and a run and its caption use it. The last cases change the model and then run again, because
 * the table keeps its old values until a computation.
 */
#include "analysis/splitanalysis/splitcommands.h"
#include "model/sectionbests.h"
#include "splitsfixture.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace vantrel::testing_splits {
namespace {

struct AnswerCase
{
    const char *answer;
    double before;
    double after;
    bool averageTimes;
};

// The quotation marks make blanks at the ends and the empty answer visible in a failure message.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << '"' << c.answer << '"';
}

class AverageAnswers : public testing::TestWithParam<AnswerCase>
{
};

// The count before matters as much as the answer, because an unreadable answer leaves it in place.
TEST_P(AverageAnswers, ReadAsCountShareOrNothing)
{
    const AnswerCase &c = GetParam();
    const AverageCountAnswer a
        = ReadAverageCountAnswer(c.before, QString::fromUtf8(c.answer), QLocale::c());
    EXPECT_DOUBLE_EQ(a.AverageCount, c.after);
    EXPECT_EQ(a.AverageTimes, c.averageTimes);
}

// A percent sign divides by 100, so 20% becomes 0.2, with blanks ignored. Zero is a valid count
// and keeps averaging on. A negative number resets the count to 1 and switches averaging off. Text
// that is no number, with or without a percent sign, and the empty answer change nothing.
INSTANTIATE_TEST_SUITE_P(Cases, AverageAnswers,
    testing::Values(AnswerCase {"20%", 5, 0.2, true}, AnswerCase {" 20 % ", 5, 0.2, true},
        AnswerCase {"5", 0.2, 5, true}, AnswerCase {"0", 5, 0, true},
        AnswerCase {"-3", 5, 1, false}, AnswerCase {"abc", 0.3, 0.3, true},
        AnswerCase {"abc%", 7, 7, true}, AnswerCase {"", 7, 7, true}));

// The locale is passed in, so the result does not depend on the machine's settings. With a German
// locale the comma is the decimal separator, also ahead of a percent sign: 12,5% gives 0.125.
TEST(AverageAnswersLocale, ReadTheUsersDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_DOUBLE_EQ(ReadAverageCountAnswer(0, u"2,5"_s, german).AverageCount, 2.5);
    EXPECT_DOUBLE_EQ(ReadAverageCountAnswer(0, u"12,5%"_s, german).AverageCount, 0.125);
}

TEST(AverageDefaultText, ShareInPercentElseTheRoundedCount)
{
    EXPECT_EQ(AverageCountDefaultText(0.2), u"20%"_s);
    // Exactly 1 still counts as a share and reads 100%, not as a count of one.
    EXPECT_EQ(AverageCountDefaultText(1), u"100%"_s);
    EXPECT_EQ(AverageCountDefaultText(0), u"0"_s);
    // A half is not rounded up here: 2.5 is offered as 2.
    EXPECT_EQ(AverageCountDefaultText(2.5), u"2"_s);
    EXPECT_EQ(AverageCountDefaultText(5), u"5"_s);
}

// The window's click: its check mark is flipped before the rules run.
class ToggleRules : public testing::Test
{
protected:
    // Stands for the callback's user: the answer given is returned at the prompt, and no answer
    // means the prompt was cancelled. A test has to set the check mark itself beforehand, as the
    // window would have done. The number 12 is passed as the team's car.
    SplitsToggleResult click(SplitsItem item, std::optional<QString> answer = std::nullopt)
    {
        return ToggleFastestSplitsItem(item, checks, state, ignoreInLap, u"12"_s,
            [this, answer](const SplitsPrompt &prompt) {
                // Recorded before answering, so a cancelled prompt counts as asked too.
                asked.push_back(prompt);
                return answer;
            },
            QLocale::c());
    }

    FastestSplitsChecks checks;
    FastestSplitsState state;
    bool ignoreInLap = false;
    // Prompts in the order they were shown, over all clicks of one test. An empty list proves that
    // nothing was asked.
    std::vector<SplitsPrompt> asked;
};

// Averaging and the rolling lap exclude each other, so the newly checked item wins. Both are set
// at first, the state a click leaves before the rules run.
TEST_F(ToggleRules, AverageTimesAsksForItsCountAndDropsTheRollingLap)
{
    checks.BestRollingLap = true;
    checks.AverageTimes = true;
    state.AverageCount = 0.2;
    SplitsToggleResult r = click(SplitsItem::AverageTimes, u"5"_s);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, u"Average Section Times"_s);
    EXPECT_EQ(asked[0].Prompt, u"Number of top section times to use (or %)."_s);
    // The current count of 0.2 is offered in the form the user would type it.
    EXPECT_EQ(asked[0].Value, u"20%"_s);
    EXPECT_DOUBLE_EQ(state.AverageCount, 5);
    EXPECT_FALSE(checks.BestRollingLap);
    EXPECT_TRUE(checks.AverageTimes);
    EXPECT_FALSE(r.IncludeItemsVisible);

    // A negative answer unchecks the item that was just clicked, and the include items come back
    // into view.
    r = click(SplitsItem::AverageTimes, u"-3"_s);
    EXPECT_DOUBLE_EQ(state.AverageCount, 1);
    EXPECT_FALSE(checks.AverageTimes);
    EXPECT_TRUE(r.IncludeItemsVisible);

    // The last answer removed the mark, so it is set again as a new click would do.
    checks.AverageTimes = true;
    click(SplitsItem::AverageTimes); // cancelled: the offered text stands
    // The count of 1 was offered as 100%, and reading that text back gives 1 again.
    EXPECT_DOUBLE_EQ(state.AverageCount, 1);
    EXPECT_TRUE(checks.AverageTimes);
}

// The same exclusion from the other side. The rolling lap needs no count, so there is no prompt.
TEST_F(ToggleRules, BestRollingLapDropsAverageTimesWithoutAsking)
{
    checks.AverageTimes = true;
    checks.BestRollingLap = true;
    click(SplitsItem::BestRollingLap);
    EXPECT_FALSE(checks.AverageTimes);
    EXPECT_TRUE(asked.empty());
}

TEST_F(ToggleRules, VsCarOffersTheTeamCarFirstThenTheLastAnswer)
{
    click(SplitsItem::VsCar);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, u"Compare vs Specific Car"_s);
    EXPECT_EQ(asked[0].Prompt, u"Enter Car to compare with"_s);
    EXPECT_EQ(asked[0].Value, u"12"_s);
    // The click was cancelled, yet the offered number is stored, just as with the average count.
    EXPECT_EQ(state.CompareCarNumber, u"12"_s);
    click(SplitsItem::VsCar, u"7"_s);
    EXPECT_EQ(asked[1].Value, u"12"_s);
    EXPECT_EQ(state.CompareCarNumber, u"7"_s);
    click(SplitsItem::VsCar);
    // Once a number is stored it replaces the team's car as the offer.
    EXPECT_EQ(asked[2].Value, u"7"_s);
}

// The result repeats the in-lap check for any item, so the caller can pass it on each time. The
// costly recomputation is requested for that one item alone.
TEST_F(ToggleRules, EveryClickCarriesTheInLapCheckOnlyItsOwnRecomputes)
{
    ignoreInLap = true;
    SplitsToggleResult r = click(SplitsItem::Other);
    EXPECT_TRUE(r.IgnoreInLapSectionTimes);
    EXPECT_FALSE(r.RecomputeBestSections);
    r = click(SplitsItem::IgnoreInLapSectionTimes);
    EXPECT_TRUE(r.RecomputeBestSections);
}

class SplitsCaptions : public SplitsFixture
{
protected:
    QString caption(bool floating, bool final)
    {
        // The tests change LiveSessionInfo, so it is copied at each call to keep the viewed
        // session equal to it.
        model.ViewSessionInfo = model.LiveSessionInfo;
        return FastestSplitsCaption(model, checks, state.AverageCount, floating, final);
    }
};

// The part in brackets needs both elapsed time and a floating window; 754.5 seconds are 12 minutes
// and 34.5 seconds.
TEST_F(SplitsCaptions, LongFormNeedsElapsedTimeAndAFloatingWindow)
{
    model.LiveSessionInfo.ElapsedSeconds = 0;
    EXPECT_EQ(caption(true, true), u"F1 - Best Splits Analysis"_s);
    model.LiveSessionInfo.ElapsedSeconds = 754.5;
    EXPECT_EQ(caption(false, true), u"F1 - Best Splits Analysis"_s);
    EXPECT_EQ(caption(true, true), u"F1 - Best Splits Analysis [R1 at 12:34.500]"_s);
    checks.BestRollingLap = true;
    // The long form appears without final as well, so final plays no part in this wording.
    EXPECT_EQ(caption(true, false), u"F1 - Best Rolling Lap Analysis [R1 at 12:34.500]"_s);
    checks.ShowByDrivers = true;
    // BestRollingLap is still checked, but the drivers' wording takes precedence.
    EXPECT_EQ(caption(false, true), u"F1 - Driver Best Splits Lap Analysis"_s);
}

// With averaging, final forces the long form even for a docked window at 0 seconds. Without final
// the usual two conditions decide, and if either fails the text stops after Average Best.
TEST_F(SplitsCaptions, AverageTimesEndsOnTheLongFormAlways)
{
    checks.AverageTimes = true;
    state.AverageCount = 0.2;
    model.LiveSessionInfo.ElapsedSeconds = 0;
    EXPECT_EQ(caption(true, false), u"F1 - Average Best"_s);
    EXPECT_EQ(caption(false, true), u"F1 - Average Best 20% Splits Analysis [R1 at 0.000]"_s);
    model.LiveSessionInfo.ElapsedSeconds = 754.5;
    EXPECT_EQ(caption(false, false), u"F1 - Average Best"_s);
    EXPECT_EQ(caption(true, false), u"F1 - Average Best 20% Splits Analysis [R1 at 12:34.500]"_s);
    // A count above 1 is written without a percent sign.
    state.AverageCount = 5;
    EXPECT_EQ(caption(true, true), u"F1 - Average Best 5 Splits Analysis [R1 at 12:34.500]"_s);
}

// The first caption is made before the count is known. The run then fills the unset count from
// LapsToAverage, stores it in the state and ends on the full caption.
TEST_F(SplitsCaptions, AShortFirstCaptionTakesTheLapsToAverageForAnUnsetCount)
{
    addCar(u"7"_s, bestSections({30000, 40000, 3000}));
    model.LapsToAverage = 4;
    checks.AverageTimes = true;
    state.Floating = false;
    const FastestSplitsRun r = run();
    EXPECT_EQ(r.FirstCaption, u"F1 - Average Best"_s);
    EXPECT_DOUBLE_EQ(state.AverageCount, 4);
    EXPECT_EQ(r.Caption, u"F1 - Average Best 4 Splits Analysis [R1 at 0.000]"_s);

    // The answer "20%" at the prompt, then a run: the share and its caption.
    state.AverageCount
        = ReadAverageCountAnswer(state.AverageCount, u"20%"_s, QLocale::c()).AverageCount;
    // The count is set by now, so the 4 of LapsToAverage no longer replaces it.
    EXPECT_EQ(run(false).Caption, u"F1 - Average Best 20% Splits Analysis [R1 at 0.000]"_s);
}

// A car whose first lap is an in-lap with the faster S1, and a best-sections record that no
// longer matches its laps.
class SplitModelSteps : public SplitsFixture
{
protected:
    void SetUp() override
    {
        SplitsFixture::SetUp();
        // The stored S1 of 35000 is slower than that of both laps, so it shows whether a
        // recomputation took place.
        TCompetitorInfo &car = addCar(u"7"_s, bestSections({35000, 45000, 4000}));
        // Laps are stored at the index of their number. Three entries are needed for laps 1 and 2,
        // and entry 0 stays unused.
        car.LapList.setLength(3);
        car.LapList[1] = lap(1, u"I"_s, 29000);
        car.LapList[2] = lap(2, u"T"_s, 31000);
        car.CurrentLap = 2;
    }

    // Only S1 differs between laps, so its best time tells which laps were taken into account.
    static TLapTimes lap(int32_t n, const QString &status, int32_t s1)
    {
        TLapTimes l = bestSections({s1, 40000, 3000});
        l.Lap = n;
        l.LapStatus = status;
        return l;
    }
};

TEST_F(SplitModelSteps, RecalculateRenewsBestSectionsAndRanksButNotTheTable)
{
    run();
    RecalculateBestSections(model);
    const TCompetitorInfo &car = model.LiveCompetitors[0];
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].SectionTime, 29000);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].Lap, 1);
    EXPECT_EQ(car.OptimalLap.SectionTimes[0].Rank, 1);
    // 29000 + 40000: the trap's 3000 is not part of the recomputed lap.
    EXPECT_EQ(car.OptimalLap.LapTime, 69000);
    EXPECT_EQ(model.SessionBestSections.SectionTimes[0].SectionTime, 29000);
    EXPECT_EQ(table.Rows[0].Sections[0].Value, 35000); // until the next computation
    run(false);
    EXPECT_EQ(table.Rows[0].Sections[0].Value, 29000);
}

// The second argument is the new setting, the third whether to recompute at once. Without
// recomputing the stored 35000 stays; with it S1 is 31000 from lap 2 alone, and 29000 again once
// the in-lap counts.
TEST_F(SplitModelSteps, IgnoreInLapSectionTimesLeavesTheInLapOut)
{
    SetIgnoreInLapSectionTimes(model, true, false);
    EXPECT_TRUE(model.IgnoreInLapSectionTimes);
    EXPECT_EQ(model.LiveCompetitors[0].OptimalLap.SectionTimes[0].SectionTime, 35000);
    SetIgnoreInLapSectionTimes(model, true, true);
    EXPECT_EQ(model.LiveCompetitors[0].OptimalLap.SectionTimes[0].SectionTime, 31000);
    SetIgnoreInLapSectionTimes(model, false, true);
    EXPECT_FALSE(model.IgnoreInLapSectionTimes);
    EXPECT_EQ(model.LiveCompetitors[0].OptimalLap.SectionTimes[0].SectionTime, 29000);
}

} // namespace
} // namespace vantrel::testing_splits
