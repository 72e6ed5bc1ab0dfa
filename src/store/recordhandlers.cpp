#include "store/recordhandlers.h"

#include "feed/overallrecord.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/sectionlog.h"
#include "store/crossingrowwriter.h"
#include "store/sessiondatabase.h"

namespace vantrel {

RecordHandlers::RecordHandlers(
    TTimeGear &gear, SessionDatabase &database, RecordHandlerSetup setup)
    : m_lapRows(database)
    , m_competitorRows(database)
    , m_qualifyingRows(database)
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

    // Driver changes reach the stints with the stint store; until then the entry only names them.
    EntryRecordHooks entries;
    entries.rows = &m_competitorRows;
    entries.carSettingsFolders = setup.carSettingsFolders;
    registerEntryHandler(gear, std::move(entries));

    StandingRecordHooks standings;
    standings.rows = &m_qualifyingRows;
    standings.carSettingsFolders = setup.carSettingsFolders;
    standings.displayDigits = [lapSettings = setup.lapSettings] {
        return lapSettings ? lapSettings().Digits : CompletedLapSettings {}.Digits;
    };
    standings.now = setup.now;
    registerQualifyingHandler(gear, standings);
    registerOverallHandler(gear, std::move(standings));
}

} // namespace vantrel
