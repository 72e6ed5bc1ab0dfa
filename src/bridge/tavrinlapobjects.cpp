/*
 * Turns a Lap object into the car's lap record, a row of the bridge database and, while logging is
 * on, a SessionLog row. ProcessLAP first reads the members into optionals, then fills the record
 * in a model step, writes the bridge row between model steps, and returns to the model for the log
 * row and the computations, so that a failed part need not stop the next. The index compID links
 * these steps, with -1 meaning there is nothing to compute. During a bulk transfer the
 * computations are put off: the module gathers the cars, and TavrinLapsSent works through them
 * once at the end.
 */
#include "bridge/tavrinlapobjects.h"

#include "bridge/bridgelog.h"
#include "bridge/tavrinflags.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "feed/laprows.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/laplist.h"
#include "model/lapstogo.h"
#include "model/rankchange.h"
#include "model/sectionbests.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "store/laprowwriter.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString tavrinLapSection = u"LAP"_s;

// Narrows a member that was read as 64 bits and throws instead of wrapping: 2147483648 would
// otherwise end up in the record as -2147483648.
int32_t tavrinLapFit32(int64_t value, const char *what)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw OverflowError(std::string("Lap ") + what + " does not fit 32 bits");
    return int32_t(value);
}

// A unit below 1 counts as 1, so the time conversions are not handed a zero or negative unit.
int32_t tavrinLapTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
}

// Reads a nested object member under its own guard: a failure is reported and leaves the block
// absent, the reads after it go on with the top-level object.
template<class Block, class Read>
std::optional<Block> tavrinLapBlock(TavrinObject &object, const QString &name, const Read &read)
{
    // Kept because setObject turns the reads of the whole object towards the nested one.
    TJsonObject *top = object.object();
    const int32_t index = object.find(name);
    if (index < 0)
        return std::nullopt;
    // Assigned only when read returns, so a member that fails halfway leaves no half-filled block
    // behind.
    std::optional<Block> block;
    object.reported([&] {
        TJson *value = top->GetMemberValue(index);
        if (!value || !value->IsObject())
            throw EJsonError(u"JSON object required"_s);
        object.setObject(static_cast<TJsonObject *>(value));
        block = read();
    });
    // Runs after a failed read too. Without it the next block, such as Gap after Diff, would be
    // looked for inside the nested object.
    object.setObject(top);
    return block;
}

// Reads the flat members in one go. A read that throws leaves the caller without members at all,
// and then neither the lap record nor the Lap row is written.
TavrinLapMembers tavrinLapMembers(TavrinObject &object)
{
    TavrinLapMembers m;
    m.ResultId = object.number(u"ResultId"_s);
    m.ElapsedTime = object.text(u"ElapsedTime"_s);
    m.EntryTime = object.int64(u"EntryTime"_s);
    m.LapTime = object.int32(u"LapTime"_s);
    // Clamped here, before the record and the row take it, so both hold the same value: a sent -1
    // is stored as 0 in each.
    if (m.LapTime && *m.LapTime < 0)
        m.LapTime = 0;
    m.LapSpeed = object.number(u"LapSpeed"_s);
    m.LeaderLap = object.int32(u"LeaderLap"_s);
    m.Pit = object.boolean(u"Pit"_s);
    m.FlagState = object.int32(u"FlagState"_s);
    m.TrackState = object.int32(u"TrackState"_s);
    m.Manual = object.boolean(u"Manual"_s);
    m.TowLap = object.boolean(u"TowLap"_s);
    m.LapState = object.int32(u"LapState"_s);
    m.TireType = object.int32(u"TireType"_s);
    m.StintLap = object.int64(u"StintLap"_s);
    return m;
}

// Adds the nested objects once the flat members are read. Each has its own guard, so a malformed
// Diff does not cost the lap its Gap.
void tavrinLapNestedMembers(TavrinObject &object, TavrinLapMembers &m)
{
    using Distance = TavrinLapMembers::Distance;
    m.telemetry = tavrinLapBlock<TavrinLapMembers::Telemetry>(object, u"Telemetry"_s, [&] {
        return TavrinLapMembers::Telemetry {
            object.int64(u"OvertakeRemaining"_s), object.int64(u"TireType"_s)};
    });
    // Called while the reads are turned to Diff or Gap, which is why one reader with the same two
    // names serves both.
    const auto distance = [&] {
        return Distance {object.int32(u"Time"_s), object.int32(u"Laps"_s)};
    };
    m.Diff = tavrinLapBlock<Distance>(object, u"Diff"_s, distance);
    m.Gap = tavrinLapBlock<Distance>(object, u"Gap"_s, distance);
}

// The Lap row: found by its Id, else the row a Results object wrote for the same run, car and
// lap before the lap had an Id, else a new one. Gives the posted row's values the SessionLog
// row takes; nullopt when the row could not be written (reported).
std::optional<TavrinLapRowValues> tavrinLapWriteRow(TavrinObject &object, double idNumber,
    int64_t runId, const QString &carNo, int64_t lap, const TavrinLapMembers &m)
{
    const QSqlDatabase db = object.bridgeConnection();
    if (!db.isValid())
        return std::nullopt;
    // Declared outside the try so that the handler below can still cancel an edit that was begun.
    std::optional<TavrinRow> row;
    try {
        row.emplace(db, u"Lap"_s);
        // JSON numbers arrive as doubles, so the Id is rounded to a whole number first: 41.6
        // becomes 42. The range test is written as a negated "inside" because comparisons with NaN
        // are false, which makes a NaN fail here instead of reaching the cast.
        const double idValue = std::nearbyint(idNumber);
        if (!(idValue >= std::numeric_limits<int32_t>::min()
                && idValue <= std::numeric_limits<int32_t>::max()))
            throw OverflowError("Lap Id does not fit 32 bits");
        const qint64 id = qint64(idValue);
        // The Id decides first, so a lap sent again edits its own row even if its run, car or lap
        // number changed. Otherwise the key with a null Id matches just a row that has not been
        // given an Id; setting the Id below claims that row, and the next object with this Id
        // finds it by the first test.
        if (row->cursor().locate(u"Id"_s, {id}))
            row->cursor().edit();
        else
            row->open(u"RunId;CarNo;LapCount;Id"_s,
                {qint64(runId), row->cursor().storedText(u"CarNo"_s, carNo),
                    qint64(lap < std::numeric_limits<int32_t>::max() ? lap : 0), QVariant()});
        // An absent member leaves its column untouched instead of clearing it, which matters when
        // an existing row is edited.
        auto set = [&row](const QString &column, const auto &value) {
            if (value)
                row->set(column, QVariant::fromValue(*value));
        };
        row->set(u"Id"_s, id);
        row->set(u"RunId"_s, qint64(runId));
        set(u"ResultId"_s, m.ResultId);
        set(u"ElapsedTime"_s, m.ElapsedTime);
        set(u"EntryTime"_s, m.EntryTime);
        set(u"LapTime"_s, m.LapTime);
        set(u"LapSpeed"_s, m.LapSpeed);
        // The same fallback as in the key above, so the row is stored under the lap it was looked
        // up by. A count of 3000000000 does not fit the column and is stored as 0.
        row->set(u"LapCount"_s, qint64(lap < std::numeric_limits<int32_t>::max() ? lap : 0));
        set(u"LeaderLap"_s, m.LeaderLap);
        set(u"Pit"_s, m.Pit);
        set(u"FlagState"_s, m.FlagState);
        set(u"TrackState"_s, m.TrackState);
        set(u"Manual"_s, m.Manual);
        set(u"TowLap"_s, m.TowLap);
        set(u"LapState"_s, m.LapState);
        set(u"TireType"_s, m.TireType);
        // A null text means that the object had no CarNo; the column then keeps what it has.
        if (!carNo.isNull())
            row->set(u"CarNo"_s, carNo);
        set(u"StintLap"_s, m.StintLap);
        // Comes after the top-level TireType so that the telemetry's tyre wins when both were
        // sent. tavrinLapFill keeps the same order, so row and record agree.
        if (m.telemetry) {
            set(u"OverTakeRemaining"_s, m.telemetry->OvertakeRemaining);
            set(u"TireType"_s, m.telemetry->TireType);
        }
        if (m.Diff) {
            set(u"DiffTime"_s, m.Diff->Time);
            set(u"DiffLaps"_s, m.Diff->Laps);
        }
        if (m.Gap) {
            set(u"GapTime"_s, m.Gap->Time);
            set(u"GapLaps"_s, m.Gap->Laps);
        }
        row->post();
        // Columns an earlier object of the lap sent and this one did not keep their values.
        TavrinLapRowValues values;
        // Read back from the row, not from the members. A null column gives 0 or false here,
        // whereas LeaderLap below stays absent, so that a leader lap nobody sent is not logged as
        // lap 0.
        values.DiffTime = row->value(u"DiffTime"_s).toInt();
        values.DiffLaps = row->value(u"DiffLaps"_s).toInt();
        values.GapTime = row->value(u"GapTime"_s).toInt();
        values.GapLaps = row->value(u"GapLaps"_s).toInt();
        values.Pit = row->value(u"Pit"_s).toBool();
        if (const QVariant leaderLap = row->value(u"LeaderLap"_s); !leaderLap.isNull())
            values.LeaderLap = leaderLap.toInt();
        return values;
    } catch (const std::exception &) {
        // A cancel that throws as well is swallowed, so the report below is still made.
        if (row) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
        }
        object.reportPostingFailure();
    }
    return std::nullopt;
}

// The track status of the car's crossing of a control line at the elapsed time a lap ended, when
// the bridge has sent that crossing; a caution at the line is no status of the lap, as the
// feed's crossing leaves it.
std::optional<QString> tavrinLapEndTrackStatus(
    const SessionModel &model, const TCompetitorInfo &car, int64_t elapsed)
{
    const TTrackData &track = model.TrackData;
    const auto byTime = [](const TCrossingInfo &x, int64_t time) { return x.ElapsedTime < time; };
    // The main control line is tried first, then the one in the pits, where a lap may end instead.
    // An index outside the crossing list, such as -1 for a line the track lacks, is passed over.
    for (const int32_t line : {track.ControlLineIndex, track.PitControlLineIndex}) {
        if (line < 0 || line >= model.LineCrossingList.length())
            continue;
        const DynArray<TCrossingInfo> &log = model.LineCrossingList[line].Crossings;
        // The binary search relies on the crossings being in order of elapsed time. Several cars
        // can share one time, so the walk covers the whole run of equal times: with car 7 and car
        // 12 both at 600000, the search stops at car 7 and the loop goes on to car 12.
        for (auto it = std::lower_bound(log.begin(), log.end(), elapsed, byTime);
             it != log.end() && it->ElapsedTime == elapsed; ++it) {
            if (it->Number == car.Number && !it->TrackStatus.isEmpty()
                && it->TrackStatus != u"C"_s)
                return it->TrackStatus;
        }
    }
    return std::nullopt;
}

// Takes over the members that are present; apart from LapStatus, an absent one leaves what an
// earlier object of the lap put in the record. It may throw after part of the record is filled,
// which ApplyTavrinLap allows for.
void tavrinLapFill(SessionModel &model, TLapTimes &record, int32_t lap, const TavrinLapMembers &m,
    TCompetitorInfo &car)
{
    const int32_t unit = tavrinLapTimeUnit(model);
    record.Lap = lap;
    if (m.ResultId)
        car.ResultId = TruncToInt32(*m.ResultId);
    // Must precede the track status below, which finds the crossing by the record's elapsed time.
    // If this object brings no time, the time already in the record is used.
    if (m.ElapsedTime)
        record.ElapsedTime = TavrinModelTime(TimeTextToSeconds(*m.ElapsedTime), unit);
    if (m.EntryTime)
        record.TOD = TavrinTicksTimeOfDay(*m.EntryTime, unit);
    if (m.LapTime)
        record.LapTime = TavrinModelTime(TavrinMicrosecondsToSeconds(*m.LapTime), unit);
    if (m.LeaderLap)
        record.LeaderLap = *m.LeaderLap;
    // An absent pit flag is a lap on track.
    record.LapStatus = m.Pit.value_or(false) ? u"P"_s : u"T"_s;
    // Every reader of lap records takes the track status as its letter.
    if (m.FlagState)
        record.TrackStatus = FlagStateLetter(*m.FlagState);
    // The lap is stamped with the flag of its crossing of the line, as the feed stamps it: a
    // flag that changes as the lap ends (the restart, the chequered flag) comes with the
    // lap's object but after the crossing.
    if (const std::optional<QString> atLine
        = tavrinLapEndTrackStatus(model, car, record.ElapsedTime))
        record.TrackStatus = *atLine;
    // The top-level tyre goes in first; the telemetry's, when it has a known code, replaces it
    // below.
    if (m.TireType) {
        if (const std::optional<QString> text = TavrinTireTypeText(*m.TireType))
            record.TireType = *text;
    }
    if (m.TowLap)
        record.TowLap = *m.TowLap;
    if (m.StintLap)
        record.StintLap = tavrinLapFit32(*m.StintLap, "StintLap");
    // A telemetry value that does not fit is held here until the gaps are filled and thrown on at
    // the end, so it does not cost the record its Diff and Gap.
    std::exception_ptr failure;
    if (m.telemetry) {
        try {
            if (m.telemetry->OvertakeRemaining)
                record.PushToPass
                    = tavrinLapFit32(*m.telemetry->OvertakeRemaining, "OvertakeRemaining");
            if (m.telemetry->TireType) {
                if (const std::optional<QString> text = TavrinTireTypeText(*m.telemetry->TireType))
                    record.TireType = *text;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    if (m.Diff) {
        if (const std::optional<QString> text = TavrinGapText(*m.Diff, decimals))
            record.Diff = *text;
    }
    if (m.Gap) {
        if (const std::optional<QString> text = TavrinGapText(*m.Gap, decimals))
            record.Gap = *text;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

// Takes 64 bits because the telemetry's code is read that wide; the top-level code widens to it.
std::optional<QString> TavrinTireTypeText(int64_t code)
{
    switch (code) {
    case 0:
        return u"Primary"_s;
    case 1:
        return u"Alternate"_s;
    case 2:
        return u"Wets"_s;
    case 3:
        return u"Unknown"_s;
    // Differs from code 3, which does overwrite the lap's tyre with "Unknown".
    default:
        return std::nullopt;
    }
}

// Whole laps take precedence over time. Laps 2 with Time 1500000 gives "2L"; Laps 0 with the same
// time and 3 decimals gives "1.500", or "1,500" where the locale writes a decimal comma.
std::optional<QString> TavrinGapText(const TavrinLapMembers::Distance &distance, int32_t decimals)
{
    // Zero or negative laps fall through to the time.
    if (distance.Laps && *distance.Laps > 0)
        return QString::number(*distance.Laps) + u'L';
    if (!distance.Time)
        return std::nullopt;
    // No time behind is no gap, as the feed's lap leaves the leader's cells empty.
    if (*distance.Time == 0)
        return QString();
    // Without this option 1234.5 seconds would get a thousands separator in many locales. The
    // option is added to those already set, and on a local copy, so the program's default locale
    // is not changed.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(TavrinMicrosecondsToSeconds(*distance.Time), 'f', decimals);
}

void ApplyTavrinLap(SessionModel &model, const QString &carNo, int64_t lap,
    const TavrinLapMembers &members, int32_t &compID)
{
    // Reset first, so that a throw before the car is found leaves the caller with "no car" and not
    // with an old index.
    compID = -1;
    // Checked before the car is looked up, so a lap number out of range does not add a car to the
    // field; the check also makes the narrowing to 32 bits exact.
    const int32_t lapNo = int32_t(RequireFeedRange(lap, 0, MaxFeedLaps, "lap"));
    const int32_t index = FindOrAddCompetitor(model, carNo, -1, true);
    if (index < 0)
        throw std::invalid_argument("no car for the number '" + carNo.toStdString() + "'");
    compID = index;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    // Only a lap that would lengthen the list has to pass the reach check. One the list already
    // holds, such as a correction, is taken without it.
    if (lapNo >= car.LapList.length())
        RequireSessionLap(model, car.LapList, lapNo);
    TLapTimes &record = FindOrAddLap(car.LapList, lapNo);
    // The failure is kept so that the car still takes over whatever the record got, and is thrown
    // on at the end for the caller to report.
    std::exception_ptr failure;
    try {
        tavrinLapFill(model, record, lapNo, members, car);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the car at 12 laps, lap 13 moves it on and sets PrevRank, lap 12 sent again refreshes
    // the latest values but leaves PrevRank alone, and lap 11 changes nothing but its own record.
    if (car.Laps <= lapNo) {
        // A lap completed now: the position-change mark compares with the rank before it.
        if (car.Laps < lapNo)
            car.PrevRank = RankBeforeLap(car, car.Rank);
        car.Laps = lapNo;
        car.ElapsedTime = record.ElapsedTime;
        car.LapTime = record.LapTime;
        car.LastCrossingTOD = record.TOD;
        car.Diff = record.Diff;
        car.Gap = record.Gap;
        car.TrackStatus = record.TrackStatus;
        car.Tire = record.TireType;
        car.PushToPassRemaining = record.PushToPass;
    }
    // Set for an older lap and for a partly failed one as well, since the record may have changed
    // in both cases.
    model.NewLapFlag = true;
    if (failure)
        std::rethrow_exception(failure);
}

// Expects compID to be a valid index; ProcessLAP calls it only when the car was found and the lap
// was not refused.
void ComputeTavrinLap(SessionModel &model, int32_t compID, int32_t lap)
{
    const int32_t section = FindSectionIndex(model, tavrinLapSection);
    if (section < 0)
        return;
    TCompetitorInfo &car = model.LiveCompetitors[compID];
    UpdateRollingSection(model, car, section);
    UpdateLapPositions(model, lap);
    UpdateLapsToGo(model, model.LiveCompetitors[compID], ViewSource::Live);
}

void FinishTavrinLapTransfer(SessionModel &model, const QStringList &cars)
{
    const int32_t section = FindSectionIndex(model, tavrinLapSection);
    if (section < 0)
        return;
    // Indexes of the cars still in the field, gathered before the chart is touched because its
    // size depends on the longest of their lap lists.
    std::vector<int32_t> received;
    int64_t lastLap = 0;
    for (const QString &number : cars) {
        const int32_t index = FindLiveCar(model, number);
        if (index < 0)
            continue;
        received.push_back(index);
        lastLap = std::max(lastLap, model.LiveCompetitors[index].LapList.high());
    }
    // The chart only orders the laps it has rows for: it first grows to the last lap sent.
    if (lastLap >= model.LapChartPositions.length())
        UpdateLapPositions(model, int32_t(lastLap));
    // Here -1 stands for every lap of the chart, in place of the single lap ComputeTavrinLap
    // passes.
    UpdateLapPositions(model, -1);
    // One round per car, however many laps it received: a car sent 100 laps gets its rolling
    // section computed once, not 100 times.
    for (const int32_t index : received) {
        UpdateRollingSection(model, model.LiveCompetitors[index], section);
        UpdateLapsToGo(model, model.LiveCompetitors[index], ViewSource::Live);
    }
}

// The car's LapList must already hold the lap, which is not checked here. The gaps come from the
// bridge row because the record keeps them only as display text.
CompletedLapRow TavrinSessionLogRow(const SessionModel &model, int32_t compID, int32_t lap,
    const TavrinLapRowValues &row, const QDateTime &now)
{
    const TCompetitorInfo &car = model.LiveCompetitors[compID];
    const TLapTimes &record = car.LapList[lap];
    const int32_t unit = tavrinLapTimeUnit(model);
    CompletedLapRow log;
    log.SessionCode = model.LiveSessionInfo.SessionCode;
    log.Number = car.Number;
    log.TransponderID = car.TransponderID;
    log.Driver = car.Driver;
    log.Class = car.ClassName;
    log.Rank = record.Rank;
    log.Laps = record.Lap;
    log.ElapsedTime = record.ElapsedTime;
    log.TOD = record.TOD;
    log.LapTime = record.LapTime;
    log.LapStatus = record.LapStatus;
    // The car's values are taken as they stand when the row is built, which is before
    // ComputeTavrinLap runs for this lap.
    log.FastTime = car.FastTime;
    log.FastLap = car.FastLap;
    log.TimeBLeader = TavrinModelTime32(TavrinMicrosecondsToSeconds(row.DiffTime), unit);
    log.LapsBLeader = row.DiffLaps;
    log.TimeBPrec = TavrinModelTime32(TavrinMicrosecondsToSeconds(row.GapTime), unit);
    log.LapsBPrec = row.GapLaps;
    log.Status = row.Pit ? u"In Pit"_s : u"Active"_s;
    log.TrackStatus = record.TrackStatus;
    log.StartPosition = car.StartPosition;
    log.LeaderLap = row.LeaderLap;
    log.PushToPass = record.PushToPass;
    // The push-to-pass used up in this lap: 200 left after the previous lap and 185 after this one
    // gives 15. Lap 0 has no predecessor to index, so the field keeps its default.
    if (lap > 0)
        log.DP2P = car.LapList[lap - 1].PushToPass - record.PushToPass;
    log.TireType = record.TireType;
    log.TimeStamp = now;
    log.Weather = LapWeatherValues {record.TrackTemp, record.AmbTemp, record.Humidity,
        record.Pressure, record.WindSpeed, record.WindDirection, record.WindChill, record.DewPoint,
        record.HeatIndex};
    return log;
}

void ProcessLAP(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Lap"_s, json);
    if (!object.readsObject())
        return;
    try {
        // The fallbacks steer the rest: without a CarNo the object does not touch the model, and
        // without a LapCount it counts as lap 0.
        const QString carNo = object.text(u"CarNo"_s).value_or(QString());
        const int64_t runId = object.int64(u"RunId"_s).value_or(-1);
        const int64_t lap = object.int64(u"LapCount"_s).value_or(0);
        std::optional<TavrinLapMembers> members;
        // The nested objects are read only when the flat members succeeded, since there is no
        // struct to put them in otherwise.
        if (object.reported([&] { members = tavrinLapMembers(object); }))
            tavrinLapNestedMembers(object, *members);
        const bool active = object.isActiveRun(runId) && !carNo.isEmpty();

        int32_t compID = -1;
        bool filled = false;
        QString refused; // why the lap number was refused
        if (active && members) {
            filled = object.reported([&] {
                try {
                    object.modelStep([&](SessionModel &model) {
                        ApplyTavrinLap(model, carNo, lap, *members, compID);
                        const QString &shown = model.LiveCompetitors[compID].DisplayNumber;
                        if (!context.work.lapCars.contains(shown))
                            context.work.lapCars.append(shown);
                    });
                } catch (const SessionReachError &e) {
                    // Caught inside the reported call, so a refusal does not go through the full
                    // error report. That call then counts as a success, hence the extra test of
                    // refused when filled is set.
                    refused = QString::fromUtf8(e.what());
                } catch (const FeedRecordError &e) {
                    refused = QString::fromUtf8(e.what());
                }
            }) && refused.isEmpty();
        }
        // The car number comes from the object's text and can be long, so it is cut before it
        // serves as the log key and as part of the line.
        if (!refused.isEmpty()) {
            // A stream of laps far past the session would otherwise log every object whole.
            const QString car = carNo.left(BridgeOnceLog::MaxKeyLength);
            module.refusals.write(module.debugLog(), u"Lap "_s + car,
                u"--- ERROR ProcessLap car "_s + car + u": "_s + refused
                    + u"; refused, and logged once for this car"_s);
            // A lap the car's list does not hold has nothing to compute.
            compID = -1;
        }

        // The row needs the Id; a null one fails the row alone, the lap record is filled.
        std::optional<TavrinLapRowValues> row;
        std::optional<double> id;
        if (members && object.passesIdGate()
            && object.reported([&] { id = object.number(u"Id"_s); }))
            row = tavrinLapWriteRow(object, *id, runId, carNo, lap, *members);

        // When filled is set, ApplyTavrinLap ended without a throw: compID names the car, its list
        // holds the lap, and the lap number fits 32 bits.
        if (filled && row) {
            object.modelStep([&](SessionModel &model) {
                if (!model.DatabaseLogging)
                    return;
                // Has its own guard, so a failing SessionLog is written to the debug log and the
                // computations below still run.
                try {
                    LapRowWriter rows(module.session().database());
                    if (rows.sessionLogTableExists())
                        rows.writeSessionLogRow(
                            TavrinSessionLogRow(model, compID, int32_t(lap), *row, module.now()),
                            LapRowWriter::ExistingRow::Keep);
                } catch (const std::exception &) {
                    module.debugLog().writeLine(u"*** ERROR Updating SessionLog - "_s + json
                        + u" @"_s + module.now().toString(u"yyyy-MM-dd h:mm:ss"_s) + u" ***"_s);
                    module.debugLog().writeLine(u"> "_s + json + u" <"_s);
                }
            });
        }

        // Tests compID and not filled: a lap with a member that did not fit has still updated its
        // car and needs its computations.
        if (compID >= 0) {
            object.modelStep([&](SessionModel &model) {
                // During a bulk transfer each lap only fills its record; the computations run
                // once when the transfer ends.
                if (module.progress.StartGetLaps.load() > 0) {
                    // Each car is noted once, by Number, which is what FinishTavrinLapTransfer
                    // looks it up by.
                    const QString &number = model.LiveCompetitors[compID].Number;
                    if (!module.LapTransferCars.contains(number))
                        module.LapTransferCars.append(number);
                    return;
                }
                ComputeTavrinLap(model, compID, int32_t(lap));
            });
        }
    } catch (const std::exception &) {
        module.debugLog().writeLine(u"*** ERROR ProcessLap - "_s + json + u" @"_s
            + module.now().toString(u"yyyy-MM-dd h:mm:ss"_s) + u" ***"_s);
        module.debugLog().writeLine(u"> "_s + json + u" <"_s);
    }
    // Every object is counted, whatever failed before: the count is the transfer's progress.
    module.progress.LapCount.fetch_add(1);
}

// Takes InputLock itself, so it must not be called by a thread that already holds it unless that
// lock is recursive.
void TavrinLapsSent(TavrinModule &module)
{
    LiveSession &session = module.session();
    const QMutexLocker lock(&session.input().InputLock);
    // Emptied before the work starts, so cars of a transfer whose computations fail are not
    // carried over into the next one.
    const QStringList cars = std::exchange(module.LapTransferCars, {});
    try {
        FinishTavrinLapTransfer(session.model(), cars);
    } catch (const std::exception &e) {
        module.debugLog().writeLine(u"*** ERROR Laps sent - "_s + QString::fromUtf8(e.what())
            + u" @"_s + module.now().toString(u"yyyy-MM-dd h:mm:ss"_s) + u" ***"_s);
    }
}

} // namespace vantrel
