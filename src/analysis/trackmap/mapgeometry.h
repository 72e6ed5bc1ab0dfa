#pragma once

#include "analysis/trackmap/trackdefinition.h"
#include "model/trackpolyline.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

struct TSectionData;

// Map geometry of a track-map window: the transform between map units and the
// pixels of its drawing area, the fit of the track into that area, and where
// labels go. Pure functions on values the window owns; the window calls them on
// the main thread while it holds InputLock for the polylines it passes in.

// The window's transform. Screen x grows to the right and screen y downwards,
// while larger map y is drawn higher.
struct MapTransform
{
    double Angle = 0; // degrees, turned about Reference
    double Scale = 1; // pixels per map unit
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    QPoint Reference; // first point of the reference polyline, rounded
};

// Degrees to radians as the map has always turned its points. Keeping this
// slightly short of pi / 180 in both directions keeps stored label places
// where they were drawn.
constexpr double MapDegreesToRadians = 0.0174532;

// The polyline the map is fitted to and the one drawn with it: the circle
// track's pair while Circle Track is on, else the map file's.
struct MapPolylines
{
    const TTrackPolyline *track = nullptr;
    const TTrackPolyline *pit = nullptr;
};
MapPolylines SelectMapPolylines(const TTrackPolyline &trackPoints, const TTrackPolyline &pitPoints,
    const TTrackPolyline &circleTrackPoints, const TTrackPolyline &circlePitPoints,
    bool circleTrack);

// The first point of polyline with X and Y rounded; (0, 0) for an empty one.
QPoint MapReferencePoint(const TTrackPolyline &polyline);

// The conversions throw OverflowError when a result leaves 32 bits.

// An integer map point to a screen point.
QPoint MapPointToScreen(const MapTransform &transform, const QPoint &point);
// A polyline point to a screen point: X and Y rounded first.
QPoint MapToScreen(const MapTransform &transform, const TTrackArray &point);
// A screen point back to the integer map point drawn there.
QPoint ScreenToMap(const MapTransform &transform, const QPoint &screen);

// The area a map is fitted into. printTextHeight is the height of "X" on the
// printer's canvas, used only while printing.
struct MapFitArea
{
    int32_t width = 0;
    int32_t height = 0;
    bool printing = false;
    int32_t printTextHeight = 0;
};

// Fits the rotated bounding box of both polylines into area: centred, then
// moved left by 2.5 % of the width and down by 2.5 % of the height, leaving a
// margin on screen for the labels. Sets Reference from track. Returns false
// and leaves Scale and the offsets alone when the box has no width or no
// height (a straight line along one axis, or no points), or when the area
// leaves no room inside its margins. Throws OverflowError when a coordinate
// leaves 32 bits.
bool FitTrackToArea(MapTransform &transform, const TTrackPolyline &track, const TTrackPolyline &pit,
    const MapFitArea &area);

// The screen points of polyline, element i the transform of point i, or of
// point length - 1 - i when reversed (a circle track driven counter-clockwise).
// The window rebuilds both screen polylines after every fit, also one that kept
// the previous transform.
std::vector<QPoint> ScreenPolyline(
    const MapTransform &transform, const TTrackPolyline &polyline, bool reversed);

// Which section types get a label, from the map's option items.
struct SectionLabelTypes
{
    bool standard = false; // type text containing "S"
    bool custom = false; // "C"
    bool intermediate = false; // "I"
};
bool WantsSectionLabel(const QString &sectionType, const SectionLabelTypes &types);

// A speed-trap section gets a label when it has a name that does not begin
// with "P" (pit-lane traps are left off the map).
bool WantsSpeedTrapLabel(const QString &name);

// The lap distance in whole metres of the middle of section: from its end
// distance, or the track length (miles) when it has none, back by its length.
int64_t SectionLabelMetre(const TSectionData &section, double trackLengthMiles);

// The screen point a label of the section at metre sits on: that element of the
// screen track, or its last element when metre falls outside 1 .. length - 2.
// nullopt for an empty screen track.
std::optional<QPoint> SectionLabelAnchor(const std::vector<QPoint> &screenTrack, int64_t metre);

// The top-left corner of a label of textSize centred on point.
QPoint CentredLabelTopLeft(const QPoint &point, const QSize &textSize);

// Where a section label goes: its stored place when both MapX and MapY are
// set, else topLeft, which is then stored (as a map point) so that the label
// stays on the same piece of track when the map is rescaled.
QPoint PlaceSectionLabel(
    TSectionData &section, const MapTransform &transform, const QPoint &topLeft);

// The questions of Clear Custom Labels, answered by the window.
struct CustomLabelPrompts
{
    // "Clear all custom labels? ..." with Yes and No; true for Yes.
    std::function<bool(const QString &question)> confirmClearAll;
    // An input box: title, prompt and default text; returns the text entered,
    // or the default when the box is cancelled.
    std::function<QString(const QString &title, const QString &prompt, const QString &value)>
        askText;
};

// Clear Custom Labels: Yes clears them all; No asks the number of labels,
// keeping currentCount (the window's label controls) when the answer is not a
// count from 0 to MaxDefinitionListLength. Labels past the new count are
// dropped; each new label is asked its caption, starts at map point (0, 0) and
// gets its own copy of customFont. Returns the new count; the window then
// frees surplus controls, saves the track definition and rebuilds its labels.
int32_t ClearCustomLabels(std::vector<TLabelLocations> &labels, int32_t currentCount,
    const LabelFontDefaults &customFont, const CustomLabelPrompts &prompts);

// Gives the selected custom label its own copy of font. False when selected
// names no label.
bool SetIndividualCustomFont(
    std::vector<TLabelLocations> &labels, int32_t selected, const LabelFontDefaults &font);

} // namespace vantrel
