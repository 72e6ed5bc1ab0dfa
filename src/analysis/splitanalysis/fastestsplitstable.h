#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel {

// The fastest-splits table: one row per car (or car and driver) with its theoretical lap, deltas
// and, per track section, its best or averaged time with delta, rank, where it was set and the
// averaging statistics. The window keeps the table between computations; its section fields are
// fixed when it is built (Refresh and every option change) and a computation only refills the
// rows. Plain values: no lock, any thread that owns the object.

// A section as the table was built for it; its position is its index in the table's list, which
// is the section's index in the track's section list at the build.
struct FastestSplitsSection
{
    QString Name;
    QString Type;
};

// The fields of one section of one row; an empty optional is a field never written (Null).
struct FastestSplitsValues
{
    std::optional<int64_t> Value; // best or averaged time; 999999 for none
    std::optional<int64_t> Delta;
    std::optional<int64_t> Rank; // SR: 1 = fastest
    std::optional<int64_t> Lap;
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TOD;
    std::optional<int64_t> T10;
    std::optional<int64_t> T05;
    std::optional<int64_t> SD;
    std::optional<int64_t> Median;
    // Mean is a field of the table that nothing writes.
};

struct FastestSplitsRow
{
    int32_t IDX = 0;
    std::optional<int64_t> Rank;
    QString No;
    QString Class;
    QString Driver;
    std::optional<int64_t> LapTime;
    std::optional<int64_t> FLapTime;
    std::optional<int64_t> DeltaLap;
    std::optional<int64_t> DeltaFL2OL;
    QString Engine;
    std::vector<FastestSplitsValues> Sections; // one per table section
};

struct FastestSplitsTable
{
    bool Exists = false;
    std::vector<FastestSplitsSection> Sections;
    std::vector<FastestSplitsRow> Rows; // in IDX order
};

// The index of the table section that holds the fields of the track's section at position,
// named name: the section built at that position under that name; -1 when the table has none
// (the section came after the build), which asks the grid for a rebuild.
int32_t TableSectionIndex(const FastestSplitsTable &table, int32_t position, const QString &name);

// The grid header a build writes. Column 0 (the hidden IDX) has no title.
struct FastestSplitsHeader
{
    QStringList Titles;
    int32_t FirstSectionColumn = 7;
    int32_t ColumnsPerSection = 6;
};

FastestSplitsHeader BuildFastestSplitsHeader(const std::vector<FastestSplitsSection> &sections,
    bool sortByIndividualSections, bool averageTimes, bool deltaPercentage);

// Re-titles the delta columns when the main window's Delta % option no longer matches the
// header: "Delta" and "Delta %" swap, "FL-OL" and "FL-OL %" with them. Returns true when it
// changed the titles.
bool RetitleDeltaColumns(QStringList &titles, bool deltaPercentage);

// The value of a field of a row by the table's field name: "IDX", "Rank", "No", "Class",
// "Driver", "LapTime", "FLapTime", "DeltaLap", "DeltaFL2OL", "Engine" or a section field
// ("S3", "Delta3", "SR3", "S3_Lap", ...; splitrows.h), letters without regard to case. Null
// for a field never written; nullopt for a name that is no field of the table.
std::optional<QVariant> FastestSplitsField(
    const FastestSplitsTable &table, const FastestSplitsRow &row, const QString &name);

// The rows in the order of an index on sortField and, when not empty, secondField; each is a
// field name optionally followed by " DESC". Null sorts first ascending, texts compare without
// regard to case, equal keys keep IDX order. nullopt when a name is no field of the table (the
// grid then keeps its previous order).
std::optional<std::vector<int32_t>> OrderFastestSplits(
    const FastestSplitsTable &table, const QString &sortField, const QString &secondField = {});

} // namespace vantrel
