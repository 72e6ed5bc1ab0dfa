#pragma once

#include "analysis/graphs/graphoptions.h"
#include "analysis/graphs/graphseries.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

struct TCompetitorInfo;
struct TLapTimes;
class SessionModel;

// Rules the per-lap graph builders share: which displayed car a listed number names, how its
// series is titled and which colour a lap's point takes. Callers hold InputLock; nothing here
// writes the model.

// The displayed car of a listed number, the last one when several match; -1 when the field does
// not hold it. A graph never adds a car to the field.
int64_t FindGraphCar(const SessionModel &model, const QString &number);

// The displayed cars of the listed numbers in list order, a number the field does not hold
// passed over.
std::vector<std::reference_wrapper<const TCompetitorInfo>> GraphListedCars(
    const SessionModel &model, const QStringList &cars);

// The car number, then "-" and the driver's last name with "Driver Name", then "-" and the
// engine make with "Make".
QString CarSeriesTitle(const TCompetitorInfo &car, const GraphOptions &options);

// A lap's point colour, the later rule winning: the series' own colour; yellow for a caution
// lap with "Yellow Laps"; red for a pit lap with "Pit Stops"; with "Tire Type" the alternate-tyre
// colour, aqua for wets, else black, and the series' line then keeps its own colour.
TColor LapMarkColor(const TLapTimes &lap, const GraphOptions &options, GraphSeries &series);

} // namespace vantrel
