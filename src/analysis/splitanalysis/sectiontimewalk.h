#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The walk over a car's green section times that turns them into one table value: the best time,
// or the mean of the best n or the best n % of them, with the means of the 5 and 10 best, the
// sample standard deviation and the median. Users compare these figures with earlier sessions,
// so the rules stay exactly as they were, odd corners included (a fraction walk takes one time
// more than its share; the live form's median of two is the slower time).

// A time marking a section in which a row has no time.
inline constexpr int64_t NoSectionTime = 999999;

// One green section passage, as the session's section log holds it.
struct GreenSectionTime
{
    int64_t SectionTime = 0;
    std::optional<int64_t> Lap;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
};

enum class SectionWalkForm {
    Live, // Average Times over the live field
    Database, // the database mode
};

struct SectionWalkOptions
{
    SectionWalkForm Form = SectionWalkForm::Live;
    bool AverageTimes = false;
    // 1 or less: a share of the times (0.2 = 20 %); above 1: a count of best times.
    double AverageCount = 0;
};

struct SectionWalkResult
{
    int64_t Value = NoSectionTime;
    int64_t T05 = 0; // mean of the 5 best, truncated; 0 with fewer
    int64_t T10 = 0;
    std::optional<int64_t> SD; // with 2 or more times taken
    std::optional<int64_t> Median;
    // Database form, without Average Times or with a share: the passage the walk ended on.
    std::optional<int64_t> Lap;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
    int32_t Taken = 0;
};

// AverageCount as a count of times: rounded to the nearest integer, halves to even.
int64_t AverageCountTimes(double averageCount);

// How many times a query hands the walk: all with a share (the walk needs the whole count), the
// rounded count with a count, one without Average Times in the database form. -1 for all.
int64_t SectionWalkLimit(const SectionWalkOptions &options);

// Walks times, fastest first (as the section query orders them), and reduces them.
SectionWalkResult WalkSectionTimes(
    const std::vector<GreenSectionTime> &times, const SectionWalkOptions &options);

} // namespace vantrel
