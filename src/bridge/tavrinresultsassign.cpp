/*
 * Copies one results row into its live car, converting bridge durations to model units, ids to hex
 * text and 64-bit counts to 32-bit fields. AssignTavrinResults1 runs first: it finds or adds the
 * car, fills identity, ranks and gaps, and hands back the index that AssignTavrinResults2 needs
 * for times, stops, points and tyre. For most fields an absent column leaves the car's value as it
 * was. A count too large for its field throws, a time too large is skipped, and fields assigned
 * before a throw keep their new values. No lock is taken here.
 */
#include "bridge/tavrinresultsassign.h"

#include "model/competitorregistry.h"
#include "model/rankchange.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Compares in 64 bits before narrowing, so 2147483648 throws instead of wrapping to a negative
// number.
int32_t tavrinResultsFit32(int64_t value, const char *what)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw OverflowError(std::string("Results ") + what + " does not fit 32 bits");
    return int32_t(value);
}

// A unit below 1 counts as 1, which keeps the multiplication from giving zero and the division in
// tavrinResultsDistance from dividing by it.
int32_t tavrinResultsTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
}

} // namespace

// A stored duration (microseconds) in model units, rounded half to even; nullopt when it does
// not fit 64 bits.
std::optional<int64_t> TavrinResultsModelTime(const SessionModel &model, int64_t microseconds)
{
    // 61234567 microseconds are 61234.567 ms: 61235 at time unit 1, and 612346 at time unit 10.
    // nearbyint follows the current rounding mode, half to even by default.
    const double units = std::nearbyint(
        double(microseconds) / 1e6 * 1000.0 * double(tavrinResultsTimeUnit(model)));
    // The upper bound is exclusive because 2^63 is a double but not an int64_t, and casting it
    // would be undefined. The lower bound is itself a valid value.
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(units);
}

namespace {

// The same for a 32-bit field of the car: a time that does not fit leaves the field alone.
std::optional<int32_t> tavrinResultsModelTime32(const SessionModel &model, int64_t microseconds)
{
    const std::optional<int64_t> units = TavrinResultsModelTime(model, microseconds);
    if (!units || *units < std::numeric_limits<int32_t>::min()
        || *units > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*units);
}

QString tavrinResultsHex(int64_t id)
{
    // Goes through the unsigned type, so a negative id gives its two's complement digits and no
    // minus sign: 255 is "FF", -1 is sixteen F.
    return QString::number(quint64(id), 16).toUpper();
}

// Laps down ("2 L") or, without laps, the model time in seconds with the decimals of the session
// and of the results grid, whichever are fewer. Nothing changes when neither column is set.
void tavrinResultsDistance(const SessionModel &model, int32_t resultsDigits,
    std::optional<int64_t> laps, std::optional<int64_t> time, int32_t &lapsField,
    int64_t &timeField, QString &text)
{
    // Zero or negative laps fall through to the time. With laps down the time is still stored when
    // it fits, though the text shows only the laps.
    if (laps && *laps > 0) {
        lapsField = tavrinResultsFit32(*laps, "laps");
        text = QString::number(lapsField) + u" L"_s;
        if (time) {
            if (const std::optional<int64_t> units = TavrinResultsModelTime(model, *time))
                timeField = *units;
        }
        return;
    }
    if (!time)
        return;
    const std::optional<int64_t> units = TavrinResultsModelTime(model, *time);
    // Leaves before any field is touched, so laps, time and text keep matching each other.
    if (!units)
        return;
    lapsField = 0;
    timeField = *units;
    // No time behind is no gap, as the feed's lap leaves the leader's cells empty.
    if (timeField == 0) {
        text.clear();
        return;
    }
    // With 4 digits in the grid and 3 in the session, 3 are shown; a negative setting gives none.
    const int32_t decimals
        = std::clamp(std::min(resultsDigits, model.LiveSessionInfo.Decimals), 0, 9);
    // Grouping is switched off so that long gaps print without a thousands separator. At time unit
    // 10 and 3 decimals, 15230 units give 1.523 in the locale's notation.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    text = locale.toString(
        double(timeField) / 1000.0 / double(tavrinResultsTimeUnit(model)), 'f', decimals);
}

} // namespace

// AssignTavrinResults2 calls this only when the row has a tyre type, so there "U" marks an
// unlisted code, not a missing one.
QString TavrinResultsTireLetter(int64_t code)
{
    switch (code) {
    case 0:
        return u"P"_s;
    case 1:
        return u"A"_s;
    case 2:
        return u"W"_s;
    default:
        return u"U"_s;
    }
}

void AssignTavrinResults1(SessionModel &model, const TavrinResultsRow &row, int32_t resultsDigits,
    const CarSettingsFolders &folders, int32_t &compID)
{
    // Set before anything can throw: a row that finds no car leaves -1, which AssignTavrinResults2
    // refuses.
    compID = -1;
    if (row.CarNo.isEmpty())
        throw std::invalid_argument("Results row without a car number");
    const int32_t index = FindOrAddCompetitor(model, row.CarNo, -1, true, -1, -1, false, folders);
    if (index < 0)
        throw std::invalid_argument("no car for the number '" + row.CarNo.toStdString() + "'");
    // Handed out as soon as the car is known, so the caller has the index even when a later field
    // throws.
    compID = index;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.Number = row.CarNo;
    // Makes room for slots 1, 3, 6 and 8, which are written below.
    if (car.DriverID.length() < 12)
        car.DriverID.setLength(12);
    if (row.Equipment) {
        car.Make = *row.Equipment;
        car.DriverID[3] = *row.Equipment;
    }
    // Id and driver go together: an id without its driver record changes neither the slot nor the
    // car's driver.
    if (row.DriverId && row.driver) {
        car.DriverID[1] = tavrinResultsHex(*row.DriverId);
        ApplyTavrinDriver(car, *row.driver);
    }
    // An empty team name still records the team id but does not blank the name the car already
    // has.
    if (row.TeamId && row.teamName) {
        car.DriverID[6] = tavrinResultsHex(*row.TeamId);
        if (!row.teamName->isEmpty())
            car.TeamName = *row.teamName;
    }
    if (row.EntrantId)
        car.DriverID[8] = tavrinResultsHex(*row.EntrantId);
    if (row.StartPosition)
        car.StartPosition = *row.StartPosition;
    // A standing that completes a lap: the position-change mark compares with the rank before it.
    if (row.Laps && *row.Laps > car.Laps)
        car.PrevRank = RankBeforeLap(car, car.Rank);
    if (row.LiveRank)
        car.LiveRank = tavrinResultsFit32(*row.LiveRank, "LiveRank");
    // Has to stay after the PrevRank step, which needs the rank held before this row. The same
    // goes for Laps below, since that step compares the row's laps with the car's.
    if (row.Rank)
        car.Rank = tavrinResultsFit32(*row.Rank, "Rank");
    // Follows the car's rank on each call, also when the row has no Rank and the earlier one
    // stands.
    car.QualifyingPosition = car.Rank;
    if (row.Laps)
        car.Laps = tavrinResultsFit32(*row.Laps, "Laps");
    // Widened before adding, so a car at 2147483647 laps throws instead of overflowing. It uses
    // the laps just assigned.
    car.CurrentLap = tavrinResultsFit32(int64_t(car.Laps) + 1, "CurrentLap");
    tavrinResultsDistance(
        model, resultsDigits, row.DiffLaps, row.DiffTime, car.LapsDown, car.DiffTime, car.Diff);
    tavrinResultsDistance(
        model, resultsDigits, row.GapLaps, row.GapTime, car.GapLaps, car.GapTime, car.Gap);
}

void AssignTavrinResults2(SessionModel &model, const TavrinResultsRow &row, int32_t compID)
{
    // Catches the -1 of a failed first step as well as an index past the end of the list.
    if (compID < 0 || compID >= model.LiveCompetitors.length())
        throw std::invalid_argument("Results row without a car");
    TCompetitorInfo &car = model.LiveCompetitors[compID];
    // An absent column and a time outside 32 bits both leave the field alone.
    auto time32 = [&](std::optional<int64_t> column, int32_t &field) {
        if (column) {
            if (const std::optional<int32_t> units = tavrinResultsModelTime32(model, *column))
                field = *units;
        }
    };
    auto time64 = [&](std::optional<int64_t> column, int64_t &field) {
        if (column) {
            if (const std::optional<int64_t> units = TavrinResultsModelTime(model, *column))
                field = *units;
        }
    };
    // Unlike the two time helpers, this one throws on a value that does not fit; what names the
    // column in the message.
    auto count32 = [](std::optional<int64_t> column, int32_t &field, const char *what) {
        if (column)
            field = tavrinResultsFit32(*column, what);
    };
    time32(row.LiveGapBehind, car.GapOnTrack);
    count32(row.BestLap, car.FastLap, "BestLap");
    time64(row.BestLapTime, car.FastTime);
    // The car's best of the session ranks it among the field's bests, as the feed's best time.
    if (row.BestLapTime)
        car.OverallBestTime = car.FastTime;
    count32(row.SecondBestLap, car.SecondBestLap, "SecondBestLap");
    time64(row.SecondBestLapTime, car.SecondBestTime);
    time64(row.LastLapTime, car.LapTime);
    time64(row.TotalTime, car.ElapsedTime);
    if (row.Status) {
        // "Active" says only that the car is in the field: the car's own status stands.
        if (*row.Status != u"Active"_s)
            car.Status = *row.Status;
        else if (car.Status.isEmpty())
            car.Status = u"IN PIT"_s;
    }
    if (row.OffTrack)
        car.OffTrack = *row.OffTrack;
    // The session rows and the standings show the laps led as the bridge counts them.
    if (row.LapsLed)
        car.LapsLed = *row.LapsLed;
    if (row.TotalPitStops)
        car.PitStops = *row.TotalPitStops;
    // The explicit lap wins; otherwise it is derived from the laps AssignTavrinResults1 stored, so
    // 50 laps with 12 since the stop give 38. With neither column the field is reset to 0, not
    // kept.
    if (row.LastPitLap)
        car.LastPitLap = *row.LastPitLap;
    else if (row.LapsSincePit)
        car.LastPitLap = int64_t(car.Laps) - *row.LapsSincePit;
    else
        car.LastPitLap = 0;
    // Written on each call: a row without a marker gives "T", so an earlier "P" does not linger.
    car.LapStatus = row.Marker && *row.Marker == 7 ? u"P"_s : u"T"_s;
    if (row.DriverPoints) {
        // Range-checked once, then copied, so Points and DriverPoints stay equal after this step.
        car.Points = tavrinResultsFit32(*row.DriverPoints, "DriverPoints");
        car.DriverPoints = car.Points;
    }
    count32(row.EntrantPoints, car.EntrantPoints, "EntrantPoints");
    count32(row.EnginePoints, car.EnginePoints, "EnginePoints");
    time32(row.NonTowTime, car.NonTowFastTime);
    count32(row.NonTowLap, car.NonTowFastLap, "NonTowLap");
    count32(row.NonTowRank, car.NonTowRank, "NonTowRank");
    time32(row.OvalQualifyingTotalTime, car.QTotalTime);
    count32(row.RacePassesTotal, car.Passes, "RacePassesTotal");
    count32(row.RacePassesPassed, car.TimesPassed, "RacePassesPassed");
    count32(row.OvertakeRemaining, car.PushToPassRemaining, "OvertakeRemaining");
    // Without a tyre type the car keeps the letter it had.
    if (row.TireType)
        car.Tire = TavrinResultsTireLetter(*row.TireType);
}

} // namespace vantrel
