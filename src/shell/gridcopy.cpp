/*
 * Turns a table view into clipboard text, a CSV file or a picture, and fits its columns to their
 * contents. The text commands read the model, so rows scrolled out of view are included, while
 * pictures are grabbed from the widget as it paints itself. shownOrder gives the column order and
 * GridColumnShown decides what is visible. The fitting functions hide columns that come out
 * without width, and the text commands afterwards see those as not visible.
 */
#include "shell/gridcopy.h"

#include "common/csvtext.h"
#include "common/datasettext.h"
#include "shell/usermessage.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Logical column numbers in the order the grid shows them.
std::vector<int> shownOrder(const QTableView *grid)
{
    // Hidden columns are in the list as well; callers filter or flag them. With the last of three
    // columns dragged to the front the result is 2, 0, 1.
    std::vector<int> order;
    const QHeaderView *header = grid->horizontalHeader();
    const int count = grid->model() ? grid->model()->columnCount() : 0;
    for (int visual = 0; visual < count; ++visual)
        order.push_back(header->logicalIndex(visual));
    return order;
}

// Override cursors form a stack, so each set needs exactly one restore. Tying the pair to a scope
// gives the restore on an early return or an exception too.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and pop somebody else's entry.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The text a cell shows, as the grid's delegate writes it.
QString shownText(const QTableView *grid, const QModelIndex &index)
{
    const QVariant value = index.data(Qt::DisplayRole);
    // The delegate formats numbers and dates by the grid's locale, so its text can be wider than a
    // plain toString(). Measuring anything else would cut off what is painted.
    if (const auto *delegate
        = qobject_cast<const QStyledItemDelegate *>(grid->itemDelegateForIndex(index)))
        return delegate->displayText(value, grid->locale());
    return value.toString();
}

// What a database grid's cell adds to its text: at least the 5 pixels the column sizes have
// always had, more where the style's text margins and the grid line would otherwise cut the
// last digits off. Two pixels more cover the fraction the measured advance was rounded down by.
int dbGridCellMargin(const QTableView *grid)
{
    // Qt's common style insets item text by this metric plus one pixel on each side.
    const int textMargin
        = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    // A focus margin of 2 makes the text margin 3, and with grid lines the sum is 6 + 1 + 2 = 9.
    // With a margin of 0 it is 5, the same as the minimum.
    return std::max(5, 2 * textMargin + (grid->showGrid() ? 1 : 0) + 2);
}

void copyPicture(QWidget *widget)
{
    // grab() renders the widget and its children into a pixmap, so windows lying over it do not
    // appear.
    QGuiApplication::clipboard()->setPixmap(widget->grab());
}

} // namespace

TextGrid TextGridOf(const QTableView *grid)
{
    TextGrid text;
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return text;
    const std::vector<int> order = shownOrder(grid);
    QStringList titles;
    for (const int column : order) {
        // Hidden columns are flagged, not dropped, so position k means the same column in visible,
        // in the titles and in each row.
        text.visible.push_back(GridColumnShown(grid, column));
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    }
    // Added even when the model has no rows; only a grid without a model gives no rows at all.
    text.rows.push_back(titles);
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (const int column : order)
            cells.append(model->index(row, column).data(Qt::DisplayRole).toString());
        text.rows.push_back(cells);
    }
    return text;
}

void ClearStringGrid(QTableView *grid)
{
    if (!grid || grid->width() <= 0 || grid->height() <= 0 || !grid->model())
        return;
    QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            model->setData(model->index(row, column), QString(), Qt::EditRole);
    }
    // Item views paint on their viewport, so that is the widget to refresh.
    grid->viewport()->update();
}

void CopyGridTextToClipboard(const QTableView *grid, bool stripMarks, const QString &separator)
{
    QGuiApplication::clipboard()->setText(GridCopyText(TextGridOf(grid), stripMarks, separator));
}

void CopyDBGridTextToClipboard(QTableView *grid, bool floatsAsTimes, int32_t decimals)
{
    if (!grid || !grid->model())
        return;
    // Created after the early return and held to the end of the function, so it spans both reading
    // the dataset and setting the clipboard.
    const WaitCursor wait;
    std::vector<int> columns;
    for (const int column : shownOrder(grid)) {
        if (GridColumnShown(grid, column))
            columns.push_back(column);
    }
    QGuiApplication::clipboard()->setText(
        DataSetCopyText(*grid->model(), columns, floatsAsTimes, decimals));
}

void CopyToClipboard(QObject *sender)
{
    QWidget *component = qobject_cast<QWidget *>(sender);
    // An action is not a widget, so component is still null here and is set only by finding a
    // menu.
    if (auto *action = qobject_cast<QAction *>(sender)) {
        // A context menu is made with the control it opens on as its parent.
        for (QObject *object : action->associatedObjects()) {
            // An action can also sit on toolbars or other widgets; those are passed over until the
            // first menu turns up.
            if (auto *menu = qobject_cast<QMenu *>(object)) {
                component = menu->parentWidget();
                break;
            }
        }
        if (!component)
            return;
        if (!component->isWindow() && !qobject_cast<QAbstractItemView *>(component)) {
            ShowUserMessage(UserMessageKind::Information, component->objectName());
            return;
        }
    }
    if (!component)
        return;
    // Windows are tested first, and a hidden one leaves the clipboard as it was.
    if (component->isWindow()) {
        if (component->isVisible())
            copyPicture(component);
    } else if (qobject_cast<QAbstractItemView *>(component)) {
        copyPicture(component);
    }
}

void CopyToClipboard(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

void SaveGridToCsv(const QTableView *grid, const QString &fileName)
{
    WriteCsvFile(fileName, GridCsvText(TextGridOf(grid)));
}

void AutoSizeGridColumns(QTableView *grid, int32_t padding, bool fromScratch, bool withTitleRow)
{
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    const QFontMetrics metrics = grid->fontMetrics();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (!GridColumnShown(grid, column))
            continue;
        // Taking the padding off first keeps repeated calls from widening the column: at width 80
        // with padding 10 the start is 70, and texts up to 70 wide lead back to 80.
        int width = fromScratch ? 0 : grid->columnWidth(column) - padding;
        if (withTitleRow) {
            width = std::max(width,
                metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()));
        }
        for (int row = 0; row < model->rowCount(); ++row)
            width = std::max(
                width, metrics.horizontalAdvance(shownText(grid, model->index(row, column))));
        // Reached when nothing measured has any width, such as an empty column from scratch
        // without the title row.
        if (width <= 0) {
            grid->setColumnHidden(column, true);
        } else {
            grid->setColumnWidth(column, width + padding);
        }
    }
}

void AutoSizeDBGridColumns(QTableView *grid, int32_t padding, bool fromScratch, bool withTitles)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    // Has to come before rowCount() is used, since a model that loads lazily counts only the rows
    // it holds so far.
    FetchAllRows(*model);
    const int margin = dbGridCellMargin(grid);
    const QFontMetrics metrics = grid->fontMetrics();
    const int fields = model->columnCount();
    // Widths here are net of padding and margin. A 0 left at the end means that the column gets
    // hidden.
    std::vector<int> widths(size_t(fields), 0);
    const QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < fields; ++column) {
        // The header's size hint is reduced by the margin because the last loop adds it again: a
        // hint of 70 with a margin of 9 counts as 61.
        int title = metrics.horizontalAdvance(DataSetDisplayLabel(*model, column));
        // A measured title is one the header shows whole, in its own font and margins.
        if (withTitles && header)
            title = std::max(title, header->sectionSizeHint(column) - margin);
        // Unless from scratch, a visible column starts from its present width or its title,
        // whichever is wider, even when withTitles is off.
        if (fromScratch)
            widths[size_t(column)] = withTitles ? title : 0;
        else if (GridColumnShown(grid, column))
            widths[size_t(column)] = std::max(grid->columnWidth(column) - margin - padding, title);
    }
    for (int column = 0; column < fields; ++column) {
        // Hidden columns are not measured. From scratch they keep the title width of the first
        // loop and so reappear below; otherwise they are set to 0.
        if (!GridColumnShown(grid, column)) {
            if (!fromScratch)
                widths[size_t(column)] = 0;
            continue;
        }
        for (int row = 0; row < model->rowCount(); ++row) {
            widths[size_t(column)] = std::max(widths[size_t(column)],
                metrics.horizontalAdvance(shownText(grid, model->index(row, column))));
        }
    }
    for (int column = 0; column < fields; ++column) {
        const int width = widths[size_t(column)];
        // A text width of 60 with padding 10 and margin 9 gives 79, from which the next call gets
        // its 60 back.
        if (width >= 1) {
            grid->setColumnHidden(column, false);
            grid->setColumnWidth(column, width + padding + margin);
        } else {
            grid->setColumnHidden(column, true);
        }
    }
}

bool GridColumnShown(const QTableView *grid, int column)
{
    // A column can be 0 wide without being hidden, so both are asked.
    return !grid->isColumnHidden(column) && grid->columnWidth(column) > 0;
}

} // namespace vantrel
