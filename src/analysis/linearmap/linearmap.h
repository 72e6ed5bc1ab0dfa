#pragma once

#include "analysis/trackmap/carmarkers.h"
#include "model/orders.h"
#include "platform/tcolor.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;

// The linear map's picture: the field on one axis around a reference car, each car at its time
// behind that car on track, with the axis, ticks, user time bands, the pit row, post-pit lines
// and every car's marker and clickable zone. Headless: the window fills the options from its
// menu, settings and font, calls RefreshLinearMap on the main thread under InputLock (the gap
// pass writes each car's map gap) and paints the returned items in order after releasing it.

// One car's clickable zone; entry k belongs to competitor k of the view field. A null Zone is
// a car that was not drawn and is never hit.
struct THitZone
{
    QString Nr;
    int32_t CompID = 0;
    QRect Zone;
    double Gap2Us = 0; // time units behind the reference car
};

// A user band on the gap axis: offsets from the reference car in time units, behind positive.
struct TTimeRange
{
    int32_t StartTime = 0;
    int32_t EndTime = 0;
    QString Description;
    TColor Color = 0;
};

enum class LinearMapSpan { OneLap, HalfLap, Custom };

struct LinearMapOptions
{
    bool Vertical = false;
    bool DistanceGap = false;
    LinearMapSpan Span = LinearMapSpan::HalfLap;
    double CustomScale = 0; // seconds either side of the reference car
    bool Fast6Colors = false;
    bool HighlightSlowCars = false;
    bool HighlightSlowCarsInSection = false;
    bool HighlightTeamCars = false;
    bool FlashLeaderUnderCaution = false;
    bool PostPitForMyClass = false;
    bool PostPitForSelected = false;
    bool ShowOverTake = false;
    bool PassAround = false;
    bool TireType = true;
    bool Ticks = true;
    bool LeaderOnTop = false;
    bool ReverseDirection = false;

    // Colours ($00BBGGRR).
    TColor BGColor = 0;
    TColor FGColor = 0xFFFFFF;
    TColor FontColor = 0xFFFFFF;
    TColor TeamCarColor = 42495;
    TColor HighlightColor = 42495;
    TColor PassAroundColor = 0x00A5FF;
    TColor Top6 = 0x8000;
    TColor NonTop6 = 0xFFFF;
    TColor ProjP1 = 0xFFFFFF;
    TColor Bump = 0x00FF00;
    TColor Leader = 0x00FF00;
    TColor SlowCar = 0xFFFF;
    TColor PitColor = 0x00A5FF;
    TColor AlternateTireColor = 255;
    TColor CarColor = 0x8000; // the track map's default car colour

    QString TeamCarList; // "12,7,31"
    int32_t PitStopTime = 150000; // time units
    double FuelFlowRate = 0; // gallons per second; 0: no fuel time
    int32_t EdgeWidth = 2;
    int32_t CarAlpha = 200;
    double SlowThreshold = 1.5;
    int32_t FlashRate = 300; // ms
    bool DebugMode = false;
    std::vector<TTimeRange> Ranges;

    // Measures of the window font, taken by the window.
    QSize Size; // the client area
    int32_t U = 0; // width of "XXX": the unit of rows, ticks and labels
    int32_t NumberHeight = 0; // height of a car number
    int32_t TextHeightX = 0; // height of "X"
    std::function<int32_t(const QString &text)> TextWidth; // none: 0
};

// Where the axis lies: behind end B, ahead end A, reference C, axis line L, near and far label
// lines N and F, all in pixels (B, A and C along the axis; L, N and F across it).
struct LinearMapAxis
{
    int32_t B = 0;
    int32_t A = 0;
    int32_t N = 0;
    int32_t F = 0;
    int32_t C = 0;
    int32_t L = 0;
};

// One thing to paint, in painting order.
struct LinearMapItem
{
    enum class Kind { Line, Band, Text, Marker };
    Kind kind = Kind::Line;
    QPoint from; // line start, text top-left
    QPoint to; // line end
    QRect band;
    QString text;
    Argb colour = 0;
    CarMarker marker;
};

struct LinearMapPicture
{
    bool drawn = false; // false: the image stays as it was
    QString caption; // empty: unchanged
    Argb background = 0;
    LinearMapAxis axis;
    double R = 0; // half the shown span, time units
    double s = 0; // pixels per time unit, signed
    int32_t tickStepSeconds = 1;
    QString scaleText;
    std::vector<LinearMapItem> items;
    QStringList debugLines;
};

// The competitor index of the reference car: the leader under "Leader On Top" in a race, else
// the team car, else the first of the view scoreboard; -1 for none.
int32_t LinearMapReference(const SessionModel &model, bool leaderOnTop);

LinearMapAxis LinearMapLayout(QSize size, int32_t u, bool vertical, bool leaderOnTop);

// The gap pass over a copy of the running order: every car's time behind the reference car,
// summed round the order from the gaps on track, into zones[k].Gap2Us and the car's map gap
// in the model. Returns the half span R, which is provisionalR unless the lap of gaps is wider.
double ComputeTrackGaps(SessionModel &model, const TArrayOfScoreboard &order, int32_t reference,
    LinearMapSpan span, double provisionalR, std::vector<THitZone> &zones);

// Marker radius from the height of a car number: 0.75 of it, rounded half to even.
int32_t LinearMapMarkerRadius(int32_t numberHeight);

// The colours, shape and place of one car's marker. State carried from marker to marker.
struct LinearMarkerState
{
    TColor fill = 0;
    TColor edge = 0;
    int32_t pitCursor = 0; // starts at C
    QString caption; // set when a rule failed
    QStringList debugLines;
};

struct LinearMarker
{
    CarMarker marker;
    QRect zone;
};

// A car's alert is fresh: its mark set, its value 0 and its time stamp less than three of its last
// lap times (in time units of timeUnit; at least 180 s) before wallMs (ms since the epoch).
bool LinearMapAlertFresh(const TCompetitorInfo &car, int32_t timeUnit, int64_t wallMs);

LinearMarker LinearMapMarker(const SessionModel &model, const TCompetitorInfo &car, QPoint centre,
    const LinearMapOptions &options, const LinearMapAxis &axis, int64_t wallMs,
    LinearMarkerState &state);

// One whole refresh: reference car, gap pass, layout, scale, axis, ticks, ranges, cars and
// post-pit lines. zones keeps its entries between refreshes and is sized to the view field.
LinearMapPicture RefreshLinearMap(SessionModel &model, const LinearMapOptions &options,
    int64_t wallMs, std::vector<THitZone> &zones);

// Borders count as inside; a null zone is never hit.
bool HitZoneContains(const QRect &zone, QPoint point);
// The zone index a click at point hits, trying once more at a shifted point; -1 for none.
int32_t LinearMapHit(
    const std::vector<THitZone> &zones, QPoint point, QSize client, bool vertical);

// "Set Car Transparency": the opacity a percentage stores, halves to even and not bounded
// (CarTransparencyPercent, analysis/trackmap/mapcommandrules.h, offers the percentage).
// Throws OverflowError for a percentage beyond the integer range.
int32_t LinearMapCarAlpha(double percent);

// A range as entered: the earlier time first.
TTimeRange OrderedTimeRange(TTimeRange range);

} // namespace vantrel
