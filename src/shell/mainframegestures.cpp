/*
 * Turns mouse presses and releases on the main window's grids into commands. eventFilter finds the
 * grid behind the widget that got the event; a press first records the clicked cell, is then
 * classified by grid, button, modifiers and cell, and runs its gesture before a right click opens
 * the grid's menu. Rows are grid rows throughout: 0 is the title row, 1 the first model row, -1 no
 * row. The colour path gives up InputLock while a dialog is open.
 */
#include "shell/mainframecommands.h"

#include "analysis/livesections/livesectionscolumns.h"
#include "feed/displaytexts.h"
#include "model/classes.h"
#include "model/teamcar.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "session/livesession.h"
#include "shell/carselection.h"
#include "shell/colourscheme.h"
#include "shell/gridcopy.h"
#include "shell/mainlayout.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTableView>

// The main window's grid gestures: the popup's source cell, clicks that colour a car or its
// class, and the popup itself.

using namespace Qt::StringLiterals;

namespace vantrel {

// Records the cell first, since the gesture below takes its row from m_popup and menu commands
// read the same cell later. A press below the last row still has a column but an invalid index, so
// it is stored with row -1; a press on model row 4 is stored as row 5.
void MainFrameCommands::setPopUpSource(
    QTableView *view, const QPoint &pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = view->indexAt(pos);
    const int column = view->columnAt(pos.x());
    setPopupCell(view, column, index.isValid() ? index.row() + 1 : -1);
    // The menu item's caption depends on the clicked column's title, so it is set before the menu
    // opens.
    if (view == m_window.ui().sgdLiveSections && column >= 0) {
        if (QAction *speed = item(u"mnuShowColumnAsSpeed"_s))
            speed->setText(ShowAsSpeedCaption(cellText(view, column, 0)));
    }
    const GridGesture gesture
        = ClassifyGridClick(gridClick(view, column, m_popup.row, button, modifiers));
    switch (gesture) {
    case GridGesture::None:
        break;
    case GridGesture::ClassColor:
        colorGesture(view, column, m_popup.row, true);
        break;
    case GridGesture::CarColors:
        colorGesture(view, column, m_popup.row, false);
        break;
    // setTeamCar(false) takes the list from the settings without asking, so the settings are
    // changed first, here and in the toggle below.
    case GridGesture::ClearTeamCars:
        m_window.settings().TeamCars.clear();
        setTeamCar(false);
        break;
    case GridGesture::ToggleTeamCar:
    case GridGesture::AppendTeamCar: {
        const bool append = gesture == GridGesture::AppendTeamCar;
        const QString number = CarNumberFromCell(numberCell(m_popup.row));
        m_window.settings().TeamCars = ToggleTeamCar(m_window.settings().TeamCars, number, append);
        setTeamCar(false);
        break;
    }
    }
}

// The title is that of the clicked column whatever the row, and empty without a column.
GridClick MainFrameCommands::gridClick(QTableView *view, int column, int row,
    Qt::MouseButton button, Qt::KeyboardModifiers modifiers) const
{
    GridClick click;
    click.resultsGrid = view == m_window.ui().sgdSessionResults;
    click.leftButton = button == Qt::LeftButton;
    click.ctrl = modifiers.testFlag(Qt::ControlModifier);
    click.shift = modifiers.testFlag(Qt::ShiftModifier);
    click.alt = modifiers.testFlag(Qt::AltModifier);
    click.row = row;
    click.columnTitle = cellText(view, column, 0);
    return click;
}

// For a class the cell's text is the name, for a car the cell gives the number. The current colour
// is read under the lock, the dialog runs without it, and the choice is stored under a new lock.
// Cancelling the class or first car dialog stores nothing; cancelling the outline dialog still
// stores the car colour and passes an empty pen.
void MainFrameCommands::colorGesture(QTableView *view, int column, int row, bool classColour)
{
    SessionModel &model = m_window.session().model();
    ModelLock &lock = m_window.session().input().InputLock;
    const QString folder = m_window.session().folders().dataFolder;
    if (classColour) {
        const QString name = cellText(view, column, row);
        m_window.setWindowTitle(u"Set Color for Class: "_s + name);
        TColor current = 0;
        {
            const QMutexLocker locker(&lock);
            current = GetClassColor(model, name, folder);
        }
        if (const auto chosen = AskColor({m_window.windowTitle(), current})) {
            const QMutexLocker locker(&lock);
            SetClassColor(model, name, *chosen, folder);
        }
        // Copied out under the lock so that the caption is set without it, whether or not a colour
        // was chosen.
        QString venue, runName, code;
        {
            const QMutexLocker locker(&lock);
            venue = model.TrackData.Venue;
            runName = model.LiveSessionInfo.RunName;
            code = model.TrackData.SessionCode;
        }
        m_window.setWindowTitle(SessionCaption(m_window.environment().title, venue, runName, code));
        return;
    }
    const QString number = CarNumberFromCell(cellText(view, column, row));
    int32_t index = -1;
    TColor carColour = 0;
    TColor penColour = 0;
    {
        const QMutexLocker locker(&lock);
        index = FindOrAddCompetitor(model, number, -1, false);
        if (index >= 0) {
            carColour = model.LiveCompetitors[index].CarColor;
            penColour = model.LiveCompetitors[index].PenColor;
        }
    }
    if (index < 0)
        return;
    m_window.setWindowTitle(u"Change Car Color"_s);
    const auto car = AskColor({m_window.windowTitle(), carColour});
    if (!car)
        return;
    m_window.setWindowTitle(u"Change Outline Color"_s);
    const auto pen = AskColor({m_window.windowTitle(), penColour});
    {
        // The dialogs ran the event loop: the car is looked up again by its number.
        const QMutexLocker locker(&lock);
        SetCarColors(model, number, *car, pen, folder);
    }
    runUpdateScoreboard();
}

// FrameGrids pairs a member pointer to each grid with a menu name. A view outside that table, or
// one whose menu does not exist, opens nothing.
void MainFrameCommands::showPopup(QTableView *view, const QPoint &globalPos)
{
    MainWindowUi &ui = m_window.ui();
    for (const MainWindowUi::FrameGrid &frameGrid : MainWindowUi::FrameGrids) {
        if (view != ui.*frameGrid.view)
            continue;
        if (QMenu *popup = m_window.menus().popup(QString::fromUtf16(frameGrid.popup)))
            popup->popup(globalPos);
        return;
    }
}

bool MainFrameCommands::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);
    // A grid's mouse events reach its viewport, so the view is the parent; for the title row the
    // viewport's parent is the header, whose own parent is the view.
    auto *widget = qobject_cast<QWidget *>(watched);
    auto *view = widget ? qobject_cast<QTableView *>(widget->parentWidget()) : nullptr;
    auto *header = widget ? qobject_cast<QHeaderView *>(widget->parentWidget()) : nullptr;
    if (header)
        view = qobject_cast<QTableView *>(header->parentWidget());
    if (!view)
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    if (type == QEvent::MouseButtonPress) {
        if (header) {
            // The title row: row 0 of the grid.
            const int column = header->logicalIndexAt(pos);
            setPopupCell(view, column, column >= 0 ? 0 : -1);
            const GridClick click = gridClick(view, column, 0, mouse->button(), mouse->modifiers());
            if (ClassifyGridClick(click) == GridGesture::ClassColor)
                colorGesture(view, column, 0, true);
        } else {
            setPopUpSource(view, pos, mouse->button(), mouse->modifiers());
        }
        // Returning true keeps the right press from the view itself; the cell was recorded above,
        // before a menu command can use it.
        if (mouse->button() == Qt::RightButton) {
            showPopup(view, mouse->globalPosition().toPoint());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // The checkmark toggles on release, while the gestures run on press.
    if (!header && view == m_window.ui().sgdSessionResults && mouse->button() == Qt::LeftButton) {
        const QModelIndex index = view->indexAt(pos);
        setCompetitorCheckmark(view->columnAt(pos.x()), index.isValid() ? index.row() + 1 : -1);
    }
    if (header && view == m_window.ui().sgdLiveSections)
        SyncFastestSplitsColumns();
    return QObject::eventFilter(watched, event);
}

} // namespace vantrel
