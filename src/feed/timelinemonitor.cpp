/*
 * Checks timing lines against the time T and switches the timing of their sections to match. The
 * first pass of MonitorTimelines hands a line to lineHit or lineMissed, which set its Active flag
 * and update the sections that start or end there. The second pass reads those flags to bridge
 * failed lines, so it must wait until the first has finished and neighbours have their new state.
 * The overload for the decoder only supplies its session and settings.
 */
#include "feed/timelinemonitor.h"

#include "feed/joinedsections.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/tracknames.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool isReliableLine(SessionModel &model, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    return index >= 0 && model.TrackData.TimeLines[index].Active;
}

bool touchesLine(const TSectionData &section, const QString &line)
{
    return section.StartLine == line || section.EndLine == line;
}

// The line is crossed again: its sections whose both lines are reliable are
// timed again.
void lineHit(SessionModel &model, int64_t i)
{
    TTimeLine &line = model.TrackData.TimeLines[i];
    line.MissCount = 0;
    // This must be set before the loop, because isReliableLine looks this same line up again by
    // name. A section whose other line is still unreliable stays as it is until that line is hit
    // too.
    line.Active = true;
    const QString name = line.Name;
    for (TSectionData &section : model.TrackData.SectionList) {
        if (!touchesLine(section, name))
            continue;
        if (isReliableLine(model, section.StartLine) && isReliableLine(model, section.EndLine)) {
            section.Enabled = true;
            if (section.SectionType == u"X"_s)
                section.SectionType = u"S"_s;
        }
    }
}

// Returns true when the line turned unreliable now.
bool lineMissed(SessionModel &model, int64_t i, int32_t threshold, int32_t fieldLimit)
{
    TTimeLine &line = model.TrackData.TimeLines[i];
    // The count stops at the largest int32_t value instead of overflowing.
    if (line.MissCount < std::numeric_limits<int32_t>::max())
        ++line.MissCount;
    // The lower limit decides: with a threshold of 10 and a field limit of 58, the 11th miss in a
    // row is over.
    const bool overLimit = line.MissCount > threshold || line.MissCount > fieldLimit;
    if (!overLimit)
        return false;
    // Only the change from reliable to unreliable touches the sections; later misses return false
    // and so do not start the bridging pass by themselves.
    const bool wasReliable = line.Active;
    line.Active = false;
    if (!wasReliable)
        return false;
    const QString name = line.Name;
    for (TSectionData &section : model.TrackData.SectionList) {
        if (!touchesLine(section, name))
            continue;
        section.Enabled = false;
        if (section.SectionType.contains(u'S'))
            section.SectionType = u"X"_s;
    }
    return true;
}

// The nearest reliable main-track line from i in the given direction; the
// first line when there is none.
int32_t nearestReliable(const DynArray<TTimeLine> &lines, int64_t i, int step)
{
    for (int64_t k = i + step; k >= 0 && k < lines.length(); k += step) {
        if (lines[k].Active && !lines[k].Pit)
            return int32_t(k);
    }
    return 0;
}

bool isBridged(const SessionModel &model, const QString &from, const QString &to)
{
    for (const TSectionData &section : model.TrackData.SectionList) {
        const bool bridgeName = beginsWithLetter(section.Name, u'S') || section.Name.endsWith(u'+');
        if (bridgeName && section.StartLine == from && section.EndLine == to)
            return true;
    }
    return false;
}

} // namespace

void MonitorTimelines(SessionModel &model, const TimeGearSettings &settings, int32_t T)
{
    TTrackData &track = model.TrackData;
    if (!settings.switchOn(TimeGearSettings::SwitchMonitorTimelines) || track.TimeLines.isEmpty()
        || T < 1)
        return;

    const int64_t cars = model.LiveCompetitors.length();
    // 30 cars give 2 x 29 = 58; 5 cars would give 8, so the floor of 20 applies.
    const auto fieldLimit = int32_t(std::max<int64_t>(2 * (cars - 1), 20));
    bool changed = false;
    // The last line of the list is not looked at.
    for (int64_t i = 0; i + 1 < track.TimeLines.length(); ++i) {
        if (track.TimeLines[i].LastCrossing >= T) {
            lineHit(model, i);
            changed = true;
        } else if (lineMissed(model, i, settings.MissCountThreshold, fieldLimit)) {
            changed = true;
        }
    }
    if (!changed)
        return;

    for (int64_t i = 0; i < track.TimeLines.length(); ++i) {
        const TTimeLine &line = track.TimeLines[i];
        if (line.Active || line.TrackLine != line.Name)
            continue;
        // Failed neighbours B and C between reliable A and D both search out to A and D, so
        // isBridged can spare the second one a duplicate section.
        const int32_t prev = nearestReliable(track.TimeLines, i, -1);
        const int32_t next = nearestReliable(track.TimeLines, i, +1);
        if (!isBridged(model, track.TimeLines[prev].Name, track.TimeLines[next].Name))
            InsertJoinedSection(model, prev, next);
    }
    track.Sections = int32_t(track.SectionList.length());
}

void MonitorTimelines(TTimeGear &gear, int32_t T)
{
    MonitorTimelines(gear.session(), gear.Settings, T);
}

} // namespace vantrel
