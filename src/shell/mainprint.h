#pragma once

#include <QString>

#include <functional>

class QDateTime;
class QPrinter;
class QTableView;

namespace vantrel {

class PrintCanvas;
struct PrintMargins;

// Printing and copying the main window's grids. The results copies drop the marker letters that
// times carry, the live-sections and best-splits copies keep every cell as shown. All read the
// grid's model, never its pixels. Main thread.

enum class MainGrid { Results, LiveSections, FastestSplits };

// The text a copy command puts on the clipboard: tab-separated, or comma-separated for the
// results' CSV copy (other grids have none and always use tabs).
QString MainGridCopyText(const QTableView *grid, MainGrid which, bool csv);

// The header and footer line of every page set: the application title, " - " and the notice.
QString PrintHeaderText(const QString &applicationTitle);

// The results title: event name + "-" + the second title line + " (Printed at:" + the time as
// "yyyy-mm-dd hh:nn:ss" + ")".
QString ResultsPrintTitle(
    const QString &eventName, const QString &secondTitle, const QDateTime &printedAt);

// Prints the results on the canvas: the header at the left and top margins, the grid below one
// header line, the footer at the foot of the last page (page height less offsetY less a line).
// The grid on screen is left where it was.
void PrintResultsPages(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &header, const QString &title, int offsetY);

// Print: asks for the printer (cancel prints nothing), then prints the results on it.
using PrinterQuestion = std::function<bool(QPrinter &printer)>;
bool PrintResults(QTableView *grid, const PrintMargins &margins, const QString &header,
    const QString &title, const PrinterQuestion &askPrinter);

} // namespace vantrel
