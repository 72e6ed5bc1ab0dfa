#pragma once

#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "support/demorestore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace vantrel::test {

// The base of the analysis window tests: the program's main window in a folder of its own, which
// each fixture starts with its own windows attached. The answers a test gave to questions,
// messages and text prompts end with it.
class MainWindowTest : public testing::Test
{
protected:
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        m_window.reset();
        SetQuestionHandler({});
        SetUserMessageHandler({});
        SetTextPromptHandler({});
    }

    // The demo race replayed by the headless replayer and restored through Restore Session, as a
    // user would; a failure fails the test.
    void restoreDemoRace()
    {
        QTemporaryDir out;
        ASSERT_TRUE(out.isValid());
        const QString restored
            = ReplayAndRestore(*m_window, QStringLiteral(VANTREL_DEMO_RACE), out.path());
        ASSERT_TRUE(restored.isEmpty()) << restored.toStdString();
    }

    ModelLock &lock() { return m_window->session().input().InputLock; }
    SessionModel &model() { return m_window->session().model(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
};

} // namespace vantrel::test
