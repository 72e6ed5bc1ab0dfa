#pragma once

#include "analysis/timecard/timecardformat.h"

#include <QAbstractTableModel>

namespace vantrel {

// The rows of the Database tab's own statement, read whole (up to the statement's row cap) on
// the statement's thread and handed over as values. The grid takes them in pages, so that a
// long answer costs the view only the rows scrolled to. Main thread.
class CustomQueryRows : public QAbstractTableModel
{
public:
    explicit CustomQueryRows(QObject *parent = nullptr);

    void setRows(TimeCardShownRows rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    TimeCardShownRows m_rows;
    int m_shown = 0; // the rows handed to the view so far
};

} // namespace vantrel
