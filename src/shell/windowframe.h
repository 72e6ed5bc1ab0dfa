#pragma once

#include <QString>
#include <QWidget>

namespace vantrel {

// A start-up window whose own code has not been written yet: an empty, hidden window floating
// over the main window, with the original class name and, as object name, the form name that
// names its settings section. Main thread.
class WindowFrame : public QWidget
{
    Q_OBJECT

public:
    WindowFrame(const QString &className, const QString &formName, QWidget *mainWindow);
    QString className() const { return m_className; }

private:
    QString m_className;
};

} // namespace vantrel
