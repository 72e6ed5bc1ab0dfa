#pragma once

#include "platform/tcolor.h"

#include <QString>

#include <cstdint>

namespace vantrel {

// The scoreboard's drawing rules that need no car: the header labels and sort marks, the
// shading bands and the colours of the tyre and status cells. Pure functions; any thread.

// The header label of a column code: "OR" and "QRank" read "P", "QLaps" "NL", and "QTotal"
// "Avg. SPD" while speeds are shown; any other code reads as itself.
QString ScoreboardHeaderLabel(const QString &code, bool showSpeed);

enum class ScoreboardSortMark : uint8_t { None, Ascending, Descending };

// The mark of a header by its code (not its label) and the board's index name: "POS" takes the
// marks of "P".
ScoreboardSortMark ScoreboardSortMarkOf(const QString &code, const QString &sortIndexName);

// Whether grid row (1 = the first car row) lies in a shaded band of rowsToShade rows (bands
// from row 1 plain, shaded, plain, ...; a count below 1 counts as 1).
bool ScoreboardRowShaded(int32_t gridRow, int32_t rowsToShade);

struct ScoreboardCellColors
{
    TColor Background;
    TColor Font;
};

// A tyre cell by its first letter: "A" on the alternate-tyre colour, "P" white on black, "W"
// white on blue, any other black on white.
ScoreboardCellColors ScoreboardTireColors(const QString &text, TColor alternateTire);

// A status cell: "In Pit" white on red, "Active" the window's text colour, any other silver, on
// the row's background.
ScoreboardCellColors ScoreboardStatusColors(
    const QString &text, TColor rowBackground, TColor windowText);

} // namespace vantrel
