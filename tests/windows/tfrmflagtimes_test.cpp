/*
 * Runs the flag times window inside a whole program started offline and checks its grid texts and
 * colours, menu commands, docking, settings, printing and live refresh. Rows reach the window by
 * two paths: some tests insert them straight into the FlagTimes table, others push the demo race
 * through the session's feed. Either way the checks read the grid model by row and field name. The
 * direct inserts come before the window is shown, so showing it is what brings them into the grid.
 * The session and its model are shared with the running program, so the tests take the input lock
 * to touch them.
 */
#include "windows/tfrmflagtimes.h"

#include "common/celltable.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/windowsupport.h"
#include "windows/worktablegrid.h"

#include "../shell/offlinewindow.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program started offline in a temporary folder with the flag times window attached.
class FlagTimesWindow : public testing::Test
{
protected:
    // AttachFlagTimes fills the registry that ShowWithStartupWindows takes, so it has to come
    // first; the lookup by name works only after both. A failed assertion here keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Questions are answered No and messages swallowed, so no dialog can hold up an unattended
        // run.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        WindowRegistry registry;
        AttachFlagTimes(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        // Clears the mark that disables docking, ahead of the test that docks the window.
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = dynamic_cast<TfrmFlagTimes *>(m_window->startupWindow(u"frmFlagTimes"_s));
        ASSERT_NE(w, nullptr);
    }

    // The window closes and is destroyed while the stub handlers are still in place, so a question
    // or message raised on the way out meets a stub. Only then are the handlers emptied, which
    // keeps them out of the next test.
    void TearDown() override
    {
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
    }

    // Inserts one flag period into the session database without going through the feed. The
    // duration is in seconds but the green time in milliseconds. A failed assertion leaves only
    // this helper, so the failure is reported while the calling test goes on.
    void addRow(const QString &status, double duration, int greenTime)
    {
        LiveSession &session = m_window->session();
        // Held until the helper returns, so the prepare, the binds and the insert all happen under
        // the input lock.
        const QMutexLocker lock(&session.input().InputLock);
        QSqlQuery query(session.database().connection());
        ASSERT_TRUE(query.prepare(u"INSERT INTO FlagTimes (TrackStatus, Duration, GreenTime, "
                                  "Leader, LeaderLap) VALUES (?, ?, ?, '7', 3)"_s));
        query.addBindValue(status);
        query.addBindValue(duration);
        query.addBindValue(greenTime);
        ASSERT_TRUE(query.exec());
    }

    // Looks the column up by name, so the tests do not depend on the column order. An unknown name
    // gives -1, which cell() would pass on, so the field must exist in the model.
    int column(const QString &field) const
    {
        return int(w->work()->model()->fieldNames().indexOf(field));
    }
    const GridCell &cell(int row, const QString &field) const
    {
        return w->work()->model()->cells().at(row, column(field));
    }
    QString settings() const { return m_window->ProgramSettingsFileName(); }

    // Declared before the window, so it is destroyed after it and the program's files keep their
    // folder to the end.
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    // Taken from the start-up windows and not deleted here; it is of use only while m_window
    // lives.
    TfrmFlagTimes *w = nullptr;
};

TEST_F(FlagTimesWindow, RowsTakeTheirStatusColourAndTimeTexts)
{
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        m_window->session().model().LiveSessionInfo.TimeUnit = 1;
    }
    addRow(u"Y"_s, 95.4, 125000);
    addRow(u"yellow"_s, 0, 0);
    addRow(u"WHITE"_s, 10, 0);
    w->show();
    ASSERT_EQ(w->work()->model()->rowCount(), 3);
    EXPECT_EQ(cell(0, u"Duration"_s).Style.Background, Colors::Yellow);
    // The long spelling in lower case colours the row just as the letter Y does.
    EXPECT_EQ(cell(1, u"Duration"_s).Style.Background, Colors::Yellow);
    EXPECT_NE(cell(2, u"Duration"_s).Style.Background, Colors::Yellow);
    // 95.4 seconds is one minute and 35.4 seconds, and the text shows whole seconds.
    EXPECT_EQ(cell(0, u"Duration"_s).Text, u"1:35"_s);
    // A duration of 0 gives an empty cell rather than 0:00.
    EXPECT_EQ(cell(1, u"Duration"_s).Text, QString());
    // 125000 milliseconds is 125 seconds, or two minutes and five seconds.
    EXPECT_EQ(cell(0, u"GreenTime"_s).Text, u"2:05"_s);
    EXPECT_EQ(w->windowTitle(), u"Flag Times"_s);
}

TEST_F(FlagTimesWindow, ResetColumnsHidesTheKeysAndSavesAtOnce)
{
    addRow(u"G"_s, 30, 1000);
    w->show();
    const QString file = QDir(DataFolder()).filePath(u"FlagTimes.dbg"_s);
    // Removed first, so that finding the file later shows that the reset command wrote it.
    QFile::remove(file);
    w->item(u"mnuResetColumns"_s)->trigger();
    EXPECT_TRUE(w->grid()->isColumnHidden(column(u"IDX"_s)));
    EXPECT_TRUE(w->grid()->isColumnHidden(column(u"SessionCode"_s)));
    EXPECT_FALSE(w->grid()->isColumnHidden(column(u"Comment"_s)));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(IniFile(settings()).sectionExists(u"frmFlagTimes"_s));
}

TEST_F(FlagTimesWindow, RightPressOnIndicatorLeavesHideColumnDisabled)
{
    addRow(u"G"_s, 30, 1000);
    w->resize(900, 300);
    w->show();
    QAction *hide = w->item(u"mnuHideColumn"_s);
    EXPECT_FALSE(hide->isEnabled());
    // Three pixels inside the left edge of the Leader column, at the top of the grid's viewport.
    const int leader = w->grid()->columnViewportPosition(column(u"Leader"_s)) + 3;
    QTest::mousePress(w->grid()->viewport(), Qt::RightButton, {}, QPoint(leader, 3));
    // The item has to be enabled at this point, or finding it disabled after the next press would
    // prove nothing.
    ASSERT_TRUE(hide->isEnabled());
    // The indicator is the vertical header, which has its own viewport, so a press there names no
    // column.
    QWidget *indicator = w->grid()->verticalHeader()->viewport();
    QTest::mousePress(indicator, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_FALSE(hide->isEnabled());
    const int x = w->grid()->columnViewportPosition(column(u"Leader"_s)) + 3;
    // A second press on the column shows that the indicator did not switch the item off for good.
    QTest::mousePress(w->grid()->viewport(), Qt::RightButton, {}, QPoint(x, 3));
    EXPECT_TRUE(hide->isEnabled());
}

TEST_F(FlagTimesWindow, DockedStateRoundTripsThroughTheSection)
{
    struct Case
    {
        DockSite site;
        QString name;
    };
    // For each site the window is docked, saved, floated and sent through FormCreate, which has to
    // put it back from the settings. The site is stored under its name.
    for (const Case &c : {Case {DockSite::pgPageControl, u"pgPageControl"_s},
             Case {DockSite::pgMain, u"pgMain"_s}, Case {DockSite::pgMaster, u"pgMaster"_s}}) {
        m_window->docking().dock(w, c.site);
        w->show();
        // With an empty name and no ini file the layout goes to the program settings file, which
        // is opened afterwards to read what was written.
        w->SaveLayout(QString(), nullptr);
        const IniFile ini(settings());
        EXPECT_TRUE(ini.readBool(u"frmFlagTimes"_s, u"Docked"_s, false));
        EXPECT_EQ(ini.readString(u"frmFlagTimes"_s, u"DockSite"_s, {}), c.name);
        // Floated first, so the site found afterwards comes from the saved section and not from
        // the window's present state.
        w->UnDock();
        w->FormCreate();
        EXPECT_EQ(m_window->docking().siteOf(w), c.site) << c.name.toStdString();
        // Close while docked leaves the window in its tab.
        w->item(u"mnuClose"_s)->trigger();
        EXPECT_TRUE(w->docked());
        EXPECT_FALSE(w->isHidden());
    }

    // "Docked" false floats a docked window at its last floating rectangle, shown only with
    // "Visible" true.
    w->UnDock();
    w->setGeometry(100, 120, 500, 300);
    // Read back rather than built from the numbers above, since the window system may adjust the
    // requested rectangle.
    const QRect floating = w->geometry();
    m_window->docking().dock(w, DockSite::pgMaster);
    for (const bool visible : {false, true}) {
        IniFile ini(settings());
        ini.writeBool(u"frmFlagTimes"_s, u"Docked"_s, false);
        ini.writeBool(u"frmFlagTimes"_s, u"Visible"_s, visible);
        // LoadLayout reads the file and not this object, so the changes have to be written out
        // first.
        ini.updateFile();
        // The first round finds the window docked already; the second needs this, because the load
        // before it floated the window.
        m_window->docking().dock(w, DockSite::pgMaster);
        w->LoadLayout(QString(), nullptr);
        EXPECT_FALSE(w->docked());
        EXPECT_EQ(w->WindowPosition, floating);
        EXPECT_EQ(w->isVisible(), visible);
    }
}

TEST_F(FlagTimesWindow, LoadKeepsTheWindowOnTheDesktop)
{
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    IniFile ini(settings());
    ini.writeBool(u"frmFlagTimes"_s, u"Docked"_s, false);
    ini.writeInteger(u"frmFlagTimes"_s, u"Left"_s, 5000);
    ini.writeInteger(u"frmFlagTimes"_s, u"Width"_s, 400);
    ini.updateFile();
    w->LoadLayout(QString(), nullptr);
    // A left edge of 5000 with a width of 400 lies beyond the right side of a usual screen, so the
    // load has to move the window back. Both sides use QRect's inclusive right edge, so the frame
    // ends exactly on the last usable pixel.
    EXPECT_EQ(w->frameGeometry().right(), desktop.right());
}

TEST_F(FlagTimesWindow, PrintsTitleGridAndFooterToPdf)
{
    {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        m_window->session().model().LiveSessionInfo.EventName = u"Spring 500"_s;
        m_window->session().model().LiveSessionInfo.Title2 = u"Lakeside"_s;
    }
    addRow(u"G"_s, 30, 1000);
    w->show();
    QPdfWriter pdf(m_dir.filePath(u"flags.pdf"_s));
    QPainter painter(&pdf);
    PrintCanvas canvas(pdf, painter);
    // Recording must be on before printing, as the checks go by the recorded items and not by the
    // PDF's content. The fixed time passed to printPages makes the heading predictable.
    canvas.setRecording(true);
    w->work()->printPages(canvas, 0, QDateTime(QDate(2026, 5, 3), QTime(14, 5, 9)));
    painter.end();
    QStringList cells;
    std::vector<PrintCanvas::Item> notices;
    bool titled = false;
    for (const PrintCanvas::Item &item : canvas.items()) {
        // Items without the title mark are grid cells. Among the others, one is the heading, and
        // the text "Timing", which SetUp gave to the environment, marks the header and the footer.
        if (!item.title)
            cells.append(item.text);
        else if (item.text == u"Flag Times Spring 500-Lakeside (Printed at:2026-05-03 14:05:09)"_s)
            titled = true;
        else if (item.text == u"Timing"_s)
            notices.push_back(item);
    }
    EXPECT_TRUE(titled);
    EXPECT_TRUE(cells.contains(u"TrackStatus"_s));
    EXPECT_TRUE(cells.contains(u"G"_s));
    ASSERT_EQ(notices.size(), 2u) << "header and footer";
    // The items are in the order they were printed, so the first notice is the header and the last
    // one the footer.
    const PrintCanvas::Item &footer = notices.back();
    EXPECT_EQ(footer.box.left(), notices.front().box.left()) << "at the left margin";
    // The footer has to start in the lowest tenth of the page.
    EXPECT_GT(footer.box.top(), pdf.height() * 9 / 10) << "at the bottom of the page";
}

TEST_F(FlagTimesWindow, TemplateLoadShowsItAndSaveWritesIt)
{
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmFlagTimes"_s, u"Visible"_s, true);
        ini.writeBool(u"frmFlagTimes"_s, u"Docked"_s, false);
        ini.writeInteger(u"frmFlagTimes"_s, u"Left"_s, 30);
        ini.writeInteger(u"frmFlagTimes"_s, u"Top"_s, 40);
        ini.updateFile();
    }
    // Stands in for the file dialog and is cleared right after the command, so a later prompt does
    // not get this path.
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());

    const QString saved = m_dir.filePath(u"saved.ini"_s);
    SetSaveFileHandler([saved](const SaveFilePrompt &) { return saved; });
    m_window->menus().item(u"mnuSaveTemplate"_s)->trigger();
    SetSaveFileHandler({});
    EXPECT_TRUE(IniFile(saved).readBool(u"frmFlagTimes"_s, u"Visible"_s, false));
}

TEST_F(FlagTimesWindow, DemoRaceFedLiveFillsTheGrid)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    w->resize(1100, 360);
    w->show();
    // Resetting the columns gives the saved picture the default layout.
    w->item(u"mnuResetColumns"_s)->trigger();
    ASSERT_GT(w->work()->model()->rowCount(), 0);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"flagtimes.png"_s));
}

// Left open from the first flag on, the window follows the race at the display refresh, without
// F5, and each period shows the time of day it began.
TEST_F(FlagTimesWindow, FollowsTheDemoRaceWithEachFlagsTimeOfDay)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    const auto periods = [this] {
        const QMutexLocker lock(&m_window->session().input().InputLock);
        return m_window->session().model().FlagPeriods.length();
    };
    // Feeding stops at the first flag period, so the window opens with a single row and the others
    // have to arrive through the refresh.
    ASSERT_TRUE(feed.feedUntil([&] { return periods() == 1; }));
    w->resize(1100, 360);
    w->show();
    m_window->displayRefresh()->UpdateDisplays();
    ASSERT_EQ(w->work()->model()->rowCount(), 1);
    while (!feed.atEnd()) {
        // The feed goes on in small steps with a refresh after each, so rows are added to an open
        // grid several times instead of being read in one go at the end.
        feed.feed(40);
        m_window->displayRefresh()->UpdateDisplays();
    }
    ASSERT_EQ(w->work()->model()->rowCount(), 4) << "the yellow, the green and the chequered";
    // The two time columns have to agree: the race starts at 13:00:00, so the yellow at 13:06:19
    // has 6:19 elapsed and the chequered flag at 13:15:58 has 15:58.
    const struct
    {
        const char16_t *status, *tod, *elapsed;
    } expected[] = {{u"G", u"13:00:00", u""}, {u"Y", u"13:06:19", u"6:19"},
        {u"G", u"13:10:12", u"10:12"}, {u"K", u"13:15:58", u"15:58"}};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row, u"TrackStatus"_s).Text, QString::fromUtf16(expected[row].status));
        // Only the end of the text is compared, which leaves room for something in front of the
        // time.
        EXPECT_TRUE(cell(row, u"TOD"_s).Text.endsWith(QString::fromUtf16(expected[row].tod)))
            << row << ": " << cell(row, u"TOD"_s).Text.toStdString();
        // An elapsed time of 0 (the start) draws as an empty cell.
        EXPECT_EQ(cell(row, u"ElapsedTime"_s).Text, QString::fromUtf16(expected[row].elapsed))
            << row;
    }
}

} // namespace
} // namespace vantrel
