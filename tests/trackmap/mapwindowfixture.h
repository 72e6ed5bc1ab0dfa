/*
 * Builds a complete main window with its track maps for a test and takes it down again. start()
 * installs the prompt handlers, constructs the window, writes the map's file name into the
 * settings, and only then installs the maps and shows everything. The test calls start() itself,
 * so it can change m_hooks first. The handlers consume the queues from the front and note each
 * prompt, so a test fills the queues before the action and reads the notes after it.
 */
#pragma once

#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include "../shell/offlinewindow.h"
#include "support/lookimage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vantrel::test {

// The program offline in a temporary folder with its track maps installed on the demo map. The
// prompts answer from the queues (an empty queue: cancelled) and the messages are collected.
class MapWindowFixture : public testing::Test
{
protected:
    // A failed ASSERT leaves only start(), not the test that called it, so the members below may
    // still be null afterwards.
    void start()
    {
        ASSERT_TRUE(m_dir.isValid());
        SetQuestionHandler([](const Question &) { return QuestionAnswer::No; });
        SetTextPromptHandler([this](const TextPrompt &prompt) -> std::optional<QString> {
            // Noted before the queue is looked at, so a cancelled prompt is recorded too, as
            // "title|value".
            prompts << prompt.title + u'|' + prompt.value;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
        SetOpenFileHandler([this](const OpenFilePrompt &prompt) -> std::optional<QString> {
            filePrompts << prompt.filter;
            if (files.isEmpty())
                return std::nullopt;
            return files.takeFirst();
        });
        SetColorPromptHandler([this](const ColorPrompt &) -> std::optional<TColor> {
            ++colourDialogs;
            if (colours.isEmpty())
                return std::nullopt;
            return colours.takeFirst();
        });
        SetUserMessageHandler([this](UserMessageKind, const QString &text) { messages << text; });
        // Set before the next line hands the hooks to the window's constructor.
        m_hooks.trackMapValidated = &TrackMapsValidated;
        m_window = std::make_unique<TfrmMain>(OfflineEnvironment(m_dir.path()), m_hooks);
        ASSERT_TRUE(m_window->DataFolderUsable());
        // A copy of the demo map: what the map commands write beside it stays in the test's folder.
        const QFileInfo demo(QStringLiteral(VANTREL_DEMO_MAP));
        for (const QString &name :
            {demo.fileName(), demo.completeBaseName() + QStringLiteral("_Pit.csv")})
            QFile::copy(demo.dir().filePath(name), QDir(m_dir.path()).filePath(name));
        // The window supplies the settings file's name, so this comes after its construction, and
        // the file is written before InstallTrackMaps runs.
        IniFile ini(m_window->ProgramSettingsFileName());
        ini.writeString(QStringLiteral("TrackMap"), QStringLiteral("filename"),
            QDir(m_dir.path()).filePath(demo.fileName()));
        ASSERT_TRUE(ini.updateFile());
        WindowRegistry registry;
        m_window->setStartupWindows(registry.createStartupWindows(m_window.get()));
        m_primary = InstallTrackMaps(*m_window);
        m_window->resize(1200, 800);
        m_window->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Null when start() was not called or failed before the window was made.
        if (m_window)
            m_window->close();
        // The window goes while the handlers are still in place, so a question asked during
        // closing is still answered. The handlers capture this fixture and are cleared before it
        // is destroyed.
        m_window.reset();
        SetQuestionHandler({});
        SetTextPromptHandler({});
        SetOpenFileHandler({});
        SetColorPromptHandler({});
        SetUserMessageHandler({});
    }

    // Valid only after start(), since it goes through m_window.
    SessionModel &model() { return m_window->session().model(); }
    ModelLock &lock() { return m_window->session().input().InputLock; }

    static void grab(QWidget *widget, const QString &name)
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_GRAB_DIR"))
            return;
        QApplication::processEvents();
        SaveImageToLookAt(widget->grab().toImage(), name);
    }

    // Declared before m_window, so the folder outlives the window whose files it holds.
    QTemporaryDir m_dir;
    MainWindowHooks m_hooks;
    std::unique_ptr<TfrmMain> m_window;
    TfrmCarTracker *m_primary = nullptr;
    QStringList answers;
    QStringList prompts;
    QStringList files;
    QStringList filePrompts;
    QList<TColor> colours;
    int colourDialogs = 0;
    QStringList messages;
};

} // namespace vantrel::test
