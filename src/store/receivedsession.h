#pragma once

class QString;

namespace vantrel {

class SessionDatabase;
class SessionModel;

// Writes into the open session database the rows a session received whole (a session copied
// from another workstation) needs so that its file restores to what the model holds: the
// header row (SessionInfo, with the track's SectionInfo rows as the track record set them), a
// Competitors and a Session row per car, a SessionLog row per completed lap (with the standing
// the sender's feed wrote it with, where the session carries it), the SectionLog rows as the
// sender's feed wrote them (or, for a session that does not carry them, a row per section time
// of the laps) and a FlagTimes row per flag period (with the Duration its sender's flag record
// wrote, where the session carries it); the crossings' rows that SaveLineCrossingLog wrote take
// the standing the sender's feed wrote them with. A row the file holds already (the feed wrote
// it before the copy came) is kept, so rows are never doubled. Runs on the thread that owns the
// database's connection with InputLock held; all rows go in one transaction. Throws
// DatabaseError (nothing written) or OverflowError for a value that does not fit its column.
void StoreReceivedSession(
    SessionModel &model, SessionDatabase &database, const QString &trackIniFile);

} // namespace vantrel
