/*
 * A top-level widget owned by the main window, with the form name as initial title.
 */
#include "shell/windowframe.h"

namespace vantrel {

WindowFrame::WindowFrame(const QString &className, const QString &formName, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window)
    , m_className(className)
{
    setObjectName(formName);
    setWindowTitle(formName);
}

} // namespace vantrel

#include "moc_windowframe.cpp"
