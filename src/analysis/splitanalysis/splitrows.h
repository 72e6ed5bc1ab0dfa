#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// Pieces the split, trap-speed and best-lap tables share: which cars get a row, the driver text
// of a row, the position-based names of a section's fields, and the ranking pass over one
// section. Callers hold InputLock while they read the model.

// Numbers beginning with "P" or "UN" belong to pace, safety and unnumbered entries, which never
// get a row.
bool HasReservedNumber(const QString &number);

// The live-mode test of the split and trap-speed tables: no reserved number, at least one
// completed lap, a rank of 1 or more, and selected unless every car is shown.
bool IsListedCar(const TCompetitorInfo &car, bool showAll);

// The driver text of a row: the last name; the first name, a blank and the last name when the
// last name is empty or the two names together hold a "/".
QString SplitDriverText(const QString &firstName, const QString &lastName);

// Index in LiveCompetitors of the car with that number (the last when several match), -1 when
// the number is blank or names no car. Never adds a car.
int32_t FindCarIndex(const SessionModel &model, const QString &number);

// The fields a table keeps per section. Their names carry the section's position in the track's
// section list, never its name, so that a section called "Rank" or "Delta0" cannot take the
// place of another field.
enum class SectionField { Value, Delta, Rank, Lap, ElapsedTime, TOD, T10, T05, SD, Median, Mean };

// "S3", "Delta3", "SR3", "S3_Lap", "S3_ElapsedTime", "S3_TOD", "S3_T10", "S3_T05", "S3_SD",
// "S3_Median", "S3_Mean" for position 3.
QString SectionFieldName(SectionField field, int32_t position);

// The field and position a name stands for (letters compared without regard to case); none for
// a name of no section field.
struct SectionFieldRef
{
    SectionField field = SectionField::Value;
    int32_t position = 0;
};
std::optional<SectionFieldRef> ParseSectionFieldName(const QString &name);

// Compares two field values as a table's index orders them: Null first, numbers by value (a
// float against any number as floats), texts without regard to case.
int CompareFieldValues(const QVariant &a, const QVariant &b);

// The ranking pass of one section: the rows whose value is set and above 0, fastest first, rows
// of equal value in table order. values[i] is row i's value. Position p of the result is the row
// ranked p + 1.
std::vector<int32_t> RankPositiveValues(const std::vector<std::optional<int64_t>> &values);

} // namespace vantrel
