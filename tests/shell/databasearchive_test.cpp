#include "session/databasearchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    writeFile(path + u"-wal"_s, "wal");
    DatabaseArchiveResult result = ArchiveSessionDatabase(path, Noon);
    ASSERT_TRUE(result.archived);
    EXPECT_EQ(result.archivePath, dir.filePath(u"vantrel_2024-05-26_120005.db"_s));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(path + u"-wal"_s));
    EXPECT_EQ(readFile(result.archivePath), "first");
    EXPECT_EQ(readFile(result.archivePath + u"-wal"_s), "wal");

    // A second run in the same second keeps both.
    writeFile(path, "second");
    result = ArchiveSessionDatabase(path, Noon);
    ASSERT_TRUE(result.archived);
    EXPECT_EQ(result.archivePath, dir.filePath(u"vantrel_2024-05-26_120005_2.db"_s));
    EXPECT_EQ(readFile(dir.filePath(u"vantrel_2024-05-26_120005.db"_s)), "first");
    EXPECT_EQ(readFile(result.archivePath), "second");
}

TEST(ArchiveSessionDatabase, KeepsOnlyTheNewestArchivesOfItsOwnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vantrel.db"_s);
    // Other databases of the folder (a loaded session, another program) are never touched.
    writeFile(dir.filePath(u"Indy 500_R1.db"_s), "session");
    writeFile(dir.filePath(u"vantrel_Weather.db"_s), "weather");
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

} // namespace
} // namespace vantrel
