/*
 * Checks how the session log names, opens, fills, closes and renames its files, using real files
 * in a temporary folder. NewSession opens a log named after the session, feed lines and markers go
 * into it, and CloseSession ends it; while connected, the file is then renamed and a day log takes
 * the lines until the next session. Lines that arrive with no file open start the day log or wait
 * for the next one. The clock is fixed so that names are predictable, and tests usually destroy
 * the log before reading a file, so that it is closed and complete.
 */
#include "feed/sessionlog.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <thread>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// True only when the file opened and took the whole content; WriteOnly truncates a file that
// already exists. The destructor closes the file, so the content is written out when the function
// returns.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The members stand in the order event, track, run, series, code.
SessionLogInfo springRace()
{
    return {u"Spring Race"_s, u"Oval"_s, u"Practice 1"_s, u"Indy"_s, u"P1"_s};
}

// The clocks set in these tests return this moment, so file names carry 2024-05-01 and a stamp
// made from it can be written out in full.
const QDateTime MayFirst(QDate(2024, 5, 1), QTime(9, 5, 7));

// One session's fields, read as UTF-8, and the file name they must give.
struct NameCase
{
    const char *event;
    const char *track;
    const char *run;
    const char *series;
    const char *code;
    const char *expected;
};

class SessionLogName : public testing::TestWithParam<NameCase>
{
};

TEST_P(SessionLogName, BuildsCleanNames)
{
    const NameCase &c = GetParam();
    const SessionLogInfo info {QString::fromUtf8(c.event), QString::fromUtf8(c.track),
        QString::fromUtf8(c.run), QString::fromUtf8(c.series), QString::fromUtf8(c.code)};
    EXPECT_EQ(SessionLog::sessionLogName(info, u"Vantrel"_s, QDate(2024, 5, 1)),
        QString::fromUtf8(c.expected));
}

// The usual form is event(track)-run_(code)_date.log. With an empty code, or the code new, the
// series takes its place without parentheses; with an empty event just the program name and the
// date remain. In ../../etc/x the two leading dots and the slashes become underscores while the
// inner dots stay, which gives ___.._etc_x. The colon in Q1: 10/12 is replaced in the same way.
INSTANTIATE_TEST_SUITE_P(Cases, SessionLogName,
    testing::Values(NameCase {"Spring Race", "Oval", "Practice 1", "Indy", "P1",
                        "Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"},
        NameCase {"Spring Race", "Oval", "Practice 1", "Indy", "",
            "Spring Race(Oval)-Practice 1_Indy_2024-05-01.log"},
        NameCase {"Spring Race", "Oval", "Practice 1", "Indy", "new",
            "Spring Race(Oval)-Practice 1_Indy_2024-05-01.log"},
        NameCase {"", "Oval", "Practice 1", "Indy", "P1", "Vantrel_2024-05-01.log"},
        NameCase {"Spring Race", "Oval", "Q1: 10/12", "Indy", "Q1",
            "Spring Race(Oval)-Q1_ 10_12_(Q1)_2024-05-01.log"},
        // Outside text may never name a path outside the log folder or a hidden file.
        NameCase {
            "../../etc/x", "Oval", "R", "Indy", "P1", "___.._etc_x(Oval)-R_(P1)_2024-05-01.log"},
        NameCase {".hidden", "Oval", "R", "", "P1", "_hidden(Oval)-R_(P1)_2024-05-01.log"}));

// The limit of 200 counts UTF-8 bytes, not characters: the event name alone is 300 characters but
// 600 bytes. The cut has to fall between characters and ahead of the extension.
TEST(SessionLogNameCap, LongNamesKeepTheirExtensionAndWholeCharacters)
{
    const SessionLogInfo info {QString(300, QChar(0x00E9)), u"Oval"_s, u"R"_s, {}, u"P1"_s};
    const QString name = SessionLog::sessionLogName(info, u"Vantrel"_s, QDate(2024, 5, 1));
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_GE(name.toUtf8().size(), 199); // one two-byte character may not fit
    EXPECT_TRUE(name.endsWith(u".log"_s));
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
}

// The hour has no leading zero, but minutes and seconds do: 09:05:07 becomes 90507 and 23:59:00
// becomes 235900.
TEST(StampRunName, AppendsFeedDateAndTime)
{
    EXPECT_EQ(StampRunName(u"Practice 1"_s, MayFirst), u"Practice 1(2024-05-01_90507)"_s);
    EXPECT_EQ(StampRunName(u"R"_s, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))),
        u"R(2024-12-31_235900)"_s);
}

// The literals are split because a hexadecimal escape takes in every hex digit that follows, so
// \xA6 directly before a 1 would be read as one larger number. The marker text opens a parenthesis
// and does not close it. An empty session code leaves its field empty, so the later fields keep
// their places.
TEST(SessionLogMarker, HasTheFieldsOfAVersionRecord)
{
    EXPECT_EQ(SessionLog::markerLine(SessionLogMarker::StartLog, u"P1"_s, u"x"_s),
        QByteArray("$V\xA6N\xA6"
                   "1\xA6P1\xA6"
                   "0\xA6"
                   "0\xA6Start Log (x\r\n"));
    EXPECT_EQ(SessionLog::markerLine(SessionLogMarker::ResetIdle, {}, u"y"_s),
        QByteArray("$V\xA6N\xA6"
                   "1\xA6\xA6"
                   "0\xA6"
                   "0\xA6Reset Input Connection (idle) (y\r\n"));
}

// Gives each test a folder of its own with logs and data below it. A log from makeLog calls back
// into this object, so it must be destroyed first; as a local of the test body it is.
class SessionLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"logs"_s);
        QDir(m_dir.path()).mkpath(u"data"_s);
    }

    // Clock and endpoint are set before the first NewSession because both appear in the header
    // line. The program log callback takes a mutex because one test writes from two threads, and a
    // report could come from either.
    std::unique_ptr<SessionLog> makeLog(const QString &logFolder)
    {
        auto log = std::make_unique<SessionLog>(logFolder, path(u"data"_s), u"Vantrel"_s, u"1.0"_s);
        log->setClock([] { return MayFirst; });
        log->setEndpoint(u"127.0.0.1"_s, u"50005"_s);
        log->setProgramLog([this](const QString &line) {
            const QMutexLocker lock(&m_programLogMutex);
            m_programLog.append(line);
        });
        return log;
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

    QTemporaryDir m_dir;
    QMutex m_programLogMutex;
    QStringList m_programLog;
};

// The second NewSession arrives at the same name, so it appends without another header, and the
// lines a and b end up next to each other.
TEST_F(SessionLogTest, NewSessionCreatesTheLogAndAppendsOnTheSameNames)
{
    auto log = makeLog(path(u"logs"_s));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString file = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s);
    EXPECT_EQ(log->SessionLogFileName(), file);
    log->writeFeedLine(QByteArray("$H\xA6"
                                  "a\r\n"));

    ASSERT_TRUE(log->NewSession(springRace()).opened); // same day, same names
    log->writeFeedLine(QByteArray("$H\xA6"
                                  "b\r\n"));
    log.reset();

    const QByteArray header
        = "*** New Session - Spring Race (P1) (127.0.0.1:50005) : Vantrel 1.0 @";
    const QByteArray content = test::FileContents(file);
    EXPECT_TRUE(content.startsWith(header)) << content.constData();
    EXPECT_EQ(content.count("*** New Session"), 1);
    EXPECT_TRUE(content.endsWith(QByteArray("\r\n$H\xA6"
                                            "a\r\n$H\xA6"
                                            "b\r\n")));
}

// NewSession refuses the code new and does not leave even an empty file behind.
TEST_F(SessionLogTest, SessionCodeNewOpensNothing)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    info.SessionCode = u"new"_s;
    EXPECT_FALSE(log->NewSession(info).opened);
    EXPECT_FALSE(log->isOpen());
    EXPECT_TRUE(QDir(path(u"logs"_s)).isEmpty());
}

TEST_F(SessionLogTest, LogThatRefusesAppendingIsKeptAndAnotherFileOpened)
{
    // A folder in the log's place cannot be appended to, even by root.
    const QString blocked = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s);
    ASSERT_TRUE(QDir().mkpath(blocked));
    auto log = makeLog(path(u"logs"_s));
    // When the wanted name cannot be opened, the log stays in the same folder and adds _2 to the
    // name. The header records the failed append, and a single program log line names the file
    // really used.
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString other = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01_2.log"_s);
    EXPECT_EQ(log->SessionLogFileName(), other);
    log.reset();
    EXPECT_TRUE(test::FileContents(other).startsWith("*** New Session (append failed) - Spring Race (P1)"));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    ASSERT_EQ(m_programLog.size(), 1);
    EXPECT_TRUE(m_programLog.first().contains(other));
}

// A plain file in the folder's path makes creating the folder fail whatever rights the user has.
// The log then moves to logfiles below the data folder, logFolder reports the new place, and the
// header speaks of a 2nd attempt.
TEST_F(SessionLogTest, UnusableLogFolderFallsBackToDataFolder)
{
    ASSERT_TRUE(writeFile(path(u"plainfile"_s), "x"));
    auto log = makeLog(path(u"plainfile/logs"_s)); // a folder below a file cannot exist
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    EXPECT_EQ(log->logFolder(), path(u"data/logfiles"_s));
    const QString file = path(u"data/logfiles/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s);
    EXPECT_EQ(log->SessionLogFileName(), file);
    log.reset();
    EXPECT_TRUE(test::FileContents(file).startsWith("*** New Session (2nd attempt) - Spring Race (P1)"));
}

TEST_F(SessionLogTest, NoUsableFolderGivesTheMessage)
{
    ASSERT_TRUE(writeFile(path(u"plainfile"_s), "x"));
    // Built by hand because makeLog passes a data folder that works, and here both places must
    // fail. The message names the last path tried, the one below the data folder.
    auto log = std::make_unique<SessionLog>(
        path(u"plainfile/logs"_s), path(u"plainfile/data"_s), u"Vantrel"_s, u"1.0"_s);
    log->setClock([] { return MayFirst; });
    const NewSessionResult result = log->NewSession(springRace());
    EXPECT_FALSE(result.opened);
    EXPECT_EQ(result.message,
        u"Could not open logifle. Please check write permissions for file "_s
            + path(u"plainfile/data/logfiles/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s));
    EXPECT_FALSE(log->isOpen());
}

TEST_F(SessionLogTest, CloseWhileConnectedRenamesWithStampAndStartsTheBetweenSessionsLog)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    ASSERT_TRUE(log->NewSession(info).opened);
    log->writeFeedLine(QByteArray("$H\xA6"
                                  "a\r\n"));

    // CloseSession derives the new file name from the info it is given, so the run name has to be
    // stamped before the call. With an unchanged name the file keeps the one it has, as the next
    // test shows.
    info.RunName = StampRunName(info.RunName, MayFirst);
    bool saved = false;
    const QString closed = log->CloseSession(info, true, [&saved] { saved = true; });
    EXPECT_TRUE(saved);

    const QString stamped
        = path(u"logs/Spring Race(Oval)-Practice 1(2024-05-01_90507)_(P1)_2024-05-01.log"_s);
    EXPECT_EQ(closed, stamped);
    EXPECT_FALSE(
        QFileInfo::exists(path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s)));
    const QByteArray content = test::FileContents(stamped);
    EXPECT_TRUE(content.contains("\r\n$H\xA6"
                                 "a\r\n*** Close Session - Spring Race (P1) Vantrel 1.0 @"));

    // The day log is named after the program and the date, so its name says nothing of the
    // session. Its first line tells which session it follows, with the stamped run name.
    const QString between = path(u"logs/Vantrel_2024-05-01.log"_s);
    EXPECT_EQ(log->SessionLogFileName(), between);
    EXPECT_TRUE(log->isOpen());
    log->writeFeedLine("$F\r\n"); // the feed goes on into the between-sessions log
    log.reset();
    const QByteArray betweenContent = test::FileContents(between);
    EXPECT_TRUE(betweenContent.startsWith("*** Log Intersession - Spring Race - Practice "
                                          "1(2024-05-01_90507) (P1) @2024-05-01 09:05:07 Thread:"))
        << betweenContent.constData();
    EXPECT_TRUE(betweenContent.endsWith(" ***\r\n$F\r\n"));
}

// The log between two sessions holds only the idle lines of the day: the next session opens a
// log of its own and leaves that one under its own name, to grow with the next break.
TEST_F(SessionLogTest, LogBetweenTwoSessionsKeepsItsNameWhenTheNextSessionBegins)
{
    auto log = makeLog(path(u"logs"_s));
    const SessionLogInfo practice = springRace();
    ASSERT_TRUE(log->NewSession(practice).opened);
    log->writeFeedLine("$B\xA6P1\r\n");
    // The run name is not stamped here, so the practice log stays under its first name and the
    // later folder listing can expect it there.
    log->CloseSession(practice, true, [] {});
    const QString between = path(u"logs/Vantrel_2024-05-01.log"_s);
    ASSERT_EQ(log->SessionLogFileName(), between);
    log->writeFeedLine("$F\xA6idle\r\n");

    SessionLogInfo qualifying = springRace();
    qualifying.RunName = u"Qualifying"_s;
    qualifying.SessionCode = u"Q1"_s;
    // The second argument is the session before this one. It leads to no rename here, because the
    // day log was opened by CloseSession and the practice has its own file.
    ASSERT_TRUE(log->NewSession(qualifying, practice).opened);
    log.reset();

    EXPECT_TRUE(test::FileContents(between).endsWith("$F\xA6idle\r\n"));
    EXPECT_EQ(QDir(path(u"logs"_s)).entryList(QDir::Files, QDir::Name),
        (QStringList {u"Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s,
            u"Spring Race(Oval)-Qualifying_(Q1)_2024-05-01.log"_s, u"Vantrel_2024-05-01.log"_s}));
    const QByteArray practiceLog
        = test::FileContents(path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s));
    EXPECT_FALSE(practiceLog.contains("idle")) << practiceLog.constData();
}

// The first session after the intake starts runs in the log between sessions, which the
// intake opened before any session was named. At the next session that log is closed under the
// first session's name: before, the practice stayed in the log named after the program.
TEST_F(SessionLogTest, NextSessionNamesTheLogBetweenSessionsAfterTheSessionItHeld)
{
    auto log = makeLog(path(u"logs"_s));
    // An empty info has no event, so this log gets the program name and the date, just like a log
    // between sessions. The file name alone therefore cannot tell whether the next session may
    // rename it.
    ASSERT_TRUE(log->NewSession({}).opened);
    const QString between = path(u"logs/Vantrel_2024-05-01.log"_s);
    ASSERT_EQ(log->SessionLogFileName(), between);
    log->writeFeedLine("$B\xA6P1\r\n");

    SessionLogInfo qualifying = springRace();
    qualifying.RunName = u"Qualifying"_s;
    qualifying.SessionCode = u"Q1"_s;
    // The earlier session, passed as the second argument, supplies the new name: the day log
    // becomes the P1 log and keeps the line it already held, while Q1 starts a file of its own.
    ASSERT_TRUE(log->NewSession(qualifying, springRace()).opened);
    log->writeFeedLine("$B\xA6Q1\r\n");
    // A session log is never renamed by the next session.
    SessionLogInfo race = springRace();
    race.RunName = u"Race"_s;
    race.SessionCode = u"R1"_s;
    ASSERT_TRUE(log->NewSession(race, qualifying).opened);
    log.reset();

    EXPECT_FALSE(QFileInfo::exists(between));
    const QByteArray practice
        = test::FileContents(path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s));
    EXPECT_TRUE(practice.endsWith("$B\xA6P1\r\n")) << practice.constData();
    EXPECT_FALSE(practice.contains("Q1"));
    const QByteArray qualifyingLog
        = test::FileContents(path(u"logs/Spring Race(Oval)-Qualifying_(Q1)_2024-05-01.log"_s));
    EXPECT_TRUE(qualifyingLog.endsWith("$B\xA6Q1\r\n")) << qualifyingLog.constData();
    EXPECT_TRUE(QFileInfo::exists(path(u"logs/Spring Race(Oval)-Race_(R1)_2024-05-01.log"_s)));
}

// Without a connection there is no rename, no day log and an empty result, even though the run
// name was stamped. SessionLogFileName still gives the closed file afterwards, so a non-empty name
// does not mean that a log is open; isOpen tells that.
TEST_F(SessionLogTest, CloseWhileNotConnectedOnlyClosesTheLog)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    ASSERT_TRUE(log->NewSession(info).opened);
    const QString file = log->SessionLogFileName();
    info.RunName = StampRunName(info.RunName, MayFirst);
    EXPECT_TRUE(log->CloseSession(info, false, {}).isEmpty());
    EXPECT_FALSE(log->isOpen());
    EXPECT_EQ(log->SessionLogFileName(), file);
    EXPECT_EQ(
        QDir(path(u"logs"_s)).entryList(QDir::Files), QStringList {QFileInfo(file).fileName()});
    EXPECT_TRUE(test::FileContents(file).contains("*** Close Session - Spring Race (P1)"));
}

// The stamped name is already taken, so the closed log gets _2 and the other file keeps its
// content. A caller has to use the returned path, since a name built from the info would lead to
// the wrong file.
TEST_F(SessionLogTest, RenameNeverReplacesAnExistingFile)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    ASSERT_TRUE(log->NewSession(info).opened);
    info.RunName = StampRunName(info.RunName, MayFirst);
    const QString taken
        = path(u"logs/Spring Race(Oval)-Practice 1(2024-05-01_90507)_(P1)_2024-05-01.log"_s);
    ASSERT_TRUE(writeFile(taken, "other data"));

    const QString closed = log->CloseSession(info, true, {});
    EXPECT_EQ(closed,
        path(u"logs/Spring Race(Oval)-Practice 1(2024-05-01_90507)_(P1)_2024-05-01_2.log"_s));
    EXPECT_EQ(test::FileContents(taken), QByteArray("other data"));
    EXPECT_TRUE(test::FileContents(closed).startsWith("*** New Session - "));
}

// With no log open the call does nothing. With one open it writes a closing line of its own, which
// includes the endpoint, and closes the file under its present name.
TEST_F(SessionLogTest, ThreadStartClosesALogLeftOpen)
{
    auto log = makeLog(path(u"logs"_s));
    log->closeForThreadStart(springRace()); // nothing open: nothing written
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString file = log->SessionLogFileName();
    log->closeForThreadStart(springRace());
    EXPECT_FALSE(log->isOpen());
    EXPECT_TRUE(test::FileContents(file).contains("\r\n*** Close Session from Thread.Execute - Spring Race "
                                        "(P1) (127.0.0.1:50005) : Vantrel 1.0 @"));
}

// The session file is closed and renamed, and the day log opened, before the save step runs, so
// lines written during the step land in the day log. The step itself calls writeFeedLine, so
// CloseSession must not hold a non-recursive lock which that call needs, or it would hang here.
TEST_F(SessionLogTest, LinesDuringTheSaveStepFollowTheIntersessionLine)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    ASSERT_TRUE(log->NewSession(info).opened);
    info.RunName = StampRunName(info.RunName, MayFirst);
    // The intake goes on while the main thread saves the snapshot.
    const QString closed = log->CloseSession(info, true, [&log] {
        log->writeFeedLine("$F\xA6"
                           "during save\r\n");
        log->writeMarker(SessionLogMarker::Closed, u"P1"_s);
    });
    log->writeFeedLine("$F\xA6"
                       "after\r\n");
    log.reset();

    EXPECT_FALSE(test::FileContents(closed).contains("during save")); // the archived log is complete
    const QList<QByteArray> lines = test::FileContents(path(u"logs/Vantrel_2024-05-01.log"_s)).split('\n');
    // Four lines and the empty piece after the last line feed. The split removes just the line
    // feed, so the carriage return stays in the expected texts.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("*** Log Intersession - Spring Race - "));
    EXPECT_EQ(lines[1],
        QByteArray("$F\xA6"
                   "during save\r"));
    EXPECT_TRUE(lines[2].startsWith("$V\xA6N\xA6"
                                    "1\xA6P1\xA6"
                                    "0\xA6"
                                    "0\xA6"
                                    "Closed ("));
    EXPECT_EQ(lines[3],
        QByteArray("$F\xA6"
                   "after\r"));
    EXPECT_TRUE(m_programLog.isEmpty()) << m_programLog.join(u'\n').toStdString();
}

// After such a close the next marker or feed line opens the day log by itself. Its header names
// the session just closed, so the log has to remember that session beyond CloseSession. Here the
// marker comes first and is the write that creates the file.
TEST_F(SessionLogTest, LinesAfterACloseWithoutConnectionOpenTheIntersessionLog)
{
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo info = springRace();
    ASSERT_TRUE(log->NewSession(info).opened);
    const QString sessionFile = log->SessionLogFileName();
    EXPECT_TRUE(log->CloseSession(info, false, {}).isEmpty());
    EXPECT_FALSE(log->isOpen()); // nothing arrived: no file is made (a replay stays quiet)
    EXPECT_EQ(QDir(path(u"logs"_s)).entryList(QDir::Files).size(), 1);

    // The socket comes back while the session is closed.
    log->writeMarker(SessionLogMarker::StartLog, u"P1"_s);
    log->writeFeedLine("$F\xA6"
                       "back\r\n");
    const QString between = path(u"logs/Vantrel_2024-05-01.log"_s);
    EXPECT_EQ(log->SessionLogFileName(), between);
    log.reset();

    EXPECT_FALSE(test::FileContents(sessionFile).contains("back"));
    const QByteArray content = test::FileContents(between);
    EXPECT_TRUE(content.startsWith("*** Log Intersession - Spring Race - Practice 1 (P1) @"))
        << content.constData();
    EXPECT_TRUE(content.contains("\xA6Start Log (127.0.0.1:50005) : Vantrel 1.0 "));
    EXPECT_TRUE(content.endsWith("\r\n$F\xA6"
                                 "back\r\n"));
}

// The same holds while the save step is still running: its line opens the day log, and
// CloseSession must leave that log open on return, although a close without lines ends with none.
TEST_F(SessionLogTest, LinesDuringASaveWithoutConnectionAreKeptToo)
{
    auto log = makeLog(path(u"logs"_s));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString sessionFile = log->SessionLogFileName();
    log->CloseSession(springRace(), false, [&log] { log->writeFeedLine("$F\xA6z\r\n"); });
    EXPECT_TRUE(log->isOpen());
    log.reset();
    EXPECT_FALSE(test::FileContents(sessionFile).contains("$F"));
    EXPECT_TRUE(test::FileContents(path(u"logs/Vantrel_2024-05-01.log"_s)).endsWith(" ***\r\n$F\xA6z\r\n"));
}

TEST_F(SessionLogTest, LinesBeforeTheFirstSessionAreKept)
{
    // The intake starts before the feed named a session: its code is still "new".
    auto log = makeLog(path(u"logs"_s));
    SessionLogInfo unnamed;
    unnamed.SessionCode = u"new"_s;
    log->closeForThreadStart(unnamed);
    EXPECT_FALSE(log->NewSession(unnamed).opened);
    // The refused NewSession does not cost the lines that follow, as the first of them opens the
    // day log. The next NewSession is given no earlier session, and the day log keeps its name.
    log->writeFeedLine("$I\xA6"
                       "1\r\n");
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    log->writeFeedLine("$H\xA6"
                       "2\r\n");
    log.reset();
    EXPECT_TRUE(test::FileContents(path(u"logs/Vantrel_2024-05-01.log"_s))
                    .endsWith(" ***\r\n$I\xA6"
                              "1\r\n"));
    EXPECT_TRUE(test::FileContents(path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s))
                    .endsWith("\r\n$H\xA6"
                              "2\r\n"));
}

// Both folders lie below a plain file, so no log can be opened and the line has to wait in memory.
// It is written behind the header of the first log that opens, even though that is a later
// NewSession.
TEST_F(SessionLogTest, LinesWaitWhileNoFolderTakesALogAndFollowInTheNextOne)
{
    ASSERT_TRUE(writeFile(path(u"blocked"_s), "x"));
    auto log = std::make_unique<SessionLog>(
        path(u"blocked/logs"_s), path(u"blocked/data"_s), u"Vantrel"_s, u"1.0"_s);
    log->setClock([] { return MayFirst; });
    QStringList reports;
    log->setProgramLog([&reports](const QString &line) { reports.append(line); });
    EXPECT_FALSE(log->NewSession(springRace()).opened);
    log->writeFeedLine("$H\xA6"
                       "kept\r\n");

    // The folder becomes usable (the user fixed it): the next session's log takes the line.
    ASSERT_TRUE(QFile::remove(path(u"blocked"_s)));
    // This creates the fallback folder, and the log is expected there rather than in the first
    // folder.
    ASSERT_TRUE(QDir().mkpath(path(u"blocked/data/logfiles"_s)));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString file = log->SessionLogFileName();
    log.reset();
    EXPECT_EQ(
        file, path(u"blocked/data/logfiles/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s));
    EXPECT_TRUE(test::FileContents(file).endsWith("\r\n$H\xA6"
                                        "kept\r\n"));
}

TEST_F(SessionLogTest, AFailedWriteIsReportedOnce)
{
    // A log whose every write fails: the session's name leads to a full device.
    const QString name = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s);
    if (!QFileInfo::exists(u"/dev/full"_s))
        GTEST_SKIP() << "needs /dev/full";
    // The device can be opened, but writing to it fails as on a full disk. The link gives it the
    // exact name NewSession builds, so opening succeeds and the failure shows up at the writes.
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, name));
    auto log = makeLog(path(u"logs"_s));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    log->writeFeedLine("$H\xA6"
                       "1\r\n");
    log->writeFeedLine("$H\xA6"
                       "2\r\n");
    // Both feed lines failed, yet there is one report; otherwise a full disk would add a program
    // log line for every line of the feed.
    ASSERT_EQ(m_programLog.size(), 1);
    EXPECT_TRUE(m_programLog.first().startsWith(
        u"*** Session log "_s + name + u" could not be written: "_s))
        << m_programLog.first().toStdString();
}

// One thread writes a lines while this one alternates markers and b lines. A line torn by the
// other thread no longer equals its 300 letters, and the counts of 500 show that none was lost.
TEST_F(SessionLogTest, LinesFromTwoThreadsNeverInterleave)
{
    auto log = makeLog(path(u"logs"_s));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString file = log->SessionLogFileName();
    const QByteArray lineA = QByteArray(300, 'a') + "\r\n";
    const QByteArray lineB = QByteArray(300, 'b') + "\r\n";
    std::thread other([&] {
        for (int i = 0; i < 500; ++i)
            log->writeFeedLine(lineA);
    });
    for (int i = 0; i < 500; ++i) {
        log->writeMarker(SessionLogMarker::Connected, u"P1"_s);
        log->writeFeedLine(lineB);
    }
    // The thread uses the log by reference, so it has to end before the log is destroyed.
    other.join();
    log.reset();

    const QList<QByteArray> lines = test::FileContents(file).split('\n');
    int a = 0;
    int b = 0;
    // The header and the markers begin with * and $, so neither branch counts them.
    for (const QByteArray &line : lines) {
        if (line.startsWith('a')) {
            EXPECT_EQ(line + '\n', lineA);
            ++a;
        } else if (line.startsWith('b')) {
            EXPECT_EQ(line + '\n', lineB);
            ++b;
        }
    }
    EXPECT_EQ(a, 500);
    EXPECT_EQ(b, 500);
}

// The intake writes a line before the decoder reaches it, and only the checks on a decoded
// record find a new session: the first records of the next session went to the log of the one
// before. A line that may open a session, and all after it, wait for the decoder and go to the
// log its checks leave open, in the order received.
TEST_F(SessionLogTest, ANewSessionsRecordsWaitForTheChecksOnTheFirst)
{
    auto log = makeLog(path(u"logs"_s));
    ASSERT_TRUE(log->NewSession(springRace()).opened);
    const QString practice = log->SessionLogFileName();
    // Feed positions after each line, as the input counts them.
    log->writeFeedLine("$H\xA6P1\r\n", 7, true);
    // Each feed line in this test is 7 bytes long, so the positions run 7, 14, 21, 28. The call
    // says that the decoder is done up to 7, which lets the first line, flagged as a possible
    // session start, go to the practice log.
    log->releaseDecoded(7);
    log->writeFeedLine("$R\xA6Q1\r\n", 14, true);
    // The marker carries position 14, that of the line before it, so both are released together
    // and the marker stays behind $R.
    log->writeMarker(SessionLogMarker::Closed, u"P1"_s, 14);
    // Not flagged itself, but it has to wait because $R is still held; written at once, it would
    // stand in the practice log, ahead of $R.
    log->writeFeedLine("$E\xA6Q1\r\n", 21);
    log->releaseDecoded(7); // the decoder is still in the practice

    SessionLogInfo qualifying = springRace();
    qualifying.RunName = u"Qualifying"_s;
    qualifying.SessionCode = u"Q1"_s;
    // This has to come before releaseDecoded(14). A release writes to the log open at that moment,
    // so the reverse order would put $R into the practice log.
    ASSERT_TRUE(log->NewSession(qualifying, springRace()).opened); // the checks on "$R"
    log->releaseDecoded(14);
    log->writeFeedLine("$H\xA6Q1\r\n", 28); // behind "$E", which still waits
    // Releases $E at 21 and then $H at 28, in the order they were received.
    log->releaseDecoded(28);
    log.reset();

    const QByteArray first = test::FileContents(practice);
    EXPECT_TRUE(first.endsWith("$H\xA6P1\r\n")) << first.constData();
    EXPECT_FALSE(first.contains("Q1")) << first.constData();
    const QByteArray second
        = test::FileContents(path(u"logs/Spring Race(Oval)-Qualifying_(Q1)_2024-05-01.log"_s));
    const qsizetype run = second.indexOf("$R\xA6Q1\r\n");
    const qsizetype marker = second.indexOf("Closed (");
    const qsizetype entry = second.indexOf("$E\xA6Q1\r\n");
    // indexOf gives -1 for a missing text, which would pass the comparison with the marker below,
    // so presence is checked first.
    ASSERT_GE(run, 0) << second.constData();
    EXPECT_LT(run, marker);
    EXPECT_LT(marker, entry);
    EXPECT_TRUE(second.endsWith("$E\xA6Q1\r\n$H\xA6Q1\r\n")) << second.constData();
}

} // namespace
} // namespace vantrel
