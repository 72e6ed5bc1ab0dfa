/*
 * Writes small logs and zip archives to a temporary directory and reads them back through
 * ReplayFile. The tests cover how lines are split, which archive entry is chosen, how failures are
 * reported, and how position and size are counted. The fixture's helpers build the input, and
 * lines() drains an open file.
 */
#include "feed/replayfile.h"

#include "platform/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

class ReplayFileTest : public testing::Test
{
protected:
    // The file is closed when the function returns, so its bytes are on disk before a test opens
    // the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Entries are written in the order given, which matters to the tests of which one is chosen.
    QByteArray zip(const std::vector<std::pair<QByteArray, QByteArray>> &entries)
    {
        test::ZipWriter writer;
        for (const auto &[name, data] : entries)
            writer.add(name, data);
        return writer.bytes();
    }

    // Reads from the current position until readLine reports the end, so the file is used up
    // afterwards.
    static QList<QByteArray> lines(ReplayFile &file)
    {
        QList<QByteArray> result;
        QByteArray line;
        while (file.readLine(line))
            result << line;
        return result;
    }

    // Each test gets its own directory, removed with the fixture, so a listing shows just what
    // that test wrote.
    QTemporaryDir m_dir;
};

// The literal is split after \xa6 because a hex escape takes in every hex digit that follows, and
// "1" would become part of it. The last line has no line end on purpose.
const QByteArray Log = "$H\xa6"
                       "1\r\n$F\xa6"
                       "G\r\nlast";

TEST_F(ReplayFileTest, ReadsLinesWithoutTheirEnds)
{
    ReplayFile file;
    QString error;
    ASSERT_TRUE(file.open(write(u"a.log"_s, Log), &error)) << error.toStdString();
    // The unfinished last line is returned like the others, and no empty line follows it.
    EXPECT_EQ(lines(file),
        QList<QByteArray>({"$H\xa6"
                           "1",
            "$F\xa6"
            "G",
            "last"}));
    EXPECT_TRUE(file.atEnd());
    file.close();
    EXPECT_FALSE(file.isOpen());
}

TEST_F(ReplayFileTest, ReadsTheLogOfAZipWithoutUnpackingIt)
{
    const QString path = write(u"session.zip"_s,
        zip({{"notes.txt", "text entry\r\n"}, {"dir/session.log", Log}, {"other.log", "x"}}));
    ReplayFile file;
    QString error;
    ASSERT_TRUE(file.open(path, &error)) << error.toStdString();
    EXPECT_EQ(file.entryName(), u"dir/session.log"_s); // the first ".log" before any ".txt"
    EXPECT_EQ(lines(file).size(), 3);
    // The archive is still alone in its directory, so nothing was unpacked beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList {u"session.zip"_s});
}

TEST_F(ReplayFileTest, TakesATextEntryWhenThereIsNoLog)
{
    // The ".csv" entry comes first and is passed over: the extension decides before the order
    // does.
    const QString path = write(u"t.zip"_s, zip({{"a.csv", "x"}, {"b.txt", "one\r\n"}}));
    ReplayFile file;
    QString error;
    ASSERT_TRUE(file.open(path, &error));
    EXPECT_EQ(lines(file), QList<QByteArray> {"one"});
}

TEST_F(ReplayFileTest, RefusesAnArchiveWithoutALog)
{
    const QString path = write(u"t.zip"_s, zip({{"a.csv", "x"}}));
    ReplayFile file;
    QString error;
    EXPECT_FALSE(file.open(path, &error));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ReplayFileTest, OnlyLowerCaseZipMarksAnArchive)
{
    // The same archive bytes under ".ZIP" are read as a text file: its first line is the
    // zip's local header.
    const QByteArray bytes = zip({{"session.log", Log}});
    const QString path = write(u"SESSION.ZIP"_s, bytes);
    ReplayFile file;
    QString error;
    ASSERT_TRUE(file.open(path, &error));
    // An empty entry name tells a plain file from an archive.
    EXPECT_TRUE(file.entryName().isEmpty());
    QByteArray first;
    ASSERT_TRUE(file.readLine(first));
    EXPECT_TRUE(first.startsWith("PK\x03\x04"));
}

TEST_F(ReplayFileTest, MissingFileSaysSo)
{
    ReplayFile file;
    QString error;
    EXPECT_FALSE(file.open(QDir(m_dir.path()).filePath(u"none.log"_s), &error));
    EXPECT_TRUE(error.startsWith(u"Unable to open file:"_s));
}

TEST_F(ReplayFileTest, PositionAndSizeInBlocks)
{
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += QByteArray(62, 'x') + "\r\n"; // 64 bytes a line, 640 in all
    ReplayFile file;
    QString error;
    ASSERT_TRUE(file.open(write(u"b.log"_s, bytes), &error));
    // 640 bytes count as 5, so a block is 128 bytes.
    EXPECT_EQ(file.size(), 5);
    EXPECT_EQ(file.position(), 0);
    QByteArray line;
    for (int i = 0; i < 5; ++i)
        file.readLine(line);
    // Five lines of 64 bytes make 2.5 blocks, and only whole ones count.
    EXPECT_EQ(file.position(), 2); // 320 bytes read
}

} // namespace
} // namespace vantrel
