#include "model/sqlitestatement.h"

#include "common/dbtools.h"
#include "common/textutils.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// What the driver counts as null besides a null variant: a null text or byte array, an invalid
// date or time.
bool isNullForDriver(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return !static_cast<const QDate *>(value.constData())->isValid();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    default:
        return false;
    }
}

// Writes text as UTF-8 into buffer (grown, never shrunk) and returns the byte count; -1 when the
// text holds a surrogate, which is left to SQLite's own conversion.
qsizetype encodeUtf8(QByteArray &buffer, QStringView text)
{
    const qsizetype most = text.size() * 3;
    if (buffer.size() < most)
        buffer.resize(most);
    auto *out = reinterpret_cast<unsigned char *>(buffer.data());
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out[n++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            out[n++] = static_cast<unsigned char>(0xC0 | (u >> 6));
            out[n++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else if (c.isSurrogate()) {
            return -1;
        } else {
            out[n++] = static_cast<unsigned char>(0xE0 | (u >> 12));
            out[n++] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            out[n++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
    }
    return n;
}

QSqlError errorOf(sqlite3 *handle, const QString &what, int rc)
{
    return QSqlError(what,
        QString::fromUtf16(static_cast<const char16_t *>(sqlite3_errmsg16(handle))),
        QSqlError::StatementError, QString::number(rc));
}

} // namespace

sqlite3 *SqliteHandleOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    if (!driver || !db.isOpen())
        return nullptr;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

qint64 SqliteTotalChanges(sqlite3 *handle)
{
    return handle ? sqlite3_total_changes64(handle) : 0;
}

SqliteStatement::SqliteStatement(sqlite3 *handle, const QString &sql)
    : m_handle(handle)
    , m_sql(sql)
{
    if (!handle)
        throw DatabaseError(u"%1: no SQLite connection"_s.arg(sql).toStdString());
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(handle, text.constData(), int(text.size()),
        SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = errorOf(handle, QString(), rc).databaseText();
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DatabaseError(u"%1: %2"_s.arg(sql, message).toStdString());
    }
    m_texts.resize(size_t(std::max(0, sqlite3_bind_parameter_count(m_statement))));
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// The driver binds texts as UTF-16, which SQLite turns into the database's UTF-8 as it stores
// them, and SQLite copies every bound text into a block of its own: here the text is converted
// into the parameter's own buffer, kept until the parameter is bound again, and bound in place.
// The stored bytes are the same. A text with a surrogate goes as the driver binds it, so a lone
// one is stored as SQLite stores it.
int SqliteStatement::bindTextAt(int index, QStringView text)
{
    if (index >= 1 && size_t(index) <= m_texts.size()) {
        QByteArray &buffer = m_texts[size_t(index) - 1];
        const qsizetype length = encodeUtf8(buffer, text);
        if (length >= 0)
            return sqlite3_bind_text(m_statement, index, buffer.constData(), int(length),
                SQLITE_STATIC);
    }
    return sqlite3_bind_text16(
        m_statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
}

// A statement still on a row takes no values: its rows end first.
void SqliteStatement::readyToBind()
{
    if (m_hasRow || m_onRow)
        finish();
}

void SqliteStatement::failBind(int rc)
{
    if (rc != SQLITE_OK && m_bindError == SQLITE_OK)
        m_bindError = rc;
}

void SqliteStatement::bindNull(int position)
{
    readyToBind();
    failBind(sqlite3_bind_null(m_statement, position + 1));
}

void SqliteStatement::bindInt64(int position, qint64 value)
{
    readyToBind();
    failBind(sqlite3_bind_int64(m_statement, position + 1, value));
}

void SqliteStatement::bindDouble(int position, double value)
{
    readyToBind();
    failBind(sqlite3_bind_double(m_statement, position + 1, value));
}

void SqliteStatement::bindText(int position, const QString &value)
{
    if (value.isNull())
        bindNull(position);
    else {
        readyToBind();
        failBind(bindTextAt(position + 1, value));
    }
}

void SqliteStatement::bindText(int position, const QString &value, qsizetype width)
{
    if (value.isNull())
        bindNull(position);
    else {
        readyToBind();
        failBind(bindTextAt(position + 1, ColumnWidthView(value, width)));
    }
}

void SqliteStatement::bindValue(int position, const QVariant &value)
{
    const int index = position + 1;
    readyToBind();
    if (isNullForDriver(value)) {
        bindNull(position);
        return;
    }
    int rc = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray *bytes = static_cast<const QByteArray *>(value.constData());
        rc = sqlite3_bind_blob(
            m_statement, index, bytes->constData(), int(bytes->size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        rc = sqlite3_bind_int(m_statement, index, value.toInt());
        break;
    case QMetaType::Double:
        rc = sqlite3_bind_double(m_statement, index, value.toDouble());
        break;
    case QMetaType::UInt:
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_statement, index, value.toLongLong());
        break;
    case QMetaType::QDateTime:
        rc = bindTextAt(index, value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QTime:
        rc = bindTextAt(index, value.toTime().toString(u"hh:mm:ss.zzz"));
        break;
    case QMetaType::QString:
        rc = bindTextAt(index, *static_cast<const QString *>(value.constData()));
        break;
    default:
        rc = bindTextAt(index, value.toString());
        break;
    }
    failBind(rc);
}

bool SqliteStatement::exec()
{
    readyToBind();
    // A QSqlError is made on the heap: clearing one that holds no error would make and free
    // one at every row. Only the errors below are ever kept, all of them valid.
    if (m_error.isValid())
        m_error = QSqlError();
    if (m_bindError != SQLITE_OK) {
        m_error = errorOf(m_handle, u"Unable to bind parameters"_s, m_bindError);
        m_bindError = SQLITE_OK;
        sqlite3_reset(m_statement);
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return true;
    }
    if (rc == SQLITE_DONE) {
        m_changes = sqlite3_changes(m_handle);
        m_lastInsertId = sqlite3_last_insert_rowid(m_handle);
        sqlite3_reset(m_statement);
        return true;
    }
    // The reset gives the specific error of a failed step.
    const int detail = sqlite3_reset(m_statement);
    m_error = errorOf(m_handle, u"Unable to fetch row"_s, detail != SQLITE_OK ? detail : rc);
    return false;
}

bool SqliteStatement::next()
{
    if (m_hasRow) {
        m_hasRow = false;
        m_onRow = true;
        return true;
    }
    if (!m_onRow)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        const int detail = sqlite3_reset(m_statement);
        m_error = errorOf(m_handle, u"Unable to fetch row"_s, detail != SQLITE_OK ? detail : rc);
    }
    finish();
    return false;
}

QVariant SqliteStatement::value(int column) const
{
    if (!m_onRow)
        return {};
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_statement, column)),
            sqlite3_column_bytes(m_statement, column));
    default:
        return QString(static_cast<const QChar *>(sqlite3_column_text16(m_statement, column)),
            sqlite3_column_bytes16(m_statement, column) / int(sizeof(QChar)));
    }
}

qint64 SqliteStatement::int64Value(int column) const
{
    return m_onRow ? qint64(sqlite3_column_int64(m_statement, column)) : 0;
}

int SqliteStatement::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

bool SqliteStatement::isNullValue(int column) const
{
    return !m_onRow || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void SqliteStatement::finish()
{
    m_hasRow = false;
    m_onRow = false;
    sqlite3_reset(m_statement);
}

} // namespace vantrel
