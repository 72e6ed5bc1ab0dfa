// The gap analysis in a graphing window on the program's own start-up: the demo race fed live,
// its default reference, virtual cars added through the menu and the lap-down lines.

#include "windows/tfrmgraphanalysis.h"

#include "feed/displayrefresh.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "graphwindowfixture.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Reads the drawn series back by name, in plottable order, so a position in the list is also the
// index that pointCount and chartState take.
class GapAnalysisWindow : public test::GraphWindowTest
{
protected:
    QStringList names()
    {
        QStringList result;
        for (int i = 0; i < graph->plottableCount(); ++i)
            result.append(graph->plottableName(i));
        return result;
    }
};

TEST_F(GapAnalysisWindow, DemoRaceShowsVirtualCarsAndLapDownLines)
{
    // A feed local to this test, which hides the fixture's member of that name; it plays the whole
    // race, where feedDemoRace stops at three quarters.
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    graph->show();
    feed.feed(feed.lineCount());
    QString second;
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        ASSERT_EQ(m.LiveSessionInfo.RunType, u"R"_s);
        ASSERT_GT(m.ViewScoreboard.length(), 2);
        // The scoreboard entry holds an index into ViewCompetitors, not a car number; the length
        // check above keeps index 2 in range.
        second = m.ViewCompetitors[m.ViewScoreboard[2].CompetitorIndex].Number;
        for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i)
            m.LiveCompetitors[i].Selected = true;
    }
    m_window->displayRefresh()->UpdateDisplays();
    item(u"mnuGapAnalysis"_s)->trigger();
    EXPECT_EQ(graph->windowTitle(), u"Gap Analysis"_s);
    EXPECT_TRUE(graph->chartTitle().startsWith(u"Gap Analysis vs. Average Lap\n(Car "_s))
        << graph->chartTitle().toStdString();
    EXPECT_TRUE(item(u"mnuvsAverageLap"_s)->isChecked()) << "the pass's own default reference";
    // The count before virtual cars and lap-down lines are added; the end of the test must come
    // back to it.
    const int cars = graph->plottableCount();
    ASSERT_GT(cars, 5);
    graph->resize(1200, 800);
    graph->RefreshChart(true);
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"gapanalysis-average.png"_s));

    item(u"mnuvsCurrentLeader"_s)->trigger();
    item(u"mnuLapBehindLeader"_s)->trigger();
    // The leader's lap-down line is kept in the same list as the virtual cars, as a bare L with no
    // car number.
    EXPECT_EQ(graph->VirtualCarList, QStringList {u"L"_s});
    // Each addition asks twice, first for the car and then for its offset, so two additions leave
    // four recorded prompts. The answers 5 and L give the series names ending in -5s and -1 Lap.
    answers = {second, u"5"_s};
    item(u"mnuAddVirtualCar"_s)->trigger();
    answers = {second, u"L"_s};
    item(u"mnuAddVirtualCar"_s)->trigger();
    ASSERT_EQ(prompts.size(), 4);
    EXPECT_EQ(prompts[1],
        u"Virtual Car Offset to #"_s + second
            + u"|Offset in seconds (0 or blank to clear), L=lap down:|0"_s);
    const QStringList drawn = names();
    EXPECT_TRUE(drawn.contains(second + u"-5s"_s)) << drawn.join(u',').toStdString();
    EXPECT_TRUE(drawn.contains(second + u"-1 Lap"_s));
    EXPECT_TRUE(drawn.contains(u"1-Lap"_s));
    EXPECT_GT(graph->pointCount(int(drawn.indexOf(u"1-Lap"_s))), 5);
    EXPECT_EQ(graph->chartTitle(), u"Gap Analysis vs. Current Leader"_s);
    graph->RefreshChart(true);
    const QImage shot = graph->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"gapanalysis-demo.png"_s));

    // The index is looked up by name on each call, so the lambda also holds after a redraw that
    // moves the series.
    const auto lineColor = [this] {
        return graph->chartState().series.at(size_t(names().indexOf(u"1-Lap"_s))).color;
    };
    EXPECT_EQ(lineColor(), 0x000000);
    item(u"mnuDarkMode"_s)->trigger();
    graph->RefreshChart(true);
    EXPECT_EQ(lineColor(), 0xC0C0C0) << "silver on the black chart";
    item(u"mnuDarkMode"_s)->trigger();

    // A highlighted lap-down line asks nothing; clearing the car and the lines leaves the cars.
    graph->HighlightedSeries = u"1-Lap"_s;
    item(u"mnuAddVirtualCar"_s)->trigger();
    EXPECT_EQ(prompts.size(), 4);
    // The highlighted series already names the car, so only the offset is answered here; 0 takes
    // away both virtual entries of that car.
    graph->HighlightedSeries = second + u"-Smith"_s;
    answers = {u"0"_s};
    item(u"mnuAddVirtualCar"_s)->trigger();
    // A second trigger switches the lap-down line off again and removes its L from the list.
    item(u"mnuLapBehindLeader"_s)->trigger();
    EXPECT_TRUE(graph->VirtualCarList.isEmpty());
    EXPECT_EQ(graph->plottableCount(), cars);
    EXPECT_FALSE(names().contains(u"1-Lap"_s));
}

} // namespace
} // namespace vantrel
