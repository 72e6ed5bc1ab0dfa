#pragma once

#include "analysis/livesections/fastestsplits.h"
#include "analysis/livesections/fastestsplitsstyle.h"
#include "analysis/livesections/livesectionsrow.h"
#include "analysis/livesections/livesectionsstyle.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel {

class SessionModel;

// The display refresh of the live-sections grid: which cars get a row and in which order, each
// row's cells and their looks, and the rows below the last car cleared. The caller holds the
// model lock (InputLock) for the whole pass and hands the table to the grid's model afterwards;
// nothing here touches a widget. The pass writes the model only where the row fill does (the
// gap-on-track text, and the team car's copy through the fastest-splits fill), and returns the
// projected ratios for the caller's model step.

struct LiveClassItem
{
    QString Caption;
    bool Checked = true;
};

struct LiveRefreshInput
{
    // The grid's titles and widths, as its title row holds them.
    QStringList Titles;
    std::vector<int32_t> Widths;
    // The grid's data rows now: the refresh clears below its last car but never drops rows.
    int32_t RowCount = 9;

    LiveRowOptions Row;
    LiveStyleOptions Style;
    // The flash colour shows on this refresh (it alternates from one refresh to the next).
    bool FlashPhase = false;

    bool PageShown = true; // the main window shows the live-sections page
    bool ByTrackPosition = false; // mnuLiveSectionsByTrackPosition
    bool ByProjRank = false; // mnuLiveSectionsbyProjRank
    bool ShowAllCars = true; // mnuShowAllLiveSections
    bool ExcludeOtherClasses = true; // mnuLiveSectionsExcludeOtherClasses
    std::vector<LiveClassItem> ClassItems; // the "Classes" sub-menu

    // The fastest-splits grid as it stands, with the fixed labels its layout wrote; filled and
    // styled after the live rows. No titles: there is no such grid and nothing is done.
    CellTable SplitsCells;
    FastestSplitsInput Splits;
    SplitsStyleOptions SplitsStyle;
};

struct LiveRefresh
{
    // False when the page is hidden or the track has no sections: the grid stays as it is.
    bool Ran = false;
    // Title cells hold the titles and their painted look; data row r is grid row r + 1.
    CellTable Cells;
    // Index in ViewCompetitors of the car each data row shows, -1 for a cleared row.
    std::vector<int32_t> RowCars;
    // No car got a row and the team-car list is empty: check "Show All Cars".
    bool CheckShowAllCars = false;
    // (competitor index in ViewCompetitors, best lap over projected lap) of the filled rows.
    std::vector<std::pair<int32_t, double>> ProjectedRatios;
    // The fastest-splits table: rows 1 to 7 as far as the fill got, styled.
    CellTable Splits;
    // The caption for the main window when the fastest-splits fill failed, else empty.
    QString Caption;
};

LiveRefresh RefreshLiveSections(SessionModel &model, const LiveRefreshInput &input);

} // namespace vantrel
