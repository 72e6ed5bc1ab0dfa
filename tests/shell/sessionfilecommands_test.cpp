/*
 * Drives the Save Session and Load Session menu items of a complete main window against a
 * temporary folder. The fixture replaces the question, text, message and file handlers with
 * lambdas that record what they are asked and return preset answers, so a test steers a file
 * dialog by setting saveAnswer or openAnswer before it triggers the item. SetUp installs the
 * handlers before start() builds the window, so a prompt raised during start-up is answered too.
 * The results are read from the recorded prompts, the files on disk and the session's
 * announcements.
 */
#include "shell/sessionfilecommands.h"

#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program installed in a temporary folder; the file dialogs answer from the test, and no
// question or message reaches a dialog.
class SessionFileCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        SetOpenFileHandler([this](const OpenFilePrompt &prompt) {
            openPrompts.append(prompt);
            return openAnswer;
        });
        SetSaveFileHandler([this](const SaveFilePrompt &prompt) {
            savePrompts.append(prompt);
            return saveAnswer;
        });
    }

    // The lambdas capture this fixture, so they are taken out before it is destroyed; one left in
    // place would hold a dangling pointer.
    void TearDown() override
    {
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetUserMessageHandler({});
        SetSaveFileHandler({});
    }

    // Ends in a slash so that a file name can be appended directly.
    QString data() const { return dir.path() + u'/'; }

    std::unique_ptr<TfrmMain> start()
    {
        auto window = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path()));
        // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void.
        EXPECT_TRUE(window->DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(*window, registry);
        return window;
    }

    QTemporaryDir dir;
    // An empty answer stands for a cancelled dialog, which is how both start in a test.
    std::optional<QString> openAnswer;
    std::optional<QString> saveAnswer;
    QList<OpenFilePrompt> openPrompts;
    QList<SaveFilePrompt> savePrompts;
    QStringList messages;
};

// Both dialogs offer the session database's name as a ".bin" file; a cancelled dialog changes
// nothing, a chosen file is saved or loaded and the outcome announced.
TEST_F(SessionFileCommandsTest, SaveAndLoadTheChosenFile)
{
    auto window = start();
    LiveSession &session = window->session();
    const QFileInfo database(session.sessionDatabaseFile());
    // completeBaseName drops just the last suffix: a database a.b.db would be offered as a.b.bin
    // in the same folder.
    const QString offered = database.dir().filePath(database.completeBaseName() + u".bin"_s);

    window->menus().item(u"mnuSaveStream"_s)->trigger(); // cancelled
    ASSERT_EQ(savePrompts.size(), 1);
    EXPECT_EQ(savePrompts[0].title, u"Save Session"_s);
    EXPECT_EQ(savePrompts[0].filter, u"Session File|*.bin|All Files|*.*"_s);
    EXPECT_EQ(savePrompts[0].defaultExtension, u".bin"_s);
    EXPECT_EQ(savePrompts[0].fileName, offered);
    EXPECT_FALSE(QFileInfo::exists(offered));

    saveAnswer = data() + u"saved.bin"_s;
    window->menus().item(u"mnuSaveStream"_s)->trigger();
    EXPECT_TRUE(QFileInfo::exists(*saveAnswer));
    // The newest announcement is at the front of the list, so first() is the one this save made.
    EXPECT_TRUE(
        session.announcements().lines().first().startsWith(u"Session Saved "_s + *saveAnswer))
        << session.announcements().lines().first().toStdString();

    const qsizetype lines = session.announcements().lines().size();
    window->menus().item(u"mnuLoadStream"_s)->trigger(); // cancelled
    ASSERT_EQ(openPrompts.size(), 1);
    EXPECT_EQ(openPrompts[0].title, u"Load Session"_s);
    EXPECT_EQ(openPrompts[0].filter, u"Session File|*.bin|All Files|*.*"_s);
    EXPECT_EQ(openPrompts[0].fileName, offered);
    EXPECT_EQ(session.announcements().lines().size(), lines);

    // Reads back the file written by the save above, so the two halves cannot be swapped.
    openAnswer = saveAnswer;
    window->menus().item(u"mnuLoadStream"_s)->trigger();
    EXPECT_TRUE(
        session.announcements().lines().first().startsWith(u"Session Loaded "_s + *openAnswer))
        << session.announcements().lines().first().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

} // namespace
} // namespace vantrel
