#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

// Column widths of the results grid. The text measure is a callback so the
// rule stays headless: the grid passes its font metrics.
using TextWidthFunction = std::function<int32_t(const QString &)>;

// The sample text a column with this code is sized to (exact code, letter case
// kept), or nothing when the code keeps its width.
std::optional<QString> ResultsColumnSample(const QString &code);

// The default column width: "0:00." followed by `digits` zeros, plus 5 pixels.
int32_t DefaultResultsColumnWidth(const TextWidthFunction &textWidth, int32_t digits);

// New widths for the columns with `codes` and their current `widths` (same
// length). With `resetAll` (the user asked for it) every column first takes
// the default width; without it a hidden column (width 0) stays hidden. A
// column whose code has a sample gets the sample's width plus 5 pixels.
std::vector<int32_t> SizeResultsColumns(const QStringList &codes,
    const std::vector<int32_t> &widths, const TextWidthFunction &textWidth, int32_t digits,
    bool resetAll);

// The row height: the height of "Xg0" plus the row space.
inline int32_t ResultsRowHeight(int32_t textHeight, int32_t rowSpace)
{
    return textHeight + rowSpace;
}

} // namespace vantrel
