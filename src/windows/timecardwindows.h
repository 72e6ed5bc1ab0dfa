#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class QWidget;

namespace vantrel {

class TfrmMain;
class TfrmTimeCard;
class WindowRegistry;

// Brings a window forward wherever it is: a floating one is shown, restored, raised and
// activated (a visible one is never hidden); a docked one has its tab pages made current and
// the window holding them shown. The window gets the focus when it is visible, else mainWindow.
void BringWindowToFront(QWidget *form, QWidget *mainWindow);

// TimeCardWindows: the cards ShowTimeCard made, oldest first; a hidden card stays in the list.
// Owned by the main window; main thread.
class TimeCardWindows : public QObject
{
    Q_OBJECT

public:
    explicit TimeCardWindows(TfrmMain &main);

    // Opens the card of a car list, or brings forward the open card that was opened with the
    // same text; fills it and gives its grid the focus.
    TfrmTimeCard *ShowTimeCard(const QString &carList);
    std::vector<TfrmTimeCard *> cards() const;

    // The main window's Undock All: every docked card floats.
    void undockAll();
    // The main window's Close All Popups: every card is closed and destroyed, the list emptied.
    void closeAll();

private:
    TfrmMain &m_main;
    std::vector<QPointer<TfrmTimeCard>> m_cards;
};

// Registers the start-up card and wires the main window's time card commands (ShowTimeCard,
// AddCarToCard, the live refresh) to the cards. Call once, before the start-up windows are made.
TimeCardWindows *AttachTimeCards(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
