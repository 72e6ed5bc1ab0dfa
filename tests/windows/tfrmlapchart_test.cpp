// The lap chart grid and graph windows on the program's own start-up: their menus and targets,
// the race-only grid, selection, double click, Refresh and Auto Size, the graph's commands on
// the session database, the settings sections and the demo race in both.

#include "windows/tfrmlapchart.h"
#include "windows/tfrmlapchartgraph.h"

#include "common/colorutils.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/tfrmtimecard.h"
#include "windows/timecardwindows.h"
#include "windows/windowsupport.h"

#include "../shell/offlinewindow.h"
#include "mainwindowtest.h"
#include "support/lookimage.h"
#include "support/simrace.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Starts the program with the lap chart grid, its graph, the time cards and the display templates.
// The two windows take their data from different places: smallRace fills the session model, which
// the grid draws, while storeLap writes the database table from which the graph reads its points.
// A test that expects points in the graph therefore has to store laps as well.
class LapChartWindows : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        // The tests set the answers and read the recorded prompts after set-up, which is why both
        // lists are members.
        SetTextPromptHandler(test::RecordingTextPrompts(prompts, answers));
        ProgramEnvironment env = test::OfflineEnvironment(m_dir.path(), u"Timing"_s);
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        // Adds to the hooks, so it has to run before the main window is built with them.
        AttachDisplayTemplates(hooks);
        m_window = std::make_unique<TfrmMain>(env, hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        WindowRegistry registry;
        // The time cards are attached because a double click in the grid opens one.
        m_cards = AttachTimeCards(*m_window, registry);
        AttachLapCharts(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        chart = qobject_cast<TfrmLapChart *>(m_window->startupWindow(u"frmLapChart"_s));
        graph = qobject_cast<TfrmLapChartGraph *>(m_window->startupWindow(u"frmLapChartGraph"_s));
        ASSERT_NE(chart, nullptr);
        ASSERT_NE(graph, nullptr);
    }

    // The open file handler is cleared here because the template test leaves its own in place; the
    // base class takes down the rest.
    void TearDown() override
    {
        SetOpenFileHandler({});
        test::MainWindowTest::TearDown();
    }

    // A race of three cars over two laps: 7 leads, then 12 and 3, with lap 2 under yellow.
    void smallRace()
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        TSessionInfo &s = m.LiveSessionInfo;
        s.RunType = u"R"_s;
        s.SessionCode = u"R1"_s;
        s.TimeUnit = 1;
        s.Decimals = 3;
        // With three decimals this becomes the 2:05.000 in the window's title.
        s.ElapsedSeconds = 125;
        const QStringList numbers {u"7"_s, u"12"_s, u"3"_s};
        m.LiveCompetitors = {};
        // One blank entry stands at index 0, so the car appended first is at place 1.
        m.OverallScoreboard = {TScoreboard {}};
        m.LapChartPositions = {};
        // One row for each of the laps 0 to 2, lap 0 being the start.
        m.LapChartPositions.setLength(3);
        for (int i = 0; i < numbers.size(); ++i) {
            TCompetitorInfo car;
            car.Number = numbers[i];
            car.Laps = 2;
            car.LapList.setLength(3);
            for (int k = 0; k <= 2; ++k) {
                TLapTimes &lap = car.LapList[k];
                lap.Lap = k;
                lap.LeaderLap = k;
                lap.LapStatus = u"T"_s;
                lap.LapTime = 60000;
                // The cars cross one second apart on each lap. On lap 1 car 7 has 60000, car 12
                // has 61000 and car 3 has 62000 milliseconds, which gives the gaps checked in the
                // panel.
                lap.ElapsedTime = k * 60000 + i * 1000;
                lap.Rank = i + 1;
            }
            m.LiveCompetitors.append(car);
            m.OverallScoreboard.append(TScoreboard {int32_t(i), 0});
        }
        m.LiveCompetitors[2].LapList[2].LeaderLap = 3; // lapped on lap 2
        for (int k = 0; k <= 2; ++k) {
            DynArray<TLapInfo> row;
            // A blank entry at index 0 makes the index of each later entry the car's position.
            row.append(TLapInfo {});
            for (int i = 0; i < numbers.size(); ++i) {
                TLapInfo entry;
                entry.CarNumber = numbers[i];
                entry.TrackStatus = k == 2 ? u"Y"_s : u"G"_s;
                entry.ElapsedTime = k * 60000 + i * 1000;
                row.append(entry);
            }
            m.LapChartPositions[k] = row;
        }
    }

    // Takes the column first. Row 0 holds the lap numbers and column 0 the positions, so lap k is
    // in column k + 1.
    QString cell(int column, int row) const { return chart->gridText().cell(column, row); }
    QString labelText(const QString &name) const { return chart->label(name)->text(); }
    // Puts the menu into one line with a dash for each separator, so a single comparison covers
    // the items, their order and their grouping.
    std::string menuNames(const AnalysisWindow *w) const
    {
        QStringList names;
        for (const QAction *action : w->popupMenu()->actions())
            names.append(action->isSeparator() ? u"-"_s : action->objectName());
        return names.join(u' ').toStdString();
    }

    // Writes a lap of a car into the session database's lap table.
    void storeLap(const QString &number, int laps, int rank, int classRank)
    {
        // The rows carry R1, the session code that smallRace sets, so both kinds of test data
        // belong to one session.
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.prepare(u"INSERT INTO SessionLog (SessionCode, Number, Laps, Rank, "
                              u"ClassRank) VALUES (?, ?, ?, ?, ?)"_s));
        q.addBindValue(u"R1"_s);
        q.addBindValue(number);
        q.addBindValue(laps);
        q.addBindValue(rank);
        q.addBindValue(classRank);
        ASSERT_TRUE(q.exec());
    }

    TfrmLapChart *chart = nullptr;
    TfrmLapChartGraph *graph = nullptr;
    // Used to see which time cards a double click has opened.
    TimeCardWindows *m_cards = nullptr;
    QStringList prompts;
    QStringList answers;
};

TEST_F(LapChartWindows, RegisteredWithTheirMenusAndRefreshTargets)
{
    EXPECT_EQ(chart->windowTitle(), u"Lap Chart only valid for Race Sessions"_s);
    EXPECT_EQ(graph->windowTitle(), u"Graph"_s);
    const RefreshTargets &targets = m_window->session().windowRefresh().targets();
    EXPECT_EQ(targets.frmLapChart, chart);
    EXPECT_EQ(targets.frmLapChartGraph, graph);
    // The full menu in order, hidden items included, so an added, lost or moved item fails here.
    EXPECT_EQ(menuNames(chart),
        "mnuUseClassColors mnuExcludeOtherClasses mnuClasses mnuCarColors mnuDynamicHighlight "
        "mnuHighlightTeamCars mnuTireType mnuHighlightP2PLaps - mnuPrint mnuCopytoClipboard "
        "mnuSaveCSV mnuCopyImageToClipboard mnuRefresh mnuAutoSize mnuClose mnuSetFont");
    EXPECT_FALSE(chart->item(u"mnuUseClassColors"_s)->isVisible());
    EXPECT_FALSE(chart->item(u"mnuExcludeOtherClasses"_s)->isEnabled());
    EXPECT_FALSE(chart->item(u"mnuClasses"_s)->isVisible());
    EXPECT_TRUE(chart->item(u"mnuTireType"_s)->isVisible());
    EXPECT_EQ(chart->item(u"mnuClose"_s)->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(
        chart->item(u"mnuCopyImageToClipboard"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+C"_s));
    EXPECT_NE(chart->findChild<QWidget *>(u"pnlCrossingDetails"_s), nullptr);

    EXPECT_EQ(menuNames(graph),
        "mnuChartEditor mnuAddCar mnuAllCars mnuClearAll mnuExcludeOtherClasses mnuClasses "
        "mnuRefresh mnuPrint mnuSaveChartSettings mnuLoadChartSettings - "
        "mnuCopyImageToClipboard mnuCopyToClipboard");
    EXPECT_EQ(graph->item(u"mnuCopyToClipboard"_s)->shortcut(), QKeySequence(u"Ctrl+C"_s));
    // The graph's menu has no CSV command, unlike the grid's.
    EXPECT_EQ(graph->item(u"mnuSaveCSV"_s), nullptr);
    EXPECT_FALSE(graph->item(u"mnuExcludeOtherClasses"_s)->isVisible());

    // The main window's items show and hide them.
    m_window->menus().item(u"mnuLapChart"_s)->trigger();
    EXPECT_TRUE(chart->isVisible());
    m_window->menus().item(u"mnuLapGraph"_s)->trigger();
    EXPECT_TRUE(graph->isVisible());
    // The same item hides the window when it is triggered a second time.
    m_window->menus().item(u"mnuLapGraph"_s)->trigger();
    EXPECT_FALSE(graph->isVisible());
}

TEST_F(LapChartWindows, GridOnlyInRacesWithItsCaption)
{
    smallRace();
    // The tester follows the model's signals from here on and aborts at the first broken model
    // rule, so it has to be attached before the grid is filled.
    QAbstractItemModelTester tester(
        chart->gridModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    chart->show();
    EXPECT_EQ(chart->windowTitle(), u"Lap Chart [R1 at 2:05.000]"_s);
    EXPECT_EQ(cell(1, 0), u"0"_s);
    // Column 3 is lap 2, which was run under yellow, hence the Y after the number.
    EXPECT_EQ(cell(3, 1), u"7Y"_s);
    // Car 3 ended this lap with the leader already on lap 3, which adds the minus sign.
    EXPECT_EQ(cell(3, 3), u"3Y-"_s);
    // The model leaves out the heading row, so its row 2 is grid row 3, the cell of the lapped car
    // checked just above.
    EXPECT_EQ(chart->gridModel()->index(2, 3).data(CellStyleRole).value<CellStyle>().TopLine, true);

    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.RunType = u"Q"_s;
        // A car is changed together with the run type. Had the grid been drawn again, its cells
        // would differ, so equal cells show that only the title changed.
        model().LapChartPositions[0][1].CarNumber = u"12"_s;
    }
    const CellTable before = chart->gridModel()->cells();
    chart->FormShow();
    EXPECT_EQ(chart->windowTitle(), u"Lap Chart only valid for Race Sessions"_s);
    EXPECT_EQ(chart->gridModel()->cells(), before);

    // The completed-lap refresh reaches it in races only, through the display refresh.
    {
        const QMutexLocker locked(&lock());
        model().LiveSessionInfo.RunType = u"R"_s;
        m_window->session().windowRefresh().RefreshLapWindows();
    }
    // The lap refresh only marks the window as stale. RefreshAnalysisWindows does the drawing and
    // clears the mark, and by then the input lock has been released.
    EXPECT_TRUE(chart->stale());
    RefreshAnalysisWindows(*m_window);
    EXPECT_FALSE(chart->stale());
    EXPECT_EQ(chart->windowTitle(), u"Lap Chart [R1 at 2:05.000]"_s);
}

TEST_F(LapChartWindows, SelectionFillsThePanelAndHighlightsTheCar)
{
    smallRace();
    chart->show();
    // Takes grid coordinates as cell() does and subtracts the heading row to reach the model's
    // row.
    const auto background = [this](int column, int row) {
        return chart->gridModel()
            ->index(row - 1, column)
            .data(CellStyleRole)
            .value<CellStyle>()
            .Background;
    };
    const TColor highlight = m_window->settings().Colors.Highlight;

    // Column 2 is lap 1 and row 2 second place, so this is car 12. It crossed at 61000 against
    // 60000 for car 7, which is both the leader and the car in front, so both gaps are 1.000.
    chart->sgdResultsSelectCell(2, 2);
    EXPECT_EQ(labelText(u"labNr"_s), u"12"_s);
    EXPECT_EQ(labelText(u"labLap"_s), u"1"_s);
    EXPECT_EQ(labelText(u"labLeader"_s), u"7"_s);
    EXPECT_EQ(labelText(u"labBehindLeader"_s), u"1.000"_s);
    EXPECT_EQ(labelText(u"labCarInFront"_s), u"7"_s);
    EXPECT_EQ(labelText(u"labGapBehind"_s), u"1.000"_s);
    EXPECT_EQ(chart->selectedCar(), u"12"_s);
    EXPECT_EQ(background(1, 2), highlight) << "the car in every lap";
    // Lap 2 was yellow, so the highlight is lightened there and the flag still shows.
    EXPECT_EQ(background(3, 2), LightenColorFlat(highlight, 25)) << "its yellow lap";

    // The leader has no car in front, so that name and that gap have to be emptied and not left
    // over from car 12.
    chart->sgdResultsSelectCell(2, 1);
    EXPECT_EQ(labelText(u"labNr"_s), u"7"_s);
    EXPECT_TRUE(labelText(u"labCarInFront"_s).isEmpty());
    EXPECT_TRUE(labelText(u"labGapBehind"_s).isEmpty());

    // Column 0 holds positions and no car, so selecting it clears the panel, the selected car and
    // the highlight.
    chart->sgdResultsSelectCell(0, 2);
    for (const QString &name :
        {u"labNr"_s, u"labDriver"_s, u"labLap"_s, u"labLapTime"_s, u"labElapsedTime"_s,
            u"labLeader"_s, u"labBehindLeader"_s, u"labCarInFront"_s, u"labGapBehind"_s})
        EXPECT_TRUE(labelText(name).isEmpty()) << qPrintable(name);
    EXPECT_TRUE(chart->selectedCar().isEmpty());
    EXPECT_NE(background(1, 1), highlight);

    // A double click opens the time card of the clicked cell's car.
    const QModelIndex index = chart->gridModel()->index(2, 2); // grid row 3, lap 1: car 3
    // The signal is sent directly, which spares the test from working out where the cell is on the
    // screen.
    emit chart->grid()->doubleClicked(index);
    ASSERT_EQ(m_cards->cards().size(), 1u);
    EXPECT_EQ(m_cards->cards().front()->data().CarList, QStringList {u"3"_s});

    // Highlight MouseOver Car takes the car under the pointer.
    chart->hoverCell(3, 1);
    // Car 3 is still selected from the double click. The pointer is over car 7, so a hover that
    // took effect would show here.
    EXPECT_EQ(chart->selectedCar(), u"3"_s) << "unchecked: nothing";
    chart->item(u"mnuDynamicHighlight"_s)->setChecked(true);
    chart->hoverCell(3, 1);
    EXPECT_EQ(chart->selectedCar(), u"7"_s);
}

TEST_F(LapChartWindows, RefreshEmptiesRowsAndAutoSizeStaysOnScreen)
{
    smallRace();
    chart->show();
    ASSERT_EQ(chart->gridText().rowCount(), 6);
    EXPECT_EQ(cell(2, 3), u"3"_s);
    {
        // Refresh rebuilds the model's chart by the elapsed times: 12 ahead of 7 on lap 1, and
        // car 3 without its laps 1 and 2 leaves its position empty.
        const QMutexLocker locked(&lock());
        // 59000 is one second less than car 7's 60000, so the two cars change places on lap 1.
        model().LiveCompetitors[1].LapList[1].ElapsedTime = 59000;
        // A length of 1 leaves car 3 with its lap 0 alone.
        model().LiveCompetitors[2].LapList.setLength(1);
    }
    chart->item(u"mnuRefresh"_s)->trigger();
    // The grid keeps its number of rows although the last position is empty on laps 1 and 2.
    EXPECT_EQ(chart->gridText().rowCount(), 6);
    EXPECT_EQ(cell(2, 1), u"12"_s);
    EXPECT_EQ(cell(2, 2), u"7"_s);
    EXPECT_TRUE(cell(2, 3).isEmpty()) << "the emptied rows are not written again";
    EXPECT_TRUE(cell(3, 3).isEmpty());
    EXPECT_EQ(cell(1, 3), u"3"_s) << "lap 0 is not rebuilt";

    const QRect desk = chart->screen()->availableGeometry();
    // Only a small corner is left on the screen here, so sizing to the grid has to take the edges
    // of the screen into account.
    chart->move(desk.right() - 100, desk.bottom() - 80);
    chart->item(u"mnuAutoSize"_s)->trigger();
    EXPECT_TRUE(chart->item(u"mnuAutoSize"_s)->isChecked());
    EXPECT_LE(chart->geometry().right(), desk.right());
    EXPECT_LE(chart->geometry().bottom(), desk.bottom());
    chart->move(desk.topLeft());
    // Called directly, because triggering the checked item again would switch it off.
    chart->autoSize();
    EXPECT_GT(chart->width(), 100) << "the grid's width where the screen has room";
}

TEST_F(LapChartWindows, GraphAddsCarsFromTheSessionDatabase)
{
    smallRace();
    // Car 7 is first and car 12 second, overall and in class, for three laps each. Cars 3 and 15
    // get no rows, so their series stay without points.
    for (const auto &[number, classRanks] : {std::pair {u"7"_s, 1}, std::pair {u"12"_s, 2}}) {
        for (int lap = 1; lap <= 3; ++lap)
            ASSERT_NO_FATAL_FAILURE(storeLap(number, lap, number == u"7"_s ? 1 : 2, classRanks));
    }
    graph->show();

    answers = {u"12 15"_s};
    graph->item(u"mnuAddCar"_s)->trigger();
    EXPECT_EQ(prompts.front(), u"Car to add to Lap Chart|Car to Add to Lap Chart|"_s);
    ASSERT_EQ(graph->seriesCount(), 2);
    EXPECT_EQ(graph->seriesName(0), u"Car_12"_s);
    EXPECT_EQ(graph->seriesName(1), u"Car_15"_s) << "a car not in the field gets its series";
    EXPECT_EQ(graph->seriesPoints(0).size(), 3u);
    EXPECT_TRUE(graph->seriesPoints(1).empty());
    {
        const QMutexLocker locked(&lock());
        EXPECT_EQ(model().LiveCompetitors.length(), 3) << "no car was added to the field";
    }
    // Each AddCar call takes one answer. In the second, the comma and the space each separate, so
    // an empty field lies between 3 and 7 and car 7 is left out for now.
    answers = {u"12,15"_s, u"3, 7"_s};
    graph->AddCar();
    EXPECT_EQ(graph->seriesCount(), 2) << "the same car twice: one series";
    graph->AddCar();
    EXPECT_EQ(graph->seriesCount(), 3) << "only 3: the empty field ends the list";

    // Add All Cars adds the missing ones in standing order; Exclude Other Classes at add time
    // gives class positions, the older series keep overall ones.
    graph->item(u"mnuExcludeOtherClasses"_s)->setChecked(true);
    // Cars 12, 15 and 3 already have their series, so of the field only car 7 is missing and the
    // count goes from 3 to 4.
    graph->AddAllCars();
    ASSERT_EQ(graph->seriesCount(), 4);
    EXPECT_EQ(graph->seriesName(3), u"Car_7"_s);
    EXPECT_TRUE(graph->seriesClassPositions(3));
    EXPECT_FALSE(graph->seriesClassPositions(0));
    EXPECT_EQ(graph->seriesPoints(0).front().Position, 2);
    EXPECT_EQ(graph->seriesPoints(3).front().Position, 1);

    // A quote in the number is a value of the query.
    graph->AddToLapChart(u"1\" OR \"1\"=\"1"_s);
    // The text still gets a series like any unknown number, but as a plain value it matches no
    // stored lap. Were it read as part of the statement, the series would have points.
    EXPECT_EQ(graph->seriesCount(), 5);
    EXPECT_TRUE(graph->seriesPoints(4).empty());

    // A new lap reaches the lines through the completed-lap refresh.
    ASSERT_NO_FATAL_FAILURE(storeLap(u"12"_s, 4, 1, 1));
    {
        const QMutexLocker locked(&lock());
        m_window->session().windowRefresh().RefreshLapWindows();
    }
    RefreshAnalysisWindows(*m_window);
    EXPECT_EQ(graph->seriesPoints(0).size(), 4u);

    // The copy: one line per lap, the clipboard's text as the window writes it.
    graph->item(u"mnuCopyToClipboard"_s)->trigger();
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_GE(lines.size(), 5);
    // One quoted title for each of the five series, all empty as none has been edited yet.
    EXPECT_EQ(lines[0], u"#\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t"_s);
    // Only car 12 has a fourth lap. It was stored in first place, so its column reads 1.000 and
    // the other four hold a blank.
    EXPECT_EQ(lines[4], u"4\t1.000\t \t \t \t \t"_s);

    // Docked on a tab that is not shown, Refresh does nothing.
    m_window->docking().dock(graph, DockSite::pgMaster);
    QTabWidget *pages = m_window->ui().pgMaster;
    ASSERT_GT(pages->count(), 1);
    pages->setCurrentIndex(pages->indexOf(graph->parentWidget()) == 0 ? 1 : 0);
    // Stored while the graph's page is hidden. The points stay at four until the page is in front,
    // and then the same call finds the fifth.
    ASSERT_NO_FATAL_FAILURE(storeLap(u"12"_s, 5, 1, 1));
    graph->RefreshChart();
    EXPECT_EQ(graph->seriesPoints(0).size(), 4u);
    pages->setCurrentWidget(graph->parentWidget());
    graph->RefreshChart();
    EXPECT_EQ(graph->seriesPoints(0).size(), 5u);

    graph->item(u"mnuClearAll"_s)->trigger();
    // A refresh after clearing must not bring the series back, though their laps are still in the
    // database.
    graph->item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(graph->seriesCount(), 0);
    EXPECT_EQ(graph->lineCount(), 0);
}

TEST_F(LapChartWindows, LegendClickOpensTheSeriesEditorWhichRestylesTheLines)
{
    smallRace();
    for (int lap = 1; lap <= 3; ++lap) {
        ASSERT_NO_FATAL_FAILURE(storeLap(u"7"_s, lap, 1, 1));
        ASSERT_NO_FATAL_FAILURE(storeLap(u"12"_s, lap, 2, 2));
    }
    // A fixed size gives the legend room, so its entries have a rectangle that can be clicked.
    graph->setGeometry(20, 20, 700, 500);
    graph->show();
    graph->AddToLapChart(u"7"_s);
    graph->AddToLapChart(u"12"_s);
    ASSERT_EQ(graph->seriesCount(), 2);
    EXPECT_EQ(graph->seriesLook(1).PenWidth, 3);

    // A click on the second line's legend entry.
    auto *plot = graph->findChild<QWidget *>(u"DBChart"_s);
    ASSERT_NE(plot, nullptr);
    const QRect entry = graph->legendRect(1);
    ASSERT_FALSE(entry.isEmpty());
    const QPointF at = QRectF(entry).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The release names the left button as the one that changed but lists none as held, as a
        // real release does.
        QMouseEvent click(type, at, plot->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &click);
    }
    auto *editor = graph->findChild<QDialog *>(u"ChartEditor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), u"Lap Chart Editor"_s);
    auto *which = editor->findChild<QComboBox *>(u"cbxSeries"_s);
    auto *title = editor->findChild<QLineEdit *>(u"edtTitle"_s);
    auto *width = editor->findChild<QSpinBox *>(u"spnPenWidth"_s);
    auto *visible = editor->findChild<QCheckBox *>(u"chkVisible"_s);
    auto *color = editor->findChild<QPushButton *>(u"btnColor"_s);
    ASSERT_TRUE(which && title && width && visible && color);
    // The legend entry at index 1 was clicked, so the editor has to start at the second series and
    // not at the first.
    EXPECT_EQ(which->currentText(), u"Car_12"_s) << "open at the clicked line";
    EXPECT_EQ(width->value(), 3);
    EXPECT_TRUE(visible->isChecked());

    title->setText(u"Lee"_s);
    width->setValue(6);
    color->click();
    // click() returns with the colour dialog open, so the test can find it among the editor's
    // children and answer it.
    auto *picker = editor->findChild<QColorDialog *>(u"ColorDialog"_s);
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(QColor(0x12, 0x34, 0x56));
    picker->accept();
    // The first line too: hidden. Each line keeps its own edits.
    which->setCurrentIndex(0);
    EXPECT_TRUE(title->text().isEmpty());
    visible->setChecked(false);
    EXPECT_EQ(graph->seriesLook(1).PenWidth, 3) << "nothing changes before OK";
    // OK applies the edits of both series at once, including those of the one that is not showing.
    editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

    const TfrmLapChartGraph::SeriesLook second = graph->seriesLook(1);
    EXPECT_EQ(second.Title, u"Lee"_s);
    EXPECT_EQ(second.Color, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(second.PenWidth, 6);
    EXPECT_TRUE(second.Visible);
    EXPECT_EQ(graph->legendText(1), u"Lee"_s) << "the legend shows the title";
    EXPECT_FALSE(graph->seriesLook(0).Visible);
    EXPECT_EQ(graph->legendText(0), u"Car_7"_s);
    EXPECT_EQ(graph->seriesLook(0).PenWidth, 3);
    // The title is the copy's column title.
    graph->CopyToClipboard();
    // The columns follow the order of the series: car 7 without a title, then the new one. The
    // hidden line keeps its column.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(u"#\t\"\"\t\"Lee\"\t\n"_s));

    // Cancel changes nothing; the menu's Chart Editor opens it too.
    graph->item(u"mnuChartEditor"_s)->trigger();
    // Looked up again, as the first editor may have been deleted after OK.
    editor = graph->findChild<QDialog *>(u"ChartEditor"_s);
    ASSERT_NE(editor, nullptr);
    editor->findChild<QSpinBox *>(u"spnPenWidth"_s)->setValue(9);
    editor->reject();
    EXPECT_EQ(graph->seriesLook(0).PenWidth, 3);
}

TEST_F(LapChartWindows, GraphPrintsToAPdfAndCopiesItsImage)
{
    smallRace();
    for (int lap = 1; lap <= 3; ++lap)
        ASSERT_NO_FATAL_FAILURE(storeLap(u"7"_s, lap, 1, 1));
    graph->setGeometry(20, 20, 700, 500);
    graph->show();
    graph->AddToLapChart(u"7"_s);

    const QString pdf = m_dir.filePath(u"chart.pdf"_s);
    {
        // The printer lives only inside this block, so its output is finished before the file is
        // opened below.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        graph->printChart(printer);
    }
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_GT(printed.size(), 1000);
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));

    // Emptied first, so that an image found afterwards was put there by the command.
    QGuiApplication::clipboard()->clear();
    graph->item(u"mnuCopyImageToClipboard"_s)->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The copied image covers the plot and not the whole window.
    EXPECT_EQ(image.size(), graph->findChild<QWidget *>(u"DBChart"_s)->size());
}

TEST_F(LapChartWindows, SectionsRoundTripAndTheGraphSavesWhenDestroyed)
{
    const QString ini = m_window->ProgramSettingsFileName();
    for (AnalysisWindow *w : std::initializer_list<AnalysisWindow *> {chart, graph}) {
        w->setGeometry(40, 50, 420, 310);
        w->show();
    }
    chart->item(u"mnuTireType"_s)->setChecked(true);
    graph->item(u"mnuExcludeOtherClasses"_s)->setChecked(true);
    IniFile saved(m_dir.filePath(u"saved.ini"_s));
    // The layouts go into the given object and are read back from it, so nothing has to be written
    // to disk in between.
    chart->SaveLayout(QString(), &saved);
    graph->SaveLayout(QString(), &saved);
    EXPECT_TRUE(saved.readBool(u"frmLapChart"_s, u"mnuTireType"_s, false));
    EXPECT_TRUE(saved.readBool(u"frmLapChartGraph"_s, u"Visible"_s, false));

    // Both windows get another place and size and are hidden, so the rectangles found after the
    // load can only be the saved ones.
    for (AnalysisWindow *w : std::initializer_list<AnalysisWindow *> {chart, graph}) {
        w->setGeometry(10, 10, 300, 200);
        w->hide();
    }
    chart->item(u"mnuTireType"_s)->setChecked(false);
    graph->item(u"mnuExcludeOtherClasses"_s)->setChecked(false);
    chart->LoadLayout(QString(), &saved);
    graph->LoadLayout(QString(), &saved);
    EXPECT_TRUE(chart->item(u"mnuTireType"_s)->isChecked());
    EXPECT_TRUE(graph->item(u"mnuExcludeOtherClasses"_s)->isChecked());
    EXPECT_EQ(chart->geometry(), QRect(40, 50, 420, 310));
    EXPECT_EQ(graph->geometry(), QRect(40, 50, 420, 310));

    // A template that opens both.
    {
        IniFile layout(m_dir.filePath(u"both.ini"_s));
        for (const QString &section : {u"frmLapChart"_s, u"frmLapChartGraph"_s}) {
            layout.writeBool(section, u"Visible"_s, true);
            layout.writeBool(section, u"Docked"_s, false);
        }
        layout.updateFile();
    }
    chart->hide();
    graph->hide();
    const QString both = m_dir.filePath(u"both.ini"_s);
    // This handler stays in place after the test and is cleared in TearDown.
    SetOpenFileHandler([both](const OpenFilePrompt &) { return both; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    EXPECT_TRUE(chart->isVisible());
    EXPECT_TRUE(graph->isVisible());

    // Destroyed, the graph writes its section into the program settings.
    graph->setGeometry(70, 80, 400, 300);
    // Destroyed ahead of the main window. The member is then set to null so that no pointer to the
    // old window is left behind.
    delete graph;
    graph = nullptr;
    // Opened only after the deletion, so that it reads what the destructor wrote.
    const IniFile after(ini);
    EXPECT_EQ(after.readInteger(u"frmLapChartGraph"_s, u"Left"_s, 0), 70);
    EXPECT_TRUE(after.readBool(u"frmLapChartGraph"_s, u"mnuExcludeOtherClasses"_s, false));
    // The fallback here is true and the one for the left edge is 0, so the values found must have
    // been written and cannot be the fallbacks.
    EXPECT_FALSE(after.readBool(u"frmLapChartGraph"_s, u"Docked"_s, true));
}

TEST_F(LapChartWindows, DemoRaceFillsBoth)
{
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    {
        const QMutexLocker locked(&lock());
        ASSERT_EQ(model().LiveSessionInfo.RunType, u"R"_s);
    }
    chart->setGeometry(20, 20, 900, 600);
    chart->show();
    chart->item(u"mnuRefresh"_s)->trigger();
    // Column 3 is lap 2 and row 4 the fourth place; the panel is filled from this cell, so its car
    // number must not be empty.
    chart->sgdResultsSelectCell(3, 4);
    ASSERT_GT(chart->gridText().columnCount(), 5);
    EXPECT_FALSE(cell(2, 1).isEmpty());
    EXPECT_FALSE(labelText(u"labNr"_s).isEmpty());
    QImage shot = chart->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"lapchart-demo.png"_s));

    graph->setGeometry(20, 20, 900, 600);
    graph->show();
    graph->AddAllCars();
    ASSERT_GT(graph->seriesCount(), 5);
    EXPECT_FALSE(graph->seriesPoints(0).empty());
    shot = graph->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(test::SaveImageToLookAt(shot, u"lapchartgraph-demo.png"_s));
}

// New Session leaves the chart as a fresh program shows it: before, the race's lap columns
// stayed in the grid, blank, and no session that is not a race drew over them.
TEST_F(LapChartWindows, NewSessionLeavesNoLapColumnOfTheRaceBefore)
{
    chart->setGeometry(20, 20, 900, 600);
    chart->show();
    // The view's own model is watched as well as the grid text, because blank columns could stay
    // on view after the text is gone.
    const QAbstractItemModel *grid = chart->findChild<QTableView *>(u"sgdResults"_s)->model();
    ASSERT_NO_FATAL_FAILURE(restoreDemoRace());
    chart->item(u"mnuRefresh"_s)->trigger();
    ASSERT_GT(grid->columnCount(), 7);

    m_window->menus().item(u"mnuNew"_s)->trigger();
    // Lets queued work run first, so the counts are taken after the window has caught up with the
    // new session.
    QApplication::processEvents();
    // A race without laps: the cars' column and at most the first lap's.
    EXPECT_LE(chart->gridText().columnCount(), 2);
    EXPECT_LE(grid->columnCount(), 2);
}

// In this generated race cars 73 and 51 end lap 3 at the same elapsed time and the feed gives
// both rank 9: the lap's column still holds every car, the two in positions 9 and 10.
TEST_F(LapChartWindows, CarsAcrossTheLineTogetherBothStayInTheLapsColumn)
{
    SimOptions options;
    // A fixed seed makes the same race each time, and the tie between the two cars depends on it.
    options.seed = 5;
    options.cars = 33;
    options.laps = 8;
    options.track = SimOptions::Track::Oval;
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString log = test::WriteSimRace(options, out.path());
    ASSERT_FALSE(log.isEmpty());
    const QString restored = test::ReplayAndRestore(*m_window, log, out.path());
    // The helper gives back an empty text on success, otherwise the text printed here.
    ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();

    chart->setGeometry(20, 20, 900, 700);
    chart->show();
    chart->FormShow();
    const int lap3 = 4; // column 0 holds the positions, column 1 lap 0
    ASSERT_EQ(cell(lap3, 0), u"3"_s);
    QStringList cars;
    // Starts at 1, as row 0 holds the lap number.
    for (int row = 1; row < chart->gridText().rowCount(); ++row) {
        // A cell may carry marks after the number, such as the Y of a yellow lap, so the bare car
        // number is taken out before cars are compared.
        if (!cell(lap3, row).isEmpty())
            cars.append(LapChartCellCar(cell(lap3, row)));
    }
    EXPECT_EQ(cars.size(), 33) << cars.join(u' ').toStdString();
    // 33 entries and 33 different ones together mean that no car is missing and none stands in the
    // column twice.
    EXPECT_EQ(QSet<QString>(cars.begin(), cars.end()).size(), 33);
    ASSERT_GE(cars.size(), 10);
    // Indexes 8 and 9 are positions 9 and 10. They are compared as a set because either car may
    // come first in a tie.
    EXPECT_EQ(QSet<QString>({cars[8], cars[9]}), QSet<QString>({u"73"_s, u"51"_s}));
}

} // namespace
} // namespace vantrel
