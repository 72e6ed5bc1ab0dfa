#include "store/sessiondatabase.h"

#include "common/dbtools.h"
#include "feed/sessionlog.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "store/sessionschema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>

#include <atomic>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Long enough for the other connection's transaction of one parse pass.
constexpr int BusyTimeoutMs = 5000;
constexpr int PageCacheKiB = 32 * 1024;

std::atomic<quint64> s_nextSerial {1};
std::atomic<quint64> s_nextProbe {1};

// Runs work on a short-lived connection of its own, which is gone afterwards.
template<typename Work>
bool withProbeConnection(const QString &location, const QString &options, Work work)
{
    const QString name = u"vantrel-probe-%1"_s.arg(s_nextProbe++);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(location);
        db.setConnectOptions(options);
        if (db.open()) {
            ok = work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool runStatement(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

// Creates an empty database file in write-ahead-log mode, the mode that lets
// the parse worker, the bridge worker and other copies of the program share it.
bool createDatabaseFile(const QString &path)
{
    const bool ok = withProbeConnection(path, QString(), [](const QSqlDatabase &db) {
        QSqlQuery query(db);
        return query.exec(u"PRAGMA journal_mode=WAL"_s) && query.next()
            && query.value(0).toString().compare("wal"_L1, Qt::CaseInsensitive) == 0;
    });
    return ok && QFileInfo(path).isFile();
}

// Opens an existing file without creating it and reads its schema: fails for a
// missing or read-only file, a file that is no database, or (exclusive) a file
// whose write lock another connection keeps past the busy time-out.
bool testDatabaseFile(const QString &path, bool exclusive)
{
    if (!QFileInfo(path).isWritable())
        return false;
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + u"?mode=rw"_s;
    const QString options = u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs);
    return withProbeConnection(uri, options, [exclusive](const QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!query.exec(u"SELECT count(*) FROM sqlite_master"_s) || !query.next())
            return false;
        query.finish();
        if (!exclusive)
            return true;
        if (!query.exec(u"BEGIN EXCLUSIVE"_s))
            return false;
        return query.exec(u"ROLLBACK"_s);
    });
}

// "name.db" becomes "name_<pid>.db" in the same folder, numbered when that name is taken: a
// file left by an earlier run with the same process id holds that run's rows.
QString withProcessId(const QString &path, const QString &separator)
{
    const QFileInfo info(path);
    const QString own = info.dir().filePath(info.completeBaseName() + separator
        + QString::number(QCoreApplication::applicationPid()) + u".db"_s);
    return QFileInfo::exists(own) ? UniqueFilePath(own) : own;
}

// Makes every session table of db (create: all of them anew) and, with emptyTables, empties
// them all or none: a table that cannot be emptied rolls the step back, and its name and the
// reason come back. Throws DatabaseError when a table cannot be made.
QString prepareSessionTables(const QSqlDatabase &db, bool create, bool emptyTables)
{
    DatabaseTransaction transaction(db);
    for (const TableDef &def : sessionTableDefs()) {
        // A table of an existing file is used as it stands, older columns and all.
        if (create || !tableExists(db, def.name))
            createTable(db, def);
        if (emptyTables) {
            try {
                emptyTable(db, def.name);
            } catch (const DatabaseError &e) {
                return u"table %1: %2"_s.arg(def.name, QString::fromUtf8(e.what()));
            }
        }
    }
    transaction.commit();
    return {};
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath() + u'/';
}

QString defaultProgramName()
{
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? u"vantrel"_s : name;
}

} // namespace

SessionDatabase::SessionDatabase(const QString &programName)
    : m_programName(programName.isEmpty() ? defaultProgramName() : programName)
    , m_serial(s_nextSerial++)
{ }

SessionDatabase::~SessionDatabase()
{
    for (const auto &connections : m_connections) {
        for (const ThreadConnection &connection : connections) {
            dropPreparedStatements(connection.name);
            if (QSqlDatabase::contains(connection.name))
                QSqlDatabase::removeDatabase(connection.name);
        }
    }
}

void SessionDatabase::closeConnection(const QString &name)
{
    // A kept statement must never outlive its connection.
    dropPreparedStatements(name);
    QSqlDatabase::database(name, false).close();
}

QString SessionDatabase::databaseFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_databaseFolder;
}

void SessionDatabase::setDatabaseFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_databaseFolder = folder;
}

QString SessionDatabase::dataFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_dataFolder;
}

void SessionDatabase::setDataFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_dataFolder = folder;
}

void SessionDatabase::setMessageHandler(MessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

void SessionDatabase::setLogHandler(MessageHandler handler)
{
    m_logHandler = std::move(handler);
}

QString SessionDatabase::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

QString SessionDatabase::weatherFileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_weatherFileName;
}

bool SessionDatabase::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

bool SessionDatabase::inMemory() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessionInMemory;
}

void SessionDatabase::message(const QString &text) const
{
    if (m_messageHandler)
        m_messageHandler(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

void SessionDatabase::log(const QString &text) const
{
    if (m_logHandler)
        m_logHandler(text);
    else
        message(text);
}

QString SessionDatabase::emptyingRefused() const
{
    QMutexLocker lock(&m_mutex);
    return m_emptyingRefused;
}

QString SessionDatabase::fileFolder() const
{
    // Never the working folder: the program may be started from anywhere.
    const QString folder = databaseFolder();
    return folder.isEmpty() ? dataFolder() : folder;
}

QString SessionDatabase::fallbackPath(const QString &path) const
{
    return QDir(dataFolder()).filePath(u"Databases/"_s + QFileInfo(path).fileName());
}

quint64 SessionDatabase::sessionGeneration() const
{
    QMutexLocker lock(&m_mutex);
    return m_targets[Session].generation;
}

void SessionDatabase::setTarget(Kind kind, const QString &location, bool memory)
{
    QMutexLocker lock(&m_mutex);
    m_targets[kind] = {location, memory, m_nextGeneration++};
}

void SessionDatabase::clearTarget(Kind kind)
{
    QMutexLocker lock(&m_mutex);
    m_targets[kind] = {};
}

QSqlDatabase SessionDatabase::threadConnection(Kind kind)
{
    QThread *const thread = QThread::currentThread();
    Target target;
    ThreadConnection entry;
    {
        QMutexLocker lock(&m_mutex);
        target = m_targets[kind];
        entry = m_connections[kind].value(thread);
    }
    if (entry.name.isEmpty()) {
        entry.name = u"%1-%2-%3"_s.arg(kind == Session ? u"TnS"_s : u"Weather"_s)
                         .arg(m_serial)
                         .arg(quintptr(thread), 0, 16);
    }

    // Runs for every row a pass writes: the connection is looked up once, and whether its name
    // is taken at all is asked only when that lookup finds none for this thread.
    QSqlDatabase db = QSqlDatabase::database(entry.name, false);
    if (db.isValid()) {
        if (db.isOpen() && entry.generation == target.generation && !target.location.isEmpty())
            return db;
        closeConnection(entry.name);
    } else if (QSqlDatabase::contains(entry.name)) {
        // Left behind by an ended thread that had the same address.
        dropPreparedStatements(entry.name);
        QSqlDatabase::removeDatabase(entry.name);
    }
    if (target.location.isEmpty())
        return {};
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, entry.name);

    db.setDatabaseName(target.location);
    db.setConnectOptions(target.memory
            ? u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs)
            : u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(BusyTimeoutMs));
    if (!db.open()) {
        throwDatabaseError(u"Could not open database %1: %2"_s.arg(
            QDir::toNativeSeparators(target.location), db.lastError().text()));
    }
    if (!target.memory) {
        runStatement(db, u"PRAGMA journal_mode=WAL"_s);
        // Safe in WAL mode: a power cut can lose the last commits, never the file.
        runStatement(db, u"PRAGMA synchronous=NORMAL"_s);
        // A full race's database (26 MB) stays in the page cache while it grows: every row
        // touches pages of several indexes, which the default 2 MB cache read and wrote back
        // over and over. Pages are taken only as the file grows.
        runStatement(db, u"PRAGMA cache_size=-%1"_s.arg(PageCacheKiB));
    }
    entry.generation = target.generation;
    QMutexLocker lock(&m_mutex);
    m_connections[kind].insert(thread, entry);
    return db;
}

QSqlDatabase SessionDatabase::connection()
{
    return threadConnection(Session);
}

QSqlDatabase SessionDatabase::weatherConnection()
{
    return threadConnection(Weather);
}

QSqlDatabase SessionDatabase::openConnection()
{
    if (!isOpen())
        return {};
    QSqlDatabase db = threadConnection(Session);
    return db.isValid() && db.isOpen() ? db : QSqlDatabase();
}

void SessionDatabase::releaseThreadConnections()
{
    QThread *const thread = QThread::currentThread();
    for (int kind = 0; kind < KindCount; ++kind) {
        QString name;
        {
            QMutexLocker lock(&m_mutex);
            name = m_connections[kind].take(thread).name;
        }
        if (!name.isEmpty() && QSqlDatabase::contains(name)) {
            closeConnection(name);
            QSqlDatabase::removeDatabase(name);
        }
    }
}

TableCursor SessionDatabase::openTable(const QString &tableName)
{
    const bool weather = weatherTableDef().name.compare(tableName, Qt::CaseInsensitive) == 0;
    TableCursor cursor(weather ? weatherConnection() : connection(), tableName);
    if (const TableDef *def = findTableDef(tableName)) {
        // A table of an older file may lack the index; it is then read in row order.
        for (const IndexDef &index : cursor.definition().indexes) {
            if (index.name.compare(def->defaultIndex, Qt::CaseInsensitive) == 0)
                cursor.setIndexName(index.name);
        }
    }
    cursor.first();
    return cursor;
}

void OpenSessionDatabase(
    SessionDatabase &database, const QString &fileName, bool emptyTables, bool inMemory)
{
    database.open(fileName, emptyTables, inMemory);
}

void SessionDatabase::open(const QString &fileName, bool emptyTables, bool inMemory)
{
    {
        QMutexLocker lock(&m_mutex);
        m_open = false;
        m_emptyingRefused.clear();
        m_sessionInMemory = inMemory;
        if (!m_weatherInMemoryChosen) {
            // The Weather table is made once per run, with the setting of that moment.
            m_weatherInMemoryChosen = true;
            m_weatherInMemory = inMemory;
        }
    }
    // Close the session database: this thread's connection now, every other
    // thread's at its next use.
    clearTarget(Session);
    threadConnection(Session);
    if (!m_weatherInMemory) {
        clearTarget(Weather);
        threadConnection(Weather);
    }

    QString file = fileName;
    if (QFileInfo(file).fileName() == file)
        file = QDir(fileFolder()).filePath(file);

    // Session file: create it where asked, else in the data folder's database folder.
    if (!QFileInfo::exists(file) && !createDatabaseFile(file)) {
        file = fallbackPath(file);
        if (QFileInfo::exists(file) || createDatabaseFile(file)) {
            // Also when the fallback file is left from an earlier run: the
            // weather file and later files must follow it out of the folder
            // that cannot be written.
            setDatabaseFolder(folderOf(file));
        } else {
            message(u"Could not create database. Please check database path."_s);
        }
    }
    // A file this copy cannot open (damaged, or no database) is left alone; the
    // copy works on a file of its own.
    if (!testDatabaseFile(file, false))
        file = withProcessId(file, u"_"_s);
    if (!QFileInfo::exists(file) && !createDatabaseFile(file)) {
        file = fallbackPath(file);
        if (!QFileInfo::exists(file) && !createDatabaseFile(file)) {
            {
                QMutexLocker lock(&m_mutex);
                m_fileName.clear();
            }
            message(
                u"Could not create database %1. Please check database path and file for write permission"_s
                    .arg(QDir::toNativeSeparators(file)));
            return;
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_fileName = file;
    }
    // A fresh memory database at every call: the tables start empty.
    const QString sessionLocation = inMemory
        ? u"file:/vantrel-tns-%1-%2?vfs=memdb"_s.arg(m_serial).arg(++m_memoryGeneration)
        : file;
    setTarget(Session, sessionLocation, inMemory);
    threadConnection(Session);

    // Weather file, recomputed from the database folder at every call.
    QString weatherFile = QDir(fileFolder()).filePath(m_programName + u"_Weather.db"_s);
    if (!QFileInfo::exists(weatherFile) && !createDatabaseFile(weatherFile)) {
        weatherFile = fallbackPath(weatherFile);
        if (!QFileInfo::exists(weatherFile) && !createDatabaseFile(weatherFile)) {
            message(
                u"Could not create database %1. Please check database path and file for write permission"_s
                    .arg(QDir::toNativeSeparators(weatherFile)));
            return;
        }
    }
    // A weather file this copy cannot write: it keeps its readings in a file of
    // its own. Copies that can write share the file; SQLite's locks keep their
    // rows apart.
    if (!testDatabaseFile(weatherFile, true)) {
        weatherFile = QDir(fileFolder())
                          .filePath(m_programName + u"_Weather_"_s
                              + QString::number(QCoreApplication::applicationPid()) + u".db"_s);
    }
    if (!QFileInfo::exists(weatherFile))
        createDatabaseFile(weatherFile);
    bool weatherMemoryOpen = false;
    {
        QMutexLocker lock(&m_mutex);
        m_weatherFileName = weatherFile;
        weatherMemoryOpen = m_targets[Weather].memory;
    }
    if (!m_weatherInMemory)
        setTarget(Weather, weatherFile, false);
    else if (!weatherMemoryOpen) // kept, rows and all, for the whole run
        setTarget(Weather, u"file:/vantrel-weather-%1?vfs=memdb"_s.arg(m_serial), true);
    const QSqlDatabase weatherDb = threadConnection(Weather);

    const QString refused = prepareSessionTables(threadConnection(Session), inMemory, emptyTables);
    if (!refused.isEmpty()) {
        // The old rows would mix with the new session's: the file is kept whole and the
        // session starts in a new file beside it.
        const QString other = UniqueFilePath(file);
        if (other.isEmpty() || !createDatabaseFile(other)) {
            {
                QMutexLocker lock(&m_mutex);
                m_fileName.clear();
            }
            clearTarget(Session);
            threadConnection(Session);
            message(
                u"Could not empty the session database %1 (%2), and no new file could be created"_s
                    .arg(QDir::toNativeSeparators(file), refused));
            return;
        }
        const QString text
            = u"Session database %1 could not be emptied (%2); the session uses %3"_s.arg(
                QDir::toNativeSeparators(file), refused, QDir::toNativeSeparators(other));
        {
            QMutexLocker lock(&m_mutex);
            m_fileName = other;
            m_emptyingRefused = text;
        }
        setTarget(Session, other, false);
        log(u"*** "_s + text);
        prepareSessionTables(threadConnection(Session), false, false);
    }
    {
        // Copies of the program that share the weather file may make its table at the same
        // moment: the check and the creation run under the file's write lock.
        DatabaseTransaction transaction(weatherDb);
        if (!tableExists(weatherDb, weatherTableDef().name))
            createTable(weatherDb, weatherTableDef());
        transaction.commit();
    }

    QMutexLocker lock(&m_mutex);
    m_open = true;
}

} // namespace vantrel
