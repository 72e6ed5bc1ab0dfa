// The running-order window on the program's own start-up: its column titles and their file, the
// commands and their exclusivity, the prompts, Hide Car and Undo, its settings and dock sites,
// the crossing refresh and a look at the demo race.

#include "windows/tfrmrunningorder.h"

#include "analysis/runningorder/runningordertitles.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Runs the real running-order window inside an offline main window whose data folder is temporary,
// and checks it through its menu items, grid and files. SetUp installs the question, message and
// text-prompt handlers, builds the main window, and finds the running-order window that the tests
// reach as w. A typical test fills the orders in w->state(), triggers a command, then reads back
// titles, hidden columns, state or a written file. Dialogs never wait for a person: prompts take
// their replies from a list, questions from one member, and both are recorded for checking. The
// shared session model is touched under lock().
class RunningOrderWindow : public test::MainWindowTest
{
protected:
    // The order matters: handlers come before the main window, the registry is filled before the
    // start-up windows are shown, and w is looked up last. A failed ASSERT here keeps the test
    // body from running, so tests may use w without a null check.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Reads the answer member when the question is asked, not when the handler is installed,
        // so a test can switch from No to Yes between two commands.
        SetQuestionHandler([this](const Question &q) {
            questions.append(q.text);
            return answer;
        });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        // Works on the two lists themselves, so replies assigned later in a test still reach the
        // prompts. With no reply left, the box counts as cancelled.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        AttachRunningOrder(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        // The cast gives null both for a missing window and for one of another class; the next
        // line stops the test in either case.
        w = qobject_cast<TfrmRunningOrder *>(m_window->startupWindow(u"frmRunningOrder"_s));
        ASSERT_NE(w, nullptr);
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }
    QString fieldsFile() const { return RunningOrderFieldsFile(DataFolder()); }

    QStringList viewTitles() const { return w->gridModel()->titles(); }
    // Looks the title up again on each call, because the title row changes when columns move.
    // Gives -1 for a title that is not in the row.
    int column(const QString &title) const { return int(viewTitles().indexOf(title)); }
    bool hidden(const QString &title) const { return w->grid()->isColumnHidden(column(title)); }

    // A live and a frozen order of the same cars; the grid filled from them.
    void orders(const QStringList &numbers)
    {
        // Index 0 is an empty placeholder and the cars start at 1, so two numbers make an order of
        // length 3. Loops that read an order back also start at 1.
        TRunningOrderArray order;
        order.append(TRunningOrderDetail {});
        for (const QString &number : numbers) {
            TRunningOrderDetail row;
            row.Number = number;
            row.LineName = u"SF"_s;
            row.Status = u"T"_s;
            order.append(row);
        }
        w->state().LiveOrder = order;
        // copy() gives the frozen order rows of its own, so a command that edits it, such as
        // HideCar, does not work on the live order's array.
        w->state().FrozenOrder = order.copy();
    }

    // Belongs to the main window's start-up windows; the fixture only points at it and must not
    // delete it.
    TfrmRunningOrder *w = nullptr;
    QStringList questions;
    QuestionAnswer answer = QuestionAnswer::Yes;
    // One entry per prompt shown, in the form title|text|offered value.
    QStringList prompts;
    // Replies are used from the front, one per prompt.
    QStringList answers;
};

TEST_F(RunningOrderWindow, RegisteredWithTheDefaultTitlesAndTheirFile)
{
    EXPECT_EQ(w->objectName(), u"frmRunningOrder"_s);
    EXPECT_EQ(w->windowTitle(), u"Running Order"_s);
    // The session's crossing refresh finds the window through this entry.
    EXPECT_EQ(m_window->session().windowRefresh().targets().frmRunningOrder, w);
    EXPECT_EQ(w->updateInterval(), 0);
    EXPECT_EQ(w->updateTimer()->objectName(), u"tmrUpdate"_s);
    EXPECT_EQ(viewTitles(), DefaultRunningOrderTitles());
    // No frozen order: its columns are hidden; Show Details shows the detail columns.
    for (const QString &title : {u"P-"_s, u"Nr-"_s, u"\u00b1"_s, u"Lap-"_s, u"Driver"_s})
        EXPECT_TRUE(hidden(title)) << qPrintable(title);
    for (const QString &title : {u"#"_s, u"Nr"_s, u"Gap"_s, u"Elapsed"_s, u"LastLap"_s})
        EXPECT_FALSE(hidden(title)) << qPrintable(title);
    EXPECT_TRUE(hidden(u"Gap2Us"_s)) << "no team car";

    QFile fields(fieldsFile());
    ASSERT_TRUE(fields.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the line ends arrive untranslated and CRLF pairs
    // can be counted.
    EXPECT_EQ(fields.readAll().count("\r\n"), 20);

    EXPECT_EQ(w->item(u"mnuUndo"_s)->shortcut(), QKeySequence(u"Ctrl+Z"_s));
    EXPECT_EQ(w->item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w->item(u"mnuFont"_s)->text(), u"Font"_s);
    EXPECT_EQ(w->item(u"mnuCopyDatatoClipboard"_s)->text(), u"Copy Data to Clipboard"_s);
    EXPECT_TRUE(w->item(u"mnuShowDetails"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuStartGrid"_s)->isVisible());
    EXPECT_FALSE(w->item(u"mnuStartGrid"_s)->isEnabled());
    EXPECT_TRUE(w->item(u"mnuHighlightLDCautionOnly"_s)->isChecked());
    // Stays attached until the test ends, so the model is also checked during the refresh that
    // brings the frozen columns. Fatal mode ends the whole test program on an inconsistency.
    QAbstractItemModelTester tester(
        w->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The menu item of the main window shows the window; a frozen order brings its columns.
    m_window->menus().item(u"mnuRunningOrder"_s)->trigger();
    EXPECT_TRUE(w->isVisible());
    // Filling the orders changes only the state; the Refresh command after it is what updates the
    // columns.
    orders({u"12"_s, u"7"_s});
    w->item(u"mnuRefresh"_s)->trigger();
    EXPECT_FALSE(hidden(u"P-"_s));
    EXPECT_FALSE(hidden(u"\u00b1"_s));
}

TEST_F(RunningOrderWindow, TitlesFileResetAndColumnMoves)
{
    QFile custom(fieldsFile());
    ASSERT_TRUE(custom.open(QIODevice::WriteOnly));
    // Shorter than the title row on purpose: the titles without a line in the file must come back
    // blank, which the empty fourth entry below checks.
    custom.write("#\r\nNr\r\nLap\r\n");
    custom.close();
    w->item(u"mnuShowDetails"_s)->trigger(); // unchecks, rebuilding the titles from the file
    EXPECT_EQ(viewTitles().mid(0, 4), (QStringList {u"#"_s, u"Nr"_s, u"Lap"_s, QString()}));

    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_EQ(viewTitles(), DefaultRunningOrderTitles());
    EXPECT_EQ(ReadRunningOrderFields(fieldsFile()), DefaultRunningOrderTitles());

    // A moved column: the title row follows and is written; the view keeps model order.
    QHeaderView *header = w->grid()->horizontalHeader();
    // moveSection takes visual positions. The logical index from column() serves here only because
    // the view keeps both the same.
    header->moveSection(column(u"Gap"_s), 1);
    QStringList moved = DefaultRunningOrderTitles();
    // Gap stands at 10 in the default row. Taking it out and inserting it at 1 puts it right after
    // "#" and shifts the titles from 1 to 9 up by one.
    moved.move(10, 1);
    EXPECT_EQ(viewTitles(), moved);
    EXPECT_EQ(ReadRunningOrderFields(fieldsFile()), moved);
    // The title row itself has been reordered, so the header must put its section back. If it kept
    // the move as well, the move would count twice on screen.
    for (int c = 0; c < header->count(); ++c)
        EXPECT_EQ(header->visualIndex(c), c);
    EXPECT_FALSE(hidden(u"Gap"_s));
}

TEST_F(RunningOrderWindow, StartRestartAndBlendNeverCheckedTogether)
{
    QAction *start = w->item(u"mnuStartGrid"_s);
    QAction *restart = w->item(u"mnuRestart"_s);
    QAction *blend = w->item(u"mnuBlendLine"_s);
    // The items are hidden and disabled: their check is set and the toggle run as a click would.
    const auto click = [this](QAction *action) {
        // A real click flips the check before the handler runs, so the check has to be set first
        // here too.
        action->setChecked(!action->isChecked());
        w->toggleMenuItem(action);
    };
    // Nine ordered pairs, including an item followed by itself. That case may end with nothing
    // checked, which is why the test asks for at most one and not exactly one.
    for (QAction *first : {start, restart, blend}) {
        for (QAction *second : {start, restart, blend}) {
            click(first);
            click(second);
            const int checkedCount
                = int(start->isChecked()) + int(restart->isChecked()) + int(blend->isChecked());
            EXPECT_LE(checkedCount, 1)
                << qPrintable(first->objectName()) << qPrintable(second->objectName());
            // Clears the checks without running the toggle, so the next pair starts from none
            // checked.
            for (QAction *action : {start, restart, blend})
                action->setChecked(false);
        }
    }
    w->item(u"mnuLiveRank"_s)->trigger(); // unchecked
    EXPECT_EQ(w->windowTitle(), u"Running Order"_s);
    // Checks the item again, and this time the title gains its suffix.
    w->item(u"mnuLiveRank"_s)->trigger();
    EXPECT_EQ(w->windowTitle(), u"Running Order (Live Rank)"_s);
}

TEST_F(RunningOrderWindow, DockToMainAndToResultsNeverBoth)
{
    // Set before the first docking, as this is the floating geometry that undocking must restore
    // at the end.
    w->setGeometry(40, 50, 300, 260);
    w->show();
    QAction *toMain = w->item(u"mnuDocktoMain"_s);
    QAction *toResults = w->item(u"mnuDocktoResults"_s);
    DockManager &docking = m_window->docking();

    toMain->trigger();
    EXPECT_EQ(docking.siteOf(w), DockSite::frmMain);
    EXPECT_EQ(w->parentWidget(), m_window->ui().pnlRightSide);
    EXPECT_EQ(w->dockSiteName(), u"frmMain"_s);
    // Docked on the right side, new columns widen the side panel as they widen a floating window.
    m_window->resize(1400, 700);
    // The main window is made wide and shown before measuring, so the splitter has real pane sizes
    // and room to widen the second one.
    m_window->show();
    const int sideBefore = m_window->ui().splRunningOrder->sizes().value(1);
    w->item(u"mnuShowDriver"_s)->trigger(); // the Driver column gets its width
    EXPECT_GT(m_window->ui().splRunningOrder->sizes().value(1), sideBefore);
    // Goes straight from one site to the other: the command has to clear the other item's check as
    // well as move the window.
    toResults->trigger();
    EXPECT_FALSE(toMain->isChecked());
    EXPECT_EQ(docking.siteOf(w), DockSite::pnlTop);
    EXPECT_EQ(w->parentWidget(), m_window->ui().pnlTop);
    toResults->trigger(); // unchecked: out of the main window
    EXPECT_FALSE(w->docked());
    EXPECT_EQ(w->geometry(), QRect(40, 50, 300, 260));

    // Unchecking takes the window out only from the main window's own sites.
    docking.dock(w, DockSite::pgMaster);
    // Checked by hand so that the trigger unchecks it and takes the undocking path while the
    // window sits at a site this item does not own.
    toMain->setChecked(true);
    toMain->trigger();
    EXPECT_EQ(docking.siteOf(w), DockSite::pgMaster);
}

TEST_F(RunningOrderWindow, PromptsChangeOnlyOnUsableAnswers)
{
    {
        const QMutexLocker locked(&lock());
        // With this unit and three decimals, a typed 0.5 is stored as 500 and shown as 0.500.
        model().ViewSessionInfo.TimeUnit = 1;
        model().ViewSessionInfo.Decimals = 3;
    }
    QAction *gap = w->item(u"mnuHighlightGap"_s);
    // One reply per trigger: 0.5 sets the threshold, abc is refused, and 0 switches the highlight
    // off.
    answers = {u"0.5"_s, u"abc"_s, u"0"_s};
    gap->trigger();
    EXPECT_EQ(w->state().GapThreshold, 500);
    EXPECT_TRUE(gap->isChecked());
    EXPECT_EQ(gap->text(), u"Highlight Gap (0.500)"_s);
    // Triggering a checkable item flips its check, so after a refused answer the command must set
    // it back. The threshold is still 500, so the item has to end up checked.
    gap->trigger();
    EXPECT_EQ(w->state().GapThreshold, 500) << "not a number: nothing changes";
    EXPECT_TRUE(gap->isChecked());
    gap->trigger();
    EXPECT_FALSE(gap->isChecked());
    EXPECT_EQ(gap->text(), u"Highlight Gap (0.000)"_s);
    EXPECT_EQ(prompts.front(), u"Gap Threshold|Gap to highlight, 0 to disable.|0.000"_s);
    // The check stands for both thresholds: with the gap at 0 and the caution gap at 2000, the
    // item stays on.
    w->state().CautionGapThreshold = 2000;
    answers = {u"0"_s};
    gap->trigger();
    EXPECT_TRUE(gap->isChecked()) << "the caution threshold keeps it checked";

    QAction *rate = w->item(u"mnuTimedRefreshes"_s);
    // 250 is taken, x and -5 are refused and leave 250 in place, and 0 is a valid answer that
    // stops the timed refresh.
    answers = {u"250"_s, u"x"_s, u"-5"_s, u"0"_s};
    rate->trigger();
    EXPECT_EQ(w->updateInterval(), 250);
    rate->trigger();
    rate->trigger();
    EXPECT_EQ(w->updateInterval(), 250);
    rate->trigger();
    EXPECT_EQ(w->updateInterval(), 0) << "0: back to the crossing refresh";

    // Only 5 is usable; the text and the negative number must leave it standing.
    answers = {u"5"_s, u"many"_s, u"-1"_s};
    for (int i = 0; i < 3; ++i)
        w->item(u"mnuGapPrecision"_s)->trigger();
    EXPECT_EQ(w->state().DisplayPrecision, 5);
}

TEST_F(RunningOrderWindow, HideCarAndUndoBringItBack)
{
    {
        const QMutexLocker locked(&lock());
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.Status = u"Active"_s;
        model().LiveCompetitors = {car};
        model().ViewCompetitors = model().LiveCompetitors;
    }
    orders({u"12"_s, u"7"_s, u"3"_s});
    w->item(u"mnuRefresh"_s)->trigger();
    const int frozenNr = column(u"Nr-"_s);
    const auto frozenNumbers = [this] {
        QStringList list;
        for (int64_t i = 1; i < w->state().FrozenOrder.length(); ++i)
            list << w->state().FrozenOrder[i].Number;
        return list;
    };

    // The title row, the "#" column and an Abort change nothing.
    for (const auto &[col, row] : {std::pair {frozenNr, 0}, std::pair {0, 2}}) {
        w->setClickedCell(col, row);
        w->HideCar();
    }
    EXPECT_TRUE(questions.isEmpty());
    answer = QuestionAnswer::No;
    // Row 2 is car 7, since row 0 holds the titles and row 1 is car 12.
    w->setClickedCell(frozenNr, 2);
    w->HideCar();
    EXPECT_EQ(questions, QStringList {u"Hide Car 7?"_s});
    EXPECT_EQ(frozenNumbers(), (QStringList {u"12"_s, u"7"_s, u"3"_s}));

    answer = QuestionAnswer::Yes;
    // The clicked cell is still the one set before the refused question, so the same car is asked
    // about again.
    w->HideCar();
    EXPECT_EQ(frozenNumbers(), (QStringList {u"12"_s, u"3"_s}));
    EXPECT_EQ(w->state().HiddenCars, QStringList {u"7"_s});
    {
        const QMutexLocker locked(&lock());
        // Hiding keeps the car in the competitor list and marks it by putting its status in
        // parentheses.
        EXPECT_EQ(model().LiveCompetitors[0].Status, u"(Active)"_s);
    }
    w->item(u"mnuUndo"_s)->trigger();
    // The car returns to its old place between 12 and 3, not to the end of the order.
    EXPECT_EQ(frozenNumbers(), (QStringList {u"12"_s, u"7"_s, u"3"_s}));
    EXPECT_TRUE(w->state().HiddenCars.isEmpty());
}

// Set Leader asks for the leader, offering the car of a clicked frozen number; a cancelled box
// takes the car offered. The cars of the track order turn, the rows after them stay.
TEST_F(RunningOrderWindow, SetLeaderTurnsTheTrackOrdersCarsOfTheBlendOrder)
{
    orders({u"12"_s, u"7"_s, u"3"_s, u"9"_s});
    {
        const QMutexLocker locked(&lock());
        TArrayOfScoreboard board;
        // Four entries, of which index 0 is the placeholder, so the track order covers three cars:
        // 12, 7 and 3. Car 9 lies beyond it and must not turn.
        for (int i = 0; i <= 3; ++i)
            board.append(TScoreboard {});
        model().TrackOrderScoreboard = board;
    }
    w->item(u"mnuRefresh"_s)->trigger();
    w->state().BlendOrder = w->state().FrozenOrder.copy();
    const auto blend = [this] {
        QStringList list;
        for (int64_t i = 1; i < w->state().BlendOrder.length(); ++i)
            list << w->state().BlendOrder[i].Number;
        return list;
    };

    // The window offers the item hidden and disabled; turned on, a click reaches the command.
    QAction *setLeader = w->item(u"mnuSetLeader"_s);
    setLeader->setEnabled(true);
    prompts.clear();
    // The blanks around the number must be ignored. Turning 12, 7, 3 until 3 leads gives 3, 12, 7,
    // with 9 left in fourth place.
    answers = {u" 3 "_s};
    setLeader->trigger();
    EXPECT_EQ(prompts, QStringList {u"Select Leader|Enter Car Number of Leader|"_s});
    EXPECT_EQ(blend(), (QStringList {u"3"_s, u"12"_s, u"7"_s, u"9"_s}));

    // Cancelled on a clicked frozen number: that car (7, row 2 of the frozen order) leads.
    prompts.clear();
    answers.clear();
    w->setClickedCell(column(u"Nr-"_s), 2);
    setLeader->trigger();
    EXPECT_EQ(prompts, QStringList {u"Select Leader|Enter Car Number of Leader|7"_s});
    // The turn starts from the previous result: 3, 12, 7 becomes 7, 3, 12. The frozen order was
    // not turned, so its row 2 is still car 7.
    EXPECT_EQ(blend(), (QStringList {u"7"_s, u"3"_s, u"12"_s, u"9"_s}));
}

TEST_F(RunningOrderWindow, SettingsAndDockSitesRoundTrip)
{
    const QString section = u"frmRunningOrder"_s;
    // The values set here differ from the fallbacks used when reading back, so a key that was not
    // written shows up as a failure.
    w->state().GapThreshold = 1500;
    w->state().CautionGapThreshold = 3000;
    w->state().DisplayPrecision = 2;
    m_window->settings().PassAroundColor = 0x112233;
    w->item(u"mnuHighlightTeamCars"_s)->setChecked(true);
    w->item(u"mnuDocktoMain"_s)->trigger();
    ASSERT_EQ(w->dockSiteName(), u"frmMain"_s);
    {
        IniFile ini(file(u"saved.ini"_s));
        w->SaveLayout(QString(), &ini);
        // Writes the settings to disk; the IniFile opened next reads them from there.
        ini.updateFile();
    }
    const IniFile saved(file(u"saved.ini"_s));
    EXPECT_EQ(saved.readInteger(section, u"GapThreshold"_s, 0), 1500);
    EXPECT_EQ(saved.readInteger(section, u"CautionGapThreshold"_s, 0), 3000);
    EXPECT_EQ(saved.readInteger(section, u"PassAroundColor"_s, 0), 0x112233);
    EXPECT_EQ(saved.readInteger(section, u"DisplayPrecision"_s, 0), 2);
    EXPECT_TRUE(saved.readBool(section, u"mnuHighlightTeamCars"_s, false));
    EXPECT_EQ(saved.readString(section, u"DockSite"_s, {}), u"frmMain"_s);
    EXPECT_EQ(saved.readString(u"sgdResults"_s, u"Col_7_Name"_s, {}), u"Nr"_s);
    // The fallback of -1 tells a saved width of 0 from a key that was never written.
    EXPECT_EQ(saved.readInteger(u"sgdResults"_s, u"Col_1_Width"_s, -1), 0);

    // Back from the file: no handler runs, values and the dock site return.
    w->item(u"mnuDocktoMain"_s)->trigger();
    ASSERT_FALSE(w->docked());
    // Moved away from the saved values, so that only a working load can bring them back.
    w->state().GapThreshold = 0;
    w->state().DisplayPrecision = 3;
    w->item(u"mnuHighlightTeamCars"_s)->setChecked(false);
    m_window->settings().PassAroundColor = 0;
    // triggered is sent by a click or trigger(), not by setChecked(), so a count of zero means
    // that loading set the checks without running the commands.
    QSignalSpy toggles(w->item(u"mnuHighlightTeamCars"_s), &QAction::triggered);
    QSignalSpy details(w->item(u"mnuShowDetails"_s), &QAction::triggered);
    w->LoadLayout(file(u"saved.ini"_s), nullptr);
    EXPECT_EQ(toggles.count() + details.count(), 0);
    EXPECT_EQ(w->state().GapThreshold, 1500);
    EXPECT_EQ(w->state().DisplayPrecision, 2);
    // The test never checks this item itself; its check has to follow from the loaded thresholds.
    EXPECT_TRUE(w->item(u"mnuHighlightGap"_s)->isChecked());
    EXPECT_TRUE(w->item(u"mnuHighlightTeamCars"_s)->isChecked());
    EXPECT_EQ(m_window->settings().PassAroundColor, 0x112233u);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::frmMain);

    // pnlTop too, through a display template's layout routine.
    IniFile atResults(file(u"top.ini"_s));
    // Holds only the two docking keys, so the same load also shows what a missing colour key falls
    // back to.
    atResults.writeBool(section, u"Docked"_s, true);
    atResults.writeString(section, u"DockSite"_s, u"pnlTop"_s);
    atResults.updateFile();
    const WindowLayoutHooks *hooks = m_window->templateWindows().layout(w->objectName());
    ASSERT_TRUE(hooks && hooks->loadLayout);
    hooks->loadLayout(w, IniFile(file(u"top.ini"_s)), file(u"top.ini"_s));
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pnlTop);
    EXPECT_EQ(m_window->settings().PassAroundColor, 255u) << "no key: 255";
}

TEST_F(RunningOrderWindow, CrossingRefreshOnlyWithoutItsOwnTimer)
{
    w->show();
    RefreshTargets &targets = m_window->session().windowRefresh().targets();
    {
        const QMutexLocker locked(&lock());
        // The crossing refresh only marks the window stale while the lock is held; the refresh
        // itself happens later, in refreshIfStale.
        m_window->session().windowRefresh().RefreshCrossingWindows();
    }
    EXPECT_TRUE(w->stale());
    w->refreshIfStale();
    EXPECT_FALSE(w->stale());
    answers = {u"1000"_s};
    w->item(u"mnuTimedRefreshes"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        m_window->session().windowRefresh().RefreshCrossingWindows();
    }
    EXPECT_FALSE(w->stale()) << "the timer refreshes it";
    // Read through the refresh target, the same entry the crossing refresh uses to reach the
    // window.
    EXPECT_EQ(targets.frmRunningOrder->updateInterval(), 1000);
}

TEST_F(RunningOrderWindow, DemoRaceFillsTheGrid)
{
    // Three quarters of the demo race through the feed, as the live program receives it: every
    // car has crossed the lines, so the gaps, laps and elapsed times are the race's own.
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    QAbstractItemModelTester tester(
        w->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w->item(u"mnuShowDriver"_s)->trigger();
    w->resize(w->width(), 640);
    w->show();
    // Multiplies before dividing, so 1003 lines give 3009 / 4 = 752. Written as 3 / 4 first,
    // integer division would feed nothing.
    feed.feed(feed.lineCount() * 3 / 4);
    m_window->displayRefresh()->UpdateDisplays();
    w->FormShow();
    // The length includes the placeholder row, so this asks for at least six cars.
    ASSERT_GT(w->state().LiveOrder.length(), 6);
    const GridTableModel *grid = w->gridModel();
    const auto text = [&](int row, const QString &title) {
        return grid->index(row, column(title)).data().toString();
    };
    EXPECT_FALSE(text(0, u"Nr"_s).isEmpty());
    bool gaps = false;
    bool laps = false;
    for (int row = 1; row < std::min(grid->rowCount(), 8); ++row) {
        gaps = gaps || text(row, u"Gap"_s).toDouble() > 0;
        laps = laps || text(row, u"Lap"_s).toInt() > 0;
    }
    EXPECT_TRUE(gaps) << "the cars behind the leader show their gaps";
    EXPECT_TRUE(laps) << "the cars show the laps they run";
    // Every text whole, with the cell's margins (5 pixels and the 4 its painting takes): a gap
    // on track of over a minute widens its column.
    const QFontMetrics metrics(w->grid()->font());
    for (int row = 0; row < grid->rowCount(); ++row) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString shown = grid->index(row, c).data().toString();
            // Hidden columns are skipped because they have no width to compare. For a shown one, a
            // text 40 pixels wide needs at least 49.
            if (!w->grid()->isColumnHidden(c)) {
                EXPECT_GE(w->grid()->columnWidth(c), metrics.horizontalAdvance(shown) + 9)
                    << shown.toStdString();
            }
        }
    }
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"runningorder-demo.png"_s));
}

// The feed's lap-line and blend-line crossings reach the window's blend order through the main
// window's events, as the parse loop sends them.
TEST_F(RunningOrderWindow, FeedCrossingsMoveCarsInTheBlendOrder)
{
    // Builds rows as orders() does but returns them, because this test needs a blend order and a
    // live order with different cars.
    const auto rows = [](const QStringList &numbers) {
        TRunningOrderArray order;
        order.append(TRunningOrderDetail {});
        for (const QString &number : numbers) {
            TRunningOrderDetail row;
            row.Number = number;
            row.LineName = u"SF"_s;
            row.Status = u"T"_s;
            order.append(row);
        }
        return order;
    };
    const auto numbers = [](const TRunningOrderArray &order) {
        QStringList list;
        for (int64_t i = 1; i < order.length(); ++i)
            list << order[i].Number;
        return list;
    };
    int32_t c = -1;
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        for (const QString &number : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
            TCompetitorInfo car;
            car.Number = number;
            car.Status = u"Active"_s;
            m.LiveCompetitors.append(car);
        }
        // Index 2 is car C. It is kept outside the locked block because the crossing below is
        // reported by this index.
        c = 2;
        m.LiveCompetitors[c].RunningPosition = 2;
        TArrayOfScoreboard board;
        board.append(TScoreboard {});
        board.append(TScoreboard {0, 0});
        // Entry 2 matches the car's running position of 2, with A's index in entry 1. The running
        // order is therefore A, C while the blend order still has B between them.
        board.append(TScoreboard {c, 0});
        m.RunningOrderScoreboard = board;
        m.ViewCompetitors = m.LiveCompetitors;
        w->state().BlendOrder = rows({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
        w->state().LiveOrder = rows({u"A"_s});
    }

    // Called after the locked block has ended, so this thread no longer holds the lock. C then
    // moves up to follow A, while B and D keep their order behind it.
    m_window->events().addBlendLineCrossing(c);
    EXPECT_EQ(numbers(w->state().BlendOrder), (QStringList {u"A"_s, u"C"_s, u"B"_s, u"D"_s}));
}

} // namespace
} // namespace vantrel
