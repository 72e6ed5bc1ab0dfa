#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// How the shell's helpers tell the user about a failure they report
// themselves (a layout that cannot be restored, a print error): a message box
// unless a handler is installed, as tests and unattended runs do. Main thread.

enum class UserMessageKind { Information, Error };

using UserMessageHandler = std::function<void(UserMessageKind kind, const QString &text)>;

void ShowUserMessage(UserMessageKind kind, const QString &text);

// Installs handler (an empty one restores the message box) and returns the
// previous one.
UserMessageHandler SetUserMessageHandler(UserMessageHandler handler);

} // namespace vantrel
