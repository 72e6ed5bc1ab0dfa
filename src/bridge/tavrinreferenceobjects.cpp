/*
 * Stores bridge reference objects as rows of bridge tables, keyed by Id. Most handlers build a
 * TavrinObject on the stack, check that the body can be read and that Id is present, and pass a
 * member table to writeRow, which locates, fills and posts the row and reports a failure. Series
 * takes an array too and repeats the same step per element. Event works on the row directly,
 * because session updates sit between locating the row and finishing with it; those updates run
 * under InputLock. The static column tables are the only state kept here between calls.
 */
#include "bridge/tavrinreferenceobjects.h"

#include "bridge/tavrinobjectframe.h"
#include "common/dbtools.h"
#include "model/sessionmodel.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The Event row's date span overlaps a stored event's: both dates bound, so that no date format
// stands between the object and the comparison.
bool tavrinReferenceEventOverlaps(const QSqlDatabase &db, double beginDate, double endDate)
{
    // Two spans overlap when each begins no later than the other ends, ends included. A stored
    // event of days 10 to 12 and an incoming one of days 12 to 14 pass both tests (10<=14,
    // 12>=12), so one shared day is enough. A stored row with a NULL date never matches.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT [Id] FROM [Event] WHERE ([BeginDate]<=?) AND ([EndDate]>=?)"_s))
        throwDatabaseError(query.lastError().text());
    // The placeholders are positional: the end date goes first because the first test is on
    // BeginDate. Swapped, the query would find only events that cover the whole incoming span.
    query.addBindValue(endDate);
    query.addBindValue(beginDate);
    if (!query.exec())
        throwDatabaseError(query.lastError().text());
    return query.next();
}

// LIMIT 1 ends the probe at the first row, so its cost does not grow with the table. The table
// name is quoted into the text because SQL cannot bind an identifier.
bool tavrinReferenceTableEmpty(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT 1 FROM "_s + QuoteSqlIdentifier(table) + u" LIMIT 1"_s))
        throwDatabaseError(query.lastError().text());
    return !query.next();
}

// The Name of the Series row with that Id; nullopt when there is none.
std::optional<QString> tavrinReferenceSeriesName(const QSqlDatabase &db, int64_t seriesId)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT [Name] FROM [Series] WHERE [Id] = ? LIMIT 1"_s))
        throwDatabaseError(query.lastError().text());
    query.addBindValue(qint64(seriesId));
    if (!query.exec())
        throwDatabaseError(query.lastError().text());
    if (!query.next())
        return std::nullopt;
    // A NULL Name comes back as an empty text, not as nullopt, so ProcessEvent keeps the old
    // series name only when the row itself is absent.
    return query.value(0).toString();
}

// Series, Team and TireTypeStatus: the Id gate, then the row keyed by the Id as an Int64.
void tavrinReferenceKeepRow(
    TavrinObject &object, const QString &table, const QList<TavrinColumn> &columns)
{
    // The gate asks only for presence. An Id that is null or a text gets through and fails in the
    // key read below, where writeRow reports it.
    if (!object.passesIdGate())
        return;
    // The dereference rests on the gate: with the member present, int64 either gives a value or
    // throws. The read stays inside the lambda so that the throw becomes a posting failure naming
    // Id.
    object.writeRow(
        table, u"Id"_s, [&object] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        columns);
}

// Shared by the single-object and the array path of ProcessSeries. The list is built on first use,
// which C++ guards when two threads arrive together, and the reference stays valid afterwards.
const QList<TavrinColumn> &tavrinSeriesColumns()
{
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Int64},
        {u"Preamble"_s, TavrinRead::Text},
        {u"Name"_s, TavrinRead::Text},
        {u"Active"_s, TavrinRead::Boolean},
    };
    return columns;
}

} // namespace

void ProcessDriver(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Driver"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    // No line is guarded: a null LastName refuses the whole row, while an absent one leaves the
    // stored name as it was. The key below is read as a double too, the same way as the Id column.
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Number},
        {u"FirstName"_s, TavrinRead::Text},
        {u"LastName"_s, TavrinRead::Text},
        {u"Hometown"_s, TavrinRead::Text},
        {u"License"_s, TavrinRead::Text},
    };
    object.writeRow(
        u"Driver"_s, u"Id"_s, [&object] { return QVariantList {*object.number(u"Id"_s)}; },
        columns);
}

void ProcessEntrant(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Entrant"_s, json);
    if (!object.readsObject() || !object.passesIdGate())
        return;
    // The supplier defaults name a new entry's car; a stored value is never overwritten by them.
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Number, {}, true},
        {u"TeamId"_s, TavrinRead::Number, {}, true},
        {u"SeriesId"_s, TavrinRead::Number, {}, true},
        {u"Class"_s, TavrinRead::Text, {}, true},
        {u"Name"_s, TavrinRead::Text, {}, true},
        {u"CarNo"_s, TavrinRead::Text, {}, true},
        {u"Engine"_s, TavrinRead::Text, {}, true},
        {u"Chassis"_s, TavrinRead::Text, {}, true, u"Dallara"_s},
        {u"Tire"_s, TavrinRead::Text, {}, true, u"Firestone"_s},
    };
    // Only the columns are guarded. The key read is not, so an Id of another kind still fails the
    // row with a report, whereas a null TeamId merely leaves its column alone.
    object.writeRow(
        u"Entrant"_s, u"Id"_s, [&object] { return QVariantList {qint64(*object.int64(u"Id"_s))}; },
        columns);
}

void ProcessEngineMileage(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"EngineMileage"_s, json);
    if (!object.readsObject() || object.find(u"Id"_s) < 0)
        return;
    // The index is the one find has just set in the condition above, so no other lookup may come
    // between them.
    const TJson *id = object.object()->GetMemberValue(object.currentIndex());
    // An Id that is neither number nor text drops the object without a report, unlike in
    // ProcessDriver, where the key read raises one.
    if (!id->IsNumber() && !id->IsString())
        return;
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Int64, {}, true},
        {u"StartFinishLaps"_s, TavrinRead::Int64, {}, true},
        {u"PitInLaps"_s, TavrinRead::Int64, {}, true},
        {u"EntrantId"_s, TavrinRead::Int64, {}, true},
        {u"EngineId"_s, TavrinRead::Int64, {}, true},
        {u"RunId"_s, TavrinRead::Int64, {}, true},
        {u"CarNo"_s, TavrinRead::Text, {}, true},
        {u"Miles"_s, TavrinRead::Int64, {}, true},
    };
    object.writeRow(
        u"EngineMileage"_s, u"Id"_s,
        [&object, id] {
            if (id->IsNumber())
                return QVariantList {*object.int32(u"Id"_s)};
            // Makes Id the current member again, so that a failed conversion below is reported
            // under its name.
            object.find(u"Id"_s);
            bool ok = false;
            // The whole text must be an integer within 32 bits: "42" gives 42, while "42a", an
            // empty text and "3000000000" leave ok false and refuse the row.
            const int32_t key = id->AsString().toInt(&ok);
            if (!ok)
                throw EJsonError(u"'"_s + id->AsString() + u"' is not a valid integer value"_s);
            return QVariantList {key};
        },
        columns);
}

void ProcessEvent(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Event"_s, json);
    // An absent Id and one of another kind both give nullopt here, so the event is dropped without
    // a report. Past this gate the unguarded int64 read of Id has a number to work on.
    if (!object.readsObject() || !object.guardedNumber(u"Id"_s))
        return;
    // Fetched before anything else happens, so with the bridge database closed the session header
    // stays untouched as well.
    const QSqlDatabase db = object.bridgeConnection();
    if (!db.isValid())
        return;
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Number, {}, true},
        {u"TrackId"_s, TavrinRead::Number, {}, true},
        {u"SeriesId"_s, TavrinRead::Number, {}, true},
        {u"Name"_s, TavrinRead::Text, {}, true},
        {u"BeginDate"_s, TavrinRead::DateTime, {}, true},
        {u"EndDate"_s, TavrinRead::DateTime, {}, true},
        {u"Round"_s, TavrinRead::Number, {}, true},
    };
    const qint64 id = *object.int64(u"Id"_s);
    // Declared outside the reported step so that the cleanup at the end can still reach the row
    // after a failure. It stays empty when the table cannot be opened.
    std::optional<TavrinRow> row;
    object.reported([&] {
        row.emplace(db, u"Event"_s);
        if (!row->open(u"Id"_s, {id})) {
            // A false result means that open has already begun an insert. It is dropped while the
            // stored events are searched, and the second open starts it anew.
            row->cancel();
            // A new event names the session's event unless it falls in the days of one stored.
            if (tavrinReferenceTableEmpty(db, u"Event"_s)
                || !tavrinReferenceEventOverlaps(db,
                    object.guardedDateTime(u"BeginDate"_s).value_or(0.0),
                    object.guardedDateTime(u"EndDate"_s).value_or(0.0))) {
                // Reached with an empty table or no overlap. A missing date counts as 0, which is
                // 1899-12-30: with BeginDate 45000 and no EndDate, no event that begins after that
                // day can overlap.
                if (const std::optional<QString> name = object.guardedText(u"Name"_s))
                    object.modelStep(
                        [&](SessionModel &model) { model.LiveSessionInfo.EventName = *name; });
            }
            row->open(u"Id"_s, {id});
        }
        // Writes under the member's own name and applies no new-row default, so a table line that
        // gives a column name or a default would have no effect here.
        for (const TavrinColumn &column : columns) {
            if (const std::optional<QVariant> value = object.read(column))
                row->set(column.member, *value);
        }
        row->post();
        // Read back from the posted row, not from the JSON: an update that carries only Id and
        // Round still yields the stored Name and SeriesId.
        const QVariant name = row->value(u"Name"_s);
        const QVariant seriesId = row->value(u"SeriesId"_s);
        // The row is already posted at this point. The throw makes a report and skips the session
        // update below.
        if (name.isNull() || seriesId.isNull())
            throwDatabaseError(u"Event: the row has no Name or SeriesId"_s);
        // Looked up before the model step, so that InputLock is not held during a database query.
        const std::optional<QString> seriesName
            = tavrinReferenceSeriesName(db, seriesId.toLongLong());
        // Without a stored Series row the series id is still set, while the series name keeps its
        // earlier text.
        object.modelStep([&](SessionModel &model) {
            model.LiveSessionInfo.EventName = name.toString();
            model.LiveSessionInfo.Int299 = int32_t(seriesId.toLongLong());
            if (seriesName)
                model.LiveSessionInfo.Series = *seriesName;
        });
    });
    // A failure inside the step was reported and swallowed, so control arrives here either way.
    // Browse means the row was posted; in another state a half-written edit or insert would
    // otherwise wait for the next post.
    if (row && row->cursor().state() != TableCursor::State::Browse)
        row->cancel();
}

void ProcessSeries(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Series"_s, json);
    // The root is examined here instead of through readsObject, which would refuse an array.
    TJson *root = object.root();
    if (root->IsObject()) {
        tavrinReferenceKeepRow(object, u"Series"_s, tavrinSeriesColumns());
        return;
    }
    if (!root->IsArray()) {
        object.reportPostingFailure();
        return;
    }
    const auto *array = static_cast<const TJsonArray *>(root);
    const int32_t count = array->ElementCount();
    const int32_t handled = std::min(count, TavrinMaxArrayElements);
    for (int32_t i = 0; i < handled; ++i) {
        TJson *element = array->GetElement(i);
        // Elements that are not objects are passed over without a report, but they still count
        // towards the limit.
        if (!element || !element->IsObject())
            continue;
        // Must come before the row step, whose reads go to the object set here. A failing element
        // is reported by writeRow and the loop goes on with the next.
        object.setObject(static_cast<TJsonObject *>(element));
        tavrinReferenceKeepRow(object, u"Series"_s, tavrinSeriesColumns());
    }
    // With 10003 elements the first 10000 are handled and the line names the 3 left over.
    if (count > handled)
        module.debugLog().writeLine(u"*** ERROR Series: "_s + QString::number(count - handled)
            + u" elements beyond "_s + QString::number(TavrinMaxArrayElements) + u" not handled"_s);
}

void ProcessTeam(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"Team"_s, json);
    if (!object.readsObject())
        return;
    tavrinReferenceKeepRow(
        object, u"Team"_s, {{u"Id"_s, TavrinRead::Int64}, {u"Name"_s, TavrinRead::Text}});
}

void ProcessTireTypeStatus(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
{
    TavrinObject object(module, context, u"TireTypeStatus"_s, json);
    if (!object.readsObject())
        return;
    // The members are unguarded, so a null LapNo refuses the whole row, as does a CarNo that
    // TavrinIsCarNumber rejects.
    static const QList<TavrinColumn> columns {
        {u"Id"_s, TavrinRead::Int64},
        {u"RunId"_s, TavrinRead::Int64},
        {u"CarNo"_s, TavrinRead::Text},
        {u"LapNo"_s, TavrinRead::Int64},
        {u"TireTypeStatus"_s, TavrinRead::Int64},
        {u"TireChangeStatus"_s, TavrinRead::Int64},
    };
    tavrinReferenceKeepRow(object, u"TireTypeStatus"_s, columns);
}

} // namespace vantrel
