/*
 * Drives the timeline audit window inside a real main window started offline, and checks what its
 * monitors show for crossings put into the session model. Most tests build a small track, add
 * crossings under the model lock, give a monitor its line by clicking a button, and then read the
 * rows back through the monitor's proxy model. The helpers work on the same shared model as the
 * window, so crossings added after a monitor has its line are expected in the grid only once the
 * test calls RefreshLineButtons. Settings and template files are written to disk before the window
 * is told to load them. The last test replays a recorded race in place of made-up crossings.
 */
#include "windows/tfrmtimelineaudit.h"

#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/sessioncommands.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program started offline with the timeline audit attached as the program's main file
// attaches it, on a track of the lines SF, L2 and PI.
class TimeLineAuditWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Questions are answered No and messages dropped, so a test runs through with nobody at
        // the screen.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        WindowRegistry registry;
        // Attaching comes before the start-up windows are shown, because the window is then
        // fetched by its name from those start-up windows.
        AttachTimeLineAudit(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        w = qobject_cast<TfrmTimeLineAudit *>(m_window->startupWindow(u"frmTimeLineAudit"_s));
        ASSERT_NE(w, nullptr);
        // The tests set the size of the window itself and check the boxes' positions in it, so it
        // has to float.
        if (w->docked())
            w->UnDock();
    }

    // Adds every name to the track's lines and to the crossing lists in the same order. cross()
    // uses one index for both, so this relies on the two lists having equal length at the start
    // and on names not already on the track.
    void track(const QStringList &lines = {u"SF"_s, u"L2"_s, u"PI"_s})
    {
        const QMutexLocker locker(&lock());
        for (const QString &name : lines) {
            FindOrAddTimeLine(model(), name, true);
            TLineCrossings crossings;
            crossings.TimeLine = name;
            model().LineCrossingList.append(crossings);
        }
    }
    // The index counts in the order given to track(): 0 is SF, 1 is L2 and 2 is PI by default.
    // Elapsed times are in milliseconds. It takes the model lock itself, so the tests call it
    // outside their own locked blocks.
    void cross(int line, const QString &car, int64_t elapsed)
    {
        const QMutexLocker locker(&lock());
        TCrossingInfo c;
        c.Number = car;
        c.ElapsedTime = elapsed;
        c.TrackStatus = u"G"_s;
        c.Lap = 1;
        c.TimeLine = model().TrackData.TimeLines[line].Name;
        model().LineCrossingList[line].Crossings.append(c);
    }
    // Chooses a line on the waiting monitor (the last one) through its button.
    void choose(int monitor, const QString &line)
    {
        for (QPushButton *button : w->monitors()[size_t(monitor)].LineButtons) {
            if (button->text() == line) {
                button->click();
                return;
            }
        }
        // FAIL leaves only this helper: the test is marked as failed but carries on after the
        // call.
        FAIL() << "no button " << line.toStdString();
    }
    // Sends a press without a release. That is enough to make a monitor the one DeleteMonitor
    // removes.
    void press(QWidget *control) { QTest::mousePress(control, Qt::LeftButton, {}, QPoint(2, 2)); }
    // Reads the proxy and not the table behind it, so the cars come filtered and in the order the
    // user sees.
    QStringList shownCars(int monitor) const
    {
        const QSortFilterProxyModel *view = w->monitors()[size_t(monitor)].Source;
        QStringList cars;
        for (int r = 0; r < view->rowCount(); ++r)
            cars.append(view->index(r, int(TimeLineColumn::Car)).data().toString());
        return cars;
    }
    QString settings() const { return m_window->ProgramSettingsFileName(); }

    // Null until SetUp has found the window; the ASSERT there ends SetUp if the lookup or the cast
    // gives nothing.
    TfrmTimeLineAudit *w = nullptr;
};

TEST_F(TimeLineAuditWindow, MonitorsAreAddedSpreadAndDeleted)
{
    track();
    w->show();
    ASSERT_EQ(w->monitors().size(), 1U);
    w->AddMonitor(); // the first still waits for its line
    EXPECT_EQ(w->monitors().size(), 1U);
    choose(0, u"SF"_s);
    w->AddMonitor();
    choose(1, u"L2"_s);
    w->AddMonitor();
    choose(2, u"PI"_s);
    ASSERT_EQ(w->monitors().size(), 3U);
    w->resize(900, 322);
    for (int i = 0; i < 3; ++i) {
        // Three boxes share the width of 900, so box 1 starts at 300 and box 2 at 600, each over
        // the full height of 322.
        EXPECT_EQ(w->monitors()[size_t(i)].Box->geometry(), QRect(300 * i, 0, 300, 322)) << i;
        EXPECT_EQ(WindowTag(w->monitors()[size_t(i)].Box), i);
    }

    w->DeleteMonitor(); // no press on a monitor yet
    EXPECT_EQ(w->monitors().size(), 3U);
    // The pointer is kept to prove that the third box itself moves up to index 1, with its tag and
    // line, and is not replaced by a new one.
    QGroupBox *third = w->monitors()[2].Box;
    press(w->monitors()[1].LineLabel);
    w->DeleteMonitor();
    ASSERT_EQ(w->monitors().size(), 2U);
    EXPECT_EQ(w->monitors()[1].Box, third);
    EXPECT_EQ(WindowTag(third), 1);
    // One slot to the left of its old place at 600. Half of the window's width would be 450, so
    // the deletion is expected to close the gap without widening the two boxes left.
    EXPECT_EQ(third->x(), 300);
    EXPECT_EQ(w->monitors()[1].State.LineName, u"PI"_s);
}

TEST_F(TimeLineAuditWindow, LayoutRestoresTheMonitorsAndTheirLines)
{
    track();
    cross(0, u"7"_s, 60000);
    cross(1, u"12"_s, 61000);
    {
        IniFile ini(settings());
        // The lines are saved in the reverse of the track's order, so monitors filled simply by
        // track order would fail the checks below.
        ini.writeInteger(u"TimeLineAudit"_s, u"Monitors"_s, 2);
        ini.writeString(u"TimeLineAudit"_s, u"Line_0"_s, u"L2"_s);
        ini.writeString(u"TimeLineAudit"_s, u"Line_1"_s, u"SF"_s);
        ini.updateFile();
    }
    w->show();
    w->LoadLayout();
    ASSERT_EQ(w->monitors().size(), 2U);
    EXPECT_EQ(w->monitors()[0].State.LineName, u"L2"_s);
    EXPECT_EQ(w->monitors()[1].State.LineName, u"SF"_s);
    EXPECT_EQ(w->monitors()[0].LineLabel->text(), u"L2"_s);
    EXPECT_EQ(shownCars(0), QStringList {u"12"_s});
    EXPECT_EQ(shownCars(1), QStringList {u"7"_s});

    // Save Layout writes them back, and the first grid's columns go to the column file.
    w->monitors()[0].Grid->setColumnWidth(int(TimeLineColumn::Car), 77);
    w->SaveLayout();
    const IniFile saved(settings());
    EXPECT_EQ(saved.readInteger(u"TimeLineAudit"_s, u"Monitors"_s, 0), 2);
    EXPECT_EQ(saved.readString(u"TimeLineAudit"_s, u"Line_1"_s, QString()), u"SF"_s);
    // The new monitor has to take its column widths from the saved file: 77 was set on the first
    // grid only, and is expected on the third.
    w->AddMonitor();
    ASSERT_EQ(w->monitors().size(), 3U);
    EXPECT_TRUE(QFileInfo::exists(QDir(DataFolder()).filePath(u"TimeLineAudit.dbg"_s)));
    EXPECT_EQ(w->monitors()[2].Grid->columnWidth(int(TimeLineColumn::Car)), 77);
}

TEST_F(TimeLineAuditWindow, TypedLineIsAddedToTheTrackAndEveryMonitor)
{
    track();
    w->show();
    choose(0, u"SF"_s);
    w->AddMonitor();
    choose(1, u"L2"_s);
    // The blanks around the name must be trimmed, as the lookup below is for the bare X9. The
    // handler takes one entry per prompt, so the list has to be refilled before the next double
    // click.
    QStringList typed = {u"  X9 "_s};
    SetTextPromptHandler([&typed](const TextPrompt &prompt) -> std::optional<QString> {
        EXPECT_EQ(prompt.title, u"Select Timeline"_s);
        EXPECT_EQ(prompt.prompt, u"Enter Timeline"_s);
        return typed.takeFirst();
    });
    QTest::mouseDClick(w->monitors()[1].LineLabel, Qt::LeftButton);
    {
        const QMutexLocker locker(&lock());
        // With false as its last argument the lookup adds nothing: an index of 0 or more means the
        // line is there, a negative one that it is not.
        EXPECT_GE(FindOrAddTimeLine(model(), u"X9"_s, false), 0);
    }
    // Without this check the loop would pass on an empty list of monitors.
    ASSERT_FALSE(w->monitors().empty());
    for (const TTimeLineMonitor &monitor : w->monitors()) {
        EXPECT_TRUE(std::any_of(monitor.LineButtons.begin(), monitor.LineButtons.end(),
            [](const QPushButton *b) { return b->text() == u"X9"_s; }));
    }

    // A name with a control character is refused.
    typed = {u"Y\u00019"_s};
    // The escape takes exactly four hex digits, so the name typed is Y, the character U+0001 and
    // the digit 9.
    QTest::mouseDClick(w->monitors()[0].LineLabel, Qt::LeftButton);
    const QMutexLocker locker(&lock());
    EXPECT_LT(FindOrAddTimeLine(model(), u"Y\u00019"_s, false), 0);
}

TEST_F(TimeLineAuditWindow, TeamCarOnlyAndSharedRows)
{
    track();
    cross(0, u"7"_s, 60000);
    cross(0, u"12"_s, 61500);
    cross(0, u"7"_s, 62000);
    {
        const QMutexLocker locker(&lock());
        model().TeamCarInfo.Number = u"12"_s;
    }
    w->show();
    choose(0, u"SF"_s);
    w->AddMonitor();
    // Both monitors sit on the same line, so one menu action has to filter and restore the two
    // views alike.
    choose(1, u"SF"_s);
    EXPECT_EQ(shownCars(0), (QStringList {u"7"_s, u"12"_s, u"7"_s}));
    EXPECT_EQ(shownCars(1), shownCars(0));
    // Watches the proxy while the filter is switched on and off, to catch row changes that are not
    // signalled consistently.
    QAbstractItemModelTester tester(w->monitors()[0].Source);

    QAction *teamOnly = w->popupMenu()->findChild<QAction *>(u"mnuTeamCarOnly"_s);
    ASSERT_NE(teamOnly, nullptr);
    teamOnly->trigger();
    EXPECT_EQ(shownCars(0), QStringList {u"12"_s});
    EXPECT_EQ(shownCars(1), QStringList {u"12"_s});
    teamOnly->trigger();
    EXPECT_EQ(shownCars(0).size(), 3);
}

TEST_F(TimeLineAuditWindow, DoubleClickAlignsEveryMonitorOnOneMoment)
{
    track();
    {
        const QMutexLocker locker(&lock());
        // The start is 10:00:00 in milliseconds, and the moment chosen is 300000, or 5:00. The
        // title is expected to give 10:05:00, the plain sum: the offset of one hour must not shift
        // it.
        model().LiveSessionInfo.StartTime = 36000000;
        model().LiveSessionInfo.TODOffset = 3600000;
        model().LiveSessionInfo.TimeUnit = 1;
    }
    for (int i = 0; i < 30; ++i)
        cross(0, QString::number(20 + i), 200000 + 10000 * i);
    // Car 30 crosses at 300000 too (200000 + 10000 * 10), which gives the line two rows for one
    // moment. The loop's cars are 20 to 49, so 5 is unique here.
    cross(0, u"5"_s, 300000); // after the others of that moment: inserted last
    cross(2, u"9"_s, 250000);
    cross(2, u"5"_s, 310000);
    cross(2, u"8"_s, 320000);
    w->show();
    choose(0, u"SF"_s);
    w->AddMonitor();
    choose(1, u"PI"_s);
    const TTimeLineMonitor &sf = w->monitors()[0];
    const int row = int(shownCars(0).indexOf(u"5"_s));
    ASSERT_GE(row, 0);
    w->SelectCell(0, row);
    EXPECT_EQ(w->windowTitle(), u"Time Line Audit: #5 at 5:00.000 [TOD: 10:05:00.000]"_s);
    const TColor team = m_window->settings().Colors.TeamCar;
    for (const TTimeLineMonitor &monitor : w->monitors()) {
        const QModelIndex current = monitor.Grid->currentIndex();
        ASSERT_TRUE(current.isValid());
        // The grid's row numbers belong to the proxy and must be mapped before they index the
        // table's own rows.
        const int source = monitor.Source->mapToSource(current).row();
        const TimeLineRow &at = monitor.State.Table->rows()[size_t(source)];
        EXPECT_GE(at.ElapsedTime, 300000);
        // Together with the check above, this demands the first row at or after the moment. On SF
        // the row before is at 290000; on PI car 5 at 310000 is chosen, after car 9 at 250000.
        if (current.row() > 0) {
            const int before
                = monitor.Source->mapToSource(current.siblingAtRow(current.row() - 1)).row();
            EXPECT_LT(monitor.State.Table->rows()[size_t(before)].ElapsedTime, 300000);
        }
        for (int r = 0; r < monitor.Source->rowCount(); ++r) {
            const QModelIndex car = monitor.Source->index(r, int(TimeLineColumn::Car));
            const CellStyle style = car.data(CellStyleRole).value<CellStyle>();
            // Comparing the two conditions checks both directions: car 5 has the team colour in
            // every row, and no other car has it.
            EXPECT_EQ(style.Background == team, car.data().toString() == u"5"_s) << r;
        }
    }
    EXPECT_EQ(sf.Source->index(sf.Grid->currentIndex().row(), int(TimeLineColumn::ElapsedTime))
                  .data()
                  .toString(),
        u"5:00.000"_s);
}

TEST_F(TimeLineAuditWindow, ClearDataAndNewSession)
{
    track();
    cross(0, u"7"_s, 60000);
    cross(0, u"12"_s, 61500);
    w->show();
    choose(0, u"SF"_s);
    ASSERT_EQ(shownCars(0).size(), 2);
    w->popupMenu()->findChild<QAction *>(u"mnuClearData"_s)->trigger();
    EXPECT_TRUE(shownCars(0).isEmpty());
    cross(0, u"5"_s, 64000);
    w->RefreshLineButtons();
    // Car 12 returns although the list was cleared: the last crossing before Clear Data is listed
    // again with the new one, while car 7 stays away.
    EXPECT_EQ(shownCars(0), (QStringList {u"12"_s, u"5"_s}));

    // A new session empties the lists; its crossings are listed from the first.
    {
        const QMutexLocker locker(&lock());
        model().LineCrossingList[0].Crossings = DynArray<TCrossingInfo>();
    }
    // The model's list is emptied first and the signal sent after the lock is released, so the
    // window finds no old crossings when it reacts.
    emit m_window->sessionCommands().sessionWindowsCleared();
    EXPECT_TRUE(shownCars(0).isEmpty());
    cross(0, u"21"_s, 1000);
    cross(0, u"22"_s, 2000);
    w->RefreshLineButtons();
    // Car 21 is the one that matters: a reading position kept from the earlier session would skip
    // it.
    EXPECT_EQ(shownCars(0), (QStringList {u"21"_s, u"22"_s}));
}

TEST_F(TimeLineAuditWindow, TemplateShowsItAndLoadsItsMonitors)
{
    track();
    cross(1, u"3"_s, 5000);
    {
        IniFile ini(settings());
        // The monitors and their lines come from the settings file; the template written below
        // holds only the window's visibility and docking.
        ini.writeInteger(u"TimeLineAudit"_s, u"Monitors"_s, 1);
        ini.writeString(u"TimeLineAudit"_s, u"Line_0"_s, u"L2"_s);
        ini.updateFile();
    }
    // Hidden first, so that being visible at the end can only come from loading the template.
    w->hide();
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmTimeLineAudit"_s, u"Visible"_s, true);
        ini.writeBool(u"frmTimeLineAudit"_s, u"Docked"_s, false);
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(w->monitors().empty());
    EXPECT_EQ(w->monitors()[0].State.LineName, u"L2"_s);
    EXPECT_EQ(shownCars(0), QStringList {u"3"_s});
}

TEST_F(TimeLineAuditWindow, FrameKeepsItsChecksAndDocksByItsSection)
{
    track();
    w->show();
    QAction *teamOnly = w->popupMenu()->findChild<QAction *>(u"mnuTeamCarOnly"_s);
    QAction *onTop = w->popupMenu()->findChild<QAction *>(u"mnuStayOnTop"_s);
    ASSERT_TRUE(teamOnly && onTop);
    EXPECT_FALSE(teamOnly->isChecked());
    EXPECT_TRUE(onTop->isChecked());
    teamOnly->setChecked(true);
    onTop->setChecked(false);
    w->SaveLayout(QString(), nullptr);
    // Both checks go back to their starting values after the save, so FormCreate can pass only by
    // reading the saved ones.
    teamOnly->setChecked(false);
    onTop->setChecked(true);
    {
        // Written after SaveLayout, so these docking values are the last ones in the file when
        // FormCreate reads it.
        IniFile ini(settings());
        ini.writeBool(u"frmTimeLineAudit"_s, u"Docked"_s, true);
        ini.writeString(u"frmTimeLineAudit"_s, u"DockSite"_s, u"pgMaster"_s);
        ini.updateFile();
    }
    w->FormCreate();
    EXPECT_TRUE(teamOnly->isChecked());
    EXPECT_FALSE(onTop->isChecked());
    EXPECT_TRUE(w->docked());
    EXPECT_EQ(w->dockSiteName(), u"pgMaster"_s);
}

TEST_F(TimeLineAuditWindow, DemoRaceFillsAStartFinishAndAPitMonitor)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    // The whole race is fed before a monitor has a line, so choosing one must list the crossings
    // already in the model.
    feed.feedAll();
    QStringList lines;
    {
        const QMutexLocker locker(&lock());
        for (int64_t i = 0; i < model().TrackData.TimeLines.length(); ++i)
            lines.append(model().TrackData.TimeLines[i].Name);
    }
    ASSERT_TRUE(lines.contains(u"SF"_s)) << lines.join(u',').toStdString();
    // The pit line is taken as the first whose name starts with P, since the names come from the
    // race and not from track().
    const auto pit = std::find_if(
        lines.begin(), lines.end(), [](const QString &name) { return name.startsWith(u'P'); });
    ASSERT_NE(pit, lines.end());
    w->resize(900, 420);
    w->show();
    choose(0, u"SF"_s);
    w->AddMonitor();
    choose(1, *pit);
    w->resize(900, 420);
    EXPECT_GT(shownCars(0).size(), 100);
    EXPECT_GT(shownCars(1).size(), 0);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"timelineaudit.png"_s));
}

} // namespace
} // namespace vantrel
