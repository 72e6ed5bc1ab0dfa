/*
 * Computes fuel use and mileage cells from the car's lap records, the track length and the live
 * session. The formatters fetch the record of the last completed lap by its number and return an
 * empty cell when the list does not reach it. Two readings with different units are in play:
 * FuelUsed in gallons and MeasuredFuelUsed in litres, so the conversion for the metric display
 * runs in opposite directions depending on the source. The hybrid cell stands apart and reads only
 * the car's telemetry.
 */
#include "analysis/results/fuelcolumns.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Litres per 100 US gallons: gallons per mile to litres per 100 miles.
constexpr double HundredGallonsInLitres = 378.54118;

// The lap number is the index into the list, so lap 0 is a valid entry. The 64-bit parameter lets
// callers pass a lap number minus 1 without overflow; a negative result gives null.
const TLapTimes *lapRecord(const TCompetitorInfo &car, int64_t lap)
{
    if (lap < 0 || lap >= car.LapList.length())
        return nullptr;
    return &car.LapList[lap];
}

QString mileageText(double value)
{
    return FixedSecondsText(value, 6, 3);
}

QString fuelText(double value)
{
    return FixedSecondsText(value, 6, 2);
}

// The unit choice comes from the live session in the model, not from the session passed to the
// formatter.
bool metric(const ResultsCellContext &context)
{
    return context.model.LiveSessionInfo.Metric;
}

// Litres used over the last lap, from the two cumulative readings; nullopt
// when the list lacks either lap.
std::optional<double> lastLapLitres(const TCompetitorInfo &car)
{
    // The cumulative reading is used because FuelUsed starts again at a refuel, which would spoil
    // a difference between two laps. At lap 0 the earlier index is -1, so the result is nullopt.
    const TLapTimes *last = lapRecord(car, car.Laps);
    const TLapTimes *before = lapRecord(car, int64_t(car.Laps) - 1);
    if (last == nullptr || before == nullptr)
        return std::nullopt;
    return last->MeasuredFuelUsed - before->MeasuredFuelUsed;
}

} // namespace

QString NeededMileageCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const TLapTimes *last = lapRecord(car, car.Laps);
    if (last == nullptr)
        return {};
    // Both FuelCapacity and FuelUsed are in gallons here. With 10 gallons left and 50 miles to go
    // the cell shows 5 miles per gallon, or about 47 litres per 100 km.
    const double left = car.FuelCapacity - last->FuelUsed;
    const double miles
        = context.model.TrackData.TrackLength * double(context.model.LiveSessionInfo.LapsToGo);
    // Without a distance to go there is nothing to stretch the fuel over.
    if (!(left > 0.0) || !(miles > 0.0))
        return {};
    if (metric(context))
        return mileageText(left * HundredGallonsInLitres / (miles * KmPerMile));
    return mileageText(miles / left);
}

QString LastLapMileageCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (car.Laps <= 0)
        return {};
    const std::optional<double> litres = lastLapLitres(car);
    const double miles = context.model.TrackData.TrackLength;
    // Written as a negated "greater than", the test also rejects NaN, besides a zero or negative
    // amount that would make the division meaningless.
    if (!litres || !(*litres > 0.0) || !(miles > 0.0))
        return {};
    if (metric(context))
        return mileageText(*litres * 100.0 / (miles * KmPerMile));
    // Miles per litre times litres per gallon gives miles per gallon: a 2.5 mile lap on 2 litres
    // is 1.25 miles per litre, about 4.73 miles per gallon.
    return mileageText(miles / *litres * LitresPerGallon);
}

QString StintMileageCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const TLapTimes *last = lapRecord(car, car.Laps);
    if (car.Laps <= 0 || last == nullptr || !(last->FuelUsed > 0.0))
        return {};
    // The distance runs from the last pit lap, while the fuel runs from the last refuel. With 30
    // laps done, a stop on lap 20, a 2.5 mile track and 5 gallons used, 25 miles give 5 miles per
    // gallon. On the pit lap itself the distance is 0 and the cell stays empty.
    const double miles
        = context.model.TrackData.TrackLength * double(int64_t(car.Laps) - car.LastPitLap);
    if (!(miles > 0.0))
        return {};
    if (metric(context))
        return mileageText(last->FuelUsed * HundredGallonsInLitres / (miles * KmPerMile));
    return mileageText(miles / last->FuelUsed);
}

QString TotalFuelCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const TLapTimes *last = lapRecord(car, car.Laps);
    if (last == nullptr)
        return {};
    const double litres = last->MeasuredFuelUsed;
    return fuelText(metric(context) ? litres : litres / LitresPerGallon);
}

QString FuelUsedCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const TLapTimes *last = lapRecord(car, car.Laps);
    if (last == nullptr)
        return {};
    const double gallons = last->FuelUsed;
    return fuelText(metric(context) ? gallons * LitresPerGallon : gallons);
}

QString LastLapFuelCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    if (car.Laps < 1)
        return {};
    // Unlike the mileage cell, a difference of zero or below is still written, since nothing is
    // divided by it.
    const std::optional<double> litres = lastLapLitres(car);
    if (!litres)
        return {};
    return fuelText(metric(context) ? *litres : *litres / LitresPerGallon);
}

QString HybridCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    // The two marks are independent, so with both flags set the text starts with "+*".
    QString text;
    if (car.Telemetry.RegenActive)
        text += u'+';
    if (car.Telemetry.DeployActive)
        text += u'*';
    return text + FixedSecondsText(car.Telemetry.PctRemain, 12, 0);
}

} // namespace vantrel
