/*
 * Reduces one car's times for one section to a single value with its statistics. SectionWalkLimit
 * first bounds how many records may be looked at, then WalkSectionTimes adds them up until the
 * share or count is reached and derives mean, deviation and median from the times taken. The input
 * must be sorted fastest first, because the best time, the means of the best and the median all
 * rely on that order.
 */
#include "analysis/splitanalysis/sectiontimewalk.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Under the default rounding mode halves go to even: a sum of 5 over 2 times is 2.5 and gives 2.
// The count must not be 0.
int64_t roundedMean(int64_t sum, int64_t count)
{
    return int64_t(std::nearbyint(double(sum) / double(count)));
}

} // namespace

int64_t AverageCountTimes(double averageCount)
{
    return int64_t(std::nearbyint(averageCount));
}

int64_t SectionWalkLimit(const SectionWalkOptions &options)
{
    // With the list sorted, a limit of 1 leaves just the best time.
    if (!options.AverageTimes)
        return options.Form == SectionWalkForm::Database ? 1 : -1;
    return options.AverageCount <= 1 ? -1 : AverageCountTimes(options.AverageCount);
}

SectionWalkResult WalkSectionTimes(
    const std::vector<GreenSectionTime> &times, const SectionWalkOptions &options)
{
    SectionWalkResult result;
    const int64_t limit = SectionWalkLimit(options);
    const int64_t recordCount
        = limit < 0 ? int64_t(times.size()) : std::min<int64_t>(limit, int64_t(times.size()));
    // The sum of a long session's times outgrows 32 bits in the 0.1 ms unit.
    int64_t sum = 0;
    int64_t count = 0;
    std::vector<double> taken;
    for (int64_t record = 1; record <= recordCount; ++record) {
        const int64_t time = times[size_t(record - 1)].SectionTime;
        sum += time;
        taken.push_back(double(time));
        ++count;
        // The count passes 5 once, so this is the mean of the first five times; a walk that ends
        // earlier leaves 0.
        if (count == 5)
            result.T05 = sum / 5;
        if (count == 10)
            result.T10 = sum / 10;
        if (options.AverageTimes) {
            // The test follows the addition, so the time that crosses the share is still included.
            // With 10 times and 0.2 the bound is 2: records 1 and 2 pass, record 3 exceeds it and
            // ends the walk with three taken.
            if (options.AverageCount <= 1) {
                if (double(record) > double(recordCount) * options.AverageCount)
                    break;
            } else if (!(options.AverageCount > double(record))) {
                break;
            }
        }
    }
    result.Taken = int32_t(count);

    // The live form reports no time only when nothing was taken. The database form also does so
    // when its single time is below 1.
    if (options.Form == SectionWalkForm::Live)
        result.Value = count == 0 ? NoSectionTime : roundedMean(sum, count);
    else if (count <= 1)
        result.Value = sum < 1 ? NoSectionTime : sum;
    else
        result.Value = roundedMean(sum, count);

    // Dividing by count - 1 needs at least two times. For 100, 102 and 104 the mean is 102 and the
    // squares sum to 8, so SD is the root of 8 / 2, which is 2, and the median is 102.
    if (count >= 2) {
        const double mean = double(sum) / double(count);
        double squares = 0;
        for (const double t : taken)
            squares += (t - mean) * (t - mean);
        result.SD = int64_t(std::trunc(std::sqrt(squares / double(count - 1))));
        const size_t half = size_t(count / 2);
        if (count % 2 == 1)
            result.Median = int64_t(std::trunc(taken[half]));
        else if (count == 2 && options.Form == SectionWalkForm::Live)
            result.Median = int64_t(std::trunc(taken[1]));
        else
            result.Median = int64_t(std::trunc((taken[half - 1] + taken[half]) / 2));
    }

    // Lap and clock fields belong to one passage. Without averaging the limit is 1, so that
    // passage is the best one.
    if (options.Form == SectionWalkForm::Database && count > 0
        && (!options.AverageTimes || options.AverageCount <= 1)) {
        const GreenSectionTime &last = times[size_t(count - 1)];
        result.Lap = last.Lap;
        result.ElapsedTime = last.ElapsedTime;
        result.TOD = last.TOD;
    }
    return result;
}

} // namespace vantrel
