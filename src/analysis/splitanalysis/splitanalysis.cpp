/*
 * Runs one computation of the fastest-splits table from the session model or the session database.
 * ComputeFastestSplits builds the table and header when needed, clears the rows and hands the work
 * to a SplitsComputation. That object creates the rows, then for some options totals the laps from
 * the section values, and last ranks each section across the rows. The order matters, because
 * totals read the section values and section deltas may look up the row ranked first. The caller's
 * checks and state are changed in place.
 */
#include "analysis/splitanalysis/splitanalysis.h"

#include "analysis/splitanalysis/sectiontimewalk.h"
#include "analysis/splitanalysis/splitrows.h"
#include "analysis/splitanalysis/splitsdatabase.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Gives null for an index outside the field, including the -1 that stands for no car. The pointer
// leads into the model and is valid only while the field stays unchanged.
const TCompetitorInfo *analysisViewCar(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length() ? &model.ViewCompetitors[index]
                                                                  : nullptr;
}

// A section the table holds fields for: its position in the track list and the track record.
struct FieldSection
{
    int32_t position = 0;
    const TSectionData *section = nullptr;
};

// Sections whose position and name no longer match the table are left out, so later steps neither
// fill nor rank them. The stored pointers refer to the model's own list.
std::vector<FieldSection> fieldSections(const SessionModel &model, const FastestSplitsTable &table)
{
    std::vector<FieldSection> sections;
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    for (int64_t k = 0; k < list.length(); ++k) {
        if (TableSectionIndex(table, int32_t(k), list[k].Name) >= 0)
            sections.push_back({int32_t(k), &list[k]});
    }
    return sections;
}

// Lives for one run and keeps references to its arguments, so these must outlive it. The section
// list is worked out in the constructor, which means the table must already be built. Call
// liveRows or databaseRows first, then lapTotals if needed, then sectionRanks.
class SplitsComputation
{
public:
    SplitsComputation(const SessionModel &model, const QSqlDatabase &db,
        const FastestSplitsChecks &checks, const FastestSplitsState &state,
        FastestSplitsTable &table, int32_t p1Index, int32_t compareIndex)
        : m_model(model)
        , m_db(db)
        , m_checks(checks)
        , m_state(state)
        , m_table(table)
        , m_p1(p1Index)
        , m_compare(compareIndex)
        , m_sections(fieldSections(model, table))
    {
    }

    void liveRows();
    void databaseRows();
    void lapTotals();
    void sectionRanks();

private:
    FastestSplitsRow &newRow();
    int64_t referenceLapTime(const TLapTimes TCompetitorInfo::*lap, bool excludeOtherClasses) const;
    void bestSections(FastestSplitsRow &row, const TLapTimes &lap, bool rolling) const;
    void walkSections(FastestSplitsRow &row, const GreenTimesBySection &times,
        const SectionWalkOptions &options) const;

    const SessionModel &m_model;
    const QSqlDatabase &m_db;
    const FastestSplitsChecks &m_checks;
    const FastestSplitsState &m_state;
    FastestSplitsTable &m_table;
    int32_t m_p1;
    int32_t m_compare;
    std::vector<FieldSection> m_sections;
};

// IDX counts from 1 because the size is read after the row was added. Sizing Sections here makes
// every field position a valid index. The returned reference holds only until the next call, which
// may move the rows.
FastestSplitsRow &SplitsComputation::newRow()
{
    FastestSplitsRow &row = m_table.Rows.emplace_back();
    row.IDX = int32_t(m_table.Rows.size());
    row.Sections.resize(m_table.Sections.size());
    return row;
}

// The member pointer selects which lap of the reference car is read, so one rule serves both
// rolling and optimal laps. A reference car that is not in the field falls through to the next
// choice and finally to the session's best sections.
int64_t SplitsComputation::referenceLapTime(
    const TLapTimes TCompetitorInfo::*lap, bool excludeOtherClasses) const
{
    if (m_checks.Reference == SplitsReference::P1) {
        if (const TCompetitorInfo *p1 = analysisViewCar(m_model, m_p1))
            return (p1->*lap).LapTime;
    }
    // Excluding other classes uses the comparison car even when the reference is the optimal lap.
    if (m_checks.Reference == SplitsReference::Car || excludeOtherClasses) {
        if (const TCompetitorInfo *car = analysisViewCar(m_model, m_compare))
            return (car->*lap).LapTime;
    }
    return m_model.SessionBestSections.LapTime;
}

void SplitsComputation::bestSections(
    FastestSplitsRow &row, const TLapTimes &lap, bool rolling) const
{
    const DynArray<TSectionTimes> &list = lap.SectionTimes;
    for (const FieldSection &f : m_sections) {
        // Two indexes are in play: s addresses the car's own section times, f.position the row's
        // fields. An unknown section leaves the row's fields null.
        const int32_t s = FindSectionIndex(m_model, f.section->Name);
        if (s < 0)
            continue;
        FastestSplitsValues &v = row.Sections[size_t(f.position)];
        if (s < list.length() && list[s].SectionTime > 0) {
            const TSectionTimes &entry = list[s];
            v.Value = entry.SectionTime;
            v.Lap = entry.Lap;
            v.ElapsedTime = entry.ElapsedTime;
            v.TOD = entry.TOD;
        } else {
            // The marker is a positive number, larger than the times it is compared with in
            // sectionRanks. A rolling lap leaves the passage fields null here, while an optimal
            // lap sets them to 0.
            v.Value = NoSectionTime;
            if (!rolling) {
                v.Lap = 0;
                v.ElapsedTime = 0;
                v.TOD = 0;
            }
        }
    }
}

void SplitsComputation::walkSections(FastestSplitsRow &row, const GreenTimesBySection &times,
    const SectionWalkOptions &options) const
{
    // A section without recorded times is still walked, with this empty list, and so receives the
    // no-time marker and zero means.
    static const std::vector<GreenSectionTime> none;
    for (const FieldSection &f : m_sections) {
        const auto found = times.constFind(GreenSectionTimesReader::sectionKey(f.section->Name));
        const SectionWalkResult walk
            = WalkSectionTimes(found == times.constEnd() ? none : found.value(), options);
        FastestSplitsValues &v = row.Sections[size_t(f.position)];
        v.Value = walk.Value;
        v.T05 = walk.T05;
        v.T10 = walk.T10;
        v.SD = walk.SD;
        v.Median = walk.Median;
        // These are starting values; sectionRanks overwrites them for the rows it ranks.
        v.Delta = 0;
        v.Rank = 0;
        if (options.Form == SectionWalkForm::Database) {
            v.Lap = walk.Lap;
            v.ElapsedTime = walk.ElapsedTime;
            v.TOD = walk.TOD;
        }
    }
}

void SplitsComputation::liveRows()
{
    // Best Rolling Lap wins over Average Times when both are checked. The reader is created only
    // for averages, so the other live modes do not read the database here.
    const bool average = m_checks.AverageTimes && !m_checks.BestRollingLap;
    std::optional<GreenSectionTimesReader> reader;
    if (average)
        reader.emplace(m_db, false);
    const SectionWalkOptions walk {SectionWalkForm::Live, true, m_state.AverageCount};

    const ArrayOfCompetitors &field = m_model.ViewCompetitors;
    for (int64_t i = 0; i < field.length(); ++i) {
        const TCompetitorInfo &car = field[i];
        if (!IsListedCar(car, m_checks.ShowAll))
            continue;
        FastestSplitsRow &row = newRow();
        // This rank is provisional: lapTotals replaces it with the order of the lap totals when it
        // runs.
        row.Rank = m_checks.CombineQualifying ? car.QualifyingPosition : car.Rank;
        row.No = car.Number;
        row.Class = car.ClassName;
        row.Engine = car.Engine;
        row.Driver = SplitDriverText(car.FirstName, car.LastName);
        const int64_t fastest = car.BestLap.LapTime;

        if (m_checks.BestRollingLap) {
            row.LapTime = car.BestRollingLap.LapTime;
            row.DeltaLap
                = car.BestRollingLap.LapTime - referenceLapTime(&TCompetitorInfo::BestRollingLap, false);
            // The result is positive when the rolling lap is quicker: 900000 - 895000 gives 5000.
            row.DeltaFL2OL = fastest - car.BestRollingLap.LapTime;
            bestSections(row, car.BestRollingLap, true);
        } else if (average) {
            // LapTime stays empty here because lapTotals derives it from the averaged sections. It
            // also needs FLapTime for the gap between the fastest lap and the total.
            row.FLapTime = fastest;
            walkSections(row, reader->read(car.Number, std::nullopt), walk);
        } else {
            row.LapTime = car.OptimalLap.LapTime;
            row.DeltaLap = car.OptimalLap.LapTime
                - referenceLapTime(&TCompetitorInfo::OptimalLap, m_checks.ExcludeOtherClasses);
            row.DeltaFL2OL = fastest - car.OptimalLap.LapTime;
            bestSections(row, car.OptimalLap, false);
        }
    }
}

void SplitsComputation::databaseRows()
{
    // A hidden menu item selects the listing by drivers even when its check mark is off.
    const bool byDrivers = m_checks.ShowByDrivers || !m_checks.ShowByDriversVisible;
    GreenSectionTimesReader reader(m_db, true);
    const SectionWalkOptions walk {
        SectionWalkForm::Database, m_checks.AverageTimes, m_state.AverageCount};

    for (const StoredCar &stored : ReadStoredCars(m_db, byDrivers)) {
        if (HasReservedNumber(stored.Number))
            continue;
        // AddStoredCars has put every stored car into the field; the view may still lack one.
        const TCompetitorInfo *car = analysisViewCar(m_model, FindCarIndex(m_model, stored.Number));
        // A stored car missing from the view has no selection to consult, so it is listed only
        // with Show All.
        if (!m_checks.ShowAll && (!car || !car->Selected))
            continue;
        FastestSplitsRow &row = newRow();
        row.No = stored.Number;
        row.Class = stored.Class;
        row.Engine = ReadStoredEngine(m_db, stored.Class, stored.Number).value_or(QString());
        if (byDrivers && stored.Driver) {
            row.Driver = *stored.Driver;
        } else if (car) {
            // The stored driver comes first. Otherwise a car with fewer than two team drivers
            // shows its own driver text, and a larger team is joined, as in "A/B".
            if (car->Drivers.length() < 2) {
                row.Driver = car->Driver;
            } else {
                QStringList names;
                for (const TTeamDriver &driver : car->Drivers)
                    names.append(driver.DisplayName);
                row.Driver = names.join(u'/');
            }
        }
        // With Show by Drivers checked the reader receives a driver for each row, an empty text
        // where none is stored; otherwise it receives nullopt.
        const std::optional<QString> driver = m_checks.ShowByDrivers
            ? std::optional<QString>(stored.Driver.value_or(QString()))
            : std::nullopt;
        walkSections(row, reader.read(stored.Number, driver), walk);
    }
}

// Works in two passes, since a position and a delta to the best total can be given only once each
// row has its total. It overwrites LapTime, DeltaFL2OL, DeltaLap and Rank from the row-making
// step.
void SplitsComputation::lapTotals()
{
    for (FastestSplitsRow &row : m_table.Rows) {
        int64_t total = 0;
        for (const FieldSection &f : m_sections) {
            const QString &type = f.section->SectionType;
            // Only types containing a capital S and no capital P count towards the lap; a type
            // "SP" is skipped.
            if (!type.contains(u'S') || type.contains(u'P'))
                continue;
            const std::optional<int64_t> &value = row.Sections[size_t(f.position)].Value;
            // One empty or non-positive section makes the whole total 0, so that a partial sum
            // does not pass for a lap.
            if (!value || *value <= 0) {
                total = 0;
                break;
            }
            total += *value;
        }
        row.LapTime = total;
        // Averaged live rows are the ones that carry FLapTime; with a total above 0, rows without
        // it get null.
        if (total < 1)
            row.DeltaFL2OL = 0;
        else
            row.DeltaFL2OL = row.FLapTime ? std::optional<int64_t>(*row.FLapTime - total)
                                          : std::nullopt;
    }
    // The order is ascending by the totals just stored. Rows with equal totals still get
    // consecutive positions, in IDX order. Totals of 900 and 950 give ranks 1 and 2 with deltas 0
    // and 50.
    const std::optional<std::vector<int32_t>> order = OrderFastestSplits(m_table, u"LapTime"_s);
    if (!order || order->empty())
        return;
    const int64_t best = m_table.Rows[size_t(order->front())].LapTime.value_or(0);
    int64_t position = 0;
    for (const int32_t i : *order) {
        ++position;
        FastestSplitsRow &row = m_table.Rows[size_t(i)];
        if (!row.LapTime)
            continue;
        row.DeltaLap = *row.LapTime - best;
        row.Rank = position;
    }
}

void SplitsComputation::sectionRanks()
{
    for (const FieldSection &f : m_sections) {
        const size_t p = size_t(f.position);
        std::vector<std::optional<int64_t>> values;
        values.reserve(m_table.Rows.size());
        for (const FastestSplitsRow &row : m_table.Rows)
            values.push_back(row.Sections[p].Value);
        // The order holds indexes of rows, and the code below reads their values without a check,
        // so it may contain only rows that have one.
        const std::vector<int32_t> order = RankPositiveValues(values);
        if (order.empty())
            continue;

        // The reference row must hold a time of its own; else the fastest row stands in.
        const auto timed = [&](int32_t i) { return *values[size_t(i)] < NoSectionTime; };
        // The first row in the order supplies the reference unless a matching row is found below.
        int64_t reference = *values[size_t(order.front())];
        // The rows are searched in rank order, so when a car has several rows, one per driver, its
        // fastest time in this section becomes the reference.
        const auto referTo = [&](const auto &isReference) {
            for (const int32_t i : order) {
                if (isReference(m_table.Rows[size_t(i)]) && timed(i)) {
                    reference = *values[size_t(i)];
                    return;
                }
            }
        };
        // First place is taken from the row's Rank, not from m_p1, so after lapTotals it means the
        // best lap total.
        if (m_checks.Reference == SplitsReference::P1) {
            referTo([](const FastestSplitsRow &row) { return row.Rank == 1; });
        } else if (m_checks.Reference == SplitsReference::Car && !m_state.CompareCarNumber.isEmpty()
            && m_compare >= 0) {
            referTo([this](const FastestSplitsRow &row) {
                return row.No == m_state.CompareCarNumber;
            });
        }
        // Rows faster than the reference get a negative delta. Values 300, 310 and 325 against a
        // reference of 310 give ranks 1, 2 and 3 with deltas -10, 0 and 15.
        int64_t rank = 0;
        for (const int32_t i : order) {
            FastestSplitsValues &v = m_table.Rows[size_t(i)].Sections[p];
            v.Rank = ++rank;
            v.Delta = *v.Value - reference;
        }
    }
}

// Sections are copied in track order without gaps, which is what lets TableSectionIndex compare by
// position. The header is made from the same list, so its column blocks follow the table's
// sections.
void splitsBuildTable(const SessionModel &model, const FastestSplitsChecks &checks,
    FastestSplitsState &state, FastestSplitsTable &table)
{
    table.Exists = true;
    table.Sections.clear();
    table.Rows.clear();
    for (const TSectionData &section : model.TrackData.SectionList)
        table.Sections.push_back({section.Name, section.SectionType});
    FastestSplitsHeader header = BuildFastestSplitsHeader(table.Sections,
        checks.SortByIndividualSections, checks.AverageTimes, state.DeltaPercentage);
    state.Header = std::move(header.Titles);
    state.FirstSectionColumn = header.FirstSectionColumn;
    state.ColumnsPerSection = header.ColumnsPerSection;
}

} // namespace

QString FastestSplitsCaption(const SessionModel &model, const FastestSplitsChecks &checks,
    double averageCount, bool floating, bool final)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    bool longForm = floating && info.ElapsedSeconds > 0;
    QString title;
    // The first matching option decides the title, so Show by Drivers hides the rolling and
    // average titles.
    if (checks.ShowByDrivers) {
        title = u"F1 - Driver Best Splits Lap Analysis"_s;
    } else if (checks.BestRollingLap) {
        title = u"F1 - Best Rolling Lap Analysis"_s;
    } else if (checks.AverageTimes) {
        longForm = longForm || final;
        // The short average title leaves out the count and returns before the session part could
        // be added.
        if (!longForm)
            return u"F1 - Average Best"_s;
        // A share is shown as a percentage, 0.2 as "20%", and a count as a rounded number, 2.5 as
        // "2".
        title = averageCount <= 1
            ? u"F1 - Average Best %1% Splits Analysis"_s.arg(AverageCountTimes(averageCount * 100))
            : u"F1 - Average Best %1 Splits Analysis"_s.arg(AverageCountTimes(averageCount));
    } else {
        title = u"F1 - Best Splits Analysis"_s;
    }
    if (!longForm)
        return title;
    return title + u" ["_s + info.SessionCode + u" at "_s
        + SecondsToTimeText(info.ElapsedSeconds, true, 3) + u']';
}

FastestSplitsRun ComputeFastestSplits(const SessionModel &model, const QSqlDatabase &db,
    FastestSplitsChecks &checks, FastestSplitsState &state, FastestSplitsTable &table,
    bool rebuild)
{
    FastestSplitsRun run;
    const bool longForm = state.Floating && model.ViewSessionInfo.ElapsedSeconds > 0;
    run.FirstCaption
        = FastestSplitsCaption(model, checks, state.AverageCount, state.Floating, false);
    // The negated comparison catches zero, negative values and NaN alike. The replacement is
    // stored in the state, so later runs continue with it.
    if (!longForm && checks.AverageTimes && !(state.AverageCount > 0))
        state.AverageCount = model.LapsToAverage;

    // This must come before the computation object is created, because that object matches the
    // track's sections against the table's list.
    if (rebuild || !table.Exists) {
        splitsBuildTable(model, checks, state, table);
        run.Rebuilt = true;
    }
    // Matters for a header kept from an earlier run; one built just above already follows the
    // option.
    run.HeaderRetitled = RetitleDeltaColumns(state.Header, state.DeltaPercentage);
    table.Rows.clear();

    // First place is read from entry 1, hence the test for a length above 1. If the best-time
    // board is too short, the view's board is used even with Combine Qualifying.
    const TArrayOfScoreboard &best = model.BestTimeScoreboard;
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    if (checks.CombineQualifying && best.length() > 1)
        run.P1Index = best[1].CompetitorIndex;
    else if (view.length() > 1)
        run.P1Index = view[1].CompetitorIndex;
    run.CompareCarIndex = FindCarIndex(model, state.CompareCarNumber);

    SplitsComputation computation(
        model, db, checks, state, table, run.P1Index, run.CompareCarIndex);
    if (checks.UseDatabase)
        computation.databaseRows();
    else
        computation.liveRows();
    // Totals have to precede the section ranks, because a P1 reference is found through the Rank
    // that lapTotals assigns.
    if (checks.AverageTimes || checks.ShowByDrivers || checks.UseDatabase)
        computation.lapTotals();
    computation.sectionRanks();
    run.Caption = FastestSplitsCaption(model, checks, state.AverageCount, state.Floating, true);

    // The second run starts with ShowAll set, so it cannot recurse again even if it also yields no
    // rows. It passes false for rebuild to keep the table, and Rebuilt stays as the first run set
    // it, while a retitling in either run is reported.
    if (table.Rows.empty() && !checks.ShowAll) {
        checks.ShowAll = true;
        const FastestSplitsRun again = ComputeFastestSplits(model, db, checks, state, table, false);
        run.FirstCaption = again.FirstCaption;
        run.Caption = again.Caption;
        run.P1Index = again.P1Index;
        run.CompareCarIndex = again.CompareCarIndex;
        run.HeaderRetitled = run.HeaderRetitled || again.HeaderRetitled;
        run.ShowAllChecked = true;
    }
    return run;
}

} // namespace vantrel
