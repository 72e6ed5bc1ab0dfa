#include "model/listsorting.h"

#include "model/feedfields.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

void SortIntegers(DynArray<int32_t> &values, int32_t high)
{
    const int64_t last = std::min<int64_t>(high, values.high());
    if (last <= 0)
        return;
    std::sort(values.begin(), values.begin() + last + 1);
}

namespace {

int64_t lapSortKey(const TLapTimes &lap)
{
    return lap.LapTime > 0 ? lap.LapTime : std::numeric_limits<int64_t>::max();
}

// Positions in laps in the order SortLapsByTime gives: ties keep list order.
std::vector<size_t> lapListOrder(const std::vector<TLapTimes> &list)
{
    std::vector<std::pair<int64_t, size_t>> keys;
    keys.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i)
        keys.emplace_back(lapSortKey(list[i]), i);
    std::stable_sort(
        keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<size_t> order;
    order.reserve(keys.size());
    for (const auto &key : keys)
        order.push_back(key.second);
    return order;
}

template<typename T> struct IsDynArray : std::false_type
{
};
template<typename E> struct IsDynArray<DynArray<E>> : std::true_type
{
};

// True when a equals what copying b would give: doubles by their bits, texts
// by content (a null text is not an empty one), lists and telemetry by the
// buffer they share.
template<typename T> bool sameAsCopy(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    else if constexpr (std::is_same_v<T, QString>)
        return a.isNull() == b.isNull() && a == b;
    else if constexpr (IsDynArray<T>::value)
        return a.sharesWith(b);
    else
        return a == b;
}

bool lapSameAsCopy(const TLapTimes &a, const TLapTimes &b)
{
    bool same = true;
    forEachFieldEntry<TLapTimes>(
        [&](const auto &f) { same = same && sameAsCopy(a.*(f.member), b.*(f.member)); });
    return same;
}

} // namespace

void SortLapsByTime(TLapTimesArray &laps)
{
    if (laps.length() < 2)
        return;
    std::stable_sort(laps.begin(), laps.end(),
        [](const TLapTimes &a, const TLapTimes &b) { return lapSortKey(a) < lapSortKey(b); });
}

TLapTimesArray LapsSortedByTime(const TLapTimesArray &laps)
{
    const std::vector<TLapTimes> &list = laps.vector();
    std::vector<TLapTimes> sorted;
    sorted.reserve(list.size());
    for (const size_t position : lapListOrder(list))
        sorted.push_back(list[position]);
    return TLapTimesArray::fromVector(std::move(sorted));
}

void SortLapsByTimeInto(TLapTimesArray &sorted, const TLapTimesArray &laps)
{
    if (sorted.sharesWith(laps)) {
        // The records would be overwritten while they are read (one handle
        // given twice shares without a second owner to copy for).
        sorted = LapsSortedByTime(laps);
        return;
    }
    const std::vector<TLapTimes> &list = laps.vector();
    const std::vector<size_t> order = lapListOrder(list);
    // A buffer that other handles share is copied first: they keep the laps
    // they had.
    sorted.setLength(int64_t(order.size()));
    // A new lap moves every slower lap one place down. The record pushed out
    // of a place is held back, and taken for the next place when it is what
    // that place must hold: a shift moves records instead of copying each.
    std::optional<TLapTimes> displaced;
    for (size_t i = 0; i < order.size(); ++i) {
        TLapTimes &target = sorted[int64_t(i)];
        const TLapTimes &source = list[order[i]];
        if (lapSameAsCopy(target, source))
            continue;
        if (displaced && lapSameAsCopy(*displaced, source)) {
            std::swap(target, *displaced);
            continue;
        }
        displaced = std::move(target);
        target = source;
    }
}

} // namespace vantrel
