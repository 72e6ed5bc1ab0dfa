/*
 * Brings windows forward, whether floating or docked in tabs, and manages the open time cards by
 * their car lists. ShowTimeCard reuses the card with the same list or makes a new one; the manager
 * holds QPointers, so a card destroyed elsewhere reads as null. AttachTimeCards connects the
 * manager to the registry, the menus and the open commands. It is a child of the main window, and
 * those connections keep plain pointers to it.
 */
#include "windows/timecardwindows.h"

#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/windowopencommands.h"
#include "shell/windowregistry.h"
#include "windows/tfrmtimecard.h"

#include <QAction>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

void BringWindowToFront(QWidget *form, QWidget *mainWindow)
{
    if (!form)
        return;
    if (form->isWindow()) {
        // show() alone would leave a minimized window minimized.
        if (form->isMinimized())
            form->showNormal();
        form->show();
        form->raise();
        form->activateWindow();
    } else {
        form->show();
        // Climbs to the top-level window and selects the page at every tab widget on the way, so
        // nested tabs all open. A page's parent is the tab widget's inner stack, hence the two
        // steps up.
        for (QWidget *parent = form->parentWidget(); parent; parent = parent->parentWidget()) {
            auto *stack = qobject_cast<QStackedWidget *>(parent->parentWidget());
            if (auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
                tabs && tabs->indexOf(parent) >= 0) {
                tabs->setTabVisible(tabs->indexOf(parent), true);
                tabs->setCurrentWidget(parent);
            }
            if (parent->isWindow()) {
                if (parent->isMinimized())
                    parent->showNormal();
                parent->show();
                parent->raise();
                break;
            }
        }
    }
    if (form->isVisible())
        form->setFocus();
    else if (mainWindow)
        mainWindow->setFocus();
}

TimeCardWindows::TimeCardWindows(TfrmMain &main)
    : QObject(&main)
    , m_main(main)
{ }

std::vector<TfrmTimeCard *> TimeCardWindows::cards() const
{
    std::vector<TfrmTimeCard *> list;
    for (const QPointer<TfrmTimeCard> &card : m_cards) {
        if (card)
            list.push_back(card);
    }
    return list;
}

TfrmTimeCard *TimeCardWindows::ShowTimeCard(const QString &carList)
{
    TfrmTimeCard *card = nullptr;
    for (const QPointer<TfrmTimeCard> &open : m_cards) {
        // The text must match exactly: "7,12" and "12,7" open two cards.
        if (open && open->CarListText == carList) {
            card = open;
            BringWindowToFront(card, &m_main);
            break;
        }
    }
    if (!card) {
        const TfrmTimeCard *previous = m_cards.empty() ? nullptr : m_cards.back().data();
        // Numbers follow the last card in the list, starting at 1 when there is none or it has
        // been destroyed.
        card = new TfrmTimeCard(m_main, previous ? previous->tag() + 1 : 1, &m_main);
        card->openCard = [this](const QString &cars) { return ShowTimeCard(cars); };
        // Cascades the cards: after one at 100, 80 the next opens at 110, 90.
        if (previous)
            card->move(previous->x() + 10, previous->y() + 10);
        m_cards.emplace_back(card);
    }
    card->raise();
    card->CarListText = carList;
    card->show();
    if (QAction *all = card->item(u"mnuShowAll"_s))
        all->setChecked(false);
    card->RefreshTimeCard(carList);
    card->grid()->setFocus();
    return card;
}

void TimeCardWindows::undockAll()
{
    for (TfrmTimeCard *card : cards()) {
        if (card->docked())
            card->UnDock();
    }
}

void TimeCardWindows::closeAll()
{
    const std::vector<TfrmTimeCard *> open = cards();
    // Emptied before closing, so code run by close() finds no cards to reuse. The explicit delete
    // is needed because close() by itself may only hide a widget.
    m_cards.clear();
    for (TfrmTimeCard *card : open) {
        card->close();
        delete card;
    }
}

TimeCardWindows *AttachTimeCards(TfrmMain &main, WindowRegistry &registry)
{
    auto *windows = new TimeCardWindows(main);
    registry.registerWindow(u"TfrmTimeCard"_s, [&main, windows](QWidget *owner) {
        // This card has tag -1 and does not join the manager's list, so undockAll, closeAll and
        // the hooks below pass it over.
        auto *card = new TfrmTimeCard(main, -1, owner);
        card->openCard = [windows](const QString &cars) { return windows->ShowTimeCard(cars); };
        return card;
    });
    // Connected before the main window's own window commands, so the cards go first, as the
    // cards of the list come before the fixed windows in both commands.
    if (QAction *undock = main.menus().item(u"mnuUndockAll"_s))
        QObject::connect(undock, &QAction::triggered, windows, [windows] { windows->undockAll(); });
    if (QAction *close = main.menus().item(u"mnuCloseAllPopups"_s))
        QObject::connect(close, &QAction::triggered, windows, [windows] { windows->closeAll(); });
    TimeCardHooks hooks;
    hooks.windows = [windows] {
        std::vector<TimeCardView *> views;
        // Copied one by one because a vector of derived pointers does not convert to a vector of
        // base pointers.
        for (TfrmTimeCard *card : windows->cards())
            views.push_back(card);
        return views;
    };
    hooks.showTimeCard = [windows](const QString &carList) { windows->ShowTimeCard(carList); };
    hooks.addCarToCard = [](QWidget *card, const QString &carNumber) {
        if (auto *timeCard = qobject_cast<TfrmTimeCard *>(card))
            timeCard->AddCarToCard(carNumber);
    };
    main.openCommands().setTimeCardHooks(std::move(hooks));
    return windows;
}

} // namespace vantrel

#include "moc_timecardwindows.cpp"
