/*
 * Saves a grid's column layout to a settings file, applies it again, or resets it to the model's
 * own order. Columns are matched by field name, not by position, so a saved set survives a change
 * in the model's column order. Loading first reads and checks the whole file into a list and only
 * then touches the grid, which is what keeps a refused file from leaving it half changed.
 */
#include "shell/columnset.h"

#include "common/datasettext.h"
#include "platform/inifile.h"

#include <QHeaderView>
#include <QTableView>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ColumnsSection = u"Columns"_s;
// More columns than any data set of the program has: a larger count is a damaged file.
constexpr int32_t MaxSavedColumns = 4096;

QString columnSection(int index)
{
    return u"Column"_s + QString::number(index);
}

struct SavedColumn
{
    // The model's column index, or -1 while no field of the grid matches.
    int logical = -1;
    QString title;
    int32_t width = 0;
    bool visible = true;
};

} // namespace

bool SaveColumnSet(const QTableView &grid, const QString &fileName)
{
    const QAbstractItemModel *model = grid.model();
    if (!model)
        return false;
    const QHeaderView *header = grid.horizontalHeader();
    IniFile ini;
    ini.setFileName(fileName);
    const int count = model->columnCount();
    ini.writeInteger(ColumnsSection, u"Count"_s, count);
    // The loop runs over display positions and looks up the model column at each, so the section
    // numbers alone record the order.
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        const QString section = columnSection(visual);
        ini.writeString(section, u"Field"_s, DataSetFieldName(*model, logical));
        ini.writeString(section, u"Title"_s, model->headerData(logical, Qt::Horizontal).toString());
        ini.writeInteger(section, u"Width"_s, grid.columnWidth(logical));
        ini.writeBool(section, u"Visible"_s, !grid.isColumnHidden(logical));
    }
    return ini.updateFile();
}

bool LoadColumnSet(QTableView &grid, const QString &fileName, UnknownFields unknown)
{
    QAbstractItemModel *model = grid.model();
    if (!model)
        return false;
    const IniFile ini(fileName);
    const int columns = model->columnCount();
    // A missing file or key reads as -1 and is refused by the same test as a bad count.
    const int32_t count = ini.readInteger(ColumnsSection, u"Count"_s, -1);
    if (count < 1 || count > MaxSavedColumns)
        return false;

    std::vector<SavedColumn> saved;
    // Marks the model columns already named by the file, so that a repeated field is found.
    std::vector<bool> taken(size_t(columns), false);
    for (int index = 0; index < count; ++index) {
        const QString section = columnSection(index);
        if (!ini.valueExists(section, u"Field"_s) || !ini.valueExists(section, u"Title"_s))
            return false;
        const QString field = ini.readString(section, u"Field"_s, QString());
        SavedColumn column;
        for (int logical = 0; logical < columns; ++logical) {
            if (DataSetFieldName(*model, logical).compare(field, Qt::CaseInsensitive) == 0) {
                column.logical = logical;
                break;
            }
        }
        // Skipping covers unknown fields only; a repeated field is refused in either mode.
        if (column.logical < 0 && unknown == UnknownFields::Skip)
            continue;
        // The test for -1 must come first, as it keeps the index into taken in range.
        if (column.logical < 0 || taken[size_t(column.logical)])
            return false;
        taken[size_t(column.logical)] = true;
        column.title = ini.readString(section, u"Title"_s, QString());
        // A missing width becomes -1 and is refused below like a negative one.
        column.width = ini.readInteger(section, u"Width"_s, -1);
        column.visible = ini.readBool(section, u"Visible"_s, true);
        if (column.width < 0)
            return false;
        saved.push_back(column);
    }

    if (saved.empty())
        return false; // a set of none of this grid's fields
    QHeaderView *header = grid.horizontalHeader();
    for (int index = 0; index < int(saved.size()); ++index) {
        const SavedColumn &column = saved[size_t(index)];
        // Positions before index are already filled and later moves don't disturb them, because
        // each remaining column sits at index or beyond. With A B C on screen and C A saved, C
        // moves to 0 giving C A B, A stays at 1, and the unnamed B ends up last.
        header->moveSection(header->visualIndex(column.logical), index);
        if (model->headerData(column.logical, Qt::Horizontal).toString() != column.title)
            model->setHeaderData(column.logical, Qt::Horizontal, column.title);
        // Width 0 is how a hidden column is kept.
        const bool shown = column.visible && column.width > 0;
        grid.setColumnHidden(column.logical, !shown);
        if (shown)
            grid.setColumnWidth(column.logical, column.width);
    }
    return true;
}

void ResetColumnSet(QTableView &grid)
{
    QAbstractItemModel *model = grid.model();
    if (!model)
        return;
    QHeaderView *header = grid.horizontalHeader();
    for (int logical = 0; logical < model->columnCount(); ++logical) {
        // Going up through the model columns, each step fixes one more position from the left, so
        // the display order equals the model order at the end.
        header->moveSection(header->visualIndex(logical), logical);
        const QString field = DataSetFieldName(*model, logical);
        // The title is written only when it differs, so an unchanged column raises no header
        // change.
        if (model->headerData(logical, Qt::Horizontal).toString() != field)
            model->setHeaderData(logical, Qt::Horizontal, field);
        grid.setColumnHidden(logical, false);
        grid.setColumnWidth(logical, header->defaultSectionSize());
    }
}

} // namespace vantrel
