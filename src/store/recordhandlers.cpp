/*
 * Wires the decoder of one TTimeGear to a session database: for each group of records it fills a
 * struct of hooks and hands it to the matching register function. This happens once, in the
 * constructor; afterwards the registered hooks do the work as records arrive. They write through
 * row writers or through the row functions, and where they call the row functions directly they
 * test isOpen() first. Hooks that file section rows also add their standings to RowStandings in
 * the gear's session.
 */
#include "store/recordhandlers.h"

#include "feed/carvaluerecords.h"
#include "feed/lapcorrectionrecords.h"
#include "feed/sectiontimerecord.h"
#include "feed/telemetryrecord.h"

#include "feed/overallrecord.h"
#include "feed/sessionrecords.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/sectionlog.h"
#include "store/crossingrowwriter.h"
#include "store/recordrows.h"
#include "store/sessiondatabase.h"
#include "store/weatherlog.h"
#include "store/sessionrowwriter.h"

namespace vantrel {

// The hooks keep references to gear and database, pointers to the row writers held as members, and
// this, so none of these may go away while records are decoded. The stint writer gets the address
// of DatabaseLogging, not its value, so it can see later changes of the flag.
RecordHandlers::RecordHandlers(
    TTimeGear &gear, SessionDatabase &database, RecordHandlerSetup setup)
    : m_lapRows(database)
    , m_competitorRows(database)
    , m_qualifyingRows(database)
    , m_stintRows(database, &gear.session().DatabaseLogging)
{
    // The stints follow the crossings and driver changes; their rows join the parse pass's
    // transaction like every other row.
    const StintWriting stints {&m_stintRows, setup.now};

    TrackFeedHooks track;
    track.trackModelContext = setup.trackModelContext;
    track.customTrackRecord = setup.customTrackRecord;
    registerTrackHandlers(gear, std::move(track));

    CompletedLapHooks laps;
    laps.settings = setup.lapSettings;
    laps.carSettingsFolders = setup.carSettingsFolders;
    laps.rows = &m_lapRows;
    laps.timeStamp = setup.timeStamp;
    registerCompletedLapHandler(gear, std::move(laps));

    LineCrossingHooks crossings;
    crossings.sections.stints = MakeStintHooks(stints);
    // This writer is no member of the class; shared ownership keeps it alive as long as the hooks
    // that hold it.
    crossings.rows = std::make_shared<CrossingRowWriter>(database);
    // A passage the session holds already is the same passage (the race received again). The
    // rows written are kept in the session, which a session sent whole carries for its
    // receiver's rows.
    crossings.sections.appendSectionLogRow = [&database, &gear](const SectionLogRow &row) {
        // The open test comes first, so no connection is asked of a closed database. A standing is
        // added only when AddSectionLogRow returns true. The false marks it as filed by the
        // crossings; the section time hook below passes true.
        if (database.isOpen() && AddSectionLogRow(database.connection(), row))
            gear.session().RowStandings.Sections.append(SectionRowStandingOf(row, false));
    };
    crossings.sections.setFeedStatusText = [&gear](const QString &text) {
        gear.FeedStatusText = text;
    };
    // Asked at each call instead of once here, so the hook follows a database that is opened
    // later.
    crossings.sessionConnection = [&database] { return database.connection(); };
    crossings.trackModelContext = setup.trackModelContext;
    crossings.carSettingsFolders = setup.carSettingsFolders;
    crossings.teamCars = setup.teamCars;
    crossings.debugTrace = setup.debugTrace;
    crossings.now = setup.now;
    registerLineCrossing(gear, std::move(crossings));

    SectionTimeHooks sectionTimes;
    sectionTimes.putSectionLogRow = [&database, &gear](const SectionLogRow &row) {
        if (!database.isOpen())
            return false;
        PutSectionLogRow(database.connection(), row);
        // Reached only if the put did not throw, and run whether it updated a row or appended one.
        gear.session().RowStandings.Sections.append(SectionRowStandingOf(row, true));
        return true;
    };
    sectionTimes.carSettingsFolders = setup.carSettingsFolders;
    registerSectionTime(gear, std::move(sectionTimes));

    LapCorrectionHooks corrections;
    corrections.invalidateLapRow = [&database](const QString &sessionCode, const QString &number,
                                       int32_t elapsedTime, int32_t transponderId) {
        if (!database.isOpen())
            return false;
        // The result is dropped: the hook's true tells that the database was open, not that a lap
        // matched.
        InvalidateSessionLogRow(
            database.connection(), sessionCode, number, elapsedTime, transponderId);
        return true;
    };
    corrections.deleteLapRows = [&database](const QString &sessionCode, const QString &number,
                                    int32_t lap, int32_t elapsedTime) {
        if (!database.isOpen())
            return false;
        DeleteSessionLogRows(database.connection(), sessionCode, number, lap, elapsedTime);
        return true;
    };
    corrections.carSettingsFolders = setup.carSettingsFolders;
    registerLapCorrections(gear, std::move(corrections));

    WeatherHooks weather;
    if (setup.weatherLogFolder) {
        weather.appendWeatherLog
            = [this, folder = setup.weatherLogFolder, title = setup.applicationTitle](
                  const TSessionInfo &session, const TTrackData &track) {
                  // folder() is asked only when the log is made; later weather records keep using
                  // that log.
                  if (!m_weatherLog)
                      m_weatherLog = std::make_unique<WeatherLog>(folder(), title);
                  AppendWeatherLog(*m_weatherLog, session, track, false);
              };
    }
    weather.appendWeatherRow = [&database](const WeatherRow &row) {
        if (!database.isOpen())
            return false;
        AppendWeatherRow(database.weatherConnection(), row);
        return true;
    };
    weather.now = setup.now;
    registerWeather(gear, std::move(weather));

    TelemetryHooks telemetry;
    telemetry.now = setup.telemetryNow ? setup.telemetryNow : setup.now;
    telemetry.carSettingsFolders = setup.carSettingsFolders;
    registerTelemetry(gear, std::move(telemetry));

    CarValueHooks carValues;
    carValues.debugLog = setup.debugTrace;
    carValues.trackModelContext = setup.trackModelContext;
    // stints is captured by value because the local ends with the constructor; the copy still
    // points to m_stintRows.
    carValues.applyDriverChange = [stints](SessionModel &model, TCompetitorInfo &car) {
        ApplyDriverChange(model, car, stints);
    };
    carValues.carSettingsFolders = setup.carSettingsFolders;
    registerCarValues(gear, std::move(carValues));

    EntryRecordHooks entries;
    entries.applyDriverChange = [stints](SessionModel &model, int32_t carIndex) {
        ApplyDriverChange(model, model.LiveCompetitors[carIndex], stints);
    };
    entries.rows = &m_competitorRows;
    entries.carSettingsFolders = setup.carSettingsFolders;
    registerEntryHandler(gear, std::move(entries));

    StandingRecordHooks standings;
    standings.rows = &m_qualifyingRows;
    standings.carSettingsFolders = setup.carSettingsFolders;
    standings.displayDigits = [lapSettings = setup.lapSettings] {
        return lapSettings ? lapSettings().Digits : CompletedLapSettings {}.Digits;
    };
    standings.now = setup.telemetryNow ? setup.telemetryNow : setup.now;
    // Copied here and moved in the next call; the other order would hand this handler emptied
    // hooks.
    registerQualifyingHandler(gear, standings);
    registerOverallHandler(gear, std::move(standings));
    SessionRecordHooks session;
    session.rows = std::make_shared<SessionRowWriter>(database);
    session.now = setup.now;
    session.clockMismatch = setup.clockMismatch;
    registerSessionRecordHandlers(gear, std::move(session));
}

// Defined here, where WeatherLog is a complete type; the header only declares it, which is not
// enough for the unique_ptr to delete it.
RecordHandlers::~RecordHandlers() = default;

} // namespace vantrel
