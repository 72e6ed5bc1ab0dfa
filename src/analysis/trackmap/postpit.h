#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// Where on the lap a car would rejoin if it lost the time of a pit stop now: its map position
// taken back along the lap, section by section at a reference pace, by the time a stop costs.
// Headless; the map's drawing pass calls it on the main thread while it holds InputLock and
// paints the result as a band on the track.

// The program-wide pit-stop settings (times in session time units).
struct PitStopSettings
{
    int32_t PitStopTime = 150000; // time lost by a stop
    int32_t PitStopRange = 0; // extent of the band beyond that time
    double FuelFlowRate = 0.0; // fuel units per second; 0 or below: refuelling is not counted
};

struct PostPitRequest
{
    QString carNumber; // empty: the team car
    int32_t time = -1; // time lost; -1: PitStopTime; negative: projected forward instead
    int32_t range = -1; // -1: PitStopRange; 0: a single marker
};

// The band to draw, in metres into the lap: from start over length metres (0: a single marker).
struct PostPitBand
{
    double start = 0;
    double length = 0;
};

// A car's estimated distance into the lap in metres, as the map's position estimate keeps it.
using CarMapDistance = std::function<double(const TCompetitorInfo &car)>;

// The band for one request, or nothing: outside green and yellow flags, for a car that is not
// found or not "Active", with displayPostPitCar off, when no reference pace covers the car's
// section, or when the walk along the lap finds no section to end in. A reference section time
// or a section length of 0 or below where the band ends also gives nothing.
std::optional<PostPitBand> ProjectPostPitCar(const SessionModel &model,
    const PostPitRequest &request, const PitStopSettings &settings, bool displayPostPitCar,
    const CarMapDistance &mapDistance);

// The car the second post-pit marker follows, by the text of its field: "P1" the overall leader,
// "CP1" the team car's class leader (each while that car exists), else the text as a car number.
QString SecondPostPitCarNumber(const SessionModel &model, const QString &field);

// A time field of the post-pit settings in session time units (seconds x 1000 x timeUnit,
// truncated); nothing when the text does not read as seconds.
std::optional<int32_t> PostPitSecondsToUnits(const QString &text, int32_t timeUnit);

} // namespace vantrel
