#pragma once

// The program as it starts, for the tests of this suite: the main window in a folder of its own
// with every window kind registered and the default layout's windows made, questions answered
// Yes and messages dropped while it lives.

#include "app/programwindows.h"

#include "bridge/tavrinmodule.h"
#include "exchange/tfrmcsvimporter.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"
#include "support/eventwait.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

namespace vantrel::test {

class ProgramRig
{
public:
    explicit ProgramRig(const QString &folder)
    {
        SetQuestionHandler([](const Question &) { return QuestionAnswer::Yes; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        SetTextPromptHandler([](const TextPrompt &) { return std::nullopt; });
        MainWindowHooks hooks = ProgramWindowHooks();
        hooks.checkForUpdate = {}; // no network in tests
        window = std::make_unique<TfrmMain>(
            OfflineEnvironment(folder, QStringLiteral("Timing")), hooks);
        const QDir dir(folder);
        tavrin = std::make_unique<TavrinModule>(window->session(),
            TavrinFolders {dir.filePath(QStringLiteral("bridge")),
                dir.filePath(QStringLiteral("bridge0")), dir.filePath(QStringLiteral("logs"))});
        RegisterProgramWindows(registry, *window, *tavrin);
        StartProgramWindows(*window, registry);
        window->show();
    }
    ~ProgramRig()
    {
        delete window->startupWindow(QStringLiteral("frmTavrinModule"));
        window->setBridgeHooks({}, {}, {});
        window->close();
        window.reset();
        tavrin.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
    }

    WindowRegistry registry;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TavrinModule> tavrin;
};

// The four reports of a race of three cars (7, 12 and 3) from tests/exchange/data through the
// program's importer, as the Import command opens it, and applied; false when the import did not
// apply within the wait.
inline bool ImportRaceThroughTheImporter(TfrmMain &window)
{
    auto *importer = qobject_cast<TfrmCSVImporter *>(
        window.startupWindow(QStringLiteral("frmCSVImporter")));
    if (importer == nullptr)
        return false;
    QString answer;
    SetOpenFileHandler([&answer](const OpenFilePrompt &) { return std::optional(answer); });
    bool applied = false;
    QTimer::singleShot(0, importer, [&] {
        const QDir data(QStringLiteral(VANTREL_IMPORT_DATA_DIR));
        for (const char *name : {"Race Session-Detail.csv", "Race Passings-Detail.csv",
                 "Race Sections-Detail.csv", "Race Results-Detail.csv"}) {
            answer = data.filePath(QString::fromUtf8(name));
            importer->findChild<QPushButton *>(QStringLiteral("btnProcess"))->click();
            if (!waitFor([importer] { return !importer->running(); }, EventDeadlineMs))
                break;
        }
        importer->ApplyImport();
        applied = waitFor([importer] { return !importer->applying(); }, EventDeadlineMs);
        importer->reject();
    });
    window.openCommands().Import();
    SetOpenFileHandler({});
    return applied;
}

// A log through the Replay menu: Load File, Playback Speed, Play, to the log's end; false when
// the replay did not end within the wait.
inline bool ReplayThroughTheMenu(TfrmMain &window, const QString &log, const QString &speed)
{
    SetOpenFileHandler([log](const OpenFilePrompt &) { return std::optional(log); });
    SetTextPromptHandler([speed](const TextPrompt &) { return std::optional(speed); });
    MainMenus &menus = window.menus();
    menus.item(QStringLiteral("mnuLoadFile"))->trigger();
    menus.item(QStringLiteral("mnuPlaybackSpeed"))->trigger();
    menus.item(QStringLiteral("mnuPlay"))->trigger();
    const bool ended = waitFor(
        [&menus] { return !menus.item(QStringLiteral("mnuPlay"))->isEnabled(); }, EventDeadlineMs);
    SetOpenFileHandler({});
    SetTextPromptHandler([](const TextPrompt &) { return std::nullopt; });
    return ended;
}

} // namespace vantrel::test
