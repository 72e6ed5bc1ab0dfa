#pragma once

#include "store/tabledefinition.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <mutex>

class QThread;

namespace vantrel {

// The 27 tables of the bridge database, in the order they are built: one per
// bridge object type, each with its "Id" index first.
const QList<TableDef> &TavrinTableDefs();

// The file name of a bridge database in memory: each thread's connection then has a database of
// its own, so it suits work on one thread only (the fuzz targets).
inline constexpr QLatin1StringView TavrinInMemoryDatabase {":memory:"};

// The day's default bridge database: folder + "Tavrin_<yyyy-mm-dd>.db".
QString DefaultTavrinDatabaseFile(const QString &databaseFolder, const QDate &day);

// The bridge client's own dated database of bridge objects. One SQLite file
// in WAL mode, one connection per thread (the bridge worker takes its own and
// releases it before it ends). A file that cannot be opened never stops the
// program: the reason is reported once and connection() stays invalid, so
// the handlers that need it do nothing.
class BridgeDatabase
{
public:
    using ReportHandler = std::function<void(const QString &fileName, const QString &reason)>;

    BridgeDatabase();
    ~BridgeDatabase();
    BridgeDatabase(const BridgeDatabase &) = delete;
    BridgeDatabase &operator=(const BridgeDatabase &) = delete;

    // Receives the one report of a database that could not be opened.
    void setReportHandler(ReportHandler handler);

    // The default folder: the fallback's file lies there.
    void setDefaultFolder(const QString &folder);

    QString fileName() const;
    void setFileName(const QString &fileName);
    bool isOpen() const;
    // Why the last build left the database closed; empty while it is open.
    QString failure() const;

    // Opens the file (creating its folder and the file when missing) and
    // creates every missing table; an existing table is opened unchanged.
    // When the folder cannot be made, the default file is tried once. A
    // failure is reported once and leaves the database closed.
    void CreateTavrinTables();

    // The calling thread's connection; invalid while the database is closed.
    QSqlDatabase connection();
    void releaseThreadConnections();

private:
    bool build(const QString &fileName, QString &reason);
    void closeAll();

    const quint64 m_serial;
    ReportHandler m_report;
    mutable std::mutex m_mutex;
    QString m_fileName;
    QString m_defaultFolder;
    QString m_failure;
    bool m_open = false;
    quint64 m_generation = 0;
    struct ThreadConnection
    {
        QString name;
        quint64 generation = 0;
    };
    QHash<QThread *, ThreadConnection> m_connections;
};

} // namespace vantrel
