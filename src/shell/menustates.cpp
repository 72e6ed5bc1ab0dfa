/*
 * Keeps menu check marks and table columns in an IniFile and runs the file dialogs. Saving and
 * restoring checks pass their own action to one shared menu walk, so both cover the same items;
 * the grid routines share columnKey in the same way. ExecFileDialog fills a dialog from a request,
 * with its filters coming from FileTypeFilters through SetFileTypes. Nothing is kept between
 * calls.
 */
#include "shell/menustates.h"

#include "common/textutils.h"
#include "platform/inifile.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using ItemVisitor = std::function<void(QAction *)>;

// Visits an item, then each child and, for a child with children of its own,
// that child's subtree. Items deep in the tree are visited more than once,
// which is harmless for both the writer and the reader.
void visitItem(QAction *item, const ItemVisitor &visit)
{
    visit(item);
    QMenu *submenu = item->menu();
    if (!submenu)
        return;
    for (QAction *child : submenu->actions()) {
        visit(child);
        // A child with a filled submenu is visited above and again as the start of its own walk: A
        // holding B holding C gives A, B, B, C. An empty submenu adds no second visit.
        if (child->menu() && !child->menu()->actions().isEmpty())
            visitItem(child, visit);
    }
}

// A bar or menu is walked through its items. Null or an object of another type fails each cast and
// nothing is visited.
void visitMenu(QObject *menu, const ItemVisitor &visit)
{
    if (auto *bar = qobject_cast<QMenuBar *>(menu)) {
        for (QAction *item : bar->actions())
            visitItem(item, visit);
    } else if (auto *popup = qobject_cast<QMenu *>(menu)) {
        for (QAction *item : popup->actions())
            visitItem(item, visit);
    } else if (auto *item = qobject_cast<QAction *>(menu)) {
        visitItem(item, visit);
    }
}

QString columnKey(int column, const QString &what)
{
    return u"Col_"_s + QString::number(column) + u'_' + what;
}

} // namespace

void SaveMenuChecks(QObject *menu, IniFile &ini, const QString &section)
{
    // The object name is the key, so unnamed items are left out and two items of the same name
    // share one entry, the later visit winning.
    visitMenu(menu, [&](QAction *item) {
        if (!item->objectName().isEmpty())
            ini.writeBool(section, item->objectName(), item->isChecked());
    });
}

void SaveMenuChecksToIniFile(QObject *menu, IniFile &ini, const QString &section)
{
    SaveMenuChecks(menu, ini, section);
}

void RestoreMenuChecks(QObject *menu, const IniFile &ini, const QString &section)
{
    visitMenu(menu, [&](QAction *item) {
        if (!item->objectName().isEmpty())
            item->setChecked(ini.readBool(section, item->objectName(), item->isChecked()));
    });
}

void SaveGridColumns(const QTableView *grid, IniFile &ini)
{
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const QString section = grid->objectName();
    for (int column = 0; column < model->columnCount(); ++column) {
        ini.writeString(section, columnKey(column, u"Name"_s),
            model->headerData(column, Qt::Horizontal).toString());
        // Writing 0 marks a hidden column, which RestoreGridColumns hides again.
        ini.writeInteger(section, columnKey(column, u"Width"_s),
            grid->isColumnHidden(column) ? 0 : grid->columnWidth(column));
    }
}

void RestoreGridColumns(QTableView *grid, const IniFile &ini)
{
    QAbstractItemModel *model = grid->model();
    if (!model)
        return;
    const QString section = grid->objectName();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        const QString saved = ini.readString(section, columnKey(column, u"Name"_s), title);
        if (saved != title)
            model->setHeaderData(column, Qt::Horizontal, saved);
        // Uses the same coding as the file, so a hidden column without a stored width stays
        // hidden.
        const int current = grid->isColumnHidden(column) ? 0 : grid->columnWidth(column);
        const int width = ini.readInteger(section, columnKey(column, u"Width"_s), current);
        // Negative widths hide the column too; a positive one shows it again, even if it was
        // hidden before.
        if (width <= 0) {
            grid->setColumnHidden(column, true);
        } else {
            grid->setColumnHidden(column, false);
            grid->setColumnWidth(column, width);
        }
    }
}

QStringList FileTypeFilters(const QString &fileTypes)
{
    QStringList filters;
    QString rest = fileTypes;
    const QString bar = u"|"_s;
    while (!rest.isEmpty()) {
        // Each call takes one field off rest, which ends the loop. "CSV|*.csv; *.txt" gives the
        // name "CSV" and two patterns, trimmed and joined by a space as Qt expects: "CSV (*.csv
        // *.txt)".
        const QString name = NextField(bar, rest);
        const QString mask = NextField(bar, rest);
        QStringList patterns = mask.split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = pattern.trimmed();
        filters.append(name + u" ("_s + patterns.join(u' ') + u')');
    }
    return filters;
}

void SetFileTypes(QFileDialog &dialog, const QString &fileTypes)
{
    dialog.setNameFilters(FileTypeFilters(fileTypes));
}

std::optional<QString> ExecFileDialog(const FileDialogRequest &request)
{
    QFileDialog dialog(PromptOwner(), request.title);
    dialog.setWindowFlags(dialog.windowFlags() | PromptFlags);
    if (request.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    SetFileTypes(dialog, request.fileTypes);
    // Both ".csv" and "csv" give "csv".
    dialog.setDefaultSuffix(request.defaultExtension.startsWith(u'.')
            ? request.defaultExtension.mid(1)
            : request.defaultExtension);
    if (!request.fileName.isEmpty()) {
        // The file name wins over folder. A bare name is resolved against the working directory,
        // and that is where the dialog then opens.
        const QFileInfo offered(request.fileName);
        dialog.setDirectory(offered.absolutePath());
        dialog.selectFile(offered.fileName());
    } else if (!request.folder.isEmpty()) {
        dialog.setDirectory(request.folder);
    }
    // The second test guards constFirst, which needs a list that is not empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace vantrel
