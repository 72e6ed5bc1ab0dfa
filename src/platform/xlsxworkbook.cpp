/*
 * Opens an .xlsx package, reads its structure and gives access to single cells. load() checks the
 * archive's entries and reads the sheet list. The XML of a sheet, the shared texts or the formats
 * is parsed by part() on first use and kept in m_parts. indexedSheet() builds maps of rows and
 * columns over a sheet's XML nodes. The write methods go from there through cellNode() and
 * resetCellValue() before they put in the new value, and cellText() follows the same path without
 * creating anything. The nodes in the maps point into the documents in m_parts, so load() clears
 * both together.
 */
#include "platform/xlsxpackage.h"

#include "platform/archive.h"
#include "platform/workbook.h"
#include "platform/ziphandles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <pugixml.hpp>

#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace vantrel::xlsx {

// Does not return, so the checks in this file use it as a guard and go on without an else.
[[noreturn]] void refuse(const QString &reason)
{
    throw WorkbookError(reason);
}

// pugixml hands out an empty string for a missing attribute or child, so what is absent arrives
// here as an empty text, not as null.
QString xmlText(const char *text)
{
    return QString::fromUtf8(text);
}

// The result owns its bytes. Callers that pass its c_str() on use it within the same statement,
// while the temporary still lives.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Letters count from 1 with no digit for zero, hence the "- 1" before each division. Column 28: 27
// % 26 = 1 gives B, 27 / 26 = 1 is left, which gives A, so "AB". Column 26 gives Z and stops. A
// column of 0 or less gives an empty text.
QString columnLetters(int32_t column)
{
    QString letters;
    while (column > 0) {
        const int32_t digit = (column - 1) % 26;
        letters.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

QString cellName(int32_t row, int32_t column)
{
    return columnLetters(column) + QString::number(row);
}

// "AB12" into row 12, column 28; false for anything else.
bool parseCellName(const char *text, int32_t &row, int32_t &column)
{
    // Both results are set to 0 first and filled as the text is read, so after a false return they
    // may hold a partial position.
    row = 0;
    column = 0;
    const char *p = text;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        // The low five bits of an ASCII letter are 1 to 26 in either case, so "ab12" reads like
        // "AB12": A makes 1, then B makes 1 * 26 + 2 = 28.
        column = column * 26 + ((*p & 0x1F));
        // Tested after every letter, and the row after every digit, so a long text is refused
        // before the number could overflow.
        if (column > WorkbookMaxColumns)
            return false;
        ++p;
    }
    while (*p >= '0' && *p <= '9') {
        row = row * 10 + (*p - '0');
        if (row > WorkbookMaxRows)
            return false;
        ++p;
    }
    // The text must end here with both halves present: "A", "12", "A0" and "A1B" all fail.
    return *p == 0 && row > 0 && column > 0;
}

// Eight hex digits with an opaque alpha in front: red 255, green 128, blue 0 gives "FFFF8000". A
// system colour is turned into its RGB value first, since the file can only hold the parts of a
// fixed colour here.
QString argbText(TColor color)
{
    const TColor rgb = resolveSystemColor(color);
    return u"FF%1%2%3"_s.arg(colorRed(rgb), 2, 16, QChar(u'0'))
        .arg(colorGreen(rgb), 2, 16, QChar(u'0'))
        .arg(colorBlue(rgb), 2, 16, QChar(u'0'))
        .toUpper();
}

// The relationship id attribute of an element ("r:id" under whatever prefix the part uses).
pugi::xml_attribute relationshipId(pugi::xml_node node)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view name = a.name();
        // The size test demands a prefix before ":id". A plain "id" or the "sheetId" of a sheet
        // element does not match.
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
            return a;
    }
    return {};
}

// "xl/workbook.xml" gives "xl"; a part at the top of the package gives an empty text.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// The part a relationship target names, from the folder of the part that holds it.
QString resolveTarget(const QString &fromFolder, const QString &target)
{
    // A target with a leading slash counts from the top of the package. From "xl",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", while "/xl/styles.xml" becomes
    // "xl/styles.xml" from any folder.
    QStringList parts
        = target.startsWith(u'/') || fromFolder.isEmpty() ? QStringList() : fromFolder.split(u'/');
    for (const QString &piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            // A target that climbs out of the package gives an empty path.
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

// Relationship types are compared by their tail because the strict and the transitional form of
// the format use different addresses in front of the same last word.
bool endsWith(const char *text, std::string_view tail)
{
    const std::string_view s = text;
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Reads one part whole, using the size the archive states for it. That size is checked against the
// limit before the buffer is allocated.
QByteArray XlsxWorkbook::readEntry(const QString &path) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip.get(), path.toUtf8().constData(), 0, &st) != 0)
        refuse(u"The workbook %1 is damaged: the part %2 is missing."_s.arg(m_file, path));
    if (st.size > MaxPartSize)
        refuse(u"The workbook %1 is damaged: the part %2 is too large."_s.arg(m_file, path));
    const ZipEntryHandle entry(zip_fopen_index(m_zip.get(), st.index, 0));
    if (!entry)
        refuse(u"The workbook %1 is damaged: cannot read %2."_s.arg(m_file, path));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(entry.get(), data.data(), st.size);
    char extra;
    // One more byte is asked for after the stated size. Only 0, the clean end of the entry,
    // passes: a 1 means the part is longer than stated, and a negative result is a read error,
    // such as the checksum mismatch libzip reports at the end.
    if (read != zip_int64_t(st.size) || zip_fread(entry.get(), &extra, 1) != 0)
        refuse(u"The workbook %1 is damaged: cannot read %2."_s.arg(m_file, path));
    return data;
}

// Works on the directory of the archive alone, so the limits apply before anything is unpacked. It
// also fills m_entries, which readStructure() uses to tell whether a named part exists.
void XlsxWorkbook::checkEntries()
{
    const zip_int64_t count = zip_get_num_entries(m_zip.get(), 0);
    if (count < 0 || count > MaxPackageEntries)
        refuse(u"The workbook %1 holds too many parts."_s.arg(m_file));
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0)
            refuse(u"The workbook %1 is damaged."_s.arg(m_file));
        const QString name = QString::fromUtf8(st.name);
        if (name.contains(u'\\') || !IsSafeZipEntryName(name))
            refuse(u"The workbook %1 holds a part named %2."_s.arg(m_file, name));
        total += st.size;
        // The single size is tested first and the total after each entry, so the sum is stopped
        // long before it could wrap around.
        if (st.size > MaxPartSize || total > MaxPackageSize)
            refuse(u"The workbook %1 is too large."_s.arg(m_file));
        m_entries.insert(name);
    }
}

// Returns the parsed part, reading it on the first call. Entries of a std::map do not move, so a
// reference stays good while other parts are loaded; dropCalcChain() holds two at once. Only
// load() and a failed read take entries out here.
XmlPart &XlsxWorkbook::part(const QString &path)
{
    if (const auto found = m_parts.find(path); found != m_parts.end() && found->second.loaded)
        return found->second;
    // A part that is refused leaves no entry behind: the next use reports it again.
    const auto forget = qScopeGuard([&] {
        if (const auto found = m_parts.find(path); found != m_parts.end() && !found->second.loaded)
            m_parts.erase(found);
    });
    XmlPart &p = m_parts[path];
    p.path = path;
    const QByteArray data = readEntry(path);
    // A document type could declare entities; no part of a sound package has one.
    if (data.contains("<!DOCTYPE") || data.contains("<!ENTITY"))
        refuse(u"The workbook %1 is damaged: %2 declares a document type."_s.arg(m_file, path));
    const pugi::xml_parse_result result
        = p.doc.load_buffer(data.constData(), size_t(data.size()), ParseOptions);
    if (!result)
        refuse(u"The workbook %1 is damaged: %2 (%3)."_s.arg(
            m_file, path, QString::fromUtf8(result.description())));
    // The parts are written without pugixml's declaration, so the line break behind it is
    // remembered here: a part starting with a declaration and "\r\n" keeps "\r\n", one with no
    // break keeps an empty text.
    if (data.startsWith("<?xml")) {
        const qsizetype end = data.indexOf("?>");
        qsizetype next = end + 2;
        while (next < data.size() && (data.at(next) == '\r' || data.at(next) == '\n'))
            ++next;
        if (end > 0)
            p.afterDeclaration = data.mid(end + 2, next - end - 2).toStdString();
    }
    settle(p);
    // Set last: if anything above throws, the guard still sees an unloaded part and removes it.
    p.loaded = true;
    return p;
}

namespace {

// The namespace a prefix stands for at an element, as the element and its ancestors declare it.
std::string_view xmlNamespaceOf(pugi::xml_node node, std::string_view prefix)
{
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
    // The nearest declaration wins, so an inner element can bind the same prefix anew. The view
    // returned points into the document.
    for (; node; node = node.parent()) {
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str()))
            return declared.value();
    }
    return {};
}

std::string_view xmlPrefixOf(pugi::xml_node element)
{
    const std::string_view name = element.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

} // namespace

// Runs once for each part, before other code sees it, so lookups such as child("sheetData") can
// rely on unprefixed names.
void XlsxWorkbook::settle(XmlPart &p)
{
    pugi::xml_node root = p.doc.document_element();
    if (!root)
        refuse(u"The workbook %1 is damaged: %2 is empty."_s.arg(m_file, p.path));
    // One walk without recursion: the depth check, the elements that carry a prefix and the
    // default namespaces declared.
    std::vector<pugi::xml_node> prefixed;
    std::set<std::string> defaults;
    pugi::xml_node node = root;
    // The root counts as 1, and every child node, a text included, adds a level on the way down.
    // With a limit of 256 the 257th level is refused.
    int depth = 1;
    for (;;) {
        if (node.type() == pugi::node_element) {
            if (!xmlPrefixOf(node).empty())
                prefixed.push_back(node);
            if (pugi::xml_attribute declared = node.attribute("xmlns"))
                defaults.insert(declared.value());
        }
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            if (++depth > MaxElementDepth)
                refuse(u"The workbook %1 is damaged: %2 nests its elements more than %3 deep."_s
                           .arg(m_file, p.path)
                           .arg(MaxElementDepth));
            continue;
        }
        // Climbs until a node has a next sibling or the root is reached. The root's own siblings,
        // such as comments after it, are not visited.
        while (node != root && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node == root)
            break;
        node = node.next_sibling();
    }
    // The format's elements may carry a prefix bound to their namespace ("x:sheet"); this
    // layer reads and writes them unprefixed under a default namespace, which means the same.
    const std::string ns(xmlNamespaceOf(root, xmlPrefixOf(root)));
    std::vector<pugi::xml_node> renamed;
    // Only elements in the root's own namespace lose their prefix. Those of an extension in
    // another namespace keep theirs.
    for (pugi::xml_node element : prefixed) {
        if (!ns.empty() && xmlNamespaceOf(element, xmlPrefixOf(element)) == ns)
            renamed.push_back(element);
    }
    // The usual part, with the format as its default namespace and no prefix on its elements,
    // leaves here unchanged.
    if (renamed.empty())
        return;
    // Another default namespace would take in the elements that lose their prefix.
    if (defaults.size() > 1 || (defaults.size() == 1 && *defaults.begin() != ns))
        refuse(u"The workbook %1 uses a form of XML this program cannot write (%2 mixes "
               "namespaces). Save it again from the spreadsheet program."_s.arg(m_file, p.path));
    // The refusals are behind us, so a part is renamed completely or not at all. The local name is
    // copied first because set_name() replaces the text the view points into.
    for (pugi::xml_node element : renamed) {
        const std::string local(
            std::string_view(element.name()).substr(xmlPrefixOf(element).size() + 1));
        element.set_name(local.c_str());
    }
    // Without this the bare names would belong to no namespace. The old prefix declaration stays,
    // so whatever still uses that prefix keeps its meaning.
    if (!root.attribute("xmlns"))
        root.prepend_attribute("xmlns").set_value(ns.c_str());
}

// Used by the constructor and by reload(), so it resets everything that was learned from the
// previous state of the file before it opens the archive again.
void XlsxWorkbook::load()
{
    const QFileInfo info(m_file);
    const QString suffix = info.suffix().toLower();
    if (suffix == u"xls" || suffix == u"ods")
        refuse(u"%1 is not an .xlsx workbook. Save it as .xlsx (Excel 2007-365) and load that "
               "file."_s.arg(info.fileName()));
    // Size and time are taken before the archive is opened. If the file is replaced during
    // loading, they differ from the new ones and fileChanged() reports it.
    m_size = info.size();
    m_modified = info.lastModified();
    m_parts.clear();
    m_sheets.clear();
    m_entries.clear();
    m_formulaFree.clear();
    m_strings.clear();
    m_stringCount = 0;
    m_stringsIndexed = false;
    m_addedStyles.clear();
    m_changed = false;
    m_formulaRemoved = false;
    m_formulaWritten = false;
    m_zip.reset();

    int error = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's directory with the entries themselves and
    // fail on a contradiction.
    zip_t *za = zip_open(m_file.toLocal8Bit().constData(), ZIP_CHECKCONS, &error);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        refuse(u"%1 cannot be opened as an .xlsx workbook: %2."_s.arg(info.fileName(), reason));
    }
    m_zip.reset(za);
    checkEntries();
    // The suffix can lie, so the content decides here: an OpenDocument file carries a "mimetype"
    // entry, and each package of the .xlsx kind has a "[Content_Types].xml".
    if (m_entries.count(u"mimetype"_s) || !m_entries.count(u"[Content_Types].xml"_s))
        refuse(u"%1 is not an .xlsx workbook. Save it as .xlsx (Excel 2007-365) and load that "
               "file."_s.arg(info.fileName()));
    readStructure();
}

// Follows the package's own links: the top relationships name the workbook part, the workbook's
// relationships name the sheets, shared texts and formats. No sheet part is opened here;
// indexedSheet() does that on demand.
void XlsxWorkbook::readStructure()
{
    for (pugi::xml_node rel : part(u"_rels/.rels"_s).doc.child("Relationships").children()) {
        if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
            m_workbookPath = resolveTarget({}, xmlText(rel.attribute("Target").value()));
    }
    if (m_workbookPath.isEmpty() || !m_entries.count(m_workbookPath))
        refuse(u"The workbook %1 is damaged: it names no workbook part."_s.arg(m_file));
    const QString folder = folderOf(m_workbookPath);
    // The relationships of a part lie in a "_rels" folder beside it: "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels".
    m_workbookRelsPath = (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_s
        + m_workbookPath.mid(folder.isEmpty() ? 0 : folder.size() + 1) + u".rels"_s;

    std::map<QString, std::pair<QString, QString>> targets; // id to (type, part)
    for (pugi::xml_node rel :
        part(m_workbookRelsPath).doc.child("Relationships").children("Relationship")) {
        // An external target is an address outside the package, not a part.
        if (std::string_view(rel.attribute("TargetMode").value()) == "External")
            continue;
        const QString target = resolveTarget(folder, xmlText(rel.attribute("Target").value()));
        const QString type = xmlText(rel.attribute("Type").value());
        targets[xmlText(rel.attribute("Id").value())] = {type, target};
        if (type.endsWith(u"/sharedStrings"))
            m_sharedStringsPath = target;
        else if (type.endsWith(u"/styles"))
            m_stylesPath = target;
    }
    const pugi::xml_node sheets = part(m_workbookPath).doc.child("workbook").child("sheets");
    // The order of these elements is the order of the tabs, so it fixes the sheet positions
    // callers use.
    for (pugi::xml_node s : sheets.children("sheet")) {
        const auto found = targets.find(xmlText(relationshipId(s).value()));
        if (found == targets.end() || !m_entries.count(found->second.second))
            refuse(u"The workbook %1 is damaged: the sheet %2 has no part."_s.arg(
                m_file, xmlText(s.attribute("name").value())));
        Sheet sheet;
        sheet.name = xmlText(s.attribute("name").value());
        sheet.path = found->second.second;
        // Chart sheets and the like stay in the list so that positions match the spreadsheet
        // program, but indexedSheet() refuses them.
        sheet.isWorksheet = found->second.first.endsWith(u"/worksheet");
        m_sheets.push_back(std::move(sheet));
    }
}

bool XlsxWorkbook::fileChanged() const
{
    const QFileInfo info(m_file);
    // A missing file counts as changed, so reload() goes on to load(), which reports it. The
    // content itself is not compared.
    return !info.exists() || info.size() != m_size || info.lastModified() != m_modified;
}

void XlsxWorkbook::reload()
{
    // Unsaved writes alone are reason enough to load again, as that is how they are dropped. With
    // neither, the parsed parts and indexes are kept.
    if (fileChanged() || m_changed)
        load();
}

// Removes the three traces of the part together: its relationship, its content type and its
// archive entry.
void XlsxWorkbook::dropCalcChain()
{
    // The calculation order lists formula cells; one naming a cell that no longer holds a
    // formula makes the spreadsheet program repair the file, and it rebuilds a missing one.
    XmlPart &rels = part(m_workbookRelsPath);
    for (pugi::xml_node rel : rels.doc.child("Relationships").children("Relationship")) {
        if (!endsWith(rel.attribute("Type").value(), "/calcChain"))
            continue;
        const QString path
            = resolveTarget(folderOf(m_workbookPath), xmlText(rel.attribute("Target").value()));
        rels.doc.child("Relationships").remove_child(rel);
        rels.dirty = true;
        XmlPart &types = part(u"[Content_Types].xml"_s);
        // Content types name parts with a leading slash, resolved paths have none:
        // "xl/calcChain.xml" is looked up as "/xl/calcChain.xml".
        const std::string name = "/" + utf8(path);
        for (pugi::xml_node over : types.doc.child("Types").children("Override")) {
            if (name == over.attribute("PartName").value()) {
                types.doc.child("Types").remove_child(over);
                types.dirty = true;
                break;
            }
        }
        // An entry already absent is no error. zip_delete() only marks the entry; the file changes
        // when the archive is closed.
        const zip_int64_t index = zip_name_locate(m_zip.get(), path.toUtf8().constData(), 0);
        if (index >= 0 && zip_delete(m_zip.get(), zip_uint64_t(index)) != 0)
            refuse(u"Cannot write %1."_s.arg(m_file));
        // Leaving here also keeps the loop from stepping on from the relationship just removed.
        return;
    }
}

// Positions count from 0, the message from 1. The reference points into a vector, so it must not
// be kept across a call that adds sheets or loads again.
Sheet &XlsxWorkbook::sheetAt(int sheet)
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        refuse(u"The workbook has no sheet %1."_s.arg(sheet + 1));
    return m_sheets[size_t(sheet)];
}

// Gives a sheet whose rows and cells can be found by number. The first call parses the part and
// checks that positions strictly rise; the insertions in rowEntry() and cellNode() depend on that
// order.
Sheet &XlsxWorkbook::indexedSheet(int index)
{
    Sheet &sheet = sheetAt(index);
    if (!sheet.isWorksheet)
        refuse(u"The sheet %1 holds no cells."_s.arg(sheet.name));
    if (sheet.indexed)
        return sheet;
    XmlPart &p = part(sheet.path);
    pugi::xml_node worksheet = p.doc.child("worksheet");
    sheet.sheetData = worksheet.child("sheetData");
    if (!sheet.sheetData)
        refuse(u"The workbook %1 is damaged: the sheet %2 has no cells part."_s.arg(
            m_file, sheet.name));
    int32_t lastRow = 0;
    int32_t cellCount = 0;
    for (pugi::xml_node row : sheet.sheetData.children("row")) {
        // Rows and cells may leave out their position and follow the one before.
        int32_t r = row.attribute("r").as_int(lastRow + 1);
        // Also catches a duplicate row and a row of 0. After row 2, a row without a number is 3,
        // and another one marked 3 is refused.
        if (r <= lastRow || r > WorkbookMaxRows)
            refuse(u"The workbook %1 is damaged: the rows of %2 are out of order."_s.arg(
                m_file, sheet.name));
        lastRow = r;
        SheetRow &entry = sheet.rows[r];
        entry.node = row;
        int32_t lastColumn = 0;
        for (pugi::xml_node cell : row.children("c")) {
            int32_t cr = r;
            int32_t cc = lastColumn + 1;
            if (pugi::xml_attribute ref = cell.attribute("r");
                ref && !parseCellName(ref.value(), cr, cc))
                refuse(u"The workbook %1 is damaged: a cell of %2 is named %3."_s.arg(
                    m_file, sheet.name, xmlText(ref.value())));
            // A cell must name the row it stands in, so "B3" inside row 2 is refused. The cell
            // count stops at 20 times the range limit, 20 million for a sheet.
            if (cr != r || cc <= lastColumn || ++cellCount > MaxRangeCells * 20)
                refuse(u"The workbook %1 is damaged: the cells of %2 are out of order."_s.arg(
                    m_file, sheet.name));
            lastColumn = cc;
            entry.cells[cc] = cell;
        }
    }
    // Set only after the whole sheet has passed, so a refused sheet is gone through again at the
    // next call and not used half indexed.
    sheet.indexed = true;
    return sheet;
}

int32_t XlsxWorkbook::styleOf(pugi::xml_node cell) const
{
    return cell.attribute("s").as_int(0);
}

SheetRow &XlsxWorkbook::rowEntry(Sheet &sheet, int32_t row)
{
    auto rowIt = sheet.rows.find(row);
    if (rowIt == sheet.rows.end()) {
        // The first row with a greater number is where the new one goes: with rows 1 and 5
        // present, row 3 is inserted before 5. Node and map entry are added together so that both
        // keep the same order.
        const auto next = sheet.rows.upper_bound(row);
        pugi::xml_node node = next == sheet.rows.end()
            ? sheet.sheetData.append_child("row")
            : sheet.sheetData.insert_child_before("row", next->second.node);
        node.append_attribute("r").set_value(row);
        rowIt = sheet.rows.emplace(row, SheetRow {node, {}}).first;
    }
    return rowIt->second;
}

// With create false this only looks: it returns an empty node and leaves the document as it is.
// With create true it adds the missing row and cell but does not mark the part dirty; the write
// methods do that through resetCellValue().
pugi::xml_node XlsxWorkbook::cellNode(Sheet &sheet, int32_t row, int32_t column, bool create)
{
    CheckCell(row, column);
    // Must come before rowEntry(), which would add the row.
    if (!create && !sheet.rows.contains(row))
        return {};
    SheetRow &entry = rowEntry(sheet, row);
    const auto found = entry.cells.find(column);
    if (found != entry.cells.end())
        return found->second;
    if (!create)
        return {};
    // The row's span is a hint for readers; a stale one is worse than none.
    entry.node.remove_attribute("spans");
    const auto next = entry.cells.upper_bound(column);
    pugi::xml_node cell = next == entry.cells.end()
        ? entry.node.append_child("c")
        : entry.node.insert_child_before("c", next->second);
    cell.append_attribute("r").set_value(utf8(cellName(row, column)).c_str());
    // A new cell takes the format of its row, else of its column, as the spreadsheet does.
    int32_t style = 0;
    if (entry.node.attribute("customFormat").as_bool())
        style = entry.node.attribute("s").as_int(0);
    else {
        const pugi::xml_node cols = sheet.sheetData.parent().child("cols");
        for (pugi::xml_node col : cols.children("col")) {
            // A col element covers a span of columns: min 2, max 4 and style 7 give a new cell in
            // column C the style 7.
            if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int())
                style = col.attribute("style").as_int(0);
        }
    }
    if (style != 0)
        cell.append_attribute("s").set_value(style);
    entry.cells.emplace(column, cell);
    return cell;
}

// Empties a cell before a new value goes in. The style attribute stays, so the new value keeps the
// cell's format. The refusal comes before any change to the cell.
void XlsxWorkbook::resetCellValue(Sheet &sheet, pugi::xml_node cell)
{
    const pugi::xml_node f = cell.child("f");
    // Cells that share a formula keep its text in the first of them only.
    if (f && f.attribute("ref") && std::string_view(f.attribute("t").value()) != "array")
        refuse(u"The cell %1 of %2 holds a formula that other cells share."_s.arg(
            xmlText(cell.attribute("r").value()), sheet.name));
    // Once set, the flag is not cleared by later cells that hold no formula.
    m_formulaRemoved = m_formulaRemoved || bool(f);
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    // The type belongs to the old value; left in place, a number written over a shared text would
    // be read as an index into the text table.
    cell.remove_attribute("t");
    part(sheet.path).dirty = true;
    m_changed = true;
}

void XlsxWorkbook::writeNumber(int sheet, int32_t row, int32_t column, double value)
{
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node cell = cellNode(s, row, column, true);
    resetCellValue(s, cell);
    // No type attribute is needed, as a cell without one is a number.
    if (std::isfinite(value))
        cell.append_child("v").text().set(utf8(WorkbookNumberText(value)).c_str());
}

void XlsxWorkbook::writeText(int sheet, int32_t row, int32_t column, const QString &written)
{
    // Filtered before the lookup, so the key in m_strings equals the text the table stores.
    const QString text = WorkbookText(written);
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node cell = cellNode(s, row, column, true);
    resetCellValue(s, cell);
    // With a shared text table the cell holds only an index: type "s" and value 12 mean the entry
    // at position 12, counted from 0. A workbook without one gets the text inside the cell.
    if (!m_sharedStringsPath.isEmpty()) {
        const int32_t index = sharedString(text);
        cell.append_attribute("t").set_value("s");
        cell.append_child("v").text().set(index);
        return;
    }
    cell.append_attribute("t").set_value("inlineStr");
    pugi::xml_node t = cell.append_child("is").append_child("t");
    t.append_attribute("xml:space").set_value("preserve");
    t.text().set(utf8(text).c_str());
}

void XlsxWorkbook::writeFormula(int sheet, int32_t row, int32_t column, const QString &formula)
{
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node cell = cellNode(s, row, column, true);
    resetCellValue(s, cell);
    // The file stores formulas without the "=". Just one is taken off.
    const QString text = WorkbookText(formula.startsWith(u'=') ? formula.mid(1) : formula);
    cell.append_child("f").text().set(utf8(text).c_str());
    m_formulaWritten = true;
}

QString XlsxWorkbook::cellText(int sheet, int32_t row, int32_t column) const
{
    // Reading may have to parse and index a sheet first, which fills members. The const_cast
    // allows that; no cell, row or value is added.
    auto *self = const_cast<XlsxWorkbook *>(this);
    Sheet &s = self->indexedSheet(sheet);
    const pugi::xml_node cell = self->cellNode(s, row, column, false);
    if (!cell)
        return {};
    // Looked at before the type and value, so a formula cell shows its formula and not its stored
    // result.
    if (const pugi::xml_node f = cell.child("f"))
        return u'=' + xmlText(f.text().get());
    const std::string_view type = cell.attribute("t").value();
    if (type == "inlineStr") {
        QString text;
        // A text with mixed formats is split into runs; the runs "Lap " and "1" read as "Lap 1".
        for (pugi::xpath_node t : cell.child("is").select_nodes(".//t"))
            text += xmlText(t.node().text().get());
        return text;
    }
    const QString value = xmlText(cell.child("v").text().get());
    // Other types return their stored value unchanged, so a boolean true reads as "1".
    if (type != "s")
        return value;
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!ok || m_sharedStringsPath.isEmpty())
        return {};
    const pugi::xml_node sst = self->part(m_sharedStringsPath).doc.child("sst");
    // Walks the table from its start, so the cost grows with the index. An index past the end
    // gives an empty text.
    int i = 0;
    for (pugi::xml_node si : sst.children("si")) {
        if (i++ == index) {
            QString text;
            // Texts under rPh are phonetic hints for reading the characters, not part of what the
            // cell shows.
            for (pugi::xpath_node t : si.select_nodes(".//t"))
                if (std::string_view(t.node().parent().name()) != "rPh")
                    text += xmlText(t.node().text().get());
            return text;
        }
    }
    return {};
}

// Returns the position of a text in the shared table, adding it at the end if needed. Existing
// entries are never moved or changed, since other cells refer to them by position.
int32_t XlsxWorkbook::sharedString(const QString &text)
{
    XmlPart &p = part(m_sharedStringsPath);
    pugi::xml_node sst = p.doc.child("sst");
    if (!sst)
        refuse(u"The workbook %1 is damaged: its shared texts have no table."_s.arg(m_file));
    if (!m_stringsIndexed) {
        int32_t i = 0;
        for (pugi::xml_node si : sst.children("si")) {
            const pugi::xml_node t = si.child("t");
            // Only entries made of a single plain text can be reused; one with formatted runs or
            // phonetic hints would bring those along. Of duplicates the first counts. Every entry
            // still takes a number: plain "A", a formatted one, "A", "B" give A = 0 and B = 3, and
            // the next new text gets 4.
            if (t && !t.next_sibling() && !m_strings.contains(xmlText(t.text().get())))
                m_strings.insert(xmlText(t.text().get()), i);
            ++i;
        }
        m_stringCount = i;
        m_stringsIndexed = true;
    }
    if (const auto found = m_strings.constFind(text); found != m_strings.constEnd())
        return *found;
    const int32_t index = m_stringCount;
    pugi::xml_node t = sst.append_child("si").append_child("t");
    // Without this attribute a reader may drop blanks at either end of the text.
    if (text.trimmed() != text)
        t.append_attribute("xml:space").set_value("preserve");
    t.text().set(utf8(text).c_str());
    m_strings.insert(text, index);
    m_stringCount = index + 1;
    sst.remove_attribute("count"); // a total of uses, optional; no longer known
    if (pugi::xml_attribute unique = sst.attribute("uniqueCount"))
        unique.set_value(index + 1);
    p.dirty = true;
    return index;
}

// Checks on every call that the cell formats and fonts are there, so callers can use both lists
// without testing for them.
pugi::xml_node XlsxWorkbook::stylesRoot()
{
    if (m_stylesPath.isEmpty())
        refuse(u"The workbook %1 has no formats part."_s.arg(m_file));
    pugi::xml_node root = part(m_stylesPath).doc.child("styleSheet");
    if (!root.child("cellXfs") || !root.child("fonts"))
        refuse(u"The workbook %1 is damaged: its formats are incomplete."_s.arg(m_file));
    return root;
}

} // namespace vantrel::xlsx

namespace vantrel {

std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString &fileName)
{
    // The constructor loads the file, so a refusal leaves here as an exception and no half-open
    // workbook is returned. Damage inside a sheet shows only when that sheet is first used.
    return std::make_unique<xlsx::XlsxWorkbook>(fileName);
}

} // namespace vantrel
