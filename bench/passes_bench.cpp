// Times UpdatePasses, one trip of one car per call, against the crossings of a
// session of 33 cars x 200 laps x 12 timing lines (79,200 LineCrossingLog rows)
// in a session database created by the store, and SaveLineCrossingLog writing
// the same crossings from memory into that table. The cars run at slightly
// different paces from a reversed grid, so trips see real passes.

#include "model/databasetransaction.h"
#include "model/linecrossinglog.h"
#include "model/passes.h"
#include "store/sessiondatabase.h"
#include "qtbenchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {

constexpr int CarCount = 33;
constexpr int LapCount = 200;
constexpr int LineCount = 12;

int64_t lapTimeOf(int car)
{
    return 60000 + car * 150;
}

// Elapsed time of car's crossing of line on lap (line 0 is the control line).
int64_t crossingTime(int car, int lap, int line)
{
    // The slowest car leads away, so the faster ones come through the field.
    return 1000 + (CarCount - 1 - car) * 40 + (lap - 1) * lapTimeOf(car)
        + line * lapTimeOf(car) / LineCount;
}

QString lineName(int line)
{
    return u"L%1"_s.arg(line);
}

void buildTrack(vantrel::SessionModel &model)
{
    for (int line = 0; line < LineCount; ++line) {
        vantrel::TTimeLine timeLine;
        timeLine.Name = lineName(line);
        model.TrackData.TimeLines.append(timeLine);
        vantrel::TSectionData section;
        section.Name = u"S%1"_s.arg(line + 1);
        section.StartLine = lineName(line);
        section.EndLine = lineName((line + 1) % LineCount);
        section.SectionType = u"S"_s;
        model.TrackData.SectionList.append(section);
    }
}

void buildField(vantrel::SessionModel &model)
{
    for (int car = 0; car < CarCount; ++car) {
        vantrel::TCompetitorInfo competitor;
        competitor.Number = QString::number(car + 1);
        competitor.LapList.setLength(LapCount + 1);
        competitor.CurrentLap = LapCount;
        model.LiveCompetitors.append(competitor);
    }
}

void fillCrossingLog(const QSqlDatabase &db)
{
    vantrel::DatabaseTransaction transaction(db);
    QSqlQuery insert(db);
    insert.prepare(u"INSERT INTO \"LineCrossingLog\" (\"SessionCode\", \"Number\", \"TimeLine\", "
                   u"\"ElapsedTime\", \"TrackStatus\", \"Lap\") VALUES ('R1', ?, ?, ?, 'G', ?)"_s);
    for (int car = 0; car < CarCount; ++car) {
        for (int lap = 1; lap <= LapCount; ++lap) {
            for (int line = 0; line < LineCount; ++line) {
                insert.bindValue(0, QString::number(car + 1));
                insert.bindValue(1, lineName(line));
                insert.bindValue(2, QVariant::fromValue<qint64>(crossingTime(car, lap, line)));
                insert.bindValue(3, lap);
                insert.exec();
            }
        }
    }
    transaction.commit();
}

void BM_UpdatePasses(benchmark::State &state)
{
    QTemporaryDir dir;
    vantrel::SessionDatabase database(u"vantrel"_s);
    database.setDatabaseFolder(dir.path());
    database.setDataFolder(dir.path());
    vantrel::OpenSessionDatabase(database, u"Bench.db"_s, true);
    const QSqlDatabase db = database.connection();
    fillCrossingLog(db);

    vantrel::SessionModel model;
    buildTrack(model);
    buildField(model);

    int trip = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        // Walk the trips of the field: every car, lap and section in turn.
        const int car = trip % CarCount;
        const int lap = 1 + (trip / CarCount) % (LapCount - 1);
        const int line = (trip / (CarCount * (LapCount - 1))) % (LineCount - 1);
        ++trip;
        vantrel::UpdatePasses(model, db, model.LiveCompetitors[car],
            int32_t(crossingTime(car, lap, line)), lineName(line),
            int32_t(crossingTime(car, lap, line + 1)), lineName(line + 1), lap);
    }
    for (const vantrel::TCompetitorInfo &car : model.LiveCompetitors) {
        for (const vantrel::TLapTimes &lap : car.LapList)
            passes += lap.Passes;
    }
    state.counters["passes"] = double(passes);
    state.counters["calls_per_second"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Every car's laps hold its crossings, as after loading a snapshot file.
void fillLapCrossings(vantrel::SessionModel &model)
{
    for (int car = 0; car < CarCount; ++car) {
        vantrel::TCompetitorInfo &competitor = model.LiveCompetitors[car];
        for (int lap = 1; lap <= LapCount; ++lap) {
            vantrel::TLapTimes &record = competitor.LapList[lap];
            record.Lap = lap;
            record.Crossings.setLength(LineCount);
            for (int line = 0; line < LineCount; ++line) {
                vantrel::TCrossingInfo &crossing = record.Crossings[line];
                crossing.Number = competitor.Number;
                crossing.TimeLine = lineName(line);
                crossing.ElapsedTime = crossingTime(car, lap, line);
                crossing.TrackStatus = u"G"_s;
            }
        }
    }
}

// The first iteration adds every row, the later ones find and update them.
void BM_SaveLineCrossingLog(benchmark::State &state)
{
    QTemporaryDir dir;
    vantrel::SessionDatabase database(u"vantrel"_s);
    database.setDatabaseFolder(dir.path());
    database.setDataFolder(dir.path());
    vantrel::OpenSessionDatabase(database, u"Bench.db"_s, true);
    const QSqlDatabase db = database.connection();

    vantrel::SessionModel model;
    buildTrack(model);
    buildField(model);
    fillLapCrossings(model);

    for (auto _ : state)
        vantrel::SaveLineCrossingLog(model, db);
    state.counters["rows_per_second"]
        = benchmark::Counter(double(CarCount) * LapCount * LineCount * double(state.iterations()),
            benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_UpdatePasses)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SaveLineCrossingLog)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return vantrel::bench::RunWithQtApplication(argc, argv);
}
