/*
 * Turns the live cars' pit-lane passages into the rows of the pit stop table and lays out its
 * columns. BuildPitStopTable makes the columns first, because rows are sized and indexed by them,
 * then takes over the previous rows if the field names agree. The builder fills rows from the
 * passages and the chequered flag, works out the totals from the fields now present and sorts
 * last. Its steps share one table and a context that refers to that table's columns and problem
 * list.
 */
#include "analysis/pitstops/pitstoptable.h"

#include "analysis/pitstops/pitstoptiming.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr double PitStopLitresPerGallon = 3.7854118;

struct PitStopFixedField
{
    const char16_t *name;
    PitStopFieldKind kind;
};

// Must follow the order of the PitStopField enum, since rows are indexed by the enum while names
// and kinds come from here. The assertion below compares only the number of entries, so it does
// not notice two swapped ones.
constexpr PitStopFixedField PitStopFixedFields[] = {{u"P", PitStopFieldKind::Text},
    {u"Car", PitStopFieldKind::Text}, {u"Driver", PitStopFieldKind::Text},
    {u"Stop", PitStopFieldKind::Integer}, {u"Lap", PitStopFieldKind::Integer},
    {u"BaseLap", PitStopFieldKind::Float}, {u"InLap", PitStopFieldKind::Float},
    {u"PitLane", PitStopFieldKind::Float}, {u"OutLap", PitStopFieldKind::Float},
    {u"Total", PitStopFieldKind::Float}, {u"Average", PitStopFieldKind::Float},
    {u"TimeLost", PitStopFieldKind::Float}, {u"Pit-4", PitStopFieldKind::Float},
    {u"Pit-3", PitStopFieldKind::Float}, {u"Pit-2", PitStopFieldKind::Float},
    {u"Pit-1", PitStopFieldKind::Float}, {u"Pit+1", PitStopFieldKind::Float},
    {u"Pit+2", PitStopFieldKind::Float}, {u"Pit+3", PitStopFieldKind::Float},
    {u"Pit+4", PitStopFieldKind::Float}, {u"Flag", PitStopFieldKind::Text},
    {u"InRank", PitStopFieldKind::Integer}, {u"OutRank", PitStopFieldKind::Integer},
    {u"ElapsedTime", PitStopFieldKind::Float}, {u"GapOnTrack", PitStopFieldKind::Float},
    {u"LSP", PitStopFieldKind::Integer}, {u"GL", PitStopFieldKind::Integer},
    {u"YL", PitStopFieldKind::Integer}, {u"FuelUsed", PitStopFieldKind::Float},
    {u"FuelEconomy", PitStopFieldKind::Float}, {u"TOD", PitStopFieldKind::Float},
    {u"Tire", PitStopFieldKind::Text}};
static_assert(std::size(PitStopFixedFields) == PitStopField::SectionsStart);

// "," + number + "," within "," + list + ",".
bool inPitStopTeamCars(const QString &teamCars, const QString &number)
{
    // The added commas let the first and last entries match like the others and rule out partial
    // numbers: 12 is found in "7,12" but not in "112,7".
    return !teamCars.isEmpty() && (u',' + teamCars + u',').contains(u',' + number + u',');
}

class PitStopTableBuilder
{
public:
    // The context refers to the columns and problems inside table, so the table must outlive the
    // builder and have its columns set beforehand. Raising TimeUnit to at least 1 rules out a
    // division by zero: TimeUnit 10 gives 10000 units per second, so 855000 units are 85.5 s.
    PitStopTableBuilder(const SessionModel &model, const PitStopOptions &options, PitStopTable &table)
        : m_model(model)
        , m_options(options)
        , m_table(table)
        , m_context {model, options, table.columns, table.problems,
              1000.0 * std::max<int32_t>(1, model.LiveSessionInfo.TimeUnit)}
    {
    }

    void build()
    {
        m_table.caption = u"Pit Stops "_s;
        for (const TCompetitorInfo &car : m_model.LiveCompetitors) {
            if (!(car.Selected || inPitStopTeamCars(m_options.TeamCars, car.Number) || m_options.ShowAll))
                continue;
            // Each number stands between blanks, the first one thanks to the blank that ends "Pit
            // Stops ", so 1 is not mistaken for part of 12 and a repeated number is listed once.
            if (!m_options.ShowAll && m_options.Floating
                && !m_table.caption.contains(u' ' + car.Number + u' '))
                m_table.caption += car.Number + u' ';
            const DynArray<TSectionTimes> &passages = car.PitLanePassages;
            for (int64_t j = 0; j < passages.length(); ++j) {
                // Passages below lap 1 get no row but keep their index, so they still count in the
                // Stop values of later ones.
                if (passages[j].Lap >= 1)
                    stopRow(car, int32_t(j));
            }
            checkerRow(car);
        }
        totals();
        // Two rows without an elapsed time compare as equal, which the sort needs for a consistent
        // order. Being stable, it leaves equal times in the order they had. It must follow the
        // filling, which addresses rows by pointer.
        std::stable_sort(m_table.rows.begin(), m_table.rows.end(),
            [](const PitStopRow &a, const PitStopRow &b) {
                const QVariant &x = a.at(PitStopField::ElapsedTime);
                const QVariant &y = b.at(PitStopField::ElapsedTime);
                if (x.isNull() || y.isNull())
                    return x.isNull() && !y.isNull();
                return x.toDouble() < y.toDouble();
            });
    }

private:
    // The row of the car and lap: a kept one, or a new one; nullptr when the kept row is
    // complete (its Pit+4 filled) and stays as it is.
    PitStopRow *rowFor(const TCompetitorInfo &car, int32_t lap)
    {
        // Car and lap together identify a row, so two passages of a car on the same lap write to
        // the same one. The null test is needed because a null Lap converts to 0 and would pass
        // for lap 0.
        for (PitStopRow &row : m_table.rows) {
            if (row.at(PitStopField::Car).toString() == car.Number
                && row.at(PitStopField::Lap).toInt() == lap && !row.at(PitStopField::Lap).isNull())
                return row.at(PitStopField::PitPlus4).isNull() ? &row : nullptr;
        }
        // A new row holds a null value for every column, so fields can be set by index at once.
        // Adding it may move the other rows, so a pointer from an earlier call must not be used
        // afterwards.
        m_table.rows.emplace_back(m_table.columns.fields.size());
        return &m_table.rows.back();
    }

    // LSP, GL and YL of the stint that ends on lap with lsp laps, and the fuel it used.
    void stint(const TCompetitorInfo &car, int32_t lap, int32_t lsp, PitStopRow &row)
    {
        int32_t green = 0;
        int32_t yellow = 0;
        // A lap missing from the list counts as green, so both counts add up to lsp when lsp is
        // not negative. Lap 20 with lsp 8 covers laps 13 to 20.
        for (int64_t n = int64_t(lap) - lsp + 1; n <= lap; ++n) {
            const TLapTimes *counted = PitStopLap(car, n);
            if (counted != nullptr && counted->TrackStatus.startsWith(u'Y'))
                ++yellow;
            else
                ++green;
        }
        row[PitStopField::LSP] = lsp;
        row[PitStopField::GL] = green;
        row[PitStopField::YL] = yellow;
        // Both rates are divisors, so FuelUsed is left alone unless both are positive. Six green
        // and two yellow laps of length 2.5 at rates 5 and 10 give 3 + 0.5 = 3.5, or about 13.25
        // after the metric conversion.
        if (car.FuelGreen > 0 && car.FuelYellow > 0) {
            const double miles = m_model.LiveSessionInfo.TrackLength;
            double fuel = green * miles / car.FuelGreen + yellow * miles / car.FuelYellow;
            if (m_model.LiveSessionInfo.Metric)
                fuel *= PitStopLitresPerGallon;
            row[PitStopField::FuelUsed] = fuel;
        }
    }

    // The tyre of the lap, else of the lap before.
    void tire(const TCompetitorInfo &car, int32_t lap, PitStopRow &row)
    {
        if (lap < 1)
            return;
        for (const int64_t n : {int64_t(lap), int64_t(lap) - 1}) {
            const TLapTimes *tyreLap = PitStopLap(car, n);
            if (tyreLap != nullptr && !tyreLap->TireType.isEmpty()) {
                row[PitStopField::Tire] = tyreLap->TireType;
                return;
            }
        }
    }

    void identity(const TCompetitorInfo &car, PitStopRow &row)
    {
        row[PitStopField::Car] = car.Number;
        row[PitStopField::Driver] = car.LastName;
    }

    void stopRow(const TCompetitorInfo &car, int32_t j)
    {
        const TSectionTimes &record = car.PitLanePassages[j];
        const int32_t lap = record.Lap;
        PitStopRow *found = rowFor(car, lap);
        if (found == nullptr)
            return;
        PitStopRow &row = *found;
        const TLapTimes *stopLap = PitStopLap(car, lap);
        if (stopLap != nullptr)
            row[PitStopField::P] = QString::number(stopLap->Rank);
        else
            m_context.problem(car, lap, u"the stop lap is not in the lap list"_s);
        identity(car, row);
        row[PitStopField::Lap] = lap;
        const TSessionInfo &session = m_model.LiveSessionInfo;
        // Both ways give seconds: the recorded time is divided by the units per second, while the
        // date-times differ in days, so 0.01 becomes 864 s. With neither, a new row's field stays
        // null and the row sorts to the front.
        if (record.ElapsedTime >= 1)
            row[PitStopField::ElapsedTime] = m_context.seconds(record.ElapsedTime);
        else if (session.StartDateTime > 0)
            row[PitStopField::ElapsedTime] = (record.StartDateTime - session.StartDateTime) * 86400;
        row[PitStopField::Stop] = j;
        // The first stint counts from lap 1, a later one from the passage before it: stops on laps
        // 12 and 30 give 12 and 18 laps.
        const int32_t lsp = j == 0 ? lap : lap - car.PitLanePassages[j - 1].Lap;
        stint(car, lap, lsp, row);
        FillBaseLap(m_context, car, lap, row);
        row[PitStopField::PitLane] = m_context.seconds(record.SectionTime);
        if (record.TOD >= 1)
            row[PitStopField::TOD] = m_context.seconds(record.TOD);
        else if (stopLap != nullptr)
            row[PitStopField::TOD] = m_context.seconds(stopLap->TOD);
        row[PitStopField::Flag] = record.TrackStatus;
        row[PitStopField::GapOnTrack] = m_context.seconds(record.GapOnTrack);
        FillStopTiming(m_context, car, lap, row);
        tire(car, lap, row);
        row[m_table.columns.engine()] = car.Engine;
    }

    // The stint that the chequered flag ends. The live pit list is left as it is, so every
    // build gives the same row.
    void checkerRow(const TCompetitorInfo &car)
    {
        const TSessionInfo &session = m_model.LiveSessionInfo;
        const auto flagged = [](const QString &status, const char16_t *letters) {
            return !status.isEmpty() && QStringView(letters).contains(status.at(0));
        };
        const DynArray<TSectionTimes> &passages = car.PitLanePassages;
        const int32_t laps = car.Laps;
        // The session status must begin with C, K or U and the car's with C or K. A car whose last
        // passage is already on its final lap is left out, since rowFor would return that stop's
        // row and it would be overwritten. The empty test comes first because an empty list has no
        // last element to read.
        if (!flagged(session.TrackStatus, u"CKU") || !m_options.AddPitStopAtChecker
            || !flagged(car.TrackStatus, u"CK")
            || !(passages.isEmpty() || passages[passages.high()].Lap < laps))
            return;
        PitStopRow *found = rowFor(car, laps);
        if (found == nullptr)
            return;
        PitStopRow &row = *found;
        row[PitStopField::P] = QString::number(car.Rank);
        identity(car, row);
        row[PitStopField::Lap] = laps;
        row[PitStopField::ElapsedTime] = m_context.seconds(car.ElapsedTime);
        row[PitStopField::Stop] = int32_t(passages.length()) + 2;
        const int32_t lsp = passages.isEmpty() ? 0 : laps - passages[passages.high()].Lap;
        stint(car, laps, lsp, row);
        // The zero InLap, PitLane and OutLap make totals() pass over this row, so no Total,
        // Average or TimeLost is worked out for a car that merely finished.
        if (session.RunType == "R"_L1) {
            row[PitStopField::BaseLap] = 0.0;
            row[PitStopField::PitLane] = 0.0;
            row[PitStopField::TOD] = m_context.seconds(car.LastCrossingTOD);
            row[PitStopField::Flag] = car.TrackStatus;
            row[PitStopField::GapOnTrack] = m_context.seconds(car.GapOnTrack);
            row[PitStopField::InLap] = 0.0;
            row[PitStopField::OutLap] = 0.0;
            row[PitStopField::InRank] = car.Rank;
            row[PitStopField::OutRank] = car.Rank;
            if (m_options.ShowPrePitLaptimes) {
                constexpr int32_t PitMinus[] = {PitStopField::PitMinus1, PitStopField::PitMinus2,
                    PitStopField::PitMinus3, PitStopField::PitMinus4};
                for (int32_t n = 1; n <= 4; ++n) {
                    const TLapTimes *before = PitStopLap(car, int64_t(laps) - n);
                    if (before != nullptr && before->LapTime > 0)
                        row[PitMinus[n - 1]] = m_context.seconds(before->LapTime);
                }
            }
        }
        tire(car, laps, row);
        row[m_table.columns.engine()] = car.Engine;
    }

    void totals()
    {
        const bool shared = PitLaneSharesStartFinish(m_model);
        const auto positive = [](const QVariant &v) { return !v.isNull() && v.toDouble() > 0; };
        for (PitStopRow &row : m_table.rows) {
            const QVariant &in = row.at(PitStopField::InLap);
            const QVariant &pit = row.at(PitStopField::PitLane);
            const QVariant &out = row.at(PitStopField::OutLap);
            if (!(positive(in) && positive(pit) && positive(out)))
                continue;
            // With 60, 40 and 70 s and a base lap of 58 s, Total is 170. On a shared line Average
            // is 170 and TimeLost 112; otherwise they are 85 and 54. The three references are read
            // before the first write, because row[] may detach the list and leave them on the old
            // storage.
            const double total = in.toDouble() + pit.toDouble() + out.toDouble();
            row[PitStopField::Total] = total;
            row[PitStopField::Average] = shared ? total : total / 2;
            const QVariant lost = PitStopTimeLost(total, row.at(PitStopField::BaseLap), shared);
            if (!lost.isNull())
                row[PitStopField::TimeLost] = lost;
        }
    }

    const SessionModel &m_model;
    const PitStopOptions &m_options;
    PitStopTable &m_table;
    PitStopContext m_context;
};

} // namespace

int32_t PitStopColumns::fieldIndex(const QString &field) const
{
    for (int32_t i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Fills four parallel lists: entry i of each describes column i. The order must agree with
// inSection(), outSection() and engine(): with 3 sections, IN- takes 32 to 34, OUT- 35 to 37 and
// Engine 38.
PitStopColumns PitStopTableColumns(const SessionModel &model, bool aliases)
{
    PitStopColumns columns;
    for (const PitStopFixedField &field : PitStopFixedFields) {
        columns.fields.append(QString::fromUtf16(field.name));
        columns.titles.append(columns.fields.back());
        columns.kinds.push_back(field.kind);
        columns.sections.push_back(-1);
    }
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    columns.sectionCount = int32_t(sections.length());
    for (const QString &side : {u"IN-"_s, u"OUT-"_s}) {
        for (int32_t s = 0; s < columns.sectionCount; ++s) {
            const TSectionData &section = sections[s];
            const bool alias = aliases && !section.Alias.isEmpty() && section.Alias != section.Name;
            columns.fields.append(side + QString::number(s));
            columns.titles.append(side + (alias ? section.Alias : section.Name));
            columns.kinds.push_back(PitStopFieldKind::Float);
            columns.sections.push_back(s);
        }
    }
    columns.fields.append(u"Engine"_s);
    columns.titles.append(u"Engine"_s);
    columns.kinds.push_back(PitStopFieldKind::Text);
    columns.sections.push_back(-1);
    return columns;
}

bool PitLaneSharesStartFinish(const SessionModel &model)
{
    return model.TrackData.PitControlLine == model.TrackData.ControlLine;
}

QVariant PitStopTimeLost(const QVariant &total, const QVariant &baseLap, bool sharedLine)
{
    // A base lap of -1, which FillBaseLap sets when the lap chart and the laps disagree, also ends
    // here and yields null.
    if (total.isNull() || baseLap.isNull() || total.toDouble() <= 0 || baseLap.toDouble() <= 0)
        return QVariant();
    return total.toDouble() - (sharedLine ? 1 : 2) * baseLap.toDouble();
}

PitStopTable BuildPitStopTable(
    const SessionModel &model, const PitStopOptions &options, PitStopTable previous)
{
    // Only rows are carried over; caption and problems start empty in each build. Section fields
    // are named by index, so the comparison below fails when the number of sections changes, not
    // when one is renamed.
    PitStopTable table;
    table.columns = PitStopTableColumns(model);
    // Kept rows fit only the columns they were built for.
    if (previous.columns.fields == table.columns.fields)
        table.rows = std::move(previous.rows);
    PitStopTableBuilder(model, options, table).build();
    return table;
}

} // namespace vantrel
