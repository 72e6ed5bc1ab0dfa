/*
 * Keeps one CellTable and serves it to Qt's views as a flat table model. The views read texts,
 * colours and styles from it through data() and headerData(); edits of a single text go in through
 * setData() and setHeaderData(). Inserting or removing columns or rows builds a table of the new
 * shape and puts it in place of the old one between the begin and end calls Qt requires.
 * setCells() takes a whole table instead, compares it with the stored one and signals what
 * differs, ending with cellsReplaced.
 */
#include "grids/gridtablemodel.h"

#include "common/datasettext.h"
#include "platform/tcolor_gui.h"

#include <algorithm>

namespace vantrel {

namespace {

// A table of the new shape that keeps the cells and titles of the old one where they overlap,
// the others empty; columns from `first` on move `shift` places (negative: left).
CellTable reshaped(
    const CellTable &old, int32_t rows, int32_t columns, int32_t first, int32_t shift)
{
    CellTable table(rows, columns);
    // Maps a new column back to the old one it is filled from. Inserting 2 columns at 1 into 4
    // (shift 2) fills new columns 3, 4 and 5 from old 1, 2 and 3; removing 1 column at 1 (shift
    // -1) fills new columns 1 and 2 from old 2 and 3.
    const auto source = [&](int32_t column) { return column < first ? column : column - shift; };
    for (int32_t column = 0; column < columns; ++column) {
        const int32_t from = source(column);
        // The range test alone does not find the inserted gap: in the insertion above, new column
        // 2 maps back to old column 0 and would repeat it. The last condition keeps such columns
        // empty.
        if (from < 0 || from >= old.columnCount()
            || (shift > 0 && column >= first && column < first + shift))
            continue;
        table.title(column) = old.title(from);
        for (int32_t row = 0; row < std::min(rows, old.rowCount()); ++row)
            table.at(row, column) = old.at(row, from);
    }
    return table;
}

} // namespace

GridTableModel::GridTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

int GridTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : m_cells.rowCount();
}

int GridTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cells.columnCount();
}

QVariant GridTableModel::data(const QModelIndex &index, int role) const
{
    // checkIndex also refuses an index of another model or one outside the present table, so the
    // cell access below stays in range.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const GridCell &cell = m_cells.at(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.Text;
    case Qt::BackgroundRole:
        return toQColor(cell.Style.Background); // printouts fill their cells with it
    case Qt::ForegroundRole:
        return toQColor(cell.Style.Font);
    case CellStyleRole:
        return QVariant::fromValue(cell.Style);
    case CellImageRole:
        return cell.Style.Image;
    default:
        return {};
    }
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections out of range get Qt's default, which for the display role is the
    // section number counted from 1.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cells.columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridCell &title = m_cells.title(section);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return title.Text;
    case Qt::BackgroundRole:
        return toQColor(title.Style.Background);
    case Qt::ForegroundRole:
        return toQColor(title.Style.Font);
    case CellStyleRole:
        return QVariant::fromValue(title.Style);
    case FieldNameRole:
        // The field list may be shorter than the column set or empty; a column without an entry
        // gives an invalid QVariant.
        return section < m_fieldNames.size() ? QVariant(m_fieldNames.at(section)) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Columns are matched by their present position, so the list holds model column numbers and
    // not titles.
    return m_editableColumns.contains(index.column()) ? flags | Qt::ItemIsEditable : flags;
}

bool GridTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    GridCell &cell = m_cells.at(index.row(), index.column());
    cell.Text = value.toString();
    // PaintGridCell takes its text from the style while copying reads Text, so both must change
    // together or the grid would show something other than it copies.
    cell.Style.DrawnText = cell.Text;
    emit dataChanged(index, index, {role});
    return true;
}

bool GridTableModel::setHeaderData(
    int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cells.columnCount()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    GridCell &title = m_cells.title(section);
    title.Text = value.toString();
    title.Style.DrawnText = title.Text;
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

bool GridTableModel::insertColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || column < 0 || column > m_cells.columnCount() || count < 1)
        return false;
    // Views may still ask for the old shape during the begin call, so m_cells must not change
    // before it. A column equal to the column count is allowed and appends.
    beginInsertColumns(parent, column, column + count - 1);
    // A new title looks like its neighbours until the next refresh paints it.
    CellStyle look;
    // The look comes from the title now at the insert position, or from the last one when
    // appending: with 4 columns, inserting at 1 takes title 1 and inserting at 4 takes title 3.
    if (m_cells.columnCount() > 0)
        look = m_cells.title(std::min(column, m_cells.columnCount() - 1)).Style;
    m_cells = reshaped(m_cells, m_cells.rowCount(), m_cells.columnCount() + count, column, count);
    for (int n = column; n < column + count; ++n) {
        m_cells.title(n).Style = look;
        // The copied style still carries the neighbour's drawn text, which would otherwise appear
        // over the new column.
        m_cells.title(n).Style.DrawnText.clear();
    }
    endInsertColumns();
    return true;
}

bool GridTableModel::removeColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || column < 0 || count < 1 || column + count > m_cells.columnCount())
        return false;
    beginRemoveColumns(parent, column, column + count - 1);
    // The negative shift makes the columns behind the removed block read from count places further
    // right.
    m_cells = reshaped(m_cells, m_cells.rowCount(), m_cells.columnCount() - count, column, -count);
    endRemoveColumns();
    return true;
}

bool GridTableModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || row > m_cells.rowCount() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    // The new table starts empty, so titles are copied as well as cells. Old rows from the insert
    // position on move down by count: inserting 2 rows at 1 puts old row 1 at row 3 and leaves
    // rows 1 and 2 empty.
    CellTable table(m_cells.rowCount() + count, m_cells.columnCount());
    for (int32_t column = 0; column < table.columnCount(); ++column) {
        table.title(column) = m_cells.title(column);
        for (int32_t r = 0; r < m_cells.rowCount(); ++r)
            table.at(r < row ? r : r + count, column) = m_cells.at(r, column);
    }
    m_cells = std::move(table);
    endInsertRows();
    return true;
}

bool GridTableModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > m_cells.rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    CellTable table(m_cells.rowCount() - count, m_cells.columnCount());
    for (int32_t column = 0; column < table.columnCount(); ++column) {
        table.title(column) = m_cells.title(column);
        // Rows behind the gap are read count places further down: removing 1 row at 2 fills new
        // row 2 from old row 3.
        for (int32_t r = 0; r < table.rowCount(); ++r)
            table.at(r, column) = m_cells.at(r < row ? r : r + count, column);
    }
    m_cells = std::move(table);
    endRemoveRows();
    return true;
}

QStringList GridTableModel::titles() const
{
    QStringList list;
    // Takes the stored text, not the drawn one, which a refresh may have set to something else.
    for (int32_t column = 0; column < m_cells.columnCount(); ++column)
        list.append(m_cells.title(column).Text);
    return list;
}

void GridTableModel::setCells(CellTable cells)
{
    // The comparison further down goes column by column through both tables, so it needs equal
    // column counts; any other count takes the full reset.
    if (cells.columnCount() != m_cells.columnCount()) {
        beginResetModel(); // a new column set: the views start over
        m_cells = std::move(cells);
        endResetModel();
        emit cellsReplaced();
        return;
    }
    // Cars come and go at the end of the table; the rows above stay where they are.
    if (const int32_t rows = cells.rowCount(); rows < m_cells.rowCount()) {
        // Qt's row ranges include both ends: going from 20 rows to 18 removes rows 18 to 19. After
        // this step both tables have the same shape and can be compared cell by cell.
        beginRemoveRows({}, rows, m_cells.rowCount() - 1);
        m_cells.setRowCount(rows);
        endRemoveRows();
    } else if (rows > m_cells.rowCount()) {
        beginInsertRows({}, m_cells.rowCount(), rows - 1);
        m_cells.setRowCount(rows);
        endInsertRows();
    }
    // Only the changed block is repainted, and selection and scroll position stay.
    int32_t top = cells.rowCount(), bottom = -1, left = cells.columnCount(), right = -1;
    int32_t firstTitle = cells.columnCount(), lastTitle = -1;
    for (int32_t column = 0; column < cells.columnCount(); ++column) {
        if (!(cells.title(column) == m_cells.title(column))) {
            firstTitle = std::min(firstTitle, column);
            lastTitle = column;
        }
        for (int32_t row = 0; row < cells.rowCount(); ++row) {
            if (cells.at(row, column) == m_cells.at(row, column))
                continue;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
            left = std::min(left, column);
            right = std::max(right, column);
        }
    }
    // The new cells go in before the signals, because the views answer these by reading the model
    // again.
    m_cells = std::move(cells);
    if (lastTitle >= 0)
        emit headerDataChanged(Qt::Horizontal, firstTitle, lastTitle);
    if (bottom >= 0)
        emit dataChanged(index(top, left), index(bottom, right));
    // Sent even when nothing differed, and after the other signals, so that a receiver finds the
    // new cells and row count in place.
    emit cellsReplaced();
}

} // namespace vantrel

#include "moc_gridtablemodel.cpp"
