/*
 * Reduces a track to a comparable set of texts plus its length, so that a snapshot taken earlier
 * can be checked against the model as it stands now. The check compares the shapes first and looks
 * at single lines only when they are equal.
 */
#include "model/trackshape.h"

#include "model/sessionmodel.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A section the rebuild measures from (the stop-time section measures nothing).
bool measuringSection(const TSectionData &section)
{
    return !section.Name.isEmpty() && section.Name != u"STOPTIME"_s;
}

bool lineKnown(const SessionModel &model, const QString &name)
{
    for (const TTimeLine &line : model.TrackData.TimeLines) {
        // The first line of that name decides; a negative distance means unknown.
        if (line.Name == name)
            return line.LapDistance >= 0;
    }
    return false;
}

} // namespace

TrackShape TrackShapeOf(const SessionModel &model)
{
    const TTrackData &track = model.TrackData;
    TrackShape shape;
    shape.trackLength = track.TrackLength;
    shape.measures << track.ControlLine << track.PitControlLine << model.BlendLine
                   << model.BlendTrack << model.StintStartLine << model.StintEndLine
                   << model.PitLaneSection;
    for (const TSectionData &section : track.SectionList) {
        if (measuringSection(section)) {
            // Seventeen digits tell any two different doubles apart, so even the smallest change
            // of length changes the text.
            shape.measures << section.Name + u'|' + section.StartLine + u'|' + section.EndLine
                    + u'|' + QString::number(section.Length, 'g', 17);
        }
    }
    for (const TTimeLine &line : track.TimeLines)
        shape.lines << line.Name;
    // Sorted so that a mere reordering of TimeLines does not count as a change; the sections'
    // order does count.
    shape.lines.sort();
    return shape;
}

bool TrackNeedsMeasuring(const SessionModel &model, const TrackShape &before)
{
    if (!(TrackShapeOf(model) == before))
        return true;
    for (const TSectionData &section : model.TrackData.SectionList) {
        if (measuringSection(section)
            && !(lineKnown(model, section.StartLine) && lineKnown(model, section.EndLine)))
            return true;
    }
    return false;
}

} // namespace vantrel
