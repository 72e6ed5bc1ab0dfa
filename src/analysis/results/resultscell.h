#pragma once

#include "analysis/results/resultsoptions.h"
#include "analysis/results/resultstext.h"
#include "model/competitor.h"
#include "model/sessioninfo.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;

// The frame every results column formatter follows: the car and the session
// copy by const reference, what the refresh read once (options, text
// settings, the model for the orders and the track), and the column as the
// dispatch resolved it. A formatter returns the cell's text, empty when it has
// nothing to show, and throws when a value breaks its arithmetic; the row fill
// catches that. Called under the model lock (InputLock).

struct ResultsCellContext
{
    const SessionModel &model;
    const ResultsColumnOptions &options;
    ResultsTextSettings text;
    // Start position minus rank of every car, ascending; filled only while the
    // grid has an "Imp" column.
    const std::vector<int32_t> &positionGains;
};

struct ResolvedColumn;

using ResultsCellFormatter = QString (*)(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column);

// Which dispatch rule recognised a column code.
enum class ColumnRule : uint8_t {
    None, // no rule: empty cells
    Exact, // a code of the exact-code table
    NthFastestLap, // "...FTime"
    LapTimeOfLap, // "LAP_n"
    RankAfterLap, // "LRank_n"
    QualifyingRankAfterLap, // "QRank_n"
    TopLapsAverage, // "TOP_n" or "TOP_p%"
    Section, // a section's name or alias
    BestLapSection, // "BL_" + section
    BestLapSectionDelta, // "BLD_" + section
    BestSection, // "BS_" + section
    BestSectionDelta, // "BSD_" + section
};

// A column code resolved once per refresh.
struct ResolvedColumn
{
    ColumnRule Rule = ColumnRule::None;
    // Row of the exact-code table (1 to 124), 0 for the other rules.
    int32_t ExactRow = 0;
    // The formatter; null while the column's formatter is not built yet, which
    // gives empty cells.
    ResultsCellFormatter Formatter = nullptr;
    // The menu check handed to the formatter (Show As Speed, Full Name, ...).
    bool Flag = false;
    // The number read from a pattern code, or the section's index.
    int32_t Number = 0;
    // "TOP_p%": the share of the car's laps, resolved per car by TopLapsCount.
    bool PercentOfLaps = false;
    double Percent = 0.0;
};

} // namespace vantrel
