/*
 * Turns the rows of an item model into tab-separated copy text or into CSV. Both paths first load
 * all rows, then read each cell's raw value through DataSetValue and choose its format from the
 * value's type and the column's label or field name. Copy text follows the default locale and can
 * show floats as times, while CSV numbers and dates do not depend on the locale. The model is the
 * only state, and fetching rows changes it.
 */
#include "common/datasettext.h"

#include "common/csvtext.h"
#include "common/timetext.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Types not listed, such as QByteArray or the type of an invalid QVariant, end as Other and are
// later written through toString().
DataFieldKind kindOfType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return DataFieldKind::String;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return DataFieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return DataFieldKind::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return DataFieldKind::DateTime;
    case QMetaType::Bool:
        return DataFieldKind::Boolean;
    default:
        return DataFieldKind::Other;
    }
}

QDateTime toDateTime(const QVariant &value)
{
    // QVariant does not convert a QTime to a QDateTime, so a time alone is given a fixed date:
    // 13:05 is copied as 12/30/1899 13:05:00.000 where the separators are "/" and ":".
    if (value.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return value.toDateTime();
}

// The first character of the locale's short format that is not a letter.
QString localeSeparator(const QString &format, const QString &fallback)
{
    // "dd.MM.yyyy" yields "." and "HH:mm" yields ":".
    for (const QChar c : format) {
        if (!c.isLetter())
            return QString(c);
    }
    return fallback;
}

// Only the separators come from the locale. The order stays month, day, year, with a 24-hour
// clock: 9 March 2024 in a locale with dots starts "03.09.2024".
QString copyDateTimeText(const QVariant &value)
{
    const QLocale locale;
    const QString date = localeSeparator(locale.dateFormat(QLocale::ShortFormat), u"/"_s);
    const QString time = localeSeparator(locale.timeFormat(QLocale::ShortFormat), u":"_s);
    // Quoted so that the separators stay literal in the format.
    const QString format = u"MM'"_s + date + u"'dd'"_s + date + u"'yyyy h'"_s + time + u"'mm'"_s
        + time + u"'ss.zzz"_s;
    return toDateTime(value).toString(format);
}

QString timeTextOr(const QVariant &value, int32_t decimals)
{
    try {
        return SecondsToTimeText(value.toDouble(), true, decimals);
    } catch (const std::exception &) {
        // A value beyond what a time text can show is copied as the number.
        return FieldText(value);
    }
}

QString copyValueText(const QVariant &value, const QString &label, bool floatsAsTimes,
    int32_t decimals, qsizetype recordNo)
{
    QString text;
    // A null value skips every type rule and leaves text empty, so it can still reach the record
    // number rule at the end.
    if (!value.isNull()) {
        const DataFieldKind kind = ValueKind(value);
        if (kind == DataFieldKind::DateTime)
            return copyDateTimeText(value);
        if (kind == DataFieldKind::Integer)
            return FieldText(value);
        if (kind == DataFieldKind::Float) {
            // With floatsAsTimes set, a float under "Gap" becomes a time, but one under "Temp",
            // "Pos" or "Top speed" stays a number.
            const bool asTime = floatsAsTimes && !label.startsWith(u'T') && !label.startsWith(u'P')
                && !label.toUpper().contains(u"SPEED"_s);
            // These labels win over both the flag and the exclusions above: "TOD" starts with T
            // yet is still shown as a time. The match is case-sensitive.
            if (asTime || label.contains(u"Elapsed"_s) || label.contains(u"TOD"_s))
                return timeTextOr(value, decimals);
        }
        text = FieldText(value);
    }
    // An empty position takes the row's number, counted from 1. An integer 0 has already been
    // returned as "0" and is kept.
    if (label == u"P"_s && text.isEmpty())
        return QString::number(recordNo);
    return text;
}

QString csvValueText(const QVariant &value, const QString &fieldName)
{
    // Any value that converts to double is taken as seconds, so 3661.5 becomes 01:01:01.500. One
    // that does not convert, such as a QDateTime, goes on to the rules for its type.
    if (fieldName == u"TOD"_s && !value.isNull()) {
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (ok) {
            try {
                return TimeOfDayText(seconds);
            } catch (const std::exception &) {
                // Not a time of day: written as its text below.
            }
        }
    }
    if (value.isNull())
        return {};
    switch (ValueKind(value)) {
    case DataFieldKind::Integer:
    case DataFieldKind::Boolean:
        return FieldText(value);
    case DataFieldKind::Float:
        // FieldText would use the locale's decimal separator here, and a decimal comma would split
        // the cell in two.
        return CsvNumber(value.toDouble());
    case DataFieldKind::DateTime:
        return toDateTime(value).toString(Qt::ISODateWithMs);
    case DataFieldKind::String:
    case DataFieldKind::Other:
        break;
    }
    return CsvTextCell(value.toString());
}

} // namespace

QString DataSetFieldName(const QAbstractItemModel &dataset, int column)
{
    // The record holds the query's own field names, whatever header texts have been set on the
    // model. A column outside the record falls through to the header lookups.
    if (const auto *query = qobject_cast<const QSqlQueryModel *>(&dataset)) {
        const QSqlRecord record = query->record();
        if (column >= 0 && column < record.count())
            return record.fieldName(column);
    }
    const QVariant name = dataset.headerData(column, Qt::Horizontal, FieldNameRole);
    if (name.isValid())
        return name.toString();
    return dataset.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString DataSetDisplayLabel(const QAbstractItemModel &dataset, int column)
{
    const QString label = dataset.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return label.isEmpty() ? DataSetFieldName(dataset, column) : label;
}

DataFieldKind ValueKind(const QVariant &value)
{
    return kindOfType(value.metaType());
}

DataFieldKind DataSetFieldKind(const QAbstractItemModel &dataset, int column)
{
    if (const auto *query = qobject_cast<const QSqlQueryModel *>(&dataset)) {
        const QSqlRecord record = query->record();
        if (column >= 0 && column < record.count())
            return kindOfType(record.field(column).metaType());
    }
    // Without a record the first loaded row decides, and no rows are fetched for it. A null that
    // still carries a type is valid and counts; an invalid value leaves the String default.
    if (dataset.rowCount() > 0) {
        const QVariant value = DataSetValue(dataset, 0, column);
        if (value.isValid())
            return ValueKind(value);
    }
    return DataFieldKind::String;
}

QVariant DataSetValue(const QAbstractItemModel &dataset, int row, int column)
{
    // EditRole asks for the underlying value instead of display text, since the kind rules depend
    // on its native type.
    return dataset.data(dataset.index(row, column), Qt::EditRole);
}

// Models such as QSqlQueryModel may load rows in batches, and rowCount() counts just those loaded,
// so this must run before the rows are walked. The loop relies on canFetchMore() turning false in
// the end.
void FetchAllRows(QAbstractItemModel &dataset)
{
    while (dataset.canFetchMore(QModelIndex()))
        dataset.fetchMore(QModelIndex());
}

QString FieldText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (ValueKind(value)) {
    case DataFieldKind::Integer:
        // Read through toLongLong(), values above the signed 64-bit maximum would come out
        // negative.
        if (value.typeId() == QMetaType::ULongLong)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    case DataFieldKind::Float: {
        QLocale locale;
        // Without this a German locale would write 1234.5 as "1.234,5" instead of "1234,5".
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(value.toDouble(), 'g', 15);
    }
    case DataFieldKind::Boolean:
        return value.toBool() ? u"True"_s : u"False"_s;
    case DataFieldKind::DateTime:
        return toDateTime(value).toString(Qt::ISODateWithMs);
    case DataFieldKind::String:
    case DataFieldKind::Other:
        break;
    }
    return value.toString();
}

QString DataSetCopyText(QAbstractItemModel &dataset, const std::vector<int> &columns,
    bool floatsAsTimes, int32_t decimals)
{
    FetchAllRows(dataset);
    QStringList labels;
    for (const int column : columns)
        labels.append(DataSetDisplayLabel(dataset, column));

    QString header;
    for (const QString &label : labels)
        header += label + u'\t';
    // The header and each row end with a tab after their last cell, and no line break follows the
    // last row. With no records the result is the header alone.
    QStringList lines {header};
    const int records = dataset.rowCount();
    for (int row = 0; row < records; ++row) {
        QString line;
        for (size_t i = 0; i < columns.size(); ++i) {
            // Labels are indexed by place in columns, not by model column: for columns {3, 1},
            // label 0 belongs to column 3.
            line += copyValueText(DataSetValue(dataset, row, columns[i]), labels.at(qsizetype(i)),
                floatsAsTimes, decimals, row + 1);
            line += u'\t';
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString DataSetCsvText(QAbstractItemModel &dataset)
{
    FetchAllRows(dataset);
    const int fields = dataset.columnCount();
    QStringList names;
    QString text;
    for (int column = 0; column < fields; ++column) {
        // The names serve as the header and also select the TOD rule in csvValueText, so they must
        // be field names and not display labels.
        names.append(DataSetFieldName(dataset, column));
        // Every line ends with a comma before CR LF, so a reader sees one more, empty, field per
        // line.
        text += CsvQuote(names.back()) + u',';
    }
    text += u"\r\n"_s;
    for (int row = 0; row < dataset.rowCount(); ++row) {
        for (int column = 0; column < fields; ++column)
            text += csvValueText(DataSetValue(dataset, row, column), names.at(column)) + u',';
        text += u"\r\n"_s;
    }
    return text;
}

void SaveDataSetToCsv(QAbstractItemModel *dataset, const QString &fileName)
{
    // A null dataset writes no file and raises no error.
    if (!dataset)
        return;
    // The whole text is built before the file is opened, so an exception while reading the model
    // leaves an existing file alone. A FileWriteError passes on to the caller.
    WriteCsvFile(fileName, DataSetCsvText(*dataset));
}

} // namespace vantrel
