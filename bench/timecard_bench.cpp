// Fills a time card's work table for every car of a 33-car field: the first
// fill of a card (every lap new) and the refill the display refresh runs twice
// a second (no lap new), by laps per car.

#include "analysis/timecard/timecardfill.h"
#include "model/sessionmodel.h"
#include "store/sessiondatabase.h"
#include "store/tabledefinition.h"
#include "qtbenchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr int CarCount = 33;

// The folder is declared before the database, so it is destroyed after it: members go in reverse
// order, and the temporary directory is removed only once the database object is gone.
struct Session
{
    QTemporaryDir dir;
    vantrel::SessionDatabase database {u"vantrel"_s};
    vantrel::SessionModel model;

    explicit Session(int laps)
    {
        database.setDatabaseFolder(dir.path());
        database.setDataFolder(dir.path());
        vantrel::OpenSessionDatabase(database, u"Bench.db"_s, true);
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.TrackLength = 2.5;
        for (const char *name : {"S1", "S2", "S3"}) {
            vantrel::TSectionData section;
            section.Name = QString::fromLatin1(name);
            section.Length = 0.8;
            model.TrackData.SectionList.append(section);
        }
        model.TrackData.SSections = 3;
        for (int car = 0; car < CarCount; ++car) {
            vantrel::TCompetitorInfo entry;
            entry.Number = QString::number(car + 1);
            // Laps are stored at their own number, so the list needs one entry more than there are
            // laps; entry 0 keeps its default values.
            entry.LapList.setLength(laps + 1);
            for (int n = 1; n <= laps; ++n) {
                vantrel::TLapTimes &lap = entry.LapList[n];
                lap.Lap = n;
                lap.LapTime = 40000 + car;
                // Keeps neighbouring cars a constant 120 apart on every lap: lap 3 of the car at
                // index 2 gets 3 * 40000 + 2 * 120 = 120240.
                lap.ElapsedTime = qint64(n) * 40000 + car * 120;
                // Every thirtieth lap gets the other status: with 50 laps that is lap 30 alone,
                // with 200 laps it is the six laps 30 to 180.
                lap.LapStatus = n % 30 == 0 ? u"P"_s : u"T"_s;
                lap.SectionTimes.setLength(3);
                for (int s = 0; s < 3; ++s)
                    lap.SectionTimes[s].SectionTime = 13000 + s * 100 + car;
            }
            model.LiveCompetitors.append(entry);
        }
    }
};

void BM_FirstFill(benchmark::State &state)
{
    Session session(int(state.range(0)));
    QSqlDatabase db = session.database.connection();
    int32_t tag = 1;
    for (auto _ : state) {
        // A new card under a tag not used before keeps the previous iteration's fill out of this
        // one.
        vantrel::TimeCardData card;
        card.Tag = tag++;
        vantrel::RefreshTimeCard(card, session.model, db, {});
        // Dropping the work table is left out of the timing, yet done in every iteration so that
        // the tables don't pile up in the database.
        state.PauseTiming();
        vantrel::deleteTable(db, card.WorkTable);
        state.ResumeTiming();
    }
    // An item is one lap of one car, so 50 laps make 33 * 50 = 1650 items per iteration.
    state.SetItemsProcessed(state.iterations() * CarCount * state.range(0));
}
BENCHMARK(BM_FirstFill)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefillWithoutNewLaps(benchmark::State &state)
{
    Session session(int(state.range(0)));
    QSqlDatabase db = session.database.connection();
    vantrel::TimeCardData card;
    card.Tag = 1;
    // This untimed refresh takes in the whole race. Nothing changes the model afterwards, so the
    // timed calls below find no new laps.
    vantrel::RefreshTimeCard(card, session.model, db, {});
    for (auto _ : state)
        vantrel::RefreshTimeCard(card, session.model, db, {});
    state.SetItemsProcessed(state.iterations() * CarCount * state.range(0));
}
BENCHMARK(BM_RefillWithoutNewLaps)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
