#pragma once

#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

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

    ModelLock &lock() { return m_window->session().input().InputLock; }
    SessionModel &model() { return m_window->session().model(); }

    QTemporaryDir m_dir;
    std::unique_ptr<TfrmMain> m_window;
};

} // namespace vantrel::test
