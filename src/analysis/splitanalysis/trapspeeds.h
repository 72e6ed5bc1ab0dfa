#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;

// The trap-speed table: one row per car (or car and driver) with, per speed trap, the section
// time of its best speed there and where that crossing happened, its rank and speed deficit in
// the trap, its top speed over all traps and its best lap. The window keeps the table between
// computations; its trap fields are fixed when it is built (the first computation and Refresh)
// and a computation only refills the rows. Plain values: no lock, any thread that owns the
// object.

// A trap time marking a car without a time in the trap (valid laps).
inline constexpr int64_t NoTrapTime = 999999;

// A speed trap the table holds fields for: its position in the track's speed-trap set (which
// forms the field names) and its name (the column title and the sort key).
struct TrapSpeedTrap
{
    int32_t Position = 0;
    QString Name;
};

// The fields of one trap of one row; an empty optional is a field never written (Null).
struct TrapSpeedValues
{
    std::optional<int64_t> Value; // section time of the best speed; 999999 for none
    std::optional<double> Delta; // times the trap length: mph to the trap's best, 0 or below
    std::optional<int64_t> Rank; // SR: 1 = fastest
    std::optional<int64_t> Lap;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
};

struct TrapSpeedRow
{
    int32_t IDX = 0;
    std::optional<int64_t> Rank;
    QString Nr;
    QString Engine;
    QString Driver;
    std::optional<int64_t> LapTime;
    std::optional<double> TopSpeed; // mph
    std::vector<TrapSpeedValues> Traps; // one per table trap
};

struct TrapSpeedTable
{
    bool Exists = false;
    // The process id and "TrapSpeed": two running copies of the program never share a table.
    QString Name;
    std::vector<TrapSpeedTrap> Traps;
    std::vector<TrapSpeedRow> Rows; // in IDX order
    // The last shown trap of the computation: the grid lists only the rows with a time above 0
    // there (999999 included). -1: no trap is shown and every row is listed.
    int32_t FilterTrap = -1;

    // Whether a row passes the filter the computation left on.
    bool listed(const TrapSpeedRow &row) const;
};

// The table name of this process: its decimal process id followed by "TrapSpeed".
QString TrapSpeedTableName();

// The index of the table trap that holds the fields of the speed-trap set's entry at position,
// named name; -1 when the table has none (the trap came after the build).
int32_t TableTrapIndex(const TrapSpeedTable &table, int32_t position, const QString &name);

// The value of a field of a row by name: "IDX", "Rank", "Nr", "Engine", "Driver", "LapTime",
// "TopSpeed", a trap's name (its time) or a trap's position-based field ("S0", "Delta0", "SR0",
// "S0_Lap", "S0_ElapsedTime", "S0_TOD"); letters without regard to case, fixed fields first.
// Null for a field never written; nullopt for a name that is no field of the table.
std::optional<QVariant> TrapSpeedField(
    const TrapSpeedTable &table, const TrapSpeedRow &row, const QString &name);

// The rows in the order of an index on sortField and, when not empty, secondField; each is a
// field name optionally followed by " DESC". Null sorts first ascending, texts compare without
// regard to case, equal keys keep IDX order. nullopt when a name is no field of the table.
std::optional<std::vector<int32_t>> OrderTrapSpeeds(
    const TrapSpeedTable &table, const QString &sortField, const QString &secondField = {});

// The order the grid shows: the sort field a header double click chose and the one before it,
// and the keys of the order in force (a sort on a field the table lacks keeps those).
struct TrapSpeedSort
{
    QString SortFieldName = QStringLiteral("Rank");
    QString PrevSortFieldName;
    QString First = QStringLiteral("Rank");
    QString Second;

    // Makes (first, second) the order in force when the table has both fields; false keeps the
    // order as it was.
    bool apply(const TrapSpeedTable &table, const QString &first, const QString &second);
    // The listed rows (the table's filter) in the order in force.
    std::vector<int32_t> order(const TrapSpeedTable &table) const;
};

// The check marks of the window's popup items and the main window's settings the computation
// reads, and how it learns the drivers' ratings.
struct TrapSpeedChecks
{
    bool ShowAll = false; // mnuShowAll
    bool ShowByDrivers = false; // mnuShowByDrivers
    bool IncludeInvalidatedLaps = false; // mnuIncludeInvalidatedLaps
    bool ShowPitTraps = false; // mnuShowPitTraps
    bool SortByTopSpeed = false; // mnuSortByTime
    bool Engine = true; // mnuEngine
    bool TowFilter = false; // the main window's Tow Filter: best laps without a tow
    bool Floating = true; // docked windows take the short captions
    // By drivers: the rating of a driver name (empty for none), and whether laps of drivers of
    // that rating are listed (the rating's item, or "All"). Unset: every lap is listed.
    std::function<QString(const QString &driver)> RatingOf;
    std::function<bool(const QString &rating)> RatingListed;
};

// Where the grid's columns go: the header titles and the trap groups in column order.
struct TrapSpeedGroup
{
    int32_t Trap = 0; // index into the table's traps
    int32_t Section = -1; // the trap's section in the track's section list
    int32_t FirstColumn = 0;
};

struct TrapSpeedLayout
{
    QStringList Header;
    int32_t TopSpeedColumn = -1; // -1 without the top-speed column
    std::vector<TrapSpeedGroup> Groups;
    int32_t EngineColumn = -1;
    // A shown trap has no field in the table (it came after the build): the table is built anew.
    bool TrapMissing = false;

    // The group that holds column; null before the groups and for the Engine column.
    const TrapSpeedGroup *groupAt(int32_t column) const;
};

// The header and groups: "P", "Nr", "Driver", "Best Time", then "TopSpeed" with Sort By Top
// Speed or more than one trap in the set, six columns per shown trap (a trap whose section
// resolves with a length above 0, has its fields, and is no pit section unless Show Pit Traps),
// and "Engine" when checked. The caller holds InputLock.
TrapSpeedLayout BuildTrapSpeedLayout(
    const SessionModel &model, const TrapSpeedTable &table, const TrapSpeedChecks &checks);

struct TrapSpeedRun
{
    QString Caption;
    TrapSpeedLayout Layout;
    bool Rebuilt = false; // the table was built anew: the grid resets its column widths
    // No row came out with Show All unchecked: the run checked it (checks.ShowAll is set) and ran
    // again. The window checks the item.
    bool ShowAllChecked = false;
};

// The caption: "F2 - Trap Speeds" or "F2 - Driver Trap Speeds", floating with elapsed time
// above 0 followed by " [", the session code, " at ", the elapsed time and "]".
QString TrapSpeedCaption(const SessionModel &model, bool byDrivers, bool floating);

// The whole computation, under InputLock. rebuild: the Refresh command (the table is built anew
// from the track's current speed traps and the sort keys are applied again); otherwise an
// existing table is refilled. Every computed row stays listed.
TrapSpeedRun ComputeTrapSpeeds(const SessionModel &model, TrapSpeedChecks &checks,
    TrapSpeedTable &table, TrapSpeedSort &sort, bool rebuild);

// The object name of a rating's item: "mnu" and the name-cleaned rating with "-" as "_" and
// without blanks.
QString RatingItemName(const QString &rating);

} // namespace vantrel
