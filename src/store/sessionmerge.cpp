/*
 * Vets an SQLite file and appends its rows to another database over a separate connection. Control
 * narrows in stages: the file must exist, open read-only, hold the expected SessionInfo columns
 * and survive a full read, and only then is the destination touched, table by table inside a
 * savepoint. The checks return their finding as text, with an empty string meaning no problem,
 * while the query helpers throw DatabaseError. The merge turns a non-empty finding into such an
 * exception, so callers see one kind of failure for a refused file and a failed copy.
 */
#include "store/sessionmerge.h"

#include "common/dbtools.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A read-only connection to a chosen file, closed and removed however the work ends. Opening
// read-only never creates the file.
class SessionMergeSource
{
public:
    // A failed open does not throw; it leaves isOpen() false and the reason in error(), so test
    // isOpen() before using db().
    explicit SessionMergeSource(const QString &file)
    {
        // Qt keys connections by name, and adding a name twice replaces the first connection. The
        // shared atomic counter keeps names distinct across threads; relaxed order is enough
        // because only uniqueness matters.
        static QAtomicInteger<int> counter;
        m_name = u"vantrel_mergesource_"_s + QString::number(counter.fetchAndAddRelaxed(1));
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(file);
        // Connect options take effect when the connection opens, so this has to come before
        // open().
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~SessionMergeSource()
    {
        {
            // The inner scope destroys this handle before removeDatabase, which needs every handle
            // and query on the connection gone. For the same reason, queries on db() must not
            // outlive this object.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    SessionMergeSource(const SessionMergeSource &) = delete;
    SessionMergeSource &operator=(const SessionMergeSource &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

// Values bind to the question marks in list order. The returned query stands before its first row,
// so callers start with next().
QSqlQuery databaseMergeRun(
    const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throwDatabaseError(sql + u": "_s + query.lastError().text());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throwDatabaseError(sql + u": "_s + query.lastError().text());
    return query;
}

QStringList databaseMergeColumns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query = databaseMergeRun(db, u"SELECT name FROM pragma_table_info(?)"_s, {table});
    QStringList columns;
    while (query.next())
        columns.append(query.value(0).toString());
    return columns;
}

// The tables in the order they were made, the store's own ones first.
QStringList databaseMergeTables(const QSqlDatabase &db)
{
    // An underscore in LIKE matches any character, hence the escape: sqlite_sequence is left out,
    // but a table called sqliteX would stay.
    QSqlQuery query = databaseMergeRun(db,
        u"SELECT name FROM sqlite_master WHERE type = 'table' "
        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"_s);
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

QString databaseMergeCheck(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    // SQLite reads the file lazily, so open() can succeed on a file of another format; this first
    // read brings that to light.
    if (!query.exec(u"SELECT count(*) FROM sqlite_master"_s) || !query.next())
        return u"it is not a database ("_s + query.lastError().text() + u')';
    query.finish();
    if (!tableExists(db, u"SessionInfo"_s))
        return u"it has no SessionInfo table"_s;
    QStringList columns;
    try {
        columns = databaseMergeColumns(db, u"SessionInfo"_s);
    } catch (const DatabaseError &error) {
        return QString::fromUtf8(error.what());
    }
    // Extra columns are accepted; one missing column is enough to refuse the file. The definition
    // is dereferenced directly, so SessionInfo must remain among the table definitions.
    for (const FieldDef &field : findTableDef(u"SessionInfo"_s)->fields) {
        if (!columns.contains(field.name, Qt::CaseInsensitive))
            return u"its SessionInfo table has no column "_s + field.name;
    }
    return {};
}

void databaseMergeTable(const QSqlDatabase &source, const QSqlDatabase &destination,
    const QString &table, SessionMergeReport &report)
{
    // Example: with source columns IDX, A, B, C and destination columns IDX, A, C, shared becomes
    // A, C, and the insert reads (A, C) VALUES (?, ?). Names compare without case, as SQLite does.
    const QStringList target = databaseMergeColumns(destination, table);
    QStringList shared;
    for (const QString &column : databaseMergeColumns(source, table)) {
        if (column.compare(u"IDX"_s, Qt::CaseInsensitive) != 0
            && target.contains(column, Qt::CaseInsensitive))
            shared.append(QuoteSqlIdentifier(column));
    }
    const QString quoted = QuoteSqlIdentifier(table);
    QString insertSql = u"INSERT INTO "_s + quoted;
    QString selectSql = u"SELECT "_s;
    if (shared.isEmpty()) {
        // The row is still appended; every column of it is left to its default.
        insertSql += u" DEFAULT VALUES"_s;
        // Selecting a constant still yields one result per source row, so the loop below inserts
        // and counts the right number.
        selectSql += u"1"_s;
    } else {
        const QStringList marks(shared.size(), u"?"_s);
        insertSql += u" ("_s + shared.join(u", "_s) + u") VALUES ("_s + marks.join(u", "_s) + u')';
        selectSql += shared.join(u", "_s);
    }
    selectSql += u" FROM "_s + quoted + u" ORDER BY rowid"_s;

    // Rows stream from the source connection while one prepared insert is run again for each of
    // them on the destination.
    QSqlQuery rows = databaseMergeRun(source, selectSql);
    QSqlQuery insert(destination);
    if (!insert.prepare(insertSql))
        throwDatabaseError(insertSql + u": "_s + insert.lastError().text());
    int64_t copied = 0;
    while (rows.next()) {
        // Both statements were built from shared, so result column i belongs to placeholder i.
        for (int i = 0; i < shared.size(); ++i)
            insert.bindValue(i, rows.value(i));
        if (!insert.exec())
            throwDatabaseError(u"Table "_s + table + u": "_s + insert.lastError().text());
        ++copied;
    }
    // next() answers false at the end of the rows and on a read error alike: a damaged page would
    // otherwise pass for the table's end.
    if (rows.lastError().isValid())
        throwDatabaseError(u"Table "_s + table + u" could not be read after "_s
            + QString::number(copied) + u" rows: "_s + rows.lastError().text());
    report.rows += copied;
    report.mergedTables.append(table);
}

} // namespace

QString SessionFileDamage(const QSqlDatabase &db)
{
    QStringList tables;
    try {
        tables = databaseMergeTables(db);
    } catch (const DatabaseError &error) {
        return QString::fromUtf8(error.what());
    }
    // Every row of every table, as a merge or a restore would read them: a damaged page shows
    // as a step that fails part-way, which names the table and how far it got.
    for (const QString &table : std::as_const(tables)) {
        // Stepping through without keeping anything is enough to make SQLite visit the table's
        // pages; the count only serves the message.
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        if (!rows.exec(u"SELECT * FROM "_s + QuoteSqlIdentifier(table)))
            return u"table "_s + table + u" could not be read: "_s + rows.lastError().text();
        int64_t count = 0;
        while (rows.next())
            ++count;
        if (rows.lastError().isValid())
            return u"table "_s + table + u" could not be read after "_s + QString::number(count)
                + u" rows: "_s + rows.lastError().text();
    }
    // Damage a scan of the rows does not meet: indexes, free pages, page links.
    QSqlQuery check(db);
    check.setForwardOnly(true);
    // The argument caps the list at five problems. A sound database answers with the single row
    // "ok".
    if (!check.exec(u"PRAGMA quick_check(5)"_s))
        return u"the integrity check failed: "_s + check.lastError().text();
    QStringList problems;
    while (check.next())
        problems << check.value(0).toString();
    if (check.lastError().isValid())
        return u"the integrity check failed: "_s + check.lastError().text();
    // Comparing the whole list means that an empty answer, or "ok" beside other rows, counts as
    // damage too.
    if (problems != QStringList {u"ok"_s})
        return u"the integrity check found: "_s + problems.join(u"; "_s);
    return {};
}

// Checks existence and the SessionInfo columns but does not scan for damage, so a file accepted
// here can still be refused by MergeSessionDatabase. On success, why is set to an empty string.
bool IsSessionDatabaseFile(const QString &file, QString *why)
{
    QString problem;
    if (!QFileInfo(file).isFile()) {
        problem = u"the file does not exist"_s;
    } else {
        const SessionMergeSource source(file);
        problem = source.isOpen() ? databaseMergeCheck(source.db()) : source.error();
    }
    if (why)
        *why = problem;
    return problem.isEmpty();
}

SessionMergeReport MergeSessionDatabase(const QSqlDatabase &destination, const QString &sourceFile,
    const std::function<void(const QString &table)> &processing)
{
    // Merging the open database into itself would append a copy of every row to it.
    const QString canonical = QFileInfo(sourceFile).canonicalFilePath();
    // The canonical path is empty for a file that does not exist; without this test two such paths
    // would compare equal and give the wrong message.
    if (!canonical.isEmpty()
        && canonical == QFileInfo(destination.databaseName()).canonicalFilePath())
        throwDatabaseError(sourceFile + u" is the open session database"_s);
    if (!QFileInfo(sourceFile).isFile())
        throwDatabaseError(sourceFile + u" is not a session database: the file does not exist"_s);
    const SessionMergeSource source(sourceFile);
    if (!source.isOpen())
        throwDatabaseError(u"Could not open "_s + sourceFile + u": "_s + source.error());
    if (const QString why = databaseMergeCheck(source.db()); !why.isEmpty())
        throwDatabaseError(sourceFile + u" is not a session database: "_s + why);
    // Nothing is appended from a file that cannot be read whole.
    if (const QString damage = SessionFileDamage(source.db()); !damage.isEmpty())
        throwDatabaseError(sourceFile + u" is damaged: "_s + damage);

    SessionMergeReport report;
    const QStringList tables = databaseMergeTables(source.db());
    // Everything that can refuse the file comes before this point, so those exceptions leave no
    // savepoint to undo.
    databaseMergeRun(destination, u"SAVEPOINT sessionmerge"_s);
    try {
        for (const QString &table : tables) {
            if (!tableExists(destination, table)) {
                // A table unknown to the destination is reported, not treated as a failure; the
                // remaining tables are still merged.
                report.missingTables.append(table);
                continue;
            }
            // Runs inside the savepoint, so an exception thrown by the callback also rolls the
            // merge back.
            if (processing)
                processing(table);
            databaseMergeTable(source.db(), destination, table, report);
        }
        // As the outermost savepoint this commits; inside an open transaction the rows become
        // final only when that one commits. It stays within the try so that a failed release is
        // undone as well.
        databaseMergeRun(destination, u"RELEASE sessionmerge"_s);
    } catch (...) {
        QSqlQuery undo(destination);
        // ROLLBACK TO undoes the rows but keeps the savepoint itself, so the release has to
        // follow. Both results are ignored so that the first exception is the one that reaches the
        // caller.
        undo.exec(u"ROLLBACK TO sessionmerge"_s);
        undo.exec(u"RELEASE sessionmerge"_s);
        throw;
    }
    return report;
}

} // namespace vantrel
