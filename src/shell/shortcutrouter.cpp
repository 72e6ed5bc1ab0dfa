#include "shell/shortcutrouter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTabBar>
#include <QWidget>

namespace vantrel {
namespace {

// An enabled item of the menus under actions that binds key; a hidden submenu's items are out of
// reach, as they are for Qt.
QAction *MenuItemFor(const QList<QAction *> &actions, const QKeySequence &key)
{
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu()) {
            if (!action->isVisible())
                continue;
            if (QAction *found = MenuItemFor(menu->actions(), key))
                return found;
        } else if (action->isEnabled() && action->shortcuts().contains(key)) {
            return action;
        }
    }
    return nullptr;
}

struct Claim
{
    QAction *action = nullptr;
    const QWidget *owner = nullptr; // the widget whose actions hold it
};

Claim ClaimFor(const QWidget *focus, const QKeySequence &key, const QMenuBar *bar)
{
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (!w->isVisible())
            continue;
        for (QAction *action : w->actions()) {
            if (!action->isEnabled() || !action->shortcuts().contains(key))
                continue;
            if (action->shortcutContext() == Qt::WidgetShortcut && w != focus)
                continue;
            return {action, w};
        }
    }
    if (bar) {
        if (QAction *action = MenuItemFor(bar->actions(), key))
            return {action, bar};
    }
    return {};
}

// The visible, enabled title of bar whose mnemonic is key (Alt+F for "&File").
QAction *MenuTitleFor(const QMenuBar *bar, const QKeySequence &key)
{
    if (!bar)
        return nullptr;
    for (QAction *title : bar->actions()) {
        if (title->isVisible() && title->isEnabled()
            && QKeySequence::mnemonic(title->text()) == key)
            return title;
    }
    return nullptr;
}

// Whether a visible, enabled control of window has key as its mnemonic (a button, a label's
// buddy, a group box, a tab, a menu title of its own): Qt gives the key to that control.
bool BindsMnemonic(const QWidget *window, const QKeySequence &key)
{
    const auto usable = [](const QWidget *w) { return w->isVisible() && w->isEnabled(); };
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!usable(w))
            continue;
        if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            if (QKeySequence::mnemonic(button->text()) == key)
                return true;
        } else if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->buddy() && QKeySequence::mnemonic(label->text()) == key)
                return true;
        } else if (const auto *group = qobject_cast<const QGroupBox *>(w)) {
            if (QKeySequence::mnemonic(group->title()) == key)
                return true;
        } else if (const auto *tabs = qobject_cast<const QTabBar *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabEnabled(i) && QKeySequence::mnemonic(tabs->tabText(i)) == key)
                    return true;
            }
        } else if (const auto *bar = qobject_cast<const QMenuBar *>(w)) {
            if (MenuTitleFor(bar, key))
                return true;
        }
    }
    return false;
}

// Whether window is one of the program's own floating windows: a plain top-level window whose
// parent chain leads to the main window (dialogs and popups keep their keys to themselves).
bool FloatsOver(const QWidget *window, const QWidget *main)
{
    if (window == main || window->windowType() != Qt::Window)
        return false;
    for (const QWidget *w = window->parentWidget(); w; w = w->parentWidget()) {
        if (w == main)
            return true;
    }
    return false;
}

} // namespace

QAction *ClaimingAction(const QWidget *focus, const QKeySequence &key, const QMenuBar *bar)
{
    return ClaimFor(focus, key, bar).action;
}

ShortcutRouter::ShortcutRouter(QWidget *mainWindow, QMenuBar *bar)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_bar(bar)
{
    qApp->installEventFilter(this);
}

bool ShortcutRouter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut: {
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        return shortcut->isAmbiguous() && routeAmbiguous(watched, shortcut->key());
    }
    case QEvent::ShortcutOverride:
        return routeFromFloating(watched, event);
    case QEvent::KeyPress:
        if (!m_swallow.isEmpty()) {
            const QKeySequence key(static_cast<QKeyEvent *>(event)->keyCombination());
            const bool answered = key == m_swallow;
            m_swallow = QKeySequence();
            return answered;
        }
        return false;
    default:
        return false;
    }
}

bool ShortcutRouter::routeAmbiguous(QObject *receiver, const QKeySequence &key)
{
    const QWidget *focus = QApplication::focusWidget();
    // A dialog's keys stay the dialog's, whatever the main window binds.
    if (!focus || QApplication::activePopupWidget()
        || (focus->window() != m_main && !FloatsOver(focus->window(), m_main)))
        return false;
    if (QAction *action = ClaimingAction(focus, key, m_bar)) {
        action->trigger();
        return true;
    }
    // A menu title's mnemonic (Alt+F for File) belongs to the menu bar, which opens the menu.
    if (!m_bar || receiver == m_bar)
        return false;
    if (QAction *title = MenuTitleFor(m_bar, key)) {
        m_bar->setActiveAction(title);
        return true;
    }
    return false;
}

bool ShortcutRouter::routeFromFloating(QObject *watched, QEvent *event)
{
    // Only once every widget from the focus up to its window has let the key pass.
    const auto *window = qobject_cast<const QWidget *>(watched);
    const QWidget *focus = QApplication::focusWidget();
    if (!window || !window->isWindow() || !focus || focus->window() != window
        || QApplication::activePopupWidget() || QApplication::activeModalWidget()
        || !FloatsOver(window, m_main))
        return false;
    const QKeySequence key(static_cast<QKeyEvent *>(event)->keyCombination());
    const Claim claim = ClaimFor(focus, key, m_bar);
    if (claim.action) {
        // A key of the floating window itself Qt gives it as it is.
        if (claim.owner->window() == window)
            return false;
        claim.action->trigger();
    } else {
        // A main menu title's mnemonic opens that menu, as in the main window, unless a control
        // of the floating window answers to it.
        QAction *title = MenuTitleFor(m_bar, key);
        if (!title || BindsMnemonic(window, key))
            return false;
        m_bar->setActiveAction(title);
    }
    event->accept();
    m_swallow = key;
    return true;
}

} // namespace vantrel
