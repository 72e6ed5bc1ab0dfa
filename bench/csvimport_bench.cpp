// The whole CSV import of a large Passings-Detail report, as the importer's Process File runs
// it: the report streamed from its file, each line parsed and written into the session model
// and a session database on disk, in slices of 100 lines. Each import runs in a child process of
// its own, so that its peak resident memory is its own.
//
//   BM_CsvImport/<MB>           the run over a report of that size (goals: time linear in the
//                               size, 200 MB within 2.5 times the time of 100 MB; peak memory
//                               flat, the same for both sizes)
//   BM_CsvImportWholeList/<MB>  the same lines read into one list first and then parsed, the way
//                               the import held a report before it streamed, for comparison
//   BM_CsvImportGrowing/<MB>    the run over a report whose session grows with it (goal: peak
//                               memory levels off at the session's bound on its laps, the same
//                               for every size; at 240 MB the report's race reaches lap 8,733)
//
// The report of BM_CsvImport is one race (40 cars, 60 laps, three timing lines) written again and
// again until it has its size: every copy fills the same laps, so the session in memory stays the
// size of one race whatever the size of the report, and what grows with the report is only its
// rows on disk. The report of BM_CsvImportGrowing is one long race of 200 cars, a crossing of I1
// and of SF a lap, its laps going on until the report has its size: every lap is a new one, until
// the session's laps reach their bound and the lines past it are refused.
// Counters: peak_rss_MB (the child's ru_maxrss), MB_per_s.

#include "analysis/exchange/csvimport.h"
#include "qtbenchmain.h"
#include "store/sessiondatabase.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>

extern char **environ;

using namespace vantrel;
using namespace Qt::StringLiterals;

namespace {

const char childOption[] = "--csvimport-child=";

// How a report fills its session.
enum class ReportKind { RepeatedRace, GrowingRace };

// One Passings-Detail line.
QByteArray passing(int car, const char *line, double elapsed, bool pit, int lap)
{
    const QByteArray at = QByteArray::number(36000.0 + elapsed, 'f', 3);
    return QByteArray::number(car) + ",Ann,Lee," + line + "," + at + ","
        + QByteArray::number(elapsed, 'f', 3) + (pit ? ",True," : ",False,")
        + QByteArray::number(lap) + "," + QByteArray::number(lap) + ",Green," + at + "\r\n";
}

// The long race of a growing report: 200 cars, I1 and SF every lap, laps on until the size.
void writeGrowingRace(QFile &file, qint64 target)
{
    QByteArray lap;
    for (int n = 0; file.size() < target; ++n) {
        lap.clear();
        for (int line = 0; line < 2; ++line) {
            for (int car = 1; car <= 200; ++car)
                lap += passing(
                    car, line == 0 ? "I1" : "SF", n * 90.0 + line * 45.0 + car * 0.2, false, n);
        }
        file.write(lap);
    }
}

// A Passings-Detail report of about megabytes MB, CR LF after each line.
QString writeReport(const QTemporaryDir &dir, int64_t megabytes, ReportKind kind)
{
    const QString name = dir.filePath(u"Passings-%1-%2.csv"_s.arg(megabytes).arg(int(kind)));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("CarNumber,FirstName,LastName,TimelineName,PassingTime,ElapsedTime,Pit,Lap,"
               "LeaderLap,Flag,PassingTOD\r\n");
    const qint64 target = megabytes * 1024 * 1024;
    if (kind == ReportKind::GrowingRace) {
        writeGrowingRace(file, target);
        return name;
    }
    QByteArray race;
    const char *lines[] = {"SF", "T1", "T2"};
    for (int lap = 0; lap < 60; ++lap) {
        for (int line = 0; line < 3; ++line) {
            for (int car = 1; car <= 40; ++car)
                race += passing(car, lines[line], lap * 90.0 + line * 30.0 + car * 0.25,
                    lap % 20 == 19 && line == 0, lap);
        }
    }
    while (file.size() < target)
        file.write(race);
    return name;
}

// The import in this process; the seconds it took, or a negative value when it failed.
double importReport(const QString &report, bool wholeList)
{
    QTemporaryDir dir;
    SessionDatabase database(u"Vantrel"_s);
    database.setDatabaseFolder(dir.path());
    database.setDataFolder(dir.path());
    OpenSessionDatabase(database, u"Bench.db"_s, true);
    SessionModel model;
    model.LiveSessionInfo.TimeUnit = 1;
    model.LiveSessionInfo.SessionCode = u"R"_s;
    model.TrackData.ControlLine = u"SF"_s;
    for (const QString &name : {u"SF"_s, u"T1"_s, u"T2"_s, u"I1"_s}) {
        TTimeLine line;
        line.Name = name;
        model.TrackData.TimeLines.append(line);
    }
    CsvImportTarget target {
        model, database.connection(), CarSettingsFolders {dir.path(), QString()}, 46000.5};

    QElapsedTimer clock;
    clock.start();
    if (wholeList) {
        const std::optional<QStringList> lines = ReadCsvReportFile(report);
        if (!lines || lines->isEmpty())
            return -1;
        DatabaseTransaction transaction(target.db);
        PrepareCsvImport(CsvReportKind::Passings, target);
        for (qsizetype i = 1; i < lines->size(); ++i)
            ImportPassings(target, lines->at(i));
        transaction.commit();
        return double(clock.nsecsElapsed()) / 1e9;
    }
    CsvLineReader reader;
    QString header;
    if (!reader.open(report, CsvReportMaxBytes) || !reader.next(header))
        return -1;
    CsvImportRun run(target, IdentifyCsvReport(header), header, std::move(reader));
    run.prepare();
    CsvImportRun::State state = CsvImportRun::State::Running;
    while (state == CsvImportRun::State::Running) {
        state = run.step(100);
        run.takeLines();
        run.takeMessages();
        run.takeProgress();
    }
    if (state != CsvImportRun::State::Finished)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

struct ChildResult
{
    double seconds = -1;
    double peakMegabytes = 0;
};

// Runs this program again as the child that imports the report; its time comes back through a
// file, its peak memory from the kernel.
ChildResult importInChild(const QString &report, bool wholeList, const QTemporaryDir &dir)
{
    const QString resultFile = dir.filePath(u"result.txt"_s);
    QFile::remove(resultFile);
    const std::string option = childOption + report.toStdString() + "|" + resultFile.toStdString()
        + (wholeList ? "|list" : "|stream");
    char self[] = "/proc/self/exe";
    std::string argv0 = "csvimport_bench";
    char *argv[] = {argv0.data(), const_cast<char *>(option.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0)
        return {};
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    QFile result(resultFile);
    if (!result.open(QIODevice::ReadOnly))
        return {};
    return {result.readAll().trimmed().toDouble(), double(usage.ru_maxrss) / 1024.0};
}

void runImports(benchmark::State &state, bool wholeList, ReportKind kind = ReportKind::RepeatedRace)
{
    QTemporaryDir dir;
    const QString report = writeReport(dir, state.range(0), kind);
    double peak = 0;
    for (auto _ : state) {
        const ChildResult result = importInChild(report, wholeList, dir);
        if (result.seconds < 0) {
            state.SkipWithError("the import failed");
            break;
        }
        state.SetIterationTime(result.seconds);
        peak = std::max(peak, result.peakMegabytes);
    }
    state.counters["peak_rss_MB"] = peak;
    state.counters["MB_per_s"] = benchmark::Counter(
        double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 1024 * 1024);
}

void BM_CsvImport(benchmark::State &state)
{
    runImports(state, false);
}

void BM_CsvImportWholeList(benchmark::State &state)
{
    runImports(state, true);
}

void BM_CsvImportGrowing(benchmark::State &state)
{
    runImports(state, false, ReportKind::GrowingRace);
}

// The child: imports the report it is given and writes the seconds it took.
int runChild(int argc, char **argv, const char *request)
{
    QCoreApplication app(argc, argv);
    const QStringList parts = QString::fromLocal8Bit(request).split(u'|');
    if (parts.size() != 3)
        return 2;
    const double seconds = importReport(parts[0], parts[2] == u"list"_s);
    if (seconds < 0)
        return 1;
    QFile result(parts[1]);
    if (!result.open(QIODevice::WriteOnly))
        return 1;
    result.write(QByteArray::number(seconds, 'f', 6));
    return 0;
}

} // namespace

BENCHMARK(BM_CsvImport)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_CsvImportWholeList)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

BENCHMARK(BM_CsvImportGrowing)
    ->Arg(100)
    ->Arg(200)
    ->Arg(240)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], childOption, std::strlen(childOption)) == 0)
            return runChild(argc, argv, argv[i] + std::strlen(childOption));
    }
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
