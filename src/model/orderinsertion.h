#pragma once

#include "model/orders.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {

// Helpers of the orders that are built again at every crossing. An order whose rule is a strict
// weak order on the cars' keys, with equal cars in field order, is one order whatever the cars
// are sorted from; from the order of the last update, which a crossing changes by a car or two,
// an insertion sort takes about one comparison per car instead of one per pair of cars.

// The field positions below n that board places (positions 1 onwards) and taken accepts, each
// once and in board order, then the other accepted positions in field order. A board of an
// earlier field or of another rule only makes a worse start.
template<typename Taken>
void StartFromBoard(
    const TArrayOfScoreboard &board, int32_t n, Taken taken, std::vector<int32_t> &order)
{
    thread_local std::vector<char> seen;
    seen.assign(size_t(n), 0);
    order.clear();
    const std::vector<TScoreboard> &places = board.vector();
    for (size_t p = 1; p < places.size(); ++p) {
        const int32_t i = places[p].CompetitorIndex;
        if (i >= 0 && i < n && !seen[size_t(i)] && taken(i)) {
            seen[size_t(i)] = 1;
            order.push_back(i);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!seen[size_t(i)] && taken(i))
            order.push_back(i);
    }
}

// Sorts order by before, a strict weak order on the positions, with equal positions in field
// order: the result depends on before alone, not on the start.
template<typename Before>
void SortFromStart(std::vector<int32_t> &order, Before before)
{
    const auto less = [&before](int32_t a, int32_t b) {
        if (before(a, b))
            return true;
        return !before(b, a) && a < b;
    };
    for (size_t k = 1; k < order.size(); ++k) {
        const int32_t moving = order[k];
        size_t j = k;
        for (; j > 0 && less(moving, order[j - 1]); --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
}

} // namespace vantrel
