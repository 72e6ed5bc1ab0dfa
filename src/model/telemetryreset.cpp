/*
 * Zeroes telemetry fields of the live cars in place; the two functions clear separate fields, so
 * neither does the other's work and their order does not matter.
 */
#include "model/telemetryreset.h"

#include "model/sessionmodel.h"

namespace vantrel {

void ResetLiveTelemetry(SessionModel &model)
{
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TTelemetryData &t = model.LiveCompetitors[i].Telemetry;
        // Fields not listed keep their values, among them LastLineIndex and LastLineTime, which
        // the lap projection reads.
        t.Byte0 = 0;
        t.SampleTime = 0;
        t.Double21 = 0;
        t.Speed = 0;
        t.RPM = 0;
        t.Gear = 0;
        t.Brake = 0;
        t.Throttle = 0;
        t.Steering = 0;
        t.Double93 = 0;
        t.Double324 = 0;
        t.GPSAltitude = 0;
        t.GPSLatitude = 0;
        t.GPSLongitude = 0;
    }
}

void ResetTelemetryFrequency(SessionModel &model)
{
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TTelemetryData &t = model.LiveCompetitors[i].Telemetry;
        t.Int9 = 0;
        t.Int13 = 0;
    }
}

} // namespace vantrel
