#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
struct CompletedLapHooks;

// The new-lap half of the completed-lap record ($C): filling the lap record,
// then the car's bests, the lap chart and the orders; and the gap refresh of a
// repeated lap. Called by ProcessCompletedLap after it has taken the car's
// standing; runs on the thread that decodes, under InputLock. Each throws for
// a value that does not fit or an index outside a list, leaving what it
// changed before.

// The fields of the record these steps read, as the record has them by then:
// fields 9 and 10 are "0" when they were too long, field 11 is "P" for the
// car's last pit lap.
struct NewLapFields
{
    QByteArray ElapsedTime; // field 9
    QByteArray LapTime; // field 10
    QByteArray LapStatus; // field 11
    QByteArray TimeBLeader; // field 14
    QByteArray LapsBLeader; // field 15
    QByteArray TimeBPrec; // field 16
    QByteArray LapsBPrec; // field 17
    QByteArray TrackStatus; // field 21
};

// The minimum gaps of the car's lap car.Laps, on car and lap: the smallest gap at any of the
// lap's crossings and at the tow lines only; the car's gap at the previous lap's end starts both.
// The lap keeps the car's gap too. Nothing happens when the lap is not in the list. The feed's
// completed laps and the bridge's results both fill it here.
void FillLapMinimumGaps(const SessionModel &model, TCompetitorInfo &car);

// The same fill for the car's lap n, whose end left the car at gapOnTrack: the lap's gap on
// track and minimum gaps, the car's own values untouched. A crossing that reaches the bridge
// after its lap's result fills that lap again here. Nothing happens when the lap is not in the
// list.
void FillMinimumGapsOfLap(
    const SessionModel &model, TCompetitorInfo &car, int32_t n, int32_t gapOnTrack);

// Creates lap car.Laps of the car at carIndex of LiveCompetitors (growing the
// lap list) and fills it: times, status, the "LAP" section, weather,
// push-to-pass, minimum gaps, the gap texts of car and lap, and fuel. digits
// is [SessionResults] Digits, the most decimals of a gap text.
void FillNewLap(SessionModel &model, int32_t carIndex, const NewLapFields &fields, int32_t digits);

// The car's second-best and best laps, laps to go, lap chart and leader laps,
// best non-tow lap, the best-valid-lap and last-lap orders, its rolling lap,
// the session's rolling sections and lap counters, and on a track without
// timing loops its place in the running order.
void KeepNewLapBests(SessionModel &model, int32_t carIndex, const NewLapFields &fields,
    const CompletedLapHooks &hooks);

// A repeat of the car's last lap: the times behind and the gap texts from the
// corrected fields.
void RefreshRepeatedLapGaps(
    SessionModel &model, int32_t carIndex, const NewLapFields &fields, int32_t digits);

// The steps of a new lap that the feed and the bridge share; the car is
// element carIndex of LiveCompetitors and its latest lap is car.Laps. Caller
// holds InputLock.

// In a race, the car's entry at its rank in the lap chart's row of its latest
// lap: number, the lap's track status, lapStatus, elapsed time and the lap's
// time of day (in the entry's spare bytes, where the chart readers look); for
// the leader also the session's leader lap and number and the leader-lap list.
// Throws for a rank or lap beyond the feed limits and for an elapsed time that
// does not fit 32 bits.
void PlaceOnLapChart(SessionModel &model, int32_t carIndex, const QString &lapStatus);

// Seeds the car's rolling lap from its latest lap once it has none (a green
// lap after the first with a plausible second section), with section times
// of its own, and copies the plausible rolling sections of the leader (or of
// the first car while the session has none) into GreenRollingLap.
void StartRollingLap(SessionModel &model, int32_t carIndex);

// The results digits changed from fromDigits to toDigits: the times behind the leader and the
// car ahead that the crossings wrote into LiveCompetitors are written again with the new digits
// at once, instead of at each car's next crossing. Under InputLock.
void RetextLapGaps(SessionModel &model, int32_t fromDigits, int32_t toDigits);

// The times behind the leader and the car ahead that the standings wrote into LiveCompetitors
// (with the session's decimals) are written as a crossing writes them, with digits as the results
// digits: a session whose gaps no crossing wrote (one rebuilt from reports) shows them as a live
// one does, and a later change of the digits reaches them too. Lap counts, "---" and the texts of
// other writers stay. Under InputLock.
void RetextStandingsGaps(SessionModel &model, int32_t digits);

// A section time that counts: above 0 and below ten hours (a bound that is not
// scaled by the time unit).
bool IsPlausibleSectionTime(int64_t time);

} // namespace vantrel
