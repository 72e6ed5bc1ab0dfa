/*
 * Turns stored facts of one car's record into cell text. The formatters keep no state and ignore
 * the session copy and the resolved column, so they can run in any order. Only the class name may
 * consult the session model; the others need nothing beyond the car.
 */
#include "analysis/results/standingcolumns.h"

#include "model/classes.h"

namespace vantrel {

namespace {

// The best-time order marks a car it has not placed with 0 or a value from
// 65,535 up.
constexpr int32_t MaxOverallRank = 65534;

} // namespace

QString ClassNameCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    // The name in the car's own record wins; the class index is looked up only when that name is
    // empty.
    if (!car.ClassName.isEmpty())
        return car.ClassName;
    return ClassNameByIndex(context.model, car.ClassIndex);
}

QString PointsCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    // QString::number adds no locale grouping, so 1250 points read "1250".
    return QString::number(car.Points);
}

QString EntrantPointsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.EntrantPoints);
}

QString ChassisPointsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.ChassisPoints);
}

QString EnginePointsCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return QString::number(car.EnginePoints);
}

QString ChassisCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    // The text goes out unchanged, so an empty field leaves an empty cell.
    return car.Chassis;
}

QString AeroCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Aero;
}

QString TireSupplierCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return car.Tires;
}

QString StatusCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Status;
}

QString StartPositionCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // No range check here: a stored 0 shows as "0", whereas OverallRankCell blanks it.
    return QString::number(car.StartPosition);
}

QString LapsLedCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return QString::number(car.LapsLed);
}

QString OverallRankCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    // Both ends of the range are shown: 1 and 65,534 give their number, 0 and 65,535 an empty
    // cell, so an unplaced car's marker is not read as a place.
    if (car.OverallRank < 1 || car.OverallRank > MaxOverallRank)
        return {};
    return QString::number(car.OverallRank);
}

QString DrivingMomentsCell(const TCompetitorInfo &, const TSessionInfo &,
    const ResultsCellContext &, const ResolvedColumn &)
{
    return {};
}

} // namespace vantrel
