#include "shell/usermessage.h"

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
    if (const UserMessageHandler &handler = installedHandler()) {
        handler(kind, text);
        return;
    }
    const QString title = QApplication::applicationDisplayName();
    if (kind == UserMessageKind::Error)
        QMessageBox::critical(QApplication::activeWindow(), title, text, QMessageBox::Ok);
    else
        QMessageBox::information(QApplication::activeWindow(), title, text, QMessageBox::Ok);
}

UserMessageHandler SetUserMessageHandler(UserMessageHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

} // namespace vantrel
