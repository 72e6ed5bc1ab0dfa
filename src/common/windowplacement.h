#pragma once

#include <QRect>

#include <vector>

namespace vantrel {

// Where a floating window may open so the user can reach it: its whole frame, title bar
// included, on one screen. Rectangles in, rectangle out; no widgets, any thread.

// The frame a window gets when it is shown. frame is its outer rectangle (title bar and borders
// included), screens the work areas of all screens and home the work area of the main window's
// screen. A frame that lies wholly in one work area stays. A window shown for the first time, or
// one whose frame touches no work area, is centred on home; any other window is moved the least
// way into the work area it overlaps most. A frame larger than its work area shrinks to it.
QRect ReachableFrame(
    const QRect &frame, bool firstShow, const std::vector<QRect> &screens, const QRect &home);

} // namespace vantrel
