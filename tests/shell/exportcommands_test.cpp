/*
 * Starts a complete main window on a temporary data folder, triggers its export menu items and
 * checks the files, caption, announcements and session data that result. Handlers installed by the
 * fixture answer the prompts, so no command stops in a dialog, and saveAnswer decides what the
 * save prompt returns. Entry list downloads go to a local HTTP server and run beside the event
 * loop, so those tests wait for gettingEntryList() to turn false before looking at results. Ini
 * values and server addresses must be in place before the start or the trigger that reads them.
 */
#include "shell/exportcommands.h"

#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/alertwindow.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "support/eventwait.h"
#include "support/localhttpserver.h"

#include "offlinewindow.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The program installed in a temporary folder, which is its data folder; no question or
// message reaches a dialog.
class ExportCommandsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The question is answered No, and the text and open-file prompts return an empty
        // optional, so a command that asks gets an answer at once.
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(); });
        SetOpenFileHandler([](const OpenFilePrompt &) { return std::optional<QString>(); });
        SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { messages.append(text); });
        // saveAnswer is read when the prompt is raised, not when the handler is installed, so a
        // test can change the answer between two triggers.
        SetSaveFileHandler([this](const SaveFilePrompt &prompt) {
            prompts.append(prompt.title);
            return saveAnswer;
        });
    }

    // The handlers are set outside the fixture and some capture this, so they must be cleared
    // before the fixture is destroyed.
    void TearDown() override
    {
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetUserMessageHandler({});
        SetSaveFileHandler({});
    }

    QString data() const { return dir.path() + u'/'; }

    std::unique_ptr<TfrmMain> start()
    {
        auto window = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path()));
        // EXPECT is used because ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(window->DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(*window, registry);
        return window;
    }

    QTemporaryDir dir;
    // Empty until a test sets it, which the save prompt reports as a cancelled choice.
    std::optional<QString> saveAnswer;
    QStringList prompts;
    QStringList messages;
};

TEST_F(ExportCommandsTest, AutoSaveStateRestoredAtStartAttachesTheWriterAndUncheckingDetaches)
{
    IniFile ini(data() + u"vantrel.ini"_s);
    ini.writeBool(u"frmMain"_s, u"mnuAutoSaveCSV"_s, true);
    ini.writeBool(u"frmMain"_s, u"mnuBasicCSV"_s, true);
    // The file must be on disk before start(), because the window takes the state of its menu
    // items from it while starting.
    ASSERT_TRUE(ini.updateFile());

    auto window = start();
    LiveCsv &csv = window->session().liveCsv();
    EXPECT_TRUE(csv.attached());
    EXPECT_TRUE(csv.settings().options.basic);
    EXPECT_EQ(csv.settings().logFolder, window->LogFolder());

    // Triggering a checkable item flips it. Basic was restored as checked, so this clears it, and
    // the settings of the attached writer must follow at once.
    window->menus().item(u"mnuBasicCSV"_s)->trigger();
    EXPECT_FALSE(csv.settings().options.basic);
    // The first trigger detaches the writer and the next one attaches it again, on the same
    // LiveCsv object.
    window->menus().item(u"mnuAutoSaveCSV"_s)->trigger();
    EXPECT_FALSE(csv.attached());
    window->menus().item(u"mnuAutoSaveCSV"_s)->trigger();
    EXPECT_TRUE(csv.attached());
}

TEST_F(ExportCommandsTest, SaveCsvWritesTheChosenFileAndShowsItsTime)
{
    auto window = start();
    // A known caption shows that a cancelled save leaves the title alone.
    window->setWindowTitle(u"before"_s);
    window->menus().item(u"mnuSaveCSV"_s)->trigger(); // cancelled
    EXPECT_EQ(prompts, QStringList {u"Save CSV"_s});
    EXPECT_EQ(window->windowTitle(), u"before"_s);

    saveAnswer = data() + u"laps.csv"_s;
    window->menus().item(u"mnuSaveCSV"_s)->trigger();
    EXPECT_TRUE(test::FileContents(*saveAnswer).startsWith("\"Car\",\"Driver Name\",\"Lap\""));
    EXPECT_TRUE(window->windowTitle().startsWith(u"SaveCSV:"_s));
    EXPECT_TRUE(window->windowTitle().endsWith(u"s."_s));
    EXPECT_TRUE(messages.isEmpty());
}

// The class is named ../GT and class names become file names, so used unchanged it would lead out
// of the data folder. The separator must turn into an underscore: ../GT gives .._GT.txt when
// saving and .._GT.ini when downloading.
TEST_F(ExportCommandsTest, SaveAndGetEntryListKeepEveryFileInTheDataFolder)
{
    vantrel::test::LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // Proxy settings from the environment could send the requests elsewhere than to the local
    // server.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);

    auto window = start();
    {
        // The session's model is touched only under InputLock. The braces release it before the
        // menu item is triggered, so the command does not start with the lock held.
        const QMutexLocker lock(&window->session().input().InputLock);
        SessionModel &model = window->session().model();
        TClassLeader leader;
        leader.Name = u"../GT"_s;
        model.ClassList.append(leader);
        TCompetitorInfo car;
        car.Number = u"7"_s;
        car.DisplayNumber = u"7"_s;
        // Index 0 is the class appended above.
        car.ClassIndex = 0;
        car.TeamName = u"Saved Team"_s;
        model.LiveCompetitors.append(car);
    }
    saveAnswer = data() + u"EntryList.txt"_s;
    window->menus().item(u"mnuSaveEntryList"_s)->trigger();
    EXPECT_EQ(prompts, QStringList {u"Open Entry List"_s});
    // Only the file name is altered. Inside the file the class keeps its real name, ../GT.
    EXPECT_TRUE(test::FileContents(data() + u".._GT.txt"_s).startsWith("7|../GT|,|Saved Team|"));

    // The slash of the class name travels as %2F, so the name stays a single segment of the
    // request path.
    server.set("/Logfiles/Halvard/..%2FGT.ini", {"200 OK", "[7]\nTeam=Downloaded\n", -1});
    window->exportCommands().setEntryListServer(server.url(QString()));
    window->exportCommands().setDownloadFolder(data() + u"Downloads"_s);
    window->menus().item(u"mnuGetEntryList"_s)->trigger();
    ASSERT_TRUE(test::waitFor([&] { return !window->exportCommands().gettingEntryList(); }));

    EXPECT_EQ(test::FileContents(data() + u".._GT.ini"_s), "[7]\nTeam=Downloaded\n");
    {
        // Section [7] of the downloaded file belongs to the car numbered 7, whose team name is
        // replaced in the model as well.
        const QMutexLocker lock(&window->session().input().InputLock);
        EXPECT_EQ(window->session().model().LiveCompetitors[0].TeamName, u"Downloaded"_s);
    }
    QStringList announcements;
    for (int i = 0; i < window->ui().lstAnnouncements->count(); ++i)
        announcements << window->ui().lstAnnouncements->item(i)->text();
    // The server has no EntryList.txt. That miss must be announced without stopping the class file
    // from being fetched.
    EXPECT_TRUE(
        announcements.contains(server.url(u"/Logfiles/Halvard/EntryList.txt"_s) + u" not found."_s))
        << announcements.join(u'\n').toStdString();
    // The walk covers subfolders, the download folder among them. Hidden files are included
    // because names such as .._GT.ini begin with a dot, which Unix systems treat as hidden.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(file.contains(u"GT"_s) && QFileInfo(file).path() != dir.path())
            << file.toStdString();
    }
}

// A host that takes the requests and never answers, during a session: the command returns to
// the event loop at once, the window goes on, Cancel ends the transfers and the list says so.
TEST_F(ExportCommandsTest, GetEntryListRunsBesideTheWindowAndCancels)
{
    vantrel::test::LocalHttpServer server;
    ASSERT_TRUE(server.isListening());
    // Both names are left unanswered, so the first request hangs whichever file is asked for
    // first.
    for (const char *name : {"EntryList.txt", "EntryList.ini"})
        server.set(QByteArray("/Logfiles/Halvard/") + name, {"200 OK", {}, -1},
            vantrel::test::LocalHttpServer::Delivery::never());
    test::WriteFile(data() + u"EntryList.txt"_s, "kept");

    auto window = start();
    window->exportCommands().setEntryListServer(server.url(QString()));
    window->exportCommands().setDownloadFolder(data() + u"Downloads"_s);
    QAction *item = window->menus().item(u"mnuGetEntryList"_s);
    item->trigger();

    // Back in the event loop while the first request waits for its answer.
    EXPECT_TRUE(window->exportCommands().gettingEntryList());
    EXPECT_FALSE(item->isEnabled());
    ASSERT_TRUE(test::waitFor([&] { return !server.requested().isEmpty(); }));
    bool timerRan = false;
    // A zero timer fires only when events are processed, so its run shows that the pending request
    // does not block the window.
    QTimer::singleShot(0, window.get(), [&timerRan] { timerRan = true; });
    ASSERT_TRUE(test::waitFor([&] { return timerRan; }));

    auto *progress = window->findChild<QProgressDialog *>();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    auto *cancel = progress->findChild<QPushButton *>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), u"Cancel"_s);
    cancel->click();
    ASSERT_TRUE(test::waitFor([&] { return !window->exportCommands().gettingEntryList(); }));

    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(window->ui().lstAnnouncements->item(0)->text(), u"Get Entry List cancelled."_s);
    // A single request means that cancelling also dropped the files still to be fetched.
    EXPECT_EQ(server.requested().size(), 1);
    // The existing entry list must survive a download that never delivered anything.
    EXPECT_EQ(test::FileContents(data() + u"EntryList.txt"_s), "kept");
}

} // namespace
} // namespace vantrel
