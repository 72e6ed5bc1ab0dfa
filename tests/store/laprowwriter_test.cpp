#include "store/laprowwriter.h"

#include "feed/completedlap.h"
#include "feed/timegear.h"
#include "feed/trackhandlers.h"
#include "model/competitorregistry.h"
#include "model/databasetransaction.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "store/sessiondatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// One column of every row of a table, in row order, as text ("null" for none).
QStringList column(const QSqlDatabase &db, const QString &table, const QString &field,
    const QString &order = u"IDX"_s)
{
    QSqlQuery query(db);
    EXPECT_TRUE(
        query.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY \"%3\""_s.arg(field, table, order)));
    QStringList values;
    while (query.next())
        values << (query.value(0).isNull() ? u"null"_s : query.value(0).toString());
    return values;
}

class SessionDatabaseFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        database.setDatabaseFolder(m_dir.path() + u'/');
        database.setDataFolder(m_dir.path() + u'/');
        OpenSessionDatabase(database, u"Laps.db"_s, true, true);
        ASSERT_TRUE(database.isOpen());
    }

    void TearDown() override { database.releaseThreadConnections(); }

    QStringList sessionColumn(const QString &field, const QString &order = u"IDX"_s)
    {
        return column(database.connection(), u"Session"_s, field, order);
    }
    QStringList logColumn(const QString &field)
    {
        return column(database.connection(), u"SessionLog"_s, field);
    }

    QTemporaryDir m_dir;
    SessionDatabase database {u"vantrel"_s};
};

CompletedLapRow lapRow(const QString &number, int32_t laps)
{
    CompletedLapRow row;
    row.SessionCode = u"R1"_s;
    row.Number = number;
    row.TransponderID = 100;
    row.Driver = u"Ann Driver"_s;
    row.Class = u"IC"_s;
    row.Rank = 1;
    row.Laps = laps;
    row.ElapsedTime = laps * 90000;
    row.TOD = 36000000 + laps * 90000;
    row.LapTime = 90000;
    row.LapStatus = u"P"_s;
    row.Status = u"Active"_s;
    row.TrackStatus = u"G"_s;
    row.TimeStamp = QDateTime(QDate(2024, 5, 26), QTime(12, 0));
    return row;
}

// A lap's row with a value in every column that may be left empty: the weather, the leader's
// lap, push-to-pass and the gaps.
CompletedLapRow fullLapRow(const QString &number, int32_t laps)
{
    CompletedLapRow row = lapRow(number, laps);
    row.DP2P = -2;
    row.LeaderLap = laps;
    row.GapOnTrack = 1500;
    row.PriorCar = u"9"_s;
    row.MinimumGap = 900;
    row.MinGapOnStraights = 1200;
    row.Weather = LapWeatherValues {101.5, 80, 40, 29.9, 5, u"NW"_s, 79, 50, 82};
    return row;
}

using LapRowWriterTest = SessionDatabaseFixture;

TEST_F(LapRowWriterTest, SessionRowOfACarIsEditedInPlace)
{
    LapRowWriter writer(database);
    CompletedLapRow first = lapRow(u"7"_s, 1);
    first.Weather = LapWeatherValues {101.5, 80, 40, 29.9, 5, u"NW"_s, 79, 50, 82};
    first.LeaderLap = 1;
    writer.writeSessionRow(first);
    CompletedLapRow second = lapRow(u"7"_s, 2); // no lap record: weather and leader lap stay
    writer.writeSessionRow(second);
    CompletedLapRow other = lapRow(u"7"_s, 1);
    other.TransponderID = 200; // another car with the same number
    writer.writeSessionRow(other);

    EXPECT_EQ(sessionColumn(u"Laps"_s), (QStringList {u"2"_s, u"1"_s}));
    EXPECT_EQ(sessionColumn(u"TransponderID"_s), (QStringList {u"100"_s, u"200"_s}));
    EXPECT_EQ(sessionColumn(u"TrackTemp"_s), (QStringList {u"101.5"_s, u"null"_s}));
    EXPECT_EQ(sessionColumn(u"WindDirection"_s), (QStringList {u"NW"_s, u"null"_s}));
    EXPECT_EQ(sessionColumn(u"LeaderLap"_s), (QStringList {u"1"_s, u"null"_s}));
    EXPECT_EQ(sessionColumn(u"TOD"_s), (QStringList {u"36180000"_s, u"36090000"_s}));
    EXPECT_EQ(sessionColumn(u"Class"_s), (QStringList {u"IC"_s, u"IC"_s}));
}

TEST_F(LapRowWriterTest, LongKeysFindTheRowTheyWereStoredAs)
{
    LapRowWriter writer(database);
    CompletedLapRow row = lapRow(u"12345"_s, 1);
    row.SessionCode = u"R.123"_s; // both columns hold four characters
    writer.writeSessionRow(row);
    row.Laps = 2;
    writer.writeSessionRow(row);

    EXPECT_EQ(sessionColumn(u"SessionCode"_s), QStringList {u"R.12"_s});
    EXPECT_EQ(sessionColumn(u"Number"_s), QStringList {u"1234"_s});
    EXPECT_EQ(sessionColumn(u"Laps"_s), QStringList {u"2"_s});
}

TEST_F(LapRowWriterTest, SessionLogGetsOneRowPerCall)
{
    LapRowWriter writer(database);
    CompletedLapRow lap0 = lapRow(u"7"_s, 0);
    lap0.LeaderLap = 0;
    writer.appendSessionLogRow(lap0);
    const CompletedLapRow lap1 = fullLapRow(u"7"_s, 1);
    writer.appendSessionLogRow(lap1);

    EXPECT_EQ(logColumn(u"Laps"_s), (QStringList {u"0"_s, u"1"_s}));
    EXPECT_EQ(logColumn(u"DP2P"_s), (QStringList {u"null"_s, u"-2"_s}));
    EXPECT_EQ(logColumn(u"Driver"_s), (QStringList {u"Ann Driver"_s, u"Ann Driver"_s}));
    EXPECT_EQ(logColumn(u"MinGapOnStraights"_s), (QStringList {u"0"_s, u"1200"_s}));
    EXPECT_EQ(logColumn(u"PriorCar"_s)[1], u"9"_s);
    EXPECT_EQ(logColumn(u"HeatIndex"_s), (QStringList {u"null"_s, u"82"_s}));
    EXPECT_EQ(logColumn(u"LapStatus"_s), (QStringList {u"P"_s, u"P"_s}));
    EXPECT_EQ(logColumn(u"TimeStamp"_s).size(), 2);
    EXPECT_EQ(sessionColumn(u"Number"_s), QStringList {}); // the Session table is not touched
}

// A lap's row is found by session, car and lap as the columns hold them: a second object of the
// same lap keeps it or rewrites it, another lap or car gets a row of its own.
TEST_F(LapRowWriterTest, SessionLogRowOfALapIsKeptOrRewrittenNeverDuplicated)
{
    using Existing = LapRowWriter::ExistingRow;
    LapRowWriter writer(database);
    CompletedLapRow lap = lapRow(u"12345"_s, 3); // the number is stored as "1234"
    lap.LapTime = 90000;
    EXPECT_TRUE(writer.writeSessionLogRow(lap, Existing::Keep));
    lap.LapTime = 91000;
    EXPECT_FALSE(writer.writeSessionLogRow(lap, Existing::Keep));
    EXPECT_EQ(logColumn(u"LapTime"_s), QStringList {u"90000"_s});

    lap.LapTime = 92000;
    lap.DP2P = -1;
    EXPECT_TRUE(writer.writeSessionLogRow(lap, Existing::Rewrite));
    EXPECT_EQ(logColumn(u"LapTime"_s), QStringList {u"92000"_s});
    EXPECT_EQ(logColumn(u"DP2P"_s), QStringList {u"-1"_s});
    // The same values written later are not a change: the row keeps its time of writing.
    const QStringList written = logColumn(u"TimeStamp"_s);
    lap.TimeStamp = lap.TimeStamp.addSecs(60);
    EXPECT_FALSE(writer.writeSessionLogRow(lap, Existing::Rewrite));
    EXPECT_EQ(logColumn(u"TimeStamp"_s), written);
    lap.DP2P.reset(); // a value gone is a change too
    EXPECT_TRUE(writer.writeSessionLogRow(lap, Existing::Rewrite));
    EXPECT_EQ(logColumn(u"DP2P"_s), QStringList {u"null"_s});

    CompletedLapRow nextLap = lapRow(u"12345"_s, 4);
    CompletedLapRow otherCar = lapRow(u"8"_s, 3);
    EXPECT_TRUE(writer.writeSessionLogRow(nextLap, Existing::Keep));
    EXPECT_TRUE(writer.writeSessionLogRow(otherCar, Existing::Rewrite));
    EXPECT_EQ(logColumn(u"Number"_s), (QStringList {u"1234"_s, u"1234"_s, u"8"_s}));
    EXPECT_EQ(logColumn(u"Laps"_s), (QStringList {u"3"_s, u"4"_s, u"3"_s}));

    {
        DatabaseTransaction pass(database.connection());
        writer.writeSessionLogRow(lapRow(u"9"_s, 1), Existing::Keep);
        pass.rollback();
    }
    EXPECT_EQ(logColumn(u"Number"_s).size(), 3); // the row joined the open transaction
}

// A lap's row read back is the row it was written from: written again it changes nothing, and
// a value changed in it rewrites that value alone. A row without weather or leader's lap reads
// back without them.
TEST_F(LapRowWriterTest, ALapsRowReadBackWritesAsItWasWritten)
{
    using Existing = LapRowWriter::ExistingRow;
    LapRowWriter writer(database);
    CompletedLapRow full = fullLapRow(u"7"_s, 2);
    full.OverallBestTime = 88000;
    writer.writeSessionLogRow(full, Existing::Keep);
    writer.writeSessionLogRow(lapRow(u"8"_s, 2), Existing::Keep);

    EXPECT_FALSE(writer.sessionLogRow(u"R1"_s, u"7"_s, 3));
    for (const QString &number : {u"7"_s, u"8"_s}) {
        const std::optional<CompletedLapRow> read = writer.sessionLogRow(u"R1"_s, number, 2);
        ASSERT_TRUE(read) << number.toStdString();
        EXPECT_FALSE(writer.writeSessionLogRow(*read, Existing::Rewrite)) << number.toStdString();
    }
    EXPECT_EQ(logColumn(u"HeatIndex"_s), (QStringList {u"82"_s, u"null"_s}));
    EXPECT_EQ(logColumn(u"LeaderLap"_s), (QStringList {u"2"_s, u"null"_s}));
    EXPECT_EQ(logColumn(u"DP2P"_s), (QStringList {u"-2"_s, u"null"_s}));

    std::optional<CompletedLapRow> read = writer.sessionLogRow(u"R1"_s, u"7"_s, 2);
    ASSERT_TRUE(read);
    read->GapOnTrack = 2500;
    EXPECT_TRUE(writer.writeSessionLogRow(*read, Existing::Rewrite));
    EXPECT_EQ(logColumn(u"GapOnTrack"_s), (QStringList {u"2500"_s, u"0"_s}));
    EXPECT_EQ(logColumn(u"MinimumGap"_s), (QStringList {u"900"_s, u"0"_s}));
    EXPECT_EQ(logColumn(u"PriorCar"_s), (QStringList {u"9"_s, u"null"_s}));
}

// Time stamps are stored as days since 1899-12-30; a row without one stores day 0, not a number
// wrapped out of the date's range.
TEST_F(LapRowWriterTest, TimeStampsAreDayNumbersAndAMissingOneIsDayZero)
{
    LapRowWriter writer(database);
    writer.appendSessionLogRow(lapRow(u"7"_s, 1));
    CompletedLapRow unstamped = lapRow(u"7"_s, 2);
    unstamped.TimeStamp = QDateTime();
    writer.appendSessionLogRow(unstamped);
    writer.writeSessionRow(unstamped);

    EXPECT_EQ(logColumn(u"TimeStamp"_s), (QStringList {u"45438.5"_s, u"0"_s}));
    EXPECT_EQ(sessionColumn(u"TimeStamp"_s), QStringList {u"0"_s});
}

TEST_F(LapRowWriterTest, RowsJoinTheParsePassTransaction)
{
    LapRowWriter writer(database);
    {
        DatabaseTransaction pass(database.connection());
        writer.writeSessionRow(lapRow(u"7"_s, 1));
        writer.appendSessionLogRow(lapRow(u"7"_s, 1));
        pass.rollback();
    }
    EXPECT_TRUE(sessionColumn(u"Number"_s).isEmpty());
    EXPECT_TRUE(logColumn(u"Number"_s).isEmpty());
}

TEST(LapRowWriterClosed, WritesNothingWhileNoDatabaseIsOpen)
{
    SessionDatabase database(u"vantrel"_s);
    LapRowWriter writer(database);
    EXPECT_FALSE(writer.sessionTableExists());
    EXPECT_FALSE(writer.sessionLogTableExists());
}

// A hand-written session log run through the decoder into the session
// database: a track record, then three cars over five laps, one lap sent twice
// with corrected gaps; car 12 passes car 5 on lap 4.
class CompletedLapsLog : public SessionDatabaseFixture
{
protected:
    void SetUp() override
    {
        SessionDatabaseFixture::SetUp();
        gear.Settings.load(IniFile());
        gear.Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
        gear.setProgramLog([this](const QString &line) { log << line; });
        model.LiveSessionInfo.RunType = u"R"_s; // as the run record of a race sets it
        registerTrackHandlers(gear, {});
        CompletedLapHooks hooks;
        hooks.rows = &writer;
        hooks.carSettingsFolders = [] { return CarSettingsFolders {}; };
        registerCompletedLapHandler(gear, hooks);
        gear.OnLapCompleted = [this](const TCompetitorInfo &car, int32_t laps) {
            completed << car.Number + u':' + QString::number(laps);
        };
        // The entry list gives the cars their class.
        const std::pair<const char *, int32_t> entries[]
            = {{"5", 1005}, {"12", 1012}, {"27", 1027}};
        for (const auto &[number, transponder] : entries) {
            const int32_t index = FindOrAddCompetitor(model, QString::fromLatin1(number), -1, true,
                transponder, -1, false, CarSettingsFolders {});
            model.LiveCompetitors[index].ClassName = u"IC"_s;
        }
    }

    // The log lives with the feed's test data; this suite's data folder is its sibling.
    QString logFile() const
    {
        return QDir::cleanPath(
            QStringLiteral(VANTREL_TEST_DATA_DIR) + u"/../../feed/data/completed_laps.log"_s);
    }

    SessionModel model;
    TTimeGear gear {model};
    LapRowWriter writer {database};
    QStringList log;
    QStringList completed;
};

TEST_F(CompletedLapsLog, GivesTheSessionAndSessionLogRowsAndTheOverallOrder)
{
    QFile file(logFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << logFile().toStdString();
    QByteArray buffer = file.readAll();
    QList<RecordResult> results;
    {
        DatabaseTransaction pass(database.connection());
        while (buffer.size() > 4)
            results << gear.ProcessRecord(buffer);
        pass.commit();
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(results.size(), 17);
    EXPECT_FALSE(results.contains(RecordResult {RecordResult::Kind::Rejected}));

    QStringList order;
    for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p)
        order << model.LiveCompetitors[model.OverallScoreboard[p].CompetitorIndex].Number;
    EXPECT_EQ(order, (QStringList {u"12"_s, u"5"_s, u"27"_s}));

    // One Session row per car, its standing after its fifth lap.
    EXPECT_EQ(sessionColumn(u"Number"_s, u"Rank"_s), (QStringList {u"12"_s, u"5"_s, u"27"_s}));
    EXPECT_EQ(sessionColumn(u"SessionCode"_s), (QStringList {u"R1"_s, u"R1"_s, u"R1"_s}));
    EXPECT_EQ(sessionColumn(u"TransponderID"_s, u"Rank"_s),
        (QStringList {u"1012"_s, u"1005"_s, u"1027"_s}));
    EXPECT_EQ(sessionColumn(u"Laps"_s), (QStringList {u"5"_s, u"5"_s, u"5"_s}));
    EXPECT_EQ(sessionColumn(u"ElapsedTime"_s, u"Rank"_s),
        (QStringList {u"448500"_s, u"448700"_s, u"451000"_s}));
    EXPECT_EQ(
        sessionColumn(u"LapTime"_s, u"Rank"_s), (QStringList {u"89500"_s, u"89200"_s, u"90000"_s}));
    EXPECT_EQ(sessionColumn(u"FastTime"_s, u"Rank"_s),
        (QStringList {u"88900"_s, u"89200"_s, u"89600"_s}));
    EXPECT_EQ(sessionColumn(u"FastLap"_s, u"Rank"_s), (QStringList {u"4"_s, u"5"_s, u"4"_s}));
    EXPECT_EQ(
        sessionColumn(u"TimeBLeader"_s, u"Rank"_s), (QStringList {u"0"_s, u"200"_s, u"2500"_s}));
    EXPECT_EQ(
        sessionColumn(u"TimeBPrec"_s, u"Rank"_s), (QStringList {u"0"_s, u"200"_s, u"2300"_s}));
    EXPECT_EQ(sessionColumn(u"LapsLed"_s, u"Rank"_s), (QStringList {u"2"_s, u"3"_s, u"0"_s}));
    EXPECT_EQ(sessionColumn(u"StartPosition"_s, u"Rank"_s), (QStringList {u"2"_s, u"1"_s, u"3"_s}));
    EXPECT_EQ(sessionColumn(u"LeaderLap"_s, u"Rank"_s), (QStringList {u"5"_s, u"5"_s, u"5"_s}));

    // One SessionLog row per new lap, in the order the laps were completed; the
    // repeated lap 3 of car 27 added none and its row keeps the first gaps.
    QStringList laps;
    const QStringList numbers = logColumn(u"Number"_s);
    const QStringList lapNumbers = logColumn(u"Laps"_s);
    const QStringList ranks = logColumn(u"Rank"_s);
    for (qsizetype i = 0; i < numbers.size(); ++i)
        laps << numbers[i] + u'/' + lapNumbers[i] + u'/' + ranks[i];
    EXPECT_EQ(laps,
        (QStringList {u"5/1/1"_s, u"12/1/2"_s, u"27/1/3"_s, u"5/2/1"_s, u"12/2/2"_s, u"27/2/3"_s,
            u"5/3/1"_s, u"12/3/2"_s, u"27/3/3"_s, u"12/4/1"_s, u"5/4/2"_s, u"27/4/3"_s, u"12/5/1"_s,
            u"5/5/2"_s, u"27/5/3"_s}));
    EXPECT_EQ(logColumn(u"TimeBLeader"_s)[8], u"2100"_s);
    EXPECT_EQ(logColumn(u"ElapsedTime"_s)[9], u"359000"_s);
    EXPECT_EQ(logColumn(u"Driver"_s)[9], u"Ben Brook"_s);
    EXPECT_EQ(logColumn(u"LeaderLap"_s)[9], u"4"_s);
    EXPECT_EQ(completed.size(), 15);
    EXPECT_EQ(completed.last(), u"27:5"_s);
}

} // namespace
} // namespace vantrel
