/*
 * Runs analysis windows inside a real main window started offline in a temporary folder, and
 * checks their docking, saved layouts, menus, keys, printing, copying and recomputation. A test
 * window fills a fixed grid and counts its computations, and a table of traits yields five
 * variants that differ in close rule, saved keys and dock sites. The fixture attaches a factory
 * for each variant, shows the start-up windows and looks them up again by form name. Tests then
 * change the dock state or the lock, run the window's own routines and compare the result with
 * settings files, the clipboard or the recorded print.
 */
#include "windows/analysiswindow.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/dockhost.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/printcanvas.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A window on the frame whose computation fills a small grid: car numbers, a section column
// "S1", a hidden column and laps. It counts its computations and names them in its caption.
class TestWindow : public AnalysisWindow
{
public:
    TestWindow(TfrmMain &main, AnalysisWindowTraits traits, QWidget *owner)
        : AnalysisWindow(main, std::move(traits), owner)
    { }

    // Rises by one on each compute(), so a test takes the value before an action and compares it
    // afterwards to tell whether the window really recomputed.
    int computed = 0;
    // Counts the calls of layoutColumns(); the font test expects 0 after a cancelled prompt and 1
    // after an accepted one.
    int fontLayouts = 0;

protected:
    void compute() override
    {
        ++computed;
        // The count goes into the caption, for example "F2 - TrapSpeeds [3]", so an unchanged
        // caption also proves that nothing was computed. Tests must therefore compare with
        // windowTitle() and not with the caption in the traits.
        setWindowTitle(traits().caption + u" ["_s + QString::number(computed) + u']');
        CellTable cells(2, 4);
        const char16_t *titles[] = {u"Car", u"S1", u"Hidden", u"Laps"};
        // Text and DrawnText get the same string, so a cell reads the same whether a routine takes
        // its value or what is painted.
        const auto put = [](GridCell &cell, const char16_t *text) {
            cell.Text = QString::fromUtf16(text);
            cell.Style.DrawnText = cell.Text;
        };
        for (int c = 0; c < 4; ++c)
            put(cells.title(c), titles[c]);
        // The car numbers start with a blank on purpose: the CSV test expects " 12" unchanged,
        // while the time card test expects the car "12".
        const char16_t *rows[2][4] = {{u" 12", u"31.5", u"x", u"4"}, {u" 15", u"32.0", u"y", u"3"}};
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 4; ++c)
                put(cells.at(r, c), rows[r][c]);
        }
        gridModel()->setCells(cells);
        // Hidden after setCells(), on every computation. The CSV and clipboard tests rely on this
        // column being left out, which gives "Car,S1,Laps" from four columns.
        grid()->setColumnHidden(2, true);
    }

    // A window option of its own, made once however often creation runs.
    void windowSetUp() override
    {
        // Creation can run more than once on the same window, so the item's object name serves as
        // the mark that it exists. Without this return a second FormCreate() would add the option
        // again and the menu would grow.
        if (item(u"mnuOwnOption"_s))
            return;
        QAction *own = popupMenu()->addAction(u"Own Option"_s);
        own->setObjectName(u"mnuOwnOption"_s);
        own->setCheckable(true);
    }

    void layoutColumns() override { ++fontLayouts; }
};

// The members table's kinds of rows, one test window each, under the start-up class names.
struct Row
{
    const char16_t *className;
    // The window's whole behaviour comes from these values; the class is the same TestWindow for
    // each row.
    AnalysisWindowTraits traits;
};

// Builds the table by copying: the second row starts from the first, and the other three start
// from the second. A value set on f2 therefore reaches the lap chart, the running order and the
// scoreboard unless they set it again, so a change there affects four rows.
std::vector<Row> rows()
{
    AnalysisWindowTraits f1;
    f1.formName = u"F1"_s;
    f1.caption = u"F1 -  Split Analysis (Fastest Splits)"_s;
    f1.closeShortcut = u"F1"_s;
    AnalysisWindowTraits f2 = f1;
    f2.formName = u"F2"_s;
    f2.caption = u"F2 - TrapSpeeds"_s;
    f2.closeShortcut = u"F2"_s;
    f2.imageCopyCaption = u"Copy Image To Clipboard"_s;
    // Inherited by the three rows below; the clamp test uses F2 to check it.
    f2.clampToDesktop = true;
    f2.recordPositionAtCreate = false;
    AnalysisWindowTraits lapChart = f2;
    lapChart.formName = u"frmLapChart"_s;
    lapChart.caption = u"Lap Chart"_s;
    lapChart.closeShortcut = u"F8"_s;
    // This rule leaves a docked lap chart where it is when Close is chosen and hides only a
    // floating one.
    lapChart.close = CloseRule::HideWhileFloating;
    // Without these keys a docked save holds DockSite but no Left, Top, Width or Height, which
    // SavedKeysFollowTheDockState checks.
    lapChart.formLayoutKeys = false;
    lapChart.saveOnHide = true;
    lapChart.aliasesInCopy = false;
    AnalysisWindowTraits order = f2;
    order.formName = u"frmRunningOrder"_s;
    order.caption = u"Running Order"_s;
    order.closeShortcut = u"F9"_s;
    order.close = CloseRule::CloseForm;
    order.fontCaption = u"Font"_s;
    // Lets this row dock at "pnlTop" and "frmMain". The lap chart lacks it, so the same saved
    // "pnlTop" puts that window on pgMaster instead.
    order.mainFormSites = true;
    order.sizeKeysWhenDocked = true;
    order.saveOnHide = true;
    // The printed title takes its names from ViewSessionInfo instead of the live session; the two
    // differ only once a test changes one of them.
    order.viewSessionTitle = true;
    order.aliasesInCopy = false;
    AnalysisWindowTraits scoreboard = f2;
    scoreboard.formName = u"F7"_s;
    scoreboard.caption = u"F7 - Scoreboard"_s;
    // A prefix that the window's tag completes: tag 3 gives the settings section "TimingWindow_3".
    // Rows without a prefix use the form name.
    scoreboard.numberedSection = u"TimingWindow_"_s;
    // The copied row would otherwise bring F2's shortcut along; likewise the emptied image caption
    // below means that the image copy item is not made at all.
    scoreboard.closeShortcut.clear();
    scoreboard.close = CloseRule::HideWhileFloating;
    scoreboard.imageCopyCaption.clear();
    scoreboard.fontCaption = u"Results Font"_s;
    scoreboard.acceptWhileLocked = true;
    scoreboard.aliasesInCopy = false;
    return {{u"TF1", f1}, {u"TF2", f2}, {u"TfrmLapChart", lapChart}, {u"TfrmRunningOrder", order},
        {u"TF7", scoreboard}};
}

// The program in a temporary folder, started offline with the test windows and the time cards
// attached as the program's main file attaches windows; Docking Locked unchecked.
class AnalysisWindowFrame : public testing::Test
{
protected:
    void SetUp() override { start({u"-OFFLINE"_s}); }

    // Builds the whole program with the given parameters. It is separate from SetUp() so that a
    // derived fixture can put another parameter first.
    void start(const QStringList &parameters)
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both handlers are set before the main window exists, so a question or message raised
        // during start-up or closing is answered at once and no dialog holds up the run.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        // The first argument is the program's own name and is kept; the parameters under test
        // begin after it.
        env.arguments = QStringList {env.arguments.front()} + parameters;
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        m_cards = AttachTimeCards(*m_window, registry);
        for (const Row &row : rows()) {
            // The vector from rows() lives only as long as this loop, so the factory captures a
            // copy of the traits and not a reference into the row.
            const AnalysisWindowTraits traits = row.traits;
            AttachAnalysisWindow(*m_window, registry, QString::fromUtf16(row.className),
                [traits](TfrmMain &main, QWidget *owner) {
                    return new TestWindow(main, traits, owner);
                });
        }
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        // The windows can be looked up only after the start-up windows have been made, so these
        // two lines must stay below the show call.
        f1 = window(u"F1"_s);
        f2 = window(u"F2"_s);
        ASSERT_NE(f1, nullptr);
        ASSERT_NE(f2, nullptr);
    }

    void TearDown() override
    {
        // The window is closed and destroyed while the handlers are still set, since closing may
        // ask a question. The handlers are global to the process and are emptied afterwards so
        // that none reaches the next test.
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetSaveFileHandler({});
        SetFontPromptHandler({});
        SetOpenFileHandler({});
    }

    TestWindow *window(const QString &formName) const
    {
        // Gives null both for an unknown form name and for a start-up window of another class, so
        // callers check the result before relying on it.
        return dynamic_cast<TestWindow *>(m_window->startupWindow(formName));
    }
    ModelLock &lock() { return m_window->session().input().InputLock; }
    SessionModel &model() { return m_window->session().model(); }
    DockManager &docking() { return m_window->docking(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // Writes the keys into one section of a file in the temporary folder. updateFile() comes
    // before the return because the tests then load the same file by its path.
    void writeSection(const QString &name, const QString &section,
        const std::vector<std::pair<QString, QString>> &keys)
    {
        IniFile ini(file(name));
        for (const auto &[key, value] : keys)
            ini.writeString(section, key, value);
        ini.updateFile();
    }

    // Fills the model with one session, one section and one car. The lists are assigned and not
    // appended to, so calling it again, as the print test does in its loop, replaces the earlier
    // data.
    void addSession(const QString &eventName, const QString &trackName)
    {
        // The model is shared with the program's input, so it is changed only under the input
        // lock, which is held until the function returns.
        const QMutexLocker locked(&lock());
        TSessionInfo &s = model().LiveSessionInfo;
        s.EventName = eventName;
        s.Title2 = trackName;
        // The viewed session starts equal to the live one; a test that needs them to differ
        // changes ViewSessionInfo afterwards.
        model().ViewSessionInfo = s;
        TSectionData s1;
        s1.Name = u"S1"_s;
        // The alias belongs to the section whose name is also the title of the grid's second
        // column, which lets a copied header change from "S1" to "Esses".
        s1.Alias = u"Esses"_s;
        s1.SectionType = u"S"_s;
        model().TrackData.SectionList = {s1};
        TCompetitorInfo car;
        car.Number = u"12"_s;
        car.LapList.setLength(1);
        model().LiveCompetitors = {car};
    }

    // Declared before the window so that it is destroyed after it: the folder with the settings
    // files outlives the program that writes to them.
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    TimeCardWindows *m_cards = nullptr;
    // Plain pointers to windows that the program made; they must not be used after m_window is
    // reset.
    TestWindow *f1 = nullptr;
    TestWindow *f2 = nullptr;
};

TEST_F(AnalysisWindowFrame, EachRowNamesItsWindowAndCommands)
{
    for (const Row &row : rows()) {
        TestWindow *w = window(row.traits.formName);
        ASSERT_NE(w, nullptr) << row.traits.formName.toStdString();
        EXPECT_EQ(w->grid()->objectName(), u"sgdResults"_s);
        EXPECT_EQ(w->popupMenu()->objectName(), u"ppmMenu"_s);
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(w->item(u"mnuPrint"_s)->shortcut(), QKeySequence(u"Ctrl+P"_s));
        EXPECT_EQ(w->item(u"mnuSaveCSV"_s)->shortcut(), QKeySequence(u"Ctrl+S"_s));
        EXPECT_EQ(w->item(u"mnuCopytoClipboard"_s)->shortcut(), QKeySequence(u"Ctrl+C"_s));
        EXPECT_EQ(w->item(u"mnuRefresh"_s)->shortcut(), QKeySequence(Qt::Key_F5));
        // For the scoreboard the shortcut is an empty string, which makes an empty key sequence,
        // so this line also checks that its Close item has no key.
        EXPECT_EQ(w->item(u"mnuClose"_s)->shortcut(), QKeySequence(row.traits.closeShortcut));
        EXPECT_EQ(w->item(u"mnuCopyGraphicToClipboard"_s) != nullptr,
            !row.traits.imageCopyCaption.isEmpty());
    }
    SetWindowTag(window(u"F7"_s), 3);
    EXPECT_EQ(window(u"F7"_s)->settingsSection(), u"TimingWindow_3"_s);
    EXPECT_EQ(f1->settingsSection(), u"F1"_s);
}

// "detach" inside a longer first parameter gives the windows no transient parent, so each gets
// a taskbar entry of its own; the word in capitals does not.
struct AnalysisDetachCase
{
    const char *parameter;
    bool ownEntry;
};

class AnalysisWindowDetach : public AnalysisWindowFrame,
                             public testing::WithParamInterface<AnalysisDetachCase>
{
protected:
    // The tested parameter goes before "-OFFLINE" because the rule looks at the first parameter
    // only.
    void SetUp() override { start({QString::fromLatin1(GetParam().parameter), u"-OFFLINE"_s}); }
};

TEST_P(AnalysisWindowDetach, TransientParentFollowsTheFirstParameter)
{
    for (TestWindow *w : {f1, window(u"F7"_s)}) {
        // A widget has no native window handle until it is created, and showing it does that; the
        // transient parent can be read only from the handle.
        w->show();
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent() == nullptr, GetParam().ownEntry);
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, AnalysisWindowDetach,
    testing::Values(AnalysisDetachCase {"-nodetached", true}, AnalysisDetachCase {"DETACH", false}));

TEST_F(AnalysisWindowFrame, DropIsRefusedDockedOrLockedAndTakenOncePerRefresh)
{
    f1->setGeometry(60, 70, 420, 260);
    f1->show();
    f2->show();
    QAction *lockItem = m_window->menus().item(u"mnuDisableDocking"_s);

    lockItem->setChecked(true);
    // Whether a window accepts drops is worked out when it is shown, so FormShow() is called after
    // the lock changes and again after each later change that matters.
    f1->FormShow();
    EXPECT_FALSE(f1->acceptsDrops());
    EXPECT_FALSE(f1->dropWindow(f2));
    TestWindow *scoreboard = window(u"F7"_s);
    scoreboard->show();
    EXPECT_TRUE(scoreboard->acceptsDrops()) << "a scoreboard accepts whenever it floats";
    EXPECT_FALSE(scoreboard->dropWindow(f2)) << "but the lock still stops the drop";
    lockItem->setChecked(false);

    // The lock is off again here, so the refusals that follow come from the docked state alone.
    docking().dock(f2, DockSite::pgMaster);
    f2->FormShow();
    EXPECT_FALSE(f2->acceptsDrops());
    EXPECT_FALSE(f2->dropWindow(f1));
    f2->UnDock();

    f1->FormShow();
    ASSERT_TRUE(f1->acceptsDrops());
    // The target is the floating window f1 and the argument is the window dropped on it. Both end
    // up as pages of the dock host, which appears at the target's former rectangle.
    ASSERT_TRUE(f1->dropWindow(f2));
    TfrmDockHost *host = docking().dockHost();
    ASSERT_EQ(host->pgPageControl()->count(), 2);
    EXPECT_EQ(docking().siteOf(f1), DockSite::pgPageControl);
    EXPECT_EQ(docking().siteOf(f2), DockSite::pgPageControl);
    EXPECT_EQ(host->geometry(), QRect(60, 70, 420, 260)) << "the host takes A's place";
    EXPECT_TRUE(host->isVisible());

    // A took its one drop; showing it floating again is the refresh that lets it take more.
    EXPECT_FALSE(f1->acceptsDrops());
    f1->UnDock();
    EXPECT_FALSE(f1->docked());
    EXPECT_TRUE(f1->acceptsDrops());
    EXPECT_TRUE(f1->dropWindow(scoreboard));
}

struct AnalysisDockCase
{
    // Each case names a window, the site written to its settings and the site expected back. The
    // last two differ where the window can't use the saved site.
    const char16_t *formName;
    const char16_t *site;
    const char16_t *savedSite;
};

class AnalysisWindowDocking : public AnalysisWindowFrame,
                              public testing::WithParamInterface<AnalysisDockCase>
{
};

TEST_P(AnalysisWindowDocking, DockSiteOfTheSectionAndBack)
{
    TestWindow *w = window(QString::fromUtf16(GetParam().formName));
    // Asked from the window and not spelled out, because the scoreboard's section is built from a
    // prefix and its tag.
    const QString section = w->settingsSection();
    const QString expected = QString::fromUtf16(GetParam().savedSite);
    writeSection(u"docked.ini"_s, section,
        {{u"Docked"_s, u"1"_s}, {u"DockSite"_s, QString::fromUtf16(GetParam().site)}});
    // Set while the window still floats, so this is the rectangle it must return to after docking.
    // The file has no placement keys that could supply it.
    w->setGeometry(30, 40, 300, 200);
    // Through the display templates' routine, as a template load reaches the window.
    const WindowLayoutHooks *hooks = m_window->templateWindows().layout(w->objectName());
    ASSERT_TRUE(hooks && hooks->loadLayout);
    hooks->loadLayout(w, IniFile(file(u"docked.ini"_s)), file(u"docked.ini"_s));
    ASSERT_TRUE(w->docked());
    EXPECT_EQ(w->dockSiteName(), expected);
    if (expected == u"pnlTop"_s) {
        EXPECT_EQ(w->parentWidget(), m_window->ui().pnlTop);
    } else if (expected == u"frmMain"_s) {
        EXPECT_EQ(w->parentWidget(), m_window->ui().pnlRightSide) << "the right side panel";
    }
    EXPECT_FALSE(w->isHidden()) << "shown where it docked (the dock host keeps its own state)";

    IniFile saved(file(u"saved.ini"_s));
    // An empty file name with an open IniFile makes the window write into that object, which is
    // then read directly.
    w->SaveLayout(QString(), &saved);
    EXPECT_TRUE(saved.readBool(section, u"Docked"_s, false));
    EXPECT_EQ(saved.readString(section, u"DockSite"_s, QString()), expected);

    // "Docked" false floats the window at its floating rectangle and applies "Visible".
    writeSection(u"floating.ini"_s, section, {{u"Docked"_s, u"0"_s}});
    w->LoadLayout(file(u"floating.ini"_s), nullptr);
    EXPECT_FALSE(w->docked());
    EXPECT_EQ(w->geometry(), QRect(30, 40, 300, 200));
    EXPECT_FALSE(w->isVisible()) << "no Visible key: hidden";
    // Docks the window again first; otherwise the next load would find it already floating and
    // prove nothing about leaving a dock.
    w->LoadLayout(file(u"docked.ini"_s), nullptr);
    writeSection(u"floating.ini"_s, section, {{u"Visible"_s, u"1"_s}});
    w->LoadLayout(file(u"floating.ini"_s), nullptr);
    EXPECT_FALSE(w->docked());
    EXPECT_TRUE(w->isVisible());
}

// An unknown or empty site falls back to "pgMaster", and so does "pnlTop" for a window without the
// main form's sites. For example, "pgSomewhere" on F1 is saved again as "pgMaster", so a bad name
// does not survive the next save.
INSTANTIATE_TEST_SUITE_P(Sites, AnalysisWindowDocking,
    testing::Values(AnalysisDockCase {u"F1", u"pgMain", u"pgMain"},
        AnalysisDockCase {u"F1", u"pgPageControl", u"pgPageControl"},
        AnalysisDockCase {u"F1", u"pgSomewhere", u"pgMaster"}, AnalysisDockCase {u"F2", u"", u"pgMaster"},
        AnalysisDockCase {u"frmLapChart", u"pnlTop", u"pgMaster"},
        AnalysisDockCase {u"frmRunningOrder", u"pnlTop", u"pnlTop"},
        AnalysisDockCase {u"frmRunningOrder", u"frmMain", u"frmMain"},
        AnalysisDockCase {u"F7", u"pgMain", u"pgMain"}));

TEST_F(AnalysisWindowFrame, SavedKeysFollowTheDockState)
{
    TestWindow *lapChart = window(u"frmLapChart"_s);
    TestWindow *order = window(u"frmRunningOrder"_s);
    const QString L = u"Left"_s, T = u"Top"_s, W = u"Width"_s, H = u"Height"_s;
    // Collects the placement keys that exist, in the fixed order of this list, so the comparisons
    // don't depend on the order in which the window wrote them.
    const auto written = [](const IniFile &ini, const QString &section) {
        QStringList keys;
        for (const QString &key : {u"Left"_s, u"Top"_s, u"Width"_s, u"Height"_s, u"DockSite"_s})
            if (ini.valueExists(section, key))
                keys.append(key);
        return keys;
    };

    // Without the form-layout keys, a docked save writes no placement and a floating one no
    // dock site; the running order writes its size docked too.
    docking().dock(lapChart, DockSite::pgMaster);
    docking().dock(order, DockSite::pgMain);
    IniFile docked(file(u"docked.ini"_s));
    lapChart->SaveLayout(QString(), &docked);
    order->SaveLayout(QString(), &docked);
    EXPECT_EQ(written(docked, u"frmLapChart"_s), QStringList {u"DockSite"_s});
    EXPECT_EQ(docked.readInteger(u"frmRunningOrder"_s, W, 0), order->width());

    lapChart->UnDock();
    // Done after UnDock(), since the geometry of a docked window belongs to its page. The width of
    // 400 is then looked for in the file.
    lapChart->setGeometry(50, 60, 400, 300);
    IniFile floating(file(u"floating.ini"_s));
    lapChart->SaveLayout(QString(), &floating);
    EXPECT_EQ(written(floating, u"frmLapChart"_s), (QStringList {L, T, W, H}));
    EXPECT_EQ(floating.readInteger(u"frmLapChart"_s, W, 0), 400);
    // The default passed is the opposite of the expected value, so a missing "Docked" key fails
    // the check instead of passing by chance. The checks on F1 below do the same.
    EXPECT_FALSE(floating.readBool(u"frmLapChart"_s, u"Docked"_s, true));

    // A floating window with the form-layout keys writes no dock site either; where both
    // write "Docked" the frame's value is the one read back.
    f1->setGeometry(70, 80, 350, 250);
    f1->SaveLayout(QString(), &floating);
    EXPECT_FALSE(floating.valueExists(u"F1"_s, u"DockSite"_s));
    EXPECT_EQ(floating.readInteger(u"F1"_s, L, 0), 70);
    EXPECT_FALSE(floating.readBool(u"F1"_s, u"Visible"_s, true));
    EXPECT_FALSE(floating.readBool(u"F1"_s, u"Docked"_s, true));
}

TEST_F(AnalysisWindowFrame, MissingSectionGivesTheDefaults)
{
    QFont font(u"Courier"_s, 13);
    f1->grid()->setFont(font);
    f1->setGeometry(40, 50, 330, 220);
    // No test step writes this file, so every key is missing. The window must float hidden, keep
    // its rectangle and take its fonts from the grid, whose 13 points were set above.
    f1->LoadLayout(file(u"empty.ini"_s), nullptr);
    EXPECT_FALSE(f1->docked());
    EXPECT_FALSE(f1->isVisible());
    EXPECT_EQ(f1->geometry(), QRect(40, 50, 330, 220));
    EXPECT_EQ(f1->dialogFont().family(), f1->grid()->font().family());
    EXPECT_EQ(f1->dialogFont().pointSize(), 13);
    EXPECT_EQ(f1->font().pointSize(), 13);
}

TEST_F(AnalysisWindowFrame, DesktopClampKeepsTheWholeWindowOn)
{
    // The union of all screens, so the limits hold on a machine with several monitors and also
    // where the leftmost screen starts below zero.
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    writeSection(u"left.ini"_s, u"F2"_s,
        {{u"Left"_s, u"-5000"_s}, {u"Top"_s, u"20"_s}, {u"Width"_s, u"300"_s},
            {u"Height"_s, u"200"_s}});
    f2->LoadLayout(file(u"left.ini"_s), nullptr);
    EXPECT_EQ(f2->geometry().topLeft(), QPoint(desktop.left(), 20));
    // QRect::right() is left + width - 1. With the desktop's right edge at R, the saved window
    // would end at R - 100 + 299 = R + 199, so the clamp has to move it 199 pixels to the left.
    writeSection(u"right.ini"_s, u"F2"_s,
        {{u"Left"_s, QString::number(desktop.right() - 100)}, {u"Top"_s, u"20"_s},
            {u"Width"_s, u"300"_s}, {u"Height"_s, u"200"_s}});
    f2->LoadLayout(file(u"right.ini"_s), nullptr);
    EXPECT_EQ(f2->geometry().right(), desktop.right()) << "its right border on the desktop's";
}

TEST_F(AnalysisWindowFrame, NeverFloatedFloatsCentredAtItsDesignSize)
{
    TestWindow *order = window(u"frmRunningOrder"_s);
    // An empty rectangle stands for a window without a recorded floating position, so UnDock() has
    // nothing to restore and must choose a place itself.
    order->WindowPosition = QRect();
    docking().dock(order, DockSite::pgMaster);
    order->UnDock();
    EXPECT_EQ(order->size(), QSize(640, 480));

    const QScreen *screen = m_window->screen();
    ASSERT_NE(screen, nullptr);
    // Halving whole pixels can shift a centre by one in each direction, so a total distance of 2
    // is allowed.
    EXPECT_LE(
        (order->geometry().center() - screen->availableGeometry().center()).manhattanLength(), 2);
}

TEST_F(AnalysisWindowFrame, CreationTwiceAndLoadSettingsKeepOneMenu)
{
    f1->FormCreate();
    // Counted after one explicit creation, so the second call and the settings load below are
    // measured against a complete menu.
    const qsizetype items = f1->popupMenu()->actions().size();
    f1->FormCreate();
    EXPECT_EQ(f1->popupMenu()->actions().size(), items);

    const QString other = file(u"other.ini"_s);
    writeSection(u"other.ini"_s, u"F1"_s,
        {{u"Left"_s, u"110"_s}, {u"Top"_s, u"120"_s}, {u"Width"_s, u"333"_s},
            {u"Height"_s, u"222"_s}, {u"mnuOwnOption"_s, u"1"_s}, {u"FontSize"_s, u"14"_s}});
    // Stands in for the file dialog: a path is an accepted choice, while an empty optional would
    // mean cancel.
    SetOpenFileHandler([other](const OpenFilePrompt &) { return std::optional<QString>(other); });
    m_window->LoadSettings(m_window->menus().item(u"mnuLoadSettings"_s));
    EXPECT_EQ(f1->popupMenu()->actions().size(), items);
    EXPECT_EQ(f1->geometry(), QRect(110, 120, 333, 222));
    EXPECT_TRUE(f1->item(u"mnuOwnOption"_s)->isChecked());
    EXPECT_EQ(f1->font().pointSize(), 14);
    // The recorded floating position must follow the load too, because undocking takes the window
    // back to it.
    EXPECT_EQ(f1->WindowPosition, QRect(110, 120, 333, 222));
}

TEST_F(AnalysisWindowFrame, PrintedTitleHeaderAndFooter)
{
    struct Case
    {
        const char16_t *formName;
        QString eventName, trackName, expected;
    };
    // A fixed time is passed in, so the printed stamp can be compared as exact text.
    const QDateTime at(QDate(2026, 5, 2), QTime(14, 3, 9));
    const Case cases[] = {
        {u"F1", u"Spring"_s, u"Race"_s, u" Spring-Race (Printed at:2026-05-02 14:03:09)"_s},
        {u"F1", QString(), QString(), u" - (Printed at:2026-05-02 14:03:09)"_s},
        {u"frmRunningOrder", u"Spring"_s, u"Race"_s,
            u" Spring-Race (Printed at:2026-05-02 14:03:09)"_s},
    };
    for (const Case &c : cases) {
        // Each case sets the session anew. Empty names still leave the separators in place, which
        // gives " - (Printed at:...".
        addSession(c.eventName, c.trackName);
        TestWindow *w = window(QString::fromUtf16(c.formName));
        w->show();
        QPdfWriter pdf(file(u"print.pdf"_s));
        QPainter painter(&pdf);
        PrintCanvas canvas(pdf, painter);
        // Makes the canvas keep what it draws, so that the test can read the texts back without
        // parsing the PDF.
        canvas.setRecording(true);
        w->printPages(canvas, 0, at);
        painter.end();
        QStringList titles;
        for (const PrintCanvas::Item &item : canvas.items()) {
            if (item.title)
                titles.append(item.text);
        }
        // The caption is read after printing and contains the computation count, so the expected
        // text is put together here and not stored in the case.
        EXPECT_TRUE(titles.contains(w->windowTitle() + c.expected))
            << titles.join(u" | "_s).toStdString();
        EXPECT_EQ(titles.count(u"Timing"_s), 2) << "header and footer";
    }
    // The running order names the viewed session.
    {
        // Only the viewed session is renamed. The live one keeps "Spring" from the last case, so
        // the two windows must now print different names. The lock is released at the end of this
        // block, before the titles are built.
        const QMutexLocker locked(&lock());
        model().ViewSessionInfo.EventName = u"Replay"_s;
    }
    TestWindow *order = window(u"frmRunningOrder"_s);
    EXPECT_TRUE(order->printTitle(at).contains(u" Replay-Race "_s));
    EXPECT_TRUE(f1->printTitle(at).contains(u" Spring-Race "_s));
}

TEST_F(AnalysisWindowFrame, CsvAndCopiesReadTheGrid)
{
    addSession(u"Spring"_s, u"Race"_s);
    f1->show();
    const QString csv = file(u"grid.csv"_s);
    SaveFilePrompt asked;
    // Keeps the prompt for the checks on its title and filter, and answers with a path so that the
    // save goes ahead without a dialog.
    SetSaveFileHandler([&](const SaveFilePrompt &prompt) {
        asked = prompt;
        return std::optional<QString>(csv);
    });
    f1->item(u"mnuSaveCSV"_s)->trigger();
    EXPECT_EQ(asked.title, u"Save CSV"_s);
    EXPECT_EQ(asked.filter, u"CSV|*.csv|All Files|*.*"_s);
    QFile written(csv);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Pins the format: commas, CRLF after each line including the last, no hidden column, and the
    // blank before the car number kept.
    EXPECT_EQ(written.readAll(), QByteArray("Car,S1,Laps\r\n 12,31.5,4\r\n 15,32.0,3\r\n"));

    // Aliases go into the copied header only, and only where the window's row allows them.
    m_window->menus().item(u"mnuUseAlternateSectionNames"_s)->setChecked(true);
    f1->item(u"mnuCopytoClipboard"_s)->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"Car\tEsses\tLaps\n"_s))
        << QGuiApplication::clipboard()->text().toStdString();
    // The alias was put only into the copied text; the grid's own header must still carry the
    // section's name.
    EXPECT_EQ(f1->gridModel()->headerData(1, Qt::Horizontal).toString(), u"S1"_s);
    TestWindow *lapChart = window(u"frmLapChart"_s);
    lapChart->show();
    lapChart->item(u"mnuCopytoClipboard"_s)->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"Car\tS1\tLaps\n"_s));

    f1->item(u"mnuCopyGraphicToClipboard"_s)->trigger();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

// Ctrl+C, F5 and Alt+F are bound by the main window too (the results grid's copy, Refresh, the
// File menu): the window with the focus answers them, docked or floating, and a key only the
// main window binds (Ctrl+F5, Refresh All) runs the main window's command from either.
TEST_F(AnalysisWindowFrame, KeysGoToTheWindowWithTheFocusElseToTheMainWindow)
{
    addSession(u"Spring"_s, u"Race"_s);
    // Both spies live through the two passes of the loop, so their counts add up. The main Refresh
    // must stay at 0, while Refresh All grows by one per pass.
    QSignalSpy refresh(m_window->menus().item(u"mnuRefresh"_s), &QAction::triggered);
    QSignalSpy refreshAll(m_window->menus().item(u"mnuRefreshAll"_s), &QAction::triggered);
    // A window item on Alt+F, as the map's "Flash Leader Under Caution" is.
    QAction *own = f2->item(u"mnuOwnOption"_s);
    own->setShortcut(QKeySequence(u"Alt+F"_s));
    // This context makes the key work while the grid inside the window has the focus. The action
    // must also be added to the window itself, because a shortcut listens only through a widget
    // that holds the action.
    own->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    f2->addAction(own);
    QMenuBar *bar = m_window->menus().bar();

    int mainCommands = 0;
    for (const bool docked : {true, false}) {
        SCOPED_TRACE(docked ? "docked" : "floating");
        if (docked)
            docking().dock(f2, DockSite::pgMaster);
        else
            f2->UnDock();
        f2->show();
        ASSERT_EQ(f2->docked(), docked);
        // The top-level window is the main window while docked and f2 itself while floating; that
        // is the one to activate.
        QWidget *top = f2->window();
        top->activateWindow();
        // Activation arrives later as an event from the window system, and keys sent before it
        // would not reach the shortcuts.
        ASSERT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
        f2->grid()->setFocus();
        ASSERT_TRUE(f2->grid()->hasFocus());

        // Emptied in each pass, or the text copied while docked would satisfy the check made while
        // floating.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(f2->grid(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"Car\tS1\tLaps\n"_s))
            << QGuiApplication::clipboard()->text().toStdString();

        const int computed = f2->computed;
        QTest::keyClick(f2->grid(), Qt::Key_F5);
        EXPECT_EQ(f2->computed, computed + 1);
        EXPECT_EQ(refresh.count(), 0);

        // Two presses turn the option on and off again, so each pass starts with it unchecked. The
        // menu bar must have no active item, or Alt+F would have opened File as well.
        for (const bool checked : {true, false}) {
            QTest::keyClick(f2->grid(), Qt::Key_F, Qt::AltModifier);
            EXPECT_EQ(own->isChecked(), checked);
            EXPECT_EQ(bar->activeAction(), nullptr);
        }

        QTest::keyClick(f2->grid(), Qt::Key_F5, Qt::ControlModifier);
        EXPECT_EQ(refreshAll.count(), ++mainCommands);
    }
}

// A floating window that binds nothing to Alt+F hands it to the main menu bar, which opens File;
// one with a control of its own on Alt+F keeps it.
TEST_F(AnalysisWindowFrame, MenuMnemonicsReachTheMainMenuFromAFloatingWindow)
{
    f2->UnDock();
    f2->show();
    ASSERT_FALSE(f2->docked());
    QWidget *top = f2->window();
    // Makes sure the key really starts in a separate top-level window and not inside the main
    // window.
    ASSERT_NE(top, m_window.get());
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
    f2->grid()->setFocus();
    QMenuBar *bar = m_window->menus().bar();

    QTest::keyClick(f2->grid(), Qt::Key_F, Qt::AltModifier);
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction()->menu()->objectName(), u"mnuFile"_s);
    EXPECT_TRUE(bar->activeAction()->menu()->isVisible());
    bar->activeAction()->menu()->close();
    // Clears what the first key press left behind, so that the check at the end can tell whether
    // the second one reached the menu bar.
    bar->setActiveAction(nullptr);
    QApplication::processEvents();

    // The ampersand gives the button Alt+F. The window owns it as its parent, and it needs its own
    // show() because a child added to a visible parent stays hidden.
    auto *fetch = new QPushButton(u"&Fetch"_s, f2);
    fetch->show();
    QSignalSpy clicked(fetch, &QPushButton::clicked);
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
    f2->grid()->setFocus();
    QTest::keyClick(f2->grid(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked.count() == 1; })); // an animated click
    EXPECT_EQ(bar->activeAction(), nullptr);
}

TEST_F(AnalysisWindowFrame, SetFontTakesTheAnswerAndCancelKeepsIt)
{
    f1->show();
    // An empty optional is the cancelled prompt: the font must stay and the columns must not be
    // laid out again.
    SetFontPromptHandler([](const FontPrompt &) { return std::optional<QFont>(); });
    const QFont before = f1->grid()->font();
    f1->item(u"mnuSetFont"_s)->trigger();
    EXPECT_EQ(f1->grid()->font(), before);
    EXPECT_EQ(f1->fontLayouts, 0);

    QString caption;
    SetFontPromptHandler([&caption](const FontPrompt &prompt) {
        caption = prompt.caption;
        return std::optional<QFont>(QFont(u"Courier"_s, 15));
    });
    f1->item(u"mnuSetFont"_s)->trigger();
    EXPECT_EQ(caption, u"Set Font"_s);
    EXPECT_EQ(f1->grid()->font().pointSize(), 15);
    // The chosen font goes to the window as well as to its grid, in one step with a single column
    // layout.
    EXPECT_EQ(f1->font().pointSize(), 15);
    EXPECT_EQ(f1->fontLayouts, 1);
}

TEST_F(AnalysisWindowFrame, CloseRulesAndTheMainWindowsFocus)
{
    f1->show();
    f1->item(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(f1->isVisible()) << "a floating window hides";

    docking().dock(f1, DockSite::pgMaster);
    f1->show();
    f1->setFocus();
    f1->item(u"mnuClose"_s)->trigger();
    // isHidden() tells whether the window itself was hidden. isVisible() would also be false for a
    // window on a page that isn't in front, and so could not prove the close.
    EXPECT_TRUE(f1->isHidden());
    QApplication::processEvents(); // the activation arrives as a window-system event
    EXPECT_EQ(QApplication::activeWindow(), m_window.get());
    EXPECT_EQ(QApplication::focusWidget(), m_window.get()) << "the main window has the focus";

    // The lap chart and the scoreboards stay while docked; the running order closes and saves.
    // Docking is no hide: a window that saves when hidden saves nothing then.
    for (const QString &name : {u"frmLapChart"_s, u"F7"_s}) {
        TestWindow *w = window(name);
        w->show();
        docking().dock(w, DockSite::pgMain);
        QApplication::processEvents();
        // The settings file is opened afresh for each window. Its section must still be missing,
        // which shows that docking did not count as hiding.
        EXPECT_FALSE(IniFile(m_window->ProgramSettingsFileName()).sectionExists(name));
        w->show();
        w->item(u"mnuClose"_s)->trigger();
        EXPECT_FALSE(w->isHidden()) << name.toStdString();
    }
    TestWindow *order = window(u"frmRunningOrder"_s);
    // The unusual width of 310 is the mark looked for in the settings file after the close.
    order->setGeometry(20, 30, 310, 210);
    order->show();
    order->item(u"mnuClose"_s)->trigger();
    EXPECT_FALSE(order->isVisible());
    QApplication::processEvents();
    const IniFile saved(m_window->ProgramSettingsFileName());
    EXPECT_EQ(saved.readInteger(u"frmRunningOrder"_s, u"Width"_s, 0), 310);
}

TEST_F(AnalysisWindowFrame, DoubleClickOpensTheCarsTimeCard)
{
    addSession(u"Spring"_s, u"Race"_s);
    f1->show();
    f1->sgdResultsDblClick(0);
    ASSERT_EQ(m_cards->cards().size(), 1u);
    // The cell holds " 12" with a leading blank and the card must list "12", the number as the
    // model has it.
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"12"_s});

    docking().dock(f2, DockSite::pgMaster);
    f2->show();
    // The window docked last has the last page, and that page is brought to the front before the
    // window is used.
    m_window->ui().pgMaster->setCurrentIndex(m_window->ui().pgMaster->count() - 1);
    f2->FormShow();
    // Column 1 is the section time, so the double click goes by the row and not by the clicked
    // cell. It is the same car as before, hence still one card.
    const QModelIndex row = f2->gridModel()->index(0, 1);
    emit f2->grid()->doubleClicked(row);
    EXPECT_EQ(m_cards->cards().size(), 1u) << "the open card is brought forward";
    EXPECT_TRUE(m_cards->cards().front()->isVisible());
}

TEST_F(AnalysisWindowFrame, DockedOnAnInactivePageComputesNothing)
{
    docking().dock(f1, DockSite::pgMaster);
    docking().dock(f2, DockSite::pgMaster);
    QTabWidget *pages = m_window->ui().pgMaster;
    pages->setCurrentIndex(pages->count() - 1); // F2's page
    f1->show();
    f2->show();
    // Taken after docking and showing, which may compute on their own, so that only the refreshes
    // below are measured.
    const int before = f1->computed;
    const QString caption = f1->windowTitle();
    f1->refresh();
    f2->refresh();
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(f1->computed, before);
    EXPECT_EQ(f1->windowTitle(), caption);
    // The skipped refresh is remembered as stale, which lets the window catch up once its page
    // comes to the front.
    EXPECT_TRUE(f1->stale());
    EXPECT_FALSE(f2->stale()) << "the window on the active page was recomputed";

    // F1 was docked just before F2, so its page is the last but one.
    pages->setCurrentIndex(pages->count() - 2);
    m_window->displayRefresh()->UpdateDisplays();
    // Checks only that it grew, since changing the page and the update may each compute.
    EXPECT_GT(f1->computed, before);
    EXPECT_FALSE(f1->stale());
}

TEST_F(AnalysisWindowFrame, TwoWindowsAsTabsOfTheDockHost)
{
    addSession(u"Spring"_s, u"Race"_s);
    f1->setGeometry(80, 60, 460, 240);
    f1->show();
    f2->show();
    f1->FormShow();
    ASSERT_TRUE(f1->dropWindow(f2));
    TfrmDockHost *host = docking().dockHost();
    ASSERT_EQ(host->pgPageControl()->count(), 2);
    // The window that took the drop comes first and the dropped one second. Captions carry the
    // computation count, so the tab texts must keep up with each recomputation.
    EXPECT_EQ(host->pgPageControl()->tabText(0), f1->windowTitle());
    EXPECT_EQ(host->pgPageControl()->tabText(1), f2->windowTitle());
    // Paints the host with its tabs and the page in front into an image, without depending on what
    // covers it on the screen.
    const QImage shot = host->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"analysis-dockhost.png"_s));
}

} // namespace
} // namespace vantrel
