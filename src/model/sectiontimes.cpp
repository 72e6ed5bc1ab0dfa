#include "model/sectiontimes.h"

#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One crossing as the section records hold it: its 32-bit values checked once,
// before anything changes.
struct CrossingPass
{
    SessionModel &model;
    TCompetitorInfo &car;
    const TCrossingInfo &crossing;
    const SectionCrossingHooks &hooks;
    int32_t lap0; // the lap the crossing belongs to
    int32_t tod;
    int32_t elapsed;
    int32_t gap;
};

// End minus start of two times of day; across midnight one day is added.
int32_t sectionTime(const SessionModel &model, int64_t startTod, int64_t endTod)
{
    int64_t time = endTod - startTod;
    if (time < 0)
        time += oneDayInTimeUnits(model);
    return checkedNarrow<int32_t>(time);
}

bool isRunning(const QString &status)
{
    return status == u"T"_s || status == u"Active"_s;
}

SectionLogRow carRow(
    const CrossingPass &pass, const TSectionData &section, const TSectionTimes &entry)
{
    SectionLogRow row;
    row.SessionCode = pass.model.LiveSessionInfo.SessionCode;
    row.Number = pass.car.Number;
    row.Driver = pass.car.Driver;
    row.TransponderID = pass.car.TransponderID;
    row.Section = section.Name;
    row.SectionTime = entry.SectionTime;
    row.Status = entry.Status;
    row.LapStatus = pass.car.LapStatus;
    row.TireType = pass.car.Tire;
    row.OT_Status = pass.car.OTStatus;
    return row;
}

// Row A: the start line completed a section whose end was seen first. Nothing
// of this row is worth stopping the crossing for.
void appendStartLineRow(
    const CrossingPass &pass, const TSectionData &section, const TSectionTimes &entry)
{
    if (!pass.model.DatabaseLogging || !pass.hooks.appendSectionLogRow)
        return;
    try {
        const TSessionInfo &session = pass.model.LiveSessionInfo;
        SectionLogRow row = carRow(pass, section, entry);
        if (session.StartDateTime > 0) {
            row.ElapsedTime
                = truncTo<int32_t>((pass.crossing.CrossingDateTime - session.StartDateTime)
                    * 86400000.0 * double(sessionTimeUnit(pass.model)));
        }
        const double sampleTime = pass.car.Telemetry.Double21;
        if (sampleTime < 2147483647.0)
            row.TOD = roundTo<int64_t>(sampleTime);
        row.Lap = pass.lap0;
        row.TrackStatus = session.TrackStatus;
        row.GapOnTrack = pass.car.GapOnTrack;
        row.PriorCar = pass.car.PriorCar;
        pass.hooks.appendSectionLogRow(row);
    } catch (const std::exception &) { }
}

// Row B: the end line completed a section. A failure shows the car number in
// the decoder's status text and abandons the row.
void appendEndLineRow(
    const CrossingPass &pass, const TSectionData &section, const TSectionTimes &entry, int32_t lap)
{
    if (!pass.model.DatabaseLogging || !pass.hooks.appendSectionLogRow)
        return;
    try {
        SectionLogRow row = carRow(pass, section, entry);
        int64_t elapsed = pass.crossing.TOD - pass.model.LiveSessionInfo.StartTime;
        if (elapsed < 0)
            elapsed += oneDayInTimeUnits(pass.model);
        row.ElapsedTime = checkedNarrow<int32_t>(elapsed);
        row.TOD = pass.crossing.TOD;
        row.Lap = lap;
        row.TrackStatus = pass.crossing.TrackStatus;
        row.GapOnTrack = pass.crossing.GapOnTrack;
        row.PriorCar = pass.crossing.PriorCar;
        pass.hooks.appendSectionLogRow(row);
    } catch (const std::exception &) {
        if (pass.hooks.setFeedStatusText)
            pass.hooks.setFeedStatusText(pass.car.Number);
    }
}

// Makes entry i of lap n the car's best of the section when it qualifies;
// lap n - 1's status stands for the lap's under IgnoreInLapSectionTimes.
void applyBestSection(const CrossingPass &pass, int64_t i, int64_t n)
{
    SessionModel &model = pass.model;
    TCompetitorInfo &car = pass.car;
    if (n < 1)
        return;
    if (model.IgnoreInLapSectionTimes) {
        const int64_t statusLap = n - 1;
        if (statusLap >= car.LapList.length() || car.LapList[statusLap].LapStatus != u"T"_s)
            return;
    }
    const TSectionTimes e = car.LapList[n].SectionTimes[i];
    if (e.SectionTime < 1 || !startsWithOneOf(e.TrackStatus, u"GKWY"))
        return;
    TSectionTimes &best = car.OptimalLap.SectionTimes[i];
    if (!(best.SectionTime == 0 || best.SectionTime > e.SectionTime))
        return;
    model.NewSplitFlag = true;
    best.Section = car.Number;
    best.ElapsedTime = e.ElapsedTime;
    best.TOD = e.TOD;
    best.SectionTime = e.SectionTime;
    best.Lap = e.Lap;
    best.Status = e.Status;
    best.TrackStatus = e.TrackStatus;
    car.OptimalLap.LapTime = IdealLapTime(model, car.OptimalLap);
}

// The car's pit-lane passage of lap, opened (or taken again) where the car entered the lane.
void openPitLanePassage(TCompetitorInfo &car, int32_t lap, const QString &section,
    const TCrossingInfo &crossing, int32_t tod, int32_t gap)
{
    DynArray<TSectionTimes> &passages = car.PitLanePassages;
    int64_t p = 0;
    while (p < passages.length() && passages[p].Lap != lap)
        ++p;
    if (p == passages.length())
        passages.append(TSectionTimes {});
    TSectionTimes &passage = passages[p];
    passage.Lap = lap;
    passage.Section = section;
    passage.StartTOD = tod;
    passage.StartDateTime = crossing.CrossingDateTime;
    passage.TrackStatus = crossing.TrackStatus;
    passage.GapOnTrack = gap;
    passage.PriorCar = crossing.PriorCar;
}

// Whether a crossing of the pit-lane section's start line opens a passage: once the session runs,
// under green, red or yellow.
bool opensPitLanePassage(const SessionModel &model, const TCrossingInfo &crossing)
{
    return model.LiveSessionInfo.ElapsedSeconds > 0
        && startsWithOneOf(crossing.TrackStatus, u"GRY");
}

void applyStartLine(const CrossingPass &pass, int64_t i, const TSectionData &section)
{
    const SessionModel &model = pass.model;
    TSectionTimes &e = pass.car.LapList[pass.lap0].SectionTimes[i];
    if (e.StartTOD > 0)
        return; // a second start of the same section on the same lap
    e.Lap = pass.lap0;
    e.Section = section.Name;
    e.StartTOD = pass.tod;
    e.PushToPassRemaining = pass.crossing.OT_Remain;
    e.PushToPassStart = 0;
    e.Rank = pass.crossing.LeaderLap;
    if (e.TOD == 0)
        e.TOD = pass.crossing.TOD;

    if (section.Name == model.PitLaneSection && opensPitLanePassage(model, pass.crossing))
        openPitLanePassage(pass.car, pass.lap0, section.Name, pass.crossing, pass.tod, pass.gap);

    if (pass.crossing.TOD >= e.EndTOD)
        return;
    // The end line was crossed first: the crossings came out of order.
    e.SectionTime = sectionTime(model, e.StartTOD, e.EndTOD);
    appendStartLineRow(pass, section, e);
    applyBestSection(pass, i, pass.lap0);
    UpdateSessionBestSection(pass.model, pass.car, int32_t(i));
}

// Completes the car's pit-lane passage at the pit-lane section's end line and
// keeps the fuel estimate and the last pit lap.
void closePitLanePassage(
    const CrossingPass &pass, const TSectionData &section, const TSectionTimes &e, int64_t lap)
{
    SessionModel &model = pass.model;
    TCompetitorInfo &car = pass.car;
    DynArray<TSectionTimes> &passages = car.PitLanePassages;
    if (passages.isEmpty()
        || (passages[passages.high()].SectionTime >= 1
            && passages[passages.high()].ElapsedTime < pass.crossing.ElapsedTime))
        passages.append(TSectionTimes {});
    int64_t p = passages.high();
    while (p >= 0 && passages[p].Lap > lap)
        --p;
    if (p >= 0) {
        TSectionTimes &passage = passages[p];
        passage.Section = section.Name;
        passage.ElapsedTime = pass.elapsed;
        passage.TOD = pass.crossing.TOD;
        passage.EndTOD = pass.tod;
        passage.EndDateTime = pass.crossing.CrossingDateTime;
        passage.GapOnTrack = pass.gap;
        passage.PriorCar = pass.crossing.PriorCar;
        if (e.StartTOD < passage.EndTOD) {
            passage.SectionTime = checkedNarrow<int32_t>(int64_t(passage.EndTOD) - e.StartTOD);
        } else if (passage.EndDateTime > passage.StartDateTime) {
            // Start and end on either side of midnight: the date-times tell.
            const double unit = double(sessionTimeUnit(model));
            const double time
                = std::trunc((passage.EndDateTime - passage.StartDateTime) * 86400000.0 * unit);
            const double limit = model.LiveSessionInfo.ElapsedSeconds * 1000.0 * unit;
            passage.SectionTime = time > limit || time > 2147483647.0 ? 0 : int32_t(time);
        }
        if (passage.Lap == 0)
            passage.Lap = int32_t(lap);
        passage.Status = pass.crossing.CrossingStatus;
        if (passage.TrackStatus.isEmpty())
            passage.TrackStatus = pass.crossing.TrackStatus;
    }

    // A stop long enough to refuel restarts the lap's fuel estimate.
    TLapTimes &pitLap = car.LapList[lap];
    if (car.Laps < car.LapList.length() && e.TrackStatus != u"R"_s
        && e.SectionTime > model.MinimumPitStopTime && pitLap.FuelUsed > 0)
        pitLap.FuelUsed = 0;
    if (lap > car.LastPitLap)
        car.LastPitLap = lap;
}

// The rolling averages of the section from the car's crossing times: green
// ones for the car and the green reference, yellow ones for the yellow
// reference.
void updateCrossingAverages(const CrossingPass &pass, int64_t i, const TSectionData &section)
{
    SessionModel &model = pass.model;
    TCompetitorInfo &car = pass.car;
    const DynArray<TLapTimes> &laps = car.LapList;
    const int64_t lastLap
        = section.EndLine == model.TrackData.ControlLine ? int64_t(car.Laps) + 1 : car.Laps;
    const TSectionTimes *latest
        = lastLap >= 0 && lastLap < laps.length() ? sectionEntry(laps[lastLap], i) : nullptr;
    const bool green = latest && latest->TrackStatus == u"G"_s;
    const QString wantedStatus = green ? u"G"_s : u"Y"_s;

    if (!green) {
        const TSectionTimes *yellow = sectionEntry(model.YellowRollingLap, i);
        if (yellow && yellow->SectionTime != 0 && car.Rank != 1)
            return;
    }
    const TSectionTimes *rolling = sectionEntry(car.RollingLap, i);
    const int64_t rollingTime = rolling ? rolling->SectionTime : 0;
    const int32_t wanted = green ? model.LapsToAverage : model.YellowLapsToAverage;
    int64_t sum = 0;
    int32_t count = 0;
    for (int64_t m = std::min(lastLap, laps.high()); m > 0 && count < wanted; --m) {
        const TSectionTimes *e = sectionEntry(laps[m], i);
        if (!e || e->SectionTime < 1 || !isRunning(e->Status) || e->TrackStatus != wantedStatus)
            continue;
        if (green && rollingTime != 0 && !(1.5 * double(rollingTime) > double(e->SectionTime)))
            continue;
        sum += e->SectionTime;
        ++count;
    }
    if (count == 0)
        return;
    const auto average = int32_t(sum / count);

    TLapTimes &reference = green ? model.GreenRollingLap : model.YellowRollingLap;
    if (reference.SectionTimes.length() < i + 1) {
        reference.SectionTimes.setLength(i + 1);
        reference.SectionTimes[i].Section = section.Name;
    }
    reference.SectionTimes[i].SectionTime = average;
    if (green) {
        growSections(car.RollingLap, i + 1);
        car.RollingLap.SectionTimes[i].SectionTime = average;
        car.RollingLap.SectionTimes[i].Lap = car.Laps + 1;
        car.RollingLap.Lap = car.Laps + 1;
    }
}

void applyEndLine(const CrossingPass &pass, int64_t i, const TSectionData &section)
{
    SessionModel &model = pass.model;
    TCompetitorInfo &car = pass.car;
    // The passage belongs to the nearest lap, from the crossing's back, that
    // saw the start. When none did, a crossing on lap 0 or 1 closes the
    // passage before the first line (lap 0); from lap 2 on the start was
    // missed and the passage stays on the crossing's own lap. Either way it
    // gets no time.
    int64_t lap = pass.lap0;
    // The feed's lap record can set the lap count back behind one the program counted at a
    // control line moved away from the feed's: a passage begun on the lap after the crossing's,
    // before the crossing and not yet ended, is the one it ends.
    const TSectionTimes *here
        = lap >= 0 && lap < car.LapList.length() ? sectionEntry(car.LapList[lap], i) : nullptr;
    const TSectionTimes *next = lap >= 0 && lap + 1 < car.LapList.length()
        ? sectionEntry(car.LapList[lap + 1], i)
        : nullptr;
    if ((!here || here->StartTOD == 0) && next && next->StartTOD != 0 && next->EndTOD == 0
        && next->StartTOD <= pass.tod)
        ++lap;
    while (lap >= 1 && lap < car.LapList.length()) {
        const TSectionTimes *seen = sectionEntry(car.LapList[lap], i);
        if (seen && seen->StartTOD != 0)
            break;
        --lap;
    }
    if (lap == 0 && pass.lap0 >= 2) {
        const TSectionTimes *seen = sectionEntry(car.LapList[0], i);
        if (!seen || seen->StartTOD == 0)
            lap = pass.lap0;
    }
    if (car.LapList.length() < lap + 1)
        car.LapList.setLength(lap + 1);
    growSections(car.LapList[lap], i + 1);
    TSectionTimes &e = car.LapList[lap].SectionTimes[i];

    if (e.EndTOD != 0) {
        // A second end crossing only fills a missing elapsed time.
        if (e.ElapsedTime == 0 && pass.crossing.ElapsedTime >= 1)
            e.ElapsedTime = pass.elapsed;
        return;
    }
    e.Section = section.Name;
    e.Lap = int32_t(lap);
    e.EndTOD = pass.tod;
    if (pass.crossing.ElapsedTime >= 1)
        e.ElapsedTime = pass.elapsed;
    if (e.TOD == 0)
        e.TOD = pass.crossing.TOD;
    e.GapOnTrack = pass.gap;
    e.TrackStatus = pass.crossing.TrackStatus;
    e.Status = pass.crossing.CrossingStatus;
    if (e.PushToPassRemaining > 0 && pass.crossing.OT_Remain < e.PushToPassRemaining)
        e.PushToPassStart = e.PushToPassRemaining - pass.crossing.OT_Remain;
    e.PushToPassRemaining = pass.crossing.OT_Remain;
    e.Rank = pass.crossing.LeaderLap;

    if (e.StartTOD <= 0) {
        // The start was never seen: no time (its end's time of day is none), but the averages
        // still look.
        e.SectionTime = 0;
    } else {
        e.SectionTime = sectionTime(model, e.StartTOD, e.EndTOD);
        if (section.Name == model.PitLaneSection && model.LiveSessionInfo.ElapsedSeconds > 0
            && startsWithOneOf(model.LiveSessionInfo.TrackStatus, u"GRY"))
            closePitLanePassage(pass, section, e, lap);
        UpdateRollingSection(model, car, int32_t(i));
        appendEndLineRow(pass, section, car.LapList[lap].SectionTimes[i], int32_t(lap));
        applyBestSection(pass, i, lap);
        UpdateSessionBestSection(model, car, int32_t(i));
    }
    updateCrossingAverages(pass, i, section);
}

// The crossing's time of day as a stint start holds it: on the session's date when the session
// has one, as StartStint dates its starts.
double crossingTimeOfDay(const SessionModel &model, int64_t tod)
{
    const double day = double(tod) / double(oneDayInTimeUnits(model));
    const double start = model.LiveSessionInfo.StartDateTime;
    return start > 0 ? std::floor(start) + day : day;
}

} // namespace

void UpdateCrossingStints(SessionModel &model, TCompetitorInfo &car, const TCrossingInfo &crossing,
    const StintHooks &stints)
{
    const int32_t elapsed = checkedNarrow<int32_t>(crossing.ElapsedTime);
    const QString &line = crossing.TimeLine;
    const bool carCautioned = car.TrackStatus == u"K"_s || car.TrackStatus == u"C"_s;

    if (line == model.TrackData.ControlLine) {
        if (stints.SetStintDriver)
            stints.SetStintDriver(model, car, QString(), -1, -1, -1, -1, -1.0);
    } else if (line == model.PitInLine) {
        if (!carCautioned && stints.CloseStint)
            stints.CloseStint(model, car, elapsed, crossing.Lap, -1.0, -1, -1);
    } else if (line == model.PitOutLine) {
        if (carCautioned || crossing.TrackStatus == u"K"_s)
            return;
        if (car.Stints.isEmpty() || car.Stints[car.Stints.high()].EndTime > 0
            || car.Status != u"Active"_s) {
            if (stints.StartStint)
                stints.StartStint(model, car, elapsed, crossing.Lap, -1.0, -1);
        } else if (car.Stints[car.Stints.high()].StartLap == crossing.Lap) {
            // Out again on the lap the stint began: it restarts here.
            TStint &stint = car.Stints[car.Stints.high()];
            stint.StartTime = elapsed;
            stint.StartLap = crossing.Lap;
            stint.StartTOD = crossingTimeOfDay(model, crossing.TOD);
            if (stints.SetStintDriver)
                stints.SetStintDriver(model, car, QString(), -1, -1, -1, -1, -1.0);
        }
    }
}

void OpenPitLanePassage(SessionModel &model, TCompetitorInfo &car, const TCrossingInfo &crossing)
{
    const int32_t section = FindSectionIndex(model, model.PitLaneSection);
    if (section < 0 || model.TrackData.SectionList[section].StartLine != crossing.TimeLine
        || !opensPitLanePassage(model, crossing))
        return;
    openPitLanePassage(car, crossing.Lap, model.PitLaneSection, crossing,
        checkedNarrow<int32_t>(crossing.TOD), checkedNarrow<int32_t>(crossing.GapOnTrack));
}

void RecordSectionCrossing(SessionModel &model, TCompetitorInfo &car, const TCrossingInfo crossing,
    const SectionCrossingHooks &hooks)
{
    const int32_t lap0 = model.LiveSessionInfo.ElapsedSeconds > 0 ? car.CurrentLap : car.Laps;
    const CrossingPass pass {model, car, crossing, hooks, lap0,
        checkedNarrow<int32_t>(crossing.TOD), checkedNarrow<int32_t>(crossing.ElapsedTime),
        checkedNarrow<int32_t>(crossing.GapOnTrack)};

    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    const int64_t sectionCount = sections.length();
    const int64_t lineCount = model.TrackData.TimeLines.length();
    // A lap before lap 0 has no records to keep; the stints still follow the car.
    if (lap0 >= 0) {
        growSections(car.OptimalLap, sectionCount);
        growSections(model.SessionBestSections, sectionCount);
        if (lap0 < car.LapList.length()) {
            TLapTimes &lap = car.LapList[lap0];
            growSections(lap, sectionCount);
            if (lap.Crossings.length() < lineCount)
                lap.Crossings.setLength(lineCount);
        } else {
            car.LapList.setLength(int64_t(lap0) + 1);
            car.LapList[lap0].SectionTimes.setLength(sectionCount);
            car.LapList[lap0].Crossings.setLength(lineCount);
        }

        for (int64_t i = 0; i < sectionCount; ++i) {
            // Most sections neither start nor end at the crossed line: they are
            // passed over without copying their record.
            const TSectionData &listed = sections[i];
            if (crossing.TimeLine != listed.StartLine && crossing.TimeLine != listed.EndLine)
                continue;
            const TSectionData section = listed;
            if (section.Name == u"LAP"_s)
                continue;
            if (crossing.TimeLine == section.StartLine)
                applyStartLine(pass, i, section);
            else
                applyEndLine(pass, i, section);
        }
    }
    UpdateCrossingStints(model, car, crossing, hooks.stints);
}

} // namespace vantrel
