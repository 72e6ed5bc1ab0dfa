/*
 * Runs the main window offline in a temporary folder and works its frame commands as a user would:
 * a cell is marked, a menu item triggered, then grid titles, settings and the model are checked.
 * Questions, messages, text prompts and colour prompts go to handlers set before the window is
 * built, so no dialog waits for a user. Text prompts are recorded in m_prompts and answered from
 * m_answers. Code that touches the session model here takes InputLock first, mostly in a short
 * scope that ends before the next command.
 */
#include "shell/mainframecommands.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "platform/inifile.h"
#include "replayer.h"
#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/printmargins.h"
#include "shell/programsettings.h"
#include "shell/restorecommand.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMutexLocker>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <future>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program in a temporary folder, started offline; every question is answered here.
class MainFrame : public testing::Test
{
protected:
    // Also called from within a test to build a second window after the hooks have changed, so it
    // has to work again once the first window is gone.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler(test::RecordingTextPrompts(m_prompts, m_answers));
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        // An empty optional means that no colour was picked.
        SetColorPromptHandler([](const ColorPrompt &) { return std::optional<TColor>(); });

        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(*m_window, registry);
    }

    // The handlers are cleared last because closing the window asks questions. reset() destroys
    // the window whatever close() returned.
    void TearDown() override
    {
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetUserMessageHandler({});
        SetColorPromptHandler({});
    }

    MainFrameCommands &frame() { return m_window->frameCommands(); }
    MainWindowUi &ui() { return m_window->ui(); }
    QAction *item(const QString &name) { return m_window->menus().item(name); }
    SessionModel &model() { return m_window->session().model(); }

    // Returns the car's index in LiveCompetitors, which is also what TeamCarIndex is compared
    // with. Takes InputLock itself.
    int32_t addCar(const QString &number, const QString &status = u"Active"_s)
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        TCompetitorInfo car;
        car.Number = number;
        car.DisplayNumber = number;
        car.Status = status;
        return int32_t(model().LiveCompetitors.append(car));
    }

    // The results placeholder with the given titles and one row per car number.
    void fillResults(const QStringList &columnTitles, const QStringList &numbers)
    {
        std::vector<GridColumn> columns;
        for (const QString &title : columnTitles)
            columns.push_back({title, 40});
        MainWindowUi::setGridColumns(ui().sgdSessionResults, columns);
        // Works only while the placeholder, a QTableWidget, is in place; after installGrid has put
        // another view there the cast gives null.
        auto *grid = qobject_cast<QTableWidget *>(ui().sgdSessionResults);
        ASSERT_NE(grid, nullptr);
        grid->setRowCount(int(numbers.size()));
        // The titles must include "Nr" whenever numbers are given, since this index decides where
        // they go.
        const int nr = int(columnTitles.indexOf(u"Nr"_s));
        for (int row = 0; row < numbers.size(); ++row)
            grid->setItem(row, nr, new QTableWidgetItem(numbers.at(row)));
    }

    // The point is in viewport coordinates, as visualRect returns them; dataRow counts from 0
    // without the header.
    QPoint cellCentre(QTableView *grid, int column, int dataRow)
    {
        return grid->visualRect(grid->model()->index(dataRow, column)).center();
    }

    QTemporaryDir m_dir;
    MainWindowHooks m_hooks;
    std::unique_ptr<TfrmMain> m_window;
    QStringList m_prompts;
    QStringList m_answers;
};

TEST_F(MainFrame, InsertOnTheNumberColumnThenTypeACode)
{
    fillResults({u"P"_s, u"Nr"_s, u"Name"_s}, {});
    // Points at "Nr", index 1 in the titles above. The command has to move this setting along with
    // the column.
    m_window->settings().ResultsNumberColumn = 1;
    // The arguments are column, then row.
    frame().setPopupCell(ui().sgdSessionResults, 1, 0);
    item(u"mnuAddColumn"_s)->trigger();
    // The untitled column goes in at the clicked index 1 and pushes "Nr" to 2, so
    // ResultsNumberColumn follows from 1 to 2.
    EXPECT_EQ(test::GridTitles(ui().sgdSessionResults),
        (QStringList {u"P"_s, u""_s, u"Nr"_s, u"Name"_s}));
    EXPECT_EQ(m_window->settings().ResultsNumberColumn, 2);
    ASSERT_TRUE(frame().fieldList()->isVisible());
    EXPECT_EQ(frame().fieldList()->count(), 87);

    // The code is given in lower case and the column gets the title "Gap"; choosing a field also
    // closes the list.
    frame().changeResultsField(u"gap"_s);
    EXPECT_FALSE(frame().fieldList()->isVisible());
    EXPECT_EQ(test::GridTitles(ui().sgdSessionResults),
        (QStringList {u"P"_s, u"Gap"_s, u"Nr"_s, u"Name"_s}));

    // Delete Column shows only over a column.
    QMenu *popup = m_window->menus().popup(u"ppmSessionResults"_s);
    // Column and row -1 stand for a click outside the cells. Visibility is worked out on
    // aboutToShow, so the test emits that signal instead of opening the popup, which would need a
    // user to close it.
    frame().setPopupCell(ui().sgdSessionResults, -1, -1);
    emit popup->aboutToShow();
    EXPECT_FALSE(item(u"mnuDeleteColumn"_s)->isVisible());
    frame().setPopupCell(ui().sgdSessionResults, 1, 3);
    emit popup->aboutToShow();
    EXPECT_TRUE(item(u"mnuDeleteColumn"_s)->isVisible());
    // Removes column 1, left of "Nr", so the number column moves back from 2 to 1.
    item(u"mnuDeleteColumn"_s)->trigger();
    EXPECT_EQ(test::GridTitles(ui().sgdSessionResults), (QStringList {u"P"_s, u"Nr"_s, u"Name"_s}));
    EXPECT_EQ(m_window->settings().ResultsNumberColumn, 1);
}

TEST_F(MainFrame, SectionColumnsFollowTheTrackFreezeAndSpeed)
{
    {
        // Scoped so that the lock is released before the menu command below runs.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.SectionType = u"S"_s;
        model().TrackData.SectionList.append(s1);
    }
    item(u"mnuResetLiveSectionColumns"_s)->trigger();
    // Twelve fixed titles take indexes 0 to 11 and "Rolling" takes 12. The one section then adds
    // two columns: its time, S1, at 13 and its delta, DS1, at 14. The column numbers used below
    // rest on this count.
    QStringList expected {u"P"_s, u"Nr"_s, u"Name"_s, u"Time"_s, u"Proj."_s, u"P+"_s,
        u"\u00b1 FLT"_s, u"Gap"_s, u"FL"_s, u"FastTime"_s, u"Lap"_s, u"\u00b1 P1"_s, u"Rolling"_s,
        u"S1"_s, u"DS1"_s};
    EXPECT_EQ(test::GridTitles(ui().sgdLiveSections), expected);
    EXPECT_GT(ui().sgdLiveSections->columnWidth(13), 0);
    EXPECT_EQ(ui().sgdLiveSections->columnWidth(14), 0) << "deltas are hidden at first";
    // The best splits follow with titles of their own.
    EXPECT_EQ(test::GridTitles(ui().sgdFastestSplits).at(2), u"FASTEST"_s);
    EXPECT_EQ(test::GridTitles(ui().sgdFastestSplits).at(13), u"S1"_s);

    frame().setPopupCell(ui().sgdLiveSections, 13, 0);
    // Marks the title with a star in both grids, though only the live sections cell was clicked;
    // the reset item takes the star off again.
    item(u"mnuShowColumnAsSpeed"_s)->trigger();
    EXPECT_EQ(test::GridTitles(ui().sgdLiveSections).at(13), u"S1*"_s);
    EXPECT_EQ(test::GridTitles(ui().sgdFastestSplits).at(13), u"S1*"_s);
    item(u"mnuResetSectionColumns"_s)->trigger();
    EXPECT_EQ(test::GridTitles(ui().sgdLiveSections), expected);

    // The clicked column's index becomes the frozen count: column 5 gives 5, which the item's text
    // repeats.
    frame().setPopupCell(ui().sgdLiveSections, 5, 2);
    item(u"mnuFreezeColumns"_s)->trigger();
    EXPECT_EQ(frame().frozenColumns(), 5);
    EXPECT_EQ(item(u"mnuFreezeColumns"_s)->text(), u"Freeze Columns [5]"_s);
}

// The splitters above and below the live sections cannot push the results panel out of sight,
// and the window grows at most to its screen's work area (plus the frame's overhang).
TEST_F(MainFrame, SplittersKeepTheResultsInSightAndTheWindowFitsTheWorkArea)
{
    m_window->resize(1000, 700);
    QCoreApplication::processEvents();
    ASSERT_NE(m_window->screen(), nullptr);
    EXPECT_EQ(m_window->maximumHeight(), m_window->screen()->availableGeometry().height() + 15);

    // Asks for no height at all for the first pane and far more than the window has for the
    // second, so only the limits set on the panes can keep the results in sight.
    ui().splLiveSplits->setSizes({0, 2000});
    // Lets pending resize and layout events run before heights are read.
    QCoreApplication::processEvents();
    EXPECT_GE(ui().pnlSessionResults->height(), 100);
    ui().splAnnouncements->setSizes({0, 2000});
    QCoreApplication::processEvents();
    EXPECT_GT(ui().pgMain->height(), 0);
}

// A new track from the feed sets the live-sections grid back to its fixed columns plus the
// track's sections; a section-kind check item sizes the section columns again.
TEST_F(MainFrame, NewTrackAndSectionItemsResizeTheSectionColumns)
{
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        TSectionData s1;
        s1.Name = u"S1"_s;
        s1.SectionType = u"S"_s;
        model().TrackData.SectionList.append(s1);
        // A single column that belongs to no track, so the full title list below can only come
        // from the reset.
        MainWindowUi::setGridColumns(ui().sgdLiveSections, {{u"Stale"_s, 40}});
        // Called directly, with InputLock still held, in place of a track record arriving from the
        // feed.
        m_window->events().resetLiveSectionsColumns();
    }
    const QStringList expected {u"P"_s, u"Nr"_s, u"Name"_s, u"Time"_s, u"Proj."_s, u"P+"_s,
        u"\u00b1 FLT"_s, u"Gap"_s, u"FL"_s, u"FastTime"_s, u"Lap"_s, u"\u00b1 P1"_s, u"Rolling"_s,
        u"S1"_s, u"DS1"_s};
    EXPECT_EQ(test::GridTitles(ui().sgdLiveSections), expected);
    ASSERT_EQ(ui().sgdLiveSections->columnWidth(14), 0) << "deltas are hidden at first";

    // The item starts checked. trigger() flips a checkable item, so the first one unchecks it and
    // shows DS1, and the second hides the column again.
    ASSERT_TRUE(item(u"mnuHideDeltas"_s)->isChecked());
    item(u"mnuHideDeltas"_s)->trigger();
    EXPECT_GT(ui().sgdLiveSections->columnWidth(14), 0) << "showing deltas widens DS1";
    item(u"mnuHideDeltas"_s)->trigger();
    EXPECT_EQ(ui().sgdLiveSections->columnWidth(14), 0);
}

TEST_F(MainFrame, HideCompetitorOnAFinishedCarAsksForItsStatus)
{
    const int32_t car = addCar(u"7"_s, u"Finished"_s);
    auto *live = qobject_cast<QTableWidget *>(ui().sgdLiveSections);
    ASSERT_NE(live, nullptr);
    // Puts the standard columns in place, with "Nr" at index 1, where the car number is then
    // written.
    item(u"mnuResetLiveSectionColumns"_s)->trigger();
    live->setRowCount(1);
    live->setItem(0, 1, new QTableWidgetItem(u"7"_s));
    // Row 1 is the first data row, item row 0, because the header counts as row 0 here. The first
    // prompt's default of "7" comes from that cell.
    frame().setPopupCell(live, 1, 1);

    // Used in prompt order: first the car to hide, then its new status.
    m_answers = {u"7"_s, u"Active"_s};
    item(u"mnuHideCompetitor"_s)->trigger();
    ASSERT_EQ(m_prompts.size(), 2);
    // A recorded prompt reads title|prompt|default value.
    EXPECT_EQ(m_prompts.at(0), u"Hide Competitor|Hide Competitor|7"_s);
    EXPECT_EQ(m_prompts.at(1), u"Change Car Status|Change Car Satus (Finished)|Active"_s);
    const QMutexLocker lock(&m_window->session().input().InputLock);
    // The second answer ends up in the model: the car added as "Finished" is now "Active".
    EXPECT_EQ(model().LiveCompetitors[car].Status, u"Active"_s);
}

// The colour list picture goes to the data folder, whole, never to the folder the program was
// started from.
TEST_F(MainFrame, PrintSetupAsksForTheFourMarginsThroughTheProgramsPrompts)
{
    // A box of its own would wait here for a user: it is closed unanswered instead.
    QTimer closer;
    // The timer also fires inside a modal dialog's own event loop, so it can reject a box that
    // would otherwise block trigger() below.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    closer.start(100);
    // Top, left, bottom, right: the order in which the prompts come. The four values differ, so a
    // swapped pair would show.
    m_answers = {u"0.5"_s, u"0.25"_s, u"0.75"_s, u"1"_s};
    item(u"mnuPrintSetup"_s)->trigger();
    EXPECT_EQ(m_prompts,
        (QStringList {u"Set Print Margins|Top Margin (inches)|0"_s,
            u"Set Print Margins|Left Margin (inches)|0"_s,
            u"Set Print Margins|Bottom Margin (inches)|0"_s,
            u"Set Print Margins|Right Margin (inches)|0"_s}));
    const PrintMargins &margins = m_window->settings().Print;
    // Exact comparison works because 0.5, 0.25, 0.75 and 1 have exact binary forms.
    EXPECT_EQ(margins.top, 0.5);
    EXPECT_EQ(margins.left, 0.25);
    EXPECT_EQ(margins.bottom, 0.75);
    EXPECT_EQ(margins.right, 1.0);
}

TEST_F(MainFrame, ColourListIsSavedInTheDataFolder)
{
    const QString stray = QDir::current().filePath(u"ColorList.bmp"_s);
    // A picture left by an earlier run would make the last check fail, so it is removed first.
    QFile::remove(stray);
    item(u"mnuRenderColorList"_s)->trigger();
    const QString file
        = QDir(m_window->session().folders().dataFolder).filePath(u"ColorList.bmp"_s);
    // The image is null when the file is missing or cannot be decoded as a BMP, so this checks
    // more than that the file exists.
    EXPECT_FALSE(QImage(file, "BMP").isNull()) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stray));
}

TEST_F(MainFrame, ShiftClicksEditTheTeamCars)
{
    addCar(u"12"_s);
    const int32_t seven = addCar(u"7"_s);
    // Row 1 shows "K7" while the model's car is "7": the clicks below must drop the letter to find
    // it.
    fillResults({u"P"_s, u"Nr"_s, u"Gap"_s}, {u"12"_s, u"K7"_s});
    QTableView *grid = ui().sgdSessionResults;
    m_window->settings().TeamCars = u"12"_s;

    // Shift alone puts the clicked car at the front: "12" becomes "7,12", and the first car listed
    // is the one TeamCarIndex points at.
    frame().setPopUpSource(grid, cellCentre(grid, 2, 1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(m_window->settings().TeamCars, u"7,12"_s);
    EXPECT_EQ(item(u"mnuSetTeamCar"_s)->text(), u"Set Team Car [7,12]"_s);
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        EXPECT_EQ(model().TeamCarIndex, seven);
    }
    // The same click on the car already in front takes it out, leaving "12".
    frame().setPopUpSource(grid, cellCentre(grid, 2, 1), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(m_window->settings().TeamCars, u"12"_s) << "the team car itself is removed";

    // With Alt as well the car goes to the end, giving "12,7" and leaving 12 in front.
    frame().setPopUpSource(
        grid, cellCentre(grid, 0, 1), Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(m_window->settings().TeamCars, u"12,7"_s);
    // With Ctrl as well the whole list is emptied, not just the clicked car 12, and TeamCarIndex
    // becomes -1.
    frame().setPopUpSource(
        grid, cellCentre(grid, 2, 0), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(m_window->settings().TeamCars, QString());
    EXPECT_EQ(item(u"mnuSetTeamCar"_s)->text(), u"Set Team Car []"_s);
    const QMutexLocker lock(&m_window->session().input().InputLock);
    EXPECT_EQ(model().TeamCarIndex, -1);
}

TEST_F(MainFrame, InstalledGridKeepsItsPlaceNameAndColumnsAndRefreshReachesIt)
{
    fillResults({u"P"_s, u"Nr"_s}, {});
    int refreshes = 0;
    bool lockHeld = false;
    m_hooks.updateScoreboard = [&](TfrmMain &window) {
        ++refreshes;
        // The refresh holds the model lock: another thread cannot take it now.
        ModelLock &lock = window.session().input().InputLock;
        // The attempt is made on another thread because one from the thread that holds the lock
        // would tell nothing about others. get() waits for the result, and a lock that was taken
        // is given back at once.
        lockHeld = !std::async(std::launch::async, [&lock] {
            const bool taken = lock.tryLock();
            if (taken)
                lock.unlock();
            return taken;
        }).get();
    };
    // The hooks are copied at construction: a window made with this hook.
    m_window->close();
    m_window.reset();
    // Builds the second window with the hook now in m_hooks; its placeholder grid is new and has
    // to be filled again.
    SetUp();
    fillResults({u"P"_s, u"Nr"_s}, {});

    // Starts with no rows or columns, so the titles found in the view afterwards were carried over
    // from the placeholder.
    auto *model = new QStandardItemModel(0, 0);
    auto *view = new QTableView;
    view->setModel(model);
    frame().installGrid(u"sgdSessionResults"_s, view);
    EXPECT_EQ(ui().sgdSessionResults, view);
    EXPECT_EQ(view->objectName(), u"sgdSessionResults"_s);
    EXPECT_EQ(test::GridTitles(view), (QStringList {u"P"_s, u"Nr"_s}));
    // Exactly one grid may answer to the name, so the placeholder must be gone from the window's
    // children.
    EXPECT_EQ(m_window->findChildren<QTableView *>(u"sgdSessionResults"_s).size(), 1);

    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GE(refreshes, 1);
    EXPECT_TRUE(lockHeld);
}

// The frame after a replayed session was restored: the session status, the grids under their
// names and the announcements, as a user would see them.
TEST_F(MainFrame, ReplayedSessionShowsTheFrame)
{
    // Holds the database that the replay writes and the restore reads, so it must live until the
    // restore has ended.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    ReplayOptions options;
    options.logFile = QStringLiteral(VANTREL_DEMO_RACE);
    options.outFolder = out.path();
    ReplaySummary summary;
    QString error;
    ASSERT_TRUE(RunReplay(options, summary, &error)) << error.toStdString();

    SetOpenFileHandler(
        [&](const OpenFilePrompt &) { return std::optional<QString>(summary.database); });
    m_window->resize(1280, 800);
    item(u"mnuRestoreSession"_s)->trigger();
    RestoreCommand &restore = m_window->restoreCommand();
    const QDeadlineTimer deadline(vantrel::test::EventDeadlineMs);
    // The restore finishes while events are being handled, so the wait runs an event loop in 20 ms
    // steps and looks for a result after each. When the deadline passes first, the assertion below
    // fails.
    while (!restore.lastResult() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // The handler refers to the local summary and must go before that does.
    SetOpenFileHandler({});
    ASSERT_TRUE(restore.lastResult() && restore.lastResult()->completed);
    fillResults({u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s, u"Gap"_s, u"CK"_s}, {});
    m_window->settings().TeamCars = u"3"_s;
    // Applies the list just written to the settings.
    frame().setTeamCar(false);
    item(u"mnuResetLiveSectionColumns"_s)->trigger();
    item(u"mnuRefreshAll"_s)->trigger();
    m_window->displayRefresh()->UpdateDisplays();

    const QImage shot = m_window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(ui().sgdSessionResults->isVisible());
    EXPECT_TRUE(ui().sgdLiveSections->isVisible());
    EXPECT_TRUE(ui().sgdFastestSplits->isVisible());
    const QStringList live = test::GridTitles(ui().sgdLiveSections);
    // The fixed titles fill the first twelve columns; "Rolling" comes after them and is looked for
    // by name.
    EXPECT_EQ(live.mid(0, 12), LiveSectionsFixedTitleList()) << "the fixed columns first";
    EXPECT_TRUE(live.contains(u"Rolling"_s));
}

} // namespace
} // namespace vantrel
