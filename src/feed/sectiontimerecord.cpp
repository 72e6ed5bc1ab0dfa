#include "feed/sectiontimerecord.h"

#include "common/textutils.h"
#include "feed/feedfieldcursor.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/feedrecordrules.h"
#include "feed/feedtext.h"
#include "feed/timegear.h"
#include "model/lapdeltas.h"
#include "model/sectionaverages.h"
#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "model/sessionlaprecords.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <array>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int FieldCount = 10;

// A hexadecimal field whose failure the record tolerates.
std::optional<int32_t> tolerantHex(const QByteArray &field)
{
    try {
        return ParseFeedHex(field);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

QString carStatusLetter(const QString &status)
{
    if (status == u"Active"_s)
        return u"T"_s;
    if (status == u"In Pit"_s)
        return u"P"_s;
    return u"U"_s;
}

// One $S record on its way through the model. The field is not resized once
// the car was found, so the car reference stays valid to the end.
class SectionTimeRecord
{
public:
    SectionTimeRecord(TTimeGear &gear, const SectionTimeHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_info(m_model.LiveSessionInfo)
        , m_hooks(hooks)
    { }

    void run(const QByteArray &record);

private:
    QString text(int n) const { return decodeWindows1252(m_f[size_t(n)]); }
    // The section's name (field 7), which most steps of the record read.
    const QString &sectionName()
    {
        if (!m_sectionName)
            m_sectionName = text(7);
        return *m_sectionName;
    }
    double dateOfClock(int64_t tod) const
    {
        return m_info.StartDate + double(tod) / 86400000.0 / double(sessionTimeUnit(m_model));
    }

    int32_t findCar(int32_t transponder);
    bool passageHeldAlready(const TCompetitorInfo &car, int32_t section);
    void fileSection(TCompetitorInfo &car, int32_t section);
    void calibrateStart(const TCompetitorInfo &car, const TSectionData &section);
    void updatePaceRatio(TCompetitorInfo &car, int32_t section, const TSectionTimes &entry);
    bool writeRow(const TCompetitorInfo &car, int32_t transponder);

    TTimeGear &m_gear;
    SessionModel &m_model;
    TSessionInfo &m_info;
    const SectionTimeHooks &m_hooks;
    // m_f[n] is field n (m_f[0] unused), borrowing the record's bytes: the record outlives this.
    std::array<QByteArray, FieldCount + 1> m_f;
    std::optional<QString> m_sectionName;
    int32_t m_lap = 0;
    int64_t m_tod = 0;
    int32_t m_sectionTime = 0;
};

int32_t SectionTimeRecord::findCar(int32_t transponder)
{
    const CarSettingsFolders folders
        = m_hooks.carSettingsFolders ? m_hooks.carSettingsFolders() : CarSettingsFolders::current();
    // Servers of version 1.3 send no entry records: their section times bring the cars.
    if (m_gear.VersionText == "1.3")
        return FindOrAddCompetitor(m_model, text(5), -1, true, transponder, -1, false, folders);
    return FindOrAddCompetitor(m_model, text(5), -1, false, -1, -1, false, folders);
}

void SectionTimeRecord::run(const QByteArray &record)
{
    // A section time comes for nearly every section a car passes: its fields are views of the
    // record, not copies.
    FeedFieldCursor fields(record);
    for (int n = 1; n <= 9; ++n)
        m_f[size_t(n)] = fields.nextBorrowed();
    if (m_f[2] == "R" || m_f[9] == "0" || m_f[9].isEmpty())
        return;
    m_f[10] = fields.nextBorrowed();
    const int32_t transponder = tolerantHex(TrimFeedBlanks(m_f[6])).value_or(-1);

    const int32_t index = findCar(transponder);
    if (index < 0)
        return;
    TCompetitorInfo &car = m_model.LiveCompetitors[index];

    if (car.ElapsedTime < 0 && m_info.RunType.toUpper() == u"R"_s) {
        if (!m_f[8].isEmpty()) {
            if (const std::optional<int32_t> tod = tolerantHex(m_f[8]))
                car.LastCrossingTOD = *tod;
        }
        m_gear.FeedStatusText = u"not crossed S/F yet"_s;
    }

    int64_t lap = int64_t(tolerantHex(m_f[10]).value_or(car.Laps)) + 1;
    if (m_info.ElapsedSeconds <= 0)
        --lap; // before the start the feed counts the lap in progress
    m_lap = RequireFeedLap(lap);
    RequireSessionLapRecords(m_model, car.LapList, m_lap);

    // A section the track editor renamed is the one the feed still sends under its old name:
    // filed and stored under the name it has now, as the crossings file it.
    QString renamed;
    const int32_t section = FindKeptSectionIndex(m_model, sectionName(), &renamed);
    if (!renamed.isEmpty())
        m_sectionName = renamed;
    const bool known = section >= 0 && section < m_model.TrackData.SectionList.length();
    const bool pitLane
        = sectionName() == m_model.PitLaneSection && startsWithOneOf(m_info.TrackStatus, u"GRY");
    if (known && passageHeldAlready(car, section))
        return;
    if (known) {
        fileSection(car, section);
    } else if (!pitLane) {
        // Only the row needs the times here, and a row that cannot be made is skipped.
        const std::optional<int32_t> tod = tolerantHex(m_f[8]);
        const std::optional<int32_t> time = tolerantHex(m_f[9]);
        if (!tod || !time) {
            UpdateLapDeltas(m_model, car);
            return;
        }
        m_tod = *tod;
        m_sectionTime = *time;
    } else {
        m_tod = ParseFeedHex(m_f[8]);
        m_sectionTime = ParseFeedHex(m_f[9]);
    }

    if (pitLane
        && !RecordPitLanePass(
            m_model, car, known ? section : -1, m_lap, sectionName(), m_tod, m_sectionTime))
        return;

    if (m_gear.session().DatabaseLogging && !writeRow(car, transponder))
        return;
    UpdateLapDeltas(m_model, car);
}

// A section time the car's lap holds already, as a section time filed it: the session sent
// again from its start. The car, its row and the bests stay as they are.
bool SectionTimeRecord::passageHeldAlready(const TCompetitorInfo &car, int32_t section)
{
    if (m_lap >= car.LapList.length() || section >= car.LapList[m_lap].SectionTimes.length())
        return false;
    const TSectionTimes &held = car.LapList[m_lap].SectionTimes[section];
    const std::optional<int32_t> tod = tolerantHex(m_f[8]);
    return tod && held.TOD == *tod && held.EndTOD == *tod && held.Section == sectionName()
        && held.SectionTime == tolerantHex(m_f[9]);
}

void SectionTimeRecord::fileSection(TCompetitorInfo &car, int32_t section)
{
    const TSectionData trackSection = m_model.TrackData.SectionList[section];
    const int64_t sectionCount = m_model.TrackData.SectionList.length();
    if (m_lap > car.LapList.high()) {
        car.LapList.setLength(int64_t(m_lap) + 1);
        car.LapList[m_lap].SectionTimes.setLength(sectionCount);
    }
    if (section >= car.LapList[m_lap].SectionTimes.length())
        car.LapList[m_lap].SectionTimes.setLength(sectionCount);
    TSectionTimes &s = car.LapList[m_lap].SectionTimes[section];

    s.Section = sectionName();
    m_tod = ParseFeedHex(m_f[8]);
    if (s.ElapsedTime == 0 && m_info.StartTime > 0)
        s.ElapsedTime = checkedNarrow<int32_t>(m_tod - m_info.StartTime - m_info.TODOffset);
    s.TOD = m_tod;
    if (m_info.TrackStatus == u"U"_s)
        car.LastCrossingTOD = m_tod;
    m_sectionTime = ParseFeedHex(m_f[9]);
    s.SectionTime = m_sectionTime;
    s.PushToPassRemaining = car.PushToPassRemaining;

    calibrateStart(car, trackSection);

    s.Section = sectionName();
    s.Lap = m_lap;
    s.Status = carStatusLetter(car.Status);
    s.TrackStatus = m_info.TrackStatus;
    SetSectionClock(s, m_tod);
    s.GapOnTrack = car.GapOnTrack;
    s.PriorCar = car.PriorCar;
    s.StartDateTime = dateOfClock(s.StartTOD);
    s.EndDateTime = dateOfClock(s.EndTOD);

    if (car.MinimumGap <= 0 || s.GapOnTrack < car.MinimumGap) {
        car.MinimumGap = s.GapOnTrack;
        car.SectionPriorCar = s.PriorCar;
    }

    growSections(m_model.SessionBestSections, sectionCount);
    growSections(car.OptimalLap, sectionCount);
    // One section's bests are kept quietly; the split windows follow the
    // crossings' and the all-sections recomputations.
    const bool newSplit = m_model.NewSplitFlag;
    UpdateBestSectionTimes(m_model, car, section);
    m_model.NewSplitFlag = newSplit;

    int32_t rollingStartLap = car.Laps + 1;
    if (trackSection.EndLine == m_model.TrackData.ControlLine) {
        rollingStartLap = car.Laps;
        if (const std::optional<int32_t> tod = tolerantHex(m_f[8]))
            car.LastCrossingTOD = *tod;
    }
    updatePaceRatio(car, section, car.LapList[m_lap].SectionTimes[section]);

    UpdateSectionRecordAverages(m_model, car, section, rollingStartLap, sectionName());
}

void SectionTimeRecord::calibrateStart(const TCompetitorInfo &car, const TSectionData &section)
{
    const bool running = !m_info.TrackStatus.isEmpty() && m_info.TrackStatus != u"U"_s;
    const QString &lastLine = car.Telemetry.LastLineName;
    const bool atControlLine
        = section.EndLine == lastLine && lastLine == m_model.TrackData.ControlLine;
    if (!running || !atControlLine)
        return;
    const int64_t start = m_tod - car.ElapsedTime;
    if (m_info.StartTime <= 0) {
        m_info.StartTime = checkedNarrow<int32_t>(start);
        m_info.StartDateTime = dateOfClock(m_info.StartTime);
    } else if (m_info.RedTime > 0 && int64_t(m_info.StartTime) + m_info.TODOffset != start) {
        // A red flag stopped the clock: the time of day runs ahead of the elapsed time.
        m_info.TODOffset = checkedNarrow<int32_t>(start - m_info.StartTime);
    }
}

void SectionTimeRecord::updatePaceRatio(
    TCompetitorInfo &car, int32_t section, const TSectionTimes &entry)
{
    double ratio = 1.0;
    const TSectionTimes *best = sectionEntry(car.BestLap, section);
    if (best && best->SectionTime >= 1 && car.Laps >= 0 && car.Laps < car.LapList.length()) {
        const TSectionTimes *now = sectionEntry(car.LapList[car.Laps], section);
        if (now && now->SectionTime > 0 && car.Telemetry.LastLineTime <= entry.ElapsedTime)
            ratio = double(best->SectionTime) / double(now->SectionTime);
    }
    car.Telemetry.Double348 = ratio;
}

bool SectionTimeRecord::writeRow(const TCompetitorInfo &car, int32_t transponder)
{
    if (!m_hooks.putSectionLogRow)
        return false;
    SectionLogRow row = SectionTimeLogRow(m_info, car, sectionName(), m_sectionTime, m_lap);
    row.SessionCode = text(4);
    row.Number = text(5);
    row.TransponderID = transponder;
    const int64_t elapsed = m_tod - m_info.StartTime - m_info.TODOffset;
    row.TOD = m_tod;
    try {
        row.ElapsedTime = elapsed < 0 ? 0 : checkedNarrow<int32_t>(elapsed);
        return m_hooks.putSectionLogRow(row);
    } catch (const std::exception &) {
        return true; // a lost row does not stop the lap deltas
    }
}

} // namespace

SectionLogRow SectionTimeLogRow(const TSessionInfo &session, const TCompetitorInfo &car,
    const QString &section, int32_t sectionTime, int32_t lap)
{
    SectionLogRow row;
    row.SessionCode = session.SessionCode;
    row.Number = car.Number;
    row.Driver = car.Driver;
    row.TransponderID = car.TransponderID;
    row.Section = section;
    row.SectionTime = sectionTime;
    row.Lap = lap;
    row.Status = car.Status;
    row.LapStatus = car.LapStatus;
    row.TrackStatus = session.TrackStatus;
    row.GapOnTrack = car.GapOnTrack;
    row.PriorCar = car.PriorCar;
    row.TireType = car.Tire;
    row.OT_Status = car.OTStatus;
    return row;
}

void ProcessSectionTime(TTimeGear &gear, const QByteArray &record, const SectionTimeHooks &hooks)
{
    SectionTimeRecord(gear, hooks).run(record);
}

void registerSectionTime(TTimeGear &gear, SectionTimeHooks hooks)
{
    gear.setHandler('S', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        ProcessSectionTime(gear, record, hooks);
        return TTimeGear::ResultNone;
    });
}

} // namespace vantrel
