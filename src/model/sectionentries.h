#pragma once

#include "model/sessionmodel.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace vantrel {

// Small helpers shared by the section routines: bounded access to a lap's
// section entries and crossings, and the session's time constants. Callers
// hold the model lock.

// Entry index of a lap's section list, or nullptr when the list is shorter:
// a section beyond the list counts as having no entry.
inline TSectionTimes *sectionEntry(TLapTimes &lap, int64_t index)
{
    return index >= 0 && index < lap.SectionTimes.length() ? &lap.SectionTimes[index] : nullptr;
}
inline const TSectionTimes *sectionEntry(const TLapTimes &lap, int64_t index)
{
    return index >= 0 && index < lap.SectionTimes.length() ? &lap.SectionTimes[index] : nullptr;
}

// Crossing of timing line index stored with a lap, or nullptr when the lap's
// list is shorter.
inline const TCrossingInfo *crossingEntry(const TLapTimes &lap, int64_t index)
{
    return index >= 0 && index < lap.Crossings.length() ? &lap.Crossings[index] : nullptr;
}

// Grows a lap's section list to count entries; never shrinks it.
inline void growSections(TLapTimes &lap, int64_t count)
{
    if (lap.SectionTimes.length() < count)
        lap.SectionTimes.setLength(count);
}

// The session's time unit; a header that was never reset holds 0, which
// stands for milliseconds like 1.
inline int64_t sessionTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
}

// One day and one hour in the session's time unit.
inline int64_t oneDayInTimeUnits(const SessionModel &model)
{
    return sessionTimeUnit(model) * 86400000;
}
inline int64_t oneHourInTimeUnits(const SessionModel &model)
{
    return sessionTimeUnit(model) * 3600000;
}

// True when text is not empty and its first character is one of letters.
inline bool startsWithOneOf(const QString &text, QStringView letters)
{
    return !text.isEmpty() && letters.contains(text.front());
}

} // namespace vantrel
