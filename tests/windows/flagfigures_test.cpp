// The flag figures (green and yellow laps and times) as the status grid, the scoreboard panel, the
// Green and Yellow clocks and the Flag Times window show them over the demo race fed live, and
// after the status grid's flag corrections.

#include "analysis/clocks/clockrender.h"
#include "common/celltable.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "grids/sessionstatusgrid.h"
#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/clockcommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/tf7.h"
#include "windows/tfrmcustomwindow.h"
#include "windows/tfrmflagtimes.h"
#include "windows/windowsupport.h"
#include "windows/worktablegrid.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/simrestore.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMutexLocker>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program offline with the scoreboard, the flag times window and two clocks (Green and
// Yellow) open; the status grid is the main window's own.
class FlagFigures : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([this](const Question &q) {
            return q.text == m_yes ? QuestionAnswer::Yes : QuestionAnswer::No;
        });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler([this](const TextPrompt &) { return std::optional(m_answer); });
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        hooks.updateScoreboard = &UpdateScoreboards;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        WindowRegistry registry;
        AttachScoreboards(*m_window, registry);
        AttachFlagTimes(*m_window, registry);
        AttachClockWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        f7 = qobject_cast<TF7 *>(m_window->startupWindow(u"F7"_s));
        ASSERT_NE(f7, nullptr);
        f7->resize(1000, 720);
        f7->show();
        flagTimes = dynamic_cast<TfrmFlagTimes *>(m_window->startupWindow(u"frmFlagTimes"_s));
        ASSERT_NE(flagTimes, nullptr);
        flagTimes->resize(1100, 360);
        flagTimes->show();
        for (ClockType type : {ClockType::GreenTime, ClockType::YellowTime}) {
            auto *clock = qobject_cast<TfrmCustomWindow *>(m_window->openCommands().AddCustom());
            ASSERT_NE(clock, nullptr);
            clock->resize(420, 110);
            clock->SetClockType(clock->typeItem(type));
            clocks.append(clock);
        }
    }

    void TearDown() override
    {
        for (const QPointer<QWidget> &clock : m_window->templateWindows().list(WindowFamily::Clock))
            delete clock.data();
        test::MainWindowTest::TearDown();
    }

    // One display refresh, as the program's timer runs it, and the clocks' own ticks.
    void refresh()
    {
        m_window->displayRefresh()->UpdateDisplays();
        {
            const QMutexLocker locked(&lock());
            m_window->events().UpdateScoreboard();
        }
        for (TfrmCustomWindow *clock : clocks)
            clock->tmrDisplayTimer();
    }

    QString statusCell(int column) const
    {
        const QTableWidgetItem *item = m_window->ui().sgdSessionStatus->item(0, column);
        return item ? item->text() : QString();
    }

    // The scoreboard's "laps/time" pair of a panel label.
    QStringList panelPair(const QString &label) const { return f7->label(label).split(u'/'); }

    QString flagTimesCell(const QString &field) const
    {
        const GridTableModel *model = flagTimes->work()->model();
        const int column = int(model->fieldNames().indexOf(field));
        const int row = model->rowCount() - 1;
        return column < 0 || row < 0 ? QString() : model->cells().at(row, column).Text.trimmed();
    }

    int32_t leaderLap()
    {
        const QMutexLocker locked(&lock());
        return model().LiveSessionInfo.LeaderCurrentLap;
    }
    QString trackStatus()
    {
        const QMutexLocker locked(&lock());
        return model().LiveSessionInfo.TrackStatus;
    }

    TF7 *f7 = nullptr;
    TfrmFlagTimes *flagTimes = nullptr;
    QList<TfrmCustomWindow *> clocks;
    QString m_yes; // the one question answered Yes
    QString m_answer; // the answer to every text prompt
};

// Every window shows the same laps and whole seconds of each flag at every refresh of the demo
// race, fed live: the demo reports its flags only when they change, so the counts of the running
// flag follow the leader between the reports. Flag Times' last row holds the totals when the
// running flag began, which the other windows show for the flags that do not run.
TEST_F(FlagFigures, EveryWindowShowsTheSameFlagLapsAndTimes)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    ASSERT_TRUE(feed.feedUntil([&] { return leaderLap() == 2; }));
    int samples = 0;
    QSet<QString> statuses;
    while (!feed.atEnd()) {
        feed.feed(37);
        refresh();
        const QString status = trackStatus();
        SCOPED_TRACE(QString(u"line "_s + QString::number(feed.linesFed()) + u", flag "_s + status)
                         .toStdString());
        const QStringList green = panelPair(u"valGreenTime"_s);
        const QStringList yellow = panelPair(u"valYellowTime"_s);
        ASSERT_EQ(green.size(), 2) << f7->label(u"valGreenTime"_s).toStdString();
        ASSERT_EQ(yellow.size(), 2) << f7->label(u"valYellowTime"_s).toStdString();
        const QString greenClock = clocks[0]->clockLabel()->text();
        const QStringList yellowClock = clocks[1]->clockLabel()->text().split(u" / "_s);
        ASSERT_EQ(yellowClock.size(), 2) << clocks[1]->clockLabel()->text().toStdString();

        EXPECT_EQ(statusCell(3), green[1]);
        EXPECT_EQ(greenClock, green[1]);
        EXPECT_EQ(yellowClock[0], yellow[1]);
        // Under the chequered flag the grid shows the yellow time where it showed the laps.
        EXPECT_EQ(statusCell(4), status.startsWith(u'K') ? yellow[1] : yellow[0] + u" L"_s);
        EXPECT_EQ(yellowClock[1], yellow[0] + u" L"_s);
        if (!status.startsWith(u'G')) {
            EXPECT_EQ(flagTimesCell(u"GreenTime"_s), green[1]);
            EXPECT_EQ(flagTimesCell(u"GreenLaps"_s), green[0]);
        }
        if (!status.startsWith(u'Y')) {
            EXPECT_EQ(flagTimesCell(u"YellowTime"_s), yellow[1]);
            EXPECT_EQ(flagTimesCell(u"YellowLaps"_s), yellow[0]);
        }
        statuses.insert(status.left(1));
        ++samples;
    }
    EXPECT_GT(samples, 50);
    EXPECT_EQ(statuses, (QSet<QString> {u"G"_s, u"Y"_s, u"K"_s}));
    // At the finish the totals as the feed reported them, cut to the second: 725.777 s of green
    // over 8 laps, 232.799 s of yellow over 2.
    EXPECT_EQ(f7->label(u"valGreenTime"_s), u"8/12:05"_s);
    EXPECT_EQ(f7->label(u"valYellowTime"_s), u"2/3:52"_s);
}

// The status grid's flag corrections count every lap up to now; the leader's later laps add to
// them, the earlier ones are not added twice. In the demo the yellow of laps 5 and 6 stands
// between 4 green laps and the green reported at lap 7.
TEST_F(FlagFigures, CorrectedLapCountsAreNotCountedAgain)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    ASSERT_TRUE(feed.feedUntil([&] { return leaderLap() == 9; }));
    refresh();
    const auto laps = [this] {
        return panelPair(u"valGreenTime"_s).value(0) + u' ' + panelPair(u"valYellowTime"_s).value(0)
            + u' ' + statusCell(4);
    };
    EXPECT_EQ(laps(), u"6 2 2 L"_s);

    m_yes = u"Reset Lap Counts?"_s;
    m_window->clockCommands().SetSessionDuration(3); // the double click on the green column
    refresh();
    EXPECT_EQ(laps(), u"6 2 2 L"_s) << "after Reset Lap Counts";

    ASSERT_TRUE(feed.feedUntil([&] { return leaderLap() == 10; }));
    refresh();
    EXPECT_EQ(laps(), u"7 2 2 L"_s) << "the next lap after the recount";

    // 9 laps completed, 3 of them yellow.
    m_answer = u"3"_s;
    m_window->clockCommands().SetSessionDuration(4); // on the yellow column
    refresh();
    EXPECT_EQ(laps(), u"6 3 3 L"_s) << "after Set Yellow Laps";
}

// Restore Session of another race, after the demo race was fed live: the status grid, the
// scoreboard and the field show the restored race and nothing of the demo. The generated oval
// race (8 cars numbered 1 to 8, 30 laps, started at 13:00:00) runs 12 laps green, 2 laps yellow
// (from 486.694 s to 617.048 s: 2:10), 16 laps green (1136.023 s of green in all: 18:56), and
// its chequered flag's record ends 1293.55 s after the start (21:33).
TEST_F(FlagFigures, RestoredRaceReplacesTheOneShown)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    refresh();
    ASSERT_EQ(statusCell(3), u"12:05"_s) << "the demo's green time";

    SimOptions options;
    options.seed = 500;
    options.cars = 8;
    options.laps = 30;
    options.track = SimOptions::Track::Oval;
    options.sequentialNumbers = true;
    const QString restored = test::RestoreSimRace(*m_window, options);
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    refresh();

    {
        const QMutexLocker locked(&lock());
        QStringList numbers;
        for (const TCompetitorInfo &car : model().LiveCompetitors)
            numbers.append(car.Number);
        numbers.sort();
        EXPECT_EQ(numbers.join(u' '), u"1 2 3 4 5 6 7 8"_s)
            << "no car of the demo stays in the field";
        QStringList flags;
        for (const TFlagInfo &period : model().FlagPeriods)
            flags.append(period.TrackStatus);
        EXPECT_EQ(flags.join(u' '), u"G Y G K"_s);
    }
    EXPECT_EQ(statusCell(0) + u' ' + statusCell(1), u"13:21:33 21:33"_s);
    // Under the chequered flag the grid shows the yellow time where it showed the laps.
    EXPECT_EQ(statusCell(3) + u' ' + statusCell(4), u"18:56 2:10"_s);
    EXPECT_EQ(f7->label(u"valGreenTime"_s) + u' ' + f7->label(u"valYellowTime"_s),
        u"28/18:56 2/2:10"_s);
}

} // namespace
} // namespace vantrel
