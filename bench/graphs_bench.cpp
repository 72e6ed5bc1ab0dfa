// One redraw pass of a graphing window over the simulator's full race (33 cars) after it has run
// through the program's live session, every car listed, as the window runs it under the model
// lock; later graph types add their builders here.
//
//   BM_LapTimeGraph/<laps>        the lap-time graph of every car, series reused from the pass
//                                 before (goal with 200 laps: under 5 ms)
//   BM_LapTimeGraphSorted/<laps>  the same against the time of day, sorted by lap time
//   BM_GapAnalysisGraph/<laps>    the gap analysis with its extra lines (goal: under 10 ms)
//   BM_GapAnalysisRebuild/<laps>  its whole redraw in the graphing window (goal: under 100 ms)
//   BM_GapOnTrackEachLine/<laps>  the gap on track of every car at each of the race's timing
//                                 lines (goal with 200 laps: under 10 ms)
//   BM_CautionBands/<laps>        the caution bands and marker of a race graph over the time of
//                                 day, as each repaint places them
//   BM_ChartCsv/<laps>            the lap-time graph's data as CSV text, rows keyed by lap

#include "replayedrace.h"

#include "analysis/graphs/cautionbands.h"
#include "analysis/graphs/chartexport.h"
#include "analysis/graphs/gapanalysisgraph.h"
#include "analysis/graphs/graphmenu.h"
#include "analysis/graphs/graphrefresh.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/tfrmgraphanalysis.h"
#include "windows/windowsupport.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

// Redraw passes of every car over race, as the window runs them under the model lock; with
// databases the pass reads the session log and the weather readings too.
void measurePasses(
    benchmark::State &state, ReplayedRace &race, GraphOptions options, bool databases = false)
{
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase database
        = databases ? race.session->database().connection() : QSqlDatabase();
    const QSqlDatabase weather
        = databases ? race.session->database().weatherConnection() : QSqlDatabase();
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    size_t points = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        const GraphPassResult result
            = RefreshChartPass(model, options, cars, chart, database, {}, weather);
        if (databases && !result.error.isEmpty()) {
            state.SkipWithError(result.error.toStdString().c_str());
            break;
        }
        points = 0;
        for (const GraphSeries &series : chart.series)
            points += series.points.size();
        benchmark::DoNotOptimize(chart.series.data());
    }
    state.counters["series"] = double(chart.series.size());
    state.counters["points"] = double(points);
}

void runPasses(benchmark::State &state, GraphOptions options)
{
    ReplayedRace race(int32_t(state.range(0)));
    measurePasses(state, race, options);
}

void BM_LapTimeGraph(benchmark::State &state)
{
    runPasses(state, GraphOptions());
}

void BM_LapTimeGraphSorted(benchmark::State &state)
{
    GraphOptions options;
    options.xAxis = GraphXAxis::TimeOfDay;
    options.SortByTimes = true;
    runPasses(state, options);
}

void BM_GapOnTrackEachLine(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::GapOnTrack;
    options.GapAtEachLine = true;
    runPasses(state, options);
}

} // namespace

BENCHMARK(BM_LapTimeGraph)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapTimeGraphSorted)->Arg(200)->Unit(benchmark::kMillisecond);
// BM_TowGraph/<laps>     the tow analysis of every car, whole laps (goal with 200 laps: under
//                        5 ms)
// BM_LapDiffGraph/<laps> every car's best lap against P1's at each timing line
namespace {

void BM_TowGraph(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::Tow;
    runPasses(state, options);
}

void BM_LapDiffGraph(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::LapDiff;
    options.BaseLap = GraphBaseLap::P1Best;
    options.CompareLap = GraphCompareLap::Best;
    runPasses(state, options);
}

} // namespace

BENCHMARK(BM_TowGraph)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapDiffGraph)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GapOnTrackEachLine)->Arg(200)->Unit(benchmark::kMillisecond);

// BM_GapAnalysisGraph/<laps>: the gap analysis of every car against the average-lap pace with
// the caution offset, three laps run on, the lap-down lines and a time-offset and a lap-down
// virtual car of the leader (goal with 200 laps: under 10 ms).
namespace {

using namespace Qt::StringLiterals;

void BM_GapAnalysisGraph(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::GapAnalysis;
    options.gapReference = GapReference::AverageLap;
    options.CautionOffset = true;
    options.ExtrapolateLaps = 3;
    options.ExtrapolateLapsChecked = true;
    ReplayedRace race(int32_t(state.range(0)));
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        const SessionModel &model = race.session->model();
        const QString leader
            = model.ViewCompetitors[model.ViewScoreboard[1].CompetitorIndex].Number;
        options.VirtualCarList = {u"L"_s, leader + u"G5"_s, leader + u"L"_s};
    }
    measurePasses(state, race, options);
}

} // namespace

BENCHMARK(BM_GapAnalysisGraph)->Arg(200)->Unit(benchmark::kMillisecond);

// BM_GapAnalysisRebuild/<laps>: the same graph redrawn by the graphing window on the program's
// own start-up: the pass under the model lock, the series into the chart's plottables and the
// offscreen replot (goal with 200 laps: under 100 ms).
namespace {

// A graphing window on the program's own start-up (offscreen, questions answered No), over the
// simulator's full race of laps fed through the program's live session, shown at 1200 x 800;
// its chart is redrawn by the window's own RefreshChart.
class GraphWindowBench
{
public:
    explicit GraphWindowBench(int32_t laps)
    {
        using namespace Qt::StringLiterals;
        if (!QApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "graphs_bench";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv); // lives until the program ends, as a program's does
        }
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        ProgramEnvironment env;
        env.title = u"Timing"_s;
        env.location.programFile = QDir(m_dir.path()).filePath(u"vantrel"_s);
        env.location.perUserFolder = QDir(m_dir.path()).filePath(u"user"_s);
        env.location.versionText = u"4.1.0.12"_s;
        env.location.registryFile = QDir(m_dir.path()).filePath(u"registry.ini"_s);
        env.arguments = {env.location.programFile, u"-OFFLINE"_s};
        MainWindowHooks hooks;
        hooks.refreshAnalysisWindows = &RefreshAnalysisWindows;
        hooks.saveGraphWindows = &SaveGraphWindows;
        m_main = std::make_unique<TfrmMain>(env, hooks);
        WindowRegistry registry;
        AttachGraphWindows(*m_main, registry);
        m_main->setStartupWindows(registry.createStartupWindows(m_main.get()));
        m_main->show();
        graph = qobject_cast<TfrmGraphAnalysis *>(m_main->startupWindow(u"frmGraphAnalysis"_s));

        SimOptions race = SimOptions::fullRace();
        race.laps = laps;
        m_main->session().input().append(GenerateSession(race).feed);
        m_main->session().decodeBuffered();
        m_main->session().stopParsing();
        graph->resize(1200, 800);
        graph->show();
    }

    ~GraphWindowBench()
    {
        m_main->close();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    GraphWindowBench(const GraphWindowBench &) = delete;
    GraphWindowBench &operator=(const GraphWindowBench &) = delete;

    // A click on a menu item; enable first for one the window keeps disabled.
    void click(const QString &name, bool enable = false)
    {
        QAction *action = graph->popupMenu()->findChild<QAction *>(name);
        if (enable)
            action->setEnabled(true);
        action->trigger();
    }

    // The number of the car in position 1 of the scoreboard.
    QString leader()
    {
        const QMutexLocker lock(&m_main->session().input().InputLock);
        const SessionModel &model = m_main->session().model();
        return model.ViewCompetitors[model.ViewScoreboard[1].CompetitorIndex].Number;
    }

    void measureRedraws(benchmark::State &state)
    {
        for (auto _ : state)
            graph->RefreshChart(true);
        state.counters["series"] = double(graph->plottableCount());
    }

    TfrmGraphAnalysis *graph = nullptr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_main;
};

void BM_GapAnalysisRebuild(benchmark::State &state)
{
    using namespace Qt::StringLiterals;
    GraphWindowBench window(int32_t(state.range(0)));
    const QString leader = window.leader();
    window.click(u"mnuSelectAllCars"_s);
    window.click(u"mnuGapAnalysis"_s);
    window.click(u"mnuvsAverageLap"_s);
    window.click(u"mnuCautionOffset"_s);
    window.click(u"mnuLapBehindLeader"_s);
    TfrmGraphAnalysis *graph = window.graph;
    graph->ExtrapolateLaps = 3;
    graph->popupMenu()->findChild<QAction *>(u"mnuExtrapolateLaps"_s)->setChecked(true);
    graph->VirtualCarList.append({leader + u"G5"_s, leader + u"L"_s});
    SortVirtualCarList(graph->VirtualCarList);
    window.measureRedraws(state);
}

} // namespace

BENCHMARK(BM_GapAnalysisRebuild)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(20);

namespace {

void BM_CautionBands(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    GraphMenuState menu;
    menu.setChecked(QStringLiteral("mnuLapStatus"), true);
    menu.checkRadio(QStringLiteral("mnuvsTimeOfDay"));
    size_t bands = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&input.InputLock);
        bands = LapStatusColor(model, menu, 0, 0, 1).bands.size();
        benchmark::DoNotOptimize(bands);
    }
    state.counters["bands"] = double(bands);
}

void BM_ChartCsv(benchmark::State &state)
{
    ReplayedRace race(int32_t(state.range(0)));
    GraphOptions options;
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        RefreshChartPass(race.session->model(), options, cars, chart);
    }
    qsizetype length = 0;
    for (auto _ : state) {
        length = ChartCsvText(ChartData(chart, 3)).size();
        benchmark::DoNotOptimize(length);
    }
    state.counters["chars"] = double(length);
}

} // namespace

BENCHMARK(BM_CautionBands)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartCsv)->Arg(200)->Unit(benchmark::kMillisecond);

// The graphs of the session log and the weather database over the same race:
//
//   BM_AverageByDriver/<laps>     average lap times of every car By Driver, one session-log
//                                 query per car (goal with 200 laps: under 20 ms)
//   BM_LapTimeWeather/<laps>      the lap-time graph against the time of day with all five
//                                 weather curves, the readings read once (goal: under 20 ms)
//   BM_LapTimeWeatherReplot/<laps>   the same redrawn by the graphing window (goal: under
//                                    100 ms)
//   BM_AverageByDriverReplot/<laps>  the By Driver average lap times redrawn by the graphing
//                                    window (goal: under 100 ms)

namespace {

void runDatabasePasses(benchmark::State &state, GraphOptions options)
{
    ReplayedRace race(int32_t(state.range(0)));
    measurePasses(state, race, options, true);
}

void BM_AverageByDriver(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::AverageLaptimes;
    options.ByDriver = true;
    runDatabasePasses(state, options);
}

void BM_LapTimeWeather(benchmark::State &state)
{
    GraphOptions options;
    options.xAxis = GraphXAxis::TimeOfDay;
    options.AmbientTemp = options.TrackTemp = options.Pressure = options.Humidity
        = options.WindSpeed = true;
    runDatabasePasses(state, options);
}

} // namespace

BENCHMARK(BM_AverageByDriver)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapTimeWeather)->Arg(200)->Unit(benchmark::kMillisecond);

namespace {

void BM_LapTimeWeatherReplot(benchmark::State &state)
{
    using namespace Qt::StringLiterals;
    GraphWindowBench window(int32_t(state.range(0)));
    window.click(u"mnuSelectAllCars"_s);
    window.click(u"mnuvsTimeOfDay"_s);
    for (const QString &name : {u"mnuAmbientTemp"_s, u"mnuTrackTemp"_s, u"mnuPressure"_s,
             u"mnuHumidity"_s, u"mnuWindSpeed"_s})
        window.click(name);
    window.measureRedraws(state);
}

void BM_AverageByDriverReplot(benchmark::State &state)
{
    using namespace Qt::StringLiterals;
    GraphWindowBench window(int32_t(state.range(0)));
    window.click(u"mnuSelectAllCars"_s);
    window.click(u"mnuAverageLaptimes"_s);
    window.click(u"mnuByDriver"_s, true); // kept disabled by the window, as in a restored menu
    window.measureRedraws(state);
}

} // namespace

BENCHMARK(BM_LapTimeWeatherReplot)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageByDriverReplot)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
