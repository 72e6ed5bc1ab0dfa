#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feedfieldcursor.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "feed/timegear.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A heartbeat this recent (days) owns the track status and the clock.
constexpr double HeartbeatWindow = 5.0 / 86400.0;

bool present(const QByteArray &field)
{
    return !field.isEmpty() && field != "0";
}

class SeriesHeartbeat
{
public:
    SeriesHeartbeat(SessionRecordContext &context, const QByteArray &record)
        : m_context(context)
        , m_model(context.session())
        , m_s(m_model.LiveSessionInfo)
        , m_unit(m_s.TimeUnit > 0 ? m_s.TimeUnit : 1)
    {
        // Views of the record, not copies: the record outlives this object.
        FeedFieldCursor fields(record);
        for (size_t i = 1; i < m_f.size(); ++i) {
            m_f[i] = fields.nextBorrowed();
            if (i >= 17)
                m_f[i] = m_f[i].trimmed();
        }
        m_f19 = m_f[19];
    }

    int32_t run(int32_t &result);
    bool sentBefore() const;

    // What the record says of its session, without the fields that run on while the session
    // stands idle (the sequence and the clock).
    QByteArray sessionState() const
    {
        QByteArray state;
        for (size_t i = 2; i < m_f.size(); ++i) {
            if (i != 3 && i != 16 && i != 25)
                state += m_f[i] + '|';
        }
        return state;
    }

private:
    int32_t integer(size_t field) const { return m_context.gear.versionedInteger(m_f[field]); }
    QString text(size_t field) const { return decodeWindows1252(m_f[field]); }
    void eventAndTrack();
    void countdown();
    void countdownEnd();
    void extendedClock(bool offsetTest);
    void setClock(int32_t unixSeconds);
    void seriesFields(bool heartbeatRecent);
    void newFlagStart(bool heartbeatOwnsClock, double previousStart, int32_t &result);

    SessionRecordContext &m_context;
    SessionModel &m_model;
    TSessionInfo &m_s;
    const int32_t m_unit;
    std::array<QByteArray, 26> m_f; // m_f[1] .. m_f[25]
    QByteArray m_f19; // field 19, or field 15 in the extended form
};

// A series heartbeat of a moment the feed's heartbeats have passed (the session sent again from
// its start) changes nothing: its clock, flag and laps are what the session holds already. The
// record counts its elapsed time in whole seconds, the heartbeat in fractions of one.
bool SeriesHeartbeat::sentBefore() const
{
    if (decodeWindows1252(m_f[4]) != m_s.SessionCode)
        return false;
    // The field of the elapsed time in each of the record's forms, as seriesFields reads it.
    const size_t field = !m_f[20].isEmpty() ? 18 : present(m_f[16]) ? 17 : 0;
    if (field == 0 || m_f[field].isEmpty())
        return false;
    try {
        return integer(field) < std::trunc(m_context.gear.LastHeartbeatElapsed);
    } catch (const std::exception &) {
        return false;
    }
}

void SeriesHeartbeat::eventAndTrack()
{
    if (m_f[5].toUpper() != "UNKNOWN")
        m_s.EventName = text(5);
    if (m_f[6].toUpper() != "UNKNOWN")
        m_s.Title2 = text(6);
    const QByteArray &type = m_f[8];
    m_model.TrackData.IsOval = type == "Oval" || type == "Corvo" || type == "O" || type == "I";
    if (present(m_f[7])) {
        bool ok = false;
        const double miles = QLocale().toDouble(text(7), &ok);
        if (ok)
            m_s.TrackLength = miles;
    }
}

void SeriesHeartbeat::setClock(int32_t unixSeconds)
{
    m_s.FeedTOD = checkedMul(checkedMul(unixSeconds % 86400, 1000), m_unit);
    m_s.TimeOfDayText = ClockText(UnixSecondsToDateTime(unixSeconds) + m_s.Int335 / 24.0);
}

// The extended form's clock: lap count, start time, time of day and elapsed time. The offset
// test sets the series clock offset once, from the first heartbeat date that differs from the
// series time of day by more than half an hour.
void SeriesHeartbeat::extendedClock(bool offsetTest)
{
    m_f19 = m_f[15];
    if (!m_f[18].isEmpty()) {
        const int32_t start = integer(18);
        if (start != m_s.StartTime) {
            m_s.StartTime = start;
            m_s.StartDateTime = m_s.StartDate + double(start) / 86400000.0 / m_unit;
        }
    }
    const int32_t unixSeconds = integer(16);
    if (offsetTest && m_s.Int335 == 0 && m_s.TimeOfDay > 0) {
        const double difference = m_s.TimeOfDay - UnixSecondsToDateTime(unixSeconds);
        if (std::fabs(difference) > 1.0 / 48.0)
            m_s.Int335 = int32_t(roundHalfEven(difference * 24.0));
    }
    setClock(unixSeconds);
    if (!m_f[17].isEmpty())
        m_s.ElapsedSeconds = integer(17);
}

void SeriesHeartbeat::countdown()
{
    m_s.TimeToGoSeconds = integer(14);
    m_s.TimeToGoText = SecondsToTimeText(std::max(m_s.TimeToGoSeconds, 0.0), true, 0);
    if (present(m_f[16]))
        extendedClock(true);
}

// The elapsed text and the scheduled end read the elapsed time the record itself states (its
// clock fields are read first): taken before them, the text shown stood one record behind the
// record's own time, which is what a feed without heartbeats leaves on screen at the finish.
void SeriesHeartbeat::countdownEnd()
{
    m_s.ElapsedText = SecondsToTimeText(m_s.ElapsedSeconds, true, 0);
    if (m_s.TimeToGoSeconds > 0 || m_s.TrackStatus.isEmpty() || m_s.TrackStatus.startsWith(u'F'))
        m_s.ScheduledDuration = m_s.ElapsedSeconds + m_s.TimeToGoSeconds;
}

void SeriesHeartbeat::seriesFields(bool heartbeatRecent)
{
    if (heartbeatRecent)
        return;
    if (!m_f[20].isEmpty()) {
        if (!m_f[18].isEmpty())
            m_s.ElapsedSeconds = integer(18);
        setClock(integer(17));
    } else if (present(m_f[16])) {
        extendedClock(false);
    }
    if (!m_f19.isEmpty())
        m_s.RaceLaps = m_context.gear.versionedInteger(m_f19);
    else if (present(m_f[15]))
        m_s.RaceLaps = integer(15);
    if (!m_f[20].isEmpty())
        m_s.LeaderCurrentLap = checkedAdd(integer(20), int32_t(1));
    if (m_s.Series == u"Series"_s && m_model.ClassList.length() > 0) {
        QString series;
        for (const TClassLeader &leader : m_model.ClassList) {
            const QString name = leader.Name.trimmed();
            if (!name.isEmpty())
                series += name + u'_';
        }
        m_s.Series = series.isEmpty() ? u"Series"_s : series;
    }
    if (!m_f[22].isEmpty())
        m_s.RunType = text(22);
    if (!m_f[23].isEmpty())
        m_s.StateText = text(23);
    if (!m_f[25].isEmpty())
        m_s.TimeOfDayText = text(25).remove(u".00"_s);
}

void SeriesHeartbeat::newFlagStart(bool heartbeatOwnsClock, double previousStart, int32_t &result)
{
    if (m_s.FlagStartTime == previousStart)
        return;
    if (!heartbeatOwnsClock) {
        switch (m_f[12].at(0)) {
        case 'G':
            m_s.GreenTime = integer(9);
            break;
        case 'Y':
            m_s.YellowTime = integer(10);
            break;
        case 'R':
            m_s.RedTime = integer(11);
            break;
        default:
            break;
        }
    }
    ArrayOfFlagInfo &periods = m_model.FlagPeriods;
    const bool opened
        = periods.length() == 0 || periods[periods.length() - 1].TrackStatus != m_s.TrackStatus;
    FlagTimesRow row;
    if (opened) {
        periods.append(TFlagInfo {});
        TFlagInfo &period = periods[periods.length() - 1];
        period.TrackStatus = m_s.TrackStatus;
        FillFlagPeriod(m_model, period);
        row = FlagTimesRowOf(period);
    } else {
        row.statistics = false;
    }
    TFlagInfo &period = periods[periods.length() - 1];
    period.StartElapsed = integer(13);
    m_context.gear.FeedStatusText = u"FLAG -> "_s + text(12) + u" flag at ElapsedTime: "_s
        + SecondsToTimeText(double(period.StartElapsed) / 1000.0 / m_unit, false, m_s.Decimals);
    result = 5;
    if (SessionRows *rows = m_context.rows()) {
        // The time of day the period began: the column is a date-time, read as one by the
        // window and by the bridge, which writes the same column.
        SetFlagStart(row, m_s, double(period.StartElapsed) / 1000.0 / m_unit);
        row.ElapsedTime = period.StartElapsed;
        row.SessionCode = m_s.SessionCode;
        if (opened)
            rows->insertFlagTimesRow(periods.length() - 1, row);
        else
            rows->updateLastFlagTimesRow(periods.length() - 1, row);
        KeepFlagRowStart(m_model, periods.length() - 1, row.ElapsedTime, row.TOD);
    }
}

int32_t SeriesHeartbeat::run(int32_t &result)
{
    eventAndTrack();
    if (m_f[12].isEmpty())
        return result;

    const TTimeGear &gear = m_context.gear;
    const bool heartbeatRecent = m_s.TimeOfDayText != u"0:00:00"_s
        && m_context.now() - m_context.LastHeartbeatTime <= HeartbeatWindow;
    const bool heartbeatOwnsClock
        = heartbeatRecent && gear.Settings.switchOn(TimeGearSettings::SwitchH);
    const QString status = text(12);

    switch (m_f[12].at(0)) {
    case 'G':
    case 'K':
    case 'R':
    case 'W':
    case 'Y':
        m_s.StateText = u"In Progress"_s;
        break;
    case 'C':
        if (m_s.TrackStatus.toUpper() == u"CHECKERED"_s)
            m_s.StateText = u"FINISHED"_s;
        break;
    default:
        break;
    }
    if (!heartbeatOwnsClock)
        m_s.TrackStatus = status;

    // The running flag's own accumulator is not taken from the record.
    switch (m_f[12].at(0)) {
    case 'G':
        m_s.YellowTime = integer(10);
        m_s.RedTime = integer(11);
        break;
    case 'R':
        m_s.GreenTime = integer(9);
        m_s.YellowTime = integer(10);
        break;
    case 'Y':
        m_s.GreenTime = integer(9);
        m_s.RedTime = integer(11);
        break;
    default:
        m_s.GreenTime = integer(9);
        m_s.YellowTime = integer(10);
        m_s.RedTime = integer(11);
        break;
    }

    const double previousStart = m_s.FlagStartTime;
    m_s.FlagStartTime = double(integer(13)) / 1000.0 / m_unit;
    result = 0;

    const bool countsDown = gear.Settings.UseMavixTimes || !heartbeatRecent;
    if (countsDown)
        countdown();
    seriesFields(heartbeatRecent);
    if (countsDown)
        countdownEnd();
    newFlagStart(heartbeatOwnsClock, previousStart, result);
    return result;
}

} // namespace

int32_t ProcessSeriesHeartbeat(SessionRecordContext &context, const QByteArray &record)
{
    TTimeGear &gear = context.gear;
    int32_t result = TTimeGear::ResultFailed;
    try {
        SeriesHeartbeat heartbeat(context, record);
        // As with the heartbeat: a repeat of the held one is the idle feed of the session the
        // user replaced, whose clock, laps and event would be written over the one shown.
        const QByteArray state = heartbeat.sessionState();
        if (!gear.HeldSeriesHeartbeatState.isEmpty()) {
            if (state == gear.HeldSeriesHeartbeatState)
                return TTimeGear::ResultNone;
            gear.HeldSeriesHeartbeatState.clear();
        }
        if (heartbeat.sentBefore())
            return TTimeGear::ResultNone;
        context.LastSeriesHeartbeatTime = context.now();
        gear.SeriesHeartbeatSeen = true;
        gear.LastSeriesHeartbeatState = state;
        heartbeat.run(result);
    } catch (const std::exception &e) {
        // Whatever the record reached stays applied, and so does its result.
        context.gear.logLine(u"*** Error in $X record: "_s + QString::fromUtf8(e.what()));
    }
    return result;
}

} // namespace vantrel
