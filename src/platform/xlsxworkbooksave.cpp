#include "platform/xlsxpackage.h"

#include "platform/archive.h"

#include <QScopeGuard>

#include <cmath>

// The workbook's new sheets and its save: the parts written back into the package, formula
// results dropped so the spreadsheet recalculates, and the saved file opened again.

using namespace Qt::StringLiterals;

namespace vantrel::xlsx {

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
        refuse(u"Cannot write %1: %2."_s.arg(m_file, QString::fromUtf8(zip_strerror(m_zip.get()))));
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

} // namespace vantrel::xlsx
