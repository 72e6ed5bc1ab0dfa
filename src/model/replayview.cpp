/*
 * Picks the live or replay copy and points the view at it; both entry points go through
 * sourceRecords, so field, order and header come from one copy.
 */
#include "model/replayview.h"

namespace vantrel {

ViewSource SelectedViewSource(const SessionModel &model)
{
    return model.ReplayState.Active == 0 ? ViewSource::Live : ViewSource::Replay;
}

SourceRecords sourceRecords(SessionModel &model, ViewSource source)
{
    if (source == ViewSource::Live)
        return {model.LiveCompetitors, model.OverallScoreboard, model.LiveSessionInfo};
    TReplayState &replay = model.ReplayState;
    return {replay.Competitors, replay.OverallScoreboard, replay.SessionInfo};
}

void PointViewAt(SessionModel &model, ViewSource source)
{
    const SourceRecords records = sourceRecords(model, source);
    model.ViewCompetitors = records.competitors;
    model.ViewScoreboard = records.overallScoreboard;
    // Unlike the two shared arrays, the header is a value: later changes to the source's header
    // need another call to show.
    model.ViewSessionInfo = records.sessionInfo;
}

void ApplyViewSwitch(SessionModel &model)
{
    PointViewAt(model, SelectedViewSource(model));
}

} // namespace vantrel
