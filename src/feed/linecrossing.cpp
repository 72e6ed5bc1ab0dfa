#include "feed/linecrossing.h"

#include "common/daynumber.h"
#include "common/dbtools.h"
#include "common/textutils.h"
#include "common/units.h"
#include "feed/feedfieldcursor.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedrecordrules.h"
#include "feed/timegear.h"
#include "feed/timelinemonitor.h"
#include "model/competitorregistry.h"
#include "model/crossinglist.h"
#include "model/linecrossinglog.h"
#include "model/replayview.h"
#include "model/runningorder.h"
#include "model/sectionrebuild.h"
#include "model/sessionlaprecords.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "model/timelinerank.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/hexdigit.h"
#include "platform/win1252.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

static_assert(FeedFieldCursor::Separator == TTimeGear::FieldSeparator);

constexpr double MicrosecondsPerDay = 86400000000.0;
constexpr double UnixEpochDay = 25569.0; // 1970-01-01 as a day count from 1899-12-30

// A time stamp in microseconds: hexadecimal digits read into 64 bits, sixteen
// significant digits at most (the top one wraps to the sign, as the 32-bit
// reader does).
int64_t parseTimeStampHex(const QByteArray &text)
{
    if (text.isEmpty())
        throw FeedConversionError("empty crossing time stamp");
    uint64_t value = 0;
    int significant = 0;
    for (const char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            throw FeedConversionError(
                "crossing time stamp is not hexadecimal: " + text.toStdString());
        if (significant > 0 || digit != 0)
            ++significant;
        if (significant > 16)
            throw FeedConversionError("crossing time stamp beyond 64 bits: " + text.toStdString());
        value = (value << 4) | uint64_t(digit);
    }
    return static_cast<int64_t>(value);
}

bool startsWithOneOf(const QString &text, QStringView letters)
{
    return !text.isEmpty() && letters.contains(text.at(0));
}

// The fields of a $L record as read. Track status and crossing status change
// again as the crossing is placed.
struct CrossingFields
{
    QString sessionCode;
    QString number;
    int32_t transponder = -1;
    bool transponderMinusOne = false; // field 6 is exactly "-1": no late-crossing handling
    QString timeLine;
    QString source;
    QString trackStatus;
    QString crossingStatus;
    int64_t elapsed = 0;
};

// One crossing being processed: the decoded fields, the car and line found,
// the working lap and the crossing record. Steps are methods named after what
// they change; they run in the order of process().
class CrossingProcessor
{
public:
    CrossingProcessor(TTimeGear &gear, const QByteArray &record, const LineCrossingHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_record(record)
        , m_hooks(hooks)
    { }

    int32_t process();

private:
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_carIndex]; }
    TTimeLine &line() { return m_model.TrackData.TimeLines[m_lineIndex]; }
    TSessionInfo &session() { return m_model.LiveSessionInfo; }
    int32_t timeUnit() const { return std::max(m_model.LiveSessionInfo.TimeUnit, 1); }
    double sessionElapsedUnits() const
    {
        return m_model.LiveSessionInfo.ElapsedSeconds * 1000.0 * timeUnit();
    }
    double now();
    void trace(const QString &text) const
    {
        if (m_hooks.debugTrace)
            m_hooks.debugTrace(text);
    }

    void readFields();
    void readTimestamp(const QByteArray &field9);
    void findCar();
    void restoreSectionLine();
    bool heldAlready();
    void placeLastLineBeforeFinish();
    void deriveStartTime();
    void lapOfCrossing();
    void gapOnTrack();
    void sizeTables();
    void towLineMinimumGap();
    void timingLineState();
    void startFinishLine();
    void pitStatus();
    void fillCrossing();
    void writeLogRow();
    bool repeatedCrossing();
    void positionCar();
    void currentSection();
    void rankAtLine();
    void insertIntoLineList();
    void refreshTeamCar();

    TTimeGear &m_gear;
    SessionModel &m_model;
    const QByteArray &m_record;
    const LineCrossingHooks &m_hooks;

    CrossingFields m_f;
    int32_t m_carIndex = -1;
    int32_t m_lineIndex = -1;
    int64_t m_lineCount = 0;
    int32_t m_lap = 0;
    QString m_priorCar;
    TCrossingInfo m_crossing;
    std::optional<double> m_now;
};

double CrossingProcessor::now()
{
    if (!m_now)
        m_now = m_hooks.now ? m_hooks.now() : localDayNumberNow();
    return *m_now;
}

void CrossingProcessor::readFields()
{
    // The fields borrow the record's bytes: none of them outlives the record.
    FeedFieldCursor cursor(m_record);
    QByteArray fields[12];
    for (int i = 1; i <= 11; ++i)
        fields[i] = cursor.nextBorrowed();

    const QByteArray &code = fields[4];
    m_f.sessionCode = code.size() >= 3 && code.size() <= 5 && code.contains('.')
        ? decodeWindows1252(code)
        : session().SessionCode;
    m_f.number = decodeWindows1252(fields[5]);
    m_f.timeLine = decodeWindows1252(fields[7]);
    m_f.source = decodeWindows1252(fields[8]);
    m_f.trackStatus = decodeWindows1252(fields[10]);
    m_f.crossingStatus = decodeWindows1252(fields[11]);
    if (m_f.crossingStatus.isEmpty())
        m_f.crossingStatus = m_f.timeLine.contains(u'P') ? u"P"_s : u"T"_s;

    m_f.transponderMinusOne = fields[6] == "-1";
    if (m_f.transponderMinusOne || fields[9].size() > 8) {
        readTimestamp(fields[9]);
    } else {
        try {
            m_f.elapsed = ParseFeedHex(fields[9]);
        } catch (const FeedConversionError &) {
            m_f.elapsed = 0;
        }
    }
    try {
        m_f.transponder = ParseFeedHex(fields[6].trimmed());
    } catch (const FeedConversionError &) {
        m_f.transponder = -1;
    }
}

// Time-stamp mode: microseconds since 1970 on the timing system's clock. The
// whole minutes between that clock and the feed's (the last heartbeat's date-
// time) are taken as a time-zone or clock offset and removed.
void CrossingProcessor::readTimestamp(const QByteArray &field9)
{
    TSessionInfo &info = session();
    if (info.StartDateTime == 0.0)
        info.StartDateTime = now();
    const double t = double(parseTimeStampHex(field9)) / MicrosecondsPerDay + UnixEpochDay;
    const int64_t minutes = truncTo<int64_t>((t - info.TimeOfDay) * 1440.0);
    const int64_t unit = timeUnit();
    const int64_t units
        = truncTo<int64_t>((t - info.StartDateTime) * MillisecondsPerDay * double(unit));
    m_f.elapsed = checkedSub(units, checkedMul(minutes, checkedMul<int64_t>(60000, unit)));
}

void CrossingProcessor::findCar()
{
    // Looking first without adding keeps the settings folders out of the
    // common case of a car that is already in the field.
    m_carIndex = FindOrAddCompetitor(
        m_model, m_f.number, -1, false, m_f.transponder, -1, false, CarSettingsFolders {});
    if (m_carIndex < 0 && !m_f.number.trimmed().isEmpty()) {
        const CarSettingsFolders folders = m_hooks.carSettingsFolders
            ? m_hooks.carSettingsFolders()
            : CarSettingsFolders::current();
        m_carIndex = FindOrAddCompetitor(
            m_model, m_f.number, -1, true, m_f.transponder, -1, false, folders);
    }
    // A qualifying run can hold two records of one car; the one on its
    // attempt takes the crossing.
    if (m_carIndex < 0 || session().RunName != u"Corvo Qualifying"_s)
        return;
    const ArrayOfCompetitors &field = m_model.LiveCompetitors;
    std::vector<int32_t> indices(size_t(field.length()));
    const int32_t matches
        = FindCompetitorIndices(m_model, m_f.number, indices, -1, m_f.transponder, -1);
    if (matches < 2)
        return;
    const size_t listed = std::min(size_t(matches), indices.size());
    for (size_t i = 0; i < listed; ++i) {
        const int32_t index = indices[i];
        if (index >= 0 && index < field.length() && field[index].QStatus == u"Qualifying"_s)
            m_carIndex = index;
    }
}

// A line taken out of the list (the track editor's Delete) that a section of the track still
// starts or ends at is still the track's: the feed goes on crossing it, and its crossings and
// the sections' passages must not be lost. The rebuild files it again among the lines.
void CrossingProcessor::restoreSectionLine()
{
    const QString &name = m_f.timeLine;
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    const bool named = !name.isEmpty()
        && std::any_of(sections.begin(), sections.end(), [&name](const TSectionData &section) {
               return section.StartLine == name || section.EndLine == name;
           });
    if (!named)
        return;
    const TrackModelContext context = m_hooks.trackModelContext
        ? m_hooks.trackModelContext()
        : TrackModelContext {trackIniFileName(m_model.TrackMapFile), {}, {}, {}};
    KeepingLineTablesByName(m_model, [&] {
        // Added with its distance unknown, so that the rebuild measures it from its sections:
        // left for the rebuild to add, it would stand at 0, on the start/finish line, and take
        // the place of that line for the pit lines tied to the track there.
        FindOrAddTimeLine(m_model, name, true);
        BuildTrackModel(m_model, false, context);
    });
    m_lineIndex = FindOrAddTimeLine(m_model, name, false);
}

// A crossing the car holds already, of this line at this time: the session sent again from its
// start. It changes nothing, neither the car, the line, the stints nor a row.
bool CrossingProcessor::heldAlready()
{
    const TCompetitorInfo &c = car();
    // Only a crossing that is not newer than the car's latest can be one the car holds.
    if (m_f.elapsed > c.LastLineElapsed)
        return false;
    for (const TLapTimes &lap : c.LapList) {
        if (m_lineIndex < lap.Crossings.length()) {
            const TCrossingInfo &held = lap.Crossings[m_lineIndex];
            if (held.ElapsedTime == m_f.elapsed && held.TimeLine == m_f.timeLine)
                return true;
        }
    }
    return false;
}

// A road course reports no distance for its last line before the finish; a
// car crossing the finish straight after it tells where that line lies.
void CrossingProcessor::placeLastLineBeforeFinish()
{
    TTrackData &track = m_model.TrackData;
    const int32_t last = car().Telemetry.LastLineIndex;
    if (!track.LastTimelineRecord.isEmpty() || m_lineIndex >= last || line().LapDistance != 0.0
        || last >= track.TimeLines.length() || track.TimeLines[last].LapDistance != 0.0)
        return;
    track.TimeLines[last].LapDistance = track.TrackLength * MetresPerMile - 10.0;
    const TrackModelContext context = m_hooks.trackModelContext
        ? m_hooks.trackModelContext()
        : TrackModelContext {trackIniFileName(m_model.TrackMapFile), {}, {}, {}};
    // The rebuild reorders the timing lines; the crossings already filed follow their lines.
    KeepingLineTablesByName(m_model, [&] { BuildTrackModel(m_model, false, context); });
    m_lineIndex = FindOrAddTimeLine(m_model, m_f.timeLine, false);
    if (m_lineIndex < 0)
        throw FeedRecordError("timing line lost by the track rebuild");
    m_lineCount = RequireFeedTimingLineCount(m_model.TrackData.TimeLines.length());
}

void CrossingProcessor::deriveStartTime()
{
    TSessionInfo &info = session();
    const int32_t sectionIndex = car().Telemetry.CurrentSectionIndex;
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    if (info.StartTime > 0 || m_f.elapsed <= 0 || sectionIndex < 0
        || sectionIndex >= sections.length())
        return;
    const auto startFrom = [&](const QString &lineName) {
        const TCompetitorInfo &c = car();
        if (lineName != m_f.timeLine || c.CurrentLap < 0 || c.CurrentLap >= c.LapList.length())
            return false;
        const DynArray<TSectionTimes> &times = c.LapList[c.CurrentLap].SectionTimes;
        if (sectionIndex >= times.length())
            return false;
        const int64_t tod = times[sectionIndex].TOD;
        if (tod <= 0 || tod - m_f.elapsed <= 0)
            return false;
        info.StartTime = checkedNarrow<int32_t>(tod - m_f.elapsed);
        return true;
    };
    // startFrom changes only the session's start time, never the section list.
    const TSectionData &section = sections[sectionIndex];
    if (!startFrom(section.StartLine))
        startFrom(section.EndLine);
}

// A crossing older than the car's latest one (sent late) belongs to the lap
// in which it happened and to the flag period in force at its time.
void CrossingProcessor::lapOfCrossing()
{
    const TCompetitorInfo &c = car();
    m_lap = c.CurrentLap;
    const bool late = c.LastLineElapsed > m_f.elapsed && !m_f.transponderMinusOne
        && double(c.LastLineElapsed) <= sessionElapsedUnits();
    if (!late)
        return;
    const TLapTimesArray &laps = c.LapList;
    while (m_lap > 0 && m_lap < laps.length() && laps[m_lap - 1].ElapsedTime > m_f.elapsed)
        --m_lap;
    const ArrayOfFlagInfo &periods = m_model.FlagPeriods;
    if (periods.isEmpty())
        return;
    int64_t p = 0;
    while (p + 1 < periods.length() && periods[p + 1].StartElapsed < m_f.elapsed)
        ++p;
    m_f.trackStatus = periods[p].TrackStatus;
}

void CrossingProcessor::gapOnTrack()
{
    const int64_t lineLast = line().LastCrossingElapsed;
    if (m_f.elapsed < lineLast) {
        m_crossing.GapOnTrack = 0;
        m_crossing.PriorCar.clear();
        if (m_hooks.debugTrace) {
            trace(u"Negative GapOnTrack: #%1 LAP:%2 TL:%3 Previous Time:%4 Current Time:%5"_s.arg(
                m_f.number, QString::number(car().Laps), line().Name, QString::number(lineLast),
                QString::number(m_f.elapsed)));
        }
    } else {
        m_crossing.GapOnTrack = m_f.elapsed - lineLast;
        m_crossing.PriorCar = m_priorCar;
    }
    // Outside races a pit-lane line says nothing about the car ahead on track.
    if (session().RunType != u"R"_s && line().Pit)
        return;
    TCompetitorInfo &c = car();
    c.GapOnTrack = checkedNarrow<int32_t>(m_crossing.GapOnTrack);
    c.PriorCar = m_crossing.PriorCar;
}

void CrossingProcessor::sizeTables()
{
    RequireFeedLap(m_lap);
    TCompetitorInfo &c = car();
    RequireSessionLapRecords(m_model, c.LapList, m_lap);
    if (m_lap >= c.LapList.length())
        c.LapList.setLength(int64_t(m_lap) + 1);
    TLapTimes &lap = c.LapList[m_lap];
    if (m_lineIndex >= lap.Crossings.length())
        lap.Crossings.setLength(m_lineCount);
}

void CrossingProcessor::towLineMinimumGap()
{
    const QString &towLines = m_model.TowTimeLines;
    if (!towLines.isEmpty() && !ContainsCommaFramed(towLines, m_f.timeLine))
        return;
    TCompetitorInfo &c = car();
    if (c.MinGapOnStraights == 0 || m_crossing.GapOnTrack < c.MinGapOnStraights)
        c.MinGapOnStraights = checkedNarrow<int32_t>(m_crossing.GapOnTrack);
}

void CrossingProcessor::timingLineState()
{
    if (m_f.elapsed < line().LastCrossingElapsed)
        return; // an older crossing leaves the line's state alone
    TSessionInfo &info = session();
    line().LastCrossingElapsed = checkedNarrow<int32_t>(m_f.elapsed);
    line().LastCrossing = checkedAdd(int64_t(info.StartTime), m_f.elapsed);
    line().LastCrossingClock = now();
    if (!line().Active) {
        line().Active = true;
        // Lines not crossed since the car began its lap count as missed.
        const TCompetitorInfo &c = car();
        const int64_t lapBegan = checkedSub(
            checkedAdd(int64_t(info.StartTime) + int64_t(info.TODOffset), c.ElapsedTime),
            c.LapTime);
        MonitorTimelines(m_gear, checkedNarrow<int32_t>(lapBegan));
    }
    line().MissCount = 0;
}

void CrossingProcessor::startFinishLine()
{
    const TTrackData &track = m_model.TrackData;
    TCompetitorInfo &c = car();
    if (m_lineIndex != track.ControlLineIndex && m_lineIndex != track.PitControlLineIndex)
        return;
    // LapStartElapsed is 0 both before the car's first crossing of the line and after one at
    // elapsed time 0. Elapsed time 0 is a time: the first crossing of a car on no lap yet,
    // made there, begins its lap as a later one would.
    const bool firstAtZero = m_f.elapsed == 0 && c.CurrentLap == 0 && c.Laps == 0;
    if (c.LapStartElapsed > m_f.elapsed || (c.LapStartElapsed == m_f.elapsed && !firstAtZero))
        return;
    const TSessionInfo &info = session();
    const bool caution = m_f.trackStatus == u"C"_s;
    c.LapStartElapsed = m_f.elapsed;
    c.PriorCar = m_priorCar;
    if (!caution)
        c.TrackStatus = m_f.trackStatus;
    if (c.ElapsedTime < m_f.elapsed && (c.Laps > 0 || m_f.elapsed > track.MinLapTime)) {
        if (c.TrackStatus != u"K"_s)
            c.Laps = RequireFeedLap(int64_t(c.Laps) + 1);
        if (info.TrackStatus != u"U"_s && info.TrackStatus != u"R"_s) {
            c.ElapsedTime = m_f.elapsed;
            const int64_t redUnits = roundTo<int64_t>(double(timeUnit()) * info.RedTime * 1000.0);
            c.LastCrossingTOD
                = checkedAdd(checkedAdd(int64_t(info.StartTime), m_f.elapsed), redUnits);
        } else {
            c.ElapsedTime = -1;
            c.LastCrossingTOD = info.FeedTOD;
        }
        if (!caution)
            c.TrackStatus = m_f.trackStatus;
        if (!c.LapList.isEmpty())
            c.LapList[c.LapList.high()].TrackStatus = m_f.trackStatus;
    }
    // An oval qualifying run under yellow starts its first lap at the green.
    const bool waitingOvalQualifier = track.IsOval && info.RunType == u"Q"_s
        && info.TrackStatus == u"YELLOW"_s && c.CurrentLap < 1;
    if ((c.ElapsedTime == m_f.elapsed || c.ElapsedTime == -1) && info.TrackStatus != u"U"_s
        && !waitingOvalQualifier) {
        m_lap = RequireFeedLap(int64_t(m_lap) + 1);
        c.CurrentLap = RequireFeedLap(int64_t(c.CurrentLap) + 1);
    }
}

void CrossingProcessor::pitStatus()
{
    TCompetitorInfo &c = car();
    static const QStringList pitSideLines = {u"SS2"_s, u"T3"_s, u"T3T"_s, u"T4"_s, u"T4T"_s};
    if (c.Status == u"In Pit"_s && pitSideLines.contains(m_f.timeLine))
        m_f.crossingStatus = u"P"_s;
    if (!startsWithOneOf(m_f.trackStatus, u"GKRUY"))
        return;
    if (m_f.crossingStatus != u"P"_s) {
        c.Status = u"Active"_s;
        return;
    }
    c.Status = PitLaneCrossingStatus(m_model, m_lineIndex);
}

void CrossingProcessor::fillCrossing()
{
    const TSessionInfo &info = session();
    TCompetitorInfo &c = car();
    m_crossing.Number = m_f.number;
    m_crossing.ElapsedTime = m_f.elapsed;
    m_crossing.TOD = CrossingTimeOfDay(info, m_f.elapsed);
    m_crossing.TrackStatus = m_f.trackStatus;
    m_crossing.CrossingStatus = m_f.crossingStatus;
    m_crossing.Lap = m_lap;
    m_crossing.TimeLine = m_f.timeLine;
    m_crossing.Source = m_f.source;
    m_crossing.OT_Remain = c.PushToPassRemaining;
    m_crossing.CrossingDateTime = CrossingDateTime(info, m_f.elapsed);
    c.TimeIntoLap = checkedSub(c.LastLineElapsed, c.LapStartElapsed);
}

void CrossingProcessor::writeLogRow()
{
    if (!m_gear.session().DatabaseLogging || !m_hooks.rows)
        return;
    try {
        const LineCrossingLogRow row = LineCrossingLogRowOf(m_f.sessionCode, m_f.transponder, car(),
            m_crossing, CrossingLeaderLap(m_model, car(), m_f.elapsed, m_lap), now());
        m_hooks.rows->appendLineCrossingRow(row);
        // The car's standing in the row, which the crossing's own record does not keep: a
        // session sent whole carries it for its receiver's rows.
        m_model.RowStandings.Crossings.append(TCrossingRowStanding {row.Number, row.TimeLine,
            row.ElapsedTime, row.TimeToLine, row.QTimeToLine, row.OT_Event, row.LeaderLap});
    } catch (const std::exception &e) {
        // The row is lost; the crossing itself still counts.
        m_gear.logLine(u"*** LineCrossingLog row of car %1 not written: %2"_s.arg(
            m_f.number, QString::fromUtf8(e.what())));
    }
}

// A crossing that is not newer than the one that last moved the car, once the
// car is a few laps in, is a resend: it is traced, and its lap is worked out
// from the car's lap times for the crossing lists.
bool CrossingProcessor::repeatedCrossing()
{
    const TCompetitorInfo &c = car();
    if (session().StartTime < 0 || m_f.elapsed > c.Telemetry.LastLineTime || m_lap < 3)
        return false;
    trace(u"repeat $L:"_s + decodeWindows1252(m_record));
    const TLapTimesArray &laps = c.LapList;
    int32_t lap = c.CurrentLap;
    while (lap >= 1 && lap < laps.length()
        && !(laps[lap].ElapsedTime != 0 && m_f.elapsed >= laps[lap].ElapsedTime))
        --lap;
    m_lap = checkedAdd(lap, 1);
    return true;
}

void CrossingProcessor::currentSection()
{
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    const bool pitLine = line().Pit;
    TTelemetryData &telemetry = car().Telemetry;
    for (int64_t k = 0; k < sections.length(); ++k) {
        const TSectionData &s = sections[k];
        if (s.StartLine == m_f.timeLine && s.Enabled && s.Length != 0.0
            && (pitLine || !s.EndLine.contains(u'P'))) {
            telemetry.CurrentSectionIndex = int32_t(k);
            return;
        }
    }
    const int32_t current = telemetry.CurrentSectionIndex;
    if (current < 0)
        return;
    // No section starts here: move on to the next enabled section that starts
    // where the current one does.
    const QString startLine = current < sections.length() ? sections[current].StartLine : QString();
    int64_t k = int64_t(current) + 1;
    while (k < sections.length() && !(sections[k].StartLine == startLine && sections[k].Enabled))
        ++k;
    telemetry.CurrentSectionIndex = k < sections.length() ? int32_t(k) : 0;
}

void CrossingProcessor::positionCar()
{
    if (line().LapDistance <= -1.0)
        return; // a line of unknown place does not move the car
    const TSessionInfo &info = session();
    const TTrackData &track = m_model.TrackData;
    {
        TCompetitorInfo &c = car();
        c.Telemetry.LastLineTime = checkedNarrow<int32_t>(m_f.elapsed);
        c.Telemetry.Double332 = now();
        c.Telemetry.LastLineName = m_f.timeLine;
        c.Telemetry.LastLineIndex = m_lineIndex;
        if (m_f.timeLine == m_model.PitInCommitLine) {
            c.Int4472 = checkedNarrow<int32_t>(m_f.elapsed);
            c.String4464 = m_f.trackStatus;
            if (info.PitLaneStatus != 0)
                c.String4464 += QChar(char16_t(info.PitLaneStatus));
            if (m_f.trackStatus == u"Y"_s)
                m_gear.RecordMessage = u"Car "_s + m_f.number + u" Crossed PIC under Caution."_s;
        }
        // With a pit start/finish line of its own the stop is counted there.
        if (m_f.timeLine == m_model.PitInLine && startsWithOneOf(m_f.trackStatus, u"GKRY")
            && track.PitControlLine == track.ControlLine)
            c.PitStops = checkedAdd<int64_t>(c.PitStops, 1);
        const TTimeLine &crossed = line();
        c.Telemetry.TrackLineIndex = crossed.TrackLine != crossed.Name
            ? FindOrAddTimeLine(m_model, crossed.TrackLine, false)
            : m_lineIndex;
        c.Telemetry.String384 = m_f.trackStatus;

        RequireFeedLap(m_lap);
        RequireSessionLapRecords(m_model, c.LapList, m_lap);
        if (m_lap >= c.LapList.length())
            c.LapList.setLength(int64_t(m_lap) + 1);
        TLapTimes &lap = c.LapList[m_lap];
        if (lap.Crossings.length() <= m_lineIndex)
            lap.Crossings.setLength(m_lineCount);
        lap.Crossings[m_lineIndex] = m_crossing;
    }
    if (m_hooks.FormatGapOnTrack)
        m_hooks.FormatGapOnTrack(m_model, car());
    else
        FormatGapOnTrack(m_model, car());
    car().Telemetry.Double324 = line().LapDistance;
    currentSection();
    if (m_hooks.UpdateRunningOrder)
        m_hooks.UpdateRunningOrder(m_model, false);
    else
        UpdateRunningOrder(m_model, false, ViewSource::Live);
    {
        TCompetitorInfo &c = car();
        // The stored crossing keeps what the running order has just given the
        // car (the record's RunningPosition).
        if (m_lap < c.LapList.length() && m_lineIndex < c.LapList[m_lap].Crossings.length())
            c.LapList[m_lap].Crossings[m_lineIndex].LeaderLap = c.RunningPosition;
    }
    UpdateSectionsFromCrossings(m_model, car(), false, m_hooks.sections);
}

void CrossingProcessor::rankAtLine()
{
    if (m_hooks.UpdateTimeLineRank) {
        m_hooks.UpdateTimeLineRank(m_model, car());
        return;
    }
    const QSqlDatabase db
        = m_hooks.sessionConnection ? m_hooks.sessionConnection() : QSqlDatabase();
    UpdateTimeLineRank(m_model, car(), db);
}

void CrossingProcessor::insertIntoLineList()
{
    InsertLineCrossing(m_model, m_carIndex, m_lineIndex, m_lineCount, m_crossing, m_lap,
        checkedAdd(m_f.elapsed, int64_t(session().StartTime)));
}

void CrossingProcessor::refreshTeamCar()
{
    if (!m_hooks.teamCars)
        return;
    const QString teamCars = m_hooks.teamCars();
    if (teamCars.isEmpty())
        return;
    const QString first = FirstTeamCar(teamCars);
    if (first == car().Number)
        m_model.TeamCarInfo = car();
}

int32_t CrossingProcessor::process()
{
    readFields();
    m_lineIndex = FindOrAddTimeLine(m_model, m_f.timeLine, false);
    if (m_lineIndex < 0)
        restoreSectionLine();
    findCar();
    if (m_carIndex < 0 || m_lineIndex < 0)
        return -1;
    if (heldAlready())
        return m_carIndex;
    m_lineCount = RequireFeedTimingLineCount(m_model.TrackData.TimeLines.length());

    m_priorCar = line().LastCar;
    line().LastCar = m_f.number;
    placeLastLineBeforeFinish();
    deriveStartTime();
    if (TTelemetryData &telemetry = car().Telemetry; telemetry.Speed == 0.0 || telemetry.RPM == 0.0)
        telemetry.Byte0 = 0;
    lapOfCrossing();
    gapOnTrack();
    sizeTables();
    towLineMinimumGap();
    timingLineState();
    {
        TCompetitorInfo &c = car();
        if (c.LastLineElapsed < m_f.elapsed || double(c.LastLineElapsed) > sessionElapsedUnits())
            c.LastLineElapsed = m_f.elapsed;
    }
    startFinishLine();
    pitStatus();
    fillCrossing();
    writeLogRow();
    if (!repeatedCrossing())
        positionCar();
    rankAtLine();
    insertIntoLineList();
    refreshTeamCar();
    return m_carIndex;
}

} // namespace

int32_t ProcessLineCrossing(
    TTimeGear &gear, const QByteArray &record, const LineCrossingHooks &hooks)
{
    return CrossingProcessor(gear, record, hooks).process();
}

QString PitLaneCrossingStatus(const SessionModel &model, int32_t lineIndex)
{
    // The pit lane runs from its first line up to (not including) its last;
    // it may wrap past the start/finish line.
    const int32_t start = model.PitInLineIndex;
    const int32_t end = model.PitOutLineIndex;
    const int32_t i = lineIndex;
    const bool inPitLane = (end > start && start <= i && i < end)
        || (end < start && (i < end || i >= start)) || end == start || model.TrackData.IsOval;
    return inPitLane ? u"In Pit"_s : u"Active"_s;
}

void registerLineCrossing(TTimeGear &gear, LineCrossingHooks hooks)
{
    gear.setHandler('L', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        return ProcessLineCrossing(gear, record, hooks);
    });
}

} // namespace vantrel
