/*
 * Translates table definitions to SQLite schema and back. createTable() turns each field into a
 * declared type name, and readTableDef() reads those names from the database's own catalogue and
 * maps them back through fieldFromDeclared(), so a type changed in one direction has to change in
 * the other. The "Primary" index never becomes a database index: it exists as the INTEGER PRIMARY
 * KEY column and is rebuilt from it on reading. Statements run through two small helpers that turn
 * a failure into a DatabaseError naming the SQL.
 */
#include "store/tabledefinition.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/rowhold.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

void exec(QSqlQuery &query, const QString &sql)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the SQL text is not
    // replaced by the error text.
    if (!query.exec(sql))
        throwDatabaseError(u"%1: %2"_s.arg(sql, query.lastError().text()));
}

// Callers don't test the result of prepare(); a statement that could not be prepared fails here
// and throws.
void execPrepared(QSqlQuery &query)
{
    if (!query.exec())
        throwDatabaseError(u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text()));
}

// Only a primary index over exactly one column counts, because SQLite's row number is a single
// column.
bool isPrimaryField(const TableDef &def, const QString &field)
{
    for (const IndexDef &index : def.indexes) {
        if (index.primary && index.fields.size() == 1
            && index.fields.first().compare(field, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Exact names written by declaredType() are tried first, the looser substring tests last.
// "varchar(4)" becomes a String of width 4, "SMALLINT" a Largeint, and "NUMERIC" or an empty type
// a Float.
FieldDef fieldFromDeclared(const QString &name, const QString &declared, bool primaryKey)
{
    // Anchored at both ends, so "NVARCHAR(20)" does not match here; it falls through to the CHAR
    // test and gets width 0, meaning no limit.
    static const QRegularExpression widthPattern(
        u"^VARCHAR\\((\\d+)\\)$"_s, QRegularExpression::CaseInsensitiveOption);
    const QString type = declared.trimmed().toUpper();
    if (primaryKey && type == "INTEGER"_L1)
        return {name, FieldType::AutoInc, 0};
    if (type == "AUTOINC"_L1)
        return {name, FieldType::AutoInc, 0};
    if (const auto match = widthPattern.match(type); match.hasMatch())
        return {name, FieldType::String, match.captured(1).toInt()};
    if (type == "INTEGER"_L1)
        return {name, FieldType::Integer, 0};
    if (type == "BIGINT"_L1)
        return {name, FieldType::Largeint, 0};
    if (type == "DOUBLE"_L1)
        return {name, FieldType::Float, 0};
    if (type == "DATETIME"_L1)
        return {name, FieldType::DateTime, 0};
    if (type == "BOOLEAN"_L1)
        return {name, FieldType::Boolean, 0};
    if (type == "MEMO"_L1)
        return {name, FieldType::Memo, 0};
    // Tables this store did not create: the nearest kind by SQLite's own
    // affinity rules, text without a width limit.
    if (type.contains("CHAR"_L1) || type.contains("TEXT"_L1) || type.contains("CLOB"_L1))
        return {name, FieldType::String, 0};
    if (type.contains("INT"_L1))
        return {name, FieldType::Largeint, 0};
    return {name, FieldType::Float, 0};
}

} // namespace

void throwDatabaseError(const QString &message)
{
    throw DatabaseError(message.toStdString());
}

QString storedIndexName(const QString &table, const QString &index)
{
    return table + u'.' + index;
}

// fieldFromDeclared() must recognise every name returned here. AUTOINC is no SQLite keyword, just
// a type name that lets the kind survive a round trip; SQLite does not number such a column by
// itself.
QString declaredType(const FieldDef &field, bool primaryKey)
{
    switch (field.type) {
    case FieldType::AutoInc:
        // An INTEGER PRIMARY KEY is SQLite's own row number: numbered on insert
        // and ordered without an extra index.
        return primaryKey ? u"INTEGER PRIMARY KEY"_s : u"AUTOINC"_s;
    case FieldType::String:
        return u"VARCHAR(%1)"_s.arg(field.size);
    case FieldType::Integer:
        return u"INTEGER"_s;
    case FieldType::Largeint:
        return u"BIGINT"_s;
    case FieldType::Float:
        return u"DOUBLE"_s;
    case FieldType::DateTime:
        return u"DATETIME"_s;
    case FieldType::Boolean:
        return u"BOOLEAN"_s;
    case FieldType::Memo:
        return u"MEMO"_s;
    }
    return u"DOUBLE"_s;
}

// Looks in the temporary schema and in the main file, so the name is bound twice. Views do not
// count, and NOCASE folds ASCII letters only.
bool tableExists(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(u"SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND name = ? "
                  "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_master WHERE type = 'table' "
                  "AND name = ? COLLATE NOCASE"_s);
    query.addBindValue(table);
    query.addBindValue(table);
    execPrepared(query);
    return query.next();
}

// The table comes first because its indexes refer to it. No transaction is opened here: if an
// index fails, the table stays unless the caller has a transaction to roll back.
void createTable(const QSqlDatabase &db, const TableDef &def)
{
    QStringList columns;
    for (const FieldDef &field : def.fields) {
        const bool primaryKey = field.type == FieldType::AutoInc && isPrimaryField(def, field.name);
        columns.append(QuoteSqlIdentifier(field.name) + u' ' + declaredType(field, primaryKey));
    }
    QSqlQuery query(db);
    exec(query,
        u"CREATE %1TABLE %2 (%3)"_s.arg(def.temporary ? u"TEMP "_s : QString(),
            QuoteSqlIdentifier(def.name), columns.join(u", "_s)));
    // The primary index is already there as the INTEGER PRIMARY KEY column, so creating it again
    // would only duplicate the row order.
    for (const IndexDef &index : def.indexes) {
        if (!index.primary)
            addIndex(db, def.name, index);
    }
}

void addIndex(const QSqlDatabase &db, const QString &table, const IndexDef &index)
{
    QStringList columns;
    for (const QString &field : index.fields) {
        // A name in descFields that is not among the index's fields has no effect.
        const bool descending = index.descFields.contains(field, Qt::CaseInsensitive);
        columns.append(QuoteSqlIdentifier(field) + (descending ? u" DESC"_s : QString()));
    }
    QSqlQuery query(db);
    // SQLite puts an index with an unqualified name into the temporary schema when its table is
    // temporary, so no TEMP is needed here.
    exec(query,
        u"CREATE INDEX %1 ON %2 (%3)"_s.arg(QuoteSqlIdentifier(storedIndexName(table, index.name)),
            QuoteSqlIdentifier(table), columns.join(u", "_s)));
}

void deleteTable(const QSqlDatabase &db, const QString &table)
{
    // Has to run before the drop, while the table that held rows may belong to still exists.
    WriteHeldRows(db);
    QSqlQuery query(db);
    exec(query, u"DROP TABLE %1"_s.arg(QuoteSqlIdentifier(table)));
}

void emptyTable(const QSqlDatabase &db, const QString &table)
{
    // Held rows came before the change, and what the connection remembers goes with it.
    WriteHeldRows(db);
    QSqlQuery query(db);
    // Rows held back until after this DELETE would reappear in the emptied table. SQLite then
    // numbers an INTEGER PRIMARY KEY from 1 again, so a remembered row id 1 could name a
    // different, new row; hence the memory is cleared once the delete has succeeded.
    exec(query, u"DELETE FROM %1"_s.arg(QuoteSqlIdentifier(table)));
    // The row ids the writers remember for this connection named rows that are gone.
    forgetConnectionMemory(db);
}

TableDef readTableDef(const QSqlDatabase &db, const QString &table)
{
    if (!db.isOpen())
        throwDatabaseError(u"Table %1: the database is not open"_s.arg(table));
    TableDef def;
    QSqlQuery query(db);
    // Statements of the connection find a temporary table before a file table
    // of the same name; so does this.
    QString schema;
    QString master;
    // The loop stops at the first schema that has the table, and the later queries use that same
    // schema, so columns and indexes cannot come from two tables sharing a name.
    for (const auto &[candidate, candidateMaster] : {std::pair {u"temp"_s, u"sqlite_temp_master"_s},
             std::pair {u"main"_s, u"sqlite_master"_s}}) {
        query.prepare(u"SELECT name FROM %1 WHERE type = 'table' AND name = ? COLLATE NOCASE"_s.arg(
            candidateMaster));
        query.addBindValue(table);
        execPrepared(query);
        if (query.next()) {
            // Takes the spelling the database holds, not the caller's: the index query below
            // compares tbl_name with regard to case.
            def.name = query.value(0).toString();
            schema = candidate;
            master = candidateMaster;
            break;
        }
    }
    if (schema.isEmpty())
        throwDatabaseError(u"Table %1 does not exist"_s.arg(table));
    def.temporary = schema == "temp"_L1;

    query.prepare(u"SELECT name, type, pk FROM pragma_table_info(?, ?) ORDER BY cid"_s);
    query.addBindValue(def.name);
    query.addBindValue(schema);
    execPrepared(query);
    QString primaryField;
    while (query.next()) {
        const bool primaryKey = query.value(2).toInt() == 1;
        const FieldDef field
            = fieldFromDeclared(query.value(0).toString(), query.value(1).toString(), primaryKey);
        // A text primary key also has pk 1 but is no row number, so it yields no "Primary" index.
        if (primaryKey && field.type == FieldType::AutoInc)
            primaryField = field.name;
        def.fields.append(field);
    }
    if (!primaryField.isEmpty())
        def.indexes.append({u"Primary"_s, {primaryField}, {}, true});

    // sqlite_master keeps rows in the order they were created.
    query.prepare(u"SELECT name FROM %1 WHERE type = 'index' AND tbl_name = ? "
                  "AND sql IS NOT NULL ORDER BY rowid"_s.arg(master));
    // The test on sql leaves out the indexes SQLite makes itself for UNIQUE and PRIMARY KEY
    // constraints, whose sql is null.
    query.addBindValue(def.name);
    execPrepared(query);
    // The names are read to the end before the loop below starts a query for each index.
    QStringList storedNames;
    while (query.next())
        storedNames.append(query.value(0).toString());

    // Undoes storedIndexName(): on a table Laps, "Laps.Number" becomes "Number". An index named in
    // another way keeps its whole name.
    const QString prefix = def.name + u'.';
    for (const QString &stored : storedNames) {
        IndexDef index;
        index.name
            = stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size()) : stored;
        QSqlQuery columns(db);
        columns.prepare(
            u"SELECT name, \"desc\" FROM pragma_index_xinfo(?, ?) WHERE key = 1 ORDER BY seqno"_s);
        columns.addBindValue(stored);
        columns.addBindValue(schema);
        execPrepared(columns);
        while (columns.next()) {
            // An index on an expression has no column name there and gives an empty field name.
            const QString field = columns.value(0).toString();
            index.fields.append(field);
            if (columns.value(1).toInt() == 1)
                index.descFields.append(field);
        }
        def.indexes.append(index);
    }
    return def;
}

} // namespace vantrel
