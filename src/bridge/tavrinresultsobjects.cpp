#include "bridge/tavrinresultsobjects.h"

#include "bridge/bridgelog.h"
#include "bridge/tavrincompetitorobjects.h"
#include "bridge/tavrinflagobjects.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinresultsassign.h"
#include "bridge/tavrinresultslaps.h"
#include "bridge/tavrinresultswriter.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/laplist.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrowwriter.h"

#include <functional>
#include <limits>
#include <new>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString tavrinResultsIdReport = u"*** ERROR ProcessResults getting Id/RunId "_s;
const QString tavrinResultsAssign1Report
    = u"*** ERROR ProcessResult activeRun Assign to Competitors 1 "_s;
const QString tavrinResultsAssign2Report
    = u"*** ERROR ProcessResult activeRun Assign to Competitors 2 "_s;
const QString tavrinResultsQLapsReport = u"*** ERROR ProcessResult activeRun QLapTimes "_s;
const QString tavrinResultsScoreboardsReport
    = u"*** ERROR ProcessResult activeRun updateScoreboards "_s;
const QString tavrinResultsLapTimes1Report = u"*** ERROR ProcessResult activeRun LapTimes 1 "_s;
const QString tavrinResultsLapTimes2Report = u"*** ERROR ProcessResult activeRun LapTimes 2 "_s;
const QString tavrinResultsCalculationsReport
    = u"*** ERROR ProcessResult activeRun Calculations "_s;
const QString tavrinResultsLapChartReport
    = u"*** ERROR ProcessResult activeRun Update Lap Chart "_s;
const QString tavrinResultsActiveRunReport = u"*** ERROR ProcessResult active Run "_s;
const QString tavrinResultsSessionLogsReport = u"*** ERROR ProcessResult update SessionLogs "_s;
const QString tavrinResultsOverdueReport = u"*** ERROR ProcessResult overdue "_s;
const QString tavrinResultsFlagLeaderReport = u"*** ERROR ProcessResult flag period leader "_s;

// The Driver and Team rows the Results row points to.
void tavrinResultsReadPeople(const QSqlDatabase &db, TavrinResultsRow &row)
{
    if (row.DriverId) {
        if (const auto driver = TavrinFirstValues(db,
                u"SELECT FirstName, LastName, Hometown, License FROM \"Driver\" WHERE Id=?"_s,
                qint64(*row.DriverId)))
            row.driver = TavrinDriverRow {driver->value(0).toString(), driver->value(1).toString(),
                driver->value(2).toString(), driver->value(3).toString()};
    }
    if (row.TeamId) {
        if (const auto team
            = TavrinFirstValues(db, u"SELECT Name FROM \"Team\" WHERE Id=?"_s, qint64(*row.TeamId)))
            row.teamName = team->value(0).toString();
    }
}

// Id or RunId: -1 when absent; nullopt when of another kind or beyond 32 bits (reported).
std::optional<int32_t> tavrinResultsKey(TavrinObject &object, const QString &name)
{
    try {
        const std::optional<double> value = object.number(name);
        if (!value)
            return -1;
        const int64_t whole = TruncToInt64(*value);
        if (whole < std::numeric_limits<int32_t>::min()
            || whole > std::numeric_limits<int32_t>::max())
            throw OverflowError("Results key does not fit 32 bits");
        return int32_t(whole);
    } catch (const std::exception &) {
        TavrinResultsReport(object, tavrinResultsIdReport);
        return std::nullopt;
    }
}

// A step's failure report after the model is let go. The steps read no JSON: the report names
// the member object's member read last.
void tavrinResultsStepReport(
    TavrinObject &object, const TavrinResultsCall &call, const QString &prefix)
{
    if (!call.nested)
        return;
    TJsonObject *top = object.object();
    object.setObject(call.nested);
    if (call.nestedIndex >= 0)
        object.find(call.nested->GetMemberName(call.nestedIndex));
    TavrinResultsReport(object, prefix);
    object.setObject(top);
}

// The failures of a Results object's steps that the member report alone would leave unsaid:
// it names only a member object read last, and a car refused for good or memory that ran out
// must show in the log whatever the object held.
class TavrinResultsRefusals
{
public:
    explicit TavrinResultsRefusals(const TavrinResultsCall &call)
        : m_carNo(call.carNo.left(BridgeOnceLog::MaxKeyLength))
    { }

    // Keeps what the failure of step (its report's words) says, when it is one of these kinds.
    // Under the model's lock: nothing is written yet.
    void note(const QString &step)
    {
        try {
            throw;
        } catch (const SessionReachError &e) {
            // "lap 10000 beyond ...": the first word is what was refused.
            const QString what = QString::fromUtf8(e.what());
            m_once.append({what.section(u' ', 0, 0) + u' ' + m_carNo,
                u"--- ERROR ProcessResult car "_s + m_carNo + u": "_s + what
                    + u"; refused, and logged once for this car"_s});
        } catch (const FieldFullError &e) {
            m_once.append({u"field "_s + m_carNo,
                u"--- ERROR ProcessResult "_s + QString::fromUtf8(e.what())
                    + u"; its objects are refused, logged once for this car"_s});
        } catch (const std::bad_alloc &) {
            m_always.append(step.trimmed() + u": out of memory, car "_s + m_carNo);
        } catch (...) { }
    }

    // After the model is let go.
    void write(TavrinModule &module) const
    {
        for (const auto &[key, line] : m_once)
            module.refusals.write(module.debugLog(), key, line);
        for (const QString &line : m_always)
            module.debugLog().writeLine(line);
    }

private:
    QString m_carNo;
    QList<std::pair<QString, QString>> m_once;
    QStringList m_always;
};

// The car's standing from the row, both copies under one hold of the model; a failed copy is
// reported after the model is let go. False when the row is a standing the car has passed: a
// refresh sends every standing the bridge holds, the older ones first, and one of a lap before
// the car's laps would take the car back to that lap until the newer ones come. Such a row is
// kept in the bridge's database as it came and changes nothing of the car until the transfer
// ends: the car's last such row of the refresh is then taken as live (the dispatcher), unless a
// later row of the car stood, or a live row of the car stood since the transfer began (the
// refresh is older than it). A live row always stands, so that a correction of the laps goes
// through.
bool tavrinResultsStanding(TavrinObject &object, TavrinResultsCall &call, TavrinResultsRow row)
{
    TavrinModule &module = object.module();
    tavrinResultsReadPeople(object.bridgeConnection(), row);
    const int32_t digits = module.session().resultsDigits();
    const CarSettingsFolders folders = object.carSettings();
    bool failed1 = false;
    bool failed2 = false;
    bool passed = false;
    TavrinResultsRefusals refusals(call);
    object.modelStep([&](SessionModel &model) {
        const int32_t known
            = FindOrAddCompetitor(model, row.CarNo, -1, false, -1, -1, false, folders);
        if (object.context().star && known >= 0 && row.Laps) {
            const TCompetitorInfo &car = model.LiveCompetitors[known];
            if (*row.Laps < car.Laps) {
                passed = true;
                return;
            }
            // A reconnect's refresh sends the standing of the car's last completed lap again,
            // after the car's crossings moved on: the car takes its rank and standing, but a lap
            // whose crossing of the line came keeps what that crossing settled, not the car's
            // state of now. (A catch-up's standings come before the crossings: they fill the lap.)
            const int32_t n = car.Laps;
            const auto crossedAt = [&](int32_t line) {
                if (n < 0 || n + 1 >= car.LapList.length() || line < 0)
                    return false;
                const auto &cells = car.LapList[n + 1].Crossings;
                return line < cells.length()
                    && cells[line].ElapsedTime == car.LapList[n].ElapsedTime;
            };
            // Only a lap a Results object already filled counts (its rank is set by that fill
            // alone): a lap that ended in the drop has its Lap object and crossings refreshed
            // before its first standing, which must still fill it.
            call.repeatsLap = *row.Laps == n && row.TotalTime && n >= 0 && n < car.LapList.length()
                && car.LapList[n].Rank != 0
                && TavrinResultsModelTime(model, *row.TotalTime) == car.LapList[n].ElapsedTime
                && (crossedAt(model.TrackData.ControlLineIndex)
                    || crossedAt(model.TrackData.PitControlLineIndex));
        }
        const QString previousDriver = known >= 0 ? model.LiveCompetitors[known].Driver : QString();
        try {
            AssignTavrinResults1(model, row, digits, folders, call.compID);
        } catch (const std::exception &) {
            failed1 = true;
            refusals.note(tavrinResultsAssign1Report);
        }
        if (call.compID >= 0)
            ApplyTavrinDriverChange(
                module, model, model.LiveCompetitors[call.compID], previousDriver);
        try {
            AssignTavrinResults2(model, row, call.compID);
        } catch (const std::exception &) {
            failed2 = true;
            refusals.note(tavrinResultsAssign2Report);
        }
    });
    refusals.write(module);
    if (!passed) {
        module.PassedRefreshStandings.erase(row.CarNo);
        // Only a car of the field: the set stays within the field's size.
        if (!object.context().star && call.compID >= 0)
            module.LiveStandingsInTransfer.insert(row.CarNo);
    } else if (!module.LiveStandingsInTransfer.contains(row.CarNo)) {
        module.PassedRefreshStandings[row.CarNo] = object.json();
    }
    if (failed1)
        tavrinResultsStepReport(object, call, tavrinResultsAssign1Report);
    if (failed2)
        tavrinResultsStepReport(object, call, tavrinResultsAssign2Report);
    return !passed;
}

// The steps of an active run's Results object after the car's standing: the car's laps,
// scoreboards and standings, the session rows and the feed's lap record. They reach the car
// through call.compID (-1: no car, nothing of a car may change).
void tavrinResultsAfterStanding(TavrinObject &object, TavrinResultsCall &call)
{
    if (call.compID < 0)
        return;
    TavrinModule &module = object.module();
    const int32_t compID = call.compID;
    const QString teamCars = module.session().teamCars();
    const QSqlDatabase bridge = object.bridgeConnection();
    // Each step is guarded on its own: a failure keeps what the step wrote, is reported once
    // the model is let go, and the next step runs.
    struct Step
    {
        const QString *report;
        std::function<void(SessionModel &)> run;
    };
    const Step steps[] = {
        {&tavrinResultsQLapsReport,
            [&](SessionModel &model) {
                if (bridge.isValid())
                    TavrinResultsQualifyingLaps(model, bridge, compID, call.RunId);
            }},
        {&tavrinResultsScoreboardsReport,
            [&](SessionModel &model) { TavrinResultsScoreboards(model, compID); }},
        {&tavrinResultsLapTimes1Report,
            [&](SessionModel &model) {
                if (!call.repeatsLap)
                    TavrinResultsLapRecord(model, compID);
            }},
        {&tavrinResultsLapTimes2Report,
            [&](SessionModel &model) {
                if (!call.repeatsLap)
                    TavrinResultsLapFuel(model, compID);
            }},
        {&tavrinResultsCalculationsReport,
            [&](SessionModel &model) { TavrinResultsSecondFastest(model, compID); }},
        {&tavrinResultsLapChartReport,
            [&](SessionModel &model) { TavrinResultsLapChart(model, compID); }},
        {&tavrinResultsActiveRunReport,
            [&](SessionModel &model) { TavrinResultsActiveRun(model, compID, teamCars); }},
        {&tavrinResultsSessionLogsReport,
            [&](SessionModel &model) {
                if (!model.DatabaseLogging)
                    return;
                LapRowWriter rows(module.session().database());
                const CompletedLapRow row = TavrinResultsSessionRow(model, compID, module.now());
                if (rows.sessionTableExists())
                    rows.writeSessionRow(row);
                // One SessionLog row per lap: the lap's first result inserts it, later ones
                // bring it up to date.
                if (!call.repeatsLap) {
                    if (rows.sessionLogTableExists())
                        rows.writeSessionLogRow(row, LapRowWriter::ExistingRow::Rewrite);
                    TavrinResultsResetGaps(model, compID);
                }
                // The car's Competitors row was written from its Competitor object, which
                // states no start position; the Results objects do.
                CompetitorRowWriter competitors(module.session().database());
                if (competitors.competitorsTableExists())
                    competitors.updateStartPosition(TavrinCompetitorRow(
                        model.LiveCompetitors[compID], model.LiveSessionInfo.SessionCode));
            }},
        {&tavrinResultsFlagLeaderReport,
            [&](SessionModel &model) {
                SessionRowWriter rows(module.session().database());
                TavrinFlagPeriodLeader(model, &rows);
                TavrinFlagPeriodLaps(model, &rows);
            }},
    };
    QList<const QString *> failed;
    QByteArray completedLap;
    TavrinResultsRefusals refusals(call);
    object.modelStep([&](SessionModel &model) {
        for (const Step &step : steps) {
            try {
                step.run(model);
            } catch (const std::exception &) {
                failed.append(step.report);
                refusals.note(*step.report);
            }
        }
        try {
            TavrinResultsOverdue(model, compID);
            completedLap = TavrinResultsCompletedLapLine(model, compID);
        } catch (const std::exception &) {
            failed.append(&tavrinResultsOverdueReport);
            refusals.note(tavrinResultsOverdueReport);
        }
    });
    refusals.write(module);
    for (const QString *report : failed)
        tavrinResultsStepReport(object, call, *report);
    module.SendToMLPClients(completedLap);
}

} // namespace

void ProcessRESULTS(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Result"_s, json);
    if (!object.readsObject())
        return;
    TavrinResultsCall call;
    const std::optional<int32_t> id = tavrinResultsKey(object, u"Id"_s);
    if (!id)
        return;
    const std::optional<int32_t> runId = tavrinResultsKey(object, u"RunId"_s);
    if (!runId)
        return;
    call.Id = *id;
    call.RunId = *runId;
    // Without both keys there is no row, and no car to give a standing to.
    if (call.Id < 0 || call.RunId < 0)
        return;
    const std::optional<TavrinResultsRow> row = TavrinResultsWriter(object, call).write();
    if (!row || !object.isActiveRun(call.RunId))
        return;
    if (tavrinResultsStanding(object, call, *row))
        tavrinResultsAfterStanding(object, call);
}

} // namespace vantrel
