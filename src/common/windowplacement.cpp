/*
 * Brings a window's frame onto one screen by rectangle arithmetic alone: it tests for containment,
 * picks the work area with the largest overlap, then shrinks the frame and either centres or
 * clamps it. Shrinking has to come first, as clamping needs a frame no larger than the area.
 */
#include "common/windowplacement.h"

#include <algorithm>

namespace vantrel {

namespace {

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    // Widening one factor first keeps the product out of 32-bit overflow.
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect ReachableFrame(
    const QRect &frame, bool firstShow, const std::vector<QRect> &screens, const QRect &home)
{
    if (!frame.isValid() || screens.empty())
        return frame;
    // Runs before firstShow is looked at, so a new window already wholly on a screen is not
    // centred.
    for (const QRect &screen : screens) {
        if (screen.contains(frame))
            return frame;
    }
    const QRect *target = nullptr;
    qint64 best = 0;
    for (const QRect &screen : screens) {
        const qint64 area = overlapArea(frame, screen);
        // The strict comparison gives a tie to the earlier screen and leaves target null without
        // overlap.
        if (area > best) {
            best = area;
            target = &screen;
        }
    }
    const bool centre = firstShow || !target;
    const QRect area = centre && home.isValid() ? home : (target ? *target : screens.front());
    if (area.isEmpty())
        return frame;

    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (centre) {
        placed.moveCenter(area.center());
        // An odd difference leaves the frame a pixel left of or above the middle, never outside.
        placed.moveTopLeft(
            {std::max(placed.left(), area.left()), std::max(placed.top(), area.top())});
        return placed;
    }
    // QRect's right() and bottom() are the last pixel column and row inside.
    if (placed.right() > area.right())
        placed.moveRight(area.right());
    if (placed.bottom() > area.bottom())
        placed.moveBottom(area.bottom());
    if (placed.left() < area.left())
        placed.moveLeft(area.left());
    if (placed.top() < area.top())
        placed.moveTop(area.top());
    return placed;
}

} // namespace vantrel
