/*
 * Connects six session record types to their handlers and supplies the conversions their fields
 * need. Registration builds one shared context, and each decoder callback passes it on with the
 * raw record, so state kept by one record is there for the next. A flag row is made in steps:
 * FillFlagPeriod copies the live header into a period, FlagTimesRowOf copies that into a row, and
 * SetFlagStart adds the start, which the period copy leaves unset. Date-times are doubles counting
 * days, with the time of day in the fraction.
 */
#include "feed/sessionrecords.h"

#include "common/daynumber.h"
#include "feed/feednumbers.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/hexdigit.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The time of day of a date-time, to the millisecond; the sign of the day
// part does not matter, as for the clock texts of the windows.
QTime timeOfDay(double dateTime)
{
    // Dropping the whole days leaves the time: 45000.75 gives 0.75, then 64800000 ms, which is
    // 18:00. The absolute value makes -1.25 read as 06:00.
    const double fraction = std::fabs(dateTime - std::trunc(dateTime));
    int64_t ms = int64_t(roundHalfEven(fraction * 86400000.0));
    // Rounding can carry the last half millisecond of a day up to 86400000, which QTime treats as
    // invalid.
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

int32_t timeUnits(double seconds, int32_t timeUnit)
{
    const double units = roundHalfEven(seconds * 1000.0 * timeUnit);
    // The test is negated so that NaN, which fails every comparison, also throws instead of
    // reaching the cast. At unit 10, 12.5 s gives 125000, and times beyond about 214748 s no
    // longer fit.
    if (!(units >= double(std::numeric_limits<int32_t>::min())
            && units <= double(std::numeric_limits<int32_t>::max())))
        throw RangeError("flag time of " + std::to_string(seconds) + " s does not fit");
    return int32_t(units);
}

} // namespace

SessionRecordContext::SessionRecordContext(TTimeGear &gear, SessionRecordHooks hooks)
    : gear(gear)
    , hooks(std::move(hooks))
{ }

SessionModel &SessionRecordContext::session() const
{
    return gear.session();
}

double SessionRecordContext::now() const
{
    return hooks.now ? hooks.now() : localDayNumberNow();
}

SessionRows *SessionRecordContext::rows() const
{
    if (!gear.session().DatabaseLogging || !hooks.rows || !hooks.rows->isOpen())
        return nullptr;
    // The hooks keep ownership; callers get a borrowed pointer and must handle null.
    return hooks.rows.get();
}

int64_t ParseFeedHex64(const QByteArray &field)
{
    // Sixteen digits fill exactly 64 bits, so the shift below never pushes a digit out.
    if (field.isEmpty() || field.size() > 16)
        throw FeedConversionError(
            "'" + field.left(40).toStdString() + "' is not a valid hexadecimal integer");
    uint64_t value = 0;
    for (const char c : field) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            throw FeedConversionError(
                "'" + field.toStdString() + "' is not a valid hexadecimal integer");
        value = (value << 4) | uint64_t(digit);
    }
    // "1A" gives 26, while sixteen F digits give -1.
    return static_cast<int64_t>(value);
}

void FillFlagPeriod(const SessionModel &model, TFlagInfo &period)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    const int32_t unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    // The conversions that can throw come first, so a RangeError leaves laps and counts untouched,
    // though an earlier time may already be stored.
    period.GreenTime = timeUnits(info.GreenTime, unit);
    period.YellowTime = timeUnits(info.YellowTime, unit);
    period.RedTime = timeUnits(info.RedTime, unit);
    period.GreenLaps = info.GreenLaps;
    period.YellowLaps = info.YellowLaps;
    period.NumYellows = info.NumYellows;
    period.LeadChanges = info.LeadChanges;
    period.AverageSpeed = info.AverageSpeed;
    // The leader is read from index 1, so a length of 1 means no leader. Without a valid one,
    // LeaderLap keeps its previous value.
    if (model.OverallScoreboard.length() > 1) {
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < model.LiveCompetitors.length())
            period.LeaderLap = model.LiveCompetitors[leader].CurrentLap;
    }
}

FlagTimesRow FlagTimesRowOf(const TFlagInfo &period)
{
    FlagTimesRow row;
    row.TrackStatus = period.TrackStatus;
    row.GreenTime = period.GreenTime;
    row.GreenLaps = period.GreenLaps;
    row.YellowTime = period.YellowTime;
    row.YellowLaps = period.YellowLaps;
    row.RedTime = period.RedTime;
    row.NumYellows = period.NumYellows;
    row.LeadChanges = period.LeadChanges;
    row.AverageSpeed = period.AverageSpeed;
    return row;
}

void SetFlagStart(FlagTimesRow &row, const TSessionInfo &session, double startSeconds)
{
    const double unit = session.TimeUnit > 0 ? session.TimeUnit : 1;
    // At unit 10, a start of 90.5 s is stored as 905000.
    row.ElapsedTime = std::nearbyint(startSeconds * 1000.0 * unit);
    if (session.StartDateTime > 0)
        row.TOD = session.StartDateTime + startSeconds / 86400.0;
}

QString ClockText(double dateTime)
{
    return timeOfDay(dateTime).toString(u"h:mm:ss"_s);
}

QString LongTimeText(double dateTime)
{
    // The locale's long format names the time zone, which a time of day from
    // the feed does not have.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Removing the zone letter can leave a double space or one at the end; the replace and the
    // later trim clear both.
    format.remove(u't').replace(u"  "_s, u" "_s);
    return timeOfDay(dateTime).toString(format.trimmed());
}

void registerSessionRecordHandlers(TTimeGear &gear, SessionRecordHooks hooks)
{
    // Each lambda holds a shared pointer, so the context lives as long as any of them. Registering
    // again starts with fresh heartbeat times and warning state.
    auto context = std::make_shared<SessionRecordContext>(gear, std::move(hooks));
    gear.setHandler('H', [context](const QByteArray &record) {
        ProcessHeartbeat(*context, record);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('F', [context](const QByteArray &record) {
        ProcessFlag(*context, record);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('R', [context](const QByteArray &record) {
        ProcessRunInfo(*context, record);
        return TTimeGear::ResultNone;
    });
    gear.setHandler('X',
        [context](const QByteArray &record) { return ProcessSeriesHeartbeat(*context, record); });
    gear.setHandler('A', [context](const QByteArray &record) {
        ProcessAnnouncement(*context, record);
        return TTimeGear::ResultAnnouncement;
    });
    gear.setHandler(
        'M', [context](const QByteArray &record) { return ProcessMessage(*context, record); });
}

} // namespace vantrel
