#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vantrel {

// Keeps every floating window of the program reachable: as a window is shown, its whole frame,
// title bar included, is put on a screen (ReachableFrame): a window shown for the first time, or
// one whose place lies off every screen, opens in the middle of the main window's screen. The
// main window installs one on the application and owns it; main thread.
class WindowPlacementGuard : public QObject
{
    Q_OBJECT

public:
    explicit WindowPlacementGuard(QWidget *mainWindow);

    // Puts window's frame on a screen now; firstShow as for ReachableFrame.
    void place(QWidget *window, bool firstShow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_mainWindow;
};

} // namespace vantrel
