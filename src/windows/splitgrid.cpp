/*
 * Turns the Qt signals of a table view into the callbacks and cell pointers of SplitGridEvents.
 * Rows are shifted by one so that 0 means the title row, and the clicked cell is stored before the
 * double-click callback reads it.
 */
#include "windows/splitgrid.h"

#include <QHeaderView>
#include <QTableView>

namespace vantrel {

void SetUpSplitGrid(
    QWidget *window, QTableView *view, const QString &hint, const SplitGridEvents &events)
{
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->horizontalHeader()->setSectionsMovable(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->viewport()->setToolTip(hint);

    QObject::disconnect(view, &QTableView::doubleClicked, window, nullptr);
    // The lambdas copy events but not the integers it points to, so those must live as long as the
    // window.
    QObject::connect(view, &QTableView::doubleClicked, window, [events](const QModelIndex &index) {
        *events.clickRow = index.row() + 1;
        *events.clickCol = index.column();
        events.doubleClick();
    });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, window,
        [events](int column) {
            *events.clickRow = 0;
            *events.clickCol = column;
            events.doubleClick();
        });
    QObject::connect(view, &QTableView::clicked, window,
        [events](const QModelIndex &index) { events.mouseUp(index.row() + 1, index.column()); });
    QObject::connect(view->horizontalHeader(), &QHeaderView::sectionPressed, window,
        [events](int column) { events.mouseUp(0, column); });
    if (!events.keepContextCell)
        return;
    QObject::connect(
        view, &QTableView::customContextMenuRequested, window, [events, view](const QPoint &at) {
            // rowAt gives -1 below the last row, which stays -1; the first data row, 0, becomes 1.
            const int row = view->rowAt(at.y());
            *events.clickRow = row < 0 ? -1 : row + 1;
            *events.clickCol = view->columnAt(at.x());
        });
}

} // namespace vantrel
