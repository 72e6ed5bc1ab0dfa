#include "setup/customqueryrows.h"

#include <algorithm>

namespace vantrel {

namespace {

constexpr int CustomQueryPage = 256;

} // namespace

CustomQueryRows::CustomQueryRows(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CustomQueryRows::setRows(TimeCardShownRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_shown = std::min(int(m_rows.Rows.size()), CustomQueryPage);
    endResetModel();
}

int CustomQueryRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int CustomQueryRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.Fields.size());
}

QVariant CustomQueryRows::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.Rows.at(size_t(index.row())).at(index.column());
}

QVariant CustomQueryRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || size_t(section) >= m_rows.Fields.size())
        return {};
    return m_rows.Fields[size_t(section)].Name;
}

bool CustomQueryRows::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && size_t(m_shown) < m_rows.Rows.size();
}

void CustomQueryRows::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int more = std::min(int(m_rows.Rows.size()) - m_shown, CustomQueryPage);
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

} // namespace vantrel
