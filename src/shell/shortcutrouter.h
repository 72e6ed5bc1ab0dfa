#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>

class QAction;
class QMenuBar;
class QWidget;

namespace vantrel {

// The action that answers key where focus is: the first widget from the focus upwards whose own
// actions bind the key to an enabled action; then an enabled item of bar (its menus and
// submenus). Null when none does.
QAction *ClaimingAction(const QWidget *focus, const QKeySequence &key, const QMenuBar *bar);

// Keys that a window on the main window and the main window both bind (Ctrl+C, Ctrl+S, F5, the
// close keys) would reach neither: Qt fires no action of an ambiguous key. This filter of the
// application gives such a key to the window with the focus, docked or floating, and to the
// main window's command when no window with the focus claims it; a floating window of the
// program reaches the main window's commands, and the mnemonics of its menu titles, as a docked
// one does. Main thread.
class ShortcutRouter : public QObject
{
public:
    // Filters the application's events for as long as mainWindow lives.
    ShortcutRouter(QWidget *mainWindow, QMenuBar *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool routeAmbiguous(QObject *receiver, const QKeySequence &key);
    bool routeFromFloating(QObject *receiver, QEvent *event);

    QWidget *m_main;
    QPointer<QMenuBar> m_bar;
    bool m_sending = false;
    // The key press that follows a key the router already answered goes nowhere.
    QKeySequence m_swallow;
};

} // namespace vantrel
