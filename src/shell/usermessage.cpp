/*
 * Routes a message to the one installed handler or, with none, runs a modal message box that
 * blocks until it is dismissed. The handler sits in a function-local static that both functions
 * reach by reference.
 */
#include "shell/usermessage.h"

#include "shell/userquestion.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

UserMessageHandler &installedHandler()
{
    static UserMessageHandler handler;
    return handler;
}

} // namespace

void ShowUserMessage(UserMessageKind kind, const QString &text)
{
    // An empty std::function tests false, so a cleared slot falls through to the box.
    if (const UserMessageHandler &handler = installedHandler()) {
        handler(kind, text);
        return;
    }
    QMessageBox box(
        kind == UserMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
        QApplication::applicationDisplayName(), text, QMessageBox::Ok, PromptOwner(), PromptFlags);
    box.exec();
}

UserMessageHandler SetUserMessageHandler(UserMessageHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

} // namespace vantrel
