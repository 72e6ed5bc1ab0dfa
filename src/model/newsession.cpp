#include "model/newsession.h"

#include "model/replayview.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"

namespace vantrel {

void ClearSessionData(SessionModel &model)
{
    model.TrackOrderScoreboard.setLength(1);
    model.PitLaneScoreboard.setLength(1);
    ClearCompetitors(model);
    model.LineCrossingList = {};
    // The header's reset keeps the names a session's first record brings; the series and the
    // qualifying run length are the session's own all the same, and what comes next (an import,
    // a feed that names no series) starts from a fresh program's values.
    model.LiveSessionInfo.Series.clear();
    model.LiveSessionInfo.QRunLaps = 0;
    ResetSessionInfo(model);
    // The flag periods and laps of the session before would show as the new one's.
    ClearFlagState(model);
    model.LiveSessionInfo.Values = {};
    model.LapChartPositions = {};
    model.SessionBestSections.LapTime = 0;
    model.SessionBestSections.SectionTimes = {};
    model.GreenRollingLap.LapTime = 0;
    model.GreenRollingLap.SectionTimes = {};
    TTrackData &track = model.TrackData;
    track.SectionList = {};
    track.TrapSections = {};
    track.SpareSectionsA = {};
    track.SpareSectionsB = {};
    track.CustomSectionList = {};
    track.TimeLines = {};
    model.SectionRenames.clear();
    track.LastTrackRecord.clear();
    track.LastTimelineRecord.clear();
    // The lap length is the track's that the new session's track record brings: a session of
    // another kind (an import) would take the length of the track before.
    track.TrackLength = 0;
    track.LapLengthMetres = 0;
    model.LiveSessionInfo.TrackLength = 0;
    track.Sections = 0;
    track.LSections = 0;
    track.SPSections = 0;
    model.TeamCarInfo.Laps = 0;
    model.TeamCarIndex = -1;
    model.LapDetailList = {};
    // The views still hold the buffers of the field that went: a window reading them before the
    // next display refresh would show its cars again.
    ApplyViewSwitch(model);
}

} // namespace vantrel
