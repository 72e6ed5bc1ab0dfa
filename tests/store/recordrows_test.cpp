#include "store/recordrows.h"

#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "store/recordhandlers.h"
#include "store/sessiondatabase.h"
#include "store/sessionschema.h"
#include "store/tablecursor.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <initializer_list>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

QByteArray feedLine(std::initializer_list<const char *> fields)
{
    QByteArray line;
    for (const char *field : fields) {
        if (!line.isEmpty())
            line += TTimeGear::FieldSeparator;
        line += field;
    }
    return line + "\r\n";
}

// The session and weather databases behind the registered record handlers.
class RecordRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db.setDatabaseFolder(m_dir.path());
        m_db.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_db, u"Race.db"_s, true);
        ASSERT_TRUE(m_db.isOpen());
        m_gear.Settings.load(IniFile()); // every record kind on, as a fresh program has them
    }

    void feed(const QByteArray &line)
    {
        QByteArray buffer = line;
        m_gear.ProcessRecord(buffer);
    }

    void addLapRow(const char *number, int laps, int elapsed, int transponder)
    {
        QSqlQuery insert(m_db.connection());
        ASSERT_TRUE(insert.prepare(u"INSERT INTO \"SessionLog\" (\"SessionCode\", \"Number\", "
                                   "\"Laps\", \"ElapsedTime\", \"TransponderID\", \"Status\") "
                                   "VALUES ('24R', ?, ?, ?, ?, 'Active')"_s));
        insert.addBindValue(QString::fromLatin1(number));
        insert.addBindValue(laps);
        insert.addBindValue(elapsed);
        insert.addBindValue(transponder);
        ASSERT_TRUE(insert.exec());
    }

    // Car 7's lap 3 in section S1, 30.000 s: the key the SectionLog cases write again.
    static SectionLogRow carSevenLapThreeS1()
    {
        SectionLogRow row;
        row.SessionCode = u"24R"_s;
        row.Number = u"7"_s;
        row.TransponderID = 101;
        row.Section = u"S1"_s;
        row.Lap = 3;
        row.SectionTime = 30000;
        return row;
    }

    // The Status of the SessionLog rows in insertion order, joined by ",".
    QString statuses()
    {
        QSqlQuery query(m_db.connection());
        query.exec(u"SELECT \"Status\" FROM \"SessionLog\" ORDER BY \"IDX\""_s);
        QStringList list;
        while (query.next())
            list << query.value(0).toString();
        return list.join(u',');
    }

    QTemporaryDir m_dir;
    SessionDatabase m_db {u"vantrel"_s};
    SessionModel m_model;
    TTimeGear m_gear {m_model};
    RecordHandlers m_handlers {m_gear, m_db, RecordHandlerSetup {}};
};

TEST_F(RecordRowsTest, SectionLogRowWithTheSameKeyIsOverwritten)
{
    SectionLogRow row = carSevenLapThreeS1();
    row.Driver = u"Ann Lee"_s;
    PutSectionLogRow(m_db.connection(), row);
    row.Driver = u"Bo Tan"_s;
    PutSectionLogRow(m_db.connection(), row);
    EXPECT_EQ(m_db.openTable(u"SectionLog"_s).recordCount(), 1);
    TableCursor table = m_db.openTable(u"SectionLog"_s);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"Driver"_s).toString(), u"Bo Tan"_s);

    row.SectionTime = 30001; // part of the key: another passage
    PutSectionLogRow(m_db.connection(), row);
    EXPECT_EQ(m_db.openTable(u"SectionLog"_s).recordCount(), 2);
}

// A section time that leaves a row's indexed ElapsedTime and TrackStatus as they are takes
// another statement than one that changes them: both must leave the row, and the indexes that
// find it by those columns, as the values given.
TEST_F(RecordRowsTest, SectionLogRowOverwriteKeepsOrChangesTheIndexedColumns)
{
    struct Case
    {
        const char *name;
        std::optional<int32_t> elapsed;
        const char *trackStatus;
    };
    const Case cases[] = {
        {"both as written", 1000, "G"},
        {"another elapsed time", 1200, "G"},
        {"another track status", 1200, "Y"},
        {"elapsed time gone", std::nullopt, "Y"},
        {"elapsed time back", 900, "Y"},
    };
    SectionLogRow row = carSevenLapThreeS1();
    row.ElapsedTime = 1000;
    row.TrackStatus = u"G"_s;
    row.Driver = u"Ann Lee"_s;
    PutSectionLogRow(m_db.connection(), row);
    int driver = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        row.ElapsedTime = c.elapsed;
        row.TrackStatus = QString::fromLatin1(c.trackStatus);
        row.Driver = u"Driver %1"_s.arg(++driver);
        PutSectionLogRow(m_db.connection(), row);
        QSqlQuery query(m_db.connection());
        // Read through the indexes on ElapsedTime and on (Number, Section, TrackStatus, ...).
        ASSERT_TRUE(query.exec(u"SELECT COUNT(*), MAX(\"Driver\") FROM \"SectionLog\" "
                               "INDEXED BY \"SectionLog.CarSection\" WHERE \"Number\" = '7' AND "
                               "\"Section\" = 'S1' AND \"TrackStatus\" = '%1'"_s.arg(
                                   QString::fromLatin1(c.trackStatus))));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
        EXPECT_EQ(query.value(1).toString(), row.Driver);
        const QString byElapsed
            = c.elapsed ? u"\"ElapsedTime\" = %1"_s.arg(*c.elapsed) : u"\"ElapsedTime\" IS NULL"_s;
        ASSERT_TRUE(query.exec(u"SELECT COUNT(*) FROM \"SectionLog\" INDEXED BY "
                               "\"SectionLog.LastSection\" WHERE "_s
            + byElapsed));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
    }
    EXPECT_EQ(m_db.openTable(u"SectionLog"_s).recordCount(), 1);
}

// The writer finds its rows from what its connection remembers, not by a statement: rows that
// another connection adds or removes meanwhile must still be taken into account.
TEST_F(RecordRowsTest, SectionLogRowsChangedBehindTheWritersBackAreFoundAsTheyStand)
{
    SectionLogRow row = carSevenLapThreeS1();
    row.Driver = u"Ann Lee"_s;
    const QSqlDatabase db = m_db.connection();
    PutSectionLogRow(db, row); // the connection now remembers the table

    const auto driversByIdx = [&] {
        QSqlQuery query(db);
        query.exec(u"SELECT \"IDX\", \"Driver\" FROM \"SectionLog\" ORDER BY \"IDX\""_s);
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + u':' + query.value(1).toString();
        return rows.join(u',');
    };
    {
        // Another connection deletes the row and writes two of another key and then one of
        // the same key: the writer must find that one, not the row id it remembered.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(m_db.fileName());
        ASSERT_TRUE(other.open());
        QSqlQuery query(other);
        ASSERT_TRUE(query.exec(u"DELETE FROM \"SectionLog\""_s));
        for (const char *section : {"S2", "S3", "S1"}) {
            ASSERT_TRUE(
                query.exec(u"INSERT INTO \"SectionLog\" (\"SessionCode\", \"Number\", "
                           "\"TransponderID\", \"Section\", \"Lap\", \"SectionTime\", "
                           "\"Driver\") VALUES ('24R', '7', 101, '%1', 3, 30000, 'Other')"_s.arg(
                               QString::fromLatin1(section))));
        }
        other.close();
    }
    QSqlDatabase::removeDatabase(u"other"_s);
    ASSERT_EQ(driversByIdx(), u"1:Other,2:Other,3:Other"_s);

    row.Driver = u"Bo Tan"_s;
    PutSectionLogRow(db, row);
    EXPECT_EQ(driversByIdx(), u"1:Other,2:Other,3:Bo Tan"_s);

    // A row the writer appends after one it did not write is remembered all the same.
    row.Section = u"S4"_s;
    PutSectionLogRow(db, row);
    row.Driver = u"Cy Orr"_s;
    PutSectionLogRow(db, row);
    EXPECT_EQ(driversByIdx(), u"1:Other,2:Other,3:Bo Tan,4:Cy Orr"_s);
}

TEST_F(RecordRowsTest, SectionLogRowOfAnOlderFileWithoutTheCarLapIndexIsOverwritten)
{
    // A file written before the SectionLog had its car-lap index: the table is used as it
    // stands, and the lookup finds the row all the same.
    const QString file = QDir(m_dir.path()).filePath(u"Old.db"_s);
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"old"_s);
        old.setDatabaseName(file);
        ASSERT_TRUE(old.open());
        TableDef def = *findTableDef(u"SectionLog"_s);
        def.indexes.removeIf([](const IndexDef &index) { return index.name == u"CarLap"_s; });
        createTable(old, def);
        old.close();
    }
    QSqlDatabase::removeDatabase(u"old"_s);
    OpenSessionDatabase(m_db, u"Old.db"_s, false);
    ASSERT_TRUE(m_db.isOpen());
    ASSERT_EQ(m_db.fileName(), file);

    SectionLogRow row = carSevenLapThreeS1();
    row.Driver = u"Ann Lee"_s;
    PutSectionLogRow(m_db.connection(), row);
    row.Driver = u"Bo Tan"_s;
    PutSectionLogRow(m_db.connection(), row);
    TableCursor table = m_db.openTable(u"SectionLog"_s);
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.value(u"Driver"_s).toString(), u"Bo Tan"_s);
    for (const IndexDef &index : table.definition().indexes)
        EXPECT_NE(index.name, u"CarLap"_s);
}

TEST_F(RecordRowsTest, InvalidLapMarksTheMatchingRowOnly)
{
    addLapRow("7", 26, 1000, 101);
    addLapRow("7", 27, 1000, 102);
    feed(feedLine({"$I", "U", "x", "24R", "7", "65", "3E8"}));
    m_gear.session().DatabaseLogging = false;
    feed(feedLine({"$I", "N", "x", "24R", "7", "65", "3E8"}));
    EXPECT_EQ(statuses(), u"Active,Active"_s);

    m_gear.session().DatabaseLogging = true;
    feed(feedLine({"$I", "N", "x", "24R", "7", "65", "3E8"}));
    EXPECT_EQ(statuses(), u"Invalidated,Active"_s);
}

// The lap's identity travels as bound values: a car number written as SQL
// stays a car number that no row has.
TEST_F(RecordRowsTest, DeletedLapMarksRowsByValuesOnly)
{
    addLapRow("7", 26, 1000, 101);
    addLapRow("7", 25, 1000, 101);
    addLapRow("8", 26, 1000, 102);
    feed(feedLine({"$D", "D", "x", "24R", "65", "", "7' OR '1'='1", "1A", "3E8"}));
    feed(feedLine({"$D", "D", "x", "24R", "65", "", "7 --", "1A", "3E8"}));
    EXPECT_EQ(statuses(), u"Active,Active,Active"_s);

    feed(feedLine({"$D", "D", "x", "24R", "65", "", " 7 ", " 1A ", "3E8"}));
    EXPECT_EQ(statuses(), u"DELETED,Active,Active"_s);
}

TEST_F(RecordRowsTest, WeatherRecordAddsAWeatherRow)
{
    m_model.LiveSessionInfo.TrackStatus = u"G"_s;
    m_model.LiveSessionInfo.ElapsedSeconds = 754.6;
    m_model.LiveSessionInfo.TimeOfDay = 46000.5;
    m_model.LiveSessionInfo.Metric = true;
    feed(feedLine({"$W", "U", "x", "24R", "2932E00", "1C", "1A0A", "27AC", "C", "20", "1", "SF",
        "7D0", "1E", "10"}));
    TableCursor table = m_db.openTable(u"Weather"_s);
    ASSERT_EQ(table.recordCount(), 1);
    ASSERT_TRUE(table.first());
    EXPECT_EQ(table.value(u"TrackStatus"_s).toString(), u"G"_s);
    EXPECT_DOUBLE_EQ(table.value(u"TOD"_s).toDouble(), 46000.5);
    EXPECT_EQ(table.value(u"ElapsedTime"_s).toInt(), 754);
    EXPECT_DOUBLE_EQ(table.value(u"TrackTemp"_s).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(table.value(u"AmbientTemp"_s).toDouble(), 28.0);
    EXPECT_DOUBLE_EQ(table.value(u"Humidity"_s).toDouble(), 66.66);
    EXPECT_DOUBLE_EQ(table.value(u"Pressure"_s).toDouble(), 101.56);
    EXPECT_EQ(table.value(u"WindSpeed"_s).toInt(), 12);
    EXPECT_EQ(table.value(u"WindDirection"_s).toString(), u"NE"_s);
    EXPECT_DOUBLE_EQ(table.value(u"HeatIndex"_s).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(table.value(u"DewPoint"_s).toDouble(), 16.0);
}

TEST_F(RecordRowsTest, WeatherRecordWritesTheDayLogWhereTheSetupSaysSo)
{
    const QString logs = m_dir.filePath(u"logs"_s);
    ASSERT_TRUE(QDir().mkpath(logs));
    RecordHandlerSetup setup;
    setup.weatherLogFolder = [logs] { return logs; };
    setup.applicationTitle = u"Vantrel Test"_s;
    SessionModel model;
    TTimeGear gear(model);
    gear.Settings.load(IniFile());
    RecordHandlers handlers(gear, m_db, setup);
    QByteArray buffer = feedLine({"$W", "U", "x", "24R", "2932E00", "1C", "", "", "", "20", "0"});
    EXPECT_EQ(gear.ProcessRecord(buffer).kind, RecordResult::Kind::Weather);

    const QStringList files = QDir(logs).entryList({u"WeatherLog_*.csv"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(logs).filePath(files[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Vantrel Test"));
}

} // namespace
} // namespace vantrel
