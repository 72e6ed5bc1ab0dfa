#pragma once

#include "model/sessionmodel.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// Name-to-index lookups on the track of a session model. Each scans from index
// 0 upward and stops at the first hit, so with duplicate names the lowest
// index wins. Callers hold the model lock; an index stays valid only until the
// section or timing-line list next changes.

// Index in SectionList of the first section whose Name equals name with ASCII
// letters upper-cased; failing that, of the first whose Alias equals name
// exactly; else -1. A name match always beats an earlier alias match. An empty
// name is never matched through an alias (an empty alias means none).
int32_t FindSectionIndex(const SessionModel &model, const QString &name);

// Index of the first section whose Alias equals alias exactly; -1 when none
// and for an empty alias.
int32_t FindSectionIndexByAlias(const SessionModel &model, const QString &alias);

// Index of the first timing line named name (exact, case-sensitive). When none
// matches and add is set, appends a zero line with that Name and LapDistance
// -1.0 and returns its index; otherwise -1. An empty name gives -1 and adds
// nothing. Adding may move TimeLines, so no reference to an element may be
// held across this call.
int32_t FindOrAddTimeLine(SessionModel &model, const QString &name, bool add);

// BraskLoopName of the first timing line whose BraskLoopIndex is loopIndex;
// empty when there is none.
QString TimeLineNameByLoopId(const SessionModel &model, int32_t loopIndex);

} // namespace vantrel
