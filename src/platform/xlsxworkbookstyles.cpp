/*
 * Gives cells, rows and columns their look by adding entries to the workbook's style lists and
 * pointing "s" attributes at them. A setter takes a fill, font or number format id, then asks
 * xfWith for a copy of the cell's present format with just that id changed, so the rest of the
 * cell's formatting stays. Ids found or added are remembered in m_addedStyles under a text key, so
 * a repeated request adds nothing. The styles part and the sheet's part are marked dirty
 * separately, and m_changed lets save() go ahead. Column widths bypass the styles and live in the
 * sheet's "cols" element.
 */
#include "platform/xlsxpackage.h"

#include "platform/archive.h"

#include <QScopeGuard>

#include <cmath>

// The workbook's styles as cells take them: fills, fonts, number formats, cleared ranges and
// column widths, each style added once and shared.

using namespace Qt::StringLiterals;

namespace vantrel::xlsx {

namespace {

// Style ids are positions counted from 0 among the children of one name. A negative or too large n
// gives a null node, from which pugixml reads attributes as their defaults.
pugi::xml_node nthChild(pugi::xml_node list, const char *name, int32_t n)
{
    int32_t i = 0;
    for (pugi::xml_node child : list.children(name)) {
        if (i++ == n)
            return child;
    }
    return {};
}

// The id returned is the number of entries before the new one: a list of 3 fonts returns 3 and
// then holds 4. The entry goes at the end, since ids already used by cells are positions and must
// not shift; callers pick it up with last_child(). A null copyOf adds an empty element.
int32_t appendToList(pugi::xml_node list, const char *name, pugi::xml_node copyOf)
{
    int32_t count = 0;
    for (pugi::xml_node child : list.children(name)) {
        (void)child;
        ++count;
    }
    if (copyOf)
        list.append_copy(copyOf);
    else
        list.append_child(name);
    // Set from the children counted above, so a count that was wrong in the file is put right as
    // well.
    if (pugi::xml_attribute c = list.attribute("count"))
        c.set_value(count + 1);
    return count;
}

} // namespace

int32_t XlsxWorkbook::fillFor(TColor color)
{
    const QString key = u"fill:"_s + argbText(color);
    if (const auto found = m_addedStyles.find(key); found != m_addedStyles.end())
        return found->second;
    pugi::xml_node root = stylesRoot();
    pugi::xml_node fills = root.child("fills");
    // The styles' elements have a fixed order, in which the fills follow the fonts.
    if (!fills)
        fills = root.insert_child_after("fills", root.child("fonts"));
    const int32_t index = appendToList(fills, "fill", {});
    pugi::xml_node pattern = fills.last_child().append_child("patternFill");
    pattern.append_attribute("patternType").set_value("solid");
    // A solid pattern is painted in its foreground colour, so the cell's background goes into
    // fgColor.
    pattern.append_child("fgColor").append_attribute("rgb").set_value(
        utf8(argbText(color)).c_str());
    pattern.append_child("bgColor").append_attribute("indexed").set_value(64);
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = index;
    return index;
}

// An absent colour or bold means "as in the base font", and the key keeps that apart from a given
// value: base 2 with no colour and bold true is "font:2::1", while bold not asked for ends in -1.
int32_t XlsxWorkbook::fontFor(
    int32_t baseFont, std::optional<TColor> color, std::optional<bool> bold)
{
    const QString key = u"font:%1:%2:%3"_s.arg(baseFont)
                            .arg(color ? argbText(*color) : QString())
                            .arg(bold ? int(*bold) : -1);
    if (const auto found = m_addedStyles.find(key); found != m_addedStyles.end())
        return found->second;
    pugi::xml_node fonts = stylesRoot().child("fonts");
    const pugi::xml_node base = nthChild(fonts, "font", baseFont);
    // The base font is copied and left alone because other formats may point at it. If baseFont is
    // not in the list, the new font starts out empty.
    const int32_t index = appendToList(fonts, "font", base);
    pugi::xml_node font = fonts.last_child();
    if (bold) {
        // The copied mark is removed first, so false takes bold away and true does not add a
        // second mark.
        font.remove_child("b");
        if (*bold)
            font.prepend_child("b");
    }
    if (color) {
        font.remove_child("color");
        // The font's elements have a fixed order: the colour comes before the name.
        pugi::xml_node before;
        // The first of these names that the font has decides the place, so a font without "name"
        // still gets its colour ahead of "family".
        for (const char *name : {"name", "family", "charset", "scheme"}) {
            if (!before)
                before = font.child(name);
        }
        pugi::xml_node c
            = before ? font.insert_child_before("color", before) : font.append_child("color");
        c.append_attribute("rgb").set_value(utf8(argbText(*color)).c_str());
    }
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = index;
    return index;
}

// Changes made one after another add up, since each starts from the format the cell has by then: a
// fill followed by a font colour gives a copy of the copy, with both. Setting fill 3 on a thousand
// cells of format 5 adds one entry, found again under "xf:5:fillId:3".
int32_t XlsxWorkbook::xfWith(
    int32_t baseXf, const char *idAttribute, const char *applyAttribute, int32_t id)
{
    const QString key = u"xf:%1:%2:%3"_s.arg(baseXf).arg(QLatin1StringView(idAttribute)).arg(id);
    if (const auto found = m_addedStyles.find(key); found != m_addedStyles.end())
        return found->second;
    pugi::xml_node xfs = stylesRoot().child("cellXfs");
    pugi::xml_node base = nthChild(xfs, "xf", baseXf);
    // A cell may name a format the list does not hold; it is then treated as having format 0.
    if (!base)
        base = nthChild(xfs, "xf", 0);
    const int32_t index = appendToList(xfs, "xf", base);
    pugi::xml_node xf = xfs.last_child();
    if (!xf.attribute(idAttribute))
        xf.append_attribute(idAttribute);
    xf.attribute(idAttribute).set_value(id);
    if (!xf.attribute(applyAttribute))
        xf.append_attribute(applyAttribute);
    // The apply attribute says that this format's own id is to be used.
    xf.attribute(applyAttribute).set_value(1);
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = index;
    return index;
}

// Calls f for each cell of the range, row by row with both ends included, and marks the sheet as
// changed afterwards. The styles part is not marked here; the functions that add styles do that.
void XlsxWorkbook::forRange(
    int sheet, const CellRange &range, const std::function<void(pugi::xml_node)> &f)
{
    CheckRange(range);
    // The first factor is widened before multiplying, as the product can exceed 32 bits: 1,048,576
    // rows by 16,384 columns are 17,179,869,184 cells.
    const int64_t cells
        = int64_t(range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1);
    if (cells > MaxRangeCells)
        refuse(u"The range of %1 cells is too large."_s.arg(cells));
    Sheet &s = indexedSheet(sheet);
    for (int32_t r = range.firstRow; r <= range.lastRow; ++r)
        for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c)
            f(cellNode(s, r, c, true));
    part(s.path).dirty = true;
    m_changed = true;
}

// Walks the cells the index holds rather than every position in the range, so a range of whole
// columns costs no more than its existing cells and needs no MaxRangeCells limit. Rows stay in the
// sheet and the index even when their last cell goes.
void XlsxWorkbook::clearRange(int sheet, const CellRange &range)
{
    CheckRange(range);
    Sheet &s = indexedSheet(sheet);
    for (auto rowIt = s.rows.lower_bound(range.firstRow);
         rowIt != s.rows.end() && rowIt->first <= range.lastRow; ++rowIt) {
        auto &cells = rowIt->second.cells;
        for (auto it = cells.lower_bound(range.firstColumn);
             it != cells.end() && it->first <= range.lastColumn;) {
            // resetCellValue works on the cell's node, so it has to run before the node is
            // removed. The index entry goes last, and erase returns the next cell to visit.
            resetCellValue(s, it->second);
            rowIt->second.node.remove_child(it->second);
            it = cells.erase(it);
        }
    }
    part(s.path).dirty = true;
    m_changed = true;
}

void XlsxWorkbook::setFill(int sheet, const CellRange &range, TColor color)
{
    const int32_t fill = fillFor(color);
    forRange(sheet, range, [&](pugi::xml_node cell) {
        // Cells of one range can have different formats, so each gets a copy of its own. The
        // present format must be read before "s" is removed below.
        const int32_t xf = xfWith(styleOf(cell), "fillId", "applyFill", fill);
        cell.remove_attribute("s");
        cell.append_attribute("s").set_value(xf);
    });
}

// Returns the format's numFmtId, which is a number stored with it and not a position as for fills
// and fonts. A code already in the file is reused under its own id.
int32_t XlsxWorkbook::numberFormatFor(const QString &code)
{
    const QString key = u"numFmt:"_s + code;
    if (const auto found = m_addedStyles.find(key); found != m_addedStyles.end())
        return found->second;
    pugi::xml_node root = stylesRoot();
    pugi::xml_node formats = root.child("numFmts");
    if (!formats)
        formats = root.prepend_child("numFmts"); // the first element of the styles
    const std::string wanted = utf8(code);
    int32_t next = 164; // the first number not taken by a built-in format
    for (pugi::xml_node format : formats.children("numFmt")) {
        const int32_t id = format.attribute("numFmtId").as_int();
        if (wanted == format.attribute("formatCode").value()) {
            m_addedStyles[key] = id;
            return id;
        }
        // Keeps next above each id seen: with 164 and 170 in the file the new format gets 171, and
        // with none it gets 164.
        next = std::max(next, id + 1);
    }
    appendToList(formats, "numFmt", {});
    pugi::xml_node format = formats.last_child();
    format.append_attribute("numFmtId").set_value(next);
    format.append_attribute("formatCode").set_value(wanted.c_str());
    if (!formats.attribute("count"))
        formats.append_attribute("count").set_value(1);
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = next;
    return next;
}

void XlsxWorkbook::setNumberFormat(int sheet, const CellRange &range, const QString &code)
{
    const int32_t format = numberFormatFor(code);
    forRange(sheet, range, [&](pugi::xml_node cell) {
        const int32_t xf = xfWith(styleOf(cell), "numFmtId", "applyNumberFormat", format);
        cell.remove_attribute("s");
        cell.append_attribute("s").set_value(xf);
    });
}

namespace {

// A format missing from the list, or one without a fontId, counts as using font 0.
int32_t fontOfXf(pugi::xml_node xfs, int32_t xf)
{
    return nthChild(xfs, "xf", xf).attribute("fontId").as_int(0);
}

} // namespace

void XlsxWorkbook::setFontColor(int sheet, const CellRange &range, TColor color)
{
    const pugi::xml_node xfs = stylesRoot().child("cellXfs");
    forRange(sheet, range, [&](pugi::xml_node cell) {
        const int32_t base = styleOf(cell);
        // Unlike a fill, a font holds several properties at once, so the new one is derived from
        // the cell's own font and keeps its size, name and boldness.
        const int32_t font = fontFor(fontOfXf(xfs, base), color, std::nullopt);
        cell.remove_attribute("s");
        cell.append_attribute("s").set_value(xfWith(base, "fontId", "applyFont", font));
    });
}

void XlsxWorkbook::setRowFont(int sheet, int32_t row, TColor color, bool bold)
{
    CheckCell(row, 1);
    Sheet &s = indexedSheet(sheet);
    const pugi::xml_node xfs = stylesRoot().child("cellXfs");
    // Serves the row element as well as its cells, as both hold their format in "s", with 0 meant
    // when it is absent.
    const auto restyle = [&](pugi::xml_node node) {
        const int32_t base = node.attribute("s").as_int(0);
        const int32_t font = fontFor(fontOfXf(xfs, base), color, bold);
        node.remove_attribute("s");
        node.append_attribute("s").set_value(xfWith(base, "fontId", "applyFont", font));
    };
    // The row's own format reaches the cells written into it later.
    CheckCell(row, 1);
    SheetRow &entry = rowEntry(s, row);
    // A row's "s" counts only together with customFormat. Without it the number is dropped, so
    // that restyle starts from format 0 and not from a format that was not in effect.
    if (!entry.node.attribute("customFormat").as_bool())
        entry.node.remove_attribute("s");
    restyle(entry.node);
    entry.node.remove_attribute("customFormat");
    entry.node.append_attribute("customFormat").set_value(1);
    // A cell's own format takes precedence over the row's, so the cells already there are restyled
    // one by one.
    for (auto &[column, cell] : entry.cells)
        restyle(cell);
    part(s.path).dirty = true;
    m_changed = true;
}

namespace {

// The file counts a column's width with the cell margins: a width of n digits of the standard
// font (7 pixels each, 5 pixels of margins) is stored as the spreadsheet program stores it when
// told n, so that n digits show in full.
double storedColumnWidth(double characters)
{
    // Cuts down to whole 256ths: 10 digits give 75 / 7 * 256 = 2742.86, cut to 2742, which is
    // stored as 10.7109375.
    return characters > 0 ? std::trunc((characters * 7 + 5) / 7 * 256) / 256 : 0;
}

} // namespace

// Only ever widens. The width held is in the file's units and the one asked for is in digits, so
// the latter is converted before they are compared.
void XlsxWorkbook::widenColumn(int sheet, int32_t column, double width)
{
    CheckCell(1, column);
    const Sheet &s = indexedSheet(sheet);
    const pugi::xml_node worksheet = s.sheetData.parent();
    const pugi::xml_node format = worksheet.child("sheetFormatPr");
    double held = format.attribute("defaultColWidth").as_double(0);
    if (held <= 0)
        held = storedColumnWidth(format.attribute("baseColWidth").as_double(8)) + 1.0 / 7;
    for (pugi::xml_node col : worksheet.child("cols").children("col")) {
        if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int()
            && col.attribute("width"))
            held = col.attribute("width").as_double();
    }
    if (held < storedColumnWidth(width))
        setColumnWidth(sheet, column, width);
}

// A "col" element covers the run of columns from min to max. This leaves one element for the
// column alone, with the runs still in ascending order and not overlapping.
void XlsxWorkbook::setColumnWidth(int sheet, int32_t column, double width)
{
    CheckCell(1, column);
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node worksheet = s.sheetData.parent();
    pugi::xml_node cols = worksheet.child("cols");
    if (!cols)
        cols = worksheet.insert_child_before("cols", s.sheetData);
    pugi::xml_node target;
    for (pugi::xml_node col = cols.child("col"); col; col = col.next_sibling("col")) {
        const int32_t min = col.attribute("min").as_int();
        const int32_t max = col.attribute("max").as_int();
        if (column < min || column > max)
            continue;
        // A run of columns is split so that only this one changes.
        if (min < column) {
            // The copies are taken while col still has its full run, so each keeps its outer end.
            // For column 4 in a run 2 to 6 the result is 2 to 3, 4, and 5 to 6, the outer two with
            // their old width.
            pugi::xml_node before = cols.insert_copy_before(col, col);
            before.attribute("max").set_value(column - 1);
        }
        if (max > column) {
            pugi::xml_node after = cols.insert_copy_after(col, col);
            after.attribute("min").set_value(column + 1);
        }
        col.attribute("min").set_value(column);
        col.attribute("max").set_value(column);
        target = col;
        break;
    }
    if (!target) {
        pugi::xml_node next;
        // No run covers the column, so its element goes before the first run further right: column
        // 5 lands between runs 1 to 2 and 7 to 9.
        for (pugi::xml_node col : cols.children("col")) {
            if (!next && col.attribute("min").as_int() > column)
                next = col;
        }
        target = next ? cols.insert_child_before("col", next) : cols.append_child("col");
        target.append_attribute("min").set_value(column);
        target.append_attribute("max").set_value(column);
    }
    for (const char *name : {"width", "customWidth"}) {
        if (!target.attribute(name))
            target.append_attribute(name);
    }
    target.attribute("width").set_value(storedColumnWidth(width));
    // Marks the width as set explicitly and not taken from the sheet's default.
    target.attribute("customWidth").set_value(1);
    part(s.path).dirty = true;
    m_changed = true;
}

} // namespace vantrel::xlsx
