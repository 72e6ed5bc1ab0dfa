#pragma once

#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

namespace vantrel {

// The picture a cell asks for by name (a make or engine logo, a gauge), for a cell of the given
// size; a null image when there is none, and the cell then shows its text.
using GridImageSource = std::function<QImage(const QString &name, const QSize &cell)>;

// Paints one cell of a grid from its stored style (GridTableModel's CellStyleRole) and nothing
// else: background, frame, outline, font, text placement and the cell's picture. The refresh
// already chose every colour, contrast included, so the painter reads no session data, takes no
// lock and keeps nothing between cells. Shared by the grids of one window; main thread.
class GridCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GridCellDelegate(QObject *parent = nullptr);

    // Where the pictures of image cells come from; without one every cell shows its text.
    void setImageSource(GridImageSource source) { m_images = std::move(source); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    GridImageSource m_images;
};

} // namespace vantrel
