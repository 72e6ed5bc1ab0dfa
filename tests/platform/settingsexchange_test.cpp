#include "platform/archive.h"
#include "platform/settingsexchange.h"

#include "support/zipentries.h"
#include "zipwriter.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::zipEntryNames;
using vantrel::test::ZipWriter;

namespace {

// The data folder is a sub-folder of the temporary one, so an entry that climbs one level up still
// lands inside m_dir, where a test can look for it and where it is removed afterwards.
class SettingsExchangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with paths
        // built from an invalid folder.
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash is needed: the tests form paths by plain concatenation, as in m_data
        // + name.
        m_data = m_dir.filePath(u"data/"_s);
        m_archive = m_dir.filePath(u"vantrel_Settings.zip"_s);
        m_database = m_data + u"Databases/vantrel.db"_s;
        test::WriteFile(m_database, "open session database");
    }

    QStringList dataFiles() const
    {
        // Sub-folders are left out, so Databases does not show up in the comparisons; hidden files
        // are included so that a stray dot file would be noticed.
        return QDir(m_data).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_archive;
    QString m_database;
};

TEST_F(SettingsExchangeTest, ExportThenImportRestoresTheSettings)
{
    // Deliberately not in export order: vantrel.ini comes before RaceOval.ini here, so the
    // expected list below holds only if the export sorts.
    const QStringList settings {u"vantrel.ini"_s, u"RaceOval.ini"_s, u"chart.tee"_s, u"trace.dbg"_s,
        u"bridge.config"_s, u"results.fields"_s};
    for (const QString &name : settings)
        test::WriteFile(m_data + name, name.toUtf8() + " as saved");
    // Not settings, or not to travel: credentials, other kinds, sub-folders.
    test::WriteFile(m_data + u"vantrel_logging.config"_s, "[FTP]\nPassword=secret\n");
    test::WriteFile(m_data + u"logging.config"_s, "[FTP]\nPassword=secret\n");
    test::WriteFile(m_data + u"Drivers.txt"_s, "drivers");
    test::WriteFile(m_data + u"Templates/nested.ini"_s, "nested");

    const QStringList exported = ExportSettings(m_data, m_archive);

    // Kinds in their order, names sorted within a kind.
    EXPECT_EQ(exported,
        (QStringList {u"RaceOval.ini"_s, u"vantrel.ini"_s, u"chart.tee"_s, u"trace.dbg"_s,
            u"bridge.config"_s, u"results.fields"_s}));
    // The returned list has to match the archive itself, in content and in order, not just what
    // the export says it packed.
    EXPECT_EQ(zipEntryNames(m_archive), exported);

    // After this, an import that wrote nothing would fail the content checks. Removing chart.tee
    // as well makes the import create a file and not just overwrite existing ones.
    for (const QString &name : settings)
        test::WriteFile(m_data + name, "changed since");
    QFile::remove(m_data + u"chart.tee"_s);
    // Taken before the import, because a rewrite of the database with identical bytes would show
    // in its time but not in its contents.
    const QDateTime databaseTime = QFileInfo(m_database).lastModified();

    const SettingsImport imported = ImportSettings(m_archive, m_data, {m_database});

    EXPECT_EQ(imported.extracted, exported);
    EXPECT_TRUE(imported.skipped.isEmpty());
    for (const QString &name : settings)
        EXPECT_EQ(test::FileContents(m_data + name), name.toUtf8() + " as saved") << name.toStdString();
    // The credentials were not in the archive, so the local file must come through the import
    // unchanged.
    EXPECT_EQ(test::FileContents(m_data + u"vantrel_logging.config"_s), "[FTP]\nPassword=secret\n");
    EXPECT_EQ(test::FileContents(m_database), "open session database");
    EXPECT_EQ(QFileInfo(m_database).lastModified(), databaseTime);
}

// One archive entry that must make the import fail. The mode holds Unix file mode bits in octal:
// 0100644 is a regular file, 0120777 a symbolic link.
struct HostileEntry
{
    const char *label;
    QByteArray name;
    uint32_t mode;
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from the fixture.
class SettingsImportRefuses : public SettingsExchangeTest,
                              public testing::WithParamInterface<HostileEntry>
{
};

// One bad entry refuses the whole archive: not even its harmless entries are written.
TEST_P(SettingsImportRefuses, TheWholeArchive)
{
    ZipWriter zip;
    // The harmless entry goes in first, so an import that wrote entries while still checking later
    // ones would already have replaced "mine" with "imported".
    zip.add("vantrel.ini", "imported");
    zip.add(GetParam().name, "hostile", GetParam().mode);
    zip.save(m_archive);
    test::WriteFile(m_data + u"vantrel.ini"_s, "mine");

    EXPECT_THROW(ImportSettings(m_archive, m_data), ArchiveError);

    EXPECT_EQ(test::FileContents(m_data + u"vantrel.ini"_s), "mine");
    EXPECT_EQ(dataFiles(), QStringList {u"vantrel.ini"_s});
    // This is where "../evil.ini", with either kind of slash, would land when resolved against the
    // data folder.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"evil.ini"_s)));
}

// The label becomes the last part of the test name, so it must be unique and made of characters
// that are valid in such a name.
INSTANTIATE_TEST_SUITE_P(Import, SettingsImportRefuses,
    testing::Values(HostileEntry {"ClimbsOut", "../evil.ini", 0100644},
        HostileEntry {"ClimbsOutWithBackslash", "..\\evil.ini", 0100644},
        HostileEntry {"Absolute", "/tmp/evil.ini", 0100644},
        HostileEntry {"DriveLetter", "C:/evil.ini", 0100644},
        HostileEntry {"Link", "link.ini", 0120777}),
    [](const testing::TestParamInfo<HostileEntry> &info) { return info.param.label; });

// Unwanted but harmless entries do not fail the import: they are listed as skipped, in archive
// order, and the rest is written. An entry has to pass on kind, on place and on not being a
// credential file.
TEST_F(SettingsExchangeTest, ImportWritesOnlySettingsKindsAtTheTop)
{
    ZipWriter zip;
    zip.add("vantrel.ini", "imported");
    // The kind is matched without regard to case, and the file keeps the spelling of the entry.
    zip.add("Layout.FIELDS", "fields");
    zip.add("Databases/vantrel.db", "replaced database");
    zip.add("vantrel.db", "database");
    zip.add("run.sh", "#!/bin/sh");
    zip.add("sub/other.ini", "nested");
    zip.add("logging.config", "[FTP]\nHostName=elsewhere\n");
    zip.save(m_archive);

    const SettingsImport result = ImportSettings(m_archive, m_data, {m_database});

    EXPECT_EQ(result.extracted, (QStringList {u"vantrel.ini"_s, u"Layout.FIELDS"_s}));
    EXPECT_EQ(result.skipped,
        (QStringList {u"Databases/vantrel.db"_s, u"vantrel.db"_s, u"run.sh"_s, u"sub/other.ini"_s,
            u"logging.config"_s}));
    EXPECT_EQ(dataFiles(), (QStringList {u"Layout.FIELDS"_s, u"vantrel.ini"_s}));
    EXPECT_EQ(test::FileContents(m_database), "open session database");
}

// A small archive that unpacks to far more than settings ever take, or holds too many entries:
// refused whole, the data folder as it was. The test's bounds stand for the program's.
TEST_F(SettingsExchangeTest, ImportBeyondTheLimitsWritesNothing)
{
    test::WriteFile(m_data + u"vantrel.ini"_s, "mine");
    // Each archive below breaks one bound alone: the first has 2 entries but unpacks to over 1000
    // bytes, the second unpacks to 4 bytes but has 4 entries.
    const UnzipLimits limits {1000, 3};

    ZipWriter large;
    large.add("vantrel.ini", "imported");
    large.add("bomb.ini", QByteArray(2000, '\0'));
    large.save(m_archive);
    EXPECT_THROW(ImportSettings(m_archive, m_data, {}, limits), ArchiveError);
    EXPECT_EQ(dataFiles(), QStringList {u"vantrel.ini"_s});
    EXPECT_EQ(test::FileContents(m_data + u"vantrel.ini"_s), "mine");

    ZipWriter many;
    for (const char *name : {"a.ini", "b.ini", "c.ini", "d.ini"})
        many.add(name, "x");
    many.save(m_archive);
    EXPECT_THROW(ImportSettings(m_archive, m_data, {}, limits), ArchiveError);
    EXPECT_EQ(dataFiles(), QStringList {u"vantrel.ini"_s});
}

// The folder and its slashes stay as given. A name without an extension simply gets the ending,
// while ".exe" is dropped before it is added.
TEST(SettingsArchiveName, ReplacesTheExtension)
{
    EXPECT_EQ(DefaultSettingsArchiveName(u"/data/vantrel"_s), u"/data/vantrel_Settings.zip"_s);
    EXPECT_EQ(
        DefaultSettingsArchiveName(u"C:/Apps/Vantrel.exe"_s), u"C:/Apps/Vantrel_Settings.zip"_s);
}

// The folder and the letter case do not matter, but the rest does: a prefix has to end in an
// underscore, so "xlogging.config" is an ordinary file, and so is a name with a further extension.
TEST(CredentialFiles, AreRecognisedByName)
{
    for (const QString &name :
        {u"logging.config"_s, u"/x/vantrel_logging.config"_s, u"Vantrel_LOGGING.Config"_s})
        EXPECT_TRUE(IsCredentialFile(name)) << name.toStdString();
    for (const QString &name : {u"bridge.config"_s, u"logging.config.bak"_s, u"xlogging.config"_s})
        EXPECT_FALSE(IsCredentialFile(name)) << name.toStdString();
}

} // namespace
