/*
 * These tests check where the program keeps its data and settings, and how it records, replaces
 * and deletes installed versions of itself. The fixture builds a small file tree in a temporary
 * folder and describes it in a ProgramLocation, whose callbacks collect messages, questions,
 * launches and log lines in place of real dialogs and processes. CheckProgramLocation is run on
 * that description, after which DataFolder and SettingsBasePath give the chosen places. The
 * registry file carries state from one call to the next, so tests seed it before a call and read
 * it again afterwards.
 */
#include "platform/datafolder.h"
#include "platform/programregistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// Makes missing parent folders and overwrites a file that is already there. A failed assertion
// here ends only this helper; the calling test goes on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("program");
}

class ProgramLocationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The default place is writable and not the desktop; tests that need another one call
        // setProgramFolder again.
        setProgramFolder(u"opt/vantrel"_s);
    }

    void setProgramFolder(const QString &relative)
    {
        m_programFolder = m_root.filePath(relative);
        m_programFile = m_programFolder + u"/vantrel"_s;
        touch(m_programFile);
    }

    // Takes the paths as they are at the time of the call, so setProgramFolder has to come first.
    // The members not set here, such as dataFolder, askYesNo, launch and log, are filled in on the
    // returned copy by the tests that use them.
    ProgramLocation location()
    {
        ProgramLocation l;
        l.programFile = m_programFile;
        l.perUserFolder = perUserFolder();
        l.desktopFolder = m_root.filePath(u"home/Desktop"_s);
        l.versionText = u"4.2.0.1"_s;
        l.registryFile = registryFile();
        l.showMessage = [this](const QString &text) { m_messages << text; };
        return l;
    }

    QString perUserFolder() const { return m_root.filePath(u"home/.local/share/Gadrel/Vantrel"_s); }
    QString registryFile() const { return m_root.filePath(u"config/registry.ini"_s); }

    QTemporaryDir m_root;
    QString m_programFolder;
    QString m_programFile;
    QStringList m_messages;
};

} // namespace

TEST_F(ProgramLocationTest, WritableProgramFolderKeepsTheDataBesideTheProgram)
{
    EXPECT_TRUE(CheckProgramLocation(location()));
    EXPECT_EQ(DataFolder(), m_programFolder + u'/');
    EXPECT_EQ(SettingsBasePath(), m_programFile);
    // The write test must not leave its file behind.
    EXPECT_FALSE(QFile::exists(m_programFolder + u"/testfile.tmp"_s));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(perUserFolder()));

    const ProgramRegistry registry(registryFile());
    EXPECT_EQ(
        registry.readString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, {}), m_programFile);
    // 45292 is 2024-01-01, 73051 is 2100-01-01 (days since 1899-12-30).
    const double lastUsed = registry.readDateTime(u"4.2.0.1"_s, ProgramRegistry::LastUsedKey, 0);
    // The time comes from the clock, so only a range can be checked. A missing value would read as
    // the default 0 and fail the lower bound.
    EXPECT_GT(lastUsed, 45292.0);
    EXPECT_LT(lastUsed, 73051.0);
}

TEST_F(ProgramLocationTest, NamedDataFolderIsMadeAndHoldsDataAndSettings)
{
    // Even from the desktop, where the data would otherwise move to the user's folder.
    setProgramFolder(u"home/Desktop"_s);
    ProgramLocation named = location();
    // None of these folders exist yet, so the check has to make the whole path.
    named.dataFolder = m_root.filePath(u"build/demo/data"_s);
    EXPECT_TRUE(CheckProgramLocation(named));
    EXPECT_EQ(DataFolder(), named.dataFolder + u'/');
    // The settings take the program's file name but move to the named folder.
    EXPECT_EQ(SettingsBasePath(), named.dataFolder + u"/vantrel"_s);
    EXPECT_TRUE(QFileInfo(named.dataFolder).isDir());
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(perUserFolder()));
}

TEST_F(ProgramLocationTest, UnwritableProgramFolderMovesSilentlyToTheUserFolder)
{
    // A folder in the way of the test file fails the write test for every user, root included.
    ASSERT_TRUE(QDir().mkpath(m_programFolder + u"/testfile.tmp"_s));
    QFile::setPermissions(m_programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    EXPECT_TRUE(CheckProgramLocation(location()));
    // The rights are given back before the checks so that the temporary tree can be deleted at the
    // end.
    QFile::setPermissions(
        m_programFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(DataFolder(), perUserFolder() + u'/');
    EXPECT_EQ(SettingsBasePath(), perUserFolder() + u"/vantrel"_s);
    EXPECT_TRUE(QFileInfo(perUserFolder()).isDir()); // created with its missing parents
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(ProgramLocationTest, ProgramOnTheDesktopKeepsItsDataPerUserAndSaysSo)
{
    setProgramFolder(u"home/Desktop"_s);
    EXPECT_TRUE(CheckProgramLocation(location()));

    const QString user = perUserFolder() + u'/';
    EXPECT_EQ(DataFolder(), user);
    EXPECT_EQ(SettingsBasePath(), user + u"vantrel"_s);
    EXPECT_TRUE(QFileInfo(perUserFolder()).isDir());
    // The test file must be gone from both places, whichever of them was tried.
    EXPECT_FALSE(QFile::exists(user + u"testfile.tmp"_s));
    EXPECT_FALSE(QFile::exists(m_programFolder + u"/testfile.tmp"_s));
    // Asserted rather than expected, because reading element 0 of an empty list below would be
    // invalid.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages.at(0),
        u"Running "_s + m_programFile
            + u" from Desktop is not recommended. Please consider moving "_s + m_programFile
            + u" to a different location.\nSaving data files to "_s + user);
}

// The desktop is told by its full path in desktopFolder; a last folder name of "Desktop" is not
// enough.
TEST_F(ProgramLocationTest, FolderMerelyNamedDesktopIsNotTheDesktop)
{
    setProgramFolder(u"projects/Desktop"_s);
    EXPECT_TRUE(CheckProgramLocation(location()));
    EXPECT_EQ(DataFolder(), m_programFolder + u'/');
    EXPECT_TRUE(m_messages.isEmpty());
}

// A start records the running path under its own version and leaves the other versions' records
// alone. location() sets no askYesNo here, so the older copy stays in place even though it could
// be written.
TEST_F(ProgramLocationTest, VersionRecordPointsAtTheRunningProgram)
{
    const QString older = m_root.filePath(u"old/vantrel"_s);
    touch(older);
    {
        // The inner scope ends this registry object before CheckProgramLocation opens the same
        // file.
        ProgramRegistry registry(registryFile());
        registry.writeString(u"Application"_s, ProgramRegistry::MapPathKey, u"/maps/"_s);
        registry.writeString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey, older);
    }
    // First start of 4.2.0.1 beside an installed 4.1.0.12: noted, nothing moved or asked.
    EXPECT_TRUE(CheckProgramLocation(location()));
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_TRUE(QFile::exists(older));
    {
        const ProgramRegistry registry(registryFile());
        EXPECT_EQ(registry.readString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey, {}), older);
        EXPECT_EQ(
            registry.readString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, {}), m_programFile);
    }

    // A record naming another path is overwritten with the running one.
    {
        ProgramRegistry registry(registryFile());
        registry.writeString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, u"/elsewhere/x"_s);
    }
    // This is a later start of a version that already has a record, so the wrong path is corrected
    // without a question or a message.
    EXPECT_TRUE(CheckProgramLocation(location()));
    const ProgramRegistry registry(registryFile());
    EXPECT_EQ(
        registry.readString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, {}), m_programFile);
}

// On the first start of a version, an older one recorded at a place this user can write is
// offered for replacement: Yes keeps the old file under its versioned name, copies this program
// over it and starts it there; No leaves everything and registers this place.
TEST_F(ProgramLocationTest, FirstStartOffersToReplaceAnOlderVersion)
{
    const QString older = m_root.filePath(u"old/vantrel"_s);
    // The backup name is the old path with "_V" and the old version's number added, in the same
    // folder.
    const QString backup = m_root.filePath(u"old/vantrel_V4.1.0.12"_s);
    const QString question = u"First time running this version (4.2.0.1).\nWould you like to "
                             "replace version 4.1.0.12 found at: "_s
        + older + u"?\nYes to update, No to register software in current location."_s;
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // One answer to the question together with everything it should lead to. An empty message
    // means that none may be shown.
    struct Case
    {
        const char *name;
        bool answer;
        // A file already at the backup path makes the renaming fail, so the update has to stop
        // before it copies anything.
        bool backupInTheWay;
        bool goesOn; // CheckProgramLocation's answer
        QByteArray olderHolds;
        QString message;
    };
    // Only "No" lets this program run on. After "Yes" it must end either way: the updated copy
    // takes over, or the user is told to try again.
    const Case cases[] = {
        {"No", false, false, true, "old program", {}},
        {"Yes", true, false, false, "new program",
            u"Update complete. The program will close and the updated version will launch."_s},
        {"Yes, backup in the way", true, true, false, "old program",
            u"Error backing up old version "_s + older
                + u"\nMake sure you are not running the old copy of the software. Please try "
                  "again."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(registryFile());
        QDir(m_root.filePath(u"old"_s)).removeRecursively();
        touch(older);
        {
            QFile file(older);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("old program");
        }
        {
            // The two programs differ in content so that a copy over the old file can be told from
            // a file left alone.
            QFile file(m_programFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("new program");
        }
        if (c.backupInTheWay)
            touch(backup);
        {
            ProgramRegistry registry(registryFile());
            registry.writeString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey, older);
        }
        m_messages.clear();
        QStringList asked;
        QStringList launched;
        ProgramLocation l = location();
        // Stands in for the dialog: it notes the question and gives the answer of the case.
        l.askYesNo = [&](const QString &text) {
            asked << text;
            return c.answer;
        };
        // Notes the path and reports success, so no process is started.
        l.launch = [&](const QString &program) {
            launched << program;
            return true;
        };

        EXPECT_EQ(CheckProgramLocation(l), c.goesOn);
        // The question comes exactly once in each case, also when the update then fails.
        EXPECT_EQ(asked, QStringList {question});
        EXPECT_EQ(contents(older), c.olderHolds);
        // The order of the checks matters little, but the message list was cleared for this case,
        // so it holds only what this call said.
        EXPECT_EQ(m_messages, c.message.isEmpty() ? QStringList() : QStringList {c.message});
        const ProgramRegistry registry(registryFile());
        const QString olderAt
            = registry.readString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey, {});
        const QString thisAt
            = registry.readString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, {});
        // "No" registers the running copy beside the old one, and both records keep their own
        // paths.
        if (c.goesOn) {
            EXPECT_EQ(olderAt, older);
            EXPECT_EQ(thisAt, m_programFile);
            EXPECT_TRUE(launched.isEmpty());
        } else if (!c.backupInTheWay) {
            EXPECT_EQ(contents(backup), "old program");
            EXPECT_EQ(olderAt, backup);
            EXPECT_EQ(thisAt, older);
            EXPECT_EQ(launched, QStringList {older});
        } else {
            // A failed backup leaves the records as the case began, with no entry for this version
            // and nothing launched.
            EXPECT_EQ(olderAt, older);
            EXPECT_TRUE(thisAt.isEmpty());
            EXPECT_TRUE(launched.isEmpty());
        }
    }
}

// Cleaning drops the sections of other versions and rebuilds this version's own. The seeded
// records cover an old copy that exists, one whose file is already gone, and an own section with a
// wrong path and an extra key.
TEST_F(ProgramLocationTest, CleanRegistryKeepsApplicationAndThisVersion)
{
    const QString older = m_root.filePath(u"old/vantrel"_s);
    touch(older);
    {
        ProgramRegistry registry(registryFile());
        registry.writeString(u"4.0.0.3"_s, ProgramRegistry::FileLocationKey, older);
        registry.writeString(u"Application"_s, ProgramRegistry::MapPathKey, u"/maps/"_s);
        registry.writeString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey, u"/gone"_s);
        registry.writeString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, u"/elsewhere"_s);
        registry.writeString(u"4.2.0.1"_s, u"Extra"_s, u"dropped"_s);
    }
    // With true the old program files are deleted along with their records; with false only the
    // records go.
    EXPECT_TRUE(CleanRegistryVersions(true, location()));

    const ProgramRegistry registry(registryFile());
    EXPECT_EQ(registry.readSections(), (QStringList {u"Application"_s, u"4.2.0.1"_s}));
    EXPECT_EQ(registry.readString(u"Application"_s, ProgramRegistry::MapPathKey, {}), u"/maps/"_s);
    // Exactly two keys remain: "Extra" is gone, and the last-used time, which was not seeded, has
    // been added.
    EXPECT_EQ(registry.readSection(u"4.2.0.1"_s),
        (QStringList {ProgramRegistry::FileLocationKey, ProgramRegistry::LastUsedKey}));
    EXPECT_EQ(
        registry.readString(u"4.2.0.1"_s, ProgramRegistry::FileLocationKey, {}), m_programFile);
    EXPECT_FALSE(QFile::exists(older)); // a copy in a place this user can write goes
    EXPECT_TRUE(QFile::exists(m_programFile));
}

// Old copies are found in two ways: by a path in the registry, as with recorded, or by a versioned
// name beside the program, as with backup, which has no record.
TEST_F(ProgramLocationTest, DeletingOldVersionsTakesTheWritableCopiesAndSaysSoInTheLog)
{
    const QString backup = m_programFolder + u"/vantrel_V4.1.0.12"_s;
    // This name begins with the full name of the backup. Matching by prefix alone would delete it,
    // so the version has to end the name.
    const QString lookAlike = m_programFolder + u"/vantrel_V4.1.0.12.ini"_s;
    const QString recorded = m_root.filePath(u"old/vantrel_V4.0.0.3"_s);
    for (const QString &file : {backup, lookAlike, recorded})
        touch(file);
    {
        ProgramRegistry registry(registryFile());
        registry.writeString(u"4.0.0.3"_s, ProgramRegistry::FileLocationKey, recorded);
    }

    QStringList logged;
    ProgramLocation l = location();
    l.log = [&logged](const QString &line) { logged << line; };
    EXPECT_TRUE(CleanRegistryVersions(false, l));
    EXPECT_TRUE(QFile::exists(backup)); // "No": records only
    EXPECT_TRUE(QFile::exists(recorded));
    EXPECT_TRUE(logged.isEmpty());

    {
        // The first call removed the records, so the old copy has to be entered again to be found.
        // The second record names the running program under an older version, to show that it is
        // spared even when a record points at it.
        ProgramRegistry registry(registryFile());
        registry.writeString(u"4.0.0.3"_s, ProgramRegistry::FileLocationKey, recorded);
        registry.writeString(u"4.1.0.0"_s, ProgramRegistry::FileLocationKey, m_programFile);
    }
    EXPECT_TRUE(CleanRegistryVersions(true, l));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(lookAlike));
    EXPECT_FALSE(QFile::exists(recorded)); // a writable place: the one CheckProgramLocation replaces
    EXPECT_TRUE(QFile::exists(m_programFile)); // never the running program
    // The recorded copy is logged first, then the one found beside the program. The files that
    // were spared get no line.
    EXPECT_EQ(logged,
        (QStringList {u"*** Deleted the old program version "_s + recorded,
            u"*** Deleted the old program version "_s + QFileInfo(backup).absoluteFilePath()}));
}

// What only the package manager may remove stays, and the program's log says why.
TEST_F(ProgramLocationTest, OldVersionsInAPlaceThisUserCannotWriteStayWithALogLine)
{
    // Root ignores the permission bits, so the folder below would still be writable and the test
    // would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every folder";
    const QString installed = m_root.filePath(u"usr/bin/vantrel"_s);
    touch(installed);
    const QString folder = QFileInfo(installed).absolutePath();
    // Removing or renaming a file needs write access to its folder, so the right is taken from the
    // folder and not from the file. It has to happen after touch, which writes there.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        ProgramRegistry registry(registryFile());
        registry.writeString(u"4.0.0.3"_s, ProgramRegistry::FileLocationKey, installed);
    }
    QStringList logged;
    ProgramLocation l = location();
    l.log = [&logged](const QString &line) { logged << line; };
    EXPECT_TRUE(CheckProgramLocation(l));
    EXPECT_TRUE(CleanRegistryVersions(true, l));
    // Write access is restored before the checks, so the temporary folder can be removed even when
    // one of them fails.
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFile::exists(installed));
    // The first line comes from the start and the second from the cleaning; they differ only in
    // the last word. Both calls still succeed, since an old copy that has to stay is not an error.
    EXPECT_EQ(logged,
        (QStringList {u"*** Version 4.0.0.3 is also installed at "_s + installed
                + u", which only the package manager replaces"_s,
            u"*** Version 4.0.0.3 is also installed at "_s + installed
                + u", which only the package manager removes"_s}));
}
