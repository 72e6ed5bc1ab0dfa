// Decodes a generated race (33 cars, 200 laps, 12 timing lines) of line-crossing
// and completed-lap records through the decoder into an in-memory session
// database, one transaction per parse pass, and reports records per second.

#include "feed/completedlap.h"
#include "feed/linecrossing.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/competitorregistry.h"
#include "model/sectionlog.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "store/crossingrowwriter.h"
#include "store/databasetransaction.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

constexpr int Cars = 33;
constexpr int Laps = 200;
constexpr int Lines = 12; // SF and L1 .. L11, one section from each to the next
constexpr int RecordsPerPass = 250; // about what the parse timer finds in 125 ms at a busy race
constexpr int SectionInches = 13200; // 12 x 13200 inches = 2.5 miles

QByteArray record(std::initializer_list<QByteArray> fields)
{
    QByteArray text;
    for (const QByteArray &field : fields) {
        if (!text.isEmpty())
            text += TTimeGear::FieldSeparator;
        text += field;
    }
    return text + "\r\n";
}

QByteArray hex(int64_t value)
{
    return QByteArray::number(qlonglong(value), 16).toUpper();
}

QByteArray lineName(int line)
{
    return line == 0 ? QByteArray("SF") : "L" + QByteArray::number(line);
}

QByteArray trackRecord()
{
    std::vector<QByteArray> fields = {"$T", "U", "x", "R1", "Bench Park", "R", "2.5", hex(Lines)};
    for (int s = 0; s < Lines; ++s) {
        fields.push_back("S" + QByteArray::number(s + 1));
        fields.push_back(QByteArray::number(SectionInches));
        fields.push_back(lineName(s));
        fields.push_back(lineName((s + 1) % Lines));
    }
    QByteArray text;
    for (const QByteArray &field : fields) {
        if (!text.isEmpty())
            text += TTimeGear::FieldSeparator;
        text += field;
    }
    return text + "\r\n";
}

// The race as the feed sends it: every crossing in time order (now and then
// two arriving swapped, as loops report late), a completed lap after each
// start/finish crossing. Car c runs laps of 60 s + 40 ms x c, so the field
// spreads out and the leader laps the back markers.
struct GeneratedRace
{
    QByteArray feed;
    int64_t records = 0;
};

GeneratedRace generateRace()
{
    struct Event
    {
        int64_t time;
        int car;
        int line;
        int lap;
    };
    std::vector<Event> events;
    events.reserve(size_t(Cars) * Laps * Lines);
    for (int car = 0; car < Cars; ++car) {
        const int64_t lapTime = 60000 + 40 * car;
        const int64_t start = 1000 + 150 * car;
        for (int lap = 1; lap <= Laps; ++lap) {
            for (int line = 1; line <= Lines; ++line) {
                const int64_t time = start + (lap - 1) * lapTime + lapTime * line / Lines;
                events.push_back({time, car, line % Lines, lap});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(),
        [](const Event &a, const Event &b) { return a.time < b.time; });
    for (size_t i = 97; i + 1 < events.size(); i += 97)
        std::swap(events[i], events[i + 1]);

    GeneratedRace race;
    race.feed = trackRecord();
    std::vector<int64_t> best(Cars, 0);
    for (const Event &e : events) {
        const QByteArray number = QByteArray::number(e.car + 1);
        const QByteArray transponder = hex(1000 + e.car);
        race.feed += record({"$L", "U", "x", "R1", number, transponder, lineName(e.line), "A",
            hex(e.time), "G", ""});
        ++race.records;
        if (e.line != 0)
            continue;
        const int64_t lapTime = 60000 + 40 * e.car;
        if (best[size_t(e.car)] == 0 || lapTime < best[size_t(e.car)])
            best[size_t(e.car)] = lapTime;
        race.feed += record({"$C", "N", transponder + hex(e.lap).rightJustified(4, '0'), "R1",
            hex(e.car + 1), number, transponder, hex(e.lap), hex(e.time), hex(lapTime), "T",
            hex(best[size_t(e.car)]), "1", "0", "0", "0", "0", hex(e.car + 1),
            hex(best[size_t(e.car)]), "Active", "G", "0", "0", hex(e.car + 1), "0",
            "Driver " + number, ""});
        ++race.records;
    }
    return race;
}

const GeneratedRace &race()
{
    static const GeneratedRace generated = generateRace();
    return generated;
}

// The decoder with the track, completed-lap and line-crossing handlers and
// the store's row writers, as the program wires them.
struct Pipeline
{
    explicit Pipeline(const QString &folder)
    {
        database.setDatabaseFolder(folder);
        database.setDataFolder(folder);
        OpenSessionDatabase(database, u"Bench.db"_s, true, true);

        gear.Settings.load(IniFile());
        gear.setProgramLog([this](const QString &line) {
            if (log.size() < 5)
                log << line;
        });
        gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
        TSessionInfo &info = model.LiveSessionInfo;
        info.RunType = u"R"_s; // what the run record would say
        info.TrackStatus = u"G"_s; // and the heartbeats
        info.ElapsedSeconds = 86400;
        info.SessionCode = u"R1"_s;
        // Cars with a class write their Session and SessionLog rows.
        for (int car = 0; car < Cars; ++car) {
            const int32_t index = FindOrAddCompetitor(
                model, QString::number(car + 1), -1, true, 1000 + car, -1, false, {});
            model.LiveCompetitors[index].ClassName = u"Pro"_s;
        }

        registerTrackHandlers(gear, {});
        CompletedLapHooks lapHooks;
        lapHooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        lapHooks.rows = &lapRows;
        registerCompletedLapHandler(gear, lapHooks);

        LineCrossingHooks crossingHooks;
        crossingHooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        crossingHooks.rows = crossingRows;
        crossingHooks.sections.appendSectionLogRow
            = [this](const SectionLogRow &row) { AppendSectionLogRow(database.connection(), row); };
        crossingHooks.sessionConnection = [this] { return database.connection(); };
        registerLineCrossing(gear, std::move(crossingHooks));
    }

    // Decodes the whole buffer, RecordsPerPass records to a transaction.
    int64_t run(QByteArray buffer)
    {
        int64_t failed = 0;
        while (buffer.size() > 4) {
            DatabaseTransaction pass(database.connection());
            for (int i = 0; i < RecordsPerPass && buffer.size() > 4; ++i) {
                if (gear.ProcessRecord(buffer).kind == RecordResult::Kind::Rejected)
                    ++failed;
            }
            pass.commit();
        }
        return failed;
    }

    SessionDatabase database {u"vantrel"_s};
    QStringList log;
    SessionModel model;
    TTimeGear gear {model};
    LapRowWriter lapRows {database};
    std::shared_ptr<CrossingRowWriter> crossingRows = std::make_shared<CrossingRowWriter>(database);
};

void BM_LineCrossingSession(benchmark::State &state)
{
    const GeneratedRace &session = race();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto pipeline = std::make_unique<Pipeline>(dir.path());
        state.ResumeTiming();

        const int64_t failed = pipeline->run(session.feed);

        state.PauseTiming();
        const qint64 rows = pipeline->database.openTable(u"LineCrossingLog"_s).recordCount();
        if (failed != 0 || rows != int64_t(Cars) * Laps * Lines) {
            const std::string message = std::to_string(failed) + " records failed, "
                + std::to_string(rows) + " LineCrossingLog rows";
            state.SkipWithError(
                (message + " " + pipeline->log.join(u" | "_s).toStdString()).c_str());
            break;
        }
        pipeline.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = double(session.records);
    state.counters["records_per_second"] = benchmark::Counter(
        double(session.records) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_LineCrossingSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
