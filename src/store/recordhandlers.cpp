#include "store/recordhandlers.h"

#include "feed/sessionrecords.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/sectionlog.h"
#include "store/crossingrowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrowwriter.h"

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

    // Stints come with the stint store; until then the section times run without them.
    LineCrossingHooks crossings;
    crossings.rows = std::make_shared<CrossingRowWriter>(database);
    crossings.sections.appendSectionLogRow = [&database](const SectionLogRow &row) {
        if (database.isOpen())
            AppendSectionLogRow(database.connection(), row);
    };
    crossings.sections.setFeedStatusText = [&gear](const QString &text) {
        gear.FeedStatusText = text;
    };
    crossings.sessionConnection = [&database] { return database.connection(); };
    crossings.trackModelContext = setup.trackModelContext;
    crossings.carSettingsFolders = setup.carSettingsFolders;
    crossings.teamCars = setup.teamCars;
    crossings.debugTrace = setup.debugTrace;
    crossings.now = setup.now;
    registerLineCrossing(gear, std::move(crossings));

    SessionRecordHooks session;
    session.rows = std::make_shared<SessionRowWriter>(database);
    session.now = setup.now;
    session.clockMismatch = setup.clockMismatch;
    registerSessionRecordHandlers(gear, std::move(session));
}

} // namespace vantrel
