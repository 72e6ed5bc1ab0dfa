#include "model/linecrossinglog.h"

#include "common/dbtools.h"
#include "common/textutils.h"
#include "model/connectionstatements.h"
#include "model/databasetransaction.h"
#include "model/rowhold.h"
#include "platform/checked.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString CrossingTable = u"LineCrossingLog"_s;

// Every column the line-crossing record writes, in binding order.
const QStringList &appendedColumns()
{
    static const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s,
        u"Driver"_s, u"TimeLine"_s, u"Source"_s, u"ElapsedTime"_s, u"TOD"_s, u"TrackStatus"_s,
        u"CrossingStatus"_s, u"Lap"_s, u"LeaderLap"_s, u"OT_Event"_s, u"OT_Remain"_s,
        u"GapOnTrack"_s, u"PriorCar"_s, u"TimeToLine"_s, u"QTimeToLine"_s, u"TimeStamp"_s};
    return columns;
}

// The columns SaveLineCrossingLog writes, in binding order; the others
// (Source, TimeStamp, TimeToLine, OT_Event, OT_Remain, QTimeToLine) keep what
// a row holds.
const QStringList &savedColumns()
{
    static const QStringList columns = {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s,
        u"TimeLine"_s, u"ElapsedTime"_s, u"TOD"_s, u"TrackStatus"_s, u"CrossingStatus"_s,
        u"Driver"_s, u"Lap"_s, u"LeaderLap"_s, u"GapOnTrack"_s, u"PriorCar"_s};
    return columns;
}

QString crossingInsertStatement(const QStringList &columns)
{
    QStringList quoted;
    QStringList marks;
    for (const QString &column : columns) {
        quoted.append(QuoteSqlIdentifier(column));
        marks.append(u"?"_s);
    }
    return u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
        QuoteSqlIdentifier(CrossingTable), quoted.join(u", "_s), marks.join(u", "_s));
}

const QString &appendStatement()
{
    static const QString statement = crossingInsertStatement(appendedColumns());
    return statement;
}

// A crossing the table lacks is added with the columns an update leaves alone that the crossing
// itself holds (where it was taken, the push-to-pass event and count), as the line-crossing
// record writes them, so a session received whole stores what it decoded.
const QString &saveInsertStatement()
{
    static const QString statement = crossingInsertStatement(
        savedColumns() + QStringList {u"Source"_s, u"OT_Event"_s, u"OT_Remain"_s});
    return statement;
}

// The unary + keeps SQLite on the ElapsedTime index: one elapsed time holds a
// crossing or two, a line or a car thousands.
const QString &findStatement()
{
    static const QString statement
        = u"SELECT \"IDX\" FROM %1 WHERE +\"Number\" = ? AND +\"TimeLine\" = ? "
          u"AND \"ElapsedTime\" = ? ORDER BY \"IDX\" LIMIT 1"_s.arg(QuoteSqlIdentifier(CrossingTable));
    return statement;
}

// A crossing as the line-crossing record stores it, known by its session, car, line, elapsed
// time and time of day (two crossings before the session clock runs share elapsed time 0).
const QString &storedStatement()
{
    static const QString statement
        = u"SELECT 1 FROM %1 WHERE +\"Number\" = ? AND +\"TimeLine\" = ? AND \"ElapsedTime\" = ? "
          u"AND +\"TOD\" = ? AND +\"SessionCode\" = ? LIMIT 1"_s.arg(
              QuoteSqlIdentifier(CrossingTable));
    return statement;
}

const QString &updateStatement()
{
    static const QString statement = [] {
        QStringList assignments;
        for (const QString &column : savedColumns())
            assignments.append(QuoteSqlIdentifier(column) + u" = ?"_s);
        return u"UPDATE %1 SET %2 WHERE \"IDX\" = ?"_s.arg(
            QuoteSqlIdentifier(CrossingTable), assignments.join(u", "_s));
    }();
    return statement;
}


// Writes one crossing held in memory: the row of the same car, line and
// elapsed time is updated, else one is added.
void saveCrossing(const QSqlDatabase &db, const QString &sessionCode, const TCompetitorInfo &car,
    const TLapTimes &lap, int32_t lapNumber, const TCrossingInfo &crossing)
{
    // The lap in progress has no driver of its own yet: the crossing's driver is the car's.
    const QString &driver = lap.Driver.isEmpty() ? car.Driver : lap.Driver;
    const QString number = CutToColumnWidth(car.Number, 4);
    const QString line = CutToColumnWidth(crossing.TimeLine, 6);
    const QVariant elapsed = QVariant::fromValue<qint64>(crossing.ElapsedTime);
    const QVariantList values = {CutToColumnWidth(sessionCode, 4), number, car.TransponderID, line,
        elapsed, QVariant::fromValue<qint64>(crossing.TOD),
        CutToColumnWidth(crossing.TrackStatus, 1), CutToColumnWidth(crossing.CrossingStatus, 1),
        CutToColumnWidth(driver, 50), lapNumber, lap.LeaderLap,
        QVariant::fromValue<qint64>(crossing.GapOnTrack), CutToColumnWidth(crossing.PriorCar, 4)};

    SqliteStatement &find = execPrepared(db, findStatement(), CrossingTable, [&](SqliteStatement &query) {
        query.bindValue(0, number);
        query.bindValue(1, line);
        query.bindValue(2, elapsed);
    });
    const bool found = find.next();
    const QVariant idx = found ? find.value(0) : QVariant();
    find.finish();

    const QString &sql = found ? updateStatement() : saveInsertStatement();
    SqliteStatement &written = execPrepared(db, sql, CrossingTable, [&](SqliteStatement &query) {
        int position = 0;
        for (const QVariant &value : values)
            query.bindValue(position++, value);
        if (found) {
            query.bindValue(position, idx);
            return;
        }
        query.bindValue(position++, CutToColumnWidth(crossing.Source, 1));
        query.bindValue(position++, crossing.OT_Event);
        query.bindValue(position, crossing.OT_Remain);
    });
    written.finish();
}

// Every column the line-crossing record writes, set again on the row found by
// IDX.
const QString &rewriteStatement()
{
    static const QString statement = [] {
        QStringList assignments;
        for (const QString &column : appendedColumns())
            assignments.append(QuoteSqlIdentifier(column) + u" = ?"_s);
        return u"UPDATE %1 SET %2 WHERE \"IDX\" = ?"_s.arg(
            QuoteSqlIdentifier(CrossingTable), assignments.join(u", "_s));
    }();
    return statement;
}

void bindAppendedColumns(SqliteStatement &query, const LineCrossingLogRow &row)
{
    query.bindText(0, row.SessionCode, 4);
    query.bindText(1, row.Number, 4);
    query.bindInt64(2, row.TransponderID);
    query.bindText(3, row.Driver, 50);
    query.bindText(4, row.TimeLine, 6);
    query.bindText(5, row.Source, 1);
    query.bindInt64(6, row.ElapsedTime);
    query.bindInt64(7, row.TOD);
    query.bindText(8, row.TrackStatus, 1);
    query.bindText(9, row.CrossingStatus, 1);
    query.bindInt64(10, row.Lap);
    query.bindInt64(11, row.LeaderLap);
    query.bindInt64(12, row.OT_Event);
    query.bindInt64(13, row.OT_Remain);
    query.bindInt64(14, row.GapOnTrack);
    query.bindText(15, row.PriorCar, 4);
    query.bindInt64(16, row.TimeToLine);
    query.bindInt64(17, row.QTimeToLine);
    query.bindDouble(18, row.TimeStamp);
}

void insertCrossing(const QSqlDatabase &db, const LineCrossingLogRow &row)
{
    execPrepared(db, appendStatement(), CrossingTable,
        [&row](SqliteStatement &query) { bindAppendedColumns(query, row); });
}

// The rows held back on a connection (model/rowhold.h), in the order they came.
struct HeldCrossingRows
{
    std::vector<LineCrossingLogRow> held;
};

std::shared_ptr<HeldCrossingRows> heldRows(const QSqlDatabase &db)
{
    return keptForConnection<HeldCrossingRows>(db, "LineCrossingLog held rows");
}

// Writes the held rows (WriteHeldRowsInTurn).
void writeHeldCrossings(const QSqlDatabase &db, HeldCrossingRows &rows)
{
    if (rows.held.empty())
        return;
    WriteHeldRowsInTurn(rows.held, CrossingTable,
        [&](const LineCrossingLogRow &row) { insertCrossing(db, row); });
}

} // namespace

void AppendLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row)
{
    const std::shared_ptr<HeldCrossingRows> rows = heldRows(db);
    if (RowsHeldNow(db)) {
        rows->held.push_back(row);
        return;
    }
    // The rows held keep their places before this one.
    writeHeldCrossings(db, *rows);
    insertCrossing(db, row);
}

bool AddLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row)
{
    SqliteStatement &stored = execPrepared(db, storedStatement(), CrossingTable,
        [&row](SqliteStatement &query) {
            query.bindText(0, row.Number, 4);
            query.bindText(1, row.TimeLine, 6);
            query.bindInt64(2, row.ElapsedTime);
            query.bindInt64(3, row.TOD);
            query.bindText(4, row.SessionCode, 4);
        });
    const bool found = stored.next();
    stored.finish();
    if (!found)
        AppendLineCrossingRow(db, row);
    return !found;
}

void writeHeldCrossingRows(const QSqlDatabase &db)
{
    writeHeldCrossings(db, *heldRows(db));
}

qsizetype heldCrossingRowCount(const QSqlDatabase &db)
{
    return qsizetype(heldRows(db)->held.size());
}

bool WriteLineCrossingRow(const QSqlDatabase &db, const LineCrossingLogRow &row)
{
    writeHeldCrossingRows(db);
    // Finding the row and writing it go together; inside a parse pass they
    // are part of its transaction already.
    std::optional<DatabaseTransaction> own;
    if (!DatabaseTransaction::active(db))
        own.emplace(db);
    SqliteStatement &find = execPrepared(db, findStatement(), CrossingTable, [&](SqliteStatement &query) {
        query.bindValue(0, CutToColumnWidth(row.Number, 4));
        query.bindValue(1, CutToColumnWidth(row.TimeLine, 6));
        query.bindValue(2, row.ElapsedTime);
    });
    const bool found = find.next();
    const QVariant idx = found ? find.value(0) : QVariant();
    find.finish();
    if (found) {
        SqliteStatement &written = execPrepared(db, rewriteStatement(), CrossingTable,
            [&](SqliteStatement &query) {
                bindAppendedColumns(query, row);
                query.bindValue(int(appendedColumns().size()), idx);
            });
        written.finish();
    } else {
        AppendLineCrossingRow(db, row);
    }
    if (own)
        own->commit();
    return found;
}

namespace {

// Sets the columns of the crossings' rows, found by car, line and elapsed time: the times to the
// line, and with standing also the push-to-pass event and the leader's lap.
void setCrossingRowColumns(
    const QSqlDatabase &db, const DynArray<TCrossingRowStanding> &standings, bool standing)
{
    static const QString key = u" WHERE \"Number\" = ? AND \"TimeLine\" = ? AND "
                               u"\"ElapsedTime\" = ?"_s;
    static const QString all
        = u"UPDATE %1 SET \"TimeToLine\" = ?, \"QTimeToLine\" = ?, "
          u"\"OT_Event\" = ?, \"LeaderLap\" = ?"_s.arg(QuoteSqlIdentifier(CrossingTable))
        + key;
    static const QString times = u"UPDATE %1 SET \"TimeToLine\" = ?, \"QTimeToLine\" = ?"_s.arg(
                                     QuoteSqlIdentifier(CrossingTable))
        + key;
    writeHeldCrossingRows(db);
    DatabaseTransaction transaction(db);
    for (const TCrossingRowStanding &row : standings) {
        execPrepared(db, standing ? all : times, CrossingTable, [&](SqliteStatement &query) {
            int column = 0;
            query.bindInt64(column++, row.TimeToLine);
            query.bindInt64(column++, row.QTimeToLine);
            if (standing) {
                query.bindInt64(column++, row.OT_Event);
                query.bindInt64(column++, row.LeaderLap);
            }
            query.bindText(column++, row.Number, 4);
            query.bindText(column++, row.TimeLine, 6);
            query.bindInt64(column, row.ElapsedTime);
        });
    }
    transaction.commit();
}

} // namespace

void SetLineCrossingStandings(
    const QSqlDatabase &db, const DynArray<TCrossingRowStanding> &standings)
{
    setCrossingRowColumns(db, standings, true);
}

void SetLineCrossingTimesToLine(
    const QSqlDatabase &db, const DynArray<TCrossingRowStanding> &standings)
{
    setCrossingRowColumns(db, standings, false);
}

void SetLineCrossingTrackStatus(
    const QSqlDatabase &db, const std::vector<std::pair<qint64, QString>> &letters)
{
    static const QString sql = u"UPDATE %1 SET \"TrackStatus\" = ? WHERE \"IDX\" = ?"_s.arg(
        QuoteSqlIdentifier(CrossingTable));
    writeHeldCrossingRows(db);
    DatabaseTransaction transaction(db);
    for (const auto &entry : letters) {
        execPrepared(db, sql, CrossingTable, [&](SqliteStatement &query) {
            query.bindValue(0, entry.second);
            query.bindValue(1, entry.first);
        });
    }
    transaction.commit();
}

namespace {

bool isEmptySlot(const TCrossingInfo &crossing)
{
    return crossing.TimeLine.isEmpty() && crossing.ElapsedTime == 0;
}

// The lap a crossing is written with: the lap in progress carries no number
// yet and takes the car's CurrentLap, an earlier unnumbered lap its index.
int32_t lapNumberOf(const TCompetitorInfo &car, const TLapTimes &lap, int64_t index)
{
    if (lap.Lap == 0 && index == car.LapList.high())
        return car.CurrentLap;
    if (lap.Lap == 0 && index > 0)
        return int32_t(index);
    return lap.Lap;
}

} // namespace

bool SaveLineCrossingLog(
    const SessionModel &model, const QSqlDatabase &db, const LineCrossingLogProgress &progress)
{
    writeHeldCrossingRows(db);
    DatabaseTransaction transaction(db);
    const ArrayOfCompetitors &cars = model.LiveCompetitors;
    const QString &sessionCode = model.LiveSessionInfo.SessionCode;
    for (int64_t i = 0; i < cars.length(); ++i) {
        const TCompetitorInfo &car = cars[i];
        if (progress
            && !progress(LineCrossingLogCaption(car.Number, i, cars.length()), i, cars.length())) {
            transaction.rollback();
            return false;
        }
        for (int64_t j = 0; j < car.LapList.length(); ++j) {
            const TLapTimes &lap = car.LapList[j];
            const int32_t lapNumber = lapNumberOf(car, lap, j);
            for (const TCrossingInfo &crossing : lap.Crossings) {
                if (!isEmptySlot(crossing))
                    saveCrossing(db, sessionCode, car, lap, lapNumber, crossing);
            }
        }
    }
    transaction.commit();
    return true;
}

QString LineCrossingLogCaption(const QString &number, int64_t carIndex, int64_t carCount)
{
    const double percent = carCount > 0 ? double(carIndex) / double(carCount) * 100.0 : 0.0;
    return u"Saving Line Crossings for Car #"_s + number + u" ("_s
        + QLocale().toString(percent, 'f', 1) + u"%)"_s;
}

LineCrossingLogRow LineCrossingLogRowOf(const QString &sessionCode, int32_t transponder,
    const TCompetitorInfo &car, const TCrossingInfo &crossing, int32_t leaderLap, double now)
{
    LineCrossingLogRow row;
    row.SessionCode = sessionCode;
    row.Number = crossing.Number;
    row.TransponderID = transponder;
    row.Driver = car.Driver;
    row.TimeLine = crossing.TimeLine;
    row.Source = crossing.Source;
    row.ElapsedTime = checkedNarrow<int32_t>(crossing.ElapsedTime);
    row.TOD = crossing.TOD;
    row.TrackStatus = crossing.TrackStatus;
    row.CrossingStatus = crossing.CrossingStatus;
    row.Lap = crossing.Lap;
    row.LeaderLap = leaderLap;
    row.OT_Event = car.OTEvent;
    row.OT_Remain = car.PushToPassRemaining;
    row.GapOnTrack = car.GapOnTrack;
    row.PriorCar = car.PriorCar;
    row.TimeToLine = checkedNarrow<int32_t>(car.TimeIntoLap);
    row.QTimeToLine = checkedNarrow<int32_t>(checkedAdd(int64_t(car.QTotalTime), car.TimeIntoLap));
    row.TimeStamp = now;
    return row;
}

int32_t CrossingLeaderLap(
    const SessionModel &model, const TCompetitorInfo &car, int64_t elapsed, int32_t lap)
{
    const TLapChartPositions &chart = model.LapChartPositions;
    // A crossing sent late, after the leader's later laps (those of a dropped connection come
    // after the standings of now), finds the leader's lap in progress moved on: the chart
    // tells the lap the leader was on then.
    const int32_t leaderLast = model.LiveSessionInfo.LeaderCurrentLap - 1;
    const bool leaderMovedOn = leaderLast > 0 && leaderLast < chart.length()
        && chart[leaderLast].length() > 2 && chart[leaderLast][1].ElapsedTime > elapsed;
    if (elapsed >= car.ElapsedTime && !leaderMovedOn)
        return std::max(lap, model.LiveSessionInfo.LeaderCurrentLap);
    while (lap > 0 && lap < chart.length() && chart[lap].length() > 2
        && chart[lap][1].ElapsedTime > 0 && chart[lap][1].ElapsedTime <= elapsed)
        ++lap;
    return lap;
}

} // namespace vantrel
