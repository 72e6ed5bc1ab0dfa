#include "store/recordhandlers.h"

#include "feed/timegear.h"
#include "feed/trackhandlers.h"

namespace vantrel {

RecordHandlers::RecordHandlers(
    TTimeGear &gear, SessionDatabase &database, RecordHandlerSetup setup)
    : m_lapRows(database)
{
    TrackFeedHooks track;
    track.trackModelContext = setup.trackModelContext;
    track.customTrackRecord = setup.customTrackRecord;
    registerTrackHandlers(gear, std::move(track));

    CompletedLapHooks laps;
    laps.settings = setup.lapSettings;
    laps.carSettingsFolders = setup.carSettingsFolders;
    laps.rows = &m_lapRows;
    registerCompletedLapHandler(gear, std::move(laps));
}

} // namespace vantrel
