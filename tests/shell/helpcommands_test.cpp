/*
 * Drives the menu items for links, settings export and import, the support package and the log
 * upload, with outward effects replaced by recorders. The fixture gives HelpCommands callbacks
 * that append to lists or bump counters, and installs handlers that answer questions and file
 * dialogs from m_answer and m_chosen. A test writes files into a temporary data folder, sets those
 * answers, triggers an item by name and then reads what was recorded. The previous handlers come
 * back in TearDown.
 */
#include "shell/helpcommands.h"

#include "platform/archive.h"
#include "shell/mainmenus.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "support/zipentries.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::zipEntryNames;

namespace {

class HelpCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Keeps its trailing slash because the paths below are made by plain concatenation: m_data
        // + "vantrel" must give ".../data/vantrel".
        m_data = m_dir.filePath(u"data/"_s);
        QDir().mkpath(m_data);
        HelpCommands::Targets targets;
        targets.dataFolder = [this] { return m_data; };
        targets.settingsBasePath = [this] { return m_data + u"vantrel"_s; };
        targets.logFolder = [this] { return m_data + u"Logfiles/"_s; };
        // Read when the callback runs, not now, so a test can still set m_sessionLog after SetUp
        // has built the commands.
        targets.sessionLogFile = [this] { return m_sessionLog; };
        targets.openDatabaseFile = [this] { return m_data + u"vantrel.ini"_s; };
        targets.programFile = m_dir.filePath(u"program/vantrel"_s);
        targets.announce = [this](const QString &text) { m_announced << text; };
        targets.rereadSettings = [this] { ++m_rereads; };
        targets.showAbout = [this] { ++m_abouts; };
        targets.openUrl = [this](const QUrl &url) { m_opened << url.toString(); };
        m_commands = std::make_unique<HelpCommands>(m_menus, targets, nullptr);

        // Each Set...Handler call returns the handler it replaces, which is kept for TearDown. The
        // new ones capture this and must not outlive the fixture.
        m_questions = SetQuestionHandler([this](const Question &question) {
            m_asked << question.text;
            return m_answer;
        });
        m_messages = SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { m_shown << text; });
        // Save and open dialogs share m_offered and m_chosen: an export's choice is also the next
        // import's answer until a test changes it.
        m_saveFiles = SetSaveFileHandler([this](const SaveFilePrompt &prompt) {
            m_offered << prompt.fileName;
            return m_chosen;
        });
        m_openFiles = SetOpenFileHandler([this](const OpenFilePrompt &prompt) {
            m_offered << prompt.fileName;
            return m_chosen;
        });
    }

    void TearDown() override
    {
        SetQuestionHandler(m_questions);
        SetUserMessageHandler(m_messages);
        SetSaveFileHandler(m_saveFiles);
        SetOpenFileHandler(m_openFiles);
    }

    // A missing item ends only this helper: the failure is recorded, nothing is triggered and the
    // calling test goes on.
    void trigger(const QString &item)
    {
        QAction *action = m_menus.item(item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_sessionLog;
    QMainWindow m_window;
    // Built on m_window and used by m_commands, so the declaration order matters: members are
    // destroyed in reverse, commands first and window last.
    MainMenus m_menus {&m_window};
    std::unique_ptr<HelpCommands> m_commands;
    QStringList m_announced;
    QStringList m_asked;
    QStringList m_shown;
    QStringList m_opened;
    QStringList m_offered;
    // Empty stands for a cancelled dialog.
    std::optional<QString> m_chosen;
    QuestionAnswer m_answer = QuestionAnswer::No;
    int m_rereads = 0;
    int m_abouts = 0;
    QuestionHandler m_questions;
    UserMessageHandler m_messages;
    SaveFileHandler m_saveFiles;
    OpenFileHandler m_openFiles;
};

TEST_F(HelpCommandsTest, LinksOpenTheMakersPagesOverHttps)
{
    for (const QString &item : {u"mnuLaunchVantrelcom"_s, u"mnuLaunchMaps"_s,
             u"mnuLaunchLogfiles"_s, u"mnuLaunchDocumentation"_s})
        trigger(item);
    // Fatal, because the loop below indexes paths by the position in m_opened; a fifth address
    // would read past its end.
    ASSERT_EQ(m_opened.size(), 4);
    const QStringList paths {
        u"/"_s, u"/maps/"_s, u"/Logfiles/Halvard/2024/"_s, u"/vantrel/documentation/"_s};
    for (qsizetype i = 0; i < m_opened.size(); ++i) {
        const QUrl url(m_opened.at(i));
        EXPECT_EQ(url.scheme(), u"https"_s);
        EXPECT_EQ(url.path(), paths.at(i));
    }
    trigger(u"mnuAbout"_s);
    EXPECT_EQ(m_abouts, 1);
}

TEST_F(HelpCommandsTest, ExportThenImportThroughTheMenusRestoresSettings)
{
    test::WriteFile(m_data + u"vantrel.ini"_s, "[Application]\nVersion=1\n");
    test::WriteFile(m_data + u"results.fields"_s, "fields");
    // Lies in the data folder with a password in it, and the exact entry list below shows that the
    // export leaves it out.
    test::WriteFile(m_data + u"vantrel_logging.config"_s, "[FTP]\nPassword=secret\n");
    const QString archive = m_dir.filePath(u"exported.zip"_s);
    m_chosen = archive;

    trigger(u"mnuExportSettings"_s);

    // The suggested name lies in the data folder, yet the archive is written where the dialog's
    // answer points. Checked before the import, whose own prompt would add to m_offered.
    EXPECT_EQ(m_offered, QStringList {m_data + u"vantrel_Settings.zip"_s});
    EXPECT_EQ(zipEntryNames(archive), (QStringList {u"vantrel.ini"_s, u"results.fields"_s}));

    // Differs from the exported content, so finding "fields" again proves that the import wrote
    // the file.
    test::WriteFile(m_data + u"results.fields"_s, "changed");
    trigger(u"mnuImportSettings"_s);

    EXPECT_EQ(test::FileContents(m_data + u"results.fields"_s), "fields");
    // The open database (here standing on vantrel.ini) is never written by an import.
    EXPECT_EQ(test::FileContents(m_data + u"vantrel.ini"_s), "[Application]\nVersion=1\n");
    EXPECT_EQ(m_rereads, 1);
    EXPECT_TRUE(m_shown.isEmpty());

    m_chosen.reset(); // cancelled dialogs do nothing
    trigger(u"mnuImportSettings"_s);
    EXPECT_EQ(m_rereads, 1);
}

TEST_F(HelpCommandsTest, SupportPackageWithoutServerIsLeftForTheUser)
{
    test::WriteFile(m_data + u"vantrel.ini"_s, "settings");
    for (int i = 0; i < 10; ++i)
        test::WriteFile(m_data + u"Logfiles/s%1.log"_s.arg(i), "log");
    m_answer = QuestionAnswer::Yes; // include logs; OK: the last 7 days

    trigger(u"mnuPackageAndSendFiles"_s);

    // The one canned Yes answers both questions.
    EXPECT_EQ(m_asked,
        (QStringList {u"Include Log files?"_s,
            u"There are 10 log files. Include all, last 7 days (OK) or just today (Ignore old)?"_s}));
    ASSERT_EQ(m_announced.size(), 2);
    EXPECT_EQ(m_announced.at(0), u"Packaging configuration and log files."_s);
    // Cutting the fixed ending off the second announcement leaves the archive's full path.
    const QString archive = m_announced.at(1).chopped(QStringLiteral(" archive created.").size());
    EXPECT_TRUE(QFileInfo(archive).fileName().endsWith(u"_vantrel_debugfiles.zip"_s));
    // Ten logs written just now, so all within the last 7 days, plus vantrel.ini make 11 entries.
    EXPECT_EQ(ReadZipEntries(archive).size(), 11u);
    ASSERT_EQ(m_shown.size(), 1);
    EXPECT_TRUE(m_shown.at(0).startsWith(u"Please Send file:"_s + archive));
}

TEST_F(HelpCommandsTest, UploadLogfileWithoutConfigurationDoesNothing)
{
    m_sessionLog = m_data + u"Logfiles/session.log"_s;
    test::WriteFile(m_sessionLog, "log");

    trigger(u"mnuUploadLogfile"_s);

    EXPECT_TRUE(m_announced.isEmpty());
    // No archive appears beside the log, so the command stops before packing and not merely before
    // sending.
    EXPECT_FALSE(QFile::exists(m_data + u"Logfiles/session.zip"_s));
    EXPECT_FALSE(m_commands->uploading());
}

} // namespace
