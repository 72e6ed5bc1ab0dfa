#include "analysis/graphs/graphlapmarks.h"

#include "model/sessionmodel.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor LapMarkYellow = 0x00FFFF;
constexpr TColor LapMarkRed = 0x0000FF;
constexpr TColor LapMarkAqua = 0xFFFF00;
constexpr TColor LapMarkBlack = 0x000000;

} // namespace

int64_t FindGraphCar(const SessionModel &model, const QString &number)
{
    if (number.isEmpty())
        return -1;
    for (int64_t i = model.ViewCompetitors.length() - 1; i >= 0; --i) {
        if (model.ViewCompetitors[i].Number == number)
            return i;
    }
    return -1;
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
        color = LapMarkYellow;
    if (options.PitStops && lap.LapStatus == u"P"_s)
        color = LapMarkRed;
    if (options.TireType) {
        series.colorEachPoint = false;
        color = lap.TireType.contains(u'A') ? options.AlternateTireColor
            : lap.TireType.contains(u'W')   ? LapMarkAqua
                                            : LapMarkBlack;
    }
    return color;
}

} // namespace vantrel
