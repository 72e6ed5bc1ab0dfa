#include "feed/joinedsections.h"

#include "common/units.h"
#include "model/laprecordwalk.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double MinimumTimeMph = 250.0;

// Sets the table to count entries and moves every entry from index j on one
// place up; entry j keeps the values of the entry that stood there.
template<typename T> void growAndOpen(DynArray<T> &table, int64_t count, int64_t j)
{
    table.setLength(count);
    for (int64_t k = count - 1; k > j; --k)
        table[k] = table[k - 1];
}

void clearEntry(TSectionTimes &entry)
{
    entry.Lap = -1;
    entry.SectionTime = 0;
    entry.StartTOD = 0;
    entry.EndTOD = 0;
    entry.StartDateTime = 0;
    entry.EndDateTime = 0;
}

bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min()
        && value <= std::numeric_limits<int32_t>::max();
}

// The recorded crossing of a timing line in a lap's crossing list.
const TCrossingInfo *recordedCrossing(const TLapTimes &lap, int32_t line)
{
    if (line < 0 || line >= lap.Crossings.length())
        return nullptr;
    const TCrossingInfo &crossing = lap.Crossings[line];
    return crossing.ElapsedTime > 0 ? &crossing : nullptr;
}

class JoinedSectionInserter
{
public:
    JoinedSectionInserter(int64_t count, int64_t j, QString name, int32_t prev, int32_t next)
        : m_count(count)
        , m_j(j)
        , m_name(std::move(name))
        , m_prev(prev)
        , m_next(next)
    { }

    // A driven lap: its section times, when it has any, get the joined
    // section's time from the lap's own crossings.
    void openDrivenLap(TLapTimes &lap, int32_t lapNumber)
    {
        TSectionTimes *entry = open(lap.SectionTimes, false);
        if (!entry)
            return;
        entry->Section = m_name;
        const TCrossingInfo *from = recordedCrossing(lap, m_prev);
        const TCrossingInfo *to = recordedCrossing(lap, m_next);
        // A pair that gives no positive time (next lies across the control
        // line and its crossing closed the lap before) is no section time.
        if (from && to && to->ElapsedTime > from->ElapsedTime && fitsInt32(from->ElapsedTime)
            && fitsInt32(to->ElapsedTime)) {
            entry->Lap = lapNumber;
            entry->StartTOD = int32_t(from->ElapsedTime);
            entry->EndTOD = int32_t(to->ElapsedTime);
            entry->SectionTime = int32_t(to->ElapsedTime - from->ElapsedTime);
            entry->StartDateTime = from->CrossingDateTime;
            entry->EndDateTime = to->CrossingDateTime;
            entry->PushToPassRemaining = to->OT_Remain;
            entry->PushToPassStart = from->OT_Remain - to->OT_Remain;
            return;
        }
        clearEntry(*entry);
        entry->PushToPassRemaining = 0;
        entry->PushToPassStart = 0;
    }

    // Any other lap record: an empty entry, named or not. A record whose list
    // is empty grows only when always is set.
    void openOther(TLapTimes &lap, bool always, bool named)
    {
        TSectionTimes *entry = open(lap.SectionTimes, always);
        if (!entry)
            return;
        clearEntry(*entry);
        if (named)
            entry->Section = m_name;
    }

private:
    // Opens the entry once per list: several records share a list until one
    // of them is resized, and a shared list opened twice would move twice.
    // Opening gives the handle a list of its own or resizes one no other
    // handle holds, so no list is released during the pass and the addresses
    // remembered stay unique.
    TSectionTimes *open(DynArray<TSectionTimes> &times, bool always)
    {
        if (times.isEmpty() && !always)
            return nullptr;
        if (!times.isEmpty() && m_opened.count(&times.vector()) != 0)
            return nullptr;
        growAndOpen(times, m_count, m_j);
        m_opened.insert(&times.vector());
        return &times[m_j];
    }

    const int64_t m_count;
    const int64_t m_j;
    const QString m_name;
    const int32_t m_prev;
    const int32_t m_next;
    std::unordered_set<const void *> m_opened;
};

void shiftIndex(int32_t &index, int64_t j)
{
    if (index >= j)
        ++index;
}

} // namespace

void InsertJoinedSection(SessionModel &model, int32_t prev, int32_t next)
{
    TTrackData &track = model.TrackData;
    const TTimeLine from = track.TimeLines[prev];
    const TTimeLine to = track.TimeLines[next];
    const int64_t oldCount = track.SectionList.length();
    if (oldCount == 0)
        return;

    // Right after the last section that starts at prev; the first section is
    // not looked at, so the joined one never takes index 0.
    int64_t j = oldCount - 1;
    while (j > 0 && track.SectionList[j].StartLine != from.Name)
        --j;
    ++j;

    TSectionData joined = track.SectionList[j - 1];
    joined.Name += u'+';
    joined.StartLine = from.Name;
    joined.EndLine = to.Name;
    joined.Enabled = true;
    joined.SectionType = u"C"_s;
    joined.StartDistance = from.LapDistance;
    joined.EndDistance = to.LapDistance;
    double metres = joined.EndDistance - joined.StartDistance;
    // Ending at the control line, or at a line before prev, the section runs
    // across the control line, as custom sections do.
    const double lapMetres = track.TrackLength * MetresPerMile;
    if (lapMetres > 0) {
        if (joined.EndDistance == 0)
            joined.EndDistance = lapMetres;
        metres = joined.EndDistance - joined.StartDistance;
        if (metres < 0)
            metres += lapMetres;
    }
    joined.Length = metres / MetresPerMile;
    // A header that was never reset holds time unit 0, which means milliseconds.
    const int32_t timeUnit = std::max(model.LiveSessionInfo.TimeUnit, 1);
    const auto minimumTime
        = roundTo<int32_t>(joined.Length / (MinimumTimeMph / 3600.0) * 1000.0 * double(timeUnit));

    const int64_t count = oldCount + 1;
    growAndOpen(track.SectionList, count, j);
    track.SectionList[j] = joined;
    growAndOpen(model.MinSectionTimes, count, j);
    model.MinSectionTimes[j].Section = joined.Name;
    model.MinSectionTimes[j].SectionTime = minimumTime;
    track.LSections += 1;
    track.SSections = track.LSections;

    JoinedSectionInserter inserter(count, j, joined.Name, prev, next);
    forEachCompetitorRecord(model, [&](TCompetitorInfo &car) {
        for (int64_t n = 0; n < car.LapList.length(); ++n)
            inserter.openDrivenLap(car.LapList[n], int32_t(n));
        for (TLapTimes *lap : {&car.BestLap, &car.OptimalLap, &car.RollingLap, &car.LapRecord3262,
                 &car.LapRecord3580})
            inserter.openOther(*lap, true, false);
        for (TLapTimes &lap : car.QLapTimes)
            inserter.openOther(lap, true, false);
        // Copies and derived laps that hold section lists of their own.
        for (TLapTimes *lap : singleLapRecords(car))
            inserter.openOther(*lap, false, false);
        for (TLapTimes &lap : car.SortedLaps)
            inserter.openOther(lap, false, false);
        for (TTelemetryData *sample : {&car.Telemetry, &car.PrevTelemetry})
            shiftIndex(sample->CurrentSectionIndex, j);
    });
    inserter.openOther(model.SessionBestSections, true, false);
    for (TLapTimes &lap : model.LapLeaderList)
        inserter.openOther(lap, true, false);
    inserter.openOther(model.GreenRollingLap, true, true);
    inserter.openOther(model.YellowRollingLap, true, true);
    for (ArrayOfLeaders *classes : {&model.ClassList, &model.ReplayState.ClassList}) {
        for (TClassLeader &cls : *classes) {
            inserter.openOther(cls.ClassOptimalLap, false, true);
            inserter.openOther(cls.ClassLapA, false, false);
            inserter.openOther(cls.ClassLapB, false, false);
        }
    }
    track.SSections += 1;

    shiftIndex(track.OutLapIndex, j);
    shiftIndex(track.InLapIndex, j);
    shiftIndex(model.PitLaneSectionIndex, j);
}

} // namespace vantrel
