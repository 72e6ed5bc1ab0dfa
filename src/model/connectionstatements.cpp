#include "model/connectionstatements.h"

#include "common/dbtools.h"

#include <QMutexLocker>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct Kept
{
    const QSqlDriver *driver = nullptr;
    sqlite3 *handle = nullptr; // the SQLite connection the statements were prepared on
    // Few per connection; the statements stay where they are while the list grows.
    std::vector<std::pair<QString, std::unique_ptr<SqliteStatement>>> statements;
    std::vector<std::pair<const char *, std::shared_ptr<void>>> memories; // about the rows
    std::vector<std::pair<const char *, std::shared_ptr<void>>> tableMemories;
};

// Ends the statements of a SQLite connection the driver has let go of. SQLite refuses to close
// a connection while a statement of it lives, so the driver's close left it open: it closes now.
void closeOrphaned(Kept &kept)
{
    const bool heldOpen = !kept.statements.empty() && kept.handle;
    kept.statements.clear();
    kept.memories.clear();
    kept.tableMemories.clear();
    if (heldOpen)
        sqlite3_close(kept.handle);
    kept.handle = nullptr;
}

// Every thread's connections; each thread uses only its own entries.
struct Registry
{
    std::mutex mutex;
    std::unordered_map<QString, Kept> connections;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// Takes the connection's statements out of the registry (only those of driver,
// when given); the caller destroys them outside the lock.
Kept take(const QString &connectionName, const QSqlDriver *driver = nullptr)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.connections.find(connectionName);
    if (it == r.connections.end() || (driver && it->second.driver != driver))
        return {};
    Kept kept = std::move(it->second);
    r.connections.erase(it);
    return kept;
}

// The connection's entry, emptied when it belongs to an earlier driver or SQLite connection.
// Called under the registry's lock.
Kept &keptFor(Registry &r, const QSqlDatabase &db)
{
    const QString name = db.connectionName();
    QSqlDriver *const driver = db.driver();
    sqlite3 *const handle = SqliteHandleOf(db);
    Kept &kept = r.connections[name];
    if (kept.driver != driver) {
        kept.statements.clear();
        kept.memories.clear();
        kept.tableMemories.clear();
        kept.driver = driver;
        kept.handle = handle;
        // A connection removed without dropping its statements takes them along when its
        // driver goes, and with them the SQLite connection they held open.
        QObject::connect(driver, &QObject::destroyed, [name, driver] {
            Kept orphaned = take(name, driver);
            closeOrphaned(orphaned);
        });
    } else if (kept.handle != handle) {
        // Closed and opened again by other means than dropping the statements first.
        closeOrphaned(kept);
        kept.handle = handle;
    }
    return kept;
}

} // namespace

SqliteStatement &preparedStatement(const QSqlDatabase &db, const QString &sql, bool fresh)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    Kept &kept = keptFor(r, db);
    // Callers pass the same static text each time: a first walk compares only where the texts
    // lie, so that finding one of a few dozen kept statements compares no characters.
    auto it
        = std::find_if(kept.statements.begin(), kept.statements.end(), [&sql](const auto &entry) {
              return entry.first.constData() == sql.constData() && entry.first.size() == sql.size();
          });
    if (it == kept.statements.end()) {
        it = std::find_if(kept.statements.begin(), kept.statements.end(),
            [&sql](const auto &entry) { return entry.first == sql; });
    }
    if (it != kept.statements.end() && !fresh)
        return *it->second;

    auto query = std::make_unique<SqliteStatement>(kept.handle, sql);
    if (it != kept.statements.end()) {
        it->second = std::move(query);
        return *it->second;
    }
    kept.statements.emplace_back(sql, std::move(query));
    return *kept.statements.back().second;
}

std::shared_ptr<void> connectionMemory(
    const QSqlDatabase &db, const char *name, std::shared_ptr<void> (*make)(), KeptAbout about)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    Kept &kept = keptFor(r, db);
    auto &memories = about == KeptAbout::Rows ? kept.memories : kept.tableMemories;
    for (const auto &[key, memory] : memories) {
        if (key == name || std::strcmp(key, name) == 0)
            return memory;
    }
    memories.emplace_back(name, make());
    return memories.back().second;
}

void forgetConnectionMemory(const QSqlDatabase &db)
{
    std::vector<std::pair<const char *, std::shared_ptr<void>>> dropped;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        const auto it = r.connections.find(db.connectionName());
        if (it == r.connections.end())
            return;
        dropped.swap(it->second.memories);
    }
    // What was kept ends here, outside the lock.
}

void dropPreparedStatements(const QString &connectionName)
{
    // The statements end here, before the caller closes their connection.
    take(connectionName);
}

qsizetype preparedStatementCount(const QString &connectionName)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    const auto it = r.connections.find(connectionName);
    return it == r.connections.end() ? 0 : qsizetype(it->second.statements.size());
}

void throwStatementError(const QString &table, const QSqlQuery &query)
{
    throw DatabaseError(u"%1: %2"_s.arg(table, query.lastError().text()).toStdString());
}

void throwStatementError(const QString &table, const SqliteStatement &query)
{
    throw DatabaseError(u"%1: %2"_s.arg(table, query.lastError().text()).toStdString());
}

} // namespace vantrel
