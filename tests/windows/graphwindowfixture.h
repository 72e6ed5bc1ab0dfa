#pragma once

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
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMutexLocker>

#include <memory>

namespace vantrel::test {

// The graphing windows on the program's own start-up: the main window with its graph windows
// attached and the start-up graphing window shown. Questions are answered No, messages and text
// prompts are recorded (a prompt takes the next of answers, or is cancelled).
class GraphWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        using namespace Qt::StringLiterals;
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        SetTextPromptHandler(RecordingTextPrompts(prompts, answers));
        ProgramEnvironment env = OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        hooks.saveGraphWindows = &SaveGraphWindows;
        AttachDisplayTemplates(hooks);
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachGraphWindows(*m_window, registry);
        ShowWithStartupWindows(*m_window, registry);
        graph = qobject_cast<TfrmGraphAnalysis *>(m_window->startupWindow(u"frmGraphAnalysis"_s));
        ASSERT_NE(graph, nullptr);
    }

    QAction *item(TfrmGraphAnalysis *window, const QString &name)
    {
        return window->popupMenu()->findChild<QAction *>(name);
    }
    QAction *item(const QString &name) { return item(graph, name); }

    // The first select cars of the live field selected (every car by default), the displays
    // refreshed.
    void selectCars(int64_t select = -1)
    {
        {
            const QMutexLocker locked(&lock());
            SessionModel &m = model();
            for (int64_t i = 0; i < m.LiveCompetitors.length(); ++i)
                m.LiveCompetitors[i].Selected = select < 0 || i < select;
        }
        m_window->displayRefresh()->UpdateDisplays();
    }

    // Three quarters of the demo race, every car selected, the window shown.
    void feedDemoRace()
    {
        feed = std::make_unique<DemoFeed>(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
        ASSERT_TRUE(feed->loaded());
        graph->resize(900, 600);
        graph->show();
        feed->feed(feed->lineCount() * 3 / 4);
        selectCars();
    }

    // The same, the window drawn once and the analysis windows refreshed.
    void drawDemoRace()
    {
        feedDemoRace();
        if (HasFatalFailure())
            return;
        graph->refresh();
        RefreshAnalysisWindows(*m_window);
    }

    // Series with at least least points.
    int seriesWith(int least)
    {
        int count = 0;
        for (int i = 0; i < graph->plottableCount(); ++i) {
            if (graph->pointCount(i) >= least)
                ++count;
        }
        return count;
    }

    // The window's grab, kept for a look where the tests keep their window pictures.
    void look(const QString &name)
    {
        const QImage shot = graph->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(SaveImageToLookAt(shot, name));
    }

    TfrmGraphAnalysis *graph = nullptr;
    std::unique_ptr<DemoFeed> feed;
    QStringList prompts;
    QStringList answers;
    QStringList messages;
};

} // namespace vantrel::test
