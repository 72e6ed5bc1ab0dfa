/*
 * Reshapes a map polyline in place, either lengthening it to 3k + 1 points or shifting its start,
 * with an empty line left alone by both.
 */
#include "model/trackpolyline.h"

#include <cmath>
#include <vector>

namespace vantrel {

void PadTrackPolyline(TTrackPolyline &points)
{
    const int64_t count = points.length();
    if (count == 0)
        return;
    const int64_t last = count - 1;
    if (last % 3 == 0)
        return;
    // With 5 points, last is 4 and 4 % 3 is 1, so 2 are added, giving 7.
    const int64_t padding = 3 - last % 3;
    TTrackArray pad;
    pad.Distance = points[last].Distance;
    pad.X = points[0].X;
    pad.Y = points[0].Y;
    points.setLength(count + padding);
    for (int64_t i = count; i < count + padding; ++i)
        points[i] = pad;
}

int64_t RotateTrackPolyline(TTrackPolyline &points, double lapDistance)
{
    const int64_t n = points.length();
    if (n == 0)
        return 0;
    // A distance from outside (feed, definition file) may be anything; beyond the
    // line's own length no index can be wrapped back in anyway.
    const double bounded = std::isfinite(lapDistance)
        ? std::fmax(-double(n) * 4, std::fmin(lapDistance, double(n) * 4))
        : double(n) * 4;
    // The clamp to four line lengths keeps this cast in range; at that upper bound two wraps still
    // leave each index outside, so every point is lost.
    const int64_t k0 = int64_t(std::trunc(bounded));
    const std::vector<TTrackArray> old(points.begin(), points.end());
    int64_t lost = 0;
    for (int64_t k = 0; k < n; ++k) {
        int64_t index = k + k0;
        // Subtracting n - 1 skips the repeated closing point: with n = 5 and k0 = 3, k = 2 gives
        // 5, then 1.
        for (int wraps = 0; wraps < 2 && index > n - 1; ++wraps)
            index -= n - 1;
        if (index < 0 || index > n - 1) {
            points[k] = TTrackArray {};
            ++lost;
        } else {
            points[k] = old[size_t(index)];
        }
    }
    return lost;
}

} // namespace vantrel
