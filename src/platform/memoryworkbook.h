/*
 * Keeps sheets, cells, row fonts and column widths in ordinary containers behind the Workbook
 * interface, so code that writes a workbook can run without a spreadsheet file. Each sheet holds
 * sparse maps, and the writing calls take a sheet number to reach one. Tests then look at the
 * result through the const accessors, which tell an absent format from a set one, and through the
 * count of saves.
 */
#pragma once

#include "platform/workbook.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel {

// A workbook held in memory: what the writers' tests read back, cell formats included. Any
// thread, one at a time.
class MemoryWorkbook : public Workbook
{
public:
    struct Cell
    {
        QString text; // as cellText() gives it
        bool isText = false;
        // Unset is different from a set colour of 0, which is a value like any other.
        std::optional<TColor> fill;
        std::optional<TColor> fontColor;
        bool bold = false;
        QString numberFormat; // empty: the general format
    };
    struct RowFont
    {
        TColor color = 0;
        bool bold = false;
    };

    explicit MemoryWorkbook(const QStringList &sheetNames);

    QString fileName() const override { return {}; }
    QStringList sheetNames() const override;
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
    // There is no file to read again, so the contents stay as they are; save() likewise stores
    // nothing and only raises the count that saves() returns.
    void reload() override { }
    void save() override { ++m_saves; }

    // Inspection for tests.
    const Cell *cell(int sheet, int32_t row, int32_t column) const;
    std::optional<RowFont> rowFont(int sheet, int32_t row) const;
    std::optional<double> columnWidth(int sheet, int32_t column) const;
    int saves() const { return m_saves; }
    // Renames a sheet as a user would in the spreadsheet program.
    void renameSheet(int sheet, const QString &name);

private:
    struct Sheet
    {
        QString name;
        std::map<std::pair<int32_t, int32_t>, Cell> cells;
        // Held apart from the cells, so a row can have a font without holding any cell.
        std::map<int32_t, RowFont> rowFonts;
        std::map<int32_t, double> widths;
    };
    Sheet &sheetAt(int sheet);
    const Sheet &sheetAt(int sheet) const;
    Cell &cellAt(int sheet, int32_t row, int32_t column);

    std::vector<Sheet> m_sheets;
    int m_saves = 0;
};

} // namespace vantrel
