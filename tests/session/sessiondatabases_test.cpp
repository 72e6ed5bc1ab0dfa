// Each session in a database of its own: two sessions on one feed through the real decoder with
// the program's start-up database, after Restore Session of a kept file and after Load Session,
// and a loaded session that replaces the one before it whole.

#include "stationrig.h"

#include "model/sessionsnapshot.h"
#include "model/tracklookups.h"
#include "session/headlessevents.h"
#include "session/livesession.h"
#include "store/sessiondatabase.h"
#include "store/sessionmerge.h"
#include "support/crossinglines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using test::entryLog;

// The second session of the day on the same feed: another code, other classes.
QByteArray secondSession()
{
    QByteArray log = entryLog();
    log.replace("\xA6"
                "24R\xA6",
        "\xA6"
        "25Q\xA6");
    log.replace("\xA6IC\xA6", "\xA6LMP\xA6");
    log.replace("\xA6GT\xA6", "\xA6GTD\xA6");
    return log;
}

// Every row of every session table of a database file, table by table in row order; a table
// missing from the file reads as such.
QStringList tableRows(const QString &file)
{
    QStringList rows;
    const QString name = u"tables-"_s + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open())
            return {u"cannot open "_s + file};
        for (const QString &table :
            {u"Competitors"_s, u"Session"_s, u"SessionLog"_s, u"SessionInfo"_s, u"SectionInfo"_s,
                u"SectionLog"_s, u"LineCrossingLog"_s, u"Stints"_s, u"FlagTimes"_s}) {
            QSqlQuery query(db);
            if (!query.exec(u"SELECT * FROM \""_s + table + u"\" ORDER BY rowid"_s)) {
                rows << table + u" missing"_s;
                continue;
            }
            while (query.next()) {
                QStringList values;
                for (int c = 0; c < query.record().count(); ++c)
                    values << query.value(c).toString();
                rows << table + u": "_s + values.join(u'|');
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

qsizetype rowsOf(const QStringList &rows, const QString &table)
{
    qsizetype count = 0;
    for (const QString &row : rows)
        count += row.startsWith(table + u": "_s);
    return count;
}

// The feed lines of one kind in a feed text.
qsizetype linesOf(const QByteArray &feed, const QByteArray &kind)
{
    qsizetype count = 0;
    for (const QByteArray &line : feed.split('\n'))
        count += line.startsWith(kind + '\xA6');
    return count;
}

// A workstation started as the program starts: its start-up database in its folder.
struct Workstation
{
    Workstation()
    {
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        live.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)); });
        EXPECT_TRUE(live.startProgramDatabase(
                            dir.path(), false, QDateTime(QDate(2024, 5, 1), QTime(11, 0, 0)))
                        .opened);
    }
    void decode(const QByteArray &feed)
    {
        live.input().append(feed);
        live.decodeBuffered();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString openFile() const { return QFileInfo(live.sessionDatabaseFile()).fileName(); }
    QStringList classes()
    {
        const QMutexLocker lock(&live.input().InputLock);
        QStringList names;
        for (const TClassLeader &leader : live.model().ClassList)
            names << leader.Name;
        return names;
    }

    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
};

// The session a workstation decodes from feed, saved as a snapshot file in its folder.
QString savedSession(Workstation &source, const QByteArray &feed, const QString &name)
{
    source.decode(feed);
    const QString saved = source.path(name);
    EXPECT_TRUE(source.live.saveSessionStream(saved));
    return saved;
}

// The second session starts in its own file, with the header row its first record wrote; the
// first file's tables are as they were before it started, and each file holds its session's
// rows as fed.
void expectSecondSessionApart(Workstation &station, const QString &firstFile)
{
    const QStringList before = tableRows(firstFile);
    ASSERT_GT(rowsOf(before, u"Stints"_s) + rowsOf(before, u"LineCrossingLog"_s), 0);
    const QByteArray second = secondSession();
    station.decode(second);

    EXPECT_EQ(station.openFile().toStdString(), "Test Event_25Q.db");
    EXPECT_EQ(tableRows(firstFile).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    const QStringList rows = tableRows(station.live.sessionDatabaseFile());
    EXPECT_EQ(rowsOf(rows, u"SessionLog"_s), linesOf(second, "$C"));
    EXPECT_EQ(rows.filter(u"SessionInfo: "_s).filter(u"|25Q|Test Event|"_s).size(), 1);
    EXPECT_TRUE(rows.filter(u"|24R|"_s).isEmpty())
        << rows.filter(u"|24R|"_s).join(u'\n').toStdString();
}

TEST(SessionDatabases, TwoSessionsOnOneFeedKeepTheirOwnFiles)
{
    Workstation station;
    EXPECT_EQ(station.openFile(), u"vantrel.db"_s);
    const QByteArray first = entryLog();
    station.decode(first);
    ASSERT_EQ(station.openFile(), u"Test Event_24R.db"_s);
    const QString firstFile = station.live.sessionDatabaseFile();
    EXPECT_EQ(rowsOf(tableRows(firstFile), u"SessionLog"_s), linesOf(first, "$C"));

    expectSecondSessionApart(station, firstFile);
}

// The header rows of a database file: code, event, run, run type, whether a start time is
// stored, and the track.
QStringList headerRows(const QString &file)
{
    QStringList rows;
    const QString name = u"headers-"_s + file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (!db.open())
            return {u"cannot open "_s + file};
        QSqlQuery query(db);
        if (!query.exec(u"SELECT SessionCode, EventName, RunName, RunType, "
                        "coalesce(StartDateTime, 0) > 0, TrackName FROM SessionInfo ORDER BY rowid"_s))
            return {u"no SessionInfo in "_s + file};
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < 6; ++c)
                values << query.value(c).toString();
            rows << values.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

// The first session after the start: its file holds its whole header (event, run, start and
// track) in one row, and the program's file keeps none of it.
TEST(SessionDatabases, FirstSessionsHeaderIsInItsOwnFile)
{
    Workstation station;
    station.decode(entryLog());
    ASSERT_EQ(station.openFile(), u"Test Event_24R.db"_s);
    EXPECT_EQ(headerRows(station.live.sessionDatabaseFile()),
        QStringList {u"24R|Test Event|Race|R|1|Test Park"_s});
    EXPECT_EQ(headerRows(station.path(u"vantrel.db"_s)), QStringList {});
}

// After File > New > Session the next race, of another event, is stored in a file named after
// its own event and code; the file of the race before keeps only that race.
TEST(SessionDatabases, SessionAfterNewSessionIsNamedByItsOwnHeader)
{
    Workstation station;
    station.decode(entryLog());
    const QString firstFile = station.live.sessionDatabaseFile();
    ASSERT_TRUE(station.live.newSession());

    QByteArray second = secondSession();
    second.replace("Test Event", "Other Meeting");
    station.decode(second);

    EXPECT_EQ(station.openFile().toStdString(), "Other Meeting_25Q.db");
    EXPECT_EQ(headerRows(station.live.sessionDatabaseFile()),
        QStringList {u"25Q|Other Meeting|Race|R|1|Test Park"_s});
    EXPECT_EQ(headerRows(firstFile), QStringList {u"24R|Test Event|Race|R|1|Test Park"_s});
    const QStringList files = QDir(station.dir.path()).entryList({u"*.db"_s}, QDir::Files);
    EXPECT_FALSE(files.contains(u"Test Event_24R_2.db"_s)) << files.join(u", "_s).toStdString();
    EXPECT_FALSE(files.contains(u"Test Event_25Q.db"_s)) << files.join(u", "_s).toStdString();
}

// The lap and crossing rows of a pass carry the session clock's time (12:00 of 2024-05-01, day
// 45413 since 1899-12-30), read when the pass began.
TEST(SessionDatabases, LapAndCrossingRowsCarryTheSessionClock)
{
    Workstation station;
    station.decode(entryLog());
    const QString file = station.live.sessionDatabaseFile();
    const QString name = u"stamps"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(file);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        ASSERT_TRUE(db.open());
        for (const QString &table : {u"SessionLog"_s, u"LineCrossingLog"_s}) {
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(u"SELECT count(*), min(TimeStamp), max(TimeStamp) FROM "_s
                + table + u" WHERE typeof(TimeStamp) = 'real'"_s));
            ASSERT_TRUE(query.next());
            EXPECT_GT(query.value(0).toInt(), 0) << table.toStdString();
            EXPECT_DOUBLE_EQ(query.value(1).toDouble(), 45413.5) << table.toStdString();
            EXPECT_DOUBLE_EQ(query.value(2).toDouble(), 45413.5) << table.toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

// A kept file restored goes on with the feed of its session; the next session leaves it whole.
TEST(SessionDatabases, RestoredFileKeepsItsRowsWhenTheNextSessionStarts)
{
    Workstation station;
    const QString restored = station.path(u"kept.db"_s);
    {
        // Closed before the copy: its last rows are in the file, not in its write-ahead log.
        Workstation earlier;
        earlier.decode(entryLog());
        const QString kept = earlier.path(u"Test Event_24R.db"_s);
        earlier.live.closeDatabases();
        ASSERT_GT(rowsOf(tableRows(kept), u"SessionLog"_s), 0);
        ASSERT_TRUE(QFile::copy(kept, restored));
    }
    ASSERT_TRUE(station.live.openForRestore(restored));
    ASSERT_TRUE(station.live.restoreOpenedSession(0.0).completed);
    station.live.finishRestore(u"Vantrel"_s);
    ASSERT_EQ(station.live.sessionDatabaseFile(), restored);

    expectSecondSessionApart(station, restored);
}

// The open file restored after a merge brought another session into it: the model holds what a
// fresh program restores from that file, nothing of the session it showed before.
TEST(SessionDatabases, RestoreOfTheOpenFileAfterAMergeHoldsOnlyTheRestoredSession)
{
    // The qualifying of other cars.
    QByteArray otherCars = secondSession();
    for (const char *number : {"65", "66", "67"}) {
        otherCars.replace(QByteArray("\xA6") + number + '\xA6',
            QByteArray("\xA6") + QByteArray::number(QByteArray(number).toInt() + 10) + '\xA6');
    }
    Workstation other;
    other.decode(otherCars);
    const QString qualifying = other.live.sessionDatabaseFile();
    other.live.closeDatabases();

    Workstation station;
    station.decode(entryLog());
    ASSERT_EQ(station.classes(), (QStringList {u"IC"_s, u"GT"_s}));
    const QString own = station.live.sessionDatabaseFile();
    ASSERT_GT(MergeSessionDatabase(station.live.database().connection(), qualifying).rows, 0);

    Workstation fresh;
    ASSERT_TRUE(fresh.live.openForRestore(own));
    ASSERT_TRUE(fresh.live.restoreOpenedSession(0.0).completed);
    fresh.live.finishRestore(u"Vantrel"_s);
    ASSERT_EQ(fresh.classes(), (QStringList {u"LMP"_s, u"GTD"_s}));

    ASSERT_TRUE(station.live.openForRestore(own));
    ASSERT_TRUE(station.live.restoreOpenedSession(0.0).completed);
    station.live.finishRestore(u"Vantrel"_s);
    EXPECT_EQ(station.classes(), fresh.classes());
    const QMutexLocker lock(&station.live.input().InputLock);
    const QMutexLocker freshLock(&fresh.live.input().InputLock);
    QStringList cars;
    for (const TCompetitorInfo &car : station.live.model().LiveCompetitors)
        cars << car.Number;
    QStringList freshCars;
    for (const TCompetitorInfo &car : fresh.live.model().LiveCompetitors)
        freshCars << car.Number;
    EXPECT_EQ(cars.join(u' ').toStdString(), freshCars.join(u' ').toStdString());
    EXPECT_EQ(freshCars.join(u' ').toStdString(), "1 2 3");
    EXPECT_EQ(station.live.model().LiveSessionInfo.SessionCode, u"25Q"_s);
}

// A loaded session works in its own file; the next session leaves that file whole.
TEST(SessionDatabases, LoadedSessionFileKeepsItsRowsWhenTheNextSessionStarts)
{
    Workstation earlier;
    const QString saved = savedSession(earlier, entryLog(), u"race.bin"_s);

    Workstation station;
    QString error;
    ASSERT_TRUE(station.live.loadSessionStream(saved, &error)) << error.toStdString();
    ASSERT_EQ(station.openFile(), u"Test Event_24R.db"_s);

    expectSecondSessionApart(station, station.live.sessionDatabaseFile());
}

// Session B loaded over session A leaves exactly what B loaded into a fresh program leaves:
// B's classes, cars and laps, nothing of A.
TEST(SessionDatabases, LoadedSessionReplacesTheSessionBeforeItWhole)
{
    Workstation source;
    const QString saved = savedSession(source, secondSession(), u"qualifying.bin"_s);

    Workstation fresh;
    ASSERT_TRUE(fresh.live.loadSessionStream(saved));
    Workstation station;
    station.decode(entryLog());
    ASSERT_EQ(station.classes(), (QStringList {u"IC"_s, u"GT"_s}));
    ASSERT_TRUE(station.live.loadSessionStream(saved));

    EXPECT_EQ(fresh.classes(), (QStringList {u"LMP"_s, u"GTD"_s}));
    EXPECT_EQ(station.classes(), fresh.classes());
    EXPECT_EQ(test::snapshotOf(station.live), test::snapshotOf(fresh.live));
    const QMutexLocker lock(&station.live.input().InputLock);
    const QMutexLocker freshLock(&fresh.live.input().InputLock);
    const SessionModel &loaded = station.live.model();
    ASSERT_EQ(loaded.LiveCompetitors.length(), fresh.live.model().LiveCompetitors.length());
    for (int64_t i = 0; i < loaded.LiveCompetitors.length(); ++i) {
        const TCompetitorInfo &car = loaded.LiveCompetitors[i];
        const TCompetitorInfo &expected = fresh.live.model().LiveCompetitors[i];
        EXPECT_EQ(car.ClassIndex, expected.ClassIndex) << car.Number.toStdString();
        EXPECT_EQ(car.Laps, expected.Laps) << car.Number.toStdString();
        EXPECT_EQ(car.SortedLaps.length(), expected.SortedLaps.length());
    }
    EXPECT_EQ(loaded.OverallScoreboard.length(), fresh.live.model().OverallScoreboard.length());
}

// A load whose rebuild fails once the loaded session's file is open (its stints cannot be
// written there) leaves the session before it whole, in its own file.
TEST(SessionDatabases, FailedRebuildLeavesTheSessionAndItsFile)
{
    Workstation source;
    const QString saved = savedSession(source, secondSession(), u"qualifying.bin"_s);

    Workstation station;
    station.decode(entryLog());
    const QString file = station.live.sessionDatabaseFile();
    const QByteArray before = test::snapshotOf(station.live);
    {
        SessionDatabase blocked(u"blocked"_s);
        blocked.setDataFolder(station.path(u"."_s)); // its weather file too, not the working folder
        OpenSessionDatabase(blocked, station.path(u"Test Event_25Q.db"_s), true);
        QSqlQuery trigger(blocked.connection());
        ASSERT_TRUE(trigger.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON Stints "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
        blocked.releaseThreadConnections();
    }

    QString error;
    EXPECT_FALSE(station.live.loadSessionStream(saved, &error));
    EXPECT_TRUE(error.contains(u"disk full"_s)) << error.toStdString();
    EXPECT_EQ(station.classes(), (QStringList {u"IC"_s, u"GT"_s}));
    EXPECT_EQ(test::snapshotOf(station.live), before);
    EXPECT_EQ(station.live.sessionDatabaseFile(), file);
    EXPECT_FALSE(station.live.processor().inputBusy().isSet());
}

// A session saved with a line out of the track's order (where a timeline record placed it)
// loads into a model whose rebuild files that line in lap order again: the crossings stay with
// the lines they were made at.
TEST(LoadedSession, KeepsEachCrossingAtItsLine)
{
    Workstation source;
    ASSERT_TRUE(source.live.ProcessTrackRecord(
        u"$T\u00A6U\u00A6x\u00A6R1\u00A6Oval\u00A6O\u00A61.5\u00A63"
        u"\u00A6S1\u00A631680\u00A6SF\u00A6L1\u00A6S2\u00A631680\u00A6L1\u00A6L2"
        u"\u00A6S3\u00A631680\u00A6L2\u00A6SF"_s));
    {
        const QMutexLocker lock(&source.live.input().InputLock);
        SessionModel &model = source.live.model();
        DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
        const int32_t l1 = FindOrAddTimeLine(model, u"L1"_s, false);
        ASSERT_GE(l1, 0);
        TTimeLine moved = lines[l1];
        moved.LapDistance = 2000.0;
        lines.remove(l1);
        lines.append(moved);
        test::FileCrossing(model, u"7"_s, u"L1"_s, 10000);
        test::FileCrossing(model, u"9"_s, u"L1"_s, 11000);
        test::FileCrossing(model, u"7"_s, u"L2"_s, 20000);
    }
    const QString saved = source.path(u"lines.bin"_s);
    ASSERT_TRUE(source.live.saveSessionStream(saved));

    Workstation station;
    QString error;
    ASSERT_TRUE(station.live.loadSessionStream(saved, &error)) << error.toStdString();
    const QMutexLocker lock(&station.live.input().InputLock);
    const SessionModel &model = station.live.model();
    ASSERT_LT(FindOrAddTimeLine(station.live.model(), u"L1"_s, false),
        FindOrAddTimeLine(station.live.model(), u"L2"_s, false))
        << "the rebuild filed L1 before L2 again";
    EXPECT_EQ(test::MisfiledCrossings(model).join(u", "_s).toStdString(), "");
    QStringList crossed;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        for (const TCrossingInfo &c : car.LapList[1].Crossings) {
            if (c.ElapsedTime > 0)
                crossed << car.Number + u' ' + c.TimeLine + u' ' + QString::number(c.ElapsedTime);
        }
    }
    EXPECT_EQ(crossed.join(u", "_s).toStdString(), "7 L1 10000, 7 L2 20000, 9 L1 11000");
}

// Every row of every session table of a database file without its row number, sorted: what the
// file holds whatever order its rows were written in.
QStringList storedRows(const QString &file)
{
    QStringList rows;
    for (QString row : tableRows(file)) {
        // The row number follows the table's name.
        const qsizetype from = row.indexOf(u": "_s) + 2;
        row.remove(from, row.indexOf(u'|', from) + 1 - from);
        rows << row;
    }
    rows.sort();
    return rows;
}

// The demo race decoded by a program started on folder, as the program starts; the file that
// holds the session.
// told, when given, listens to the laps completed.
QString decodeRace(const QString &folder, const QByteArray &feed, const QTime &startedAt,
    std::function<void(const TCompetitorInfo &, int32_t)> told = {})
{
    HeadlessSessionEvents events;
    LiveSession live {{u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events};
    live.setFolders(LiveSessionFolders::allIn(folder));
    live.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)); });
    EXPECT_TRUE(
        live.startProgramDatabase(folder, false, QDateTime(QDate(2024, 5, 1), startedAt)).opened);
    if (told)
        live.decoder().OnLapCompleted = std::move(told);
    live.input().append(feed);
    live.decodeBuffered();
    const QString file = live.sessionDatabaseFile();
    live.closeDatabases();
    return file;
}

// The car and lap of every SessionLog row of a database file, as "car/lap", sorted.
QStringList storedLaps(const QString &file)
{
    QStringList laps;
    for (const QString &row : tableRows(file)) {
        if (!row.startsWith(u"SessionLog: "_s))
            continue;
        const QStringList values = row.mid(12).split(u'|');
        laps << values.value(2) + u'/' + values.value(8); // Number, Laps
    }
    laps.sort();
    return laps;
}

// The program stopped during the race and started again on the same folder while the server
// sends the race from its start, as it does on every connect: the session's file is picked up
// again, and the race received again is the laps, sections, crossings and stints it holds, not a
// second copy of them. Each of those tables ends with the rows of one uninterrupted run.
TEST(SessionDatabases, RaceReceivedAgainAfterARestartIsStoredOnce)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray race = demo.readAll();
    const QByteArray firstHalf = race.left(race.indexOf('\n', race.size() / 2) + 1);

    QTemporaryDir once;
    ASSERT_TRUE(once.isValid());
    const QString expected = decodeRace(once.path(), race, QTime(11, 0));
    ASSERT_EQ(QFileInfo(expected).fileName(), u"Harrow Bay Classic_R1.db"_s);
    const QStringList uninterrupted = storedRows(expected);
    EXPECT_EQ(rowsOf(uninterrupted, u"SessionLog"_s), linesOf(race, "$C"));

    QTemporaryDir restarted;
    ASSERT_TRUE(restarted.isValid());
    const QString file = decodeRace(restarted.path(), firstHalf, QTime(11, 0));
    ASSERT_EQ(QFileInfo(file).fileName(), u"Harrow Bay Classic_R1.db"_s);
    ASSERT_LT(rowsOf(tableRows(file), u"SessionLog"_s), linesOf(race, "$C"));
    EXPECT_EQ(decodeRace(restarted.path(), race, QTime(11, 30)), file);

    const QStringList rows = storedRows(file);
    for (const QString &table : {u"Competitors"_s, u"Session"_s, u"SessionLog"_s,
             u"SessionInfo"_s, u"SectionInfo"_s, u"SectionLog"_s, u"LineCrossingLog"_s,
             u"Stints"_s, u"FlagTimes"_s})
        EXPECT_EQ(rowsOf(rows, table), rowsOf(uninterrupted, table)) << table.toStdString();
    const QStringList laps = storedLaps(file);
    EXPECT_EQ(laps.join(u' ').toStdString(), storedLaps(expected).join(u' ').toStdString());
    EXPECT_EQ(QSet<QString>(laps.begin(), laps.end()).size(), laps.size()); // one row per lap
}

// A lap the server sends again with a corrected lap time is the same lap: its one SessionLog row
// takes the corrected time and the lap's listeners hear of it, while the same record sent twice
// changes nothing.
TEST(SessionDatabases, CorrectedLapRewritesItsRowAndIsToldAgain)
{
    QFile demo(QStringLiteral(VANTREL_DEMO_RACE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray race = demo.readAll();
    // Car 75's lap 3, lap time 864030 (hexadecimal D2F1E).
    const QByteArray lap = "$C\xA6N\xA6"
                           "1F44EF0003\xA6R1\xA6"
                           "1\xA6"
                           "75\xA6"
                           "1F44EF\xA6"
                           "3\xA6"
                           "282940\xA6"
                           "D2F1E\xA6";
    const qsizetype at = race.indexOf(lap);
    ASSERT_GE(at, 0);
    const QByteArray line = race.mid(at, race.indexOf('\n', at) + 1 - at);
    QByteArray corrected = line;
    corrected.replace("\xA6"
                      "D2F1E\xA6",
        "\xA6"
        "D3306\xA6"); // 865030
    QByteArray feed = race;
    feed.insert(at + line.size(), line + corrected);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int toldOfLap = 0;
    const QString file = decodeRace(
        folder.path(), feed, QTime(11, 0), [&](const TCompetitorInfo &car, int32_t laps) {
            if (car.Number == u"75"_s && laps == 3)
                ++toldOfLap;
        });
    EXPECT_EQ(toldOfLap, 2);

    EXPECT_EQ(rowsOf(tableRows(file), u"SessionLog"_s), linesOf(race, "$C"));
    QStringList lapTimes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"corrected"_s);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(
            query.exec(u"SELECT LapTime FROM SessionLog WHERE Number = '75' AND Laps = 3"_s));
        while (query.next())
            lapTimes << query.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"corrected"_s);
    EXPECT_EQ(lapTimes, QStringList {u"865030"_s});
}

} // namespace
} // namespace vantrel
