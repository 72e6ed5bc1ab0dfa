#pragma once

#include "model/sessionmodel.h"

#include <QPoint>

#include <cstdint>

namespace vantrel {

// The writes an analysis map makes to the track's sections while it draws:
// the map place of a new section label and the distances of a section whose
// end was not known yet. Callers hold the model lock (InputLock).

// Stores mapPoint as the label place (MapX, MapY) of section index of
// SectionList. False, with nothing written, for an index outside the list.
bool StoreSectionLabelPlace(SessionModel &model, int32_t index, const QPoint &mapPoint);

// Sets EndDistance of section index to the lap distance of its end timing
// line (EndLine, looked up without adding) and StartDistance to that less the
// section's length. False, with nothing written, when the index or the line is
// unknown.
bool FillSectionDistancesFromEndLine(SessionModel &model, int32_t index);

} // namespace vantrel
