#include "analysis/pitstops/pitstoptiming.h"

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t PitMinus[] = {PitStopField::PitMinus1, PitStopField::PitMinus2,
    PitStopField::PitMinus3, PitStopField::PitMinus4};
constexpr int32_t PitPlus[] = {PitStopField::PitPlus1, PitStopField::PitPlus2,
    PitStopField::PitPlus3, PitStopField::PitPlus4};

// The time of section s of the lap, or nullptr when the lap has no such element.
const TSectionTimes *sectionOf(const TLapTimes *lap, int32_t s)
{
    if (lap == nullptr || s < 0 || s >= lap->SectionTimes.length())
        return nullptr;
    return &lap->SectionTimes[s];
}

// A section time that a section column shows: above 0 and below an hour.
bool plausibleSectionTime(const PitStopContext &context, const TSectionTimes *time)
{
    return time != nullptr && time->SectionTime > 0
        && double(time->SectionTime) < 3600.0 * context.unitsPerSecond;
}

void setSeconds(const PitStopContext &context, PitStopRow &row, int32_t field, int64_t time)
{
    row[field] = context.seconds(time);
}

// Laps before the stop: lap - n for n = 1 to 4 where it exists with a time.
void fillPreStopLaps(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
    PitStopRow &row)
{
    for (int32_t n = 1; n <= 4; ++n) {
        const TLapTimes *before = PitStopLap(car, int64_t(lap) - n);
        if (before != nullptr && before->LapTime > 0)
            setSeconds(context, row, PitMinus[n - 1], before->LapTime);
    }
}

// Laps after the stop: first + n - 1 for n = 1 to 4 where it exists with a time.
void fillPostStopLaps(const PitStopContext &context, const TCompetitorInfo &car, int32_t first,
    PitStopRow &row)
{
    for (int32_t n = 1; n <= 4; ++n) {
        const TLapTimes *after = PitStopLap(car, int64_t(first) + n - 1);
        if (after != nullptr && after->LapTime > 0)
            setSeconds(context, row, PitPlus[n - 1], after->LapTime);
    }
}

void fillSections(const PitStopContext &context, const TLapTimes *inLap, const TLapTimes *outLap,
    PitStopRow &row)
{
    for (int32_t s = 0; s < context.columns.sectionCount; ++s) {
        if (const TSectionTimes *in = sectionOf(inLap, s); plausibleSectionTime(context, in))
            setSeconds(context, row, context.columns.inSection(s), in->SectionTime);
        if (const TSectionTimes *out = sectionOf(outLap, s); plausibleSectionTime(context, out))
            setSeconds(context, row, context.columns.outSection(s), out->SectionTime);
    }
}

void fillSharedLayout(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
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
        if (in >= 0 && inAfterOut) {
            const TSectionTimes *time = sectionOf(stopLap, in);
            if (time == nullptr)
                context.problem(car, lap, u"no in-lap section time"_s);
            else if (time->SectionTime >= 1)
                setSeconds(context, row, PitStopField::InLap, time->SectionTime);
        } else if (in >= 0 && inBeforeOut) {
            if (const TSectionTimes *time = sectionOf(nextLap, in))
                setSeconds(context, row, PitStopField::InLap, time->SectionTime);
        }

        row[PitStopField::OutLap] = 0.0;
        if (out >= 0 && inAfterOut) {
            const TSectionTimes *time = sectionOf(stopLap, out);
            if (time == nullptr)
                context.problem(car, lap, u"no out-lap section time"_s);
            else if (time->SectionTime >= 1)
                setSeconds(context, row, PitStopField::OutLap, time->SectionTime);
        } else if (out >= 0 && inBeforeOut) {
            if (const TSectionTimes *time = sectionOf(stopLap, out)) {
                if (time->SectionTime >= 1)
                    setSeconds(context, row, PitStopField::OutLap, time->SectionTime);
                else if (const TSectionTimes *next = sectionOf(nextLap, out))
                    setSeconds(context, row, PitStopField::OutLap, next->SectionTime);
            } else if (const TSectionTimes *next = sectionOf(nextLap, out)) {
                setSeconds(context, row, PitStopField::OutLap, next->SectionTime);
            }
        }

        if (const TLapTimes *before = PitStopLap(car, int64_t(lap) - 1))
            row[PitStopField::InRank] = before->Rank;
        if (nextLap != nullptr)
            row[PitStopField::OutRank] = nextLap->Rank;
        fillSections(context, stopLap, stopLap, row);
    }
    // Filled whatever the menu says; the column options only hide them.
    fillPreStopLaps(context, car, lap, row);
    fillPostStopLaps(context, car, lap + 1, row);
}

void fillOwnLineLayout(const PitStopContext &context, const TCompetitorInfo &car, int32_t lap,
    PitStopRow &row)
{
    const SessionModel &model = context.model;
    const TLapTimes *stopLap = PitStopLap(car, lap);
    const TLapTimes *nextLap = PitStopLap(car, int64_t(lap) + 1);
    if (const TSectionTimes *time = sectionOf(stopLap, model.TrackData.InLapIndex))
        setSeconds(context, row, PitStopField::InLap, time->SectionTime);
    if (const TLapTimes *before = PitStopLap(car, int64_t(lap) - 1))
        row[PitStopField::InRank] = before->Rank;
    if (nextLap != nullptr)
        row[PitStopField::OutRank] = nextLap->Rank;
    if (const TSectionTimes *time = sectionOf(nextLap, model.TrackData.OutLapIndex))
        setSeconds(context, row, PitStopField::OutLap, time->SectionTime);
    fillSections(context, stopLap, nextLap, row);
    if (context.options.ShowPrePitLaptimes)
        fillPreStopLaps(context, car, lap, row);
    // The stop spans the stop lap and the out-lap: Pit+1 is the lap after the out-lap.
    if (context.options.ShowPostPitLaptimes)
        fillPostStopLaps(context, car, lap + 2, row);
}

// The car of a lap-chart entry, looked up without adding it; nullptr when the number is not in
// the live field. The last car of a number wins, as everywhere the field is searched.
const TCompetitorInfo *carOf(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return nullptr;
    std::array<int32_t, 16> found {};
    const int32_t count = FindCompetitorIndices(model, number, found, -1, -1, -1);
    if (count <= 0)
        return nullptr;
    return &model.LiveCompetitors[found[size_t(std::min<int32_t>(count, found.size()) - 1)]];
}

// The number at entry 1 of the row; when that is empty, entry 0, then entries 2, 3, ...
QString rowLeaderNumber(const DynArray<TLapInfo> &row)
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
    const bool shared = PitLaneSharesStartFinish(model)
        || model.PitInLineIndex < model.PitOutLineIndex;
    if (shared)
        fillSharedLayout(context, car, lap, row);
    else
        fillOwnLineLayout(context, car, lap, row);
}

void FillBaseLap(
    const PitStopContext &context, const TCompetitorInfo &car, int32_t lap, PitStopRow &row)
{
    const SessionModel &model = context.model;
    const bool race = model.LiveSessionInfo.RunType == "R"_L1;
    if (!race || !context.options.TimeLostVsLeader) {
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
        = chart[lap].length() > 1 ? carOf(model, chart[lap][1].CarNumber) : nullptr;
    const TLapTimes *leaderLap = leader != nullptr ? PitStopLap(*leader, lap) : nullptr;
    if (leaderLap == nullptr) {
        context.problem(car, lap, u"no leader at the end of the lap"_s);
        return;
    }
    if (carLap->ElapsedTime < leaderLap->ElapsedTime) {
        row[PitStopField::BaseLap] = -1.0; // the lap chart and the laps disagree
        return;
    }

    int64_t k = int64_t(lap) + 1;
    if (k >= chart.length())
        k = chart.length() - 1;
    if (chart[k].length() >= 2)
        leader = carOf(model, rowLeaderNumber(chart[k]));
    // Forward through the leader's laps that ended before the car's stop lap: a lapped car is
    // measured against the leader's lap of the same time on track. A leader's lap not yet run
    // ends the search.
    while (leader != nullptr) {
        const TLapTimes *ahead = PitStopLap(*leader, k);
        if (ahead == nullptr || ahead->TOD < 1 || ahead->ElapsedTime >= carLap->ElapsedTime)
            break;
        ++k;
        if (k < chart.length() && chart[k].length() >= 2)
            leader = carOf(model, chart[k][1].CarNumber);
    }
    --k;
    const TLapTimes *base = leader != nullptr ? PitStopLap(*leader, k) : nullptr;
    if (base != nullptr && base->LapStatus != "T"_L1 && k >= 2)
        base = PitStopLap(*leader, k - 1);
    if (base == nullptr) {
        context.problem(car, lap, u"no leader's lap for the base lap"_s);
        return;
    }
    row[PitStopField::BaseLap] = context.seconds(base->LapTime);
}

} // namespace vantrel
