/*
 * Drives SetSessionDuration, the command behind a double click on the session status grid, against
 * a main window running offline in a temporary folder. The fixture replaces the question, prompt
 * and message boxes with handlers that record the texts and reply from queues. A test sets fields
 * of the live session, calls doubleClick with a column and the answers to type, then compares
 * prompts and changed fields. The column picks what is edited, from the time offsets in 0 to the
 * flag times in 5.
 */
#include "shell/clockcommands.h"

#include "model/orders.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

double todayNumber()
{
    // Counts the days since 30 December 1899, so the whole part of a StartDateTime is its day and
    // the fraction its time of day: 0.25 is 6:00.
    return double(QDate::currentDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// The program offline; the questions of a double click are answered from m_answers (no answer
// left: cancelled) and the confirmations from m_confirm.
class ClockCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([this](const Question &question) {
            m_questions.append(question.text);
            return m_confirm.isEmpty() ? QuestionAnswer::No : m_confirm.takeFirst();
        });
        SetTextPromptHandler(test::RecordingTextPrompts(m_prompts, m_answers));
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { m_messages.append(text); });
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(*m_window, registry);
        // With TimeUnit 1 a stored time counts milliseconds, and a run type other than R keeps the
        // prompt for the total laps away.
        TSessionInfo &info = live();
        info.TimeUnit = 1;
        info.Decimals = 3;
        info.RunType = u"P"_s;
    }

    void TearDown() override
    {
        // The window closes while the handlers still stand. They capture this fixture, so they
        // must be taken out before it is destroyed.
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetUserMessageHandler({});
    }

    // The model is read and set between commands, with no other thread running.
    TSessionInfo &live() { return m_window->session().model().LiveSessionInfo; }

    // Prompts and messages are cleared first, so their counts belong to the latest double click.
    // m_questions is not cleared and keeps growing across calls.
    void doubleClick(int column, QStringList answers)
    {
        m_answers = std::move(answers);
        m_prompts.clear();
        m_messages.clear();
        m_window->clockCommands().SetSessionDuration(column);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    QStringList m_answers;
    QStringList m_prompts;
    QStringList m_questions;
    QStringList m_messages;
    QList<QuestionAnswer> m_confirm;
};

TEST_F(ClockCommandsTest, StartTimeInTimeUnitsOnTheStartsOwnDay)
{
    // 14:05:00 is 50,700 seconds, stored as 50,700,000 milliseconds. StartDateTime gets the same
    // time as a fraction on top of today's day number, since no earlier start day has been set.
    doubleClick(1, {u"14:05:00"_s});
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(
        m_prompts.front(), u"[1] Session Start Time|Enter Session Start Time (h:mm:ss)|0.000"_s);
    EXPECT_EQ(live().StartTime, 50'700'000);
    EXPECT_NEAR(live().StartDateTime, todayNumber() + (14 * 3600 + 5 * 60) / 86400.0, 1e-9);

    // The stored number stays when the unit changes, so 50,700,000 now means 5,070 seconds, which
    // the prompt shows as 1:24:30. Entering 14:05:00 again stores ten times the earlier number.
    live().TimeUnit = 10;
    doubleClick(1, {u"14:05:00"_s});
    EXPECT_EQ(m_prompts.front().section(u'|', 2), u"1:24:30.000"_s)
        << "the stored start read in the new unit";
    EXPECT_EQ(live().StartTime, 507'000'000);

    // Replaying a session of an earlier day: the start stays on that day.
    live().TimeUnit = 1;
    // The whole part 45000 must survive while the fraction is replaced: 9:30 turns .25 into about
    // .3958.
    live().StartDateTime = 45000.25;
    doubleClick(1, {u"9:30:00"_s});
    EXPECT_NEAR(live().StartDateTime, 45000 + 9.5 * 3600 / 86400.0, 1e-9);
}

TEST_F(ClockCommandsTest, CancelOrNoTimeChangesNothing)
{
    live().StartTime = 1000;
    live().StartDateTime = 45000.5;
    live().ScheduledDuration = 3600;
    doubleClick(1, {});
    doubleClick(2, {});
    EXPECT_EQ(live().StartTime, 1000);
    EXPECT_EQ(live().ScheduledDuration, 3600);
    EXPECT_TRUE(m_messages.isEmpty());

    doubleClick(1, {u"abc"_s});
    EXPECT_EQ(live().StartTime, 1000);
    EXPECT_EQ(live().StartDateTime, 45000.5);
    EXPECT_EQ(m_messages.size(), 1);
    doubleClick(2, {u"abc"_s});
    EXPECT_EQ(live().ScheduledDuration, 3600) << "no time is no duration of 0";
    EXPECT_EQ(m_messages.size(), 1);

    live().YellowLaps = 4;
    live().GreenLaps = 20;
    doubleClick(4, {u"abc"_s});
    doubleClick(4, {});
    EXPECT_EQ(live().YellowLaps, 4);
    EXPECT_EQ(live().GreenLaps, 20);
}

TEST_F(ClockCommandsTest, DurationAsksTheLapsOnlyInARaceAndRecomputesLapsToGo)
{
    // Outside run type R the command stops after the duration, so the answer 99 is not used and
    // RaceLaps stays 0.
    doubleClick(2, {u"1:00:00"_s, u"99"_s});
    EXPECT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(live().ScheduledDuration, 3600);
    EXPECT_EQ(live().RaceLaps, 0);

    live().RunType = u"R"_s;
    live().LapsToGo = 50;
    // A car with 10 laps done and a LapsToGo of -1, so the 20 expected below, 30 total laps less
    // 10, has to come from the recomputation.
    TCompetitorInfo car;
    car.Number = u"7"_s;
    car.Laps = 10;
    car.LapList.setLength(11);
    car.LapsToGo = -1;
    m_window->session().model().LiveCompetitors.append(car);
    doubleClick(2, {u"0"_s, u"30"_s});
    ASSERT_EQ(m_prompts.size(), 2);
    EXPECT_EQ(
        m_prompts.at(0), u"[2] Session Duration|Enter Session Duration (h:mm:ss)|1:00:00.000"_s);
    EXPECT_EQ(m_prompts.at(1), u"[2] Session Duration|Enter Total Laps (Laps)|0"_s);
    EXPECT_EQ(live().ScheduledDuration, 0);
    EXPECT_EQ(live().RaceLaps, 30);
    EXPECT_EQ(m_window->session().model().LiveCompetitors[0].LapsToGo, 20);
}

TEST_F(ClockCommandsTest, ResetsFlagTimesAndCountsFlagLapsFromTheLapChart)
{
    live().GreenTime = 100;
    live().YellowTime = 20;
    live().RedTime = 5;
    TLapChartPositions &chart = m_window->session().model().LapChartPositions;
    chart = TLapChartPositions();
    // One letter for each lap from 0 to 10: laps 1, 2 and 6 to 10 make 7 green laps, laps 3 to 5
    // make 3 yellow ones. Counting lap 0 would give 4 yellow.
    const char16_t *leaders = u"YGGYYYGGGGG"; // lap 0 is never counted
    for (int lap = 0; lap <= 10; ++lap) {
        DynArray<TLapInfo> positions;
        positions.append(TLapInfo {});
        TLapInfo first;
        first.CarNumber = u"7"_s;
        first.TrackStatus = QString(QChar(leaders[lap]));
        positions.append(first);
        chart.append(positions);
    }
    // The two questions are independent: No leaves the flag times alone, Yes recounts the laps.
    // The second round below swaps the answers.
    m_confirm = {QuestionAnswer::No, QuestionAnswer::Yes};
    doubleClick(3, {});
    EXPECT_EQ(m_questions, (QStringList {u"Reset Flag Times?"_s, u"Reset Lap Counts?"_s}));
    EXPECT_EQ(live().GreenTime, 100);
    EXPECT_EQ(live().GreenLaps, 7);
    EXPECT_EQ(live().YellowLaps, 3);

    m_confirm = {QuestionAnswer::Yes, QuestionAnswer::No};
    doubleClick(3, {});
    EXPECT_EQ(live().GreenTime, 0);
    EXPECT_EQ(live().YellowTime, 0);
    EXPECT_EQ(live().RedTime, 0);
    EXPECT_EQ(live().GreenLaps, 7);
}

TEST_F(ClockCommandsTest, YellowLapsLeaveTheLeadersOtherLapsGreen)
{
    live().YellowLaps = 2;
    // On lap 40 the leader has completed 39, and 39 less 5 yellow laps leaves 34 green.
    live().LeaderCurrentLap = 40;
    doubleClick(4, {u"5"_s});
    EXPECT_EQ(m_prompts.front(), u"Set Yellow Laps|Enter Number of Yellow Laps in race.|2"_s);
    EXPECT_EQ(live().YellowLaps, 5);
    EXPECT_EQ(live().GreenLaps, 34);
}

// During a caution the feed reported once, the grid counts the leader's laps under it from the
// lap chart; the prompt offers that count, so OK on it keeps every lap.
TEST_F(ClockCommandsTest, YellowLapsOfferTheCountTheGridShows)
{
    SessionModel &model = m_window->session().model();
    // The stored count is 0 while laps 1 and 2 of the chart are yellow, so an offer of 2 has to
    // come from the chart.
    live().TrackStatus = u"Y"_s;
    live().YellowLaps = 0;
    live().LeaderCurrentLap = 3;
    model.FlagLapsCountedThrough = 0;
    TLapChartPositions chart;
    chart.setLength(3);
    for (int64_t lap = 1; lap < 3; ++lap) {
        DynArray<TLapInfo> positions;
        positions.setLength(2);
        positions[1].TrackStatus = u"Y"_s;
        chart[lap] = positions;
    }
    model.LapChartPositions = chart;
    doubleClick(4, {u"2"_s});
    ASSERT_EQ(m_prompts.size(), 1);
    EXPECT_EQ(m_prompts.front(), u"Set Yellow Laps|Enter Number of Yellow Laps in race.|2"_s);
    EXPECT_EQ(live().YellowLaps, 2);
}

TEST_F(ClockCommandsTest, FlagTimesMakeGreenWhatIsLeft)
{
    live().FlagStartTime = 0;
    live().ElapsedSeconds = 3600.5;
    live().GreenTime = 3000;
    // Each later prompt offers what the answers so far leave of the 3600.5 seconds elapsed: 3600.5
    // - 3000 = 600.5 for yellow, then 600.5 - 300 = 300.5 for red. The stored green is not the
    // typed 3000 but 3600.5 - 300 - 0 = 3300.5.
    doubleClick(5, {u"3000"_s, u"300"_s, u"0"_s});
    ASSERT_EQ(m_prompts.size(), 3);
    EXPECT_EQ(
        m_prompts.at(0), u"Set Green Time|Enter Green Time in h:mm:ss.zzz format|50:00.000"_s);
    EXPECT_EQ(
        m_prompts.at(1), u"Set Yellow Time|Enter Yellow Time in h:mm:ss.zzz format|10:00.500"_s);
    EXPECT_EQ(m_prompts.at(2), u"Set Red Time|Enter Red Time in h:mm:ss.zzz format|5:00.500"_s);
    EXPECT_EQ(live().FlagStartTime, 3599.5);
    EXPECT_EQ(live().GreenTime, 3300.5);
    EXPECT_EQ(live().YellowTime, 300);
    EXPECT_EQ(live().RedTime, 0);

    // With a flag period under way green is the time up to its start.
    live().FlagStartTime = 3000;
    // Green becomes 3000 - 200 - 100 = 2700 although 0 was typed for it, and a flag start that is
    // already set is kept.
    doubleClick(5, {u"0"_s, u"200"_s, u"100"_s});
    EXPECT_EQ(live().GreenTime, 2700);
    EXPECT_EQ(live().FlagStartTime, 3000);

    doubleClick(5, {});
    EXPECT_EQ(live().GreenTime, 2700);
    EXPECT_EQ(live().YellowTime, 200);
}

TEST_F(ClockCommandsTest, TimeOfDayColumnAsksTheOffsetsAndEveryRowAnswers)
{
    doubleClick(0, {u"2"_s, u"-1"_s});
    EXPECT_EQ(m_prompts.size(), 2);
    EXPECT_EQ(m_prompts.front().section(u'|', 1, 1), u"Hours to offset TOD"_s);
    EXPECT_EQ(live().TimeZoneHours, 2);

    // The values row of the grid and its titles both lead here.
    QTableWidget *grid = m_window->ui().sgdSessionStatus;
    // The answers are set directly because the signals bypass doubleClick. Both signals carry
    // column 4 and so reach the yellow laps prompt.
    m_answers = {u"5"_s};
    emit grid->cellDoubleClicked(0, 4);
    EXPECT_EQ(live().YellowLaps, 5);
    m_answers = {u"6"_s};
    emit grid->horizontalHeader()->sectionDoubleClicked(4);
    EXPECT_EQ(live().YellowLaps, 6);
}

} // namespace
} // namespace vantrel
