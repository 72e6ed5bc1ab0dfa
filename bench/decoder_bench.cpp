#include "common/textutils.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <array>

using vantrel::TTimeGear;

namespace {

constexpr int RecordCount = 1'000'000;

// Record shapes of the feed's busy kinds, field counts close to the real ones.
QByteArray generatedFeed()
{
    const QByteArray sep(1, TTimeGear::FieldSeparator);
    const std::array<QByteArray, 8> heads = {
        "$C" + sep + "U" + sep + "1A2B" + sep + "S1",
        "$S" + sep + "U" + sep + "1A2C" + sep + "S1",
        "$L" + sep + "U" + sep + "1A2D" + sep + "S1",
        "$L" + sep + "U" + sep + "1A2E" + sep + "S1",
        "$H" + sep + "U" + sep + "1A2F" + sep + "S1",
        "$P" + sep + "U" + sep + "1A30" + sep + "S1",
        "$E" + sep + "U" + sep + "1A31" + sep + "S1",
        "$A" + sep + "U" + sep + "1A32" + sep + "S1",
    };
    QByteArray feed;
    feed.reserve(qsizetype(RecordCount) * 80);
    for (int i = 0; i < RecordCount; ++i) {
        feed += heads[size_t(i) % heads.size()];
        for (int f = 0; f < 12; ++f) {
            feed += sep;
            feed += QByteArray::number((i * 31 + f * 7) & 0xFFFF, 16).toUpper();
        }
        feed += "\r\n";
    }
    return feed;
}

// Every handler cuts all of its record's fields, as the real ones do.
int32_t cutFields(const QByteArray &record)
{
    static const QByteArray sep(1, TTimeGear::FieldSeparator);
    QByteArray rest = record;
    int32_t fields = 0;
    while (!rest.isEmpty()) {
        benchmark::DoNotOptimize(vantrel::NextFieldAnsi(sep, rest));
        ++fields;
    }
    return fields;
}

void BM_ProcessRecordMixedKinds(benchmark::State &state)
{
    const QByteArray feed = generatedFeed();
    vantrel::SessionModel model;
    TTimeGear gear(model);
    gear.Settings.load(vantrel::IniFile());
    for (char kind : QByteArray("CSLHPEA"))
        gear.setHandler(kind, cutFields);

    int64_t decoded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray buffer = feed;
        buffer.detach();
        state.ResumeTiming();
        while (buffer.size() > 4) {
            benchmark::DoNotOptimize(gear.ProcessRecord(buffer).kind);
            ++decoded;
        }
    }
    state.counters["records/s"] = benchmark::Counter(double(decoded), benchmark::Counter::kIsRate);
    state.counters["records"] = double(decoded) / double(state.iterations());
}

BENCHMARK(BM_ProcessRecordMixedKinds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
