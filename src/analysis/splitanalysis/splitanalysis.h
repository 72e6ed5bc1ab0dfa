#pragma once

#include "analysis/splitanalysis/fastestsplitstable.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vantrel {

class SessionModel;

// The computation of the fastest-splits window: fills the window's FastestSplitsTable with one
// row per car (best splits, best rolling lap or averaged green times, from the live field or
// from the session database alone), the lap totals, the section ranks and deltas, and works out
// the grid header and the captions. The caller holds InputLock for the whole call and passes the
// main thread's connection to the session database; nothing here touches a widget.

enum class SplitsReference { Optimal, P1, Car }; // Vs. Optimal, Vs. P1, Vs. Car #

// The check marks of the window's popup items that the computation reads.
struct FastestSplitsChecks
{
    bool ShowAll = false; // mnuShowAll
    bool ShowByDrivers = false; // mnuShowbyDrivers
    bool ShowByDriversVisible = true; // the popup hides it; hidden counts as by drivers
    SplitsReference Reference = SplitsReference::Optimal;
    bool ExcludeOtherClasses = false; // mnuExcludeOtherClasses
    bool CombineQualifying = false; // mnuCombineQualifying
    bool SortByIndividualSections = false; // header layout only
    bool AverageTimes = false; // mnuAverageTimes
    bool BestRollingLap = false; // mnuBestRollingLap
    bool UseDatabase = false; // mnuUseDatabase
};

// The window's own values the computation reads and may change.
struct FastestSplitsState
{
    double AverageCount = 0; // 1 or less: a share of the times; above 1: a count
    QString CompareCarNumber; // the car of Vs. Car #
    bool Floating = true; // docked windows take the short captions
    bool DeltaPercentage = false; // the main window's Delta % option
    // The grid header; written when the table is built, re-titled when Delta % changes.
    QStringList Header;
    int32_t FirstSectionColumn = 7;
    int32_t ColumnsPerSection = 6;
};

struct FastestSplitsRun
{
    QString FirstCaption; // the caption while the computation runs
    QString Caption; // the final caption
    int32_t P1Index = -1; // index in ViewCompetitors of the car in first place, -1 none
    int32_t CompareCarIndex = -1; // index of CompareCarNumber in the field, -1 none
    bool Rebuilt = false; // the table and header were built anew: the grid resets its widths
    bool HeaderRetitled = false; // the delta titles swapped
    // No row came out with Show All Competitors unchecked: the run checked it (checks.ShowAll is
    // set) and ran again. The window checks the item.
    bool ShowAllChecked = false;
};

// The whole computation. rebuild: the Refresh command or an option change (the table is built
// anew from the track's current sections, with a new header); otherwise an existing table is
// refilled. Rows stay in IDX order; the grid orders them with OrderFastestSplits. Throws
// DatabaseError when Average Times or Use Database needs the session database and it cannot be
// read.
FastestSplitsRun ComputeFastestSplits(const SessionModel &model, const QSqlDatabase &db,
    FastestSplitsChecks &checks, FastestSplitsState &state, FastestSplitsTable &table,
    bool rebuild);

// The caption before the rows are made (final false) or after (final true). The long form
// names the session and its elapsed time; it needs a floating window and elapsed time above 0,
// except that the final Average Times caption always takes it.
QString FastestSplitsCaption(const SessionModel &model, const FastestSplitsChecks &checks,
    double averageCount, bool floating, bool final);

} // namespace vantrel
