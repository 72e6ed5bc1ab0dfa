/*
 * Drives the real main window through a replay and checks what a new session does to it. Handlers
 * stand in for the dialogs, so the menu commands for loading, speed and play run without a user.
 * Once the play command turns disabled, the test looks at the column titles of the live sections
 * grid and at the session database file. Everything is written below a temporary folder.
 */
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/replaycommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QFileInfo>
#include <QTemporaryDir>

#include "offlinewindow.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// A replayed log whose track record starts the session "24R" of "Test Event" on a track of three
// sections: the main window follows it as it would follow the feed.
TEST(NewSessionLayout, ReplayedTrackRecordReLaysTheGridAndOpensTheEventsDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The handlers are in place before the window exists, so a question or prompt raised during
    // its start is answered too.
    SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
    SetTextPromptHandler([](const TextPrompt &) { return std::optional<QString>(u"45"_s); });
    SetOpenFileHandler([](const OpenFilePrompt &) {
        return std::optional<QString>(QStringLiteral(VANTREL_REPLAY_LOG));
    });
    QStringList messages;
    SetUserMessageHandler([&messages](UserMessageKind, const QString &text) { messages << text; });

    {
        TfrmMain window(test::OfflineEnvironment(dir.path(), u"Vantrel"_s, u"1.0"_s));
        WindowRegistry registry;
        test::ShowWithStartupWindows(window, registry, false);
        const QString defaultFile = window.session().sessionDatabaseFile();
        ASSERT_FALSE(defaultFile.isEmpty());
        // Shows that DS2 is absent at the start, so finding it later proves that the grid was laid
        // out anew.
        EXPECT_FALSE(test::GridTitles(window.ui().sgdLiveSections).contains(u"DS2"_s));

        MainMenus &menus = window.menus();
        // The order counts: the log is loaded and the speed set before play starts.
        menus.item(u"mnuLoadFile"_s)->trigger();
        menus.item(u"mnuPlaybackSpeed"_s)->trigger();
        menus.item(u"mnuPlay"_s)->trigger();
        // Play has to be enabled before it can turn disabled; the wait gives up after the deadline
        // instead of hanging.
        ASSERT_TRUE(test::waitFor([&] { return !menus.item(u"mnuPlay"_s)->isEnabled(); }, vantrel::test::EventDeadlineMs));

        const QStringList titles = test::GridTitles(window.ui().sgdLiveSections);
        for (const QString &title : {u"S1"_s, u"DS1"_s, u"S2"_s, u"DS2"_s, u"S3"_s, u"DS3"_s})
            EXPECT_TRUE(titles.contains(title)) << title.toStdString();
        const QFileInfo database(window.session().sessionDatabaseFile());
        // The name is made of event and session joined by an underscore; the folder stays that of
        // the default database.
        EXPECT_EQ(database.fileName(), u"Test Event_24R.db"_s);
        EXPECT_EQ(database.absolutePath(), QFileInfo(defaultFile).absolutePath());
        EXPECT_TRUE(database.exists());
    }
    // The handlers outlive the test, and one of them refers to the local messages list, so all are
    // cleared here.
    SetQuestionHandler({});
    SetTextPromptHandler({});
    SetOpenFileHandler({});
    SetUserMessageHandler({});
}

} // namespace
} // namespace vantrel
