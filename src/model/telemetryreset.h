#pragma once

namespace vantrel {

class SessionModel;

// The telemetry table's Reset Telemetry: every live car's latest telemetry values go to zero
// (sample flag and time, speed, RPM, gear, brake, throttle, steering, GPS position and the
// values kept beside them). The caller holds InputLock.
void ResetLiveTelemetry(SessionModel &model);

// The reset of the sample-frequency column: every live car's sample count and its start go to
// zero. The caller holds InputLock.
void ResetTelemetryFrequency(SessionModel &model);

} // namespace vantrel
