/*
 * Copies a finished pit stop table into a temporary database table and lets the base lap be
 * changed there afterwards. WritePitStopWorkTable creates the table from PitStopTableDef and
 * inserts the rows that the filter lets through. SetPitStopBaseLap then works on that copy alone,
 * so the PitStopTable in memory keeps its values. Statements that fail to prepare or run end in a
 * DatabaseError.
 */
#include "analysis/pitstops/pitstopworktable.h"

#include "analysis/pitstops/pitstopfilter.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/databasetransaction.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

void execPitStopQuery(QSqlQuery &query)
{
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
}

int pitStopTextWidth(const QString &field)
{
    if (field == "P"_L1)
        return 3;
    if (field == "Flag"_L1 || field == "Tire"_L1)
        return 2;
    if (field == "Engine"_L1)
        return 20;
    return 64; // car numbers and driver names are kept whole
}

} // namespace

QString PitStopTableName(qint64 processId, int32_t tag)
{
    // Gives names such as 4120_PitStop_2, which start with a digit and so have to be quoted in
    // SQL.
    return QString::number(processId) + u"_PitStop_"_s + QString::number(tag);
}

TableDef PitStopTableDef(const QString &name, const PitStopColumns &columns)
{
    TableDef def;
    def.name = name;
    def.temporary = true;
    for (int32_t i = 0; i < columns.fields.size(); ++i) {
        const QString &field = columns.fields.at(i);
        switch (columns.kinds[size_t(i)]) {
        case PitStopFieldKind::Text:
            def.fields.append({field, FieldType::String, pitStopTextWidth(field)});
            break;
        case PitStopFieldKind::Integer:
            def.fields.append({field, FieldType::Integer, 0});
            break;
        case PitStopFieldKind::Float:
            def.fields.append({field, FieldType::Float, 0});
            break;
        }
    }
    for (const QString &key : {u"Car"_s, u"Lap"_s, u"ElapsedTime"_s, u"TOD"_s})
        def.indexes.append({key, {key}, {}, false});
    def.defaultIndex = u"ElapsedTime"_s;
    return def;
}

void WritePitStopWorkTable(const QSqlDatabase &db, const QString &name, const PitStopTable &table,
    const PitStopFilter &filter)
{
    // An old table is dropped rather than emptied, since its columns may belong to another section
    // layout. Dropping and creating come before the transaction, which covers only the inserts.
    if (tableExists(db, name))
        deleteTable(db, name);
    createTable(db, PitStopTableDef(name, table.columns));
    DatabaseTransaction transaction(db);
    QStringList quoted;
    QStringList marks;
    for (const QString &field : table.columns.fields) {
        quoted.append(QuoteSqlIdentifier(field));
        marks.append(u"?"_s);
    }
    QSqlQuery insert(db);
    if (!insert.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(name), quoted.join(u','), marks.join(u','))))
        throw DatabaseError(insert.lastError().text().toStdString());
    for (const PitStopRow &row : table.rows) {
        if (!filter.matches(row))
            continue;
        // Values are bound by position, so a row must have exactly the length and order of the
        // columns; a null value is stored as NULL.
        for (int32_t i = 0; i < row.size(); ++i)
            insert.bindValue(i, row.at(i));
        execPitStopQuery(insert);
    }
    transaction.commit();
}

void SetPitStopBaseLap(
    const QSqlDatabase &db, const QString &name, int32_t lap, double seconds, bool sharedLine)
{
    QSqlQuery update(db);
    // Repeats the formula of PitStopTimeLost in SQL, so the two must change together: Total 170
    // and base 58 give 54 with two base laps. The rows of all cars for that lap are updated.
    if (!update.prepare(u"UPDATE %1 SET \"BaseLap\" = :base, \"TimeLost\" = CASE WHEN "
                        "\"Total\" > 0 AND :base > 0 THEN \"Total\" - :laps * :base ELSE NULL "
                        "END WHERE \"Lap\" = :lap"_s.arg(QuoteSqlIdentifier(name))))
        throw DatabaseError(update.lastError().text().toStdString());
    update.bindValue(u":base"_s, seconds);
    update.bindValue(u":laps"_s, sharedLine ? 1 : 2);
    update.bindValue(u":lap"_s, lap);
    execPitStopQuery(update);
}

std::optional<double> ReadBaseLapText(const QString &text)
{
    const QString answer = text.trimmed();
    if (answer.contains(u':')) {
        // "1:25.5" typed where the locale writes "1:25,5", or the other way round.
        const QString point = QLocale().decimalPoint();
        QString time = answer;
        if (point == u"."_s)
            time.replace(u',', u'.');
        else
            time.replace(u'.', point);
        return ReadTimeText(time);
    }
    bool ok = false;
    // The locale's reading goes first, and the plain form with a dot is tried only if it fails.
    // Text that fits neither, empty text included, gives nullopt. The range is not checked, so
    // zero and negative numbers are returned as typed.
    const double value = QLocale().toDouble(answer, &ok);
    if (ok)
        return value;
    const double plain = QLocale::c().toDouble(answer, &ok);
    return ok ? std::optional<double>(plain) : std::nullopt;
}

} // namespace vantrel
