/*
 * Tests how a session database is moved aside at start-up and how a lock decides which running
 * copy owns it. The archive tests pass fixed times, so the resulting file names are known. The
 * lock tests need a second process: OtherCopy starts this same test program again, filtered to one
 * disabled test that takes the lock, reports it and waits for its input to close.
 * ClaimSessionDatabase joins both parts and returns either the shared file, archived first, or a
 * file of its own.
 */
#include "session/databasearchive.h"
#include "support/testfiles.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Its digits give the archive suffix _2024-05-26_120005; the 5 seconds show that seconds are part
// of the name.
const QDateTime Noon(QDate(2024, 5, 26), QTime(12, 0, 5));

TEST(ArchiveSessionDatabase, NothingToDoWithoutAFile)
{
    QTemporaryDir dir;
    const DatabaseArchiveResult result
        = ArchiveSessionDatabase(dir.filePath(u"vantrel.db"_s), Noon);
    EXPECT_FALSE(result.archived);
    EXPECT_FALSE(result.failed);
}

TEST(ArchiveSessionDatabase, MovesTheFileWithItsLogAndNeverOverwrites)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vantrel.db"_s);
    writeFile(path, "first");
    // SQLite looks for the log under the database's name plus -wal, so it has to move along under
    // the new name or the changes in it would be lost.
    writeFile(path + u"-wal"_s, "wal");
    DatabaseArchiveResult result = ArchiveSessionDatabase(path, Noon);
    ASSERT_TRUE(result.archived);
    EXPECT_EQ(result.archivePath, dir.filePath(u"vantrel_2024-05-26_120005.db"_s));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + u"-wal"_s));
    EXPECT_EQ(test::FileContents(result.archivePath), "first");
    EXPECT_EQ(test::FileContents(result.archivePath + u"-wal"_s), "wal");

    // A second run in the same second keeps both.
    writeFile(path, "second");
    result = ArchiveSessionDatabase(path, Noon);
    ASSERT_TRUE(result.archived);
    EXPECT_EQ(result.archivePath, dir.filePath(u"vantrel_2024-05-26_120005_2.db"_s));
    EXPECT_EQ(test::FileContents(dir.filePath(u"vantrel_2024-05-26_120005.db"_s)), "first");
    EXPECT_EQ(test::FileContents(result.archivePath), "second");
}

TEST(ArchiveSessionDatabase, KeepsOnlyTheNewestArchivesOfItsOwnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vantrel.db"_s);
    // Other databases of the folder (a loaded session, another program) are never touched.
    writeFile(dir.filePath(u"Indy 500_R1.db"_s), "session");
    // Starts with vantrel_ as an archive does but has no time stamp, so matching on the prefix
    // alone would count or delete it.
    writeFile(dir.filePath(u"vantrel_Weather.db"_s), "weather");
    // With a limit of 3 the fourth run drops the archive of 1 May. The list comes newest first, so
    // index 0 is 4 May and index 2 is 2 May.
    for (int day = 1; day <= 4; ++day) {
        writeFile(path, QByteArray::number(day));
        ArchiveSessionDatabase(path, QDateTime(QDate(2024, 5, day), QTime(9, 0)), 3);
    }
    const QStringList archives = SessionDatabaseArchives(path);
    ASSERT_EQ(archives.size(), 3);
    EXPECT_EQ(QFileInfo(archives.at(0)).fileName(), u"vantrel_2024-05-04_090000.db"_s);
    EXPECT_EQ(QFileInfo(archives.at(2)).fileName(), u"vantrel_2024-05-02_090000.db"_s);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"vantrel_2024-05-01_090000.db"_s)));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"Indy 500_R1.db"_s)));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u"vantrel_Weather.db"_s)));
}

// Run only as the second process of the lock tests: holds the lock of the database named in
// the environment until its standard input closes.
const char *const HoldLockVariable = "VANTREL_TEST_HOLD_DATABASE_LOCK";

// The DISABLED_ prefix keeps this out of ordinary runs, where the variable is not set and the
// check of the path would fail.
TEST(SessionDatabaseLockHolder, DISABLED_HoldsTheLockUntilInputCloses)
{
    const QString path = qEnvironmentVariable(HoldLockVariable);
    ASSERT_FALSE(path.isEmpty());
    SessionDatabaseLock lock(path);
    ASSERT_EQ(lock.tryLock(), SessionDatabaseLock::Outcome::Locked);
    std::fputs("locked\n", stdout);
    // Standard output is a pipe here and so buffered; without the flush the parent would wait for
    // a line that is still in this process.
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
}

// Another running copy of the program, holding the lock of one database.
class OtherCopy
{
public:
    explicit OtherCopy(const QString &databasePath)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(HoldLockVariable), databasePath);
        m_process.setProcessEnvironment(environment);
        m_process.start(QCoreApplication::applicationFilePath(),
            {u"--gtest_also_run_disabled_tests"_s,
                u"--gtest_filter=SessionDatabaseLockHolder.DISABLED_HoldsTheLockUntilInputCloses"_s});
    }

    ~OtherCopy()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool waitUntilLocked()
    {
        // The output is gathered because the test framework prints its own lines first and one
        // read may end in the middle of the word. The 30 seconds apply to one read, not to the
        // whole wait.
        while (!m_output.contains("locked\n")) {
            if (!m_process.waitForReadyRead(30000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }

    // The copy ends normally, releasing its lock.
    bool quit()
    {
        // Closing the child's input makes its getchar return EOF, so its lock object is destroyed
        // in the normal way. Exit code 0 also shows that its assertions held.
        m_process.closeWriteChannel();
        return m_process.waitForFinished(vantrel::test::ProcessDeadlineMs) && m_process.exitCode() == 0;
    }

    // The copy crashes, leaving its lock file behind.
    void crash()
    {
        m_process.kill();
        m_process.waitForFinished(30000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

TEST(SessionDatabaseLock, ADatabaseInUseByAnotherCopyIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vantrel.db"_s);
    writeFile(path, "their session");

    OtherCopy other(path);
    ASSERT_TRUE(other.waitUntilLocked());
    SessionDatabaseLock probe(path);
    EXPECT_EQ(probe.tryLock(), SessionDatabaseLock::Outcome::InUse);

    // An earlier run with the same process id left its own file: it is that run's only copy.
    const QString earlier = dir.filePath(u"vantrel_4242.db"_s);
    writeFile(earlier, "an earlier run's session");

    const SessionDatabaseClaim claim = ClaimSessionDatabase(path, Noon, 4242);
    EXPECT_TRUE(claim.inUse);
    EXPECT_EQ(claim.file, dir.filePath(u"vantrel_4242_2.db"_s));
    EXPECT_EQ(test::FileContents(earlier), QByteArray("an earlier run's session"));
    EXPECT_FALSE(claim.archive.archived);
    EXPECT_EQ(test::FileContents(path), QByteArray("their session"));
    // vantrel_4242.db lies in the same folder but is named by process id, not by time, so it must
    // not be listed as an archive.
    EXPECT_TRUE(SessionDatabaseArchives(path).isEmpty());
    EXPECT_EQ(claim.message,
        u"*** Session database "_s + path
            + u" is in use by another running copy; this run uses its own file "_s + claim.file);
    ASSERT_TRUE(claim.lock);
    EXPECT_TRUE(claim.lock->isLocked());
    EXPECT_EQ(claim.lock->databasePath(), claim.file);

    // Once the other copy has ended, the next start archives and takes the shared file.
    ASSERT_TRUE(other.quit());
    const SessionDatabaseClaim next = ClaimSessionDatabase(path, Noon, 4343);
    EXPECT_FALSE(next.inUse);
    EXPECT_EQ(next.file, path);
    EXPECT_TRUE(next.archive.archived);
    EXPECT_TRUE(next.message.isEmpty());
    EXPECT_EQ(test::FileContents(next.archive.archivePath), QByteArray("their session"));
    // next still holds its lock, and a second lock object is refused even within the same process.
    EXPECT_EQ(SessionDatabaseLock(path).tryLock(), SessionDatabaseLock::Outcome::InUse);
}

TEST(SessionDatabaseLock, ALockLeftByACrashIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vantrel.db"_s);
    writeFile(path, "crashed session");
    {
        OtherCopy other(path);
        ASSERT_TRUE(other.waitUntilLocked());
        other.crash();
    }
    // Without this file the claim below would succeed for the wrong reason, with no lock left to
    // take over.
    ASSERT_TRUE(QFileInfo::exists(SessionDatabaseLock::lockFileName(path)));

    const SessionDatabaseClaim claim = ClaimSessionDatabase(path, Noon, 4242);
    EXPECT_FALSE(claim.inUse);
    EXPECT_EQ(claim.file, path);
    EXPECT_TRUE(claim.archive.archived);
    EXPECT_EQ(test::FileContents(claim.archive.archivePath), QByteArray("crashed session"));
}

} // namespace
} // namespace vantrel
