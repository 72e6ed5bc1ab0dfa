/*
 * Sets up the model's starting state, returns the header to waiting, and empties the field or
 * takes one car out of it. Both ways of dropping cars pass each record through releaseOwnedObjects
 * first, because its telemetry lists are shared with copies of the record. ResetSessionInfo and
 * ClearCompetitors both empty the class list, but neither calls the other, so a full restart of
 * the session needs both.
 */
#include "model/sessionmodel.h"

using namespace Qt::StringLiterals;

namespace vantrel {

SessionModel::SessionModel()
{
    for (TArrayOfScoreboard *board :
        {&OverallScoreboard, &BestTimeScoreboard, &QualifyingScoreboard, &BestValidLapScoreboard,
            &LineOrderScoreboard, &LastLapScoreboard, &TrackOrderScoreboard, &PitLaneScoreboard,
            &RunningOrderScoreboard}) {
        board->setLength(1);
    }
    // Assigned after the loop, so the view starts on an overall board that already has its
    // placeholder.
    ViewCompetitors = LiveCompetitors;
    ViewScoreboard = OverallScoreboard;
    ViewSessionInfo = LiveSessionInfo;
}

void ResetSessionInfo(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    model.FlagLapsCountedThrough = -1;
    info.SessionCode.clear();
    info.TimeToGoText = u"0"_s;
    info.TimeOfDayText = u"0:00:00"_s;
    info.ElapsedText = u"0:00:00"_s;
    // A series name already set survives the reset; only an empty one gets the default.
    if (info.Series.isEmpty())
        info.Series = u"Series"_s;
    info.TrackStatus = u"U"_s;
    info.PrevTrackStatus = u"U"_s;
    info.StateText = u"Waiting to Begin"_s;

    info.RunNr = 0;
    info.LeaderCurrentLap = 0;
    info.RaceLaps = 0;
    info.NumYellows = 0;
    info.Int140 = 0;
    info.LeadChanges = 0;
    info.LapsToGo = 0;
    info.StartDate = 0;
    info.StartTime = 0;
    info.StartDateTime = 0;
    info.TimeOfDay = 0;
    info.ElapsedSeconds = 0;
    info.TimeToGoSeconds = 0;
    info.ScheduledDuration = 0;
    info.GreenTime = 0;
    info.YellowTime = 0;
    info.RedTime = 0;
    info.FlagStartTime = 0;

    info.Int144 = 1;
    info.Int1149 = -1;
    if (info.TimeUnit == 0)
        info.TimeUnit = 1;

    model.ClassList = {};
}

namespace {

void releaseSampleList(std::shared_ptr<TelemetrySampleList> &slot)
{
    // Copies of the record (views, the team car) may still hold the list: they
    // see it emptied, never freed under them.
    if (slot)
        slot->samples.clear();
    slot.reset();
}

} // namespace

void releaseOwnedObjects(TCompetitorInfo &car)
{
    car.CarImage.reset();
    releaseSampleList(car.CurrentLapTelemetry);
    releaseSampleList(car.LastLapTelemetry);
    releaseSampleList(car.LapRecord6330.TelemetryList);
    releaseSampleList(car.LapRecord6648.TelemetryList);
    for (TLapTimes &lap : car.LapList)
        releaseSampleList(lap.TelemetryList);
}

void ClearCompetitors(SessionModel &model)
{
    // Must run before the field is emptied: dropping the records alone would leave the lists
    // filled for whoever holds a copy.
    for (TCompetitorInfo &car : model.LiveCompetitors)
        releaseOwnedObjects(car);
    model.LiveCompetitors = {};
    model.RowStandings = {};
    // Entry 0 is the placeholder: it stays as it is, the placed cars go.
    model.OverallScoreboard.setLength(1);
    model.BestTimeScoreboard.setLength(1);
    model.ClassList = {};
}

void DeleteCompetitor(SessionModel &model, int32_t index)
{
    // Release comes before removal, because afterwards the index names the next car: with car 3
    // removed, the former car 4 is car 3.
    releaseOwnedObjects(model.LiveCompetitors[index]);
    model.LiveCompetitors.remove(index);
}

} // namespace vantrel
