#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// What the track-definition update reaches outside the live session: the primary track map, the
// setup dialog's track editor, the live-sections grid of the main window and the map fix-up
// request. The program fills them as its windows come; an empty hook skips its step (no primary
// map, no live grid). All run on the main thread with InputLock held.
struct TrackDefinitionHooks
{
    // The primary track map exists; only then are the control lines checked.
    std::function<bool()> primaryMapExists;
    // The primary track map writes the track definition file.
    std::function<void()> SaveTrackDefinition;
    // The setup dialog refills its track editor page when it exists and is visible.
    std::function<void()> refillTrackEditor;
    // The replay remote control exists and is visible (a replay is open then too).
    std::function<bool()> replayRemoteShown;
    // The live-sections grid: its column count, and its layout steps.
    std::function<int()> liveColumnCount;
    std::function<void(int count)> setLiveColumnCount;
    std::function<bool()> resetOnNewSession; // "Reset on NewSession"
    std::function<void(bool fromApplication)> SetupLiveSectionsColumns;
    std::function<void()> SizeLiveSectionsColumns;
    std::function<void()> LoadLiveSectionsColumns;
    // Asks the status timer to fix up the track map at its next tick.
    std::function<void()> requestMapFixUp;
};

// The session database file of an event and session in folder: "<event>_<code>.db", or
// "<event>_<code>_replay.db" for a replay's own database. Both names come from the feed: the
// name is cleaned, capped in length and never starts with ".", so the file stays in folder.
QString SessionDatabaseFileName(
    const QString &folder, const QString &eventName, const QString &sessionCode, bool replay);

} // namespace vantrel
