#pragma once

#include <QString>

#include <map>
#include <span>

class QAction;
class QMenu;
class QWidget;

namespace vantrel {

// One item of a window's popup in its place: "-" stands for a separator.
struct PopupEntry
{
    const char16_t *name;
    const char16_t *caption;
    const char16_t *keys;
    bool checkable;
};

// Lays a window's popup out in the entries' order. The frame's items are taken over by name,
// "mnuClasses" becomes a submenu holding "mnuAllClasses", any other new item gets its shortcut
// on the window. Returns the frame's items the order leaves out of the menu.
std::map<QString, QAction *> ArrangePopup(
    QWidget *window, QMenu *menu, std::span<const PopupEntry> entries);

} // namespace vantrel
