#pragma once

#include "shell/templatewindows.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vantrel {

class DockManager;
class MainMenus;
class MainWindowUi;

// The form names of the windows that a PopUps item shows, hides or brings forward; empty for
// an item that is not one of them.
QString PopupWindowName(const QString &itemName);

// Shows a floating window that is hidden and hides one that is shown; restores a minimised
// one; brings a docked window's page forward (a page is never hidden this way) and shows the
// window that holds it, with hostFont; toggles a window docked in a panel. Last the window, or
// the main window when it stays hidden, takes the focus.
void TogglePopUp(QWidget *window, QWidget *mainWindow, const QFont &hostFont);

// Main: the main page and the live-sections page forward, the main window restored.
void ShowMainView(MainWindowUi &ui, QWidget *mainWindow);

// Moves every visible floating window back onto the desktop.
void ResetWindowLocations(const QList<QWidget *> &windows);

// The floating windows of the program under the main window, in the order they were made: its
// own child windows, then those further down (a legend owned by a map, a window floating from a
// dock host). Menus, tooltips and other popups are none.
QList<QWidget *> OwnedForms(const QWidget *mainWindow);

// The main window's Windows menu as it opens: one item per visible floating form other than
// the main window, under its name without "frm"; items of forms that went away are removed,
// items it did not add stay. addedItems is the list of items it added before.
void UpdateWindowsList(QMenu *menu, const QList<QWidget *> &forms, const QWidget *mainWindow,
    QList<QPointer<QAction>> &addedItems, const std::function<void(QAction *)> &onItemAdded);
// The form an item of that caption names: the first whose name is the caption (without "&")
// or "frm" + the caption.
QWidget *FindListedForm(const QList<QWidget *> &forms, const QString &caption);
// Restored when minimised, brought to the front, moved back onto the desktop, focused.
void BringForward(QWidget *form);

// The popup-window commands of the main window's menus (PopUps, Windows, Undock All, Close All
// Popups, Open all popups, Main, Minimize, Reset, Window Manager). Owned by the main window;
// main thread.
class WindowCommands : public QObject
{
    Q_OBJECT

public:
    using FindWindow = std::function<QWidget *(const QString &formName)>;
    // Makes a start-up window again (one that was closed and destroyed).
    using MakeWindow = std::function<QWidget *(const QString &formName)>;

    WindowCommands(MainMenus &menus, MainWindowUi &ui, DockManager &docking, QWidget *mainWindow,
        FindWindow find, MakeWindow make);

    void togglePopUps(QAction *sender);
    void undockAll();
    void closeAllPopups();
    void openAllPopups();

    // Whether windows of a family are open: Open all popups adds no further graph, map, clock or
    // scoreboard window beside one that is. Unset: none are.
    void setFamilyOpen(std::function<bool(WindowFamily family)> isOpen)
    {
        m_familyOpen = std::move(isOpen);
    }

private:
    MainMenus &m_menus;
    MainWindowUi &m_ui;
    DockManager &m_docking;
    QWidget *m_mainWindow;
    FindWindow m_find;
    MakeWindow m_make;
    std::function<bool(WindowFamily family)> m_familyOpen;
    QList<QPointer<QAction>> m_listedItems;
};

} // namespace vantrel
