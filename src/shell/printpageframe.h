#pragma once

#include <QString>

#include <functional>

class QDateTime;
class QPrinter;

namespace vantrel {

class PrintCanvas;
struct PrintMargins;

// The page frame the analysis windows print their grids in: the application title as the header
// line at the left and top margins, the window's body below it, and the title again as the
// footer at the foot of the last page. The body breaks its own pages. Main thread.

// The body of a printout, printed from y = top; it may start new pages.
using PrintPageBody = std::function<void(PrintCanvas &canvas, int top)>;

// A window's print title: caption, " ", event name, "-", second title, " (Printed at:", the time
// as "yyyy-mm-dd hh:nn:ss" and ")".
QString WindowPrintTitle(const QString &caption, const QString &eventName,
    const QString &secondTitle, const QDateTime &printedAt);

// Prints header, body and footer on the canvas; offsetY is the printer's unprintable top offset.
void PrintFramedPages(PrintCanvas &canvas, const PrintMargins &margins, const QString &header,
    int offsetY, const PrintPageBody &body);

// Asks for the printer (a cancelled question prints nothing and returns false), then prints the
// framed pages on it.
bool PrintFramed(const PrintMargins &margins, const QString &header,
    const std::function<bool(QPrinter &printer)> &askPrinter, const PrintPageBody &body);

} // namespace vantrel
