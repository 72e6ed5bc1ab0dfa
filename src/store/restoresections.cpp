/*
 * Rebuilds the section times, pit stops, line crossings and best sections of a car's laps from its
 * stored rows. Both entry points fetch the rows through selectCarRows(), which groups them by lap,
 * and restoreLap() then feeds one lap's group to the section reader and, where the database has
 * the table, to the crossing reader. All results go into the shared SessionModel. A lap may be
 * read twice, first alone as the best lap and later with the whole car, so the readers overwrite
 * entries by index and replace pit stops instead of adding to them.
 */
#include "store/restorephases.h"

#include "feed/feedlimits.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A null or missing column leaves the target as it was, so a later row for the same section or
// line fills in values without wiping those an earlier row supplied.
template<typename T> void takeSectionField(T &target, const std::optional<T> &value)
{
    if (value)
        target = *value;
}

// Grows only: a list that is already longer keeps its entries. Callers pass index + 1 before they
// touch that index.
template<typename T> void growTo(DynArray<T> &list, int64_t length)
{
    if (list.length() < length)
        list.setLength(length);
}

// The SectionLog and LineCrossingLog rows of one car, with each lap's rows in
// the order they were written.
struct CarSectionRows
{
    RestoreRows sections;
    RestoreRows crossings;
    bool hasCrossings = false;
    QHash<int64_t, std::vector<qsizetype>> sectionRowsByLap;
    QHash<int64_t, std::vector<qsizetype>> crossingRowsByLap;
};

// Rows whose laps are 3, 4, 3 give 3: {0, 2} and 4: {1}; appending keeps the order of the select
// within each lap. A row with a null lap belongs to no lap and is left out.
QHash<int64_t, std::vector<qsizetype>> rowsByLap(const RestoreRows &rows)
{
    QHash<int64_t, std::vector<qsizetype>> byLap;
    const int lapColumn = rows.required(u"Lap"_s);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (const std::optional<int64_t> lap = int64Value(rows.value(row, lapColumn)))
            byLap[*lap].push_back(row);
    }
    return byLap;
}

// With a lap, the database returns that lap alone; without one, all laps of the car come in a
// single read per table, so phase 3 need not query lap by lap. Car and session are identified by
// the same three keys in both tables.
CarSectionRows selectCarRows(RestoreContext &context, int32_t carIndex, std::optional<int32_t> lap)
{
    const TCompetitorInfo &car = context.model.LiveCompetitors[carIndex];
    QStringList keys {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s};
    QVariantList values {context.model.LiveSessionInfo.SessionCode, car.Number, car.TransponderID};
    if (lap) {
        keys << u"Lap"_s;
        values << *lap;
    }
    CarSectionRows rows;
    rows.sections = RestoreRows::select(context.db, u"SectionLog"_s, keys, values, {u"IDX"_s});
    rows.sectionRowsByLap = rowsByLap(rows.sections);
    rows.hasCrossings = context.crossingTable;
    // Without the table, crossings stays default-constructed and has no columns, so required()
    // would throw on it. restoreLap() therefore checks hasCrossings before reading.
    if (rows.hasCrossings) {
        rows.crossings
            = RestoreRows::select(context.db, u"LineCrossingLog"_s, keys, values, {u"IDX"_s});
        rows.crossingRowsByLap = rowsByLap(rows.crossings);
    }
    return rows;
}

// A pit stop is one entry per lap: the best lap's sections are read in phase 1
// and again in phase 3, and must not count twice.
void putPitStop(TCompetitorInfo &car, const TSectionTimes &entry, int32_t lap)
{
    TSectionTimes stop;
    stop.Lap = lap;
    stop.Section = entry.Section;
    stop.SectionTime = entry.SectionTime;
    stop.ElapsedTime = entry.ElapsedTime;
    stop.TrackStatus = entry.TrackStatus;
    stop.GapOnTrack = entry.GapOnTrack;
    stop.TOD = entry.TOD;
    DynArray<TSectionTimes> &stops = car.PitLanePassages;
    // The search runs from the end and stops at -1 when the lap has no entry yet. If lap 12 was
    // stored in phase 1, phase 3 finds it and replaces it, and the list keeps its length.
    int64_t index = stops.length() - 1;
    while (index >= 0 && stops[index].Lap != lap)
        --index;
    if (index >= 0)
        stops[index] = stop;
    else
        stops.append(stop);
    // Phase 3 reads laps upwards, so the last stop it stores leaves the highest such lap here. The
    // count comes from the list length, so a replaced entry does not raise it.
    car.LastPitLap = lap;
    car.PitStops = stops.length();
}

void readSectionRows(RestoreContext &context, int32_t carIndex, int32_t n, const RestoreRows &rows,
    const std::vector<qsizetype> &lapRows)
{
    SessionModel &model = context.model;
    // Looked up before any row is read, so a table lacking one of the required columns ends the
    // restore even for a lap without rows. The three found with column() may be absent and then
    // read as null.
    const int section = rows.required(u"Section"_s);
    const int sectionTime = rows.required(u"SectionTime"_s);
    const int elapsedTime = rows.required(u"ElapsedTime"_s);
    const int status = rows.required(u"Status"_s);
    const int trackStatus = rows.required(u"TrackStatus"_s);
    const int gapOnTrack = rows.column(u"GapOnTrack"_s);
    const int priorCar = rows.column(u"PriorCar"_s);
    const int tod = rows.column(u"TOD"_s);

    for (const qsizetype row : lapRows) {
        if (context.aborted())
            break;
        const std::optional<QString> name = textValue(rows.value(row, section));
        if (!name)
            continue;
        // A section the current track does not know is skipped: its index would not match any
        // entry of SectionList.
        const int32_t index = FindSectionIndex(model, *name);
        if (index < 0 || index >= model.TrackData.SectionList.length())
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[carIndex];
        TLapTimes &lap = car.LapList[n];
        // The list must reach the index before the reference is taken; sections skipped over get
        // default entries.
        growTo(lap.SectionTimes, index + 1);
        TSectionTimes &entry = lap.SectionTimes[index];
        entry.Lap = n;
        entry.Section = *name;
        // Zero or negative times count as not measured and keep the value already there, as a null
        // does.
        if (const std::optional<int32_t> time = int32Value(rows.value(row, sectionTime));
            time && *time > 0)
            entry.SectionTime = *time;
        if (const std::optional<int32_t> elapsed = int32Value(rows.value(row, elapsedTime));
            elapsed && *elapsed > 0)
            entry.ElapsedTime = *elapsed;
        takeSectionField(entry.Status, textValue(rows.value(row, status)));
        takeSectionField(entry.TrackStatus, textValue(rows.value(row, trackStatus)));
        takeSectionField(entry.GapOnTrack, int32Value(rows.value(row, gapOnTrack)));
        takeSectionField(entry.PriorCar, textValue(rows.value(row, priorCar)));
        takeSectionField(entry.TOD, int64Value(rows.value(row, tod)));

        if (entry.Section == model.PitLaneSection && lap.TrackStatus != u"K"_s)
            putPitStop(car, entry, n);

        // A time of 0 stands for none, both in the entry and in the bests below, hence the test
        // for 0 before comparing. An equal time does not replace a best, so the first lap read
        // keeps it.
        if (entry.SectionTime > 0) {
            TLapTimes &optimal = car.OptimalLap;
            growTo(optimal.SectionTimes, index + 1);
            if (!model.IgnoreInLapSectionTimes || lap.LapStatus == u"T"_s) {
                TSectionTimes &best = optimal.SectionTimes[index];
                if (best.SectionTime == 0 || entry.SectionTime < best.SectionTime) {
                    best.Lap = n;
                    best.SectionTime = entry.SectionTime;
                    best.Section = entry.Section;
                    best.ElapsedTime = entry.ElapsedTime;
                }
            }
            DynArray<TSectionTimes> &sessionBests = model.SessionBestSections.SectionTimes;
            growTo(sessionBests, index + 1);
            TSectionTimes &sessionBest = sessionBests[index];
            if (sessionBest.SectionTime == 0 || entry.SectionTime < sessionBest.SectionTime) {
                sessionBest.Lap = n;
                sessionBest.SectionTime = entry.SectionTime;
                // In the session bests this field carries the number of the car that set the time,
                // not the section's name as in the car's own bests.
                sessionBest.Section = car.Number;
                sessionBest.ElapsedTime = entry.ElapsedTime;
            }
        }
        context.latestElapsed = std::max<int64_t>(context.latestElapsed, entry.ElapsedTime);
    }
}

void readCrossingRows(RestoreContext &context, int32_t carIndex, int32_t n, const RestoreRows &rows,
    const std::vector<qsizetype> &lapRows)
{
    SessionModel &model = context.model;
    const int timeLine = rows.required(u"TimeLine"_s);
    const int elapsedTime = rows.required(u"ElapsedTime"_s);
    const int tod = rows.required(u"TOD"_s);
    const int trackStatus = rows.required(u"TrackStatus"_s);
    const int crossingStatus = rows.required(u"CrossingStatus"_s);
    const int gapOnTrack = rows.required(u"GapOnTrack"_s);
    const int otEvent = rows.required(u"OT_Event"_s);
    const int otRemain = rows.required(u"OT_Remain"_s);

    for (const qsizetype row : lapRows) {
        const std::optional<QString> name = textValue(rows.value(row, timeLine));
        // A row without a line name gets -1 and is dropped by the range check below.
        const int32_t index = name ? FindOrAddTimeLine(model, *name, false) : -1;
        const int64_t lines = model.TrackData.TimeLines.length();
        if (index < 0 || index >= lines)
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[carIndex];
        DynArray<TCrossingInfo> &crossings = car.LapList[n].Crossings;
        // The index is below the line count here, so the list gets one entry for each time line at
        // once: with 8 lines, a first crossing at index 2 makes 8 entries.
        if (crossings.length() < index + 1)
            crossings.setLength(std::max<int64_t>(lines, index + 1));
        TCrossingInfo &entry = crossings[index];
        entry.Lap = n;
        entry.Number = car.Number;
        takeSectionField(entry.ElapsedTime, int64Value(rows.value(row, elapsedTime)));
        takeSectionField(entry.TOD, int64Value(rows.value(row, tod)));
        takeSectionField(entry.TrackStatus, textValue(rows.value(row, trackStatus)));
        takeSectionField(entry.CrossingStatus, textValue(rows.value(row, crossingStatus)));
        takeSectionField(entry.GapOnTrack, int64Value(rows.value(row, gapOnTrack)));
        takeSectionField(entry.OT_Event, int32Value(rows.value(row, otEvent)));
        takeSectionField(entry.OT_Remain, int32Value(rows.value(row, otRemain)));
        takeSectionField(entry.TimeLine, name);
    }
}

void restoreLap(RestoreContext &context, int32_t carIndex, int32_t n, const CarSectionRows &rows)
{
    TCompetitorInfo &car = context.model.LiveCompetitors[carIndex];
    // Lap n sits at index n, with lap 0 first, so the list needs n + 1 entries.
    growTo(car.LapList, int64_t(n) + 1);
    // A lasting empty list lets both branches below yield a reference, so no row list is copied
    // for a lap.
    static const std::vector<qsizetype> none;
    const auto sectionRows = rows.sectionRowsByLap.constFind(n);
    readSectionRows(context, carIndex, n, rows.sections,
        sectionRows == rows.sectionRowsByLap.cend() ? none : *sectionRows);
    if (!rows.hasCrossings)
        return;
    // An abort ends a lap's section rows only; its crossings are still read.
    const auto crossingRows = rows.crossingRowsByLap.constFind(n);
    readCrossingRows(context, carIndex, n, rows.crossings,
        crossingRows == rows.crossingRowsByLap.cend() ? none : *crossingRows);
}

} // namespace

void RestoreLapSections(RestoreContext &context, int32_t carIndex, int32_t lap)
{
    // The lap number comes from stored data and sets the length of the lap list, so one out of
    // range is noted and skipped while the restore goes on.
    if (lap < 0 || lap > MaxFeedLaps) {
        context.note(u"Best lap %1 of car %2 skipped"_s.arg(lap).arg(
            context.model.LiveCompetitors[carIndex].Number));
        return;
    }
    restoreLap(context, carIndex, lap, selectCarRows(context, carIndex, lap));
}

void RestoreSectionTimes(RestoreContext &context, int32_t carIndex)
{
    const int32_t laps = context.model.LiveCompetitors[carIndex].Laps;
    if (laps < 0)
        return;
    const CarSectionRows rows = selectCarRows(context, carIndex, std::nullopt);
    for (int32_t n = 0; n <= laps; ++n) {
        // Counts laps finished before this one: 150 of 600 reports 25 percent. A total below 1
        // reports 0 instead of dividing by it.
        const double percent
            = context.totalLaps < 1 ? 0.0 : double(context.lapsDone) / context.totalLaps * 100;
        context.report(3, percent);
        restoreLap(context, carIndex, n, rows);
        ++context.lapsDone;
    }
    // The lap the car was on when the session was stored: its passages and crossings so far are
    // where the session left the car, as they stood live.
    const int32_t running = laps + 1;
    // For a car with 40 laps this is lap 41. It is created only when rows exist for it, so the lap
    // list does not gain an empty lap, and it does not count towards the progress.
    if (running <= MaxFeedLaps
        && (rows.sectionRowsByLap.contains(running) || rows.crossingRowsByLap.contains(running)))
        restoreLap(context, carIndex, running, rows);
}

} // namespace vantrel
