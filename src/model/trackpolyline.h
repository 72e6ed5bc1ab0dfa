#pragma once

#include "platform/dynarray.h"

#include <cstdint>

namespace vantrel {

// One point of a track-map polyline. The polylines hold one point per metre of
// the lap, so a point's index doubles as its lap distance in metres.
struct TTrackArray
{
    double Distance = 0; // metres from the start/finish line
    double X = 0; // map units
    double Y = 0; // map units; larger y is drawn higher
    double Aux = 0; // optional fifth column of the map file; kept, not drawn
    bool Marked = false; // sixth column "T": drawn as a separate subset
};

using TTrackPolyline = DynArray<TTrackArray>;

// Pads a polyline to 3k + 1 points: copies of the last point's Distance with
// the first point's X and Y, so that a closed track returns to its start. An
// empty polyline stays empty.
void PadTrackPolyline(TTrackPolyline &points);

// Makes the polyline start at the point whose index is lapDistance truncated:
// the new point k is the old point k + k0, an index past the last has n - 1
// subtracted at most twice (the last point repeats the first, so the line is
// closed) and a point whose index still lies outside is left zero. Distances
// are not touched. Returns the number of points left zero because their index
// could not be wrapped into the line (a negative or far too large distance).
int64_t RotateTrackPolyline(TTrackPolyline &points, double lapDistance);

} // namespace vantrel
