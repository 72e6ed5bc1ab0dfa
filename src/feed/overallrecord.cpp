#include "feed/overallrecord.h"

#include "common/daynumber.h"
#include "common/textutils.h"
#include "feed/feedfieldcursor.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/qualifyingstatus.h"
#include "feed/timegear.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "platform/win1252.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int OverallLastField = 51;
constexpr int OverallQualifyingLapEntries = 5;
// Telemetry newer than this (two minutes, in days) owns the push-to-pass and tyre values.
constexpr double FreshTelemetryDays = 2.0 / (24.0 * 60.0);

// The tyre type of field 45 by its first character; other texts are used unchanged.
QString tyreType(const QString &code)
{
    if (code.startsWith(u'0'))
        return u"Po"_s;
    if (code.startsWith(u'1'))
        return u"Ao"_s;
    if (code.startsWith(u'2'))
        return u"Wo"_s;
    if (code.startsWith(u'3'))
        return u"Uo"_s;
    return code;
}

class Overall
{
public:
    Overall(TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_hooks(hooks)
        , m_record(record)
    { }

    int32_t run();

private:
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_index]; }
    QString text(int n) const { return decodeWindows1252(m_f[n]); }
    int32_t number(int n) const { return m_gear.versionedInteger(m_f[n]); }
    std::optional<int32_t> numberOrNothing(const QByteArray &field) const;
    bool skippedSession() const;
    bool standingPassed(const QString &carNumber);
    void applyLayout();
    void takeBlocks();
    void takeQualifyingBlock();
    void takeLapsBlock();
    void takeStanding();
    void takeEntry();
    void takePushToPassAndSpeeds();
    double speed(int n, int64_t lapTime, double current) const;
    void sumPasses();

    TTimeGear &m_gear;
    SessionModel &m_model;
    const StandingRecordHooks &m_hooks;
    const QByteArray &m_record;
    QByteArray m_f[OverallLastField + 1]; // m_f[n] is field n
    bool m_rawStatus = false;
    std::optional<QByteArray> m_passesMade;
    std::optional<QByteArray> m_timesPassed;
    int32_t m_index = -1;
};

std::optional<int32_t> Overall::numberOrNothing(const QByteArray &field) const
{
    try {
        return m_gear.versionedInteger(field);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

// Whether the record is a standing the car has passed: of fewer laps, or of the same laps and
// an earlier elapsed time, than the car's latest overall record, or that record itself sent
// again. The session sent again from its start (a reconnect) would otherwise take the car's
// position, qualifying laps and gaps back to it. A standing of the same moment that differs is
// a new one (positions change while a car is out on its lap). A record is remembered as the
// car's latest otherwise; laps or an elapsed time that do not read leave the test out.
bool Overall::standingPassed(const QString &carNumber)
{
    const std::optional<int32_t> laps = numberOrNothing(m_f[14]);
    const std::optional<int32_t> elapsed = numberOrNothing(m_f[15]);
    if (!laps || !elapsed)
        return false;
    const auto [held, first] = m_gear.OverallStandings.try_emplace(carNumber);
    if (!first) {
        const TTimeGear::OverallStanding &latest = held->second;
        if (*laps < latest.laps || (*laps == latest.laps && *elapsed < latest.elapsed)
            || (*laps == latest.laps && *elapsed == latest.elapsed && m_record == latest.record))
            return true;
    }
    held->second = {*laps, *elapsed, m_record};
    return false;
}

bool Overall::skippedSession() const
{
    const TSessionInfo &info = m_model.LiveSessionInfo;
    return info.RunName == u"Corvo Qualifying"_s
        || (info.Series == u"CORVO"_s && info.RunType == u"Q"_s
            && m_model.TrackData.Venue == u"I"_s);
}

int32_t Overall::run()
{
    // Every car's standing comes in one of these at each pass: its fields are views of the
    // record, not copies.
    FeedFieldCursor fields(m_record);
    for (int n = 1; n <= 4; ++n)
        m_f[n] = fields.nextBorrowed();
    if (skippedSession())
        return TTimeGear::ResultFailed;
    for (int n = 5; n <= OverallLastField; ++n)
        m_f[n] = fields.nextBorrowed();
    applyLayout();

    const int32_t transponder = numberOrNothing(m_f[5]).value_or(-1);
    const QString carNumber = text(30).trimmed();
    if (carNumber.isEmpty())
        return TTimeGear::ResultFailed;
    if (standingPassed(carNumber))
        return TTimeGear::ResultNone;
    const CarSettingsFolders folders
        = m_hooks.carSettingsFolders ? m_hooks.carSettingsFolders() : CarSettingsFolders::current();
    m_index = FindOrAddCompetitor(m_model, carNumber, -1, true, transponder, -1, false, folders);
    if (m_index < 0)
        return TTimeGear::ResultFailed;

    // The total of passes follows every record that found its car, applied or not.
    try {
        takeBlocks();
        takeStanding();
        takeEntry();
        takePushToPassAndSpeeds();
        PlaceInStandingOrders(m_model, m_index);
    } catch (...) {
        sumPasses();
        throw;
    }
    sumPasses();
    return TTimeGear::ResultCarBase + m_index;
}

void Overall::applyLayout()
{
    const auto isPassesLayoutCode = [](const QByteArray &field) {
        if (field.size() != 1)
            return false;
        const char c = field.at(0);
        return (c >= '0' && c <= '9') || c == 'A' || c == 'P' || c == 'U' || c == 'W';
    };
    if (m_f[49].isEmpty()) {
        m_passesMade = m_f[46];
        m_f[43] = m_f[47];
        m_f[45] = m_f[48];
        m_f[46].clear();
        m_f[47].clear();
    } else if (isPassesLayoutCode(m_f[49]) && m_f[51].contains('.')) {
        m_passesMade = m_f[46];
        m_timesPassed = m_f[47];
        m_f[43] = m_f[48];
        m_f[45] = m_f[49];
        m_f[51] = m_f[50];
        m_f[44] = "0";
        m_f[46].clear();
        m_f[47].clear();
        m_f[50].clear();
    } else if (m_f[51].isEmpty() && !m_f[50].isEmpty()) {
        m_rawStatus = true;
        for (int n = 51; n > 42; --n)
            m_f[n] = m_f[n - 1];
        m_f[42].clear();
    }
}

// A qualifying venue of its own ("I") keeps its qualifying results elsewhere:
// there the record only counts laps forward.
void Overall::takeBlocks()
{
    const TSessionInfo &info = m_model.LiveSessionInfo;
    if (info.RunType == u"Q"_s && m_model.TrackData.Venue == u"I"_s) {
        if (number(14) > car().Laps)
            takeLapsBlock();
        return;
    }
    takeQualifyingBlock();
    if (number(14) >= car().Laps)
        takeLapsBlock();
}

void Overall::takeQualifyingBlock()
{
    TCompetitorInfo &c = car();
    c.QualifyingPosition = number(9);
    c.StartPosition = number(10);
    c.QLaps = number(14);
    if (c.QLapTimes.length() < OverallQualifyingLapEntries)
        c.QLapTimes.setLength(OverallQualifyingLapEntries);
    for (int lap = 0; lap < OverallQualifyingLapEntries; ++lap)
        c.QLapTimes[lap].LapTime = number(16 + lap);
    c.QTotalTime = number(21);
    ApplyQualifyingStatus(m_model, m_index, m_f[22], m_rawStatus, m_gear.numbersAreHex());
}

void Overall::takeLapsBlock()
{
    TCompetitorInfo &c = car();
    c.Laps = RequireFeedLap(number(14));
    c.LapTime = number(13);
    c.FastTime = number(11);
    c.FastLap = number(12);
}

// Gaps, rank, elapsed time and stops.
void Overall::takeStanding()
{
    TCompetitorInfo &c = car();
    const TSessionInfo &info = m_model.LiveSessionInfo;
    if (info.RunType != u"R"_s) {
        const QString diff = text(23);
        const int32_t digits = m_hooks.displayDigits ? m_hooks.displayDigits() : 4;
        TakeGapTexts(c, diff, text(24), digits, info.Decimals, diff.toUpper().contains(u"LAP"_s));
    }
    // Away from ovals the record's position is only trusted before the clock runs.
    if (m_model.TrackData.IsOval || info.TimeOfDayText == u"0:00:00"_s)
        c.Rank = number(8);
    const int32_t elapsed = number(15);
    if (!(c.ElapsedTime > elapsed))
        c.ElapsedTime = elapsed;
    if (m_f[26] != "0") {
        const int32_t stops = number(26);
        if (stops > c.PitStops)
            c.PitStops = stops;
    }
    if (m_f[27] != "0") {
        const int32_t lap = number(27);
        if (lap > c.LastPitLap)
            c.LastPitLap = lap;
    }
}

// Class, make, marker, engine, team, names, points and the off-track flag.
void Overall::takeEntry()
{
    TCompetitorInfo &c = car();
    c.ClassName = text(33);
    c.Make = text(34);
    const QByteArray marker = m_f[7].trimmed();
    if (!marker.isEmpty()) {
        try {
            c.Marker = ParseFeedDecimal(marker);
        } catch (const FeedConversionError &) { }
    }
    DecodeOverallEngineLetter(c, c.Make);
    c.Rookie = m_f[35] == "Rookie";
    c.TeamName = text(36);
    c.Points = number(38);
    if (c.FirstName.isEmpty() && c.LastName.isEmpty()) {
        c.FirstName = text(31);
        c.LastName = text(32);
        c.Driver = (c.FirstName + u' ' + c.LastName).trimmed();
    }
    const auto takeIfParsed = [](int32_t &value, std::optional<int32_t> field) {
        if (field)
            value = *field;
    };
    takeIfParsed(c.DriverPoints, numberOrNothing(m_f[38]));
    takeIfParsed(c.EntrantPoints, numberOrNothing(m_f[37]));
    takeIfParsed(c.ChassisPoints, numberOrNothing(m_f[40]));
    takeIfParsed(c.EnginePoints, numberOrNothing(m_f[41]));
    c.OffTrack = m_f[42] == "1";
    if (c.OffTrack && c.Status == u"Active"_s)
        c.Status = u"Off-Track"_s;
}

void Overall::takePushToPassAndSpeeds()
{
    TCompetitorInfo &c = car();
    const double now = m_hooks.now ? m_hooks.now() : localDayNumberNow();
    // A car that never had telemetry is stale, also by a feed clock that has not started yet.
    const bool stale
        = c.Telemetry.SampleTime <= 0 || now - c.Telemetry.SampleTime > FreshTelemetryDays;
    const bool telemetryLacksCount = c.Telemetry.PushToPassRemain < 0;
    const bool longLayout = !m_f[51].isEmpty();

    if (m_f[50].isEmpty() && !longLayout) {
        if (!m_f[43].isEmpty() && (stale || telemetryLacksCount)) {
            const int32_t remaining = number(43);
            m_gear.logLine(u"using $O P2P for Car #"_s + c.Number + u" Push2Pass:"_s
                + QString::number(c.PushToPassRemaining) + u" new P2P:"_s
                + QString::number(remaining));
            c.PushToPassRemaining = remaining;
        }
        if (!m_f[45].isEmpty() && stale)
            c.Tire = tyreType(text(45));
    }
    if (longLayout) {
        try {
            c.CurrentDriverIndex = ParseFeedDecimal(m_f[51]);
        } catch (const FeedConversionError &) { }
    }
    const auto takeIfParsed = [this](int32_t &value, const std::optional<QByteArray> &field) {
        if (!field || field->isEmpty())
            return;
        if (const std::optional<int32_t> parsed = numberOrNothing(*field))
            value = *parsed;
    };
    takeIfParsed(c.Passes, m_passesMade);
    takeIfParsed(c.TimesPassed, m_timesPassed);

    if (!longLayout)
        return;
    if (!m_f[43].isEmpty() && (stale || telemetryLacksCount)) {
        const int32_t remaining = number(43);
        if (remaining != c.PushToPassRemaining) {
            m_gear.logLine(u"using eMav $O P2P for Car #"_s + c.Number + u" Push2Pass:"_s
                + QString::number(c.PushToPassRemaining) + u" new P2P:"_s
                + QString::number(remaining));
        }
        c.PushToPassRemaining = remaining;
    }
    if (!m_f[44].isEmpty())
        c.OTStatus = m_f[44] == "1";
    if (!m_f[45].isEmpty() && stale)
        c.Tire = tyreType(text(45));
    c.LastLapSpeed = speed(47, c.LapTime, c.LastLapSpeed);
    c.BestLapSpeed = speed(46, c.FastTime, c.BestLapSpeed);
}

// A speed the record gives, else one worked out from the lap time (miles per hour).
double Overall::speed(int n, int64_t lapTime, double current) const
{
    if (m_f[n].isEmpty()) {
        const double length = m_model.LiveSessionInfo.TrackLength;
        if (length <= 0 || lapTime <= 0)
            return current;
        const double seconds = double(lapTime) / 1000.0 / double(sessionTimeUnit(m_model));
        return length / seconds * 3600.0;
    }
    bool ok = false;
    const double value = QLocale().toDouble(text(n), &ok);
    if (!ok)
        throw FeedConversionError("speed is no number: " + m_f[n].toStdString());
    return value;
}

void Overall::sumPasses()
{
    int64_t total = 0;
    for (const TCompetitorInfo &c : m_model.LiveCompetitors)
        total += c.Passes;
    m_model.LiveSessionInfo.Int1109 = static_cast<int32_t>(std::clamp<int64_t>(
        total, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t ProcessOverall(TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks)
{
    return Overall(gear, record, hooks).run();
}

void registerOverallHandler(TTimeGear &gear, StandingRecordHooks hooks)
{
    gear.setHandler('O', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        return ProcessOverall(gear, record, hooks);
    });
}

} // namespace vantrel
