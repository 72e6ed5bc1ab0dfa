// Decodes the feed simulator's full race (33 cars, 200 laps, 12 timing lines) with
// its line-crossing and completed-lap records through the decoder into a session database file,
// one transaction per parse pass, and reports records per second. Beside it:
//   - the storage floor: the same rows (same tables, indexes and row counts
//     per table and per pass) written with one prepared statement per table
//     through the same Qt Sql driver and nothing else, and the ratio of the
//     two times;
//   - saving and loading the session snapshot of the decoded race.
// "--write-log=<file>" writes the generated race as a raw session log (for
// vantrel-replay) and exits.

#include "feed/completedlap.h"
#include "feed/linecrossing.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/competitorregistry.h"
#include "model/databasetransaction.h"
#include "model/sectionlog.h"
#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "platform/inifile.h"
#include "platform/streams.h"
#include "racegenerator.h"
#include "store/crossingrowwriter.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionschema.h"
#include "store/snapshotfiles.h"
#include "store/tablecursor.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

constexpr int Cars = 33;
constexpr int RecordsPerPass = 250; // about what the parse timer finds in 125 ms at a busy race

// The race as the feed simulator generates it: 33 cars numbered 1 to 33 on an oval with 12
// timing lines, 200 laps of the leader with a caution, pit stops, lapped cars and every record
// kind a race carries. The pipeline here decodes the track, crossing and lap records and counts
// the other kinds as skipped.
struct GeneratedRace
{
    QByteArray feed;
    int64_t records = 0;
    int64_t crossings = 0; // $L records, one LineCrossingLog row each
};

GeneratedRace generateRace()
{
    const GeneratedSession session = GenerateSession(SimOptions::fullRace());
    GeneratedRace race;
    race.feed = session.feed;
    race.records = session.records;
    for (const SimCar &car : session.cars)
        race.crossings += car.crossings;
    return race;
}

const GeneratedRace &race()
{
    static const GeneratedRace generated = generateRace();
    return generated;
}

// Counts the Session row writes (each an update, or the car's first insert)
// of the reference run, for the floor.
class CountingLapRows : public LapRows
{
public:
    explicit CountingLapRows(LapRows &rows)
        : m_rows(rows)
    { }
    bool sessionTableExists() override { return m_rows.sessionTableExists(); }
    bool sessionLogTableExists() override { return m_rows.sessionLogTableExists(); }
    void writeSessionRow(const CompletedLapRow &row) override
    {
        ++sessionWrites;
        m_rows.writeSessionRow(row);
    }
    bool addSessionLogRow(const CompletedLapRow &row) override
    {
        return m_rows.addSessionLogRow(row);
    }
    std::optional<CompletedLapRow> sessionLogRow(
        const QString &sessionCode, const QString &number, int32_t laps) override
    {
        return m_rows.sessionLogRow(sessionCode, number, laps);
    }

    int64_t sessionWrites = 0;

private:
    LapRows &m_rows;
};

// The decoder with the track, completed-lap and line-crossing handlers and
// the store's row writers, as the program wires them.
struct Pipeline
{
    explicit Pipeline(const QString &folder)
    {
        database.setDatabaseFolder(folder);
        database.setDataFolder(folder);
        OpenSessionDatabase(database, u"Bench.db"_s, true, false);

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
        lapHooks.rows = &countingLapRows;
        registerCompletedLapHandler(gear, lapHooks);

        LineCrossingHooks crossingHooks;
        crossingHooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        crossingHooks.rows = crossingRows;
        crossingHooks.sections.appendSectionLogRow = [this](const SectionLogRow &row) {
            if (database.isOpen())
                AppendSectionLogRow(database.connection(), row);
        };
        crossingHooks.sessionConnection = [this] { return database.connection(); };
        registerLineCrossing(gear, std::move(crossingHooks));
    }

    // Decodes the whole buffer, RecordsPerPass records to a transaction;
    // afterPass runs after each commit.
    int64_t run(QByteArray buffer, const std::function<void()> &afterPass = {})
    {
        int64_t failed = 0;
        while (buffer.size() > 4) {
            DatabaseTransaction pass(database.connection());
            for (int i = 0; i < RecordsPerPass && buffer.size() > 4; ++i) {
                if (gear.ProcessRecord(buffer).kind == RecordResult::Kind::Rejected)
                    ++failed;
            }
            pass.commit();
            if (afterPass)
                afterPass();
        }
        return failed;
    }

    SessionDatabase database {u"vantrel"_s};
    QStringList log;
    SessionModel model;
    TTimeGear gear {model};
    LapRowWriter lapRows {database};
    CountingLapRows countingLapRows {lapRows};
    std::shared_ptr<CrossingRowWriter> crossingRows = std::make_shared<CrossingRowWriter>(database);
};

qint64 count(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT count(*) FROM \"%1\""_s.arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// What the race writes, captured from one run of the pipeline: every row of
// every session table in the order written, how many rows each parse pass
// added to each table, and how many Session rows each pass wrote (the
// completed-lap record updates the car's row).
struct RaceRows
{
    struct Table
    {
        QString name;
        QStringList columns; // every column but the row number
        std::vector<QVariantList> rows;
        std::vector<qint64> addedPerPass;
    };
    std::vector<Table> tables;
    std::vector<qint64> sessionWritesPerPass;
    int64_t failed = 0;
    QStringList log;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<Pipeline> pipeline; // kept for the snapshot benchmarks
};

RaceRows captureRaceRows()
{
    RaceRows rows;
    rows.folder = std::make_unique<QTemporaryDir>();
    rows.pipeline = std::make_unique<Pipeline>(rows.folder->path());
    Pipeline &pipeline = *rows.pipeline;
    const QSqlDatabase db = pipeline.database.connection();
    for (const TableDef &def : sessionTableDefs()) {
        RaceRows::Table table;
        table.name = def.name;
        for (const FieldDef &field : def.fields) {
            if (field.type != FieldType::AutoInc)
                table.columns << field.name;
        }
        rows.tables.push_back(table);
    }
    std::vector<qint64> counts(rows.tables.size(), 0);
    int64_t sessionWrites = 0;
    rows.failed = pipeline.run(race().feed, [&] {
        for (size_t t = 0; t < rows.tables.size(); ++t) {
            const qint64 now = count(db, rows.tables[t].name);
            rows.tables[t].addedPerPass.push_back(now - counts[t]);
            counts[t] = now;
        }
        rows.sessionWritesPerPass.push_back(pipeline.countingLapRows.sessionWrites - sessionWrites);
        sessionWrites = pipeline.countingLapRows.sessionWrites;
    });
    rows.log = pipeline.log;
    for (RaceRows::Table &table : rows.tables) {
        QStringList quoted;
        for (const QString &column : table.columns)
            quoted << u"\""_s + column + u"\""_s;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.exec(u"SELECT %1 FROM \"%2\" ORDER BY rowid"_s.arg(quoted.join(u", "_s), table.name));
        while (query.next()) {
            QVariantList values;
            for (int c = 0; c < table.columns.size(); ++c)
                values << query.value(c);
            table.rows.push_back(values);
        }
    }
    return rows;
}

// Made at first use, freed before the application object goes.
std::unique_ptr<RaceRows> g_raceRows;

RaceRows &raceRows()
{
    if (!g_raceRows)
        g_raceRows = std::make_unique<RaceRows>(captureRaceRows());
    return *g_raceRows;
}

// Mean seconds per iteration of the timed part, for the ratios printed at the end: wall time,
// and the CPU time of the benchmark's thread, which moves less with the machine's load.
double g_pipelineSeconds = 0;
double g_floorSeconds = 0;
double g_pipelineCpuSeconds = 0;
double g_floorCpuSeconds = 0;
double g_interleavedFloorCpuSeconds = 0;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_LineCrossingSession(benchmark::State &state)
{
    const GeneratedRace &session = race();
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto pipeline = std::make_unique<Pipeline>(dir.path());
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        const double cpuStart = threadCpuSeconds();

        const int64_t failed = pipeline->run(session.feed);

        cpuSeconds += threadCpuSeconds() - cpuStart;
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        const qint64 rows = pipeline->database.openTable(u"LineCrossingLog"_s).recordCount();
        if (failed != 0 || rows != session.crossings) {
            const std::string message = std::to_string(failed) + " records failed, "
                + std::to_string(rows) + " LineCrossingLog rows";
            state.SkipWithError(
                (message + " " + pipeline->log.join(u" | "_s).toStdString()).c_str());
            break;
        }
        pipeline.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0) {
        g_pipelineSeconds = seconds / double(state.iterations());
        g_pipelineCpuSeconds = cpuSeconds / double(state.iterations());
    }
    state.counters["records"] = double(session.records);
    state.counters["records_per_second"] = benchmark::Counter(
        double(session.records) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One prepared statement per table (and the Session row's update), the same
// rows per pass as the pipeline's reference run, one transaction per pass.
struct Floor
{
    explicit Floor(const QString &folder, const RaceRows &rows)
        : rows(rows)
    {
        database.setDatabaseFolder(folder);
        database.setDataFolder(folder);
        OpenSessionDatabase(database, u"Floor.db"_s, true, false);
        db = database.connection();
        begin = std::make_unique<QSqlQuery>(db);
        commit = std::make_unique<QSqlQuery>(db);
        prepare(*begin, u"BEGIN IMMEDIATE"_s);
        prepare(*commit, u"COMMIT"_s);
        for (const RaceRows::Table &table : rows.tables) {
            QStringList quoted;
            for (const QString &column : table.columns)
                quoted << u"\""_s + column + u"\""_s;
            inserts.push_back(std::make_unique<QSqlQuery>(db));
            prepare(*inserts.back(),
                u"INSERT INTO \"%1\" (%2) VALUES (%3)"_s.arg(table.name, quoted.join(u", "_s),
                    QStringList(table.columns.size(), u"?"_s).join(u", "_s)));
            if (table.name == u"Session"_s) {
                sessionTable = inserts.size() - 1;
                QStringList assignments;
                for (const QString &column : quoted)
                    assignments << column + u" = ?"_s;
                sessionUpdate = std::make_unique<QSqlQuery>(db);
                prepare(*sessionUpdate,
                    u"UPDATE \"Session\" SET %1 WHERE rowid = ?"_s.arg(assignments.join(u", "_s)));
            }
        }
    }

    static void prepare(QSqlQuery &query, const QString &sql)
    {
        if (!query.prepare(sql))
            throw std::runtime_error(query.lastError().text().toStdString());
    }
    static void exec(QSqlQuery &query)
    {
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
    }
    static void bind(QSqlQuery &query, const QVariantList &values)
    {
        int position = 0;
        for (const QVariant &value : values)
            query.bindValue(position++, value);
    }

    // Interleaved, the tables take turns one row at a time within a pass, as the pipeline writes
    // them record by record; otherwise each table's rows of a pass are written together.
    void run(bool interleaved = false)
    {
        std::vector<size_t> next(rows.tables.size(), 0);
        const size_t passes = rows.sessionWritesPerPass.size();
        size_t sessionCursor = 0;
        for (size_t pass = 0; pass < passes; ++pass) {
            exec(*begin);
            std::vector<qint64> left(rows.tables.size());
            for (size_t t = 0; t < rows.tables.size(); ++t)
                left[t] = rows.tables[t].addedPerPass[pass];
            for (bool more = true; more;) {
                more = false;
                for (size_t t = 0; t < rows.tables.size(); ++t) {
                    const qint64 count = interleaved ? std::min<qint64>(left[t], 1) : left[t];
                    for (qint64 i = 0; i < count; ++i) {
                        bind(*inserts[t], rows.tables[t].rows[next[t]++]);
                        exec(*inserts[t]);
                    }
                    left[t] -= count;
                    more = more || left[t] > 0;
                }
            }
            // The Session writes that added no row updated one.
            const RaceRows::Table &session = rows.tables[sessionTable];
            const qint64 updates = rows.sessionWritesPerPass[pass] - session.addedPerPass[pass];
            for (qint64 i = 0; i < updates && next[sessionTable] > 0; ++i) {
                const size_t row = sessionCursor++ % next[sessionTable];
                bind(*sessionUpdate, session.rows[row]);
                sessionUpdate->bindValue(int(session.columns.size()), qint64(row + 1));
                exec(*sessionUpdate);
            }
            exec(*commit);
        }
    }

    const RaceRows &rows;
    SessionDatabase database {u"vantrel-floor"_s};
    QSqlDatabase db;
    std::unique_ptr<QSqlQuery> begin;
    std::unique_ptr<QSqlQuery> commit;
    std::vector<std::unique_ptr<QSqlQuery>> inserts;
    size_t sessionTable = 0;
    std::unique_ptr<QSqlQuery> sessionUpdate;
};

void BM_StorageFloor(benchmark::State &state)
{
    const bool interleaved = state.range(0) != 0;
    const RaceRows &rows = raceRows();
    if (rows.failed != 0) {
        state.SkipWithError("the reference run failed records");
        return;
    }
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto floor = std::make_unique<Floor>(dir.path(), rows);
        QElapsedTimer clock;
        state.ResumeTiming();
        clock.start();
        const double cpuStart = threadCpuSeconds();

        floor->run(interleaved);

        cpuSeconds += threadCpuSeconds() - cpuStart;
        seconds += double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        written = 0;
        for (const RaceRows::Table &table : rows.tables)
            written += count(floor->db, table.name);
        floor.reset();
        state.ResumeTiming();
    }
    if (state.iterations() > 0) {
        if (interleaved) {
            g_interleavedFloorCpuSeconds = cpuSeconds / double(state.iterations());
        } else {
            g_floorSeconds = seconds / double(state.iterations());
            g_floorCpuSeconds = cpuSeconds / double(state.iterations());
        }
    }
    state.counters["rows"] = double(written);
}

void BM_SnapshotSave(benchmark::State &state)
{
    const RaceRows &rows = raceRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Race.bin"_s);
    for (auto _ : state) {
        QString error;
        if (!SaveSnapshotFile(rows.pipeline->model, file, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
    state.counters["bytes"] = double(QFile(file).size());
}

// The save without compression and file: where the save's time goes.
void BM_SnapshotEncode(benchmark::State &state)
{
    const RaceRows &rows = raceRows();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        if (!SaveSessionSnapshot(rows.pipeline->model, buffer, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        bytes = buffer.size();
    }
    state.counters["bytes"] = double(bytes);
}

// The compression of the encoded snapshot alone, at the zlib level given as the argument: what
// each level costs in time and file size.
void BM_SnapshotCompress(benchmark::State &state)
{
    const RaceRows &rows = raceRows();
    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    QString error;
    if (!SaveSessionSnapshot(rows.pipeline->model, plain, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer packed;
        packed.open(QIODevice::WriteOnly);
        CompressStream(plain, packed, int(state.range(0)));
        bytes = packed.size();
    }
    state.counters["bytes"] = double(bytes);
}

// The load without file and inflation: the decoding of the 44 MB stream into a model.
void BM_SnapshotDecode(benchmark::State &state)
{
    const RaceRows &rows = raceRows();
    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    QString error;
    if (!SaveSessionSnapshot(rows.pipeline->model, plain, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        plain.seek(0);
        auto loaded = std::make_unique<SessionModel>();
        if (!LoadSessionSnapshot(*loaded, plain, {}, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}

void BM_SnapshotLoad(benchmark::State &state)
{
    const RaceRows &rows = raceRows();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"Race.bin"_s);
    QString error;
    if (!SaveSnapshotFile(rows.pipeline->model, file, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        auto loaded = std::make_unique<SessionModel>();
        if (!LoadSnapshotFile(*loaded, file, {}, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        state.PauseTiming(); // freeing the loaded race is not part of the load
        loaded.reset();
        state.ResumeTiming();
    }
}

bool writeLog(const char *fileName)
{
    QFile file(QString::fromLocal8Bit(fileName));
    const QByteArray &feed = race().feed;
    if (!file.open(QIODevice::WriteOnly) || file.write(feed) != feed.size()) {
        std::fprintf(stderr, "cannot write %s\n", fileName);
        return false;
    }
    std::printf("%s: %lld records, %lld bytes\n", fileName, static_cast<long long>(race().records),
        static_cast<long long>(feed.size()));
    return true;
}

} // namespace

BENCHMARK(BM_LineCrossingSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StorageFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ArgName("interleaved")
    ->Arg(0)
    ->Arg(1);
BENCHMARK(BM_SnapshotSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SnapshotEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SnapshotCompress)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Arg(9);
BENCHMARK(BM_SnapshotDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SnapshotLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    constexpr const char *WriteLog = "--write-log=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], WriteLog, std::strlen(WriteLog)) == 0)
            return writeLog(argv[i] + std::strlen(WriteLog)) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_raceRows.reset();
    if (g_pipelineSeconds > 0 && g_floorSeconds > 0) {
        std::printf("pipeline %.1f ms, storage floor %.1f ms, pipeline / floor = %.2f\n",
            g_pipelineSeconds * 1e3, g_floorSeconds * 1e3, g_pipelineSeconds / g_floorSeconds);
    }
    if (g_pipelineCpuSeconds > 0 && g_floorCpuSeconds > 0) {
        std::printf("CPU time: pipeline %.1f ms, storage floor %.1f ms, pipeline / floor = %.2f\n",
            g_pipelineCpuSeconds * 1e3, g_floorCpuSeconds * 1e3,
            g_pipelineCpuSeconds / g_floorCpuSeconds);
    }
    if (g_pipelineCpuSeconds > 0 && g_interleavedFloorCpuSeconds > 0) {
        std::printf("CPU time: storage floor with interleaved tables %.1f ms, pipeline / that "
                    "floor = %.2f\n",
            g_interleavedFloorCpuSeconds * 1e3,
            g_pipelineCpuSeconds / g_interleavedFloorCpuSeconds);
    }
    return 0;
}
