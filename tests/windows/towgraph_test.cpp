// The tow analysis and the lap analyses in the graphing window on the program's own start-up,
// over the demo race fed live with every car selected: chosen from the menu, drawn and shown.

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

class TowAndLapGraphWindows : public test::GraphWindowTest
{
protected:
    int64_t fieldSize()
    {
        const QMutexLocker locked(&lock());
        return model().LiveCompetitors.length();
    }
};

TEST_F(TowAndLapGraphWindows, TowAnalysisShowsEveryCarsGreenLapsAsPoints)
{
    drawDemoRace();
    item(u"mnuTowAnalysis"_s)->trigger();
    EXPECT_EQ(graph->windowTitle(), u"Tow Analysis"_s);
    EXPECT_EQ(graph->chartTitle(), u"Tow Analysis -  Lap Time vs. Minimum Gap"_s);
    ASSERT_GT(graph->plottableCount(), 5);
    EXPECT_GT(seriesWith(5), 5) << "cars with green laps show their points";
    for (const GraphSeries &series : graph->chartState().series)
        EXPECT_FALSE(series.lineVisible);
    look(u"towgraph-demo.png"_s);

    // A section of "Select Section": its gaps and times, its alias under the title.
    const QAction *sections = item(u"mnuSelectSection"_s);
    ASSERT_TRUE(sections && sections->menu());
    ASSERT_FALSE(sections->menu()->actions().isEmpty()) << "the track's sections are offered";
    QAction *section = sections->menu()->actions().value(1, sections->menu()->actions().first());
    section->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Tow Analysis -  Section Time vs. Gap"_s);
    EXPECT_EQ(graph->chartSubTitle(), u"("_s + section->text() + u")"_s);
    EXPECT_GT(seriesWith(5), 5);
    look(u"towgraph-section-demo.png"_s);
}

TEST_F(TowAndLapGraphWindows, LapDifferenceAgainstP1sBestLap)
{
    drawDemoRace();
    item(u"mnuLapDiffAnalysis"_s)->trigger();
    item(u"mnuBaseLapBestLap"_s)->trigger();
    EXPECT_TRUE(graph->chartTitle().endsWith(u"\nCompare Lap not selected."_s));
    EXPECT_EQ(graph->plottableCount(), 0);
    item(u"mnuCompareBestLap"_s)->trigger();
    EXPECT_EQ(graph->windowTitle(), u"Lap Analysis"_s);
    EXPECT_EQ(graph->chartTitle(),
        u"Lap Analysis -  Lap Diff at line vs. Distance into Lap\nP1 Best Lap vs.  Best Lap"_s);
    ASSERT_GT(graph->plottableCount(), 5);
    EXPECT_GT(seriesWith(3), 5) << "cars with a best lap show a line over the lap";
    look(u"lapdiffgraph-demo.png"_s);

    item(u"mnuLapAnalysis"_s)->trigger();
    EXPECT_TRUE(graph->chartTitle().startsWith(u"Lap Analysis - Section Details\n"_s));
    EXPECT_GT(seriesWith(2), 5);
    look(u"lapsectiongraph-demo.png"_s);

    // A base car that is not in the field: the base lap is invalid and no car is added.
    const int64_t cars = fieldSize();
    answers = {u"999"_s, u"3"_s};
    item(u"mnuBaseLapSpecificLap"_s)->trigger();
    EXPECT_EQ(graph->BaseLapCar, u"999"_s);
    EXPECT_EQ(graph->BaseLapNumber, 3);
    EXPECT_EQ(graph->chartTitle(), u"Lap Analysis - Base Lap invalid."_s);
    EXPECT_EQ(graph->plottableCount(), 0);
    EXPECT_EQ(fieldSize(), cars);
}

} // namespace
} // namespace vantrel
