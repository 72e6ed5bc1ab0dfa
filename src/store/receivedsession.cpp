#include "store/receivedsession.h"

#include "feed/entryrecord.h"
#include "feed/laprows.h"
#include "feed/sessionrows.h"
#include "model/databasetransaction.h"
#include "model/sectionlog.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrowwriter.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

SessionInfoRow receivedHeaderRow(const TSessionInfo &info)
{
    SessionInfoRow row;
    row.SessionCode = info.SessionCode;
    row.EventName = info.EventName;
    row.EventShortName = info.EventShortName;
    row.RunName = info.RunName;
    row.RunType = info.RunType;
    row.StartDateTime = info.StartDateTime;
    if (info.StartTime > 0)
        row.StartTime = info.StartTime;
    return row;
}

// The entry record's row of a car, from what the car kept of its entry.
CompetitorEntryRow receivedEntryRow(const TCompetitorInfo &car, const QString &sessionCode)
{
    CompetitorEntryRow row;
    row.SessionCode = sessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.ShortName = car.LastName;
    row.StartPosition = car.StartPosition;
    row.FirstName = car.FirstName;
    row.LastName = car.LastName;
    row.FullName = car.Driver;
    const DynArray<QString> &fields = car.DriverID;
    const auto field = [&fields](int64_t index) -> std::optional<QString> {
        if (index < fields.length())
            return fields[index];
        return std::nullopt;
    };
    // The entry's extra fields: class, supplier, team, engine and home town.
    row.Class = field(0);
    row.Chassis = field(3);
    row.TeamName = field(5);
    row.Engine = field(7);
    row.HomeTown = field(9);
    return row;
}

// The SessionLog row of lap n of car, from the lap's own record.
CompletedLapRow receivedLapRow(const TCompetitorInfo &car, const TSessionInfo &info,
    const TLapTimes &lap, int32_t n, const QDateTime &stamp)
{
    CompletedLapRow row;
    row.SessionCode = info.SessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.Driver = lap.Driver;
    row.Class = car.ClassName;
    row.Rank = lap.Rank;
    row.Laps = n;
    row.ElapsedTime = lap.ElapsedTime;
    row.TOD = lap.TOD;
    row.LapTime = lap.LapTime;
    row.LapStatus = lap.LapStatus;
    row.TrackStatus = lap.TrackStatus;
    row.TimeStamp = stamp;
    row.PushToPass = lap.PushToPass;
    if (n > 1)
        row.DP2P = lap.DP2P;
    row.TireType = lap.TireType;
    row.GapOnTrack = lap.GapOnTrack;
    row.PriorCar = lap.PriorCar;
    row.MinimumGap = lap.MinimumGap;
    row.MinGapOnStraights = lap.MinGapOnStraights;
    row.LeaderLap = lap.LeaderLap;
    row.Weather = LapWeatherValues {lap.TrackTemp, lap.AmbTemp, lap.Humidity, lap.Pressure,
        lap.WindSpeed, lap.WindDirection, lap.WindChill, lap.DewPoint, lap.HeatIndex};
    return row;
}

SectionLogRow receivedSectionRow(const TCompetitorInfo &car, const TSessionInfo &info,
    const TLapTimes &lap, const TSectionTimes &times, const QString &section, int32_t n)
{
    SectionLogRow row;
    row.SessionCode = info.SessionCode;
    row.Number = car.Number;
    row.Driver = lap.Driver;
    row.TransponderID = car.TransponderID;
    row.Section = section;
    row.ElapsedTime = times.ElapsedTime;
    row.TOD = times.TOD;
    row.SectionTime = times.SectionTime;
    row.Lap = times.Lap > 0 ? times.Lap : n;
    row.TrackStatus = times.TrackStatus;
    row.Status = times.Status;
    row.GapOnTrack = times.GapOnTrack;
    row.PriorCar = times.PriorCar;
    row.LapStatus = lap.LapStatus;
    row.TireType = lap.TireType;
    row.OT_Status = times.PushToPassUsed;
    return row;
}

} // namespace

void StoreReceivedSession(
    SessionModel &model, SessionDatabase &database, const QString &trackIniFile)
{
    QSqlDatabase db = database.connection();
    DatabaseTransaction transaction(db);
    const TSessionInfo &info = model.LiveSessionInfo;

    SessionRowWriter(database).writeSessionInfoRow(receivedHeaderRow(info));
    // Writing the header is no change of the track: the flag stays as the load left it.
    const bool trackChanged = model.TrackData.TrackChanged;
    SaveSessionInfo(model, db, trackIniFile);
    model.TrackData.TrackChanged = trackChanged;

    CompetitorRowWriter competitors(database);
    LapRowWriter laps(database);
    const QDateTime stamp = QDateTime::currentDateTime();
    const bool withCompetitors = competitors.competitorsTableExists();
    const bool withSession = laps.sessionTableExists();
    const bool withSessionLog = laps.sessionLogTableExists();
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        if (car.Number.isEmpty())
            continue;
        if (withCompetitors)
            competitors.writeCompetitorRow(receivedEntryRow(car, info.SessionCode));
        if (withSession && car.Laps > 0) {
            CompletedLapRow standing = CompletedLapRowOfCar(car, info, stamp);
            standing.SessionCode = info.SessionCode;
            standing.Number = car.Number;
            standing.TransponderID = car.TransponderID;
            standing.Status = car.Status;
            laps.writeSessionRow(standing);
        }
        const int64_t last = std::min<int64_t>(car.Laps, car.LapList.length() - 1);
        for (int64_t n = 0; n <= last; ++n) {
            const TLapTimes &lap = car.LapList[n];
            if (withSessionLog)
                laps.writeSessionLogRow(
                    receivedLapRow(car, info, lap, int32_t(n), stamp), LapRowWriter::ExistingRow::Keep);
            for (int64_t k = 0; k < lap.SectionTimes.length() && k < sections.length(); ++k) {
                const TSectionTimes &times = lap.SectionTimes[k];
                if (times.SectionTime > 0)
                    AddSectionLogRow(db,
                        receivedSectionRow(car, info, lap, times, sections[k].Name, int32_t(n)));
            }
        }
    }
    transaction.commit();
}

} // namespace vantrel
