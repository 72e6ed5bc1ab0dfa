#pragma once

#include "analysis/trackmap/markershapes.h"
#include "analysis/trackmap/postpit.h"
#include "model/carposition.h"
#include "platform/tcolor.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The car markers of a live track map: which cars a refresh draws and in which order (last
// place first, the cars that follow the team car after them, the team car on top), where each
// marker stands, its colours, shape, size, blinking and number. Headless: the map window fills
// the options from its menu and settings, calls RefreshMapCars on the main thread under
// InputLock and paints the markers after releasing it. The pass writes the model in three
// places only: TeamCarIndex, a retired oval qualifier's Status and a pit car's pass-around flag.

// The moments a refresh is drawn at: the estimate runs on a monotonic clock, blinking on the
// wall clock, and telemetry freshness on date-times (days since 1899-12-30, local time).
struct MapClock
{
    double monotonicMs = 0;
    int64_t wallMs = 0; // milliseconds since the epoch
    double dateTime = 0;
};

// The second post-pit marker as the post-pit settings window holds it: the car field ("P1",
// "CP1" or a number), the time and range fields in seconds, and the colour.
struct SecondPostPitMarker
{
    QString car;
    QString start;
    QString range;
    TColor colour = 0;
};

struct CarMarkerOptions
{
    bool HideAllCars = false;
    bool DisplayWhenTrackCold = false;
    bool HidePitCars = false;
    bool HideInactive = false;
    bool TelemetryLapDistance = false;
    bool Spacing = false;
    bool SideBySide = false;
    bool HighlightTeamCar = false;
    bool HighlightFollowCars = false;
    bool FlashTeamCar = false;
    bool UseCustomColors = false;
    bool HighlightYellowPitStop = false;
    bool ShowOverTake = false;
    bool TireType = false;
    bool Fast6Colors = false;
    bool HighlightSlowCarsInSection = false;
    bool HighlightSlowCars = false;
    bool LeaderOnTrack = false;
    bool FlashLeaderUnderCaution = false;
    bool HighlightLeaderInPQ = false;
    bool HighlightLeaders = false;
    bool PassAround = false;
    bool TrackDataPoints = false;
    bool ShowHybrid = false;
    bool ShowPaceCars = true;
    bool PitEntryOrder = false;
    bool DisplayPostPitCar = false;
    PitStopSettings PitStops;
    std::optional<SecondPostPitMarker> SecondPostPit; // none: no settings window

    // Colours ($00BBGGRR).
    TColor TeamCarColor = 0x00FF00;
    TColor LeaderColor = 0x00FFFF;
    TColor SlowColor = 0x808080;
    TColor BGColor = 0xFFFFFF;
    TColor Top6 = 0x00FF00;
    TColor NonTop6 = 0xC0C0C0;
    TColor ProjP1 = 0xFF00FF;
    TColor Bump = 0x0080FF;
    TColor PitColor = 0xFFFF00;
    TColor HighlightColor = 0x00A5FF;
    TColor AlternateTireColor = 0x0000FF;
    TColor PassAroundColor = 0x00A5FF;

    int32_t CarAlpha = 191;
    double SlowTheshold = 1.5;
    double MinSpacing = 0; // metres
    double MapScale = 0; // pixels per metre
    QString TeamCarList; // "12,7,31": the team car, then the cars that follow it

    // Measures of the car font, taken by the window.
    int32_t CarTextHeight = 0;
    int32_t TextWidthXX = 0; // pixels
    std::function<int32_t(const QString &text)> textWidth; // none: 0
    QSize BufferSize;

    // The polylines in drawing pixels, one point per metre.
    const std::vector<QPoint> *TrackScreenPoints = nullptr;
    const std::vector<QPoint> *PitScreenPoints = nullptr;
};

// One marker, as the painter draws it. Fill and Edge carry CarAlpha.
struct CarMarker
{
    QString Number;
    int32_t CompetitorIndex = -1;
    QPoint Centre;
    MarkerShape Shape = MarkerShape::Circle;
    int32_t HalfSize = 0;
    Argb Fill = 0;
    Argb Edge = 0;
    ShapeSwitches Switches;
    bool ShowNumber = false;
    Argb TextColour = 0;
    QPoint TextTopLeft;
};

// A post-pit band of a pass and where it goes among the markers: painted before the marker of
// that index (after the last one when it equals their count). colour -1: the map's own.
struct PostPitMark
{
    PostPitBand band;
    TColor colour = -1;
    size_t beforeMarker = 0;
};

// State carried from car to car within one drawing pass.
struct DrawCarState
{
    int32_t SideBySideCounter = 0;
    QString Caption; // the window caption the pass last set; empty: unchanged
    std::vector<PostPitMark> PostPit;
};

// Decides and builds car c's marker, appending it to markers. True when the number is drawn
// (a pace car counts as drawn). Throws for a pit car while there is no pit lane to draw on.
bool DrawCar(SessionModel &model, int32_t c, const CarMarkerOptions &options, const MapClock &clock,
    DrawCarState &state, std::vector<CarMarker> &markers);

// The drawing pass over one order: last position first, follow cars after, team car last with
// its post-pit band, then the second post-pit band. Returns the number of markers drawn.
int32_t DrawCars(SessionModel &model, const TArrayOfScoreboard &order,
    const CarMarkerOptions &options, const MapClock &clock, DrawCarState &state,
    std::vector<CarMarker> &markers);

// What one refresh's car passes produce.
struct MapCarsPass
{
    std::vector<CarMarker> markers; // in drawing order
    std::vector<PostPitMark> postPit; // in drawing order among the markers
    QString caption; // empty: the caption stays
    QStringList log; // lines for the program log
};

// The car passes of one refresh: the pit lane (positions, then markers) unless all or the pit
// cars are hidden or the pit lane is empty, then the track (the running order in a race, else
// the track order). A failing pass is logged and the next one still runs.
MapCarsPass RefreshMapCars(SessionModel &model, const CarPositionOptions &positions,
    const CarMarkerOptions &options, const MapClock &clock);

// A car on track slow in its current section: its time there against the green reference
// section time times threshold, or, off green, the caution reference's, with a second to spare.
bool CarSlowInSection(const SessionModel &model, const TCompetitorInfo &car, double threshold);

// The "IN PIT: " line: the pit-lane cars numbered with one to four characters starting with a
// digit, and the count of active cars other than the safety cars when there is one.
QString CarsInPitText(const SessionModel &model);

// The display timer's next interval after a tick: a replay at speed 50 or more stretches it to
// the factor times 100 ms; otherwise the map's own interval.
int32_t RefreshTimerInterval(double timeFactor, int32_t refreshInterval);

} // namespace vantrel
