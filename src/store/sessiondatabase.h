#pragma once

#include "store/tablecursor.h"

#include <QHash>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <mutex>

class QThread;

namespace vantrel {

// The session database ("TnS", one file per session) and the weather database
// ("Weather", shared by every session) of one program run: where their files
// lie, whether the session tables live in memory, and one connection per
// thread to each. The program owns one instance; OpenSessionDatabase (re)opens
// it on the main thread, and every thread that reads or writes the tables takes
// its own connection here and releases it before it ends.
class SessionDatabase
{
public:
    using MessageHandler = std::function<void(const QString &text)>;

    // programName names the weather file: programName + "_Weather.db". Empty
    // takes the running program's file name without its extension.
    explicit SessionDatabase(const QString &programName = {});
    ~SessionDatabase();
    SessionDatabase(const SessionDatabase &) = delete;
    SessionDatabase &operator=(const SessionDatabase &) = delete;

    // The folder of session databases. Opening may move it to the data folder's
    // database folder when the configured one cannot be written.
    QString databaseFolder() const;
    void setDatabaseFolder(const QString &folder);
    // The program's data folder; its "Databases" folder is the fallback.
    QString dataFolder() const;
    void setDataFolder(const QString &folder);
    QString programName() const { return m_programName; }

    // Receives the messages the original showed in a message box; the shell
    // connects a dialog. Without a handler they go to the warning log.
    void setMessageHandler(MessageHandler handler);
    // Receives lines for the program log (a step that failed without ending
    // the open, such as a table that could not be emptied). Without a handler
    // they go to the message handler.
    void setLogHandler(MessageHandler handler);

    // The session file in use (also while the tables are in memory); empty
    // before the first open or when the last open could not create it.
    QString fileName() const;
    QString weatherFileName() const;
    // True when the last OpenSessionDatabase left every table ready.
    bool isOpen() const;
    // Why the last OpenSessionDatabase left its file for another: a table of it could not be
    // emptied. Empty when it did not.
    QString emptyingRefused() const;
    bool inMemory() const;
    // Changes with every open of a session database (New Session, another file, a restore):
    // what a reader that remembers its read position in the tables compares.
    quint64 sessionGeneration() const;

    // The calling thread's connection to the session database, opened on first
    // use and reopened after OpenSessionDatabase switched files. Invalid while no
    // session database is open. Throws DatabaseError when the file cannot be opened.
    QSqlDatabase connection();
    QSqlDatabase weatherConnection();
    // The calling thread's connection while the session database is open
    // (isOpen()), else an invalid one: what a row writer checks per row.
    // Throws DatabaseError when the file cannot be opened.
    QSqlDatabase openConnection();
    // Closes the calling thread's connections, dropping the statements kept
    // prepared on them first; a worker calls this before it ends.
    void releaseThreadConnections();

    // A cursor on a table of either database on the calling thread's
    // connection, left on the table's own index and on its first row.
    TableCursor openTable(const QString &tableName);

private:
    enum Kind { Session = 0, Weather = 1, KindCount = 2 };
    struct Target
    {
        QString location; // file path, or a memory database URI
        bool memory = false;
        quint64 generation = 0;
    };
    struct ThreadConnection
    {
        QString name;
        quint64 generation = 0;
    };

    friend void OpenSessionDatabase(
        SessionDatabase &database, const QString &fileName, bool emptyTables, bool inMemory);
    void open(const QString &fileName, bool emptyTables, bool inMemory);
    QSqlDatabase threadConnection(Kind kind);
    void setTarget(Kind kind, const QString &location, bool memory);
    void clearTarget(Kind kind);
    void message(const QString &text) const;
    void log(const QString &text) const;
    void closeConnection(const QString &name);
    QString fallbackPath(const QString &path) const;
    // Where files named without a folder go: the database folder, else the data folder.
    QString fileFolder() const;

    const QString m_programName;
    const quint64 m_serial;
    MessageHandler m_messageHandler;
    MessageHandler m_logHandler;

    mutable std::mutex m_mutex; // guards everything below; other threads read the targets
    QString m_databaseFolder;
    QString m_dataFolder;
    QString m_fileName;
    QString m_weatherFileName;
    QString m_emptyingRefused;
    bool m_open = false;
    bool m_sessionInMemory = false;
    bool m_weatherInMemoryChosen = false;
    bool m_weatherInMemory = false;
    Target m_targets[KindCount];
    quint64 m_nextGeneration = 1;
    quint64 m_memoryGeneration = 0; // main thread only
    QHash<QThread *, ThreadConnection> m_connections[KindCount];
};

// Opens (or reopens) the session database fileName and the weather database and
// makes sure every table of both exists; a bare file name is placed in the
// database folder. emptyTables empties the nine session tables (never the
// Weather table). With inMemory (the settings' [Database] InMemory, read by the
// caller at every call) the files are still created and tested, but the tables
// live in memory and start empty at every call. A file whose tables cannot all be
// emptied keeps its rows: the session goes on in a new file beside it, and
// emptyingRefused() says why (the program log is told too). A failed step reports through
// the message handler and may end the operation early, as isOpen() then shows;
// a database that cannot be opened after it was created raises DatabaseError.
// Runs on the main thread. Afterwards the caller clears the model's
// SessionHeaderStored so that the next header write fills the new tables.
void OpenSessionDatabase(
    SessionDatabase &database, const QString &fileName, bool emptyTables, bool inMemory = false);

} // namespace vantrel
