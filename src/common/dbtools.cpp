/*
 * Copies SQLite databases and gives their tables case-insensitive sort orders. Statements go
 * through RunSql, which turns engine errors into DatabaseError. The copy builds its result in a
 * temporary file beside the destination, over a connection that exists only for that step, and
 * renames it into place at the end. Sorting parses the field texts into keys, from which both the
 * index and the ORDER BY clause are written, so the two agree on collation and direction.
 */
#include "common/dbtools.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QVariant>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Spliced into the SQL without quotes, so it has to stay a plain identifier.
constexpr auto SourceSchema = "copysource";

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw DatabaseError((what + u": "_s + error.text()).toStdString());
}

QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    return RunSql(db, sql, values);
}

// A connection of its own, closed and removed however the copy ends.
class ScopedConnection
{
public:
    explicit ScopedConnection(const QString &fileName)
    {
        // Qt registers connections by name, and adding one under a name in use replaces the
        // earlier one; the counter keeps the names apart, across threads too.
        static QAtomicInteger<int> counter;
        m_name = u"vantrel_dbcopy_"_s + QString::number(counter.fetchAndAddRelaxed(1));
        // Declared outside the block so the message outlives the handle: removeDatabase() needs
        // every QSqlDatabase for the name gone first. The cleanup is repeated here because a
        // constructor that throws never reaches its destructor.
        QSqlError error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
            db.setDatabaseName(fileName);
            if (db.open())
                return;
            error = db.lastError();
        }
        QSqlDatabase::removeDatabase(m_name);
        fail(u"Cannot open "_s + fileName, error);
    }
    ~ScopedConnection()
    {
        {
            // The false stops Qt from reopening a closed connection just to fetch its handle. The
            // inner block destroys that handle before the name is removed.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

struct IndexKey
{
    QString field;
    bool descending = false;
};

// The table's own spelling of a field; throws when the table has no such field.
QString tableField(const QSqlDatabase &db, const QString &table, const QString &field)
{
    QSqlQuery columns = run(db, u"SELECT name FROM pragma_table_info(?)"_s, {table});
    bool anyColumn = false;
    while (columns.next()) {
        anyColumn = true;
        const QString name = columns.value(0).toString();
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return name;
    }
    if (!anyColumn)
        throw DatabaseError((u"No such table: "_s + table).toStdString());
    throw DatabaseError((u"No such field: "_s + table + u'.' + field).toStdString());
}

// True only when the index has exactly these keys, in this order, with the same directions and
// NOCASE collation. An index on (Driver, Lap) does not serve a request for Driver alone.
bool indexMatches(const QSqlDatabase &db, const QString &index, const std::vector<IndexKey> &keys)
{
    QSqlQuery info = run(db,
        u"SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) "
        "WHERE key = 1 ORDER BY seqno"_s,
        {index});
    size_t i = 0;
    while (info.next()) {
        if (i >= keys.size())
            return false;
        const IndexKey &key = keys[i++];
        if (info.value(0).toString().compare(key.field, Qt::CaseInsensitive) != 0
            || (info.value(1).toInt() != 0) != key.descending
            || info.value(2).toString().compare(u"NOCASE"_s, Qt::CaseInsensitive) != 0)
            return false;
    }
    // An index with fewer columns than requested ends the loop early, with i still below the key
    // count.
    return i == keys.size();
}

// Used for both CREATE INDEX and ORDER BY. SQLite can read rows in index order only when collation
// and directions fit, so a change here must reach both.
QString orderTerms(const std::vector<IndexKey> &keys)
{
    QStringList terms;
    for (const IndexKey &key : keys) {
        terms.append(QuoteSqlIdentifier(key.field) + u" COLLATE NOCASE"_s
            + (key.descending ? u" DESC"_s : u" ASC"_s));
    }
    return terms.join(u", "_s);
}

// Names are taken as written and not looked up; SortDataSet replaces them with the table's own
// spelling afterwards.
std::vector<IndexKey> parseKeys(const QString &field1, const QString &field2)
{
    std::vector<IndexKey> keys;
    const SortField first = ParseSortField(field1);
    keys.push_back({first.name, first.descending});
    if (!field2.isEmpty()) {
        const SortField second = ParseSortField(field2);
        keys.push_back({second.name, second.descending});
    }
    return keys;
}

// Looks at every kind of schema object, since an index may not share its name with a table either.
bool objectExists(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery query
        = run(db, u"SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE"_s, {name});
    return query.next();
}

} // namespace

QString QuoteSqlIdentifier(const QString &name)
{
    // Row writers quote their column names for every row; a name without quotes, which all of
    // ours are, skips the search-and-replace.
    if (!name.contains(u'"'))
        return u'"' + name + u'"';
    QString quoted = name;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

SortField ParseSortField(const QString &text)
{
    static const QString desc = u" DESC"_s;
    SortField field;
    field.name = text;
    // In "TopSpeed DESC" the match is at 8; removing five characters leaves "TopSpeed".
    const qsizetype at = text.indexOf(desc);
    if (at >= 0) {
        field.name.remove(at, desc.size());
        field.descending = true;
    }
    return field;
}

void SelectTitleClickSort(QString &currentSort, QString &previousSort, const QString &field)
{
    // Compares the bare field name, so direction does not matter. With "Lap DESC" current, a click
    // on Lap gives "Lap"; a click on Driver makes "Driver" current and keeps "Lap DESC" as the
    // second key.
    QString base = currentSort;
    if (const qsizetype at = base.indexOf(u"DESC"_s); at >= 0)
        base.remove(at, 4);
    base = base.trimmed();
    if (base != field) {
        previousSort = currentSort;
        currentSort = field;
        return;
    }
    currentSort = currentSort.contains(u"DESC"_s) ? field : field + u" DESC"_s;
}

QString SortDataSet(
    const QString &field1, const QString &field2, const QSqlDatabase &db, const QString &table)
{
    std::vector<IndexKey> keys = parseKeys(field1, field2);
    for (IndexKey &key : keys)
        key.field = tableField(db, table, key.field);

    // A partial index covers only some of the rows, so it cannot stand for the order of the whole
    // table.
    QSqlQuery indexes
        = run(db, u"SELECT name FROM pragma_index_list(?) WHERE partial = 0"_s, {table});
    while (indexes.next()) {
        const QString name = indexes.value(0).toString();
        if (indexMatches(db, name, keys))
            return name;
    }

    // Table Laps with keys Driver and Time DESC gives idx_Laps_Driver_Time_desc. Replacing other
    // characters with underscores can make different fields yield the same name, so the loop below
    // tries _2, _3 and so on until one is free.
    QString base = u"idx_"_s + table;
    for (const IndexKey &key : keys)
        base += u'_' + key.field + (key.descending ? u"_desc"_s : QString());
    static const QRegularExpression unsafe(u"[^A-Za-z0-9_]"_s);
    base.replace(unsafe, u"_"_s);
    QString name = base;
    for (int n = 2; objectExists(db, name); ++n)
        name = base + u'_' + QString::number(n);

    run(db,
        u"CREATE INDEX "_s + QuoteSqlIdentifier(name) + u" ON "_s + QuoteSqlIdentifier(table)
            + u" ("_s + orderTerms(keys) + u')');
    return name;
}

QString SortedTableQuery(const QString &field1, const QString &field2, const QString &table)
{
    return u"SELECT * FROM "_s + QuoteSqlIdentifier(table) + u" ORDER BY "_s
        + orderTerms(parseKeys(field1, field2));
}

void CopyDatabaseTo(const QString &destFileName, const QSqlDatabase &source)
{
    // The source is attached by file name on a second connection, so an in-memory database has
    // nothing to attach, and changes not yet committed on the source connection are not copied.
    const QString sourceFile = source.databaseName();
    if (!source.isOpen() || sourceFile.isEmpty() || sourceFile == u":memory:"_s)
        throw DatabaseError("CopyDatabaseTo: the source database is not an open file");

    const QFileInfo dest(destFileName);
    const QString destPath = dest.absoluteFilePath();
    // Placed in the destination's own directory because a rename cannot cross file systems.
    QTemporaryFile temp(dest.absolutePath() + u"/."_s + dest.fileName() + u".XXXXXX"_s);
    if (!temp.open()) {
        throw DatabaseError(
            (u"Cannot create a file next to "_s + destPath + u": "_s + temp.errorString())
                .toStdString());
    }
    // On Linux Qt may create the file without a directory entry until its name is asked for, so
    // this comes before close().
    const QString tempPath = temp.fileName();
    temp.close();

    if (dest.exists()) {
        // The existing database goes into the (empty) temporary file first, so
        // its other tables stay and a failure below leaves it untouched.
        ScopedConnection existing(destPath);
        run(existing.db(), u"VACUUM INTO ?"_s, {tempPath});
    }

    {
        // The block ends before the rename, so the connection is closed by the time the file takes
        // its final name.
        ScopedConnection target(tempPath);
        const QSqlDatabase db = target.db();
        const QString schema = QString::fromLatin1(SourceSchema);
        run(db, u"ATTACH DATABASE ? AS "_s + schema, {sourceFile});
        run(db, u"BEGIN"_s);
        // Read each list whole first: SQLite refuses to drop or create a table
        // while a statement on the schema is still running.
        const auto readAll = [&db](const QString &sql, const QVariantList &values) {
            QSqlQuery query = run(db, sql, values);
            std::vector<std::pair<QString, QString>> rows;
            while (query.next())
                rows.emplace_back(query.value(0).toString(), query.value(1).toString());
            return rows;
        };
        // The escaped underscore matches literally. Names starting with sqlite_ are reserved for
        // the engine, which refuses to create them from a stored definition.
        const auto tables = readAll(u"SELECT name, sql FROM "_s + schema
                + u".sqlite_master WHERE type = 'table' "
                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s,
            {});
        for (const auto &[table, definition] : tables) {
            const QString quoted = QuoteSqlIdentifier(table);
            run(db, u"DROP TABLE IF EXISTS main."_s + quoted);
            // The stored definition names the table unqualified, so it is
            // created in the target, the main database of this connection.
            run(db, definition);
            // Matching columns by position works because the table was just created from the
            // source's own definition.
            run(db,
                u"INSERT INTO main."_s + quoted + u" SELECT * FROM "_s + schema + u'.' + quoted);
            // Indexes that SQLite makes for UNIQUE and PRIMARY KEY constraints have no stored SQL;
            // they already came with the table definition.
            const auto indexes = readAll(u"SELECT name, sql FROM "_s + schema
                    + u".sqlite_master WHERE type = 'index' "
                      "AND tbl_name = ? AND sql IS NOT NULL"_s,
                {table});
            for (const auto &index : indexes)
                run(db, index.second);
        }
        run(db, u"COMMIT"_s);
        // Has to follow COMMIT, as SQLite will not detach a database that the open transaction is
        // using.
        run(db, u"DETACH DATABASE "_s + schema);
    }

    // Unlike QFile::rename, which refuses an existing target, the POSIX call replaces it in one
    // step.
    if (std::rename(
            QFile::encodeName(tempPath).constData(), QFile::encodeName(destPath).constData())
        != 0) {
        throw DatabaseError((u"Cannot replace "_s + destPath).toStdString());
    }
    // Until here any exception lets the destructor delete the temporary file; now the file is the
    // destination.
    temp.setAutoRemove(false);
}

QSqlQuery RunSql(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // Must be set before exec(); it spares Qt from caching rows that are read once.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(sql, query.lastError());
    // Values bind by position, so their order has to follow the question marks in the statement.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        fail(sql, query.lastError());
    return query;
}

} // namespace vantrel
