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
    // The track and its rules (name, venue, control and pit lines, in and out laps, sections,
    // lap length) are the session's: the next one brings its own track record, and a session
    // that brings none (an import) must run on a fresh program's track, not on the one before.
    model.TrackData = TTrackData {};
    const SessionModel fresh;
    model.PitLaneSection = fresh.PitLaneSection;
    model.PitInLine = fresh.PitInLine;
    model.PitOutLine = fresh.PitOutLine;
    model.SectionRenames.clear();
    model.DeletedTimeLines.clear();
    model.LiveSessionInfo.TrackLength = 0;
    model.TeamCarInfo.Laps = 0;
    model.TeamCarIndex = -1;
    model.LapDetailList = {};
    // The views still hold the buffers of the field that went: a window reading them before the
    // next display refresh would show its cars again.
    ApplyViewSwitch(model);
}

} // namespace vantrel
