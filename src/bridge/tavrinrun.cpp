/*
 * Turns a Run row of the bridge database into a TRun and carries that run into the live session:
 * header, event, track and SessionInfo row. SetActiveRunID drives the whole path for a run the
 * user picks, while the fill functions also serve the handler of incoming Run objects. The order
 * matters: a new session starts before the header is filled, and the elapsed seconds stand in the
 * header before FillTavrinRunState derives the schedule from them. Model fields are changed under
 * InputLock, and the SessionInfo row is built under it but written after its release. Two further
 * functions supply the ordered Run and Results queries.
 */
#include "bridge/tavrinrun.h"

#include "bridge/bridgeclient.h"
#include "bridge/tavrinflags.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrintrackobjects.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "feed/sessionchanges.h"
#include "session/livesession.h"
#include "store/sessionrowwriter.h"
#include "store/tablecursor.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Copies one Track row into the model and records it as the active track. When the row is not
// found it returns before activeTrackId changes, so the id keeps naming the track whose data the
// model holds.
void tavrinCopyTrack(
    const QSqlDatabase &db, int64_t trackId, SessionModel &model, int64_t &activeTrackId)
{
    const auto track = TavrinFirstRow(
        db, u"SELECT Name, TrackLength, ShortName FROM \"Track\" WHERE Id=?"_s, qint64(trackId));
    if (!track)
        return;
    // As the track's own object does, a column the row lacks leaves its field as it is: a run
    // sent again must not take the length away from the track defined from its solution (every
    // timing line would then stand at the start line of the map).
    const auto present = [&track](const QString &column) -> std::optional<QVariant> {
        const QVariant value = track->value(column);
        return value.isNull() ? std::nullopt : std::optional<QVariant>(value);
    };
    TavrinTrackHeader header;
    if (const auto name = present(u"Name"_s))
        header.name = name->toString();
    if (const auto shortName = present(u"ShortName"_s))
        header.shortName = shortName->toString();
    if (const auto length = present(u"TrackLength"_s))
        header.trackLength = length->toDouble();
    if (header.name)
        model.LiveSessionInfo.Title2 = *header.name;
    if (header.trackLength)
        model.LiveSessionInfo.TrackLength = *header.trackLength;
    ApplyTavrinTrackHeader(model, header);
    activeTrackId = trackId;
}

// Shared body of both ReadTavrinRun overloads: row is a callable that returns the QVariant of a
// named column, so a query record and a cursor follow the same null rules. Columns read directly
// turn null into 0 or empty text, whereas those read through present keep null apart from a real
// value.
template<class Value> std::optional<TRun> tavrinReadRun(const Value &row)
{
    auto present = [&row](const QString &column) -> std::optional<QVariant> {
        const QVariant value = row(column);
        if (value.isNull() || !value.isValid())
            return std::nullopt;
        return value;
    };
    const std::optional<QVariant> id = present(u"Id"_s);
    if (!id)
        return std::nullopt;
    TRun run;
    run.ID = id->toInt();
    run.Name = row(u"Name"_s).toString();
    run.Preamble = row(u"Preamble"_s).toString();
    run.RunType = row(u"RunType"_s).toInt();
    run.StartTime = row(u"StartTime"_s).toLongLong();
    run.ElapsedStartTime = row(u"ElapsedStartTime"_s).toLongLong();
    run.FinishAtLap = row(u"FinishAtLap"_s).toInt();
    run.TimeToGo = row(u"TimeToGo"_s).toLongLong();
    run.MinLapTime = row(u"MinLapTime"_s).toLongLong();
    // An empty Active stays nullopt rather than false, because ProcessRUN treats it as an error
    // and not as a run that is not live. The other optional fields get their fallback later: -1
    // for event and solution, 0 for the track state.
    if (const std::optional<QVariant> active = present(u"Active"_s))
        run.Active = active->toBool();
    if (const std::optional<QVariant> event = present(u"EventId"_s))
        run.EventID = event->toLongLong();
    if (const std::optional<QVariant> solution = present(u"TrackSolutionId"_s))
        run.TrackSolutionID = solution->toInt();
    run.CurrentFlagState = row(u"CurrentFlagState"_s).toInt();
    if (const std::optional<QVariant> state = present(u"CurrentTrackState"_s))
        run.CurrentTrackState = state->toInt();
    run.GreenTime = row(u"GreenTime"_s).toDouble();
    run.YellowTime = row(u"YellowTime"_s).toDouble();
    run.RedTime = row(u"RedTime"_s).toDouble();
    run.GreenLaps = row(u"GreenLaps"_s).toInt();
    run.YellowLaps = row(u"YellowLaps"_s).toInt();
    run.RedLaps = row(u"RedLaps"_s).toInt();
    return run;
}

} // namespace

std::optional<TRun> ReadTavrinRun(const QSqlRecord &row)
{
    return tavrinReadRun([&row](const QString &column) { return row.value(column); });
}

std::optional<TRun> ReadTavrinRun(const TableCursor &row)
{
    return tavrinReadRun([&row](const QString &column) { return row.value(column); });
}

QString TavrinRunTypeLetter(int32_t runType)
{
    switch (runType) {
    case 0:
        return u"P"_s;
    case 1:
        return u"Q"_s;
    case 2:
        return u"R"_s;
    default:
        return u"T"_s;
    }
}

void FillTavrinRunHeader(const TRun &run, TSessionInfo &info, int32_t timeUnit)
{
    info.GreenTime = run.GreenTime;
    info.YellowTime = run.YellowTime;
    info.RedTime = run.RedTime;
    info.GreenLaps = run.GreenLaps;
    info.YellowLaps = run.YellowLaps;
    info.RedLaps = run.RedLaps;
    // Must be set before FillTavrinRunState, which reads it. With 600 s green, 120 s yellow and no
    // red the elapsed time is 720 s; 1080 s to go then give a scheduled duration of 1800 s.
    info.ElapsedSeconds = run.GreenTime + run.YellowTime + run.RedTime;
    FillTavrinRunState(run, info, timeUnit);
}

void FillTavrinRunState(const TRun &run, TSessionInfo &info, int32_t timeUnit)
{
    info.SessionCode = run.Preamble;
    // The run's name is the session's title and, as a feed's run record names it, the run name
    // the window title and the race rules read.
    info.Title = run.Name;
    info.RunName = run.Name;
    info.RunType = TavrinRunTypeLetter(run.RunType);
    const double start = TavrinTicksToDateTime(double(run.ElapsedStartTime));
    info.StartDateTime = start;
    // The whole part of the date-time is the day and the fraction the time of day, so truncating
    // leaves the date alone.
    info.StartDate = int32_t(std::trunc(start));
    info.StartTime = int32_t(TavrinTicksTimeOfDay(run.ElapsedStartTime, timeUnit));
    info.RaceLaps = run.FinishAtLap;
    info.TimeToGoSeconds = TavrinTicksToSeconds(double(run.TimeToGo));
    // At zero elapsed seconds the schedule is rewritten even without a time to go, which clears
    // the duration left by an earlier run. Once under way with none stated, a held schedule of
    // 1800 s at 700 s elapsed gives 1100 s to go; a schedule of 0 gives 0, since the difference is
    // not allowed below zero.
    if (info.TimeToGoSeconds > 0 || info.ElapsedSeconds <= 0) {
        info.ScheduledDuration = info.ElapsedSeconds + info.TimeToGoSeconds;
    } else {
        // A run on laps states no time to go. Taken as an end at the elapsed time now, it would
        // make a race that is under way look as if it ended on time at once: the laps-to-go
        // projection would count the leader's last lap until the next crossing. A timed run
        // whose time ran out keeps the end it had, which is now.
        info.TimeToGoSeconds = std::max(0.0, info.ScheduledDuration - info.ElapsedSeconds);
    }
    // This conversion can throw for a time out of range; the fields above have then changed
    // already, while the state text and track status have not.
    info.TimeToGoText = SecondsToTimeText(info.TimeToGoSeconds, true, 0);
    info.StateText = FlagStateText(run.CurrentFlagState);
    info.TrackStatus = FlagStateLetter(run.CurrentTrackState.value_or(0));
}

// Looks for the track through the event first and through the track solution second. The event is
// read only when its id differs from activeEventId, so for an unchanged event trackId stays -1 and
// the solution decides. An event that is not found leaves activeEventId alone and is looked up
// again on the next call.
void FillTavrinRunTrack(const QSqlDatabase &db, const TRun &run, SessionModel &model,
    int64_t &activeEventId, int64_t &activeTrackId, std::optional<int64_t> activeTrackSolutionId)
{
    const int64_t eventId = run.EventID.value_or(-1);
    const int32_t solutionId = run.TrackSolutionID.value_or(-1);
    int64_t trackId = -1;
    if (eventId != activeEventId) {
        if (const auto event = TavrinFirstRow(
                db, u"SELECT Name, TrackId FROM \"Event\" WHERE Id=?"_s, qint64(eventId))) {
            model.LiveSessionInfo.EventName = event->value(u"Name"_s).toString();
            const QVariant track = event->value(u"TrackId"_s);
            trackId = track.isNull() ? -1 : track.toLongLong();
            activeEventId = eventId;
        }
    }
    if (trackId >= 0 && trackId != activeTrackId) {
        // An event track that is already active ends the search here: the solution branch needs
        // trackId below 0, so it cannot replace the track the event names.
        tavrinCopyTrack(db, trackId, model, activeTrackId);
    } else if (trackId < 0 && activeTrackSolutionId != solutionId) {
        // Without an activeTrackSolutionId this lookup runs whatever the solution id, because an
        // empty optional differs from every number.
        const auto solution = TavrinFirstRow(
            db, u"SELECT TrackId FROM \"TrackSolution\" WHERE Id=?"_s, solutionId);
        if (solution && !solution->value(u"TrackId"_s).isNull()) {
            trackId = solution->value(u"TrackId"_s).toLongLong();
            if (trackId >= 0 && trackId != activeTrackId)
                tavrinCopyTrack(db, trackId, model, activeTrackId);
        }
    }
}

SessionInfoRow TavrinSessionInfoRow(const SessionModel &model)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    SessionInfoRow row;
    row.SessionCode = info.SessionCode;
    row.EventName = info.EventName;
    row.EventShortName = model.TrackData.Venue;
    row.RunName = info.Title;
    row.RunType = info.RunType;
    // The start with its time of day, as the feed's run record states it: sessions of one day
    // are told apart by it.
    row.StartDateTime = info.StartDateTime;
    // A start time of 0 leaves the row's own default in place.
    if (info.StartTime > 0)
        row.StartTime = info.StartTime;
    return row;
}

QSqlQuery TavrinRunsQuery(const QSqlDatabase &db, std::optional<qint64> eventId)
{
    QSqlQuery query(db);
    if (eventId) {
        query.prepare(u"SELECT * FROM \"Run\" WHERE EventId=? ORDER BY ElapsedStartTime"_s);
        query.addBindValue(*eventId);
    } else {
        query.prepare(u"SELECT * FROM \"Run\" ORDER BY ElapsedStartTime"_s);
    }
    query.exec();
    return query;
}

QSqlQuery TavrinResultsQuery(const QSqlDatabase &db, qint64 runId, bool useQuery)
{
    QString sql = u"SELECT * FROM \"Results\" WHERE RunId=? ORDER BY Rank"_s;
    if (!useQuery) {
        SortDataSet(u"Rank"_s, u"TotalTime"_s, db, u"Results"_s);
        sql = SortedTableQuery(u"Rank"_s, u"TotalTime"_s, u"Results"_s);
        // Puts the run filter in front of the sort clause, so "... ORDER BY x" becomes "... WHERE
        // RunId=? ORDER BY x". This relies on the generated text containing " ORDER BY " exactly
        // so; otherwise there is no placeholder for the run id bound below.
        sql.replace(u" ORDER BY "_s, u" WHERE RunId=? ORDER BY "_s);
    }
    QSqlQuery query(db);
    query.prepare(sql);
    query.addBindValue(runId);
    query.exec();
    return query;
}

void StartTavrinRunSession(LiveSession &session, const TRun &run)
{
    {
        // The lock has a scope of its own because newSession has to be called without InputLock
        // held.
        const QMutexLocker lock(&session.input().InputLock);
        session.model().LiveSessionInfo.SessionCode = run.Preamble;
    }
    // AlreadySet states that the caller holds the input-busy flag, so it is not claimed a second
    // time.
    session.newSession(InputBusyScope::AlreadySet {});
}

TavrinRunChoice SetActiveRunID(TavrinModule &module, const QSqlRecord &row)
{
    const std::optional<TRun> run = ReadTavrinRun(row);
    if (!run)
        return TavrinRunChoice::NoRun;
    LiveSession &session = module.session();
    // Held until the function returns, so no other pass that needs the flag can come between the
    // new session, the header and the template choice.
    InputBusyScope busy(session.processor().inputBusy());
    if (!busy)
        return TavrinRunChoice::Busy;
    // Compared before activeRunId is overwritten below. Choosing the active run again only refills
    // its header and keeps the session.
    if (run->ID != module.activeRunId)
        StartTavrinRunSession(session, *run);
    SessionCheckState before;
    {
        const QMutexLocker lock(&session.input().InputLock);
        // Taken after a possible new session but before the header is filled, so that
        // chooseTemplate can see what this run changed.
        before = SessionCheckState::take(session.model());
    }
    // From here DecideTavrinRun ignores Run objects of other runs, so a live run does not take the
    // session away from the chosen one.
    module.overrideRun = true;
    module.activeRunId = run->ID;

    SessionInfoRow sessionRow;
    bool logging = false;
    {
        SessionModel &model = session.model();
        const QMutexLocker lock(&session.input().InputLock);
        FillTavrinRunHeader(*run, model.LiveSessionInfo, model.LiveSessionInfo.TimeUnit);
        // The ids pass through locals that FillTavrinRunTrack updates only for what it found, and
        // are then stored back. No active solution is passed, so a track solution already in use
        // does not stop the lookup.
        int64_t eventId = module.activeEventId;
        int64_t trackId = module.activeTrackId;
        FillTavrinRunTrack(module.database().connection(), *run, model, eventId, trackId);
        module.activeEventId = eventId;
        module.activeTrackId = trackId;
        logging = model.DatabaseLogging;
        sessionRow = TavrinSessionInfoRow(model);
    }
    if (logging) {
        try {
            SessionRowWriter writer(session.database());
            if (writer.isOpen())
                writer.writeSessionInfoRow(sessionRow);
        } catch (const std::exception &e) {
            // The header already shows the run at this point, so a failed row is only logged and
            // the template choice and the messages to the bridge still follow.
            module.debugLog().writeLine(
                u"*** ERROR SetActiveRunID SessionInfo: "_s + QString::fromUtf8(e.what()));
        }
    }

    session.changes().chooseTemplate(before);

    TavrinBridgeClient &client = module.client();
    // The run id goes out before the refresh, so the request for the run's objects follows the
    // choice of run.
    client.SendTavrinMessage(u"$TAVRINSERVER RUNID "_s + QString::number(run->ID));
    client.refreshRunObjects();
    return TavrinRunChoice::Done;
}

} // namespace vantrel
