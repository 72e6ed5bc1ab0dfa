#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QFileDialog;
class QObject;
class QTableView;

namespace vantrel {

class IniFile;

// Menu check states, string-grid column titles and widths, and file-dialog
// filters, kept in settings files by the windows' own save and load routines
// and by the form layout. Main thread.

// Writes the check state of every named item under a menu bar, a menu or an
// action (and, for a menu or an action with a menu, of the items below it) to
// section, key = the item's object name, "1" or "0". Anything else writes
// nothing. The caller flushes the file.
void SaveMenuChecks(QObject *menu, IniFile &ini, const QString &section);
// The same writer, kept for write-through settings files.
void SaveMenuChecksToIniFile(QObject *menu, IniFile &ini, const QString &section);

// Sets each named item's check state from section, the current state being the
// default. Setting a check state never triggers an item (click logic connects
// to QAction::triggered); in an exclusive group, checking one item clears its
// mates and their own saved states are read afterwards.
void RestoreMenuChecks(QObject *menu, const IniFile &ini, const QString &section);

// Section named after the grid: "Col_<n>_Name" (the header title) and
// "Col_<n>_Width" (pixels; 0 for a hidden column) for every column.
void SaveGridColumns(const QTableView *grid, IniFile &ini);
// Reads titles and widths back with the current ones as defaults; a width of 0
// hides the column. The column count stays; saved columns beyond it are ignored.
void RestoreGridColumns(QTableView *grid, const IniFile &ini);

// The Qt name filters of a file-type text: "|"-separated pairs of display name
// and mask ("CSV|*.csv|All Files|*.*" gives "CSV (*.csv)" and
// "All Files (*.*)"); ";" between patterns of a mask; an odd last field gives a
// filter with an empty mask; an empty text gives none.
QStringList FileTypeFilters(const QString &fileTypes);
// Replaces the dialog's name filters by FileTypeFilters(fileTypes).
void SetFileTypes(QFileDialog &dialog, const QString &fileTypes);

// Asks for a file in a modal open (an existing file) or save dialog with the file-type text, the
// default extension ("." optional) and the file offered first, else the folder it opens in;
// nothing when cancelled.
struct FileDialogRequest
{
    bool save = false;
    QString title;
    QString fileTypes;
    QString defaultExtension;
    QString fileName;
    QString folder;
};
std::optional<QString> ExecFileDialog(const FileDialogRequest &request);

} // namespace vantrel
