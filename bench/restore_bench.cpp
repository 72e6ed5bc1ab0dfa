// Restores a full race from its session database (33 cars, 200 laps each, with
// their section times and line crossings) and, for comparison, reads the same
// rows with plain SELECT statements. The difference is what the model building
// costs on top of reading the rows.

#include "feed/laprows.h"
#include "model/databasetransaction.h"
#include "model/linecrossinglog.h"
#include "model/sectionlog.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrestore.h"
#include "store/sessionrowwriter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Both benchmarks call race(), which on its first call fills a temporary database through
// storeTrack and storeCar and afterwards hands back the same one, so they read identical rows. The
// stored values are computed from car and lap numbers, with nothing random in them. main creates
// the Qt application before the benchmarks run and drops the database while the application still
// exists; that order has to stay.
constexpr int Cars = 33;
constexpr int Laps = 200;
const QString Code = u"R1"_s;
// Entry k is the line where section S(k+1) starts, so the order must match the start lines given
// in storeTrack.
const QString Lines[] = {u"SF"_s, u"T1"_s, u"T2"_s, u"T3"_s};

struct Section
{
    QString name;
    double miles;
    QString start;
    QString end;
};

void storeTrack(SessionDatabase &database)
{
    SessionRowWriter(database).writeSessionInfoRow(
        {Code, u"Spring"_s, u"SPR"_s, u"Race"_s, u"R"_s, 45000.5, std::nullopt});
    SessionModel track;
    track.LiveSessionInfo.SessionCode = Code;
    track.TrackData.TrackName = u"Road"_s;
    track.TrackData.Venue = u"R"_s;
    track.TrackData.TrackLength = 2.0;
    // Each section ends on the line where the next one begins and S4 closes the loop at SF; the
    // four lengths of 0.5 add up to the TrackLength of 2.0.
    const Section sections[] = {{u"S1"_s, 0.5, u"SF"_s, u"T1"_s}, {u"S2"_s, 0.5, u"T1"_s, u"T2"_s},
        {u"S3"_s, 0.5, u"T2"_s, u"T3"_s}, {u"S4"_s, 0.5, u"T3"_s, u"SF"_s}};
    for (const Section &s : sections) {
        TSectionData section;
        section.Name = s.name;
        section.Length = s.miles;
        section.StartLine = s.start;
        section.EndLine = s.end;
        track.TrackData.SectionList.append(section);
    }
    track.TrackData.Sections = 4;
    QSqlDatabase db = database.connection();
    SaveSessionInfo(track, db, QString());
}

// Writes the car's entry, then for each lap a log row, four section rows and four crossings: 6,600
// laps and 26,400 rows of each other kind for the whole field. car counts from 0, so car 0 has
// number 1.
void storeCar(SessionDatabase &database, int car)
{
    const QString number = QString::number(car + 1);
    const int32_t transponder = 1000 + car;
    CompetitorEntryRow entry;
    entry.SessionCode = Code;
    entry.Number = number;
    entry.TransponderID = transponder;
    entry.FullName = u"Driver %1"_s.arg(number);
    entry.Class = u"PRO"_s;
    entry.StartPosition = car + 1;
    CompetitorRowWriter(database).writeCompetitorRow(entry);

    const QSqlDatabase db = database.connection();
    LapRowWriter laps(database);
    for (int lap = 1; lap <= Laps; ++lap) {
        // Lap times repeat every seven laps. The slowest, car 32 with lap % 7 at 6, is 90000 + 320
        // + 600 = 90920, still below the 91000 that elapsed grows by per lap, so a car's laps
        // never overlap.
        const int32_t lapTime = 90000 + car * 10 + (lap % 7) * 100;
        const int32_t elapsed = lap * 91000 + car * 120;
        CompletedLapRow row;
        row.SessionCode = Code;
        row.Number = number;
        row.TransponderID = transponder;
        row.Driver = entry.FullName;
        row.Rank = car + 1;
        row.Laps = lap;
        row.ElapsedTime = elapsed;
        row.TOD = 36000000 + elapsed;
        row.LapTime = lapTime;
        row.LapStatus = u"T"_s;
        // Equals the lap time whenever lap % 7 is 0, which first happens on lap 7, hence FastLap.
        row.FastTime = 90000 + car * 10;
        row.FastLap = 7;
        row.TrackStatus = u"G"_s;
        row.Status = u"Active"_s;
        row.GapOnTrack = 1500 + car;
        row.MinGapOnStraights = 1500 + car;
        laps.appendSessionLogRow(row);
        if (lap == Laps)
            laps.writeSessionRow(row);

        for (int k = 0; k < 4; ++k) {
            SectionLogRow section;
            section.SessionCode = Code;
            section.Number = number;
            section.TransponderID = transponder;
            section.Lap = lap;
            section.Section = u"S%1"_s.arg(k + 1);
            section.SectionTime = lapTime / 4;
            // The integer division drops a remainder of up to 3: car 1 on lap 1 has 90110, so each
            // section takes 22527 and S4 ends at 91118, while the lap ends at 91120.
            section.ElapsedTime = elapsed - lapTime + (k + 1) * (lapTime / 4);
            section.TrackStatus = u"G"_s;
            section.Status = u"T"_s;
            AppendSectionLogRow(db, section);

            LineCrossingLogRow crossing;
            crossing.SessionCode = Code;
            crossing.Number = number;
            crossing.TransponderID = transponder;
            crossing.TimeLine = Lines[k];
            crossing.Lap = lap;
            // Uses k where the section uses k + 1, because this is the crossing of the section's
            // start line. For car 0 on lap 1 the crossings fall at 900, 23425, 45950 and 68475.
            crossing.ElapsedTime = elapsed - lapTime + k * (lapTime / 4);
            crossing.TrackStatus = u"G"_s;
            crossing.CrossingStatus = u"T"_s;
            AppendLineCrossingRow(db, crossing);
        }
    }
}

// One race database for every benchmark of the run.
struct RaceDatabase
{
    RaceDatabase()
    {
        database.setDatabaseFolder(dir.path() + u'/');
        database.setDataFolder(dir.path() + u'/');
        OpenSessionDatabase(database, u"Spring_Race.db"_s, true);
        // Puts all the inserts under one commit; in autocommit mode each row would be committed
        // alone and the setup would take far longer.
        DatabaseTransaction transaction(database.connection());
        storeTrack(database);
        for (int car = 0; car < Cars; ++car)
            storeCar(database, car);
        transaction.commit();
    }
    ~RaceDatabase() { database.releaseThreadConnections(); }

    // Declared before database so that it is destroyed after it: the folder goes only once the
    // database object is gone.
    QTemporaryDir dir;
    SessionDatabase database {u"vantrel"_s};
};

// Made on first use and freed by main while Qt's SQL plugins are still loaded.
std::unique_ptr<RaceDatabase> g_race;

RaceDatabase &race()
{
    if (!g_race)
        g_race = std::make_unique<RaceDatabase>();
    return *g_race;
}

void BM_RestoreSession(benchmark::State &state)
{
    RaceDatabase &data = race();
    RestoreOptions options;
    options.databaseFile = data.database.fileName();
    options.carFolders = {data.dir.path(), data.dir.path()};
    options.trackContext.dataFolder = data.dir.path();
    const QSqlDatabase db = data.database.connection();
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration restores into a new model; creating it here and freeing it below both
        // happen with the clock stopped.
        auto model = std::make_unique<SessionModel>();
        model->LiveSessionInfo.TimeUnit = 1;
        state.ResumeTiming();
        const RestoreResult result = RestoreSession(*model, db, options);
        if (!result.completed || model->LiveCompetitors.length() != Cars)
            state.SkipWithError("restore incomplete");
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["laps"] = double(Cars) * Laps;
}

void BM_PlainSelect(benchmark::State &state)
{
    RaceDatabase &data = race();
    const QSqlDatabase db = data.database.connection();
    const QString tables[] = {u"SessionInfo"_s, u"SectionInfo"_s, u"Competitors"_s, u"Session"_s,
        u"Stints"_s, u"SessionLog"_s, u"SectionLog"_s, u"LineCrossingLog"_s};
    for (auto _ : state) {
        int64_t values = 0;
        for (const QString &table : tables) {
            QSqlQuery query(db);
            // Has to be set before the query runs; it spares Qt from caching rows already passed,
            // which would add to the baseline.
            query.setForwardOnly(true);
            query.prepare(
                u"SELECT * FROM \"%1\" WHERE \"SessionCode\" = ? ORDER BY rowid"_s.arg(table));
            query.addBindValue(Code);
            if (!query.exec())
                state.SkipWithError("select failed");
            const int columns = query.record().count();
            while (query.next()) {
                // Fetching each value makes the baseline include the conversion to QVariant, not
                // just the stepping through rows.
                for (int i = 0; i < columns; ++i)
                    benchmark::DoNotOptimize(query.value(i));
                values += columns;
            }
        }
        benchmark::DoNotOptimize(values);
    }
}

} // namespace

// Wall time, so waiting for the disk counts as well as processor time.
BENCHMARK(BM_RestoreSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // Qt loads its SQL driver plugins through it
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is unknown.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_race.reset();
    return 0;
}
