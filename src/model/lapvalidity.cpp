/*
 * Rebuilds, for the cars of the view field, the smallest gaps of each lap, the fastest lap run
 * without a tow and the optimal lap made of the best sections. UpdateBestValidLaps clears the
 * session bests, then judgeCar works through one car's laps with judgeLap and offers the finished
 * optimal sections to the session. The session's ideal time and the lap order come last because
 * they need the results of the whole field. AverageLapTime stands apart and only reads the laps it
 * is given.
 */
#include "model/lapvalidity.h"

#include "model/sectionbests.h"
#include "model/sectionentries.h"
#include "model/sortedorders.h"
#include "platform/checked.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The start value of the non-tow search; a lap slower than this never counts.
constexpr int32_t NoNonTowTime = 9999999;

struct TrackShape
{
    int64_t sectionCount = 0;
    int64_t lineCount = 0;
    int64_t oneHour = 0; // bounds every best-section search; never stored
};

// TowTimeLines is searched with a comma on both sides of the name, so "S1" does not match inside
// ",S10,". The list must therefore begin and end with a comma. An empty list makes every line a
// tow line.
bool isTowLine(const SessionModel &model, const QString &line)
{
    return model.TowTimeLines.isEmpty() || model.TowTimeLines.contains(u',' + line + u',');
}

// A lap record with one empty section entry per track section and one empty
// crossing slot per timing line, on buffers of its own.
TLapTimes emptyLapRecord(const TrackShape &shape)
{
    TLapTimes lap;
    lap.SectionTimes.setLength(shape.sectionCount);
    lap.Crossings.setLength(shape.lineCount);
    return lap;
}

// Lowers a lap's gap field to gap when the field is 0 (no gap yet) or larger.
void lowerGap(int32_t &field, int64_t gap)
{
    // Callers pass only gaps above 0, since a stored 0 would read as no gap yet.
    if (field == 0 || field > gap)
        field = checkedNarrow<int32_t>(gap);
}

void takeSectionCandidate(const SessionModel &model, TCompetitorInfo &car,
    std::vector<int64_t> &best, const TLapTimes &lap, int64_t k)
{
    const TSectionTimes section = lap.SectionTimes[k];
    if (model.TowFilter && section.GapOnTrack <= model.TowThreshold)
        return;
    if (model.IgnoreInLapSectionTimes && lap.LapStatus != u"T"_s)
        return;
    // best starts at one hour, so slower sections never count, and an equal time keeps the earlier
    // lap. The size test also protects the write below, as best is as long as the optimal lap's
    // section list.
    if (section.SectionTime < 1 || k >= int64_t(best.size()) || section.SectionTime >= best[k])
        return;
    // A section run faster than its 250-mph floor is a timing fault, not pace.
    if (k >= model.MinSectionTimes.length())
        return;
    const int32_t floor = model.MinSectionTimes[k].SectionTime;
    // A floor of 0 means the section has none.
    if (floor > 0 && section.SectionTime < floor)
        return;
    // The whole entry is taken, so its gap stays with its time. best[k] must follow, or a later,
    // slower section could replace it.
    car.OptimalLap.SectionTimes[k] = section;
    best[k] = section.SectionTime;
}

// Minimum gaps of lap j and, when it passes the non-tow test, the car's
// non-tow fast lap.
void judgeLap(
    const SessionModel &model, TCompetitorInfo &car, std::vector<int64_t> &best, int64_t j)
{
    TLapTimes &lap = car.LapList[j];
    // The car's last lap time stands for a lap with no car ahead within reach.
    const int32_t lastLapTime = checkedNarrow<int32_t>(car.LapTime);
    lap.MinimumGap = lap.GapOnTrack != 0 ? lap.GapOnTrack : lastLapTime;
    // If no tow line reports a gap, this value stays, and the lap passes the tow test when the
    // last lap time is above TowThreshold.
    lap.MinGapOnStraights = lastLapTime;

    for (int64_t k = 0; k < lap.SectionTimes.length(); ++k) {
        const int32_t gap = lap.SectionTimes[k].GapOnTrack;
        if (gap > 0)
            lap.MinimumGap = std::min(lap.MinimumGap, gap);
        takeSectionCandidate(model, car, best, lap, k);
    }

    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    for (int64_t k = 0; k < lines.length() && k < lap.Crossings.length(); ++k) {
        const int64_t gap = lap.Crossings[k].GapOnTrack;
        if (gap <= 0)
            continue;
        lowerGap(lap.MinimumGap, gap);
        if (isTowLine(model, lines[k].Name))
            lowerGap(lap.MinGapOnStraights, gap);
    }

    // The crossing that closes lap j is stored with lap j + 1.
    const int32_t control = model.TrackData.ControlLineIndex;
    // For lap 5 the gap is read from lap 6. The newest lap in the list has no successor and is
    // judged without its closing crossing.
    if (isTowLine(model, model.TrackData.ControlLine) && control >= 0
        && j + 1 < car.LapList.length()) {
        const TCrossingInfo *closing = crossingEntry(car.LapList[j + 1], control);
        if (closing && closing->GapOnTrack > 0)
            lowerGap(lap.MinGapOnStraights, closing->GapOnTrack);
    }

    const bool marked = lap.LapStatus == u"INVALIDATED"_s || lap.LapStatus == u"TOWLAP"_s;
    // Because of <=, the later of two equal laps wins. With TowThreshold 1000, MinLapTime 40,000,
    // FastTime 47,500 and a best so far of 48,200, a lap of 48,000 with a straight gap of 1500 is
    // taken; one of 47,400 is not, being below FastTime.
    if (lap.LapTime > 0 && !marked && lap.MinGapOnStraights > model.TowThreshold
        && (car.NonTowFastTime == 0 || lap.LapTime <= car.NonTowFastTime)
        && lap.LapTime > model.TrackData.MinLapTime && lap.LapTime >= car.FastTime) {
        car.NonTowFastTime = checkedNarrow<int32_t>(lap.LapTime);
        car.NonTowFastLap = int32_t(j);
        // Copied only now, so the record carries the gaps just worked out.
        car.NonTowFastLapRecord = lap;
    }
}

void offerSessionBests(SessionModel &model, const TCompetitorInfo &car)
{
    DynArray<TSectionTimes> &bests = model.SessionBestSections.SectionTimes;
    const DynArray<TSectionTimes> &optimal = car.OptimalLap.SectionTimes;
    for (int64_t k = 0; k < optimal.length() && k < bests.length(); ++k) {
        const int32_t time = optimal[k].SectionTime;
        if (time < 1)
            continue;
        // Ties keep the earlier car.
        if (bests[k].SectionTime != 0 && time >= bests[k].SectionTime)
            continue;
        bests[k] = optimal[k];
        // In the session bests Section holds the number of the car that set the time, not the
        // section's name, so this must follow the copy.
        bests[k].Section = car.Number;
    }
}

void judgeCar(SessionModel &model, TCompetitorInfo &car, const TrackShape &shape)
{
    // A high start value lets the first qualifying lap win; it is turned back into 0 after the
    // search.
    car.NonTowFastTime = NoNonTowTime;
    car.NonTowFastLap = -1;
    car.NonTowRank = 0;
    car.NonTowFastLapRecord = emptyLapRecord(shape);

    // Sections keep their list length; an entry without a time holds 0.
    std::vector<int64_t> best(size_t(car.OptimalLap.SectionTimes.length()), shape.oneHour);
    // Only the times are cleared. A section for which no lap qualifies ends with 0, which
    // offerSessionBests skips.
    for (TSectionTimes &entry : car.OptimalLap.SectionTimes)
        entry.SectionTime = 0;

    // car.Laps can run ahead of the list, so the smaller bound is used. Lap 0 is not judged.
    const int64_t lastLap = std::min<int64_t>(car.Laps, car.LapList.high());
    for (int64_t j = 1; j <= lastLap; ++j)
        judgeLap(model, car, best, j);

    if (car.NonTowFastTime == NoNonTowTime) {
        car.NonTowFastTime = 0;
        car.NonTowFastLap = 0;
        // With the filter on, a car without a non-tow lap loses its best lap number and fast time;
        // the zero also skips the refresh just below.
        if (model.TowFilter) {
            car.BestLap.Lap = 0;
            car.FastTime = 0;
        }
    }
    // BestLap is a copy of a list record whose gaps judgeLap has just rewritten, so it is taken
    // afresh.
    if (car.BestLap.Lap > 0 && car.BestLap.Lap < car.LapList.length())
        car.BestLap = car.LapList[car.BestLap.Lap];

    // Needs the sections chosen by the loop above.
    car.OptimalLap.LapTime = IdealLapTime(model, car.OptimalLap);
    offerSessionBests(model, car);

    // When FastLap names a lap in the list, it has the last word on BestLap.
    if (car.FastLap > 0 && car.FastLap < car.LapList.length())
        car.BestLap = car.LapList[car.FastLap];
    // The team car is a separate copy, so it is renewed after the last change to car.
    if (car.Number == model.TeamCarInfo.Number)
        model.TeamCarInfo = car;
}

} // namespace

void UpdateBestValidLaps(SessionModel &model)
{
    TrackShape shape;
    shape.sectionCount = model.TrackData.SectionList.length();
    shape.lineCount = model.TrackData.TimeLines.length();
    // A unit below 1 counts as 1; otherwise oneHour would be 0 or less and no section could beat
    // it.
    const int64_t timeUnit
        = model.ViewSessionInfo.TimeUnit < 1 ? 1 : model.ViewSessionInfo.TimeUnit;
    shape.oneHour = timeUnit * 3600000;

    DynArray<TSectionTimes> &bests = model.SessionBestSections.SectionTimes;
    if (bests.length() != shape.sectionCount)
        bests.setLength(shape.sectionCount);
    // Old bests must go first, because offers only ever lower a time and would keep one that is no
    // longer valid.
    for (TSectionTimes &entry : bests)
        entry.SectionTime = 0;

    // Field order decides ties between cars.
    for (int64_t i = 0; i < model.ViewCompetitors.length(); ++i)
        judgeCar(model, model.ViewCompetitors[i], shape);

    model.SessionBestSections.LapTime = IdealLapTime(model, model.SessionBestSections);
    UpdateBestValidLapOrder(model);
}

int32_t AverageLapTime(const SessionModel &model, const TLapTimesArray &laps, int32_t limit,
    const QString &trackStatus, const QString &lapStatus)
{
    // When MaxLapTime is 0 as well, no upper limit applies. A lap equal to the limit is left out.
    if (limit == 0)
        limit = model.MaxLapTime;
    int32_t sum = 0;
    int32_t count = 0;
    for (const TLapTimes &lap : laps) {
        if (limit != 0 && lap.LapTime >= limit)
            continue;
        if (lap.LapTime < 1)
            continue;
        // An empty filter accepts any status; otherwise the whole text must match apart from case,
        // so "g" matches "G" but not "Green".
        if (!trackStatus.isEmpty()
            && trackStatus.compare(lap.TrackStatus, Qt::CaseInsensitive) != 0)
            continue;
        if (!lapStatus.isEmpty() && lapStatus.compare(lap.LapStatus, Qt::CaseInsensitive) != 0)
            continue;
        // Summed in 32 bits with a check, so a total beyond that range throws rather than wrapping
        // into a wrong average.
        sum = checkedAdd(sum, checkedNarrow<int32_t>(lap.LapTime));
        ++count;
    }
    if (count == 0)
        return 0;
    return roundTo<int32_t>(double(sum) / double(count));
}

QString DriverLicenseText(const QString &driverName, const TCompetitorInfo &car)
{
    Q_UNUSED(driverName);
    Q_UNUSED(car);
    return {};
}

} // namespace vantrel
