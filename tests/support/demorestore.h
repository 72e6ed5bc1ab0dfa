#pragma once

#include "replayer.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/restorecommand.h"
#include "shell/userquestion.h"
#include "support/eventwait.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace vantrel::test {

// Restores a session database through the window's Restore Session command, as a user would,
// the file dialog answered with it. Empty when the window holds the restored session, else what
// went wrong.
inline QString RestoreThroughMenu(TfrmMain &window, const QString &database)
{
    SetOpenFileHandler([&](const OpenFilePrompt &) { return std::optional<QString>(database); });
    window.menus().item(QStringLiteral("mnuRestoreSession"))->trigger();
    RestoreCommand &restore = window.restoreCommand();
    const QDeadlineTimer deadline(vantrel::test::EventDeadlineMs);
    while (!restore.lastResult() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    SetOpenFileHandler({});
    if (!restore.lastResult() || !restore.lastResult()->completed)
        return QStringLiteral("the session was not restored");
    return {};
}

// Replays a session log into outFolder with the headless replayer, then restores the database it
// wrote through the window's Restore Session command (RestoreThroughMenu).
inline QString ReplayAndRestore(TfrmMain &window, const QString &logFile, const QString &outFolder)
{
    ReplayOptions options;
    options.logFile = logFile;
    options.outFolder = outFolder;
    ReplaySummary summary;
    QString error;
    if (!RunReplay(options, summary, &error))
        return error.isEmpty() ? QStringLiteral("the replay failed") : error;
    return RestoreThroughMenu(window, summary.database);
}

} // namespace vantrel::test
