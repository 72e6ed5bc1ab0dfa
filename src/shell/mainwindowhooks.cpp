#include "shell/mainwindowhooks.h"

#include "shell/usermessage.h"

#include <QCoreApplication>

namespace vantrel {

ProgramEnvironment ProgramEnvironment::current(const QString &title)
{
    ProgramEnvironment environment;
    environment.title = title;
    environment.arguments = QCoreApplication::arguments();
    environment.location = ProgramLocation::current();
    environment.location.showMessage
        = [](const QString &text) { ShowUserMessage(UserMessageKind::Information, text); };
    return environment;
}

} // namespace vantrel
