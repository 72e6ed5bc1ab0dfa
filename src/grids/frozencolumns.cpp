#include "grids/frozencolumns.h"

#include "grids/gridheaderview.h"

#include <QEvent>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr auto OverlayName = "frozenColumns";

// The view over the grid's left edge. It follows the grid: every change of the grid's columns,
// widths, row heights, size or vertical scroll is mirrored here, so the two never disagree on
// which row or column a pixel belongs to. Its own title row lies over the grid's, so a column the
// user sizes there is sized in the grid too.
class FrozenOverlay : public QTableView
{
public:
    FrozenOverlay(QTableView *grid, int count)
        : QTableView(grid)
        , m_grid(grid)
        , m_count(count)
    {
        setObjectName(QString::fromLatin1(OverlayName));
        auto *header = new GridHeaderView(this);
        header->setSectionsMovable(false);
        setHorizontalHeader(header);
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setItemDelegate(grid->itemDelegate());
        setSelectionBehavior(grid->selectionBehavior());
        setSelectionMode(grid->selectionMode());
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setWordWrap(grid->wordWrap());
        setShowGrid(grid->showGrid());
        setFont(grid->font());
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(grid->verticalScrollMode());
        verticalHeader()->setVisible(grid->verticalHeader()->isVisible());
        verticalHeader()->setMinimumSectionSize(1);

        QHeaderView *titles = grid->horizontalHeader();
        connect(titles, &QHeaderView::sectionResized, this, [this] { follow(); });
        connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { passWidth(column, width); });
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { passHeight(row, height); });
        connect(titles, &QHeaderView::sectionMoved, this, [this] { follow(); });
        connect(grid->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int height) { setRowHeight(row, height); });
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(),
            &QScrollBar::setValue);
        if (QAbstractItemModel *cells = grid->model()) {
            connect(cells, &QAbstractItemModel::modelReset, this, [this] { follow(); });
            connect(cells, &QAbstractItemModel::columnsInserted, this, [this] { follow(); });
            connect(cells, &QAbstractItemModel::columnsRemoved, this, [this] { follow(); });
            connect(cells, &QAbstractItemModel::rowsInserted, this, [this] { follow(); });
        }
        grid->installEventFilter(this);
        // The grid hears of a new size before its viewport takes it: the viewport's own resize
        // is when the rows it shows are known.
        grid->viewport()->installEventFilter(this);
        follow();
        show();
    }

    int count() const { return m_count; }

    void setCount(int count)
    {
        m_count = count;
        follow();
    }

    // Columns, widths, rows and place from the grid.
    void follow()
    {
        const QScopedValueRollback following(m_following, true);
        const QHeaderView *titles = m_grid->horizontalHeader();
        QHeaderView *own = horizontalHeader();
        const int columns = model() ? model()->columnCount() : 0;
        int width = 0;
        for (int visual = 0; visual < columns; ++visual) {
            const int logical = titles->logicalIndex(visual);
            if (logical < 0)
                continue;
            own->moveSection(own->visualIndex(logical), visual);
            const bool frozen = visual < m_count;
            setColumnHidden(logical, !frozen);
            if (frozen) {
                const int size
                    = titles->isSectionHidden(logical) ? 0 : titles->sectionSize(logical);
                setColumnWidth(logical, size);
                width += size;
            }
        }
        const int rows = model() ? model()->rowCount() : 0;
        for (int row = 0; row < rows; ++row)
            setRowHeight(row, m_grid->rowHeight(row));
        own->setFixedHeight(titles->height());
        setShowGrid(m_grid->showGrid());
        const int frame = m_grid->frameWidth();
        const int left = frame
            + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
        setGeometry(left, frame, std::min(width, m_grid->viewport()->width()),
            m_grid->viewport()->height() + titles->height());
        verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid
            && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange
                || event->type() == QEvent::LayoutRequest)) {
            setFont(m_grid->font());
            follow();
        } else if (watched == m_grid->viewport() && event->type() == QEvent::Resize) {
            follow();
        }
        return QTableView::eventFilter(watched, event);
    }

private:
    // A width the user gave a pinned column here; the grid's change comes back through follow().
    void passWidth(int column, int width)
    {
        if (m_following || isColumnHidden(column) || m_grid->isColumnHidden(column)
            || m_grid->columnWidth(column) == width)
            return;
        m_grid->setColumnWidth(column, width);
    }

    void passHeight(int row, int height)
    {
        if (m_following || m_grid->rowHeight(row) == height)
            return;
        m_grid->setRowHeight(row, height);
    }

    QTableView *m_grid;
    int m_count;
    bool m_following = false; // the overlay is copying the grid: nothing goes back
};

// The overlay has no meta-object of its own; its object name is what marks it.
FrozenOverlay *overlayOf(const QTableView *view)
{
    return view ? static_cast<FrozenOverlay *>(view->findChild<QTableView *>(
               QString::fromLatin1(OverlayName), Qt::FindDirectChildrenOnly))
                : nullptr;
}

} // namespace

void SetFrozenColumns(QTableView *view, int count)
{
    if (!view)
        return;
    FrozenOverlay *overlay = overlayOf(view);
    if (count <= 0) {
        delete overlay;
        return;
    }
    if (overlay)
        overlay->setCount(count);
    else
        new FrozenOverlay(view, count);
}

int FrozenColumns(const QTableView *view)
{
    const FrozenOverlay *overlay = overlayOf(view);
    return overlay ? overlay->count() : 0;
}

QTableView *FrozenColumnsView(const QTableView *view)
{
    return overlayOf(view);
}

} // namespace vantrel
