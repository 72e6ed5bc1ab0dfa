#include "store/receivedsession.h"

#include "common/timetext.h"
#include "feed/entryrecord.h"
#include "feed/laprows.h"
#include "feed/sessionrecords.h"
#include "feed/sessionrows.h"
#include "model/databasetransaction.h"
#include "model/linecrossinglog.h"
#include "model/sectionlog.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/recordrows.h"
#include "store/sessiondatabase.h"
#include "store/sessionrowwriter.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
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
    // As the feed's run record writes the header: its start is a whole second, which the
    // session's clock holds as a day fraction. The start's time of day is the one the sender's
    // heartbeats wrote, once they gave one.
    if (info.StartTime > 0)
        row.StartTime = info.StartTime;
    row.StartDateTime = info.StartDateTime;
    if (info.StartDateTime != 0.0) {
        const double epoch = UnixSecondsToDateTime(0);
        row.StartDateTime
            = UnixSecondsToDateTime(std::llround((info.StartDateTime - epoch) * 86400.0));
    }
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

// The lap row as the feed wrote it at the sending workstation: the values it took from the
// car's standing at the lap's end replace those of the lap's own record.
void takeStanding(CompletedLapRow &row, const TLapRowStanding &standing)
{
    row.FastTime = standing.FastTime;
    row.FastLap = standing.FastLap;
    row.TimeBLeader = standing.TimeBLeader;
    row.LapsBLeader = standing.LapsBLeader;
    row.TimeBPrec = standing.TimeBPrec;
    row.LapsBPrec = standing.LapsBPrec;
    row.OverallRank = standing.OverallRank;
    row.OverallBestTime = standing.OverallBestTime;
    row.Status = standing.Status;
    row.PitStops = standing.PitStops;
    row.LastPitLap = standing.LastPitLap;
    row.StartPosition = standing.StartPosition;
    row.LapsLed = standing.LapsLed;
    row.GreenFlagStops = standing.GreenFlagStops;
    row.MinimumGap = standing.MinimumGap;
    row.MinGapOnStraights = standing.MinGapOnStraights;
    row.DP2P = standing.HasDP2P ? std::optional<int32_t>(standing.DP2P) : std::nullopt;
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
    // The track's rows as the sender's file holds them: written when its track record came,
    // before its pit stops added their stop-time section to the track. Writing them is no
    // change of the track: its flag stays as the load left it.
    SaveSessionTrackRows(TrackRecordSessionRows(model), db);
    SaveSectionAliases(model, trackIniFile);

    CompetitorRowWriter competitors(database);
    LapRowWriter laps(database);
    const QDateTime stamp = QDateTime::currentDateTime();
    const bool withCompetitors = competitors.competitorsTableExists();
    const bool withSession = laps.sessionTableExists();
    const bool withSessionLog = laps.sessionLogTableExists();
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    // The section rows as the sender's feed wrote them, where the session carries them; a
    // session of an earlier program has its rows built from the laps' final section times.
    const bool withSectionRows = !model.RowStandings.Sections.isEmpty();
    // The standing each lap row was written with, by car and lap; a lap written twice keeps
    // its last.
    QHash<std::pair<QString, int32_t>, const TLapRowStanding *> standings;
    for (const TLapRowStanding &standing : model.RowStandings.Laps)
        standings.insert({standing.Number, standing.Lap}, &standing);
    QHash<QString, const TCarRowStanding *> carRows;
    for (const TCarRowStanding &written : model.RowStandings.Further.Cars)
        carRows.insert(written.Number, &written);
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        if (car.Number.isEmpty())
            continue;
        if (withCompetitors)
            competitors.writeCompetitorRow(receivedEntryRow(car, info.SessionCode));
        if (withSession && car.Laps > 0) {
            // The car's row was last written with its last lap's row: it holds that row's
            // values (gaps, ranks, push-to-pass left), not what the car holds since.
            const TLapRowStanding *last = standings.value({car.Number, car.Laps});
            CompletedLapRow standing = last && car.Laps < car.LapList.length()
                ? receivedLapRow(car, info, car.LapList[car.Laps], car.Laps, stamp)
                : CompletedLapRowOfCar(car, info, stamp);
            if (last)
                takeStanding(standing, *last);
            standing.SessionCode = info.SessionCode;
            standing.Number = car.Number;
            standing.TransponderID = car.TransponderID;
            if (!last)
                standing.Status = car.Status;
            // A correction of the last lap since changed the lap and its row, not this one.
            if (const TCarRowStanding *written = carRows.value(car.Number)) {
                standing.Status = written->Status;
                standing.LapStatus = written->LapStatus;
            }
            laps.writeSessionRow(standing);
        }
        const int64_t last = std::min<int64_t>(car.Laps, car.LapList.length() - 1);
        for (int64_t n = 0; n <= last; ++n) {
            const TLapTimes &lap = car.LapList[n];
            if (withSessionLog) {
                CompletedLapRow row = receivedLapRow(car, info, lap, int32_t(n), stamp);
                if (const TLapRowStanding *standing = standings.value({car.Number, int32_t(n)}))
                    takeStanding(row, *standing);
                laps.writeSessionLogRow(row, LapRowWriter::ExistingRow::Keep);
            }
            if (withSectionRows)
                continue;
            for (int64_t k = 0; k < lap.SectionTimes.length() && k < sections.length(); ++k) {
                const TSectionTimes &times = lap.SectionTimes[k];
                if (times.SectionTime > 0)
                    AddSectionLogRow(db,
                        receivedSectionRow(car, info, lap, times, sections[k].Name, int32_t(n)));
            }
        }
    }
    // A row per flag period, as the feed's flag records leave it. The feed finds a period's row
    // by the period's place among the session's rows, so the flag changes that follow the copy
    // land on rows of their own.
    if (db.tables().contains(u"FlagTimes"_s)) {
        SessionRowWriter flags(database);
        const double unit = info.TimeUnit > 0 ? info.TimeUnit : 1;
        const DynArray<TFlagRowStart> &flagStarts = model.RowStandings.Further.FlagStarts;
        for (int64_t k = 0; k < model.FlagPeriods.length(); ++k) {
            const TFlagInfo &period = model.FlagPeriods[k];
            FlagTimesRow row = FlagTimesRowOf(period);
            // The flag record writes its leader field's text: empty, never NULL.
            row.Leader = period.Leader.isNull() ? u""_s : period.Leader;
            row.LeaderLap = period.LeaderLap;
            SetFlagStart(row, info, double(period.StartElapsed) / 1000.0 / unit);
            row.ElapsedTime = period.StartElapsed;
            // A period the sender's flag record or heartbeat opened has its start in its row
            // only, until a series heartbeat gives the period one.
            if (k < flagStarts.length()) {
                const TFlagRowStart &start = flagStarts[k];
                if (start.HasElapsedTime || start.HasTOD) {
                    row.ElapsedTime = start.HasElapsedTime ? std::optional(start.ElapsedTime)
                                                           : std::nullopt;
                    row.TOD = start.HasTOD ? std::optional(start.TOD) : std::nullopt;
                }
            }
            row.SessionCode = info.SessionCode;
            if (k < model.RowStandings.Flags.length() && model.RowStandings.Flags[k].HasDuration)
                row.Duration = model.RowStandings.Flags[k].Duration;
            flags.updateLastFlagTimesRow(k, row);
        }
    }
    // Written as the feed wrote them, so that a later section record of a passage finds its
    // row again.
    for (const TSectionRowStanding &standing : model.RowStandings.Sections) {
        if (standing.Put)
            PutSectionLogRow(db, SectionLogRowOf(standing));
        else
            AddSectionLogRow(db, SectionLogRowOf(standing));
    }
    // The crossings' rows as the feed wrote them (SaveLineCrossingLog wrote them from the
    // crossings' own records).
    if (!model.RowStandings.Crossings.isEmpty() && db.tables().contains(u"LineCrossingLog"_s))
        SetLineCrossingStandings(db, model.RowStandings.Crossings);
    transaction.commit();
}

} // namespace vantrel
