/*
 * Turns one Results JSON object into rows of the bridge's database and hands the resulting Results
 * row back as plain values for the live model. write() opens the row by Id and RunId, settles the
 * car number, then lets driver(), team() and the table of items fill columns, with Driver, Team
 * and Lap rows posted on the way and the Results row last. The writer moves one shared cursor,
 * m_object, between the top object and its member objects; each helper that moves it must bring it
 * back, because reads and failure reports both depend on where it stands. A failure in the Driver
 * row, and most failures in the Team row, are reported on the spot and the Results row goes on,
 * while other exceptions end the filling. The values read so far are still returned then, so the
 * caller can go on with the standing.
 */
#include "bridge/tavrinresultswriter.h"

#include "bridge/bridgelog.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tavrinobjectframe.h"
#include "bridge/tavrinresultsassign.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "platform/checked.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Oval-qualifying lap numbers beyond this are not written as Lap rows.
constexpr int32_t tavrinResultsMaxLap = 10000;

// Shared by three cases in write(): the row cannot be opened, a top-level member is passed over,
// or the filling or the post fails.
const QString tavrinResultsRowReport = u"*** ERROR Posting Result "_s;
const QString tavrinResultsDriverReport = u"*** ERROR Posting Driver "_s;
const QString tavrinResultsTeamReport = u"*** ERROR Posting Team "_s;

// A NULL column becomes nullopt, not 0, so that users of the row can tell a stated zero from
// nothing stated.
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
    // The values come from the row's columns, not from the JSON, so they include the changes made
    // on the way in, such as a negative best lap time stored as 0.
    TavrinResultsRow r;
    // The car number is no optional: a NULL column gives an empty string here.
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
    // Left unset on NULL, so that "not off track" stays distinct from "not stated".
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

// A member's lap number: its name in plain decimal, first .. tavrinResultsMaxLap.
std::optional<int32_t> tavrinResultsLapNumber(const QString &name, int32_t first)
{
    bool ok = false;
    const int32_t lap = name.toInt(&ok);
    // Printing the number again and comparing it with the name refuses other spellings of the same
    // lap: "07" parses as 7, but 7 prints as "7", so it is skipped. Without this, "7" and "07" in
    // one object would both write lap 7.
    if (!ok || lap < first || lap > tavrinResultsMaxLap || QString::number(lap) != name)
        return std::nullopt;
    return lap;
}

// One line of the Results object's member handling: top-level columns (block empty) or the
// columns of a member object.
struct TavrinResultsItem
{
    QString block;
    // An entry with an empty column name goes to the column named like its member; write()
    // resolves this.
    QList<TavrinColumn> columns;
};

// The list order is the order of handling. An exception in one item ends the loop in write(), so
// the columns of earlier items are set in the returned row and those of later items are not.
const QList<TavrinResultsItem> &tavrinResultsItems()
{
    using R = TavrinRead;
    constexpr bool G = true;
    // Built once, on the first call, and shared by the calls after it.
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

} // namespace

// Writes two log lines: the failure line, which describes the member the cursor found last, and
// the whole JSON. Callers therefore place the cursor with find() or backToTop() before they
// report.
void TavrinResultsReport(TavrinObject &object, const QString &prefix)
{
    // With no current member there is nothing to name, and neither line is written.
    if (object.currentIndex() < 0)
        return;
    // The length of the standard opening, which prefix replaces. For the type word "Result" it is
    // 18 characters for "*** ERROR Posting ", 6 for the word and 1 for the space, so 25 are cut.
    // This relies on postingFailureLine() opening with exactly these words.
    const qsizetype frameWords = (u"*** ERROR Posting "_s + object.typeWord() + u' ').size();
    BridgeLog &log = object.module().debugLog();
    log.writeLine(prefix + object.postingFailureLine(object.module().now()).mid(frameWords));
    log.writeLine(u"> "_s + object.json() + u" <"_s);
}

// Runs body with the cursor on the member object called name, so that the reads in body see that
// object's members. When the member is absent or is not an object, body does not run and its
// columns keep what they held.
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
        // The cursor must be back at the top before the exception goes on: the handler in write()
        // then names this block as the failed member.
        backToTop(name);
        throw;
    }
    backToTop(name);
}

// Returns the cursor to the top object and makes name its current member again. The member object
// left and its last read member are kept in m_call, from which the later steps of the handler
// build their own failure reports.
void TavrinResultsWriter::backToTop(const QString &name)
{
    // A second call in a row is harmless: the cursor is at the top already, and the record of the
    // member object is not overwritten with the top object. team() relies on this when it calls
    // here inside nested().
    if (m_object.object() != m_top) {
        m_call.nested = m_object.object();
        m_call.nestedIndex = m_object.currentIndex();
        m_object.setObject(m_top);
    }
    m_object.find(name);
}

std::optional<TavrinRow> TavrinResultsWriter::openTable(const QString &table)
{
    // Only DatabaseError counts as a missing table; another exception goes on to the caller.
    try {
        return TavrinRow(m_db, table);
    } catch (const DatabaseError &) {
        return std::nullopt; // the table is not there: its rows are not kept
    }
}

// Links the Results row to its driver and writes the Driver row. It does not use nested(), because
// it handles its own failure while the cursor is still on the Driver object: the report then names
// the member inside it, and the Results row goes on.
void TavrinResultsWriter::driver(TavrinRow &results)
{
    const int32_t index = m_object.find(u"Driver"_s);
    if (index < 0)
        return;
    TJson *value = m_top->GetMemberValue(index);
    // Without an Id there is no key for a Driver row, and DriverId keeps what the row held.
    if (!value || !value->IsObject() || static_cast<TJsonObject *>(value)->Find(u"Id"_s) < 0)
        return;
    m_object.setObject(static_cast<TJsonObject *>(value));
    std::optional<TavrinRow> row;
    try {
        const int64_t id = *m_object.int64(u"Id"_s);
        // Set before the Driver table is touched, so the link stays even when the table is missing
        // or the Driver row fails. A negative id is not taken as a link.
        if (id >= 0)
            results.set(u"DriverId"_s, qint64(id));
        row = openTable(u"Driver"_s);
        if (row) {
            row->open(u"Id"_s, {qint64(id)});
            row->set(u"Id"_s, qint64(id));
            for (const QString &name :
                {u"FirstName"_s, u"LastName"_s, u"Hometown"_s, u"License"_s}) {
                // A member without a text leaves its column alone, so a short Driver object does
                // not blank a name stored earlier.
                if (const std::optional<QString> text = m_object.guardedText(name))
                    row->set(name, *text);
            }
            row->post();
        }
    } catch (const std::exception &) {
        // The row is empty when the failure came before the table was opened. An error of cancel()
        // itself is dropped, so that the first failure still gets its report.
        if (row) {
            try {
                row->cancel();
            } catch (const std::exception &) { }
        }
        TavrinResultsReport(m_object, tavrinResultsDriverReport);
    }
    backToTop(u"Driver"_s);
}

// Links the Results row to its team and writes the Team row. Failures while the Team row is being
// filled or posted are reported here and the Results row goes on; a failure to read the Id or to
// look up the row leaves through nested() and ends write()'s filling.
void TavrinResultsWriter::team(TavrinRow &results)
{
    nested(u"Team"_s, [&] {
        if (m_object.object()->Find(u"Id"_s) < 0)
            return;
        results.set(u"TeamId"_s, qint64(*m_object.int64(u"Id"_s)));
        std::optional<TavrinRow> row = openTable(u"Team"_s);
        if (!row)
            return;
        // The key is taken from the Results row's TeamId, set just above, so the link and the Team
        // row agree.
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
            TavrinResultsReport(m_object, tavrinResultsTeamReport);
        }
    });
}

// Writes one Lap row per member whose name is a lap number from firstLap up to
// tavrinResultsMaxLap; members with other names are skipped. An existing row of the same run, car
// and lap is changed rather than doubled, so fill sets only the columns its source knows.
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
        // Heat entries must be objects, since their fill casts them; times and speeds are plain
        // values and pass as they are.
        if (!lap || (entriesAreObjects && (!entry || !entry->IsObject())))
            continue;
        std::optional<TavrinRow> row = openTable(u"Lap"_s);
        // A missing Lap table ends the walk without an error, as the next members would meet the
        // same.
        if (!row)
            return;
        // The same text serves for the lookup and for the new row's column, so a later object
        // finds the row that this one wrote.
        const QString carNo = row->cursor().storedText(u"CarNo"_s, m_call.carNo);
        // open() returning false means no such row yet, so the three key columns must be filled
        // before the post.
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
            // The failure goes on and ends the Results row's filling too. Laps posted earlier in
            // this walk are not taken back here.
            throw;
        }
    }
}

// Fills the oval-qualifying columns of the Results row and the Lap rows of the run. The car number
// in m_call must be set before this runs, as lapRows() uses it as a key.
void TavrinResultsWriter::ovalQualifying(TavrinRow &results)
{
    nested(u"OvalQualifying"_s, [&] {
        TJsonObject *oval = m_object.object();
        // Stores a member as JSON text in its column and returns the value for the lap rows. Only
        // an absent member gives nullptr; a missing value is treated as JSON null, which is stored
        // as text and then writes no laps, not being an object.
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
        // Speeds land in the rows that the times made: with lap "2" in both Times and Speeds, the
        // first walk posts lap 2 with LapTime, and the second opens that row and adds LapSpeed.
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
        // Reads from whatever object the cursor is on, which is how one list serves both the
        // OvalQualifying object and the OvalDHQualifying object within it. A total that is not
        // there leaves the column alone.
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
        // Heat rows are written only when the object has at least two members; its totals are read
        // in either case.
        if (heats->MemberCount() > 1) {
            lapRows(heats, 1, true, [&](TavrinRow &row, TJson *entry) {
                // The reads below go through the cursor, so it moves to the lap's own entry. It is
                // left there, and the line after the walk brings it back.
                m_object.setObject(static_cast<TJsonObject *>(entry));
                for (const auto &[member, column] : {std::pair {u"Rank"_s, u"LapRank"_s},
                         std::pair {u"Diff"_s, u"DiffTime"_s}, std::pair {u"Gap"_s, u"GapTime"_s},
                         std::pair {u"Status"_s, u"LapStatus"_s}}) {
                    if (const std::optional<int64_t> v = m_object.int64(member))
                        row.set(column, qint64(*v));
                }
            });
        }
        // Needed after the walk, which leaves the cursor on the last heat's entry: the totals
        // would otherwise be read from that heat.
        m_object.setObject(heats);
        // The second pass wins where both objects state a total: TotalTime 100 in OvalQualifying
        // and 200 in OvalDHQualifying leave 200 in the column.
        setTotals();
    });
}

// Returns nullopt only when there is no valid database connection or the Results row cannot be
// opened. A later failure still returns the row's values as they stood, though they were not
// posted.
std::optional<TavrinResultsRow> TavrinResultsWriter::write()
{
    m_db = m_object.bridgeConnection();
    if (!m_db.isValid())
        return std::nullopt;
    // Declared outside the try blocks, so that the handlers can cancel the row and read its
    // values.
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
        TavrinResultsReport(m_object, tavrinResultsRowReport);
        return std::nullopt;
    }
    try {
        if (const std::optional<QString> carNo = m_object.guardedText(u"CarNo"_s))
            row->set(u"CarNo"_s, *carNo);
        // Read back from the row, not from the JSON, so an object that does not state CarNo can
        // still use the one already in the row. The Lap rows and the later steps' log lines need
        // it.
        m_call.carNo = row->value(u"CarNo"_s).toString();
        if (m_call.carNo.isEmpty())
            throw std::invalid_argument("Results row without a car number");

        if (m_object.find(u"Transponder"_s) >= 0) {
            TJson *value = m_top->GetMemberValue(m_object.currentIndex());
            const auto *elements
                = value && value->IsArray() ? static_cast<TJsonArray *>(value) : nullptr;
            // Only the first element counts, and only when it is a number: [5, 9] stores 5, while
            // an empty list or a text leaves the column as it was.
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
            // One body for both kinds of item: called directly it reads the top object, and called
            // through nested() it reads the member object the cursor was moved to.
            auto columns = [&] {
                for (const TavrinColumn &column : item.columns) {
                    std::optional<QVariant> value = m_object.read(column);
                    if (!value) {
                        // A standing's own member of another kind (the laps, the rank, the
                        // total time) is passed over, but never without a word; a null states
                        // nothing.
                        if (item.block.isEmpty() && m_object.currentIndex() >= 0) {
                            const TJson *member
                                = m_object.object()->GetMemberValue(m_object.currentIndex());
                            if (member && !member->IsNull())
                                TavrinResultsReport(m_object, tavrinResultsRowReport);
                        }
                        continue;
                    }
                    // A best lap without a time comes as a negative one.
                    if (column.column == u"BestLapTime"_s && value->toLongLong() < 0)
                        value = QVariant(qint64(0));
                    // Renaming keeps like-named members apart: Laps at the top goes to Laps, in
                    // Diff to DiffLaps and in Gap to GapLaps.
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
        // The Results row is posted last. Driver, Team and Lap rows were posted on their own
        // before it, and the handler below does not undo them.
        row->post();
    } catch (const std::exception &) {
        TavrinResultsReport(m_object, tavrinResultsRowReport);
        // Must come before cancel(), which gives up the pending changes that the caller is to
        // receive. The row surely exists here, since a failure to open it has returned already.
        TavrinResultsRow left = tavrinResultsFromRow(*row);
        try {
            row->cancel();
        } catch (const std::exception &) { }
        return left;
    }
    return tavrinResultsFromRow(*row);
}

} // namespace vantrel
