/*
 * Supplies the common wiring of the split windows on top of AnalysisWindow. The derived window
 * first builds its items with makeOptionItem, then setUpSplitWindow joins grid, popup and Refresh
 * to its virtual handlers and enters the window in the session's refresh targets. The destructor
 * takes that entry back, guarded by a tracked pointer that tells whether the session can still be
 * reached.
 */
#include "windows/splitwindow.h"

#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/windowopencommands.h"
#include "windows/splitgrid.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

AnalysisWindowTraits SplitWindowTraits(const QString &formName, const QString &caption)
{
    AnalysisWindowTraits traits;
    traits.formName = formName;
    traits.caption = caption;
    traits.closeShortcut = formName;
    traits.carNumberColumn = 2;
    return traits;
}

SplitWindow::SplitWindow(TfrmMain &main, const AnalysisWindowTraits &traits, QWidget *owner)
    : AnalysisWindow(main, traits, owner)
{ }

SplitWindow::~SplitWindow()
{
    // At the program's end the session goes before the main window's children; the display
    // refresh goes before the session, so while that lives the session does too.
    if (!m_sessionAlive || !m_target)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    // Cleared only while the slot still points here, so another window that has since taken the
    // slot keeps it.
    if (targets.*m_target == this)
        targets.*m_target = nullptr;
}

void SplitWindow::setUpSplitWindow(const QString &hint, bool keepContextCell,
    RefreshTarget *RefreshTargets::*target, std::function<void()> rebuild)
{
    SplitGridEvents events;
    events.clickRow = &ClickRow;
    events.clickCol = &ClickCol;
    events.doubleClick = [this] { sgdResultsDblClick(); };
    events.mouseUp = [this](int32_t row, int32_t column) { sgdResultsMouseUp(row, column); };
    events.keepContextCell = keepContextCell;
    SetUpSplitGrid(this, grid(), hint, events);
    connect(popupMenu(), &QMenu::aboutToShow, this, [this] { ppmMenuPopup(); });

    // Refresh builds the table anew, unlike a show or the window's own refresh.
    QAction *refresh = item(u"mnuRefresh"_s);
    // With a null slot this removes each connection from this signal to the window, so it has to
    // come before the connect below or it would remove that one too.
    disconnect(refresh, &QAction::triggered, this, nullptr);
    connect(refresh, &QAction::triggered, this, std::move(rebuild));

    m_target = target;
    m_main.session().windowRefresh().targets().*target = this;
    // The QPointer turns null by itself when the display refresh is destroyed, which is what the
    // destructor tests.
    m_sessionAlive = m_main.displayRefresh();
}

QAction *SplitWindow::makeOptionItem(
    const SplitOptionItem &entry, bool allClassesCheckable, QAction *existing)
{
    QMenu *menu = popupMenu();
    const QString name = QString::fromUtf16(entry.name);
    if (name.isEmpty()) {
        auto *separator = new QAction(menu);
        separator->setSeparator(true);
        return separator;
    }
    const QString caption = QString::fromUtf16(entry.caption);
    QAction *action = existing;
    if (action) {
        action->setText(caption);
    } else if (name == u"mnuRatings"_s || name == u"mnuClasses"_s) {
        auto *sub = new QMenu(caption, menu);
        sub->setObjectName(name + u"Menu"_s);
        QAction *all = sub->addAction(u"All"_s);
        // Moves ownership from the submenu to the popup; the action still shows in the submenu.
        all->setParent(menu);
        const bool ratings = name == u"mnuRatings"_s;
        all->setObjectName(ratings ? u"mnuAllRatings"_s : u"mnuAllClasses"_s);
        all->setCheckable(ratings || allClassesCheckable);
        all->setChecked(ratings);
        action = sub->menuAction();
    } else {
        action = new QAction(caption, menu);
    }
    action->setObjectName(name);
    action->setCheckable(entry.checkable);
    action->setChecked(entry.initial);
    // A null pointer and an empty string both mean no shortcut. With one, the action is also added
    // to the window, since the popup is closed when the keys are pressed.
    if (entry.shortcut && *entry.shortcut) {
        action->setShortcut(QKeySequence(QString::fromUtf16(entry.shortcut)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    return action;
}

void SplitWindow::connectToggleItems(std::span<const char16_t *const> names)
{
    for (const char16_t *name : names) {
        QAction *action = item(QString::fromUtf16(name));
        // The action is captured so that toggleMenuItem learns which item was clicked.
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
}

void SplitWindow::openTimeCard(const QString &number)
{
    try {
        m_main.openCommands().ShowTimeCard(number);
    } catch (const std::exception &) {
        // The card is not opened; the grid stays as it is.
    }
}

bool SplitWindow::checked(const QString &name) const
{
    const QAction *action = item(name);
    // An item that does not exist counts as unchecked.
    return action && action->isChecked();
}

void SplitWindow::check(const QString &name, bool on)
{
    if (QAction *action = item(name)) {
        const QSignalBlocker quiet(action);
        action->setChecked(on);
    }
}

} // namespace vantrel
