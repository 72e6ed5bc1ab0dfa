/*
 * Tests how OpenSessionDatabase picks, creates, empties or replaces the session file and the
 * separate weather file, and how a SessionDatabase gives threads their own connections. The
 * fixture lays out a temporary folder with a database folder and a data folder and collects the
 * messages; a test then opens a file by name, writes through table cursors and checks file names,
 * row counts and messages. The two flags of the open call ask for emptied session tables and for
 * tables in memory. Worker threads share the one SessionDatabase, and the main thread waits for
 * them before it reads what they left.
 */
#include "common/dbtools.h"
#include "model/connectionstatements.h"
#include "model/sectionlog.h"
#include "store/sessiondatabase.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class SessionDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir root(m_dir.path());
        root.mkpath(u"db"_s);
        root.mkpath(u"data/Databases"_s);
        m_db.setDatabaseFolder(path(u"db/"_s));
        m_db.setDataFolder(path(u"data/"_s));
        // Messages are collected instead of shown, so a test can check both their wording and that
        // a silent fallback stayed silent.
        m_db.setMessageHandler([this](const QString &text) { m_messages.append(text); });
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

    void addCar(const QString &number)
    {
        // Only the number is set; the tests count rows and do not look at the other columns.
        TableCursor session = m_db.openTable(u"Session"_s);
        session.insert();
        session.setValue(u"Number"_s, number);
        session.post();
    }

    void addWeather(double tod)
    {
        TableCursor weather = m_db.openTable(u"Weather"_s);
        weather.insert();
        weather.setValue(u"TOD"_s, tod);
        weather.post();
    }

    qint64 rows(const QString &table) { return m_db.openTable(table).recordCount(); }

    // Declared before m_db, so that the folder is removed after the database object is gone.
    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    QStringList m_messages;
};

// A session file given by its full path does not take the weather file along: that one stays in
// the database folder.
TEST_F(SessionDatabaseTest, BareNameOpensInDatabaseFolderAndFullPathStaysPut)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_TRUE(m_db.isOpen());
    EXPECT_EQ(m_db.fileName(), path(u"db/Race.db"_s));
    EXPECT_EQ(m_db.weatherFileName(), path(u"db/vantrel_Weather.db"_s));

    QDir(m_dir.path()).mkpath(u"elsewhere"_s);
    OpenSessionDatabase(m_db, path(u"elsewhere/Other.db"_s), true);
    EXPECT_EQ(m_db.fileName(), path(u"elsewhere/Other.db"_s));
    EXPECT_TRUE(QFileInfo(path(u"elsewhere/Other.db"_s)).isFile());
    EXPECT_EQ(m_db.weatherFileName(), path(u"db/vantrel_Weather.db"_s));
    EXPECT_TRUE(m_messages.isEmpty()) << qPrintable(m_messages.join(u'\n'));
}

// The row counts after the second open prove that the rows were really stored, so the zero after
// the third open comes from the emptying flag alone.
TEST_F(SessionDatabaseTest, EmptyTablesEmptiesSessionTablesAndKeepsWeather)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    addCar(u"5"_s);
    addWeather(45000.5);

    OpenSessionDatabase(m_db, u"Race.db"_s, false);
    EXPECT_EQ(rows(u"Session"_s), 1);
    EXPECT_EQ(rows(u"Weather"_s), 1);

    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_EQ(rows(u"Session"_s), 0);
    EXPECT_EQ(rows(u"Weather"_s), 1);
}

TEST_F(SessionDatabaseTest, InMemoryTablesStartEmptyAtEveryCallAndLeaveTheFileAlone)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, false, true);
    EXPECT_TRUE(m_db.inMemory());
    addCar(u"5"_s);
    addWeather(45000.5);
    EXPECT_EQ(rows(u"Session"_s), 1);

    OpenSessionDatabase(m_db, u"Race.db"_s, false, true);
    // The flag for emptying is false here, so the car is gone because the tables in memory are
    // made anew, not because they were emptied.
    EXPECT_EQ(rows(u"Session"_s), 0);
    // The weather table is made once per run and keeps its readings.
    EXPECT_EQ(rows(u"Weather"_s), 1);

    // The files were still created, but no row of the session reached them.
    ASSERT_TRUE(QFileInfo(path(u"db/Race.db"_s)).isFile());
    ASSERT_TRUE(QFileInfo(path(u"db/vantrel_Weather.db"_s)).isFile());
    SessionDatabase onFile(u"vantrel"_s);
    onFile.setDatabaseFolder(path(u"db/"_s));
    onFile.setDataFolder(path(u"data/"_s));
    // Opened without emptying: had a row reached either file, it would still be there to be
    // counted.
    OpenSessionDatabase(onFile, u"Race.db"_s, false);
    EXPECT_EQ(onFile.openTable(u"Session"_s).recordCount(), 0);
    EXPECT_EQ(onFile.openTable(u"Weather"_s).recordCount(), 0);
}

TEST_F(SessionDatabaseTest, UnwritableFolderMovesBothFilesToDataFolder)
{
    // A folder below a plain file can never be written, whoever runs the test.
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_db.setDatabaseFolder(path(u"blocker/db/"_s));

    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_TRUE(m_db.isOpen());
    EXPECT_EQ(m_db.fileName(), path(u"data/Databases/Race.db"_s));
    // The fallback changes the folder the object reports, not just the path of this one file, and
    // it does so without a message.
    EXPECT_EQ(m_db.databaseFolder(), path(u"data/Databases/"_s));
    EXPECT_EQ(m_db.weatherFileName(), path(u"data/Databases/vantrel_Weather.db"_s));
    EXPECT_TRUE(m_messages.isEmpty());
    addCar(u"7"_s);
    EXPECT_EQ(rows(u"Session"_s), 1);
}

TEST_F(SessionDatabaseTest, NothingWritableReportsAndOpensNoTable)
{
    QFile blocker(path(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_db.setDatabaseFolder(path(u"blocker/db/"_s));
    // Both folders now lie below a plain file, so the fallback to the data folder fails as well.
    m_db.setDataFolder(path(u"blocker/data/"_s));

    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_FALSE(m_db.isOpen());
    // The count must be asserted before the two messages are read by index. The first is general;
    // the second names the last file tried, which lies in the data folder and carries the process
    // id.
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_EQ(m_messages[0], u"Could not create database. Please check database path."_s);
    const QString pidFile
        = path(u"blocker/data/Databases/Race_%1.db"_s).arg(QCoreApplication::applicationPid());
    EXPECT_EQ(m_messages[1],
        u"Could not create database %1. Please check database path and file for write permission"_s
            .arg(pidFile));
    // After a failed open a caller gets an invalid connection, while opening a table throws
    // instead of returning an unusable cursor.
    EXPECT_FALSE(m_db.connection().isValid());
    EXPECT_THROW(m_db.openTable(u"Session"_s), DatabaseError);
}

TEST_F(SessionDatabaseTest, FileThatIsNoDatabaseIsLeftForOneNamedAfterTheProcess)
{
    QFile damaged(path(u"db/Race.db"_s));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The bytes matter: SQLite takes an empty file for a new database, but refuses one whose
    // header is not its own.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();

    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    EXPECT_TRUE(m_db.isOpen());
    EXPECT_EQ(m_db.fileName(), path(u"db/Race_%1.db"_s).arg(QCoreApplication::applicationPid()));
    addCar(u"9"_s);
    EXPECT_EQ(rows(u"Session"_s), 1);
    QFile check(path(u"db/Race.db"_s));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // The open above asked for emptied tables, yet the foreign file must keep its content byte for
    // byte.
    EXPECT_EQ(check.readAll(), QByteArray(4096, 'x'));
}

TEST_F(SessionDatabaseTest, ExistingTableIsUsedAsItStands)
{
    {
        // An older file whose SessionInfo lacks Venue.
        QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        old.setDatabaseName(path(u"db/Old.db"_s));
        ASSERT_TRUE(old.open());
        QSqlQuery query(old);
        ASSERT_TRUE(query.exec(
            u"CREATE TABLE SessionInfo (IDX INTEGER PRIMARY KEY, SessionCode VARCHAR(4))"_s));
        ASSERT_TRUE(query.exec(u"INSERT INTO SessionInfo (SessionCode) VALUES ('R1')"_s));
        old.close();
    }
    // The block above has ended, so no handle or query still refers to the connection; Qt requires
    // that before a removal.
    QSqlDatabase::removeDatabase(u"old"_s);

    OpenSessionDatabase(m_db, u"Old.db"_s, false);
    TableCursor info = m_db.openTable(u"SessionInfo"_s);
    // The existing table is not brought up to the current definition, so code that reads older
    // files has to ask fieldExists() first.
    EXPECT_FALSE(info.fieldExists(u"Venue"_s));
    // Read without a call of first(): a newly opened cursor already stands on the first row.
    EXPECT_EQ(info.value(u"SessionCode"_s).toString(), u"R1"_s);
    // SessionLog was not in the old file, so it was created on opening, with its full set of
    // columns.
    EXPECT_TRUE(m_db.openTable(u"SessionLog"_s).fieldExists(u"DP2P"_s));
}

TEST_F(SessionDatabaseTest, EveryThreadWritesThroughItsOwnConnection)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    const QString mainConnection = m_db.connection().connectionName();
    QString workerConnection;
    QString workerError;
    // Qt allows a connection to be used only in the thread that made it, so the worker must be
    // handed one under another name.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            workerConnection = m_db.connection().connectionName();
            TableCursor log = m_db.openTable(u"SessionLog"_s);
            for (int lap = 1; lap <= 3; ++lap) {
                log.insert();
                log.setValue(u"Number"_s, u"12"_s);
                log.setValue(u"Laps"_s, lap);
                log.post();
            }
        } catch (const DatabaseError &e) {
            // The error is carried out as text, since an exception that leaves the thread function
            // would end the program.
            workerError = QString::fromUtf8(e.what());
        }
        // Must run on the worker itself, as it lets go of the calling thread's connections. The
        // cursor lived inside the try block and is gone by now.
        m_db.releaseThreadConnections();
    }));
    worker->start();
    worker->wait();
    EXPECT_TRUE(workerError.isEmpty()) << qPrintable(workerError);
    EXPECT_NE(workerConnection, mainConnection);
    EXPECT_EQ(rows(u"SessionLog"_s), 3);
}

TEST_F(SessionDatabaseTest, KeptStatementsGoWithTheirConnection)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    const QString mainConnection = m_db.connection().connectionName();
    // The transaction that made the tables keeps its statements too.
    const qsizetype opened = preparedStatementCount(mainConnection);
    AppendSectionLogRow(m_db.connection(), SectionLogRow {});
    EXPECT_EQ(preparedStatementCount(mainConnection), opened + 1);
    // Reopening closes this thread's connection under the kept statements: the new one keeps
    // only those of its own start.
    OpenSessionDatabase(m_db, u"Next.db"_s, true);
    // The connection comes back under the same name, so a statement left over from the closed one
    // would show here as opened + 1.
    EXPECT_EQ(preparedStatementCount(mainConnection), opened);
    AppendSectionLogRow(m_db.connection(), SectionLogRow {});
    EXPECT_EQ(preparedStatementCount(mainConnection), opened + 1);

    QString workerConnection;
    // Starting at -1 keeps a worker that never got this far from passing for one that counted zero
    // statements.
    qsizetype keptWhileOpen = -1;
    qsizetype keptAfterRelease = -1;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        workerConnection = m_db.connection().connectionName();
        AppendSectionLogRow(m_db.connection(), SectionLogRow {});
        keptWhileOpen = preparedStatementCount(workerConnection);
        m_db.releaseThreadConnections();
        keptAfterRelease = preparedStatementCount(workerConnection);
    }));
    worker->start();
    worker->wait();
    // The worker's connection made no tables, so the one statement is that of its own append.
    EXPECT_EQ(keptWhileOpen, 1);
    EXPECT_EQ(keptAfterRelease, 0);
    // Next.db holds one row from the main thread and one from the worker; the first append went
    // into Race.db.
    EXPECT_EQ(rows(u"SectionLog"_s), 2);
}

// A thread that ends without letting go of its connection leaves it behind under its name; a
// later thread whose object lies at the same address (which the heap soon hands out again) gets
// a connection of its own instead of the dead thread's.
TEST_F(SessionDatabaseTest, ThreadAtTheAddressOfAnEndedOneOpensItsOwnConnection)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    // Writes one row on a new thread and returns the address of its thread object. The object is
    // deleted on return, so the address may be compared but not followed. The connection is
    // deliberately not released, which is the situation under test.
    const auto writeOnThread = [this](int32_t lap) {
        const QThread *self = nullptr;
        QString error;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            self = QThread::currentThread();
            try {
                SectionLogRow row;
                row.Lap = lap;
                AppendSectionLogRow(m_db.connection(), row);
            } catch (const DatabaseError &e) {
                error = QString::fromUtf8(e.what());
            }
        }));
        worker->start();
        worker->wait();
        // An ASSERT cannot stand here, because it returns without a value and this lambda returns
        // one.
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return self;
    };
    const QThread *first = writeOnThread(1);
    int32_t written = 1;
    bool reused = false;
    // The count goes up before the comparison, so it includes the thread that matched: if the
    // third thread is the first to reuse the address, written is 3 and three rows are expected.
    // The loop gives up after 20 threads.
    while (!reused && written < 20)
        reused = writeOnThread(++written) == first;
    if (!reused)
        GTEST_SKIP() << "no thread object came back at an ended thread's address";
    EXPECT_EQ(rows(u"SectionLog"_s), written);
}

// A table that cannot be emptied leaves the whole file as it was (the tables emptied before it
// too) and the session starts in a new file beside it, with the reason logged and kept.
TEST_F(SessionDatabaseTest, TableThatCannotBeEmptiedKeepsItsFileAndANewOneOpens)
{
    QStringList logged;
    m_db.setLogHandler([&logged](const QString &line) { logged << line; });
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    addCar(u"7"_s);
    QSqlQuery setUp(m_db.connection());
    ASSERT_TRUE(setUp.exec(u"INSERT INTO Competitors (Number) VALUES ('7')"_s));
    // SQLite fires the trigger once per deleted row, so the car added above is needed for the
    // emptying to fail. The text given to RAISE is what the log line is searched for below.
    ASSERT_TRUE(setUp.exec(u"CREATE TRIGGER keep BEFORE DELETE ON Session "
                           "BEGIN SELECT RAISE(ABORT, 'rows kept'); END"_s));
    ASSERT_TRUE(logged.isEmpty());
    EXPECT_TRUE(m_db.emptyingRefused().isEmpty());

    OpenSessionDatabase(m_db, u"Race.db"_s, true);

    EXPECT_TRUE(m_db.isOpen());
    EXPECT_EQ(m_db.fileName(), path(u"db/Race_2.db"_s));
    EXPECT_EQ(rows(u"Session"_s), 0);
    EXPECT_EQ(rows(u"Competitors"_s), 0);
    ASSERT_EQ(logged.size(), 1);
    for (const QString &part : {u"Session"_s, u"rows kept"_s, path(u"db/Race_2.db"_s)})
        EXPECT_TRUE(logged.first().contains(part)) << qPrintable(logged.first());
    // The log line may put words in front, but it ends with the same reason that the object keeps.
    EXPECT_TRUE(logged.first().endsWith(m_db.emptyingRefused()));
    EXPECT_TRUE(m_messages.isEmpty());

    // Without emptying nothing is deleted and the trigger stays quiet. The car in Competitors
    // shows that the failed attempt was undone as a whole, and the kept reason is cleared by an
    // open that succeeds.
    OpenSessionDatabase(m_db, u"Race.db"_s, false);
    EXPECT_EQ(rows(u"Session"_s), 1);
    EXPECT_EQ(rows(u"Competitors"_s), 1);
    EXPECT_TRUE(m_db.emptyingRefused().isEmpty());
}

// Without a database folder the weather file goes to the data folder, never to the folder the
// program was started from.
TEST(SessionDatabaseFolders, WeatherFileWithoutADatabaseFolderGoesToTheDataFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"data"_s));
    SessionDatabase db {u"vantrel"_s};
    db.setDataFolder(dir.filePath(u"data"_s));
    // No message is expected at all, so one that arrives fails the test with its text.
    db.setMessageHandler([](const QString &text) { ADD_FAILURE() << text.toStdString(); });
    OpenSessionDatabase(db, dir.filePath(u"Race.db"_s), true);
    EXPECT_TRUE(db.isOpen());
    // The file lies directly in the data folder, not in the Databases folder below it that the
    // fallback for an unwritable folder uses.
    EXPECT_EQ(db.weatherFileName(), dir.filePath(u"data/vantrel_Weather.db"_s));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"data/vantrel_Weather.db"_s)));
}

TEST_F(SessionDatabaseTest, SecondOpenLeavesEveryTableReady)
{
    OpenSessionDatabase(m_db, u"Race.db"_s, true);
    // This cursor on the first file stays alive across the next open, which must succeed all the
    // same.
    TableCursor before = m_db.openTable(u"Stints"_s);
    OpenSessionDatabase(m_db, u"Next.db"_s, true);
    EXPECT_EQ(m_db.fileName(), path(u"db/Next.db"_s));
    for (const char *table : {"Competitors", "Session", "SessionLog", "SessionInfo", "SectionInfo",
             "SectionLog", "LineCrossingLog", "Stints", "FlagTimes", "Weather"}) {
        TableCursor cursor = m_db.openTable(QString::fromLatin1(table));
        // In an empty table first() finds no row, so standing at the end counts as ready too.
        EXPECT_TRUE(cursor.first() || cursor.eof()) << table;
    }
}

} // namespace
} // namespace vantrel
