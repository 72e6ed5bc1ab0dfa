#include "session/livesession.h"
#include "session/sessioncommandtexts.h"

#include "feed/sessionlog.h"
#include "parserig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using vantrel::test::feedLine;
using vantrel::test::ParseRig;
using vantrel::test::pinnedNow;

namespace vantrel {
namespace {

const QDateTime Afternoon(QDate(2024, 5, 26), QTime(14, 23, 5));
const QDateTime Morning(QDate(2024, 5, 26), QTime(9, 5, 3));

TEST(SessionCommandTexts, NamesAndLinesCarryTheirTimeStamps)
{
    // The archive replaces the extension; the copy keeps the old one inside its name.
    EXPECT_EQ(NewDatabaseArchiveName(u"/data/Databases/vantrel.db"_s, Afternoon),
        u"/data/Databases/vantrel_2024-05-26_142305.db"_s);
    EXPECT_EQ(NewDatabaseArchiveName(u"/data/Databases/vantrel.race.db"_s, Morning),
        u"/data/Databases/vantrel.race_2024-05-26_090503.db"_s);
    EXPECT_EQ(NewDatabaseArchiveName(u"/data/session"_s, Morning),
        u"/data/session_2024-05-26_090503.db"_s);
    EXPECT_EQ(CopyDatabaseDefaultName(u"/data/X.db"_s, Afternoon),
        u"/data/X.db_2024_05_26_14-23-05.db"_s);
    EXPECT_EQ(
        CopyDatabaseDefaultName(u"/data/X.db"_s, Morning), u"/data/X.db_2024_05_26_09-05-03.db"_s);
    EXPECT_EQ(InsertMessageLine(u"pit lane closed"_s, Morning),
        u"*** Comment - pit lane closed @2024-05-26 09:05:03 ***"_s);
    EXPECT_EQ(InsertMessageLine(QString(), Morning), u"*** Comment -  @2024-05-26 09:05:03 ***"_s);
    EXPECT_EQ(CommandTimeStamp(Morning), u" @ 2024-05-26 9:05:03"_s);
    EXPECT_TRUE(
        NewLogFileCloseLine(u"Spring Race"_s, u"R1"_s, u"G"_s, u"Vantrel"_s, u"4.1"_s, Morning)
            .startsWith(u"*** CloseFile in NewLogFile - Spring Race (R1) Track:G Vantrel 4.1 @"_s));
}

int64_t count(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT count(*) FROM "_s + table) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

int64_t countIn(const QString &file, const QString &table)
{
    int64_t rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"sessioncommands-check"_s);
        db.setDatabaseName(file);
        if (db.open())
            rows = count(db, table);
    }
    QSqlDatabase::removeDatabase(u"sessioncommands-check"_s);
    return rows;
}

// A session with one car and one flag period stored.
class SessionCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        rig.live.setClock(pinnedNow);
        // The weather database beside the session's, in the test's own folder.
        rig.live.database().setDatabaseFolder(dir.path());
        rig.live.openDatabase(databaseFile, false);
        rig.feed(feedLine({"$R", "N", "1", "R1", "Spring Race", "Race 1", "R"})
            + feedLine({"$E", "N", "1", "R1", "7"})
            + feedLine({"$A", "N", "1", "R1", "Pits open"}));
        ASSERT_TRUE(rig.drain());
        ASSERT_TRUE(
            QSqlQuery(rig.live.database().connection())
                .exec(u"INSERT INTO FlagTimes (SessionCode, TrackStatus) VALUES ('R1', 'G')"_s));
    }

    std::string openFile() const
    {
        return QFileInfo(rig.live.sessionDatabaseFile()).fileName().toStdString();
    }

    QTemporaryDir dir;
    QString databaseFile = dir.filePath(u"vantrel.db"_s);
    ParseRig rig {databaseFile};
};

// The finished session's file keeps its rows; the new session starts in a file of its own, and
// a second New Session of the same code takes a free name beside the first.
TEST_F(SessionCommandsTest, NewSessionEmptiesTheFieldAndTheAnnouncementsAndKeepsTheFile)
{
    ASSERT_FALSE(rig.announcements.lines().isEmpty());
    ASSERT_TRUE(rig.live.newSession());

    EXPECT_EQ(rig.model.LiveCompetitors.length(), 0);
    EXPECT_TRUE(rig.announcements.lines().isEmpty());
    EXPECT_EQ(count(rig.live.database().connection(), u"FlagTimes"_s), 0);
    // The next session waits for its own header beside the program's file, which holds this
    // one: nothing is named after the session before.
    EXPECT_EQ(openFile(), "vantrel_2.db");
    EXPECT_EQ(countIn(databaseFile, u"FlagTimes"_s), 1);
    EXPECT_EQ(rig.calls[u"ClearData"_s], 1); // the windows were told
    EXPECT_FALSE(rig.processor.inputBusy().isSet());

    rig.feed(feedLine({"$R", "N", "1", "R1", "Spring Race", "Race 1", "R"}));
    ASSERT_TRUE(rig.drain());
    ASSERT_TRUE(rig.live.newSession());
    // The file that holds a header is never emptied for the next session.
    EXPECT_NE(openFile(), "vantrel.db");
    EXPECT_NE(openFile(), "vantrel_2.db");
}

// Nothing changes while another party decodes the input.
TEST_F(SessionCommandsTest, CommandsAreRefusedWhileTheInputIsBusy)
{
    ASSERT_TRUE(rig.processor.inputBusy().tryAcquire());
    EXPECT_FALSE(rig.live.newSession());
    EXPECT_FALSE(rig.live.newDatabase(Afternoon).has_value());
    EXPECT_EQ(rig.live.copyDatabase(dir.filePath(u"copy.db"_s)), LiveSession::CommandResult::Busy);
    rig.processor.inputBusy().release();

    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(count(rig.live.database().connection(), u"FlagTimes"_s), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"vantrel_2024-05-26_142305.db"_s)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"copy.db"_s)));
}

TEST_F(SessionCommandsTest, NewDatabaseKeepsTheOldRowsUnderTheArchiveName)
{
    const std::optional<LiveSession::NewDatabaseResult> result = rig.live.newDatabase(Afternoon);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->done);
    const QString archive = dir.filePath(u"vantrel_2024-05-26_142305.db"_s);
    EXPECT_EQ(result->archive, archive);
    EXPECT_EQ(result->file, databaseFile);
    EXPECT_EQ(count(rig.live.database().connection(), u"FlagTimes"_s), 0);
    EXPECT_EQ(countIn(archive, u"FlagTimes"_s), 1);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 1); // the model is not touched
}

// When the archive cannot be written the old file keeps its rows, and the session goes on in an
// empty database under the archive name.
TEST_F(SessionCommandsTest, NewDatabaseWithoutArchiveLeavesTheOldFile)
{
    const QString archive = dir.filePath(u"vantrel_2024-05-26_142305.db"_s);
    QFile blocker(archive);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a database");
    blocker.close();

    const std::optional<LiveSession::NewDatabaseResult> result = rig.live.newDatabase(Afternoon);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->archive.isEmpty());
    EXPECT_NE(result->file, databaseFile);
    EXPECT_EQ(count(rig.live.database().connection(), u"FlagTimes"_s), 0);
    EXPECT_EQ(countIn(databaseFile, u"FlagTimes"_s), 1);
}

TEST_F(SessionCommandsTest, CopyDatabaseWritesEveryTable)
{
    const QString copy = CopyDatabaseDefaultName(databaseFile, Afternoon);
    EXPECT_EQ(rig.live.copyDatabase(copy), LiveSession::CommandResult::Done);
    EXPECT_EQ(countIn(copy, u"FlagTimes"_s), 1);
    EXPECT_EQ(countIn(copy, u"Laps"_s), 0);
    EXPECT_EQ(count(rig.live.database().connection(), u"FlagTimes"_s), 1);

    QString error;
    EXPECT_EQ(rig.live.copyDatabase(dir.filePath(u"missing/copy.db"_s), &error),
        LiveSession::CommandResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SessionCommandsTest, NewWeatherEmptiesTheWeatherTable)
{
    const QSqlDatabase weather = rig.live.database().weatherConnection();
    ASSERT_TRUE(QSqlQuery(weather).exec(u"INSERT INTO Weather (TrackStatus) VALUES ('G')"_s));
    ASSERT_EQ(count(weather, u"Weather"_s), 1);
    EXPECT_TRUE(rig.live.newWeather());
    EXPECT_EQ(count(weather, u"Weather"_s), 0);
}

TEST_F(SessionCommandsTest, NewTrackTakesTheNextTrackRecordAsNew)
{
    rig.model.TrackData.LastTrackRecord = u"$T|Road Course"_s;
    rig.model.TrackData.LastTimelineRecord = u"$U|SF"_s;
    rig.live.newTrack();
    EXPECT_EQ(rig.model.TrackData.LastTrackRecord, u"X"_s);
    EXPECT_TRUE(rig.model.TrackData.LastTimelineRecord.isEmpty());
}

TEST_F(SessionCommandsTest, CorrectionsWithoutCrossingsCountNothing)
{
    rig.live.setTrackStatus(u"Y"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.TrackStatus, u"Y"_s);
    EXPECT_EQ(rig.live.recalculatePasses(), 0);
    EXPECT_NO_THROW(rig.live.populateLapData());

    rig.live.validateTimelines(true);
    EXPECT_TRUE(rig.gear.Settings.switchOn(TimeGearSettings::SwitchMonitorTimelines));
    rig.live.validateTimelines(false);
    EXPECT_FALSE(rig.gear.Settings.switchOn(TimeGearSettings::SwitchMonitorTimelines));
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The raw log's single owner writes the comment, and New Log File closes the log with its own
// last line before the session's log opens again.
TEST_F(SessionCommandsTest, InsertMessageAndNewLogFileWriteThroughTheSessionLog)
{
    rig.live.insertMessage(u"no intake"_s); // without an intake nothing is written
    rig.live.createInputThread(dir.filePath(u"settings.ini"_s));
    SessionLog *log = rig.live.sessionLog();
    ASSERT_NE(log, nullptr);
    rig.live.newLogFile(); // no log open yet: only opens the session's log
    ASSERT_TRUE(log->isOpen());
    const QString first = log->SessionLogFileName();

    rig.live.insertMessage(u"pit lane closed"_s);
    rig.live.insertMessage(QString());
    const QString text = readText(first);
    EXPECT_TRUE(text.contains(u"*** Comment - pit lane closed @2024-05-01 12:00:00 ***\r\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"*** Comment -  @2024-05-01 12:00:00 ***\r\n"_s));
    EXPECT_FALSE(text.contains(u"no intake"_s));

    rig.live.newLogFile();
    EXPECT_TRUE(log->isOpen());
    // The closed log was renamed for archiving; whichever name it has, one file of the log folder
    // ends the old log with the closing line.
    bool closed = false;
    const QDir folder(log->logFolder());
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QString logText = readText(folder.filePath(name));
        if (logText.contains(u"pit lane closed"_s)
            && logText.contains(u"*** CloseFile in NewLogFile - Spring Race (R1) Track:"_s))
            closed = true;
    }
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace vantrel
