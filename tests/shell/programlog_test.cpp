/*
 * Checks the program log by reading its files back byte for byte while the ProgramLog object is
 * still alive. Each test works in a temporary folder of its own, so file names and the number of
 * files are predictable. The tests cover line endings and encoding, rotation into a single ".1"
 * file, a log file that is moved, removed or renamed under the writer, and several threads writing
 * at once. Limits are set right after construction, before the first write.
 */
#include "shell/programlog.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// GoogleTest makes a new fixture object for each test, so each starts with an empty folder that
// disappears with it.
class ProgramLogTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes to a path in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ProgramLogTest, EachLineIsInTheFileWhileTheLogStaysOpen)
{
    ProgramLog log(path(u"Vantrel.log"_s));
    log.write(u"*** first"_s);
    // Read while the log is alive: what a crash right now would leave behind.
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("*** first\r\n"));
    log.write(u"*** zweite \u00c4nderung"_s);
    // The text is stored as UTF-8: the one character U+00C4 becomes the two bytes C3 84.
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)),
        QByteArray("*** first\r\n*** zweite \xC3\x84nderung\r\n"));
}

TEST_F(ProgramLogTest, RotatesPastTheLimitKeepingOneOlderFile)
{
    ProgramLog log(path(u"Vantrel.log"_s));
    log.setMaxBytes(25); // two 12-byte lines fit, the third starts a new file
    const QString rotated = path(u"Vantrel.log.1"_s);
    for (const QString &line :
        {u"line 01 .."_s, u"line 02 .."_s, u"line 03 .."_s, u"line 04 .."_s, u"line 05 .."_s})
        log.write(line);

    EXPECT_EQ(test::FileContents(rotated), QByteArray("line 03 ..\r\nline 04 ..\r\n"));
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("line 05 ..\r\n"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
        (QStringList {u"Vantrel.log"_s, u"Vantrel.log.1"_s}));

    // A line longer than the limit still goes into a file of its own.
    const QString longLine(40, u'x');
    // With its line end it takes 42 bytes, more than the limit on its own. It must be neither
    // dropped nor cut, and the file before it is rotated as usual.
    log.write(longLine);
    EXPECT_EQ(test::FileContents(rotated), QByteArray("line 05 ..\r\n"));
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), longLine.toUtf8() + "\r\n");
}

TEST_F(ProgramLogTest, ALogAlreadyFullAtStartIsRotatedBeforeTheFirstLine)
{
    {
        // The block closes the file, so its 100 bytes are on disk before the log looks at it.
        QFile old(path(u"Vantrel.log"_s));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100, 'o'));
    }
    ProgramLog log(path(u"Vantrel.log"_s));
    log.setMaxBytes(50);
    // The bytes of an earlier run count towards the limit: 100 is already past 50, so the old
    // content moves aside before "new" is written.
    log.write(u"new"_s);
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log.1"_s)), QByteArray(100, 'o'));
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("new\r\n"));
}

TEST_F(ProgramLogTest, FollowsTheNameWhenTheFileWasMovedOrRenamed)
{
    ProgramLog log(path(u"Vantrel.log"_s));
    log.write(u"before"_s);

    // Moved aside by someone else (another copy rotating, the user): the next line starts a new
    // file under the name instead of following the open handle.
    ASSERT_TRUE(QFile::rename(path(u"Vantrel.log"_s), path(u"moved.log"_s)));
    log.write(u"after move"_s);
    EXPECT_EQ(test::FileContents(path(u"moved.log"_s)), QByteArray("before\r\n"));
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("after move\r\n"));

    // A removed file is like a moved one: the next line must create it again, not vanish into a
    // handle whose name is gone.
    ASSERT_TRUE(QFile::remove(path(u"Vantrel.log"_s)));
    log.write(u"after removal"_s);
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("after removal\r\n"));

    // Changing the name redirects later lines only; what was written under the old name stays
    // there.
    log.setFileName(path(u"Other.log"_s));
    log.write(u"elsewhere"_s);
    EXPECT_EQ(test::FileContents(path(u"Other.log"_s)), QByteArray("elsewhere\r\n"));
    EXPECT_EQ(test::FileContents(path(u"Vantrel.log"_s)), QByteArray("after removal\r\n"));

    log.setFileName({});
    log.write(u"nowhere"_s); // no file, no failure
    EXPECT_EQ(test::FileContents(path(u"Other.log"_s)), QByteArray("elsewhere\r\n"));
}

TEST_F(ProgramLogTest, LinesFromManyThreadsSurviveRotationWhole)
{
    ProgramLog log(path(u"Vantrel.log"_s));
    // About 120 kB of lines: exactly one rotation, so every line is in one of the two files.
    log.setMaxBytes(100000);
    constexpr int Threads = 4;
    constexpr int Lines = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        // The log is shared by reference, but t is copied, since the loop changes it while the
        // threads run. Each thread pads its lines with its own letter, which makes mixed lines
        // visible.
        writers.emplace_back([&log, t] {
            for (int i = 0; i < Lines; ++i)
                log.write(u"thread %1 line %2 "_s.arg(t).arg(i) + QString(80, QChar(u'a' + t)));
        });
    }
    // The files are read only after all writers have finished.
    for (std::thread &writer : writers)
        writer.join();

    const QByteArray older = test::FileContents(path(u"Vantrel.log.1"_s));
    // A line takes at most 100 bytes here, so a file rotated at 100000 must be nearly full; a much
    // smaller one would mean that it was rotated too early.
    EXPECT_GT(older.size(), 90000);
    // Older file first, so that each thread's numbers run on across the rotation. Splitting at the
    // line feed leaves the carriage return on the last part and an empty piece after the final
    // line.
    const QList<QByteArray> lines = (older + test::FileContents(path(u"Vantrel.log"_s))).split('\n');
    std::vector<int> next(Threads, 0);
    int total = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        ++total;
        const QList<QByteArray> parts = line.split(' ');
        // "thread", number, "line", number and the padding make five parts; two lines run together
        // would give another count.
        ASSERT_EQ(parts.size(), 5) << line.constData();
        const int t = parts.at(1).toInt();
        ASSERT_TRUE(t >= 0 && t < Threads);
        // next[t] holds the line number expected from thread t. The threads may interleave in any
        // order, but each one's own lines must count up from 0 without a gap.
        EXPECT_EQ(parts.at(3).toInt(), next[t]++) << "lines of one thread stay in order";
        EXPECT_EQ(parts.at(4), QByteArray(80, char('a' + t)) + '\r');
    }
    EXPECT_EQ(total, Threads * Lines);
}

} // namespace
} // namespace vantrel
