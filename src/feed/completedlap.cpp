#include "feed/completedlap.h"

#include "common/textutils.h"
#include "feed/completedlapfill.h"
#include "feed/feedfieldcursor.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedrecordrules.h"
#include "feed/feedtext.h"
#include "feed/laprows.h"
#include "feed/timegear.h"
#include "model/fueleconomy.h"
#include "model/rankchange.h"
#include "model/sectionentries.h"
#include "model/sessionlaprecords.h"
#include "model/sessionmodel.h"
#include "model/standings.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int LastHeadField = 25; // the record is ignored when this field is empty
constexpr int CompletedLapLastField = 27;
constexpr qsizetype LongestTimeField = 15; // a longer lap or elapsed time reads as "0"
constexpr int64_t UnrankedPosition = 65535; // a rank the overall order does not take
constexpr int32_t PushToPassUnknown = 65535;

// One completed-lap record on its way through the model. The car is looked up
// by index at each use, since the routines it calls may move array handles.
class CompletedLap
{
public:
    CompletedLap(TTimeGear &gear, const QByteArray &record, const CompletedLapHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_info(m_model.LiveSessionInfo)
        , m_hooks(hooks)
        , m_record(record)
    { }

    int32_t run();

private:
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_index]; }
    QString text(int n) const { return decodeWindows1252(m_f[n]); }
    int32_t hex(int n) const { return ParseFeedHex(m_f[n]); }
    int64_t timeUnit() const { return sessionTimeUnit(m_model); }
    double seconds(int64_t time) const { return double(time) / 1000.0 / double(timeUnit()); }
    bool isRace() const { return m_info.RunType == u"R"_s; }
    bool underFlag() const
    {
        return m_f[21].startsWith('G') || m_f[21].startsWith('R') || m_f[21].startsWith('Y');
    }
    bool standingsFromThisRecord() const;
    bool ovalQualifier();
    bool lapHeldAlready();
    void correctHeldLap();
    void rewriteHeldLap();
    void takeOwnValues(CompletedLapRow &row);

    void takeStanding();
    void takeTimes();
    void takeStatusAndStops();
    NewLapFields newLapFields() const;
    void placeInOrders();
    void copySpecialLaps();
    bool writeRows();
    CompletedLapRow buildRow();
    void keepStanding(const CompletedLapRow &row);
    void keepCarRowStanding(const CompletedLapRow &row);
    void tellLapCompleted();
    void markStale();

    TTimeGear &m_gear;
    SessionModel &m_model;
    TSessionInfo &m_info;
    const CompletedLapHooks &m_hooks;
    const QByteArray &m_record;
    CompletedLapSettings m_settings;
    QByteArray m_f[CompletedLapLastField + 1]; // m_f[n] is field n
    QString m_sessionCode;
    int32_t m_transponder = -1;
    int32_t m_index = -1;
    int32_t m_previousRank = 0;
    bool m_newLap = false;
};

bool CompletedLap::standingsFromThisRecord() const
{
    const TimeGearSettings &s = m_gear.Settings;
    return !s.switchOn(TimeGearSettings::SwitchO) && !s.switchOn(TimeGearSettings::SwitchQ)
        && !s.switchOn(TimeGearSettings::SwitchX);
}

int32_t CompletedLap::run()
{
    m_settings = m_hooks.settings ? m_hooks.settings() : CompletedLapSettings {};

    // The fields are views of the record, not copies: they stay within this record's work.
    FeedFieldCursor cursor(m_record);
    for (int n = 1; n <= LastHeadField; ++n)
        m_f[n] = cursor.nextBorrowed();
    int32_t result = m_f[2] == "U" ? TTimeGear::ResultLapUpdateNoCar : TTimeGear::ResultFailed;
    const QByteArray &code = m_f[4];
    m_sessionCode
        = code.size() >= 3 && code.size() <= 5 && code.contains('.') ? text(4) : m_info.SessionCode;
    if (m_f[20].isEmpty())
        m_f[20] = "Active";
    if (m_f[LastHeadField].isEmpty())
        return result;
    for (int n = LastHeadField + 1; n <= CompletedLapLastField; ++n)
        m_f[n] = cursor.nextBorrowed();

    if (m_f[10].size() > LongestTimeField)
        m_f[10] = "0";
    if (m_f[9].size() > LongestTimeField)
        m_f[9] = "0";

    const QByteArray transponder = m_f[7].trimmed();
    try {
        m_transponder = transponder.isEmpty() ? -1 : ParseFeedHex(transponder);
    } catch (const FeedConversionError &) {
        m_transponder = -1;
    }

    const QString number = text(6);
    // Looking first without adding keeps the settings folders (read only for
    // a car met for the first time) off the path of every lap.
    m_index = FindOrAddCompetitor(
        m_model, number, -1, false, m_transponder, -1, false, CarSettingsFolders {});
    if (m_index < 0) {
        const CarSettingsFolders folders = m_hooks.carSettingsFolders
            ? m_hooks.carSettingsFolders()
            : CarSettingsFolders::current();
        m_index = FindOrAddCompetitor(m_model, number, -1, true, m_transponder, -1, false, folders);
    }
    if (m_index < 0)
        throw FeedRecordError("completed lap without a car number");
    result = TTimeGear::ResultCarBase + m_index;
    car().Number = number;
    if (lapHeldAlready()) {
        correctHeldLap();
        rewriteHeldLap();
        return result;
    }

    takeStanding();
    takeTimes();
    takeStatusAndStops();

    const NewLapFields fields = newLapFields();
    if (m_newLap) {
        FillNewLap(m_model, m_index, fields, m_settings.Digits);
        KeepNewLapBests(m_model, m_index, fields, m_hooks);
    } else if (!(isRace() && car().Status == u"Active"_s)) {
        RefreshRepeatedLapGaps(m_model, m_index, fields, m_settings.Digits);
    }

    placeInOrders();
    copySpecialLaps();
    if (!writeRows())
        return result;
    markStale();
    return result;
}

// An oval qualifier's rank is its qualifying order's, not the record's.
bool CompletedLap::ovalQualifier()
{
    return !car().QStatus.isEmpty() && m_model.TrackData.IsOval && m_info.RunType == u"Q"_s;
}

// A lap the car has passed and holds already: the session sent again from its start (a server
// restart, a reconnect). The car stays on its latest lap, as the windows show it.
bool CompletedLap::lapHeldAlready()
{
    const TCompetitorInfo &c = car();
    const int32_t laps = hex(8);
    return laps >= 0 && laps < c.Laps && laps < c.LapList.length()
        && c.LapList[laps].ElapsedTime == hex(9);
}

// The held lap in the car's lap list, which the windows read, takes the values the record sends
// for it, as the lap's row does: a correction shows where the lap is shown, a record sent again
// with what the lap holds changes nothing. The car stays on its latest lap.
void CompletedLap::correctHeldLap()
{
    const bool ranked = !ovalQualifier();
    TLapTimes &lap = car().LapList[hex(8)];
    if (ranked)
        lap.Rank = hex(5);
    lap.LapTime = hex(10);
    if (!m_f[26].isEmpty())
        lap.Driver = text(26);
}

// The held lap's row takes the values the record itself sends, over what the row holds of the
// car as it was when the lap was first received: a record that sends what the row holds
// changes nothing, a corrected one rewrites the row with its own values.
void CompletedLap::rewriteHeldLap()
{
    LapRows *rows = m_hooks.rows;
    if (!m_model.DatabaseLogging || !rows || !rows->sessionLogTableExists())
        return;
    std::optional<CompletedLapRow> stored = rows->sessionLogRow(m_sessionCode, text(6), hex(8));
    if (!stored)
        return;
    CompletedLapRow &row = *stored;
    takeOwnValues(row);
    row.TimeStamp = m_hooks.timeStamp ? m_hooks.timeStamp() : QDateTime::currentDateTime();
    if (rows->addSessionLogRow(row))
        keepStanding(row);
}

// The columns the record sends, taken as the car takes them from a lap received the first time.
void CompletedLap::takeOwnValues(CompletedLapRow &row)
{
    if (!ovalQualifier())
        row.Rank = hex(5);
    if (m_f[21] != "U" && hex(9) != row.ElapsedTime) {
        row.ElapsedTime = hex(9);
        row.TOD = LapTimeOfDay(m_info, row.ElapsedTime);
    }
    row.LapTime = hex(10);
    row.FastTime = hex(12);
    row.FastLap = hex(13);
    row.TimeBLeader = hex(14);
    row.LapsBLeader = hex(15);
    row.TimeBPrec = hex(16);
    row.LapsBPrec = hex(17);
    if (!m_f[18].isEmpty() && standingsFromThisRecord())
        row.OverallRank = hex(18);
    if (!m_f[19].isEmpty())
        row.OverallBestTime = hex(19);
    row.Status = text(20);
    if (!m_f[22].isEmpty() && m_f[22] != "0")
        row.PitStops = hex(22);
    else if (row.Laps > 0 && row.Laps == row.LastPitLap)
        m_f[11] = "P";
    if (!m_f[11].isEmpty())
        row.LapStatus = text(11);
    if (!m_f[23].isEmpty() && m_f[23] != "0" && underFlag())
        row.LastPitLap = hex(23);
    if (!m_f[24].isEmpty())
        row.StartPosition = hex(24);
    row.LapsLed = hex(25);
    if (!m_f[26].isEmpty())
        row.Driver = text(26);
    if (!m_f[27].isEmpty())
        row.PushToPass = hex(27) == PushToPassUnknown ? 0 : hex(27);
}

// Rank, qualifying position, the repeat test and the lap counts.
void CompletedLap::takeStanding()
{
    TCompetitorInfo &c = car();
    m_previousRank = c.Rank;
    if (!ovalQualifier())
        c.Rank = hex(5);
    if (c.QualifyingPosition == 0 || c.QStatus.isEmpty())
        c.QualifyingPosition = hex(5);

    // The lap count becomes an index of the lap list; bound it before anything is stored.
    const int32_t laps = RequireFeedLap(hex(8));
    RequireSessionLapRecords(m_model, c.LapList, laps);
    m_newLap = !(laps <= c.Laps && text(3) == c.LapFlagsText && hex(9) <= c.ElapsedTime
        && hex(10) == c.LapTime);

    if (m_newLap)
        c.PrevRank = RankBeforeLap(c, m_previousRank);

    c.LapFlagsText = text(3);
    c.Laps = laps;
    c.LapTime = hex(10);
    c.FastTime = hex(12);
    c.FastLap = hex(13);
}

// Speeds, elapsed time, laps down, the times behind, best-time rank and best time.
void CompletedLap::takeTimes()
{
    TCompetitorInfo &c = car();
    const double length = m_info.TrackLength;
    const auto speed = [&](int64_t time) {
        return length > 0 && time > 0 ? length / seconds(time) * 3600.0 : 0.0;
    };
    c.LastLapSpeed = speed(c.LapTime);
    const TArrayOfScoreboard &overall = m_model.OverallScoreboard;
    const ArrayOfCompetitors &field = m_model.LiveCompetitors;
    if (overall.length() > 1 && overall[1].CompetitorIndex >= 0
        && overall[1].CompetitorIndex < field.length()) {
        c.Double348 = c.LastLapSpeed > 0
            ? c.LastLapSpeed - field[overall[1].CompetitorIndex].LastLapSpeed
            : 0.0;
    }
    c.BestLapSpeed = speed(c.FastTime);

    if (m_f[21] != "U") {
        c.ElapsedTime = hex(9);
        const int64_t redTime = roundTo<int64_t>(m_info.RedTime * double(timeUnit()) * 1000.0);
        c.LastCrossingTOD
            = checkedAdd(checkedAdd(c.ElapsedTime, int64_t(m_info.StartTime)), redTime);
        c.CurrentLap = checkedAdd(c.Laps, 1);
        if (isRace()) {
            if (c.Rank == 1) {
                m_info.LeaderCurrentLap = c.CurrentLap;
                c.LapsDown = 0;
            } else {
                const int32_t leaderLap = m_info.LeaderCurrentLap;
                // A car that already crossed behind the leader (or is off the
                // track) has lost the leader's current lap as well.
                const bool lostLeaderLap = overall.length() > 1
                    && (c.ElapsedTime >= field[overall[1].CompetitorIndex].ElapsedTime
                        || (c.Status != u"Active"_s && c.Status.toUpper() != u"IN PIT"_s))
                    && leaderLap > 1;
                const int32_t down = checkedSub(leaderLap, c.CurrentLap);
                c.LapsDown = std::max(0, lostLeaderLap ? down : checkedSub(down, 1));
            }
        } else {
            m_info.LeaderCurrentLap = std::max(m_info.LeaderCurrentLap, c.CurrentLap);
            c.LapsDown = 0;
        }
        // These two are tolerant: a field that is no number keeps the value.
        try {
            if (!m_f[14].isEmpty())
                c.DiffTime = hex(14);
        } catch (const FeedConversionError &) { }
        try {
            if (!m_f[16].isEmpty())
                c.GapTime = hex(16);
        } catch (const FeedConversionError &) { }
    } else {
        c.ElapsedTime = -1;
        c.LastCrossingTOD = m_info.FeedTOD;
        c.CurrentLap = 0;
    }

    if (!m_f[18].isEmpty() && standingsFromThisRecord())
        c.OverallRank = hex(18);
    if (!m_f[19].isEmpty())
        c.OverallBestTime = hex(19);
}

// Status, pit stops, start position, laps led, driver, push-to-pass, pit-lane position.
void CompletedLap::takeStatusAndStops()
{
    TCompetitorInfo &c = car();
    const QString status = text(20);
    const bool keepsOwnStatus = status == u"Active"_s
        && (c.Status == u"(Active)"_s || c.Status == u"Off-Track"_s
            || c.Status.toUpper() == u"IN PIT"_s);
    if (!keepsOwnStatus && status != u"Unknown"_s)
        c.Status = status;

    if (!m_f[22].isEmpty() && m_f[22] != "0") {
        c.PitStops = hex(22);
    } else {
        // Without reported stops, a lap slower than MaxTrackTime on a track
        // without timing loops was a stop in the pit lane.
        if (m_model.TrackData.Sections < 3 && c.Laps > 0 && c.LapTime > m_settings.MaxTrackTime
            && c.LastPitLap != c.Laps) {
            c.PitStops = checkedAdd<int64_t>(c.PitStops, 1);
            c.LastPitLap = c.Laps;
        }
        if (c.Laps > 0 && c.Laps == c.LastPitLap)
            m_f[11] = "P";
    }
    if (!m_f[11].isEmpty())
        c.LapStatus = text(11);

    if (!m_f[23].isEmpty() && m_f[23] != "0" && underFlag()) {
        c.LastPitLap = hex(23);
        const DynArray<TSectionTimes> &stops = c.PitLanePassages;
        if (c.PitStops > 0
            && (stops.length() == 0 || stops[stops.length() - 1].Lap < c.LastPitLap)) {
            TSectionTimes stop;
            stop.Lap = checkedNarrow<int32_t>(c.LastPitLap);
            stop.TOD = hex(9);
            stop.Status = c.Status;
            stop.TrackStatus = m_info.TrackStatus;
            stop.GapOnTrack = c.GapOnTrack;
            stop.PriorCar = c.PriorCar;
            c.PitLanePassages.append(stop);
        }
    }

    if (!m_f[24].isEmpty()) {
        c.StartPosition = hex(24);
        if (c.BestPosition == 0 || c.BestPosition > c.StartPosition)
            c.BestPosition = checkedNarrow<int32_t>(c.StartPosition);
        if (c.WorstPosition == 0 || c.WorstPosition < c.StartPosition)
            c.WorstPosition = checkedNarrow<int32_t>(c.StartPosition);
    }
    c.LapsLed = hex(25);
    if (!m_f[26].isEmpty())
        c.Driver = text(26);
    if (!m_f[27].isEmpty())
        c.PushToPassRemaining = hex(27);
    if (c.PushToPassRemaining == PushToPassUnknown)
        c.PushToPassRemaining = 0;

    if (c.Status == u"IN PIT"_s) {
        c.Telemetry.CurrentSectionIndex = FindSectionIndex(m_model, m_model.PitLaneSection);
        c.Telemetry.LastLineIndex = std::max(m_model.PitInLineIndex, 0);
    }
}

NewLapFields CompletedLap::newLapFields() const
{
    return NewLapFields {m_f[9], m_f[10], m_f[11], m_f[14], m_f[15], m_f[16], m_f[17], m_f[21]};
}

// The car's place in the best-time and overall orders as the record gives it.
void CompletedLap::placeInOrders()
{
    TCompetitorInfo &c = car();
    if (!m_f[18].isEmpty() && standingsFromThisRecord()) {
        const int32_t place = RequireFeedPosition(c.OverallRank);
        TArrayOfScoreboard &best = m_model.BestTimeScoreboard;
        if (place > 0) {
            PlaceInOrder(best, m_model.LiveCompetitors, nullptr, m_index, place, std::nullopt);
        } else {
            if (best.isEmpty())
                best.setLength(1);
            best[0].CompetitorIndex = m_index;
        }
    }
    if (c.Rank > 0 && c.Rank < UnrankedPosition)
        PlaceInOverallOrder(m_model, m_index, RequireFeedPosition(c.Rank), c.Laps);
}

// Team-car copy, last in-lap and out-lap, and the qualifying laps.
void CompletedLap::copySpecialLaps()
{
    TCompetitorInfo &c = car();
    const QString teamCar = m_settings.TeamCars.section(u',', 0, 0).trimmed();
    if (!m_settings.TeamCars.isEmpty() && teamCar == c.Number)
        m_model.TeamCarInfo = c;

    const auto lapWithTimedSection = [&](int32_t section) -> const TLapTimes * {
        if (section < 0 || c.LapList.length() <= c.Laps)
            return nullptr;
        const TSectionTimes *entry = sectionEntry(c.LapList[c.Laps], section);
        return entry && IsPlausibleSectionTime(entry->SectionTime) ? &c.LapList[c.Laps] : nullptr;
    };
    if (const TLapTimes *inLap = lapWithTimedSection(m_model.TrackData.InLapIndex))
        c.LapRecord3580 = *inLap;
    if (const TLapTimes *outLap = lapWithTimedSection(m_model.TrackData.OutLapIndex))
        c.LapRecord3262 = *outLap;

    // Series records carry the qualifying runs of their own; without them the
    // laps stand in.
    if (!m_gear.SeriesHeartbeatSeen) {
        c.QualifyingPosition = c.Rank;
        c.QLaps = c.Laps;
        c.QTotalTime = checkedNarrow<int32_t>(c.ElapsedTime);
        c.QLapTimes.setLength(5);
        // A car whose lap list was cut short (a later record restarting it) has no such lap.
        if (c.Laps >= 0 && c.Laps <= 4 && c.Laps < c.LapList.length())
            c.QLapTimes[c.Laps] = c.LapList[c.Laps];
    }
}

// Returns false when the record ends here without its stale-car check.
bool CompletedLap::writeRows()
{
    if (!m_gear.session().DatabaseLogging)
        return true;
    LapRows *rows = m_hooks.rows;
    if (!rows || !rows->sessionTableExists() || car().ClassName.isEmpty())
        return false;
    const CompletedLapRow row = buildRow();
    // The car holds what its rows hold, whether or not a pit window has looked at it since.
    car().GreenFlagStops = row.GreenFlagStops;
    rows->writeSessionRow(row);
    keepCarRowStanding(row);
    if (!m_newLap)
        return true;
    if (!rows->sessionLogTableExists())
        return false;
    const bool written = rows->addSessionLogRow(row);
    if (written)
        keepStanding(row);

    // The next lap's minimum gaps start from the gap the car has now.
    TCompetitorInfo &c = car();
    c.MinimumGap = c.GapOnTrack;
    c.MinGapOnStraights = c.GapOnTrack;
    // A lap the session held already, with these values, was told of when it was stored.
    if (written)
        tellLapCompleted();
    return true;
}

CompletedLapRow CompletedLap::buildRow()
{
    CompletedLapRow row = CompletedLapRowOfCar(
        car(), m_info, m_hooks.timeStamp ? m_hooks.timeStamp() : QDateTime::currentDateTime());
    row.SessionCode = m_sessionCode;
    row.Number = text(6);
    row.TransponderID = m_transponder;
    row.TimeBLeader = hex(14);
    row.LapsBLeader = hex(15);
    row.TimeBPrec = hex(16);
    row.LapsBPrec = hex(17);
    row.Status = text(20);
    return row;
}

// What the row took from the car's standing, which the lap's own record does not keep: a
// session sent whole carries it, so that its receiver stores the row as it was written here.
void CompletedLap::keepStanding(const CompletedLapRow &row)
{
    TLapRowStanding standing;
    standing.Number = row.Number;
    standing.Lap = row.Laps;
    standing.ElapsedTime = row.ElapsedTime;
    standing.FastTime = row.FastTime;
    standing.FastLap = row.FastLap;
    standing.TimeBLeader = row.TimeBLeader;
    standing.LapsBLeader = row.LapsBLeader;
    standing.TimeBPrec = row.TimeBPrec;
    standing.LapsBPrec = row.LapsBPrec;
    standing.OverallRank = row.OverallRank;
    standing.OverallBestTime = row.OverallBestTime;
    standing.Status = row.Status;
    standing.PitStops = row.PitStops;
    standing.LastPitLap = row.LastPitLap;
    standing.StartPosition = row.StartPosition;
    standing.LapsLed = row.LapsLed;
    standing.GreenFlagStops = row.GreenFlagStops;
    standing.MinimumGap = row.MinimumGap;
    standing.MinGapOnStraights = row.MinGapOnStraights;
    standing.HasDP2P = row.DP2P.has_value();
    standing.DP2P = row.DP2P.value_or(0);
    m_model.RowStandings.Laps.append(std::move(standing));
}

// What the car's Session row now holds that a correction of the lap would change in the lap
// and its own row only: a session sent whole carries it, so that its receiver's row is this one.
void CompletedLap::keepCarRowStanding(const CompletedLapRow &row)
{
    DynArray<TCarRowStanding> &cars = m_model.RowStandings.Further.Cars;
    for (TCarRowStanding &car : cars) {
        if (car.Number == row.Number) {
            car.Status = row.Status;
            car.LapStatus = row.LapStatus;
            return;
        }
    }
    cars.append(TCarRowStanding {row.Number, row.Status, row.LapStatus});
}

// The lap's listeners (the live CSV) must not undo a lap that is stored.
void CompletedLap::tellLapCompleted()
{
    if (!m_gear.OnLapCompleted)
        return;
    try {
        m_gear.OnLapCompleted(car(), car().Laps);
    } catch (const std::exception &e) {
        m_gear.logLine(u"*** Error in OnLapCompleted: "_s + QString::fromUtf8(e.what()));
    }
}

// While inactive cars are hidden, an "Active" car that has not completed a
// lap for too long becomes "(Active)".
void CompletedLap::markStale()
{
    TCompetitorInfo &c = car();
    if (!m_model.HideInactive || c.Status != u"Active"_s)
        return;
    const double now = m_info.ElapsedSeconds * 1000.0 * double(timeUnit());
    const double idle = now - double(c.ElapsedTime);
    if (c.LapTime > 0) {
        const double lapTime = double(c.LapTime);
        bool stale = idle > 3.0 * lapTime;
        if (m_model.TrackData.TimeLines.length() < 3) {
            stale = stale || idle > 1.5 * lapTime
                || (c.FastTime > 0 && idle > 1.5 * double(c.FastTime));
        }
        if (stale && c.LastPitLap < c.Laps)
            c.Status = u"(Active)"_s;
        return;
    }
    const TArrayOfScoreboard &overall = m_model.OverallScoreboard;
    const ArrayOfCompetitors &field = m_model.LiveCompetitors;
    if (overall.length() > 1 && overall[1].CompetitorIndex > 0
        && overall[1].CompetitorIndex < field.length()) {
        const int64_t leaderLapTime = field[overall[1].CompetitorIndex].LapTime;
        if (leaderLapTime > 0
            && now - double(c.Telemetry.LastLineTime) > 3.0 * double(leaderLapTime))
            c.Status = u"(Active)"_s;
    }
}

} // namespace

int32_t ProcessCompletedLap(
    TTimeGear &gear, const QByteArray &record, const CompletedLapHooks &hooks)
{
    return CompletedLap(gear, record, hooks).run();
}

void registerCompletedLapHandler(TTimeGear &gear, CompletedLapHooks hooks)
{
    gear.setHandler('C', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        return ProcessCompletedLap(gear, record, hooks);
    });
}

CompletedLapRow CompletedLapRowOfCar(
    const TCompetitorInfo &c, const TSessionInfo &session, const QDateTime &stamp)
{
    CompletedLapRow row;
    row.Driver = c.Driver;
    row.Class = c.ClassName;
    row.Rank = c.Rank;
    row.Laps = c.Laps;
    row.ElapsedTime = c.ElapsedTime;
    row.TOD = LapTimeOfDay(session, c.ElapsedTime);
    row.LapTime = c.LapTime;
    row.LapStatus = c.LapStatus;
    row.FastTime = c.FastTime;
    row.FastLap = c.FastLap;
    row.OverallRank = c.OverallRank;
    row.OverallBestTime = c.OverallBestTime;
    row.TrackStatus = c.TrackStatus;
    row.PitStops = c.PitStops;
    row.LastPitLap = c.LastPitLap;
    row.StartPosition = c.StartPosition;
    row.LapsLed = c.LapsLed;
    row.TimeStamp = stamp;
    // Worked out here, below every window, so each road stores the same value.
    row.GreenFlagStops = NextStopLap(c, session.TrackLength).value_or(c.GreenFlagStops);
    row.PushToPass = c.PushToPassRemaining;
    row.TireType = c.Tire;
    row.GapOnTrack = c.GapOnTrack;
    row.PriorCar = c.PriorCar;
    row.MinimumGap = c.MinimumGap;
    row.MinGapOnStraights = c.MinGapOnStraights;
    if (c.Laps >= 0 && c.LapList.length() > c.Laps) {
        const TLapTimes &l = c.LapList[c.Laps];
        row.LeaderLap = l.LeaderLap;
        row.Weather = LapWeatherValues {l.TrackTemp, l.AmbTemp, l.Humidity, l.Pressure, l.WindSpeed,
            l.WindDirection, l.WindChill, l.DewPoint, l.HeatIndex};
        if (c.Laps > 0)
            row.DP2P = checkedSub(c.LapList[c.Laps - 1].PushToPass, l.PushToPass);
    }
    return row;
}

} // namespace vantrel
