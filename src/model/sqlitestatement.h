#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class QSqlDatabase;

namespace vantrel {

// The SQLite connection under a QSQLITE database connection; null for another driver or a
// closed connection.
sqlite3 *SqliteHandleOf(const QSqlDatabase &db);

// Rows inserted, updated or deleted on the connection since it opened (0 for no connection).
qint64 SqliteTotalChanges(sqlite3 *handle);

// One statement prepared on a SQLite connection through SQLite's own interface, for the row
// writers that run once per record: binding through Qt Sql formats and hashes a placeholder
// name for every value. Values bind and read as the QSQLITE driver binds and reads them (a null
// text is NULL, an empty one ''; ints, bools and 64-bit numbers as integers; reals as reals;
// byte arrays as blobs; anything else as its text), so rows stay what they were. Positions
// count from 0, as in QSqlQuery. Used on the connection's thread only; the statement must end
// before its connection closes.
class SqliteStatement
{
public:
    // Throws DatabaseError when sql cannot be prepared.
    SqliteStatement(sqlite3 *handle, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bindValue(int position, const QVariant &value);
    // The same without a variant: a number as an integer or a real, a text (null: NULL). A
    // row writer called for every record binds so; building and reading a variant for each
    // value costs as much as SQLite's own bind.
    void bindInt64(int position, qint64 value);
    void bindDouble(int position, double value);
    void bindText(int position, const QString &value);
    // The text cut to a column's width, as CutToColumnWidth cuts it, without a copy.
    void bindText(int position, const QString &value, qsizetype width);
    void bindNull(int position);

    // Runs the statement with the values bound; a SELECT stands before its first row, which
    // next() reaches. False on an error (lastError()).
    bool exec();
    bool next();
    // The current row's column; a null column is a null text, as the driver gives it.
    QVariant value(int column) const;
    qint64 int64Value(int column) const;
    bool isNullValue(int column) const;
    // The columns of the statement's rows.
    int columnCount() const;
    // The row id of the last row the statement inserted.
    qint64 lastInsertId() const { return m_lastInsertId; }
    // Rows the last INSERT, UPDATE or DELETE changed.
    int numRowsAffected() const { return m_changes; }
    // Ends the reading of rows, so that the statement holds no read lock.
    void finish();

    QSqlError lastError() const { return m_error; }
    QString lastQuery() const { return m_sql; }

private:
    void readyToBind();
    void failBind(int rc);
    int bindTextAt(int index, QStringView text);

    sqlite3 *m_handle;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    QSqlError m_error;
    bool m_hasRow = false;   // a row waits for next()
    bool m_onRow = false;    // value() reads the current row
    int m_bindError = 0;
    qint64 m_lastInsertId = -1;
    int m_changes = 0;
    std::vector<QByteArray> m_texts; // each parameter's bound text, as UTF-8
};

} // namespace vantrel
