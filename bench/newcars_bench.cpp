// A field filling up: cars met for the first time join it through the competitor registry while
// the view shows the live field, as in the first lap of a session. The cost per car must stay
// flat however many cars are already in the field.

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

void BM_NewCarsJoinTheField(benchmark::State &state)
{
    const auto cars = int(state.range(0));
    QTemporaryDir data;
    const vantrel::CarSettingsFolders folders {data.path() + u'/', data.path()};
    QStringList numbers;
    for (int i = 0; i < cars; ++i)
        numbers.append(QString::number(i + 1));
    for (auto _ : state) {
        vantrel::SessionModel model;
        for (const QString &number : numbers)
            vantrel::FindOrAddCompetitor(model, number, -1, true, -1, -1, false, folders);
        benchmark::DoNotOptimize(model.ViewCompetitors.length());
    }
    state.SetItemsProcessed(state.iterations() * cars);
}
BENCHMARK(BM_NewCarsJoinTheField)->Arg(40)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
