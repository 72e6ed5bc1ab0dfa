#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class QObject;
class QWidget;

namespace vantrel {

class IniFile;

// The registry of a window's saved controls, in the order they are saved and
// restored, for SaveFormLayout and RestoreFormLayout. Each control's object
// name is its key in the settings files, so it is set before the control is
// added. The window owns its FormLayout; main thread only.
class FormLayout
{
public:
    // How a control is saved. The Qt classes each kind expects:
    enum class Kind {
        Menu, // QMenuBar, QMenu or QAction: check states of the items
        CheckBox, // QAbstractButton, checked
        Edit, // QLineEdit, text
        Timer, // any QObject with an "interval" property (ms)
        RadioGroup, // QButtonGroup, index of the checked button in buttons()
        RadioButton, // QAbstractButton, checked
        CheckListBox, // QListWidget with checkable items
        ComboBox, // QComboBox, items and text
        FileListBox, // QAbstractItemView over a QFileSystemModel, its folder
        Grid, // QAbstractItemView (string or drawn grid), font
        Splitter, // QSplitter, orientation and first handle position
        Panel, // QWidget (QLabel: caption alignment), bounds and font
        ListBox, // QAbstractItemView, bounds and font
        Shape, // QWidget filled with its background colour
        DBGrid, // QTableView over a dataset, bounds, font and column set
    };

    struct Entry
    {
        QPointer<QObject> control;
        Kind kind;
    };

    explicit FormLayout(QWidget *window);

    QWidget *window() const { return m_window; }
    // The window's object name: the section of its own keys.
    QString windowName() const;

    // Adds a control after those already added. Controls without an object
    // name are skipped when saving and restoring.
    void add(QObject *control, Kind kind);
    const std::vector<Entry> &entries() const { return m_entries; }

    // "FormStyle" and "BorderStyle" codes. Qt window flags show only some of
    // them (a docked window has none), so the codes last read or set are kept
    // and written back where the flags do not say otherwise.
    int32_t formStyle() const { return m_formStyle; }
    void setFormStyle(int32_t code) { m_formStyle = code; }
    int32_t borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int32_t code) { m_borderStyle = code; }

    // Folder of the database grids' column-set files ("<window>_<grid>.dbg");
    // the user's config folder unless set.
    QString columnSetFolder() const;
    void setColumnSetFolder(const QString &folder) { m_columnSetFolder = folder; }
    QString columnSetFile(const QString &gridName) const;

private:
    QPointer<QWidget> m_window;
    std::vector<Entry> m_entries;
    int32_t m_formStyle = 0;
    int32_t m_borderStyle = 2;
    QString m_columnSetFolder;
};

// Writes the window's keys (docking, normal bounds and styles when
// includePosition is set, font, colour, visibility) and its controls' values,
// then writes the settings file to disk. A minimized window is normal
// afterwards. Returns false when the file could not be written.
bool SaveFormLayout(FormLayout &layout, IniFile &ini, bool includePosition);

// The same keys except "Visible", for a write-through settings file; nothing
// else is flushed.
void SaveFormLayoutToIniFile(FormLayout &layout, IniFile &ini, bool includePosition);

// Reads the window's bounds, styles, state (minimized comes back normal),
// font and colour, then each control's value; a missing key leaves the value
// as it is. No control's handler runs. Docking keys are for the dock manager
// and are not read here.
void RestoreFormLayout(FormLayout &layout, const IniFile &ini, bool keepOnDesktop);

// Moves a top-level window whose top-left corner lies off the desktop (the
// rectangle spanning all screens) back onto it: above or left of it to its
// edge, at or beyond its bottom or right edge so that it ends at that edge.
// A window whose corner lies on the desktop is not moved. Docked windows are
// left alone.
void KeepFormOnDesktop(QWidget *window);

// Moves a top-level window wholly onto the desktop where it fits: Left := min(max(Left, desktop
// left), desktop right edge - Width), Top likewise; a window wider or taller than the desktop
// ends with its right or bottom edge there. Docked windows are left alone.
void ClampFormToDesktop(QWidget *window);

// A window may grow at most to the work area of the screen it is on plus 15 pixels, so its
// frame can hang over the edges as a maximised window's does. Called on every resize.
void LimitHeightToWorkArea(QWidget *window);

} // namespace vantrel
