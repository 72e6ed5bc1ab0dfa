/*
 * Copies what one tick of a clock window needs out of the session model into plain values.
 * TakeClockSnapshot first copies the two session headers, then finds the reference section in the
 * track data, and passes its index to clockCar with each car record it flattens. Cars are reached
 * by order entry, by team index or by number, and an index outside the field or an unknown number
 * leaves that car empty. Most values come from the view side of the model, but the followed car
 * comes from the live field.
 */
#include "analysis/clocks/clockrender.h"

#include "model/sessionclock.h"
#include "model/sessionmodel.h"

namespace vantrel {

namespace {

// The section whose time of the last lap the laps-possible counts start from.
const QString ReferenceSectionName = QStringLiteral("L3");

// A header copy that shares no buffer with the model, so it may be read and
// dropped after the lock is released. The named values it drops are copied
// apart (ManufacturerPoints).
TSessionInfo detachedHeader(const TSessionInfo &source)
{
    TSessionInfo copy = source;
    copy.Values = {};
    copy.LapRecord472 = {};
    copy.LapRecord790 = {};
    return copy;
}

// Values the record can't supply keep the defaults of ClockCar. referenceIndex is a position in
// sections and is also used on a lap's SectionTimes, so both lists have to run in the same order.
ClockCar clockCar(
    const TCompetitorInfo &car, const DynArray<TSectionData> &sections, int32_t referenceIndex)
{
    ClockCar c;
    c.Number = car.Number;
    c.Rank = car.Rank;
    c.Laps = car.Laps;
    c.LapsToGo = car.LapsToGo;
    c.ElapsedTime = car.ElapsedTime;
    c.FastTime = car.FastTime;
    c.StartPosition = car.StartPosition;
    c.RollingAverage = car.RollingAverage;
    c.AverageLapOverride = car.OverrideAverageLapTime;
    c.RunningLap = car.CurrentLap;
    c.Status = car.Status;
    c.FuelCapacity = car.FuelCapacity;
    // Laps itself is the index: a car with 12 laps needs at least 13 entries in LapList. Otherwise
    // the fuel and the reference time stay 0.
    if (car.Laps >= 0 && car.Laps < car.LapList.length()) {
        const TLapTimes &lap = car.LapList[car.Laps];
        c.CumulativeFuel = lap.FuelUsed;
        if (referenceIndex >= 0 && referenceIndex < lap.SectionTimes.length())
            c.ReferenceSectionTime = lap.SectionTimes[referenceIndex].SectionTime;
    }
    // The last entry is taken as the newest passage. HasPitPassage tells a car without one from a
    // passage whose times are 0.
    if (!car.PitLanePassages.isEmpty()) {
        const TSectionTimes &pit = car.PitLanePassages[car.PitLanePassages.length() - 1];
        c.HasPitPassage = true;
        c.PitEntryTime = pit.StartTOD;
        c.PitEntryDateTime = pit.StartDateTime;
        c.PitLaneTime = pit.SectionTime;
    }
    c.ProjectedDistance = car.MapDistance;
    const TTelemetryData &t = car.Telemetry;
    c.HeartRate = t.HeartRate;
    c.RespirationRate = t.RespirationRate;
    c.SkinTemp = t.SkinTemp;
    if (t.CurrentSectionIndex >= 0 && t.CurrentSectionIndex < sections.length())
        c.CurrentSectionName = sections[t.CurrentSectionIndex].Name;
    c.LastLineName = t.LastLineName;
    return c;
}

// The first record with the number wins. An empty number returns before the search, so it can't
// match a record whose own number is blank.
std::optional<ClockCar> carByNumber(const ArrayOfCompetitors &field, const QString &number,
    const DynArray<TSectionData> &sections, int32_t referenceIndex)
{
    if (number.isEmpty())
        return std::nullopt;
    for (int64_t i = 0; i < field.length(); ++i)
        if (field[i].Number == number)
            return clockCar(field[i], sections, referenceIndex);
    return std::nullopt;
}

} // namespace

ClockSnapshot TakeClockSnapshot(const SessionModel &model, const QString &followNumber,
                                int32_t pitStopTime, double fuelFlowRate, int32_t resultsPrecision)
{
    ClockSnapshot snap;
    snap.View = detachedHeader(model.ViewSessionInfo);
    // The laps as every window shows them, the leader's laps since the flag report included.
    const FlagLapCounts laps = FlagLapsNow(model, model.ViewSessionInfo);
    // These replace the counts that came with the header copy, so they must be set after it.
    snap.View.GreenLaps = laps.Green;
    snap.View.YellowLaps = laps.Yellow;
    snap.Live = detachedHeader(model.LiveSessionInfo);
    snap.HeartbeatDateTime = model.ViewSessionInfo.TimeOfDay;
    snap.ProjectedLapsToGo = model.ViewSessionInfo.LeaderLapsToGo;
    snap.LeaderAverageLapTime = model.LeaderLapTime;
    snap.PitStopTime = pitStopTime;
    snap.FuelFlowRate = fuelFlowRate;
    snap.ResultsPrecision = resultsPrecision;
    snap.TotalPasses = model.ViewSessionInfo.Int1109;
    // Read from the model, because detachedHeader has already emptied Values in snap.View.
    const DynArray<TValuePair> &values = model.ViewSessionInfo.Values;
    for (int64_t i = 0; i < values.length(); ++i)
        snap.ManufacturerPoints.append({values[i].Name, values[i].Value.toString()});

    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    // Stays -1 on a track without that section, which leaves each ReferenceSectionTime at 0. If
    // the name occurs twice, the later section counts.
    int32_t referenceIndex = -1;
    for (int64_t i = 0; i < sections.length(); ++i)
        if (sections[i].Name == ReferenceSectionName)
            referenceIndex = static_cast<int32_t>(i);

    const ArrayOfCompetitors &field = model.ViewCompetitors;
    snap.ViewOrderCount = static_cast<int32_t>(model.ViewScoreboard.length());
    // Entry 0 is the placeholder, so position 1 exists only from a length of 2 on. The order value
    // is kept even when the car index lies outside the field.
    if (model.ViewScoreboard.length() > 1) {
        const int32_t index = model.ViewScoreboard[1].CompetitorIndex;
        snap.LeaderOrderValue = model.ViewScoreboard[1].Value;
        if (index >= 0 && index < field.length())
            snap.Leader = clockCar(field[index], sections, referenceIndex);
    }
    if (model.BestTimeScoreboard.length() > 1) {
        const int32_t index = model.BestTimeScoreboard[1].CompetitorIndex;
        snap.BestOrderHasP1 = index >= 0 && index < field.length();
    }
    snap.TeamCopy = clockCar(model.TeamCarInfo, sections, referenceIndex);
    if (model.TeamCarIndex >= 0 && model.TeamCarIndex < field.length()) {
        snap.TeamInField = clockCar(field[model.TeamCarIndex], sections, referenceIndex);
    }
    snap.Field.reserve(field.length());
    // Only these three members are filled. The others hold defaults in Field, so a reader that
    // needs laps or times must use one of the single cars or add the copy here.
    for (int64_t i = 0; i < field.length(); ++i) {
        ClockCar car;
        car.Number = field[i].Number;
        car.Rank = field[i].Rank;
        car.StartPosition = field[i].StartPosition;
        snap.Field.append(car);
    }
    // With no team car selected either, the number stays empty and carByNumber returns none.
    const QString followed = followNumber.isEmpty() ? model.TeamCarInfo.Number : followNumber;
    snap.Followed = carByNumber(model.LiveCompetitors, followed, sections, referenceIndex);
    snap.BioCar = carByNumber(field, QStringLiteral("37"), sections, referenceIndex);
    for (int64_t i = 0; i < model.FlagPeriods.length(); ++i)
        snap.FlagPeriods.append(ClockFlagPeriod {model.FlagPeriods[i].TrackStatus, model.FlagPeriods[i].StartElapsed});
    return snap;
}

} // namespace vantrel
