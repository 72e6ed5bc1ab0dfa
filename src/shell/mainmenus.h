#pragma once

#include "feed/inputprocessor.h"
#include "feed/sessionchanges.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;

namespace vantrel {

// The main window's menu bar and popup menus, built from one table: every item carries its
// original name as object name (the key of its check state in the settings files), its caption,
// check state, radio group and shortcut as the window is designed. Items run no handler of
// their own here; the main window and later commands connect to QAction::triggered. Main thread.
class MainMenus
{
public:
    explicit MainMenus(QMainWindow *window);

    // The item, submenu item or popup of that name; null when there is none.
    QAction *item(const QString &name) const;
    QMenu *popup(const QString &name) const;
    QMenuBar *bar() const { return m_bar; }
    // The menu bar first, then the popups: what the window's layout saves and restores.
    QList<QObject *> menus() const;

    // The session-type items in the order the start-up looks for a checked one.
    static const QStringList &SessionTypeItems();
    // The first checked session-type item, or null.
    QAction *checkedSessionType() const;

    // The session-type item of a display template.
    static QString TemplateItemName(DisplayTemplate kind);

    // The check items the parse loop and the session checks read, as they stand now.
    ParseOptions parseOptions() const;
    SessionChangeOptions sessionChangeOptions() const;

    // Visibility, availability and checks that every start forces over the stored states.
    // connectAtStart becomes the check of the connect item.
    void applyStartupStates(bool connectAtStart);

private:
    QMenu *menuFor(const QString &name) const;
    bool checked(const QString &name) const;

    QMenuBar *m_bar = nullptr;
    QHash<QString, QMenu *> m_menus; // menus and submenus by name
    QHash<QString, QMenu *> m_popups;
    QHash<QString, QAction *> m_items;
};

} // namespace vantrel
