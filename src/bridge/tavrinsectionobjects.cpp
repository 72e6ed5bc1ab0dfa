#include "bridge/tavrinsectionobjects.h"

#include "bridge/mlprecords.h"
#include "bridge/tavrinflags.h"
#include "bridge/tavrinobjectframe.h"
#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "feed/linecrossing.h"
#include "feed/sectiontimerecord.h"
#include "model/competitorregistry.h"
#include "model/lapdeltas.h"
#include "model/laplist.h"
#include "model/sectionaverages.h"
#include "model/sectionbests.h"
#include "model/sectionlog.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "session/livesession.h"
#include "store/recordrows.h"

#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A failure of a handler step after the bridge row, reported as the frame reports a posting
// failure but under the step's own word ("Updating", "applying").
void tavrinSectionReport(TavrinObject &object, const QString &verb)
{
    TavrinModule &module = object.module();
    const QString posting = u"*** ERROR Posting "_s + object.typeWord() + u' ';
    QString line = object.postingFailureLine(module.now());
    if (line.startsWith(posting))
        line = u"*** ERROR "_s + verb + u' ' + object.typeWord() + u' ' + line.mid(posting.size());
    module.debugLog().writeLine(line);
    module.debugLog().writeLine(u"> "_s + object.json() + u" <"_s);
}

const QList<TavrinColumn> &tavrinSectionColumns()
{
    static const QList<TavrinColumn> columns {{u"Id"_s, TavrinRead::Int64},
        {u"SectionId"_s, TavrinRead::Int64}, {u"RunId"_s, TavrinRead::Int64},
        {u"CarNo"_s, TavrinRead::Text}, {u"ResultId"_s, TavrinRead::Int64},
        {u"ElapsedTime"_s, TavrinRead::Text}, {u"EntryTime"_s, TavrinRead::Int64},
        {u"ExitTime"_s, TavrinRead::Int64}, {u"Time"_s, TavrinRead::Int64},
        {u"SectionSpeed"_s, TavrinRead::Number}, {u"LapCount"_s, TavrinRead::Int64},
        {u"LeaderLap"_s, TavrinRead::Int64}, {u"FlagState"_s, TavrinRead::Int64},
        {u"TrackState"_s, TavrinRead::Int64}, {u"TireType"_s, TavrinRead::Int64},
        {u"Resend"_s, TavrinRead::Boolean}};
    return columns;
}

// The posted SectionTime row as the model steps read it: a member missing from an update keeps
// what the row held.
struct TavrinSectionTimeRow
{
    QVariant sectionId, runId, carNo, resultId, elapsedTime, exitTime, time, lapCount, flagState;

    void take(const TavrinRow &row)
    {
        sectionId = row.value(u"SectionId"_s);
        runId = row.value(u"RunId"_s);
        carNo = row.value(u"CarNo"_s);
        resultId = row.value(u"ResultId"_s);
        elapsedTime = row.value(u"ElapsedTime"_s);
        exitTime = row.value(u"ExitTime"_s);
        time = row.value(u"Time"_s);
        lapCount = row.value(u"LapCount"_s);
        flagState = row.value(u"FlagState"_s);
    }
};

std::optional<QString> tavrinSectionName(TavrinObject &object, const QVariant &sectionId)
{
    if (sectionId.isNull())
        return std::nullopt;
    const std::optional<QVariantList> row = TavrinFirstValues(object.bridgeConnection(),
        u"SELECT \"Name\" FROM \"Section\" WHERE \"Id\" = ?"_s, sectionId.toLongLong());
    if (!row)
        return std::nullopt;
    return row->value(0).toString();
}

// The car's crossing of line at the elapsed time a section ended, when the bridge has sent it.
std::optional<TCrossingInfo> tavrinSectionEndCrossing(
    SessionModel &model, const TCompetitorInfo &car, const QString &line, int64_t elapsed)
{
    const int32_t index = FindOrAddTimeLine(model, line, false);
    if (index < 0 || index >= model.LineCrossingList.length())
        return std::nullopt;
    const DynArray<TCrossingInfo> &log = model.LineCrossingList[index].Crossings;
    const auto byTime = [](const TCrossingInfo &x, int64_t time) { return x.ElapsedTime < time; };
    for (auto it = std::lower_bound(log.begin(), log.end(), elapsed, byTime);
         it != log.end() && it->ElapsedTime == elapsed; ++it) {
        if (it->Number == car.Number)
            return *it;
    }
    return std::nullopt;
}

// The car's last lap completed before elapsed: its status is the car's at a crossing then, as
// the feed's crossing of a control line counts the lap it completes only after the crossing.
int64_t tavrinSectionLapIndexBefore(const TCompetitorInfo &car, int64_t elapsed)
{
    for (int64_t n = car.LapList.high(); n >= 0; --n) {
        const TLapTimes &lap = car.LapList[n];
        if ((n == 0 || lap.ElapsedTime > 0) && lap.ElapsedTime < elapsed)
            return n;
    }
    return -1;
}

const TLapTimes *tavrinSectionLapBefore(const TCompetitorInfo &car, int64_t elapsed)
{
    const int64_t n = tavrinSectionLapIndexBefore(car, elapsed);
    return n >= 0 ? &car.LapList[n] : nullptr;
}

// The row the feed's section time record writes, with the bridge's own times, the car as it
// stood when it ended the section, where the bridge sent that crossing: a section time taken
// late (a refresh, a catch-up) logs that moment, not the car's newest.
SectionLogRow tavrinSectionLogRow(SessionModel &model, const TCompetitorInfo &car,
    const TLapTimes &lapRecord, const TSectionTimes &record, const QString &name, int32_t section,
    int32_t lap)
{
    SectionLogRow log = SectionTimeLogRow(model.LiveSessionInfo, car, name, record.SectionTime, lap);
    const QString &endLine = model.TrackData.SectionList[section].EndLine;
    if (const std::optional<TCrossingInfo> end
        = tavrinSectionEndCrossing(model, car, endLine, record.ElapsedTime)) {
        // The status the feed's crossing gives: in the pit lane up to its last line.
        log.Status = end->CrossingStatus == u"P"_s
            ? PitLaneCrossingStatus(model, FindOrAddTimeLine(model, endLine, false))
            : u"Active"_s;
        log.TrackStatus = end->TrackStatus;
        log.GapOnTrack = end->GapOnTrack;
        if (const TLapTimes *before = tavrinSectionLapBefore(car, end->ElapsedTime))
            log.LapStatus = before->LapStatus;
    }
    log.ElapsedTime = record.ElapsedTime;
    log.TOD = record.TOD;
    log.TireType = lapRecord.TireType;
    log.OT_Status = record.PushToPassUsed;
    return log;
}

// What the model step hands out to be done without the lock.
struct TavrinSectionOutcome
{
    QByteArray sectionLine; // "$S" for the feed clients
    std::optional<SectionLogRow> logRow;
};

bool tavrinSectionPitLaneOpen(const QString &trackStatus)
{
    return !trackStatus.isEmpty()
        && (trackStatus.front() == u'G' || trackStatus.front() == u'Y'
            || trackStatus.front() == u'R');
}

// The flag the car went through the pit lane under. Live that is the session's, as the feed's
// section time record reads it; a time taken after the car's later laps (a late connect's
// fetch, a catch-up after the chequered flag) takes the flag of the car's crossing of the lane's
// entry, else that of the lap it ran the lane on.
QString tavrinSectionLaneFlag(
    const SessionModel &model, const TCompetitorInfo &car, int32_t lap, const TSectionTimes &record)
{
    const QString &now = model.LiveSessionInfo.TrackStatus;
    if (record.ElapsedTime >= car.ElapsedTime || lap < 0 || lap >= car.LapList.length())
        return now;
    const TLapTimes &ran = car.LapList[lap];
    const int32_t pitIn = model.PitInLineIndex;
    if (pitIn >= 0 && pitIn < ran.Crossings.length() && !ran.Crossings[pitIn].Number.isEmpty()
        && !ran.Crossings[pitIn].TrackStatus.isEmpty())
        return ran.Crossings[pitIn].TrackStatus;
    return ran.TrackStatus.isEmpty() ? now : ran.TrackStatus;
}

TavrinSectionOutcome tavrinSectionApplyToCar(TavrinObject &object, SessionModel &model,
    const TavrinSectionTimeRow &row, const std::optional<QString> &name, bool bulk)
{
    TavrinSectionOutcome out;
    const int32_t index = FindOrAddCompetitor(
        model, row.carNo.toString(), -1, false, -1, -1, false, object.carSettings());
    if (index < 0)
        return out;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    const TSessionInfo &info = model.LiveSessionInfo;
    const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;

    if (!row.resultId.isNull() && row.resultId.toLongLong() != car.ResultId)
        car.ResultId = checkedNarrow<int32_t>(row.resultId.toLongLong());
    if (row.lapCount.isNull())
        throw RangeError("SectionTime: LapCount is null");
    // The lap list grows to the lap; a lap count far past the session's laps never grows it.
    const int64_t lapNo = checkedAdd<int64_t>(row.lapCount.toLongLong(), 1);
    if (lapNo >= car.LapList.length())
        RequireSessionLap(model, car.LapList, lapNo);
    TLapTimes &lapRecord = FindOrAddLap(car.LapList, lapNo);
    const int32_t lap = int32_t(lapNo); // within the bound once found
    if (!name)
        return out;
    const int32_t section = FindSectionIndex(model, *name);
    if (section < 0)
        return out;
    if (lapRecord.SectionTimes.length() < section + 1)
        lapRecord.SectionTimes.setLength(section + 1);

    TSectionTimes record;
    bool repeated = false;
    try {
        TSectionTimes &r = lapRecord.SectionTimes[section];
        r.Lap = lap;
        r.Section = *name;
        const double time = double(row.time.toLongLong()) * unit / 1000.0;
        repeated = double(r.SectionTime) == time;
        r.SectionTime = checkedNarrow<int32_t>(int64_t(std::nearbyint(time)));
        r.ElapsedTime = TavrinModelTime32(TimeTextToSeconds(row.elapsedTime.toString()), unit);
        r.TOD = TruncToInt64(double(row.exitTime.toLongLong()) / 1000.0 * unit);
        const TSectionData &data = model.TrackData.SectionList[section];
        r.Status = data.SectionType.contains(u'P') ? u"P"_s : u"T"_s;
        if (!row.flagState.isNull())
            r.TrackStatus = TavrinSectionTrackStatus(
                int32_t(std::clamp<qlonglong>(row.flagState.toLongLong(), -1, 1000)),
                r.TrackStatus);
        record = r;
        // A new or changed time goes to the feed clients; a repeat of the same is not news.
        if (!repeated)
            out.sectionLine = MlpSectionRecord(info, car, record);
        if (!bulk)
            UpdateBestSectionTimes(model, car, section);
    } catch (const std::exception &) {
        tavrinSectionReport(object, u"applying"_s);
        record = lapRecord.SectionTimes[section];
    }

    // A time the car's lap holds already was a pass recorded when it first came.
    if (!repeated && *name == model.PitLaneSection
        && tavrinSectionPitLaneOpen(tavrinSectionLaneFlag(model, car, lap, record))) {
        // The stop's fuel reset falls on the car's lap as it stood when it left the lane: a
        // time taken late (after a drop, a catch-up) must not empty a lap run since.
        const int32_t laps = car.Laps;
        const auto restore = qScopeGuard([&car, laps] { car.Laps = laps; });
        if (car.Laps > 0 && car.Laps < car.LapList.length()
            && car.LapList[car.Laps].ElapsedTime > record.ElapsedTime) {
            const int64_t then = tavrinSectionLapIndexBefore(car, record.ElapsedTime);
            if (then >= 0 && then < car.Laps)
                car.Laps = int32_t(then);
        }
        // A stop taken after the car's later stops (a first connect in mid-race fetches those
        // made before it) is a passage of its own in lap order: the pass would join the newest.
        DynArray<TSectionTimes> &passages = car.PitLanePassages;
        const int32_t sameStop
            = model.TrackData.ControlLine != model.TrackData.PitControlLine ? 1 : 0;
        std::vector<TSectionTimes> later;
        while (!passages.isEmpty()
            && int64_t(passages[passages.high()].Lap) > int64_t(lap) + sameStop) {
            later.insert(later.begin(), passages[passages.high()]);
            passages.setLength(passages.high());
        }
        const auto putBack = qScopeGuard([&] {
            for (const TSectionTimes &stop : later)
                passages.append(stop);
        });
        RecordPitLanePass(model, car, section, lap, *name, record.TOD, record.SectionTime);
        // The bridge's own elapsed time of the section, not one derived from the clock.
        passages[passages.high()].ElapsedTime = record.ElapsedTime;
    }

    // A time the car's lap holds already has its row: a refresh sends it again, and the car has
    // moved on since.
    if (model.DatabaseLogging && !repeated) {
        out.logRow = tavrinSectionLogRow(model, car, lapRecord, record, *name, section, lap);
    }

    if (!bulk) {
        UpdateRollingSection(model, car, section);
        UpdateSessionBestSection(model, car, section);
        UpdateLapDeltas(model, car);
    }
    return out;
}

void tavrinSectionApply(TavrinObject &object)
{
    if (!object.readsObject() || !object.passesIdGate())
        return;
    TavrinSectionTimeRow row;
    // The Id column is 32 bits wide: a wider Id is refused with the row.
    if (!object.writeRow(
            u"SectionTime"_s, u"Id"_s,
            [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; }, tavrinSectionColumns(),
            [&](TavrinRow &r) { row.take(r); }))
        return;
    const int64_t runId = row.runId.isNull() ? -1 : row.runId.toLongLong();
    if (runId < 0 || !object.isActiveRun(runId))
        return;

    TavrinModule &module = object.module();
    const bool bulk = module.progress.StartGetSectionTimes.load() > 0;
    TavrinSectionOutcome out;
    try {
        const std::optional<QString> name = tavrinSectionName(object, row.sectionId);
        out = object.modelStep([&](SessionModel &model) {
            return tavrinSectionApplyToCar(object, model, row, name, bulk);
        });
    } catch (const std::exception &) {
        tavrinSectionReport(object, u"Updating"_s);
        return;
    }
    if (out.logRow) {
        try {
            const QSqlDatabase db = module.session().database().openConnection();
            if (db.isValid())
                PutSectionLogRow(db, *out.logRow);
        } catch (const std::exception &) {
            module.debugLog().writeLine(u"*** ERROR Logging SectionTime "_s + object.json()
                + u" @"_s + module.now().toString(u"yyyy-MM-dd H:mm:ss"_s) + u" ***"_s);
            module.debugLog().writeLine(u"> "_s + object.json() + u" <"_s);
        }
    }
    if (!out.sectionLine.isEmpty())
        module.SendToMLPClients(out.sectionLine);
}

// The members of a telemetry object that reach the car; each only when sent.
struct TavrinTelemetryValues
{
    std::optional<double> timeOfDay; // date-time
    std::optional<double> speed, rpm, gear, brake, throttle, steering;
    std::optional<double> pctRemain;
    std::optional<bool> deployActive, regenActive;
    std::optional<double> distance, accelLongitudal, accelLateral, accelVertical;
    std::optional<double> gpsLongitude, gpsLatitude, gpsAltitude, fuelUsed;

    void applyTo(TTelemetryData &t) const
    {
        if (timeOfDay) {
            const double fraction = *timeOfDay - std::floor(*timeOfDay);
            t.TimeOfDay = std::nearbyint(fraction * 86400000.0);
        }
        auto take = [](double &field, const std::optional<double> &value) {
            if (value)
                field = *value;
        };
        take(t.Speed, speed);
        take(t.RPM, rpm);
        take(t.Gear, gear);
        take(t.Brake, brake);
        take(t.Throttle, throttle);
        take(t.Steering, steering);
        take(t.PctRemain, pctRemain);
        if (deployActive)
            t.DeployActive = *deployActive;
        if (regenActive)
            t.RegenActive = *regenActive;
        take(t.Distance, distance);
        take(t.AccelLongitudal, accelLongitudal);
        take(t.AccelLateral, accelLateral);
        take(t.AccelVertical, accelVertical);
        take(t.GPSLongitude, gpsLongitude);
        take(t.GPSLatitude, gpsLatitude);
        take(t.GPSAltitude, gpsAltitude);
        t.String528 = u"Tavrin"_s;
        take(t.FuelUsed, fuelUsed);
    }
};

TavrinTelemetryValues tavrinTelemetryRead(TavrinObject &object)
{
    TavrinTelemetryValues v;
    if (object.find(u"TimeOfDay"_s) >= 0)
        v.timeOfDay = object.read({u"TimeOfDay"_s, TavrinRead::DateTime})->toDouble();
    v.speed = object.number(u"Speed"_s);
    v.rpm = object.number(u"RPM"_s);
    v.gear = object.number(u"Gear"_s);
    v.brake = object.number(u"Brake"_s);
    v.throttle = object.number(u"Throttle"_s);
    v.steering = object.number(u"Steering"_s);
    const int32_t hybrid = object.find(u"HybridData"_s);
    if (hybrid >= 0) {
        TJsonObject *root = object.object();
        TJson *member = root->GetMemberValue(hybrid);
        // A HybridData of another kind is no hybrid data: its values stay as they were.
        TJsonObject *inner
            = member && member->IsObject() ? static_cast<TJsonObject *>(member) : nullptr;
        if (inner) {
            object.setObject(inner);
            try {
                v.pctRemain = object.number(u"PctRemain"_s);
                v.deployActive = object.boolean(u"DeployActive"_s);
                v.regenActive = object.boolean(u"RegenActive"_s);
            } catch (...) {
                object.setObject(root);
                throw;
            }
            object.setObject(root);
        }
    }
    v.distance = object.number(u"Distance"_s);
    v.accelLongitudal = object.number(u"AccelLongitudal"_s);
    v.accelLateral = object.number(u"AccelLateral"_s);
    v.accelVertical = object.number(u"AccelVertical"_s);
    v.gpsLongitude = object.number(u"GPSLongitude"_s);
    v.gpsLatitude = object.number(u"GPSLatitude"_s);
    v.gpsAltitude = object.number(u"GPSAltitude"_s);
    v.fuelUsed = object.number(u"FuelUsed"_s);
    return v;
}

// The members kept in the Telemetry and TelemetryLog rows, in column order; the hybrid values
// come from the object's HybridData.
const QList<TavrinColumn> &tavrinTelemetryColumns()
{
    static const QList<TavrinColumn> columns = [] {
        QList<TavrinColumn> c {{u"Id"_s, TavrinRead::Text},
            {u"SeriesId"_s, TavrinRead::Int64, u"SeriesID"_s}, {u"Number"_s, TavrinRead::Text},
            {u"TimeOfDay"_s, TavrinRead::DateTime}};
        for (const char16_t *name :
            {u"Speed", u"RPM", u"Gear", u"Brake", u"Throttle", u"Steering", u"LapDistance",
                u"AccelLongitudal", u"AccelLateral", u"AccelVertical", u"GPSLongitude",
                u"GPSLatitude", u"GPSAltitude", u"GPSSpeed", u"GPSSatellites", u"LastTimeline",
                u"SensorIdLF", u"SensorIdLR", u"SensorIdRF", u"SensorIdRR", u"PressureLF",
                u"PressureLR", u"PressureRF", u"PressureRR", u"TemperatureLF", u"TemperatureLR",
                u"TemperatureRF", u"TemperatureRR", u"TireType", u"LapNumber", u"FuelUsed",
                u"OverTakeEnabled", u"OverTakeEvent", u"OverTakeRemain", u"OverTakeStatus"})
            c.append({QString::fromUtf16(name), TavrinRead::Number});
        return c;
    }();
    return columns;
}

void tavrinTelemetryLog(TavrinObject &object, int32_t seriesId, const QString &number,
    const TavrinTelemetryValues &values)
{
    const QSqlDatabase db = object.bridgeConnection();
    if (!db.isValid())
        return;
    TavrinRow telemetry(db, u"Telemetry"_s);
    TavrinRow log(db, u"TelemetryLog"_s);
    try {
        telemetry.open(u"SeriesID;Number"_s, {qint64(seriesId), number});
        log.cursor().insert();
        auto set = [&](const QString &column, const QVariant &value) {
            telemetry.set(column, value);
            log.set(column, value);
        };
        for (const TavrinColumn &column : tavrinTelemetryColumns()) {
            const std::optional<QVariant> value = object.read(column);
            if (value)
                set(column.column.isEmpty() ? column.member : column.column, *value);
        }
        if (values.pctRemain)
            set(u"HybridRemain"_s, *values.pctRemain);
        if (values.deployActive)
            set(u"DeployActive"_s, *values.deployActive);
        if (values.regenActive)
            set(u"RegenActive"_s, *values.regenActive);
        telemetry.post();
        log.post();
    } catch (...) {
        telemetry.cancel();
        log.cancel();
        throw;
    }
}

void tavrinTelemetryApply(TavrinObject &object)
{
    TavrinModule &module = object.module();
    const int32_t seriesId = object.int32(u"SeriesId"_s).value_or(-1);
    const QString number = object.text(u"Number"_s).value_or(QString());
    if (seriesId < 0 || number.isEmpty())
        return;
    const TavrinTelemetryValues values = tavrinTelemetryRead(object);
    const bool send = module.SendTelemetryRecords.load();
    const QByteArray line = object.modelStep([&](SessionModel &model) {
        const int32_t index
            = FindOrAddCompetitor(model, number, -1, false, -1, -1, false, object.carSettings());
        if (index < 0)
            return QByteArray();
        TCompetitorInfo &car = model.LiveCompetitors[index];
        values.applyTo(car.Telemetry);
        return send ? MlpTelemetryRecord(car) : QByteArray();
    });
    if (!line.isEmpty())
        module.SendToMLPClients(line);
    if (module.LogTelemetryRows.load())
        tavrinTelemetryLog(object, seriesId, number, values);
}

} // namespace

std::optional<SectionLogRow> TavrinSectionRowEndedBy(
    SessionModel &model, const TCompetitorInfo &car, int32_t line, int64_t elapsed)
{
    const TTrackData &track = model.TrackData;
    if (line < 0 || line >= track.TimeLines.length())
        return std::nullopt;
    const QString &name = track.TimeLines[line].Name;
    // A section time is filed under the lap after those the car had completed when it entered
    // the section: the search ends a lap below the newest lap completed before elapsed, so a
    // crossing reads the car's last laps only, not its whole race.
    int completedBefore = 0;
    for (int64_t n = car.LapList.high(); n >= 0 && completedBefore < 2; --n) {
        const TLapTimes &lap = car.LapList[n];
        for (int64_t k = 0; k < lap.SectionTimes.length() && k < track.SectionList.length(); ++k) {
            const TSectionTimes &entry = lap.SectionTimes[k];
            if (entry.SectionTime > 0 && entry.ElapsedTime == elapsed
                && track.SectionList[k].EndLine == name)
                return tavrinSectionLogRow(
                    model, car, lap, entry, entry.Section, int32_t(k), int32_t(n));
        }
        if (lap.ElapsedTime > 0 && lap.ElapsedTime < elapsed)
            ++completedBefore;
    }
    return std::nullopt;
}

QString TavrinSectionTrackStatus(int32_t flagState, const QString &current)
{
    if (flagState < 0 || flagState > 6)
        return current;
    return FlagStateLetter(flagState);
}

void RecomputeTavrinSectionStats(SessionModel &model)
{
    const int64_t sections = model.TrackData.SectionList.length();
    for (int64_t c = 0; c < model.LiveCompetitors.length(); ++c) {
        TCompetitorInfo &car = model.LiveCompetitors[c];
        UpdateBestSectionTimes(model, car, -1);
        for (int64_t s = 0; s < sections; ++s)
            UpdateSessionBestSection(model, car, int32_t(s));
    }
    UpdateAllLapDeltas(model);
}

void FinishTavrinSectionTimes(TavrinModule &module)
{
    LiveSession &session = module.session();
    const QMutexLocker lock(&session.input().InputLock);
    try {
        RecomputeTavrinSectionStats(session.model());
    } catch (const std::exception &e) {
        module.debugLog().writeLine(
            u"*** ERROR SectionTimes sent: "_s + QString::fromUtf8(e.what()));
    }
}

void ProcessSECTIONTIME(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"SectionTime"_s, json);
    tavrinSectionApply(object);
    // Every object that parsed counts towards the transfer's progress, whatever its run, car or
    // section.
    ++module.progress.SectionTimesCount;
}

void ProcessTelemetry(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Telemetry"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    object.reported([&] { tavrinTelemetryApply(object); });
    context.work.telemetryWindows = true;
}

void ProcessPitStop(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"PitStop"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    // A time of 0 or less, or one that fills the 32-bit range, is no time: the column keeps
    // what it had.
    auto inRange = [](int64_t v) { return v > 0 && v < 2147483647; };
    object.writeRow(
        u"PitStop"_s, u"Id"_s, [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"RunId"_s, TavrinRead::Int64},
            {u"CarNo"_s, TavrinRead::Text}},
        [&](TavrinRow &row) {
            if (const std::optional<int64_t> stop = object.int64(u"PitStopTime"_s);
                stop && inRange(*stop))
                row.set(u"PitStopTime"_s, qint64(*stop));
            int64_t lane = -1;
            try {
                lane = object.guardedInt64(u"PitLaneTime"_s).value_or(-1);
            } catch (const std::exception &) {
                lane = -1;
            }
            if (inRange(lane))
                row.set(u"PitLaneTime"_s, qint64(lane));
            if (const std::optional<int64_t> lap = object.int64(u"Lap"_s))
                row.set(u"Lap"_s, qint64(*lap));
        });
}

void ProcessRacePass(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"RacePass"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    object.writeRow(u"RacePass"_s, u"Id"_s,
        [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        {{u"Id"_s, TavrinRead::Int64}, {u"RunId"_s, TavrinRead::Int64},
            {u"LineCrossingId"_s, TavrinRead::Int64}, {u"CarNo"_s, TavrinRead::Text},
            {u"CarNoPassed"_s, TavrinRead::Text}, {u"LoopId"_s, TavrinRead::Int64},
            {u"Lap"_s, TavrinRead::Int64}, {u"ForPosition"_s, TavrinRead::Boolean},
            {u"Position"_s, TavrinRead::Int64}});
}

} // namespace vantrel
