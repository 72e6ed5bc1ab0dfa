/*
 * Turns the main window's grids into clipboard text and printed pages. The copy path builds a text
 * grid from the view and hands it to GridCopyText. For printing, PrintResults lets PrintOnPrinter
 * put the printer question and supply a canvas, and PrintResultsPages then lays out header, grid
 * and footer on it, with margins converted to pixels at the canvas's own resolution.
 */
#include "shell/mainprint.h"

#include "common/gridtext.h"
#include "shell/gridcopy.h"
#include "shell/gridprint.h"
#include "shell/printcanvas.h"
#include "shell/printmargins.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

void setPrintFont(PrintCanvas &canvas)
{
    QFont font = canvas.font();
    font.setPointSize(10);
    canvas.setFont(font);
}

} // namespace

QString MainGridCopyText(const QTableView *grid, MainGrid which, bool csv)
{
    const bool results = which == MainGrid::Results;
    // An empty separator leaves the choice to GridCopyText. The comma is passed only when both
    // conditions hold, so csv has no effect for the other grids.
    const QString separator = results && csv ? u","_s : QString();
    return GridCopyText(TextGridOf(grid), results, separator);
}

QString PrintHeaderText(const QString &applicationTitle)
{
    return applicationTitle + u" - "_s + u"Copyright \u00a9 the Vantrel authors"_s;
}

QString ResultsPrintTitle(
    const QString &eventName, const QString &secondTitle, const QDateTime &printedAt)
{
    return eventName + u'-' + secondTitle + u" (Printed at:"_s
        + printedAt.toString(u"yyyy-MM-dd HH:mm:ss"_s) + u')';
}

void PrintResultsPages(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &header, const QString &title, int offsetY)
{
    const int dpi = canvas.dpiX();
    const int left = MarginPixels(margins.left, dpi);
    const int top = MarginPixels(margins.top, dpi);
    setPrintFont(canvas);
    const int lineHeight = canvas.drawTitle(left, top, header);
    // The grid starts one header line below the top margin: with top at 100 and a line of 40
    // pixels it begins at 140.
    PrintStringGrid(canvas, margins, grid, title, top + lineHeight, 0, false, 3, false);
    // Set again because the grid printing in between works on the same canvas and its font.
    setPrintFont(canvas);
    canvas.drawTitle(left, canvas.pageHeight() - offsetY - canvas.metrics().height(), header);
}

bool PrintResults(QTableView *grid, const PrintMargins &margins, const QString &header,
    const QString &title, const PrinterQuestion &askPrinter)
{
    return PrintOnPrinter(askPrinter, [&](PrintCanvas &canvas, int32_t offsetY) {
        PrintResultsPages(canvas, margins, grid, header, title, offsetY);
    });
}

} // namespace vantrel
