#include "windows/tfrmlinechart.h"

#include "common/celltable.h"
#include "feed/feedinput.h"
#include "grids/frozencolumns.h"
#include "grids/gridtablemodel.h"
#include "model/linechartcounters.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "store/sessiondatabase.h"
#include "windows/tfrmgraphanalysis.h"
#include "windows/tfrmrunningorder.h"

#include "../shell/offlinewindow.h"
#include "support/demofeed.h"
#include "support/eventwait.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A time card the test watches: it records the cars added to it.
class FakeCard : public TimeCardView
{
public:
    QWidget *widget() override { return &m_widget; }
    TimeCardState state() const override { return {}; }
    void refreshTimeCard() override { }
    void refresh() override { }
    void setLiveUpdate(bool) override { }
    void compare2Laps() override { }

    QWidget m_widget;
};

// The program started offline in a temporary folder with the line chart and the graphing
// windows attached.
class LineChartWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        m_window = std::make_unique<TfrmMain>(
            test::OfflineEnvironment(m_dir.path(), u"Timing"_s), MainWindowHooks {});
        WindowRegistry registry;
        AttachLineChart(*m_window, registry);
        AttachGraphWindows(*m_window, registry);
        test::ShowWithStartupWindows(*m_window, registry);
        m_window->menus().item(u"mnuDisableDocking"_s)->setChecked(false);
        w = dynamic_cast<TfrmLineChart *>(m_window->startupWindow(u"frmLineChart"_s));
        ASSERT_NE(w, nullptr);
    }

    void TearDown() override
    {
        m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    ModelLock &lock() { return m_window->session().input().InputLock; }
    SessionModel &model() { return m_window->session().model(); }

    // A race on SF, L1, L2 and the pit line PL shown in L1's column; car 1 leads.
    void handRace()
    {
        const QMutexLocker locked(&lock());
        SessionModel &m = model();
        m.LiveSessionInfo.TimeUnit = 1;
        m.LiveSessionInfo.RunType = u"R"_s;
        for (const auto &[name, track] : {std::pair {u"SF"_s, u"SF"_s}, {u"L1"_s, u"L1"_s},
                 {u"PL"_s, u"L1"_s}, {u"L2"_s, u"L2"_s}}) {
            TTimeLine line;
            line.Name = name;
            line.TrackLine = track;
            line.LapDistance = 10;
            m.TrackData.TimeLines.append(line);
        }
        for (const QString &number : {u"1"_s, u"8"_s, u"R5"_s}) {
            TCompetitorInfo car;
            car.Number = number;
            m.LiveCompetitors.append(car);
        }
        m.OverallScoreboard = {TScoreboard {}, TScoreboard {0, 0}};
    }

    void row(const QString &number, const QString &line, int elapsed, int lap, int leaderLap,
        const QString &status = u"G"_s, const QString &crossing = u"T"_s)
    {
        const QMutexLocker locked(&lock());
        QSqlQuery q(m_window->session().database().connection());
        ASSERT_TRUE(q.prepare(u"INSERT INTO LineCrossingLog (Number, TimeLine, ElapsedTime, TOD, "
                              u"Lap, LeaderLap, TrackStatus, CrossingStatus) "
                              u"VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s));
        for (const QVariant &value : {QVariant(number), QVariant(line), QVariant(elapsed),
                 QVariant(elapsed + 36000000), QVariant(lap), QVariant(leaderLap),
                 QVariant(status), QVariant(crossing)})
            q.addBindValue(value);
        ASSERT_TRUE(q.exec());
    }

    // Car 8 one lap down reaches L1 under yellow before the leader: "8Y-" in group 1.
    void handCrossings()
    {
        handRace();
        row(u"1"_s, u"L1"_s, 1000, 2, 1);
        row(u"1"_s, u"SF"_s, 2000, 2, 2);
        row(u"8"_s, u"L1"_s, 2500, 1, 2, u"Y"_s);
        row(u"R5"_s, u"SF"_s, 2600, 2, 2, u"Y"_s);
        row(u"8"_s, u"PL"_s, 2700, 1, 2, u"G"_s, u"P"_s);
        // A field long enough to scroll.
        for (int car = 20; car < 32; ++car)
            row(QString::number(car), u"L2"_s, 3000 + car, 2, 2);
    }

    QString text(int column, int gridRow) const
    {
        return w->gridModel()->index(TfrmLineChart::viewRow(gridRow), column).data().toString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
    TfrmLineChart *w = nullptr;
    QStringList messages;
};

TEST_F(LineChartWindow, RegisteredThroughTheFrame)
{
    EXPECT_EQ(m_window->session().windowRefresh().targets().frmLineChart, w);
    EXPECT_EQ(w->windowTitle(), u"Line Chart"_s);
    EXPECT_TRUE(w->item(u"mnuLockTop"_s)->isChecked());
    EXPECT_FALSE(w->item(u"mnuDynamicHighlight"_s)->isChecked());

    const QString file = m_dir.filePath(u"template.ini"_s);
    {
        IniFile ini(file);
        ini.writeBool(u"frmLineChart"_s, u"Visible"_s, true);
        ini.writeBool(u"frmLineChart"_s, u"Docked"_s, false);
        ini.updateFile();
    }
    SetOpenFileHandler([file](const OpenFilePrompt &) { return file; });
    m_window->menus().item(u"mnuLoadTemplate"_s)->trigger();
    SetOpenFileHandler({});
    EXPECT_TRUE(w->isVisible());
    const QString saved = m_dir.filePath(u"saved.ini"_s);
    SetSaveFileHandler([saved](const SaveFilePrompt &) { return saved; });
    m_window->menus().item(u"mnuSaveTemplate"_s)->trigger();
    SetSaveFileHandler({});
    EXPECT_TRUE(IniFile(saved).readBool(u"frmLineChart"_s, u"Visible"_s, false));

    m_window->docking().dock(w, DockSite::pgMaster);
    w->show();
    w->SaveLayout(QString(), nullptr);
    w->UnDock();
    w->FormCreate();
    EXPECT_EQ(m_window->docking().siteOf(w), DockSite::pgMaster);
}

TEST_F(LineChartWindow, HandRaceCellsAndCommands)
{
    handCrossings();
    w->resize(900, 200);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(text(6, 3), u"8Y-"_s); // group 1, L1, second
    EXPECT_EQ(text(6, 4), u"8P-"_s); // the pit line in L1's column
    EXPECT_EQ(text(9, 3), u"R5Y"_s); // group 2, SF
    EXPECT_TRUE(w->grid()->isColumnHidden(7)); // group 1's own PL column

    // The CSV leaves the hidden pit line out.
    const QString csv = m_dir.filePath(u"chart.csv"_s);
    SetSaveFileHandler([csv](const SaveFilePrompt &prompt) {
        EXPECT_EQ(prompt.title, u"Save LapTimes as CSV file"_s);
        return csv;
    });
    w->item(u"mnuSaveCSV"_s)->trigger();
    SetSaveFileHandler({});
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains(u"L1"_s));
    EXPECT_FALSE(content.contains(u"PL"_s)) << content.toStdString();

    // Commands take the stored car number.
    auto *graph = qobject_cast<TfrmGraphAnalysis *>(m_window->startupWindow(u"frmGraphAnalysis"_s));
    ASSERT_NE(graph, nullptr);
    w->setReleasedCell(6, 3, {});
    w->item(u"mnuAddToLapTimeChart"_s)->trigger();
    EXPECT_TRUE(graph->CarList.contains(u"8"_s));

    FakeCard older;
    FakeCard newer;
    QStringList shown;
    QList<std::pair<QWidget *, QString>> added;
    m_window->openCommands().setTimeCardHooks({[&] {
        return std::vector<TimeCardView *> {&older, &newer};
    },
        [&](const QString &number) { shown << number; },
        [&](QWidget *card, const QString &number) { added.append({card, number}); }});
    w->setReleasedCell(9, 3, {});
    w->sgdResultsDblClick();
    EXPECT_EQ(shown, QStringList {u"R5"_s});
    w->setReleasedCell(6, 3, Qt::ControlModifier);
    w->sgdResultsDblClick();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().first, newer.widget());
    EXPECT_EQ(added.first().second, u"8"_s);
    m_window->openCommands().setTimeCardHooks({});

    // Highlight Car answered unchanged repaints nothing; a new car repaints once.
    QSignalSpy repaints(w->gridModel(), &GridTableModel::cellsReplaced);
    SetTextPromptHandler([](const TextPrompt &prompt) { return prompt.value; });
    w->item(u"mnuHighlightCar"_s)->trigger();
    EXPECT_EQ(repaints.count(), 0);
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"R5"_s); });
    w->item(u"mnuHighlightCar"_s)->trigger();
    EXPECT_EQ(repaints.count(), 1);
    const auto style = w->gridModel()
                           ->index(TfrmLineChart::viewRow(3), 9)
                           .data(CellStyleRole)
                           .value<CellStyle>();
    EXPECT_EQ(style.Background, m_window->settings().Colors.Highlight);

    // Lock Top snaps back to the first crossings; unchecked the rows scroll.
    QScrollBar *rows = w->grid()->verticalScrollBar();
    ASSERT_GT(rows->maximum(), 2);
    rows->setValue(2);
    EXPECT_EQ(rows->value(), 0);
    w->item(u"mnuLockTop"_s)->setChecked(false);
    rows->setValue(2);
    EXPECT_EQ(rows->value(), 2);

    // Selecting L1's second car fills the details panel.
    w->sgdResultsSelectCell(6, 3);
    EXPECT_EQ(w->details().carInFront, u"# 1"_s);
    EXPECT_EQ(w->highlightCar(), u"8"_s);
}

// The program's own replay of the demo race, the chart shown: the rows the replay held back
// are in the database when it ends, and the chart loads every crossing of the race from it.
TEST_F(LineChartWindow, AReplayOfTheDemoRaceLeavesEveryCrossingToLoad)
{
    SetOpenFileHandler(
        [](const OpenFilePrompt &) { return std::optional<QString>(VANTREL_DEMO_RACE); });
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"45"_s); });
    // The log's session replaces the empty one.
    SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
    MainMenus &menus = m_window->menus();
    w->resize(1100, 420);
    w->show();
    menus.item(u"mnuLoadFile"_s)->trigger();
    menus.item(u"mnuPlaybackSpeed"_s)->trigger();
    menus.item(u"mnuPlay"_s)->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !menus.item(u"mnuPlay"_s)->isEnabled(); }, vantrel::test::EventDeadlineMs));
    SetOpenFileHandler({});

    // A crossing record ($L) writes one row.
    QFile log(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    int crossings = 0;
    for (const QByteArray &line : log.readAll().split('\n'))
        crossings += line.startsWith("$L") ? 1 : 0;
    QSqlQuery count(m_window->session().database().connection());
    ASSERT_TRUE(count.exec(u"SELECT COUNT(*) FROM LineCrossingLog"_s) && count.next());
    EXPECT_EQ(count.value(0).toInt(), crossings);

    w->item(u"mnuRefresh"_s)->trigger();
    int32_t lines = 0;
    {
        const QMutexLocker locked(&lock());
        lines = int32_t(model().TrackData.TimeLines.length());
        ASSERT_GT(lines, 0);
        // Lap 0 to the leader's last crossing, every line of each.
        EXPECT_GT(model().LapDetailList.length(), 10);
    }
    EXPECT_EQ(w->gridModel()->columnCount(), 1 + lines * int32_t(model().LapDetailList.length()));

    // The lap index after the program's own replay: every lap the leader ran under green or
    // yellow shows its flag's colour, the last laps as the first.
    QTableView *index = w->indexGrid();
    int coloured = 0;
    int led = 0;
    {
        const QMutexLocker locked(&lock());
        const SessionModel &m = model();
        for (int r = 0; r < index->model()->rowCount(); ++r) {
            bool ok = false;
            const int lap = index->model()->index(r, 0).data().toString().trimmed().toInt(&ok);
            if (!ok || lap < 1 || lap >= m.LapChartPositions.length()
                || m.LapChartPositions[lap].length() < 2
                || m.LapChartPositions[lap][1].CarNumber.isEmpty())
                continue;
            ++led;
            const QColor background
                = index->model()->index(r, 1).data(Qt::BackgroundRole).value<QColor>();
            if (background == toQColor(0x00FF00) || background == toQColor(0x00FFFF))
                ++coloured;
            else
                ADD_FAILURE() << "lap " << lap << " under "
                              << m.LapChartPositions[lap][1].TrackStatus.toStdString();
        }
    }
    EXPECT_GT(led, 8);
    EXPECT_EQ(coloured, led);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"linechart-replay.png"_s));
}

// The window opens at its design size and the user makes it larger: the pinned position column
// covers the whole grid's height, so every position row keeps its number and no data column
// shows through at its place.
TEST_F(LineChartWindow, PinnedPositionColumnFollowsAWindowMadeLarger)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    w->resize(889, 293);
    w->show();
    QCoreApplication::processEvents();
    // Looked at before any later event: a window manager's resize brings nothing after it that
    // would lay the grid out again.
    w->resize(1100, 760);
    QTableView *pinned = FrozenColumnsView(w->grid());
    ASSERT_NE(pinned, nullptr);
    ASSERT_GT(w->gridModel()->rowCount(), 20);
    EXPECT_GE(pinned->geometry().bottom(), w->grid()->viewport()->geometry().bottom())
        << "pinned " << pinned->height() << " px over a grid of " << w->grid()->height() << " px";
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"linechart-larger.png"_s));
}

// The lap index of the demo race in a large font: each time of day is whole in its column (the
// index as wide as both columns, the scroll bar of a long list counted in), and every lap the
// leader ran under green or yellow shows its flag's colour.
TEST_F(LineChartWindow, LapIndexShowsWholeTimesAndEveryLapsFlag)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    QFont large = w->font();
    large.setPixelSize(22);
    w->setFont(large);
    w->resize(1100, 420);
    w->show();
    w->Show(false);
    QTableView *index = w->indexGrid();
    ASSERT_GT(index->model()->rowCount(), 8);
    const QFontMetrics metrics(index->font());
    EXPECT_GE(index->viewport()->width(), index->columnWidth(0) + index->columnWidth(1));
    int coloured = 0;
    int led = 0;
    {
        const QMutexLocker locked(&lock());
        const SessionModel &m = model();
        for (int r = 0; r < index->model()->rowCount(); ++r) {
            const QModelIndex tod = index->model()->index(r, 1);
            EXPECT_LE(metrics.horizontalAdvance(tod.data().toString()) + 4, index->columnWidth(1))
                << tod.data().toString().toStdString();
            bool ok = false;
            const int lap = index->model()->index(r, 0).data().toString().trimmed().toInt(&ok);
            if (!ok || lap < 1 || lap >= m.LapChartPositions.length()
                || m.LapChartPositions[lap].length() < 2
                || m.LapChartPositions[lap][1].CarNumber.isEmpty())
                continue;
            ++led;
            const QColor background = tod.data(Qt::BackgroundRole).value<QColor>();
            if (background == toQColor(0x00FF00) || background == toQColor(0x00FFFF))
                ++coloured;
            else
                ADD_FAILURE() << "lap " << lap << " under "
                              << m.LapChartPositions[lap][1].TrackStatus.toStdString();
        }
    }
    EXPECT_GT(led, 8);
    EXPECT_EQ(coloured, led);
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"linechart-index.png"_s));
}

TEST_F(LineChartWindow, DemoRaceFillsFreezesAndFollowsANewDatabase)
{
    test::DemoFeed feed(m_window->session(), QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(feed.loaded());
    feed.feedAll();
    w->resize(1100, 420);
    w->show();
    int32_t lines = 0;
    {
        const QMutexLocker locked(&lock());
        lines = int32_t(model().TrackData.TimeLines.length());
        ASSERT_GT(model().LapDetailList.length(), 4);
    }
    EXPECT_TRUE(test::SaveImageToLookAt(w->grab().toImage(), u"linechart.png"_s));

    // F5 twice gives the same chart.
    w->item(u"mnuRefresh"_s)->trigger();
    const CellTable first = w->gridModel()->cells();
    w->item(u"mnuRefresh"_s)->trigger();
    EXPECT_EQ(w->gridModel()->cells(), first);

    // A double click on group 3's second line header freezes the second running order there.
    w->setReleasedCell(3 * lines + 2, 1, {});
    w->sgdResultsDblClick();
    TfrmRunningOrder *freeze = w->freezeOrder();
    ASSERT_NE(freeze, nullptr) << messages.join(u' ').toStdString();
    EXPECT_TRUE(freeze->isVisible());
    EXPECT_NE(freeze, m_window->session().windowRefresh().targets().frmRunningOrder);
    EXPECT_EQ(freeze->palette().color(QPalette::Window), toQColor(0x800080));
    EXPECT_FALSE(freeze->item(u"mnuStartGrid"_s)->isChecked());
    EXPECT_FALSE(freeze->item(u"mnuBlendLine"_s)->isChecked());

    // Another session database: the chart starts over and shows its crossings at once.
    {
        const QMutexLocker locked(&lock());
        OpenSessionDatabase(
            m_window->session().database(), m_dir.filePath(u"next.db"_s), true, false);
    }
    QString number;
    QString line;
    {
        const QMutexLocker locked(&lock());
        number = model().LiveCompetitors[0].Number;
        line = model().TrackData.TimeLines[0].Name;
        model().LiveSessionInfo.RunType = u"P"_s;
    }
    row(number, line, 5000, 1, -1);
    w->Show(false);
    const QMutexLocker locked(&lock());
    ASSERT_EQ(model().LapDetailList.length(), 1);
    EXPECT_EQ(model().LapDetailList[0].Lines[0].Crossings.length(), 1);
    EXPECT_EQ(LineChartLastIdx(model()), 1);
}

} // namespace
} // namespace vantrel
