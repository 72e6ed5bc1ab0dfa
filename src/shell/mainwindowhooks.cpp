/*
 * Gathers the running program's title, command line and location, and plugs the shell's dialogs
 * and a detached process start into the location's callbacks for messages, yes/no questions and
 * launches.
 */
#include "shell/mainwindowhooks.h"

#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QCoreApplication>
#include <QProcess>

namespace vantrel {

ProgramEnvironment ProgramEnvironment::current(const QString &title)
{
    ProgramEnvironment environment;
    environment.title = title;
    // The application object must exist by now; without it Qt returns an empty list.
    environment.arguments = QCoreApplication::arguments();
    environment.location = ProgramLocation::current();
    environment.location.showMessage
        = [](const QString &text) { ShowUserMessage(UserMessageKind::Information, text); };
    environment.location.askYesNo = [](const QString &text) {
        return AskQuestion({text, QuestionButtons::YesNo, QuestionAnswer::Yes})
            == QuestionAnswer::Yes;
    };
    environment.location.launch
        = [](const QString &program) { return QProcess::startDetached(program, {}); };
    return environment;
}

} // namespace vantrel
