/*
 * Averages the timing lines' readings and stores the mean in the session's display unit.
 */
#include "model/tracktemperature.h"

#include "model/sessioninfo.h"
#include "model/trackdata.h"

#include <cstdint>

namespace vantrel {

std::optional<double> MeanLineTemperature(const TTrackData &track)
{
    double sum = 0;
    int64_t count = 0;
    for (const TTimeLine &line : track.TimeLines) {
        // A zero time marks a line without a reading, which must not drag the mean down.
        if (line.SensorTime > 0) {
            sum += line.SensorValue;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / double(count);
}

void SetSessionTrackTemperature(TSessionInfo &session, double meanCelsius)
{
    session.TrackTemp = session.Metric ? meanCelsius : meanCelsius * 9.0 / 5.0 + 32.0;
}

} // namespace vantrel
