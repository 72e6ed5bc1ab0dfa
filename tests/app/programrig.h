#pragma once

// The program as it starts, for the tests of this suite: the main window in a folder of its own
// with every window kind registered and the default layout's windows made, questions answered
// Yes and messages dropped while it lives.

#include "app/programwindows.h"

#include "bridge/tavrinmodule.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"

#include <QDir>
#include <QString>

#include <memory>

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

} // namespace vantrel::test
