#include "bridge/tavrinresultsobjects.h"

#include "bridge/bridgelog.h"
#include "bridge/tavrincompetitorobjects.h"
#include "bridge/tavrinflagobjects.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinresultslaps.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/laplist.h"
#include "model/rankchange.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/competitorrowwriter.h"
#include "store/laprowwriter.h"
#include "store/sessiondatabase.h"
#include "store/sessionrowwriter.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Oval-qualifying lap numbers beyond this are not written as Lap rows.
constexpr int32_t tavrinResultsMaxLap = 10000;

const QString tavrinResultsIdReport = u"*** ERROR ProcessResults getting Id/RunId "_s;
const QString tavrinResultsRowReport = u"*** ERROR Posting Result "_s;
const QString tavrinResultsDriverReport = u"*** ERROR Posting Driver "_s;
const QString tavrinResultsTeamReport = u"*** ERROR Posting Team "_s;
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

// The posting failure report with the step's own first words, for the member at the object's
// current member index. A lookup that found nothing names no member: nothing is written then.
void tavrinResultsReport(TavrinObject &object, const QString &prefix)
{
    if (object.currentIndex() < 0)
        return;
    const qsizetype frameWords = (u"*** ERROR Posting "_s + object.typeWord() + u' ').size();
    BridgeLog &log = object.module().debugLog();
    log.writeLine(prefix + object.postingFailureLine(object.module().now()).mid(frameWords));
    log.writeLine(u"> "_s + object.json() + u" <"_s);
}

int32_t tavrinResultsFit32(int64_t value, const char *what)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw OverflowError(std::string("Results ") + what + " does not fit 32 bits");
    return int32_t(value);
}

int32_t tavrinResultsTimeUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit < 1 ? 1 : model.LiveSessionInfo.TimeUnit;
}

// A stored duration (microseconds) in model units, rounded half to even; nullopt when it does
// not fit 64 bits.
std::optional<int64_t> tavrinResultsModelTime(const SessionModel &model, int64_t microseconds)
{
    const double units = std::nearbyint(
        double(microseconds) / 1e6 * 1000.0 * double(tavrinResultsTimeUnit(model)));
    if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0))
        return std::nullopt;
    return int64_t(units);
}

// The same for a 32-bit field of the car: a time that does not fit leaves the field alone.
std::optional<int32_t> tavrinResultsModelTime32(const SessionModel &model, int64_t microseconds)
{
    const std::optional<int64_t> units = tavrinResultsModelTime(model, microseconds);
    if (!units || *units < std::numeric_limits<int32_t>::min()
        || *units > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*units);
}

QString tavrinResultsHex(int64_t id)
{
    return QString::number(quint64(id), 16).toUpper();
}

// Laps down ("2 L") or, without laps, the model time in seconds with the decimals of the session
// and of the results grid, whichever are fewer. Nothing changes when neither column is set.
void tavrinResultsDistance(const SessionModel &model, int32_t resultsDigits,
    std::optional<int64_t> laps, std::optional<int64_t> time, int32_t &lapsField,
    int64_t &timeField, QString &text)
{
    if (laps && *laps > 0) {
        lapsField = tavrinResultsFit32(*laps, "laps");
        text = QString::number(lapsField) + u" L"_s;
        if (time) {
            if (const std::optional<int64_t> units = tavrinResultsModelTime(model, *time))
                timeField = *units;
        }
        return;
    }
    if (!time)
        return;
    const std::optional<int64_t> units = tavrinResultsModelTime(model, *time);
    if (!units)
        return;
    lapsField = 0;
    timeField = *units;
    // No time behind is no gap, as the feed's lap leaves the leader's cells empty.
    if (timeField == 0) {
        text.clear();
        return;
    }
    const int32_t decimals
        = std::clamp(std::min(resultsDigits, model.LiveSessionInfo.Decimals), 0, 9);
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    text = locale.toString(
        double(timeField) / 1000.0 / double(tavrinResultsTimeUnit(model)), 'f', decimals);
}

std::optional<int64_t> tavrinResultsInt(const TavrinRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

std::optional<QString> tavrinResultsText(const TavrinRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (value.isNull())
        return std::nullopt;
    return value.toString();
}

// The row as it stands, posted or left by a failure.
TavrinResultsRow tavrinResultsFromRow(const TavrinRow &row)
{
    TavrinResultsRow r;
    r.CarNo = row.value(u"CarNo"_s).toString();
    r.DriverId = tavrinResultsInt(row, u"DriverId"_s);
    r.Equipment = tavrinResultsText(row, u"Equipment"_s);
    r.TeamId = tavrinResultsInt(row, u"TeamId"_s);
    r.EntrantId = tavrinResultsInt(row, u"EntrantId"_s);
    r.StartPosition = tavrinResultsInt(row, u"StartPosition"_s);
    r.LiveRank = tavrinResultsInt(row, u"LiveRank"_s);
    r.Rank = tavrinResultsInt(row, u"Rank"_s);
    r.Laps = tavrinResultsInt(row, u"Laps"_s);
    r.LapsLed = tavrinResultsInt(row, u"LapsLed"_s);
    r.DiffTime = tavrinResultsInt(row, u"DiffTime"_s);
    r.DiffLaps = tavrinResultsInt(row, u"DiffLaps"_s);
    r.GapTime = tavrinResultsInt(row, u"GapTime"_s);
    r.GapLaps = tavrinResultsInt(row, u"GapLaps"_s);
    r.LiveGapBehind = tavrinResultsInt(row, u"LiveGapBehind"_s);
    r.BestLap = tavrinResultsInt(row, u"BestLap"_s);
    r.BestLapTime = tavrinResultsInt(row, u"BestLapTime"_s);
    r.SecondBestLap = tavrinResultsInt(row, u"SecondBestLap"_s);
    r.SecondBestLapTime = tavrinResultsInt(row, u"SecondBestLapTime"_s);
    r.LastLapTime = tavrinResultsInt(row, u"LastLapTime"_s);
    r.TotalTime = tavrinResultsInt(row, u"TotalTime"_s);
    r.Marker = tavrinResultsInt(row, u"Marker"_s);
    r.Status = tavrinResultsText(row, u"Status"_s);
    if (const QVariant offTrack = row.value(u"OffTrack"_s); !offTrack.isNull())
        r.OffTrack = offTrack.toBool();
    r.TotalPitStops = tavrinResultsInt(row, u"TotalPitStops"_s);
    r.LastPitLap = tavrinResultsInt(row, u"LastPitLap"_s);
    r.LapsSincePit = tavrinResultsInt(row, u"LapsSincePit"_s);
    r.DriverPoints = tavrinResultsInt(row, u"DriverPoints"_s);
    r.EntrantPoints = tavrinResultsInt(row, u"EntrantPoints"_s);
    r.EnginePoints = tavrinResultsInt(row, u"EnginePoints"_s);
    r.NonTowTime = tavrinResultsInt(row, u"NonTowTime"_s);
    r.NonTowLap = tavrinResultsInt(row, u"NonTowLap"_s);
    r.NonTowRank = tavrinResultsInt(row, u"NonTowRank"_s);
    r.OvalQualifyingTotalTime = tavrinResultsInt(row, u"OvalQualifyingTotalTime"_s);
    r.RacePassesTotal = tavrinResultsInt(row, u"RacePassesTotal"_s);
    r.RacePassesPassed = tavrinResultsInt(row, u"RacePassesPassed"_s);
    r.OvertakeRemaining = tavrinResultsInt(row, u"OvertakeRemaining"_s);
    r.TireType = tavrinResultsInt(row, u"TireType"_s);
    return r;
}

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

// A member's lap number: its name in plain decimal, first .. tavrinResultsMaxLap.
std::optional<int32_t> tavrinResultsLapNumber(const QString &name, int32_t first)
{
    bool ok = false;
    const int32_t lap = name.toInt(&ok);
    if (!ok || lap < first || lap > tavrinResultsMaxLap || QString::number(lap) != name)
        return std::nullopt;
    return lap;
}

// One line of the Results object's member handling: top-level columns (block empty) or the
// columns of a member object.
struct TavrinResultsItem
{
    QString block;
    QList<TavrinColumn> columns;
};

const QList<TavrinResultsItem> &tavrinResultsItems()
{
    using R = TavrinRead;
    constexpr bool G = true;
    static const QList<TavrinResultsItem> items = {
        {{},
            {{u"EntrantId"_s, R::Int64, {}, G}, {u"StartPosition"_s, R::Int64, {}, G},
                {u"LiveRank"_s, R::Int64, {}, G}, {u"Rank"_s, R::Int64, {}, G},
                {u"Laps"_s, R::Int64, {}, G}, {u"LapsLed"_s, R::Int64, {}, G}}},
        {u"Diff"_s, {{u"Time"_s, R::Int64, u"DiffTime"_s}, {u"Laps"_s, R::Int64, u"DiffLaps"_s}}},
        {u"Gap"_s, {{u"Time"_s, R::Int64, u"GapTime"_s}, {u"Laps"_s, R::Int64, u"GapLaps"_s}}},
        {u"LiveGap"_s,
            {{u"Ahead"_s, R::Int64, u"LiveGapAhead"_s},
                {u"Behind"_s, R::Int64, u"LiveGapBehind"_s}}},
        {u"BestLap"_s,
            {{u"Time"_s, R::Int64, u"BestLapTime"_s}, {u"Speed"_s, R::Number, u"BestLapSpeed"_s},
                {u"Number"_s, R::Int64, u"BestLap"_s}, {u"RunId"_s, R::Int64, u"BestLapRunId"_s}}},
        {u"SecondBestLap"_s,
            {{u"Time"_s, R::Int64, u"SecondBestLapTime"_s},
                {u"Speed"_s, R::Number, u"SecondBestLapSpeed"_s},
                {u"Number"_s, R::Int64, u"SecondBestLap"_s},
                {u"RunId"_s, R::Int64, u"SecondBestLapRunId"_s}}},
        {u"OverallBestLap"_s,
            {{u"Time"_s, R::Int64, u"OverallBestLapTime"_s},
                {u"Speed"_s, R::Number, u"OverallBestLapSpeed"_s},
                {u"Number"_s, R::Int64, u"OverallBestLap"_s},
                {u"RunId"_s, R::Int64, u"OverallBestLapRunId"_s}}},
        {u"LastLap"_s,
            {{u"Time"_s, R::Int64, u"LastLapTime"_s}, {u"Speed"_s, R::Number, u"LastLapSpeed"_s}}},
        {{},
            {{u"AverageSpeed"_s, R::Number, {}, G}, {u"TotalTime"_s, R::Int64, {}, G},
                {u"Marker"_s, R::Int64, {}, G}, {u"Status"_s, R::Text, {}, G},
                {u"Comment"_s, R::Text, {}, G}, {u"OffTrack"_s, R::Boolean, {}, G}}},
        {u"PitStops"_s,
            {{u"Total"_s, R::Int64, u"TotalPitStops"_s},
                {u"PitLastLap"_s, R::Int64, u"LastPitLap"_s},
                {u"LapsSincePit"_s, R::Int64, u"LapsSincePit"_s}}},
        {u"Points"_s,
            {{u"Driver"_s, R::Int64, u"DriverPoints"_s},
                {u"Entrant"_s, R::Int64, u"EntrantPoints"_s},
                {u"Engine"_s, R::Int64, u"EnginePoints"_s},
                {u"PitStopPerformance"_s, R::Int64, u"PitStopPerformance"_s}}},
        // Its own handling: memo texts and Lap rows.
        {u"OvalQualifying"_s, {}},
        {u"NonTow"_s,
            {{u"Time"_s, R::Int64, u"NonTowTime"_s, G},
                // The bridge database spells the column so.
                {u"Speed"_s, R::Number, u"NonTownSpeed"_s, G},
                {u"Lap"_s, R::Int64, u"NonTowLap"_s, G},
                {u"Rank"_s, R::Int64, u"NonTowRank"_s, G}}},
        {u"RacePasses"_s,
            {{u"Total"_s, R::Int64, u"RacePassesTotal"_s, G},
                {u"Passed"_s, R::Int64, u"RacePassesPassed"_s, G}}},
        {u"Telemetry"_s,
            {{u"OvertakeRemaining"_s, R::Int64, u"OvertakeRemaining"_s, G},
                {u"TireType"_s, R::Int64, u"TireType"_s, G}}},
        {u"Corvo500Qualifying"_s,
            {{u"Attempt"_s, R::Int64, u"Corvo500QualifyingAttempt"_s, G},
                {u"OnBubble"_s, R::Boolean, u"Corvo500QualifyingOnBubble"_s, G},
                {u"QualId"_s, R::Int64, u"Corvo500QualifyingQualId"_s, G},
                {u"Period"_s, R::Int64, u"Corvo500QualifyingPeriod"_s, G}}},
    };
    return items;
}

// Writes the rows of one Results object: the Results row with the Driver, Team and
// oval-qualifying Lap rows. Reads go through the object, so that a failure report names the
// member read last: the top-level member, or inside Driver the Driver's own member.
class TavrinResultsWriter
{
public:
    TavrinResultsWriter(TavrinObject &object, TavrinResultsCall &call)
        : m_object(object)
        , m_call(call)
        , m_top(object.object())
    { }

    // The Results row as it stands after the object (also when a failure left it unposted, so
    // that the car takes what the object did give); nullopt when the row could not be found or
    // started, or the bridge database is closed.
    std::optional<TavrinResultsRow> write();

private:
    // Reads inside the member object name (when it is a JSON object); the top-level member
    // stays name afterwards, also when the body throws.
    template<class Body> void nested(const QString &name, const Body &body);
    void backToTop(const QString &name);
    void driver(TavrinRow &results);
    void team(TavrinRow &results);
    void ovalQualifying(TavrinRow &results);
    // Lap rows of the members of laps named by a lap number from firstLap (only those that are
    // objects when entriesAreObjects), each found by run, car and lap or inserted, then filled.
    void lapRows(TJson *laps, int32_t firstLap, bool entriesAreObjects,
        const std::function<void(TavrinRow &, TJson *)> &fill);
    std::optional<TavrinRow> openTable(const QString &table);

    TavrinObject &m_object;
    TavrinResultsCall &m_call;
    TJsonObject *m_top;
    QSqlDatabase m_db;
};

template<class Body> void TavrinResultsWriter::nested(const QString &name, const Body &body)
{
    const int32_t index = m_object.find(name);
    if (index < 0)
        return;
    TJson *value = m_top->GetMemberValue(index);
    if (!value || !value->IsObject())
        return;
    m_object.setObject(static_cast<TJsonObject *>(value));
    try {
        body();
    } catch (...) {
        backToTop(name);
        throw;
    }
    backToTop(name);
}

void TavrinResultsWriter::backToTop(const QString &name)
{
    if (m_object.object() != m_top) {
        m_call.nested = m_object.object();
        m_call.nestedIndex = m_object.currentIndex();
        m_object.setObject(m_top);
    }
    m_object.find(name);
}

std::optional<TavrinRow> TavrinResultsWriter::openTable(const QString &table)
{
    try {
        return TavrinRow(m_db, table);
    } catch (const DatabaseError &) {
        return std::nullopt; // the table is not there: its rows are not kept
    }
}

void TavrinResultsWriter::driver(TavrinRow &results)
{
    const int32_t index = m_object.find(u"Driver"_s);
    if (index < 0)
        return;
    TJson *value = m_top->GetMemberValue(index);
    if (!value || !value->IsObject() || static_cast<TJsonObject *>(value)->Find(u"Id"_s) < 0)
        return;
    m_object.setObject(static_cast<TJsonObject *>(value));
    std::optional<TavrinRow> row;
    try {
        const int64_t id = *m_object.int64(u"Id"_s);
        if (id >= 0)
            results.set(u"DriverId"_s, qint64(id));
        row = openTable(u"Driver"_s);
        if (row) {
            row->open(u"Id"_s, {qint64(id)});
            row->set(u"Id"_s, qint64(id));
            for (const QString &name :
                {u"FirstName"_s, u"LastName"_s, u"Hometown"_s, u"License"_s}) {
                if (const std::optional<QString> text = m_object.guardedText(name))
                    row->set(name, *text);
            }
            row->post();
        }
    } catch (const std::exception &) {
        if (row) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
        }
        tavrinResultsReport(m_object, tavrinResultsDriverReport);
    }
    backToTop(u"Driver"_s);
}

void TavrinResultsWriter::team(TavrinRow &results)
{
    nested(u"Team"_s, [&] {
        if (m_object.object()->Find(u"Id"_s) < 0)
            return;
        results.set(u"TeamId"_s, qint64(*m_object.int64(u"Id"_s)));
        std::optional<TavrinRow> row = openTable(u"Team"_s);
        if (!row)
            return;
        row->open(u"Id"_s, {results.value(u"TeamId"_s)});
        try {
            row->set(u"Id"_s, qint64(*m_object.int64(u"Id"_s)));
            if (const std::optional<QString> name = m_object.text(u"Name"_s))
                row->set(u"Name"_s, *name);
            row->post();
        } catch (const std::exception &) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
            // The report names the Results member: the whole Team object.
            backToTop(u"Team"_s);
            tavrinResultsReport(m_object, tavrinResultsTeamReport);
        }
    });
}

void TavrinResultsWriter::lapRows(TJson *laps, int32_t firstLap, bool entriesAreObjects,
    const std::function<void(TavrinRow &, TJson *)> &fill)
{
    if (!laps || !laps->IsObject())
        return;
    auto *members = static_cast<TJsonObject *>(laps);
    for (int32_t i = 0; i < members->MemberCount(); ++i) {
        const std::optional<int32_t> lap
            = tavrinResultsLapNumber(members->GetMemberName(i), firstLap);
        TJson *entry = members->GetMemberValue(i);
        if (!lap || (entriesAreObjects && (!entry || !entry->IsObject())))
            continue;
        std::optional<TavrinRow> row = openTable(u"Lap"_s);
        if (!row)
            return;
        const QString carNo = row->cursor().storedText(u"CarNo"_s, m_call.carNo);
        if (!row->open(u"RunId;CarNo;LapCount"_s, {qint64(m_call.RunId), carNo, *lap})) {
            row->set(u"RunId"_s, qint64(m_call.RunId));
            row->set(u"CarNo"_s, carNo);
            row->set(u"LapCount"_s, *lap);
        }
        try {
            fill(*row, entry);
            row->post();
        } catch (...) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
            throw;
        }
    }
}

void TavrinResultsWriter::ovalQualifying(TavrinRow &results)
{
    nested(u"OvalQualifying"_s, [&] {
        TJsonObject *oval = m_object.object();
        auto memo = [&](const QString &member, const QString &column) -> TJson * {
            const int32_t index = m_object.find(member);
            if (index < 0)
                return nullptr;
            TJson *value = oval->GetMemberValue(index);
            results.set(column, (value ? value : JsonNull())->ToString(true, false, 2));
            return value ? value : JsonNull();
        };
        auto number = [](TJson *value) { return (value ? value : JsonNull())->AsNumber(); };
        if (TJson *times = memo(u"Times"_s, u"OvalQualifyingTimes"_s)) {
            lapRows(times, 0, false, [&](TavrinRow &row, TJson *value) {
                row.set(u"LapTime"_s, qint64(TruncToInt64(number(value))));
            });
        }
        if (TJson *speeds = memo(u"Speeds"_s, u"OvalQualifyingSpeeds"_s)) {
            lapRows(speeds, 0, false,
                [&](TavrinRow &row, TJson *value) { row.set(u"LapSpeed"_s, number(value)); });
        }
        using R = TavrinRead;
        const QList<TavrinColumn> totals = {
            {u"TotalTime"_s, R::Int64, u"OvalQualifyingTotalTime"_s, true},
            {u"Speed"_s, R::Number, u"OvalQualifyingSpeed"_s, true},
            {u"Status"_s, R::Int64, u"OvalQualifyingStatus"_s, true},
        };
        auto setTotals = [&] {
            for (const TavrinColumn &column : totals) {
                if (const std::optional<QVariant> value = m_object.read(column))
                    results.set(column.column, *value);
            }
        };
        setTotals();
        const int32_t index = m_object.find(u"OvalDHQualifying"_s);
        if (index < 0)
            return;
        TJson *value = oval->GetMemberValue(index);
        if (!value || !value->IsObject())
            return;
        auto *heats = static_cast<TJsonObject *>(value);
        if (heats->MemberCount() > 1) {
            lapRows(heats, 1, true, [&](TavrinRow &row, TJson *entry) {
                m_object.setObject(static_cast<TJsonObject *>(entry));
                for (const auto &[member, column] : {std::pair {u"Rank"_s, u"LapRank"_s},
                         std::pair {u"Diff"_s, u"DiffTime"_s}, std::pair {u"Gap"_s, u"GapTime"_s},
                         std::pair {u"Status"_s, u"LapStatus"_s}}) {
                    if (const std::optional<int64_t> v = m_object.int64(member))
                        row.set(column, qint64(*v));
                }
            });
        }
        m_object.setObject(heats);
        setTotals();
    });
}

std::optional<TavrinResultsRow> TavrinResultsWriter::write()
{
    m_db = m_object.bridgeConnection();
    if (!m_db.isValid())
        return std::nullopt;
    std::optional<TavrinRow> row;
    try {
        row.emplace(m_db, u"Results"_s);
        row->open(u"Id;RunId"_s, {qint64(m_call.Id), qint64(m_call.RunId)});
        row->set(u"Id"_s, qint64(m_call.Id));
        row->set(u"RunId"_s, qint64(m_call.RunId));
    } catch (const std::exception &) {
        if (row) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
        }
        tavrinResultsReport(m_object, tavrinResultsRowReport);
        return std::nullopt;
    }
    try {
        if (const std::optional<QString> carNo = m_object.guardedText(u"CarNo"_s))
            row->set(u"CarNo"_s, *carNo);
        m_call.carNo = row->value(u"CarNo"_s).toString();
        if (m_call.carNo.isEmpty())
            throw std::invalid_argument("Results row without a car number");

        if (m_object.find(u"Transponder"_s) >= 0) {
            TJson *value = m_top->GetMemberValue(m_object.currentIndex());
            const auto *elements
                = value && value->IsArray() ? static_cast<TJsonArray *>(value) : nullptr;
            if (elements && elements->ElementCount() > 0) {
                TJson *first = elements->GetElement(0);
                if (first && first->IsNumber())
                    row->set(u"Transponder"_s, qint64(TruncToInt64(first->AsNumber())));
            }
        }
        driver(*row);
        if (const std::optional<QString> equipment = m_object.guardedText(u"Equipment"_s))
            row->set(u"Equipment"_s, *equipment);
        team(*row);

        for (const TavrinResultsItem &item : tavrinResultsItems()) {
            auto columns = [&] {
                for (const TavrinColumn &column : item.columns) {
                    std::optional<QVariant> value = m_object.read(column);
                    if (!value)
                        continue;
                    // A best lap without a time comes as a negative one.
                    if (column.column == u"BestLapTime"_s && value->toLongLong() < 0)
                        value = QVariant(qint64(0));
                    row->set(column.column.isEmpty() ? column.member : column.column, *value);
                }
            };
            if (item.block.isEmpty())
                columns();
            else if (item.block == u"OvalQualifying"_s)
                ovalQualifying(*row);
            else
                nested(item.block, columns);
        }
        row->post();
    } catch (const std::exception &) {
        tavrinResultsReport(m_object, tavrinResultsRowReport);
        TavrinResultsRow left = tavrinResultsFromRow(*row);
        try {
            row->cancel();
        } catch (const std::exception &) { }
        return left;
    }
    return tavrinResultsFromRow(*row);
}

// Id or RunId: -1 when absent or not a number; nullopt when it does not fit 32 bits (reported).
std::optional<int32_t> tavrinResultsKey(TavrinObject &object, const QString &name)
{
    try {
        const std::optional<double> value = object.guardedNumber(name);
        if (!value)
            return -1;
        const int64_t whole = TruncToInt64(*value);
        if (whole < std::numeric_limits<int32_t>::min()
            || whole > std::numeric_limits<int32_t>::max())
            throw OverflowError("Results key does not fit 32 bits");
        return int32_t(whole);
    } catch (const std::exception &) {
        tavrinResultsReport(object, tavrinResultsIdReport);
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
    tavrinResultsReport(object, prefix);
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
// later row of the car stood. A live row always stands, so that a correction of the laps goes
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
                && tavrinResultsModelTime(model, *row.TotalTime) == car.LapList[n].ElapsedTime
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
    if (passed)
        module.PassedRefreshStandings[row.CarNo] = object.json();
    else
        module.PassedRefreshStandings.erase(row.CarNo);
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

QString TavrinResultsTireLetter(int64_t code)
{
    switch (code) {
    case 0:
        return u"P"_s;
    case 1:
        return u"A"_s;
    case 2:
        return u"W"_s;
    default:
        return u"U"_s;
    }
}

void AssignTavrinResults1(SessionModel &model, const TavrinResultsRow &row, int32_t resultsDigits,
    const CarSettingsFolders &folders, int32_t &compID)
{
    compID = -1;
    if (row.CarNo.isEmpty())
        throw std::invalid_argument("Results row without a car number");
    const int32_t index = FindOrAddCompetitor(model, row.CarNo, -1, true, -1, -1, false, folders);
    if (index < 0)
        throw std::invalid_argument("no car for the number '" + row.CarNo.toStdString() + "'");
    compID = index;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.Number = row.CarNo;
    if (car.DriverID.length() < 12)
        car.DriverID.setLength(12);
    if (row.Equipment) {
        car.Make = *row.Equipment;
        car.DriverID[3] = *row.Equipment;
    }
    if (row.DriverId && row.driver) {
        car.DriverID[1] = tavrinResultsHex(*row.DriverId);
        ApplyTavrinDriver(car, *row.driver);
    }
    if (row.TeamId && row.teamName) {
        car.DriverID[6] = tavrinResultsHex(*row.TeamId);
        if (!row.teamName->isEmpty())
            car.TeamName = *row.teamName;
    }
    if (row.EntrantId)
        car.DriverID[8] = tavrinResultsHex(*row.EntrantId);
    if (row.StartPosition)
        car.StartPosition = *row.StartPosition;
    // A standing that completes a lap: the position-change mark compares with the rank before it.
    if (row.Laps && *row.Laps > car.Laps)
        car.PrevRank = RankBeforeLap(car, car.Rank);
    if (row.LiveRank)
        car.LiveRank = tavrinResultsFit32(*row.LiveRank, "LiveRank");
    if (row.Rank)
        car.Rank = tavrinResultsFit32(*row.Rank, "Rank");
    car.QualifyingPosition = car.Rank;
    if (row.Laps)
        car.Laps = tavrinResultsFit32(*row.Laps, "Laps");
    car.CurrentLap = tavrinResultsFit32(int64_t(car.Laps) + 1, "CurrentLap");
    tavrinResultsDistance(
        model, resultsDigits, row.DiffLaps, row.DiffTime, car.LapsDown, car.DiffTime, car.Diff);
    tavrinResultsDistance(
        model, resultsDigits, row.GapLaps, row.GapTime, car.GapLaps, car.GapTime, car.Gap);
}

void AssignTavrinResults2(SessionModel &model, const TavrinResultsRow &row, int32_t compID)
{
    if (compID < 0 || compID >= model.LiveCompetitors.length())
        throw std::invalid_argument("Results row without a car");
    TCompetitorInfo &car = model.LiveCompetitors[compID];
    auto time32 = [&](std::optional<int64_t> column, int32_t &field) {
        if (column) {
            if (const std::optional<int32_t> units = tavrinResultsModelTime32(model, *column))
                field = *units;
        }
    };
    auto time64 = [&](std::optional<int64_t> column, int64_t &field) {
        if (column) {
            if (const std::optional<int64_t> units = tavrinResultsModelTime(model, *column))
                field = *units;
        }
    };
    auto count32 = [](std::optional<int64_t> column, int32_t &field, const char *what) {
        if (column)
            field = tavrinResultsFit32(*column, what);
    };
    time32(row.LiveGapBehind, car.GapOnTrack);
    count32(row.BestLap, car.FastLap, "BestLap");
    time64(row.BestLapTime, car.FastTime);
    // The car's best of the session ranks it among the field's bests, as the feed's best time.
    if (row.BestLapTime)
        car.OverallBestTime = car.FastTime;
    count32(row.SecondBestLap, car.SecondBestLap, "SecondBestLap");
    time64(row.SecondBestLapTime, car.SecondBestTime);
    time64(row.LastLapTime, car.LapTime);
    time64(row.TotalTime, car.ElapsedTime);
    if (row.Status) {
        // "Active" says only that the car is in the field: the car's own status stands.
        if (*row.Status != u"Active"_s)
            car.Status = *row.Status;
        else if (car.Status.isEmpty())
            car.Status = u"IN PIT"_s;
    }
    if (row.OffTrack)
        car.OffTrack = *row.OffTrack;
    // The session rows and the standings show the laps led as the bridge counts them.
    if (row.LapsLed)
        car.LapsLed = *row.LapsLed;
    if (row.TotalPitStops)
        car.PitStops = *row.TotalPitStops;
    if (row.LastPitLap)
        car.LastPitLap = *row.LastPitLap;
    else if (row.LapsSincePit)
        car.LastPitLap = int64_t(car.Laps) - *row.LapsSincePit;
    else
        car.LastPitLap = 0;
    car.LapStatus = row.Marker && *row.Marker == 7 ? u"P"_s : u"T"_s;
    if (row.DriverPoints) {
        car.Points = tavrinResultsFit32(*row.DriverPoints, "DriverPoints");
        car.DriverPoints = car.Points;
    }
    count32(row.EntrantPoints, car.EntrantPoints, "EntrantPoints");
    count32(row.EnginePoints, car.EnginePoints, "EnginePoints");
    time32(row.NonTowTime, car.NonTowFastTime);
    count32(row.NonTowLap, car.NonTowFastLap, "NonTowLap");
    count32(row.NonTowRank, car.NonTowRank, "NonTowRank");
    time32(row.OvalQualifyingTotalTime, car.QTotalTime);
    count32(row.RacePassesTotal, car.Passes, "RacePassesTotal");
    count32(row.RacePassesPassed, car.TimesPassed, "RacePassesPassed");
    count32(row.OvertakeRemaining, car.PushToPassRemaining, "OvertakeRemaining");
    if (row.TireType)
        car.Tire = TavrinResultsTireLetter(*row.TireType);
}

void ProcessRESULTS(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Result"_s, json);
    if (!object.object())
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
