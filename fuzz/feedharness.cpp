#include "feedharness.h"

#include "fuzzsupport.h"

#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "model/newsession.h"
#include "model/sessionsnapshot.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

#include <cstdlib>
#include <map>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace vantrel::fuzz {

namespace {

const QString DatabaseFile = u"decoder.db"_s;

// The session's local time: fixed, so that time stamps and the clock checks do not depend on
// when an input runs.
QDateTime fixedNow()
{
    // Made once: a local time made from its date and time asks the C library for the zone's
    // offset each time, and several records read the clock.
    static const QDateTime fixed(QDate(2026, 6, 1), QTime(12, 0));
    return fixed;
}

QString subfolderOf(const QString &name)
{
    ensureApplication();
    const QString folder = QDir(scratchFolder()).filePath(name);
    if (!QDir().mkpath(folder))
        std::abort();
    return folder;
}

} // namespace

FeedHarness::FeedHarness(Storage storage, const QString &subfolder)
    : m_storage(storage)
    , m_folder(subfolderOf(subfolder))
    , m_session({u"vantrel-fuzz"_s, QString(), u"vantrel-fuzz"_s}, m_events, m_events)
{
    m_session.setClock(fixedNow);
    m_session.setFolders(LiveSessionFolders::allIn(m_folder));
    m_session.database().setDatabaseFolder(m_folder);
    prepare();
}

void FeedHarness::prepare()
{
    removeWrittenFiles();
    if (m_storage == Storage::InMemoryDatabase) {
        m_session.openDatabase(DatabaseFile, true);
    } else {
        const QMutexLocker lock(&m_session.input().InputLock);
        m_session.model().DatabaseLogging = false;
    }
}

void FeedHarness::decode(const uint8_t *data, size_t size)
{
    m_session.input().append(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    m_session.decodeBuffered();
    m_session.input().append(QByteArrayLiteral("\r\n"));
    m_session.decodeBuffered();
}

void FeedHarness::reset()
{
    // What the input posted to the main thread (a clock warning) is delivered, not kept.
    QCoreApplication::sendPostedEvents();
    m_session.input().clear();
    if (m_storage == Storage::InMemoryDatabase) {
        // New Session's own steps, but for its database: New Session opens the next session's
        // file and makes every table anew, which under the sanitizers costs a hundred times an
        // input. Emptying the open database's tables leaves the same empty tables behind.
        m_session.announcements().clear();
        {
            const QMutexLocker lock(&m_session.input().InputLock);
            ClearSessionData(m_session.model());
        }
        emptyTables();
    } else if (!m_session.newSession()) {
        // Only a parse pass holds the input-busy flag, and none runs between inputs.
        std::abort();
    }
    {
        const QMutexLocker lock(&m_session.input().InputLock);
        // New Session keeps the track, the flag periods, the announcements and the settings
        // of the session before; a new process starts without them.
        m_session.model() = SessionModel();
        if (m_storage == Storage::None)
            m_session.model().DatabaseLogging = false;
        TTimeGear &decoder = m_session.decoder();
        decoder.setProtocolVersion(QByteArray());
        decoder.InCount = 0;
        decoder.HeartbeatSeen = false;
        decoder.SeriesHeartbeatSeen = false;
        decoder.LastHeartbeatState.clear();
        decoder.HeldHeartbeatState.clear();
        decoder.VersionText.clear();
        decoder.RecordMessage.clear();
        decoder.RecordNote.clear();
        decoder.FeedStatusText.clear();
    }
    removeWrittenFiles();
}

void EmptyTablesWithRows(const QSqlDatabase &db, const QList<TableDef> &tables)
{
    // Most inputs write to a few of the tables: one statement tells which hold rows, and only
    // those are emptied, in one transaction. The statements stay prepared on the connection, as
    // the program's row writers keep theirs; their texts are made once per table list.
    struct Statements
    {
        QString whichHoldRows;
        QStringList deletes;
    };
    static std::map<const QList<TableDef> *, Statements> made;
    Statements &statements = made[&tables];
    if (statements.deletes.isEmpty()) {
        QStringList tests;
        for (const TableDef &table : tables) {
            const QString name = QuoteSqlIdentifier(table.name);
            tests << u"EXISTS (SELECT 1 FROM %1)"_s.arg(name);
            statements.deletes << u"DELETE FROM %1"_s.arg(name);
        }
        statements.whichHoldRows = u"SELECT "_s + tests.join(u", "_s);
    }
    SqliteStatement &holding = preparedStatement(db, statements.whichHoldRows);
    if (!holding.exec() || !holding.next())
        std::abort();
    std::vector<qsizetype> withRows;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (holding.int64Value(int(i)) != 0)
            withRows.push_back(i);
    }
    holding.finish();
    if (withRows.empty())
        return;
    DatabaseTransaction transaction(db);
    for (const qsizetype i : withRows) {
        if (!preparedStatement(db, statements.deletes[i]).exec())
            std::abort();
    }
    transaction.commit();
    // What the row writers remember of the rows went with them (emptyTable does the same).
    forgetConnectionMemory(db);
}

void FeedHarness::emptyTables()
{
    SessionDatabase &database = m_session.database();
    if (!database.isOpen()) {
        // The input's session switch could not open its file: the harness's own takes over.
        m_session.openDatabase(DatabaseFile, true);
        return;
    }
    const QSqlDatabase db = database.connection();
    if (sqlite3 *const handle = SqliteHandleOf(db); handle != m_cacheSizeSet) {
        QSqlQuery(u"PRAGMA cache_size=8"_s, db);
        m_cacheSizeSet = handle;
    }
    EmptyTablesWithRows(db, sessionTableDefs());
    static const QString weatherHoldsRows = u"SELECT EXISTS (SELECT 1 FROM \"Weather\")"_s;
    SqliteStatement &weather = preparedStatement(database.weatherConnection(), weatherHoldsRows);
    if (!weather.exec() || !weather.next())
        std::abort();
    const bool weatherRows = weather.int64Value(0) != 0;
    weather.finish();
    if (weatherRows && !m_session.newWeather())
        std::abort();
}

void FeedHarness::removeWrittenFiles()
{
    // Listing the folder after every input would cost more than most inputs: the folder's own
    // change time tells whether a file was made or removed in it since it was last cleaned.
    struct stat status {};
    if (::stat(QFile::encodeName(m_folder).constData(), &status) == 0
        && status.st_mtim.tv_sec == m_folderTime.tv_sec
        && status.st_mtim.tv_nsec == m_folderTime.tv_nsec)
        return;
    // The weather file stays (its table lives in memory, but the file is opened again at every
    // New Session); whatever else the input wrote (session databases, whose tables live in
    // memory too, weather logs, car files) goes.
    const QString weather = QFileInfo(m_session.database().weatherFileName()).fileName();
    QDir folder(m_folder);
    const QFileInfoList entries
        = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!weather.isEmpty() && entry.fileName() == weather)
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(entry.fileName());
    }
    if (::stat(QFile::encodeName(m_folder).constData(), &status) == 0)
        m_folderTime = status.st_mtim;
}

QByteArray FeedHarness::snapshot()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QMutexLocker lock(&m_session.input().InputLock);
    if (!SaveSessionSnapshot(m_session.model(), buffer))
        bytes = QByteArrayLiteral("no snapshot");
    return bytes;
}

} // namespace vantrel::fuzz
