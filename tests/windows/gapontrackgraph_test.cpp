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
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class GapAndSectionGraphs : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        hooks.saveGraphWindows = &SaveGraphWindows;
        AttachDisplayTemplates(hooks);
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachGraphWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        graph = qobject_cast<TfrmGraphAnalysis *>(m_window->startupWindow(u"frmGraphAnalysis"_s));
        ASSERT_NE(graph, nullptr);
    }

    // Three quarters of the demo race, every car selected, the window shown.
    void feedDemoRace()
    {
        feed = std::make_unique<test::DemoFeed>(
            m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(feed->loaded());
        graph->resize(900, 600);
        graph->show();
        feed->feed(feed->lineCount() * 3 / 4);
        {
            const QMutexLocker locked(&lock());
            SessionModel &m = model();
            for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i)
                m.LiveCompetitors[i].Selected = true;
        }
        m_window->displayRefresh()->UpdateDisplays();
    }

    QAction *item(const QString &name) { return graph->popupMenu()->findChild<QAction *>(name); }

    // Plottables with more than min points.
    int filled(int min)
    {
        int count = 0;
        for (int i = 0; i < graph->plottableCount(); ++i) {
            if (graph->pointCount(i) > min)
                ++count;
        }
        return count;
    }

    void look(const QString &name)
    {
        const QImage shot = graph->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(test::SaveImageToLookAt(shot, name));
    }

    TfrmGraphAnalysis *graph = nullptr;
    std::unique_ptr<test::DemoFeed> feed;
};

TEST_F(GapAndSectionGraphs, GapOnTrackOfTheDemoRacePerLapAndPerLine)
{
    feedDemoRace();
    item(u"mnuGapOnTrackAnalysis"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Gap On Track Analysis"_s);
    ASSERT_GT(graph->plottableCount(), 5);
    EXPECT_GT(filled(5), 5) << "cars with laps show their gaps";
    const int perLap = graph->pointCount(0);
    look(u"gapontrack-demo.png"_s);

    ASSERT_TRUE(item(u"mnuGapAtEachLine"_s)->isVisible());
    item(u"mnuGapAtEachLine"_s)->trigger(); // a mark only: the next redraw reads it
    graph->RefreshChart(true);
    EXPECT_GT(graph->pointCount(0), perLap) << "a point at every line crossed";
    look(u"gapontrack-lines-demo.png"_s);

    item(u"mnuGapToLeaderAnalysis"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Gap To Leader Analysis"_s);
    EXPECT_GT(filled(5), 5);
    look(u"gaptoleader-demo.png"_s);
}

TEST_F(GapAndSectionGraphs, SectionGraphDrawsTheCheckedSection)
{
    feedDemoRace();
    item(u"mnuSectionAnalysis"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Section Analysis - please select section"_s);
    EXPECT_EQ(graph->plottableCount(), 0);

    const QString alias = u"S2"_s;
    QAction *section = nullptr;
    for (QAction *action : item(u"mnuSelectSection"_s)->menu()->actions()) {
        if (action->text() == alias)
            section = action;
    }
    ASSERT_NE(section, nullptr) << "the track's sections fill the submenu";
    section->trigger();
    EXPECT_TRUE(section->isChecked());
    EXPECT_EQ(graph->chartTitle(), alias + u" Section Times (s)"_s);
    EXPECT_GT(filled(5), 5) << "cars with laps show their section times";
    look(u"section-demo.png"_s);

    item(u"mnuGraphAsSpeed"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), alias + u" Section Speed (mph)"_s);
    EXPECT_GT(filled(5), 5);
}

TEST_F(GapAndSectionGraphs, LapsSincePitDrawsPoints)
{
    feedDemoRace();
    item(u"mnuvsLSP"_s)->trigger();
    EXPECT_EQ(graph->chartTitle(), u"Lap Times (s) (vs LSP)"_s);
    EXPECT_GT(filled(5), 5);
    look(u"lsp-demo.png"_s);
}

} // namespace
} // namespace vantrel
