#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A series heartbeat this recent owns the time to go (days).
constexpr double SeriesClockWindow = 5.0 / 86400.0;

QString dateText(double dateTime)
{
    const QDate day = QDate(1899, 12, 30).addDays(int64_t(std::floor(dateTime)));
    return QLocale().toString(day, QLocale::ShortFormat);
}

// Whether a heartbeat's session code fails the session filter (held in upper case). As in the
// dispatcher, a filter of "*" alone leaves an empty pattern that no code contains.
bool failsSessionFilter(const QByteArray &filter, const QByteArray &code)
{
    const QByteArray upper = code.toUpper();
    if (filter.contains('*')) {
        QByteArray pattern = filter;
        pattern.replace('*', QByteArray());
        return pattern.isEmpty() || !upper.contains(pattern);
    }
    return filter != upper;
}

struct HeartbeatFields
{
    QByteArray sequence; // field 3
    QByteArray sessionCode; // field 4
    QByteArray status; // field 5
    QByteArray timeOfDay; // field 6
    QByteArray elapsed; // field 7
    QByteArray lapsToGo; // field 8
    QByteArray timeToGo; // field 9
    bool hasTimeToGo = false;

    // What the heartbeat says of its session, without the fields that run on while the
    // session stands idle (the clock and the sequence).
    QByteArray sessionState() const
    {
        return sessionCode + '|' + status + '|' + elapsed + '|' + lapsToGo + '|' + timeToGo;
    }
};

HeartbeatFields cutHeartbeat(const QByteArray &record)
{
    QByteArray rest = record;
    HeartbeatFields f;
    NextFieldAnsi(FeedSeparator(), rest);
    NextFieldAnsi(FeedSeparator(), rest);
    f.sequence = NextFieldAnsi(FeedSeparator(), rest);
    f.sessionCode = NextFieldAnsi(FeedSeparator(), rest);
    f.status = NextFieldAnsi(FeedSeparator(), rest);
    f.timeOfDay = NextFieldAnsi(FeedSeparator(), rest);
    f.elapsed = NextFieldAnsi(FeedSeparator(), rest);
    f.lapsToGo = NextFieldAnsi(FeedSeparator(), rest);
    if (!rest.isEmpty()) {
        f.hasTimeToGo = true;
        f.timeToGo = NextFieldAnsi(FeedSeparator(), rest);
    }
    return f;
}

// The session's elapsed time (seconds) a heartbeat sends.
double elapsedOf(const TSessionInfo &s, const HeartbeatFields &f)
{
    const int32_t unit = s.TimeUnit > 0 ? s.TimeUnit : 1;
    return double(ParseFeedHex64(f.elapsed)) / 1000.0 / unit;
}

// A heartbeat of a moment the feed has passed: the session sent again from its start (a server
// restart, a reconnect). Its clock, status and flag periods are what the session holds already,
// and the session's clock does not go back. Before the start the clock stands still: there the
// heartbeat's sequence number and time of day tell the moments apart. A finished session ("C")
// keeps its clock frozen whatever the field says, so its heartbeats are never taken for old ones.
bool sentBefore(const TTimeGear &gear, const TSessionInfo &s, const HeartbeatFields &f)
{
    if (f.status == "C" || f.elapsed.isEmpty()
        || (!f.sessionCode.isEmpty() && decodeWindows1252(f.sessionCode) != s.SessionCode))
        return false;
    try {
        const double elapsed = elapsedOf(s, f);
        return elapsed < gear.LastHeartbeatElapsed
            || (elapsed == gear.LastHeartbeatElapsed
                && ParseFeedHex64(f.sequence) <= gear.LastHeartbeatSequence
                && ParseFeedHex64(f.timeOfDay) <= gear.LastHeartbeatTimeOfDay);
    } catch (const FeedConversionError &) {
        return false;
    }
}

// Steps after the clock check: elapsed time, laps and time to go, status and flag periods.
void applySessionState(SessionRecordContext &context, const HeartbeatFields &f)
{
    SessionModel &model = context.session();
    TSessionInfo &s = model.LiveSessionInfo;
    const int32_t unit = s.TimeUnit > 0 ? s.TimeUnit : 1;
    const QString status = decodeWindows1252(f.status);
    const bool race = s.RunType == u"R"_s;

    // While the session is finished ("C") its elapsed time stays frozen.
    if (f.status != "C" && !f.elapsed.isEmpty())
        s.ElapsedSeconds = double(ParseFeedHex64(f.elapsed)) / 1000.0 / unit;
    const double elapsed = s.ElapsedSeconds;
    s.ElapsedText = SecondsToTimeText(elapsed, true, 0);

    if (race) {
        s.LapsToGo = f.lapsToGo.isEmpty() || f.lapsToGo == "0" || f.lapsToGo == "FFFF"
            ? 0
            : ParseFeedHex(f.lapsToGo);
        if (s.LapsToGo > s.RaceLaps)
            s.RaceLaps = s.LapsToGo;
        if (model.OverallScoreboard.length() > 1) {
            const int64_t total = int64_t(s.LapsToGo) + model.OverallScoreboard[1].Value;
            // A lap count far beyond any race is left over from a session that ran on time.
            if ((total > int64_t(s.RaceLaps) + 1 || (s.LapsToGo > 0 && s.RaceLaps > total))
                && s.RaceLaps > 6000)
                s.RaceLaps = 0;
        }
    }

    const TTimeGear &gear = context.gear;
    const bool seriesOwnsTimeToGo = gear.Settings.UseMavixTimes && gear.SeriesHeartbeatSeen
        && context.now() <= context.LastSeriesHeartbeatTime + SeriesClockWindow;
    if (!seriesOwnsTimeToGo) {
        if (f.hasTimeToGo) {
            s.TimeToGoSeconds = double(ParseFeedHex(f.timeToGo)) / 1000.0 / unit;
            if (s.TimeToGoSeconds > 0 || status.isEmpty() || status.startsWith(u'F'))
                s.ScheduledDuration = elapsed + s.TimeToGoSeconds;
        } else if (elapsed > s.ScheduledDuration && s.LapsToGo > 0) {
            // Past the scheduled end with laps still to go: the session now runs on laps.
            s.ScheduledDuration = 0;
            s.TimeToGoSeconds = 0;
        } else if (s.ScheduledDuration > 0 && s.ScheduledDuration >= elapsed) {
            s.TimeToGoSeconds = s.ScheduledDuration - elapsed;
        }
    }
    s.TimeToGoText = SecondsToTimeText(std::max(s.TimeToGoSeconds, 0.0), true, 0);

    if (!status.isEmpty()) {
        const QString old = s.TrackStatus;
        s.StateText = SessionStateText(status, s.StateText);
        if (!old.isEmpty() && race) {
            if (old.startsWith(u'G') || old.startsWith(u'R'))
                s.PitLaneStatus = u'U';
            else if (old.startsWith(u'Y') && old != status)
                s.PitLaneStatus = u'C';
            if (old != status) {
                s.FlagStartTime = elapsed;
                ArrayOfFlagInfo &periods = model.FlagPeriods;
                if (periods.length() == 0 || periods[periods.length() - 1].TrackStatus != status) {
                    TFlagInfo period;
                    try {
                        period.Sequence = ParseFeedHex(f.sequence);
                    } catch (const FeedConversionError &) {
                        period.Sequence = 0;
                    }
                    period.TrackStatus = status;
                    periods.append(period);
                    TFlagInfo &added = periods[periods.length() - 1];
                    FillFlagPeriod(model, added);
                    if (SessionRows *rows = context.rows()) {
                        FlagTimesRow row = FlagTimesRowOf(added);
                        row.LeaderLap = added.LeaderLap;
                        row.Duration = elapsed - s.FlagStartTime;
                        SetFlagStart(row, s, s.FlagStartTime);
                        row.SessionCode = s.SessionCode;
                        rows->insertFlagTimesRow(periods.length() - 1, row);
                        KeepFlagRowDuration(model, periods.length() - 1, *row.Duration);
                        KeepFlagRowStart(model, periods.length() - 1, row.ElapsedTime, row.TOD);
                    }
                }
            }
        }
        if (!old.isEmpty()) {
            if (old.startsWith(u'G') || old.startsWith(u'Y'))
                s.PrevTrackStatus = old;
            if (!old.startsWith(u'Y') && s.PitLaneStatus == u'C')
                s.PitLaneStatus = u'U';
        }
    }

    s.TrackStatus = status;
    if (gear.sessionFilter().isEmpty() && !f.sessionCode.isEmpty()) {
        const QString code = decodeWindows1252(f.sessionCode);
        if (code != s.SessionCode)
            s.SessionCode = code;
    }
}

// The session's start time of day, once a crossing or a passage has told it, goes into the
// session's header row, which the run record wrote before it was known.
void writeStartTime(SessionRecordContext &context)
{
    const TSessionInfo &s = context.session().LiveSessionInfo;
    if (s.StartTime <= 0) {
        // A new session starts its header without one.
        context.StartTimeWritten = 0;
        return;
    }
    if (s.StartTime == context.StartTimeWritten && s.SessionCode == context.StartTimeCode)
        return;
    SessionRows *rows = context.rows();
    if (!rows || s.SessionCode.isEmpty())
        return;
    try {
        rows->writeSessionStartTime(s.SessionCode, s.StartTime);
        context.StartTimeWritten = s.StartTime;
        context.StartTimeCode = s.SessionCode;
    } catch (const std::exception &e) {
        context.gear.logLine(
            u"*** SessionInfo start time not written: "_s + QString::fromUtf8(e.what()));
    }
}

} // namespace

void ProcessHeartbeat(SessionRecordContext &context, const QByteArray &record)
{
    const HeartbeatFields f = cutHeartbeat(record);
    // A heartbeat without its clock changes nothing, not even whether heartbeats arrive.
    if (f.timeOfDay.isEmpty())
        return;

    TTimeGear &gear = context.gear;
    const QByteArray state = f.sessionState();
    if (!gear.HeldHeartbeatState.isEmpty()) {
        if (state == gear.HeldHeartbeatState)
            return;
        gear.HeldHeartbeatState.clear();
    }
    TSessionInfo &s = context.session().LiveSessionInfo;
    if (sentBefore(gear, s, f)) {
        context.LastHeartbeatTime = context.now();
        gear.HeartbeatSeen = true;
        return;
    }
    const int32_t unit = s.TimeUnit > 0 ? s.TimeUnit : 1;
    try {
        const int32_t unixSeconds = ParseFeedHex(f.timeOfDay);
        s.FeedTOD = checkedMul(checkedMul(unixSeconds % 86400, 1000), unit);
        if (!(gear.Settings.UseMavixTimes && gear.SeriesHeartbeatSeen))
            s.TimeOfDayText
                = ClockText(UnixSecondsToDateTime(unixSeconds) + s.TimeZoneHours / 24.0);
        s.TimeOfDay = UnixSecondsToDateTime(unixSeconds);
        if (s.StartDate == 0)
            s.StartDate = int32_t(std::trunc(s.TimeOfDay));

        const double now = context.now();
        if (now + 3.0 < s.TimeOfDay) {
            // The feed cannot be dated against a clock days behind it; the record goes no
            // further, and the user is told once.
            if (!context.clockWarned) {
                context.clockWarned = true;
                const QString text = u"System Clock ("_s + dateText(now)
                    + u") does not match data feed ("_s + dateText(s.TimeOfDay)
                    + u"), please check system clock."_s;
                if (context.hooks.clockMismatch)
                    context.hooks.clockMismatch(text);
                else
                    gear.logLine(u"*** "_s + text);
            }
            return;
        }
        if (!gear.sessionFilter().isEmpty()
            && failsSessionFilter(gear.sessionFilter(), f.sessionCode)) {
            s.TrackStatus = u"SESSION "_s + decodeWindows1252(f.sessionCode) + u" FILTERED"_s;
            return;
        }
        applySessionState(context, f);
        gear.LastHeartbeatState = state;
        if (f.status != "C" && !f.elapsed.isEmpty()) {
            try {
                gear.LastHeartbeatElapsed = elapsedOf(s, f);
                gear.LastHeartbeatTimeOfDay = ParseFeedHex64(f.timeOfDay);
                gear.LastHeartbeatSequence = ParseFeedHex64(f.sequence);
            } catch (const FeedConversionError &) {
                // A heartbeat without its number is no moment to tell others from.
                gear.LastHeartbeatSequence = -1;
            }
        }
    } catch (const std::exception &e) {
        // What was applied before the fault stays; the heartbeat still counts as arrived.
        gear.logLine(u"*** Error in $H record: "_s + QString::fromUtf8(e.what()));
    }
    writeStartTime(context);
    context.LastHeartbeatTime = context.now();
    gear.HeartbeatSeen = true;
}

} // namespace vantrel
