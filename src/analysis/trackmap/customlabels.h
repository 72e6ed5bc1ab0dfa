#pragma once

#include "analysis/trackmap/maphittest.h"
#include "analysis/trackmap/trackdefinition.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

// The free-text labels of a map window: adding, editing and deleting them, the point a dragged
// label stands for, and their placement at a GPS position. Pure functions on the window's list;
// the window asks the questions and redraws. Main thread, no lock.

// An input box: title, prompt and offered text; nothing when cancelled.
using LabelTextPrompt = std::function<std::optional<QString>(
    const QString &title, const QString &prompt, const QString &value)>;

// Add Custom: asks how many labels to add (an unreadable answer adds one, a cancelled box adds
// none), then each new label's caption ("Custom Label " + its number, offering the number).
// New labels start at map point (0, 0) with their own copy of font. The count added is capped
// so the list stays within MaxDefinitionListLength. Returns how many were added.
int32_t AddCustomLabels(std::vector<TLabelLocations> &labels, const LabelFontDefaults &font,
    const LabelTextPrompt &ask);

// Edit: asks the new caption of label index; false (nothing asked) when index names no label
// or the box was cancelled.
bool EditCustomLabel(
    std::vector<TLabelLocations> &labels, int32_t index, const LabelTextPrompt &ask);

// Delete: removes label index; the later labels move down a place with their fonts and places.
bool DeleteCustomLabel(std::vector<TLabelLocations> &labels, int32_t index);

// The point a label stands for: the centre of its rectangle, halves rounded toward zero.
QPoint LabelCentre(const QRect &label);

// A GPS reference on the map: the reference values of the map's settings, the screen point of the
// track's first point and the window's scale (pixels per map unit).
struct LabelGpsFrame
{
    GpsReference gps;
    QPoint start;
    double mapScale = 0;
};
// Whether positions can be turned into degrees and back (no scale is zero).
bool GpsFrameUsable(const LabelGpsFrame &frame);
// The longitude (x) and latitude (y) of a screen point; nothing for an unusable frame.
std::optional<QPointF> ScreenToGps(const LabelGpsFrame &frame, const QPoint &screen);
// The screen point of a longitude and latitude, truncated toward zero; nothing for an unusable
// frame or a point outside the pixel range.
std::optional<QPoint> GpsToScreen(const LabelGpsFrame &frame, double longitude, double latitude);

} // namespace vantrel
