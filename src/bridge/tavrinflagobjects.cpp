#include "bridge/tavrinflagobjects.h"

#include "bridge/tavrinflags.h"
#include "bridge/tavrinobjectframe.h"
#include "common/dbtools.h"
#include "feed/sessionrecords.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/sessionrowwriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A null column cannot be converted: the step fails there.
double tavrinFlagNumber(const QVariant &value, const char *column)
{
    if (value.isNull())
        throw std::invalid_argument(std::string("Flag row has no ") + column);
    return value.toDouble();
}

int32_t tavrinFlagPeriodState(const QVariant &value, const char *column)
{
    const double state = tavrinFlagNumber(value, column);
    if (!(state >= std::numeric_limits<int32_t>::min()
            && state <= std::numeric_limits<int32_t>::max()))
        throw OverflowError(std::string("Flag ") + column + " does not fit 32 bits");
    return int32_t(state);
}

// Seconds between two date-times, kept to the microsecond: day numbers near 45,000 carry
// rounding noise that would otherwise show 330 s as 329.9999994.
double tavrinFlagSeconds(double from, double to)
{
    return std::nearbyint((to - from) * 86400.0 * 1e6) / 1e6;
}

// The leader of the overall order, or nullptr while there is none.
const TCompetitorInfo *tavrinFlagLeader(const SessionModel &model)
{
    if (model.OverallScoreboard.length() < 2)
        return nullptr;
    const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
    return leader >= 0 && leader < model.LiveCompetitors.length() ? &model.LiveCompetitors[leader]
                                                                   : nullptr;
}

// The leader's laps as the lap chart keeps them, each the lap of the car that completed it
// first; a run with no chart (not a race) takes the laps of the overall order's leader.
const TLapTimesArray *tavrinFlagLeaderLaps(const SessionModel &model)
{
    if (!model.LapLeaderList.isEmpty())
        return &model.LapLeaderList;
    const TCompetitorInfo *car = tavrinFlagLeader(model);
    return car ? &car->LapList : nullptr;
}

// The leader's laps that ended after from and up to to (elapsed, in time units): a lap that
// ends as a flag changes counts under the flag it ran under, as the feed's flag records count.
int32_t tavrinFlagLeaderLapsBetween(const SessionModel &model, int64_t from, int64_t to)
{
    const TLapTimesArray *laps = tavrinFlagLeaderLaps(model);
    if (!laps)
        return 0;
    int32_t count = 0;
    for (int64_t lap = 1; lap < laps->length(); ++lap) {
        const int64_t ended = (*laps)[lap].ElapsedTime;
        if (ended > from && ended <= to)
            ++count;
    }
    return count;
}

// The elapsed time of the latest lap the leader completed; 0 when none.
int64_t tavrinFlagLeaderLapEnd(const SessionModel &model)
{
    const TLapTimesArray *laps = tavrinFlagLeaderLaps(model);
    if (!laps)
        return 0;
    int64_t latest = 0;
    for (int64_t lap = 1; lap < laps->length(); ++lap)
        latest = std::max(latest, (*laps)[lap].ElapsedTime);
    return latest;
}

// The session's flag period ends at endSeconds (elapsed): its time, and the laps the leader
// completed while it ran, go to the accumulators of its flag, as the feed's flag records count
// them.
void tavrinFlagCloseStatus(SessionModel &model, double endSeconds)
{
    TSessionInfo &info = model.LiveSessionInfo;
    if (info.TrackStatus.isEmpty())
        return;
    const double ended = std::max(0.0, endSeconds - info.FlagStartTime);
    int32_t laps = 0;
    if (!model.FlagPeriods.isEmpty()) {
        const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
        laps = tavrinFlagLeaderLapsBetween(model,
            model.FlagPeriods[model.FlagPeriods.length() - 1].StartElapsed,
            int64_t(std::nearbyint(endSeconds * 1000.0 * unit)));
    }
    switch (info.TrackStatus.front().unicode()) {
    case u'G':
        info.GreenTime += ended;
        info.GreenLaps = checkedAdd(info.GreenLaps, laps);
        break;
    case u'Y':
        info.YellowTime += ended;
        info.YellowLaps = checkedAdd(info.YellowLaps, laps);
        break;
    case u'R':
        info.RedTime += ended;
        break;
    default:
        break;
    }
}

const QList<TavrinColumn> &tavrinFlagColumns()
{
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Text},
        {u"FlagStartTime"_s, TavrinRead::DateTime},
        {u"FlagEndTime"_s, TavrinRead::DateTime},
        {u"FlagState"_s, TavrinRead::Number},
        {u"TrackState"_s, TavrinRead::Number},
    };
    return columns;
}

// Whether the session holds a period that began after start (a date-time): the period of start
// ended before it, as the session saw.
bool tavrinFlagPassed(const SessionModel &model, double start)
{
    if (model.FlagPeriods.isEmpty())
        return false;
    const TSessionInfo &info = model.LiveSessionInfo;
    const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    const double units = std::nearbyint(tavrinFlagSeconds(info.StartDateTime, start) * 1000.0 * unit);
    return model.FlagPeriods[model.FlagPeriods.high()].StartElapsed > units;
}

} // namespace

void ApplyTavrinFlagPeriod(
    SessionModel &model, const TavrinFlagPeriod &period, SessionRowWriter *rows)
{
    const double start = tavrinFlagNumber(period.FlagStartTime, "FlagStartTime");
    const bool ended = !period.FlagEndTime.isNull();
    const double end = ended ? period.FlagEndTime.toDouble() : 0.0;
    TSessionInfo &info = model.LiveSessionInfo;
    const double startSeconds = tavrinFlagSeconds(info.StartDateTime, start);
    if (!ended || end < 1.0) {
        // The open period is the flag on track now: the windows test the session's letter.
        const QString letter
            = FlagStateLetter(tavrinFlagPeriodState(period.TrackState, "TrackState"));
        if (letter != info.TrackStatus) {
            tavrinFlagCloseStatus(model, startSeconds);
            if (info.TrackStatus.startsWith(u'G') || info.TrackStatus.startsWith(u'Y'))
                info.PrevTrackStatus = info.TrackStatus;
            info.TrackStatus = letter;
        }
        info.FlagStartTime = startSeconds;
    }
    if (period.Yellows)
        info.NumYellows = *period.Yellows;
    if (!rows || !model.DatabaseLogging || !rows->isOpen())
        return;

    const int32_t state = tavrinFlagPeriodState(period.FlagState, "FlagState");
    const QString name = FlagStateName(state);
    TFlagInfo fresh;
    // The row keeps the state's name; the session's periods keep the letter the windows and
    // the lap stamping compare with.
    fresh.TrackStatus = FlagStateLetter(state);
    FillFlagPeriod(model, fresh);
    // Where the period began, once the session's start is known and the time fits its field.
    const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    const double startUnits = std::nearbyint(startSeconds * 1000.0 * unit);
    std::optional<int32_t> startElapsed;
    if (info.StartDateTime > 0 && startUnits >= 0
        && startUnits <= std::numeric_limits<int32_t>::max()) {
        startElapsed = int32_t(startUnits);
        fresh.StartElapsed = *startElapsed;
    }
    // A period that begins before any car leads names none, as an empty text, not a null.
    fresh.Leader = u""_s;
    if (model.OverallScoreboard.length() > 1) {
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < model.LiveCompetitors.length()) {
            const TCompetitorInfo &car = model.LiveCompetitors[leader];
            // No car leads before a lap is complete: the start's period names no leader and
            // no lap, as the feed's flag record does, though the grid order already ranks the
            // pole car first and its first lap has begun.
            if (car.Laps >= 1) {
                fresh.Leader = car.Number;
            } else {
                fresh.Leader = u""_s;
                fresh.LeaderLap = 0;
            }
        }
    }
    const double duration = ended && end > 0.0 ? tavrinFlagSeconds(start, end) : 0.0;
    const std::optional<qint64> inserted = rows->writeFlagPeriodRow({name, start, duration,
        startElapsed, fresh.Leader, fresh.LeaderLap, FlagTimesRowOf(fresh)});
    if (!inserted)
        return;
    // The period number is the new row's; one the field cannot hold stays 0.
    if (*inserted >= 0 && *inserted <= std::numeric_limits<int32_t>::max())
        fresh.Sequence = int32_t(*inserted);
    model.FlagPeriods.append(fresh);
}

void TavrinFlagPeriodTotals(SessionModel &model, SessionRowWriter *rows)
{
    if (model.FlagPeriods.isEmpty())
        return;
    TFlagInfo &period = model.FlagPeriods[model.FlagPeriods.length() - 1];
    if (FlagStatusLetter(period.TrackStatus) != model.LiveSessionInfo.TrackStatus)
        return;
    TFlagInfo now = period;
    FillFlagPeriod(model, now);
    if (now.GreenTime == period.GreenTime && now.GreenLaps == period.GreenLaps
        && now.YellowTime == period.YellowTime && now.YellowLaps == period.YellowLaps
        && now.RedTime == period.RedTime && now.NumYellows == period.NumYellows)
        return;
    period.GreenTime = now.GreenTime;
    period.GreenLaps = now.GreenLaps;
    period.YellowTime = now.YellowTime;
    period.YellowLaps = now.YellowLaps;
    period.RedTime = now.RedTime;
    period.NumYellows = now.NumYellows;
    if (rows && model.DatabaseLogging && rows->isOpen() && period.Sequence > 0)
        rows->updateFlagPeriodRow(period.Sequence, FlagTimesRowOf(period));
}

void TavrinFlagPeriodLeader(SessionModel &model, SessionRowWriter *rows)
{
    if (model.FlagPeriods.isEmpty() || model.OverallScoreboard.length() < 2)
        return;
    TFlagInfo &period = model.FlagPeriods[model.FlagPeriods.length() - 1];
    const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
    if (leader < 0 || leader >= model.LiveCompetitors.length() || period.StartElapsed <= 0)
        return;
    const TCompetitorInfo &car = model.LiveCompetitors[leader];
    if (car.Laps < 1 || car.Laps >= car.LapList.length())
        return;
    const TLapTimes &last = car.LapList[car.Laps];
    if (last.ElapsedTime > period.StartElapsed)
        return;
    // A lap the leader completes in the pit lane as the flag changes counts after the flag: the
    // feed's crossing of the pit control line does not move the car to its next lap, and the
    // lap's completed record comes after the flag's. At the control line the crossing does.
    const bool pitLapAtFlag = last.ElapsedTime == period.StartElapsed && last.LapStatus == u"P"_s;
    const int32_t lap = pitLapAtFlag ? car.CurrentLap - 1 : car.CurrentLap;
    if (car.Number == period.Leader && lap == period.LeaderLap)
        return;
    period.Leader = car.Number;
    period.LeaderLap = lap;
    if (rows && model.DatabaseLogging && rows->isOpen() && period.Sequence > 0) {
        FlagTimesRow row = FlagTimesRowOf(period);
        row.Leader = period.Leader;
        row.LeaderLap = period.LeaderLap;
        rows->updateFlagPeriodRow(period.Sequence, row);
    }
}

void TavrinFlagPeriodLaps(SessionModel &model, SessionRowWriter *rows)
{
    const int64_t periods = model.FlagPeriods.length();
    if (periods < 2)
        return;
    TFlagInfo &period = model.FlagPeriods[periods - 1];
    const TFlagInfo &before = model.FlagPeriods[periods - 2];
    if (period.StartElapsed <= 0 || tavrinFlagLeaderLapEnd(model) != period.StartElapsed)
        return;
    const QString flag = FlagStatusLetter(before.TrackStatus);
    if (flag != u"G"_s && flag != u"Y"_s)
        return;
    const bool green = flag == u"G"_s;
    const int32_t counted = checkedAdd(green ? before.GreenLaps : before.YellowLaps,
        tavrinFlagLeaderLapsBetween(model, before.StartElapsed, period.StartElapsed));
    int32_t &laps = green ? period.GreenLaps : period.YellowLaps;
    if (laps == counted)
        return;
    laps = counted;
    // The ended flag's total stays as it is while the period runs.
    (green ? model.LiveSessionInfo.GreenLaps : model.LiveSessionInfo.YellowLaps) = counted;
    if (rows && model.DatabaseLogging && rows->isOpen() && period.Sequence > 0)
        rows->updateFlagPeriodRow(period.Sequence, FlagTimesRowOf(period));
}

void RestartTavrinFlagTotals(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    if (!model.FlagPeriods.isEmpty()) {
        // A reconnect: the run object came before the periods with the totals of now, those of
        // the periods that ended while the client was away among them, and the refresh closes
        // those periods again. The totals go back to where the session's last period began;
        // the periods after it count their own.
        const TFlagInfo &last = model.FlagPeriods[model.FlagPeriods.high()];
        const double unitsPerSecond = 1000.0 * (info.TimeUnit > 0 ? info.TimeUnit : 1);
        info.GreenTime = last.GreenTime / unitsPerSecond;
        info.YellowTime = last.YellowTime / unitsPerSecond;
        info.RedTime = last.RedTime / unitsPerSecond;
        info.GreenLaps = last.GreenLaps;
        info.YellowLaps = last.YellowLaps;
        return;
    }
    info.GreenTime = 0;
    info.YellowTime = 0;
    info.RedTime = 0;
    info.GreenLaps = 0;
    info.YellowLaps = 0;
    info.RedLaps = 0;
}

void ProcessFlag(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Flag"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    int64_t runId = -1;
    TavrinFlagPeriod period;
    // A refresh sends a period that ended closed, and the dispatcher hands it on first as it
    // began: its start without its end. The row may hold the end already (a connect earlier
    // today, the run selected again): the period is open all the same, unless the session
    // already holds a period after it.
    const bool statesOpening = object.has(u"FlagStartTime"_s) && !object.has(u"FlagEndTime"_s);
    const bool posted = object.writeRow(
        u"Flag"_s, u"Id"_s, [&object] { return QVariantList {*object.text(u"Id"_s)}; },
        tavrinFlagColumns(),
        [&](TavrinRow &row) {
            if (const std::optional<int64_t> id = object.int64(u"RunId"_s)) {
                if (*id < std::numeric_limits<int32_t>::min()
                    || *id > std::numeric_limits<int32_t>::max())
                    throw OverflowError("Flag RunId does not fit 32 bits");
                row.set(u"RunId"_s, qint64(*id));
                runId = *id;
            }
            period = {row.value(u"FlagStartTime"_s), row.value(u"FlagEndTime"_s),
                row.value(u"FlagState"_s), row.value(u"TrackState"_s), std::nullopt};
        });
    if (!posted || !object.isActiveRun(runId))
        return;
    object.reported([&] {
        // Counted from the periods filed, not from the changes of the session's track status:
        // the run object states the flag on track too, and a client that connects late is sent
        // the run before the periods, and the periods that ended already closed.
        const std::optional<QSqlRecord> yellows = TavrinFirstRow(object.bridgeConnection(),
            u"SELECT COUNT(*) FROM \"Flag\" WHERE RunId=? AND TrackState=1"_s, qint64(runId));
        if (!yellows)
            throw DatabaseError("the run's yellow periods cannot be counted");
        period.Yellows = int32_t(std::min<qint64>(
            yellows->value(0).toLongLong(), std::numeric_limits<int32_t>::max()));
        SessionRowWriter rows(module.session().database());
        object.modelStep([&](SessionModel &model) {
            if (statesOpening && !period.FlagStartTime.isNull()
                && !tavrinFlagPassed(model, period.FlagStartTime.toDouble()))
                period.FlagEndTime = QVariant();
            ApplyTavrinFlagPeriod(model, period, &rows);
        });
    });
}

} // namespace vantrel
