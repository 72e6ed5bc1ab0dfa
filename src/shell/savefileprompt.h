#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vantrel {

// The file a save command writes, asked in a save dialog unless a handler is installed, as tests
// and unattended runs do. Main thread.
struct SaveFilePrompt
{
    QString title;
    QString filter; // "Name|*.ext|All Files|*.*"
    QString defaultExtension;
    QString fileName; // offered first; may be empty
    QString folder; // where the dialog opens when no file name is offered
};

using SaveFileHandler = std::function<std::optional<QString>(const SaveFilePrompt &prompt)>;

// The chosen file, or nothing when the dialog was cancelled.
std::optional<QString> AskSaveFileName(const SaveFilePrompt &prompt);
// Installs handler (an empty one restores the dialog) and returns the previous one.
SaveFileHandler SetSaveFileHandler(SaveFileHandler handler);

} // namespace vantrel
