// Entry records that each bring a new class name, through the decoder's entry
// record path with the class settings files in the data folder: the cost per
// record must stay flat however many names the feed sends, both while the class
// list fills and once it is full and every further record is refused.

#include "feed/entryrecord.h"
#include "feed/timegear.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Class settings files of a real size: a few dozen classes with colours, drive
// times and thresholds.
void writeClassFiles(const QString &folder)
{
    vantrel::IniFile colors(QDir(folder).filePath(u"ClassColors.ini"_s));
    vantrel::IniFile menus(QDir(folder).filePath(u"ClassMenus.ini"_s));
    for (int i = 0; i < 40; ++i) {
        const QString name = u"Known %1"_s.arg(i);
        colors.writeInteger(u"ClassColors"_s, name, 0x102030 + i);
        colors.writeInteger(u"MinimumDriveTimes"_s, name, 1000 + i);
        colors.writeInteger(u"MaximumDriveTimes"_s, name, 9000 + i);
        menus.writeInteger(u"LSP Threshold"_s, name, 10 + i);
    }
    colors.updateFile();
    menus.updateFile();
}

// One car whose entry record names a new class each time.
void BM_EntryRecordsWithNewClassNames(benchmark::State &state)
{
    const auto records = int(state.range(0));
    QTemporaryDir dir;
    writeClassFiles(dir.path());
    std::vector<QByteArray> lines;
    lines.reserve(size_t(records));
    for (int i = 0; i < records; ++i)
        lines.push_back("$E\xA6N\xA6"
                        "1\xA6R1\xA6"
                        "7\xA6"
                        "64\xA6"
                        "Ann Arbor\xA6"
                        "1\xA6"
                        "1\xA6"
                        "Class "
            + QByteArray::number(i));
    int64_t classes = 0;
    int64_t refused = 0;
    for (auto _ : state) {
        vantrel::SessionModel model;
        vantrel::TTimeGear gear {model};
        gear.Settings.load(vantrel::IniFile());
        int64_t logged = 0;
        gear.setProgramLog([&logged](const QString &) { ++logged; });
        vantrel::EntryRecordHooks hooks;
        hooks.carSettingsFolders = [&dir] { return vantrel::CarSettingsFolders {dir.path(), {}}; };
        for (const QByteArray &line : lines)
            vantrel::ProcessEntry(gear, line, hooks);
        classes = model.ClassList.length();
        refused = logged;
    }
    state.SetComplexityN(records);
    state.counters["classes"] = double(classes);
    state.counters["refused"] = double(refused);
    state.counters["per_record"] = benchmark::Counter(double(records),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EntryRecordsWithNewClassNames)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
