#pragma once

#include "shell/alertwindow.h"
#include "shell/mainwindowhooks.h"
#include "shell/mainwindowui.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <optional>

namespace vantrel::test {

// A main window's start without a feed: program, settings and registry files all live in
// folder, so a test never reads or writes the user's own.
inline ProgramEnvironment OfflineEnvironment(const QString &folder,
    const QString &title = QStringLiteral("Vantrel"),
    const QString &version = QStringLiteral("4.1.0.12"))
{
    const QDir dir(folder);
    ProgramEnvironment env;
    env.title = title;
    env.location.programFile = dir.filePath(QStringLiteral("vantrel"));
    env.location.perUserFolder = dir.filePath(QStringLiteral("user"));
    env.location.versionText = version;
    env.location.registryFile = dir.filePath(QStringLiteral("registry.ini"));
    env.arguments = {env.location.programFile, QStringLiteral("-OFFLINE")};
    return env;
}

// The start-up windows of registry (the alert window added when withAlert) are made and the
// main window shown, as the program's start does.
template<typename MainWindow>
void ShowWithStartupWindows(MainWindow &window, WindowRegistry &registry, bool withAlert = true)
{
    if (withAlert)
        registry.registerWindow(
            QStringLiteral("TfrmAlert"), [](QWidget *main) { return new TfrmAlert(main); });
    window.setStartupWindows(registry.createStartupWindows(&window));
    window.show();
}

// A text prompt handler that records each prompt as "title|prompt|value" in prompts and answers
// from the front of answers; with none left the prompt is cancelled.
inline TextPromptHandler RecordingTextPrompts(QStringList &prompts, QStringList &answers)
{
    return [&prompts, &answers](const TextPrompt &prompt) -> std::optional<QString> {
        prompts.append(prompt.title + u'|' + prompt.prompt + u'|' + prompt.value);
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
}

// The column titles of one of the main window's grids, left to right.
inline QStringList GridTitles(const QTableView *grid)
{
    QStringList result;
    for (const GridColumn &column : MainWindowUi::gridColumns(grid))
        result.append(column.Title);
    return result;
}

} // namespace vantrel::test
