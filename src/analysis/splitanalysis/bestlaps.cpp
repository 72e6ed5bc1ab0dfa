/*
 * Fills the best-lap table from either the live model or the session database and serves its
 * fields by name for sorting and display. ComputeBestLaps drives it: it fixes the table's sections
 * when a build is due, empties the rows, picks the reference lap, lets one of the two row sources
 * fill the table and then ranks each section column over the finished rows. The table's section
 * list and each row's section values are parallel vectors, so the sections must be in place before
 * the first row is added. The model is read throughout, and pointers into it are held only
 * briefly.
 */
#include "analysis/splitanalysis/bestlaps.h"

#include "analysis/splitanalysis/bestlapsdatabase.h"
#include "analysis/splitanalysis/splitrows.h"
#include "analysis/splitanalysis/splitsdatabase.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A live lap whose time of day is not below this bound leaves the row's TOD unwritten, so the
// field reads as Null.
constexpr int64_t LastTimeOfDay = 864000000;

// An empty optional becomes an invalid QVariant, which is the Null of a table field. The cast
// gives QVariant one definite integer type, whatever type int64_t is on the platform.
QVariant optionalValue(const std::optional<int64_t> &value)
{
    return value ? QVariant(qlonglong(*value)) : QVariant();
}

QVariant optionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Kinds that get fields: standard (not pit), custom, trap and intermediate sections with a
// length. The start/finish line's name never stands for a section.
bool getsFields(const TSectionData &section)
{
    // A P only cancels the S: "SP" gets no fields, but "SPT" does through its T.
    const QString &type = section.SectionType;
    const bool kind = (type.contains(u'S') && !type.contains(u'P')) || type.contains(u'C')
        || type.contains(u'T') || type.contains(u'I');
    return kind && section.Length > 0 && section.Name != u"STOPTIME"_s;
}

// Kinds that get values, ranks and deltas.
bool getsValues(const QString &type)
{
    // Here a P rules the section out whatever its other letters. An "SPT" section therefore has
    // fields in the table, but they stay Null because every step that fills values asks this
    // first.
    return (type.contains(u'S') || type.contains(u'C') || type.contains(u'I')
               || type.contains(u'T'))
        && !type.contains(u'P');
}

// The pointer leads into the model's own list, so it must not be kept past the caller's hold on
// the model lock. An index outside the field gives null.
const TCompetitorInfo *viewCar(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length() ? &model.ViewCompetitors[index]
                                                                : nullptr;
}

// The car in first place of an order, when the order has one inside the field.
const TCompetitorInfo *firstOf(const SessionModel &model, const TArrayOfScoreboard &board)
{
    // Places count from 1 in an order, so element 1 is the first car and a list of one element
    // holds none.
    return board.length() > 1 ? viewCar(model, board[1].CompetitorIndex) : nullptr;
}

QString paddedNumber(const QString &number)
{
    // Padded for the column, never cut: a four-character number stays whole.
    return number.size() < 3 ? QString(3 - number.size(), u' ') + number : number;
}

// One computation over one table. Run either liveRows or databaseRows, then sectionRanks, which
// works on the values the rows already hold. The members are references, so the model, the checks,
// the table and the reference lap must outlive the object.
class BestLapComputation
{
public:
    BestLapComputation(const SessionModel &model, const QSqlDatabase &db,
        const BestLapChecks &checks, FastestLapsTable &table, const TLapTimes &reference)
        : m_model(model)
        , m_db(db)
        , m_checks(checks)
        , m_table(table)
        , m_reference(reference)
        , m_metric(model.ViewSessionInfo.Metric)
    { }

    void liveRows();
    void databaseRows();
    void sectionRanks();

private:
    BestLapRow &newRow();
    void weather(BestLapRow &row, std::optional<double> track, std::optional<double> ambient,
        std::optional<double> humidity, std::optional<double> pressure,
        std::optional<double> windSpeed) const;

    const SessionModel &m_model;
    const QSqlDatabase &m_db;
    const BestLapChecks &m_checks;
    FastestLapsTable &m_table;
    const TLapTimes &m_reference;
    bool m_metric = false;
};

BestLapRow &BestLapComputation::newRow()
{
    // The returned reference is good only until the next call, since growing the vector may move
    // the rows.
    BestLapRow &row = m_table.Rows.emplace_back();
    // The size is taken after the append, so IDX counts from 1 while the vectors of row order
    // count from 0.
    row.IDX = int32_t(m_table.Rows.size());
    // Gives the row one Null entry per table section, so that the same index s is valid in both
    // lists.
    row.Sections.resize(m_table.Sections.size());
    return row;
}

// Converts for a metric session: 86 degrees Fahrenheit become 30 Celsius, and a pressure of 30
// becomes 101.59. Humidity is turned from a fraction into percent in both cases, 0.45 into 45. A
// reading that is absent leaves its field Null.
void BestLapComputation::weather(BestLapRow &row, std::optional<double> track,
    std::optional<double> ambient, std::optional<double> humidity, std::optional<double> pressure,
    std::optional<double> windSpeed) const
{
    const auto celsius = [this](double f) { return m_metric ? (f - 32.0) * 5.0 / 9.0 : f; };
    if (track)
        row.Track = celsius(*track);
    if (ambient)
        row.Ambient = celsius(*ambient);
    if (humidity)
        row.Humidity = *humidity * 100.0;
    if (pressure)
        row.Pressure = m_metric ? *pressure * 3.386389 : *pressure;
    if (windSpeed)
        row.WindSpeed = m_metric ? *windSpeed * KmPerMile : *windSpeed;
}

void BestLapComputation::liveRows()
{
    // Without this many sections the rows are still made, but their section values stay Null and
    // sectionRanks finds nothing to rank.
    const bool sections = m_model.TrackData.SSections > 1;
    const ArrayOfCompetitors &field = m_model.ViewCompetitors;
    for (int64_t i = 0; i < field.length(); ++i) {
        const TCompetitorInfo &car = field[i];
        // Reserved numbers and cars without a rank are left out even with Show All; only the
        // selection test is lifted by it.
        if (car.Number.startsWith(u"Pos"_s) || car.Number.startsWith(u"UN"_s) || car.Rank <= 0
            || (!m_checks.ShowAll && !car.Selected))
            continue;
        BestLapRow &row = newRow();
        // The tow filter wins over Combine Qualifying when both are on.
        row.Rank = m_model.TowFilter     ? car.NonTowRank
            : m_checks.CombineQualifying ? car.QualifyingPosition
                                         : car.Rank;
        row.No = paddedNumber(car.Number);
        row.Driver = car.LastName.trimmed();

        const TLapTimes lap = ChosenBestLap(m_model, car, m_checks.ExcludeP2PLaps);
        row.BestTime = lap.LapTime;
        row.Delta = lap.LapTime - m_reference.LapTime;
        row.Average = car.AvgLapTime;
        row.Engine = car.Engine;
        row.Tire = lap.TireType;
        weather(row, lap.TrackTemp, lap.AmbTemp, lap.Humidity, lap.Pressure, lap.WindSpeed);
        row.WindDirection = lap.WindDirection;

        if (sections) {
            for (size_t s = 0; s < m_table.Sections.size(); ++s) {
                const BestLapSection &section = m_table.Sections[s];
                if (!getsValues(section.Type))
                    continue;
                const int32_t k = section.Position;
                // The length test must come first, as a lap may carry fewer section times than the
                // track has sections. A time below 1 counts as not recorded.
                const bool own
                    = k < lap.SectionTimes.length() && lap.SectionTimes[k].SectionTime >= 1;
                // The reference lap must reach this section too; otherwise even a car with its own
                // time gets the placeholder.
                row.Sections[s].Value = own && k < m_reference.SectionTimes.length()
                    ? int64_t(lap.SectionTimes[k].SectionTime)
                    : MissingLapSection;
            }
        }

        row.FL = lap.Lap;
        row.Tow = lap.MinGapOnStraights;
        row.ElapsedTime = lap.ElapsedTime;
        if (lap.TOD < LastTimeOfDay)
            row.TOD = lap.TOD;
        row.Laps = car.Laps;
        row.LapTime = car.LapTime;
        // Positive when the car's LapTime is slower than the chosen lap: 52000 against 51500 gives
        // 500.
        row.FLT = car.LapTime - lap.LapTime;
        row.PTS = car.Points;
        row.PTime = car.PracticeTime;
        row.PT = car.LapTime - car.PracticeTime;
        // The push-to-pass used is the fall of the counter from the lap before: 120 then 105 gives
        // 15. A counter that rose gives 0, as does a lap number with no entry or no predecessor in
        // the list.
        const int64_t n = lap.Lap;
        row.P2P = n >= 1 && n < car.LapList.length() ? std::max<int64_t>(
                      0, int64_t(car.LapList[n - 1].PushToPass) - car.LapList[n].PushToPass)
                                                     : 0;
    }
}

void BestLapComputation::databaseRows()
{
    const bool byDrivers = m_checks.ShowByDrivers;
    StoredBestLapReader reader(m_db);
    // Without the tow filter the reader gets no threshold at all, rather than a threshold of 0.
    const std::optional<int64_t> tow
        = m_model.TowFilter ? std::optional<int64_t>(m_model.TowThreshold) : std::nullopt;
    for (const StoredCar &stored : ReadStoredCars(m_db, byDrivers)) {
        if (HasReservedNumber(stored.Number))
            continue;
        // AddStoredCars has put every stored car into the field; the view may still lack one.
        const TCompetitorInfo *car = viewCar(m_model, FindCarIndex(m_model, stored.Number));
        // With Show All a stored car that the view lacks still gets a row. The pointer may then be
        // null, so nothing below may rely on it.
        if (!m_checks.ShowAll && (!car || !car->Selected))
            continue;
        // A stored car without a driver name is looked up under the empty name, because an absent
        // optional means that the lookup is not by driver.
        const std::optional<QString> driver
            = byDrivers ? std::optional<QString>(stored.Driver.value_or(QString())) : std::nullopt;
        const std::optional<StoredBestLap> best = reader.bestLap(stored.Number, driver, tow);
        if (!best)
            continue;
        BestLapRow &row = newRow();
        // The number goes in as stored, without the padding of the live rows.
        row.No = stored.Number;
        row.Driver = best->Driver;
        row.BestTime = best->LapTime;
        row.FL = best->Laps;
        row.Tow = best->MinGapOnStraights;
        row.ElapsedTime = best->ElapsedTime;
        row.TOD = best->TOD;
        row.SessionCode = best->SessionCode;
        weather(
            row, best->TrackTemp, best->AmbTemp, best->Humidity, best->Pressure, best->WindSpeed);
        row.WindDirection = best->WindDirection;

        const QHash<QString, int64_t> times
            = reader.sectionTimes(best->SessionCode, best->Number, best->Laps.value_or(0));
        for (size_t s = 0; s < m_table.Sections.size(); ++s) {
            if (!getsValues(m_table.Sections[s].Type))
                continue;
            BestLapSectionValues &v = row.Sections[s];
            // A section missing from the stored lap counts as 0 here, not as the live mode's
            // placeholder. Delta and rank also start at 0, so a section left unranked shows 0
            // instead of Null.
            v.Value = times.value(GreenSectionTimesReader::sectionKey(m_table.Sections[s].Name), 0);
            v.Delta = 0;
            v.Rank = 0;
        }
    }

    // Rank and delta can only be set once all rows exist, because here they come from the rows
    // themselves and not from the reference lap.
    const std::optional<std::vector<int32_t>> order = OrderBestLaps(m_table, u"BestTime"_s);
    if (!order || order->empty())
        return;
    const int64_t best = m_table.Rows[size_t(order->front())].BestTime.value_or(0);
    int64_t position = 0;
    // Equal times take successive ranks in IDX order: 5100, 5100 and 5150 get ranks 1, 2 and 3
    // with deltas 0, 0 and 50.
    for (const int32_t i : *order) {
        BestLapRow &row = m_table.Rows[size_t(i)];
        row.Rank = ++position;
        row.Delta = row.BestTime.value_or(0) - best;
    }
}

void BestLapComputation::sectionRanks()
{
    // At least 1, so that a time unit not yet set cannot turn the speed deltas into 0.
    const double timeUnit = std::max(m_model.LiveSessionInfo.TimeUnit, 1);
    for (size_t s = 0; s < m_table.Sections.size(); ++s) {
        const BestLapSection &section = m_table.Sections[s];
        if (!getsValues(section.Type))
            continue;
        // The section is looked up again by name, since the track list may have changed since the
        // table was built. The position from the build serves only when the name is no longer
        // found.
        int32_t k = FindSectionIndex(m_model, section.Name);
        if (k < 0)
            k = section.Position;
        const DynArray<TSectionData> &list = m_model.TrackData.SectionList;
        const double length = k < list.length() ? list[k].Length : section.Length;

        std::vector<std::optional<int64_t>> values;
        // One entry per row, in row order, so the indexes in the ranking below fit both this list
        // and the table's rows.
        values.reserve(m_table.Rows.size());
        for (const BestLapRow &row : m_table.Rows)
            values.push_back(row.Sections[s].Value);
        const std::vector<int32_t> order = RankPositiveValues(values);
        if (order.empty())
            continue;

        // Deltas count from the fastest value of the column unless the reference lap has its own
        // time for the section and the option for the best section time is off. The reference lap
        // comes from the live model in the database mode too.
        int64_t reference = *values[size_t(order.front())];
        const bool referenceOwn
            = k < m_reference.SectionTimes.length() && m_reference.SectionTimes[k].SectionTime >= 1;
        if (referenceOwn && !m_checks.DeltaVsBestSectionTime)
            reference = m_reference.SectionTimes[k].SectionTime;
        // Trap sections are compared by speed even when Show Speed is off.
        const bool speed = m_checks.ShowSpeed || section.Type.contains(u'T');
        const double miles = m_metric ? length * KmPerMile : length;

        int64_t rank = 0;
        for (const int32_t i : order) {
            BestLapSectionValues &v = m_table.Rows[size_t(i)].Sections[s];
            const int64_t value = *v.Value;
            // Keeps the speed formula from dividing by zero. The speed delta is in thousandths of
            // mph or km/h and its sign is opposite to a time delta: with time unit 1, half a mile
            // in 10000 against 9000 is 180 against 200 mph, giving -20000, where the time delta
            // would be 1000.
            if (reference < 1)
                v.Delta = 0;
            else if (speed)
                v.Delta
                    = int64_t(std::nearbyint(miles * (1.0 / double(value) - 1.0 / double(reference))
                        * 3600000.0 * timeUnit * 1000.0));
            else
                v.Delta = value - reference;
            v.Rank = ++rank;
        }
    }
}

void buildTable(const SessionModel &model, FastestLapsTable &table)
{
    // The old rows go together with the old sections, because their section values were sized for
    // that list.
    table.Exists = true;
    table.Name = FastestLapsTableName(QCoreApplication::applicationPid());
    table.Sections.clear();
    table.Rows.clear();
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    // Such a track still gives a usable table that exists, only without section fields.
    if (list.length() <= 1)
        return;
    // Position keeps the index in the track's full list. It differs from the index in the table as
    // soon as one section before it is skipped.
    for (int64_t k = 0; k < list.length(); ++k) {
        if (getsFields(list[k]))
            table.Sections.push_back(
                {int32_t(k), list[k].Name, list[k].SectionType, list[k].Length});
    }
}

} // namespace

QString FastestLapsTableName(qint64 processId)
{
    return QString::number(processId) + u"FastestLaps"_s;
}

int32_t BestLapTableSection(const FastestLapsTable &table, int32_t position, const QString &name)
{
    // Positions are unique in the table, so the first match decides. A different name at that
    // position counts as no section, which shows that the table does not fit the track list asked
    // about.
    for (size_t s = 0; s < table.Sections.size(); ++s) {
        if (table.Sections[s].Position == position)
            return table.Sections[s].Name == name ? int32_t(s) : -1;
    }
    return -1;
}

std::optional<QVariant> BestLapField(
    const FastestLapsTable &table, const BestLapRow &row, const QString &name)
{
    // Field names are compared without regard to case. The fixed names are all tried before the
    // name is read as a section field.
    const auto is = [&name](const char16_t *field) {
        return name.compare(QStringView(field), Qt::CaseInsensitive) == 0;
    };
    if (is(u"IDX"))
        return QVariant(row.IDX);
    if (is(u"Rank"))
        return optionalValue(row.Rank);
    if (is(u"No"))
        return QVariant(row.No);
    if (is(u"SessionCode"))
        return optionalValue(row.SessionCode);
    if (is(u"Driver"))
        return QVariant(row.Driver);
    if (is(u"BestTime"))
        return optionalValue(row.BestTime);
    if (is(u"Delta"))
        return optionalValue(row.Delta);
    if (is(u"FL"))
        return optionalValue(row.FL);
    if (is(u"ElapsedTime"))
        return optionalValue(row.ElapsedTime);
    if (is(u"TOD"))
        return optionalValue(row.TOD);
    if (is(u"Laps"))
        return optionalValue(row.Laps);
    if (is(u"LapTime"))
        return optionalValue(row.LapTime);
    if (is(u"Average"))
        return optionalValue(row.Average);
    if (is(u"\u00b1 FLT"))
        return optionalValue(row.FLT);
    if (is(u"PTS"))
        return optionalValue(row.PTS);
    if (is(u"PTime"))
        return optionalValue(row.PTime);
    if (is(u"\u00b1 PT"))
        return optionalValue(row.PT);
    if (is(u"Engine"))
        return optionalValue(row.Engine);
    if (is(u"Tow"))
        return optionalValue(row.Tow);
    if (is(u"P2P"))
        return optionalValue(row.P2P);
    if (is(u"Tire"))
        return optionalValue(row.Tire);
    if (is(u"Track"))
        return optionalValue(row.Track);
    if (is(u"Ambient"))
        return optionalValue(row.Ambient);
    if (is(u"Humidity"))
        return optionalValue(row.Humidity);
    if (is(u"Pressure"))
        return optionalValue(row.Pressure);
    if (is(u"WindSpeed"))
        return optionalValue(row.WindSpeed);
    if (is(u"WindDirection"))
        return optionalValue(row.WindDirection);
    const std::optional<SectionFieldRef> ref = ParseSectionFieldName(name);
    if (!ref)
        return std::nullopt;
    int32_t s = -1;
    // Turns the track position in the name into an index of the table: "Delta3" means the section
    // with Position 3, which may well be the second one in the table.
    for (size_t i = 0; i < table.Sections.size(); ++i) {
        if (table.Sections[i].Position == ref->position)
            s = int32_t(i);
    }
    if (s < 0)
        return std::nullopt;
    const BestLapSectionValues none;
    // A row with fewer section values than the table has sections reads as Null instead of
    // reaching past its end.
    const BestLapSectionValues &v
        = size_t(s) < row.Sections.size() ? row.Sections[size_t(s)] : none;
    switch (ref->field) {
    case SectionField::Value:
        return optionalValue(v.Value);
    case SectionField::Delta:
        return optionalValue(v.Delta);
    case SectionField::Rank:
        return optionalValue(v.Rank);
    default:
        return std::nullopt;
    }
}

std::optional<std::vector<int32_t>> OrderBestLaps(
    const FastestLapsTable &table, const QString &sortField, const QString &secondField)
{
    // Sorting reads its keys through BestLapField, so every field that can be shown can also be
    // sorted on, under the same name.
    return OrderSplitRows(table.Rows, sortField, secondField,
        [&table](const BestLapRow &row, const QString &name) {
            return BestLapField(table, row, name);
        });
}

QString BestLapCaption(const SessionModel &model, bool showByDrivers, bool floating)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    const bool longForm = floating && info.ElapsedSeconds > 0;
    const QString session = u" ["_s + info.SessionCode + u" at "_s
        + SecondsToTimeText(info.ElapsedSeconds, true, 3) + u']';
    // The tow title takes precedence, so with the filter on the caption does not tell whether the
    // rows are by driver.
    if (model.TowFilter) {
        const QString title = u"F4 - Best Non-Tow Lap Analysis"_s;
        if (!longForm)
            return title;
        // Brings the threshold to seconds: 15000 with a time unit of 10 is 1.5. The lower bound of
        // 1 avoids a division by zero.
        const double unit = std::max(model.LiveSessionInfo.TimeUnit, 1);
        return title + u" ("_s + FixedSecondsText(model.TowThreshold / 1000.0 / unit, 15, 2)
            + u" )"_s + session;
    }
    const QString title
        = showByDrivers ? u"F4 - Driver Best Lap Analysis"_s : u"F4 - Best Lap Analysis"_s;
    return longForm ? title + session : title;
}

namespace {

TLapTimes partReference(const SessionModel &model, bool combineQualifying)
{
    // A lap serves as reference only when it has an entry for each track section, as the section
    // deltas read it by track index.
    const auto complete = [&model](const TCompetitorInfo *car) {
        return car && car->BestLap.SectionTimes.length() == model.TrackData.SectionList.length();
    };
    const TCompetitorInfo *bestTime = firstOf(model, model.BestTimeScoreboard);
    const TCompetitorInfo *bestValid = firstOf(model, model.BestValidLapScoreboard);
    const QString &runType = model.ViewSessionInfo.RunType;
    if (combineQualifying && runType == u"Q"_s && complete(bestTime)) {
        if (model.TowFilter && bestValid)
            return bestValid->NonTowFastLapRecord;
        return bestTime->BestLap;
    }
    // Also reached when Combine Qualifying is on but the best-time car's lap is missing or
    // incomplete.
    const TCompetitorInfo *leader = firstOf(model, model.ViewScoreboard);
    if (complete(leader)) {
        if (model.TowFilter && bestValid)
            return bestValid->NonTowFastLapRecord;
        if (runType == u"R"_s && bestTime)
            return bestTime->BestLap;
        return leader->BestLap;
    }
    return model.SessionBestSections;
}

} // namespace

TLapTimes BestLapReference(const SessionModel &model, bool combineQualifying)
{
    TLapTimes reference = partReference(model, combineQualifying);
    // Only a race without the tow filter goes on to compare the field; in all other cases the
    // first choice stands.
    if (model.ViewSessionInfo.RunType != u"R"_s || model.TowFilter)
        return reference;
    // In a race the deltas count from the fastest lap of the field. The feed's best-time order
    // is that of each car's last lap and may still put a slower car first, and the session's
    // best sections add up to no lap time while the lap records lack their sections: the
    // fastest of the laps the rows show sets the lap time then.
    TLapTimes fastest;
    // Push-to-pass laps count here even when the rows exclude them. Cars without a lap time are
    // passed over, and of equal times the first car's lap is kept.
    for (const TCompetitorInfo &car : model.ViewCompetitors) {
        const TLapTimes lap = ChosenBestLap(model, car, false);
        if (lap.LapTime > 0 && (fastest.LapTime <= 0 || lap.LapTime < fastest.LapTime))
            fastest = lap;
    }
    // The first choice stays when no car has a time or when it is at least as fast: 51000 holds
    // against 51000, while 0 gives way to any timed lap.
    if (fastest.LapTime <= 0 || (reference.LapTime > 0 && reference.LapTime <= fastest.LapTime))
        return reference;
    // A lap with all its sections replaces the reference as a whole, so that lap delta and section
    // deltas count from the same lap.
    if (fastest.SectionTimes.length() == model.TrackData.SectionList.length())
        return fastest;
    reference.LapTime = fastest.LapTime; // the section deltas keep the session's best sections
    return reference;
}

TLapTimes ChosenBestLap(const SessionModel &model, const TCompetitorInfo &car, bool excludeP2P)
{
    const TLapTimesArray &laps = car.LapList;
    if (excludeP2P) {
        int64_t chosen = -1;
        // Starts at 1 because each lap is compared with the counter of the one before it.
        for (int64_t j = 1; j < laps.length() && j <= car.Laps; ++j) {
            const TLapTimes &lap = laps[j];
            // A drop of the counter during the lap is push-to-pass used on it.
            if (lap.PushToPass != laps[j - 1].PushToPass || lap.LapTime <= 0)
                continue;
            // The gap must be above the threshold; a lap exactly on it counts as run in the tow.
            if (model.TowFilter && lap.MinGapOnStraights <= model.TowThreshold)
                continue;
            // Strictly faster only, so the earlier of two equal laps is kept.
            if (chosen < 0 || lap.LapTime < laps[chosen].LapTime)
                chosen = j;
        }
        return chosen < 0 ? TLapTimes {} : laps[chosen];
    }
    if (model.TowFilter)
        return car.NonTowFastLapRecord;
    // Entry 0 is accepted here, unlike in FastLapToStrike, which needs a lap of at least 1.
    if (car.FastLap >= 0 && car.FastLap < laps.length())
        return laps[car.FastLap];
    return {};
}

std::optional<FastLapStrike> FastLapToStrike(const SessionModel &model, int32_t index)
{
    if (index < 0 || index >= model.LiveCompetitors.length())
        return std::nullopt;
    // The index belongs to the live list, not to the view's list that the rows are made from, so
    // the two must not be mixed.
    const TCompetitorInfo &car = model.LiveCompetitors[index];
    const int32_t lap = model.TowFilter ? car.NonTowFastLap : car.FastLap;
    if (lap < 1 || lap > car.LapList.high())
        return std::nullopt;
    return FastLapStrike {
        lap, u"Invalidate Lap #"_s + QString::number(lap) + u" for Car #"_s + car.Number + u"?"_s};
}

BestLapRun ComputeBestLaps(const SessionModel &model, const QSqlDatabase &db, BestLapChecks &checks,
    FastestLapsTable &table, bool rebuild, bool floating)
{
    BestLapRun run;
    run.Caption = BestLapCaption(model, checks.ShowByDrivers, floating);
    if (rebuild || !table.Exists) {
        buildTable(model, table);
        run.Rebuilt = true;
    }
    table.Rows.clear();
    // Must be set before the computation object is made, which only keeps a reference to it.
    run.ReferenceLap = BestLapReference(model, checks.CombineQualifying);

    BestLapComputation computation(model, db, checks, table, run.ReferenceLap);
    if (checks.UseDatabase)
        computation.databaseRows();
    else
        computation.liveRows();
    computation.sectionRanks();

    // An empty result turns Show All on in the caller's checks and runs once more. The second run
    // finds it set and cannot recurse again, even if it yields no rows either.
    if (table.Rows.empty() && !checks.ShowAll) {
        checks.ShowAll = true;
        // No rebuild is asked for, because the table's sections are already in place from this
        // run.
        const BestLapRun again = ComputeBestLaps(model, db, checks, table, false, floating);
        // Rebuilt is not taken over: the inner run reports false, and the caller would miss that
        // the outer one built the table anew.
        run.Caption = again.Caption;
        run.ReferenceLap = again.ReferenceLap;
        run.ShowAllChecked = true;
    }
    return run;
}

} // namespace vantrel
