#include "analysis/setup/pitwindowcalc.h"

#include "common/timetext.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The passes of the timed race's settling loop; it ends sooner when a pass changes nothing.
constexpr int PitCalcMaxPasses = 100;

class PitCalc
{
public:
    explicit PitCalc(const PitWindowCalcInput &in)
        : m_in(in)
    {
    }

    // Stops of a race of g green and y yellow laps; the pace laps burn at the yellow economy.
    // A race within the first tank needs no stop, not a negative number of them.
    double stops(double g, double y) const
    {
        return std::max(0.0,
            (g / m_in.Green + (y + m_in.PaceLaps) / m_in.Yellow) * m_in.TrackLength / m_in.Capacity
                - 1);
    }

    // The stop count with the pace laps at the green economy, no fewer than none either.
    double allGreen(double n) const
    {
        return std::max(
            0.0, (n + m_in.PaceLaps) / (m_in.Capacity / (m_in.TrackLength / m_in.Green)) - 1);
    }

    static int32_t whole(double s) { return truncTo<int32_t>(std::ceil(s)); }

    // Laps that fit into the duration less the stops' time.
    int32_t lapsInTime(int32_t wholeStops) const
    {
        const int32_t left
            = checkedSub(m_in.Duration, checkedMul(wholeStops, m_in.PitTime));
        return whole(double(left) / m_in.GreenLapTime);
    }

    // Steps 1 and 2 of the timed race: the laps and stops that fit into the duration.
    void timed(int32_t &n, double &s) const
    {
        n = whole(double(m_in.Duration) / m_in.GreenLapTime);
        s = stops(n, 0);
        n = lapsInTime(whole(s));
        // The two stop counts can straddle a whole number for good, so the loop also ends when
        // a pass changes nothing, keeping what it reached.
        for (int pass = 0; pass < PitCalcMaxPasses && whole(s) != whole(allGreen(n)); ++pass) {
            const int32_t before = n;
            const double stopsBefore = s;
            s = stops(n, 0);
            n = lapsInTime(whole(s));
            if (n == before && s == stopsBefore)
                break;
        }
    }

    int32_t yellowFinish(int32_t g, double s) const
    {
        return checkedAdd(checkedAdd(checkedMul(g, m_in.GreenLapTime),
                              checkedMul(m_in.YellowLaps, m_in.YellowLapTime)),
            checkedMul(whole(s), m_in.PitTime));
    }

    // Green laps are added while the race with the yellows ends before the duration.
    void fillDuration(int32_t &g, double &s) const
    {
        while (yellowFinish(g, s) < m_in.Duration) {
            g = checkedAdd(g, 1);
            s = stops(g, m_in.YellowLaps);
        }
    }

private:
    const PitWindowCalcInput &m_in;
};

QString pitCalcTime(int64_t units, int32_t timeUnit)
{
    return SecondsToTimeText(double(units) / 1000.0 / timeUnit, true, 3);
}

} // namespace

std::optional<QString> CalculatorLapsRefusal(const QString &what, int64_t laps)
{
    if (laps >= 0 && laps <= MaxCalculatorLaps)
        return std::nullopt;
    return what + u" must be from 0 to "_s + QString::number(MaxCalculatorLaps) + u'.';
}

PitWindowCalcResult CalculatePitWindows(const PitWindowCalcInput &in)
{
    PitWindowCalcResult r;
    // Beyond what a race can have the arithmetic would leave 32 bits; fewer than none are the
    // missing figures below.
    for (const auto &[what, laps] :
        {std::pair {u"Race Laps"_s, in.RaceLaps}, std::pair {u"Pace Laps"_s, in.PaceLaps},
            std::pair {u"Yellow Laps"_s, in.YellowLaps}}) {
        if (laps > MaxCalculatorLaps) {
            r.Error = *CalculatorLapsRefusal(what, laps);
            return r;
        }
    }
    if (!(in.Capacity > 0 && in.Green > 0 && in.Yellow > 0 && in.TrackLength > 0)) {
        r.Error = u"Track Length, Fuel Tank Capacity and Fuel Economy must be entered"_s;
        return r;
    }
    if (in.RaceLaps == 0 && in.Duration == 0) {
        r.Error = u"Race Distance or Duration must be entered"_s;
        return r;
    }
    const PitCalc calc(in);
    const int32_t yl = in.YellowLaps;
    const int32_t unit = in.TimeUnit < 1 ? 1 : in.TimeUnit;

    if (in.RaceLaps == 0 && in.Duration >= 1) {
        if (in.GreenLapTime < 1) {
            r.Error = u"Green Lap Time must be entered"_s;
            return r;
        }
        int32_t n = 0;
        double s = 0;
        calc.timed(n, s);
        r.TotalLaps = n;
        r.Stops = s;
        r.SessionRaceLaps = n;
        const int32_t wholeStops = PitCalc::whole(s);
        r.GreenFinish = checkedAdd(
            checkedMul(n, in.GreenLapTime), checkedMul(wholeStops, in.PitTime));
        const int32_t t = truncTo<int32_t>(n - double(in.PitTime) / in.GreenLapTime * wholeStops
            - double(in.YellowLapTime) / in.GreenLapTime * yl + yl);
        int32_t g = checkedSub(t, yl);
        s = calc.stops(g, yl);
        calc.fillDuration(g, s);
        r.YellowFinish = calc.yellowFinish(g, s);
        r.YellowRaceLaps = checkedAdd(g, yl);
        r.YellowStops = s;
    } else if (in.RaceLaps < 1 || in.Duration < 1 || in.GreenLapTime < 1) {
        if (in.RaceLaps < 1) {
            r.Error = u"TotalLaps or Race Duration Required"_s;
            return r;
        }
        // A race by laps.
        const int32_t laps = in.RaceLaps;
        double s = calc.stops(laps, 0);
        r.TotalLaps = laps;
        r.Stops = s;
        r.GreenFinish = checkedAdd(
            checkedMul(laps, in.GreenLapTime), checkedMul(PitCalc::whole(s), in.PitTime));
        const int32_t g = checkedSub(laps, yl);
        s = calc.stops(g, yl);
        r.YellowFinish = calc.yellowFinish(g, s);
        r.YellowRaceLaps = laps;
        r.YellowStops = s;
    } else {
        // Laps and time both given: the race ends with whichever comes first.
        int32_t n = 0;
        double s = 0;
        calc.timed(n, s);
        int32_t total = n;
        if (in.RaceLaps < n) {
            total = n = in.RaceLaps;
            s = calc.stops(in.RaceLaps, 0);
        }
        r.TotalLaps = total;
        r.Stops = s;
        r.SessionRaceLaps = total;
        // The stop term counts s + 1 truncated, which for a race within one tank (s = 0) would
        // still count a stop.
        const int64_t stopsTerm = s > 0 ? truncTo<int64_t>(s + 1) : 0;
        r.GreenFinish
            = checkedAdd(int64_t(n) * in.GreenLapTime, checkedMul(stopsTerm, int64_t(in.PitTime)));

        const int32_t yellowTime = checkedMul(yl, in.YellowLapTime);
        const int32_t green = checkedSub(in.Duration, yellowTime);
        int32_t g = PitCalc::whole(double(green) / in.GreenLapTime);
        s = calc.stops(g, yl);
        const int32_t stopTime = truncTo<int32_t>(std::ceil(s * in.PitTime));
        g = PitCalc::whole(double(checkedSub(green, stopTime)) / in.GreenLapTime);
        s = calc.stops(g, yl);
        calc.fillDuration(g, s);
        int32_t yellowTotal = checkedAdd(g, yl);
        if (in.RaceLaps < yellowTotal) {
            yellowTotal = in.RaceLaps;
            g = checkedSub(in.RaceLaps, yl);
            s = calc.stops(g, yl);
        }
        r.YellowFinish = calc.yellowFinish(g, s);
        r.YellowRaceLaps = yellowTotal;
        r.YellowStops = s;
    }
    r.StopsText = FixedSecondsText(r.Stops, 3, 1) + u" stops"_s;
    r.GreenFinishText = pitCalcTime(r.GreenFinish, unit);
    r.YellowFinishText = pitCalcTime(r.YellowFinish, unit);
    r.YellowLapsText = QString::number(r.YellowRaceLaps) + u"L ("_s
        + FixedSecondsText(r.YellowStops, 2, 1) + u" PS)"_s;
    return r;
}

} // namespace vantrel
