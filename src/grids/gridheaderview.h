#pragma once

#include <QHeaderView>

namespace vantrel {

// The title row of a grid: each title painted from the title style its model gives
// (CellStyleRole in header data: the title colour, the contrasting text, centred, the section
// alias where the refresh chose it) with the grid's lines at its right and bottom edges. A model
// without title styles gets the ordinary header. Columns may be 0 wide (hidden) and keep their
// widths when the model resets, as a grid's column set does. Main thread.
class GridHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit GridHeaderView(QWidget *parent = nullptr);

    // A model reset (a new column set or session) keeps the widths of the columns that remain.
    void reset() override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};

} // namespace vantrel
