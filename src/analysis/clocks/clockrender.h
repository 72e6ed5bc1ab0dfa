#pragma once

#include "model/feedrecords.h"
#include "model/sessioninfo.h"
#include "platform/tcolor.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;

// What a clock window shows, computed headless from a snapshot of the model.
// The window takes the snapshot under InputLock (TakeClockSnapshot) ten times
// a second and paints the result without the lock; nothing here writes the
// model.

// The kinds of value a clock window can show, in the order of its Type menu.
enum class ClockType {
    TimeOfDay,
    ElapsedTime,
    SessionTime,
    TimeToGo,
    TTGatSF,
    CurrentTotalLaps,
    TeamCurrentTotalLaps,
    LapsToGo,
    TeamLapsToGo,
    GreenTime,
    YellowTime,
    RedTime,
    CountdownTo,
    CountDownFrom,
    PenaltyClock,
    GuaranteedGreenTime,
    Weather,
    BioMetric,
    CurrentFlagTime,
    PreviousFlagTime,
    LapTimer,
    LapCountDownTimer,
    BestLapCountdownTimer,
    TotalPasses,
    ManufacturerPoints,
    TrackCar,
    MostImproved,
    Fueling,
    EventName,
    TrackName,
    SessionName,
    Date,
    PitTimer,
    PitLaunchTimer,
};
constexpr int ClockTypeCount = 34;

// The Type menu's item name ("mnuTimeOfDay") and caption ("Time Of Day").
QString ClockTypeItemName(ClockType type);
QString ClockTypeCaption(ClockType type);

// The part of a car record the clocks read. Times in time units.
struct ClockCar
{
    QString Number;
    int32_t Rank = 0;
    int32_t Laps = 0;
    int32_t LapsToGo = 0;
    int64_t ElapsedTime = 0;
    int64_t FastTime = 0;
    int64_t StartPosition = 0;
    int32_t RollingAverage = 0;
    int32_t AverageLapOverride = 0;
    int32_t RunningLap = 0;
    QString Status;
    double CumulativeFuel = 0; // US gallons used up to the car's last lap
    double FuelCapacity = 0;
    // The newest pit-lane passage, when the car has one.
    bool HasPitPassage = false;
    int64_t PitEntryTime = 0;
    double PitEntryDateTime = 0;
    int32_t PitLaneTime = 0;
    // The reference section time of the car's last lap; 0 = none.
    int32_t ReferenceSectionTime = 0;
    double HeartRate = 0;
    double RespirationRate = 0;
    double SkinTemp = 0;
    double ProjectedDistance = 0;
    QString CurrentSectionName;
    QString LastLineName;
};

struct ClockFlagPeriod
{
    QString TrackStatus;
    int64_t PeriodStart = 0; // time units
};

// Everything one tick reads, copied under InputLock.
struct ClockSnapshot
{
    TSessionInfo View; // Values and the lap records emptied
    TSessionInfo Live;
    double HeartbeatDateTime = 0;
    int32_t ProjectedLapsToGo = 0;
    int32_t TotalPasses = 0;
    QList<QPair<QString, QString>> ManufacturerPoints;
    int32_t ViewOrderCount = 0; // entries of the view order, its placeholder included
    int32_t LeaderOrderValue = 0; // the value stored with position 1
    std::optional<ClockCar> Leader; // position 1 of the view order, inside the field
    bool BestOrderHasP1 = false;
    ClockCar TeamCopy; // the team car copy; empty number = none
    std::optional<ClockCar> TeamInField; // the field record at TeamCarIndex
    QList<ClockCar> Field; // the view field in array order
    std::optional<ClockCar> Followed; // the followed car, looked up by number
    std::optional<ClockCar> BioCar; // the car numbered "37", when it exists
    QList<ClockFlagPeriod> FlagPeriods;
    int32_t LeaderAverageLapTime = 0; // time units
    int32_t PitStopTime = 0; // time units
    double FuelFlowRate = 0; // gallons per second
    int32_t ResultsPrecision = 3;
};

struct ClockStage
{
    double StageTime = 0; // seconds
    TColor StageColor = Colors::Black;
};

// The window's own fields the renderer reads and, for the countdown target,
// writes.
struct ClockFields
{
    double TargetTime = 0; // date-time; 0 none
    int32_t TargetMs = 0;
    int32_t GuaranteedGreen = 0; // time units
    int32_t MinRequiredPitTime = 0; // time units
    int32_t BoxToOutTime = 0; // time units
    TColor UserColor = Colors::White;
    TColor FormColor = Colors::White;
    QList<ClockStage> ColorStages;
    bool HideBorders = false;
    QString FollowNumber; // empty: the team car
};

// The label and the caption: the tick starts from what the window shows and
// changes only what its type sets.
struct ClockLook
{
    QString Text;
    QString Caption;
    TColor Background = Colors::White;
    TColor FontColor = Colors::Black;
};

// Copies what a tick reads. Call with InputLock held. followNumber empty
// follows the team car; a number not in the field leaves Followed empty.
ClockSnapshot TakeClockSnapshot(const SessionModel &model, const QString &followNumber,
                                int32_t pitStopTime, double fuelFlowRate, int32_t resultsPrecision);

// One tick of a clock of the given type: updates look (and fields for the
// countdown's elapsed-time target). Errors of the guarded types leave the
// look as it was.
void RenderClock(const ClockSnapshot &snap, ClockType type, ClockFields &fields, ClockLook &look);

// The label colours set when a type is chosen (Green, Yellow, Red, the team
// types); nothing for the other types.
std::optional<ClockLook> ClockTypeColors(ClockType type, TColor teamColor, const ClockLook &current);

// The text the font is fitted to: the label's own text for the weather and the manufacturer
// points (one line per manufacturer, CR LF between them).
QString ClockFitSample(ClockType type, const QString &labelText);

// The background and font colours of a track status ("G", "Y", ...); none
// for an empty or unknown status.
std::optional<QPair<TColor, TColor>> TrackStatusColors(const QString &status);

// Alpha from a transparency percentage: none when out of range.
std::optional<int> TransparencyToAlpha(int percent);
int AlphaToTransparency(int alpha);

} // namespace vantrel
