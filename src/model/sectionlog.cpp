#include "model/sectionlog.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "model/feedrecords.h"
#include "model/rowhold.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString SectionTable = u"SectionLog"_s;

const QString &sectionInsertStatement()
{
    static const QString statement = [] {
        const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"Driver"_s, u"TransponderID"_s,
            u"Section"_s, u"ElapsedTime"_s, u"TOD"_s, u"SectionTime"_s, u"Lap"_s, u"TrackStatus"_s,
            u"Status"_s, u"GapOnTrack"_s, u"PriorCar"_s, u"LapStatus"_s, u"TireType"_s,
            u"OT_Status"_s};
        QStringList quoted;
        QStringList marks;
        for (const QString &column : columns) {
            quoted.append(QuoteSqlIdentifier(column));
            marks.append(u"?"_s);
        }
        return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
            QuoteSqlIdentifier(u"SectionLog"_s), quoted.join(u", "_s), marks.join(u", "_s));
    }();
    return statement;
}

// The columns a row is found again by, as the table stores them.
struct SectionKey
{
    QString SessionCode;
    QString Number;
    QString Section;
    qint64 TransponderID = 0;
    qint64 Lap = 0;
    qint64 SectionTime = 0;

    bool operator==(const SectionKey &) const = default;
};

struct SectionKeyHash
{
    size_t operator()(const SectionKey &k) const
    {
        return qHashMulti(
            0, k.SessionCode, k.Number, k.Section, k.TransponderID, k.Lap, k.SectionTime);
    }
};

// A row's key; empty when a text is null, which "=" matches with no row.
std::optional<SectionKey> keyOf(const SectionLogRow &row)
{
    SectionKey key {CutToColumnWidth(row.SessionCode, 4), CutToColumnWidth(row.Number, 4),
        CutToColumnWidth(row.Section, 5), row.TransponderID, row.Lap, row.SectionTime};
    if (key.SessionCode.isNull() || key.Number.isNull() || key.Section.isNull())
        return std::nullopt;
    return key;
}

// Ids above this name rows held back (RowHold), by their place among the held rows.
constexpr qint64 HeldRowIds = qint64(1) << 60;

// A row held back, with its key.
struct HeldRow
{
    SectionLogRow row;
    std::optional<SectionKey> key;
};

// The first row of each key among the rows of the table, as one connection knows them, and the
// rows held back on it.
struct RememberedSectionRows
{
    bool read = false;
    qint64 lastRow = 0; // the highest IDX known: the next append should get the one after it
    std::unordered_map<SectionKey, qint64, SectionKeyHash> first;
    std::vector<HeldRow> held; // while a RowHold is open

    // The held rows are written first (writeHeldSections).
    void forget()
    {
        read = false;
        lastRow = 0;
        first.clear();
    }
};

std::shared_ptr<RememberedSectionRows> rememberedRows(const QSqlDatabase &db)
{
    return keptForConnection<RememberedSectionRows>(db, "SectionLog rows");
}

bool isInteger(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int;
}

void readRows(const QSqlDatabase &db, RememberedSectionRows &rows)
{
    rows.forget();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT \"IDX\", \"SessionCode\", \"Number\", \"Section\", "
                    "\"TransponderID\", \"Lap\", \"SectionTime\" FROM \"SectionLog\" "
                    "ORDER BY \"IDX\""_s))
        throwStatementError(SectionTable, query);
    while (query.next()) {
        const qint64 idx = query.value(0).toLongLong();
        rows.lastRow = std::max(rows.lastRow, idx);
        // A text or number of another type is never equal to what the writers bind.
        bool usable = true;
        for (int c = 1; c <= 3; ++c)
            usable = usable && query.value(c).typeId() == QMetaType::QString;
        for (int c = 4; c <= 6; ++c)
            usable = usable && isInteger(query.value(c));
        if (!usable)
            continue;
        rows.first.try_emplace(SectionKey {query.value(1).toString(), query.value(2).toString(),
                                   query.value(3).toString(), query.value(4).toLongLong(),
                                   query.value(5).toLongLong(), query.value(6).toLongLong()},
            idx);
    }
    rows.read = true;
}

// An empty optional leaves its column null.
void bindOptional(SqliteStatement &query, int position, const std::optional<qint64> &value)
{
    if (value)
        query.bindInt64(position, *value);
    else
        query.bindNull(position);
}

// The row's sixteen columns, in table order, as values 0 to 15 (texts cut to their column
// widths), bound without variants.
void bindSectionLogRow(SqliteStatement &query, const SectionLogRow &row)
{
    query.bindText(0, row.SessionCode, 4);
    query.bindText(1, row.Number, 4);
    query.bindText(2, row.Driver, 50);
    query.bindInt64(3, row.TransponderID);
    query.bindText(4, row.Section, 5);
    bindOptional(query, 5, row.ElapsedTime);
    bindOptional(query, 6, row.TOD);
    query.bindInt64(7, row.SectionTime);
    query.bindInt64(8, row.Lap);
    query.bindText(9, row.TrackStatus, 1);
    query.bindText(10, row.Status, 10);
    query.bindInt64(11, row.GapOnTrack);
    query.bindText(12, row.PriorCar, 4);
    query.bindText(13, row.LapStatus, 1);
    query.bindText(14, row.TireType, 3);
    query.bindInt64(15, row.OT_Status ? 1 : 0);
}

// Appends row with a statement of its own; returns its IDX.
qint64 insertSectionRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    return execPrepared(db, sectionInsertStatement(), SectionTable, [&row](SqliteStatement &query) {
        bindSectionLogRow(query, row);
    }).lastInsertId();
}

// Remembers the row just appended as idx; false when rows came or went that this connection did
// not write (the connection then reads the table again at the next find).
bool remember(RememberedSectionRows &rows, qint64 idx, const std::optional<SectionKey> &key)
{
    if (idx != rows.lastRow + 1)
        return false;
    rows.lastRow = idx;
    if (key) {
        const auto [it, added] = rows.first.try_emplace(*key, idx);
        // The key of a held row names it from now on by its IDX.
        if (!added && it->second >= HeldRowIds)
            it->second = idx;
    }
    return true;
}

// Writes the held rows (WriteHeldRowsInTurn) and names each key's row by its IDX.
void writeHeldSections(const QSqlDatabase &db, RememberedSectionRows &rows)
{
    if (rows.held.empty())
        return;
    bool continuous = true;
    const auto readAgainIfBroken = qScopeGuard([&] {
        if (!continuous)
            rows.forget();
    });
    WriteHeldRowsInTurn(rows.held, SectionTable, [&](const HeldRow &row) {
        // A key whose row is not written, or not known by its IDX, names no row.
        const auto unname = [&] {
            if (!row.key)
                return;
            const auto it = rows.first.find(*row.key);
            if (it != rows.first.end() && it->second >= HeldRowIds)
                rows.first.erase(it);
        };
        qint64 idx = 0;
        try {
            idx = insertSectionRow(db, row.row);
        } catch (const DatabaseError &) {
            unname();
            throw;
        }
        continuous = continuous && remember(rows, idx, row.key);
        if (!continuous)
            unname();
    });
}

// True when a row appended now may be held: the rows' keys are remembered (the held row is
// found by its key) and a hold is open at the transaction level open now (a row of a level
// inside it would not roll back with that level).
bool holding(const QSqlDatabase &db, const RememberedSectionRows &rows)
{
    return rows.read && RowsHeldNow(db);
}

} // namespace

void AppendSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    const std::shared_ptr<RememberedSectionRows> rows = rememberedRows(db);
    if (holding(db, *rows)) {
        std::optional<SectionKey> key = keyOf(row);
        if (key)
            rows->first.try_emplace(*key, HeldRowIds + qint64(rows->held.size()));
        rows->held.push_back({row, std::move(key)});
        return;
    }
    // The rows held keep their places before this one.
    writeHeldSections(db, *rows);
    const qint64 idx = insertSectionRow(db, row);
    if (rows->read && !remember(*rows, idx, keyOf(row)))
        rows->forget();
}

qint64 FindSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    const std::optional<SectionKey> key = keyOf(row);
    if (!key)
        return -1;
    const std::shared_ptr<RememberedSectionRows> rows = rememberedRows(db);
    if (!rows->read) {
        writeHeldSections(db, *rows);
        readRows(db, *rows);
    }
    const auto it = rows->first.find(*key);
    return it == rows->first.end() ? -1 : it->second;
}

std::optional<SectionLogRowAt> FindSectionPassageRow(
    const QSqlDatabase &db, const SectionLogRow &row)
{
    const std::optional<SectionKey> key = keyOf(row);
    if (!key || !row.ElapsedTime)
        return std::nullopt;
    // The numbers first: almost every held row differs in its times, and a text comparison
    // for each would cost the most.
    const auto samePassage = [&](const HeldRow &held) {
        const SectionKey &other = *held.key;
        return held.row.ElapsedTime == row.ElapsedTime && other.SectionTime == key->SectionTime
            && other.TransponderID == key->TransponderID && other.Section == key->Section
            && other.Number == key->Number && other.SessionCode == key->SessionCode;
    };
    const std::shared_ptr<RememberedSectionRows> rows = rememberedRows(db);
    for (size_t place = rows->held.size(); place-- > 0;) {
        const HeldRow &held = rows->held[place];
        if (held.key && samePassage(held))
            return SectionLogRowAt {HeldRowIds + qint64(place), held.row.Lap};
    }
    // Found by its elapsed time ("+" keeps the other columns out of the index choice): the
    // indexes that start with the car or the section hold a share that grows with the session,
    // and each of its rows would be read. Kept prepared: a catch-up asks for every section time.
    static const QString sql = u"SELECT \"IDX\", \"Lap\" FROM \"SectionLog\" WHERE "
                               "+\"SessionCode\" = ? AND +\"Number\" = ? AND +\"TransponderID\" = ? "
                               "AND +\"Section\" = ? AND +\"SectionTime\" = ? AND "
                               "\"ElapsedTime\" = ? ORDER BY \"IDX\" LIMIT 1"_s;
    SqliteStatement &query = execPrepared(db, sql, SectionTable, [&](SqliteStatement &q) {
        q.bindText(0, key->SessionCode);
        q.bindText(1, key->Number);
        q.bindInt64(2, key->TransponderID);
        q.bindText(3, key->Section);
        q.bindInt64(4, key->SectionTime);
        q.bindInt64(5, *row.ElapsedTime);
    });
    std::optional<SectionLogRowAt> found;
    if (query.next())
        found = SectionLogRowAt {query.int64Value(0), int32_t(query.int64Value(1))};
    query.finish();
    return found;
}

bool AddSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row)
{
    if (FindSectionLogRow(db, row) >= 0)
        return false;
    AppendSectionLogRow(db, row);
    return true;
}

bool UpdateSectionLogRow(const QSqlDatabase &db, const SectionLogRow &row, qint64 rowId)
{
    const std::shared_ptr<RememberedSectionRows> rows = rememberedRows(db);
    if (rowId >= HeldRowIds) {
        const size_t place = size_t(rowId - HeldRowIds);
        if (place >= rows->held.size() || rows->held[place].key != keyOf(row))
            return false;
        // A held row takes the new columns before it is written, as the update would give it;
        // inside a level of its own the update must roll back with that level, so the row is
        // written and updated.
        if (holding(db, *rows)) {
            rows->held[place].row = row;
            return true;
        }
        const SectionKey key = *rows->held[place].key;
        writeHeldSections(db, *rows);
        const auto it = rows->first.find(key);
        if (it == rows->first.end())
            return false;
        rowId = it->second;
    }
    // The key columns are left out of the assignments: the row found holds them already, and a
    // column assigned makes SQLite rewrite every index that has it, which is most of the
    // table's indexes. Of the others, ElapsedTime and TrackStatus have indexes too: a section
    // time that leaves them as its crossing wrote them goes through the statement that does
    // not assign them. The key is checked with the row id: a remembered id that now names
    // another row (or none) changes nothing.
    static const QString keyed
        = u" WHERE \"IDX\" = ?11 AND \"SessionCode\" = ?12 AND \"Number\" = ?13 AND "
          "\"TransponderID\" = ?14 AND \"Section\" = ?15 AND \"Lap\" = ?16 AND "
          "\"SectionTime\" = ?17"_s;
    static const QString unindexed
        = u"UPDATE \"SectionLog\" SET \"Driver\" = ?1, \"TOD\" = ?3, \"Status\" = ?5, "
          "\"GapOnTrack\" = ?6, \"PriorCar\" = ?7, \"LapStatus\" = ?8, \"TireType\" = ?9, "
          "\"OT_Status\" = ?10"_s
        + keyed + u" AND \"ElapsedTime\" IS ?2 AND \"TrackStatus\" IS ?4"_s;
    static const QString all
        = u"UPDATE \"SectionLog\" SET \"Driver\" = ?1, \"ElapsedTime\" = ?2, \"TOD\" = ?3, "
          "\"TrackStatus\" = ?4, \"Status\" = ?5, \"GapOnTrack\" = ?6, \"PriorCar\" = ?7, "
          "\"LapStatus\" = ?8, \"TireType\" = ?9, \"OT_Status\" = ?10"_s
        + keyed;
    const auto bind = [&](SqliteStatement &query) {
        query.bindText(0, row.Driver, 50);
        bindOptional(query, 1, row.ElapsedTime);
        bindOptional(query, 2, row.TOD);
        query.bindText(3, row.TrackStatus, 1);
        query.bindText(4, row.Status, 10);
        query.bindInt64(5, row.GapOnTrack);
        query.bindText(6, row.PriorCar, 4);
        query.bindText(7, row.LapStatus, 1);
        query.bindText(8, row.TireType, 3);
        query.bindInt64(9, row.OT_Status ? 1 : 0);
        query.bindInt64(10, rowId);
        query.bindText(11, row.SessionCode, 4);
        query.bindText(12, row.Number, 4);
        query.bindInt64(13, row.TransponderID);
        query.bindText(14, row.Section, 5);
        query.bindInt64(15, row.Lap);
        query.bindInt64(16, row.SectionTime);
    };
    for (const QString *sql : {&unindexed, &all}) {
        SqliteStatement &update = execPrepared(db, *sql, SectionTable, bind);
        const bool updated = update.numRowsAffected() > 0;
        update.finish();
        if (updated)
            return true;
    }
    writeHeldSections(db, *rows);
    rows->forget();
    return false;
}

void writeHeldSectionRows(const QSqlDatabase &db)
{
    writeHeldSections(db, *rememberedRows(db));
}

qsizetype heldSectionRowCount(const QSqlDatabase &db)
{
    return qsizetype(rememberedRows(db)->held.size());
}

SectionLogWriter sqlSectionLogWriter(const QSqlDatabase &db)
{
    return [db](const SectionLogRow &row) { AppendSectionLogRow(db, row); };
}

TSectionRowStanding SectionRowStandingOf(const SectionLogRow &row, bool put)
{
    TSectionRowStanding standing;
    standing.SessionCode = row.SessionCode;
    standing.Number = row.Number;
    standing.Driver = row.Driver;
    standing.TransponderID = row.TransponderID;
    standing.Section = row.Section;
    standing.HasElapsedTime = row.ElapsedTime.has_value();
    standing.ElapsedTime = row.ElapsedTime.value_or(0);
    standing.HasTOD = row.TOD.has_value();
    standing.TOD = row.TOD.value_or(0);
    standing.SectionTime = row.SectionTime;
    standing.Lap = row.Lap;
    standing.TrackStatus = row.TrackStatus;
    standing.Status = row.Status;
    standing.GapOnTrack = row.GapOnTrack;
    standing.PriorCar = row.PriorCar;
    standing.LapStatus = row.LapStatus;
    standing.TireType = row.TireType;
    standing.OT_Status = row.OT_Status;
    standing.Put = put;
    return standing;
}

SectionLogRow SectionLogRowOf(const TSectionRowStanding &standing)
{
    SectionLogRow row;
    row.SessionCode = standing.SessionCode;
    row.Number = standing.Number;
    row.Driver = standing.Driver;
    row.TransponderID = standing.TransponderID;
    row.Section = standing.Section;
    if (standing.HasElapsedTime)
        row.ElapsedTime = standing.ElapsedTime;
    if (standing.HasTOD)
        row.TOD = standing.TOD;
    row.SectionTime = standing.SectionTime;
    row.Lap = standing.Lap;
    row.TrackStatus = standing.TrackStatus;
    row.Status = standing.Status;
    row.GapOnTrack = standing.GapOnTrack;
    row.PriorCar = standing.PriorCar;
    row.LapStatus = standing.LapStatus;
    row.TireType = standing.TireType;
    row.OT_Status = standing.OT_Status;
    return row;
}

} // namespace vantrel
