#pragma once

#include "common/dbtools.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <numeric>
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

// The order of a split table's rows by sortField, then secondField ("Name" or "Name DESC"; an
// empty one is left out), ties kept in IDX order. field(row, name) reads a row's value, an empty
// optional for a name that is no field of the table; then the order is an empty optional too.
template <class Row, class Field>
std::optional<std::vector<int32_t>> OrderSplitRows(const std::vector<Row> &rows,
    const QString &sortField, const QString &secondField, const Field &field)
{
    struct Key
    {
        std::vector<QVariant> values;
        bool descending = false;
    };
    std::vector<Key> keys;
    for (const QString &text : {sortField, secondField}) {
        if (text.isEmpty())
            continue;
        const SortField parsed = ParseSortField(text);
        const QString name = parsed.name.trimmed();
        if (!field(Row {}, name))
            return std::nullopt;
        Key key;
        key.descending = parsed.descending;
        key.values.reserve(rows.size());
        for (const Row &row : rows)
            key.values.push_back(field(row, name).value_or(QVariant()));
        keys.push_back(std::move(key));
    }
    std::vector<int32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (const Key &key : keys) {
            int c = CompareFieldValues(key.values[size_t(a)], key.values[size_t(b)]);
            if (key.descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return rows[size_t(a)].IDX < rows[size_t(b)].IDX;
    });
    return order;
}

// The ranking pass of one section: the rows whose value is set and above 0, fastest first, rows
// of equal value in table order. values[i] is row i's value. Position p of the result is the row
// ranked p + 1.
std::vector<int32_t> RankPositiveValues(const std::vector<std::optional<int64_t>> &values);

} // namespace vantrel
