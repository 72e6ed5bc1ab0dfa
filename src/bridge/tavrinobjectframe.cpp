/*
 * Reads one JSON object received from the bridge and stores its members in a row of the bridge
 * database. TavrinObject parses the text once, and its readers go through find, which remembers
 * the member last looked up so that a later failure can name it. writeRow ties the steps together:
 * it takes the handler's connection, finds or starts the row, copies each present member into its
 * column through TavrinRow::set, and posts. A standard exception on that path ends as two debug
 * log lines and a false result, not in the caller. The free functions at the end convert tick
 * counts and seconds, and fetch the first row of a query.
 */
#include "bridge/tavrinobjectframe.h"

#include "bridge/bridgelog.h"
#include "bridge/tjsonparser.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/connectionstatements.h"
#include "platform/checked.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A value bound for an integer column of 32 bits (wide false) or 64 bits: whole numbers only,
// a fraction rounded half to even, anything outside the column's range refused.
qint64 tavrinFrameWholeNumber(
    const TableCursor &cursor, const QString &column, const QVariant &value, bool wide)
{
    // The code after each call relies on this throwing: a text that is no number would otherwise
    // go on as 0, and an unfit double would reach an undefined cast.
    auto refuse = [&](const QString &shown) {
        throwDatabaseError(
            u"%1: %2 does not fit column %3"_s.arg(cursor.tableName(), shown, column));
    };
    double number = 0;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    // Integers stay off the double path below, since a double holds whole numbers exactly only up
    // to 2^53.
    case QMetaType::LongLong: {
        const qint64 whole = value.toLongLong();
        if (!wide
            && (whole < std::numeric_limits<int32_t>::min()
                || whole > std::numeric_limits<int32_t>::max()))
            refuse(QString::number(whole));
        return whole;
    }
    case QMetaType::Double:
        number = value.toDouble();
        break;
    // Text, and whatever other type arrives, is read as a number with blanks around it allowed: "
    // 12 " gives 12.
    default: {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            refuse(u"'"_s + value.toString() + u"'"_s);
        break;
    }
    }
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested after
    // rounding, so 2147483647.4 still fits 32 bits while 2147483647.5 does not.
    const double whole = std::nearbyint(number);
    const double low = wide ? -9223372036854775808.0 : double(std::numeric_limits<int32_t>::min());
    // The 64-bit upper bound is strict because the largest qint64 has no exact double: it would
    // round up to 2^63, and accepting that value would overflow the cast. Both 32-bit limits are
    // exact as doubles.
    const bool fits = wide ? (whole >= low && whole < 9223372036854775808.0)
                           : (whole >= low && whole <= double(std::numeric_limits<int32_t>::max()));
    if (!fits) // also NaN
        refuse(QString::number(number, 'g', 17));
    return qint64(whole);
}

} // namespace

TavrinRow::TavrinRow(const QSqlDatabase &db, const QString &table)
    : m_cursor(db, table)
{ }

// Returns true with the found row in edit, false with a new row begun. The key values are not
// copied into a new row here, so the caller's columns or fill have to set them.
bool TavrinRow::open(const QString &keyFields, const QVariantList &keyValues)
{
    if (m_cursor.locate(keyFields, keyValues)) {
        m_cursor.edit();
        return true;
    }
    m_cursor.insert();
    return false;
}

void TavrinRow::set(const QString &column, const QVariant &value)
{
    // A null skips the checks below and is handed to the column as null, as is a value for a
    // column that findField does not know.
    if (!value.isNull()) {
        if (const FieldDef *field = m_cursor.findField(column)) {
            if (field->type == FieldType::Integer) {
                m_cursor.setValue(column, tavrinFrameWholeNumber(m_cursor, column, value, false));
                return;
            }
            if (field->type == FieldType::Largeint) {
                m_cursor.setValue(column, tavrinFrameWholeNumber(m_cursor, column, value, true));
                return;
            }
            // Only text needs converting for a Float column; a value that is already numeric goes
            // on unchanged.
            if (field->type == FieldType::Float && value.metaType().id() == QMetaType::QString) {
                bool ok = false;
                const double number = value.toString().trimmed().toDouble(&ok);
                if (!ok)
                    throwDatabaseError(u"%1: '%2' is not a number for column %3"_s.arg(
                        m_cursor.tableName(), value.toString(), column));
                m_cursor.setValue(column, number);
                return;
            }
        }
    }
    m_cursor.setValue(column, value);
}

TavrinObject::TavrinObject(
    TavrinModule &module, TavrinHandlerContext &context, QString typeWord, const QString &json)
    : m_module(module)
    , m_context(context)
    , m_typeWord(std::move(typeWord))
    , m_json(json)
{
    // The connection has decoded the line from UTF-8 already: the text is parsed as it stands.
    TJsonParser parser;
    // m_object points into the tree that m_root holds, so it is usable only as long as that tree.
    // It is set only when the text's top level is a JSON object, not an array or a plain value.
    m_root = parser.Parse(json);
    if (m_root && m_root->IsObject())
        m_object = static_cast<TJsonObject *>(m_root.get());
}

// Handlers can ask this before reading members. Without an object the logged line names "(none)"
// as the member, and the text received follows it.
bool TavrinObject::readsObject()
{
    if (m_object)
        return true;
    reportPostingFailure();
    return false;
}

// Turns the readers to another object, which is only pointed to and has to outlive the reads. The
// remembered index is dropped because it counts members of the previous object and would pick an
// unrelated one here.
void TavrinObject::setObject(TJsonObject *object)
{
    m_object = object;
    m_current = TavrinNoMember;
}

// A miss is remembered too, so a failure reported after it names no member instead of the one
// found before.
int32_t TavrinObject::find(const QString &name)
{
    m_current = m_object ? m_object->Find(name) : TavrinNoMember;
    return m_current;
}

// A null pointer can mean that no member is selected or that the selected member has no value. The
// readers rule out the first by testing find, then let JsonNull() stand in for the second.
TJson *TavrinObject::currentValue() const
{
    if (!m_object || m_current < 0)
        return nullptr;
    return m_object->GetMemberValue(m_current);
}

// Only an absent member gives nothing. A member of another type is still asked for its number,
// unlike in guardedNumber, which treats it as absent.
std::optional<double> TavrinObject::number(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    return value ? value->AsNumber() : JsonNull()->AsNumber();
}

// The value passes through a double, so whole numbers are exact up to 2^53, and a fraction is cut,
// not rounded: 7.9 gives 7.
std::optional<int64_t> TavrinObject::int64(const QString &name)
{
    const std::optional<double> value = number(name);
    if (!value)
        return std::nullopt;
    return TruncToInt64(*value);
}

std::optional<int32_t> TavrinObject::int32(const QString &name)
{
    const std::optional<double> value = number(name);
    if (!value)
        return std::nullopt;
    return TruncToInt32(*value);
}

// The length counts UTF-16 units, so a character outside the basic plane uses two of them. An
// empty text passes.
bool TavrinIsCarNumber(const QString &text)
{
    if (text.size() > TavrinMaxCarNumberLength)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is judged as one character, the ++i stepping over its second half, and
        // a lone half is refused. U+FFFD needs its own test: it counts as printable, yet it is
        // what decoding leaves in place of invalid bytes.
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        else if (c.isSurrogate())
            return false;
        if (code == 0xFFFD || !QChar::isPrint(code))
            return false;
    }
    return true;
}

namespace {

// The parser keeps control characters in strings; a NUL would end the text early in every
// reader of the stored column, and a car number that is no printable text would make a car no
// one can name. Either refuses the value with its row.
void tavrinCheckText(const QString &name, const QString &text)
{
    if (text.contains(QChar(0)))
        throw EJsonError(u"JSON string without NUL characters required"_s);
    // The name compared is that of the JSON member, not of the column it is stored in.
    if ((name == u"CarNo"_s || name == u"CarNoPassed"_s) && !TavrinIsCarNumber(text))
        throw EJsonError(u"car number of at most %1 printable characters required"_s.arg(
            TavrinMaxCarNumberLength));
}

// Another control character (a terminal escape, a line break) is stored as a blank: the text
// keeps its row, and no reader of the column meets the character.
QString tavrinStoredText(QString text)
{
    // This category includes tab and line feed, so "a\tb" is stored as "a b", its length
    // unchanged. A NUL does not get this far, as tavrinCheckText throws on it first.
    const auto control = [](QChar c) { return c.category() == QChar::Other_Control; };
    const QString &shared = text; // scanned without a copy: most texts hold none
    if (std::none_of(shared.begin(), shared.end(), control))
        return text;
    std::replace_if(text.begin(), text.end(), control, QChar(u' '));
    return text;
}

} // namespace

// The check has to come before the blanking: a car number holding a tab would otherwise have it
// turned into a blank, which is printable, and be accepted.
std::optional<QString> TavrinObject::text(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    QString result = value ? value->AsString() : JsonNull()->AsString();
    tavrinCheckText(name, result);
    return tavrinStoredText(std::move(result));
}

std::optional<bool> TavrinObject::boolean(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    return value ? value->AsBoolean() : JsonNull()->AsBoolean();
}

// The guarded readers test the JSON type first and report a mismatch as absent. In writeRow this
// leaves an existing row's column untouched, where the plain reader would ask the value to convert
// itself.
std::optional<double> TavrinObject::guardedNumber(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    if (!value || !value->IsNumber())
        return std::nullopt;
    return value->AsNumber();
}

std::optional<int64_t> TavrinObject::guardedInt64(const QString &name)
{
    const std::optional<double> value = guardedNumber(name);
    if (!value)
        return std::nullopt;
    return TruncToInt64(*value);
}

std::optional<int32_t> TavrinObject::guardedInt32(const QString &name)
{
    const std::optional<double> value = guardedNumber(name);
    if (!value)
        return std::nullopt;
    return TruncToInt32(*value);
}

std::optional<QString> TavrinObject::guardedText(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    if (!value || !value->IsString())
        return std::nullopt;
    QString result = value->AsString();
    tavrinCheckText(name, result);
    return tavrinStoredText(std::move(result));
}

std::optional<bool> TavrinObject::guardedBoolean(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    if (!value || !value->IsBoolean())
        return std::nullopt;
    return value->AsBoolean();
}

std::optional<double> TavrinObject::guardedDateTime(const QString &name)
{
    if (find(name) < 0)
        return std::nullopt;
    TJson *value = currentValue();
    if (!value || !value->IsDateTime())
        return std::nullopt;
    return value->AsDateTime();
}

// Gives nothing when the member is absent or, for a guarded column, of the wrong type; writeRow
// relies on that to tell "leave the column alone" from a value to store.
std::optional<QVariant> TavrinObject::read(const TavrinColumn &column)
{
    const QString &name = column.member;
    auto wrap = [](const auto &value) -> std::optional<QVariant> {
        if (!value)
            return std::nullopt;
        return QVariant::fromValue(*value);
    };
    switch (column.read) {
    case TavrinRead::Number:
        return wrap(column.guarded ? guardedNumber(name) : number(name));
    case TavrinRead::Int64:
        return wrap(column.guarded ? guardedInt64(name) : int64(name));
    case TavrinRead::Int32:
        return wrap(column.guarded ? guardedInt32(name) : int32(name));
    case TavrinRead::Text:
        return wrap(column.guarded ? guardedText(name) : text(name));
    case TavrinRead::Boolean:
        return wrap(column.guarded ? guardedBoolean(name) : boolean(name));
    // Date-times have no plain reader of their own, so the unguarded case is read here in the same
    // way as the others.
    case TavrinRead::DateTime: {
        if (column.guarded)
            return wrap(guardedDateTime(name));
        if (find(name) < 0)
            return std::nullopt;
        TJson *value = currentValue();
        return QVariant((value ? value : JsonNull())->AsDateTime());
    }
    }
    return std::nullopt;
}

QSqlDatabase TavrinObject::bridgeConnection()
{
    return m_module.handlerConnection(m_typeWord);
}

// Runs a step outside writeRow under the same reporting: a standard exception becomes false and a
// log entry naming the member last looked up.
bool TavrinObject::reported(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &) {
        reportPostingFailure();
    }
    return false;
}

// Updates the row with these keys or adds it. In a found row, columns whose members are absent
// keep their values; in a new one they take newRowDefault if it is valid. Returns true only once
// the row is posted.
bool TavrinObject::writeRow(const QString &table, const QString &keyFields,
    const std::function<QVariantList()> &keyValues, const QList<TavrinColumn> &columns,
    const std::function<void(TavrinRow &)> &fill)
{
    // No failure line is written here, because handlerConnection logs the refusal itself;
    // repeating it per object would flood the log while the database is closed.
    const QSqlDatabase db = bridgeConnection();
    if (!db.isValid())
        return false;
    // Declared outside the try so that the handler can cancel an edit under way; it is still empty
    // if reading the keys failed.
    std::optional<TavrinRow> row;
    try {
        // Reading the keys inside the try lets a bad key member be reported like any other, before
        // the table is opened.
        const QVariantList keys = keyValues();
        row.emplace(db, table);
        const bool found = row->open(keyFields, keys);
        for (const TavrinColumn &column : columns) {
            const QString &name = column.column.isEmpty() ? column.member : column.column;
            if (const std::optional<QVariant> value = read(column))
                row->set(name, *value);
            else if (!found && column.newRowDefault.isValid())
                row->set(name, column.newRowDefault);
        }
        // Runs after the columns, so it can add to or replace what they set, and before the post,
        // so its values go into the same write.
        if (fill)
            fill(*row);
        row->post();
        return true;
    } catch (const std::exception &) {
        if (row) {
            // A failing cancel is swallowed so that it cannot hide the first failure, which is
            // still reported below.
            try {
                row->cancel();
            } catch (const std::exception &) { }
        }
        // For a refused column this names the culprit, since set directly follows the read of its
        // member. After a failure in fill or post it names only the last member looked up, which
        // need not be the cause.
        reportPostingFailure();
    }
    return false;
}

// Describes the member at m_current, so it has to be built before another find or setObject moves
// that index. Without a valid index the member shows as "(none)" with an empty value.
QString TavrinObject::postingFailureLine(const QDateTime &now) const
{
    QString member = u"(none)"_s;
    QString value;
    int32_t index = TavrinNoMember;
    if (m_object && m_current >= 0 && m_current < m_object->MemberCount()) {
        index = m_current;
        member = m_object->GetMemberName(index);
        const TJson *v = m_object->GetMemberValue(index);
        value = (v ? v : JsonNull())->ToString(true, false, 2);
    }
    return u"*** ERROR Posting "_s + m_typeWord + u" "_s + member + u" ("_s + QString::number(index)
        + u") ="_s + value + u") @"_s + BridgeLogStamp(now) + u" ***"_s;
}

void TavrinObject::reportPostingFailure()
{
    BridgeLog &log = m_module.debugLog();
    log.writeLine(postingFailureLine(m_module.now()));
    log.writeLine(u"> "_s + m_json + u" <"_s);
}

bool TavrinObject::isActiveRun(int64_t runId) const
{
    return runId == m_module.activeRunId.load();
}

// Ticks are 100 ns long and count from the start of 1970, while the result counts days, with
// 1970-01-01 as day 25569. One day of 864000000000 ticks therefore gives 25570.
double TavrinTicksToDateTime(double ticks)
{
    return ticks / 1e7 / 86400.0 + 25569.0;
}

double TavrinTicksToSeconds(double ticks)
{
    return ticks / 1e7;
}

double TavrinMicrosecondsToSeconds(double microseconds)
{
    return microseconds / 1e6;
}

int64_t TavrinModelTime(double seconds, int32_t timeUnit)
{
    // A unit is a millisecond divided by timeUnit, which counts as 1 when below 1: 93.427 seconds
    // are 93427 units at timeUnit 1 and 934270 at 10.
    const double units = seconds * 1000.0 * double(timeUnit < 1 ? 1 : timeUnit);
    if (!std::isfinite(units) || units >= 9223372036854775808.0 || units < -9223372036854775808.0)
        throw OverflowError("model time out of range");
    // A product within rounding noise of a whole unit is that unit: "1:33.427" reads as
    // 93.4269999... seconds, and cutting its product would lose a millisecond that the text
    // holds. A true fraction of a unit is still cut off.
    const double whole = std::nearbyint(units);
    // The tolerance grows with the value, as the rounding noise does. Near 93427 it is about
    // 0.00009, so 93426.99999999999 becomes 93427 while 93426.9995 is cut to 93426.
    if (std::abs(units - whole) <= 1e-9 * std::max(1.0, std::abs(units)))
        return int64_t(whole);
    return int64_t(std::trunc(units));
}

// Throws instead of wrapping when the result needs more than 32 bits; at timeUnit 1 the limit is
// 2147483.647 seconds, a little under 25 days.
int32_t TavrinModelTime32(double seconds, int32_t timeUnit)
{
    const int64_t units = TavrinModelTime(seconds, timeUnit);
    if (units < std::numeric_limits<int32_t>::min() || units > std::numeric_limits<int32_t>::max())
        throw OverflowError("model time out of the 32-bit range");
    return int32_t(units);
}

int64_t TavrinTicksTimeOfDay(int64_t ticks, int32_t timeUnit)
{
    // Worked out in whole ticks: today's tick counts lie beyond a double's exact integers, and a
    // date-time in days holds a millisecond only to within a rounding, so a conversion through
    // either can land one unit off.
    constexpr int64_t ticksPerMs = 10000;
    constexpr int64_t msPerDay = 86400000;
    const int64_t unit = timeUnit < 1 ? 1 : timeUnit;
    // Floored, so that an instant before 1970 still falls in its own day (both epochs are
    // midnights).
    int64_t ms = ticks / ticksPerMs;
    // Division in C++ cuts toward zero, so a negative count leaves a negative rest. For -1 tick,
    // ms 0 and rest -1 become -1 and 9999, and the time of day is then 86399999 ms, the last of
    // the previous day.
    int64_t rest = ticks % ticksPerMs;
    if (rest < 0) {
        rest += ticksPerMs;
        --ms;
    }
    int64_t msOfDay = ms % msPerDay;
    if (msOfDay < 0)
        msOfDay += msPerDay;
    // Multiplying before dividing keeps the part below a millisecond: 12345 ticks at timeUnit 10
    // are 1 * 10 + 2345 * 10 / 10000 = 12 units.
    return msOfDay * unit + rest * unit / ticksPerMs;
}

// Expects a statement with one placeholder and prepares it on each call. An invalid connection, a
// failing statement and an empty result all give nothing, so the caller cannot tell them apart.
std::optional<QSqlRecord> TavrinFirstRow(
    const QSqlDatabase &db, const QString &sql, const QVariant &value)
{
    if (!db.isValid())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return std::nullopt;
    query.addBindValue(value);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.record();
}

// Like TavrinFirstRow, but it runs a statement obtained from preparedStatement and returns bare
// values in the order of the selected columns. A list is made only when there is a row, so a row
// of nulls still differs from no row.
std::optional<QVariantList> TavrinFirstValues(
    const QSqlDatabase &db, const QString &sql, const QVariant &value)
{
    if (!db.isValid() || !db.isOpen())
        return std::nullopt;
    SqliteStatement *query = nullptr;
    try {
        query = &preparedStatement(db, sql);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    query->bindValue(0, value);
    std::optional<QVariantList> values;
    if (query->exec() && query->next()) {
        const int columns = query->columnCount();
        values.emplace();
        values->reserve(columns);
        for (int c = 0; c < columns; ++c)
            values->append(query->value(c));
    }
    // Reached with or without a row, once the values are copied out: an SQLite statement left in
    // the middle of its result would keep its read lock.
    query->finish();
    return values;
}

} // namespace vantrel
