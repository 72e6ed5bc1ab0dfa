/*
 * Puts a popup menu into a given order in two passes. The first empties the menu and remembers its
 * named actions; the second walks the entries and puts a remembered action back, builds a new one
 * or adds a separator. Whatever is still remembered at the end goes back to the caller.
 */
#include "windows/popuporder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace vantrel {

std::map<QString, QAction *> ArrangePopup(
    QWidget *window, QMenu *menu, std::span<const PopupEntry> entries)
{
    std::map<QString, QAction *> frame;
    for (QAction *action : menu->actions()) {
        // actions() returns a list of its own, so removing from the menu leaves this loop intact.
        // Unnamed actions cannot be matched and are dropped.
        if (!action->objectName().isEmpty())
            frame[action->objectName()] = action;
        menu->removeAction(action);
    }
    for (const PopupEntry &entry : entries) {
        const QString name = QString::fromUtf16(entry.name);
        if (name == u"-"_s) {
            menu->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf16(entry.caption);
        QAction *action = nullptr;
        if (const auto found = frame.find(name); found != frame.end()) {
            action = found->second;
            // Taken out of the map so that only unplaced actions remain in the returned one.
            frame.erase(found);
            menu->addAction(action);
        } else if (name == u"mnuClasses"_s) {
            auto *classes = new QMenu(caption, menu);
            action = classes->menuAction();
            menu->addAction(action);
            QAction *all = classes->addAction(u"All Classes"_s);
            all->setObjectName(u"mnuAllClasses"_s);
            all->setCheckable(true);
        } else {
            action = menu->addAction(caption);
            const QString keys = QString::fromUtf16(entry.keys);
            if (!keys.isEmpty()) {
                action->setShortcut(QKeySequence(keys));
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                // Adding the action to the window lets its shortcut work while the popup is
                // closed.
                window->addAction(action);
            }
        }
        action->setObjectName(name);
        action->setText(caption);
        action->setCheckable(entry.checkable);
    }
    return frame;
}

} // namespace vantrel
