// The car work of one live-map refresh over the simulator's full race (33 cars) after it has run
// through the program's live session, on a 4,000-point map laid out at 1920 x 1080:
//
//   BM_PositionPass   the dead reckoning of the pit-lane and track orders
//   BM_MarkerBuild    the markers of the drawing pass (running order, team and follow cars)
//   BM_Paint          the copy of the static layer into the buffer and 33 markers with numbers
//   BM_LayerCopy      the copy of the static layer alone, the part of the paint markers do not
//                     change
//   BM_CarRefresh     all three, as one refresh does them; "share" is its part of the default
//                     100 ms refresh period, in percent

#include "replayedrace.h"

#include "analysis/trackmap/carmarkers.h"
#include "analysis/trackmap/mapgeometry.h"
#include "model/carposition.h"
#include "model/teamcar.h"
#include "trackmap/markerpainter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

constexpr int MapPoints = 4000;
constexpr double RefreshPeriodMs = 100;

// The race as the program holds it after the feed went through the decoder, with a map and
// the options a map window would fill in.
struct MapRace : bench::ReplayedRace
{
    std::vector<QPoint> track;
    std::vector<QPoint> pit;
    QImage layer;
    QImage buffer;
    QFont font;
    CarPositionOptions positions;
    CarMarkerOptions options;
    double clockMs = 1000;

    MapRace()
        : ReplayedRace(20)
    {
        // An oval of 4,000 points, one per metre, fitted to the screen.
        TTrackPolyline map;
        map.setLength(MapPoints + 1);
        for (int i = 0; i <= MapPoints; ++i) {
            const double a = 2 * std::numbers::pi * i / MapPoints;
            map[i] = TTrackArray {double(i), 900 * std::cos(a), 400 * std::sin(a)};
        }
        MapTransform transform;
        FitTrackToArea(transform, map, {}, MapFitArea {1920, 1080});
        track = ScreenPolyline(transform, map, false);
        pit.assign(track.begin(), track.begin() + 400);

        layer = QImage(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        layer.fill(0xFF204020);
        font = QFont(u"DejaVu Sans"_s);
        font.setPixelSize(14);
        const QFontMetrics metrics(font);

        positions.TrackScreenPointCount = int64_t(track.size());
        positions.TrackPointCount = int64_t(track.size());
        positions.PitScreenPointCount = int64_t(pit.size());
        positions.Spacing = true;
        positions.SpacingXX = metrics.horizontalAdvance(u"XX"_s) / transform.Scale;
        positions.SpacingXXX = metrics.horizontalAdvance(u"XXX"_s) / transform.Scale;

        options.TrackScreenPoints = &track;
        options.PitScreenPoints = &pit;
        options.CarTextHeight = metrics.height();
        options.TextWidthXX = metrics.horizontalAdvance(u"XX"_s);
        options.textWidth
            = [metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
        options.MapScale = transform.Scale;
        options.BufferSize = QSize(1920, 1080);
        options.Spacing = true;
        options.HighlightFollowCars = true;
        options.HighlightSlowCars = true;
        options.TireType = true;

        SessionModel &model = session->model();
        const QMutexLocker lock(&session->input().InputLock);
        if (model.LiveCompetitors.length() > 2) {
            options.TeamCarList = model.LiveCompetitors[0].Number + u','
                + model.LiveCompetitors[1].Number + u',' + model.LiveCompetitors[2].Number;
            ResolveTeamCar(model, model.LiveCompetitors[0].Number);
        }
        // Spread the cars round the lap so that the pass holds and spaces them.
        for (int64_t c = 0; c < model.ViewCompetitors.length(); ++c)
            model.ViewCompetitors[c].MapDistance = double((c * 97) % MapPoints);
    }

    SessionModel &model() { return session->model(); }

    MapClock tick()
    {
        clockMs += RefreshPeriodMs;
        return MapClock {clockMs, 1'702'000'000'000 + int64_t(clockMs), 45000};
    }

    void positionPass(const MapClock &clock)
    {
        UpdateCarPositions(model(), model().PitLaneScoreboard, positions, clock.monotonicMs);
        UpdateCarPositions(model(), model().TrackOrderScoreboard, positions, clock.monotonicMs);
    }

    std::vector<CarMarker> markers(const MapClock &clock)
    {
        std::vector<CarMarker> out;
        DrawCarState state;
        DrawCars(model(), model().RunningOrderScoreboard, options, clock, state, out);
        return out;
    }

    void paint(const std::vector<CarMarker> &cars, const MapClock &clock)
    {
        buffer = layer.copy();
        QPainter painter(&buffer);
        PaintCarMarkers(painter, cars, MarkerPaintStyle {1, 191, font, BlinkPhaseOn(clock.wallMs)});
    }
};

void BM_PositionPass(benchmark::State &state)
{
    MapRace race;
    for (auto _ : state) {
        const QMutexLocker lock(&race.session->input().InputLock);
        race.positionPass(race.tick());
    }
    state.counters["cars"] = double(race.model().RunningOrderScoreboard.length() - 1);
}

void BM_MarkerBuild(benchmark::State &state)
{
    MapRace race;
    size_t count = 0;
    for (auto _ : state) {
        const QMutexLocker lock(&race.session->input().InputLock);
        const std::vector<CarMarker> markers = race.markers(race.tick());
        count = markers.size();
        benchmark::DoNotOptimize(markers.data());
    }
    state.counters["markers"] = double(count);
}

void BM_Paint(benchmark::State &state)
{
    MapRace race;
    std::vector<CarMarker> markers;
    {
        const QMutexLocker lock(&race.session->input().InputLock);
        markers = race.markers(race.tick());
    }
    for (auto _ : state)
        race.paint(markers, race.tick());
    state.counters["markers"] = double(markers.size());
}

void BM_LayerCopy(benchmark::State &state)
{
    MapRace race;
    for (auto _ : state) {
        race.buffer = race.layer.copy();
        benchmark::DoNotOptimize(race.buffer.constBits());
    }
}

void BM_CarRefresh(benchmark::State &state)
{
    MapRace race;
    for (auto _ : state) {
        const MapClock clock = race.tick();
        std::vector<CarMarker> markers;
        {
            const QMutexLocker lock(&race.session->input().InputLock);
            race.positionPass(clock);
            markers = race.markers(clock);
        }
        race.paint(markers, clock);
    }
    state.counters["share"]
        = benchmark::Counter(double(state.iterations()) * 100 / RefreshPeriodMs / 1000,
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PositionPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkerBuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayerCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarRefresh)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
