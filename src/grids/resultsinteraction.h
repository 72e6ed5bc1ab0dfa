#pragma once

#include <QStringList>

class QTableView;

namespace vantrel {

class TfrmMain;

// The results grid as the quickest way into a car: a double click opens the car's time card or,
// on the Status column, corrects the car's status; a digit key starts Find Car; the wheel
// scrolls one row a notch. Main thread.

// Gives the results view its double click, digit keys and one-row wheel, and the live-sections
// view its one-row wheel and the focus when the mouse enters it. Call once both views are in
// their places.
void InstallResultsInteraction(TfrmMain &window);

// The car numbers of the rows the last refresh filled, top down (empty for a row without a car):
// the Status double click corrects the car the grid showed in that row.
void SetResultsRowCars(QTableView *results, QStringList numbers);

// The double click on a cell of the results grid, its title row counted as row 0.
void LaunchTimeCardFromResults(TfrmMain &window, int column, int row);

// One wheel notch: the top row after scrolling one row down (or up), never above the first
// data row nor past the top row of the last full page. Rows count from 0 under the titles.
int WheelTopRow(int top, bool down, int rowCount, int fullyVisibleRows);

} // namespace vantrel
