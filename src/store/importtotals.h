#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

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
// memo.
//
// The work is taken in slices so that a window stays responsive between them: each step runs
// under InputLock, the lock is released between steps, and a pass's transaction stays open from
// its first row to its last. Main thread, on the thread that owns db.
class ImportTotalsRun
{
public:
    enum class State { Running, Finished };

    // Appends the first memo line; the work starts with the first step.
    ImportTotalsRun(SessionModel &model, QSqlDatabase db, ImportTotalsHooks hooks);
    ~ImportTotalsRun();
    ImportTotalsRun(const ImportTotalsRun &) = delete;
    ImportTotalsRun &operator=(const ImportTotalsRun &) = delete;

    // Takes up to maxUnits further units of work (a car of the best splits, a row of a walk, a
    // lap of the race rank's walk start). Throws DatabaseError; the run has then ended and the
    // open pass's rows are rolled back.
    State step(int64_t maxUnits);
    // Ends the run where it is: the open pass's rows so far are committed, nothing further runs.
    void stop();
    State state() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole run in one call, under InputLock. Throws DatabaseError.
void CalculateImportTotals(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks);

} // namespace vantrel
