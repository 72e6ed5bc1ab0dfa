/*
 * Runs the main window offline with the live-sections and fastest-splits grids installed and
 * checks what a refresh, an option or a stored layout does to them. Tests that need rows first
 * call session(), which fills the session model under the input lock and then rebuilds the
 * columns, and after it refresh(), which updates the grids under the same lock. The layout tests
 * write titles, widths and digits to a settings or template file and read them back through a
 * restart or a reload.
 */
#include "grids/livesectionsgrid.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/livesectionslayout.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/templaterules.h"

#include "gridwindow.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMutexLocker>
#include <QTabWidget>
#include <QTableView>

#include <future>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program in a temporary folder, started offline with the live-sections grids installed and
// the display refresh's live step wired, as the program's main file does.
class LiveSectionsGrid : public test::GridWindow
{
protected:
    // SetUp's start() hands m_hooks to the new window, so the hook has to be set by then.
    LiveSectionsGrid() { m_hooks.refreshLiveSections = &UpdateLiveSectionsGrid; }

    void install(TfrmMain &window) override { InstallLiveSectionsGrid(window); }

    // Three sections and two cars on the live-sections page; car 7 is on its second lap.
    void session()
    {
        // The refresh fills the grid while its page is the current one; on another page the rows
        // stay as they were.
        ui().pgMain->setCurrentWidget(ui().tabPQ);
        {
            // The lock covers the writes alone and is released before the column reset below.
            const QMutexLocker lock(&m_window->session().input().InputLock);
            SessionModel &m = m_window->session().model();
            m.LiveSessionInfo.TimeUnit = 1;
            m.LiveSessionInfo.Decimals = 3;
            m.LiveSessionInfo.TrackStatus = u"G"_s;
            m.LiveSessionInfo.ElapsedSeconds = 100;
            m.TrackData.ControlLine = u"SF"_s;
            for (const QString &name : {u"S1"_s, u"S2"_s, u"S3"_s}) {
                TSectionData section;
                section.Name = name;
                section.SectionType = u"S"_s;
                // S1 and S2 end at lines of their own name, while S3 ends at the control line SF
                // and so closes the lap.
                section.EndLine = name == u"S3"_s ? u"SF"_s : name;
                m.TrackData.SectionList.append(section);
            }
            // The count is a field beside the list and has to be kept equal to the number of
            // sections appended.
            m.TrackData.Sections = 3;
            for (const QString &number : {u"12"_s, u"7"_s}) {
                TCompetitorInfo car;
                car.Number = number;
                // The length is read before the append, so car 12 gets rank 1 and car 7 rank 2.
                car.Rank = int32_t(m.LiveCompetitors.length()) + 1;
                car.Status = u"Active"_s;
                car.Laps = 1;
                car.LapList.setLength(3);
                m.LiveCompetitors.append(car);
            }
            // Two cars need three entries: they stand at their ranks 1 and 2, and entry 0 keeps
            // its defaults. CompetitorIndex, by contrast, counts from 0 in LiveCompetitors.
            m.OverallScoreboard.setLength(3);
            m.OverallScoreboard[1].CompetitorIndex = 0;
            m.OverallScoreboard[2].CompetitorIndex = 1;
            // The View fields are what the refresh shows. They are assigned last so that they hold
            // the finished Live data.
            m.ViewCompetitors = m.LiveCompetitors;
            m.ViewScoreboard = m.OverallScoreboard;
            m.ViewSessionInfo = m.LiveSessionInfo;
        }
        // Must follow the section list: the reset adds a pair of columns for each section, such as
        // S1 and DS1, after Rolling.
        m_window->frameCommands().ResetLiveSectionColumns();
    }

    void refresh()
    {
        // UpdateLiveSectionsGrid is called with the lock already held, so the model cannot change
        // under it.
        const QMutexLocker lock(&m_window->session().input().InputLock);
        UpdateLiveSectionsGrid(*m_window);
    }

    // Looked up anew on each call, since stop() and start() replace the window and a kept pointer
    // would dangle.
    GridTableModel *model() { return GridModelOf(ui().sgdLiveSections); }
};

TEST_F(LiveSectionsGrid, TakesTheFramesSlotsWithTheStartUpLayout)
{
    for (QTableView *view : {ui().sgdLiveSections, ui().sgdFastestSplits}) {
        ASSERT_NE(GridModelOf(view), nullptr) << view->objectName().toStdString();
        EXPECT_NE(qobject_cast<GridCellDelegate *>(view->itemDelegate()), nullptr);
        // Exactly one view may bear the name: the installed grid takes the frame's slot and does
        // not stand beside another.
        EXPECT_EQ(m_window->findChildren<QTableView *>(view->objectName()).size(), 1);
    }
    EXPECT_EQ(ui().sgdLiveSections->objectName(), u"sgdLiveSections"_s);
    EXPECT_EQ(ui().sgdFastestSplits->objectName(), u"sgdFastestSplits"_s);
    // No session is loaded yet, so the section columns are still absent.
    EXPECT_EQ(model()->titles(), (LiveSectionsFixedTitleList() + QStringList {u"Rolling"_s}));
    // The fastest-splits grid takes the layout with its own titles.
    const QStringList splits = GridModelOf(ui().sgdFastestSplits)->titles();
    EXPECT_EQ(splits.at(2), u"FASTEST"_s);
    EXPECT_EQ(splits.at(11), u"P1 Time"_s);
}

TEST_F(LiveSectionsGrid, TheDisplayRefreshFillsTheRowsOfThePage)
{
    QAbstractItemModelTester tester(
        model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    session();
    EXPECT_EQ(model()->titles(),
        (LiveSectionsFixedTitleList()
            + QStringList {u"Rolling"_s, u"S1"_s, u"DS1"_s, u"S2"_s, u"DS2"_s, u"S3"_s, u"DS3"_s}));
    refresh();
    const int nr = int(model()->titles().indexOf(u"Nr"_s));
    ASSERT_GE(model()->rowCount(), 2);
    EXPECT_EQ(model()->index(0, nr).data().toString(), u"12"_s);
    EXPECT_EQ(model()->index(1, nr).data().toString(), u"7"_s);

    // Another page: the grid keeps what it shows.
    ui().pgMain->setCurrentIndex(ui().pgMain->addTab(new QWidget, u"Other"_s));
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        // A number the grid has not shown yet. If the refresh wrote to the hidden page, row 0
        // would read 99 instead of 12.
        m_window->session().model().ViewCompetitors[0].Number = u"99"_s;
    }
    refresh();
    EXPECT_EQ(model()->index(0, nr).data().toString(), u"12"_s);
}

TEST_F(LiveSectionsGrid, FastestSplitsFollowTheLiveColumnsAndShowTheTeamCar)
{
    GridTableModel *splits = GridModelOf(ui().sgdFastestSplits);
    QAbstractItemModelTester tester(
        splits, QAbstractItemModelTester::FailureReportingMode::Warning);
    session();
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        SessionModel &m = m_window->session().model();
        TSectionTimes best;
        best.SectionTime = 29800;
        best.Section = u"7"_s;
        best.Lap = 4;
        // The same best time serves all three sections.
        m.SessionBestSections.SectionTimes = {best, best, best};
        m.TeamCarInfo.Number = u"12"_s;
    }
    m_window->settings().TeamCars = u"12"_s;
    refresh();
    const QStringList titles = model()->titles();
    ASSERT_EQ(splits->rowCount(), 7);
    ASSERT_EQ(splits->columnCount(), titles.size());
    // Rows count from 1 here and from 0 in the model, so row 1 reads model row 0. Columns are
    // found by the live grid's titles, because the splits grid has the same column order but some
    // titles of its own.
    const auto text = [&](const QString &title, int row) {
        return splits->index(row - 1, int(titles.indexOf(title))).data().toString();
    };
    // 29800 with the session's three decimals reads 29.800.
    EXPECT_EQ(text(u"S1"_s, 1), u"29.800"_s);
    EXPECT_EQ(text(u"Nr"_s, 2), u"12"_s);
    EXPECT_EQ(text(u"P"_s, 4), u"FL"_s);
    EXPECT_EQ(text(u"P"_s, 7), u"1"_s);
    EXPECT_EQ(text(u"Name"_s, 3), u"Rank"_s);

    // The width carries over at once, with no refresh in between.
    ui().sgdLiveSections->setColumnWidth(3, 77);
    EXPECT_EQ(ui().sgdFastestSplits->columnWidth(3), 77);
    // setChecked() does not emit triggered(), so the refresh that follows has to apply the new
    // state.
    item(u"mnuGridborders"_s)->setChecked(false);
    refresh();
    EXPECT_FALSE(ui().sgdFastestSplits->showGrid());
}

TEST_F(LiveSectionsGrid, NoListedCarWithoutTeamCarsChecksShowAll)
{
    session();
    item(u"mnuShowAllLiveSections"_s)->setChecked(false);
    // With the item unchecked and no team cars named, no car would be listed; the refresh checks
    // the item again.
    m_window->settings().TeamCars.clear();
    refresh();
    EXPECT_TRUE(item(u"mnuShowAllLiveSections"_s)->isChecked());
}

// Painting works on the handed-over cells only: a decoder holding the model lock on another
// thread does not hold up the grid's repaint.
TEST_F(LiveSectionsGrid, PaintsWhileAnotherThreadHoldsTheModelLock)
{
    session();
    refresh();
    ModelLock &lock = m_window->session().input().InputLock;
    std::promise<void> locked;
    std::promise<void> release;
    std::thread decoder([&] {
        const QMutexLocker held(&lock);
        locked.set_value();
        release.get_future().wait();
    });
    // Waits until the other thread really holds the lock; without this the grab could run first
    // and prove nothing.
    locked.get_future().wait();
    // The lock is released only after this call, so a paint that needed it would hang the test
    // here rather than fail an expectation.
    const QImage shot = ui().tabPQ->grab().toImage();
    release.set_value();
    // Joined before the promises the thread refers to go out of scope.
    decoder.join();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(LiveSectionsGrid, ShowAsSpeedRelabelsThroughTheOptionHandler)
{
    session();
    // trigger() runs the option's handler as a click does. The titles change without a refresh:
    // Time becomes LapSpeed and S1 becomes S1*, while DS1 stays.
    item(u"mnuAllAsSpeed"_s)->trigger();
    QStringList titles = model()->titles();
    EXPECT_TRUE(titles.contains(u"LapSpeed"_s));
    EXPECT_TRUE(titles.contains(u"S1*"_s));
    EXPECT_TRUE(titles.contains(u"DS1"_s));
    item(u"mnuAllAsSpeed"_s)->trigger();
    titles = model()->titles();
    EXPECT_TRUE(titles.contains(u"Time"_s));
    EXPECT_TRUE(titles.contains(u"S1"_s));
}

TEST_F(LiveSectionsGrid, TitlesWidthsAndDigitsRoundTripThroughTheSettingsFile)
{
    QTableView *view = ui().sgdLiveSections;
    model()->setHeaderData(5, Qt::Horizontal, u"Pace"_s);
    view->setColumnWidth(2, 131);
    view->setColumnWidth(7, 0);
    m_window->settings().LiveSectionsDigits = 2;
    m_window->saveProgramSettings();
    stop();

    // The same folder is used again, so the new window reads the file just saved. The old view
    // died with the first window and must be fetched again.
    start();
    view = ui().sgdLiveSections;
    EXPECT_EQ(model()->titles().at(5), u"Pace"_s);
    EXPECT_EQ(view->columnWidth(2), 131);
    EXPECT_EQ(view->columnWidth(7), 0);
    EXPECT_EQ(m_window->settings().LiveSectionsDigits, 2);
}

TEST_F(LiveSectionsGrid, ACheckedTemplateHoldsTheLayoutAndTheOvalFlag)
{
    const QString templateFile
        = TemplateFileFor(m_window->ProgramSettingsFileName(), u"mnuRaceOval"_s);
    {
        // The inner block writes the file and closes the IniFile before the layout is loaded from
        // it.
        IniFile ini(templateFile);
        // The number in the key is the column index counted from 0, so this names the third
        // column.
        ini.writeString(u"LiveSections"_s, u"ColumnTitle_2"_s, u"Driver"_s);
        ini.writeInteger(u"LiveSections"_s, u"ColumnWidth_2"_s, 77);
        ini.writeInteger(u"LiveSections"_s, u"Digits"_s, 1);
        ASSERT_TRUE(ini.updateFile());
    }
    // The item must be checked before the load, which takes the layout from the checked template.
    item(u"mnuRaceOval"_s)->setChecked(true);
    LoadLiveSectionsLayout(*m_window);
    EXPECT_EQ(model()->titles().at(2), u"Driver"_s);
    EXPECT_EQ(ui().sgdLiveSections->columnWidth(2), 77);
    EXPECT_EQ(m_window->settings().LiveSectionsDigits, 1);
    const QMutexLocker lock(&m_window->session().input().InputLock);
    // None of the keys written above mentions an oval; the flag comes with the checked template
    // itself.
    EXPECT_TRUE(m_window->session().model().TrackData.IsOval);
}

} // namespace
} // namespace vantrel
