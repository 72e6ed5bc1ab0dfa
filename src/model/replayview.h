#pragma once

#include "model/sessionmodel.h"

namespace vantrel {

// The switch between the live model and the replay copy. The feed and the
// bridge always write the live model (LiveCompetitors, OverallScoreboard,
// LiveSessionInfo); only the replay remote builds and changes the replay copy
// in ReplayState; the displays read the view variables (ViewCompetitors,
// ViewScoreboard, ViewSessionInfo), which the view switch points at whichever
// copy ReplayState.Active selects. Callers hold the model lock (InputLock).

// One copy of the session: the live model or the replay copy.
enum class ViewSource { Live, Replay };

// The copy the displays show: Replay while ReplayState.Active is not 0.
ViewSource SelectedViewSource(const SessionModel &model);

// The field, overall order and header of one copy, as references into the
// model. Valid while the model lives; a handle that grows a DynArray through
// them changes the model's own handle.
struct SourceRecords
{
    ArrayOfCompetitors &competitors;
    TArrayOfScoreboard &overallScoreboard;
    TSessionInfo &sessionInfo;
};
SourceRecords sourceRecords(SessionModel &model, ViewSource source);

// Points ViewCompetitors and ViewScoreboard at source's field and overall
// order (second handles to the same buffers) and copies its header into
// ViewSessionInfo, whatever ReplayState.Active says: the replay remote does
// this to order the replay copy through the routines that work on the view.
// Whoever does so applies the view switch again when done.
void PointViewAt(SessionModel &model, ViewSource source);

// The view switch: PointViewAt the copy that ReplayState.Active selects.
// Growing the field gives it a buffer of its own, so a display
// applies the switch again before it reads the view.
void ApplyViewSwitch(SessionModel &model);

} // namespace vantrel
