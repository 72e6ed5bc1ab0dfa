// The average lap times, bar and weather graphs in the graphing window on the program's own
// start-up, over the demo race fed through the live session.

#include "windows/tfrmgraphanalysis.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "graphplotprobe.h"
#include "graphwindowfixture.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMutexLocker>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class AverageWeatherGraph : public test::GraphWindowTest
{
protected:
    // The whole demo race, the first select cars selected (all by default), the window shown.
    void demoRace(int64_t select = -1)
    {
        test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(feed.loaded());
        graph->show();
        graph->resize(1000, 640);
        feed.feed(feed.lineCount());
        selectCars(select);
    }

    // A click on an item; the window keeps the bar types hidden and disabled, so a test
    // enables one first, as a restored menu state would have it.
    void click(const QString &name, bool enable = false)
    {
        QAction *action = item(name);
        ASSERT_NE(action, nullptr) << qPrintable(name);
        if (enable)
            action->setEnabled(true);
        action->trigger();
    }

    // The index of the series titled title, or -1.
    int named(const QString &title)
    {
        for (int i = 0; i < graph->plottableCount(); ++i) {
            if (graph->plottableName(i) == title)
                return i;
        }
        return -1;
    }
};

TEST_F(AverageWeatherGraph, DemoRaceAverageLapTimesDrawEveryCar)
{
    demoRace();
    click(u"mnuAverageLaptimes"_s);
    EXPECT_EQ(graph->windowTitle(), u"Average Laptimes Chart"_s);
    EXPECT_EQ(graph->chartTitle(), u"Average Lap Times (s)"_s);
    ASSERT_GT(graph->plottableCount(), 5);
    int drawn = 0;
    for (int i = 0; i < graph->plottableCount(); ++i)
        drawn += graph->pointCount(i) > 3 ? 1 : 0;
    EXPECT_GT(drawn, 5) << "cars with laps show their averages";
    EXPECT_EQ(test::ProbeAxes(*graph).bottom, u"Lap"_s);
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"graph-average-demo.png"_s));
}

TEST_F(AverageWeatherGraph, DemoRaceLapTimesAgainstTheTimeOfDayCarryTheWeather)
{
    demoRace(3);
    {
        QSqlQuery count(m_window->session().database().weatherConnection());
        ASSERT_TRUE(count.exec(u"SELECT COUNT(*) FROM \"Weather\""_s) && count.next());
        ASSERT_GT(count.value(0).toInt(), 0) << "the demo race writes weather readings";
    }
    click(u"mnuvsTimeOfDay"_s);
    for (const QString &name : {u"mnuAmbientTemp"_s, u"mnuTrackTemp"_s, u"mnuPressure"_s,
             u"mnuHumidity"_s, u"mnuWindSpeed"_s})
        click(name);
    graph->RefreshChart(true);
    graph->RefreshChart(true); // a second redraw does not add points

    const int ambient = named(u"Ambient Temp"_s);
    const int humidity = named(u"Humidity"_s);
    ASSERT_TRUE(ambient >= 0 && humidity >= 0 && named(u"Track Temp"_s) >= 0
        && named(u"Barometric Pressure"_s) >= 0 && named(u"Wind Speed"_s) >= 0);
    EXPECT_TRUE(test::ProbePlottable(*graph, humidity).rightAxis);
    EXPECT_FALSE(test::ProbePlottable(*graph, ambient).rightAxis);
    const test::AxesProbe axes = test::ProbeAxes(*graph);
    EXPECT_TRUE(axes.rightVisible);
    EXPECT_TRUE(axes.bottomTime);
    EXPECT_EQ(axes.right, u"Weather (Atmospheric Pressure) (Wind Speed) (Humidity %)"_s);
    EXPECT_TRUE(axes.left.endsWith(u"(Ambient Temperature) (Track Temperature)"_s));
    EXPECT_GT(graph->pointCount(ambient), 0);
    EXPECT_LE(graph->pointCount(ambient), 4);

    // The readings lie among the laps on one time-of-day axis, in seconds of the day.
    const test::PlottableProbe weather = test::ProbePlottable(*graph, ambient);
    const test::PlottableProbe laps = test::ProbePlottable(*graph, 0);
    ASSERT_TRUE(weather.hasKeys && laps.hasKeys);
    EXPECT_LT(weather.keyLower, laps.keyUpper);
    EXPECT_GT(weather.keyUpper, laps.keyLower);
    EXPECT_GT(weather.keyLower, 3600.0) << "seconds of the day, not fractions";
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"graph-weather-demo.png"_s));
}

TEST_F(AverageWeatherGraph, PassesShowBarsAndPushToPassLines)
{
    demoRace();
    click(u"mnuPassesPerLap"_s, true);
    ASSERT_GT(graph->plottableCount(), 5);
    EXPECT_TRUE(test::ProbePlottable(*graph, 0).bars);
    EXPECT_EQ(graph->chartTitle(), u"Passes Per Lap"_s);
    EXPECT_TRUE(test::SaveImageToLookAt(graph->grab().toImage(), u"graph-passes-demo.png"_s));

    click(u"mnuP2PRemaining"_s, true);
    EXPECT_FALSE(test::ProbePlottable(*graph, 0).bars);
    EXPECT_EQ(graph->chartTitle(), u"P2P Remaining"_s);
}

} // namespace
} // namespace vantrel
