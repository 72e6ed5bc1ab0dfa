#pragma once

#include "grids/livesectionsgrid.h"
#include "grids/resultsgrid.h"
#include "grids/sessionstatusgrid.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowhooks.h"
#include "shell/mainwindowui.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include "../shell/offlinewindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vantrel::test {

// The program in a temporary folder, started offline with every question answered "No" and
// messages swallowed. A derived fixture sets m_hooks (in its constructor) and installs its grids
// in install(), as the program's main file does; stop() and start() restart the program on the
// same folder, so saved settings can be read back.
class GridWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetUserMessageHandler([](UserMessageKind, const QString &) {});
        start();
    }

    void TearDown() override
    {
        stop();
        SetQuestionHandler({});
        SetUserMessageHandler({});
    }

    // The grids under test go into the new main window before it is shown.
    virtual void install(TfrmMain &window) = 0;

    void start()
    {
        m_window = std::make_unique<TfrmMain>(
            OfflineEnvironment(m_dir.path(), QStringLiteral("Timing")), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        install(*m_window);
        WindowRegistry registry;
        ShowWithStartupWindows(*m_window, registry);
    }

    void stop()
    {
        if (!m_window)
            return;
        m_window->close();
        m_window.reset();
    }

    MainWindowUi &ui() { return m_window->ui(); }
    QAction *item(const QString &name) { return m_window->menus().item(name); }

    MainWindowHooks m_hooks;
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
};

// The main window's results, session status and live-sections grids with their refresh hooks,
// as the program's main file installs them.
class MainGridsWindow : public GridWindow
{
protected:
    MainGridsWindow()
    {
        m_hooks.updateSessionInfo = &UpdateSessionStatusGrid;
        m_hooks.updateScoreboard = &UpdateResultsGrid;
        m_hooks.refreshLiveSections = &UpdateLiveSectionsGrid;
        m_hooks.setDefaultResultsColumns = &SetDefaultResultsColumns;
    }

    void install(TfrmMain &window) override
    {
        InstallResultsGrid(window);
        InstallSessionStatusGrid(window);
        InstallLiveSectionsGrid(window);
    }
};

} // namespace vantrel::test
