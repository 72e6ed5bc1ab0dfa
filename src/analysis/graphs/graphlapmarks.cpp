/*
 * Turns listed car numbers into displayed cars and picks the titles and point colours the per-lap
 * graphs share. GraphListedCars relies on FindGraphCar, so both settle duplicate numbers in the
 * same way.
 */
#include "analysis/graphs/graphlapmarks.h"

#include "model/sessionmodel.h"
#include "platform/tcolor.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace { } // namespace

int64_t FindGraphCar(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return -1;
    // Walks from the end so that the first hit is the last match; the comparison is exact,
    // including case.
    for (int64_t i = model.ViewCompetitors.length() - 1; i >= 0; --i) {
        if (model.ViewCompetitors[i].Number == number)
            return i;
    }
    return -1;
}

std::vector<std::reference_wrapper<const TCompetitorInfo>> GraphListedCars(
    const SessionModel &model, const QStringList &cars)
{
    // The result refers into ViewCompetitors without copying, so it must not outlive a change to
    // that list.
    std::vector<std::reference_wrapper<const TCompetitorInfo>> result;
    for (const QString &number : cars) {
        const int64_t index = FindGraphCar(model, number);
        if (index >= 0)
            result.emplace_back(model.ViewCompetitors[index]);
    }
    return result;
}

QString CarSeriesTitle(const TCompetitorInfo &car, const GraphOptions &options)
{
    QString title = car.Number;
    if (options.DriverName)
        title += u"-"_s + car.LastName;
    if (options.Make)
        title += u"-"_s + car.Make;
    return title;
}

TColor LapMarkColor(const TLapTimes &lap, const GraphOptions &options, GraphSeries &series)
{
    TColor color = series.color;
    if (options.YellowLaps && lap.TrackStatus.startsWith(u'Y'))
        color = Colors::Yellow;
    if (options.PitStops && lap.LapStatus == u"P"_s)
        color = Colors::Red;
    // Overrides the yellow and red chosen above. "A" is tested before "W", so a type holding both
    // letters takes the alternate colour.
    if (options.TireType) {
        series.colorEachPoint = false;
        color = lap.TireType.contains(u'A') ? options.AlternateTireColor
            : lap.TireType.contains(u'W')   ? Colors::Aqua
                                            : Colors::Black;
    }
    return color;
}

} // namespace vantrel
