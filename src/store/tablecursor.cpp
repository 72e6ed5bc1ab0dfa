#include "store/tablecursor.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "common/daynumber.h"
#include "model/connectionstatements.h"
#include "store/tabledefinition.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QVariant coerce(const FieldDef &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::String: {
        return CutToColumnWidth(value.toString(), field.size);
    }
    case FieldType::DateTime:
        if (value.metaType().id() == QMetaType::QDateTime)
            return toDayNumber(value.toDateTime());
        if (value.metaType().id() == QMetaType::QDate)
            return toDayNumber(QDateTime(value.toDate(), QTime(0, 0)));
        return value;
    case FieldType::Boolean:
        return value.toBool();
    default:
        return value;
    }
}

void execOrThrow(QSqlQuery &query)
{
    if (!query.exec()) {
        const QString text = u"%1: %2"_s.arg(query.lastQuery(), query.lastError().text());
        query.finish();
        throwDatabaseError(text);
    }
}

qint64 schemaVersion(const QSqlDatabase &db, const QString &sql)
{
    SqliteStatement &query = execPrepared(db, sql, u"schema"_s, [](SqliteStatement &) { });
    const qint64 version = query.next() ? query.int64Value(0) : -1;
    query.finish();
    return version;
}

} // namespace

// A table's definition with what a cursor works out from it: a writer opens a cursor for every
// record, and working the names, the statements' texts and the lookups out again each time cost
// as much as the row's own statements.
struct TableCursorLayout
{
    TableDef def;
    QHash<QString, int> fieldIndex; // lower-case name -> column
    QHash<QString, int> exactFieldIndex;
    int rowNumberField = -1;
    QString rowIdName;
    QString quotedTable;
    QString columnList;
    QString loadSql;
    // The INSERT of every row when no column numbers itself in the statement; empty otherwise.
    QString plainInsertSql;
    // The locate statements without a filter in row-number order, by their key columns.
    QHash<QString, QString> locateSql;
};

// What the cursors of one connection keep, with the schema versions it was read at: the table
// definitions by the table name asked for, and the statements the cursors prepared, by their
// text. A writer opens a cursor for every record, and reading a definition costs several
// statements, preparing a statement more than running it, while the schema changes rarely. A
// table made, changed or dropped (in the file or in the connection's temporary schema) moves a
// version, and everything is read and prepared again. Emptied tables leave it as it is.
struct KeptTableDefs
{
    QString file; // the connection's database, should it be opened on another
    qint64 mainVersion = -1;
    qint64 tempVersion = -1;
    std::unordered_map<QString, std::shared_ptr<TableCursorLayout>> byName;
    std::unordered_map<QString, std::shared_ptr<QSqlQuery>> statements;
};

namespace {

std::shared_ptr<TableCursorLayout> makeLayout(TableDef def)
{
    auto layout = std::make_shared<TableCursorLayout>();
    layout->def = std::move(def);
    const TableDef &d = layout->def;
    bool numbersItself = false;
    for (int i = 0; i < d.fields.size(); ++i) {
        layout->fieldIndex.insert(d.fields.at(i).name.toLower(), i);
        layout->exactFieldIndex.insert(d.fields.at(i).name, i);
        if (d.fields.at(i).type == FieldType::AutoInc) {
            for (const IndexDef &index : d.indexes) {
                if (index.primary && index.fields.first() == d.fields.at(i).name)
                    layout->rowNumberField = i;
            }
        }
    }
    for (int i = 0; i < d.fields.size(); ++i) {
        if (i != layout->rowNumberField && d.fields.at(i).type == FieldType::AutoInc)
            numbersItself = true;
    }
    // A column may take the name of SQLite's row id (a time-card section can be
    // called anything); one of the three aliases is then still free.
    for (const QString &alias : {u"rowid"_s, u"_rowid_"_s, u"oid"_s}) {
        if (!layout->fieldIndex.contains(alias)) {
            layout->rowIdName = alias;
            break;
        }
    }
    if (layout->rowIdName.isEmpty())
        throwDatabaseError(u"Table %1 hides every row-id alias"_s.arg(d.name));
    layout->quotedTable = QuoteSqlIdentifier(d.name);
    QStringList columns;
    for (const FieldDef &field : d.fields)
        columns.append(QuoteSqlIdentifier(field.name));
    layout->columnList = columns.join(u", "_s);
    layout->loadSql = u"SELECT %1 FROM %2 WHERE %3 = ?"_s.arg(
        layout->columnList, layout->quotedTable, layout->rowIdName);
    if (!numbersItself) {
        QStringList inserted;
        QStringList marks;
        for (int i = 0; i < d.fields.size(); ++i) {
            if (i == layout->rowNumberField)
                continue;
            inserted.append(columns.at(i));
            marks.append(u"?"_s);
        }
        layout->plainInsertSql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            layout->quotedTable, inserted.join(u", "_s), marks.join(u", "_s));
    }
    return layout;
}

// The table's layout, and what the connection keeps for its cursors (null for a connection
// that is not SQLite's: it reads the definition each time).
std::shared_ptr<TableCursorLayout> tableLayout(
    const QSqlDatabase &db, const QString &table, std::shared_ptr<KeptTableDefs> &kept)
{
    if (!db.isOpen() || !SqliteHandleOf(db))
        return makeLayout(readTableDef(db, table));
    static const QString mainSql = u"PRAGMA main.schema_version"_s;
    static const QString tempSql = u"PRAGMA temp.schema_version"_s;
    const qint64 mainVersion = schemaVersion(db, mainSql);
    const qint64 tempVersion = schemaVersion(db, tempSql);
    kept = keptForConnection<KeptTableDefs>(db, "Table definitions", KeptAbout::Tables);
    if (kept->file != db.databaseName() || kept->mainVersion != mainVersion
        || kept->tempVersion != tempVersion) {
        kept->byName.clear();
        kept->statements.clear();
        kept->file = db.databaseName();
        kept->mainVersion = mainVersion;
        kept->tempVersion = tempVersion;
    }
    if (const auto it = kept->byName.find(table); it != kept->byName.end())
        return it->second;
    std::shared_ptr<TableCursorLayout> layout = makeLayout(readTableDef(db, table));
    // Callers name their tables in the code; the bound is for a caller that does not.
    if (kept->byName.size() >= 64)
        kept->byName.clear();
    kept->byName.emplace(table, layout);
    return layout;
}

} // namespace

TableCursor::TableCursor(const QSqlDatabase &db, const QString &tableName)
    : m_db(db)
    , m_layout(tableLayout(db, tableName, m_kept))
    , m_def(m_layout->def)
    , m_fieldIndex(m_layout->fieldIndex)
    , m_exactFieldIndex(m_layout->exactFieldIndex)
    , m_quotedTable(m_layout->quotedTable)
    , m_columnList(m_layout->columnList)
    , m_loadSql(m_layout->loadSql)
    , m_rowIdName(m_layout->rowIdName)
    , m_rowNumberField(m_layout->rowNumberField)
{
    m_orderBy = m_rowIdName;
    clearRow();
}

TableCursor::~TableCursor()
{
    for (const auto &query : std::as_const(m_queries))
        query->finish();
}

TableCursor::TableCursor(TableCursor &&) noexcept = default;
TableCursor &TableCursor::operator=(TableCursor &&) noexcept = default;

bool TableCursor::fieldExists(const QString &field) const
{
    return m_fieldIndex.contains(field.toLower());
}

const FieldDef *TableCursor::findField(const QString &field) const
{
    auto found = m_exactFieldIndex.constFind(field);
    if (found == m_exactFieldIndex.constEnd()) {
        found = m_fieldIndex.constFind(field.toLower());
        if (found == m_fieldIndex.constEnd())
            return nullptr;
    }
    return &m_def.fields.at(found.value());
}

int TableCursor::fieldIndex(const QString &field) const
{
    // Callers nearly always spell names as the table does; only other
    // spellings pay for the case-folded lookup.
    if (const auto exact = m_exactFieldIndex.constFind(field);
        exact != m_exactFieldIndex.constEnd())
        return exact.value();
    const auto it = m_fieldIndex.constFind(field.toLower());
    if (it == m_fieldIndex.constEnd())
        throwDatabaseError(u"%1: field '%2' not found"_s.arg(m_def.name, field));
    return it.value();
}

QString TableCursor::whereClause(const QStringList &extraFields) const
{
    QStringList terms;
    for (const auto &[field, value] : m_filter)
        terms.append(QuoteSqlIdentifier(field) + u" IS ?"_s);
    for (const QString &field : extraFields)
        terms.append(QuoteSqlIdentifier(field) + u" IS ?"_s);
    return terms.isEmpty() ? QString() : u" WHERE "_s + terms.join(u" AND "_s);
}

QString TableCursor::orderClause() const
{
    return u" ORDER BY "_s + m_orderBy;
}

QSqlQuery &TableCursor::cachedQuery(const QString &sql)
{
    auto it = m_queries.find(sql);
    if (it != m_queries.end())
        return *it.value();
    // The connection's cursors share their statements: each runs one to its end (finish)
    // before it returns, so no two uses of one statement overlap.
    if (m_kept) {
        if (const auto kept = m_kept->statements.find(sql); kept != m_kept->statements.end())
            return *m_queries.insert(sql, kept->second).value();
    }
    auto query = std::make_shared<QSqlQuery>(m_db);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throwDatabaseError(u"%1: %2"_s.arg(sql, query->lastError().text()));
    if (m_kept) {
        // Statements are few per table; the bound is for a caller that builds many.
        if (m_kept->statements.size() >= 256)
            m_kept->statements.clear();
        m_kept->statements.emplace(sql, query);
    }
    return *m_queries.insert(sql, query).value();
}

void TableCursor::bindFilter(QSqlQuery &query) const
{
    for (const auto &[field, value] : m_filter)
        query.addBindValue(value);
}

void TableCursor::setIndexName(const QString &indexName)
{
    checkBrowseMode();
    if (indexName.isEmpty()) {
        m_indexName.clear();
        m_orderBy = m_rowIdName;
        m_orderValid = false;
        return;
    }
    for (const IndexDef &index : std::as_const(m_def.indexes)) {
        if (index.name.compare(indexName, Qt::CaseInsensitive) != 0)
            continue;
        QStringList terms;
        for (const QString &field : index.fields) {
            const bool descending = index.descFields.contains(field, Qt::CaseInsensitive);
            terms.append(QuoteSqlIdentifier(field) + (descending ? u" DESC"_s : QString()));
        }
        if (!index.primary)
            terms.append(m_rowIdName);
        m_indexName = index.name;
        m_orderBy = terms.join(u", "_s);
        m_orderValid = false;
        return;
    }
    throwDatabaseError(u"%1: index '%2' not found"_s.arg(m_def.name, indexName));
}

void TableCursor::setFilter(const FieldValues &filter)
{
    checkBrowseMode();
    FieldValues resolved;
    for (const auto &[field, value] : filter)
        resolved.append({m_def.fields.at(fieldIndex(field)).name, value});
    m_filter = resolved;
    m_orderValid = false;
}

void TableCursor::checkBrowseMode()
{
    if (m_state != State::Browse)
        post();
}

void TableCursor::clearRow()
{
    m_values = QVariantList(m_def.fields.size());
    m_modified = QList<bool>(m_def.fields.size(), false);
    m_rowId = -1;
}

void TableCursor::buildRowOrder()
{
    QSqlQuery &query = cachedQuery(
        u"SELECT %1 FROM %2%3%4"_s.arg(m_rowIdName, m_quotedTable, whereClause({}), orderClause()));
    bindFilter(query);
    execOrThrow(query);
    m_order.clear();
    while (query.next())
        m_order.push_back(query.value(0).toLongLong());
    query.finish();
    m_orderValid = true;
    m_position = -1;
}

bool TableCursor::loadRow(qint64 rowId)
{
    QSqlQuery &query = cachedQuery(m_loadSql);
    query.addBindValue(rowId);
    execOrThrow(query);
    const bool found = query.next();
    if (found) {
        for (int i = 0; i < m_def.fields.size(); ++i)
            m_values[i] = query.value(i);
        std::fill(m_modified.begin(), m_modified.end(), false);
        m_rowId = rowId;
    }
    query.finish();
    return found;
}

// Finds the current row in the row order; false when it is not in it (a row
// outside the filter or one that was deleted).
bool TableCursor::syncPosition()
{
    if (!m_orderValid)
        buildRowOrder();
    if (m_position >= 0 && m_position < qsizetype(m_order.size()) && m_order[m_position] == m_rowId)
        return true;
    const auto it = std::find(m_order.begin(), m_order.end(), m_rowId);
    if (it == m_order.end())
        return false;
    m_position = it - m_order.begin();
    return true;
}

bool TableCursor::first()
{
    checkBrowseMode();
    buildRowOrder();
    for (qsizetype i = 0; i < qsizetype(m_order.size()); ++i) {
        if (loadRow(m_order[i])) {
            m_position = i;
            m_eof = false;
            return true;
        }
    }
    clearRow();
    m_eof = true;
    return false;
}

bool TableCursor::last()
{
    checkBrowseMode();
    buildRowOrder();
    for (qsizetype i = qsizetype(m_order.size()) - 1; i >= 0; --i) {
        if (loadRow(m_order[i])) {
            m_position = i;
            m_eof = false;
            return true;
        }
    }
    clearRow();
    m_eof = true;
    return false;
}

bool TableCursor::next()
{
    checkBrowseMode();
    if (m_rowId < 0 || !syncPosition()) {
        m_eof = true;
        return false;
    }
    for (qsizetype i = m_position + 1; i < qsizetype(m_order.size()); ++i) {
        if (loadRow(m_order[i])) {
            m_position = i;
            return true;
        }
    }
    // Like the original, the cursor stays on the last row with eof set.
    m_eof = true;
    return false;
}

qint64 TableCursor::recordCount() const
{
    QSqlQuery query(m_db);
    query.prepare(u"SELECT count(*) FROM %1%2"_s.arg(m_quotedTable, whereClause({})));
    bindFilter(query);
    execOrThrow(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

void TableCursor::refresh()
{
    checkBrowseMode();
    m_orderValid = false;
    if (m_rowId >= 0 && !loadRow(m_rowId))
        clearRow();
}

bool TableCursor::locate(const QString &keyFields, const QVariantList &values)
{
    QStringList fields;
    for (const QString &name : keyFields.split(u';', Qt::SkipEmptyParts))
        fields.append(name.trimmed());
    return locate(fields, values);
}

QString TableCursor::locateStatement(const QStringList &fields) const
{
    // Without a filter, in row-number order, the text depends on the key columns alone.
    const bool plain = m_filter.isEmpty() && m_orderBy == m_rowIdName;
    QString key;
    if (plain) {
        key = fields.join(u';');
        if (const auto it = m_layout->locateSql.constFind(key);
            it != m_layout->locateSql.constEnd())
            return it.value();
    }
    QString sql = u"SELECT %1 FROM %2%3%4 LIMIT 1"_s.arg(
        m_rowIdName, m_quotedTable, whereClause(fields), orderClause());
    // Callers locate by a few key sets; the bound is for one that does not.
    if (plain && m_layout->locateSql.size() < 64)
        m_layout->locateSql.insert(key, sql);
    return sql;
}

bool TableCursor::locate(const QStringList &keyFields, const QVariantList &values)
{
    checkBrowseMode();
    QStringList fields;
    for (const QString &name : keyFields)
        fields.append(m_def.fields.at(fieldIndex(name)).name);
    if (fields.size() != values.size())
        throwDatabaseError(u"%1: %2 key fields but %3 values"_s.arg(m_def.name)
                               .arg(fields.size())
                               .arg(values.size()));
    QSqlQuery &query = cachedQuery(locateStatement(fields));
    bindFilter(query);
    for (const QVariant &value : values)
        query.addBindValue(value);
    execOrThrow(query);
    const qint64 rowId = query.next() ? query.value(0).toLongLong() : -1;
    query.finish();
    if (rowId < 0 || !loadRow(rowId))
        return false;
    m_position = -1; // found again in the row order when the cursor moves on
    m_eof = false;
    return true;
}

QVariant TableCursor::value(const QString &field) const
{
    return m_values.at(fieldIndex(field));
}

void TableCursor::insert()
{
    checkBrowseMode();
    m_savedValues = m_values;
    m_savedRowId = m_rowId;
    clearRow();
    m_state = State::Insert;
}

void TableCursor::edit()
{
    checkBrowseMode();
    if (m_rowId < 0)
        throwDatabaseError(u"%1: no current row to edit"_s.arg(m_def.name));
    m_savedValues = m_values;
    m_savedRowId = m_rowId;
    m_state = State::Edit;
}

void TableCursor::setValue(const QString &field, const QVariant &value)
{
    if (m_state == State::Browse)
        throwDatabaseError(u"%1: not in insert or edit mode"_s.arg(m_def.name));
    const int i = fieldIndex(field);
    m_values[i] = coerce(m_def.fields.at(i), value);
    m_modified[i] = true;
}

// The INSERT for the current row; an AutoInc column that is not the row
// number and was not set is numbered by the statement itself.
QString TableCursor::insertStatement() const
{
    if (!m_layout->plainInsertSql.isEmpty())
        return m_layout->plainInsertSql;
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (i == m_rowNumberField)
            continue;
        const FieldDef &field = m_def.fields.at(i);
        columns.append(QuoteSqlIdentifier(field.name));
        if (field.type == FieldType::AutoInc && !m_modified[i])
            marks.append(u"(SELECT ifnull(max(%1), 0) + 1 FROM %2)"_s.arg(
                QuoteSqlIdentifier(field.name), m_quotedTable));
        else
            marks.append(u"?"_s);
    }
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        m_quotedTable, columns.join(u", "_s), marks.join(u", "_s));
}

void TableCursor::post()
{
    if (m_state == State::Browse)
        return;
    if (m_state == State::Insert) {
        bool numbersOnInsert = false;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            if (i != m_rowNumberField && m_def.fields.at(i).type == FieldType::AutoInc
                && !m_modified[i])
                numbersOnInsert = true;
        }
        QSqlQuery *&cached = m_insertQuery[numbersOnInsert ? 1 : 0];
        if (!cached)
            cached = &cachedQuery(insertStatement());
        QSqlQuery &query = *cached;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            if (i == m_rowNumberField)
                continue;
            if (m_def.fields.at(i).type == FieldType::AutoInc && !m_modified[i])
                continue;
            query.addBindValue(m_values.at(i));
        }
        execOrThrow(query);
        const qint64 rowId = query.lastInsertId().toLongLong();
        query.finish();
        m_state = State::Browse;
        m_orderValid = false;
        m_eof = false;
        m_rowId = rowId;
        std::fill(m_modified.begin(), m_modified.end(), false);
        if (m_rowNumberField >= 0)
            m_values[m_rowNumberField] = rowId;
        if (numbersOnInsert && !loadRow(rowId))
            clearRow();
        return;
    }

    // One statement per set of changed columns, kept for the next row.
    QByteArray changed(m_def.fields.size(), '0');
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_modified[i])
            changed[i] = '1';
    }
    if (changed.contains('1')) {
        QSqlQuery *&cached = m_updateQueries[changed];
        if (!cached) {
            QStringList assignments;
            for (int i = 0; i < m_def.fields.size(); ++i) {
                if (m_modified[i])
                    assignments.append(QuoteSqlIdentifier(m_def.fields.at(i).name) + u" = ?"_s);
            }
            cached = &cachedQuery(u"UPDATE %1 SET %2 WHERE %3 = ?"_s.arg(
                m_quotedTable, assignments.join(u", "_s), m_rowIdName));
        }
        QSqlQuery &query = *cached;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            if (m_modified[i])
                query.addBindValue(m_values.at(i));
        }
        query.addBindValue(m_rowId);
        execOrThrow(query);
        query.finish();
    }
    std::fill(m_modified.begin(), m_modified.end(), false);
    m_state = State::Browse;
}

void TableCursor::cancel()
{
    if (m_state == State::Browse)
        return;
    m_values = m_savedValues;
    m_rowId = m_savedRowId;
    std::fill(m_modified.begin(), m_modified.end(), false);
    m_state = State::Browse;
}

QString TableCursor::storedText(const QString &field, const QString &text) const
{
    for (const FieldDef &def : m_def.fields) {
        if (def.name.compare(field, Qt::CaseInsensitive) == 0)
            return def.type == FieldType::String ? CutToColumnWidth(text, def.size) : text;
    }
    return text;
}

void EditCarRow(
    TableCursor &table, const QString &sessionCode, const QString &number, int32_t transponderId)
{
    const QString code = table.storedText(u"SessionCode"_s, sessionCode);
    const QString car = table.storedText(u"Number"_s, number);
    if (table.locate(u"SessionCode;Number;TransponderID"_s, {code, car, transponderId}))
        table.edit();
    else
        table.insert();
    table.setValue(u"SessionCode"_s, code);
    table.setValue(u"Number"_s, car);
    table.setValue(u"TransponderID"_s, transponderId);
}

} // namespace vantrel
