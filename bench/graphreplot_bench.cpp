// The rebuild of a graphing window's chart over the simulator's full race (33 cars): the pass
// under the model lock, then the series handed to the chart's plottables (reused by position,
// keys in seconds of the day on a time axis, weather on the right axis) and the chart drawn
// once offscreen at 1000 x 640, as the window does after each redraw.
//
//   BM_LapTimeWeatherReplot/<laps>   the lap-time graph against the time of day with all five
//                                    weather curves (goal with 200 laps: under 100 ms)
//   BM_AverageByDriverReplot/<laps>  the By Driver average lap times (goal: under 100 ms)

#include "replayedrace.h"

#include "analysis/graphs/graphrefresh.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QMutexLocker>

#include <algorithm>
#include <vector>

using namespace vantrel;

namespace {

using bench::ReplayedRace;

// Keeps one plottable per series across calls of show: slot i of m_plottables draws
// chart.series[i], so a later chart of the same shape only replaces data and styling instead of
// building new objects.
class ChartMirror
{
public:
    ChartMirror() { m_plot.resize(1000, 640); }

    void show(const GraphChart &chart)
    {
        // One date-time series is enough to scale the keys of every series, as they share the
        // bottom axis. Point x is then a fraction of a day: 0.5 becomes 43200 seconds.
        const bool time = chart.axes.bottomDateTime
            || std::any_of(chart.series.begin(), chart.series.end(),
                [](const GraphSeries &s) { return s.dateTimeX; });
        const double scale = time ? 86400.0 : 1.0;
        // Surplus plottables go from the back, so the remaining ones keep their positions.
        // removePlottable deletes the object, so its pointer must leave the list too.
        while (m_plottables.size() > chart.series.size()) {
            m_plot.removePlottable(m_plottables.back());
            m_plottables.pop_back();
        }
        for (size_t i = 0; i < chart.series.size(); ++i) {
            const GraphSeries &series = chart.series[i];
            const bool bars = series.kind == GraphSeriesKind::Bar;
            // A slot whose series changed between bars and a curve can't be reused; the null left
            // here makes the code below create the other type.
            if (i < m_plottables.size()
                && (qobject_cast<QCPBars *>(m_plottables[i]) != nullptr) != bars) {
                m_plot.removePlottable(m_plottables[i]);
                m_plottables[i] = nullptr;
            }
            if (i >= m_plottables.size())
                m_plottables.push_back(nullptr);
            // Taken only after the push_back above, which may move the vector's storage and would
            // leave an earlier reference dangling.
            QCPAbstractPlottable *&plottable = m_plottables[i];
            QVector<double> t;
            QVector<double> keys;
            QVector<double> values;
            for (const GraphPoint &point : series.points) {
                // The curve parameter is the point's index (0, 1, 2...), so points are joined in
                // series order even where their keys run backwards.
                t.append(double(t.size()));
                keys.append(point.x * scale);
                values.append(point.y);
            }
            if (bars) {
                // The static cast relies on the kind check above: a non-null slot already has the
                // matching type.
                auto *b = plottable ? static_cast<QCPBars *>(plottable)
                                    : new QCPBars(m_plot.xAxis, m_plot.yAxis);
                plottable = b;
                b->setData(keys, values);
            } else {
                auto *c = plottable ? static_cast<QCPCurve *>(plottable)
                                    : new QCPCurve(m_plot.xAxis, m_plot.yAxis);
                plottable = c;
                // The true promises data sorted by t, which the rising index guarantees.
                c->setData(t, keys, values, true);
                c->setScatterStyle(series.pointsVisible
                        ? QCPScatterStyle(QCPScatterStyle::ssDisc, series.pointSize)
                        : QCPScatterStyle(QCPScatterStyle::ssNone));
            }
            // Set on each pass, since a reused plottable may have served a series of the other
            // axis before.
            plottable->setValueAxis(series.rightAxis ? m_plot.yAxis2 : m_plot.yAxis);
            plottable->setPen(QPen(toQColor(series.color), std::max(series.penWidth, 0)));
            plottable->setName(series.title);
        }
        m_plot.yAxis2->setVisible(true);
        // Rescaling has to follow the loop, when every plottable has its new data and value axis.
        m_plot.xAxis->rescale();
        m_plot.yAxis->rescale();
        m_plot.yAxis2->rescale();
        benchmark::DoNotOptimize(m_plot.toPixmap(1000, 640));
    }

private:
    QCustomPlot m_plot;
    // Not owned: the plot deletes its plottables.
    std::vector<QCPAbstractPlottable *> m_plottables;
};

// The race is replayed once, before timing starts. Chart, car list and mirror outlive the
// iterations, so only the first pass creates the plottables.
void runRebuilds(benchmark::State &state, GraphOptions options)
{
    ReplayedRace race(int32_t(state.range(0)));
    FeedInput &input = race.session->input();
    const SessionModel &model = race.session->model();
    const QSqlDatabase database = race.session->database().connection();
    const QSqlDatabase weather = race.session->database().weatherConnection();
    options.carRule = GraphCarRule::AllCars;
    GraphChart chart;
    QStringList cars;
    ChartMirror mirror;
    for (auto _ : state) {
        {
            // The lock covers only the pass over the model; the drawing below reads the chart
            // alone.
            const QMutexLocker lock(&input.InputLock);
            RefreshChartPass(model, options, cars, chart, database, {}, weather);
        }
        mirror.show(chart);
    }
    state.counters["series"] = double(chart.series.size());
}

void BM_LapTimeWeatherReplot(benchmark::State &state)
{
    GraphOptions options;
    options.xAxis = GraphXAxis::TimeOfDay;
    options.AmbientTemp = options.TrackTemp = options.Pressure = options.Humidity
        = options.WindSpeed = true;
    runRebuilds(state, options);
}

void BM_AverageByDriverReplot(benchmark::State &state)
{
    GraphOptions options;
    options.type = GraphType::AverageLaptimes;
    options.ByDriver = true;
    runRebuilds(state, options);
}

} // namespace

BENCHMARK(BM_LapTimeWeatherReplot)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AverageByDriverReplot)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed before any benchmark runs, because ChartMirror holds a widget.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
