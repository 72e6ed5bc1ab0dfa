#pragma once

#include "bridge/bridgedispatcher.h"
#include "bridge/tavrinmodule.h"
#include "bridge/tjson.h"
#include "session/livesession.h"
#include "store/tablecursor.h"

#include <QList>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

// What every bridge object handler shares: one object's per-call state with its member reads and
// the current member index, the Id gate, the posting-failure report, the bridge row writer, the
// active-run test, the model step and the conversions of bridge times.
//
// A handler is one function serving both thread forms: it runs on whichever thread runs the
// dispatch pass (the bridge worker or the main thread), one object at a time. Its model part runs
// as a model step, under the live session's InputLock, never waiting for the main thread; its
// bridge rows go through the calling thread's bridge connection inside the pass's transaction.
//
// A typical handler:
//
//     void ProcessTeam(TavrinModule &module, TavrinHandlerContext &context, const QString &json)
//     {
//         TavrinObject object(module, context, u"Team"_s, json);
//         if (!object.object() || !object.passesIdGate())
//             return;
//         object.writeRow(u"Team"_s, u"Id"_s, [&] { return QVariantList {*object.int64(u"Id"_s)};
//         },
//             {{u"Id"_s, TavrinRead::Int64}, {u"Name"_s, TavrinRead::Text}});
//     }

namespace vantrel {

class TavrinObject;

// How a member is read. Number is the JSON number as a double; Int64 and Int32 truncate it
// (TruncToInt64, TruncToInt32); DateTime is an ISO-8601 text as a date-time (days since
// 1899-12-30).
enum class TavrinRead { Number, Int64, Int32, Text, Boolean, DateTime };

// One line of a handler's member table: the member, how it is read, its column (the member's
// own name when empty). A guarded member of another JSON kind (a null included) is skipped
// without error; an unguarded one fails the row. A member that is absent, or skipped, leaves its
// column as it was, except that a new row gets newRowDefault when one is given.
struct TavrinColumn
{
    TavrinColumn(QString member, TavrinRead read, QString column = {}, bool guarded = false,
        QVariant newRowDefault = {})
        : member(std::move(member))
        , read(read)
        , column(std::move(column))
        , guarded(guarded)
        , newRowDefault(std::move(newRowDefault))
    { }

    QString member;
    TavrinRead read = TavrinRead::Number;
    QString column;
    bool guarded = false;
    QVariant newRowDefault;
};

// The longest car number taken: the bridge database's car number columns hold ten characters.
inline constexpr qsizetype TavrinMaxCarNumberLength = 10;

// A car number is a short printable text: at most TavrinMaxCarNumberLength characters, none of
// them a control or escape character, an unpaired surrogate or the replacement character that
// undecodable bytes leave. An empty number passes (its handlers find no car for it).
bool TavrinIsCarNumber(const QString &text);

// The member index of a lookup that found nothing.
inline constexpr int32_t TavrinNoMember = -1;

// Counts taken from one object are bounded: elements of an array beyond this are not handled.
inline constexpr int32_t TavrinMaxArrayElements = 10000;

// A row of one bridge table being written: found by its key and edited, or inserted. Values are
// stored as the column's kind says: a number going into an Integer or LargeInt column is rounded
// half to even, and one outside the column's range (32 or 64 bits), or a text that is not a
// number, is refused with DatabaseError rather than stored wrapped. Used on the thread of its
// connection.
class TavrinRow
{
public:
    // Throws DatabaseError when the table does not exist.
    TavrinRow(const QSqlDatabase &db, const QString &table);

    // Locates the row by the key columns (separated by ";") and starts editing it, or starts a
    // new row. True when the row was found.
    bool open(const QString &keyFields, const QVariantList &keyValues);
    bool isNew() const { return m_cursor.state() == TableCursor::State::Insert; }

    void set(const QString &column, const QVariant &value);
    QVariant value(const QString &column) const { return m_cursor.value(column); }
    // Writes the row; it stays current for reads after.
    void post() { m_cursor.post(); }
    // Drops an unposted edit or insert, so that no half-written row waits for the next post.
    void cancel() { m_cursor.cancel(); }

    TableCursor &cursor() { return m_cursor; }

private:
    TableCursor m_cursor;
};

// One object line being handled: the parsed JSON, the object being read, the current member
// index and the report of a posting failure. Made on the stack of the handler call, on the
// thread that runs the pass.
class TavrinObject
{
public:
    // Parses json; a parse error leaves as EJsonError (the dispatcher logs it). typeWord names
    // the object in the failure report ("*** ERROR Posting " + typeWord ...).
    TavrinObject(
        TavrinModule &module, TavrinHandlerContext &context, QString typeWord, const QString &json);

    TavrinModule &module() { return m_module; }
    TavrinHandlerContext &context() { return m_context; }
    const QString &typeWord() const { return m_typeWord; }
    const QString &json() const { return m_json; }

    TJson *root() const { return m_root.get(); }
    // The object being read: the root when it is a JSON object, else null until setObject.
    TJsonObject *object() const { return m_object; }
    // Whether the root is a JSON object to read. A body of another kind (an array, a number)
    // is refused with a posting failure report that names no member.
    bool readsObject();
    // Reads from another object of the tree from now on (an element of an array root).
    void setObject(TJsonObject *object);

    // Looks the member up by exact name (its last occurrence) and makes the result the current
    // member index, TavrinNoMember when absent.
    int32_t find(const QString &name);
    bool has(const QString &name) { return find(name) >= 0; }
    int32_t currentIndex() const { return m_current; }

    // The Id gate: "Id" is present (with any value, null included).
    bool passesIdGate() { return has(QStringLiteral("Id")); }

    // Reads: nullopt when the member is absent; EJsonError when it is of another kind ("JSON
    // number required" and the like; a null is of no kind). A text's other control characters
    // come as blanks, so that no stored text holds one. A text that holds a NUL character,
    // or a car number ("CarNo", "CarNoPassed") that TavrinIsCarNumber refuses, raises EJsonError
    // in the guarded read too: its row is refused, never written with the text blanked.
    std::optional<double> number(const QString &name);
    std::optional<int64_t> int64(const QString &name);
    std::optional<int32_t> int32(const QString &name);
    std::optional<QString> text(const QString &name);
    std::optional<bool> boolean(const QString &name);
    // Guarded reads: nullopt also when the member is of another kind.
    std::optional<double> guardedNumber(const QString &name);
    std::optional<int64_t> guardedInt64(const QString &name);
    std::optional<int32_t> guardedInt32(const QString &name);
    std::optional<QString> guardedText(const QString &name);
    std::optional<bool> guardedBoolean(const QString &name);
    std::optional<double> guardedDateTime(const QString &name);
    // A member read as the table line says, as the value its column takes; nullopt when absent
    // or, guarded, of another kind.
    std::optional<QVariant> read(const TavrinColumn &column);

    // The calling thread's bridge connection; invalid (logged once by the module) while the
    // bridge database is closed.
    QSqlDatabase bridgeConnection();

    // Writes a bridge row: the key values (read inside, so that a key read that fails is a
    // posting failure naming the key), locate, edit or insert, the members of the table in
    // order, then fill (columns of the handler's own), post. Any failure cancels the row and is
    // reported; returns false then, and when the bridge database is closed.
    bool writeRow(const QString &table, const QString &keyFields,
        const std::function<QVariantList()> &keyValues, const QList<TavrinColumn> &columns,
        const std::function<void(TavrinRow &)> &fill = {});

    // Runs one step of the handler; a failure (any std::exception) is reported as a posting
    // failure and gives false.
    bool reported(const std::function<void()> &step);

    // The two report lines in the debug log, for the member at the current member index:
    //   "*** ERROR Posting <type> <member> (<index>) =<value, pretty-printed>) @<y-m-d h:nn:ss>
    //   ***"
    //   "> <JSON text as received> <"
    // With no current member the member is "(none)" at index -1 and the value is left out.
    void reportPostingFailure();
    // The first report line, stamped at now.
    QString postingFailureLine(const QDateTime &now) const;

    // The active-run test: the object's RunId is the run that feeds the session.
    bool isActiveRun(int64_t runId) const;

    // Where FindOrAddCompetitor reads a new car's settings: the live session's car folders.
    CarSettingsFolders carSettings() const { return m_module.session().folders().carSettings; }

    // The model part of a handler: runs step on the live session model under InputLock, on the
    // calling thread. The step must not wait for the main thread.
    template<class Step> decltype(auto) modelStep(Step &&step)
    {
        LiveSession &session = m_module.session();
        const QMutexLocker lock(&session.input().InputLock);
        return step(session.model());
    }

private:
    TJson *currentValue() const;

    TavrinModule &m_module;
    TavrinHandlerContext &m_context;
    QString m_typeWord;
    QString m_json;
    TJsonPtr m_root;
    TJsonObject *m_object = nullptr;
    int32_t m_current = TavrinNoMember;
};

// Bridge times. Instants are 100-ns ticks since 1970-01-01 00:00; durations are ticks or
// microseconds.
double TavrinTicksToDateTime(double ticks); // days since 1899-12-30
double TavrinTicksToSeconds(double ticks);
double TavrinMicrosecondsToSeconds(double microseconds);
// Seconds as a model time: Trunc(seconds x 1000 x timeUnit), a product within rounding noise of
// a whole unit taken as that unit; a time unit below 1 counts as 1.
// Throws OverflowError beyond the 64-bit range.
int64_t TavrinModelTime(double seconds, int32_t timeUnit);
// The same for a 32-bit model field: throws OverflowError outside the 32-bit range.
int32_t TavrinModelTime32(double seconds, int32_t timeUnit);
// A bridge instant's time of day in model units, in [0, one day): the whole model units of the
// ticks since midnight; a time unit below 1 counts as 1.
int64_t TavrinTicksTimeOfDay(int64_t ticks, int32_t timeUnit);

// The fields of the first row of a query with one bound value; nullopt when the connection is
// not valid, the query fails or there is no row.
std::optional<QSqlRecord> TavrinFirstRow(
    const QSqlDatabase &db, const QString &sql, const QVariant &value);

// The columns of the first row of such a query, through a statement kept prepared on the
// connection: for the lookups that run for every object of a bulk transfer.
std::optional<QVariantList> TavrinFirstValues(
    const QSqlDatabase &db, const QString &sql, const QVariant &value);

} // namespace vantrel
