#pragma once

#include "model/trackpolyline.h"

#include <cstdint>

class QIODevice;

namespace vantrel {

// Reading one polyline of a track-map file: comma-separated text, one point per
// line (column 1 ignored, then Distance, X, Y, optional Aux and "T" for marked),
// no header, empty lines skipped, and the file's last line never read as data.
// A map file is outside input: the point count and the line length are bounded.
// Stateless; any thread.

constexpr int64_t MaxMapPoints = 100000;
constexpr int64_t MaxMapLineBytes = 4096;

struct MapPolylineRead
{
    enum class Outcome {
        Read, // points holds the polyline, padded to 3k + 1
        NoData, // no data line before the last line (empty or one-line file)
        BadLine, // a line whose numbers cannot be read; line says which
        TooManyPoints, // more than MaxMapPoints data lines; line is the first one over
        LineTooLong, // a line over MaxMapLineBytes; line says which
    };
    Outcome outcome = Outcome::NoData;
    TTrackPolyline points;
    // Ordinal of the failing line among the non-empty lines, 1 for the first.
    int64_t line = 0;
};

// Reads a polyline from the device's current position to its end. A pit-lane
// polyline reads columns 2 to 4 only. Text is taken as UTF-8 when a line is
// valid UTF-8, else as Windows-1252; numbers always with "." as the decimal
// separator, and a number that is not finite fails its line.
MapPolylineRead ReadMapPolyline(QIODevice &device, bool pitLane);

} // namespace vantrel
