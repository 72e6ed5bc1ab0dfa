#include "store/laprowwriter.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "common/daynumber.h"
#include "store/sessiondatabase.h"
#include "store/sessionschema.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString SessionTable = u"Session"_s;
const QString SessionLogTable = u"SessionLog"_s;

// One value of a row as it is bound: an integer, a real, a text or null.
struct RowValue
{
    enum class Kind { Null, Integer, Real, Text };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QString text;

    void bindTo(SqliteStatement &query, int position) const
    {
        switch (kind) {
        case Kind::Integer:
            query.bindInt64(position, integer);
            break;
        case Kind::Real:
            query.bindDouble(position, real);
            break;
        case Kind::Text:
            query.bindText(position, text); // a null text binds NULL
            break;
        case Kind::Null:
            query.bindNull(position);
            break;
        }
    }
};

// The values of one row in the order of its statement's columns; texts are
// cut to the widths of those columns. Numbers are held as what they bind to, so
// a row written once per lap builds no variants.
class RowValues
{
public:
    explicit RowValues(const std::vector<int> &widths)
        : m_widths(widths)
    {
        m_values.reserve(widths.size());
    }

    template<typename T> void set(const QString &, T value)
    {
        RowValue v;
        if constexpr (std::is_floating_point_v<T>) {
            v.kind = RowValue::Kind::Real;
            v.real = value;
        } else {
            static_assert(std::is_integral_v<T>);
            v.kind = RowValue::Kind::Integer;
            v.integer = qint64(value);
        }
        m_values.push_back(std::move(v));
    }
    template<typename T> void set(const QString &name, const std::optional<T> &value)
    {
        if (value)
            set(name, *value);
        else
            m_values.emplace_back();
    }
    void setText(const QString &, const QString &text)
    {
        RowValue v;
        v.kind = RowValue::Kind::Text;
        v.text = CutToColumnWidth(text, m_widths.at(m_values.size()));
        m_values.push_back(std::move(v));
    }

    const std::vector<RowValue> &values() const { return m_values; }

private:
    const std::vector<int> &m_widths;
    std::vector<RowValue> m_values;
};

// The columns both tables take in the same place of the order, from Laps to LapsLed.
template<typename Row> void setStanding(Row &table, const CompletedLapRow &row)
{
    table.set(u"Laps"_s, row.Laps);
    table.set(u"ElapsedTime"_s, qint64(row.ElapsedTime));
    table.set(u"TOD"_s, qint64(row.TOD));
    table.set(u"LapTime"_s, qint64(row.LapTime));
    table.setText(u"LapStatus"_s, row.LapStatus);
    table.set(u"FastTime"_s, qint64(row.FastTime));
    table.set(u"FastLap"_s, row.FastLap);
    table.set(u"TimeBLeader"_s, row.TimeBLeader);
    table.set(u"LapsBLeader"_s, row.LapsBLeader);
    table.set(u"TimeBPrec"_s, row.TimeBPrec);
    table.set(u"LapsBPrec"_s, row.LapsBPrec);
    table.set(u"OverallRank"_s, row.OverallRank);
    table.set(u"OverallBestTime"_s, qint64(row.OverallBestTime));
    table.setText(u"Status"_s, row.Status);
    table.setText(u"TrackStatus"_s, row.TrackStatus);
    table.set(u"PitStops"_s, qint64(row.PitStops));
    table.set(u"LastPitLap"_s, qint64(row.LastPitLap));
    table.set(u"StartPosition"_s, qint64(row.StartPosition));
    table.set(u"LapsLed"_s, qint64(row.LapsLed));
}

template<typename Row> void setWeather(Row &table, const LapWeatherValues &weather)
{
    table.set(u"TrackTemp"_s, weather.TrackTemp);
    table.set(u"AmbTemp"_s, weather.AmbTemp);
    table.set(u"Humidity"_s, weather.Humidity);
    table.set(u"Pressure"_s, weather.Pressure);
    table.set(u"WindSpeed"_s, weather.WindSpeed);
    table.setText(u"WindDirection"_s, weather.WindDirection);
    table.set(u"WindChill"_s, weather.WindChill);
    table.set(u"DewPoint"_s, weather.DewPoint);
    table.set(u"HeatIndex"_s, weather.HeatIndex);
}

// The Session row's columns after its key, as writeSessionRow sets them.
template<typename Row> void setSessionColumns(Row &table, const CompletedLapRow &row)
{
    table.set(u"Rank"_s, row.Rank);
    table.setText(u"Class"_s, row.Class);
    setStanding(table, row);
    table.set(u"TimeStamp"_s, toDayNumber(row.TimeStamp));
    table.set(u"GreenFlagStops"_s, row.GreenFlagStops);
    table.set(u"PushToPass"_s, row.PushToPass);
    table.setText(u"TireType"_s, row.TireType);
    if (row.Weather)
        setWeather(table, *row.Weather);
    if (row.LeaderLap)
        table.set(u"LeaderLap"_s, *row.LeaderLap);
}

template<typename Row> void setSessionLogColumns(Row &table, const CompletedLapRow &row)
{
    table.setText(u"SessionCode"_s, row.SessionCode);
    table.setText(u"Number"_s, row.Number);
    table.set(u"TransponderID"_s, row.TransponderID);
    table.setText(u"Driver"_s, row.Driver);
    table.setText(u"Class"_s, row.Class);
    table.set(u"Rank"_s, row.Rank);
    setStanding(table, row);
    table.set(u"LeaderLap"_s, row.LeaderLap);
    table.set(u"GreenFlagStops"_s, row.GreenFlagStops);
    table.set(u"PushToPass"_s, row.PushToPass);
    table.set(u"DP2P"_s, row.DP2P);
    table.setText(u"TireType"_s, row.TireType);
    table.set(u"GapOnTrack"_s, row.GapOnTrack);
    table.setText(u"PriorCar"_s, row.PriorCar);
    table.set(u"MinimumGap"_s, row.MinimumGap);
    table.set(u"MinGapOnStraights"_s, row.MinGapOnStraights);
    table.set(u"TimeStamp"_s, toDayNumber(row.TimeStamp));
    if (row.Weather)
        setWeather(table, *row.Weather);
}

// Collects only the column names of a row shape, to build its statements once.
class ColumnNames
{
public:
    template<typename T> void set(const QString &column, const T &) { names.append(column); }
    void setText(const QString &column, const QString &) { names.append(column); }
    QStringList names;
};

QString insertStatement(const QString &table, const QStringList &columns)
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted.append(QuoteSqlIdentifier(column));
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(QuoteSqlIdentifier(table), quoted.join(u", "_s),
        QStringList(columns.size(), u"?"_s).join(u", "_s));
}

// Rows differ in shape only by whether they carry the weather and the
// leader's lap: four statements of each kind, built once.
size_t shapeOf(const CompletedLapRow &row)
{
    return (row.Weather ? 1 : 0) | (row.LeaderLap ? 2 : 0);
}

CompletedLapRow sampleOfShape(size_t shape)
{
    CompletedLapRow row;
    if (shape & 1)
        row.Weather = LapWeatherValues();
    if (shape & 2)
        row.LeaderLap = 0;
    return row;
}

// The statements of one row shape and the widths of their columns.
struct Shape
{
    std::vector<int> widths;
    QString insert;
    QString update; // Session only
    QString updateKept; // Session only: the same for a remembered row, its key checked too
    QString updateChanged; // SessionLog only: the update, made only when a value differs
};

Shape shapeFor(const QString &table, const QStringList &columns)
{
    Shape shape;
    for (const QString &column : columns)
        shape.widths.push_back(TextColumnWidth(table, column));
    shape.insert = insertStatement(table, columns);
    QStringList assignments;
    for (const QString &column : columns)
        assignments.append(QuoteSqlIdentifier(column) + u" = ?"_s);
    shape.update = u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(
        QuoteSqlIdentifier(table), assignments.join(u", "_s));
    shape.updateKept = shape.update + u" AND %1 IS ? AND %2 IS ? AND %3 IS ?"_s.arg(
        QuoteSqlIdentifier(u"SessionCode"_s), QuoteSqlIdentifier(u"Number"_s),
        QuoteSqlIdentifier(u"TransponderID"_s));
    // The time of writing is not a value sent: a row that differs only there is the same.
    QStringList same;
    for (const QString &column : columns) {
        if (column != u"TimeStamp"_s)
            same.append(QuoteSqlIdentifier(column) + u" IS ?"_s);
    }
    shape.updateChanged = shape.update + u" AND NOT (%1)"_s.arg(same.join(u" AND "_s));
    return shape;
}

// The key columns come first, then the others as writeSessionRow sets them.
const Shape &sessionShape(size_t shape)
{
    static const std::array<Shape, 4> shapes = [] {
        std::array<Shape, 4> all;
        for (size_t s = 0; s < all.size(); ++s) {
            ColumnNames names;
            names.names = {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s};
            setSessionColumns(names, sampleOfShape(s));
            all[s] = shapeFor(SessionTable, names.names);
        }
        return all;
    }();
    return shapes[shape];
}

const QStringList &sessionLogColumns(size_t shape)
{
    static const std::array<QStringList, 4> columns = [] {
        std::array<QStringList, 4> all;
        for (size_t s = 0; s < all.size(); ++s) {
            ColumnNames names;
            setSessionLogColumns(names, sampleOfShape(s));
            all[s] = names.names;
        }
        return all;
    }();
    return columns[shape];
}

const Shape &sessionLogShape(size_t shape)
{
    static const std::array<Shape, 4> shapes = [] {
        std::array<Shape, 4> all;
        for (size_t s = 0; s < all.size(); ++s)
            all[s] = shapeFor(SessionLogTable, sessionLogColumns(s));
        return all;
    }();
    return shapes[shape];
}

// The first row of the key in row order; null values match null.
const QString &sessionLocate()
{
    static const QString statement
        = u"SELECT rowid FROM %1 WHERE %2 IS ? AND %3 IS ? AND %4 IS ? ORDER BY rowid LIMIT 1"_s
              .arg(QuoteSqlIdentifier(SessionTable), QuoteSqlIdentifier(u"SessionCode"_s),
                  QuoteSqlIdentifier(u"Number"_s), QuoteSqlIdentifier(u"TransponderID"_s));
    return statement;
}

// The first SessionLog row of a car's lap in row order.
const QString &sessionLogLocate()
{
    static const QString statement
        = u"SELECT rowid FROM %1 WHERE %2 IS ? AND %3 IS ? AND %4 IS ? ORDER BY rowid LIMIT 1"_s
              .arg(QuoteSqlIdentifier(SessionLogTable), QuoteSqlIdentifier(u"SessionCode"_s),
                  QuoteSqlIdentifier(u"Number"_s), QuoteSqlIdentifier(u"Laps"_s));
    return statement;
}

void bindAll(SqliteStatement &query, const std::vector<RowValue> &values, int from = 0)
{
    int position = from;
    for (const RowValue &value : values)
        value.bindTo(query, position++);
}

// The Session row of each car key, as one connection wrote or found it: a lap updates its car's
// row without a SELECT. The update checks the key with the row id, so a row emptied or changed
// behind the connection's back is looked up again.
struct SessionRowKey
{
    QString SessionCode;
    QString Number;
    qint64 TransponderID = 0;

    bool operator==(const SessionRowKey &) const = default;
};

struct SessionRowKeyHash
{
    size_t operator()(const SessionRowKey &k) const
    {
        return qHashMulti(0, k.SessionCode, k.Number, k.TransponderID);
    }
};

using RememberedSessionRows = std::unordered_map<SessionRowKey, qint64, SessionRowKeyHash>;

} // namespace

LapRowWriter::LapRowWriter(SessionDatabase &database)
    : m_database(database)
{ }

bool LapRowWriter::sessionTableExists()
{
    return m_database.isOpen();
}

bool LapRowWriter::sessionLogTableExists()
{
    return m_database.isOpen();
}

void LapRowWriter::writeSessionRow(const CompletedLapRow &row)
{
    const QSqlDatabase db = m_database.connection();
    // Finding the row and writing it go together; inside a parse pass they
    // are part of its transaction already.
    std::optional<DatabaseTransaction> own;
    if (!DatabaseTransaction::active(db))
        own.emplace(db);

    const Shape &shape = sessionShape(shapeOf(row));
    RowValues values(shape.widths);
    values.setText(u"SessionCode"_s, row.SessionCode);
    values.setText(u"Number"_s, row.Number);
    values.set(u"TransponderID"_s, row.TransponderID);
    const std::vector<RowValue> key = values.values();
    setSessionColumns(values, row);

    const std::shared_ptr<RememberedSessionRows> remembered
        = keptForConnection<RememberedSessionRows>(db, "Session rows");
    // A key with a null text is never remembered: "IS" would match it, the map could not.
    const bool rememberable = !key.at(0).text.isNull() && !key.at(1).text.isNull();
    const SessionRowKey rowKey {key.at(0).text, key.at(1).text, row.TransponderID};
    if (rememberable) {
        if (const auto it = remembered->find(rowKey); it != remembered->end()) {
            SqliteStatement &update
                = execPrepared(db, shape.updateKept, SessionTable, [&](SqliteStatement &query) {
                      bindAll(query, values.values());
                      const int position = int(values.values().size());
                      query.bindInt64(position, it->second);
                      bindAll(query, key, position + 1);
                  });
            if (update.numRowsAffected() > 0) {
                if (own)
                    own->commit();
                return;
            }
            remembered->erase(it);
        }
    }

    SqliteStatement &locate = execPrepared(db, sessionLocate(), SessionTable,
        [&](SqliteStatement &query) { bindAll(query, key); });
    const qint64 rowId = locate.next() ? locate.int64Value(0) : -1;
    locate.finish();

    const QString &sql = rowId >= 0 ? shape.update : shape.insert;
    SqliteStatement &written = execPrepared(db, sql, SessionTable, [&](SqliteStatement &query) {
        bindAll(query, values.values());
        if (rowId >= 0)
            query.bindInt64(int(values.values().size()), rowId);
    });
    if (rememberable)
        (*remembered)[rowKey] = rowId >= 0 ? rowId : written.lastInsertId();
    if (own)
        own->commit();
}

void LapRowWriter::appendSessionLogRow(const CompletedLapRow &row)
{
    const QSqlDatabase db = m_database.connection();
    const Shape &shape = sessionLogShape(shapeOf(row));
    RowValues values(shape.widths);
    setSessionLogColumns(values, row);
    execPrepared(db, shape.insert, SessionLogTable,
        [&](SqliteStatement &query) { bindAll(query, values.values()); });
}

bool LapRowWriter::addSessionLogRow(const CompletedLapRow &row)
{
    // A lap received again (a restart) is the same row; a lap sent again with a corrected
    // value brings its row up to date.
    return writeSessionLogRow(row, ExistingRow::Rewrite);
}

bool LapRowWriter::writeSessionLogRow(const CompletedLapRow &row, ExistingRow existing)
{
    const QSqlDatabase db = m_database.connection();
    std::optional<DatabaseTransaction> own;
    if (!DatabaseTransaction::active(db))
        own.emplace(db);

    const Shape &shape = sessionLogShape(shapeOf(row));
    RowValues values(shape.widths);
    setSessionLogColumns(values, row);
    // SessionCode and Number lead the row, so the key is what those columns will hold.
    std::vector<RowValue> key {values.values().at(0), values.values().at(1)};
    key.push_back({RowValue::Kind::Integer, row.Laps, 0, {}});
    SqliteStatement &locate = execPrepared(db, sessionLogLocate(), SessionLogTable,
        [&](SqliteStatement &query) { bindAll(query, key); });
    const qint64 rowId = locate.next() ? locate.int64Value(0) : -1;
    locate.finish();

    if (rowId >= 0 && existing == ExistingRow::Keep) {
        if (own)
            own->commit();
        return false;
    }
    if (rowId < 0) {
        execPrepared(db, shape.insert, SessionLogTable,
            [&](SqliteStatement &query) { bindAll(query, values.values()); });
        if (own)
            own->commit();
        return true;
    }
    SqliteStatement &update
        = execPrepared(db, shape.updateChanged, SessionLogTable, [&](SqliteStatement &query) {
              bindAll(query, values.values());
              int position = int(values.values().size());
              query.bindInt64(position++, rowId);
              const QStringList &columns = sessionLogColumns(shapeOf(row));
              for (size_t i = 0; i < values.values().size(); ++i) {
                  if (columns.at(qsizetype(i)) != u"TimeStamp"_s)
                      values.values().at(i).bindTo(query, position++);
              }
          });
    const bool changed = update.numRowsAffected() > 0;
    if (own)
        own->commit();
    return changed;
}

bool LapRowWriter::writeSessionLogGaps(const CompletedLapRow &row)
{
    const QSqlDatabase db = m_database.connection();
    std::optional<DatabaseTransaction> own;
    if (!DatabaseTransaction::active(db))
        own.emplace(db);

    const Shape &shape = sessionLogShape(shapeOf(row));
    RowValues values(shape.widths);
    setSessionLogColumns(values, row);
    std::vector<RowValue> key {values.values().at(0), values.values().at(1)};
    key.push_back({RowValue::Kind::Integer, row.Laps, 0, {}});
    SqliteStatement &locate = execPrepared(db, sessionLogLocate(), SessionLogTable,
        [&](SqliteStatement &query) { bindAll(query, key); });
    const qint64 rowId = locate.next() ? locate.int64Value(0) : -1;
    locate.finish();
    bool changed = false;
    if (rowId >= 0) {
        static const QString statement
            = u"UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE rowid = ?"
              u" AND (%2 IS NOT ? OR %3 IS NOT ? OR %4 IS NOT ?)"_s.arg(
                  QuoteSqlIdentifier(SessionLogTable), QuoteSqlIdentifier(u"GapOnTrack"_s),
                  QuoteSqlIdentifier(u"MinimumGap"_s), QuoteSqlIdentifier(u"MinGapOnStraights"_s));
        SqliteStatement &update
            = execPrepared(db, statement, SessionLogTable, [&](SqliteStatement &query) {
                  const qint64 gaps[] = {row.GapOnTrack, row.MinimumGap, row.MinGapOnStraights};
                  int position = 0;
                  for (const qint64 gap : gaps)
                      query.bindInt64(position++, gap);
                  query.bindInt64(position++, rowId);
                  for (const qint64 gap : gaps)
                      query.bindInt64(position++, gap);
              });
        changed = update.numRowsAffected() > 0;
    }
    if (own)
        own->commit();
    return changed;
}

} // namespace vantrel
