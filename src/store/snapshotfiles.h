#pragma once

#include "model/feedrecords.h"
#include "model/sessionsnapshot.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QIODevice;

namespace vantrel {

class SessionModel;
struct TSessionInfo;

// The session snapshot as it leaves memory: zlib-compressed (level 9) into a
// ".bin" file or into the bytes sent to another workstation, and inflated
// again with a size limit before it is loaded. Also the telemetry log file.
// Main thread, with the model lock held by the caller.

// Largest snapshot inflated or file read; a larger one is refused as damaged.
inline constexpr int64_t MaxSnapshotBytes = int64_t(1) << 30;

// The compressed snapshot of the model (what a ".bin" file and the session
// transfer hold). Throws on a failing encode (the EVoskDynamic family) or
// compression (CompressionError).
QByteArray CompressedSessionSnapshot(const SessionModel &model);

// Which step of a snapshot file save failed: encoding the model, or writing
// the compressed bytes (creating, compressing into or replacing the file).
enum class SnapshotFileFailure { None, Encoding, Writing };

// Writes the compressed snapshot to fileName through a temporary file in the
// same folder that replaces the old file only when complete: a failed save
// leaves the previous file as it was. Returns false with error (and failure,
// when given) set.
bool SaveSnapshotFile(const SessionModel &model, const QString &fileName, QString *error = nullptr,
    SnapshotFileFailure *failure = nullptr);

// Inflates compressed snapshot bytes (a file's content or a received
// transfer) and loads them into the model; false with error set and the model
// untouched when the bytes are damaged, too large or of another version.
bool LoadCompressedSnapshot(SessionModel &model, const QByteArray &compressed,
    const SnapshotLoadHooks &hooks = {}, QString *error = nullptr);
// The compressed bytes of a snapshot file; false with error set for a file
// that cannot be read or is larger than any snapshot may be.
bool ReadSnapshotFile(const QString &fileName, QByteArray &compressed, QString *error = nullptr);
bool LoadSnapshotFile(SessionModel &model, const QString &fileName,
    const SnapshotLoadHooks &hooks = {}, QString *error = nullptr);

// Reads the session header of a snapshot file (the track and the header,
// not the field) into session; false with error set for a file that cannot
// be read, is damaged, too large or of another version.
bool ReadSnapshotSessionInfo(
    const QString &fileName, TSessionInfo &session, QString *error = nullptr);

// The file the close-time snapshot of the model's live session goes to, given
// its automatic name: that path when no file is there or the file there holds
// the same session (same session code and event name), else the first of
// "<base>_2.bin", "<base>_3.bin", ... beside it that is free or holds this
// session. A file that cannot be read or is damaged counts as another
// session's and is kept. Empty when no name is free. Caller holds InputLock.
QString SnapshotFileForSession(const QString &automaticPath, const SessionModel &model);

// File name (in the database folder) of the session database a loaded
// snapshot opens: the event name, "_" and the session code, cleaned for use
// as a file name and capped in length, with ".db".
QString SnapshotDatabaseFileName(const TSessionInfo &info);

// Reads a telemetry log (one encoded ArrayOfTelemetryData per competitor
// position) into telemetryLog, sized first to competitorCount (the length of
// the field); entries already there stay up to that size. Reading stops
// silently at the first value that is missing, damaged or of another version;
// the values read so far stay.
void LoadTelemetryLog(ArrayOfTelemLog &telemetryLog, int64_t competitorCount, QIODevice &stream);

} // namespace vantrel
