#pragma once

// The parts of an .xlsx workbook as the writer holds them, shared by the files that load, style
// and save it. Private to the platform area: the program sees the workbook through workbook.h.

#include "platform/workbook.h"
#include "platform/ziphandles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::xlsx {

// A package is outside input: these bound what it may make us read.
inline constexpr zip_int64_t MaxPackageEntries = 10000;
inline constexpr zip_uint64_t MaxPartSize = 256u * 1024 * 1024;
inline constexpr zip_uint64_t MaxPackageSize = 1024u * 1024 * 1024;
// Sound parts nest a dozen elements deep; a part nested far deeper is refused before any
// operation walks it.
inline constexpr int MaxElementDepth = 256;
// A range operation touches every cell of its range; larger ones are refused.
inline constexpr int64_t MaxRangeCells = 1000000;
// The deflate level of the parts a save writes.
inline constexpr zip_uint32_t WriteDeflateLevel = 1;

inline constexpr auto RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr auto WorksheetRelType
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr auto WorksheetContentType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr auto NewSheetXml
    = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData/>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";

// Parse and write options: the declaration is kept, a text of blanks alone in its element
// (a cell text " ") survives, and no document type is processed, so no entity reaches outside.
inline constexpr unsigned ParseOptions
    = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
inline constexpr unsigned WriteOptions = pugi::format_raw | pugi::format_no_declaration;

// Throws WorkbookError with the reason.
[[noreturn]] void refuse(const QString &reason);
QString xmlText(const char *text);
std::string utf8(const QString &text);
QString columnLetters(int32_t column);
QString cellName(int32_t row, int32_t column);
// "AB12" into row 12, column 28; false for anything else.
bool parseCellName(const char *text, int32_t &row, int32_t &column);
QString argbText(TColor color);
// The relationship id attribute of an element ("r:id" under whatever prefix the part uses).
pugi::xml_attribute relationshipId(pugi::xml_node node);
QString folderOf(const QString &path);
// The part a relationship target names, from the folder of the part that holds it.
QString resolveTarget(const QString &fromFolder, const QString &target);
bool endsWith(const char *text, std::string_view tail);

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

} // namespace vantrel::xlsx
