#include "bridge/bridgedatabase.h"
#include "bridge/tavrinmodule.h"
#include "feed/logarchive.h"

#include "platform/inifile.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "store/tablecursor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

struct BridgeColumn
{
    QString name;
    QString declared;
};

QList<BridgeColumn> columnsOf(const QSqlDatabase &db, const QString &table)
{
    QList<BridgeColumn> columns;
    QSqlQuery query(db);
    query.exec(u"PRAGMA table_info(\"%1\")"_s.arg(table));
    while (query.next())
        columns.append({query.value(1).toString(), query.value(2).toString()});
    return columns;
}

// Index names share one namespace across a SQLite database, so the index is looked up as
// "Table.Index", for example "Lap.LapCount". The columns come back in key order, and an unknown
// index gives an empty list.
QStringList indexColumns(const QSqlDatabase &db, const QString &table, const QString &index)
{
    QStringList columns;
    QSqlQuery query(db);
    query.exec(u"PRAGMA index_info(\"%1.%2\")"_s.arg(table, index));
    while (query.next())
        columns.append(query.value(2).toString());
    return columns;
}

// A file that cannot be opened reads as empty text, so a missing log shows up as a failed
// comparison.
QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class TavrinModuleTest : public ::testing::Test
{
protected:
    TavrinFolders folders() const
    {
        return {m_dir.filePath(u"db"_s), m_dir.filePath(u"defaultdb"_s), m_dir.filePath(u"logs"_s)};
    }

    // Declared first and therefore destroyed last among the members, after the session that is
    // built further down.
    QTemporaryDir m_dir;
    HeadlessSessionEvents events;
    // Holds on to the events object it is given, so that member has to stay declared above this
    // one.
    LiveSession session {{u"t"_s, QString(), u"t"_s}, events, events};
    // The single-digit hour is deliberate in effect: the log banners write it as 7:05:09, without
    // a leading zero.
    const QDateTime morning {QDate(2024, 5, 1), QTime(7, 5, 9)};
};

} // namespace

TEST(TavrinTables, SchemaAsBuilt)
{
    const QList<TableDef> &defs = TavrinTableDefs();
    ASSERT_EQ(defs.size(), 27);
    QHash<QString, const TableDef *> byName;
    for (const TableDef &def : defs) {
        byName.insert(def.name, &def);
        // Stops the test here, since the next check calls first() on the list, which needs at
        // least one entry.
        ASSERT_FALSE(def.indexes.isEmpty());
        EXPECT_EQ(def.indexes.first().name, u"Id"_s) << def.name.toStdString();
    }
    EXPECT_EQ(defs.first().name, u"Competitor"_s);
    EXPECT_EQ(defs.last().name, u"RacePass"_s);
    EXPECT_EQ(byName[u"Results"_s]->fields.size(), 64);
    EXPECT_EQ(byName[u"Telemetry"_s]->fields.size(), 43);
    EXPECT_EQ(byName[u"TelemetryLog"_s]->fields, byName[u"Telemetry"_s]->fields);
    // A section time is keyed by two columns, because the same Id may occur once for each section.
    EXPECT_EQ(byName[u"SectionTime"_s]->indexes.first().fields,
        QStringList({u"Id"_s, u"SectionId"_s}));
}

TEST_F(TavrinModuleTest, FirstStartCreatesTheDaysTablesAndASecondStartKeepsTheRows)
{
    const QString file = m_dir.filePath(u"db/Tavrin_2024-05-01.db"_s);
    {
        TavrinModule module(session, folders());
        int reports = 0;
        module.start([&](const QString &, const QString &) { ++reports; }, morning);
        EXPECT_EQ(reports, 0);
        ASSERT_TRUE(module.database().isOpen());
        // The file name follows the date passed to start, 2024-05-01, and not the day the test
        // runs.
        EXPECT_EQ(module.database().fileName(), file);
        const QSqlDatabase db = module.database().connection();
        for (const TableDef &def : TavrinTableDefs()) {
            const QList<BridgeColumn> columns = columnsOf(db, def.name);
            // Sizes must agree before the loop below, which uses one index for both lists.
            ASSERT_EQ(columns.size(), def.fields.size()) << def.name.toStdString();
            for (int i = 0; i < columns.size(); ++i) {
                EXPECT_EQ(columns[i].name, def.fields[i].name);
                EXPECT_EQ(columns[i].declared, declaredType(def.fields[i], false));
            }
        }
        EXPECT_EQ(columnsOf(db, u"LineCrossing"_s)[1].declared, u"INTEGER"_s);
        for (const BridgeColumn &column : columnsOf(db, u"Results"_s)) {
            if (column.name == u"OvalQualifyingTimes"_s) {
                EXPECT_EQ(column.declared, u"MEMO"_s);
            }
        }
        EXPECT_EQ(indexColumns(db, u"SectionTime"_s, u"Id"_s),
            QStringList({u"Id"_s, u"SectionId"_s}));
        EXPECT_EQ(indexColumns(db, u"Lap"_s, u"LapCount"_s), QStringList {u"LapCount"_s});

        // Names are found without regard to case: EntrantId reaches EntrantID.
        TableCursor competitor(db, u"Competitor"_s);
        competitor.insert();
        competitor.setValue(u"Id"_s, 7);
        competitor.setValue(u"EntrantId"_s, 12);
        competitor.post();
        module.stop(morning);
    }
    {
        TavrinModule module(session, folders());
        // An hour later is still the same date, so this start opens the file the first module left
        // behind.
        module.start({}, morning.addSecs(3600));
        // The table was created as "Competitor"; the lower-case name has to reach it too.
        TableCursor competitor(module.database().connection(), u"competitor"_s);
        ASSERT_TRUE(competitor.locate(u"Id"_s, QVariantList {7}));
        EXPECT_EQ(competitor.value(u"EntrantID"_s).toInt(), 12);
    }
}

TEST_F(TavrinModuleTest, AnExistingTableOpensAsIs)
{
    // SQLite creates a missing database file but not a missing folder.
    QDir().mkpath(m_dir.filePath(u"db"_s));
    {
        // The connection lives in its own scope because removeDatabase must run only after the
        // last QSqlDatabase and query using that name are gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bridge-old"_s);
        db.setDatabaseName(m_dir.filePath(u"db/Tavrin_2024-05-01.db"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(u"CREATE TABLE Team (Id BIGINT)"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(u"bridge-old"_s);
    TavrinModule module(session, folders());
    module.start({}, morning);
    ASSERT_TRUE(module.database().isOpen());
    // The one-column Team table is neither rebuilt nor widened, while a table the file lacked,
    // Weather, is created in full.
    EXPECT_EQ(columnsOf(module.database().connection(), u"Team"_s).size(), 1);
    EXPECT_EQ(columnsOf(module.database().connection(), u"Weather"_s).size(), 16);
}

// A Lap object whose Id has no row yet looks for the row of its run, car and lap without an Id.
// With single-column indexes that lookup scanned every row of the lap number, so one car's
// objects cost the square of their number; a day's file made before the index gets it.
TEST_F(TavrinModuleTest, TheLapRowLookupIsIndexedAlsoInADaysFileFromBefore)
{
    QDir().mkpath(m_dir.filePath(u"db"_s));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"bridge-old"_s);
        db.setDatabaseName(m_dir.filePath(u"db/Tavrin_2024-05-01.db"_s));
        ASSERT_TRUE(db.open());
        for (TableDef def : TavrinTableDefs()) {
            if (def.name != u"Lap"_s)
                continue;
            // Leaves only single-column indexes, which gives the Lap table the shape it has in a
            // file from before the combined index. The definition is a copy, so the shared list
            // stays untouched.
            def.indexes.removeIf([](const IndexDef &index) { return index.fields.size() > 1; });
            createTable(db, def);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"bridge-old"_s);
    TavrinModule module(session, folders());
    module.start({}, morning);
    ASSERT_TRUE(module.database().isOpen());
    const QSqlDatabase db = module.database().connection();
    // The start has to add the index to a table that already exists. Id comes last in the key,
    // after the three columns that narrow the search to one car's lap.
    EXPECT_EQ(indexColumns(db, u"Lap"_s, u"RunIdCarNoLapCountId"_s),
        QStringList({u"RunId"_s, u"CarNo"_s, u"LapCount"_s, u"Id"_s}));
    QSqlQuery plan(db);
    // IS compares like = but also matches NULL, which the condition on Id needs. With all four key
    // columns fixed, the index yields its entries in rowid order, so no sort is needed.
    ASSERT_TRUE(plan.exec(u"EXPLAIN QUERY PLAN SELECT rowid FROM \"Lap\" WHERE \"RunId\" IS 1"
                          u" AND \"CarNo\" IS '7' AND \"LapCount\" IS 5 AND \"Id\" IS NULL"
                          u" ORDER BY rowid LIMIT 1"_s));
    ASSERT_TRUE(plan.next());
    // Field 3 of a query plan row is its readable detail, which names the index SQLite chose.
    EXPECT_TRUE(plan.value(3).toString().contains(u"Lap.RunIdCarNoLapCountId"_s))
        << plan.value(3).toString().toStdString();
}

TEST_F(TavrinModuleTest, AnotherFileBuildsItsTablesAndTheNextStartUsesTheDaysFile)
{
    TavrinModule module(session, folders());
    module.start({}, morning);
    // The test does not make this folder, so creating the tables has to create it as well.
    const QString chosen = m_dir.filePath(u"elsewhere/mine.db"_s);
    module.database().setFileName(chosen);
    module.database().CreateTavrinTables();
    ASSERT_TRUE(module.database().isOpen());
    EXPECT_EQ(module.database().fileName(), chosen);
    EXPECT_EQ(columnsOf(module.database().connection(), u"RacePass"_s).size(), 9);

    // The first module is still alive with its chosen file; a new one starts from the folders
    // alone and goes back to the dated name.
    TavrinModule next(session, folders());
    next.start({}, morning);
    EXPECT_EQ(next.database().fileName(), m_dir.filePath(u"db/Tavrin_2024-05-01.db"_s));
}

TEST_F(TavrinModuleTest, AnUnwritableFolderFallsBackOnceAndReportsOnce)
{
    // A folder that cannot be made (its parent is a file), for both the chosen and the default.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    // A plain file where a parent folder is needed makes folder creation fail even for a user who
    // may write anywhere, which permission bits would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TavrinFolders f = folders();
    f.databaseFolder = m_dir.filePath(u"blocker/db"_s);
    {
        // The default folder works: the fallback opens the day's file there, nothing reported.
        TavrinModule module(session, f);
        int reports = 0;
        module.start([&](const QString &, const QString &) { ++reports; }, morning);
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(module.database().isOpen());
        // The fallback name is built from the current date, not from the time passed to start.
        EXPECT_EQ(module.database().fileName(),
            DefaultTavrinDatabaseFile(f.defaultDatabaseFolder, QDate::currentDate()));
    }
    // With both folders beneath the blocking file there is no place left for a database, so the
    // failure must reach the callback.
    f.defaultDatabaseFolder = m_dir.filePath(u"blocker/default"_s);
    TavrinModule module(session, f);
    QStringList reports;
    // Each call appends one string, so the list size counts the calls.
    module.start([&](const QString &file, const QString &reason) { reports << file + reason; },
        morning);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_FALSE(module.database().isOpen());
    // A handler needing the database does nothing, logged once.
    EXPECT_FALSE(module.handlerConnection(u"Lap"_s).isValid());
    // Asking again for the same object type must not add a second line to the log.
    EXPECT_FALSE(module.handlerConnection(u"Lap"_s).isValid());
    module.stop(morning);
    // The logs folder is not under the blocking file, so the debug log works although the database
    // never opened.
    const QString debug = readAll(m_dir.filePath(u"logs/Tavrin_Debug_2024-05-01.log"_s));
    EXPECT_EQ(debug.count(u"*** ERROR Lap"_s), 1);
}

TEST_F(TavrinModuleTest, ARestartTheSameDayAppendsToBothLogs)
{
    // Two modules run one after the other on the same date, at 7 and 15 o'clock, so both write to
    // the same two files.
    for (int hour : {7, 15}) {
        TavrinModule module(session, folders());
        module.start({}, QDateTime(QDate(2024, 5, 1), QTime(hour, 5, 9)));
        module.debugLog().writeLine(u"line %1"_s.arg(hour));
        module.stop(QDateTime(QDate(2024, 5, 1), QTime(hour, 6, 0)));
    }
    EXPECT_EQ(readAll(m_dir.filePath(u"logs/Tavrin_2024-05-01.log"_s)),
        u"--- Tavrin Bridge Client - 2024-05-01 7:05:09 ---\n"
        "--- Tavrin Bridge Client Closing - 2024-05-01 7:06:00 ---\n"
        "--- Tavrin Bridge Client - 2024-05-01 15:05:09 ---\n"
        "--- Tavrin Bridge Client Closing - 2024-05-01 15:06:00 ---\n"_s);
    // The debug log gets an opening banner for each start but, unlike the main log, no closing
    // one.
    EXPECT_EQ(readAll(m_dir.filePath(u"logs/Tavrin_Debug_2024-05-01.log"_s)),
        u"--- Tavrin Debug - 2024-05-01 7:05:09 ---\nline 7\n"
        "--- Tavrin Debug - 2024-05-01 15:05:09 ---\nline 15\n"_s);
}

TEST_F(TavrinModuleTest, LinesOfManyThreadsNeverInterleaveAndAnUnopenedLogIsHarmless)
{
    TavrinModule module(session, folders());
    module.start({}, morning);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are already running.
        threads.emplace_back(QThread::create([&module, t] {
            for (int i = 0; i < 200; ++i)
                module.debugLog().writeLine(QString(40, QChar(u'a' + t)));
        }));
        threads.back()->start();
    }
    // All writers must have finished before the module stops and the file is read.
    for (auto &thread : threads)
        thread->wait();
    module.stop(morning);
    const QStringList lines = readAll(module.debugLog().fileName()).split(u'\n', Qt::SkipEmptyParts);
    // Four threads with 200 lines each give 800, plus the opening banner.
    ASSERT_EQ(lines.size(), 801);
    // Starts at 1 to pass over the banner. Each thread writes 40 copies of its own letter, so a
    // line mixed from two threads would differ from its first character repeated.
    for (qsizetype i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], QString(40, lines[i].at(0)));

    // A log whose folder cannot be made stays closed and drops its lines.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BridgeLog closed;
    EXPECT_FALSE(closed.open(m_dir.filePath(u"blocker/logs"_s), u"Tavrin_"_s, u"b"_s));
    closed.writeLine(u"dropped"_s);
    EXPECT_FALSE(closed.isOpen());
}

TEST(TavrinSettingsTest, DefaultsAndRoundTripWithThePasswordKeptApart)
{
    QTemporaryDir dir;
    const IniFile empty;
    // With nothing stored, the two addresses come from the fallbacks passed in, and the replay
    // pause is 10.
    const TavrinSettings defaults = TavrinSettings::read(empty, u"10.0.0.1"_s, u"10.0.0.2"_s);
    EXPECT_EQ(defaults.TavrinMainIP, u"10.0.0.1"_s);
    EXPECT_EQ(defaults.TavrinTelemIP, u"10.0.0.2"_s);
    EXPECT_EQ(defaults.TavrinReplayPause, 10);

    IniFile ini(dir.filePath(u"p.ini"_s));
    EXPECT_TRUE(defaults.TavrinBridgeArchiveURL.isEmpty());
    TavrinSettings s {u"a"_s, u"b"_s, 10, u"https://bridge.example/b.zip"_s};
    s.write(ini, u"/x/Tavrin.db"_s);
    EXPECT_EQ(ini.readString(u"frmTavrinModule"_s, u"DatabaseFilename"_s, {}), u"/x/Tavrin.db"_s);
    // The fallbacks are empty here, so the values found must come from the file.
    EXPECT_EQ(TavrinSettings::read(ini, {}, {}).TavrinMainIP, u"a"_s);
    EXPECT_EQ(TavrinSettings::read(ini, {}, {}).TavrinBridgeArchiveURL,
        u"https://bridge.example/b.zip"_s);

    const QString config = dir.filePath(u"t_logging.config"_s);
    {
        IniFile other;
        other.writeString(u"FTP"_s, u"HostName"_s, u"ftp.example"_s);
        // The block closes the file, which flushes it, before the password is written to the same
        // path.
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(other.text().toUtf8());
    }
    ASSERT_TRUE(WriteTavrinPassword(config, u"s3cret"_s));
    EXPECT_EQ(ReadTavrinPassword(config), u"s3cret"_s);
    // Writing the password must keep the sections already in the file.
    EXPECT_EQ(IniFile(config).readString(u"FTP"_s, u"HostName"_s, {}), u"ftp.example"_s);
    // Masking with the two read bits and expecting none means that neither the group nor others
    // may read the file.
    EXPECT_EQ(QFile(config).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
        QFileDevice::Permissions());
    // A missing file gives an empty password, not a failure.
    EXPECT_EQ(ReadTavrinPassword(dir.filePath(u"missing.config"_s)), QString());

    // The upload settings share the file: writing them keeps the bridge's password.
    LoggingConfig upload;
    upload.HostName = u"ftp2.example"_s;
    ASSERT_TRUE(WriteLoggingConfig(config, upload));
    EXPECT_EQ(ReadTavrinPassword(config), u"s3cret"_s);
    EXPECT_EQ(IniFile(config).readString(u"FTP"_s, u"HostName"_s, {}), u"ftp2.example"_s);
}
