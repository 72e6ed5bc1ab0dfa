#pragma once

#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// One car's row of the live-sections grid: its fixed columns, its projected lap and the cells of
// every track section as the car goes round. The texts carry the marks the painter turns into
// colours ("*", "**", "+", "-", "Y" and the letter after a car number). Called by the live
// refresh under InputLock for the view's field; writes only the car's gap-on-track text.

// Which lap the section deltas compare with (the radio items of the live-sections popup).
enum class LiveDeltaReference : uint8_t {
    BestLap, // mnuVsBL
    BestSplits, // mnuVsBS
    P1Lap, // mnuVsP1
    CarBestSplits, // mnuVsCarBestSplits
    CarBestLap, // mnuvsCarBestLap
};

struct LiveRowOptions
{
    LiveDeltaReference Delta = LiveDeltaReference::BestLap;
    QString CompareCarNumber; // the car of the two "Delta vs Car" items
    bool HideSections = false; // mnuHideSections
    bool ClearSectionsOnNewLap = true; // mnuClearSectionsonNewLap
    bool UseProjTimeForP1 = true; // mnuUseProjTimeForP1
    bool IncludeProjTimes = true; // mnuIncludeProjTimes
    bool DeltaPercentage = false; // mnuDeltaPercentage
    int32_t LiveSectionDigits = 4;
    bool ShowMinutes = true;
    // How long a completed lap stays in "Proj.", in time units; 0 switches the hold off.
    double HoldTime = 50000.0;
    int32_t FastLapMargin = 0; // time units
};

// The grid's columns as the fill finds them: by title, first match, visible only with a width.
class LiveColumnMap
{
public:
    LiveColumnMap() = default;
    LiveColumnMap(const QStringList &titles, const std::vector<int32_t> &widths);

    // The first column with the title, -1 when there is none.
    int32_t find(const QString &title) const;
    // The first column with the title when it is visible, -1 otherwise.
    int32_t visible(const QString &title) const;
    // The column exists and has a width.
    bool shown(int32_t column) const;
    int32_t count() const { return int32_t(m_titles.size()); }

private:
    QStringList m_titles;
    std::vector<int32_t> m_widths;
};

struct LiveRowContext
{
    SessionModel &model;
    const LiveRowOptions &options;
    const LiveColumnMap &columns;
};

// Fills grid row `row` (1 = the first row under the titles; below 1 the car's Rank) of cells
// for the car at carIndex of ViewCompetitors. An empty section name fills the car's row, a
// section name only that section's two cells. The table grows to hold the row. Returns the
// car's projected ratio (best lap over projected lap) when the row fill works it out.
std::optional<double> FillLiveSectionRow(CellTable &cells, const LiveRowContext &context,
    int32_t carIndex, const QString &sectionName, int32_t row);

} // namespace vantrel
