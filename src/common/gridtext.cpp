/*
 * Turns a grid of cell texts into clipboard or CSV text. Both writers walk the rows in order,
 * title row included, and read through cell(), so a short row yields empty cells rather than an
 * index error. The clipboard path can also strip status letters, choosing by the title in row 0.
 */
#include "common/gridtext.h"

#include "common/csvtext.h"

using namespace Qt::StringLiterals;

namespace vantrel {

QString TextGrid::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QStringList &cells = rows[size_t(row)];
    return column >= 0 && column < cells.size() ? cells.at(column) : QString();
}

QString StripGridMarks(const QString &columnTitle, const QString &cell)
{
    if (cell.isEmpty())
        return cell;
    static const QStringList keptTitles {
        u"NAME"_s, u"DRIVER"_s, u"DIFF"_s, u"GAP"_s, u"STATUS"_s, u"QSTATUS"_s, u"CLASS"_s};
    if (keptTitles.contains(columnTitle.toUpper()))
        return cell;
    // QChar::isDigit() accepts other scripts' digits; only 0-9 count here.
    const auto asciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // A cell with no digit at either end is taken as words and kept whole.
    if (!asciiDigit(cell.front()) && !asciiDigit(cell.back()))
        return cell;
    QString text = cell;
    // Each mark goes at most once, wherever it stands: "12PK" becomes "12", but "12TT" becomes
    // "12T".
    for (const QChar mark : u"TWAXYR*PKC"_s) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            text.remove(at, 1);
    }
    return text;
}

QString GridCopyText(const TextGrid &grid, bool stripMarks, const QString &separator)
{
    const QString sep = separator.isEmpty() ? u"\t"_s : separator;
    const int lastColumn = grid.columnCount() - 1;
    QStringList lines;
    lines.reserve(grid.rowCount());
    for (int row = 0; row < grid.rowCount(); ++row) {
        QString line;
        for (int column = 0; column <= lastColumn; ++column) {
            if (!grid.visible[size_t(column)])
                continue;
            QString text = grid.cell(row, column);
            if (stripMarks && row > 0 && column > 0)
                text = StripGridMarks(grid.cell(0, column), text);
            line += text;
            // Compared with the grid's last column, not the last visible one.
            if (column != lastColumn)
                line += sep;
        }
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString GridCsvText(const TextGrid &grid)
{
    QString text;
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.columnCount() > 0)
            text += CsvTextCell(grid.cell(row, 0));
        for (int column = 1; column < grid.columnCount(); ++column) {
            // The comma leads each cell, so a hidden column leaves no gap: with the second of
            // three hidden, the line is "a,c".
            if (grid.visible[size_t(column)])
                text += u',' + CsvTextCell(grid.cell(row, column));
        }
        text += u"\r\n"_s;
    }
    return text;
}

} // namespace vantrel
