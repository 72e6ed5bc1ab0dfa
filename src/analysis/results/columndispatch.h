#pragma once

#include "analysis/results/resultscell.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace vantrel {

// The dispatch of the results grid: which formatter a column code selects.
// A refresh resolves each column's code once and then formats every row with
// the resolved columns. Resolving reads the track's sections, so it runs under
// the model lock (InputLock).

// The codes of the exact-code table, row by row in the order they are tested
// (row r of the result is table row r + 1; a row may carry two or three codes
// that share one formatter).
const std::vector<QStringList> &ExactResultsCodes();

// Resolves one code: the exact-code table first, then the patterns ("FTime",
// "LAP_", "LRank_", "QRank_", "TOP_", a section name or alias, "BL_", "BLD_",
// "BS_", "BSD_" + a section), else no rule. A pattern whose number cannot be
// read resolves to no rule. Codes are compared case-sensitively.
ResolvedColumn ResolveResultsColumn(
    const QString &code, const SessionModel &model, const ResultsColumnOptions &options);

std::vector<ResolvedColumn> ResolveResultsColumns(
    const QStringList &codes, const SessionModel &model, const ResultsColumnOptions &options);

// The count of best laps a "TOP_" column averages for this car: the share of
// the car's laps rounded half to even and at least 1, or the fixed count.
int32_t TopLapsCount(const ResolvedColumn &column, const TCompetitorInfo &car);

// The cell of one resolved column for one car: empty for no rule and for a
// formatter not built yet. Throws what the formatter throws.
QString FormatResultsCell(const ResolvedColumn &column, const TCompetitorInfo &car,
    const TSessionInfo &session, const ResultsCellContext &context);

} // namespace vantrel
