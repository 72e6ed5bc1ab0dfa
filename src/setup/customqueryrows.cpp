/*
 * Holds a statement's answer in memory as a table model, shows it page by page and, where the
 * source allows it, collects edits without touching the database. setRows() starts from a clean
 * state; the first accepted edit, insert or removal goes through beginChange(), which keeps the
 * old rows and notes for each row where it came from. From then on the rows and their origins must
 * grow and shrink together, because changes() pairs them by position to work out deletes, updates
 * and inserts. revertChanges() puts the kept rows back.
 */
#include "setup/customqueryrows.h"

#include "analysis/setup/setupdatabase.h"
#include "shell/usermessage.h"

#include <algorithm>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int CustomQueryPage = 256;

bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong
        || type == QMetaType::UInt;
}

// The value a typed text stores: numbers where the column held a number, so that an edit keeps
// the value's kind even in a column without a declared type.
QVariant storedValue(const QVariant &typed, const QVariant &before)
{
    if (typed.typeId() != QMetaType::QString)
        return typed;
    const QString text = typed.toString();
    // Empty text becomes an invalid QVariant, which setData() and changes() treat as null.
    if (text.isEmpty())
        return {};
    bool ok = false;
    // With 5 in the cell before, " 7 " is stored as the integer 7, while "7.5" fails toLongLong()
    // and is kept as the text typed.
    if (isInteger(before)) {
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (ok)
            return number;
    } else if (before.typeId() == QMetaType::Double) {
        const double number = text.trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return text;
}

} // namespace

CustomQueryRows::CustomQueryRows(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CustomQueryRows::setRows(TimeCardShownRows rows, UserResultSource source)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_source = std::move(source);
    // Pending changes belong to the old rows; their origins would point into the wrong answer.
    m_original.reset();
    m_origin.reset();
    // An answer of 1000 rows starts with 256 shown and leaves the rest to fetchMore(); one of 40
    // rows is shown whole.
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
    const QVariant &value = m_rows.Rows.at(size_t(index.row())).at(index.column());
    // The editor is a line with the whole value: a spin box would round a time to two places.
    if (role == Qt::EditRole && editable())
        return value.isNull() ? QString() : value.toString();
    return value;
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
    // With 600 rows and 512 shown, 88 are added, and the range announced is 512 to 599, both ends
    // included.
    const int more = std::min(int(m_rows.Rows.size()) - m_shown, CustomQueryPage);
    beginInsertRows({}, m_shown, m_shown + more - 1);
    m_shown += more;
    endInsertRows();
}

Qt::ItemFlags CustomQueryRows::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!editable() || !index.isValid() || !checkIndex(index))
        return flags;
    // The key finds the row again; a blob would not survive a trip through text.
    const QVariant &value = m_rows.Rows.at(size_t(index.row())).at(index.column());
    if (index.column() != m_source.keyIndex && value.typeId() != QMetaType::QByteArray)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void CustomQueryRows::beginChange()
{
    // Later calls must not copy again: the rows may be edited by then and would pass for the
    // original ones.
    if (m_origin)
        return;
    m_original = m_rows.Rows; // shares every row until it is edited
    m_origin.emplace(m_rows.Rows.size());
    // Three rows start with the origins 0, 1 and 2, each row standing for itself.
    std::iota(m_origin->begin(), m_origin->end(), qsizetype(0));
}

bool CustomQueryRows::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() already rules out a read-only source, an invalid index, the key column and blobs.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QVariant &before = std::as_const(m_rows.Rows).at(size_t(index.row())).at(index.column());
    QString error;
    const std::optional<QVariant> checked = UserCellValue(
        m_source.columns.value(index.column()), m_source.types.value(index.column()), value, error);
    if (!checked) {
        ShowUserMessage(UserMessageKind::Error, error);
        return false;
    }
    const QVariant stored = storedValue(*checked, before);
    // A null string equals an empty one by value, so nullness is compared too. An unchanged cell
    // is accepted without starting a set of pending changes.
    if (stored == before && stored.isNull() == before.isNull())
        return true;
    // The copy of the rows as they came is taken first: the row is then parted from it by the
    // write below, never written through.
    beginChange();
    m_rows.Rows.at(size_t(index.row()))[index.column()] = stored;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool CustomQueryRows::insertRows(int row, int count, const QModelIndex &parent)
{
    // A row equal to m_shown is allowed and appends after the last row shown, ahead of rows not
    // yet fetched.
    if (!editable() || parent.isValid() || count < 1 || row < 0 || row > m_shown)
        return false;
    beginChange();
    beginInsertRows({}, row, row + count - 1);
    // A new row gets one null value per field, so that its columns line up with the others.
    m_rows.Rows.insert(
        m_rows.Rows.begin() + row, size_t(count), QVariantList(qsizetype(m_rows.Fields.size())));
    m_origin->insert(m_origin->begin() + row, size_t(count), qsizetype(-1));
    m_shown += count;
    endInsertRows();
    return true;
}

bool CustomQueryRows::removeRows(int row, int count, const QModelIndex &parent)
{
    // Rows the view has not fetched yet cannot be removed.
    if (!editable() || parent.isValid() || count < 1 || row < 0 || row + count > m_shown)
        return false;
    beginChange();
    beginRemoveRows({}, row, row + count - 1);
    m_rows.Rows.erase(m_rows.Rows.begin() + row, m_rows.Rows.begin() + row + count);
    // Dropping the origin is the whole record of a deletion. A new row removed again leaves no
    // trace, as its origin was -1.
    m_origin->erase(m_origin->begin() + row, m_origin->begin() + row + count);
    m_shown -= count;
    endRemoveRows();
    return true;
}

std::vector<UserRowChange> CustomQueryRows::changes() const
{
    std::vector<UserRowChange> changes;
    if (!m_origin || !editable())
        return changes;
    const int key = m_source.keyIndex;
    std::vector<bool> kept(m_original->size(), false);
    for (const qsizetype origin : *m_origin) {
        if (origin >= 0)
            kept[size_t(origin)] = true;
    }
    // With three original rows and the origins 0, -1, 2, index 1 is not kept, so a Delete is made
    // with the key of original row 1.
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i])
            changes.push_back(
                {UserRowChange::Kind::Delete, (*m_original)[i].at(key).toLongLong(), {}});
    }
    std::vector<UserRowChange> inserts;
    for (size_t row = 0; row < m_origin->size(); ++row) {
        const QVariantList &now = m_rows.Rows[row];
        const qsizetype origin = (*m_origin)[row];
        UserRowChange change;
        change.kind = origin < 0 ? UserRowChange::Kind::Insert : UserRowChange::Kind::Update;
        for (int column = 0; column < int(now.size()); ++column) {
            if (column == key)
                continue;
            const QVariant &value = now.at(column);
            // In a new row each filled cell counts; in an old one, each cell that differs from the
            // original in value or in nullness.
            const bool changed = origin < 0
                ? !value.isNull()
                : (value != (*m_original)[size_t(origin)].at(column)
                    || value.isNull() != (*m_original)[size_t(origin)].at(column).isNull());
            if (!changed)
                continue;
            // A column shown twice is written once, with the later cell's value.
            const QString &name = m_source.columns.at(column);
            const auto same = std::find_if(change.values.begin(), change.values.end(),
                [&name](const auto &v) { return v.first.compare(name, Qt::CaseInsensitive) == 0; });
            if (same != change.values.end())
                same->second = value;
            else
                change.values.emplace_back(name, value);
        }
        // A new row is reported even with no cell filled, while an old row edited back to its
        // first values is left out.
        if (origin < 0) {
            inserts.push_back(std::move(change));
        } else if (!change.values.empty()) {
            change.key = now.at(key).toLongLong();
            changes.push_back(std::move(change));
        }
    }
    for (UserRowChange &insert : inserts)
        changes.push_back(std::move(insert));
    return changes;
}

void CustomQueryRows::revertChanges()
{
    if (!m_origin)
        return;
    beginResetModel();
    m_rows.Rows = std::move(*m_original);
    m_original.reset();
    m_origin.reset();
    // The view keeps the length it had scrolled to, but at least a page. If 10 of 256 shown rows
    // out of 300 were deleted, 256 are shown again, not 246.
    m_shown = std::min(int(m_rows.Rows.size()), std::max(m_shown, CustomQueryPage));
    endResetModel();
}

} // namespace vantrel
