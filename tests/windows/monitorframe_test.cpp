/*
 * Starts the program offline with one plain monitor window for each row of the frame table, then
 * checks how those windows float and dock. The fixture's start() does the whole set-up and takes
 * the command line as its parameter: the taskbar test runs it with several, the drop test with
 * one. Tests find a window by its form name, undock it if the start-up docked it, and show it
 * before they look at its window handle or drop another window on it.
 */
#include "windows/analysiswindow.h"

#include "feed/displayrefresh.h"
#include "grids/gridtablemodel.h"
#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A monitor window of one frame row with nothing of its own.
class RowWindow : public AnalysisWindow
{
public:
    using AnalysisWindow::AnalysisWindow;
};

// The program started offline with one test window per row of the monitor frame's table.
class MonitorFrame : public testing::Test
{
protected:
    void start(const QStringList &parameters)
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both handlers are in place before the main window is built, so nothing asked or reported
        // during start-up waits for a user.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        // The first argument, the program itself, is kept; whatever else the offline environment
        // passes is replaced by the parameters of the test.
        env.arguments = QStringList {env.arguments.front()} + parameters;
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        WindowRegistry registry;
        for (const MonitorFrameRow &row : MonitorFrameRows()) {
            const AnalysisWindowTraits traits = MonitorWindowTraits(row.formName, row.formName);
            // The factory holds its own copy of traits, because that variable ends with this pass
            // of the loop while the factory may be called later.
            AttachAnalysisWindow(
                *m_window, registry, row.className, [traits](TfrmMain &main, QWidget *owner) {
                    return new RowWindow(main, traits, owner);
                });
        }
        // Runs after the loop, when every row has its window in the registry.
        test::ShowWithStartupWindows(*m_window, registry);
        // A checked item means docking is locked; it is cleared so that windows can be undocked
        // and dropped.
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
    }

    // The window is closed and destroyed while the handlers still stand, so a question asked on
    // closing is still answered No; only then are they cleared.
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
    }

    // Gives null both when no window has that name and when the window is of another type.
    AnalysisWindow *window(const QString &formName) const
    {
        return dynamic_cast<AnalysisWindow *>(m_window->startupWindow(formName));
    }
    DockManager &docking() { return m_window->docking(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
};

// Which rows float with a taskbar entry of their own (no transient parent) for the start-up
// parameters.
struct TaskbarCase
{
    QStringList parameters;
    QStringList ownEntry; // form names
};

// Runs the start-up once for each case, with that case's parameters on the command line.
class MonitorTaskbar : public MonitorFrame, public testing::WithParamInterface<TaskbarCase>
{
protected:
    void SetUp() override { start(GetParam().parameters); }
};

TEST_P(MonitorTaskbar, DetachRowsFloatWithoutTransientParent)
{
    for (const MonitorFrameRow &row : MonitorFrameRows()) {
        AnalysisWindow *w = window(row.formName);
        ASSERT_NE(w, nullptr) << row.formName.toStdString();
        // The transient parent belongs to a native top-level window, so the window must float and
        // be shown before its handle is read.
        if (w->docked())
            w->UnDock();
        w->show();
        ASSERT_NE(w->windowHandle(), nullptr);
        // Compares two truths, so a row fails either way: without an entry of its own when listed,
        // or with one when not listed.
        EXPECT_EQ(w->windowHandle()->transientParent() == nullptr,
            GetParam().ownEntry.contains(row.formName))
            << row.formName.toStdString();
    }
}

// The rows that float on their own whenever the detach parameter is recognised.
const QStringList DetachRows = {u"frmPitLaneMonitor"_s, u"frmTimeLineAudit"_s,
    u"frmDriverPerformance"_s, u"frmTelemetryTable"_s};

// The parameter counts with or without its dash but only in lower case: DETACH gives no row an
// entry, and neither does -OFFLINE by itself. In the first case, where detach and -OFFLINE come
// together, the linear map joins the list.
INSTANTIATE_TEST_SUITE_P(Parameters, MonitorTaskbar,
    testing::Values(
        TaskbarCase {{u"detach"_s, u"-OFFLINE"_s}, DetachRows + QStringList {u"frmLinearMap"_s}},
        TaskbarCase {{u"-detach"_s}, DetachRows}, TaskbarCase {{u"DETACH"_s}, {}},
        TaskbarCase {{u"-OFFLINE"_s}, {}}));

class MonitorDrops : public MonitorFrame
{
protected:
    void SetUp() override { start({u"-OFFLINE"_s}); }
};

// Works through three states in turn: a row that refuses drops, docking locked for all, and
// docking open again. FormShow is called after each change of the lock, before the window is asked
// about drops.
TEST_F(MonitorDrops, DropOntoFloatingWindowMakesHostTabsOnlyWhereTheRowSaysSo)
{
    AnalysisWindow *a = window(u"frmDriverPerformance"_s);
    AnalysisWindow *b = window(u"frmFlagTimes"_s);
    AnalysisWindow *c = window(u"frmPitLaneMonitor"_s);
    AnalysisWindow *d = window(u"frmTimeLineAudit"_s);
    for (AnalysisWindow *w : {a, b, c, d}) {
        if (w->docked())
            w->UnDock();
        w->show();
    }
    // The flag times row has no drop handler.
    b->FormShow();
    EXPECT_FALSE(b->acceptsDrops());
    // The lock is still open here, so the refusal comes from the row itself.
    EXPECT_FALSE(b->dropWindow(a));

    // Docking Locked: nothing moves and no window takes drops.
    QAction *lockItem = m_window->menus().item(u"mnuDisableDocking"_s);
    lockItem->setChecked(true);
    for (AnalysisWindow *w : {a, c, d}) {
        w->FormShow();
        EXPECT_FALSE(w->acceptsDrops()) << w->objectName().toStdString();
    }
    // A refused drop has to leave both windows floating, the target as well as the one dropped.
    EXPECT_FALSE(a->dropWindow(b));
    EXPECT_FALSE(a->docked());
    EXPECT_FALSE(b->docked());
    lockItem->setChecked(false);

    // A rectangle of its own for the target, so the host's geometry below can be traced to it.
    a->setGeometry(40, 50, 500, 300);
    a->FormShow();
    // The host gets two pages, the target first and the dropped window second.
    ASSERT_TRUE(a->dropWindow(b));
    TfrmDockHost *host = docking().dockHost();
    ASSERT_EQ(host->pgPageControl()->count(), 2);
    EXPECT_EQ(host->geometry(), QRect(40, 50, 500, 300)) << "the host at A's rectangle";
    // A page may be the window itself or a widget that holds it, so both forms are accepted.
    EXPECT_EQ(
        host->pgPageControl()->widget(0)->isAncestorOf(a) || host->pgPageControl()->widget(0) == a,
        true);
    EXPECT_TRUE(
        host->pgPageControl()->widget(1) == b || host->pgPageControl()->widget(1)->isAncestorOf(b));
    EXPECT_TRUE(host->isVisible());

    // A drop onto C joins the same host, which keeps its place.
    c->setGeometry(600, 400, 300, 200);
    c->FormShow();
    ASSERT_TRUE(c->dropWindow(d));
    // The two pages from before, then the target C and the dropped D, make four; C's own rectangle
    // at 600, 400 has no effect on the host.
    EXPECT_EQ(host->pgPageControl()->count(), 4);
    EXPECT_EQ(host->geometry(), QRect(40, 50, 500, 300));
    EXPECT_EQ(docking().siteOf(d), DockSite::pgPageControl);
}

} // namespace
} // namespace vantrel
