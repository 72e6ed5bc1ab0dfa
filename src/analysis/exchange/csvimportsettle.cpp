#include "analysis/exchange/csvimport.h"
#include "analysis/exchange/csvimportvalues.h"

#include "common/dbtools.h"
#include "model/sessioninfotables.h"
#include "store/rowstatements.h"
#include "store/tabledefinition.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

// What the Results report takes from the car's laps: its best lap, and the time, elapsed time
// and statuses of its last lap. Taken when the report's line is, and again once the other
// reports have brought their laps (SettleCsvImport).
void csvImportResultsLaps(TCompetitorInfo &car, int64_t laps, int64_t fastLap)
{
    if (fastLap >= 0 && fastLap < car.LapList.length())
        car.BestLap = car.LapList[fastLap];
    if (laps >= 0 && laps < car.LapList.length()) {
        const TLapTimes &lap = car.LapList[laps];
        car.LapTime = lap.LapTime;
        car.ElapsedTime = lap.ElapsedTime;
        car.LapStatus = lap.LapStatus;
        car.TrackStatus = lap.TrackStatus;
    }
}

namespace {

// The rows a report wrote before another report named the session (its code) are the session's.
void csvImportSettleCode(CsvImportTarget &target)
{
    const QString code = csvImportCode(target.model);
    if (code.isEmpty())
        return;
    for (const QString &table :
        {u"Session"_s, u"SessionLog"_s, u"SectionLog"_s, u"LineCrossingLog"_s}) {
        if (tableExists(target.db, table))
            RunSql(target.db,
                u"UPDATE \"%1\" SET SessionCode = ? WHERE COALESCE(SessionCode, '') = ''"_s.arg(
                    table),
                {code});
    }
}

// A time since the start that was taken while the start was unknown equals its time of day: now
// that the start is known it is taken from there.
template<typename Time, typename Tod> bool csvImportUntimed(const Time &elapsed, const Tod &tod)
{
    return tod != 0 && int64_t(elapsed) == int64_t(tod);
}

void csvImportTimeFromStart(TSectionTimes &passage, int32_t start, bool withEntry)
{
    if (!csvImportUntimed(passage.ElapsedTime, passage.TOD))
        return;
    passage.ElapsedTime -= start;
    passage.EndTOD -= start;
    if (withEntry)
        passage.StartTOD -= start;
}

// The laps and passages a report timed before another report gave the session's start (the
// Sections report before the Passings report) are timed from it, in the model and in their rows.
void csvImportSettleStart(CsvImportTarget &target)
{
    SessionModel &model = target.model;
    const int32_t start = model.LiveSessionInfo.StartTime;
    if (start <= 0)
        return;
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        const bool lastUntimed = car.Laps >= 0 && car.Laps < car.LapList.length()
            && csvImportUntimed(car.ElapsedTime, car.LapList[car.Laps].TOD);
        for (int64_t j = 0; j < car.LapList.length(); ++j) {
            TLapTimes &lap = car.LapList[j];
            if (csvImportUntimed(lap.ElapsedTime, lap.TOD))
                lap.ElapsedTime -= start;
            for (int64_t k = 0; k < lap.SectionTimes.length(); ++k)
                csvImportTimeFromStart(lap.SectionTimes[k], start, false);
        }
        if (lastUntimed)
            car.ElapsedTime = car.LapList[car.Laps].ElapsedTime;
        if (csvImportUntimed(car.BestLap.ElapsedTime, car.BestLap.TOD))
            car.BestLap.ElapsedTime -= start;
        for (int64_t k = 0; k < car.PitLanePassages.length(); ++k)
            csvImportTimeFromStart(car.PitLanePassages[k], start, true);
        for (int64_t k = 0; k < car.OptimalLap.SectionTimes.length(); ++k) {
            TSectionTimes &best = car.OptimalLap.SectionTimes[k];
            if (csvImportUntimed(best.ElapsedTime, best.TOD))
                best.ElapsedTime -= start;
        }
    }
    for (int64_t k = 0; k < model.SessionBestSections.SectionTimes.length(); ++k) {
        TSectionTimes &best = model.SessionBestSections.SectionTimes[k];
        if (csvImportUntimed(best.ElapsedTime, best.TOD))
            best.ElapsedTime -= start;
    }
    for (const QString &table : {u"SessionLog"_s, u"SectionLog"_s}) {
        if (tableExists(target.db, table))
            RunSql(target.db,
                u"UPDATE \"%1\" SET ElapsedTime = ElapsedTime - ? WHERE "
                u"COALESCE(SessionCode, '') = ? AND TOD <> 0 AND ElapsedTime = TOD"_s.arg(table),
                {qint64(start), csvImportCode(model)});
    }
}

// The session's section list holds the sections the reports brought, which its passages are
// stored under, whichever report named the session.
void csvImportSettleSections(CsvImportTarget &target)
{
    const QString code = csvImportCode(target.model);
    if (code.isEmpty() || !tableExists(target.db, u"SectionInfo"_s))
        return;
    // An imported session starts without renamed sections.
    SaveSectionInfo(code, CurrentSectionInfoRows(target.model), {}, target.db);
}

// The lap record a row names, or none.
const TLapTimes *csvImportRowLap(const SessionModel &model, const QHash<QString, int32_t> &cars,
    const QString &number, int64_t lap)
{
    const auto car = cars.constFind(number);
    if (car == cars.constEnd())
        return nullptr;
    const TLapTimesArray &laps = model.LiveCompetitors[*car].LapList;
    return lap >= 0 && lap < laps.length() ? &laps[lap] : nullptr;
}

// The SessionLog rows of the session take their lap's status as the laps stand now; after a
// Sections run each car's best lap so far is counted again along its rows, from its first lap,
// as the Sections report's lines run.
void csvImportSettleSessionLog(CsvImportTarget &target, const QHash<QString, int32_t> &cars,
    bool recountBest)
{
    SessionModel &model = target.model;
    QSqlQuery rows = RunSql(target.db,
        u"SELECT rowid, Number, Laps, LapTime, TrackStatus, LapStatus, FastTime, FastLap "
        u"FROM SessionLog WHERE COALESCE(SessionCode, '') = ? ORDER BY rowid"_s,
        {csvImportCode(model)});
    struct Best
    {
        qint64 time = 0;
        qint64 lap = 0;
    };
    QHash<QString, Best> bests;
    std::vector<std::pair<qint64, ColumnValues>> changes;
    while (rows.next()) {
        const QString number = rows.value(1).toString();
        const qint64 lap = rows.value(2).toLongLong();
        ColumnValues columns;
        if (const TLapTimes *record = csvImportRowLap(model, cars, number, lap); record
            && (record->LapStatus == u"P"_s || record->LapStatus == u"T"_s)
            && rows.value(5).toString() != record->LapStatus)
            columns.append({u"LapStatus"_s, record->LapStatus});
        if (recountBest) {
            Best &best = bests[number];
            const qint64 lapTime = rows.value(3).toLongLong();
            if ((best.time < 1 || best.time > lapTime)
                && rows.value(4).toString().toUpper() == u"G"_s) {
                best.time = lapTime;
                best.lap = lap;
            }
            if (rows.value(6).isNull() || rows.value(6).toLongLong() != best.time)
                columns.append({u"FastTime"_s, best.time});
            if (rows.value(7).isNull() || rows.value(7).toLongLong() != best.lap)
                columns.append({u"FastLap"_s, best.lap});
        }
        if (!columns.isEmpty())
            changes.emplace_back(rows.value(0).toLongLong(), std::move(columns));
    }
    rows.finish();
    for (const auto &[row, columns] : changes)
        UpdateTableRow(target.db, u"SessionLog"_s, columns, row);
}

// The SectionLog rows of the session: each passage's Status is its lap's status as it stands.
void csvImportSettleSectionLog(CsvImportTarget &target, const QHash<QString, int32_t> &cars)
{
    SessionModel &model = target.model;
    QSqlQuery rows = RunSql(target.db,
        u"SELECT rowid, Number, Lap, Status FROM SectionLog WHERE COALESCE(SessionCode, '') = ?"_s,
        {csvImportCode(model)});
    std::vector<std::pair<qint64, QString>> changes;
    while (rows.next()) {
        const TLapTimes *record = csvImportRowLap(
            model, cars, rows.value(1).toString(), rows.value(2).toLongLong());
        if (record && rows.value(3).toString() != record->LapStatus)
            changes.emplace_back(rows.value(0).toLongLong(), record->LapStatus);
    }
    rows.finish();
    for (const auto &[row, status] : changes)
        UpdateTableRow(target.db, u"SectionLog"_s, {{u"Status"_s, status}}, row);
}

// The cars of the session's Session rows, which the Results report wrote: its pit stops stand as
// the report gave them (a Passings report that came after it counts none twice), and what it
// takes from the laps is taken again from the laps as they stand, in the car and in its row.
void csvImportSettleResults(CsvImportTarget &target, const QHash<QString, int32_t> &cars)
{
    SessionModel &model = target.model;
    QSqlQuery rows = RunSql(target.db,
        u"SELECT rowid, Number, Laps, FastLap, PitStops, LastPitLap FROM Session "
        u"WHERE COALESCE(SessionCode, '') = ?"_s,
        {csvImportCode(model)});
    std::vector<std::pair<qint64, ColumnValues>> changes;
    while (rows.next()) {
        const auto index = cars.constFind(rows.value(1).toString());
        if (index == cars.constEnd())
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[*index];
        if (!rows.value(4).isNull())
            car.PitStops = rows.value(4).toLongLong();
        if (!rows.value(5).isNull())
            car.LastPitLap = csvImportNarrow(rows.value(5).toLongLong());
        const qint64 laps = rows.value(2).isNull() ? -1 : rows.value(2).toLongLong();
        csvImportResultsLaps(car, laps, rows.value(3).isNull() ? -1 : rows.value(3).toLongLong());
        if (laps < 0 || laps >= car.LapList.length())
            continue;
        changes.emplace_back(rows.value(0).toLongLong(),
            ColumnValues {{u"ElapsedTime"_s, qint64(car.ElapsedTime)},
                {u"TOD"_s,
                    qint64(car.ElapsedTime + std::max(model.LiveSessionInfo.StartTime, 0))},
                {u"LapTime"_s, qint64(car.LapTime)}, {u"LapStatus"_s, car.LapStatus}});
    }
    rows.finish();
    for (const auto &[row, columns] : changes)
        UpdateTableRow(target.db, u"Session"_s, columns, row);
}

// The crossings of the session at a pit line are pit crossings, also where the Sections report
// named the pit lines after the Passings report.
void csvImportSettleCrossings(CsvImportTarget &target)
{
    const SessionModel &model = target.model;
    const QString &pitControl = model.TrackData.PitControlLine;
    // An empty name stands for a pit line the track has none of: no crossing has an empty line.
    const QVariantList values {csvImportCode(model), model.PitInLine, model.PitOutLine, pitControl};
    RunSql(target.db,
        u"UPDATE LineCrossingLog SET CrossingStatus = 'P' WHERE COALESCE(SessionCode, '') = ? "
        u"AND Source = 'A' "
        u"AND CrossingStatus IS NOT 'P' AND TimeLine IN (?, ?, ?)"_s,
        values);
    RunSql(target.db,
        u"UPDATE LineCrossingLog SET CrossingStatus = 'T' WHERE COALESCE(SessionCode, '') = ? "
        u"AND Source = 'A' "
        u"AND CrossingStatus IS NOT 'T' AND TimeLine NOT IN (?, ?, ?)"_s,
        values);
}
} // namespace

void SettleCsvImport(CsvReportKind kind, CsvImportTarget &target)
{
    if (!csvImportWrites(target))
        return;
    QHash<QString, int32_t> cars;
    for (int32_t i = 0; i < target.model.LiveCompetitors.length(); ++i)
        cars.insert(target.model.LiveCompetitors[i].Number, i);
    csvImportSettleCode(target);
    csvImportSettleStart(target);
    csvImportSettleSections(target);
    const bool sections = kind == CsvReportKind::Sections;
    if (sections || kind == CsvReportKind::Passings) {
        if (tableExists(target.db, u"SessionLog"_s))
            csvImportSettleSessionLog(target, cars, sections);
        if (tableExists(target.db, u"SectionLog"_s))
            csvImportSettleSectionLog(target, cars);
    }
    if (sections && tableExists(target.db, u"LineCrossingLog"_s))
        csvImportSettleCrossings(target);
    if (tableExists(target.db, u"Session"_s))
        csvImportSettleResults(target, cars);
}

} // namespace vantrel
