/*
 * Starts the main window twice on one data folder to show that what is saved at exit is read at
 * the next start. The first window is moved, given a team car through its menu and ended by the
 * Exit item; the second must come up with the same geometry, car and menu caption. Each window has
 * its own block, so the first is destroyed before the second is built, while the environment and
 * hooks are shared.
 */
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

namespace vantrel {
namespace {

using namespace Qt::StringLiterals;

// What the user set before File > Exit, answered Yes to "Save Settings", comes back at the next
// start from the program's own settings file.
TEST(SettingsRestart, ExitWithSaveSettingsKeepsThePlacementAndTheTeamCar)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
    // Just the team car prompt gets a text; another text prompt would count as cancelled.
    SetTextPromptHandler([](const TextPrompt &prompt) -> std::optional<QString> {
        if (prompt.title == u"Set Team Car"_s)
            return u"75"_s;
        return std::nullopt;
    });
    SetUserMessageHandler([](UserMessageKind, const QString &) {});
    const ProgramEnvironment environment = test::OfflineEnvironment(dir.path());
    // The program's own start: the display templates load and save with the settings.
    MainWindowHooks hooks;
    AttachDisplayTemplates(hooks);
    QRect placed;
    {
        TfrmMain window(environment, hooks);
        ASSERT_TRUE(window.DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(window, registry);
        const QRect screen = window.screen()->availableGeometry();
        window.setGeometry(screen.left() + 40, screen.top() + 60, 700, 520);
        // Read back from the window, since its size limits may change the rectangle that was asked
        // for.
        placed = window.geometry();
        window.menus().item(u"mnuSetTeamCar"_s)->trigger();
        ASSERT_EQ(window.settings().TeamCars, u"75"_s);
        window.menus().item(u"mnuExit"_s)->trigger();
        // Shows that Exit really closed the window, so the second start does not run beside an
        // open one.
        ASSERT_FALSE(window.isVisible());
    }
    {
        TfrmMain window(environment, hooks);
        ASSERT_TRUE(window.DataFolderUsable());
        WindowRegistry registry;
        test::ShowWithStartupWindows(window, registry);
        EXPECT_EQ(window.geometry(), placed);
        EXPECT_EQ(window.settings().TeamCars, u"75"_s);
        EXPECT_EQ(window.menus().item(u"mnuSetTeamCar"_s)->text(), TeamCarCaption(u"75"_s));
        window.close();
    }
    SetQuestionHandler({});
    SetTextPromptHandler({});
    SetUserMessageHandler({});
}

} // namespace
} // namespace vantrel
