#include "bridge/tavrincrossingobjects.h"

#include "bridge/mlprecords.h"
#include "bridge/tavrinflags.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinresultslaps.h"
#include "bridge/tavrinsectionobjects.h"
#include "common/daynumber.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "feed/completedlapfill.h"
#include "feed/feedlimits.h"
#include "feed/linecrossing.h"
#include "model/competitorregistry.h"
#include "model/connectionstatements.h"
#include "model/crossinglist.h"
#include "model/fueleconomy.h"
#include "model/laplist.h"
#include "model/linecrossinglog.h"
#include "model/runningorder.h"
#include "model/sectionrebuild.h"
#include "model/sectiontimes.h"
#include "model/sessionmodel.h"
#include "model/stints.h"
#include "model/timelinerank.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "store/crossingrowwriter.h"
#include "store/laprowwriter.h"
#include "store/recordrows.h"
#include "store/stintrowwriter.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

int32_t tavrinCrossingTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
}

// Gaps from this value on mean that there is no car ahead.
constexpr int64_t tavrinCrossingNoGap = 2147483647;

QString tavrinCrossingSource(int32_t type)
{
    switch (type) {
    case 0:
        return u"A"_s;
    case 1:
        return u"M"_s;
    case 2:
        return u"P"_s;
    default:
        return u"U"_s;
    }
}

// Reads the members of a nested object (LiveGap, Telemetry) and goes back to the top level; an
// absent block, or one that is no object, reads nothing.
template<class Read>
void tavrinCrossingBlock(TavrinObject &object, const QString &name, const Read &read)
{
    TJsonObject *top = object.object();
    const int32_t index = object.find(name);
    if (index < 0)
        return;
    TJson *value = top->GetMemberValue(index);
    if (!value || !value->IsObject())
        return;
    object.setObject(static_cast<TJsonObject *>(value));
    try {
        read();
    } catch (...) {
        object.setObject(top);
        throw;
    }
    object.setObject(top);
}

// The Name of the bridge Loop row with this Id; empty when there is none.
QString tavrinCrossingLoopName(const QSqlDatabase &db, int32_t loopId)
{
    if (!db.isValid())
        return {};
    // Kept prepared: every crossing of a bulk transfer asks.
    static const QString sql = u"SELECT Name FROM \"Loop\" WHERE Id=?"_s;
    SqliteStatement &query
        = execPrepared(db, sql, u"Loop"_s, [&](SqliteStatement &q) { q.bindInt64(0, loopId); });
    const QString name = query.next() ? query.value(0).toString() : QString();
    query.finish();
    return name;
}

void tavrinCrossingReport(TavrinModule &module, const QString &step, const QString &json)
{
    module.debugLog().writeLine(u"*** ERROR ProcessLineCrossing, "_s + step + u" - "_s + json
        + u" @"_s + module.now().toString(u"yyyy-MM-dd h:mm:ss"_s) + u" ***"_s);
    module.debugLog().writeLine(u"> "_s + json + u" <"_s);
}

// True when the line's log already holds this car's crossing at this elapsed time.
bool tavrinCrossingFiled(const SessionModel &model, int32_t line, const TCrossingInfo &crossing)
{
    if (line >= model.LineCrossingList.length())
        return false;
    const DynArray<TCrossingInfo> &log = model.LineCrossingList[line].Crossings;
    const auto byTime
        = [](const TCrossingInfo &x, int64_t elapsed) { return x.ElapsedTime < elapsed; };
    for (auto it = std::lower_bound(log.begin(), log.end(), crossing.ElapsedTime, byTime);
         it != log.end() && it->ElapsedTime == crossing.ElapsedTime; ++it) {
        if (it->Number == crossing.Number)
            return true;
    }
    return false;
}

// The gap the feed's crossing works out where the bridge states none (a line's first crossing,
// with no car ahead there yet): the time since the line's previous crossing, or since the start
// for its first.
int64_t tavrinCrossingGapSinceLine(SessionModel &model, const TCrossingInfo &crossing)
{
    const int32_t line = FindOrAddTimeLine(model, crossing.TimeLine, false);
    int64_t previous = 0;
    if (line >= 0 && line < model.LineCrossingList.length()) {
        const DynArray<TCrossingInfo> &log = model.LineCrossingList[line].Crossings;
        const auto byTime
            = [](int64_t elapsed, const TCrossingInfo &x) { return elapsed < x.ElapsedTime; };
        for (auto it = std::upper_bound(log.begin(), log.end(), crossing.ElapsedTime, byTime);
             it != log.begin();) {
            --it;
            if (it->Number != crossing.Number || it->ElapsedTime != crossing.ElapsedTime) {
                previous = it->ElapsedTime;
                break;
            }
        }
    }
    return std::max<int64_t>(0, crossing.ElapsedTime - previous);
}

// When the car's lap in progress at a crossing began: its latest crossing of a control line
// (the pit lane's too, where an out lap begins) before the crossing, among those filed in the
// crossing's lap and the lap before; the session's start when they hold none. Whatever order
// the crossings come in (a catch-up files them after the laps), the time to the line reads the
// same.
int64_t tavrinCrossingLapStart(
    const SessionModel &model, const TCompetitorInfo &car, const TCrossingInfo &crossing)
{
    const TTrackData &track = model.TrackData;
    int64_t start = 0;
    for (int64_t n = std::max<int64_t>(crossing.Lap - 1, 0);
         n <= crossing.Lap && n < car.LapList.length(); ++n) {
        const DynArray<TCrossingInfo> &cells = car.LapList[n].Crossings;
        for (const int32_t line : {track.ControlLineIndex, track.PitControlLineIndex}) {
            if (line < 0 || line >= cells.length())
                continue;
            const TCrossingInfo &cell = cells[line];
            // A crossing at the session's first instant is one too: a filed cell names its car.
            if (!cell.Number.isEmpty() && cell.ElapsedTime < crossing.ElapsedTime)
                start = std::max(start, cell.ElapsedTime);
        }
    }
    return start;
}

// Moves the car to its newest crossing.
void tavrinCrossingMoveCar(
    SessionModel &model, TCompetitorInfo &car, int32_t line, const TCrossingInfo &crossing)
{
    const int32_t gap = checkedNarrow<int32_t>(crossing.GapOnTrack);
    const int64_t intoLap
        = checkedSub(crossing.ElapsedTime, tavrinCrossingLapStart(model, car, crossing));
    car.LastLineElapsed = crossing.ElapsedTime;
    car.Telemetry.LastLineName = crossing.TimeLine;
    car.Telemetry.LastLineIndex = line;
    car.GapOnTrack = gap;
    // As the feed's crossing: in the pit lane up to, not including, its last line, where the
    // car is back on track though the bridge still calls it in the pit.
    car.Status
        = crossing.CrossingStatus == u"P"_s ? PitLaneCrossingStatus(model, line) : u"Active"_s;
    // Measured from the previous control-line crossing: at the control line it is the lap
    // just completed.
    car.TimeIntoLap = intoLap;
    const TTrackData &track = model.TrackData;
    if (line == track.ControlLineIndex || line == track.PitControlLineIndex) {
        car.LapStartElapsed = crossing.ElapsedTime;
        car.ElapsedTime = crossing.ElapsedTime;
        car.LastCrossingTOD = crossing.TOD;
    }
}

// Files the crossing in the slot of its line in lap record Lap.
void tavrinCrossingFileLap(
    TCompetitorInfo &car, int32_t line, int32_t lineCount, const TCrossingInfo &crossing)
{
    DynArray<TCrossingInfo> &cells = FindOrAddLap(car.LapList, crossing.Lap).Crossings;
    if (cells.length() < line + 1)
        cells.setLength(std::max(line + 1, lineCount));
    cells[line] = crossing;
}

// The crossing's time to the line as its row holds it: from the start of the car's lap then.
TCrossingRowStanding tavrinCrossingTimeToLine(
    const SessionModel &model, const TCompetitorInfo &car, const TCrossingInfo &crossing)
{
    const int64_t intoLap
        = checkedSub(crossing.ElapsedTime, tavrinCrossingLapStart(model, car, crossing));
    TCrossingRowStanding times;
    times.Number = crossing.Number;
    times.TimeLine = crossing.TimeLine;
    times.ElapsedTime = checkedNarrow<int32_t>(crossing.ElapsedTime);
    times.TimeToLine = checkedNarrow<int32_t>(intoLap);
    times.QTimeToLine = checkedNarrow<int32_t>(checkedAdd(int64_t(car.QTotalTime), intoLap));
    return times;
}

// What the row of an older crossing takes from the crossing itself: its gap, and the time into
// its lap from the control-line crossing that began it.
void tavrinCrossingOwnMoment(const SessionModel &model, const TCompetitorInfo &car,
    const TCrossingInfo &crossing, LineCrossingLogRow &row)
{
    row.GapOnTrack = checkedNarrow<int32_t>(crossing.GapOnTrack);
    const TCrossingRowStanding times = tavrinCrossingTimeToLine(model, car, crossing);
    row.TimeToLine = times.TimeToLine;
    row.QTimeToLine = times.QTimeToLine;
}

// A crossing of a control line filed after crossings of the lap it began (a first connect
// fetches the start's crossings only when the user asks, after the laps run since): the rows
// of those, up to the crossing that ended the lap, measure their times to the line from it.
void tavrinCrossingRemeasureLap(TavrinModule &module, SessionModel &model, TCompetitorInfo &car,
    int32_t line, const TCrossingInfo &crossing)
{
    const TTrackData &track = model.TrackData;
    if (line != track.ControlLineIndex && line != track.PitControlLineIndex)
        return;
    DynArray<TCrossingRowStanding> rows;
    for (int64_t n = std::max<int64_t>(crossing.Lap, 0);
         n <= crossing.Lap + 1 && n < car.LapList.length(); ++n) {
        for (const TCrossingInfo &cell : car.LapList[n].Crossings) {
            if (cell.Number.isEmpty() || cell.ElapsedTime <= crossing.ElapsedTime
                || tavrinCrossingLapStart(model, car, cell) != crossing.ElapsedTime)
                continue;
            rows.append(tavrinCrossingTimeToLine(model, car, cell));
            if (cell.ElapsedTime == car.LastLineElapsed)
                car.TimeIntoLap = rows[rows.high()].TimeToLine;
        }
    }
    if (!rows.isEmpty() && model.DatabaseLogging)
        SetLineCrossingTimesToLine(module.session().database().openConnection(), rows);
}

// The lap a crossing of the control line completes, when that lap's result came before the
// crossing (a catch-up takes the crossings after the laps' rows): -1 when the crossing completes
// no lap the car's results have reached. A crossing of the line is filed in the lap it begins.
int32_t tavrinCrossingLapResulted(const SessionModel &model, const TCompetitorInfo &car,
    int32_t line, const TCrossingInfo &crossing)
{
    const TTrackData &track = model.TrackData;
    if (line != track.ControlLineIndex && line != track.PitControlLineIndex)
        return -1;
    const int32_t lap = crossing.Lap - 1;
    if (lap < 0 || lap > car.Laps || lap >= car.LapList.length()
        || car.LapList[lap].ElapsedTime != crossing.ElapsedTime)
        return -1;
    return lap;
}

// What the crossing of the line decides of the lap it completes, brought to the lap's record
// and rows as they stand when the crossing comes before the lap's result: the car's status and
// gap at the line, the lap's flag at the line (a caution at the line is none, as for a lap
// taken after its crossing) and its minimum gaps. The car's standing row takes them too when
// the lap is its last.
void tavrinCrossingSettleLap(TavrinModule &module, SessionModel &model, int32_t compID, int32_t lap,
    const TCrossingInfo &crossing)
{
    TCompetitorInfo &car = model.LiveCompetitors[compID];
    TLapTimes &record = car.LapList[lap];
    if (!crossing.TrackStatus.isEmpty() && crossing.TrackStatus != u"C"_s
        && record.TrackStatus != crossing.TrackStatus) {
        record.TrackStatus = crossing.TrackStatus;
        // The lap's fuel, and that of every lap counted on from it, was counted by the flag
        // the lap had before its crossing: count them again by the flag at the line.
        const int64_t last = std::min<int64_t>(car.Laps, car.LapList.high());
        for (int64_t n = std::max(lap, 1); n <= last; ++n)
            CountLapFuel(car, n, car.LapList[n].TrackStatus, model.LiveSessionInfo.TrackLength,
                model.PitInLineIndex);
    }
    const int32_t gap = checkedNarrow<int32_t>(crossing.GapOnTrack);
    FillLapRecordMinimumGaps(model, car, lap, gap);
    const QString status = crossing.CrossingStatus == u"P"_s ? u"In Pit"_s : u"Active"_s;
    const bool standing = lap == car.Laps;
    if (standing) {
        car.TrackStatus = record.TrackStatus;
        // As after the lap's result: the car's next lap starts its minimum gaps from its gap.
        TavrinResultsResetGaps(model, compID);
    }
    if (!model.DatabaseLogging)
        return;
    LapRowWriter rows(module.session().database());
    if (std::optional<CompletedLapRow> row
        = rows.sessionLogRow(model.LiveSessionInfo.SessionCode, car.Number, lap)) {
        row->Status = status;
        row->TrackStatus = record.TrackStatus;
        row->GapOnTrack = gap;
        row->MinimumGap = record.MinimumGap;
        row->MinGapOnStraights = record.MinGapOnStraights;
        row->TimeStamp = module.now();
        rows.writeSessionLogRow(*row, LapRowWriter::ExistingRow::Rewrite);
    }
    if (standing) {
        CompletedLapRow row = TavrinResultsSessionRow(model, compID, module.now());
        row.Status = status;
        rows.writeSessionRow(row);
    }
}

// The stint bookkeeping of a crossing older than the car's newest, when it comes after every
// stint boundary the car holds (a catch-up takes the crossings after the laps, in the order the
// race ran): the feed's, run with the car as it stood at the crossing (its lap, rank, flag,
// status and tyre), so the stints end and begin, with their rows, as they would have in order.
// An older crossing before a boundary the car holds (one a reconnect missed) changes no stint.
void tavrinCrossingOlderStints(
    TavrinModule &module, SessionModel &model, TCompetitorInfo &car, const TCrossingInfo &crossing)
{
    if (!car.Stints.isEmpty()) {
        const TStint &last = car.Stints[car.Stints.high()];
        if (crossing.ElapsedTime < last.StartTime || crossing.ElapsedTime < last.EndTime)
            return;
    }
    const int32_t completed = crossing.Lap - 1;
    if (completed < 0 || completed >= car.LapList.length() || completed > car.Laps)
        return;
    const TLapTimes &lap = car.LapList[completed];
    // What the stint operations read of the car; given back after, when the car's open stint
    // counts its laps again to the car's own.
    struct Standing
    {
        int32_t Laps;
        int32_t CurrentLap;
        int32_t Rank;
        QString Status;
        QString TrackStatus;
        QString Tire;
        int64_t LastCrossingTOD;
    };
    const Standing now {car.Laps, car.CurrentLap, car.Rank, car.Status, car.TrackStatus, car.Tire,
        car.LastCrossingTOD};
    const auto restore = qScopeGuard([&] {
        car.Laps = now.Laps;
        car.CurrentLap = now.CurrentLap;
        car.Rank = now.Rank;
        car.Status = now.Status;
        car.TrackStatus = now.TrackStatus;
        car.Tire = now.Tire;
        car.LastCrossingTOD = now.LastCrossingTOD;
        // A count that does not fit is left to the car's next stint operation, which counts
        // every stint again: nothing may leave this guard.
        try {
            CalcStintStatistics(model, car);
        } catch (const std::exception &) { }
    });
    car.Laps = completed;
    car.CurrentLap = crossing.Lap;
    car.Rank = lap.Rank;
    car.Status = crossing.CrossingStatus == u"P"_s ? u"In Pit"_s : u"Active"_s;
    car.TrackStatus = lap.TrackStatus;
    if (!lap.TireType.isEmpty())
        car.Tire = lap.TireType;
    car.LastCrossingTOD = crossing.TOD;
    StintRowWriter stintRows(module.session().database(), &model.DatabaseLogging);
    UpdateCrossingStints(model, car, crossing,
        MakeStintHooks(StintWriting {&stintRows, [&module] { return toDayNumber(module.now()); }}));
}

// The car's crossing of the pit-out line after an older crossing of the pit-in line, when the
// car holds one: a car in the pit lane at a first connect crosses the pit-out line live, while
// its stint is still open (the pit-in crossing comes with the fetched crossings, later).
std::optional<TCrossingInfo> tavrinCrossingPitOutAfter(
    const SessionModel &model, const TCompetitorInfo &car, const TCrossingInfo &pitIn)
{
    const int32_t out = model.PitOutLineIndex;
    if (pitIn.TimeLine != model.PitInLine || out < 0)
        return std::nullopt;
    for (int64_t n = std::max<int64_t>(pitIn.Lap, 0);
         n <= pitIn.Lap + 1 && n < car.LapList.length(); ++n) {
        const DynArray<TCrossingInfo> &cells = car.LapList[n].Crossings;
        if (out < cells.length() && !cells[out].Number.isEmpty()
            && cells[out].ElapsedTime > pitIn.ElapsedTime)
            return cells[out];
    }
    return std::nullopt;
}

} // namespace

TCrossingInfo TavrinCrossingRecord(
    const TavrinCrossingMembers &m, const QString &timeLine, int32_t timeUnit)
{
    TCrossingInfo crossing;
    crossing.Number = m.CarNo;
    crossing.TimeLine = timeLine;
    if (m.ElapsedTime)
        crossing.ElapsedTime = TavrinModelTime(TimeTextToSeconds(*m.ElapsedTime), timeUnit);
    if (m.LineCrossingTimeTicks) {
        crossing.TOD = TavrinTicksTimeOfDay(*m.LineCrossingTimeTicks, timeUnit);
        crossing.CrossingDateTime = TavrinTicksToDateTime(double(*m.LineCrossingTimeTicks));
    }
    if (m.LineCrossingType)
        crossing.Source = tavrinCrossingSource(*m.LineCrossingType);
    if (m.TrackState)
        crossing.TrackStatus = FlagStateLetter(*m.TrackState);
    crossing.Lap = checkedAdd(m.LapCount.value_or(0), 1);
    if (m.LiveGapAhead && *m.LiveGapAhead < tavrinCrossingNoGap)
        crossing.GapOnTrack
            = TavrinModelTime(TavrinTicksToSeconds(double(*m.LiveGapAhead)), timeUnit);
    crossing.CrossingStatus = m.IsInPit.value_or(false) ? u"P"_s : u"T"_s;
    return crossing;
}

void InsertTavrinCrossing(
    SessionModel &model, int32_t compID, int32_t line, const TCrossingInfo &crossing)
{
    const int32_t lineCount = RequireFeedTimingLineCount(model.TrackData.TimeLines.length());
    if (line < 0 || line >= lineCount)
        throw FeedRecordError("timing line " + std::to_string(line) + " outside the track");
    InsertLineCrossing(model, compID, line, lineCount, crossing, crossing.Lap, crossing.TOD);
}

void ApplyTavrinCrossing(SessionModel &model, const QString &carNo, const TCrossingInfo &crossing,
    std::optional<int32_t> resultId, const CarSettingsFolders &folders,
    TavrinCrossingOutcome &outcome, const std::function<void(const QString &step)> &onFailure)
{
    outcome.line = FindOrAddTimeLine(model, crossing.TimeLine, false);
    outcome.compID = FindOrAddCompetitor(model, carNo, -1, true, -1, -1, false, folders);
    if (outcome.compID < 0 || outcome.line < 0)
        return;
    const int32_t line = outcome.line;
    const int32_t compID = outcome.compID;
    outcome.repeated = tavrinCrossingFiled(model, line, crossing);

    try {
        TCompetitorInfo &car = model.LiveCompetitors[compID];
        if (resultId)
            car.ResultId = *resultId;
        // A crossing before the car's last line or its standing (a refresh's, taken after the
        // car's later laps) is filed where it belongs but moves nothing.
        if (!outcome.repeated && crossing.ElapsedTime > car.LastLineElapsed
            && crossing.ElapsedTime >= car.ElapsedTime) {
            tavrinCrossingMoveCar(model, car, line, crossing);
            outcome.newest = true;
        }
    } catch (const std::exception &) {
        onFailure(u"Update Competitor"_s);
    }
    if (outcome.repeated)
        return;

    int32_t lineCount = 0;
    try {
        lineCount = RequireFeedTimingLineCount(model.TrackData.TimeLines.length());
        // A lap far past the session's would grow the car's lap list by that much.
        if (crossing.Lap >= model.LiveCompetitors[compID].LapList.length())
            RequireSessionLap(model, model.LiveCompetitors[compID].LapList, crossing.Lap);
        tavrinCrossingFileLap(model.LiveCompetitors[compID], line, lineCount, crossing);
    } catch (const std::exception &) {
        onFailure(u"update LapTimes"_s);
    }
    try {
        InsertTavrinCrossing(model, compID, line, crossing);
    } catch (const std::exception &) {
        onFailure(u"update LineCrossing"_s);
    }
}

namespace {

TavrinCrossingMembers tavrinCrossingMembers(TavrinObject &object, std::optional<int64_t> &gapAhead)
{
    TavrinCrossingMembers m;
    m.CarNo = object.text(u"CarNo"_s).value_or(QString());
    m.ElapsedTime = object.text(u"ElapsedTime"_s);
    m.LineCrossingTimeTicks = object.int64(u"LineCrossingTimeTicks"_s);
    m.LineCrossingType = object.int32(u"LineCrossingType"_s);
    m.TrackState = object.int32(u"TrackState"_s);
    m.LapCount = object.int32(u"LapCount"_s);
    m.IsInPit = object.boolean(u"IsInPit"_s);
    m.ResultId = object.int32(u"ResultId"_s);
    m.LeaderLap = object.int32(u"LeaderLap"_s);
    tavrinCrossingBlock(object, u"LiveGap"_s, [&] { gapAhead = object.guardedInt64(u"Ahead"_s); });
    m.LiveGapAhead = gapAhead;
    return m;
}

// The LineCrossing row: every member that is present, the nested ones last.
void tavrinCrossingWriteRow(TavrinObject &object)
{
    object.writeRow(
        u"LineCrossing"_s, u"Id"_s, [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"RunId"_s, TavrinRead::Int32},
            {u"CarNo"_s, TavrinRead::Text}, {u"ResultId"_s, TavrinRead::Int32},
            {u"LoopId"_s, TavrinRead::Int32}, {u"ElapsedTime"_s, TavrinRead::Text},
            {u"LineCrossingTimeTicks"_s, TavrinRead::Int64},
            {u"LineCrossingType"_s, TavrinRead::Int32}, {u"TrackState"_s, TavrinRead::Int32},
            {u"IsInPit"_s, TavrinRead::Boolean}, {u"TireType"_s, TavrinRead::Int32},
            {u"Resend"_s, TavrinRead::Boolean}, {u"LapCount"_s, TavrinRead::Int32},
            {u"LeaderLap"_s, TavrinRead::Int32}, {u"FlagState"_s, TavrinRead::Int32}},
        [&](TavrinRow &row) {
            const auto set = [&](const QString &member, TavrinRead read, const QString &column) {
                // A null (no car ahead yet) is skipped like an absent member.
                if (const std::optional<QVariant> value
                    = object.read(TavrinColumn(member, read, column, true)))
                    row.set(column, *value);
            };
            tavrinCrossingBlock(object, u"Telemetry"_s, [&] {
                set(u"OvertakeRemaining"_s, TavrinRead::Int32, u"OverTakeRemaining"_s);
                set(u"TireType"_s, TavrinRead::Int32, u"TireType"_s);
            });
            tavrinCrossingBlock(object, u"LiveGap"_s, [&] {
                set(u"Ahead"_s, TavrinRead::Int64, u"LiveGapAhead"_s);
                set(u"Behind"_s, TavrinRead::Int64, u"LiveGapBehind"_s);
            });
        });
}

// The crossing of the active run: built and filed under InputLock, its LineCrossingLog row
// written while database logging is on, the computations run and its "$L" record made when it
// is the car's newest; the record goes out after the lock is released.
void tavrinCrossingApply(TavrinModule &module, TavrinObject &object,
    const TavrinCrossingMembers &members, std::optional<int32_t> loopId, const QString &loopName)
{
    const QString &json = object.json();
    QByteArray record;
    object.modelStep([&](SessionModel &model) {
        QString timeLine = loopName;
        if (timeLine.isEmpty() && loopId)
            timeLine = TimeLineNameByLoopId(model, *loopId);
        TCrossingInfo crossing;
        if (!object.reported([&] {
                crossing = TavrinCrossingRecord(members, timeLine, tavrinCrossingTimeUnit(model));
                if (!members.LiveGapAhead || *members.LiveGapAhead >= tavrinCrossingNoGap)
                    crossing.GapOnTrack = tavrinCrossingGapSinceLine(model, crossing);
            }))
            return;
        TavrinCrossingOutcome outcome;
        ApplyTavrinCrossing(model, members.CarNo, crossing, members.ResultId, object.carSettings(),
            outcome, [&](const QString &step) { tavrinCrossingReport(module, step, json); });
        if (outcome.compID < 0 || outcome.line < 0)
            return;

        // A crossing filed before (a resend, a refresh after a reconnect) has its row; the
        // car's newest values would only overwrite what the row says of its own time.
        if (model.DatabaseLogging && !outcome.repeated) {
            try {
                CrossingRowWriter rows(module.session().database());
                const TCompetitorInfo &car = model.LiveCompetitors[outcome.compID];
                // Without the bridge's leader lap the row takes the feed's.
                const int32_t leaderLap = members.LeaderLap
                    ? *members.LeaderLap
                    : CrossingLeaderLap(model, car, crossing.ElapsedTime, crossing.Lap);
                LineCrossingLogRow row = LineCrossingLogRowOf(model.LiveSessionInfo.SessionCode,
                    car.TransponderID, car, crossing, leaderLap, toDayNumber(module.now()));
                // An older crossing (a refresh's, taken after the car's later ones) logs the car
                // as it stood there, not as it stands now: whatever order they come in, the
                // rows read the same.
                if (!outcome.newest)
                    tavrinCrossingOwnMoment(model, car, crossing, row);
                rows.writeLineCrossingRow(row);
            } catch (const std::exception &) {
                module.debugLog().writeLine(u"*** ERROR Posting LineCrossingLog - "_s + json
                    + u" @"_s + module.now().toString(u"yyyy-MM-dd h:mm:ss"_s) + u" ***"_s);
                module.debugLog().writeLine(u"> "_s + json + u" <"_s);
            }
        }

        if (!outcome.repeated && !outcome.newest) {
            try {
                tavrinCrossingRemeasureLap(
                    module, model, model.LiveCompetitors[outcome.compID], outcome.line, crossing);
            } catch (const std::exception &) {
                tavrinCrossingReport(module, u"update LineCrossingLog"_s, json);
            }
        }

        // A section time that came before the crossing of its end line logged the car of its
        // moment; the crossing brings the row to what it holds when the crossing comes first.
        if (model.DatabaseLogging && !outcome.repeated) {
            try {
                if (const std::optional<SectionLogRow> sectionRow = TavrinSectionRowEndedBy(model,
                        model.LiveCompetitors[outcome.compID], outcome.line, crossing.ElapsedTime))
                    PutSectionLogRow(module.session().database().openConnection(), *sectionRow);
            } catch (const std::exception &) {
                tavrinCrossingReport(module, u"update SectionLog"_s, json);
            }
        }

        if (!outcome.repeated) {
            try {
                const int32_t lap = tavrinCrossingLapResulted(
                    model, model.LiveCompetitors[outcome.compID], outcome.line, crossing);
                if (lap >= 0)
                    tavrinCrossingSettleLap(module, model, outcome.compID, lap, crossing);
            } catch (const std::exception &) {
                tavrinCrossingReport(module, u"update SessionLog"_s, json);
            }
        }

        if (!outcome.repeated && !outcome.newest) {
            try {
                TCompetitorInfo &car = model.LiveCompetitors[outcome.compID];
                tavrinCrossingOlderStints(module, model, car, crossing);
                // The stop the pit-in line ended the stint for: its pit-out line, crossed
                // before, begins the next, as in order.
                const std::optional<TCrossingInfo> out
                    = tavrinCrossingPitOutAfter(model, car, crossing);
                if (out && !car.Stints.isEmpty()
                    && car.Stints[car.Stints.high()].EndTime == crossing.ElapsedTime)
                    tavrinCrossingOlderStints(module, model, car, *out);
            } catch (const std::exception &) {
                tavrinCrossingReport(module, u"update Stints"_s, json);
            }
        }

        if (!outcome.newest)
            return;
        try {
            UpdateCurrentSection(model, model.LiveCompetitors[outcome.compID]);
            UpdateRunningOrder(model, false, ViewSource::Live);
            // The stints follow the pit lines as they do under the feed; the section times,
            // the pit lane's among them, come as objects of their own.
            StintRowWriter stintRows(module.session().database(), &model.DatabaseLogging);
            TCompetitorInfo &car = model.LiveCompetitors[outcome.compID];
            // A refresh's crossing (one a dropped connection missed) comes after the car's
            // standing of now: the stint it ends or begins takes the rank the car held there,
            // that of the lap it had completed, as it would have live.
            const int32_t rankNow = car.Rank;
            const auto restoreRank = qScopeGuard([&] { car.Rank = rankNow; });
            const int32_t completed = crossing.Lap - 1;
            if (object.context().star && completed >= 0 && completed < car.LapList.length()
                && car.LapList[completed].Rank > 0)
                car.Rank = car.LapList[completed].Rank;
            UpdateCrossingStints(model, car, crossing,
                MakeStintHooks(
                    StintWriting {&stintRows, [&module] { return toDayNumber(module.now()); }}));
            // The stop shows, with its running time, from the pit-in line on, as the feed's
            // does; the lane's section time completes it.
            OpenPitLanePassage(model, model.LiveCompetitors[outcome.compID], crossing);
            if (model.TrackData.SectionList.length() < 3 && model.TrackData.TimeLines.length() < 3)
                UpdateSectionsFromCrossings(model, model.LiveCompetitors[outcome.compID], false);
            record = MlpLineCrossingRecord(
                model.LiveSessionInfo, model.LiveCompetitors[outcome.compID], crossing);
            UpdateTimeLineRank(model, model.LiveCompetitors[outcome.compID],
                module.session().database().openConnection());
        } catch (const std::exception &) {
            tavrinCrossingReport(module, u"Synchronize"_s, json);
        }
    });
    module.SendToMLPClients(record);
}

} // namespace

void ProcessLINECROSSING(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"LineCrossing"_s, json);
    if (object.readsObject()) {
        // The bridge row comes first, whatever the run: a failing model step keeps it.
        if (object.passesIdGate())
            tavrinCrossingWriteRow(object);
        try {
            const int64_t runId = object.int64(u"RunId"_s).value_or(-1);
            const QString carNo = object.text(u"CarNo"_s).value_or(QString());
            if (object.isActiveRun(runId) && !carNo.isEmpty()) {
                std::optional<int64_t> gapAhead;
                std::optional<TavrinCrossingMembers> members;
                std::optional<int32_t> loopId;
                QString loopName;
                object.reported([&] {
                    members = tavrinCrossingMembers(object, gapAhead);
                    loopId = object.int32(u"LoopId"_s);
                    if (loopId)
                        loopName = tavrinCrossingLoopName(object.bridgeConnection(), *loopId);
                });
                if (members)
                    tavrinCrossingApply(module, object, *members, loopId, loopName);
            }
        } catch (const std::exception &) {
            tavrinCrossingReport(module, u"Update Competitor"_s, json);
        }
    }
    // Every object is counted: the count is the transfer's progress.
    module.progress.LineCrossingsCount.fetch_add(1);
}

} // namespace vantrel
