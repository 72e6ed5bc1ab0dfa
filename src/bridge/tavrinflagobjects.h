#pragma once

#include "bridge/bridgedispatcher.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
class SessionRowWriter;
class TavrinModule;

// One flag period as its posted Flag row holds it: the values of earlier objects of the period
// stay in the row, so a closing object without its states still has them. Null columns are
// invalid or null variants; FlagStartTime and FlagEndTime are date-times.
struct TavrinFlagPeriod
{
    QVariant FlagStartTime;
    QVariant FlagEndTime;
    QVariant FlagState;
    QVariant TrackState;
    // The run's yellow periods the bridge has sent so far, each counted once whatever versions
    // of it came and in whatever order with the run's own state; nullopt keeps the session's.
    std::optional<int32_t> Yellows;
};

// The session side of a flag period of the active run. An open period (no end of 1 or more) is
// the flag on track: its track state's letter becomes the session's track status (the period it
// replaces adds its time and the leader's laps since its start to its flag's accumulators) and
// the header's FlagStartTime the elapsed seconds at its start. The session's yellow count
// becomes the period's Yellows when given. With rows given and open, the period's FlagTimes row (found by its start) gets its state
// name and duration, a new row also its start, its leader and the session's flag totals then
// (times, laps, yellow count; no lead changes or average speed, which the bridge does not state:
// those columns stay empty), and brings one FlagPeriods element
// with it, which keeps the state's letter: the element is appended only once its row is written,
// so a failed write leaves none and the period's next object adds exactly one. Throws on a
// missing start or state, a statistic beyond 32 bits or a database error. Caller holds
// InputLock.
void ApplyTavrinFlagPeriod(
    SessionModel &model, const TavrinFlagPeriod &period, SessionRowWriter *rows);

// A Run object's flag totals have reached the header. They are the totals of the periods that
// ended, which the session's last period took (or should have taken) at its start: when that
// period is the flag on track, it takes the header's times, laps and yellow count, and so does
// its FlagTimes row while rows are given and open. Caller holds InputLock; throws DatabaseError.
void TavrinFlagPeriodTotals(SessionModel &model, SessionRowWriter *rows);

// A flag period's object can come before the results of the leader's laps. Once the leader of
// the overall order completed its latest lap before the session's last period began, that car
// led the period's start on its current lap: the period and its FlagTimes row take that leader
// and lap. A lap it completed in the pit lane at the period's start counts after the flag, as
// under the feed. Caller holds InputLock; throws DatabaseError.
void TavrinFlagPeriodLeader(SessionModel &model, SessionRowWriter *rows);

// The leader's lap that ends as a flag changes comes after the flag's object: it counts under
// the flag that ended. Once the leader's latest lap ended at the start of the session's last
// period, that period and its FlagTimes row (and the session's total of the ended flag) count
// the ended flag's laps again: its total at its own start and the leader's laps completed
// while it ran. Caller holds InputLock; throws DatabaseError or OverflowError.
void TavrinFlagPeriodLaps(SessionModel &model, SessionRowWriter *rows);

// Before a refresh's flag periods are taken in the order the race ran, from the run's first:
// the session's flag totals, which the run object states as they stand at its end, start from
// nothing again, and each period counts its own as it closes. Once the session holds a period
// (a reconnect), they go back to the totals its last period took at its start, so the periods
// after it count once. Caller holds InputLock.
void RestartTavrinFlagTotals(SessionModel &model);

// The handler of Flag objects, both thread forms: the Flag row by Id (a RunId must fit 32 bits),
// then, for the active run, the session side above as one model step.
void ProcessFlag(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
