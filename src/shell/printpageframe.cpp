/*
 * Builds a window's print title and prints it above and below a body the caller supplies. The
 * header's height decides where the body starts, the body breaks pages as it needs, and the footer
 * lands on whichever page is current when it returns. PrintFramed runs the same sequence as a
 * printer job.
 */
#include "shell/printpageframe.h"

#include "shell/printcanvas.h"
#include "shell/printmargins.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Header and footer: black text, 10 pt, on white.
void frameFont(PrintCanvas &canvas)
{
    QFont font = canvas.font();
    font.setPointSize(10);
    canvas.setFont(font);
}

} // namespace

QString WindowPrintTitle(const QString &caption, const QString &eventName,
    const QString &secondTitle, const QDateTime &printedAt)
{
    return caption + u' ' + eventName + u'-' + secondTitle + u" (Printed at:"_s
        + printedAt.toString(u"yyyy-MM-dd hh:mm:ss"_s) + u')';
}

void PrintFramedPages(PrintCanvas &canvas, const PrintMargins &margins, const QString &header,
    int offsetY, const PrintPageBody &body)
{
    const int dpi = canvas.dpiX();
    const int left = MarginPixels(margins.left, dpi);
    const int top = MarginPixels(margins.top, dpi);
    frameFont(canvas);
    const int lineHeight = canvas.drawTitle(left, top, header);
    if (body)
        body(canvas, top + lineHeight);
    // The body may have changed the canvas font, and the footer is both measured and drawn with
    // it.
    frameFont(canvas);
    canvas.drawTitle(left, canvas.pageHeight() - offsetY - canvas.metrics().height(), header);
}

bool PrintFramed(const PrintMargins &margins, const QString &header,
    const std::function<bool(QPrinter &printer)> &askPrinter, const PrintPageBody &body)
{
    return PrintOnPrinter(askPrinter, [&](PrintCanvas &canvas, int32_t offsetY) {
        PrintFramedPages(canvas, margins, header, offsetY, body);
    });
}

} // namespace vantrel
