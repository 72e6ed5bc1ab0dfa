#pragma once

#include "analysis/worktable/worktablerows.h"
#include "windows/analysiswindow.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDateTime;
class QTableView;

namespace vantrel {

class GridTableModel;
class PrintCanvas;
class TfrmMain;

// The frame's settings of a window that shows a work table in dbgResults (the pit stop analysis,
// the stint report): 0, 0, 640 x 480 where its section has no placement, kept wholly on the
// desktop, Close with Shift+F2 and only while floating, and the form-layout keys written last.
AnalysisWindowTraits WorkTableWindowTraits(const QString &formName, const QString &caption);

// The grid part of an analysis window over a work table: it names the frame's grid "dbgResults",
// shows the work table in it (read under InputLock on the main thread's session connection,
// painted without it), sorts by title clicks, hides and resets columns, keeps column sets, and
// takes over the frame's print, CSV, copy, font and double-click commands for the table. A child
// of its window, made in the window's constructor before the window's settings are read; main
// thread only.
class WorkTableGrid : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The work table's fields: the grid's columns until the first fill, so a saved column
        // set finds them when the window's settings are read.
        QStringList fields;
        // The column set "Load Layout" reads from the data folder ("RI2_PitStops.dbg").
        QString layoutFile;
    };

    WorkTableGrid(AnalysisWindow &window, TfrmMain &main, Options options);
    ~WorkTableGrid() override;

    QTableView *grid() const { return m_grid; }
    GridTableModel *model() const { return m_model; }

    // The table the grid shows; empty: none (the commands do nothing).
    void setWorkTable(const QString &table) { m_table = table; }
    const QString &workTable() const { return m_table; }

    // The window's cell rules over the default cells, run under InputLock after the rows are
    // read, so they may read the session model.
    using CellRules = std::function<void(const WorkTableRows &rows, CellTable &cells)>;
    void setCellRules(CellRules rules) { m_cellRules = std::move(rules); }

    // Reads the table in the grid's order and shows it; titles from a column set stay. A table
    // that cannot be read leaves the grid as it is.
    void reload();
    // Widens each shown column to its widest cell text, never narrowing one; a reload
    // does it, and a window that sets its own widths afterwards calls it again.
    void fitColumns();
    const WorkTableRows &rows() const { return m_rows; }

    // The sort of the last title click and the one before it ("Lap", "Lap DESC").
    QString CurrentSort;
    QString PreviousSort;
    const WorkTableOrder &order() const { return m_order; }
    // The order a new table starts in (its current index), before any title click.
    void setOrder(const WorkTableOrder &order) { m_order = order; }
    // A click on the title of a grid column (model column).
    void SelectIndex(int column);

    // A mouse press on the grid: a right press on a column chooses it for Hide Column.
    void SetActiveCol(Qt::MouseButton button, int column);
    int ActiveColumn() const { return m_activeColumn; }
    void HideColumn();
    // The window's own Reset Columns; unset: every column back in table order at the default
    // width, titled with its field.
    std::function<void()> resetColumns;
    void ResetColumns();
    void Savelayout();
    // Applies the data folder's column set; a set of fewer than 6 columns resets them.
    void LoadLayout();
    // What follows a kept column set; unset: the window's updateMenuItem.
    std::function<void()> layoutLoaded;
    QString layoutFile() const;

    // The work table in the grid's order as a dataset, with the grid's titles, column order,
    // widths and hidden columns: what print, CSV and the copies read.
    std::unique_ptr<QTableView> datasetView();
    QString printTitle(const QDateTime &printedAt) const;
    void printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt);
    void Print();
    void SaveCSV();
    void saveCsv(const QString &fileName);
    void CopyToClipboard();
    // A double click on a data row opens the time card of its "Car", unless that is null.
    void dbgResultsDblClick(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeOverMenu();
    void showCells(WorkTableRows rows, CellTable cells);
    QAction *item(const QString &name) const { return m_window.item(name); }

    AnalysisWindow &m_window;
    TfrmMain &m_main;
    Options m_options;
    QTableView *m_grid = nullptr;
    GridTableModel *m_model = nullptr;
    QString m_table;
    CellRules m_cellRules;
    WorkTableRows m_rows;
    WorkTableOrder m_order;
    int m_activeColumn = -1;
};

} // namespace vantrel
