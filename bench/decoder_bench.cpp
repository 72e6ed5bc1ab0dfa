// The decoder alone: a million records of the feed's busy kinds cut off an
// input buffer and handed to handlers that cut every field, against the floor
// of that work: splitting the same bytes into lines and fields with memchr
// and nothing else. Prints both rates and their ratio.

#include "feed/feedfieldcursor.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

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

const QByteArray &feed()
{
    static const QByteArray generated = generatedFeed();
    return generated;
}

// Every handler cuts all of its record's fields, as the line-crossing
// handler does: views into the record, no copies.
int32_t cutFields(const QByteArray &record)
{
    vantrel::FeedFieldCursor cursor(record);
    int32_t fields = 0;
    while (!cursor.atEnd()) {
        benchmark::DoNotOptimize(cursor.next());
        ++fields;
    }
    return fields;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double g_decoderRate = 0;
double g_floorRate = 0;

void BM_ProcessRecordMixedKinds(benchmark::State &state)
{
    vantrel::SessionModel model;
    TTimeGear gear(model);
    gear.Settings.load(vantrel::IniFile());
    for (char kind : QByteArray("CSLHPEA"))
        gear.setHandler(kind, cutFields);

    int64_t decoded = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray buffer = feed();
        buffer.detach();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        while (buffer.size() > 4) {
            benchmark::DoNotOptimize(gear.ProcessRecord(buffer).kind);
            ++decoded;
        }
        seconds += secondsSince(start);
    }
    if (seconds > 0)
        g_decoderRate = double(decoded) / seconds;
    state.counters["records/s"] = benchmark::Counter(double(decoded), benchmark::Counter::kIsRate);
    state.counters["records"] = double(decoded) / double(state.iterations());
}

// The floor: find each line end and each field separator with memchr.
void BM_MemchrFloor(benchmark::State &state)
{
    const QByteArray &bytes = feed();
    int64_t lines = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const char *p = bytes.constData();
        const char *const end = p + bytes.size();
        int64_t fields = 0;
        while (p < end) {
            const char *eol = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            if (!eol)
                break;
            const char *field = p;
            for (;;) {
                const char *sep = static_cast<const char *>(
                    std::memchr(field, TTimeGear::FieldSeparator, size_t(eol - field)));
                benchmark::DoNotOptimize(field);
                ++fields;
                if (!sep)
                    break;
                field = sep + 1;
            }
            ++lines;
            p = eol + 1;
        }
        benchmark::DoNotOptimize(fields);
        seconds += secondsSince(start);
    }
    if (seconds > 0)
        g_floorRate = double(lines) / seconds;
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ProcessRecordMixedKinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_decoderRate > 0 && g_floorRate > 0) {
        std::printf(
            "decoder %.2f M records/s, memchr floor %.2f M lines/s, floor / decoder = %.1f\n",
            g_decoderRate / 1e6, g_floorRate / 1e6, g_floorRate / g_decoderRate);
    }
    return 0;
}
