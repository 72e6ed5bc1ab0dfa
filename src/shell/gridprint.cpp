/*
 * Prints a database grid or a string grid as a ruled table, breaking pages between rows. Each
 * entry point collects the visible columns in a small struct, chooses a font size at which they
 * fit the page width, prints title and header, and then moves y down by the row height for each
 * row, repeating the header on new pages. Database columns are sized in characters and their
 * values formatted by field kind. String grid columns are scaled from screen pixels, keep their
 * cell colours and may have their texts converted.
 */
#include "shell/gridprint.h"

#include "common/colorutils.h"
#include "common/datasettext.h"
#include "common/timetext.h"
#include "platform/checked.h"
#include "platform/tcolor_gui.h"
#include "shell/gridcopy.h"
#include "shell/printcanvas.h"
#include "shell/printmargins.h"
#include "shell/usermessage.h"

#include <QBrush>
#include <QFontInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QColor HeaderYellow(255, 255, 0);

int32_t pointSizeOf(const QFont &font)
{
    // pointSize() is -1 for a font sized in pixels; QFontInfo then gives the point size of the
    // font actually used.
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

std::vector<int> shownColumns(const QTableView *grid)
{
    // Lists hidden columns too, leaving the filter to the callers, and needs a grid with a model,
    // which both callers have checked.
    std::vector<int> columns;
    const QHeaderView *header = grid->horizontalHeader();
    for (int visual = 0; visual < grid->model()->columnCount(); ++visual)
        columns.push_back(header->logicalIndex(visual));
    return columns;
}

QColor contrasting(const QColor &background, const QColor &text)
{
    return toQColor(ContrastingTextColor(fromQColor(background), fromQColor(text)));
}

// A colour role's value; models give a QColor, a QBrush or a stored colour value.
std::optional<QColor> roleColour(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QColor:
        return value.value<QColor>();
    case QMetaType::QBrush:
        return value.value<QBrush>().color();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Read as 64 bits so that an unsigned value above 2147483647 arrives whole before the
        // cast.
        return toQColor(TColor(value.toLongLong()));
    default:
        return std::nullopt;
    }
}

// Cells without a colour, and black ones, print on white paper.
QColor paperFill(const QVariant &value)
{
    const std::optional<QColor> colour = roleColour(value);
    // rgb() leaves out the alpha value, so transparent black counts as black. A default QBrush is
    // black as well and therefore also prints white.
    if (!colour || !colour->isValid() || colour->rgb() == QColor(Qt::black).rgb())
        return Qt::white;
    return colour->toRgb();
}

// ---- database grids

struct DBGridPrint
{
    QAbstractItemModel *model = nullptr;
    // This and the five vectors below run in parallel: index i is the same column in each, so a
    // column is added to all of them or to none.
    std::vector<int> columns; // visible, in the order shown
    std::vector<int> widthChars; // display width per visible column
    std::vector<bool> isString;
    std::vector<bool> isFloat;
    std::vector<QString> labels;
    std::vector<QString> names;
    // Printer pixels per character and per row, worked out from the final font size and the canvas
    // resolution.
    int cw = 0;
    int rh = 0;
    int left = 0;
    QString title;
};

void printDBGridHeader(
    PrintCanvas &canvas, const DBGridPrint &print, int &x, int &y, const QColor &headerColour)
{
    // The return value of drawTitle moves the header row down. Both x and y belong to the caller:
    // y ends below the header, x at its right end, so the caller sets x back to the left margin.
    y += canvas.drawTitle(x, y, print.title);
    for (size_t i = 0; i < print.columns.size(); ++i) {
        PrintCanvas::Cell cell;
        // One extra character leaves room beside the text. Records and the fit test in PrintDBGrid
        // use the same formula, and the columns line up only while all three agree. Ten characters
        // at 60 pixels make 660.
        const int width = (print.widthChars[i] + 1) * print.cw;
        cell.box = QRect(x, y, width, print.rh);
        cell.fill = headerColour;
        cell.pen = contrasting(headerColour, Qt::black);
        cell.penWidth = 5;
        cell.text = print.labels[i];
        // Strings start one character in from the left and other fields end one character before
        // the right, matching the record cells below.
        if (print.isString[i]) {
            cell.textRect = cell.box.adjusted(print.cw, 0, 0, 0);
            cell.alignment = Qt::AlignLeft;
        } else {
            cell.textRect = cell.box.adjusted(0, 0, -print.cw, 0);
            cell.alignment = Qt::AlignRight;
        }
        canvas.drawCell(cell);
        x += width;
    }
    y += print.rh;
}

QString dbFloatText(double value, const QString &fieldName, bool floatsAsTimes, int32_t decimals,
    bool blankMinusOne)
{
    // Zero prints empty in any case, -1 only when asked.
    if (value == 0.0 || (blankMinusOne && value == -1.0))
        return {};
    // The two named fields print as times whatever the flag says. With the flag on other floats
    // follow, except where the name contains "Speed", in that exact case.
    if (fieldName == u"ElapsedTime"_s || fieldName == u"TOD"_s
        || (floatsAsTimes && !fieldName.contains(u"Speed"_s)))
        return SecondsToTimeText(value, true, decimals);
    // Plain numbers use the locale's decimal sign with three decimals and no grouping: 1234.5
    // prints as 1234.500 where the sign is a point.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 3);
}

void printDBRecord(PrintCanvas &canvas, const DBGridPrint &print, int row, int x, int y,
    bool floatsAsTimes, int32_t decimals, bool blankMinusOne)
{
    // x and y are copies here, so the caller moves down the page by itself.
    for (size_t i = 0; i < print.columns.size(); ++i) {
        const QVariant value = DataSetValue(*print.model, row, print.columns[i]);
        PrintCanvas::Cell cell;
        const int width = (print.widthChars[i] + 1) * print.cw;
        cell.box = QRect(x, y, width, print.rh);
        cell.penWidth = 5;
        if (print.isString[i]) {
            cell.text = FieldText(value);
            // A single character is centred over the whole cell, without the indent of longer
            // strings.
            if (cell.text.size() == 1) {
                cell.textRect = cell.box;
                cell.alignment = Qt::AlignHCenter;
            } else {
                cell.textRect = cell.box.adjusted(print.cw, 0, 0, 0);
                cell.alignment = Qt::AlignLeft;
            }
        } else {
            // A null float reads as 0 and prints empty.
            if (print.isFloat[i])
                cell.text = dbFloatText(
                    value.toDouble(), print.names[i], floatsAsTimes, decimals, blankMinusOne);
            else
                cell.text = FieldText(value);
            cell.textRect = cell.box.adjusted(0, 0, -print.cw, 0);
            cell.alignment = Qt::AlignRight;
        }
        canvas.drawCell(cell);
        x += width;
    }
}

// ---- string grids

struct StringGridPrint
{
    QTableView *grid = nullptr;
    std::vector<int> columns; // visible, in the order shown
    // Printer pixels per screen pixel. It applies to column widths, row height, text inset and
    // line width alike, which keeps the proportions of the screen.
    double scale = 1.0;
    int rh = 0;
    QString title;
};

void printStringGridHeader(PrintCanvas &canvas, const StringGridPrint &print, int &x, int &y)
{
    const QAbstractItemModel *model = print.grid->model();
    y += canvas.drawTitle(x, y, print.title);
    for (const int column : print.columns) {
        PrintCanvas::Cell cell;
        // Each width is rounded on its own, exactly as for the body cells, so that the vertical
        // lines meet.
        const int width = roundTo<int>(print.grid->columnWidth(column) * print.scale);
        cell.box = QRect(x, y, width, print.rh);
        cell.fill = paperFill(model->headerData(column, Qt::Horizontal, Qt::BackgroundRole));
        cell.pen = contrasting(cell.fill, Qt::black);
        cell.penWidth = 5;
        cell.textRect = cell.box;
        cell.alignment = Qt::AlignHCenter;
        cell.text = model->headerData(column, Qt::Horizontal).toString();
        // Black fills have already become white in paperFill, so white text is left for other very
        // dark colours.
        cell.textColor = ColorLightness(fromQColor(cell.fill)) < 51 ? Qt::white : Qt::black;
        canvas.drawCell(cell);
        // After the loop x is the table's right edge, which PrintStringGrid picks up as its first
        // rightEdge.
        x += width;
    }
    y += print.rh;
}

// Cell texts that read as numbers in the locale's format become time texts or
// blanks as asked; a text that cannot be converted stays as it is.
QString convertCellText(
    const QString &text, bool floatsAsTimes, int32_t decimals, bool blankMinusOne)
{
    QLocale locale;
    // Grouped numbers are refused, so "1,234" in an English locale counts as text and prints
    // unchanged.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool isNumber = false;
    const double value = locale.toDouble(text.trimmed(), &isNumber);
    if (!isNumber)
        return text;
    // Tested before floatsAsTimes, so -1 can be blanked with time conversion off. Zero is not
    // blanked here, unlike in dbFloatText.
    if (blankMinusOne && value == -1.0)
        return {};
    if (!floatsAsTimes)
        return text;
    // A value that SecondsToTimeText rejects falls back to its own text, so one odd cell does not
    // end the printout.
    try {
        return SecondsToTimeText(value, true, decimals);
    } catch (const std::exception &) {
        return text;
    }
}

} // namespace

void PrintDBGrid(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &title, int32_t top, int32_t fontSize, bool floatsAsTimes, int32_t decimals,
    bool blankMinusOne)
{
    if (!grid || !grid->model())
        return;
    DBGridPrint print;
    print.model = grid->model();
    print.title = title;
    // Comes before the rows are counted for the page breaks below.
    FetchAllRows(*print.model);

    QFont font = grid->font();
    if (fontSize > 0)
        font.setPointSize(fontSize);
    int32_t size = pointSizeOf(font);
    // A first character width for the fit test; 10 points at 600 dpi give 60 pixels.
    print.cw = size * canvas.dpiX() / 100;

    // Screen widths in characters of the grid's font.
    const int charWidth = std::max(1, grid->fontMetrics().horizontalAdvance(u'X'));
    int total = 0;
    for (const int column : shownColumns(grid)) {
        if (!GridColumnShown(grid, column))
            continue;
        print.columns.push_back(column);
        print.widthChars.push_back(grid->columnWidth(column) / charWidth);
        const DataFieldKind kind = DataSetFieldKind(*print.model, column);
        print.isString.push_back(kind == DataFieldKind::String);
        print.isFloat.push_back(kind == DataFieldKind::Float);
        print.labels.push_back(DataSetDisplayLabel(*print.model, column));
        print.names.push_back(DataSetFieldName(*print.model, column));
        total += (print.widthChars.back() + 1) * print.cw;
    }
    // Shrinks the font in proportion: a page 4800 wide and columns totalling 6000 turn 10 points
    // into 8. The product is formed in 64 bits to avoid overflow. With no visible columns total
    // stays 0 and the division is not reached.
    if (canvas.pageWidth() < total) {
        // The margins do not enter this test; the font never shrinks below 1 point.
        size = std::max<int32_t>(1, int32_t(int64_t(canvas.pageWidth()) * size / total));
    }
    // Computed again because the size may have changed. At 8 points and 600 dpi a character takes
    // 48 pixels and a row 96, and the 100 characters that needed 6000 pixels now need 4800.
    print.cw = size * canvas.dpiX() / 100;
    print.rh = size * canvas.dpiY() / 50;
    font.setPointSize(size);
    canvas.setFont(font);

    print.left = MarginPixels(margins.left, canvas.dpiX());
    const int topMargin = MarginPixels(margins.top, canvas.dpiX());
    const int bottomMargin = MarginPixels(margins.bottom, canvas.dpiX());
    int x = print.left;
    // A top other than 0 places the table on the first page only; later pages start at the top
    // margin.
    int y = top != 0 ? top : topMargin;
    printDBGridHeader(canvas, print, x, y, HeaderYellow);
    x = print.left;

    // An exception while a record is read or drawn ends the loop with a message and does not reach
    // the caller.
    try {
        const int records = print.model->rowCount();
        for (int row = 0; row < records; ++row) {
            printDBRecord(canvas, print, row, x, y, floatsAsTimes, decimals, blankMinusOne);
            x = print.left;
            y += print.rh;
            // Looks ahead to the next row and breaks only if there is one, so the last record is
            // not followed by a page with nothing but a header. With a limit of 6700 and rows of
            // 120, y at 6600 would reach 6720 and starts a new page.
            if (row + 1 < records && y + print.rh > canvas.pageHeight() - bottomMargin) {
                canvas.newPage();
                x = print.left;
                y = topMargin;
                printDBGridHeader(canvas, print, x, y, HeaderYellow);
                x = print.left;
            }
        }
    } catch (const std::exception &) {
        ShowUserMessage(UserMessageKind::Error, u"Error Printing!"_s);
    }
}

int32_t PrintStringGrid(PrintCanvas &canvas, const PrintMargins &margins, QTableView *grid,
    const QString &title, int32_t top, int32_t fontSize, bool floatsAsTimes, int32_t decimals,
    bool blankMinusOne, int32_t *right)
{
    const int leftMargin = MarginPixels(margins.left, canvas.dpiX());
    const int rightMargin = MarginPixels(margins.right, canvas.dpiX());
    const int topMargin = MarginPixels(margins.top, canvas.dpiX());
    const int bottomMargin = MarginPixels(margins.bottom, canvas.dpiX());
    // Set before the early return, so the caller gets a defined edge even when there is nothing to
    // print.
    if (right)
        *right = leftMargin;
    if (!grid || !grid->model())
        return top != 0 ? top : topMargin;
    const QAbstractItemModel *model = grid->model();

    StringGridPrint print;
    print.grid = grid;
    print.title = title;
    QFont font = grid->font();
    if (fontSize > 0)
        font.setPointSize(fontSize);
    canvas.setFont(font);

    // Screen pixels to printer pixels, measured on the same 80 digits.
    const QString sample = u"1234567890"_s.repeated(8);
    // If the sample is 560 pixels wide on screen and 4200 on the printer, the scale is 7.5. A long
    // sample keeps the rounding of single digits from mattering.
    const int screenSample = grid->fontMetrics().horizontalAdvance(sample);
    print.scale = screenSample > 0
        ? double(canvas.metrics().horizontalAdvance(sample)) / screenSample
        : 1.0;

    const int lineWidth = grid->showGrid() ? 1 : 0;
    int totalWidth = 0;
    for (const int column : shownColumns(grid)) {
        if (GridColumnShown(grid, column))
            print.columns.push_back(column);
        totalWidth += (GridColumnShown(grid, column) ? grid->columnWidth(column) : 0) + lineWidth;
    }
    const int available = canvas.pageWidth() - (leftMargin + rightMargin);
    // With 1000 screen pixels at scale 7.5 and 6000 available, 10 points become 8 and the scale
    // becomes 6. The scale is taken from the widths and not measured again, so the columns fit
    // even where the point size was rounded or held at 1.
    if (totalWidth > 0 && totalWidth * print.scale > available) {
        const int32_t size = std::max<int32_t>(
            1, roundTo<int32_t>(pointSizeOf(font) * double(available) / totalWidth / print.scale));
        font.setPointSize(size);
        canvas.setFont(font);
        print.scale = double(available) / totalWidth;
    }
    // Uses the final scale, so rows shrink together with the columns.
    print.rh = roundTo<int>(grid->fontMetrics().height() * print.scale);

    int x = leftMargin;
    int y = top != 0 ? top : topMargin;
    const int rows = model->rowCount() + 1; // with the title row
    // Formed in 64 bits, as many rows times a printer row height can exceed an int.
    const int64_t gridHeight = int64_t(rows) * print.rh;
    // Moves the whole table to a new page only if it starts at a given place, does not fit below
    // it and would fit on an empty page. With a page of 7000, margins of 300 and top at 5000, a
    // grid 2400 high ends at 7400, past 6700, and moves. A grid higher than 6400 starts where it
    // is and breaks between rows.
    if (top > 0 && y + gridHeight > canvas.pageHeight() - bottomMargin
        && gridHeight <= canvas.pageHeight() - bottomMargin - topMargin) {
        canvas.newPage();
        x = leftMargin;
        y = topMargin;
    }
    printStringGridHeader(canvas, print, x, y);
    // Already the table's right edge, so a grid without rows still reports it.
    int rightEdge = x;

    // Two screen pixels between right-aligned text and the cell's edge, brought to printer scale.
    const int inset = roundTo<int>(2 * print.scale);
    // At least one printer pixel, so the lines do not vanish at small scales.
    const int penWidth = std::max(1, roundTo<int>(print.scale));
    // The text colour carries over from cell to cell, adjusted to each fill.
    QColor textColour = grid->palette().color(QPalette::Text);
    for (int row = 0; row < model->rowCount(); ++row) {
        x = leftMargin;
        for (size_t k = 0; k < print.columns.size(); ++k) {
            const int column = print.columns[k];
            const QModelIndex index = model->index(row, column);
            PrintCanvas::Cell cell;
            const int width = roundTo<int>(grid->columnWidth(column) * print.scale);
            cell.box = QRect(x, y, width, print.rh);
            cell.fill = paperFill(index.data(Qt::BackgroundRole));
            cell.pen = Qt::black;
            cell.penWidth = penWidth;
            textColour = contrasting(cell.fill, textColour);
            cell.textColor = textColour;
            const QString text = index.data(Qt::DisplayRole).toString();
            // The first printed column is centred and its text never converted, so row numbers or
            // names there stay as shown even when floats print as times.
            if (k == 0) {
                cell.text = text;
                cell.textRect = cell.box;
                cell.alignment = Qt::AlignHCenter;
            } else if (model->headerData(column, Qt::Horizontal).toString() == u"Driver"_s) {
                cell.text = text;
                cell.textRect = cell.box;
                cell.alignment = Qt::AlignLeft;
            } else {
                cell.text = convertCellText(text, floatsAsTimes, decimals, blankMinusOne);
                cell.textRect = cell.box.adjusted(0, 0, -inset, 0);
                cell.alignment = Qt::AlignRight;
            }
            canvas.drawCell(cell);
            x += width;
        }
        rightEdge = std::max(rightEdge, x);
        y += print.rh;
        // Same look-ahead as for database grids: a new page is started only when another row
        // follows.
        if (row + 1 < model->rowCount() && y + print.rh > canvas.pageHeight() - bottomMargin) {
            canvas.newPage();
            x = leftMargin;
            y = topMargin;
            printStringGridHeader(canvas, print, x, y);
        }
    }
    if (right)
        *right = rightEdge;
    // The position just below the last row on the current page, from which a caller can place what
    // comes next.
    return y;
}

} // namespace vantrel
