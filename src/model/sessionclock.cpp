/*
 * Corrects and reads the session header's clock and its flag totals. The flag laps hinge on
 * FlagLapsCountedThrough, the last lap the stored green and yellow counts already include: a
 * recount or a typed yellow count moves it, clearing sets it to -1, and FlagLapsNow adds the later
 * laps of the running flag without storing them. Flag seconds work alike, as a stored total plus
 * the age of the running period measured from FlagStartTime. The start time set here is also what
 * a lap's time of day is measured against.
 */
#include "model/sessionclock.h"

#include "common/timetext.h"
#include "model/lapstogo.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

bool SetSessionStartTime(TSessionInfo &info, double seconds, double today)
{
    // A TimeUnit of 0, the header's default, counts as 1, which also keeps the division below away
    // from zero.
    const int32_t unit = std::max(info.TimeUnit, 1);
    const double units = std::nearbyint(seconds * 1000.0 * unit);
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well. Nothing has been stored yet at this point.
    if (!(units >= double(std::numeric_limits<int32_t>::min())
            && units <= double(std::numeric_limits<int32_t>::max())))
        return false;
    info.StartTime = int32_t(units);
    const double day
        = std::trunc(info.StartDateTime) >= 1 ? std::trunc(info.StartDateTime) : std::floor(today);
    // Built from the rounded StartTime, not from seconds, so the two fields agree: 43200 s at
    // TimeUnit 10 gives StartTime 432000000 and adds 0.5 to the day.
    info.StartDateTime = day + double(info.StartTime) / 1000.0 / unit / 86400.0;
    return true;
}

void RecountFlagLaps(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    info.GreenLaps = 0;
    info.YellowLaps = 0;
    const TLapChartPositions &chart = model.LapChartPositions;
    int64_t counted = 0;
    for (int64_t lap = 1; lap < chart.length(); ++lap) {
        const DynArray<TLapInfo> &positions = chart[lap];
        // Index 1 is position 1. A lap without a leader entry or without a status is passed over
        // and does not move counted by itself.
        if (positions.length() < 2 || positions[1].TrackStatus.isEmpty())
            continue;
        // Moves on for a lap under any flag, even one that adds to neither count, so FlagLapsNow
        // won't look at that lap again.
        counted = lap;
        const QChar flag = positions[1].TrackStatus.front();
        if (flag == u'Y')
            ++info.YellowLaps;
        else if (flag == u'G')
            ++info.GreenLaps;
    }
    model.FlagLapsCountedThrough = counted;
}

void SetYellowLaps(SessionModel &model, int32_t yellowLaps)
{
    TSessionInfo &info = model.LiveSessionInfo;
    info.YellowLaps = yellowLaps;
    // The leader's current lap is not completed yet, hence the 1: on lap 21 with 5 yellow laps, 15
    // are green and the counts hold through lap 20. The 64-bit step keeps the subtraction from
    // overflowing.
    info.GreenLaps = int32_t(int64_t(info.LeaderCurrentLap) - yellowLaps - 1);
    model.FlagLapsCountedThrough = std::max<int64_t>(int64_t(info.LeaderCurrentLap) - 1, 0);
}

FlagLapCounts FlagLapsNow(const SessionModel &model, const TSessionInfo &view)
{
    FlagLapCounts counts {view.GreenLaps, view.YellowLaps};
    // The replay's header is counted up to the replayed moment from the whole chart already.
    if (model.ReplayState.Active != 0 || view.TrackStatus.isEmpty())
        return counts;
    const QChar status = view.TrackStatus.front();
    // The last lap is run under the flag the white one came under: its laps count there, as
    // its time does (FlagSecondsNow).
    const bool white = status == u'W' && !view.PrevTrackStatus.isEmpty();
    const QChar flag = white ? view.PrevTrackStatus.front() : status;
    if (flag != u'G' && flag != u'Y')
        return counts;
    // The leader's laps the counts already hold: those before the running flag's report (a
    // feed may report a flag only when it changes), or all a user's correction counted.
    int64_t from = model.FlagLapsCountedThrough;
    const ArrayOfFlagInfo &periods = model.FlagPeriods;
    if (!periods.isEmpty()) {
        const TFlagInfo &period = periods[periods.length() - 1];
        // The last period is used only if it belongs to the present status. If it began on leader
        // lap 10, the stored counts reach lap 9; a LeaderLap of 0 is taken as 1, so counting
        // starts at lap 1. The larger bound wins, so a later correction is not counted twice.
        if (period.TrackStatus.startsWith(status))
            from = std::max<int64_t>(from, std::max<int64_t>(period.LeaderLap, 1) - 1);
    }
    // Still -1 means neither a correction nor a matching period says where the stored counts end,
    // so adding laps could count some twice.
    if (from < 0)
        return counts;
    const TLapChartPositions &chart = model.LapChartPositions;
    int64_t laps = flag == u'G' ? counts.Green : counts.Yellow;
    // With 9 green laps stored through lap 9 and laps 10 to 12 led under green, the result is 12.
    for (int64_t lap = from + 1; lap < chart.length(); ++lap) {
        const DynArray<TLapInfo> &positions = chart[lap];
        if (positions.length() < 2)
            continue;
        const QString &led = positions[1].TrackStatus;
        if (led.startsWith(flag) || (white && led.startsWith(u'W')))
            ++laps;
    }
    const int32_t now = int32_t(std::min<int64_t>(laps, std::numeric_limits<int32_t>::max()));
    (flag == u'G' ? counts.Green : counts.Yellow) = now;
    return counts;
}

double FlagSecondsNow(const TSessionInfo &view, QChar flag)
{
    // Any flag other than G and Y reads the red total.
    double seconds = flag == u'G' ? view.GreenTime : flag == u'Y' ? view.YellowTime : view.RedTime;
    // The last lap is run under the flag the white one came under: that flag's time runs on.
    const bool white = view.TrackStatus.startsWith(u'W') && !view.PrevTrackStatus.isEmpty();
    const QString &running = white ? view.PrevTrackStatus : view.TrackStatus;
    if (running.startsWith(flag))
        seconds += view.ElapsedSeconds - view.FlagStartTime;
    // A total that is NaN or infinite shows as 0.
    return std::isfinite(seconds) ? std::trunc(seconds) : 0.0;
}

QString FlagTimeText(double seconds)
{
    QString text = NormalizeTimeText(SecondsToTimeText(seconds, false, 3));
    const QString zeros = QLocale().decimalPoint() + QStringLiteral("000");
    const qsizetype at = text.indexOf(zeros);
    if (at >= 0)
        text.remove(at, zeros.size());
    return text;
}

void ClearFlagState(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    model.FlagPeriods = {};
    model.RowStandings.Flags = {};
    model.RowStandings.Further.FlagStarts = {};
    // Must be -1, not 0: with 0, FlagLapsNow would take every lap from 1 on as not yet counted.
    model.FlagLapsCountedThrough = -1;
    info.GreenLaps = 0;
    info.YellowLaps = 0;
    info.GreenTime = 0;
    info.YellowTime = 0;
    info.RedTime = 0;
    info.FlagStartTime = 0;
    info.NumYellows = 0;
    info.LeadChanges = 0;
    info.AverageSpeed = 0;
}

void KeepFlagRowDuration(SessionModel &model, int64_t period, double duration)
{
    if (period < 0)
        return;
    DynArray<TFlagRowStanding> &flags = model.RowStandings.Flags;
    // The list only grows, so a period written out of order leaves entries of later periods in
    // place.
    if (flags.length() <= period)
        flags.setLength(period + 1);
    flags[period] = TFlagRowStanding {true, duration};
}

void KeepFlagRowStart(SessionModel &model, int64_t period, std::optional<double> elapsedTime,
    std::optional<double> tod)
{
    if (period < 0 || (!elapsedTime && !tod))
        return;
    DynArray<TFlagRowStart> &starts = model.RowStandings.Further.FlagStarts;
    if (starts.length() <= period)
        starts.setLength(period + 1);
    TFlagRowStart &start = starts[period];
    // A time that is not given leaves the one kept earlier. The Has flags tell a time of 0 from
    // one never written.
    if (elapsedTime) {
        start.HasElapsedTime = true;
        start.ElapsedTime = *elapsedTime;
    }
    if (tod) {
        start.HasTOD = true;
        start.TOD = *tod;
    }
}

QString SessionStateText(const QString &status, const QString &current)
{
    // Has to come first, since front() needs a non-empty string.
    if (status.isEmpty())
        return current;
    switch (status.front().unicode()) {
    case u'G':
    case u'K':
    case u'R':
    case u'W':
    case u'Y':
        return u"In Progress"_s;
    case u'C':
        return u"FINISHED"_s;
    default:
        return current;
    }
}

void RestoreFlagState(SessionModel &model, ArrayOfFlagInfo periods, double runEnd)
{
    // Clears before the new list moves in, or the list would be wiped again. As periods is taken
    // by value, clearing the model's own list cannot empty it. The lap base becomes -1, so
    // FlagLapsNow counts from the last period's LeaderLap.
    ClearFlagState(model);
    model.FlagPeriods = std::move(periods);
    TSessionInfo &info = model.LiveSessionInfo;
    // Without periods the flag totals stay cleared, while track status, state text and elapsed
    // time keep their values.
    if (model.FlagPeriods.isEmpty())
        return;
    const TFlagInfo &last = model.FlagPeriods[model.FlagPeriods.length() - 1];
    // Time units per second: at TimeUnit 10 a StartElapsed of 6000000 becomes 600 s.
    const double unit = double(std::max(info.TimeUnit, 1)) * 1000.0;
    info.TrackStatus = last.TrackStatus;
    // The state box shows the session as it stood, not as a session that never began.
    info.StateText = SessionStateText(info.TrackStatus, info.StateText);
    info.FlagStartTime = double(last.StartElapsed) / unit;
    info.GreenTime = double(last.GreenTime) / unit;
    info.YellowTime = double(last.YellowTime) / unit;
    info.RedTime = double(last.RedTime) / unit;
    info.GreenLaps = last.GreenLaps;
    info.YellowLaps = last.YellowLaps;
    info.NumYellows = last.NumYellows;
    info.LeadChanges = last.LeadChanges;
    info.AverageSpeed = last.AverageSpeed;
    // The clock only moves forward, and a NaN or infinite runEnd is ignored. With a green period
    // begun at 600 s, a stored total of 300 s and a runEnd of 660 s, FlagSecondsNow gives 360.
    if (std::isfinite(runEnd) && runEnd > info.ElapsedSeconds)
        info.ElapsedSeconds = runEnd;
}

void SetFlagTimes(TSessionInfo &info, double yellowSeconds, double redSeconds)
{
    info.YellowTime = yellowSeconds;
    info.RedTime = redSeconds;
    // A start of exactly 0 stands for no period begun; max keeps the new start from going below 0
    // in the session's first second.
    if (info.FlagStartTime == 0) {
        info.FlagStartTime = std::max(0.0, info.ElapsedSeconds - 1);
        info.GreenTime = info.ElapsedSeconds - yellowSeconds - redSeconds;
    } else {
        // The running period's age stays out of the total because FlagSecondsNow adds it: a start
        // at 600 s with 60 s yellow and no red leaves 540 s green.
        info.GreenTime = info.FlagStartTime - yellowSeconds - redSeconds;
    }
}

void ResetFlagTimes(TSessionInfo &info)
{
    info.GreenTime = 0;
    info.YellowTime = 0;
    info.RedTime = 0;
}

void SetSessionLength(
    SessionModel &model, std::optional<double> duration, std::optional<int32_t> raceLaps)
{
    if (duration)
        model.LiveSessionInfo.ScheduledDuration = *duration;
    if (raceLaps)
        model.LiveSessionInfo.RaceLaps = *raceLaps;
    // Runs after both lengths are stored, so each projection is made with the new values, and runs
    // even when neither was given.
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        try {
            UpdateLapsToGo(model, car, ViewSource::Live);
        } catch (const std::exception &) {
            // One car's projection failing leaves the others to be recomputed.
        }
    }
}

void SetTimeOfDayOffsets(SessionModel &model, int32_t timeZoneHours, int32_t secondOffsetHours)
{
    model.LiveSessionInfo.TimeZoneHours = timeZoneHours;
    model.LiveSessionInfo.Int335 = secondOffsetHours;
}

void StoreViewedClock(SessionModel &model, const TSessionInfo &view)
{
    // The header is picked at the moment of storing, so view must be a copy of the one viewed now;
    // otherwise a replay's clock would land in the live header.
    TSessionInfo &to
        = model.ReplayState.Active != 0 ? model.ReplayState.SessionInfo : model.LiveSessionInfo;
    to.TimeOfDayText = view.TimeOfDayText;
    to.ElapsedSeconds = view.ElapsedSeconds;
    to.ElapsedText = view.ElapsedText;
    to.TimeToGoSeconds = view.TimeToGoSeconds;
    to.TimeToGoText = view.TimeToGoText;
    to.LapsToGo = view.LapsToGo;
    to.RaceLaps = view.RaceLaps;
    model.ViewSessionInfo = view;
}

bool PlaceLapByTimeOfDay(SessionModel &model, int32_t car, int64_t lap)
{
    TLapTimes &entry = model.LiveCompetitors[car].LapList[lap];
    // An elapsed time already present is never replaced, and a TOD of 0 or less counts as no time
    // of day.
    if (entry.ElapsedTime > 0 || entry.TOD <= 0)
        return false;
    // Both values are in time units: a TOD of 36090000 with a StartTime of 36000000 gives 90000,
    // which is 90 s at TimeUnit 1.
    entry.ElapsedTime = entry.TOD - model.LiveSessionInfo.StartTime;
    return true;
}

} // namespace vantrel
