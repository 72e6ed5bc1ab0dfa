#include "shell/savefileprompt.h"

#include "shell/menustates.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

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
    QFileDialog dialog(QApplication::activeWindow(), prompt.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    SetFileTypes(dialog, prompt.filter);
    dialog.setDefaultSuffix(prompt.defaultExtension.startsWith(u'.')
            ? prompt.defaultExtension.mid(1)
            : prompt.defaultExtension);
    if (!prompt.fileName.isEmpty()) {
        const QFileInfo offered(prompt.fileName);
        dialog.setDirectory(offered.absolutePath());
        dialog.selectFile(offered.fileName());
    } else if (!prompt.folder.isEmpty()) {
        dialog.setDirectory(prompt.folder);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

SaveFileHandler SetSaveFileHandler(SaveFileHandler handler)
{
    return std::exchange(saveFileHandler(), std::move(handler));
}

} // namespace vantrel
