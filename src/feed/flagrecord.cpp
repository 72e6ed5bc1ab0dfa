#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <QLocale>

#include <array>
#include <optional>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The flag name of a status letter; empty for a letter outside the table.
QString flagName(char letter)
{
    switch (letter) {
    case 'G':
        return u"GREEN"_s;
    case 'K':
        return u"CHECKERED"_s;
    case 'R':
        return u"RED"_s;
    case 'U':
        return u"UNFLAGGED"_s;
    case 'W':
        return u"WHITE"_s;
    case 'Y':
        return u"YELLOW"_s;
    default:
        return {};
    }
}

// A time accumulator field: time units, whole milliseconds, then seconds.
double accumulatorSeconds(const QByteArray &field, int32_t unit)
{
    return double(ParseFeedHex64(field) / unit) / 1000.0;
}

// The time the session has run under its flags, as a flag record sends it (the green, yellow and
// red accumulators); none when a field does not read.
std::optional<int64_t> flagTimeSent(const std::array<QByteArray, 16> &f)
{
    try {
        return ParseFeedHex64(f[7]) + ParseFeedHex64(f[9]) + ParseFeedHex64(f[11]);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

// A flag record of a moment the session has passed: the session sent again from its start. Its
// period and statistics are what the session holds (a later record's have replaced them), and
// a second period of it would be a period that never was. The accumulators only grow within a
// session; the last record applied, sent again, changes nothing either.
bool flagSentBefore(
    const std::array<QByteArray, 16> &f, const QByteArray &record, const QByteArray &last)
{
    if (last.isEmpty())
        return false;
    if (record == last)
        return true;
    std::array<QByteArray, 16> held;
    QByteArray rest = last;
    for (size_t i = 1; i < held.size(); ++i)
        held[i] = NextFieldAnsi(FeedSeparator(), rest);
    const std::optional<int64_t> sent = flagTimeSent(f);
    const std::optional<int64_t> before = flagTimeSent(held);
    return sent && before && *sent < *before;
}

} // namespace

void ProcessFlag(SessionRecordContext &context, const QByteArray &record)
{
    std::array<QByteArray, 16> f; // f[1] .. f[15]
    QByteArray rest = record;
    for (size_t i = 1; i < f.size(); ++i)
        f[i] = NextFieldAnsi(FeedSeparator(), rest);
    // Records with operation "R" carry nothing this system uses.
    if (f[2] == "R")
        return;

    TTimeGear &gear = context.gear;
    SessionModel &model = context.session();
    TSessionInfo &s = model.LiveSessionInfo;
    const int32_t unit = s.TimeUnit > 0 ? s.TimeUnit : 1;
    const double elapsed = s.ElapsedSeconds;
    QString status = decodeWindows1252(f[5]);
    ArrayOfFlagInfo &periods = model.FlagPeriods;
    if (flagSentBefore(f, record, gear.LastFlagRecord))
        return;
    gear.LastFlagRecord = record;

    // Status and statistics form one unit: a field that does not convert ends the unit, and
    // the period is written all the same.
    try {
        QString name;
        if (!status.isEmpty()) {
            name = flagName(f[5].at(0));
            // A letter outside the table changes no status.
            if (name.isEmpty())
                status = s.TrackStatus;
        }
        if (!status.isEmpty() && !s.TrackStatus.isEmpty() && s.TrackStatus != status) {
            const QString old = s.TrackStatus;
            const double ended = elapsed - s.FlagStartTime;
            if (old.startsWith(u'G') || old.startsWith(u'Y'))
                s.PrevTrackStatus = old;
            if (name != u"UNFLAGGED"_s)
                gear.RecordNote = u"&"_s + name + u" FLAG "_s;
            gear.FeedStatusText
                += name + u" Flag at: "_s + s.ElapsedText + u" ("_s + s.TimeOfDayText + u") "_s;
            gear.RecordMessage += name + u" Flag at Lap: "_s + QString::number(s.LeaderCurrentLap)
                + u' ' + SecondsToTimeText(elapsed, false, 3) + u" ("_s
                + SecondsToTimeText(ended, false, 3) + u' ' + old + u" time)"_s;
            s.FlagStartTime = elapsed;
            if (old.startsWith(u'G'))
                s.GreenTime = elapsed - s.YellowTime;
            else if (old.startsWith(u'Y'))
                s.YellowTime = elapsed - s.GreenTime;
            else if (old.startsWith(u'R'))
                s.RedTime += ended;
            s.TrackStatus = status;
            if (s.RunType == u"R"_s) {
                if (status.startsWith(u'G'))
                    s.PitLaneStatus = u'U';
                else if (status.startsWith(u'Y'))
                    s.PitLaneStatus = u'C';
            }
        }
        if (!status.isEmpty()) {
            // The accumulators hold the ended periods; the running one's share is its age.
            const double running = elapsed - s.FlagStartTime;
            s.GreenTime = accumulatorSeconds(f[7], unit) - (status.startsWith(u'G') ? running : 0);
            s.GreenLaps = ParseFeedHex(f[8]);
            s.YellowTime
                = accumulatorSeconds(f[9], unit) - (status.startsWith(u'Y') ? running : 0);
            s.YellowLaps = ParseFeedHex(f[10]);
            s.RedTime = accumulatorSeconds(f[11], unit) - (status.startsWith(u'R') ? running : 0);
        }
        if (!f[12].isEmpty())
            s.NumYellows = ParseFeedHex(f[12]);
        if (!f[14].isEmpty())
            s.LeadChanges = ParseFeedHex(f[14]);
        if (!f[15].isEmpty()) {
            bool ok = false;
            const double speed = QLocale().toDouble(decodeWindows1252(f[15]), &ok);
            if (ok)
                s.AverageSpeed = speed;
        }
    } catch (const std::exception &e) {
        gear.logLine(u"*** $F statistics not applied: "_s + QString::fromUtf8(e.what()));
    }

    const bool opened
        = periods.length() == 0 || periods[periods.length() - 1].TrackStatus != status;
    if (opened)
        periods.append(TFlagInfo {});
    TFlagInfo &period = periods[periods.length() - 1];
    try {
        period.Sequence = ParseFeedHex(f[3]);
    } catch (const FeedConversionError &) {
        // An unreadable period number leaves the one the period has.
    }
    period.TrackStatus = status;
    period.Leader = decodeWindows1252(f[13]);
    FillFlagPeriod(model, period);

    if (SessionRows *rows = context.rows()) {
        FlagTimesRow row = FlagTimesRowOf(period);
        row.Leader = period.Leader;
        row.LeaderLap = period.LeaderLap;
        row.Duration = elapsed - s.FlagStartTime;
        // A period opened here may never see a series heartbeat move its start (the first
        // one starts at 0): it begins with the flag-period start as this record left it.
        if (opened)
            SetFlagStart(row, s, s.FlagStartTime);
        row.SessionCode = s.SessionCode;
        if (opened)
            rows->insertFlagTimesRow(periods.length() - 1, row);
        else
            rows->updateLastFlagTimesRow(periods.length() - 1, row);
        KeepFlagRowDuration(model, periods.length() - 1, *row.Duration);
        KeepFlagRowStart(model, periods.length() - 1, row.ElapsedTime, row.TOD);
    }
}

} // namespace vantrel
