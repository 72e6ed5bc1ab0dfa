/*
 * Applies the user's choice of cars and classes to the session model, holding InputLock whenever
 * it touches the model. Team-car changes run from the list text through applyTeamCarList;
 * checkmarks and hidden cars go from a grid cell or a prompt to the free functions that change the
 * model. Dialogs run with the lock released, and so does the call to runUpdateScoreboard, which
 * takes the lock itself. cellText, titleColumn and numberCell translate grid cells into Qt model
 * cells for these commands and for the mouse gestures.
 */
#include "shell/mainframecommands.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "model/classes.h"
#include "model/teamcar.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/carselection.h"
#include "shell/checkmarkrefill.h"
#include "shell/colourscheme.h"
#include "shell/gridcopy.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/printmargins.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <algorithm>
#include <optional>

// The main window's commands that choose cars and classes: the team car, the checkmarks of the
// results, hidden and stuck cars and the classes submenu.

using namespace Qt::StringLiterals;

namespace vantrel {

// With ask the user edits the current list; without it the list in the settings, perhaps just
// changed by a gesture, is applied. The lock for the window refreshes is taken last, after
// applyTeamCarList has released its own.
void MainFrameCommands::setTeamCar(bool ask)
{
    ProgramSettings &settings = m_window.settings();
    QString list = settings.TeamCars;
    if (ask) {
        // Cancel keeps the list as it was.
        list = AskText({u"Set Team Car"_s, u"Enter Car Number"_s, list}).value_or(list);
    }
    applyTeamCarList(NormalizeTeamCarList(list), false);
    pnlSplitsResize();
    const QMutexLocker lock(&m_window.session().input().InputLock);
    m_window.events().refreshTrackerWindows();
    m_window.events().refreshSplitWindows();
    m_window.events().refreshLapWindows();
}

// Hands the list to the settings, the menu caption, the model and the session, in that order. The
// signal goes out last, with the lock released. clearAbsent picks the lookup that also clears a
// team car that is not found.
void MainFrameCommands::applyTeamCarList(const QString &list, bool clearAbsent)
{
    m_window.settings().TeamCars = list;
    if (QAction *action = item(u"mnuSetTeamCar"_s))
        action->setText(TeamCarCaption(list));
    LiveSession &session = m_window.session();
    {
        const QMutexLocker lock(&session.input().InputLock);
        if (clearAbsent)
            ResolveTeamCarClearingAbsent(session.model(), list);
        else
            ResolveTeamCar(session.model(), list);
    }
    session.setTeamCars(list);
    emit teamCarsChanged();
}

// Row 0 is the title row and grid row n is model row n - 1, so row 3 reads model row 2. A missing
// view or model, or a negative column, gives an empty text.
QString MainFrameCommands::cellText(QTableView *view, int column, int row) const
{
    if (!view || !view->model() || column < 0)
        return {};
    if (row == 0)
        return view->model()->headerData(column, Qt::Horizontal).toString();
    return view->model()->index(row - 1, column).data().toString();
}

// The match is exact and case-sensitive; the first of equal titles wins and -1 means none.
int MainFrameCommands::titleColumn(QTableView *view, const QString &title) const
{
    if (!view || !view->model())
        return -1;
    for (int n = 0; n < view->model()->columnCount(); ++n) {
        if (view->model()->headerData(n, Qt::Horizontal).toString() == title)
            return n;
    }
    return -1;
}

// Without a column titled Nr the third column, index 2, is taken to hold the car number.
QString MainFrameCommands::numberCell(int row) const
{
    QTableView *view = m_window.ui().sgdSessionResults;
    int column = titleColumn(view, u"Nr"_s);
    if (column < 0)
        column = 2;
    return cellText(view, column, row);
}

void MainFrameCommands::runUpdateScoreboard()
{
    const QMutexLocker lock(&m_window.session().input().InputLock);
    m_window.events().UpdateScoreboard();
}

// Toggles only on a data row of the CK column; the scoreboard update and the refill follow in
// either case.
void MainFrameCommands::setCompetitorCheckmark(int column, int row)
{
    QTableView *view = m_window.ui().sgdSessionResults;
    if (row >= 1 && cellText(view, column, 0) == u"CK"_s) {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        ToggleCarSelection(m_window.session().model(), CarNumberFromCell(numberCell(row)),
            m_window.session().folders().dataFolder);
    }
    runUpdateScoreboard();
    RefillAfterCheckmark(m_window);
}

// The test for a CK column also covers a grid without a model, so the loop can use the model.
void MainFrameCommands::SelectAllResults()
{
    QTableView *view = m_window.ui().sgdSessionResults;
    if (titleColumn(view, u"CK"_s) < 0)
        return;
    QStringList numbers;
    for (int row = 1; row <= view->model()->rowCount(); ++row)
        numbers.append(numberCell(row));
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        // The qualifier is needed: inside the class the bare name finds the member function, not
        // the free one.
        vantrel::SelectAllResults(
            m_window.session().model(), numbers, m_window.session().folders().dataFolder);
    }
    runUpdateScoreboard();
}

void MainFrameCommands::DeselectAllResults()
{
    QMenu *classes = item(u"mnuClasses"_s) ? item(u"mnuClasses"_s)->menu() : nullptr;
    // Tells whether a class's menu item is ticked, or gives nullopt when no checkable item has
    // that exact text.
    const auto classChecked = [classes](const QString &name) -> std::optional<bool> {
        if (!classes)
            return std::nullopt;
        for (const QAction *action : classes->actions()) {
            if (action->text() == name && action->isCheckable())
                return action->isChecked();
        }
        return std::nullopt;
    };
    const QMutexLocker lock(&m_window.session().input().InputLock);
    vantrel::DeselectAllResults(m_window.session().model(), classChecked);
}

// Works on the cell of the last recorded press, and only if that was a data row of the live
// sections. The prompt starts with the car number if the press was in the Nr column, and empty
// otherwise. The status prompt follows only when the result has an index and is not marked hidden.
void MainFrameCommands::HideCompetitor()
{
    QTableView *view = m_window.ui().sgdLiveSections;
    if (m_popup.grid != view || m_popup.row < 1)
        return;
    const QString shown = cellText(view, m_popup.column, 0) == u"Nr"_s
        ? cellText(view, m_popup.column, m_popup.row)
        : QString();
    const std::optional<QString> number
        = AskText({u"Hide Competitor"_s, u"Hide Competitor"_s, shown});
    if (!number)
        return;
    HideCompetitorResult result;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        result = vantrel::HideCompetitor(m_window.session().model(), *number);
    }
    if (result.index < 0 || result.hidden)
        return;
    if (const auto status
        = AskText({u"Change Car Status"_s, result.prompt, result.defaultStatus})) {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        ApplyCarStatus(m_window.session().model(), result.index, *status);
    }
}

void MainFrameCommands::HideAllCars()
{
    const QMutexLocker lock(&m_window.session().input().InputLock);
    vantrel::HideAllCars(m_window.session().model());
}

void MainFrameCommands::UnstickCars()
{
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        vantrel::UnstickCars(m_window.session().model());
    }
    m_window.tmrProcessInput().setEnabled(true);
}

namespace {

// Goes by caption with ampersands removed, so renaming the Classes entry in the menu table would
// make FillClassesSubMenu skip it.
QMenu *classesSubmenu(QMenu *popup)
{
    for (QAction *action : popup->actions()) {
        if (action->menu() && QString(action->text()).remove(u'&') == u"Classes"_s)
            return action->menu();
    }
    return nullptr;
}

bool fixedClassItem(const QAction *action)
{
    const QString caption = QString(action->text()).remove(u'&');
    return caption == u"All"_s || caption == u"My Class"_s;
}

} // namespace

// Class items are hidden rather than removed, so a class that comes back finds its item and tick
// again. With items GT3 and GTE and session classes GT3 and LMP2, GTE is hidden, GT3 stays and
// LMP2 is added. Fewer than two classes hide the whole submenu.
void MainFrameCommands::FillClassesSubMenu(QMenu *popup)
{
    if (popup->objectName() == u"ppmSessionResults"_s) {
        if (QAction *remove = item(u"mnuDeleteColumn"_s))
            remove->setVisible(m_popup.column >= 0);
    }
    QMenu *classes = classesSubmenu(popup);
    if (!classes)
        return;
    QStringList names;
    {
        const QMutexLocker lock(&m_window.session().input().InputLock);
        names = SessionClassNames(m_window.session().model());
    }
    if (names.size() < 2) {
        classes->menuAction()->setVisible(false);
        return;
    }
    classes->menuAction()->setVisible(true);
    for (QAction *action : classes->actions()) {
        if (!fixedClassItem(action) && !action->isSeparator())
            action->setVisible(names.contains(action->text(), Qt::CaseInsensitive));
    }
    std::optional<IniFile> classMenus; // read only when a class gets its first item
    for (const QString &name : names) {
        const auto actions = classes->actions();
        const auto existing = std::find_if(actions.begin(), actions.end(),
            [&](const QAction *action) { return action->text() == name; });
        if (existing != actions.end()) {
            (*existing)->setVisible(true);
            continue;
        }
        QAction *classItem = classes->addAction(name);
        classItem->setObjectName(ClassItemName(name));
        classItem->setCheckable(true);
        if (!classMenus)
            classMenus.emplace(
                QDir(m_window.session().folders().dataFolder).filePath(u"ClassMenus.ini"_s));
        // The key is the item's object name, which is therefore set first; a class without an
        // entry starts ticked.
        classItem->setChecked(classMenus->readBool(u"frmMain"_s, classItem->objectName(), true));
        connect(classItem, &QAction::triggered, &m_window,
            [this, classItem] { m_window.toggleMenuItem(classItem); });
    }
}

} // namespace vantrel
