/*
 * Works out the stretch of session time that a two-car comparison shows, and reads the texts the
 * user answers with. Each car's lap end times give a window around the chosen moment, the two
 * windows are merged, and the result is turned into seconds for the card's row filter.
 */
#include "analysis/timecard/timecardcompare.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "model/competitor.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

std::vector<int64_t> TimeCardLapEndTimes(const TCompetitorInfo &car)
{
    // Laps + 1 entries, because lap 0 comes first: with Laps 3 the entries 0 to 3 are read. The
    // list length caps this, and a negative Laps counts as 0.
    const int64_t count
        = std::min<int64_t>(int64_t(std::max(car.Laps, 0)) + 1, car.LapList.length());
    std::vector<int64_t> times;
    times.reserve(size_t(std::max<int64_t>(count, 0)));
    for (int64_t lap = 0; lap < count; ++lap)
        times.push_back(car.LapList[lap].ElapsedTime);
    return times;
}

TimeCardElapsedSpan TimeCardCarWindow(std::span<const int64_t> endTimes, int64_t t)
{
    if (endTimes.empty())
        return {0, TimeCardOpenEnd};
    const size_t length = endTimes.size();
    size_t j = 0;
    while (j < length && endTimes[j] < t)
        ++j;
    // With ends 0, 60, 120 and 180, t = 70 stops at j = 2 and gives 120 to 180. For t = 130, j is
    // 3 with no lap after it, so the window is 180 to the open end.
    if (j >= 1 && j + 1 < length)
        return {endTimes[j], endTimes[j + 1]};
    return {endTimes.back(), TimeCardOpenEnd};
}

TimeCardElapsedSpan TimeCardCompareWindow(
    std::span<const int64_t> car1, std::span<const int64_t> car2, int64_t t)
{
    const TimeCardElapsedSpan a = TimeCardCarWindow(car1, t);
    const TimeCardElapsedSpan b = TimeCardCarWindow(car2, t);
    // The open end is the largest int64_t, so it wins the maximum whenever either car has it.
    return {std::min(a.Start, b.Start), std::max(a.End, b.End)};
}

TimeCardElapsedFilter TimeCardElapsedFilterOf(const TimeCardElapsedSpan &span, double timeUnit)
{
    // The same arithmetic as the work table's ElapsedTime, so a lap's own end compares equal.
    const auto seconds = [timeUnit](int64_t time) { return double(time) / 1000.0 / timeUnit; };
    TimeCardElapsedFilter filter;
    filter.FromSeconds = seconds(span.Start);
    // The open end is a marker and must not be converted to seconds; ToSeconds stays empty
    // instead.
    if (span.End != TimeCardOpenEnd)
        filter.ToSeconds = seconds(span.End);
    return filter;
}

QString TimeCardCompareDefault(const QStringList &carList)
{
    QString answer;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, carList.size()); ++i) {
        // A skipped "X" is not replaced by a later car: "X", "12", "15" gives "12,".
        if (carList.at(i) != u"X"_s)
            answer += carList.at(i) + u',';
    }
    return answer;
}

TimeCardCompareAnswer ReadTimeCardCompareAnswer(const QString &answer)
{
    TimeCardCompareAnswer read;
    if (!answer.contains(u',')) {
        read.Car1 = answer.trimmed();
        return read;
    }
    QString rest = answer;
    read.Car1 = NextField(u","_s, rest).trimmed();
    if (rest.contains(u',')) {
        read.Car2 = NextField(u","_s, rest).trimmed();
        read.Elapsed = rest.trimmed();
    } else {
        read.Car2 = rest.trimmed();
    }
    return read;
}

std::optional<int64_t> TimeCardCompareMoment(const QString &text, double timeUnit)
{
    const double units = std::round(TimeTextToSeconds(text.trimmed()) * 1000.0 * timeUnit);
    // Checked before the cast, because converting a double that does not fit the integer type is
    // undefined behaviour.
    if (!std::isfinite(units) || units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int64_t(units);
}

} // namespace vantrel
