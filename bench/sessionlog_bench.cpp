// Inserts 100,000 SessionLog rows through the table cursor, one transaction per
// batch as the parse passes write them, and reports rows per second.

#include "model/databasetransaction.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"
#include "qtbenchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Each iteration starts from an empty database in a new temporary folder, so every run of inserts
// meets the same table. writeLap turns a row index into a car and a lap, and the benchmark
// argument sets how many such rows share a transaction: 100, 1000 and 10000 give 1000, 100 and 10
// commits.
constexpr int RowCount = 100000;

// Rows run through the 33 cars lap by lap: row 34 is car index 1 on lap 2, with ElapsedTime 80120.
// The last, row 99999, is car index 9 on lap 3031.
void writeLap(vantrel::TableCursor &log, int row)
{
    const int car = row % 33;
    const int lap = row / 33 + 1;
    log.insert();
    log.setValue(u"SessionCode"_s, u"R1"_s);
    log.setValue(u"Number"_s, QString::number(car + 1));
    log.setValue(u"TransponderID"_s, 1000 + car);
    log.setValue(u"Class"_s, u"Pro"_s);
    log.setValue(u"Driver"_s, u"Driver %1"_s.arg(car + 1));
    log.setValue(u"Rank"_s, car + 1);
    log.setValue(u"Laps"_s, lap);
    log.setValue(u"ElapsedTime"_s, lap * 40000 + car * 120);
    log.setValue(u"TOD"_s, qint64(50000000) + lap * 40000 + car * 120);
    log.setValue(u"LapTime"_s, 40000 + car);
    log.setValue(u"LapStatus"_s, u"T"_s);
    log.setValue(u"TrackStatus"_s, u"G"_s);
    log.setValue(u"Status"_s, u"Active"_s);
    log.setValue(u"OverallRank"_s, car + 1);
    // Divides by a double, since integer division would leave the value unchanged for the first
    // 86,400 rows.
    log.setValue(u"TimeStamp"_s, 45438.5 + row / 86400.0);
    log.setValue(u"TrackTemp"_s, 98.6);
    log.setValue(u"AmbTemp"_s, 72.4);
    log.setValue(u"WindDirection"_s, u"NNE"_s);
    log.post();
}

void BM_SessionLogInsert(benchmark::State &state)
{
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        vantrel::SessionDatabase db(u"vantrel"_s);
        db.setDatabaseFolder(dir.path());
        db.setDataFolder(dir.path());
        vantrel::OpenSessionDatabase(db, u"Bench.db"_s, true);
        vantrel::TableCursor log = db.openTable(u"SessionLog"_s);
        state.ResumeTiming();

        // The inner loop advances row, so batch must be positive or this loop would never end.
        for (int row = 0; row < RowCount;) {
            vantrel::DatabaseTransaction transaction(db.connection());
            for (int i = 0; i < batch && row < RowCount; ++i, ++row)
                writeLap(log, row);
            transaction.commit();
        }

        state.PauseTiming();
        if (log.recordCount() != RowCount)
            state.SkipWithError("row count differs");
        state.ResumeTiming();
    }
    // kIsRate divides the total by the measured time, which leaves out the paused setup and row
    // count.
    state.counters["rows_per_second"] = benchmark::Counter(
        double(RowCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_SessionLogInsert)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
