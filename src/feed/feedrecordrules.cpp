/*
 * Keeps the derived parts of lap, section and crossing records consistent for the handlers that
 * write them. The functions work only on the records and session header passed in; clock sums go
 * through checked arithmetic, while the calendar date is computed in floating point.
 */
#include "feed/feedrecordrules.h"

#include "common/units.h"
#include "feed/feedlimits.h"
#include "platform/checked.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


// The header's unit; a header not yet set up counts in milliseconds.
int32_t timeUnitOf(const TSessionInfo &session)
{
    // A unit of at least 1 also keeps the date calculation from dividing by zero.
    return std::max(session.TimeUnit, 1);
}

} // namespace

bool AddArrivingLap(TLapTimesArray &laps, int32_t lap, int32_t sectionCount, int32_t lineCount)
{
    // All three checks precede any change, so a rejected record leaves the array as it was.
    RequireFeedLap(lap);
    RequireFeedSectionCount(sectionCount);
    RequireFeedTimingLineCount(lineCount);
    if (lap < laps.length())
        return false;
    laps.setLength(int64_t(lap) + 1);
    // The reference is taken after the array has grown, since growing may move the elements.
    TLapTimes &arriving = laps[lap];
    arriving.SectionTimes.setLength(sectionCount);
    arriving.Crossings.setLength(lineCount);
    return true;
}

void TakeOwnLists(TLapTimes &lap, bool sectionTimes, bool crossings)
{
    if (sectionTimes)
        lap.SectionTimes = lap.SectionTimes.copy();
    if (crossings)
        lap.Crossings = lap.Crossings.copy();
}

QString LapSectionStatus(const QString &lapStatus)
{
    if (lapStatus == u"Active"_s)
        return u"T"_s;
    if (lapStatus == u"In Pit"_s)
        return u"P"_s;
    return u"U"_s;
}

void SetPushToPassUsed(TLapTimes &lap, int32_t previousPushToPass)
{
    // A drop from 120 to 100 stores 20; a rise from 100 to 120 gives -20 and stores 0.
    const int32_t used = checkedSub(previousPushToPass, lap.PushToPass);
    lap.P2PUsed = used > 0;
    lap.DP2P = used > 0 ? used : 0;
}

int64_t LapTimeOfDay(const TSessionInfo &session, int64_t elapsed)
{
    return checkedAdd(checkedAdd(elapsed, int64_t(session.StartTime)), int64_t(session.TODOffset));
}

int64_t CrossingTimeOfDay(const TSessionInfo &session, int64_t elapsed)
{
    if (elapsed <= 0)
        return session.FeedTOD;
    return LapTimeOfDay(session, elapsed);
}

double CrossingDateTime(const TSessionInfo &session, int64_t elapsed)
{
    const double unitsPerDay = MillisecondsPerDay * timeUnitOf(session);
    return session.StartDate + double(session.StartTime) / unitsPerDay
        + double(elapsed) / unitsPerDay;
}

void SetSectionClock(TSectionTimes &section, int64_t tod)
{
    section.TOD = tod;
    // A section of 20,000 ending at 50,000 starts at 30,000.
    section.StartTOD = checkedNarrow<int32_t>(checkedSub(tod, int64_t(section.SectionTime)));
    section.EndTOD = checkedNarrow<int32_t>(tod);
}

} // namespace vantrel
