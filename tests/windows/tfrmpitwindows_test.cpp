// The pit windows: start-up registration, controls and options, the timer and the display
// refresh's step, and the demo race fed live.

#include "windows/tfrmpitwindows.h"

#include "analysis/pitstops/pitwindows.h"
#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "feed/displayrefresh.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/pitwindowspicture.h"

#include "../shell/offlinewindow.h"
#include "bridgeserver.h"
#include "mainwindowtest.h"
#include "racegenerator.h"
#include "support/demofeed.h"
#include "support/eventwait.h"
#include "support/lookimage.h"
#include "support/loopbackbridge.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class PitWindowsWindow : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([this](const Question &q) {
            questions.append(q.text);
            return answer;
        });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        start(false);
    }

    // The program's start-up; with templates the main window loads its display template as it
    // shows, as the program does.
    void start(bool templates)
    {
        MainWindowHooks hooks;
        hooks.refreshPitStops = &RefreshPitWindows;
        if (templates)
            AttachDisplayTemplates(hooks);
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // A stand-in setup window with the capacity box and the page the double click shows.
        registry.registerWindow(u"TfrmSetup"_s, [](QWidget *main) {
            auto *setup = new QWidget(main, Qt::Window);
            setup->setObjectName(u"frmSetup"_s);
            auto *pages = new QTabWidget(setup);
            pages->setObjectName(u"pgMain"_s);
            pages->addTab(new QWidget, u"General"_s);
            auto *pitStops = new QWidget;
            pitStops->setObjectName(u"tabPitStops"_s);
            (new QLineEdit(pitStops))->setObjectName(u"edtCapacity"_s);
            pages->addTab(pitStops, u"Pit Stops"_s);
            return setup;
        });
        AttachPitWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = qobject_cast<TfrmPitWindows *>(m_window->startupWindow(u"frmPitWindows"_s));
        ASSERT_NE(w, nullptr);
    }

    // The window floating on its own, large enough to show the field.
    void floatLarge()
    {
        w->UnDock();
        w->resize(1100, 640);
        w->show();
    }

    int rowsWithText(int column) const
    {
        int rows = 0;
        for (int r = 0; r < w->gridModel()->rowCount(); ++r)
            rows += w->gridModel()->index(r, column).data().toString().isEmpty() ? 0 : 1;
        return rows;
    }

    // A live car of a 1.5-mile race on lap 40, green, at 3 mpg green and 6 mpg yellow (0.5 and
    // 0.25 gallons a lap), that refuelled on the given laps; the view is the live field.
    TCompetitorInfo &addCar(const QString &number, const std::vector<int32_t> &refuels)
    {
        const QMutexLocker guard(&this->lock());
        SessionModel &m = model();
        TSessionInfo &s = m.LiveSessionInfo;
        s.RunType = u"R"_s;
        s.TrackStatus = u"G"_s;
        s.TrackLength = 1.5;
        s.RaceLaps = 100;
        s.TimeUnit = 1;
        s.Decimals = 3;
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = u"Driver"_s;
        car.Status = u"Active"_s;
        car.Laps = 40;
        car.CurrentLap = 41;
        car.FuelGreen = 3;
        car.FuelYellow = 6;
        car.FuelCapacity = 18.5;
        car.LapList.setLength(41);
        double used = 0;
        for (int32_t lap = 0; lap <= 40; ++lap) {
            car.LapList[lap].TrackStatus = u"G"_s;
            const bool refuel = std::find(refuels.begin(), refuels.end(), lap) != refuels.end();
            used = refuel ? 0 : used + (lap == 0 ? 0.0 : 0.5);
            car.LapList[lap].FuelUsed = used;
            if (refuel) {
                TSectionTimes stop;
                stop.Lap = lap;
                stop.SectionTime = 30000;
                stop.ElapsedTime = 100000 * lap;
                car.PitLanePassages.append(stop);
                car.LastPitLap = lap;
            }
        }
        const int64_t index = m.LiveCompetitors.append(car);
        m.LiveCompetitors[index].Rank = int32_t(index + 1);
        if (m.OverallScoreboard.isEmpty())
            m.OverallScoreboard.setLength(1);
        m.OverallScoreboard.append(TScoreboard {int32_t(index), 0});
        m.ViewCompetitors = m.LiveCompetitors;
        m.ViewScoreboard = m.OverallScoreboard;
        m.ViewSessionInfo = s;
        return m.LiveCompetitors[index];
    }

    double fuel(int64_t car, int32_t lap)
    {
        const QMutexLocker guard(&this->lock());
        return model().LiveCompetitors[car].LapList[lap].FuelUsed;
    }

    // A left click released on a cell of the grid (grid rows: 0 is the title row).
    void click(int row, int column)
    {
        QTableView *grid = w->table();
        const QRect cell = grid->visualRect(w->gridModel()->index(row - 1, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    TfrmPitWindows *w = nullptr;
    QStringList questions;
    QuestionAnswer answer = QuestionAnswer::Yes;
    QStringList prompts;
    QStringList answers;
};

TEST_F(PitWindowsWindow, StartsDockedInTheMainPagesWithItsControlsAndOptions)
{
    EXPECT_TRUE(w->docked());
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMain);
    EXPECT_EQ(w->windowTitle(), u"Pit Windows"_s);
    EXPECT_EQ(w->table()->objectName(), u"sgdPitStops"_s);
    EXPECT_NE(w->findChild<QSplitter *>(u"splPitStops"_s), nullptr);
    EXPECT_EQ(w->picture()->objectName(), u"imgPitWindows"_s);
    EXPECT_EQ(w->displayTimer()->objectName(), u"tmrDisplay"_s);
    EXPECT_EQ(w->displayTimer()->interval(), 500);
    EXPECT_TRUE(w->displayTimer()->isActive());
    EXPECT_EQ(w->popupMenu()->objectName(), u"ppmPitStops"_s);

    const std::pair<const char16_t *, bool> checks[]
        = {{u"mnuDrawAllPitStops", true}, {u"mnuDrawTireType", true}, {u"mnuDrawPitLap", false},
            {u"mnuIncludeStintlength", true}, {u"mnuShowAllPitWindows", true},
            {u"mnuUseIndividualMaxLaps", true}, {u"mnuShadeRows", true}, {u"mnuFullName", true},
            {u"mnuCarColorRows", false}, {u"mnuZoomInPitWindows", false}};
    for (const auto &[name, on] : checks) {
        const QAction *action = w->item(QString::fromUtf16(name));
        ASSERT_NE(action, nullptr) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(action->isChecked(), on) << QString::fromUtf16(name).toStdString();
    }
    const QAction *driver = w->item(u"mnuDrawDriver"_s);
    EXPECT_FALSE(driver->isVisible());
    EXPECT_FALSE(driver->isChecked());
    EXPECT_FALSE(driver->isEnabled());
    // The frame's own commands gave way.
    EXPECT_EQ(w->item(u"mnuPrint"_s), nullptr);
}

TEST_F(PitWindowsWindow, DisplayStepRefreshesOnlyWhileTheTimerIsOff)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    feed.feed(feed.lineCount() / 2);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_EQ(w->gridModel()->rowCount(), 0) << "the window's own timer refreshes it";

    w->displayTimer()->stop();
    w->displayTimer()->setInterval(0);
    m_window->displayRefresh()->UpdateDisplays();
    EXPECT_GT(rowsWithText(1), 6);
    EXPECT_TRUE(w->lastPicture().Axis.Race || !w->lastPicture().Items.empty());
}

TEST_F(PitWindowsWindow, ShowAllCarsCutsTheTableUntilTheNextRefresh)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    floatLarge();
    feed.feed(feed.lineCount() / 2);
    w->UpdateDisplay();
    ASSERT_GT(w->gridModel()->rowCount(), 2);
    w->item(u"mnuShowAllPitWindows"_s)->trigger();
    EXPECT_EQ(w->gridModel()->rowCount(), 1);
    // Unchecked with no team car and nobody selected: a refresh shows no car and checks it
    // again, so the next one shows them all.
    w->UpdateDisplay();
    EXPECT_TRUE(w->item(u"mnuShowAllPitWindows"_s)->isChecked());
    w->UpdateDisplay();
    EXPECT_GT(w->gridModel()->rowCount(), 2);
}

TEST_F(PitWindowsWindow, DemoRaceFedLiveFillsTableAndPicture)
{
    // The demo race is shorter than one of the program's tanks: a tank of 1.6 gallons makes its
    // cars stop before the flag, so they have windows.
    {
        IniFile economy(QDir(DataFolder()).filePath(u"FuelEconomy.ini"_s));
        economy.writeFloat(u"FuelEconomy"_s, u"Capacity"_s, 1.6);
        ASSERT_TRUE(economy.updateFile());
    }
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    QAbstractItemModelTester tester(
        w->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    floatLarge();
    feed.feed(feed.lineCount() * 3 / 4);
    // The timer's tick, as the running program takes it.
    QTRY_VERIFY_WITH_TIMEOUT(rowsWithText(1) > 6, 3000);
    EXPECT_GT(rowsWithText(4), 6) << "the race cars show their fuel";
    EXPECT_GT(rowsWithText(5), 3) << "and their next stop";
    bool stops = false;
    for (int r = 0; r < w->gridModel()->rowCount(); ++r)
        stops = stops || !w->gridModel()->index(r, 6).data().toString().isEmpty();
    EXPECT_TRUE(stops) << "cars that stopped show their stops";
    int windows = 0;
    for (const PitWindowItem &it : w->lastPicture().Items)
        windows += it.Kind == PitItemKind::WindowBar ? 1 : 0;
    EXPECT_GT(windows, 0);
    // Every text whole, with the cell's margins.
    const QFontMetrics metrics(w->table()->font());
    for (int r = 0; r < w->gridModel()->rowCount(); ++r) {
        for (int c = 0; c < w->gridModel()->columnCount(); ++c) {
            const QString shown = w->gridModel()->index(r, c).data().toString();
            EXPECT_GE(w->table()->columnWidth(c), metrics.horizontalAdvance(shown) + 9)
                << shown.toStdString();
        }
    }
    const QImage shot = w->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"pitwindows-demo.png"_s));
}

// As the program starts it, docked in the main window's pages: the page shows the table from the
// first ticks of the race, without the menu's Pit Windows.
TEST_F(PitWindowsWindow, DockedAtStartFillsItsPageAsTheRaceRuns)
{
    m_window->close();
    m_window.reset();
    start(true);
    ASSERT_TRUE(w->docked());
    QTabWidget *pages = m_window->ui().pgMain;
    pages->setCurrentIndex(pages->indexOf(w->parentWidget()));
    ASSERT_EQ(pages->currentWidget(), w->parentWidget());
    EXPECT_TRUE(w->isVisible());
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feed(feed.lineCount() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(rowsWithText(1) > 6, 3000);
}

// A generated oval race of 70 laps with at least two stops per car, fed live: each stop
// refuels, so with a tank of 40 gallons (52 laps at the default economy) no car's fuel runs out,
// while 70 laps without a refuelling would use 54 gallons.
TEST_F(PitWindowsWindow, StopsInAGeneratedRaceRefuelTheCars)
{
    {
        IniFile economy(QDir(DataFolder()).filePath(u"FuelEconomy.ini"_s));
        economy.writeFloat(u"FuelEconomy"_s, u"Capacity"_s, 40);
        ASSERT_TRUE(economy.updateFile());
    }
    SimOptions options;
    options.seed = 500;
    options.cars = 8;
    options.laps = 70;
    options.track = SimOptions::Track::Oval;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = test::WriteSimRace(options, out.path());
    ASSERT_FALSE(log.isEmpty());
    test::DemoFeed feed(m_window->session(), log);
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    // The window follows the race as the display timer refreshes it; the fuel of every car's
    // current lap is at most a green lap's fuel for each lap since its last stop.
    while (!feed.atEnd()) {
        feed.feed(500);
        w->UpdatePitStops();
        const QMutexLocker guard(&this->lock());
        const TSessionInfo &s = model().LiveSessionInfo;
        for (const TCompetitorInfo &car : model().LiveCompetitors) {
            if (car.Laps < 1 || car.Laps >= car.LapList.length() || !(car.FuelGreen > 0))
                continue;
            const double paceFuel = s.PaceLaps * s.TrackLength / car.FuelYellow;
            const double most = (car.Laps - car.LastPitLap) * s.TrackLength / car.FuelGreen
                + (car.LastPitLap == 0 ? paceFuel : 0.0);
            EXPECT_LE(car.LapList[car.Laps].FuelUsed, most + 1e-6)
                << "car " << car.Number.toStdString() << " on lap " << car.Laps
                << ", last stop on lap " << car.LastPitLap;
        }
    }
    ASSERT_GT(rowsWithText(4), 6);
    for (int r = 0; r < w->gridModel()->rowCount(); ++r) {
        const QString car = w->gridModel()->index(r, 1).data().toString();
        const QString fuel = w->gridModel()->index(r, 4).data().toString();
        if (fuel.isEmpty())
            continue;
        bool ok = false;
        const double left = fuel.section(u' ', 0, 0).toDouble(&ok);
        ASSERT_TRUE(ok) << fuel.toStdString();
        EXPECT_GT(left, 0) << "car " << car.toStdString() << " shows " << fuel.toStdString();
    }
    const QMutexLocker guard(&this->lock());
    int stopped = 0;
    for (const TCompetitorInfo &car : model().LiveCompetitors) {
        if (car.LastPitLap <= 0 || car.LastPitLap >= car.LapList.length())
            continue;
        ++stopped;
        EXPECT_EQ(car.LapList[car.LastPitLap].FuelUsed, 0.0)
            << "car " << car.Number.toStdString() << " stopped on lap " << car.LastPitLap;
    }
    EXPECT_GT(stopped, 6);
}

// The demo race through the bridge, as a user runs the program against it: the page shows each
// car's total pit time and its stop as the same race through the feed gives them, and follows
// the race to its end.
TEST_F(PitWindowsWindow, TheBridgeSessionShowsTheFeedsStops)
{
    const GeneratedSession race = GenerateSession(SimOptions::demoRace());
    BridgeServer server {race.bridge, 250};
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    TavrinModule module {
        m_window->session(), {file(u"Bridge"_s), file(u"BridgeDefault"_s), file(u"Logs"_s)}};
    module.start([](const QString &, const QString &) {});
    test::ConnectToLoopbackBridge(module, QString::number(server.serverPort()), true);
    floatLarge();
    ASSERT_TRUE(test::waitFor([&] { return server.playMs() > race.endMs + 1000; }, vantrel::test::EventDeadlineMs));
    int64_t laps = 0;
    for (const SimCar &car : race.cars)
        laps += car.laps;
    const auto lapsInModel = [&] {
        const QMutexLocker guard(&this->lock());
        int64_t count = 0;
        for (const TCompetitorInfo &car : model().LiveCompetitors)
            count += car.Laps;
        return count;
    };
    ASSERT_TRUE(test::waitFor([&] { return lapsInModel() == laps; }, vantrel::test::EventDeadlineMs)) << lapsInModel();
    ASSERT_TRUE(
        test::waitFor([&] { return !m_window->session().processor().inputBusy().isSet(); }));
    module.client().setHooks({});
    module.worker().stop();
    m_window->displayRefresh()->UpdateDisplays();
    w->UpdatePitStops();

    // The feed's page of the same race, from the same refresh.
    QTemporaryDir feedDir;
    HeadlessSessionEvents events;
    LiveSession feed {{u"Feed"_s, u"0.1"_s, u"feed"_s}, events, events};
    feed.setFolders(LiveSessionFolders::allIn(feedDir.path()));
    const QDateTime start(QDate(2026, 5, 17), QTime(13, 0), QTimeZone::utc());
    feed.setClock([start] { return start; });
    feed.startProgramDatabase(feedDir.path(), false, start);
    feed.input().append(race.feed);
    feed.decodeBuffered();
    PitWindowsTable feedTable;
    {
        const QMutexLocker feedLock(&feed.input().InputLock);
        SessionModel &m = feed.model();
        m.ViewCompetitors = m.LiveCompetitors;
        m.ViewScoreboard = m.OverallScoreboard;
        m.ViewSessionInfo = m.LiveSessionInfo;
        ASSERT_GT(m.ViewSessionInfo.TrackLength, 0);
        UpdatePitStops(m, feedTable, {}, {}, {});
    }
    // Each car's number, total pit time in seconds and its stop ("lap(laps of the stint)").
    const auto stops = [](const auto &text, int rows) {
        QStringList shown;
        for (int r = 0; r < rows; ++r) {
            shown << text(r, 1) + u' ' + QString::number(text(r, 3).toDouble(), 'f', 2) + u' '
                    + text(r, 6);
        }
        return shown;
    };
    const QAbstractItemModel *grid = w->gridModel();
    const QStringList bridgeStops = stops(
        [&](int r, int c) { return grid->index(r, c).data().toString(); }, grid->rowCount());
    const QStringList feedStops = stops(
        [&](int r, int c) { return feedTable.Cells.at(r, c).Text; }, feedTable.Cells.rowCount());
    EXPECT_EQ(bridgeStops.join(u'\n').toStdString(), feedStops.join(u'\n').toStdString());
    EXPECT_EQ(bridgeStops.size(), qsizetype(race.cars.size()));
    // The picture's position markers stand at each car's last lap, not where the page stopped.
    int32_t furthest = 0;
    for (const PitWindowItem &it : w->lastPicture().Items) {
        if (it.Kind == PitItemKind::PositionMarker)
            furthest = std::max(furthest, it.CurrentLap);
    }
    EXPECT_EQ(furthest, 11);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"pitwindows-bridge.png"_s));
    module.stop();
}

// The simulator's cars stop before the program's default tank (18.5 gallons: 24 laps of the
// 2.5-mile oval at 3.25 miles per gallon) runs dry, as a real race's do: at the finish of a
// generated 70-lap oval race every car shows fuel left.
TEST_F(PitWindowsWindow, GeneratedRaceStopsWithinTheDefaultTank)
{
    SimOptions options;
    options.seed = 500;
    options.cars = 8;
    options.laps = 70;
    options.track = SimOptions::Track::Oval;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = test::WriteSimRace(options, out.path());
    ASSERT_FALSE(log.isEmpty());
    test::DemoFeed feed(m_window->session(), log);
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    while (!feed.atEnd()) {
        feed.feed(2000);
        w->UpdatePitStops();
    }
    ASSERT_GT(rowsWithText(4), 6);
    for (int r = 0; r < w->gridModel()->rowCount(); ++r) {
        const QString car = w->gridModel()->index(r, 1).data().toString();
        const QString fuel = w->gridModel()->index(r, 4).data().toString();
        if (fuel.isEmpty())
            continue;
        bool ok = false;
        const double left = fuel.section(u' ', 0, 0).toDouble(&ok);
        ASSERT_TRUE(ok) << fuel.toStdString();
        EXPECT_GE(left, 0) << "car " << car.toStdString() << " shows " << fuel.toStdString();
    }
}

// New Session empties the table: no row of a car of the session before stays.
TEST_F(PitWindowsWindow, NewSessionLeavesNoCarOfTheSessionBefore)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    feed.feed(feed.lineCount() * 3 / 4);
    w->UpdatePitStops();
    ASSERT_GT(rowsWithText(1), 6);
    m_window->menus().item(u"mnuNew"_s)->trigger();
    {
        const QMutexLocker guard(&this->lock());
        ASSERT_TRUE(model().LiveCompetitors.isEmpty());
    }
    w->UpdatePitStops();
    EXPECT_EQ(rowsWithText(1), 0);
    EXPECT_EQ(rowsWithText(2), 0);
    EXPECT_TRUE(w->lastPicture().Items.empty());
}

TEST_F(PitWindowsWindow, MenuInItsOrder)
{
    QStringList names;
    for (const QAction *action : w->popupMenu()->actions())
        names.append(action->objectName());
    EXPECT_EQ(names,
        (QStringList {u"mnuDrawAllPitStops"_s, u"mnuDrawTireType"_s, u"mnuDrawDriver"_s,
            u"mnuDrawPitLap"_s, u"mnuIncludeStintlength"_s, u"mnuShowAllPitWindows"_s,
            u"mnuUseIndividualMaxLaps"_s, u"mnuShadeRows"_s, u"mnuFullName"_s, u"mnuCarColorRows"_s,
            u"mnuZoomInPitWindows"_s, u"N1"_s, u"mnuSetFont"_s, u"mnuCopyCharttoClipboard"_s,
            u"mnuCopyTabletoClipboard"_s, u"N16"_s, u"mnuDeletePitStop"_s,
            u"mnuDeleteLastPitStops"_s, u"mnuSetMinimumPitStopTime"_s, u"mnuRecalculate"_s}));
    EXPECT_EQ(w->item(u"mnuCopyTabletoClipboard"_s)->shortcut(), QKeySequence(u"Ctrl+C"_s));
}

TEST_F(PitWindowsWindow, TemplatesDockAndSwitchTheDriverMode)
{
    // A template that checks Draw Driver switches the mode on; the item stays hidden.
    w->item(u"mnuDrawDriver"_s)->setChecked(true);
    {
        IniFile ini(file(u"driver.ini"_s));
        w->SaveLayout(QString(), &ini);
        ini.updateFile();
    }
    w->item(u"mnuDrawDriver"_s)->setChecked(false);
    w->LoadLayout(file(u"driver.ini"_s), nullptr);
    EXPECT_TRUE(w->item(u"mnuDrawDriver"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuDrawDriver"_s)->isVisible());

    // A template without "DockSite" docks it into the master pages.
    {
        IniFile ini(file(u"nosite.ini"_s));
        ini.writeBool(u"frmPitWindows"_s, u"Docked"_s, true);
        ini.updateFile();
    }
    w->LoadLayout(file(u"nosite.ini"_s), nullptr);
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMaster);

    // The end of a docking operation saves the section.
    w->UnDock();
    const IniFile saved(m_window->ProgramSettingsFileName());
    EXPECT_FALSE(saved.readBool(u"frmPitWindows"_s, u"Docked"_s, true));
    w->LoadLayout(m_window->ProgramSettingsFileName(), nullptr);
    EXPECT_FALSE(w->docked());
}

TEST_F(PitWindowsWindow, CopiesTheTableAsTextAndTheChartAsAnImage)
{
    addCar(u"7"_s, {20});
    floatLarge();
    w->UpdatePitStops();
    w->item(u"mnuCopyTabletoClipboard"_s)->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(u"Next(#Rq)"_s)) << copied.toStdString();
    EXPECT_TRUE(copied.contains(u"20(20)"_s)) << copied.toStdString();
    w->item(u"mnuCopyCharttoClipboard"_s)->trigger();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

// Docked by default among the main window's pages, where the main window binds Ctrl+C too: the
// key copies the table of the window with the focus, docked or floating.
TEST_F(PitWindowsWindow, CtrlCCopiesTheTableDockedAndFloating)
{
    addCar(u"7"_s, {20});
    const auto press = [this] {
        w->UpdatePitStops();
        QWidget *top = w->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([top] { return QApplication::activeWindow() == top; }));
        w->table()->setFocus();
        ASSERT_TRUE(w->table()->hasFocus());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(w->table(), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        EXPECT_TRUE(copied.contains(u"Next(#Rq)"_s)) << copied.toStdString();
        EXPECT_TRUE(copied.contains(u"20(20)"_s)) << copied.toStdString();
        test::SaveImageToLookAt(top->grab().toImage(),
            w->docked() ? u"pitwindows-docked-after-ctrl-c.png"_s
                        : u"pitwindows-floating-after-ctrl-c.png"_s);
    };
    ASSERT_TRUE(w->docked());
    // Its page in front, as the user sees it.
    auto *pages = m_window->findChild<QTabWidget *>(u"pgMain"_s);
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->widget(i)->isAncestorOf(w))
            pages->setCurrentIndex(i);
    }
    w->show();
    ASSERT_TRUE(w->isVisible()) << w->isHidden() << pages->isVisible() << m_window->isVisible();
    {
        SCOPED_TRACE("docked");
        press();
    }
    floatLarge();
    SCOPED_TRACE("floating");
    press();
}

TEST_F(PitWindowsWindow, DoubleClickPutsTheDefaultTankIntoTheSetupWindow)
{
    addCar(u"7"_s, {20});
    {
        const QMutexLocker guard(&this->lock());
        model().LiveSessionInfo.Metric = true;
    }
    m_window->settings().FuelCapacity = 18.5;
    floatLarge();
    w->UpdatePitStops();
    QTableView *grid = w->table();
    const QPoint at = grid->visualRect(w->gridModel()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QWidget *setup = m_window->startupWindow(u"frmSetup"_s);
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->findChild<QLineEdit *>(u"edtCapacity"_s)->text(), u"70.0"_s);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_EQ(setup->findChild<QTabWidget *>()->currentWidget()->objectName(), u"tabPitStops"_s);
}

TEST_F(PitWindowsWindow, DeletePitStopAsksForTheLastRefuellingStop)
{
    addCar(u"7"_s, {20, 30});
    {
        const QMutexLocker guard(&this->lock());
        model().LiveCompetitors[0].LapList[30].FuelUsed = 5; // lap 30 did not refuel
    }
    floatLarge();
    w->UpdatePitStops();
    w->ActiveRow = 1;
    w->ActiveCol = 3;
    answer = QuestionAnswer::No;
    w->item(u"mnuDeletePitStop"_s)->trigger();
    EXPECT_EQ(questions, QStringList {u"Delete Pit Stop for #7 Lap 20"_s});
    EXPECT_DOUBLE_EQ(fuel(0, 20), 0);
    answer = QuestionAnswer::Yes;
    w->item(u"mnuDeletePitStop"_s)->trigger();
    EXPECT_DOUBLE_EQ(fuel(0, 20), 10.0);
    const QMutexLocker guard(&this->lock());
    EXPECT_EQ(model().LiveCompetitors[0].PitLanePassages.length(), 2);
}

TEST_F(PitWindowsWindow, MinimumPitStopTimeWritesSettingAndModel)
{
    addCar(u"7"_s, {30});
    answers = {u"abc"_s};
    w->item(u"mnuSetMinimumPitStopTime"_s)->trigger();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(u"Minimum Pit Lane Time for Pit Stop|"_s));
    EXPECT_EQ(m_window->settings().MinimumTime, 0);
    EXPECT_DOUBLE_EQ(fuel(0, 30), 0);
    answers = {u"35"_s}; // the 30 s stop no longer refuels
    w->item(u"mnuSetMinimumPitStopTime"_s)->trigger();
    EXPECT_EQ(m_window->settings().MinimumTime, 35000);
    {
        const QMutexLocker guard(&this->lock());
        EXPECT_EQ(model().MinimumPitStopTime, 35000);
    }
    EXPECT_DOUBLE_EQ(fuel(0, 30), 15.0);
}

// A stop on a lap the car never ran cannot be read: the user is told which, and the recount
// goes on.
TEST_F(PitWindowsWindow, MinimumPitStopTimeReportsAStopItCannotRead)
{
    auto messages = std::make_shared<QStringList>(); // the handler outlives the test body
    SetUserMessageHandler([messages](UserMessageKind, const QString &text) { *messages << text; });
    addCar(u"7"_s, {10, 20});
    addCar(u"8"_s, {30});
    {
        const QMutexLocker guard(&this->lock());
        model().LiveCompetitors[0].PitLanePassages[1].Lap = 99;
    }
    answers = {u"35"_s};
    w->item(u"mnuSetMinimumPitStopTime"_s)->trigger();
    EXPECT_EQ(*messages, QStringList {u"Error setting Minimum Pit Lane time. 1/99"_s});
    // The next car's 30 s stop no longer refuels.
    EXPECT_DOUBLE_EQ(fuel(1, 30), 15.0);
}

TEST_F(PitWindowsWindow, FuelInCarTypedOnTheCarsRow)
{
    addCar(u"7"_s, {20});
    floatLarge();
    w->UpdatePitStops();
    answers = {u"10"_s};
    click(1, 1);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], u"Set Fuel In Car|#7-Driver (gallons)|8.50"_s);
    EXPECT_DOUBLE_EQ(fuel(0, 40), 8.5);
    {
        const QMutexLocker guard(&this->lock());
        model().LiveSessionInfo.Metric = true;
    }
    answers = {u"x"_s};
    click(1, 4);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1], u"Set Fuel In Car|#7-Driver (Litres)|37.85"_s);
    EXPECT_DOUBLE_EQ(fuel(0, 40), 8.5);
    // A click on another column only chooses the cell.
    click(1, 6);
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(w->ActiveCol, 6);
}

TEST_F(PitWindowsWindow, CorrectionOnTheDemoRaceShowsTheChangedFuel)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    floatLarge();
    feed.feed(feed.lineCount() * 3 / 4);
    w->UpdatePitStops();
    ASSERT_GT(rowsWithText(4), 0);
    // The leader's row: its fuel typed in as 2 gallons.
    const QString before = w->gridModel()->index(0, 4).data().toString();
    answers = {u"2"_s};
    click(1, 4);
    ASSERT_EQ(prompts.size(), 1);
    w->UpdatePitStops();
    const QString after = w->gridModel()->index(0, 4).data().toString();
    bool metric = false;
    {
        const QMutexLocker guard(&this->lock());
        metric = model().LiveSessionInfo.Metric;
    }
    // Litres are typed in litres.
    EXPECT_EQ(after, metric ? u"2.0 L"_s : u"2.0 g"_s) << before.toStdString();
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"pitwindows-corrected.png"_s));
}

TEST(PitWindowsPainting, NarrowPictureDrawsNothing)
{
    PitWindowsPicture picture;
    picture.Axis.Race = true;
    picture.Axis.RaceLaps = 200;
    PitWindowItem marker;
    marker.Kind = PitItemKind::PositionMarker;
    marker.CurrentLap = 10;
    marker.MarkerColor = Colors::Red;
    picture.Items.push_back(marker);
    const std::vector<QRect> rows {QRect(0, 20, 10, 16)};
    QImage image(10, 60, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage before = image;
    {
        QPainter painter(&image);
        PaintPitWindows(painter, image.size(), picture, PitPictureStyle {}, rows);
    }
    EXPECT_EQ(image, before);

    // Wide enough: the red marker shows in its row.
    QImage wide(300, 60, QImage::Format_RGB32);
    {
        QPainter painter(&wide);
        PaintPitWindows(painter, wide.size(), picture, PitPictureStyle {}, {QRect(0, 20, 300, 16)});
    }
    EXPECT_EQ(wide.pixelColor(10 * 280 / 200 + 5, 28), QColor(Qt::red));
}

} // namespace
