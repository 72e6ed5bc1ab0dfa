#pragma once

#include "analysis/exchange/csvimport.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vantrel {

// How the CSV import reads the values of a report line and the times and codes it stores, shared
// by the writers, the settling after a report and the reading of report files. Headless; the
// caller holds InputLock where a model is passed.

// A report text cut to the widest column that stores such a text.
QString csvImportCapped(const QString &text);
// Cuts count values off the line with the given delimiters (the last one repeats), each
// trimmed; missing values are empty.
QStringList csvImportValues(
    QString line, int count, const QStringList &delimiters = {QStringLiteral(",")});
// The number of comma-separated values of a line, commas inside double quotes not counting.
qsizetype csvImportValueCount(const QString &line);
std::optional<int32_t> csvImportInt(const QString &text);
// A count of laps or a lap number: within 0 .. MaxFeedLaps.
std::optional<int32_t> csvImportLapValue(const QString &text);
std::optional<double> csvImportDecimal(const QString &text);
// Seconds as time units, halves to even; no value when the text is no number or the result
// does not fit 32 bits.
std::optional<int32_t> csvImportTime(const SessionModel &model, const QString &text);
QString csvImportFlag(const QString &flag);
double csvImportNow(const CsvImportTarget &target);
bool csvImportWrites(const CsvImportTarget &target);
// A time since the session's start; a start time of 0 or less is unknown.
int64_t csvImportSinceStart(const SessionModel &model, int64_t time);
int32_t csvImportNarrow(int64_t value);
// The session code the rows are written with, a code not known yet as an empty text.
QString csvImportCode(const SessionModel &model);
// The delimiters of a Session-Detail line, whose quoted name column holds "Last, First".
QStringList csvSessionDetailDelimiters();
// What the Results report takes from the car's laps (its best lap, the time, elapsed time and
// statuses of its last lap), when its line is read and again after the other reports.
void csvImportResultsLaps(TCompetitorInfo &car, int64_t laps, int64_t fastLap);

} // namespace vantrel
