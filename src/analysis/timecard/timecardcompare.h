#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

struct TCompetitorInfo;

// The two-car comparison of a time card: which laps of two cars lie around a chosen moment of
// the session, and how the user's answers are read. Pure functions; the card calls them on the
// main thread, reading the cars under InputLock.

// The end of a window that runs to the end of the session.
inline constexpr int64_t TimeCardOpenEnd = std::numeric_limits<int64_t>::max();

// A span of session elapsed time, in the session's time units, both ends included.
struct TimeCardElapsedSpan
{
    int64_t Start = 0;
    int64_t End = 0;

    friend bool operator==(const TimeCardElapsedSpan &, const TimeCardElapsedSpan &) = default;
};

// The elapsed time at the end of each lap of a car, lap 0 first, up to its last completed lap;
// the lap in progress is left out.
std::vector<int64_t> TimeCardLapEndTimes(const TCompetitorInfo &car);

// One car's window around t: with j the first lap whose end is at or after t, the laps j and
// j + 1 when both are real laps before the last one; otherwise (t before the first lap, on or
// after the last) from the end of the last lap to the end of the session. endTimes holds at
// least one entry.
TimeCardElapsedSpan TimeCardCarWindow(std::span<const int64_t> endTimes, int64_t t);

// Both cars' windows together: the earlier start and the later end.
TimeCardElapsedSpan TimeCardCompareWindow(
    std::span<const int64_t> car1, std::span<const int64_t> car2, int64_t t);

// The window's ends in seconds, as the work table's ElapsedTime holds them; an open end gives
// no upper bound.
struct TimeCardElapsedFilter
{
    double FromSeconds = 0;
    std::optional<double> ToSeconds;

    friend bool operator==(const TimeCardElapsedFilter &, const TimeCardElapsedFilter &) = default;
};
TimeCardElapsedFilter TimeCardElapsedFilterOf(const TimeCardElapsedSpan &span, double timeUnit);

// The answer offered first: of the first two cars of the list, each but "X" followed by ",".
QString TimeCardCompareDefault(const QStringList &carList);

// An answer "car1[,car2[,elapsed]]" taken apart, each part trimmed; a part the answer lacks is
// empty, and the card asks for it.
struct TimeCardCompareAnswer
{
    QString Car1;
    QString Car2;
    QString Elapsed;
};
TimeCardCompareAnswer ReadTimeCardCompareAnswer(const QString &answer);

// The chosen moment in time units: the text's seconds x 1000 x timeUnit, rounded; an empty or
// unreadable text gives 0. No value when it does not fit a signed 32-bit number.
std::optional<int64_t> TimeCardCompareMoment(const QString &text, double timeUnit);

} // namespace vantrel
