#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// The page arithmetic of the quick-print command, in printer pixels of the page it prints on:
// where the track map goes beside the trap-speed grid, how tall the best maps are, where the
// next map starts and whether a document ends with its page line. No device is needed.

// The page as the command sees it: its size, the printer's unprintable offsets and the height
// of the page line (one line of the page line's font).
struct QuickPrintPage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t lineHeight = 0;
};

// Where the trap-speed grid ended: gridRight is the right edge of what it printed plus the
// width of an "X", gridTop the y at which the report began, gridBottom the y below it;
// ranOntoNewPage when it ended on a later page than it began.
struct QuickPrintGridEnd
{
    int32_t gridRight = 0;
    int32_t gridTop = 0;
    int32_t gridBottom = 0;
    bool ranOntoNewPage = false;
};

// The track map's block beside the grid. With newDocument the grid left less than a fifth of
// the page width: the document ends, a new one starts and the map fills that page.
struct QuickPrintMapBlock
{
    bool newDocument = false;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

QuickPrintMapBlock QuickPrintMapBesideGrid(
    const QuickPrintPage &page, const QuickPrintGridEnd &grid);

// The height of a best map's block: half a page each with "Group Maps", else the whole page,
// less the page line's room.
int32_t QuickPrintMapHeight(const QuickPrintPage &page, bool groupMaps);

// The best-splits map starts below the best-lap map, at half the page at the least.
int32_t QuickPrintSecondMapTop(const QuickPrintPage &page, int32_t y);

// The y of the page line at the foot of a document's last page.
int32_t QuickPrintFooterTop(const QuickPrintPage &page);

// A document whose last page was filled to the bottom margin ends without the page line.
bool QuickPrintFooterFits(const QuickPrintPage &page, int32_t y);

// The copies box: a whole number, nothing otherwise.
std::optional<int32_t> QuickPrintCopies(const QString &text);

// The font-size box: 0 (each grid's own size) for "Auto" (the first item), no item or a text
// that is no number, else the number.
int32_t QuickPrintFontSize(int32_t currentIndex, const QString &text);

} // namespace vantrel
