#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>

namespace vantrel {

struct ReplayOptions
{
    QString logFile; // a session log, or a ".zip" holding one
    QString outFolder; // where the session database is made
    bool useWorker = false; // decode on the parse worker thread instead of this one
    std::function<QDateTime()> clock; // the local time of time stamps; empty: the system clock
    // Lines handed to the decoder per pass: 0 decodes the whole log in one pass; -1 passes of
    // about 32000 bytes. The rows must not depend on it.
    qsizetype passLines = -1;
};

// What one run decoded.
struct ReplaySummary
{
    QString log; // the file (and archive entry) read
    int64_t recordsRead = 0; // lines holding a record start
    std::map<QByteArray, int64_t> recordsByKind; // "$C", ..., "DRIVERID"
    int64_t recordsDecoded = 0; // accepted by the decoder
    std::map<QByteArray, int64_t> notDecodedYet; // kinds still without a handler
    int64_t linesSkipped = 0; // too long to be a record
    int32_t sessionsCleared = 0; // new sessions whose data replaced the previous one
    int32_t sessionsClosed = 0; // track status turned "COLD" or "C"
    int64_t cars = 0;
    int64_t laps = 0; // completed laps of all cars
    QStringList overallOrder; // car numbers, leader first
    QString database; // the session database of the log's last session
    QStringList errors; // failures reported to the user (rows that could not be stored)
    int64_t peakResidentKiB = 0; // of the whole process, at the end of the run
};

// Runs the log through the program's live session (the input buffer, the decoder and its
// results, the session checks answering "Yes" as a replay does) into session databases in the
// out folder: each session whose header names its event and track in a file named after them, as
// the program names them; rows that no header names in a file named after the log. The summary
// names the last session's file. False with the reason in *error when the log or the database
// cannot be opened. With useWorker the caller's thread must run a Qt event loop's events (a
// QCoreApplication exists).
bool RunReplay(const ReplayOptions &options, ReplaySummary &summary, QString *error);

// The summary as printed: one "Name: value" line each.
QString FormatSummary(const ReplaySummary &summary);

// The kind of record a log line holds ("$C", "DRIVERID"), or empty for a line without one:
// the last "$" of the first run of "$" and the letter after it, as the decoder reads it.
QByteArray RecordKindOfLine(const QByteArray &line);

} // namespace vantrel
