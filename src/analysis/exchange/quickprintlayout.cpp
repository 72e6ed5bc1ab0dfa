#include "analysis/exchange/quickprintlayout.h"

#include <algorithm>

namespace vantrel {

QuickPrintMapBlock QuickPrintMapBesideGrid(
    const QuickPrintPage &page, const QuickPrintGridEnd &grid)
{
    QuickPrintMapBlock block;
    int32_t bottom = grid.gridBottom;
    // Less than a fifth of the page beside the grid is too narrow for a map: it gets a page of
    // its own below the page line.
    if (double(page.width - grid.gridRight) < 0.2 * page.width) {
        block.newDocument = true;
        block.left = page.offsetX;
        block.top = page.offsetY + page.lineHeight;
        bottom = page.height;
    } else {
        block.left = grid.gridRight;
        // A grid that ran onto a further page has its last rows from the top of that page.
        block.top
            = grid.gridTop > grid.gridBottom || grid.ranOntoNewPage ? page.offsetY : grid.gridTop;
    }
    // The map's title line stands above its block.
    block.top += page.lineHeight;
    block.width = page.width - block.left;
    block.height = bottom - block.top;
    return block;
}

int32_t QuickPrintMapHeight(const QuickPrintPage &page, bool groupMaps)
{
    const int32_t room = groupMaps ? page.height / 2 : page.height;
    return room - page.offsetY - 3 * page.lineHeight;
}

int32_t QuickPrintSecondMapTop(const QuickPrintPage &page, int32_t y)
{
    return std::max(y, page.height / 2);
}

int32_t QuickPrintFooterTop(const QuickPrintPage &page)
{
    return page.height - page.offsetY - page.lineHeight;
}

bool QuickPrintFooterFits(const QuickPrintPage &page, int32_t y)
{
    return y < page.height - page.offsetY;
}

std::optional<int32_t> QuickPrintCopies(const QString &text)
{
    bool ok = false;
    const int32_t copies = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return copies;
}

int32_t QuickPrintFontSize(int32_t currentIndex, const QString &text)
{
    if (currentIndex <= 0)
        return 0;
    bool ok = false;
    const int32_t size = text.trimmed().toInt(&ok);
    return ok ? size : 0;
}

} // namespace vantrel
