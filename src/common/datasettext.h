#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace vantrel {

// Field access and text rules for datasets: a table model whose columns are the
// fields and whose rows are the records, usually a QSqlQueryModel. Values are
// read with Qt::EditRole; the field name comes from the query's record, or for
// other models from FieldNameRole (falling back to the header text); the
// display label is the header text. Main thread (the model's thread).

// Header role under which a model that is not a query model may give a
// column's field name when its header shows another label.
constexpr int FieldNameRole = Qt::UserRole + 0x100;

enum class DataFieldKind { String, Integer, Float, DateTime, Boolean, Other };

QString DataSetFieldName(const QAbstractItemModel &dataset, int column);
// The header text; the field name when that is empty.
QString DataSetDisplayLabel(const QAbstractItemModel &dataset, int column);
// The kind of a value by its type; a null value keeps the type of its field.
DataFieldKind ValueKind(const QVariant &value);
// The declared kind of a field (query record), else that of its first value,
// else String.
DataFieldKind DataSetFieldKind(const QAbstractItemModel &dataset, int column);
QVariant DataSetValue(const QAbstractItemModel &dataset, int row, int column);
// Fetches the rest of a lazily filled model, so rowCount() is the whole dataset.
void FetchAllRows(QAbstractItemModel &dataset);

// The text a field shows: decimal integers, floats with up to 15 significant
// digits and the locale's separator, "True"/"False", date-times in ISO form,
// an empty text for a null value.
QString FieldText(const QVariant &value);

// The dataset as tab-separated clipboard text, for the given columns in that
// order: a header line of display labels, then one line per record; every line
// ends with a tab; lines are joined by LF. Floats become time texts when
// floatsAsTimes is on (unless the label starts with "T" or "P" or holds
// "SPEED"), and always when the label holds "Elapsed" or "TOD"; date-times are
// written "mm/dd/yyyy h:nn:ss.zzz"; an empty "P" field gets the record number.
QString DataSetCopyText(QAbstractItemModel &dataset, const std::vector<int> &columns,
    bool floatsAsTimes, int32_t decimals);

// The whole dataset (every field, visible or not) as CSV lines ended by CR LF:
// field names each followed by a comma, then every record likewise. A field
// named "TOD" holds seconds and is written as a time of day "hh:nn:ss.zzz".
QString DataSetCsvText(QAbstractItemModel &dataset);

// Writes DataSetCsvText to fileName (".csv" added when it has no extension).
// Nothing happens without a dataset. Throws FileWriteError.
void SaveDataSetToCsv(QAbstractItemModel *dataset, const QString &fileName);

} // namespace vantrel
