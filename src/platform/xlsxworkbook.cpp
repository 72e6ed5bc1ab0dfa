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

namespace vantrel {

namespace {

// A package is outside input: these bound what it may make us read.
constexpr zip_int64_t MaxPackageEntries = 10000;
constexpr zip_uint64_t MaxPartSize = 256u * 1024 * 1024;
constexpr zip_uint64_t MaxPackageSize = 1024u * 1024 * 1024;
// Sound parts nest a dozen elements deep; a part nested far deeper is refused before any
// operation walks it.
constexpr int MaxElementDepth = 256;
// A range operation touches every cell of its range; larger ones are refused.
constexpr int64_t MaxRangeCells = 1000000;
// The deflate level of the parts a save writes.
constexpr zip_uint32_t WriteDeflateLevel = 1;

constexpr auto RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr auto WorksheetRelType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr auto WorksheetContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr auto NewSheetXml
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";

// Parse and write options: the declaration is kept, a text of blanks alone in its element
// (a cell text " ") survives, and no document type is processed, so no entity reaches outside.
constexpr unsigned ParseOptions
    = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
constexpr unsigned WriteOptions = pugi::format_raw | pugi::format_no_declaration;

[[noreturn]] void refuse(const QString &reason)
{
    throw WorkbookError(reason);
}

QString xmlText(const char *text)
{
    return QString::fromUtf8(text);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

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
    row = 0;
    column = 0;
    const char *p = text;
    while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
        column = column * 26 + ((*p & 0x1F));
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
    return *p == 0 && row > 0 && column > 0;
}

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
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
            return a;
    }
    return {};
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// The part a relationship target names, from the folder of the part that holds it.
QString resolveTarget(const QString &fromFolder, const QString &target)
{
    QStringList parts
        = target.startsWith(u'/') || fromFolder.isEmpty() ? QStringList() : fromFolder.split(u'/');
    for (const QString &piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
        } else if (piece != u".") {
            parts << piece;
        }
    }
    return parts.join(u'/');
}

bool endsWith(const char *text, std::string_view tail)
{
    const std::string_view s = text;
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

struct XmlPart
{
    QString path;
    pugi::xml_document doc;
    std::string afterDeclaration; // the line break the part had there, kept when written
    bool loaded = false;
    bool dirty = false;
    bool added = false;
    // No formula of the part holds a stored result any more: it was looked through once, and
    // every write takes a cell's old value, stored result included, with it.
    bool resultsDropped = false;
};

struct SheetRow
{
    pugi::xml_node node;
    std::map<int32_t, pugi::xml_node> cells;
};

struct Sheet
{
    QString name;
    QString path;
    bool isWorksheet = true;
    bool indexed = false;
    pugi::xml_node sheetData;
    std::map<int32_t, SheetRow> rows;
};

class XlsxWorkbook : public Workbook
{
public:
    explicit XlsxWorkbook(const QString &fileName)
        : m_file(QFileInfo(fileName).absoluteFilePath())
    {
        load();
    }

    QString fileName() const override { return m_file; }

    QStringList sheetNames() const override
    {
        QStringList names;
        for (const Sheet &sheet : m_sheets)
            names << sheet.name;
        return names;
    }

    int addSheet(const QString &name) override;
    void writeNumber(int sheet, int32_t row, int32_t column, double value) override;
    void writeText(int sheet, int32_t row, int32_t column, const QString &text) override;
    void writeFormula(int sheet, int32_t row, int32_t column, const QString &formula) override;
    QString cellText(int sheet, int32_t row, int32_t column) const override;
    void clearRange(int sheet, const CellRange &range) override;
    void setFill(int sheet, const CellRange &range, TColor color) override;
    void setFontColor(int sheet, const CellRange &range, TColor color) override;
    void setRowFont(int sheet, int32_t row, TColor color, bool bold) override;
    void setNumberFormat(int sheet, const CellRange &range, const QString &code) override;
    void setColumnWidth(int sheet, int32_t column, double width) override;
    void widenColumn(int sheet, int32_t column, double width) override;
    void reload() override;
    void save() override;

private:
    void load();
    void checkEntries();
    QByteArray readEntry(const QString &path) const;
    XmlPart &part(const QString &path);
    // Refuses a part nested too deep and takes the prefix off the format's own elements.
    void settle(XmlPart &p);
    void readStructure();
    Sheet &sheetAt(int sheet);
    Sheet &indexedSheet(int sheet);
    // The row's entry, made (in row order) when the sheet has none.
    SheetRow &rowEntry(Sheet &sheet, int32_t row);
    pugi::xml_node cellNode(Sheet &sheet, int32_t row, int32_t column, bool create);
    void resetCellValue(Sheet &sheet, pugi::xml_node cell);
    void forRange(int sheet, const CellRange &range, const std::function<void(pugi::xml_node)> &f);
    int32_t styleOf(pugi::xml_node cell) const;
    pugi::xml_node stylesRoot();
    int32_t fillFor(TColor color);
    int32_t numberFormatFor(const QString &code);
    int32_t fontFor(int32_t baseFont, std::optional<TColor> color, std::optional<bool> bold);
    int32_t xfWith(int32_t baseXf, const char *idAttribute, const char *applyAttribute, int32_t id);
    int32_t sharedString(const QString &text);
    // True when a stored formula result was taken out.
    bool dropCachedResults();
    void markFullCalculationOnLoad();
    void dropCalcChain();
    void updateDimension(Sheet &sheet);
    void setWriteCompression(zip_uint64_t index, bool replaced);
    void reopenSaved();
    bool fileChanged() const;

    QString m_file;
    qint64 m_size = 0;
    QDateTime m_modified;
    ZipArchiveHandle m_zip;
    std::set<QString> m_entries;
    std::map<QString, XmlPart> m_parts;
    std::set<QString> m_formulaFree; // parts not loaded that were read and hold no formula
    QString m_workbookPath;
    QString m_workbookRelsPath;
    QString m_sharedStringsPath;
    QString m_stylesPath;
    std::vector<Sheet> m_sheets;
    QHash<QString, int32_t> m_strings;
    int32_t m_stringCount = 0; // the shared texts the table holds
    bool m_stringsIndexed = false;
    std::map<QString, int32_t> m_addedStyles; // "kind:base:value" to the index added once
    bool m_changed = false;
    bool m_formulaRemoved = false;
    bool m_formulaWritten = false; // a formula without a stored result was written
};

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
    if (read != zip_int64_t(st.size) || zip_fread(entry.get(), &extra, 1) != 0)
        refuse(u"The workbook %1 is damaged: cannot read %2."_s.arg(m_file, path));
    return data;
}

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
        if (st.size > MaxPartSize || total > MaxPackageSize)
            refuse(u"The workbook %1 is too large."_s.arg(m_file));
        m_entries.insert(name);
    }
}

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
    if (data.startsWith("<?xml")) {
        const qsizetype end = data.indexOf("?>");
        qsizetype next = end + 2;
        while (next < data.size() && (data.at(next) == '\r' || data.at(next) == '\n'))
            ++next;
        if (end > 0)
            p.afterDeclaration = data.mid(end + 2, next - end - 2).toStdString();
    }
    settle(p);
    p.loaded = true;
    return p;
}

namespace {

// The namespace a prefix stands for at an element, as the element and its ancestors declare it.
std::string_view xmlNamespaceOf(pugi::xml_node node, std::string_view prefix)
{
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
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
    for (pugi::xml_node element : prefixed) {
        if (!ns.empty() && xmlNamespaceOf(element, xmlPrefixOf(element)) == ns)
            renamed.push_back(element);
    }
    if (renamed.empty())
        return;
    // Another default namespace would take in the elements that lose their prefix.
    if (defaults.size() > 1 || (defaults.size() == 1 && *defaults.begin() != ns))
        refuse(u"The workbook %1 uses a form of XML this program cannot write (%2 mixes "
               "namespaces). Save it again from the spreadsheet program."_s.arg(m_file, p.path));
    for (pugi::xml_node element : renamed) {
        const std::string local(
            std::string_view(element.name()).substr(xmlPrefixOf(element).size() + 1));
        element.set_name(local.c_str());
    }
    if (!root.attribute("xmlns"))
        root.prepend_attribute("xmlns").set_value(ns.c_str());
}

void XlsxWorkbook::load()
{
    const QFileInfo info(m_file);
    const QString suffix = info.suffix().toLower();
    if (suffix == u"xls" || suffix == u"ods")
        refuse(u"%1 is not an .xlsx workbook. Save it as .xlsx (Excel 2007-365) and load that "
               "file."_s.arg(info.fileName()));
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
    if (m_entries.count(u"mimetype"_s) || !m_entries.count(u"[Content_Types].xml"_s))
        refuse(u"%1 is not an .xlsx workbook. Save it as .xlsx (Excel 2007-365) and load that "
               "file."_s.arg(info.fileName()));
    readStructure();
}

void XlsxWorkbook::readStructure()
{
    for (pugi::xml_node rel : part(u"_rels/.rels"_s).doc.child("Relationships").children()) {
        if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
            m_workbookPath = resolveTarget({}, xmlText(rel.attribute("Target").value()));
    }
    if (m_workbookPath.isEmpty() || !m_entries.count(m_workbookPath))
        refuse(u"The workbook %1 is damaged: it names no workbook part."_s.arg(m_file));
    const QString folder = folderOf(m_workbookPath);
    m_workbookRelsPath = (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_s
        + m_workbookPath.mid(folder.isEmpty() ? 0 : folder.size() + 1) + u".rels"_s;

    std::map<QString, std::pair<QString, QString>> targets; // id to (type, part)
    for (pugi::xml_node rel :
        part(m_workbookRelsPath).doc.child("Relationships").children("Relationship")) {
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
    for (pugi::xml_node s : sheets.children("sheet")) {
        const auto found = targets.find(xmlText(relationshipId(s).value()));
        if (found == targets.end() || !m_entries.count(found->second.second))
            refuse(u"The workbook %1 is damaged: the sheet %2 has no part."_s.arg(
                m_file, xmlText(s.attribute("name").value())));
        Sheet sheet;
        sheet.name = xmlText(s.attribute("name").value());
        sheet.path = found->second.second;
        sheet.isWorksheet = found->second.first.endsWith(u"/worksheet");
        m_sheets.push_back(std::move(sheet));
    }
}

bool XlsxWorkbook::fileChanged() const
{
    const QFileInfo info(m_file);
    return !info.exists() || info.size() != m_size || info.lastModified() != m_modified;
}

void XlsxWorkbook::reload()
{
    if (fileChanged() || m_changed)
        load();
}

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
        const std::string name = "/" + utf8(path);
        for (pugi::xml_node over : types.doc.child("Types").children("Override")) {
            if (name == over.attribute("PartName").value()) {
                types.doc.child("Types").remove_child(over);
                types.dirty = true;
                break;
            }
        }
        const zip_int64_t index = zip_name_locate(m_zip.get(), path.toUtf8().constData(), 0);
        if (index >= 0 && zip_delete(m_zip.get(), zip_uint64_t(index)) != 0)
            refuse(u"Cannot write %1."_s.arg(m_file));
        return;
    }
}

Sheet &XlsxWorkbook::sheetAt(int sheet)
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        refuse(u"The workbook has no sheet %1."_s.arg(sheet + 1));
    return m_sheets[size_t(sheet)];
}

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
            if (cr != r || cc <= lastColumn || ++cellCount > MaxRangeCells * 20)
                refuse(u"The workbook %1 is damaged: the cells of %2 are out of order."_s.arg(
                    m_file, sheet.name));
            lastColumn = cc;
            entry.cells[cc] = cell;
        }
    }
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
        const auto next = sheet.rows.upper_bound(row);
        pugi::xml_node node = next == sheet.rows.end()
            ? sheet.sheetData.append_child("row")
            : sheet.sheetData.insert_child_before("row", next->second.node);
        node.append_attribute("r").set_value(row);
        rowIt = sheet.rows.emplace(row, SheetRow {node, {}}).first;
    }
    return rowIt->second;
}

pugi::xml_node XlsxWorkbook::cellNode(Sheet &sheet, int32_t row, int32_t column, bool create)
{
    CheckCell(row, column);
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
            if (column >= col.attribute("min").as_int() && column <= col.attribute("max").as_int())
                style = col.attribute("style").as_int(0);
        }
    }
    if (style != 0)
        cell.append_attribute("s").set_value(style);
    entry.cells.emplace(column, cell);
    return cell;
}

void XlsxWorkbook::resetCellValue(Sheet &sheet, pugi::xml_node cell)
{
    const pugi::xml_node f = cell.child("f");
    // Cells that share a formula keep its text in the first of them only.
    if (f && f.attribute("ref") && std::string_view(f.attribute("t").value()) != "array")
        refuse(u"The cell %1 of %2 holds a formula that other cells share."_s.arg(
            xmlText(cell.attribute("r").value()), sheet.name));
    m_formulaRemoved = m_formulaRemoved || bool(f);
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    cell.remove_attribute("t");
    part(sheet.path).dirty = true;
    m_changed = true;
}

void XlsxWorkbook::writeNumber(int sheet, int32_t row, int32_t column, double value)
{
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node cell = cellNode(s, row, column, true);
    resetCellValue(s, cell);
    if (std::isfinite(value))
        cell.append_child("v").text().set(utf8(WorkbookNumberText(value)).c_str());
}

void XlsxWorkbook::writeText(int sheet, int32_t row, int32_t column, const QString &written)
{
    const QString text = WorkbookText(written);
    Sheet &s = indexedSheet(sheet);
    pugi::xml_node cell = cellNode(s, row, column, true);
    resetCellValue(s, cell);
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
    const QString text = WorkbookText(formula.startsWith(u'=') ? formula.mid(1) : formula);
    cell.append_child("f").text().set(utf8(text).c_str());
    m_formulaWritten = true;
}

QString XlsxWorkbook::cellText(int sheet, int32_t row, int32_t column) const
{
    auto *self = const_cast<XlsxWorkbook *>(this);
    Sheet &s = self->indexedSheet(sheet);
    const pugi::xml_node cell = self->cellNode(s, row, column, false);
    if (!cell)
        return {};
    if (const pugi::xml_node f = cell.child("f"))
        return u'=' + xmlText(f.text().get());
    const std::string_view type = cell.attribute("t").value();
    if (type == "inlineStr") {
        QString text;
        for (pugi::xpath_node t : cell.child("is").select_nodes(".//t"))
            text += xmlText(t.node().text().get());
        return text;
    }
    const QString value = xmlText(cell.child("v").text().get());
    if (type != "s")
        return value;
    bool ok = false;
    const int index = value.toInt(&ok);
    if (!ok || m_sharedStringsPath.isEmpty())
        return {};
    const pugi::xml_node sst = self->part(m_sharedStringsPath).doc.child("sst");
    int i = 0;
    for (pugi::xml_node si : sst.children("si")) {
        if (i++ == index) {
            QString text;
            for (pugi::xpath_node t : si.select_nodes(".//t"))
                if (std::string_view(t.node().parent().name()) != "rPh")
                    text += xmlText(t.node().text().get());
            return text;
        }
    }
    return {};
}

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

pugi::xml_node XlsxWorkbook::stylesRoot()
{
    if (m_stylesPath.isEmpty())
        refuse(u"The workbook %1 has no formats part."_s.arg(m_file));
    pugi::xml_node root = part(m_stylesPath).doc.child("styleSheet");
    if (!root.child("cellXfs") || !root.child("fonts"))
        refuse(u"The workbook %1 is damaged: its formats are incomplete."_s.arg(m_file));
    return root;
}

namespace {

pugi::xml_node nthChild(pugi::xml_node list, const char *name, int32_t n)
{
    int32_t i = 0;
    for (pugi::xml_node child : list.children(name)) {
        if (i++ == n)
            return child;
    }
    return {};
}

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
    if (!fills)
        fills = root.insert_child_after("fills", root.child("fonts"));
    const int32_t index = appendToList(fills, "fill", {});
    pugi::xml_node pattern = fills.last_child().append_child("patternFill");
    pattern.append_attribute("patternType").set_value("solid");
    pattern.append_child("fgColor").append_attribute("rgb").set_value(
        utf8(argbText(color)).c_str());
    pattern.append_child("bgColor").append_attribute("indexed").set_value(64);
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = index;
    return index;
}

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
    const int32_t index = appendToList(fonts, "font", base);
    pugi::xml_node font = fonts.last_child();
    if (bold) {
        font.remove_child("b");
        if (*bold)
            font.prepend_child("b");
    }
    if (color) {
        font.remove_child("color");
        // The font's elements have a fixed order: the colour comes before the name.
        pugi::xml_node before;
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

int32_t XlsxWorkbook::xfWith(
    int32_t baseXf, const char *idAttribute, const char *applyAttribute, int32_t id)
{
    const QString key = u"xf:%1:%2:%3"_s.arg(baseXf).arg(QLatin1StringView(idAttribute)).arg(id);
    if (const auto found = m_addedStyles.find(key); found != m_addedStyles.end())
        return found->second;
    pugi::xml_node xfs = stylesRoot().child("cellXfs");
    pugi::xml_node base = nthChild(xfs, "xf", baseXf);
    if (!base)
        base = nthChild(xfs, "xf", 0);
    const int32_t index = appendToList(xfs, "xf", base);
    pugi::xml_node xf = xfs.last_child();
    if (!xf.attribute(idAttribute))
        xf.append_attribute(idAttribute);
    xf.attribute(idAttribute).set_value(id);
    if (!xf.attribute(applyAttribute))
        xf.append_attribute(applyAttribute);
    xf.attribute(applyAttribute).set_value(1);
    part(m_stylesPath).dirty = true;
    m_addedStyles[key] = index;
    return index;
}

void XlsxWorkbook::forRange(
    int sheet, const CellRange &range, const std::function<void(pugi::xml_node)> &f)
{
    CheckRange(range);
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

void XlsxWorkbook::clearRange(int sheet, const CellRange &range)
{
    CheckRange(range);
    Sheet &s = indexedSheet(sheet);
    for (auto rowIt = s.rows.lower_bound(range.firstRow);
         rowIt != s.rows.end() && rowIt->first <= range.lastRow; ++rowIt) {
        auto &cells = rowIt->second.cells;
        for (auto it = cells.lower_bound(range.firstColumn);
             it != cells.end() && it->first <= range.lastColumn;) {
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
        const int32_t xf = xfWith(styleOf(cell), "fillId", "applyFill", fill);
        cell.remove_attribute("s");
        cell.append_attribute("s").set_value(xf);
    });
}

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
    const auto restyle = [&](pugi::xml_node node) {
        const int32_t base = node.attribute("s").as_int(0);
        const int32_t font = fontFor(fontOfXf(xfs, base), color, bold);
        node.remove_attribute("s");
        node.append_attribute("s").set_value(xfWith(base, "fontId", "applyFont", font));
    };
    // The row's own format reaches the cells written into it later.
    CheckCell(row, 1);
    SheetRow &entry = rowEntry(s, row);
    if (!entry.node.attribute("customFormat").as_bool())
        entry.node.remove_attribute("s");
    restyle(entry.node);
    entry.node.remove_attribute("customFormat");
    entry.node.append_attribute("customFormat").set_value(1);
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
    return characters > 0 ? std::trunc((characters * 7 + 5) / 7 * 256) / 256 : 0;
}

} // namespace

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
    target.attribute("customWidth").set_value(1);
    part(s.path).dirty = true;
    m_changed = true;
}

int XlsxWorkbook::addSheet(const QString &name)
{
    CheckNewSheetName(name, sheetNames());
    const QString folder = folderOf(m_workbookPath);
    const QString prefix = (folder.isEmpty() ? QString() : folder + u'/') + u"worksheets/sheet"_s;
    int n = 1;
    while (m_entries.count(prefix + QString::number(n) + u".xml"_s)
        || m_parts.count(prefix + QString::number(n) + u".xml"_s))
        ++n;
    const QString path = prefix + QString::number(n) + u".xml"_s;

    XmlPart &sheetPart = m_parts[path];
    sheetPart.path = path;
    sheetPart.doc.load_string(NewSheetXml, ParseOptions);
    sheetPart.afterDeclaration = "\n";
    sheetPart.loaded = sheetPart.dirty = sheetPart.added = sheetPart.resultsDropped = true;

    XmlPart &rels = part(m_workbookRelsPath);
    pugi::xml_node relationships = rels.doc.child("Relationships");
    std::set<std::string> ids;
    for (pugi::xml_node rel : relationships.children())
        ids.insert(rel.attribute("Id").value());
    int idNumber = 1;
    while (ids.count("rId" + std::to_string(idNumber)))
        ++idNumber;
    const std::string id = "rId" + std::to_string(idNumber);
    pugi::xml_node rel = relationships.append_child("Relationship");
    rel.append_attribute("Id").set_value(id.c_str());
    rel.append_attribute("Type").set_value(WorksheetRelType);
    rel.append_attribute("Target").set_value(
        utf8(path.mid(folder.isEmpty() ? 0 : folder.size() + 1)).c_str());
    rels.dirty = true;

    XmlPart &workbook = part(m_workbookPath);
    pugi::xml_node root = workbook.doc.child("workbook");
    pugi::xml_node sheets = root.child("sheets");
    uint32_t sheetId = 0;
    std::string idName = "r:id";
    for (pugi::xml_node s : sheets.children("sheet")) {
        sheetId = std::max(sheetId, s.attribute("sheetId").as_uint());
        if (relationshipId(s))
            idName = relationshipId(s).name();
    }
    if (idName == "r:id" && !root.attribute("xmlns:r"))
        root.append_attribute("xmlns:r").set_value(RelNs);
    pugi::xml_node sheet = sheets.append_child("sheet");
    sheet.append_attribute("name").set_value(utf8(name).c_str());
    sheet.append_attribute("sheetId").set_value(sheetId + 1);
    sheet.append_attribute(idName.c_str()).set_value(id.c_str());
    workbook.dirty = true;

    XmlPart &types = part(u"[Content_Types].xml"_s);
    pugi::xml_node over = types.doc.child("Types").append_child("Override");
    over.append_attribute("PartName").set_value(("/" + utf8(path)).c_str());
    over.append_attribute("ContentType").set_value(WorksheetContentType);
    types.dirty = true;

    Sheet added;
    added.name = name;
    added.path = path;
    m_sheets.push_back(std::move(added));
    m_changed = true;
    return int(m_sheets.size()) - 1;
}

bool XlsxWorkbook::dropCachedResults()
{
    bool dropped = false;
    // A formula's stored result may read cells just written: without one the spreadsheet
    // program computes it when the file is opened.
    for (Sheet &sheet : m_sheets) {
        if (!sheet.isWorksheet || m_formulaFree.count(sheet.path))
            continue;
        if (!m_parts.count(sheet.path) && !readEntry(sheet.path).contains("<f")) {
            m_formulaFree.insert(sheet.path);
            continue;
        }
        XmlPart &p = part(sheet.path);
        if (p.resultsDropped)
            continue;
        for (pugi::xpath_node found :
            p.doc.select_nodes("//*[local-name()='c'][*[local-name()='f']]")) {
            pugi::xml_node cell = found.node();
            if (pugi::xml_node v = cell.child("v")) {
                cell.remove_child(v);
                cell.remove_attribute("t");
                p.dirty = true;
                dropped = true;
            }
        }
        p.resultsDropped = true;
    }
    return dropped;
}

void XlsxWorkbook::markFullCalculationOnLoad()
{
    // Without stored results a reader that shows what the file holds shows empty cells; this
    // asks every spreadsheet program to compute all formulas when it opens the file.
    XmlPart &p = part(m_workbookPath);
    pugi::xml_node root = p.doc.child("workbook");
    pugi::xml_node calc = root.child("calcPr");
    if (!calc) {
        // The workbook's elements have a fixed order: these come after the calculation ones.
        pugi::xml_node before;
        for (pugi::xml_node child : root.children()) {
            const std::string_view name = child.name();
            for (const char *later :
                {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                    "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"}) {
                if (!before && name == later)
                    before = child;
            }
        }
        calc = before ? root.insert_child_before("calcPr", before) : root.append_child("calcPr");
    }
    if (calc.attribute("fullCalcOnLoad").as_bool())
        return;
    if (!calc.attribute("fullCalcOnLoad"))
        calc.append_attribute("fullCalcOnLoad");
    calc.attribute("fullCalcOnLoad").set_value(1);
    p.dirty = true;
}

void XlsxWorkbook::updateDimension(Sheet &sheet)
{
    if (!sheet.indexed || sheet.rows.empty())
        return;
    int32_t minColumn = WorkbookMaxColumns;
    int32_t maxColumn = 0;
    for (const auto &[r, row] : sheet.rows) {
        if (!row.cells.empty()) {
            minColumn = std::min(minColumn, row.cells.begin()->first);
            maxColumn = std::max(maxColumn, row.cells.rbegin()->first);
        }
    }
    pugi::xml_node dimension = sheet.sheetData.parent().child("dimension");
    if (!dimension || maxColumn == 0)
        return;
    const QString ref = cellName(sheet.rows.begin()->first, minColumn) + u':'
        + cellName(sheet.rows.rbegin()->first, maxColumn);
    dimension.attribute("ref").set_value(utf8(ref).c_str());
}

void XlsxWorkbook::save()
{
    if (!m_changed)
        return;
    if (fileChanged())
        refuse(u"The workbook %1 was changed by another program since it was loaded; it was "
               "not written."_s.arg(m_file));
    if (dropCachedResults() || m_formulaWritten)
        markFullCalculationOnLoad();
    if (m_formulaRemoved)
        dropCalcChain();
    for (Sheet &sheet : m_sheets) {
        if (m_parts.count(sheet.path) && m_parts.at(sheet.path).dirty)
            updateDimension(sheet);
    }
    for (auto &[path, p] : m_parts) {
        if (!p.dirty)
            continue;
        struct Writer : pugi::xml_writer
        {
            std::string data;
            void write(const void *bytes, size_t size) override
            {
                data.append(static_cast<const char *>(bytes), size);
            }
        } writer;
        for (pugi::xml_node node : p.doc.children()) {
            node.print(writer, "", WriteOptions, pugi::encoding_utf8);
            if (node.type() == pugi::node_declaration)
                writer.data += p.afterDeclaration;
        }
        void *copy = malloc(writer.data.size());
        if (!copy)
            refuse(u"Out of memory while writing %1."_s.arg(m_file));
        memcpy(copy, writer.data.data(), writer.data.size());
        zip_source_t *source = zip_source_buffer(m_zip.get(), copy, writer.data.size(), 1);
        if (!source) {
            free(copy);
            refuse(u"Cannot write %1."_s.arg(m_file));
        }
        const QByteArray name = path.toUtf8();
        const zip_int64_t found = zip_name_locate(m_zip.get(), name.constData(), 0);
        zip_int64_t index = found;
        if (found >= 0 && zip_file_replace(m_zip.get(), zip_uint64_t(found), source, 0) != 0)
            index = -1;
        else if (found < 0)
            index = zip_file_add(m_zip.get(), name.constData(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            refuse(u"Cannot write %1: %2."_s.arg(
                m_file, QString::fromUtf8(zip_strerror(m_zip.get()))));
        }
        setWriteCompression(zip_uint64_t(index), found >= 0);
    }
    // libzip writes the whole package to a temporary file beside it and renames that into
    // place, so a failure leaves the workbook as it was.
    if (zip_close(m_zip.get()) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(m_zip.get()));
        load();
        refuse(u"Cannot write %1: %2."_s.arg(m_file, reason));
    }
    (void)m_zip.release(); // zip_close freed it
    reopenSaved();
}

void XlsxWorkbook::setWriteCompression(zip_uint64_t index, bool replaced)
{
    // Without a level libzip deflates at its best compression, which took most of a save of
    // many sheets; the fastest level costs a little size and reads the same everywhere. libzip
    // keeps a level only with a method other than the entry's own (as read from the file, or
    // "default" for an entry added now), so a replaced part asks for "default", which it
    // deflates too.
    const zip_int32_t method = replaced ? ZIP_CM_DEFAULT : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(m_zip.get(), index, method, WriteDeflateLevel) != 0)
        refuse(u"Cannot write %1: %2."_s.arg(
            m_file, QString::fromUtf8(zip_strerror(m_zip.get()))));
}

void XlsxWorkbook::reopenSaved()
{
    // The parts in memory are what was just written, so they, the sheets' cell indexes and the
    // shared texts stay; only the package is opened again for the parts not read yet.
    int error = 0;
    zip_t *za = zip_open(m_file.toLocal8Bit().constData(), ZIP_CHECKCONS, &error);
    if (!za) {
        load(); // reports why
        return;
    }
    const QFileInfo info(m_file);
    m_size = info.size();
    m_modified = info.lastModified();
    m_zip.reset(za);
    m_entries.clear();
    checkEntries();
    for (auto &[path, p] : m_parts)
        p.dirty = p.added = false;
    m_changed = false;
    m_formulaRemoved = false;
    m_formulaWritten = false;
}

} // namespace

std::unique_ptr<Workbook> OpenXlsxWorkbook(const QString &fileName)
{
    return std::make_unique<XlsxWorkbook>(fileName);
}

} // namespace vantrel
