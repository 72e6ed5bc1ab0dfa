// The graphing windows on the program's own start-up: registration and menu, the pause and the
// reuse of plottables by position, Add Graph's slots, the settings save and Undock All, and the
// demo race fed live with every car selected.

#include "windows/tfrmgraphanalysis.h"

#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/templatewindows.h"
#include "shell/userquestion.h"
#include "shell/usermessage.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "graphplotprobe.h"
#include "graphwindowfixture.h"
#include "support/demofeed.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Adds a small made-up field to the shared fixture. The window draws one plottable for each
// selected car, so most tests change the selection and then count plottables to learn whether a
// redraw took place.
class GraphWindows : public test::GraphWindowTest
{
protected:
    // count cars of one lap each (car n: n seconds over a minute), the first select selected.
    void field(int count, int select)
    {
        // Held for the whole replacement, so code that takes the same lock does not meet a
        // half-built field.
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.RunType = u"P"_s;
        m.LiveCompetitors = {};
        for (int n = 1; n <= count; ++n) {
            TCompetitorInfo car;
            car.Number = QString::number(n);
            car.GraphColor = car.GraphShape = car.GraphSize = car.GraphWidth = -1;
            car.Laps = 2;
            // Laps 1 and 2 are stored at the index of their own number, which leaves default
            // entries at 0 and 3. Car 3, for example, has 63000 milliseconds for both laps, and a
            // drawn car has two points.
            car.LapList.setLength(4);
            for (int k = 1; k <= 2; ++k) {
                car.LapList[k].Lap = k;
                car.LapList[k].LapTime = 60000 + n * 1000;
            }
            // field(3, 2) selects cars 1 and 2 of three, and a select of 0 selects none.
            car.Selected = n <= select;
            m.LiveCompetitors.append(car);
        }
        // Both lists are replaced together; otherwise the view list would still hold the field of
        // an earlier call.
        m.ViewCompetitors = m.LiveCompetitors;
    }

    int plottables() { return graph->plottableCount(); }
};

TEST_F(GraphWindows, RegisteredAsTheStartupGraphWithItsMenu)
{
    // These checks look at the window just after start-up, before any command has run, so they fix
    // the defaults: lap times against laps, with the car list synchronized.
    RefreshTargets &targets = m_window->session().windowRefresh().targets();
    EXPECT_EQ(targets.frmGraphAnalysis, graph);
    EXPECT_EQ(graph->windowTitle(), u"Laptime Chart"_s); // the options applied at creation
    EXPECT_TRUE(item(graph, u"mnuLapTimeAnalysis"_s)->isChecked());
    EXPECT_TRUE(item(graph, u"mnuVsLap"_s)->isChecked());
    EXPECT_TRUE(item(graph, u"mnuSynchronizeCarList"_s)->isChecked());
    EXPECT_EQ(item(graph, u"mnuPause"_s)->shortcut(), QKeySequence(u"Esc"_s));
    EXPECT_FALSE(item(graph, u"mnuByDriver"_s)->isVisible());
    EXPECT_NE(graph->chart(), nullptr);
    EXPECT_FALSE(graph->currentLap());
    // The window starts without the current lap comparison, and one trigger of the item turns it
    // on.
    item(graph, u"mnuCompareCurrentLap"_s)->trigger();
    EXPECT_TRUE(graph->currentLap());
}

// The hidden "test" command: on an empty chart it draws the lap distances of the session
// database's telemetry table labelled by their times of day; pressed again it reads them again.
TEST_F(GraphWindows, HiddenTestItemDrawsTheTelemetryTableAndReadsItAgain)
{
    QAction *test = item(u"mnuTest"_s);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->text(), u"test"_s);
    // The item cannot be reached from the visible menu, so the test triggers the action itself.
    EXPECT_FALSE(test->isVisible());
    ASSERT_TRUE(graph->chartState().series.empty());

    QSqlDatabase db = m_window->session().database().connection();
    QSqlQuery query(db);
    // CREATE TABLE fails on a table that exists, so this also shows that a new session database
    // has no telemetry table.
    ASSERT_TRUE(query.exec(u"CREATE TABLE Telemetry (LapDistance REAL, TOD TEXT)"_s));
    // Reuses the one query for each row. An assertion in a lambda returns only from the lambda, so
    // a failed insert is reported but does not stop the test here.
    const auto add = [&query](double distance, const QString &tod) {
        query.prepare(u"INSERT INTO Telemetry (LapDistance, TOD) VALUES (?, ?)"_s);
        query.addBindValue(distance);
        query.addBindValue(tod);
        ASSERT_TRUE(query.exec());
    };
    add(120.5, u"13:00:01"_s);
    add(480.25, u"13:00:02"_s);
    test->trigger();
    ASSERT_EQ(graph->chartState().series.size(), 1u);
    const GraphSeries &series = graph->chartState().series.front();
    EXPECT_EQ(series.title, u"Telemetry Test"_s);
    ASSERT_EQ(series.points.size(), 2u);
    EXPECT_EQ(series.points[1].y, 480.25);
    EXPECT_EQ(series.points[1].label, u"13:00:02"_s);

    // The second run refills the series already there: the series count stays at 1 while its
    // points go from 2 to 3.
    add(900, u"13:00:03"_s);
    test->trigger();
    ASSERT_EQ(graph->chartState().series.size(), 1u);
    EXPECT_EQ(graph->chartState().series.front().points.size(), 3u);
}

TEST_F(GraphWindows, PauseHoldsLapRefreshesButNotOptionChanges)
{
    // Two cars are drawn before the pause. The third is selected while paused, so a count of 3
    // later on can only come from a redraw during the pause.
    field(3, 2);
    graph->show();
    graph->RefreshChart(true);
    ASSERT_EQ(plottables(), 2);
    item(graph, u"mnuPause"_s)->trigger();
    field(3, 3);
    // refresh() asks for a redraw and RefreshAnalysisWindows carries out what is waiting. Three
    // rounds show that the pause is not used up by the first one.
    for (int i = 0; i < 3; ++i) {
        graph->refresh();
        RefreshAnalysisWindows(*m_window);
    }
    EXPECT_EQ(graph->windowTitle(), u"Laptime Chart (PAUSED)"_s);
    EXPECT_EQ(plottables(), 2) << "the lap refreshes drew nothing";
    // Triggered rather than set with setChecked, so that the item's command runs as it does on a
    // click.
    item(graph, u"mnuYellowLaps"_s)->trigger();
    EXPECT_EQ(plottables(), 3) << "an option change draws while paused";
    EXPECT_EQ(graph->windowTitle(), u"Laptime Chart (PAUSED)"_s);

    // With the pause off again, the next lap refresh draws the field as it now stands, which is
    // one selected car.
    item(graph, u"mnuPause"_s)->trigger();
    field(3, 1);
    graph->refresh();
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(plottables(), 1);
}

TEST_F(GraphWindows, DockedOnAPageNotShownDoesNotRedraw)
{
    field(3, 3);
    m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
    graph->show();
    m_window->docking().dock(graph, DockSite::pgMaster);
    ASSERT_TRUE(graph->docked());
    QTabWidget *tabs = m_window->ui().pgMaster;
    // Once docked, the window sits inside a page, so the tab control knows the window's parent and
    // not the window itself.
    const int page = tabs->indexOf(graph->parentWidget());
    ASSERT_GE(page, 0);
    // Picks some other page: page 1 if the window is on page 0, otherwise page 0.
    tabs->setCurrentIndex(page == 0 ? 1 : 0);
    // setCurrentIndex ignores an index out of range, so this assertion catches a tab control that
    // has no second page.
    ASSERT_NE(tabs->currentIndex(), page);
    // Taken before the selection shrinks to one car. The direct RefreshChart, the refresh request
    // and the pending work all have to leave this count alone while the page is hidden.
    const int before = plottables();
    field(3, 1);
    graph->RefreshChart(true);
    graph->refresh();
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(plottables(), before);
    // Bringing the page to the front makes the same RefreshChart call draw again, so it was the
    // hidden page that held it back.
    tabs->setCurrentIndex(page);
    graph->RefreshChart(true);
    EXPECT_EQ(plottables(), 1);
}

TEST_F(GraphWindows, TenCarsThenThreeReuseThreePlottables)
{
    field(10, 10);
    graph->show();
    graph->RefreshChart(true);
    ASSERT_EQ(plottables(), 10);
    // The pointers are only compared, not followed, since the plottables past the third are gone
    // after the next refresh.
    std::vector<QCPAbstractPlottable *> before;
    for (int i = 0; i < 3; ++i)
        before.push_back(graph->plottable(i));
    field(10, 3);
    graph->RefreshChart(true);
    ASSERT_EQ(plottables(), 3);
    // The same address at the same position means that the first three objects were kept and given
    // new data.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(graph->plottable(i), before[size_t(i)]);
    EXPECT_EQ(graph->pointCount(0), 2);
    EXPECT_EQ(graph->plottableName(0), u"1"_s);

    // An empty selection removes the last plottables, and the title says why the chart is blank.
    field(10, 0);
    graph->RefreshChart(true);
    EXPECT_EQ(plottables(), 0);
    EXPECT_EQ(graph->chartTitle(), u"Lap Time Analysis - no cars selected."_s);
}

TEST_F(GraphWindows, CustomCarListAnswerAndItsFallBack)
{
    field(20, 1);
    graph->show();
    // The answer mixes a comma, a space and a double space; the list has to hold the three numbers
    // in the order typed, without empty entries.
    answers = {u"12, 15  3"_s};
    item(graph, u"mnuCustomCarList"_s)->trigger();
    EXPECT_EQ(graph->CarList, (QStringList {u"12"_s, u"15"_s, u"3"_s}));
    EXPECT_EQ(plottables(), 3);
    // An empty answer goes back to the cars selected in the field, here car 1 alone, and marks the
    // list as synchronized again.
    answers = {QString()};
    item(graph, u"mnuCustomCarList"_s)->trigger();
    EXPECT_EQ(graph->CarList, QStringList {u"1"_s});
    EXPECT_TRUE(item(graph, u"mnuSynchronizeCarList"_s)->isChecked());
}

TEST_F(GraphWindows, AddGraphReusesAHiddenSlotWithTheDefaultsOfItsMissingFile)
{
    auto *first = qobject_cast<TfrmGraphAnalysis *>(m_window->openCommands().AddGraph());
    auto *second = qobject_cast<TfrmGraphAnalysis *>(m_window->openCommands().AddGraph());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    // Tags count from 0 while the names count from 1, so the window with tag 0 is
    // frmGraphAnalysis_1.
    EXPECT_EQ(WindowTag(first), 0);
    EXPECT_EQ(WindowTag(second), 1);
    EXPECT_EQ(first->objectName(), u"frmGraphAnalysis_1"_s);
    // These values differ from the defaults, so the checks after reopening can tell whether the
    // slot was set back.
    first->GraphLineWidth = 4;
    first->GraphPointSize = 7;
    first->BaseLapColor = 255;
    first->CarList = {u"5"_s};
    item(first, u"mnuYellowLaps"_s)->setChecked(true);
    // Hiding the window frees its slot. The next AddGraph has to return the same object with the
    // same tag, and the list of graph windows stays at two.
    first->hide();
    EXPECT_EQ(m_window->openCommands().AddGraph(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(WindowTag(first), 0);
    EXPECT_EQ(first->GraphLineWidth, 1);
    EXPECT_EQ(first->GraphPointSize, 3);
    // 8421504 is 0x808080, a middle grey, in place of the 255 set above.
    EXPECT_EQ(first->BaseLapColor, 8421504);
    // This mark is as it was before the window was hidden, unlike the sizes and the colour.
    EXPECT_TRUE(item(first, u"mnuYellowLaps"_s)->isChecked());
    EXPECT_EQ(m_window->session().windowRefresh().targets().GraphWindows.size(), 2u);
}

TEST_F(GraphWindows, SettingsSaveAndUndockAllReachTheFurtherWindows)
{
    auto *first = qobject_cast<TfrmGraphAnalysis *>(m_window->openCommands().AddGraph());
    m_window->openCommands().AddGraph();
    first->MaxLapsToGraph = 12;
    m_window->saveProgramSettings();
    const IniFile ini(m_window->ProgramSettingsFileName());
    // The count covers the windows made by AddGraph. The primary window is not in it and has its
    // own section without a number.
    EXPECT_EQ(ini.readInteger(u"Application"_s, u"Graphs"_s, 0), 2);
    EXPECT_EQ(ini.readInteger(u"frmGraphAnalysis_1"_s, u"MaxLapsToGraph"_s, 0), 12);
    EXPECT_TRUE(ini.sectionExists(u"frmGraphAnalysis_2"_s));
    EXPECT_EQ(ini.readInteger(u"frmGraphAnalysis"_s, u"GraphPointSize"_s, 0), 3);

    // The chart's look: written under one name, and a damaged colour is not taken.
    const QString look = QDir(m_window->session().folders().dataFolder).filePath(u"PopUpGraph.tee"_s);
    ASSERT_TRUE(QFileInfo::exists(look));
    {
        // One bad value stands between good ones. The load has to refuse the negative background
        // and still take the text colour and the legend setting from the same file.
        IniFile damaged(look);
        damaged.writeInteger(u"Chart"_s, u"BackColor"_s, -5);
        damaged.writeInteger(u"Chart"_s, u"TextColor"_s, 255);
        damaged.writeBool(u"Chart"_s, u"Legend"_s, false);
        damaged.updateFile();
    }
    // The load followed by a save writes back what the window accepted, so the file then shows
    // which values got through.
    graph->LoadLayout(QString(), nullptr);
    graph->SaveLayout(QString(), nullptr);
    const IniFile saved(look);
    // The refused -5 is replaced by white when the window saves its look.
    EXPECT_EQ(saved.readInteger(u"Chart"_s, u"BackColor"_s, -1), 0xFFFFFF);
    EXPECT_EQ(saved.readInteger(u"Chart"_s, u"TextColor"_s, -1), 255);
    EXPECT_FALSE(saved.readBool(u"Chart"_s, u"Legend"_s, true));

    m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
    m_window->docking().dock(first, DockSite::pgMaster);
    ASSERT_TRUE(first->docked());
    // The command has to reach a window made by AddGraph and not just those present from start-up.
    m_window->menus().item(u"mnuUndockAll"_s)->trigger();
    EXPECT_FALSE(first->docked());
}

TEST_F(GraphWindows, MenuChecksRoundTripThroughTheSection)
{
    QAction *yellow = item(graph, u"mnuYellowLaps"_s);
    QAction *speed = item(graph, u"mnuGraphAsSpeed"_s);
    ASSERT_NE(yellow, nullptr);
    ASSERT_NE(speed, nullptr);
    // The marks are flipped from whatever they are, so the test does not depend on the defaults.
    const bool yellowBefore = yellow->isChecked();
    const bool speedBefore = speed->isChecked();
    yellow->trigger();
    speed->trigger();
    ASSERT_NE(yellow->isChecked(), yellowBefore);
    ASSERT_NE(speed->isChecked(), speedBefore);
    graph->SaveLayout(QString(), nullptr);

    // setChecked does not emit triggered, so putting the marks back runs no command. The flipped
    // state found after the load therefore comes from the saved section.
    yellow->setChecked(yellowBefore);
    speed->setChecked(speedBefore);
    graph->LoadLayout(QString(), nullptr);
    EXPECT_NE(yellow->isChecked(), yellowBefore);
    EXPECT_NE(speed->isChecked(), speedBefore);
}

// The telemetry channels have no drawing yet, but their marks are options like any other: each
// sits hidden under its submenu, a click goes through the options handler, and the mark survives
// the window's own save and load.
TEST_F(GraphWindows, TelemetryChannelsStayHiddenAndKeepTheirMarks)
{
    struct Channel
    {
        const char16_t *name;
        const char16_t *caption;
        const char16_t *parent;
    };
    // An empty parent marks the top entry, whose place in the menu is not checked. The other 17
    // rows have to be found in the submenu of the item they name.
    const Channel channels[] = {
        {u"mnuTelemetryChannels", u"Telemetry Channels", u""},
        {u"mnuSpeed", u"Speed", u"mnuTelemetryChannels"},
        {u"mnuRPM", u"RPM", u"mnuTelemetryChannels"},
        {u"mnuSteering", u"Steering", u"mnuTelemetryChannels"},
        {u"mnuThrottle", u"Throttle", u"mnuTelemetryChannels"},
        {u"mnuBrake", u"Brake", u"mnuTelemetryChannels"},
        {u"mnuGear", u"Gear", u"mnuTelemetryChannels"},
        {u"mnuFuelCount", u"Fuel Count", u"mnuTelemetryChannels"},
        {u"mnuTireTemperatures", u"Tire Temperatures", u"mnuTelemetryChannels"},
        {u"mnuFLT", u"FLT", u"mnuTireTemperatures"},
        {u"mnuFRT", u"FRT", u"mnuTireTemperatures"},
        {u"mnuRLT", u"RLT", u"mnuTireTemperatures"},
        {u"mnuRRT", u"RRT", u"mnuTireTemperatures"},
        {u"mnuTirePressures", u"Tire Pressures", u"mnuTelemetryChannels"},
        {u"mnuFLP", u"FLP", u"mnuTirePressures"},
        {u"mnuFRP", u"FRP", u"mnuTirePressures"},
        {u"mnuRLP", u"RLP", u"mnuTirePressures"},
        {u"mnuRRP", u"RRP", u"mnuTirePressures"},
    };
    std::vector<QAction *> marks;
    for (const Channel &c : channels) {
        const QString name = QString::fromUtf16(c.name);
        QAction *action = item(graph, name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        EXPECT_EQ(action->text(), QString::fromUtf16(c.caption)) << name.toStdString();
        EXPECT_FALSE(action->isVisible()) << name.toStdString();
        const QString parent = QString::fromUtf16(c.parent);
        if (!parent.isEmpty()) {
            ASSERT_NE(item(graph, parent), nullptr) << name.toStdString();
            EXPECT_TRUE(item(graph, parent)->menu()->actions().contains(action))
                << name.toStdString();
        }
        // Three of the 18 items only hold a submenu and have no mark of their own; the remaining
        // 15 go on to be clicked and saved.
        if (action->menu())
            continue;
        EXPECT_TRUE(action->isCheckable()) << name.toStdString();
        action->trigger();
        // One trigger has to leave the item checked, so this also shows that it started unchecked.
        EXPECT_TRUE(action->isChecked()) << name.toStdString();
        marks.push_back(action);
    }
    // A click leaves the submenu hidden, as every options change does.
    EXPECT_FALSE(item(graph, u"mnuTelemetryChannels"_s)->isVisible());

    graph->SaveLayout(QString(), nullptr);
    // Cleared by hand, so that the marks found after the load must have come from the saved
    // section.
    for (QAction *action : marks)
        action->setChecked(false);
    graph->LoadLayout(QString(), nullptr);
    for (QAction *action : marks)
        EXPECT_TRUE(action->isChecked()) << action->objectName().toStdString();
}

TEST_F(GraphWindows, TemplateOpensItsGraphWindowsAndLoadsThePrimary)
{
    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        // The count alone makes the load open two windows. Only the second has a section in the
        // file, so the first opens without one.
        ini.writeInteger(u"Application"_s, u"Graphs"_s, 2);
        ini.writeInteger(u"frmGraphAnalysis_2"_s, u"MaxLapsToGraph"_s, 9);
        ini.writeBool(u"frmGraphAnalysis"_s, u"Visible"_s, true);
        ini.writeInteger(u"frmGraphAnalysis"_s, u"GraphLineWidth"_s, 2);
        ini.updateFile();
    }
    // Captures the path by reference, which holds because the handler is cleared before the path
    // goes out of scope.
    SetOpenFileHandler([&file](const OpenFilePrompt &) { return std::optional<QString>(file); });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    const auto &graphs = m_window->templateWindows().list(WindowFamily::Graph);
    ASSERT_EQ(graphs.size(), 2u);
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(graphs[size_t(n)]);
        EXPECT_EQ(WindowTag(graphs[size_t(n)]), n);
        EXPECT_TRUE(graphs[size_t(n)]->isVisible());
    }
    // Index 1 is the window named frmGraphAnalysis_2, so the 9 from that section belongs here.
    EXPECT_EQ(qobject_cast<TfrmGraphAnalysis *>(graphs[1])->MaxLapsToGraph, 9);
    EXPECT_EQ(graph->GraphLineWidth, 2);
    EXPECT_TRUE(graph->isVisible());
}

TEST_F(GraphWindows, DemoRaceFedLiveDrawsEveryCar)
{
    drawDemoRace();
    // A fatal failure inside the helper returns only from the helper, so the test has to ask for
    // it before it relies on the race.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(plottables(), 5);
    int drawn = 0;
    for (int i = 0; i < plottables(); ++i) {
        // Asks for more than three points, so cars with next to no laps do not count as drawn
        // lines.
        if (graph->pointCount(i) > 3)
            ++drawn;
    }
    EXPECT_GT(drawn, 5) << "cars with laps show their lines";
    EXPECT_EQ(graph->chartTitle(), u"Lap Times (s)"_s);
    const QImage shot = graph->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"graphanalysis-demo.png"_s));
}

TEST_F(GraphWindows, PausedPrimaryWindowStillDrawsTheCrossingRefresh)
{
    field(3, 2);
    graph->show();
    graph->RefreshChart(true);
    item(graph, u"mnuCompareCurrentLap"_s)->trigger();
    item(graph, u"mnuPause"_s)->trigger();
    ASSERT_EQ(plottables(), 2);
    // The third car is selected only after the pause, so the count tells which of the two
    // refreshes drew.
    field(3, 3);
    graph->refresh();
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(plottables(), 2) << "a lap refresh waits while paused";
    // This takes the same route through RefreshAnalysisWindows as the lap refresh above; only the
    // kind of refresh differs, and this kind is let through the pause.
    m_window->session().windowRefresh().RefreshCrossingWindows();
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(plottables(), 3) << "the main window's crossing refresh draws while paused";
}

TEST_F(GraphWindows, LegendOfTheWholeFieldStandsBesideThePlot)
{
    drawDemoRace();
    ASSERT_FALSE(HasFatalFailure());
    // A low window makes the whole field's legend hard to fit, which is the case the row checks
    // are meant for.
    graph->resize(900, 420);
    graph->RefreshChart(true);
    const test::LegendProbe legend = test::ProbeLegend(*graph);
    EXPECT_EQ(legend.rows, plottables()) << "every car has its legend row";
    EXPECT_GT(legend.rows, 15);
    EXPECT_FALSE(legend.overPlot) << "the legend hides no lap";
    EXPECT_TRUE(legend.allInside) << "no legend row is cut off";
    look(u"graphanalysis-legend.png"_s);
}

// In a wide window the legend's frame stays inside the chart. Section Analysis with no section
// chosen draws nothing and no axis titles of the graph before it; its Select Section lists the
// track's sections in the order a car runs them before the pit lane's.
TEST_F(GraphWindows, WideLegendAndSectionAnalysisBeforeASectionIsChosen)
{
    drawDemoRace();
    ASSERT_FALSE(HasFatalFailure());
    graph->resize(1600, 600);
    graph->RefreshChart(true);
    EXPECT_TRUE(test::ProbeLegend(*graph).frameInside);
    look(u"graphanalysis-wide.png"_s);
    // The axis has its title and scale here, so their absence after the change of analysis means
    // that they were removed.
    ASSERT_EQ(test::ProbeAxes(*graph).left, u"Lap Time (s)"_s);
    ASSERT_TRUE(test::ProbeAxes(*graph).scales);

    item(u"mnuSectionAnalysis"_s)->trigger();
    graph->RefreshChart(true);
    EXPECT_EQ(graph->chartTitle(), u"Section Analysis - please select section"_s);
    EXPECT_EQ(test::ProbeAxes(*graph).left, QString());
    EXPECT_FALSE(test::ProbeAxes(*graph).scales) << "no scale of the graph before";
    EXPECT_EQ(seriesWith(1), 0);
    look(u"graphanalysis-nosection.png"_s);

    QStringList sections;
    const QMenu *select = item(u"mnuSelectSection"_s)->menu();
    ASSERT_NE(select, nullptr);
    for (const QAction *section : select->actions())
        sections.append(section->text());
    // Joined into one string, so that a missing, additional or misplaced section fails the same
    // comparison.
    EXPECT_EQ(sections.join(u' '), u"S1 S2 S3 L6 L4 L3 L5 L2 STOPTIME"_s);
}

TEST_F(GraphWindows, BottomAxisShowsTheNamesThePointsCarry)
{
    drawDemoRace();
    ASSERT_FALSE(HasFatalFailure());
    QStringList lines;
    {
        // The names are copied inside this block, so the lock is released before the menu commands
        // below make the window draw.
        const QMutexLocker locked(&lock());
        for (const TTimeLine &line : model().TrackData.TimeLines)
            lines.append(line.Name);
    }
    ASSERT_FALSE(lines.isEmpty());
    item(u"mnuLapDiffAnalysis"_s)->trigger();
    item(u"mnuBaseLapBestLap"_s)->trigger();
    item(u"mnuCompareBestLap"_s)->trigger();
    // Something has to be drawn before the tick labels can say anything about the points.
    ASSERT_GT(seriesWith(2), 0);
    const QStringList labels = test::BottomTickLabels(*graph);
    ASSERT_FALSE(labels.isEmpty());
    for (const QString &label : labels)
        EXPECT_TRUE(lines.contains(label))
            << "a timing line's name, not a distance: " << label.toStdString();

    // Back on the lap axis the labels are lap numbers again.
    item(u"mnuLapTimeAnalysis"_s)->trigger();
    const QStringList laps = test::BottomTickLabels(*graph);
    ASSERT_FALSE(laps.isEmpty());
    // The whole label must be digits, so a timing line's name such as S1 left over from the
    // earlier graph would fail.
    static const QRegularExpression number(u"^\\d+$"_s);
    for (const QString &label : laps)
        EXPECT_TRUE(number.match(label).hasMatch()) << label.toStdString();
}

} // namespace
} // namespace vantrel
