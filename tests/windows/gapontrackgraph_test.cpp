// The gap-on-track, gap-to-leader, section and laps-since-pit graphs in the graphing window on
// the program's own start-up, over the demo race fed live with every car selected.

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

// Every graph here is judged by how many series carry enough points: filled(5) counts those with
// six or more, since seriesWith takes an inclusive minimum.
class GapAndSectionGraphs : public test::GraphWindowTest
{
protected:
    // Plottables with more than min points.
    int filled(int min) { return seriesWith(min + 1); }
};

TEST_F(GapAndSectionGraphs, GapOnTrackOfTheDemoRacePerLapAndPerLine)
{
    feedDemoRace();
    item(u"mnuGapOnTrackAnalysis"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Gap On Track Analysis"_s);
    ASSERT_GT(graph->plottableCount(), 5);
    EXPECT_GT(filled(5), 5) << "cars with laps show their gaps";
    // Kept from the per-lap drawing, to be compared with the same series once each line adds a
    // point.
    const int perLap = graph->pointCount(0);
    look(u"gapontrack-demo.png"_s);

    ASSERT_TRUE(item(u"mnuGapAtEachLine"_s)->isVisible());
    item(u"mnuGapAtEachLine"_s)->trigger(); // a mark only: the next redraw reads it
    graph->RefreshChart(true);
    EXPECT_GT(graph->pointCount(0), perLap) << "a point at every line crossed";
    look(u"gapontrack-lines-demo.png"_s);

    // The mark for a gap at each line is still set when this graph is drawn.
    item(u"mnuGapToLeaderAnalysis"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Gap To Leader Analysis"_s);
    EXPECT_GT(filled(5), 5);
    look(u"gaptoleader-demo.png"_s);
}

TEST_F(GapAndSectionGraphs, SectionGraphDrawsTheCheckedSection)
{
    feedDemoRace();
    item(u"mnuSectionAnalysis"_s)->trigger();
    // With no section checked the graph has nothing to draw, so the title asks for one and the
    // chart holds no series at all.
    EXPECT_EQ(graph->chartTitle(), u"Section Analysis - please select section"_s);
    EXPECT_EQ(graph->plottableCount(), 0);

    const QString alias = u"S2"_s;
    QAction *section = nullptr;
    // The section items are found by their text, the name of the section; a track without S2
    // leaves the pointer null and ends the test below.
    for (QAction *action : item(u"mnuSelectSection"_s)->menu()->actions()) {
        if (action->text() == alias)
            section = action;
    }
    ASSERT_NE(section, nullptr) << "the track's sections fill the submenu";
    // Unlike the mark for a gap at each line, this choice redraws at once: the title and series
    // are checked with no RefreshChart between.
    section->trigger();
    EXPECT_TRUE(section->isChecked());
    EXPECT_EQ(graph->chartTitle(), alias + u" Section Times (s)"_s);
    EXPECT_GT(filled(5), 5) << "cars with laps show their section times";
    look(u"section-demo.png"_s);

    // The section stays chosen and only the quantity changes, from seconds to mph, so the same
    // alias opens the new title.
    item(u"mnuGraphAsSpeed"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), alias + u" Section Speed (mph)"_s);
    EXPECT_GT(filled(5), 5);
}

TEST_F(GapAndSectionGraphs, LapsSincePitDrawsPoints)
{
    feedDemoRace();
    // No graph is picked first: the item acts on the window as it started, and the title still
    // reads as lap times with the reference added.
    item(u"mnuvsLSP"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Lap Times (s) (vs LSP)"_s);
    EXPECT_GT(filled(5), 5);
    look(u"lsp-demo.png"_s);
}

} // namespace
} // namespace vantrel
