// The bridge's JSON unit on its busiest object, a Results standing of one car: parsing the UTF-8
// line as each handler does, and the indented text a failed row writes into the debug log.

#include "bridge/tjson.h"
#include "bridge/tjsonparser.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

namespace {

// Times the JSON unit in both directions on one shared record: one benchmark turns the bytes into
// a tree on each iteration, the other parses once before its timed loop and then writes that tree
// out again and again. The adjacent raw literals join into a single line with no line breaks.
const QByteArray Results(
    R"({"Id":101,"RunId":17,"CarNo":"07","Transponder":1234567,"Driver":{"Id":55},)"
    R"("Equipment":"DW12","Team":{"Id":3},"EntrantId":9,"StartPosition":4,"LiveRank":2,)"
    R"("Rank":2,"Laps":120,"LapsLed":11,"Diff":{"Time":"1.234","Laps":0},)"
    R"("Gap":{"Time":"0.500","Laps":0},"LiveGap":{"Ahead":1.25,"Behind":-0.5},)"
    R"("BestLap":{"Time":"1:23.4567","Speed":187.9,"Number":44,"RunId":17},)"
    R"("LastLap":{"Time":"1:24.000","Speed":186.1},"AverageSpeed":150.5,)"
    R"("TotalTime":"1:02:03.456","Marker":"","Status":"Active","Comment":"","OffTrack":false,)"
    R"("PitStops":{"Total":3,"PitLastLap":99,"LapsSincePit":21},)"
    R"("Points":{"Driver":40,"Entrant":40,"Engine":0,"PitStopPerformance":0},)"
    R"("OvalQualifying":{"Times":["40.1","40.2"],"Speeds":[224.1,223.9],"Status":""},)"
    R"("NonTow":{"Time":"40.5","Speed":222.0,"Lap":3,"Rank":5},)"
    R"("RacePasses":{"Total":12,"Passed":9},)"
    R"("Telemetry":{"OvertakeRemaining":120,"TireType":"Primary"},"Source":"RI","Prefix":""})");

void BM_ParseResults(benchmark::State &state)
{
    for (auto _ : state) {
        // Parser and tree both live inside the loop body, so each iteration also pays for
        // constructing the parser and releasing the tree.
        vantrel::TJsonParser parser;
        vantrel::TJsonPtr root = parser.ParseUtf8(Results);
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Results.size());
}
BENCHMARK(BM_ParseResults);

void BM_WriteResultsIndented(benchmark::State &state)
{
    // Parsed before the loop so that only the writing is timed. The parser is a temporary
    // destroyed at the end of this statement, so the tree has to outlive it.
    const vantrel::TJsonPtr root = vantrel::TJsonParser().ParseUtf8(Results);
    for (auto _ : state) {
        const QString text = root->ToString(true, false, 2);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_WriteResultsIndented);

} // namespace

BENCHMARK_MAIN();
