#include "bridge/tavrinrunobjects.h"

#include "bridge/tavrinflagobjects.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinrun.h"
#include "feed/sessionchanges.h"
#include "platform/checked.h"
#include "session/livesession.h"
#include "store/sessionrowwriter.h"

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QList<TavrinColumn> &tavrinRunColumns()
{
    using R = TavrinRead;
    static const QList<TavrinColumn> columns = {
        {u"Id"_s, R::Int64},
        {u"Name"_s, R::Text},
        {u"Preamble"_s, R::Text},
        {u"RunType"_s, R::Int64},
        {u"StartTime"_s, R::Int64},
        {u"ElapsedStartTime"_s, R::Int64},
        {u"FinishAtLap"_s, R::Int64},
        {u"TimeToGo"_s, R::Int64},
        {u"MinLapTime"_s, R::Int64},
        {u"Active"_s, R::Boolean},
        {u"EventId"_s, R::Int64},
        {u"TrackSolutionId"_s, R::Int64},
        {u"CurrentFlagState"_s, R::Int64},
        {u"CurrentTrackState"_s, R::Int64},
    };
    return columns;
}

const QString tavrinRunColours[3] = {u"Green"_s, u"Yellow"_s, u"Red"_s};

// The member name's value when it is a JSON object; null otherwise (such totals are skipped).
TJsonObject *tavrinRunTotalsObject(TavrinObject &object, const QString &name)
{
    TJsonObject *root = object.object();
    const int32_t index = object.find(name);
    if (!root || index < 0)
        return nullptr;
    TJson *value = root->GetMemberValue(index);
    return value && value->IsObject() ? static_cast<TJsonObject *>(value) : nullptr;
}

// "FlagTotalTime": the three times into the row, and into totals those that the header takes
// while the run's track state (the row's) is another period's. A failure is reported on its own
// and leaves the row to be posted.
void tavrinRunFlagTimes(TavrinModule &module, TavrinHandlerContext &context, const QString &json,
    TavrinRow &row, std::optional<int32_t> trackState, TavrinRunTotals &totals)
{
    TavrinObject times(module, context, u"Run - FlagTotalTime"_s, json);
    TJsonObject *nested = tavrinRunTotalsObject(times, u"FlagTotalTime"_s);
    if (!nested)
        return;
    times.setObject(nested);
    TavrinRunTotals taken;
    times.reported([&] {
        std::optional<double> seconds[3];
        for (int i = 0; i < 3; ++i) {
            if (const std::optional<int64_t> ticks = times.int64(tavrinRunColours[i])) {
                seconds[i] = TavrinTicksToSeconds(double(*ticks));
                row.set(tavrinRunColours[i] + u"Time"_s, *seconds[i]);
            }
        }
        if (!trackState)
            throw std::runtime_error("the run has no track state");
        if (seconds[0] && *trackState != 0 && *seconds[0] < 2147483647.0)
            taken.GreenTime = seconds[0];
        if (seconds[1] && *trackState != 1)
            taken.YellowTime = seconds[1];
        if (seconds[2] && *trackState != 2)
            taken.RedTime = seconds[2];
    });
    totals.GreenTime = taken.GreenTime;
    totals.YellowTime = taken.YellowTime;
    totals.RedTime = taken.RedTime;
}

// "FlagTotalLaps": the three lap counts into the row and the totals; a count beyond 32 bits
// fails the row, naming the member.
void tavrinRunFlagLaps(TavrinObject &object, TavrinRow &row, TavrinRunTotals &totals)
{
    TJsonObject *root = object.object();
    TJsonObject *nested = tavrinRunTotalsObject(object, u"FlagTotalLaps"_s);
    if (!nested)
        return;
    object.setObject(nested);
    std::optional<int32_t> *laps[3] = {&totals.GreenLaps, &totals.YellowLaps, &totals.RedLaps};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int64_t> count = object.int64(tavrinRunColours[i]);
        if (!count)
            continue;
        row.set(tavrinRunColours[i] + u"Laps"_s, qint64(*count));
        if (*count < std::numeric_limits<int32_t>::min()
            || *count > std::numeric_limits<int32_t>::max())
            throw OverflowError("flag lap total out of the 32-bit range");
        *laps[i] = int32_t(*count);
    }
    // Left on the nested object when a read fails, so that the report names its member.
    object.setObject(root);
}

// What the template choice compares with: the session as it stood before the run's header.
SessionCheckState tavrinSessionState(LiveSession &session)
{
    const QMutexLocker lock(&session.input().InputLock);
    return SessionCheckState::take(session.model());
}

// Makes run the active run: the header from the run (and the totals its object carried), the
// event and track, then the SessionInfo row while the session is logged. On the thread that
// handles the object, or on the main thread after a new session; the input-busy flag is held.
void tavrinAdoptRun(TavrinModule &module, const TRun &run, const TavrinRunTotals &totals)
{
    LiveSession &session = module.session();
    module.activeRunId = run.ID;
    const QSqlDatabase bridge = module.handlerConnection(u"Run"_s);
    SessionInfoRow sessionRow;
    bool logging = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        ApplyTavrinRunTotals(totals, model.LiveSessionInfo);
        FillTavrinRunState(run, model.LiveSessionInfo, model.LiveSessionInfo.TimeUnit);
        SessionRowWriter rows(session.database());
        TavrinFlagPeriodTotals(model, &rows);
        if (bridge.isValid()) {
            int64_t eventId = module.activeEventId;
            int64_t trackId = module.activeTrackId;
            FillTavrinRunTrack(
                bridge, run, model, eventId, trackId, module.activeTrackSolutionId.load());
            module.activeEventId = eventId;
            module.activeTrackId = trackId;
        }
        logging = model.DatabaseLogging;
        sessionRow = TavrinSessionInfoRow(model);
    }
    if (!logging)
        return;
    SessionRowWriter writer(session.database());
    if (writer.isOpen())
        writer.writeSessionInfoRow(sessionRow);
}

} // namespace

TavrinRunDecision DecideTavrinRun(
    int64_t runId, bool live, bool overrideRun, int64_t activeRunId, bool noSession)
{
    if (overrideRun && runId != activeRunId)
        return TavrinRunDecision::Ignore;
    if (!live && !noSession)
        return TavrinRunDecision::Ignore;
    return runId == activeRunId ? TavrinRunDecision::Refresh : TavrinRunDecision::NewSession;
}

void ApplyTavrinRunTotals(const TavrinRunTotals &totals, TSessionInfo &info)
{
    auto take = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    take(info.GreenTime, totals.GreenTime);
    take(info.YellowTime, totals.YellowTime);
    take(info.RedTime, totals.RedTime);
    take(info.GreenLaps, totals.GreenLaps);
    take(info.YellowLaps, totals.YellowLaps);
    take(info.RedLaps, totals.RedLaps);
}

void ProcessRUN(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Run"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    bool live = false;
    std::optional<TRun> run;
    TavrinRunTotals totals;
    object.writeRow(
        u"Run"_s, u"Id"_s, [&] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        tavrinRunColumns(),
        [&](TavrinRow &row) {
            run = ReadTavrinRun(row.cursor());
            const std::optional<bool> active = run ? run->Active : std::nullopt;
            if (!active)
                throw std::runtime_error("the run has no Active state");
            live = *active;
            tavrinRunFlagTimes(module, context, json, row, run->CurrentTrackState, totals);
            tavrinRunFlagLaps(object, row, totals);
        });
    // A row that could not be read is no run to decide on.
    if (!run)
        return;

    const bool noSession = object.modelStep(
        [](SessionModel &model) { return model.LiveSessionInfo.SessionCode.isEmpty(); });
    switch (DecideTavrinRun(run->ID, live, module.overrideRun, module.activeRunId, noSession)) {
    case TavrinRunDecision::Ignore:
        // The totals of another run never reach the header.
        if (run->ID == module.activeRunId) {
            SessionRowWriter rows(module.session().database());
            object.modelStep([&](SessionModel &model) {
                ApplyTavrinRunTotals(totals, model.LiveSessionInfo);
                TavrinFlagPeriodTotals(model, &rows);
            });
        }
        return;
    case TavrinRunDecision::Refresh: {
        SessionCheckState before = tavrinSessionState(module.session());
        tavrinAdoptRun(module, *run, totals);
        // A run whose type changed lays the screen out again, on the main thread.
        if (object.modelStep([&](const SessionModel &model) {
                return model.LiveSessionInfo.RunType != before.RunType;
            })) {
            context.sessionStep = [&module, before]() mutable {
                module.session().changes().chooseTemplate(before);
            };
        }
        return;
    }
    case TavrinRunDecision::NewSession:
        // The database of the new session is opened on the main thread; the rows of this pass
        // are committed to the old one first, and the next object waits for the new one.
        context.sessionStep = [&module, run = *run, totals] {
            StartTavrinRunSession(module.session(), run);
            SessionCheckState before = tavrinSessionState(module.session());
            tavrinAdoptRun(module, run, totals);
            // The screen is laid out for the run as the feed's session start lays it out.
            module.session().changes().chooseTemplate(before);
        };
        return;
    }
}

} // namespace vantrel
