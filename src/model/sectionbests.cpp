/*
 * Keeps the best and the rolling time of each track section, for single cars and for the session,
 * and ranks the cars by them. A car's best sections are rebuilt from its lap list into OptimalLap,
 * and a changed time is then offered to SessionBestSections. Rolling times start from the newest
 * lap that has the section, whose flag decides whether the green or the yellow reference lap is
 * fed. These laps share one layout: an entry's index is the section's index in
 * TrackData.SectionList. Ranking is a separate pass over the live field, to be run after the times
 * have changed.
 */
#include "model/sectionbests.h"

#include "model/sectionentries.h"

#include <algorithm>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

int64_t sectionCount(const SessionModel &model)
{
    return model.TrackData.SectionList.length();
}

// The green reference lap adds up the sections that are exactly of kind "S".
int64_t greenReferenceLapTime(const SessionModel &model)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    const TLapTimes &green = model.GreenRollingLap;
    int64_t sum = 0;
    // The reference lap may still be shorter than the section list. Sections without a time add 0,
    // so the sum can cover just part of a lap, unlike IdealLapTime.
    const int64_t count = std::min(sections.length(), green.SectionTimes.length());
    for (int64_t k = 0; k < count; ++k) {
        if (sections[k].SectionType == u"S"_s)
            sum += green.SectionTimes[k].SectionTime;
    }
    return sum;
}

// An entry without a flag counts as green.
bool greenTrackStatus(const QString &trackStatus)
{
    return trackStatus.isEmpty() || trackStatus.startsWith(u'G');
}

// Expects a section inside SectionList and a latestLap inside the car's list, as
// UpdateRollingSection has checked both.
void updateGreenRolling(
    SessionModel &model, TCompetitorInfo &car, int32_t section, int64_t latestLap)
{
    const TSectionData &track = model.TrackData.SectionList[section];
    if (track.SectionType.contains(u'P'))
        return; // pit-lane times make no reference
    // Read once before the walk, so each lap is measured against the previous average and not
    // against one that shifts as laps are added.
    const TSectionTimes *rolling = sectionEntry(car.RollingLap, section);
    const int64_t rollingTime = rolling ? rolling->SectionTime : 0;

    int64_t sum = 0;
    int32_t count = 0;
    for (int64_t m = latestLap; m >= 1 && count < model.LapsToAverage; --m) {
        const TLapTimes &lap = car.LapList[m];
        const TSectionTimes *e = sectionEntry(lap, section);
        if (!e || e->SectionTime < 1)
            continue;
        if (!(lap.LapStatus == u"T"_s || lap.LapStatus.isEmpty()))
            continue;
        if (!greenTrackStatus(e->TrackStatus))
            continue;
        // A time half again slower than the current average is an incident,
        // not pace.
        if (rollingTime != 0 && !(1.5 * double(rollingTime) > double(e->SectionTime)))
            continue;
        sum += e->SectionTime;
        ++count;
    }
    if (count == 0)
        return;
    // Summed in 64 bits and divided without rounding: 300 and 301 give 300.
    const auto average = int32_t(sum / count);

    growSections(car.RollingLap, int64_t(section) + 1);
    car.RollingLap.SectionTimes[section].SectionTime = average;
    car.RollingLap.SectionTimes[section].Lap = car.Laps + 1;
    car.RollingLap.Lap = car.Laps + 1;

    TSectionTimes &green = ReferenceSectionEntry(model.GreenRollingLap, section, track.Name);
    // A default from the lap file (Lap -1) or an empty entry goes to the first
    // car with an average; a live average is then moved by the leader only.
    if (green.SectionTime != 0 && green.Lap >= 0 && car.Rank != 1)
        return;
    green.SectionTime = average;
    // Overwrites the -1 that marks a default. With a lap of 0 or more stored here, the test above
    // leaves further changes to the leader.
    green.Lap = car.CurrentLap;
    model.GreenRollingLap.LapTime = greenReferenceLapTime(model);
}

void updateYellowRolling(
    SessionModel &model, TCompetitorInfo &car, int32_t section, int64_t latestLap)
{
    const TSectionTimes *yellow = sectionEntry(model.YellowRollingLap, section);
    if (yellow && yellow->SectionTime != 0 && car.Rank != 1)
        return;
    int64_t sum = 0;
    int32_t count = 0;
    // Looks at the status of the section entry itself, where the green walk looks at the status of
    // the whole lap.
    for (int64_t m = latestLap; m >= 1 && count < model.YellowLapsToAverage; --m) {
        const TSectionTimes *e = sectionEntry(car.LapList[m], section);
        if (e && e->SectionTime > 0 && e->Status == u"T"_s && e->TrackStatus == u"Y"_s) {
            sum += e->SectionTime;
            ++count;
        }
    }
    if (count == 0)
        return;
    TSectionTimes &entry = ReferenceSectionEntry(
        model.YellowRollingLap, section, model.TrackData.SectionList[section].Name);
    if (entry.SectionTime == 0)
        entry.SectionTime = int32_t(sum / count);
}

// The ranking key: a missing time (0 or less) sorts behind every time.
int64_t rankKey(int64_t time)
{
    return time > 0 ? time : std::numeric_limits<int64_t>::max();
}

// Field order sorted by key; equal keys keep field order, as the insertion
// orders of the field do.
template<typename KeyOf>
std::vector<int64_t> fieldOrder(const ArrayOfCompetitors &cars, KeyOf keyOf)
{
    std::vector<int64_t> order(size_t(cars.length()));
    for (int64_t c = 0; c < cars.length(); ++c)
        order[size_t(c)] = c;
    // Sorts indexes and leaves the cars in place, so positions in the field stay valid for other
    // code that holds them.
    std::stable_sort(order.begin(), order.end(),
        [&](int64_t a, int64_t b) { return keyOf(cars[a]) < keyOf(cars[b]); });
    return order;
}

} // namespace

// Index must not be negative. The returned reference points into the lap's array and may go stale
// once that array grows again, so use it before asking for another entry. Growing an empty lap for
// index 4 also creates entries 0 to 3, which get no name.
TSectionTimes &ReferenceSectionEntry(
    TLapTimes &reference, int64_t index, const QString &sectionName)
{
    if (reference.SectionTimes.length() < index + 1) {
        reference.SectionTimes.setLength(index + 1);
        reference.SectionTimes[index].Section = sectionName;
    }
    return reference.SectionTimes[index];
}

// Wider than the exact "S" that the green reference lap sums: further letters are allowed as long
// as none is a "P".
bool IsSplitSection(const TSectionData &section)
{
    return section.SectionType.contains(u'S') && !section.SectionType.contains(u'P');
}

// A lap time is given only when every split section has one: 300, 310 and a missing third give 0,
// not 610. Zero therefore means incomplete.
int64_t IdealLapTime(const SessionModel &model, const TLapTimes &bestSections)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    int64_t sum = 0;
    for (int64_t k = 0; k < sections.length(); ++k) {
        if (!IsSplitSection(sections[k]))
            continue;
        const TSectionTimes *entry = sectionEntry(bestSections, k);
        if (!entry || entry->SectionTime < 1)
            return 0;
        sum += entry->SectionTime;
    }
    return sum;
}

void UpdateBestSectionTimes(SessionModel &model, TCompetitorInfo &car, int32_t section)
{
    const int64_t count = sectionCount(model);
    if (section == -1) {
        for (int32_t k = 0; k < count; ++k)
            UpdateBestSectionTimes(model, car, k);
        // Read after the loop, in which each changed section has already renewed the sum and
        // raised the flag. This catches a sum that moves with no section time changing, such as
        // after a change in the section list.
        const int64_t before = car.OptimalLap.LapTime;
        car.OptimalLap.LapTime = IdealLapTime(model, car.OptimalLap);
        if (car.OptimalLap.LapTime != before)
            model.NewSplitFlag = true;
        return;
    }
    if (section < 0 || section >= count)
        return;
    if (section >= car.OptimalLap.SectionTimes.length())
        car.OptimalLap.SectionTimes.setLength(count);

    // An hour bounds the search; it is never stored.
    int64_t best = oneHourInTimeUnits(model);
    int32_t bestLap = 0;
    // Runs at every section crossing over all of the car's laps: the time, which rules out
    // nearly every lap once a best is found, is tested before the texts. Each lap's sections
    // are a block of their own, rarely in the cache by then: the entry a few laps ahead (and the
    // list that points to it, further ahead) is fetched while this one is tested, or the walk
    // waits on memory at every lap.
    const std::vector<TLapTimes> &laps = car.LapList.vector();
    // CurrentLap may run past the list, so the smaller bound wins. An empty list gives -1 and the
    // loop does not run.
    const int64_t lastLap = std::min<int64_t>(car.CurrentLap, int64_t(laps.size()) - 1);
    const auto entryOf = [section](const TLapTimes &lap) -> const TSectionTimes * {
        const std::vector<TSectionTimes> &entries = lap.SectionTimes.vector();
        return size_t(section) < entries.size() ? &entries[size_t(section)] : nullptr;
    };
    constexpr int64_t Ahead = 6;
    for (int64_t i = 1; i <= lastLap; ++i) {
        // At lap 1 this fetches the list header of lap 13 and the next step the entry of lap 7,
        // whose header was requested six laps before in a longer walk. The bounds tests are needed
        // because the addresses are formed by indexing; the results do not depend on the fetches.
        if (i + 2 * Ahead <= lastLap)
            __builtin_prefetch(&laps[size_t(i + 2 * Ahead)].SectionTimes.vector());
        if (i + Ahead <= lastLap) {
            if (const TSectionTimes *ahead = entryOf(laps[size_t(i + Ahead)]))
                __builtin_prefetch(&ahead->SectionTime);
        }
        const TLapTimes &lap = laps[size_t(i)];
        const TSectionTimes *e = entryOf(lap);
        // An equal time is passed over too, so the earliest lap that set the best keeps it.
        if (!e || e->SectionTime < 1 || e->SectionTime >= best)
            continue;
        if (model.IgnoreInLapSectionTimes && lap.LapStatus != u"T"_s)
            continue;
        // A gap equal to the threshold is still treated as a tow and rejected.
        if (model.TowFilter && e->GapOnTrack <= model.TowThreshold)
            continue;
        if (!(e->TrackStatus.isEmpty() || startsWithOneOf(e->TrackStatus, u"CGKWY")))
            continue;
        best = e->SectionTime;
        bestLap = int32_t(i);
        // Stored during the walk because the best time may stay the same while another lap now
        // holds it. The early return below would otherwise leave the old lap in place.
        TSectionTimes &entry = car.OptimalLap.SectionTimes[section];
        entry.Lap = bestLap;
        entry.ElapsedTime = e->ElapsedTime;
        entry.TOD = e->TOD;
    }

    // Falls back to 0 when no lap qualifies, which clears a best whose lap has since been ruled
    // out by a filter.
    const int32_t bestTime = bestLap > 0 ? int32_t(best) : 0;
    TSectionTimes &entry = car.OptimalLap.SectionTimes[section];
    if (entry.SectionTime == bestTime)
        return;
    entry.SectionTime = bestTime;
    entry.Lap = bestLap;
    const TSectionTimes *from
        = bestLap < car.LapList.length() ? sectionEntry(car.LapList[bestLap], section) : nullptr;
    entry.ElapsedTime = from ? from->ElapsedTime : 0;
    entry.TOD = from ? from->TOD : 0;

    // Must follow the assignments above, as it copies the time, lap and elapsed time from this
    // entry.
    UpdateSessionBestSection(model, car, section);
    car.OptimalLap.LapTime = IdealLapTime(model, car.OptimalLap);
    model.NewSplitFlag = true;
}

// The session best only ever gets faster here. A car whose own best was cleared or became slower
// does not give up a time it already holds in the session.
void UpdateSessionBestSection(SessionModel &model, const TCompetitorInfo &car, int32_t section)
{
    const int64_t count = sectionCount(model);
    if (section < 0 || section >= count)
        return;
    growSections(model.SessionBestSections, count);
    const TSectionTimes *candidate = sectionEntry(car.OptimalLap, section);
    if (!candidate || candidate->SectionTime < 1)
        return;
    TSectionTimes &best = model.SessionBestSections.SectionTimes[section];
    if (best.SectionTime != 0 && candidate->SectionTime >= best.SectionTime)
        return; // the holder keeps the time against an equal one
    // In this lap the Section field carries the number of the car that holds the best, not a
    // section name.
    best.Section = car.Number;
    best.SectionTime = candidate->SectionTime;
    best.Lap = candidate->Lap;
    best.ElapsedTime = candidate->ElapsedTime;
    // Stays 0 until every split section has been timed by some car; the sections may belong to
    // different cars.
    model.SessionBestSections.LapTime = IdealLapTime(model, model.SessionBestSections);
}

void UpdateRollingSection(SessionModel &model, TCompetitorInfo &car, int32_t section)
{
    if (section < 0 || section >= sectionCount(model))
        return;
    // Searches for the newest lap with a time because the lap now being driven may not have
    // reached this section. Lap 0 is left out.
    int64_t latest = car.LapList.high();
    while (latest >= 1) {
        const TSectionTimes *e = sectionEntry(car.LapList[latest], section);
        if (e && e->SectionTime >= 1)
            break;
        --latest;
    }
    if (latest < 1)
        return;

    // Indexing is valid here, as the search stopped on a lap that has this entry.
    const QString &trackStatus = car.LapList[latest].SectionTimes[section].TrackStatus;
    // Oval qualifying runs alone on track: its laps set the green pace whatever
    // the flag of the latest lap.
    const bool ovalQualifying = model.TrackData.IsOval && model.LiveSessionInfo.RunType == u"Q"_s;
    if (greenTrackStatus(trackStatus) || ovalQualifying)
        updateGreenRolling(model, car, section, latest);
    else
        updateYellowRolling(model, car, section, latest);
}

void RankBestSections(SessionModel &model)
{
    ArrayOfCompetitors &cars = model.LiveCompetitors;
    const int64_t count = sectionCount(model);
    // The same ranking runs over three records of each car, chosen by a pointer to member.
    for (TLapTimes TCompetitorInfo::*record : {&TCompetitorInfo::BestLap,
             &TCompetitorInfo::OptimalLap, &TCompetitorInfo::BestRollingLap}) {
        if (count > 0) {
            for (TCompetitorInfo &car : cars) {
                // Brings each record to exactly the section count, so that the ranking below can
                // index section k in every car.
                if ((car.*record).SectionTimes.length() != count)
                    (car.*record).SectionTimes.setLength(count);
            }
        }
        for (int64_t k = 0; k < count; ++k) {
            const std::vector<int64_t> order = fieldOrder(cars, [&](const TCompetitorInfo &car) {
                return rankKey((car.*record).SectionTimes[k].SectionTime);
            });
            // Ranks run from 1 without gaps or ties: times of 310, none, 300 and 310 get 2, 4, 1
            // and 3. Cars without a time are ranked too, at the end.
            for (size_t p = 0; p < order.size(); ++p)
                (cars[order[p]].*record).SectionTimes[k].Rank = int32_t(p + 1);
        }
        // The lap's rank comes from its own LapTime and not from the section ranks, so an
        // incomplete ideal lap of 0 sorts last.
        const std::vector<int64_t> order = fieldOrder(
            cars, [&](const TCompetitorInfo &car) { return rankKey((car.*record).LapTime); });
        for (size_t p = 0; p < order.size(); ++p)
            (cars[order[p]].*record).Rank = int32_t(p + 1);
    }
}

void RecalculateBestSections(SessionModel &model)
{
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        UpdateBestSectionTimes(model, model.LiveCompetitors[i], -1);
    // Runs after the loop because the ranks compare all cars, whose optimal laps must be final by
    // then.
    RankBestSections(model);
}

void SetIgnoreInLapSectionTimes(SessionModel &model, bool ignore, bool recompute)
{
    // Set before the recompute, which reads it for each lap. Without a recompute the stored bests
    // stay until the next update of their section.
    model.IgnoreInLapSectionTimes = ignore;
    if (!recompute)
        return;
    // Renews the bests and ideal laps but not the ranks, which RankBestSections assigns.
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        UpdateBestSectionTimes(model, model.LiveCompetitors[i], -1);
}

} // namespace vantrel
