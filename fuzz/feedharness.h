#pragma once

#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>

#include <cstddef>
#include <cstdint>
#include <ctime>

struct sqlite3;

// The live session as the feed decoder's fuzz targets drive it: built the way the replayer
// builds it (every record handler, the session checks answering Yes), on a fixed clock so that
// an input decodes the same way every time, with its files in the process's scratch folder.

namespace vantrel {
struct TableDef;
}

namespace vantrel::fuzz {

// Empties the tables of the list that hold rows, in one transaction, and forgets what the row
// writers remember of them. A failure aborts: the next input would start from a dirty database.
void EmptyTablesWithRows(const QSqlDatabase &db, const QList<TableDef> &tables);

// Prompts answered Yes; the program log and reported errors are dropped (a persistent session
// would otherwise keep every error of the whole run).
class QuietSessionEvents : public HeadlessSessionEvents
{
public:
    void programLog(const QString &) override { }
    void reportError(const QString &) override { }
};

class FeedHarness
{
public:
    enum class Storage {
        InMemoryDatabase, // an in-memory session database, every row written
        None, // no session database, the database-writes switch off
    };

    // The session's files go into subfolder of the scratch folder, emptied first.
    FeedHarness(Storage storage, const QString &subfolder);
    FeedHarness(const FeedHarness &) = delete;
    FeedHarness &operator=(const FeedHarness &) = delete;

    LiveSession &session() { return m_session; }

    // Decodes the bytes through the live session's parse loop, then a line end so that a record
    // cut off by the end of the input is let through too.
    void decode(const uint8_t *data, size_t size);

    // Brings the session back to where a new one starts, so that the next input decodes as it
    // would in a new process: New Session (announcements and the model's session cleared; with
    // a database, its tables and the weather rows emptied in place), then what New Session
    // keeps on purpose made new as well (the rest of the model, the decoder's protocol version
    // and counters, the input not decoded yet, the files the input wrote).
    void reset();

    // The session as a snapshot encodes it: what two harnesses compare to tell whether a reset
    // left anything behind.
    QByteArray snapshot();

private:
    void prepare();
    void emptyTables();
    void removeWrittenFiles();

    const Storage m_storage;
    const QString m_folder;
    QuietSessionEvents m_events;
    LiveSession m_session;
    timespec m_folderTime {}; // the folder's change time when it was last cleaned
    sqlite3 *m_cacheSizeSet = nullptr; // the session connection whose page cache was made small
};

} // namespace vantrel::fuzz
