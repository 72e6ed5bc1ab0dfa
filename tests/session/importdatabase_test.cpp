/*
 * Checks two steps of an import: turning a session's texts into a database file name, and moving
 * the open database to that name. The name cases only compare strings. The move cases work on a
 * real SQLite file in a temporary folder, which the fixture opens and gives one row before each
 * test. They first put files in the way of the target name, then look at both the disk and the
 * database object, because the two must agree after a move that succeeds and after one that fails.
 */
#include "session/importdatabase.h"

#include "model/sessioninfo.h"
#include "store/sessiondatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TSessionInfo importSession(const QString &event, const QString &run, const QString &code)
{
    TSessionInfo info;
    info.EventName = event;
    info.RunName = run;
    info.SessionCode = code;
    return info;
}

struct NameCase
{
    const char *event, *run, *code;
    bool backup;
    // The bare file name; the test puts the folder in front and compares the whole path, so a
    // slash left in a text would fail.
    const char *file;
};

class ImportDatabaseNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(ImportDatabaseNames, AreCleanedAndStayInTheFolder)
{
    const NameCase &c = GetParam();
    EXPECT_EQ(ImportDatabaseFileName(u"/data/db"_s,
                  importSession(QString::fromUtf8(c.event), QString::fromUtf8(c.run),
                      QString::fromUtf8(c.code)),
                  c.backup),
        u"/data/db/"_s + QString::fromUtf8(c.file));
}

// Separators stay even between empty texts, hence "__.db". In the last case ".." becomes "__" and
// the separator follows, which gives three underscores before the x.
INSTANTIATE_TEST_SUITE_P(Sessions, ImportDatabaseNames,
    testing::Values(NameCase {"Race", "Final", "R", false, "Race_Final_R.db"},
        NameCase {"Race", "Final", "R", true, "Race_Final_R_bak.db"},
        NameCase {"Race 1/2", "Final", "R", false, "Race 1_2_Final_R.db"},
        NameCase {"", "", "", false, "__.db"},
        NameCase {"..", "x", "R", false, "___x_R.db"}));

// The session in the default database of a folder, with one row in SessionInfo.
class MoveImportDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_database.setDatabaseFolder(m_dir.path());
        m_database.setDataFolder(m_dir.path());
        OpenSessionDatabase(m_database, u"database.db"_s, true);
        // This row lets a test tell a copied database from a freshly created one.
        QSqlQuery q(m_database.connection());
        ASSERT_TRUE(q.exec(u"INSERT INTO SessionInfo (SessionCode) VALUES ('R')"_s));
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing file reads the same as an empty one, so compare with non-empty text only.
    QByteArray readFile(const QString &name)
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared before the database so that it is destroyed after it: the folder is removed last.
    QTemporaryDir m_dir;
    SessionDatabase m_database {u"vantrel"_s};
    const TSessionInfo m_session = importSession(u"Race"_s, u"Final"_s, u"R"_s);
};

TEST_F(MoveImportDatabaseTest, CopiesTheSessionToItsNameAndKeepsAnEarlierFileAsTheBackup)
{
    writeFile(u"Race_Final_R.db"_s, "earlier");
    // SQLite keeps its write-ahead log beside the database under this name. It belongs to the
    // earlier file and has to follow it to the backup name, or it would lie next to the new
    // database.
    writeFile(u"Race_Final_R.db-wal"_s, "earlier log");
    writeFile(u"Race_Final_R_bak.db"_s, "older");
    const ImportDatabaseMove move = MoveImportDatabase(m_database, m_session, m_dir.path());
    ASSERT_TRUE(move.moved) << qPrintable(move.error);
    EXPECT_EQ(move.file, path(u"Race_Final_R.db"_s));
    EXPECT_EQ(QFileInfo(m_database.fileName()).absoluteFilePath(), path(u"Race_Final_R.db"_s));
    EXPECT_EQ(readFile(u"Race_Final_R_bak.db"_s), "earlier");
    EXPECT_EQ(readFile(u"Race_Final_R_bak.db-wal"_s), "earlier log");
    EXPECT_TRUE(QFileInfo::exists(path(u"database.db"_s))); // the open file is never moved
    // Asked for after the move, so the count comes from the file now in use.
    QSqlQuery q(m_database.connection());
    ASSERT_TRUE(q.exec(u"SELECT COUNT(*) FROM SessionInfo WHERE SessionCode = 'R'"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(MoveImportDatabaseTest, ABackupThatCannotBeRemovedLeavesBothFilesAndTheDatabaseInUse)
{
    writeFile(u"Race_Final_R.db"_s, "earlier");
    // A folder with content cannot be deleted as a file, whatever rights the test runs with.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"Race_Final_R_bak.db/kept"_s)); // not a file: stays
    const ImportDatabaseMove move = MoveImportDatabase(m_database, m_session, m_dir.path());
    EXPECT_FALSE(move.moved);
    EXPECT_EQ(move.error, u"Cannot delete "_s + path(u"Race_Final_R_bak.db"_s));
    EXPECT_EQ(readFile(u"Race_Final_R.db"_s), "earlier");
    EXPECT_TRUE(QFileInfo(path(u"Race_Final_R_bak.db/kept"_s)).isDir());
    EXPECT_EQ(QFileInfo(m_database.fileName()).fileName(), u"database.db"_s);
    EXPECT_TRUE(m_database.isOpen());
}

} // namespace
} // namespace vantrel
