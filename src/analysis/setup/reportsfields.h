#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

// How the setup window's lap-times page shows and reads the lap-times window's laps-to-average
// setting. Pure functions; numbers in the default QLocale's format. Any thread.

// A fraction above 0 as a percentage with two decimals ("25.00%"), else the lap count ("5").
QString ReportsLapsToAverageText(int32_t laps, double fraction);

// What a typed laps-to-average text changes. A text with "%" sets the fraction (the number / 100);
// any other text clears the fraction and sets the lap count. A number that does not read leaves
// the rest unchanged and nothing is recomputed; the fraction of a lap-count text is cleared even
// then.
struct ReportsLapsToAverageEntry
{
    std::optional<double> fraction;
    std::optional<int32_t> laps;
    bool recompute = false;
};
ReportsLapsToAverageEntry ReadReportsLapsToAverage(const QString &text);

} // namespace vantrel
