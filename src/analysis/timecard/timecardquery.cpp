#include "analysis/timecard/timecardquery.h"

#include "common/dbtools.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <QDeadlineTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

sqlite3 *sqliteHandleOf(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The pragmas that only tell about the database, whatever their argument (a table or index name,
// a count of problems to list).
bool readingPragma(const char *name)
{
    static const char *const reading[] = {"table_info", "table_xinfo", "table_list",
        "index_list", "index_info", "index_xinfo", "foreign_key_list", "quick_check",
        "integrity_check", "database_list", "collation_list", "function_list"};
    for (const char *pragma : reading) {
        if (name && qstricmp(name, pragma) == 0)
            return true;
    }
    return false;
}

// What the authorizer saw while a statement was compiled.
struct AuthorizerLog
{
    bool rowStatements = false; // with true, rows of the data tables may change as well
    // Why an action was refused; the last refusal is the most telling (CREATE TABLE first asks
    // to write sqlite_master, then to create the table).
    QString refusal;
    // Every table the statement reads, once each, as "schema.table".
    QStringList tablesRead;
};

// Reads of tables and calls of functions pass. A row statement may also insert, update or
// delete rows of the data tables: no schema table, no other database, no transaction control,
// no pragma that changes anything. Every other action is refused while the statement is
// compiled.
int statementAuthorizer(
    void *context, int action, const char *first, const char *, const char *schema, const char *)
{
    auto *log = static_cast<AuthorizerLog *>(context);
    const auto refuse = [log](const QString &why) {
        log->refusal = why;
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(schema ? schema : "main") + u'.'
            + QString::fromUtf8(first ? first : "");
        if (!log->tablesRead.contains(table))
            log->tablesRead.append(table);
        return SQLITE_OK;
    }
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        break;
    }
    if (!log->rowStatements)
        return SQLITE_DENY;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (first && qstrnicmp(first, "sqlite_", 7) == 0)
            return refuse(u"it would change the table "_s + QString::fromUtf8(first)
                + u", which holds the database's own structure"_s);
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        if (readingPragma(first))
            return SQLITE_OK;
        return refuse(u"the pragma "_s + QString::fromUtf8(first) + u" may change the database"_s);
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return refuse(u"it would attach or detach a database file"_s);
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return refuse(u"it would begin or end a transaction"_s);
    default:
        return refuse(u"it would change the tables or indexes themselves"_s);
    }
}

// The authorizer for the lifetime of the guard, reporting to log.
class ReadOnlyGuard
{
public:
    ReadOnlyGuard(sqlite3 *handle, AuthorizerLog &log)
        : m_handle(handle)
    {
        sqlite3_set_authorizer(m_handle, statementAuthorizer, &log);
    }
    ~ReadOnlyGuard() { sqlite3_set_authorizer(m_handle, nullptr, nullptr); }
    ReadOnlyGuard(const ReadOnlyGuard &) = delete;
    ReadOnlyGuard &operator=(const ReadOnlyGuard &) = delete;

private:
    sqlite3 *m_handle;
};

// Whether a statement that writes is one that changes rows, by its first word: VACUUM, for one,
// passes the authorizer and can write a file anywhere.
bool changesRowsOnly(const char *sql)
{
    QByteArray word;
    for (const char *c = sql; *c; ++c) {
        if (QChar::isLetter(uchar(*c)))
            word += *c;
        else if (!word.isEmpty())
            break;
    }
    for (const char *kind : {"INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"}) {
        if (qstricmp(word.constData(), kind) == 0)
            return true;
    }
    return false;
}

// How many times the compiled query's plan reads a table (each scan or search of one), or -1
// when its plan cannot be read. A table joined with itself, or read again by a subquery, is read
// twice: its columns then name the table but not which of its rows they show.
int tableReads(sqlite3 *handle, sqlite3_stmt *statement)
{
    const QByteArray explain = QByteArray("EXPLAIN QUERY PLAN ") + sqlite3_sql(statement);
    sqlite3_stmt *plan = nullptr;
    if (sqlite3_prepare_v2(handle, explain.constData(), int(explain.size()), &plan, nullptr)
            != SQLITE_OK
        || !plan) {
        sqlite3_finalize(plan);
        return -1;
    }
    int reads = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(plan)) == SQLITE_ROW) {
        const QByteArray detail(reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)));
        if ((detail.startsWith("SCAN ") && detail != "SCAN CONSTANT ROW")
            || detail.startsWith("SEARCH "))
            ++reads;
    }
    sqlite3_finalize(plan);
    return rc == SQLITE_DONE ? reads : -1;
}

// Whether the rows of a compiled query are rows of one table that can be found again by their
// key: every column read straight from one table of the session database, that table's key among
// them, nothing else read. Fills source, or its notEditable with the reason.
void describeResultSource(
    sqlite3 *handle, sqlite3_stmt *statement, const AuthorizerLog &log, UserResultSource &source)
{
    source = {};
    const auto notEditable = [&source](const QString &why) { source.notEditable = why; };
    if (log.tablesRead.isEmpty())
        return notEditable(u"it reads no table"_s);
    if (log.tablesRead.size() > 1)
        return notEditable(u"it reads more than one table"_s);
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i) {
        const char *table = sqlite3_column_table_name(statement, i);
        const char *schema = sqlite3_column_database_name(statement, i);
        const char *origin = sqlite3_column_origin_name(statement, i);
        if (!table || !origin || !schema) {
            return notEditable(u"its column "_s
                + QString::fromUtf8(sqlite3_column_name(statement, i))
                + u" is worked out, not read from a table"_s);
        }
        const QString name = QString::fromUtf8(schema) + u'.' + QString::fromUtf8(table);
        if (qstrcmp(schema, "main") != 0 || name != log.tablesRead.first())
            return notEditable(u"it reads more than one table"_s);
        source.table = QString::fromUtf8(table);
        source.columns.append(QString::fromUtf8(origin));
        source.types.append(QString::fromUtf8(sqlite3_column_decltype(statement, i)));
    }
    if (source.table.isEmpty())
        return notEditable(u"it reads no table"_s);
    if (source.table.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
        return notEditable(u"its table holds the database's own structure"_s);
    if (tableReads(handle, statement) != 1)
        return notEditable(u"it reads its table more than once (a join or a subquery)"_s);
    // SQLite names the key of a rowid table as the rows show it: its INTEGER PRIMARY KEY column,
    // else "rowid". A table without a rowid has none to find its rows by.
    const QByteArray probe
        = "SELECT rowid FROM \"main\".\"" + source.table.toUtf8().replace('"', "\"\"") + '"';
    sqlite3_stmt *key = nullptr;
    const char *keyName = nullptr;
    if (sqlite3_prepare_v2(handle, probe.constData(), int(probe.size()), &key, nullptr)
        == SQLITE_OK)
        keyName = sqlite3_column_origin_name(key, 0);
    int primaryKey = 0;
    if (keyName
        && sqlite3_table_column_metadata(handle, "main", source.table.toUtf8().constData(), keyName,
               nullptr, nullptr, nullptr, &primaryKey, nullptr)
            == SQLITE_OK
        && primaryKey)
        source.keyColumn = QString::fromUtf8(keyName);
    sqlite3_finalize(key);
    if (source.keyColumn.isEmpty())
        return notEditable(u"its table "_s + source.table + u" has no row key"_s);
    for (qsizetype i = 0; i < source.columns.size() && source.keyIndex < 0; ++i) {
        if (source.columns.at(i).compare(source.keyColumn, Qt::CaseInsensitive) == 0)
            source.keyIndex = int(i);
    }
    if (source.keyIndex < 0) {
        return notEditable(u"it does not show the key "_s + source.keyColumn + u" of "_s
            + source.table + u" that finds its rows"_s);
    }
}

// Compiles the text without running it: empty when it is one statement of the kind asked for
// (reading only, or with rowStatements also one that changes rows), else why not.
// statementLength becomes the length of that statement, without the blanks and comments after
// it; *reads tells whether it only reads.
QString checkOneReadingStatement(sqlite3 *handle, const QByteArray &text,
    qsizetype &statementLength, bool rowStatements = false, bool *reads = nullptr,
    const AuthorizerLog *log = nullptr, UserResultSource *source = nullptr)
{
    statementLength = 0;
    const char *tail = nullptr;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, &tail)
        != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(handle));
    if (!statement)
        return u"The query holds no statement"_s;
    const bool readOnly = sqlite3_stmt_readonly(statement) != 0;
    const bool rowChange = !readOnly && changesRowsOnly(sqlite3_sql(statement));
    if (readOnly && log && source)
        describeResultSource(handle, statement, *log, *source);
    sqlite3_finalize(statement);
    if (reads)
        *reads = readOnly;
    if (!readOnly && !rowStatements)
        return u"Only queries that read are allowed"_s;
    if (!readOnly && !rowChange)
        return u"Only queries and statements that insert, update or delete rows are allowed"_s;
    // Whatever follows must be blanks or comments, which compile to no statement.
    const char *end = text.constData() + text.size();
    statementLength = tail ? qsizetype(tail - text.constData()) : text.size();
    if (tail && tail < end) {
        sqlite3_stmt *next = nullptr;
        const int rc = sqlite3_prepare_v2(handle, tail, int(end - tail), &next, nullptr);
        const bool another = rc != SQLITE_OK || next;
        sqlite3_finalize(next);
        if (another)
            return u"Only one statement is allowed"_s;
    }
    return {};
}

// The progress handler of a limited query: a non-zero answer interrupts the statement.
struct QueryWatch
{
    QDeadlineTimer deadline;
    const std::atomic<bool> *cancel = nullptr;
    bool timedOut = false;
    bool cancelled = false;
};

int watchQuery(void *context)
{
    auto *watch = static_cast<QueryWatch *>(context);
    if (watch->cancel && watch->cancel->load(std::memory_order_relaxed)) {
        watch->cancelled = true;
        return 1;
    }
    if (watch->deadline.hasExpired()) {
        watch->timedOut = true;
        return 1;
    }
    return 0;
}

// The watch for the lifetime of the guard. The handler runs every few thousand virtual machine
// steps, often enough to stop within milliseconds of the deadline.
class WatchGuard
{
public:
    WatchGuard(sqlite3 *handle, QueryWatch &watch)
        : m_handle(handle)
    {
        sqlite3_progress_handler(m_handle, 4000, watchQuery, &watch);
    }
    ~WatchGuard() { sqlite3_progress_handler(m_handle, 0, nullptr, nullptr); }
    WatchGuard(const WatchGuard &) = delete;
    WatchGuard &operator=(const WatchGuard &) = delete;

private:
    sqlite3 *m_handle;
};

// The connection's handle for a run, with the run's results cleared; null, with the message in
// error, when the database is not open.
sqlite3 *beginRun(const QSqlDatabase &db, QString &error, bool *limitHit)
{
    error.clear();
    if (limitHit)
        *limitHit = false;
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        error = u"The session database is not open"_s;
    return handle;
}

// The schema the work tables are attached under on a query's own connection. Unqualified table
// names are looked up in the attached schemas after the session's own, so the names the card
// offers find their tables here.
constexpr char CardSchema[] = "vantrel_cards";

} // namespace

QString TimeCardWholeTableQuery(const QString &table)
{
    return u"SELECT * FROM "_s + table;
}

QString TimeCardFilterQuery(TimeCardFilter filter, const QString &table)
{
    QString condition;
    switch (filter) {
    case TimeCardFilter::P2PLaps:
        condition = u"OT_Used>0"_s;
        break;
    case TimeCardFilter::NonP2PLaps:
        condition = u"OT_Used=0"_s;
        break;
    case TimeCardFilter::GreenLaps:
        condition = u"Flag='G'"_s;
        break;
    case TimeCardFilter::NonGreenLaps:
        condition = u"Flag<>'G'"_s;
        break;
    }
    return TimeCardWholeTableQuery(table) + u" T1 WHERE "_s + condition;
}

QString TimeCardTopLapsQuery(const QString &table, int32_t laps)
{
    return u"SELECT * FROM %1 T1 WHERE Lap IN (SELECT Lap FROM %1 T2 WHERE T1.Car=T2.Car "
           "ORDER BY LapTime LIMIT %2)"_s.arg(table, QString::number(laps));
}

std::optional<int32_t> ReadTopLapsCount(const QString &answer)
{
    bool ok = false;
    const int32_t laps = answer.trimmed().toInt(&ok);
    if (!ok || laps < 1)
        return std::nullopt;
    return laps;
}

void SortTimeCardShownRows(TimeCardShownRows &rows, const QString &sortField)
{
    QString field = sortField.trimmed();
    const bool descending = field.endsWith(u" DESC"_s);
    if (descending)
        field = field.chopped(5).trimmed();
    const auto found = std::find_if(rows.Fields.begin(), rows.Fields.end(),
        [&field](const TimeCardField &f) { return f.Name == field; });
    if (field.isEmpty() || found == rows.Fields.end())
        return;
    const qsizetype column = found - rows.Fields.begin();
    const auto less = [column](const QVariantList &a, const QVariantList &b) {
        // Empty values, then numbers, then texts: one order for a column of mixed values.
        const auto rank = [](const QVariant &v) {
            if (v.isNull())
                return 0;
            const int type = v.typeId();
            const bool number = type == QMetaType::Double || type == QMetaType::LongLong
                || type == QMetaType::Int || type == QMetaType::ULongLong
                || type == QMetaType::UInt;
            return number ? 1 : 2;
        };
        const QVariant &x = a.at(column);
        const QVariant &y = b.at(column);
        const int rx = rank(x);
        const int ry = rank(y);
        if (rx != ry || rx == 0)
            return rx < ry;
        if (rx == 1)
            return x.toDouble() < y.toDouble();
        return x.toString().compare(y.toString(), Qt::CaseInsensitive) < 0;
    };
    if (descending) {
        std::stable_sort(rows.Rows.begin(), rows.Rows.end(),
            [&less](const QVariantList &a, const QVariantList &b) { return less(b, a); });
    } else {
        std::stable_sort(rows.Rows.begin(), rows.Rows.end(), less);
    }
}

std::optional<TimeCardShownRows> RunReadOnlyQuery(const QSqlDatabase &db, const QString &sql,
    QString &error, const TimeCardQueryLimits &limits, bool *limitHit)
{
    return RunUserStatement(db, sql, error, limits, limitHit, nullptr, nullptr);
}

std::optional<TimeCardShownRows> RunUserStatement(const QSqlDatabase &db, const QString &sql,
    QString &error, const TimeCardQueryLimits &limits, bool *limitHit, int64_t *changedRows,
    UserResultSource *source)
{
    if (changedRows)
        *changedRows = -1;
    if (source)
        *source = {};
    sqlite3 *handle = beginRun(db, error, limitHit);
    if (!handle)
        return std::nullopt;
    AuthorizerLog log;
    log.rowStatements = changedRows != nullptr;
    const ReadOnlyGuard authorizer(handle, log);
    const QByteArray text = sql.toUtf8();
    qsizetype length = 0;
    bool reads = true;
    error = checkOneReadingStatement(
        handle, text, length, changedRows != nullptr, &reads, &log, source);
    // SQLite says only "not authorized"; the authorizer knows what was refused.
    if (!log.refusal.isEmpty() && error.contains(u"not authorized"_s))
        error = u"The statement was refused: "_s + log.refusal + u'.';
    if (!error.isEmpty())
        return std::nullopt;
    QueryWatch watch;
    watch.deadline = QDeadlineTimer(limits.deadlineMs);
    watch.cancel = limits.cancel;
    const WatchGuard watching(handle, watch);
    // Exactly the statement SQLite checked runs, still under the authorizer.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool more = false;
    std::optional<TimeCardShownRows> rows;
    if (query.prepare(QString::fromUtf8(text.left(length))) && query.exec()) {
        if (reads) {
            // Wide rows cost more: the cap on cells keeps a wide answer as small as a narrow one.
            const qsizetype columns = std::max(1, query.record().count());
            qsizetype maxRows = limits.maxRows;
            if (limits.maxCells > 0)
                maxRows = std::min(maxRows, std::max<qsizetype>(1, limits.maxCells / columns));
            rows = ReadTimeCardRows(query, maxRows, &more);
            if (more)
                error = u"The query was stopped: it returned more than %1 rows."_s.arg(maxRows);
        } else {
            rows = TimeCardShownRows {};
            *changedRows = sqlite3_changes64(handle);
        }
    }
    if (watch.timedOut || watch.cancelled || more) {
        if (limitHit)
            *limitHit = true;
        if (watch.cancelled)
            error = u"The query was cancelled."_s;
        else if (watch.timedOut)
            error = u"The query was stopped: it ran longer than %1 seconds."_s.arg(
                double(limits.deadlineMs) / 1000.0);
        if (changedRows)
            *changedRows = -1;
        return std::nullopt;
    }
    if (!rows || query.lastError().isValid()) {
        error = query.lastError().text();
        if (changedRows)
            *changedRows = -1;
        return std::nullopt;
    }
    if (source && source->editable()) {
        // A row shown twice (a table joined with itself) could not be edited as one.
        QSet<qint64> keys;
        for (const QVariantList &row : rows->Rows) {
            const QVariant key = row.value(source->keyIndex);
            if (key.isNull() || keys.contains(key.toLongLong())) {
                source->notEditable = u"a row of "_s + source->table + u" appears more than once"_s;
                break;
            }
            keys.insert(key.toLongLong());
        }
    }
    return rows;
}

bool WriteUserRowChanges(const QSqlDatabase &db, const QString &table, const QString &keyColumn,
    const std::vector<UserRowChange> &changes, QString &error, const TimeCardQueryLimits &limits,
    bool *limitHit)
{
    sqlite3 *handle = beginRun(db, error, limitHit);
    if (!handle)
        return false;
    qsizetype cells = 0;
    for (const UserRowChange &change : changes)
        cells += std::max<qsizetype>(1, qsizetype(change.values.size()));
    if (limits.maxCells > 0 && cells > limits.maxCells) {
        error
            = u"The changes were not written: more than %1 values at once."_s.arg(limits.maxCells);
        return false;
    }
    const QString quotedTable = QuoteSqlIdentifier(table);
    const QString quotedKey = QuoteSqlIdentifier(keyColumn);
    // All or nothing: the transaction is begun and ended outside the authorizer, which refuses
    // transaction control to the statements it watches.
    QSqlDatabase connection = db; // a handle: the same connection
    if (!connection.transaction()) {
        error = db.lastError().text();
        return false;
    }
    QueryWatch watch;
    watch.deadline = QDeadlineTimer(limits.deadlineMs);
    watch.cancel = limits.cancel;
    {
        AuthorizerLog log;
        log.rowStatements = true;
        const ReadOnlyGuard authorizer(handle, log);
        const WatchGuard watching(handle, watch);
        for (const UserRowChange &change : changes) {
            QStringList names;
            for (const auto &[column, value] : change.values)
                names.append(QuoteSqlIdentifier(column));
            QString sql;
            switch (change.kind) {
            case UserRowChange::Kind::Update:
                if (names.isEmpty())
                    continue;
                sql = u"UPDATE "_s + quotedTable + u" SET "_s + names.join(u" = ?, "_s)
                    + u" = ? WHERE "_s + quotedKey + u" = ?"_s;
                break;
            case UserRowChange::Kind::Insert:
                sql = names.isEmpty()
                    ? u"INSERT INTO "_s + quotedTable + u" DEFAULT VALUES"_s
                    : u"INSERT INTO "_s + quotedTable + u" ("_s + names.join(u", "_s)
                        + u") VALUES ("_s + QStringList(names.size(), u"?"_s).join(u", "_s) + u')';
                break;
            case UserRowChange::Kind::Delete:
                sql = u"DELETE FROM "_s + quotedTable + u" WHERE "_s + quotedKey + u" = ?"_s;
                break;
            }
            QSqlQuery query(db);
            bool ran = query.prepare(sql);
            if (ran) {
                for (const auto &[column, value] : change.values)
                    query.addBindValue(value);
                if (change.kind != UserRowChange::Kind::Insert)
                    query.addBindValue(QVariant::fromValue<qint64>(change.key));
                ran = query.exec();
            }
            if (!ran) {
                error = log.refusal.isEmpty() ? query.lastError().text()
                                              : u"The change was refused: "_s + log.refusal + u'.';
                break;
            }
            // A row that another hand deleted meanwhile: the change would be lost unseen.
            if (change.kind != UserRowChange::Kind::Insert && sqlite3_changes64(handle) != 1) {
                error = u"The row with %1 %2 is no longer in %3."_s.arg(
                    keyColumn, QString::number(change.key), table);
                break;
            }
        }
    }
    if (watch.timedOut || watch.cancelled) {
        if (limitHit)
            *limitHit = true;
        error = watch.cancelled ? u"The changes were cancelled."_s
                                : u"The changes were not written: they took longer than %1 "
                                  "seconds."_s.arg(double(limits.deadlineMs) / 1000.0);
    }
    if (error.isEmpty() && !connection.commit())
        error = db.lastError().text();
    if (!error.isEmpty()) {
        connection.rollback();
        return false;
    }
    return true;
}

QByteArray TimeCardWorkTablesImage(const QSqlDatabase &db)
{
    sqlite3 *handle = sqliteHandleOf(db);
    if (!handle)
        return {};
    sqlite3_int64 size = 0;
    unsigned char *image = sqlite3_serialize(handle, "temp", &size, 0);
    if (!image)
        return {};
    QByteArray copy(reinterpret_cast<const char *>(image), qsizetype(size));
    sqlite3_free(image);
    return copy;
}

std::optional<TimeCardShownRows> RunReadOnlyQueryOnCopy(const QSqlDatabase &db,
    const QByteArray &workTables, const QString &sql, QString &error,
    const TimeCardQueryLimits &limits, bool *limitHit)
{
    sqlite3 *handle = beginRun(db, error, limitHit);
    if (!handle)
        return std::nullopt;
    bool attached = false;
    if (!workTables.isEmpty()) {
        const QByteArray attach = QByteArray("ATTACH DATABASE ':memory:' AS ") + CardSchema;
        if (sqlite3_exec(handle, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(handle));
            return std::nullopt;
        }
        attached = true;
        // Read-only and not owned: SQLite reads the image in place until the schema is detached.
        auto *bytes = reinterpret_cast<unsigned char *>(const_cast<char *>(workTables.constData()));
        if (sqlite3_deserialize(handle, CardSchema, bytes, workTables.size(), workTables.size(),
                SQLITE_DESERIALIZE_READONLY)
            != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(handle));
        }
    }
    std::optional<TimeCardShownRows> rows;
    if (error.isEmpty())
        rows = RunReadOnlyQuery(db, sql, error, limits, limitHit);
    if (attached) {
        const QByteArray detach = QByteArray("DETACH DATABASE ") + CardSchema;
        sqlite3_exec(handle, detach.constData(), nullptr, nullptr, nullptr);
    }
    return rows;
}

} // namespace vantrel
