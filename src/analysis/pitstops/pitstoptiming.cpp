/*
 * Fills the parts of a stop row that depend on the track layout, and the base lap the stop is
 * measured against. FillStopTiming picks one of two layouts, which differ in the laps that supply
 * the in-lap and out-lap sections and in where the laps after the stop begin. FillBaseLap is
 * independent of it and takes either the car's own previous lap or a leader's lap found through
 * the lap chart. Both look laps up through PitStopLap and must cope with nullptr, since a row may
 * be filled before its later laps exist.
 */
#include "analysis/pitstops/pitstoptiming.h"

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t PitMinusFields[] = {PitStopField::PitMinus1, PitStopField::PitMinus2,
    PitStopField::PitMinus3, PitStopField::PitMinus4};
constexpr int32_t PitPlusFields[] = {PitStopField::PitPlus1, PitStopField::PitPlus2,
    PitStopField::PitPlus3, PitStopField::PitPlus4};

// The time of section s of the lap, or nullptr when the lap has no such element.
const TSectionTimes *stopSectionOf(const TLapTimes *lap, int32_t s)
{
    // The negative test matters to fillOwnLineStopLayout, which passes InLapIndex and OutLapIndex
    // without checking them.
    if (lap == nullptr || s < 0 || s >= lap->SectionTimes.length())
        return nullptr;
    return &lap->SectionTimes[s];
}

// A section time that a section column shows: above 0 and below an hour.
bool plausibleStopSectionTime(const PitStopContext &context, const TSectionTimes *time)
{
    // The limit is in time units: at 1000 units per second, times from 1 to 3599999 pass.
    return time != nullptr && time->SectionTime > 0
        && double(time->SectionTime) < 3600.0 * context.unitsPerSecond;
}

void setStopSeconds(const PitStopContext &context, PitStopRow &row, int32_t field, int64_t time)
{
    row[field] = context.seconds(time);
}

// Laps before the stop: lap - n for n = 1 to 4 where it exists with a time.
void fillPreStopLapTimes(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
    PitStopRow &row)
{
    for (int32_t n = 1; n <= 4; ++n) {
        const TLapTimes *before = PitStopLap(car, int64_t(lap) - n);
        if (before != nullptr && before->LapTime > 0)
            setStopSeconds(context, row, PitMinusFields[n - 1], before->LapTime);
    }
}

// Laps after the stop: first + n - 1 for n = 1 to 4 where it exists with a time.
void fillPostStopLapTimes(const PitStopContext &context, const TCompetitorInfo &car, int32_t first,
    PitStopRow &row)
{
    // With first at 21, Pit+1 to Pit+4 take laps 21 to 24. A filled Pit+4 also tells rowFor() in
    // the table's build that the row is complete, so later builds no longer refill its timing.
    for (int32_t n = 1; n <= 4; ++n) {
        const TLapTimes *after = PitStopLap(car, int64_t(first) + n - 1);
        if (after != nullptr && after->LapTime > 0)
            setStopSeconds(context, row, PitPlusFields[n - 1], after->LapTime);
    }
}

void fillStopSections(const PitStopContext &context, const TLapTimes *inLap, const TLapTimes *outLap,
    PitStopRow &row)
{
    for (int32_t s = 0; s < context.columns.sectionCount; ++s) {
        if (const TSectionTimes *in = stopSectionOf(inLap, s); plausibleStopSectionTime(context, in))
            setStopSeconds(context, row, context.columns.inSection(s), in->SectionTime);
        if (const TSectionTimes *out = stopSectionOf(outLap, s); plausibleStopSectionTime(context, out))
            setStopSeconds(context, row, context.columns.outSection(s), out->SectionTime);
    }
}

void fillSharedStopLayout(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
    PitStopRow &row)
{
    const SessionModel &model = context.model;
    const TLapTimes *stopLap = PitStopLap(car, lap);
    const TLapTimes *nextLap = PitStopLap(car, int64_t(lap) + 1);
    if (stopLap != nullptr) {
        const int32_t in = model.TrackData.InLapIndex;
        const int32_t out = model.TrackData.OutLapIndex;
        const bool inAfterOut = model.PitInLineIndex > model.PitOutLineIndex;
        const bool inBeforeOut = model.PitInLineIndex < model.PitOutLineIndex;
        // With the pit-in line after the pit-out line, both sections are read from the stop lap;
        // with it before, InLap is read from the next lap. Equal indexes match neither case, so
        // InLap stays as it was and OutLap is 0.
        if (in >= 0 && inAfterOut) {
            const TSectionTimes *time = stopSectionOf(stopLap, in);
            if (time == nullptr)
                context.problem(car, lap, u"no in-lap section time"_s);
            else if (time->SectionTime >= 1)
                setStopSeconds(context, row, PitStopField::InLap, time->SectionTime);
        } else if (in >= 0 && inBeforeOut) {
            // No problem is noted here, since the next lap may not have been run yet; a later
            // build can still fill the field.
            if (const TSectionTimes *time = stopSectionOf(nextLap, in))
                setStopSeconds(context, row, PitStopField::InLap, time->SectionTime);
        }

        // Zero keeps totals() from summing the stop until a branch below finds a time, and it
        // clears the value of an earlier build.
        row[PitStopField::OutLap] = 0.0;
        if (out >= 0 && inAfterOut) {
            const TSectionTimes *time = stopSectionOf(stopLap, out);
            if (time == nullptr)
                context.problem(car, lap, u"no out-lap section time"_s);
            else if (time->SectionTime >= 1)
                setStopSeconds(context, row, PitStopField::OutLap, time->SectionTime);
        } else if (out >= 0 && inBeforeOut) {
            // The stop lap's own section wins; the next lap's stands in when that time is below 1
            // or the stop lap has no such section.
            if (const TSectionTimes *time = stopSectionOf(stopLap, out)) {
                if (time->SectionTime >= 1)
                    setStopSeconds(context, row, PitStopField::OutLap, time->SectionTime);
                else if (const TSectionTimes *next = stopSectionOf(nextLap, out))
                    setStopSeconds(context, row, PitStopField::OutLap, next->SectionTime);
            } else if (const TSectionTimes *next = stopSectionOf(nextLap, out)) {
                setStopSeconds(context, row, PitStopField::OutLap, next->SectionTime);
            }
        }

        if (const TLapTimes *before = PitStopLap(car, int64_t(lap) - 1))
            row[PitStopField::InRank] = before->Rank;
        if (nextLap != nullptr)
            row[PitStopField::OutRank] = nextLap->Rank;
        // One lap serves as both in-lap and out-lap here, so the IN- and OUT- columns show the
        // same times.
        fillStopSections(context, stopLap, stopLap, row);
    }
    // Filled whatever the menu says; the column options only hide them.
    fillPreStopLapTimes(context, car, lap, row);
    fillPostStopLapTimes(context, car, lap + 1, row);
}

// InLap and the IN- columns come from the stop lap, OutLap and the OUT- columns from the lap after
// it: for a stop on lap 20, the out part fills only once lap 21 is in the list. With
// ShowPostPitLaptimes off, Pit+4 is not filled here, so a new row never counts as complete and is
// updated in each build.
void fillOwnLineStopLayout(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
    PitStopRow &row)
{
    const SessionModel &model = context.model;
    const TLapTimes *stopLap = PitStopLap(car, lap);
    const TLapTimes *nextLap = PitStopLap(car, int64_t(lap) + 1);
    if (const TSectionTimes *time = stopSectionOf(stopLap, model.TrackData.InLapIndex))
        setStopSeconds(context, row, PitStopField::InLap, time->SectionTime);
    if (const TLapTimes *before = PitStopLap(car, int64_t(lap) - 1))
        row[PitStopField::InRank] = before->Rank;
    if (nextLap != nullptr)
        row[PitStopField::OutRank] = nextLap->Rank;
    if (const TSectionTimes *time = stopSectionOf(nextLap, model.TrackData.OutLapIndex))
        setStopSeconds(context, row, PitStopField::OutLap, time->SectionTime);
    fillStopSections(context, stopLap, nextLap, row);
    if (context.options.ShowPrePitLaptimes)
        fillPreStopLapTimes(context, car, lap, row);
    // The stop spans the stop lap and the out-lap: Pit+1 is the lap after the out-lap.
    if (context.options.ShowPostPitLaptimes)
        fillPostStopLapTimes(context, car, lap + 2, row);
}

// The car of a lap-chart entry, looked up without adding it; nullptr when the number is not in
// the live field. The last car of a number wins, as everywhere the field is searched.
const TCompetitorInfo *pitStopCarOf(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return nullptr;
    std::array<int32_t, 16> found {};
    // The count is held to the array's 16 entries before it serves as an index, so a larger count
    // picks the last slot.
    const int32_t count = FindCompetitorIndices(model, number, found, -1, -1, -1);
    if (count <= 0)
        return nullptr;
    return &model.LiveCompetitors[found[size_t(std::min<int32_t>(count, found.size()) - 1)]];
}

// The number at entry 1 of the row; when that is empty, entry 0, then entries 2, 3, ...
QString lapChartLeaderNumber(const DynArray<TLapInfo> &row)
{
    if (row.length() > 1 && !row[1].CarNumber.isEmpty())
        return row[1].CarNumber;
    if (row.length() > 0 && !row[0].CarNumber.isEmpty())
        return row[0].CarNumber;
    for (int64_t entry = 2; entry < row.length(); ++entry) {
        if (!row[entry].CarNumber.isEmpty())
            return row[entry].CarNumber;
    }
    return QString();
}

} // namespace

void PitStopContext::problem(const TCompetitorInfo &car, int32_t lap, const QString &what) const
{
    problems.append(u"car %1 lap %2: %3"_s.arg(car.Number).arg(lap).arg(what));
}

const TLapTimes *PitStopLap(const TCompetitorInfo &car, int64_t n)
{
    if (n < 0 || n >= car.LapList.length())
        return nullptr;
    return &car.LapList[n];
}

void FillStopTiming(
    const PitStopContext &context, const TCompetitorInfo &car, int32_t lap, PitStopRow &row)
{
    const SessionModel &model = context.model;
    // A pit-in line before the pit-out line also selects the shared layout, so it can apply where
    // PitLaneSharesStartFinish() is false and totals() takes two base laps.
    const bool shared = PitLaneSharesStartFinish(model)
        || model.PitInLineIndex < model.PitOutLineIndex;
    if (shared)
        fillSharedStopLayout(context, car, lap, row);
    else
        fillOwnLineStopLayout(context, car, lap, row);
}

void FillBaseLap(
    const PitStopContext &context, const TCompetitorInfo &car, int32_t lap, PitStopRow &row)
{
    const SessionModel &model = context.model;
    const bool race = model.LiveSessionInfo.RunType == "R"_L1;
    if (!race || !context.options.TimeLostVsLeader) {
        // A stop on lap 1 has no earlier lap to compare with, so it gets neither a base lap nor a
        // problem note.
        if (lap <= 1)
            return;
        if (const TLapTimes *before = PitStopLap(car, int64_t(lap) - 1))
            row[PitStopField::BaseLap] = context.seconds(before->LapTime);
        else
            context.problem(car, lap, u"no lap before the stop"_s);
        return;
    }

    const TLapChartPositions &chart = model.LapChartPositions;
    const TLapTimes *carLap = PitStopLap(car, lap);
    if (lap >= chart.length() || carLap == nullptr) {
        context.problem(car, lap, u"no lap-chart row or lap for the leader's base lap"_s);
        return;
    }
    const TCompetitorInfo *leader
        = chart[lap].length() > 1 ? pitStopCarOf(model, chart[lap][1].CarNumber) : nullptr;
    const TLapTimes *leaderLap = leader != nullptr ? PitStopLap(*leader, lap) : nullptr;
    if (leaderLap == nullptr) {
        context.problem(car, lap, u"no leader at the end of the lap"_s);
        return;
    }
    if (carLap->ElapsedTime < leaderLap->ElapsedTime) {
        row[PitStopField::BaseLap] = -1.0; // the lap chart and the laps disagree
        return;
    }

    // Starts one lap past the stop lap, or on the chart's last row when the chart ends there: with
    // 31 rows and lap 30, k is 30.
    int64_t k = int64_t(lap) + 1;
    if (k >= chart.length())
        k = chart.length() - 1;
    if (chart[k].length() >= 2)
        leader = pitStopCarOf(model, lapChartLeaderNumber(chart[k]));
    // Forward through the leader's laps that ended before the car's stop lap: a lapped car is
    // measured against the leader's lap of the same time on track. A leader's lap not yet run
    // ends the search.
    while (leader != nullptr) {
        const TLapTimes *ahead = PitStopLap(*leader, k);
        if (ahead == nullptr || ahead->TOD < 1 || ahead->ElapsedTime >= carLap->ElapsedTime)
            break;
        ++k;
        if (k < chart.length() && chart[k].length() >= 2)
            leader = pitStopCarOf(model, chart[k][1].CarNumber);
    }
    --k;
    const TLapTimes *base = leader != nullptr ? PitStopLap(*leader, k) : nullptr;
    // A lap whose LapStatus is not T is replaced by the one before it, whatever that one's status;
    // k >= 2 keeps this from reaching lap 0.
    if (base != nullptr && base->LapStatus != "T"_L1 && k >= 2)
        base = PitStopLap(*leader, k - 1);
    if (base == nullptr) {
        context.problem(car, lap, u"no leader's lap for the base lap"_s);
        return;
    }
    row[PitStopField::BaseLap] = context.seconds(base->LapTime);
}

} // namespace vantrel
