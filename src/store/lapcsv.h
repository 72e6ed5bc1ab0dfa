#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct TSessionInfo;

// The per-lap CSV of every car, written two ways with the same columns: the live CSV gets one
// line per completed lap as the lap is decoded, the session CSV ("Save CSV") all laps at once.
// Lines end in CR LF, fields are separated by "," and numbers always use "."; the files are
// UTF-8. Every function reads the model it is given; the caller holds InputLock.

struct LapCsvOptions
{
    bool basic = false; // "Basic CSV": only time and speed sections that are not pit sections
    int32_t liveSectionsDigits = 4; // decimals of the lap speed, at most 3 of them used
};

// The header line, without line end.
QString LapCsvHeader(const SessionModel &model, const LapCsvOptions &options);

// The line of lap number lap of car (an element of its LapList), without line end. Throws
// RangeError for a lap the car does not have.
QString LapCsvLine(const SessionModel &model, const TCompetitorInfo &car, int32_t lap,
    const LapCsvOptions &options);

// The live and the default session CSV of the session on a date: in logFolder, named from the
// event name, run name, run type and date, cleaned for use as a file name.
QString LiveCsvFileName(const TSessionInfo &session, const QString &logFolder, const QDate &date);
QString SessionCsvFileName(
    const TSessionInfo &session, const QString &logFolder, const QDate &date);

// Appends the line of the car's lap to the live CSV of the date, creating the file with its
// header when it does not exist; the file is open only for this call. Throws FileWriteError
// when the file cannot be opened or written.
void AppendLiveCsvLine(const SessionModel &model, const TCompetitorInfo &car, int32_t lap,
    const QString &logFolder, const LapCsvOptions &options, const QDate &date);

// Writes the header and every completed lap (1 to the car's Laps) with a lap time of every car,
// in field order, to fileName; the lap in progress is left out. The file is replaced only when
// complete. Returns the number of lap lines; throws FileWriteError.
int64_t SaveSessionCsv(
    const SessionModel &model, const QString &fileName, const LapCsvOptions &options);

} // namespace vantrel
