// One refresh of the linear map over the simulator's full race (33 cars) after it has run
// through the program's live session, on a picture 1920 pixels wide:
//
//   BM_LinearMapPass     the gap pass and the layout of every item (under the lock in the program)
//   BM_LinearMapPaint    the painting of those items into the picture
//   BM_LinearMapRefresh  both, as one refresh does them; the goal is under 5 ms

#include "replayedrace.h"

#include "analysis/linearmap/linearmap.h"
#include "model/teamcar.h"
#include "trackmap/linearmappainter.h"

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMutexLocker>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct LinearMapRace : bench::ReplayedRace
{
    LinearMapOptions options;
    std::vector<THitZone> zones;
    QFont font;

    LinearMapRace()
        : ReplayedRace(20)
    {
        font = QFont(u"DejaVu Sans"_s);
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        options.Size = QSize(1920, 160);
        options.U = metrics.horizontalAdvance(u"XXX"_s);
        options.NumberHeight = metrics.height();
        options.TextHeightX = metrics.height();
        options.TextWidth
            = [metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
        options.Ticks = true;
        options.TireType = true;
        options.Ranges.push_back(TTimeRange {20000, 40000, u"Window"_s, 0x00FF});
        SessionModel &model = session->model();
        const QMutexLocker lock(&session->input().InputLock);
        const int32_t middle = model.RunningOrderScoreboard[model.RunningOrderScoreboard.length() / 2]
                                   .CompetitorIndex;
        ResolveTeamCar(model, model.ViewCompetitors[middle].Number);
    }

    LinearMapPicture pass()
    {
        const QMutexLocker lock(&session->input().InputLock);
        return RefreshLinearMap(session->model(), options, 1'702'000'000'100, zones);
    }
};

LinearMapRace &race()
{
    static LinearMapRace r;
    return r;
}

void BM_LinearMapPass(benchmark::State &state)
{
    LinearMapRace &r = race();
    for (auto _ : state)
        benchmark::DoNotOptimize(r.pass());
}
BENCHMARK(BM_LinearMapPass)->Unit(benchmark::kMicrosecond);

void BM_LinearMapPaint(benchmark::State &state)
{
    LinearMapRace &r = race();
    const LinearMapPicture picture = r.pass();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            RenderLinearMap(picture, r.options.Size, r.font, 2, 200, 1'702'000'000'100));
}
BENCHMARK(BM_LinearMapPaint)->Unit(benchmark::kMicrosecond);

void BM_LinearMapRefresh(benchmark::State &state)
{
    LinearMapRace &r = race();
    for (auto _ : state) {
        const LinearMapPicture picture = r.pass();
        benchmark::DoNotOptimize(
            RenderLinearMap(picture, r.options.Size, r.font, 2, 200, 1'702'000'000'100));
    }
}
BENCHMARK(BM_LinearMapRefresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
