// The pit-lane monitor on the program's own start-up: its title file and columns, the commands
// and prompts, hiding a car, its settings and dock sites, the template load and save, the model
// lock, and a look at a pit stop of the demo race.

#include "windows/tfrmpitlanemonitor.h"

#include "analysis/pitlane/pitlanemonitorcells.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The monitor runs inside the real main window, offline, in a temporary folder. start() can be
// called again within a test: the folder stays the same, so the second program start reads the
// files the first one left. Questions and text prompts go to the lists and answers below instead
// of dialogs.
class PitLaneMonitorWindow : public test::MainWindowTest
{
protected:
    // The handlers are in place before start(), so whatever the start-up asks is answered here
    // too.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The handler reads the answer member when a question comes, so a test can change it
        // between two double clicks.
        SetQuestionHandler([this](const Question &q) {
            questions.append(q.text);
            return answer;
        });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        // A prompt is recorded as its title, label and preset text joined by "|". An empty answers
        // list stands for a cancelled prompt.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        start();
    }

    // A test's colour handler refers to a list local to that test, so it must be gone before the
    // next test runs.
    void TearDown() override
    {
        SetColorPromptHandler({});
        test::MainWindowTest::TearDown();
    }

    // The program's start-up in the test's folder, the monitor among its windows.
    void start()
    {
        // Null on the call from SetUp; on a restart the old window is closed first.
        if (m_window)
            m_window->close();
        // Destroyed before the new one is built: with the assignment below alone, the new window
        // would be constructed while the old one still existed on the same folder.
        m_window.reset();
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // The monitor has to be in the registry before the start-up windows are shown from it, or
        // startupWindow() below has nothing to find.
        AttachPitLaneMonitor(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = qobject_cast<TfrmPitLaneMonitor *>(m_window->startupWindow(u"frmPitLaneMonitor"_s));
        ASSERT_NE(w, nullptr);
    }

    QString fieldsFile() const { return PitLaneMonitorFieldsFile(DataFolder()); }
    // Titles stand one to a line, ended by CR LF; the empty piece after the last line end is
    // skipped. A file that can't be opened gives an empty list, which then fails the comparison
    // with the expected titles.
    QStringList fileTitles() const
    {
        QFile file(fieldsFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    QStringList viewTitles() const { return w->gridModel()->titles(); }
    // Gives -1 for a title the grid does not have.
    int column(const QString &title) const { return int(viewTitles().indexOf(title)); }
    // Rows count from 1 for the first car, so gridRow 1 is row 0 of the model.
    QString text(int gridRow, const QString &title) const
    {
        return w->gridModel()->index(gridRow - 1, column(title)).data().toString();
    }

    // Cars 12 and 5 in the pit lane of a caution race; the reference froze 12, 7 and 5 on
    // track at "SF".
    void laneUnderCaution()
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        // A TimeUnit of 1 means stored times are milliseconds; 10 means tenths of a millisecond.
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.RunType = u"R"_s;
        m.LiveSessionInfo.TrackStatus = u"Y"_s;
        m.LiveSessionInfo.ElapsedSeconds = 100;
        for (const QString &name : {u"SF"_s, u"PI"_s, u"PO"_s}) {
            TTimeLine line;
            line.Name = name;
            m.TrackData.TimeLines.append(line);
        }
        TLineCrossings group;
        group.TimeLine = u"SF"_s;
        // The order of this list becomes the order of the reference: 12, 7, 5.
        for (const QString &number : {u"12"_s, u"7"_s, u"5"_s}) {
            TCompetitorInfo car;
            car.Number = number;
            car.Status = number == u"7"_s ? u"Active"_s : u"In Pit"_s;
            car.Telemetry.LastLineName = u"PI"_s;
            // 80 s in milliseconds, 20 s before the session's elapsed 100 s.
            car.Telemetry.LastLineTime = 80000;
            const int64_t k = m.LiveCompetitors.append(car);
            // Car 7 stays on track, so it gets neither a passage nor a row in the pit lane
            // scoreboard. The rows added point to competitors 0 (car 12) and 2 (car 5).
            if (number != u"7"_s) {
                m.LiveCompetitors[k].PitLanePassages.append(TSectionTimes {});
                m.PitLaneScoreboard.append(TScoreboard {int32_t(k), 0});
            }
            TCrossingInfo crossing;
            crossing.Number = number;
            crossing.CrossingStatus = u"T"_s;
            // The paused caption expected further down reads "Lap 5" for these crossings of lap 4.
            crossing.Lap = 4;
            group.Crossings.append(crossing);
        }
        // Taken after the loop, when all three cars and their passages are in.
        m.ViewCompetitors = m.LiveCompetitors;
        TLapDetails lap;
        lap.Lines.append(group);
        // Replaces the whole list, so the one lap with its one line group sits at index 0.
        m.LapDetailList = {lap};
    }

    // Element 0 of an order is no car, so the walk starts at 1: the order "12, 5" has length 3.
    QStringList numbers(const TPitLaneArray &order) const
    {
        QStringList list;
        for (int64_t i = 1; i < order.length(); ++i)
            list << order[i].CarNumber;
        return list;
    }

    // Set again by start(); a pointer kept from before a restart is no longer valid.
    TfrmPitLaneMonitor *w = nullptr;
    QStringList questions;
    QuestionAnswer answer = QuestionAnswer::Yes;
    QStringList prompts;
    QStringList answers;
};

TEST_F(PitLaneMonitorWindow, FirstStartWritesTheDefaultsALaterOneLoadsTheDraggedOrder)
{
    EXPECT_EQ(w->windowTitle(), u"Pit Lane Monitor"_s);
    EXPECT_EQ(w->updateTimer()->objectName(), u"tmrUpdate"_s);
    EXPECT_TRUE(w->updateTimer()->isActive());
    EXPECT_EQ(w->updateTimer()->interval(), 500);
    EXPECT_EQ(w->item(u"mnuUndo"_s)->shortcut(), QKeySequence(u"Ctrl+Z"_s));
    EXPECT_EQ(w->item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w->item(u"mnuCopyToClipboard"_s)->text(), u"Copy To Clipboard"_s);
    EXPECT_TRUE(w->item(u"mnuShowAllCars"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuExcludeOtherClasses"_s)->isVisible());
    // Checks the model's signals and indexes while columns move and reset; in Fatal mode an
    // inconsistency aborts the run.
    auto tester = std::make_unique<QAbstractItemModelTester>(
        w->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    const QStringList defaults = DefaultPitLaneMonitorTitles();
    EXPECT_EQ(viewTitles(), defaults);
    EXPECT_EQ(fileTitles(), defaults);
    // Without a minimum stop time there is nothing to count down.
    EXPECT_TRUE(w->grid()->isColumnHidden(column(u"CountDown"_s)));
    // The driver column stays hidden until mnuShowDriver is triggered, as the demo race test does.
    EXPECT_TRUE(w->grid()->isColumnHidden(column(u"Driver"_s)));

    // The user drags "Gap" to the front: the file follows, a later start loads it.
    w->show();
    // Moves the section at position 3 to position 1, so columns 0 1 2 3 become 0 3 1 2.
    // QStringList::move(3, 1) makes the same change to the expected titles.
    w->grid()->horizontalHeader()->moveSection(3, 1);
    QStringList dragged = defaults;
    dragged.move(3, 1);
    EXPECT_EQ(fileTitles(), dragged);
    // The model's own titles change order too, not just the header's visual positions.
    EXPECT_EQ(viewTitles(), dragged);
    // The tester lets go of the model before start() destroys the window that holds it.
    tester.reset();
    start();
    EXPECT_EQ(viewTitles(), dragged);

    // Reset Columns brings the defaults back and rewrites the file; a minimum time shows the
    // count-down.
    m_window->displayTemplates()->setMinimumRequiredTime(60000);
    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_EQ(viewTitles(), defaults);
    EXPECT_EQ(fileTitles(), defaults);
    EXPECT_FALSE(w->grid()->isColumnHidden(column(u"CountDown"_s)));
}

TEST_F(PitLaneMonitorWindow, ClassColumnFromTheFileIsEmptyAndAClickEditsItsColour)
{
    QStringList titles = DefaultPitLaneMonitorTitles();
    titles[2] = u"CLS"_s;
    {
        // The inner scope closes the file, so the titles are on disk before start() reads them.
        QFile file(fieldsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(titles.join(u"\r\n"_s).toUtf8() + "\r\n");
    }
    start(); // the column shows at the grid's default width
    laneUnderCaution();
    w->show();
    w->item(u"mnuRefresh"_s)->trigger();
    // Asserted before the cell checks: without a "CLS" column, an empty text below would prove
    // nothing.
    ASSERT_EQ(viewTitles(), titles);
    EXPECT_EQ(text(1, u"Nr"_s), u"*P12"_s);
    EXPECT_TRUE(text(1, u"CLS"_s).isEmpty());

    QStringList colourPrompts;
    // Returning no colour acts as a cancelled dialog; the test counts the prompts by their
    // captions.
    SetColorPromptHandler([&colourPrompts](const ColorPrompt &prompt) -> std::optional<TColor> {
        colourPrompts.append(prompt.caption);
        return std::nullopt;
    });
    const QRect cell = w->grid()->visualRect(w->gridModel()->index(0, column(u"CLS"_s)));
    // visualRect() gives viewport coordinates, so the event goes to the viewport. The release
    // alone, without a press, is enough to open the colour prompt.
    QTest::mouseRelease(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(colourPrompts, QStringList {u"Class Color"_s});
    const QRect nr = w->grid()->visualRect(w->gridModel()->index(0, column(u"Nr"_s)));
    QTest::mouseRelease(w->grid()->viewport(), Qt::LeftButton, {}, nr.center());
    EXPECT_EQ(colourPrompts.size(), 1) << "only a \"CLS\" cell edits a colour";
}

TEST_F(PitLaneMonitorWindow, AnEditedTitleFileIsReadAtTheNextColumnSetUp)
{
    start();
    // WriteOnly truncates the old content, and the file closes when the lambda returns, so
    // SetupColumns() reads the complete new list.
    const auto writeTitles = [this](const QStringList &titles) {
        QFile file(fieldsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(titles.join(u"\r\n"_s).toUtf8() + "\r\n");
    };
    QStringList titles = DefaultPitLaneMonitorTitles();
    titles[2] = u"CLS"_s;
    writeTitles(titles);
    w->SetupColumns(false);
    EXPECT_EQ(w->monitor().titles(), titles);
    w->SetupColumns(false); // unchanged: the titles stay
    EXPECT_EQ(w->monitor().titles(), titles);
    // A second edit after an unchanged read shows that the file is still being followed.
    titles[2] = u"LD"_s;
    writeTitles(titles);
    w->SetupColumns(false);
    EXPECT_EQ(w->monitor().titles(), titles);
}

TEST_F(PitLaneMonitorWindow, DoubleClickOnNrHidesTheCarFromBothLists)
{
    laneUnderCaution();
    w->show();
    // Runs a refresh directly instead of waiting for the 500 ms timer.
    w->tmrUpdateTimer();
    ASSERT_EQ(numbers(w->monitor().CurrentOrder), (QStringList {u"12"_s, u"5"_s}));
    // Car 7 appears here and not in the current order: the reference comes from the "SF"
    // crossings, the current order from the pit lane scoreboard.
    ASSERT_EQ(numbers(w->monitor().ReferenceOrder), (QStringList {u"12"_s, u"7"_s, u"5"_s}));
    const QModelIndex car12 = w->gridModel()->index(0, column(u"Nr"_s));

    answer = QuestionAnswer::Cancel; // Abort
    emit w->grid()->doubleClicked(car12);
    EXPECT_EQ(questions, QStringList {u"Hide Car 12?"_s});
    w->tmrUpdateTimer();
    EXPECT_EQ(numbers(w->monitor().CurrentOrder), (QStringList {u"12"_s, u"5"_s}));
    EXPECT_TRUE(w->monitor().HiddenCars.isEmpty());

    answer = QuestionAnswer::Yes;
    emit w->grid()->doubleClicked(car12);
    // The reference loses the car as soon as the question is answered; the current order is
    // checked after the next refresh, which must not bring car 12 back into either list.
    EXPECT_EQ(numbers(w->monitor().ReferenceOrder), (QStringList {u"7"_s, u"5"_s}));
    w->tmrUpdateTimer();
    EXPECT_EQ(numbers(w->monitor().CurrentOrder), QStringList {u"5"_s});
    EXPECT_EQ(numbers(w->monitor().ReferenceOrder), (QStringList {u"7"_s, u"5"_s}));
    EXPECT_EQ(text(1, u"Nr"_s), u"*P5"_s);
    {
        const QMutexLocker locked(&lock());
        // Competitor 0 is car 12: hiding works on the monitor's lists and leaves the model's
        // status alone.
        EXPECT_EQ(model().LiveCompetitors[0].Status, u"In Pit"_s) << "not \"Active\": kept";
    }

    // Undo: back at the next refresh.
    w->item(u"mnuUndo"_s)->trigger();
    w->tmrUpdateTimer();
    EXPECT_EQ(numbers(w->monitor().CurrentOrder), (QStringList {u"12"_s, u"5"_s}));

    // Pause: the caption says so and nothing changes until it is unchecked.
    w->item(u"mnuPause"_s)->trigger();
    {
        const QMutexLocker locked(&lock());
        // Row 0 is no car, so row 1 is car 12. While paused the grid must still show it; after the
        // pause car 5 moves up to the first row.
        model().PitLaneScoreboard.remove(1);
    }
    w->tmrUpdateTimer();
    EXPECT_TRUE(w->windowTitle().startsWith(u"PAUSED - Freeze @ Lap 5 Line:SF"_s))
        << w->windowTitle().toStdString();
    EXPECT_EQ(text(1, u"Nr"_s), u"*P12"_s);
    w->item(u"mnuPause"_s)->trigger();
    w->tmrUpdateTimer();
    EXPECT_FALSE(w->windowTitle().contains(u"PAUSED"_s));
    EXPECT_EQ(text(1, u"Nr"_s), u"*P5"_s);
}

TEST_F(PitLaneMonitorWindow, PromptsStoreOnlyWhatTheyCan)
{
    // Refresh Rate: "abc" keeps the timer, 0 stops it.
    answers = {u"abc"_s};
    w->item(u"mnuTimedRefreshes"_s)->trigger();
    EXPECT_TRUE(w->updateTimer()->isActive());
    // The last part is the preset text, here the interval still in force after "abc" was refused.
    EXPECT_EQ(prompts.last(), u"Update Interval|Update Interval (ms), 0=event driven|500"_s);
    answers = {u"0"_s};
    w->item(u"mnuTimedRefreshes"_s)->trigger();
    EXPECT_FALSE(w->updateTimer()->isActive());

    // At 0.1 ms the box shows whole milliseconds: confirming or cancelling stores them.
    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.TimeUnit = 10;
    }
    DisplayTemplates &templates = *m_window->displayTemplates();
    for (const bool cancel : {false, true}) {
        // In tenths of a millisecond, 600016 is 60.0016 s. The box rounds it to 1:00.002, which is
        // stored as 600020 whether the user confirms or cancels, because the shown text is what
        // gets read back.
        templates.setMinimumRequiredTime(600016); // 60.0016 s
        answers = cancel ? QStringList {} : QStringList {u"1:00.002"_s};
        w->item(u"mnuSetMinimumPitStopTime"_s)->trigger();
        EXPECT_EQ(prompts.last(),
            u"Minimum REQUIRED Pit Stop Time|Enter Minimum Required Pit Stop Time|1:00.002"_s);
        EXPECT_EQ(templates.extras().MinimumRequiredTime, 600020) << cancel;
    }
    answers = {u"soon"_s};
    w->item(u"mnuSetMinimumPitStopTime"_s)->trigger();
    // Unlike the refresh rate, a text that is no time is stored as 0.
    EXPECT_EQ(templates.extras().MinimumRequiredTime, 0);
    answers = {u"25"_s};
    w->item(u"mnuSetPitBoxtoPitOutTime"_s)->trigger();
    // A bare "25" is read as seconds: 25 x 10000 units of 0.1 ms.
    EXPECT_EQ(templates.extras().PitBoxToPitOutTime, 250000);
    EXPECT_EQ(prompts.last(), u"Pit Box To Pit Out Time|Pit Box To Pit Out Time|0.000"_s);
}

TEST_F(PitLaneMonitorWindow, CopiesKeepTheMarkerLetters)
{
    laneUnderCaution();
    w->show();
    w->tmrUpdateTimer();
    w->item(u"mnuCopyToClipboard"_s)->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(u"*P12"_s)) << copied.toStdString();
    EXPECT_TRUE(copied.contains(u"*P5"_s));
}

TEST_F(PitLaneMonitorWindow, DocksAndRestoresItsLayoutAndSettings)
{
    const QString section = u"frmPitLaneMonitor"_s;
    // The values differ from the fallbacks given to the reads below, so a missing key can't pass
    // as a saved one.
    w->monitor().GapThreshold = 1500;
    m_window->displayTemplates()->setPitBoxToPitOutTime(25000);
    w->item(u"mnuSortbyPitInTime"_s)->setChecked(true);
    m_window->docking().dock(w, DockSite::pgMaster);
    w->show();
    const QString file = m_dir.filePath(u"saved.ini"_s);
    {
        IniFile ini(file);
        w->SaveLayout(QString(), &ini);
        // Writes the settings to disk; the second IniFile below reads them from there.
        ini.updateFile();
    }
    const IniFile saved(file);
    EXPECT_TRUE(saved.readBool(section, u"Docked"_s, false));
    EXPECT_EQ(saved.readString(section, u"DockSite"_s, {}), u"pgMaster"_s);
    EXPECT_EQ(saved.readInteger(section, u"GapThreshold"_s, 0), 1500);
    EXPECT_EQ(saved.readInteger(section, u"PitBoxToPitOutTime"_s, 0), 25000);
    EXPECT_TRUE(saved.readBool(section, u"mnuSortbyPitInTime"_s, false));

    // Everything saved is undone first, so the checks after LoadLayout() can be met only by what
    // the file restores.
    w->UnDock();
    w->monitor().GapThreshold = 0;
    m_window->displayTemplates()->setPitBoxToPitOutTime(0);
    w->item(u"mnuSortbyPitInTime"_s)->setChecked(false);
    w->LoadLayout(file, nullptr);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMaster);
    EXPECT_EQ(w->monitor().GapThreshold, 1500);
    EXPECT_EQ(m_window->displayTemplates()->extras().PitBoxToPitOutTime, 25000);
    EXPECT_TRUE(w->item(u"mnuSortbyPitInTime"_s)->isChecked());
}

TEST_F(PitLaneMonitorWindow, TemplateLoadShowsItAndSaveWritesIt)
{
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmPitLaneMonitor"_s, u"Visible"_s, true);
        ini.writeBool(u"frmPitLaneMonitor"_s, u"Docked"_s, false);
        ini.writeInteger(u"frmPitLaneMonitor"_s, u"GapThreshold"_s, 2000);
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    // The test never calls show() itself: the template's Visible entry has to bring the window up.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->monitor().GapThreshold, 2000);

    const QString saved = m_dir.filePath(u"saved.ini"_s);
    SetSaveFileHandler([saved](const SaveFilePrompt &) { return saved; });
    m_window->menus().item(u"mnuSaveTemplate"_s)->trigger();
    SetSaveFileHandler({});
    EXPECT_TRUE(IniFile(saved).readBool(u"frmPitLaneMonitor"_s, u"Visible"_s, false));
    EXPECT_EQ(IniFile(saved).readInteger(u"frmPitLaneMonitor"_s, u"GapThreshold"_s, 0), 2000);
}

TEST_F(PitLaneMonitorWindow, PaintsWhileTheFeedHoldsTheModelLock)
{
    laneUnderCaution();
    w->show();
    // The cells are filled before the other thread takes the lock; the grab afterwards has just
    // these to paint.
    w->tmrUpdateTimer();
    std::atomic<bool> held = false;
    std::atomic<bool> done = false;
    // A mutex must be unlocked by the thread that locked it, so this thread keeps the lock in its
    // own scope until done is set.
    std::thread feed([&] {
        const QMutexLocker locked(&lock());
        held = true;
        while (!done)
            std::this_thread::yield();
    });
    // Waits until the lock is really taken; otherwise the painting could finish before there was
    // anything to collide with.
    while (!held)
        std::this_thread::yield();
    // Painting reads the stored cells only: it would wait for the lock forever otherwise.
    const QImage shot = w->grab().toImage();
    done = true;
    // Joined before held and done go out of scope, since the thread refers to both.
    feed.join();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(PitLaneMonitorWindow, DemoRacePitStopShowsTheCarsInTheLane)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // Fed until two cars stand in the lane with a passage each.
    const auto carsInLane = [this] {
        const QMutexLocker locked(&lock());
        const SessionModel &m = model();
        int lane = 0;
        // Row 0 is no car. The competitor index is checked against the list before it is used, and
        // a car without a passage does not count.
        for (int64_t p = 1; p < m.PitLaneScoreboard.length(); ++p) {
            const int32_t k = m.PitLaneScoreboard[p].CompetitorIndex;
            if (k >= 0 && k < m.LiveCompetitors.length()
                && !m.LiveCompetitors[k].PitLanePassages.isEmpty())
                ++lane;
        }
        return lane;
    };
    // Feeding stops in mid-race, while the cars are still in the lane.
    ASSERT_TRUE(feed.feedUntil([&] { return carsInLane() >= 2; }));
    int32_t unit = 1;
    {
        const QMutexLocker locked(&lock());
        unit = std::max(1, model().LiveSessionInfo.TimeUnit);
    }
    // The unit scales the time: 30000 at 1 ms, 300000 at 0.1 ms. A minimum above 0 also makes the
    // count-down column appear when the columns are reset below.
    m_window->displayTemplates()->setMinimumRequiredTime(30000 * unit); // 30 s
    w->item(u"mnuShowDriver"_s)->trigger();
    w->item(u"mnuResetColumns"_s)->trigger();
    w->resize(720, 200);
    w->show();
    w->tmrUpdateTimer();
    // Element 0 plus at least two cars.
    ASSERT_GE(w->monitor().CurrentOrder.length(), 3);
    EXPECT_FALSE(text(1, u"Nr"_s).isEmpty());
    EXPECT_FALSE(text(1, u"PitIn"_s).isEmpty());
    EXPECT_FALSE(text(1, u"CountDown"_s).isEmpty());
    const QFontMetrics metrics(w->grid()->font());
    for (int c = 0; c < w->gridModel()->columnCount(); ++c) {
        if (w->grid()->isColumnHidden(c))
            continue;
        // The width is measured on the text as painted, taken from the cell's style, and not on
        // the cell's plain value.
        const QString shown
            = w->gridModel()->index(0, c).data(CellStyleRole).value<CellStyle>().DrawnText;
        // 9 pixels beyond the text are required, so the first car's row is not cut off in the
        // columns shown.
        EXPECT_GE(w->grid()->columnWidth(c), metrics.horizontalAdvance(shown) + 9)
            << shown.toStdString();
    }
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"pitlanemonitor-demo.png"_s));
}

} // namespace
} // namespace vantrel
