/*
 * Sends each save-file question to a replaceable handler or, when none is installed, to the
 * dialog; both functions share one handler slot.
 */
#include "shell/savefileprompt.h"

#include "shell/menustates.h"


#include <utility>

namespace vantrel {

namespace {

SaveFileHandler &saveFileHandler()
{
    static SaveFileHandler handler;
    return handler;
}

} // namespace

std::optional<QString> AskSaveFileName(const SaveFilePrompt &prompt)
{
    if (const SaveFileHandler &handler = saveFileHandler())
        return handler(prompt);
    return ExecFileDialog({true, prompt.title, prompt.filter, prompt.defaultExtension,
        prompt.fileName, prompt.folder});
}

SaveFileHandler SetSaveFileHandler(SaveFileHandler handler)
{
    // The previous handler comes back so that a caller can restore it.
    return std::exchange(saveFileHandler(), std::move(handler));
}

} // namespace vantrel
