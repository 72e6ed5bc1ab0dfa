#pragma once

#include "analysis/timecard/timecardquery.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace vantrel {

// The rows of the Database tab's own statement, read whole (up to the statement's row cap) on
// the statement's thread and handed over as values. The grid takes them in pages, so that a
// long answer costs the view only the rows scrolled to. Rows of one table that the statement
// found by their key can be edited, inserted and deleted here; the changes stay pending until
// the tab writes them (changes()) or drops them (revertChanges()). Main thread.
class CustomQueryRows : public QAbstractTableModel
{
public:
    explicit CustomQueryRows(QObject *parent = nullptr);

    void setRows(TimeCardShownRows rows, UserResultSource source = {});
    const UserResultSource &source() const { return m_source; }
    bool editable() const { return m_source.editable(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // A cell takes a typed text: empty is no value, a number where a number stood stays one.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    // What differs from the rows as they came: deleted rows, then changed cells, then new rows.
    std::vector<UserRowChange> changes() const;
    bool hasChanges() const { return m_origin.has_value(); }
    // The rows as they came.
    void revertChanges();

private:
    void beginChange();

    TimeCardShownRows m_rows;
    UserResultSource m_source;
    int m_shown = 0; // the rows handed to the view so far
    // Once anything changed: the rows as they came, and for each row now shown its row there
    // (-1 for a new one). Rows share their values with the copy until one is edited.
    std::optional<std::vector<QVariantList>> m_original;
    std::optional<std::vector<qsizetype>> m_origin;
};

} // namespace vantrel
