/*
 * Small edits to the session model, written straight into its fields; nothing here takes a lock or
 * rebuilds the timing model. The routines for a new map share TrackMapFile, the polylines and
 * TrackData, so their order matters. SetTrackLengthFromMap counts the points
 * InstallTrackMapPolylines stored and must run after it. ResetTrackForNewMap empties the section
 * and line lists, which makes indexes taken earlier useless.
 */
#include "model/trackmapedits.h"

#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/inifile.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

void SetControlLines(SessionModel &model, const QString &controlLine, const QString &pitControlLine)
{
    // Line names are compared character for character, so a typed " SF " would never find the line
    // "SF" untrimmed. Only the names change here; ControlLineIndex and PitControlLineIndex keep
    // their old values until BuildTrackModel looks them up again.
    model.TrackData.ControlLine = controlLine.trimmed();
    model.TrackData.PitControlLine = pitControlLine.trimmed();
}

void ResetSectionMapPositions(SessionModel &model)
{
    for (TSectionData &section : model.TrackData.SectionList) {
        section.MapX = 0;
        section.MapY = 0;
    }
}

void StartMapFileLoad(SessionModel &model, const QString &mapFile)
{
    model.TrackMapFile = mapFile;
    model.SuppliedTrackDefinition.clear();
    ResetSectionMapPositions(model);
}

QString ApplyMapWindowSettings(SessionModel &model, const QString &towTimeLines, int32_t carColor,
    const QString &settingsMapFile)
{
    model.TowTimeLines = towTimeLines;
    SetDefaultCarColor(model, carColor, false);
    if (model.TrackMapFile.isEmpty())
        model.TrackMapFile = settingsMapFile;
    return model.TrackMapFile;
}

void SetTrackMapFile(SessionModel &model, const QString &mapFile)
{
    model.TrackMapFile = mapFile;
}

void SetBlueFlagThreshold(SessionModel &model, double seconds)
{
    model.BlueFlagThreshold = seconds;
}

void SetCircleTrack(
    SessionModel &model, double lengthMiles, const TTrackPolyline &track, const TTrackPolyline &pit)
{
    model.TrackData.TrackLength = lengthMiles;
    // The length is already stored at this point. One empty circle is enough to keep both old
    // ones, so track and pit always come from the same call.
    if (track.isEmpty() || pit.isEmpty())
        return;
    model.CircleTrackPoints = track;
    model.CirclePitPoints = pit;
}

void SetDefaultCarColor(SessionModel &model, int32_t color, bool everyCar)
{
    // Read before the overwrite, because the loop tells cars still in the old default by this
    // value.
    const int32_t old = model.DefaultCarColor;
    model.DefaultCarColor = color;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        if (everyCar || car.CarColor == old)
            car.CarColor = color;
    }
}

void SetTimeLineLabelPlace(SessionModel &model, int64_t line, int32_t x, int32_t y)
{
    TTimeLine &entry = model.TrackData.TimeLines[line];
    entry.TempLocation_X = x;
    entry.TempLocation_Y = y;
}

bool SetTimeLineLabelPlace(SessionModel &model, const QString &name, int32_t x, int32_t y)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    if (index < 0)
        return false;
    SetTimeLineLabelPlace(model, index, x, y);
    return true;
}

void ResetLabelPlaces(SessionModel &model)
{
    for (TTimeLine &line : model.TrackData.TimeLines) {
        line.TempLocation_X = 0;
        line.TempLocation_Y = 0;
    }
    ResetSectionMapPositions(model);
}

void BoundTimeLineDistance(SessionModel &model, int64_t line)
{
    TTimeLine &entry = model.TrackData.TimeLines[line];
    // The limit is the largest 32-bit signed integer, and a distance equal to it is kept. A
    // negative distance counts as unknown, so the next track build may fill it from the sections.
    if (entry.LapDistance > 2147483647.0)
        entry.LapDistance = -1;
}

void InstallTrackMapPolylines(SessionModel &model, const QString &mapFile,
    const TTrackPolyline &track, const TTrackPolyline &pit)
{
    model.TrackPoints = track;
    model.TrackMapFile = mapFile;
    model.PitPoints = pit;
}

void ClearTrackMapPolylines(SessionModel &model)
{
    model.TrackPoints.setLength(0);
    model.PitPoints.setLength(0);
}

void ResetTrackForNewMap(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.SectionList.setLength(0);
    track.TimeLines.setLength(0);
    track.Sections = 0;
    // BuildTrackModel overwrites these three counts only when it finds sections of that kind or
    // they are zero, so an old map's 4 loops would otherwise outlive a track without any.
    track.LSections = 0;
    track.SSections = 0;
    track.SPSections = 0;
    track.LastTrackRecord = u"X"_s;
    track.LastTimelineRecord.clear();
    if (track.CustomDefined) {
        track.ControlLineIndex = FindOrAddTimeLine(model, track.ControlLine, false);
        track.PitControlLineIndex = FindOrAddTimeLine(model, track.PitControlLine, false);
        model.PitLaneSectionIndex = FindSectionIndex(model, model.PitLaneSection);
    }
}

bool SetTrackLengthFromMap(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    if (track.TrackLength != 0)
        return false;
    const double points = double(model.TrackPoints.length());
    // Scaling before rounding keeps four decimals: 4000 points give 24854.85, rounded to 24855,
    // hence 2.4855 miles.
    track.TrackLength = std::nearbyint(points * 100000000.0 / 16093440.0) / 10000.0;
    return true;
}

int32_t RecountCustomSections(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    // Restarts from zero, so repeated calls do not add up.
    track.CustomCount = 0;
    for (const TSectionData &section : track.SectionList) {
        if (!IniFile::isValidSectionName(section.Name) || !IniFile::isValidKeyName(section.Name))
            continue;
        if (section.SectionType.contains(u'C'))
            ++track.CustomCount;
    }
    return track.CustomCount;
}

} // namespace vantrel
