/*
 * Writes values through one registry object and reads them back through a second on the same file,
 * so they must have passed through the disk. The default location is checked apart from that and
 * depends on Qt's test mode and the application names being set before the tests run.
 */
#include "platform/programregistry.h"
#include "support/qstringprint.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <ostream>

using namespace Qt::StringLiterals;
using vantrel::ProgramRegistry;

TEST(ProgramRegistry, DefaultFileLiesInTheTestConfigFolder)
{
    const QString path = ProgramRegistry::defaultFileName();
    // Test mode keeps it under ~/.qttest; organisation and title name the folder.
    EXPECT_TRUE(path.contains(u"/.qttest/"_s)) << path.toStdString();
    EXPECT_TRUE(path.endsWith(u"/Gadrel/VantrelTests/registry.ini"_s)) << path.toStdString();
    EXPECT_EQ(ProgramRegistry().fileName(), path);
}

TEST(ProgramRegistry, ValuesPersistAcrossInstances)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Nothing here creates the config folder, so the registry has to do it before its file can
    // exist.
    const QString path = dir.filePath(u"config/registry.ini"_s);
    {
        ProgramRegistry registry(path);
        // No explicit save: every write goes through to the file.
        EXPECT_TRUE(registry.writeString(u"4.1.0.12"_s, ProgramRegistry::FileLocationKey,
                                         u"/opt/vantrel/4.1/vantrel"_s));
        EXPECT_TRUE(registry.writeDateTime(u"4.1.0.12"_s, ProgramRegistry::LastUsedKey,
                                           45123.5));
        EXPECT_TRUE(registry.writeString(ProgramRegistry::ApplicationSection,
                                         ProgramRegistry::MapPathKey, u"/srv/maps"_s));
        EXPECT_TRUE(registry.writeDateTime(u"4.2.0.3"_s, ProgramRegistry::LastUsedKey, 45200.25));
    }
    ASSERT_TRUE(QFile::exists(path));

    ProgramRegistry again(path);
    EXPECT_EQ(again.readSections(),
              (QStringList{u"4.1.0.12"_s, u"Application"_s, u"4.2.0.3"_s}));
    EXPECT_EQ(again.readString(u"4.1.0.12"_s, u"FileLocation"_s, {}),
              u"/opt/vantrel/4.1/vantrel"_s);
    EXPECT_EQ(again.readDateTime(u"4.1.0.12"_s, u"LastUsed"_s, 0), 45123.5);
    // Written under "Application" and read as "application": section names match without regard to
    // case.
    EXPECT_EQ(again.readString(u"application"_s, u"MapPath"_s, {}), u"/srv/maps"_s);

    EXPECT_TRUE(again.eraseSection(u"4.1.0.12"_s));
    // A fresh instance reads the file, so the erasure must already have been written.
    EXPECT_FALSE(ProgramRegistry(path).sectionExists(u"4.1.0.12"_s));
}
