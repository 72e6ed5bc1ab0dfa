#pragma once

#include "model/competitorregistry.h"
#include "model/trackmodel.h"
#include "platform/modellock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

class QSqlDatabase;

namespace vantrel {

class SessionModel;

// Rebuilding a session model from a session database: the header of one
// stored session, every car with its standing, qualifying result and stints
// (phase 1), every car's laps (phase 2), every lap's section times and
// timing-line crossings (phase 3), and the per-car values derived from them.
// Nothing of the model is emptied first: cars are found or added by number and
// transponder, lists only grow. Runs on the thread that owns db; the caller
// keeps the feed from decoding meanwhile (the live session holds its input-busy
// flag) and allows one restore at a time.

// One progress report. Texts use "\r\n" between their lines; a status-bar
// panel shows them with " - " in its place.
struct RestoreProgress
{
    int phase = 0; // 1 cars, 2 laps, 3 section times; 0 the final report
    double percent = 0;
    QString text;
    // The restore's place in the session's cars: the car at hand (from 0) and how many there are.
    int64_t row = 0;
    int64_t rows = 0;
};

// Called between rows and between cars; returning false cancels the restore
// (as the abort flag does). Runs on the restoring thread, with the model lock
// held when one was given.
using RestoreProgressCallback = std::function<bool(const RestoreProgress &)>;

struct RestoreOptions
{
    // StartDateTime of the SessionInfo row to restore; 0 or less (or a value
    // no row has) takes the session that started last.
    double startDateTime = 0;
    // The team car numbers, comma-separated; the first is restored first and
    // becomes TeamCarIndex when it is in the field.
    QString teamCarNumbers;
    // The most decimals a gap text shows (the results grid's Digits).
    int32_t digits = 4;
    // The session database file, for the progress texts.
    QString databaseFile;
    // Where cars met for the first time and new classes find their settings.
    CarSettingsFolders carFolders;
    // Files the track model rebuild reads.
    TrackModelContext trackContext;
    // Set from any thread to stop the restore at its next check.
    const std::atomic<bool> *abort = nullptr;
    RestoreProgressCallback progress;
    // The model lock. When given, the restore holds it while it works on the
    // model and lets go of it between cars, so that displays can refresh.
    ModelLock *modelLock = nullptr;
};

struct RestoreResult
{
    bool completed = false; // false when an error ended the restore early
    bool cancelled = false; // an abort request or the progress callback stopped it
    QString endText; // "Loaded Session ..." with the load time
    QString error; // why the restore ended early
    QStringList log; // rows and values skipped, one line each, "*** " first
};

// The code of the session a restore without a chosen start takes from db: that of the SessionInfo
// row that started last (the last in row order among equals); empty without one. Throws
// DatabaseError when the table cannot be read.
QString NewestSessionCode(const QSqlDatabase &db);

// Restores the stored session into model. A database error, or a value that
// cannot be converted, ends the restore early; the model then keeps what was
// restored up to there. After a cancel the cars read so far keep their
// Competitors, Session and Stints values, no further laps or section times are
// read, and the derived per-car values are still settled.
RestoreResult RestoreSession(
    SessionModel &model, const QSqlDatabase &db, const RestoreOptions &options);

// The text stored for a qualifying status code; "UNKNOWN" for any code
// outside 100 .. 112.
QString RestoredQualifyingStatus(int64_t code);

// The progress text of a phase at percent, for the session database named
// displayName; elapsed and estimated are seconds.
QString RestoreProgressText(
    int phase, double percent, const QString &displayName, double elapsed, double estimated);

// The session database's name as the progress texts show it: the file name
// without folder and extension, every "_" a blank.
QString RestoreDisplayName(const QString &databaseFile);

} // namespace vantrel
