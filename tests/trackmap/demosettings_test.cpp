/*
 * Runs the demo settings script on an empty folder, then starts the offline main window on that
 * folder and checks that the demo map is loaded and drawn in the main window's panel. The script's
 * output is the only configuration: the map path it writes leads the program to the track file.
 * Window hooks are filled in before the window is built, and the track maps are installed before
 * it is shown.
 */
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMutexLocker>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The run command's settings step, then the program started on its folder as the run command
// starts it (settings file beside the program, registry in the config folder), offline.
TEST(DemoSettings, ProgramStartsWithTheDemoMapDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const QString registry = folder.filePath(u"registry.ini"_s);
    QProcess script;
    script.start(u"bash"_s,
        {QStringLiteral(VANTREL_SCRIPTS_DIR "/demo-settings.sh"), dir.path(), u"50005"_s,
            registry});
    // False when the script cannot start or overruns the deadline, so the exit code is read only
    // from a finished run.
    ASSERT_TRUE(script.waitForFinished(vantrel::test::ProcessDeadlineMs));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    const QString maps = folder.filePath(u"Maps/"_s);
    // The stored path keeps its trailing slash; the model check further down appends the file name
    // to it directly.
    EXPECT_EQ(IniFile(registry).readString(u"Application"_s, u"MapPath"_s, {}), maps);

    // Installed before the window exists, so that a question or message raised while it starts
    // gets an answer here instead of waiting for a user.
    SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
    SetUserMessageHandler([](UserMessageKind, const QString &) {});
    MainWindowHooks hooks;
    AttachDisplayTemplates(hooks);
    hooks.trackMapValidated = &TrackMapsValidated;
    hooks.mapSettingsSteps = &MapSettingsSteps;
    hooks.saveNumberedMaps = &SaveNumberedMaps;
    auto window = std::make_unique<TfrmMain>(test::OfflineEnvironment(dir.path()), hooks);
    ASSERT_TRUE(window->DataFolderUsable());
    ASSERT_EQ(window->ProgramSettingsFileName(), folder.filePath(u"vantrel.ini"_s));
    WindowRegistry windows;
    window->setStartupWindows(windows.createStartupWindows(window.get()));
    TfrmCarTracker *primary = InstallTrackMaps(*window);
    ASSERT_NE(primary, nullptr);
    window->resize(1200, 800);
    window->show();
    // Delivers the pending resize and show events, so the map has its panel size before its screen
    // points are counted.
    QApplication::processEvents();

    {
        const QMutexLocker lock(&window->session().input().InputLock);
        EXPECT_EQ(window->session().model().TrackMapFile, maps + u"demo_race.csv"_s);
    }
    EXPECT_EQ(QFileInfo(primary->settings().filename).fileName(), u"demo_race.csv"_s);
    // The track and its pit lane are laid out on the main window's map panel.
    EXPECT_TRUE(primary->drawsInMainImage());
    EXPECT_GT(primary->screenTrackPoints().size(), 100U);
    EXPECT_GT(primary->screenPitPoints().size(), 10U);
    EXPECT_FALSE(window->ui().imgTrackmap->image().isNull());

    window->close();
    // The window goes first, while the handlers can still answer it; they are cleared afterwards
    // so that later tests do not inherit them.
    window.reset();
    SetQuestionHandler({});
    SetUserMessageHandler({});
}

} // namespace
} // namespace vantrel
