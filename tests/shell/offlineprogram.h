#pragma once

#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "offlinewindow.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace vantrel::test {

// The program started offline in a temporary folder, its start-up windows made and the main
// window shown; every question is answered No and every message dropped while it runs.
struct OfflineProgram
{
    OfflineProgram()
    {
        EXPECT_TRUE(dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        window = std::make_unique<TfrmMain>(OfflineEnvironment(dir.path()), MainWindowHooks {});
        EXPECT_TRUE(window->DataFolderUsable());
        WindowRegistry registry;
        ShowWithStartupWindows(*window, registry);
    }

    ~OfflineProgram()
    {
        window->close();
        window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
    }

    QTemporaryDir dir;
    std::unique_ptr<TfrmMain> window;
};

} // namespace vantrel::test
