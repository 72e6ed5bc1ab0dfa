#pragma once

#include "model/carselection.h"
#include "model/sessionmodel.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

// The per-car choices of the main window that stay with its grids: the team-car gestures on the
// results grid and the class items of the grid popups (the marks and statuses they set are model
// routines, in model/carselection.h). Main thread.

// The object name of a run-time class item: "mnu" + the class name with "-" as "_", blanks
// removed and cleaned for use as a name.
QString ClassItemName(const QString &className);

// The session's class names that get items (blank names left out), in list order.
QStringList SessionClassNames(const SessionModel &model);

// What a mouse-down on a grid of the main window asks for besides recording the cell.
enum class GridGesture {
    None,
    ClassColor, // Ctrl+click in the results grid's "CLASS" column, title row included
    CarColors, // Ctrl+click on a data row in the results grid's "Nr" column
    ClearTeamCars, // Ctrl+Shift+click on a data row outside the "Nr" column
    ToggleTeamCar, // Shift+click on a data row: add in front or remove
    AppendTeamCar, // Shift+Alt+click on a data row: add at the end or remove
};
struct GridClick
{
    bool resultsGrid = false; // gestures belong to the results grid only
    bool leftButton = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    int32_t row = -1;
    QString columnTitle;
};
GridGesture ClassifyGridClick(const GridClick &click);

} // namespace vantrel
