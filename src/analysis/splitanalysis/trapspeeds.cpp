/*
 * Fills the trap speed table from the session model, ranks it, and derives the grid's columns,
 * caption and row order. ComputeTrapSpeeds drives the work: it builds the table's traps when
 * needed, has TrapComputation write one row per car or per car and driver, then ranks the finished
 * rows, since ranks and shown deltas compare rows with each other. A trap goes by three numbers
 * that must not be mixed: its position in the track's TrapSections, its index in the table's
 * Traps, and its section's index in SectionList. Sorting reads the rows by field name through
 * TrapSpeedField.
 */
#include "analysis/splitanalysis/trapspeeds.h"

#include "analysis/splitanalysis/splitrows.h"
#include "common/dbtools.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QCoreApplication>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QVariant trapOptionalValue(const std::optional<int64_t> &value)
{
    // An unset value becomes a Null, which CompareFieldValues puts first. The cast is needed where
    // int64_t is long, a type QVariant has no exact constructor for.
    return value ? QVariant(qlonglong(*value)) : QVariant();
}

QVariant trapOptionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// A trap the computation can use: its table fields, its section and the section's length.
struct UsableTrap
{
    int32_t trap = 0; // index into the table's traps
    // Index into the track's SectionList, and equally into a lap's SectionTimes.
    int32_t section = -1;
    double length = 0; // miles
    // False for a pit section's trap while pit traps are hidden. Its times are still collected and
    // ranked, and they count towards the row's top speed.
    bool shown = false;
};

// Matches the track's traps with the fields the table already has. A trap is left out when the
// table has no field for it, its section is unknown, or the section has no length to work out a
// speed from. Both indexes in the result are therefore 0 or more, which the lap walk in carTraps
// relies on when it tests the upper bound alone.
std::vector<UsableTrap> usableTraps(
    const SessionModel &model, const TrapSpeedTable &table, bool showPitTraps)
{
    std::vector<UsableTrap> traps;
    const DynArray<TSectionData> &set = model.TrackData.TrapSections;
    for (int64_t n = 0; n < set.length(); ++n) {
        const int32_t trap = TableTrapIndex(table, int32_t(n), set[n].Name);
        const int32_t p = FindSectionIndex(model, set[n].Name);
        if (trap < 0 || p < 0 || !(model.TrackData.SectionList[p].Length > 0.0))
            continue;
        const TSectionData &section = model.TrackData.SectionList[p];
        traps.push_back(
            {trap, p, section.Length, showPitTraps || !section.SectionType.contains(u'P')});
    }
    return traps;
}

// A lap may hold fewer entries than the track has sections, so a missing one gives nullptr. The
// pointer leads into the lap's own list and lasts only while that list is unchanged.
const TSectionTimes *entryAt(const TLapTimes &lap, int32_t section)
{
    return section >= 0 && section < lap.SectionTimes.length() ? &lap.SectionTimes[section]
                                                               : nullptr;
}

// One run over one table. The constructor matches the traps against the table's fields, so these
// must be built first. Then either carRows or driverRows adds rows, and rankAndDeltas comes last.
// It keeps references, so the model, the checks and the table must outlive it.
class TrapComputation
{
public:
    TrapComputation(const SessionModel &model, const TrapSpeedChecks &checks, TrapSpeedTable &table)
        : m_model(model)
        , m_checks(checks)
        , m_table(table)
        , m_traps(usableTraps(model, table, checks.ShowPitTraps))
        , m_timeUnit(std::max(model.ViewSessionInfo.TimeUnit, 1))
    { }

    void carRows();
    void driverRows();
    void rankAndDeltas();

private:
    TrapSpeedRow &newRow();
    // The time must be above 0, which callers test first. With a time unit of 1, a 0.1 mile
    // section taken in 2000 ms gives 0.1 / 2000 * 3600000 = 180 miles per hour.
    double speed(const UsableTrap &trap, int64_t time) const
    {
        return trap.length / double(time) * MsPerHour * m_timeUnit;
    }
    // The speed factor to the session's best time in the trap's section; 0 without one.
    double sessionDelta(const UsableTrap &trap, int64_t time) const;
    void carTraps(TrapSpeedRow &row, const TCompetitorInfo &car);

    const SessionModel &m_model;
    const TrapSpeedChecks &m_checks;
    TrapSpeedTable &m_table;
    std::vector<UsableTrap> m_traps;
    // How many steps of a stored time make up a millisecond. The constructor keeps it at 1 or
    // more, because 0 would turn every speed and delta into 0.
    double m_timeUnit = 1;
    std::vector<const TSectionTimes *> m_best; // per usable trap, while a car is walked
};

// IDX counts from 1 in the order rows are added, so IDX - 1 is the row's index, which driverRows
// uses to find it again. The returned reference is good until the next row is added, since the
// vector may then move its rows.
TrapSpeedRow &TrapComputation::newRow()
{
    TrapSpeedRow &row = m_table.Rows.emplace_back();
    row.IDX = int32_t(m_table.Rows.size());
    row.Traps.resize(m_table.Traps.size());
    return row;
}

double TrapComputation::sessionDelta(const UsableTrap &trap, int64_t time) const
{
    const TSectionTimes *best = entryAt(m_model.SessionBestSections, trap.section);
    if (!best || best->SectionTime <= 0)
        return 0;
    // The section's length is left out, so the result has to be multiplied by it to give a speed
    // difference. With a time unit of 1, 2000 against a best of 1800 gives 1800 - 2000 = -200;
    // over 0.1 mile that is 20 miles per hour slower.
    return (1.0 / double(time) - 1.0 / double(best->SectionTime)) * MsPerHour * m_timeUnit;
}

// Fills a car's traps from one of two sources: the fastest crossing found over its whole LapList
// when invalidated laps are included, else the entries of its OptimalLap. A row without a single
// time gets a top speed of 0, not a Null.
void TrapComputation::carTraps(TrapSpeedRow &row, const TCompetitorInfo &car)
{
    double top = 0;
    const auto take = [&](const UsableTrap &trap, const TSectionTimes &entry) {
        TrapSpeedValues &v = row.Traps[size_t(trap.trap)];
        v.Value = entry.SectionTime;
        v.Lap = entry.Lap;
        v.ElapsedTime = entry.ElapsedTime;
        v.TOD = entry.TOD;
        v.Delta = sessionDelta(trap, entry.SectionTime);
        top = std::max(top, speed(trap, entry.SectionTime));
    };
    if (m_checks.IncludeInvalidatedLaps) {
        // One walk over the laps for all traps: a lap record is large and its section list lives
        // apart, so walking the laps once per trap would read them all again for every trap.
        // In one trap the fastest crossing is the shortest time; a tie keeps the earlier lap.
        m_best.assign(m_traps.size(), nullptr);
        const int64_t laps = car.LapList.length();
        const auto lapAt = car.LapList.begin();
        for (int64_t j = 0; j < laps; ++j) {
            // The next lap's entries are fetched while this lap is compared: each lap's list
            // sits elsewhere on the heap, and waiting for every entry in turn dominates the walk.
            if (j + 1 < laps) {
                // This block only warms the cache and has no effect on the result. The bound test
                // keeps the address inside the next lap's list, which may be shorter than this
                // one.
                const DynArray<TSectionTimes> &next = lapAt[j + 1].SectionTimes;
                const int64_t count = next.length();
                if (count > 0) {
                    const auto nextFirst = next.begin();
                    for (const UsableTrap &trap : m_traps) {
                        if (trap.section < count)
                            __builtin_prefetch(&nextFirst[trap.section].SectionTime);
                    }
                }
            }
            const DynArray<TSectionTimes> &list = lapAt[j].SectionTimes;
            const int64_t entries = list.length();
            if (entries == 0)
                continue;
            const auto first = list.begin();
            for (size_t k = 0; k < m_traps.size(); ++k) {
                const int32_t p = m_traps[k].section;
                if (p >= entries)
                    continue;
                const TSectionTimes &entry = first[p];
                if (entry.SectionTime > 0
                    && (!m_best[k] || entry.SectionTime < m_best[k]->SectionTime))
                    m_best[k] = &entry;
            }
        }
        // Only the winners are copied into the row. The shortest time in a trap is also its
        // highest speed, so the top speed needs no other crossing. A trap without a time above 0
        // keeps its fields unset.
        for (size_t k = 0; k < m_traps.size(); ++k) {
            if (m_best[k])
                take(m_traps[k], *m_best[k]);
        }
        row.TopSpeed = top;
        return;
    }
    for (const UsableTrap &trap : m_traps) {
        const TSectionTimes *entry = entryAt(car.OptimalLap, trap.section);
        if (!entry)
            continue;
        if (entry->SectionTime > 0) {
            take(trap, *entry);
        } else {
            // The lap has an entry for this section but no time, so the fields get definite
            // values; where the entry itself is missing they stay unset.
            TrapSpeedValues &v = row.Traps[size_t(trap.trap)];
            v.Value = NoTrapTime;
            v.Delta = 0.0;
            v.Lap = 0;
            v.ElapsedTime = 0;
            v.TOD = 0;
        }
    }
    row.TopSpeed = top;
}

void TrapComputation::carRows()
{
    for (const TCompetitorInfo &car : m_model.ViewCompetitors) {
        if (!IsListedCar(car, m_checks.ShowAll))
            continue;
        TrapSpeedRow &row = newRow();
        row.Rank = car.Rank;
        row.Nr = car.Number;
        row.Engine = car.Engine;
        row.Driver = SplitDriverText(car.FirstName, car.LastName);
        carTraps(row, car);
        // The tow filter decides this time alone; the trap values are the same with or without it.
        row.LapTime = m_checks.TowFilter ? car.BestLap.LapTime : car.FastTime;
    }
}

// Gives each driver name of a car one row: the first lap with that name creates it, and later laps
// improve it trap by trap. The best times in a row can therefore come from different laps. Unlike
// IsListedCar, the test here does not ask for a rank of 1 or more.
void TrapComputation::driverRows()
{
    for (const TCompetitorInfo &car : m_model.ViewCompetitors) {
        if (HasReservedNumber(car.Number) || car.Laps == 0 || (!m_checks.ShowAll && !car.Selected))
            continue;
        // Rows of this car by driver name as the laps store it.
        QHash<QString, int32_t> rows;
        // Rows already in the table under this number are taken up first, so two cars with the
        // same number share a driver's row instead of repeating it.
        for (const TrapSpeedRow &row : m_table.Rows) {
            if (row.Nr == car.Number)
                rows.insert(row.Driver, row.IDX - 1);
        }
        for (int64_t lapIndex = 0; lapIndex < car.LapList.length(); ++lapIndex) {
            const TLapTimes &lap = car.LapList[lapIndex];
            if (lap.Driver.trimmed().isEmpty())
                continue;
            // Without RatingOf the rating is empty, yet it still goes through RatingListed when
            // that is set.
            const QString rating = m_checks.RatingOf ? m_checks.RatingOf(lap.Driver) : QString();
            if (m_checks.RatingListed && !m_checks.RatingListed(rating))
                continue;

            const auto found = rows.constFind(lap.Driver);
            if (found != rows.constEnd()) {
                // The reference holds through this branch because no row is added in it.
                TrapSpeedRow &row = m_table.Rows[size_t(found.value())];
                double top = row.TopSpeed && *row.TopSpeed > 0 ? *row.TopSpeed : 0;
                for (const UsableTrap &trap : m_traps) {
                    const TSectionTimes *entry = entryAt(lap, trap.section);
                    if (!entry || entry->SectionTime <= 0)
                        continue;
                    TrapSpeedValues &v = row.Traps[size_t(trap.trap)];
                    // An unset value or 0 means no time yet. A time equal to the stored one
                    // changes nothing, so the earlier lap stays.
                    if (v.Value && *v.Value != 0 && *v.Value <= entry->SectionTime)
                        continue;
                    v.Value = entry->SectionTime;
                    // This is the lap's index in LapList, counted from 0, whereas carTraps copies
                    // the Lap of the entry.
                    v.Lap = lapIndex;
                    v.ElapsedTime = entry->ElapsedTime;
                    v.TOD = entry->TOD;
                    top = std::max(top, speed(trap, entry->SectionTime));
                }
                // A stored 0 gives way to whatever comes next, but a real time only to a shorter
                // one of at least 1. Lap times 0, 91000, 0, 90500 leave the row at 0, 91000, 91000
                // and 90500 in turn.
                const int64_t lapTime = row.LapTime.value_or(0);
                if (lapTime == 0 || (lap.LapTime >= 1 && lap.LapTime < lapTime))
                    row.LapTime = lap.LapTime;
                row.TopSpeed = top;
                continue;
            }

            TrapSpeedRow &row = newRow();
            // The map keeps an index rather than a pointer, because adding further rows can move
            // the earlier ones in memory.
            rows.insert(lap.Driver, row.IDX - 1);
            row.Rank = car.Rank;
            row.Nr = car.Number;
            row.Driver = lap.Driver;
            row.LapTime = lap.LapTime;
            double top = 0;
            for (const UsableTrap &trap : m_traps) {
                TrapSpeedValues &v = row.Traps[size_t(trap.trap)];
                const TSectionTimes *entry = entryAt(lap, trap.section);
                if (entry && entry->SectionTime > 0) {
                    v.Value = entry->SectionTime;
                    v.Lap = lapIndex;
                    v.ElapsedTime = entry->ElapsedTime;
                    v.TOD = entry->TOD;
                    v.Delta = sessionDelta(trap, entry->SectionTime);
                    top = std::max(top, speed(trap, entry->SectionTime));
                } else {
                    // The 0 stands for no time: ranking skips it, and a later lap of this driver
                    // with a time replaces it.
                    v.Value = 0;
                    v.Lap = 0;
                    v.ElapsedTime = 0;
                    v.TOD = 0;
                    v.Delta = 0.0;
                }
            }
            row.TopSpeed = top;
        }
    }
}

// Ranks every usable trap; a shown trap's deltas then refer to the fastest row in the table
// rather than to the session's best, which stays only for traps the grid does not show.
void TrapComputation::rankAndDeltas()
{
    // Starts without a filter, so with no shown trap every row stays listed.
    m_table.FilterTrap = -1;
    for (const UsableTrap &trap : m_traps) {
        const size_t t = size_t(trap.trap);
        // The delta pass of each shown trap leaves its filter on; the last one stays for the grid.
        if (trap.shown)
            m_table.FilterTrap = trap.trap;
        // Holds one entry per row, set or not, so that a position in the ranking input is also the
        // row's index in the table.
        std::vector<std::optional<int64_t>> values;
        values.reserve(m_table.Rows.size());
        for (const TrapSpeedRow &row : m_table.Rows)
            values.push_back(row.Traps[t].Value);
        const std::vector<int32_t> order = RankPositiveValues(values);
        // The filter was set before this point, so a last shown trap without any time leaves no
        // row listed; ComputeTrapSpeeds reacts to that.
        if (order.empty())
            continue;
        const double best = double(*values[size_t(order.front())]);
        int64_t rank = 0;
        for (const int32_t i : order) {
            TrapSpeedValues &v = m_table.Rows[size_t(i)].Traps[t];
            // Equal times get consecutive ranks in table order, not a shared one. Times 1800,
            // 1800, 2000 rank 1, 2, 3.
            v.Rank = ++rank;
            if (trap.shown)
                v.Delta = (1.0 / double(*v.Value) - 1.0 / best) * MsPerHour * m_timeUnit;
        }
    }
}

// Renews the table's fields and drops its rows, whose Traps lists are sized to the old fields.
// Skipped traps leave gaps in Position: if the second of three has no usable section, the table
// holds indexes 0 and 1 with Positions 0 and 2, and the last trap's time is field "S2".
void trapBuildTable(const SessionModel &model, TrapSpeedTable &table)
{
    table.Exists = true;
    table.Name = TrapSpeedTableName();
    table.Traps.clear();
    table.Rows.clear();
    const DynArray<TSectionData> &set = model.TrackData.TrapSections;
    for (int64_t n = 0; n < set.length(); ++n) {
        const QString &name = set[n].Name;
        const int32_t p = FindSectionIndex(model, name);
        if (p < 0 || !(model.TrackData.SectionList[p].Length > 0.0))
            continue;
        // A trap whose name repeats an earlier one adds nothing.
        const bool repeated = std::any_of(table.Traps.begin(), table.Traps.end(),
            [&name](const TrapSpeedTrap &trap) { return trap.Name == name; });
        if (!repeated)
            table.Traps.push_back({int32_t(n), name});
    }
}

} // namespace

QString TrapSpeedTableName()
{
    // The process id keeps the names of instances running side by side apart.
    return QString::number(QCoreApplication::applicationPid()) + u"TrapSpeed"_s;
}

// Position and name must both match. If the track's traps have changed since the table was built,
// this gives -1 rather than the fields of another trap.
int32_t TableTrapIndex(const TrapSpeedTable &table, int32_t position, const QString &name)
{
    for (size_t i = 0; i < table.Traps.size(); ++i) {
        if (table.Traps[i].Position == position)
            return table.Traps[i].Name == name ? int32_t(i) : -1;
    }
    return -1;
}

// The two kinds of empty differ: an empty optional means the table has no such field, a Null value
// means the field exists but is not set in this row. Fixed names are tried first, then trap names,
// then position-based names such as "S3_Lap", so a trap called "Rank" cannot hide the Rank field.
std::optional<QVariant> TrapSpeedField(
    const TrapSpeedTable &table, const TrapSpeedRow &row, const QString &name)
{
    const auto is = [&name](const char16_t *field) {
        return name.compare(QStringView(field), Qt::CaseInsensitive) == 0;
    };
    if (is(u"IDX"))
        return QVariant(row.IDX);
    if (is(u"Rank"))
        return trapOptionalValue(row.Rank);
    if (is(u"Nr"))
        return QVariant(row.Nr);
    if (is(u"Engine"))
        return QVariant(row.Engine);
    if (is(u"Driver"))
        return QVariant(row.Driver);
    if (is(u"LapTime"))
        return trapOptionalValue(row.LapTime);
    if (is(u"TopSpeed"))
        return trapOptionalValue(row.TopSpeed);
    if (is(u"DeltaLap"))
        return QVariant(); // a field of the table that nothing writes

    // OrderSplitRows tests a name with a default row, which has no traps; the bound test lets that
    // probe return a Null instead of reading past the end.
    const auto valuesOf = [&row](size_t trap) {
        return trap < row.Traps.size() ? row.Traps[trap] : TrapSpeedValues {};
    };
    for (size_t t = 0; t < table.Traps.size(); ++t) {
        if (table.Traps[t].Name.compare(name, Qt::CaseInsensitive) == 0)
            return trapOptionalValue(valuesOf(t).Value);
    }
    const std::optional<SectionFieldRef> ref = ParseSectionFieldName(name);
    if (!ref)
        return std::nullopt;
    for (size_t t = 0; t < table.Traps.size(); ++t) {
        if (table.Traps[t].Position != ref->position)
            continue;
        const TrapSpeedValues v = valuesOf(t);
        switch (ref->field) {
        case SectionField::Value:
            return trapOptionalValue(v.Value);
        case SectionField::Delta:
            return trapOptionalValue(v.Delta);
        case SectionField::Rank:
            return trapOptionalValue(v.Rank);
        case SectionField::Lap:
            return trapOptionalValue(v.Lap);
        case SectionField::ElapsedTime:
            return trapOptionalValue(v.ElapsedTime);
        case SectionField::TOD:
            return trapOptionalValue(v.TOD);
        // The averages and other statistics that ParseSectionFieldName knows are no fields of this
        // table.
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<int32_t>> OrderTrapSpeeds(
    const TrapSpeedTable &table, const QString &sortField, const QString &secondField)
{
    return OrderSplitRows(table.Rows, sortField, secondField,
        [&table](const TrapSpeedRow &row, const QString &name) {
            return TrapSpeedField(table, row, name);
        });
}

// Takes over the two sort fields only if both exist in the table; otherwise the previous ones
// stay. The order worked out here is dropped, and order() works it out afresh from the rows of
// that moment.
bool TrapSpeedSort::apply(const TrapSpeedTable &table, const QString &first, const QString &second)
{
    if (!OrderTrapSpeeds(table, first, second))
        return false;
    First = first;
    Second = second;
    return true;
}

bool TrapSpeedTable::listed(const TrapSpeedRow &row) const
{
    // No filter, or one beyond the row's traps, lists the row.
    if (FilterTrap < 0 || size_t(FilterTrap) >= row.Traps.size())
        return true;
    const std::optional<int64_t> &value = row.Traps[size_t(FilterTrap)].Value;
    return value && *value > 0;
}

// Returns indexes into Rows, without the rows the filter hides. If a remembered field is no longer
// in the table, the rows come in table order. Filtering afterwards keeps the sorted sequence.
std::vector<int32_t> TrapSpeedSort::order(const TrapSpeedTable &table) const
{
    std::vector<int32_t> rows;
    if (std::optional<std::vector<int32_t>> sorted = OrderTrapSpeeds(table, First, Second)) {
        rows = std::move(*sorted);
    } else {
        rows.resize(table.Rows.size());
        std::iota(rows.begin(), rows.end(), 0);
    }
    std::erase_if(rows, [&](int32_t i) { return !table.listed(table.Rows[size_t(i)]); });
    return rows;
}

const TrapSpeedGroup *TrapSpeedLayout::groupAt(int32_t column) const
{
    for (const TrapSpeedGroup &group : Groups) {
        // Each group spans the six headers BuildTrapSpeedLayout adds per trap, from the trap's
        // name to TOD. A group that starts at column 6 covers 6 to 11.
        if (column >= group.FirstColumn && column < group.FirstColumn + 6)
            return &group;
    }
    return nullptr;
}

// Lists the headers from left to right and notes where the movable columns fall. Each position is
// taken from the header's size just before its text is added, so these two steps must stay
// together. With a top speed column at 5 the first trap starts at 6, without it at 5.
TrapSpeedLayout BuildTrapSpeedLayout(
    const SessionModel &model, const TrapSpeedTable &table, const TrapSpeedChecks &checks)
{
    TrapSpeedLayout layout;
    layout.Header << QString() << u"P"_s << u"Nr"_s << u"Driver"_s << u"Best Time"_s;
    const DynArray<TSectionData> &set = model.TrackData.TrapSections;
    if (checks.SortByTopSpeed || set.length() > 1) {
        layout.TopSpeedColumn = int32_t(layout.Header.size());
        layout.Header << u"TopSpeed"_s;
    }
    for (int64_t n = 0; n < set.length(); ++n) {
        const int32_t p = FindSectionIndex(model, set[n].Name);
        if (p < 0)
            continue;
        const TSectionData &section = model.TrackData.SectionList[p];
        if (!(section.Length > 0.0))
            continue;
        if (!checks.ShowPitTraps && section.SectionType.contains(u'P'))
            continue;
        const int32_t trap = TableTrapIndex(table, int32_t(n), set[n].Name);
        if (trap < 0) {
            // A repeated name shares the first trap's fields and gets no columns of its own.
            const bool repeated = std::any_of(table.Traps.begin(), table.Traps.end(),
                [&](const TrapSpeedTrap &t) { return t.Name == set[n].Name; });
            // The track has a usable trap that the table has no field for, which can happen when
            // the table was built for another trap list.
            if (!repeated)
                layout.TrapMissing = true;
            continue;
        }
        layout.Groups.push_back({trap, p, int32_t(layout.Header.size())});
        layout.Header << set[n].Name << u"Delta"_s << u"R"_s << u"Lap"_s << u"Elapsed"_s
                      << u"TOD"_s;
    }
    if (checks.Engine) {
        layout.EngineColumn = int32_t(layout.Header.size());
        layout.Header << u"Engine"_s;
    }
    return layout;
}

QString TrapSpeedCaption(const SessionModel &model, bool byDrivers, bool floating)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    const QString title = byDrivers ? u"F2 - Driver Trap Speeds"_s : u"F2 - Trap Speeds"_s;
    if (!floating || !(info.ElapsedSeconds > 0))
        return title;
    return title + u" ["_s + info.SessionCode + u" at "_s
        + SecondsToTimeText(info.ElapsedSeconds, true, 3) + u']';
}

// Recomputes the table in place. The traps are rebuilt on request or when the table does not exist
// yet, while the rows are made anew on every call. It may also change the caller's checks and
// sort, so both should be read back afterwards.
TrapSpeedRun ComputeTrapSpeeds(const SessionModel &model, TrapSpeedChecks &checks,
    TrapSpeedTable &table, TrapSpeedSort &sort, bool rebuild)
{
    TrapSpeedRun run;
    if (rebuild || !table.Exists) {
        trapBuildTable(model, table);
        run.Rebuilt = true;
    }
    // The defaults are set before any sorting, so a first run orders by rank.
    if (sort.SortFieldName.isEmpty())
        sort.SortFieldName = u"Rank"_s;
    if (sort.First.isEmpty()) {
        sort.First = u"Rank"_s;
        sort.Second.clear();
    }
    table.Rows.clear();

    // Must follow the rebuild, because the constructor reads the table's traps.
    TrapComputation computation(model, checks, table);
    if (checks.ShowByDrivers)
        computation.driverRows();
    else
        computation.carRows();
    computation.rankAndDeltas();
    run.Caption = TrapSpeedCaption(model, checks.ShowByDrivers, checks.Floating);
    run.Layout = BuildTrapSpeedLayout(model, table, checks);

    // A plain recompute leaves the sort as it is; a rebuild sets it again, since the fields may
    // have changed. With top speed first, the chosen field decides between equal speeds.
    if (rebuild) {
        if (checks.SortByTopSpeed)
            sort.apply(table, u"TopSpeed DESC"_s, sort.SortFieldName);
        else
            sort.apply(table, sort.SortFieldName, sort.PrevSortFieldName);
    }

    const bool noneListed = std::none_of(table.Rows.begin(), table.Rows.end(),
        [&](const TrapSpeedRow &row) { return table.listed(row); });
    // Also true when there are no rows at all. The second run has ShowAll on, so it cannot recurse
    // again, and it passes false for rebuild, so the traps and the sort stay. Rebuilt keeps the
    // value of the outer run.
    if (noneListed && !checks.ShowAll) {
        checks.ShowAll = true;
        const TrapSpeedRun again = ComputeTrapSpeeds(model, checks, table, sort, false);
        run.Caption = again.Caption;
        run.Layout = again.Layout;
        run.ShowAllChecked = true;
    }
    return run;
}

QString RatingItemName(const QString &rating)
{
    QString text = rating;
    // The dash is turned into an underscore and blanks are dropped before the name is sanitized:
    // "A-B C" goes in as "A_BC".
    text.replace(u'-', u'_');
    text.remove(u' ');
    return u"mnu"_s + SanitizeName(text);
}

} // namespace vantrel
