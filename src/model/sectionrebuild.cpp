/*
 * Derives section times from the line crossings stored in a car's laps, and works out which
 * section a car is in. A rebuild runs car by car, then section by section, then lap by lap, so
 * each section's best is settled before the next section starts; the ideal lap and BestLap follow
 * once the sections are done. The live path instead looks up one crossing through
 * Telemetry.LastLineIndex, which UpdateCurrentSection sets, and passes it on. All of it changes
 * the shared session model in place.
 */
#include "model/sectionrebuild.h"

#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Rebuilds section i of every lap from the crossings of its start line s and
// end line e, and keeps the fastest entry in the car's OptimalLap.
void rebuildSection(SessionModel &model, TCompetitorInfo &car, int64_t i, int32_t s, int32_t e)
{
    const int64_t sectionCount = model.TrackData.SectionList.length();
    const QString name = model.TrackData.SectionList[i].Name;
    // The control-line crossing that closes lap j is stored with lap j + 1.
    const bool endsAtControlLine = e == model.TrackData.ControlLineIndex;
    for (int64_t j = 0; j < car.LapList.length(); ++j) {
        TLapTimes &lap = car.LapList[j];
        const TCrossingInfo *start = crossingEntry(lap, s);
        const TCrossingInfo *end = nullptr;
        if (!endsAtControlLine)
            end = crossingEntry(lap, e);
        else if (j + 1 < car.LapList.length())
            end = crossingEntry(car.LapList[j + 1], e);
        // On the last lap a section ending at the control line has no next lap to take its end
        // from, so it is skipped here and keeps its entry.
        if (!end || end->ElapsedTime < 1)
            continue;
        if (j != 1 && (!start || start->ElapsedTime < 1))
            continue;
        const int64_t startTime = start ? start->ElapsedTime : 0;
        const int64_t endTime = end->ElapsedTime;

        // Laps can still hold the number of sections from before a redefinition; a longer list is
        // cut as well as a shorter one grown.
        if (lap.SectionTimes.length() != sectionCount)
            lap.SectionTimes.setLength(sectionCount);
        TSectionTimes &entry = lap.SectionTimes[i];
        entry.Lap = int32_t(j);
        entry.Section = name;
        // A start at 61000 and an end at 95000 give 34000; an end at or before the start gives 0,
        // not a negative time.
        entry.SectionTime = checkedNarrow<int32_t>(endTime > startTime ? endTime - startTime : 0);
        // An elapsed time already in the entry is kept; only a zero is filled in.
        if (entry.ElapsedTime == 0)
            entry.ElapsedTime = checkedNarrow<int32_t>(endTime);
        // Here the start and end fields hold elapsed times, not times of day.
        entry.StartTOD = checkedNarrow<int32_t>(startTime);
        entry.StartDateTime = start ? start->CrossingDateTime : 0;
        entry.EndTOD = checkedNarrow<int32_t>(endTime);
        entry.PriorCar = end->PriorCar;
        entry.GapOnTrack = checkedNarrow<int32_t>(end->GapOnTrack);
        entry.TOD = end->TOD;
        entry.Status = end->CrossingStatus;
        entry.TrackStatus = end->TrackStatus;
        entry.EndDateTime = end->CrossingDateTime;

        // The lap's entry is already written at this point; the setting only keeps laps without
        // status "T" out of the best.
        if (model.IgnoreInLapSectionTimes && lap.LapStatus != u"T"_s)
            continue;
        TSectionTimes &best = car.OptimalLap.SectionTimes[i];
        // On equal times the earlier lap stays the best.
        if (best.SectionTime <= 0 || entry.SectionTime < best.SectionTime)
            best = entry;
    }
}

void rebuildSections(SessionModel &model, TCompetitorInfo &car)
{
    const int64_t sectionCount = model.TrackData.SectionList.length();
    car.OptimalLap.SectionTimes.setLength(sectionCount);
    for (int64_t i = 0; i < sectionCount; ++i) {
        // Clears the old best even when a line lookup below fails, so a section without both lines
        // ends up with no best time.
        car.OptimalLap.SectionTimes[i].SectionTime = 0;
        const TSectionData &section = model.TrackData.SectionList[i];
        const int32_t s = FindOrAddTimeLine(model, section.StartLine, false);
        const int32_t e = FindOrAddTimeLine(model, section.EndLine, false);
        if (s < 0 || e < 0)
            continue;
        rebuildSection(model, car, i, s, e);
    }
    // Must follow the loop, as it works from the finished bests.
    car.OptimalLap.LapTime = IdealLapTime(model, car.OptimalLap);
    // Copied last so that BestLap carries the rebuilt section entries.
    if (car.FastLap >= 0 && car.FastLap < car.LapList.length())
        car.BestLap = car.LapList[car.FastLap];
}

} // namespace

void UpdateSectionsFromCrossings(
    SessionModel &model, TCompetitorInfo &car, bool rebuild, const SectionCrossingHooks &hooks)
{
    if (rebuild) {
        rebuildSections(model, car);
        return;
    }
    if (car.CurrentLap < 0 || car.CurrentLap >= car.LapList.length())
        return;
    const TCrossingInfo *crossing
        = crossingEntry(car.LapList[car.CurrentLap], car.Telemetry.LastLineIndex);
    if (crossing)
        RecordSectionCrossing(model, car, *crossing, hooks);
}

void RegenerateSectionTImes(SessionModel &model)
{
    RegenerateSectionTImes(model, 0, model.LiveCompetitors.length());
}

void RegenerateSectionTImes(SessionModel &model, int64_t first, int64_t count)
{
    // With 40 cars, first 30 and count 20 cover cars 30 to 39. A negative first shortens the
    // slice: -2 and 5 cover cars 0 to 2.
    const int64_t end = std::min(first + count, model.LiveCompetitors.length());
    for (int64_t c = std::max<int64_t>(first, 0); c < end; ++c) {
        TCompetitorInfo &car = model.LiveCompetitors[c];
        try {
            UpdateSectionsFromCrossings(model, car, true);
        } catch (const std::exception &error) {
            model.DiagnosticLog.writeLine(u"*** Error in RegenerateSectionTImes (car %1): %2"_s.arg(
                car.Number, QString::fromLocal8Bit(error.what())));
        }
    }
}

void UpdateCurrentSection(SessionModel &model, TCompetitorInfo &car)
{
    TTelemetryData &position = car.Telemetry;
    if (position.LastLineName.isEmpty()) {
        // No line crossed yet: the car is taken to be in the pit lane. The
        // value is the index of the timing line named like that section.
        position.CurrentSectionIndex = FindOrAddTimeLine(model, model.PitLaneSection, false);
        return;
    }
    // Looked up before the name may be moved back below, so the index still refers to the line
    // just crossed.
    position.LastLineIndex = FindOrAddTimeLine(model, position.LastLineName, false);

    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    // Starts are searched before ends, so a line that ends one section and starts another puts the
    // car in the one it starts. The first enabled match in list order wins.
    for (int64_t k = 0; k < sections.length(); ++k) {
        if (sections[k].Enabled && sections[k].StartLine == position.LastLineName) {
            position.CurrentSectionIndex = int32_t(k);
            return;
        }
    }
    for (int64_t k = 0; k < sections.length(); ++k) {
        if (!(sections[k].Enabled && sections[k].EndLine == position.LastLineName))
            continue;
        // The line only ends a section: count the car from that section's
        // start, and place it in the section that starts there and does not
        // end at the crossed line.
        const QString crossedLine = position.LastLineName;
        position.LastLineName = sections[k].StartLine;
        // Elapsed time at the section's end less its section time gives the moment of entry: 95000
        // - 34000 = 61000. Without an entry LastLineElapsed stays as it was.
        if (car.CurrentLap >= 0 && car.CurrentLap < car.LapList.length()) {
            if (const TSectionTimes *entry = sectionEntry(car.LapList[car.CurrentLap], k))
                car.LastLineElapsed = int64_t(entry->ElapsedTime) - entry->SectionTime;
        }
        // If no enabled section fits, CurrentSectionIndex keeps its previous value.
        for (int64_t m = 0; m < sections.length(); ++m) {
            if (sections[m].Enabled && sections[m].StartLine == position.LastLineName
                && sections[m].EndLine != crossedLine) {
                position.CurrentSectionIndex = int32_t(m);
                break;
            }
        }
        return;
    }
}

} // namespace vantrel
