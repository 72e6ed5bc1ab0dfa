#pragma once

#include "common/celltable.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace vantrel {

// The roles a grid view reads beyond the text. DisplayRole is the stored text with its marks
// (what copies, CSV files and printouts take); CellStyleRole the CellStyle the refresh worked
// out; CellImageRole the name of the picture the cell asks for (empty for none).
enum GridRole { CellStyleRole = Qt::UserRole + 1, CellImageRole };

// The table model of every owner-drawn grid: it holds the cell table of the last refresh and
// the grid's column set (the titles, as header data). data() only reads stored cells, never the
// session model, so views may paint at any time without InputLock. The column commands edit
// the column set through insertColumns/removeColumns/setHeaderData; the refresh replaces the
// cells through setCells. Owned by its view's window; main thread.
class GridTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Writing a text (EditRole or DisplayRole) stores it as the text and the drawn text; the
    // grid commands use it to blank cells. The style stays.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A horizontal title: the title text (the column code) becomes the text and the drawn text;
    // the title keeps the look of the other titles until the next refresh paints it.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
        int role = Qt::EditRole) override;

    // Empty columns or rows, as the column commands and the fixed-row grids need them.
    bool insertColumns(int column, int count, const QModelIndex &parent = {}) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = {}) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    // The column codes or titles, in column order: what the refresh formats by.
    QStringList titles() const;

    // The dataset field each column shows, given under FieldNameRole, for a grid whose titles may
    // differ from its fields (a work table's grid); empty: the titles are the fields.
    void setFieldNames(QStringList fields) { m_fieldNames = std::move(fields); }
    const QStringList &fieldNames() const { return m_fieldNames; }

    // Columns whose data cells the user may edit in place (none unless set); an edit goes in
    // through setData.
    void setEditableColumns(QList<int> columns) { m_editableColumns = std::move(columns); }

    const CellTable &cells() const { return m_cells; }
    // Takes a refresh's table. A new column count resets the views; rows added or removed at
    // the end and changed cells and titles are reported as such, so selection and scroll
    // position stay.
    void setCells(CellTable cells);

signals:
    // A refresh's table went in (after the views heard of the change).
    void cellsReplaced();

private:
    CellTable m_cells;
    QStringList m_fieldNames;
    QList<int> m_editableColumns;
};

} // namespace vantrel

Q_DECLARE_METATYPE(vantrel::CellStyle)
