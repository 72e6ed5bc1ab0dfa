#pragma once

#include <QString>

#include <functional>

class QSqlDatabase;

namespace vantrel {

class SessionModel;

// The passes of the import totals that the importer's check boxes switch on.
enum class ImportTotalsPass { Crossings, Sections, PitStops, Laps, RaceRank };

// What the import totals report and ask while they run. checked is read when a pass starts and
// again before every row, so clearing a box stops its pass at the current row. seconds gives the
// wall-clock seconds since the run started.
struct ImportTotalsHooks
{
    std::function<bool(ImportTotalsPass)> checked;
    std::function<void(const QString &)> caption;
    std::function<void(const QString &)> memo;
    std::function<double()> seconds;
};

// Derives, after a CSV import, what the live feed would have supplied: one Competitors row per
// car, best splits, optimal laps, best and second-best laps and the session's ideal lap (always),
// then the gaps on track at timing lines, at section ends (with pit stops) and at lap ends with
// the running rank, and the race rank per completed lap, each pass when its box is checked.
// Every pass is one transaction on db; a log table that is missing skips its pass. Lap numbers
// read from the tables that the car's lap list does not hold skip their row, counted in the
// memo. Main thread, under InputLock. Throws DatabaseError.
void CalculateImportTotals(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks);

} // namespace vantrel
