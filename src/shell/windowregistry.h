#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

namespace vantrel {

// Makes one of the start-up windows, owned by (and floating over) the main window.
using WindowFactory = std::function<QWidget *(QWidget *mainWindow)>;

// The windows created once at start-up, by class name. A window's own code is registered here
// with one line (in the program's main file, which sees every area); a class without a factory
// gets an empty WindowFrame. Main thread.
class WindowRegistry
{
public:
    // The 34 class names in the order the start-up creates them.
    static const QStringList &StartupOrder();
    // The object name (and settings section) of a window class: the class name without its "T".
    static QString FormName(const QString &className);

    void registerWindow(const QString &className, WindowFactory factory);
    bool hasFactory(const QString &className) const;

    // The registered window, or a frame; hidden unless its creation docked it into a page, with
    // the form name as object name unless the window named itself.
    QWidget *create(const QString &className, QWidget *mainWindow) const;

    // Creates every start-up window once, in StartupOrder.
    std::vector<QPointer<QWidget>> createStartupWindows(QWidget *mainWindow) const;

private:
    std::map<QString, WindowFactory> m_factories;
};

// The start-up window of that form name, or null.
QWidget *FindStartupWindow(const std::vector<QPointer<QWidget>> &windows, const QString &formName);

} // namespace vantrel
