#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

class SessionModel;

// What the lines' distances are measured from: the lap length, the lines the sections run
// between and measure from, and the names of the lines there are. Two equal shapes give the
// same distances, so a rebuild between them need not measure the lines again, and must not:
// the feed's timeline record places its lines to the inch, and measuring them from the
// sections' lengths moves some by one.
struct TrackShape
{
    double trackLength = 0;
    QStringList measures; // control lines, blend, stint and pit-lane names, each section's
    QStringList lines; // sorted

    bool operator==(const TrackShape &) const = default;
};

TrackShape TrackShapeOf(const SessionModel &model);

// Whether a rebuild must measure the lines again (BuildTrackModel's Recalculate): the shape
// is not the one before, or a section's line is missing or of unknown distance, which only a
// measuring rebuild places.
bool TrackNeedsMeasuring(const SessionModel &model, const TrackShape &before);

} // namespace vantrel
