#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class QSqlDatabase;
class QSqlRecord;

namespace vantrel {

class SessionModel;
struct TrackModelContext;

// The session's header row (table SessionInfo, one row per session code) and
// its track sections (table SectionInfo) in the session database, and the
// sections' aliases in the track INI. Main thread, on that thread's connection
// to the session database, with the model lock held.

// Writes the live session code and the track's venue (when the table has that
// column), length in miles, section count and name into the SessionInfo row
// of that code (added when missing), replaces the SectionInfo rows of that
// code by the current sections (ID = index, Length in inches; the stop-time
// section the pit stops add is left out, as TrackRecordSessionRows leaves it,
// and not counted), gives the session's SectionLog rows stored under a name in
// model.SectionRenames the section's name now, and stores each
// section's alias under [Alias] of trackIniFile (none when empty). The rows go
// in one transaction (a savepoint inside one the caller holds). Marks the
// track changed, unless a section lacks a start or end line. Throws
// DatabaseError (rows rolled back, also when the old SectionInfo rows cannot
// be deleted) or OverflowError for a length that cannot be stored. Without a
// session code (empty or blank) neither table gets a row.
void SaveSessionInfo(SessionModel &model, QSqlDatabase &db, const QString &trackIniFile);
// Only the alias part of SaveSessionInfo: each section's alias under [Alias] of trackIniFile.
// A file that cannot be written is logged to the model's diagnostic log.
void SaveSectionAliases(SessionModel &model, const QString &trackIniFile);
// What a SectionInfo row keeps of a section.
struct SectionInfoRow
{
    QString name;
    double length = 0; // miles
    QString start;
    QString end;
};
// The current sections in their order, copied so that they can be written without InputLock.
// Caller holds InputLock.
std::vector<SectionInfoRow> CurrentSectionInfoRows(const SessionModel &model);
// Only the SectionInfo part of SaveSessionInfo: the rows of sessionCode become these sections,
// ID = index, and its SectionLog rows stored under an old name of a renamed section (renamed:
// old name to new, as SessionModel::SectionRenames) take the new one, in one transaction.
// Throws as SaveSessionInfo does.
void SaveSectionInfo(const QString &sessionCode, const std::vector<SectionInfoRow> &sections,
    const QHash<QString, QString> &renamed, const QSqlDatabase &db);
// What SaveSessionInfo writes of the track, copied so that it can be written without InputLock:
// the header row's track columns and the SectionInfo rows. Caller holds InputLock.
struct SessionTrackRows
{
    QString sessionCode;
    QString trackName;
    QString venue;
    double trackLength = 0; // miles
    int32_t sectionCount = 0;
    std::vector<SectionInfoRow> sections;
    QHash<QString, QString> renamed; // sections the session renamed, old name to new
};
SessionTrackRows CurrentSessionTrackRows(const SessionModel &model);
// The same as the feed's track record set them: without the stop-time section that the first
// pit stops add to the track afterwards, and the header's section count without it. This is
// what the session's file holds when its header was written as the track record came.
SessionTrackRows TrackRecordSessionRows(const SessionModel &model);
// The database part of SaveSessionInfo: the header row's track columns and the SectionInfo rows
// of the copy's session code, in one transaction. Throws as SaveSessionInfo does.
void SaveSessionTrackRows(const SessionTrackRows &rows, const QSqlDatabase &db);

// Reads a stored session header row into the live header and the track: track
// name and length (a length above 100 is thousandths of a mile), pit laps and
// start date and time when the row has those columns, venue, session code and
// section count; a null value or missing column changes nothing, a value that
// does not fit its field is logged and skipped. Then replaces the sections by
// the SectionInfo rows of that session code, types them by their names and
// rebuilds the track model; an error while reading the sections or rebuilding
// is ignored and keeps what was read. Marks the track changed. Throws
// DatabaseError when a table cannot be read.
void RestoreSessionInfo(SessionModel &model, const QSqlDatabase &db, const QSqlRecord &sessionRow,
    const TrackModelContext &context);
// The same with the first row of table SessionInfo (nothing read when empty).
void RestoreSessionInfo(
    SessionModel &model, const QSqlDatabase &db, const TrackModelContext &context);

// Gives a section read back from SectionInfo its kind by its name, among the
// sections already read: "S.." a split, or a loop when its "A" and "B" halves
// exist; the speed traps of isSpeedTrapName (copied to TrapSections first);
// "I.." (not "IL") kind "I"; any other a loop. "P" is appended when the name
// or a line name holds a "p" of any case.
// Counts the loops, splits and traps of the track.
void typeRestoredSection(SessionModel &model, int64_t sectionIndex);

} // namespace vantrel
