#pragma once

#include "model/competitor.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

class QIODevice;

namespace vantrel {

class SessionModel;

// The session snapshot: the track, the session header, the field and the flag
// periods as four encoded values (version 1, AnsiString code pages flagged),
// the content of ".bin" session files and of the session transfer between
// workstations. A fifth value may follow them: what the feed's lap, crossing,
// section and flag rows were written with (RowStandings), written only when there is
// any; a reader of four values stops before it, and a snapshot without it loads
// with none. A sixth may follow the fifth in the same way: what the cars' Session
// rows and the flag rows' starts were written with (RowStandings.Further). Runs on
// the thread that holds the model lock; the model must not change while a snapshot
// is written or loaded.

// The value version every snapshot value carries. A change to a streamed
// record's layout is a new snapshot format and needs a new number.
inline constexpr uint16_t SessionSnapshotVersion = 1;

// Asked before the loaded crossings are written to the session database.
inline constexpr QStringView SaveLineCrossingLogQuestion
    = u"Save Line Crossing Log? Used with Line Chart";

// The steps of a load that rebuild derived state or touch the session
// database belong to other parts of the program; the caller wires them here.
// A hook left empty skips its step. They run on the loaded model, not yet the
// caller's: the model steps first, then OpenSessionDatabase, the crossings and
// the stints. Hooks marked "errors ignored" may throw without failing the load;
// an exception from any other hook ends the load with false and the caller's
// model untouched (a database hook that ran before it must be undone by the
// caller).
struct SnapshotLoadHooks
{
    std::function<void(SessionModel &, bool)> BuildTrackModel;
    // Opens (or creates) the loaded session's own database, keeping its rows
    // (store: SnapshotDatabaseFileName gives the name).
    std::function<void(SessionModel &)> OpenSessionDatabase;
    std::function<void(SessionModel &)> UpdateClassRank; // errors ignored
    std::function<void(SessionModel &)> UpdateStandings; // errors ignored
    std::function<void(SessionModel &)> UpdateBestTimeOrder; // errors ignored
    std::function<void(SessionModel &, int32_t lap)> UpdateLapPositions;
    // Asks the user; true = Yes. Without it the crossings are not written.
    std::function<bool(const QString &question)> Confirm;
    // Progress text for the main window's caption.
    std::function<void(const QString &caption)> SetCaption;
    std::function<void(SessionModel &)> SaveLineCrossingLog;
    std::function<void(SessionModel &)> UpdateBestValidLaps; // errors ignored
    std::function<int32_t(SessionModel &, const QString &className)> FindOrAddClass;
    std::function<void(TLapTimesArray &laps)> SortLapsByTime;
    std::function<int32_t(const TLapTimesArray &laps, int32_t limit, const QString &trackStatus,
        const QString &lapStatus)>
        AverageLapTime;
    std::function<void(SessionModel &, int32_t competitorIndex, int32_t section)>
        UpdateBestSectionTimes;
    std::function<void(SessionModel &)> UpdateAllLapDeltas; // errors ignored
    // Finds the car that gained most places and stores its index in the model.
    std::function<void(SessionModel &)> FindMostPositionsGained;
    std::function<void(SessionModel &, bool emptyFirst)> WriteStintsTable;
};

// Appends the four values at the stream's position. The header is streamed
// from a copy whose Values list is empty (a variant cannot be encoded); the
// model is not changed. Returns false, with error set when given, when any
// value fails (an array or string beyond its limit, a stream that refuses
// bytes); the values written before the failure stay in the stream.
bool SaveSessionSnapshot(const SessionModel &model, QIODevice &stream, QString *error = nullptr);

// Reads the four values from the stream's position into a model that holds no
// session (the program's settings, track map and palette taken from model),
// rebuilds what derives from them there, and only when every step succeeded
// swaps that model in whole: nothing of the session before stays (the car
// images and telemetry lists come back empty). A truncated, damaged or
// foreign-version stream, or a failed rebuild step, returns false with the
// model untouched. The stream is untrusted: every count is checked against the
// bytes that remain before anything is allocated.
bool LoadSessionSnapshot(SessionModel &model, QIODevice &stream,
    const SnapshotLoadHooks &hooks = {}, QString *error = nullptr);

} // namespace vantrel
