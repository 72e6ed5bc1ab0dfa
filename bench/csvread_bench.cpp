// Reading a CSV report with CR LF line breaks, as the importer's Process File reads it: a
// Passings-Detail report of the given size in MB, written once into a temporary folder.
//
//   BM_CsvReportRead/<MB>   the lines of the file (goal: time linear in the size, 200 MB within
//                           2.5 times the time of 100 MB)

#include "analysis/exchange/csvimport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

using namespace vantrel;

namespace {

// A Passings-Detail report of about megabytes MB, CR LF after each line.
QString writeReport(const QTemporaryDir &dir, int64_t megabytes)
{
    const QString name = dir.filePath(QStringLiteral("Passings-%1.csv").arg(megabytes));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    const qint64 target = megabytes * 1024 * 1024;
    file.write("CarNumber,FirstName,LastName,TimelineName,TimeOfDay,ElapsedTime,InPit,Lap,"
               "LapTime,Flag,Speed\r\n");
    QByteArray chunk;
    for (int i = 0; chunk.size() < 1024 * 1024; ++i) {
        chunk += QByteArray::number(i % 33 + 1) + ",Ann,Lee,SF,"
            + QByteArray::number(36000 + i % 1000) + ".123," + QByteArray::number(i % 7000)
            + ".456,False," + QByteArray::number(i % 200) + ",41.234,Green,217.5\r\n";
    }
    while (file.size() < target)
        file.write(chunk);
    return name;
}

void BM_CsvReportRead(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString report = writeReport(dir, state.range(0));
    for (auto _ : state) {
        QString error;
        const std::optional<QStringList> lines = ReadCsvReportFile(report, &error);
        if (!lines) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(lines->size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}

} // namespace

BENCHMARK(BM_CsvReportRead)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
