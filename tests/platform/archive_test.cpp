/*
 * These tests unpack zip archives over a program folder and write new ones, checking both what
 * ends up on disk and what is left alone. The fixture gives each test a fresh temporary folder; a
 * test puts old files into the target, builds an archive at m_archive with ZipWriter and hands
 * both to UnzipWithBackup. Rejected archives must throw ArchiveError and leave the target as it
 * was. The last test goes the other way, from WriteZipArchive back through the reading functions.
 */
#include "platform/archive.h"

#include "support/zipentries.h"
#include "zipwriter.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using vantrel::ArchiveError;
using vantrel::ExtractZipEntry;
using vantrel::ReadZipEntries;
using vantrel::UnzipWithBackup;
using vantrel::WriteZipArchive;
using vantrel::ZipSource;
using vantrel::test::zipEntryNames;
using vantrel::test::ZipWriter;

namespace {

// The archive and the target lie side by side in m_dir, so an entry that climbs one level out of
// the target lands where a test can look for it.
class UnzipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash stays in m_target, so tests append relative names to it directly.
        m_target = m_dir.filePath(u"program/"_s);
        m_archive = m_dir.filePath(u"Bridge.zip"_s);
        QDir().mkpath(m_target);
    }

    // Lists the top level only, folders included. Hidden and system entries count too, so stray
    // leftovers show up. The sort goes by character code: "Bridge.exe" comes before
    // "Bridge_2024..." because '.' is below '_', and capitals come before small letters.
    QStringList targetFiles() const
    {
        QStringList files;
        QDir dir(m_target);
        const QFileInfoList list = dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
        for (const QFileInfo &info : list)
            files << info.fileName();
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    QString m_target;
    QString m_archive;
    // A fixed time makes the backup suffix predictable: 2024-01-31 15:45:02 becomes
    // _20240131_154502.
    const QDateTime m_now {QDate(2024, 1, 31), QTime(15, 45, 2)};
};

} // namespace

TEST_F(UnzipTest, ReplacedFilesAreKeptUnderTimeStampedNames)
{
    vantrel::test::WriteFile(m_target + u"Bridge.exe"_s, "old program");
    vantrel::test::WriteFile(m_target + u"README"_s, "old readme");
    vantrel::test::WriteFile(m_target + u"sub/notes.txt"_s, "old notes");
    vantrel::test::WriteFile(m_target + u"mine.txt"_s, "not in the archive");
    ZipWriter zip;
    zip.add("Bridge.exe", "new program");
    zip.add("README", "new readme");
    // "sub/" is stored as a folder entry of its own, while "docs/" is not, so docs/guide.txt needs
    // its folder made during extraction.
    zip.add("sub/", {}, 040755);
    zip.add("sub/notes.txt", "new notes");
    zip.add("docs/guide.txt", "guide");
    zip.save(m_archive);

    EXPECT_TRUE(UnzipWithBackup(m_archive, m_target, m_now));

    // "sub" appears without a stamped twin: an existing folder is reused, and only the files in it
    // are renamed. The stamp goes before the extension, or at the end when there is none, as with
    // README.
    EXPECT_EQ(targetFiles(),
        (QStringList {u"Bridge.exe"_s, u"Bridge_20240131_154502.exe"_s, u"README"_s,
            u"README_20240131_154502"_s, u"docs"_s, u"mine.txt"_s, u"sub"_s}));
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"Bridge.exe"_s), "new program");
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"Bridge_20240131_154502.exe"_s), "old program");
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"README_20240131_154502"_s), "old readme");
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"mine.txt"_s), "not in the archive");
    // The file an entry replaces is the one kept, also inside a stored folder.
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"sub/notes.txt"_s), "new notes");
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"sub/notes_20240131_154502.txt"_s), "old notes");
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"docs/guide.txt"_s), "guide");
}

TEST_F(UnzipTest, ProgramsStayExecutable)
{
    ZipWriter zip;
    zip.add("bridge", "#!/bin/sh\n", 0100755);
    zip.add("data.txt", "x", 0100644);
    zip.save(m_archive);
    EXPECT_TRUE(UnzipWithBackup(m_archive, m_target, m_now));
    EXPECT_TRUE(QFileInfo(m_target + u"bridge"_s).permissions() & QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo(m_target + u"data.txt"_s).permissions() & QFileDevice::ExeOwner);
}

// The mode holds the Unix file type and permissions in octal: 0100644 is a regular file, 0120777 a
// symbolic link.
struct HostileEntry
{
    const char *label;
    QByteArray name;
    uint32_t mode;
};

class UnzipRejects : public UnzipTest, public testing::WithParamInterface<HostileEntry>
{
};

// The harmless ok.txt comes first in the archive. Code that checked entries one by one while
// extracting would have replaced it before reaching the bad one, so its old content shows that all
// names are checked beforehand.
TEST_P(UnzipRejects, WholeArchiveBeforeAnythingIsMovedOrWritten)
{
    vantrel::test::WriteFile(m_target + u"ok.txt"_s, "old");
    ZipWriter zip;
    zip.add("ok.txt", "new");
    // For the symbolic link the content is the path it points to; for the other cases it is plain
    // file text.
    zip.add(GetParam().name, "/etc/passwd", GetParam().mode);
    zip.save(m_archive);

    EXPECT_THROW(UnzipWithBackup(m_archive, m_target, m_now), ArchiveError);
    EXPECT_EQ(targetFiles(), QStringList {u"ok.txt"_s});
    EXPECT_EQ(vantrel::test::FileContents(m_target + u"ok.txt"_s), "old");
    // From program/, both "../x" and "a/../../x" resolve to x in m_dir.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"x"_s)));
}

// The label becomes the end of the test name, where the entry names themselves could not stand
// because of their slashes and dots.
INSTANTIATE_TEST_SUITE_P(Archive, UnzipRejects,
    testing::Values(HostileEntry {"ParentFolder", "../x", 0100644},
        HostileEntry {"ParentInside", "a/../../x", 0100644},
        HostileEntry {"BackslashParent", "..\\x", 0100644},
        HostileEntry {"Absolute", "/tmp/x", 0100644}, HostileEntry {"DriveLetter", "C:/x", 0100644},
        HostileEntry {"SymbolicLink", "link", 0120777}),
    [](const testing::TestParamInfo<HostileEntry> &info) { return std::string(info.param.label); });

// The entry name is harmless here; the link already on disk is what would lead the write outside.
TEST_F(UnzipTest, FolderLinkedOutOfTheTargetIsNotFollowed)
{
    const QString outside = m_dir.filePath(u"outside"_s);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, m_target + u"sub"_s));
    ZipWriter zip;
    zip.add("sub/x.txt", "escaped");
    zip.save(m_archive);

    EXPECT_THROW(UnzipWithBackup(m_archive, m_target, m_now), ArchiveError);
    EXPECT_FALSE(QFile::exists(outside + u"/x.txt"_s));
}

TEST_F(UnzipTest, MissingOrDamagedArchiveThrows)
{
    EXPECT_THROW(UnzipWithBackup(m_dir.filePath(u"missing.zip"_s), m_target), ArchiveError);
    // The right signature at the start is not enough to pass as an archive.
    vantrel::test::WriteFile(m_archive, "PK\x03\x04 but nothing more");
    EXPECT_THROW(UnzipWithBackup(m_archive, m_target), ArchiveError);
    EXPECT_TRUE(targetFiles().isEmpty());
}

TEST_F(UnzipTest, WrittenArchiveReplacesTheEarlierOneOnlyOnceComplete)
{
    const QString first = m_dir.filePath(u"first.txt"_s);
    const QString second = m_dir.filePath(u"second.txt"_s);
    vantrel::test::WriteFile(first, "first");
    vantrel::test::WriteFile(second, "second");
    const auto folderEntries = [this] {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };

    WriteZipArchive(m_archive, {{first, u"first.txt"_s}, {second, u"sub/second.txt"_s}});
    EXPECT_EQ(zipEntryNames(m_archive), (QStringList {u"first.txt"_s, u"sub/second.txt"_s}));

    // A source that cannot be read fails the whole write; the earlier archive stays usable and no
    // half-written file is left beside it.
    const std::vector<ZipSource> broken {
        {second, u"second.txt"_s}, {m_dir.filePath(u"missing.txt"_s), u"missing.txt"_s}};
    // The readable source comes first in the list, so the failure is not simply that of the first
    // file.
    EXPECT_THROW(WriteZipArchive(m_archive, broken), ArchiveError);
    EXPECT_EQ(zipEntryNames(m_archive), (QStringList {u"first.txt"_s, u"sub/second.txt"_s}));
    EXPECT_EQ(folderEntries(),
        (QStringList {u"Bridge.zip"_s, u"first.txt"_s, u"program"_s, u"second.txt"_s}));
    // The folder "out" does not exist yet, so extraction has to make it. This comes after the
    // folder listing, which would otherwise show it.
    const QString extracted = m_dir.filePath(u"out/second.txt"_s);
    ExtractZipEntry(m_archive, u"sub/second.txt"_s, extracted);
    EXPECT_EQ(vantrel::test::FileContents(extracted), "second");

    // Without entries it is still an archive, one that lists nothing.
    WriteZipArchive(m_archive, {});
    EXPECT_TRUE(ReadZipEntries(m_archive).empty());
}
