// A bulk refresh of a whole 33-car, 200-lap run through the bridge's dispatcher and handlers,
// with the bridge and session databases on disk: the reference objects first, then the run's
// Results, Lap, LineCrossing and SectionTime objects, each type between the comments of its
// transfer as the bridge sends them after a connect. Reports objects per second and, per type,
// the time per object over the type's last tenth against its first: a handler that scans its
// rows for each object grows with the run, one that uses an index does not.

#include "qtbenchmain.h"
#include "racegenerator.h"

#include "bridge/bridgedispatcher.h"
#include "bridge/tavrinhandlers.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using namespace vantrel;

// The run's objects by type, as the star lines of a refresh.
std::map<QByteArray, std::vector<QString>> refreshLines(const SimOptions &options)
{
    std::map<QByteArray, std::vector<QString>> lines;
    for (const SimBridgeObject &object : GenerateSession(options).bridge)
        lines[object.type].push_back(u"*Sim.Bridge."_s + QString::fromLatin1(object.type) + u':'
            + QString::fromUtf8(object.json));
    return lines;
}

QString transferWord(const QByteArray &type)
{
    if (type == "Lap")
        return u"Laps"_s;
    if (type == "LineCrossing")
        return u"LineCrossings"_s;
    if (type == "SectionTime")
        return u"SectionTimes"_s;
    return QString::fromLatin1(type) + u" objects"_s;
}

// One program's worth of bridge: a live session with its session database on disk and the
// bridge module with its own database, run in the main-thread form.
struct BridgeBench
{
    BridgeBench()
    {
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        live.openDatabase(dir.filePath(u"session.db"_s), false);
        {
            const QMutexLocker lock(&live.input().InputLock);
            live.model().LiveSessionInfo.SessionCode = u"R1"_s;
            live.model().LiveSessionInfo.TimeUnit = 1;
        }
        const auto now = [] { return QDateTime(QDate(2026, 5, 17), QTime(13, 0)); };
        module.setClock(now);
        module.start([](const QString &, const QString &) {}, now());
        module.activeRunId = 7;
        options.mainThread = true;
    }

    void send(const QString &line)
    {
        WindowWork work;
        dispatcher.handleLine(line, options, work);
    }

    // Sends one type's transfer; gives the elapsed nanoseconds after each object.
    std::vector<qint64> transfer(const QByteArray &type, const std::vector<QString> &lines)
    {
        const QString word = transferWord(type);
        const QString count = QString::number(qsizetype(lines.size()));
        std::vector<qint64> marks;
        marks.reserve(lines.size());
        QElapsedTimer clock;
        clock.start();
        send(u"#Comment Sending "_s + count + u' ' + word + u'.');
        for (const QString &line : lines) {
            send(line);
            marks.push_back(clock.nsecsElapsed());
        }
        send(u"#Comment "_s + count + u' ' + word + u" sent."_s);
        return marks;
    }

    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    TavrinModule module {
        live, {dir.filePath(u"db"_s), dir.filePath(u"defaultdb"_s), dir.filePath(u"logs"_s)}};
    TavrinDispatcher dispatcher {module, TavrinObjectHandlers(module)};
    TavrinDispatchOptions options;
};

// Time per object over the last tenth of a transfer against its first tenth.
double lastToFirstTenth(const std::vector<qint64> &marks)
{
    const size_t tenth = marks.size() / 10;
    if (tenth == 0)
        return 1;
    const double first = double(marks[tenth - 1]);
    const double last = double(marks.back() - marks[marks.size() - 1 - tenth]);
    return first > 0 ? last / first : 1;
}

void BM_BulkRefresh(benchmark::State &state, const SimOptions &options)
{
    const std::map<QByteArray, std::vector<QString>> lines = refreshLines(options);
    // The connect sequence's reference objects, then the run's bulk types.
    const char *const reference[] = {"Event", "Series", "Run", "Track", "TrackSolution", "Loop",
        "Section", "Team", "Entrant", "Driver", "Competitor", "Flag"};
    const char *const bulk[] = {"Results", "Lap", "LineCrossing", "SectionTime"};
    int64_t objects = 0;
    std::map<QByteArray, double> ratios;
    // One pass: the databases grow with it, so a second pass on the same module would measure
    // another thing (the benchmark runs one iteration).
    BridgeBench bench;
    for (const char *type : reference) {
        if (const auto found = lines.find(type); found != lines.end())
            bench.transfer(type, found->second);
    }
    for (auto _ : state) {
        for (const char *type : bulk) {
            const std::vector<QString> &typeLines = lines.at(type);
            const std::vector<qint64> marks = bench.transfer(type, typeLines);
            ratios[type] = std::max(ratios[type], lastToFirstTenth(marks));
            objects += int64_t(typeLines.size());
        }
    }
    state.counters["objects/s"] = benchmark::Counter(double(objects), benchmark::Counter::kIsRate);
    for (const auto &[type, ratio] : ratios)
        state.counters["lastTenth/firstTenth " + type.toStdString()] = ratio;
}
// The demo race (20 cars, 10 laps) and the full race (33 cars, 200 laps on the oval).
BENCHMARK_CAPTURE(BM_BulkRefresh, DemoRace, SimOptions::demoRace())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_BulkRefresh, FullRace, SimOptions::fullRace())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
