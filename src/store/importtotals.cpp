/*
 * Works out the totals of an imported session in small units, so that a caller can spread the work
 * over many calls of step. The car totals and the ideal lap come first; with an open database,
 * four passes follow over line crossings, sections, laps and race ranks. Each pass has its own
 * transaction and goes through one or more walks, whose rows are read into memory and then handled
 * one per unit, updating both the model and the table. The order matters: the race-rank pass reads
 * gaps that the lap pass writes and takes its leader from the standings.
 */
#include "store/importtotals.h"

#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/databasetransaction.h"
#include "model/importedlaps.h"
#include "model/sessionmodel.h"
#include "model/standings.h"
#include "store/rowstatements.h"
#include "store/tabledefinition.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The texts' seconds: whole seconds, compact.
QString importTotalsSeconds(const ImportTotalsHooks &hooks)
{
    // Negative times count as 0 and fractions are cut off, so 12.9 is shown as 12 seconds.
    const double s = hooks.seconds ? std::floor(std::max(0.0, hooks.seconds())) : 0.0;
    return SecondsToTimeText(s, true, 0);
}

// A missing hook counts as unchecked: without it the four table passes are skipped, and the car
// totals and ideal lap remain.
bool importTotalsChecked(const ImportTotalsHooks &hooks, ImportTotalsPass pass)
{
    return hooks.checked && hooks.checked(pass);
}

void importTotalsCaption(const ImportTotalsHooks &hooks, const QString &text)
{
    if (hooks.caption)
        hooks.caption(text);
}

void importTotalsMemo(const ImportTotalsHooks &hooks, const QString &text)
{
    if (hooks.memo)
        hooks.memo(text);
}

// Limits a 64-bit value to the 32-bit range instead of letting it wrap into a wrong sign.
int32_t importTotalsNarrow(int64_t value)
{
    return int32_t(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Writes the car's row under its session code and number, the two key columns handed to
// WriteTableRow.
void importTotalsCompetitorRow(SessionModel &model, const QSqlDatabase &db, const TCompetitorInfo &car)
{
    const QString code = model.LiveSessionInfo.SessionCode;
    const QString full = (car.FirstName + u' ' + car.LastName).trimmed();
    const QString shortName = car.FirstName.isEmpty() ? car.LastName.trimmed() : full;
    const ColumnValues columns {{u"SessionCode"_s, code}, {u"Number"_s, car.Number},
        {u"ShortName"_s, shortName}, {u"FullName"_s, full}, {u"FirstName"_s, car.FirstName},
        {u"LastName"_s, car.LastName}, {u"StartPosition"_s, qint64(car.StartPosition)},
        {u"TeamName"_s, car.TeamName}};
    WriteTableRow(db, u"Competitors"_s, {u"SessionCode"_s, u"Number"_s}, {code, car.Number}, columns);
}

// The rows of one walk, read before the walk writes any.
std::vector<std::vector<QVariant>> importTotalsRows(
    const QSqlDatabase &db, const QString &sql, const QVariantList &values, int columns)
{
    // The columns are copied in SELECT order, and the row handlers address them by position. A
    // change to a SELECT in openWalk therefore needs the same change in its handler.
    QSqlQuery query = RunSql(db, sql, values);
    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(query.value(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

qint64 importTotalsCount(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table)) || !query.next())
        throw DatabaseError(query.lastError().text().toStdString());
    return query.value(0).toLongLong();
}

// Rows between two progress captions, about a hundredth of the walk: 1000 rows give 10, while 40
// rows round to 0 and are raised to 1. The minimum also keeps rowUnit from dividing by zero.
int64_t importTotalsStep(size_t count)
{
    return std::max<int64_t>(1, int64_t(std::nearbyint(double(count) / 100.0)));
}

// An empty walk gives 0 percent instead of a division by zero.
QString importTotalsPercent(int64_t done, size_t count, int decimals)
{
    return QString::number(count ? double(done) / double(count) * 100.0 : 0.0, 'f', decimals);
}

// The car of a row, -1 without one; a row never adds a car, so the plain field lookup does
// (no settings folders to work out for every row).
int32_t importTotalsCar(const SessionModel &model, const QVariant &number)
{
    return FindLiveCar(model, number.toString());
}

void importTotalsSkipped(const ImportTotalsHooks &hooks, int64_t skipped, const QString &table)
{
    if (skipped > 0)
        importTotalsMemo(hooks,
            u"%1 rows of %2 skipped: their lap is not a lap of the car."_s.arg(skipped).arg(table));
}

// The pit-lane passage of a SectionLog row (rowid, Number, Lap, TOD, TrackStatus, SectionTime,
// ElapsedTime): each value only when its field is not null.
TSectionTimes importTotalsPassage(const SessionModel &model, const std::vector<QVariant> &row)
{
    TSectionTimes stop;
    stop.Section = model.PitLaneSection;
    if (!row[5].isNull())
        stop.SectionTime = row[5].toInt();
    if (!row[6].isNull()) {
        stop.ElapsedTime = row[6].toInt();
        stop.EndTOD = row[6].toInt();
        // The start is worked out from the end: an elapsed time of 50000 and a section time of
        // 20000 give 30000. The subtraction is done in 64 bits and limited afterwards, so it
        // cannot overflow.
        if (!row[5].isNull())
            stop.StartTOD = importTotalsNarrow(row[6].toLongLong() - row[5].toLongLong());
    }
    if (!row[3].isNull())
        stop.TOD = row[3].toLongLong();
    stop.Status = u"In Pit"_s;
    if (!row[4].isNull())
        stop.TrackStatus = row[4].toString();
    return stop;
}

} // namespace

// One pass is open at a time: its transaction, its statements and the walk in progress (a
// timing line in pass A, a section in B, the whole SessionLog in C, one lap in D).
struct ImportTotalsRun::Impl
{
    Impl(SessionModel &m, QSqlDatabase d, ImportTotalsHooks h)
        : model(m)
        , db(std::move(d))
        , hooks(std::move(h))
    {
    }

    // Listed in the order they run. Cars and Ideal work on the model without a pass transaction;
    // Crossings to RaceRank are the passes that passUnit drives.
    enum class Phase { Cars, Ideal, Crossings, Sections, Laps, RaceRank, Done };

    // The phase after a table pass, whether it was completed or skipped. Done leads to itself, so
    // the run cannot start over.
    static Phase next(Phase phase)
    {
        switch (phase) {
        case Phase::Cars: return Phase::Ideal;
        case Phase::Ideal: return Phase::Crossings;
        case Phase::Crossings: return Phase::Sections;
        case Phase::Sections: return Phase::Laps;
        case Phase::Laps: return Phase::RaceRank;
        case Phase::RaceRank:
        case Phase::Done: break;
        }
        return Phase::Done;
    }

    // Sets the given columns of the row with that rowid.
    class Update
    {
    public:
        // The statement is prepared once and run for many rows. Table and column names go into the
        // text itself, so they must be fixed names from this code; the values are bound.
        Update(const QSqlDatabase &db, const QString &table, const QStringList &columns)
            : m_query(db)
        {
            QStringList sets;
            for (const QString &column : columns)
                sets << u"\"%1\" = ?"_s.arg(column);
            if (!m_query.prepare(
                    u"UPDATE \"%1\" SET %2 WHERE rowid = ?"_s.arg(table, sets.join(u", "_s))))
                throw DatabaseError(m_query.lastError().text().toStdString());
        }
        // The values must come in the order of the constructor's columns. The rowid is bound last
        // because its placeholder stands last in the statement.
        void run(const QVariantList &values, const QVariant &rowid)
        {
            for (const QVariant &value : values)
                m_query.addBindValue(value);
            m_query.addBindValue(rowid);
            if (!m_query.exec())
                throw DatabaseError(m_query.lastError().text().toStdString());
        }

    private:
        QSqlQuery m_query;
    };

    void unit();
    void carUnit();
    void idealUnit();
    void passUnit();
    bool beginPass();
    void openWalk();
    void rowUnit();
    void closeWalk();
    void endPass();
    void crossingRow(const std::vector<QVariant> &row);
    void sectionRow(const std::vector<QVariant> &row);
    void lapRow(const std::vector<QVariant> &row);
    void raceRankRow(const std::vector<QVariant> &row);
    // The car of a row with a car number and a lap number, nullptr without one.
    TCompetitorInfo *rowCar(const QVariant &number, const QVariant &lap);
    ImportTotalsPass pass() const;
    void closeStatements();

    // Held by reference, so the model must outlive the run.
    SessionModel &model;
    QSqlDatabase db;
    ImportTotalsHooks hooks;
    Phase phase = Phase::Cars;
    // True when the database was open at the start; otherwise the run ends after the ideal lap.
    bool writes = false;
    bool competitors = false;
    int64_t car = 0;

    bool passOpen = false;
    // Declared before the two statements, so that on destruction they go first and the transaction
    // after them.
    std::optional<DatabaseTransaction> transaction;
    std::optional<Update> update;
    // Used for rows whose car was found, with more columns than update; the lap and race-rank
    // passes alone fill it.
    std::optional<Update> fullUpdate;
    // The walk within the pass: a time line, a section or, in the race-rank pass, the lap number
    // less one.
    int64_t item = 0;
    int64_t items = 0;
    int64_t skipped = 0;
    QString trackStatus; // pass B: the last status seen, kept across rows without one

    bool walkOpen = false;
    QString name;
    std::vector<std::vector<QVariant>> rows;
    size_t row = 0;
    // TOD of the row before in this walk, from which the next gap is measured.
    int64_t previous = 0;
    int64_t stepSize = 1;

    // One counter per class, set back to zero for each lap of the race-rank pass.
    std::vector<int32_t> classCounters;
    int64_t leaderElapsed = 0;
};

// Names the hook's pass for the current phase. Just passUnit and beginPass ask, both during a
// table pass, so the fallback stands for RaceRank there.
ImportTotalsPass ImportTotalsRun::Impl::pass() const
{
    switch (phase) {
    case Phase::Crossings: return ImportTotalsPass::Crossings;
    case Phase::Sections: return ImportTotalsPass::Sections;
    case Phase::Laps: return ImportTotalsPass::Laps;
    default: break;
    }
    return ImportTotalsPass::RaceRank;
}

// Called ahead of each commit or rollback, so that no prepared statement is still alive on the
// connection when the transaction ends.
void ImportTotalsRun::Impl::closeStatements()
{
    update.reset();
    fullUpdate.reset();
}

// Does the smallest piece of work: one car, the ideal lap, or one move of a pass. Progress is kept
// in the members, so step can return after any unit and continue later.
void ImportTotalsRun::Impl::unit()
{
    switch (phase) {
    case Phase::Cars: carUnit(); return;
    case Phase::Ideal: idealUnit(); return;
    case Phase::Done: return;
    default: passUnit(); return;
    }
}

void ImportTotalsRun::Impl::carUnit()
{
    // The unit after the last car writes the memo and changes the phase, so an empty field still
    // gets its message.
    if (car >= model.LiveCompetitors.length()) {
        importTotalsMemo(hooks,
            u"Competitor BestSplits populated. (%1 s.)"_s.arg(importTotalsSeconds(hooks)));
        phase = Phase::Ideal;
        return;
    }
    // The index moves on before the work starts, so each car is taken once.
    TCompetitorInfo &competitor = model.LiveCompetitors[car++];
    if (competitors) {
        // A row that cannot be written does not stop the car's totals.
        try {
            importTotalsCompetitorRow(model, db, competitor);
        } catch (const std::exception &) {
        }
    }
    MergeImportedBestSplits(model, competitor);
    SetImportedLapFields(model, competitor);
}

void ImportTotalsRun::Impl::idealUnit()
{
    UpdateSessionIdealLap(model);
    importTotalsMemo(hooks, u"OptimalLap populated. (%1 s.)"_s.arg(importTotalsSeconds(hooks)));
    // Without an open database there are no tables to go through, and the run is finished here.
    phase = writes ? Phase::Crossings : Phase::Done;
}

// Each call makes one move: open the pass, open a walk, handle a row, close the walk or end the
// pass. Two walks over 3 rows each take 12 units: one to begin, five per walk and one to end.
void ImportTotalsRun::Impl::passUnit()
{
    if (!passOpen) {
        // A pass that is unchecked or has no table is passed over without opening a transaction.
        if (!beginPass())
            phase = next(phase);
        return;
    }
    if (!walkOpen) {
        if (item >= items) {
            endPass();
            phase = next(phase);
            return;
        }
        openWalk();
        return;
    }
    // The hook is asked again before each row, so a pass can be switched off midway. The walk then
    // closes early, later walks close without handling rows, and endPass still commits the updates
    // made so far.
    if (row < rows.size() && importTotalsChecked(hooks, pass())) {
        rowUnit();
        return;
    }
    closeWalk();
}

// Prepares counters, transaction and statements for the current phase. A false result means the
// pass has nothing to do and has left no transaction open.
bool ImportTotalsRun::Impl::beginPass()
{
    const QString table
        = phase == Phase::Crossings ? u"LineCrossingLog"_s
        : phase == Phase::Sections  ? u"SectionLog"_s
                                                : u"SessionLog"_s;
    if (!importTotalsChecked(hooks, pass()) || !tableExists(db, table))
        return false;
    item = 0;
    skipped = 0;
    switch (phase) {
    case Phase::Crossings:
        items = model.TrackData.TimeLines.length();
        transaction.emplace(db);
        update.emplace(db, table, QStringList {u"GapOnTrack"_s});
        break;
    case Phase::Sections:
        items = model.TrackData.SectionList.length();
        trackStatus.clear();
        transaction.emplace(db);
        update.emplace(db, table, QStringList {u"GapOnTrack"_s});
        break;
    case Phase::Laps:
        importTotalsCaption(hooks, u"Applying GapOnTrack to Lap Crossings"_s);
        // Clears the fields that the car phase filled; lapRow then takes the laps in again one by
        // one, so that each row gets the standings as of that lap.
        ClearImportedLapFields(model);
        items = 1;
        transaction.emplace(db);
        update.emplace(db, table, QStringList {u"GapOnTrack"_s});
        fullUpdate.emplace(db, table,
            QStringList {u"GapOnTrack"_s, u"LapStatus"_s, u"Status"_s, u"PitStops"_s,
                u"LastPitLap"_s, u"MinimumGap"_s, u"Rank"_s, u"FastLap"_s, u"FastTime"_s});
        break;
    case Phase::RaceRank: {
        importTotalsCaption(hooks, u"Calculating Race Rank for each completed lap"_s);
        ClearLapsLed(model);
        classCounters.assign(size_t(model.ClassList.length()), 0);
        // Only a real entry of the standings names a leader.
        items = 0;
        // The leader is read from entry 1 of the scoreboard, hence the test for more than one
        // entry. The leader's lap count becomes the number of walks; without a valid leader it
        // stays 0 and the pass ends without handling a row.
        if (model.OverallScoreboard.length() > 1) {
            const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
            if (leader >= 0 && leader < model.LiveCompetitors.length())
                items = model.LiveCompetitors[leader].Laps;
        }
        transaction.emplace(db);
        update.emplace(db, table, QStringList {u"Rank"_s, u"TimeBPrec"_s, u"TimeBLeader"_s});
        // The order of these columns is the order in which raceRankRow binds its values.
        fullUpdate.emplace(db, table,
            QStringList {u"Rank"_s, u"TimeBPrec"_s, u"TimeBLeader"_s, u"ClassRank"_s,
                u"LapsLed"_s, u"StartPosition"_s});
        break;
    }
    default: return false;
    }
    passOpen = true;
    return true;
}

// Loads the rows of the current item in time order. The gaps and ranks come from comparing
// neighbouring rows, so the ORDER BY clauses are part of the calculation.
void ImportTotalsRun::Impl::openWalk()
{
    switch (phase) {
    case Phase::Crossings:
        name = model.TrackData.TimeLines[item].Name;
        importTotalsCaption(hooks, u"Applying GapOnTrack to "_s + name);
        rows = importTotalsRows(db,
            u"SELECT rowid, Number, Lap, TOD FROM LineCrossingLog WHERE TimeLine = ? "
            u"ORDER BY TimeLine, TOD"_s,
            {name}, 4);
        break;
    case Phase::Sections:
        name = model.TrackData.SectionList[item].Name;
        importTotalsCaption(hooks, u"Applying GapOnTrack to "_s + name);
        rows = importTotalsRows(db,
            u"SELECT rowid, Number, Lap, TOD, TrackStatus, SectionTime, ElapsedTime FROM SectionLog "
            u"WHERE Section = ? ORDER BY Section, TOD"_s,
            {name}, 7);
        break;
    case Phase::Laps:
        rows = importTotalsRows(db,
            u"SELECT rowid, Number, Laps, TOD FROM SessionLog ORDER BY TOD, ElapsedTime"_s, {}, 4);
        break;
    case Phase::RaceRank:
        // Class places count within one lap, so each lap starts again from zero.
        std::fill(classCounters.begin(), classCounters.end(), 0);
        // GapOnTrack is what lapRow stored when the lap pass ran; raceRankRow passes it on as
        // TimeBPrec. Walks count from 0 and laps from 1, hence item + 1.
        rows = importTotalsRows(db,
            u"SELECT rowid, Number, ElapsedTime, GapOnTrack, ClassRank FROM SessionLog "
            u"WHERE Laps = ? AND ElapsedTime >= LapTime ORDER BY TOD, ElapsedTime"_s,
            {qint64(item + 1)}, 5);
        // The first row in time order is the reference for the lap, so its own TimeBLeader is 0.
        leaderElapsed = rows.empty() ? 0 : rows.front()[2].toLongLong();
        break;
    default: break;
    }
    row = 0;
    // Each walk starts from 0, so its first row gets its full TOD as gap: TODs of 1000, 1400 and
    // 1450 give 1000, 400 and 50.
    previous = 0;
    stepSize = importTotalsStep(rows.size());
    walkOpen = true;
}

void ImportTotalsRun::Impl::rowUnit()
{
    const std::vector<QVariant> &current = rows[row];
    switch (phase) {
    case Phase::Crossings: crossingRow(current); break;
    case Phase::Sections: sectionRow(current); break;
    case Phase::Laps: lapRow(current); break;
    case Phase::RaceRank: raceRankRow(current); break;
    default: break;
    }
    // Advanced after the handler because raceRankRow derives its rank from the index. From here on
    // row equals the number of rows handled.
    ++row;
    const int64_t recno = int64_t(row);
    // The race-rank pass reports once per lap in closeWalk instead. The others report at each
    // multiple of stepSize: 250 rows give a step of 2, so every second row.
    if (phase == Phase::RaceRank || recno % stepSize != 0)
        return;
    const QString percent = importTotalsPercent(recno, rows.size(), 0);
    if (phase == Phase::Crossings)
        importTotalsCaption(hooks,
            u"Applying GapOnTrack to TL: %1 (%2/%3) [%4%]"_s.arg(name).arg(item + 1).arg(items).arg(percent));
    else if (phase == Phase::Sections)
        importTotalsCaption(hooks,
            u"Applying GapOnTrack to SECT: %1 (%2/%3) [%4%]"_s.arg(name).arg(item + 1).arg(items).arg(percent));
    else
        importTotalsCaption(hooks, u"Applying GapOnTrack to Lap Crossings [%1%]"_s.arg(percent));
}

// Reports the walk and moves to the next item. The row count in the memo is the number read,
// including rows left unhandled when the pass was unchecked midway.
void ImportTotalsRun::Impl::closeWalk()
{
    switch (phase) {
    case Phase::Crossings:
        importTotalsMemo(hooks,
            u"GapOnTrack for TimeLine: %1 complete, %2 crossings."_s.arg(name).arg(rows.size()));
        break;
    case Phase::Sections:
        importTotalsMemo(hooks,
            u"GapOnTrack for Section: %1 complete, %2 sections. (%3 s.)"_s.arg(name)
                .arg(rows.size())
                .arg(importTotalsSeconds(hooks)));
        break;
    case Phase::RaceRank:
        // A walk is opened only while item is below items, so the divisor is at least 1 here. The
        // fifth of 40 laps shows 12.5.
        importTotalsCaption(hooks,
            u"Applying Rank to Lap Crossings [%1%]"_s.arg(
                QString::number(double(item + 1) / double(items) * 100.0, 'f', 1)));
        break;
    default: break;
    }
    rows.clear();
    walkOpen = false;
    ++item;
}

void ImportTotalsRun::Impl::endPass()
{
    // Statements first, then the commit. If the commit throws, step drops the transaction and ends
    // the run.
    closeStatements();
    transaction->commit();
    transaction.reset();
    passOpen = false;
    switch (phase) {
    case Phase::Crossings:
        importTotalsCaption(hooks, u"GapOnTrack applied to TimeLines"_s);
        importTotalsSkipped(hooks, skipped, u"LineCrossingLog"_s);
        importTotalsMemo(hooks,
            u"GapOnTrack applied to %1 Timelines, %2 records. (%3 s.)"_s.arg(items)
                .arg(importTotalsCount(db, u"LineCrossingLog"_s))
                .arg(importTotalsSeconds(hooks)));
        break;
    case Phase::Sections:
        importTotalsCaption(hooks, u"GapOnTrack applied to Sections"_s);
        importTotalsSkipped(hooks, skipped, u"SectionLog"_s);
        // The record counts in these memos are queried after the commit and cover the whole table,
        // not just the rows that were updated.
        importTotalsMemo(hooks,
            u"GapOnTrack applied to %1 Sections, %2 records. (%3 s.)"_s.arg(items)
                .arg(importTotalsCount(db, u"SectionLog"_s))
                .arg(importTotalsSeconds(hooks)));
        break;
    case Phase::Laps:
        importTotalsCaption(hooks, u"GapOnTrack applied to Lap Crossings"_s);
        importTotalsSkipped(hooks, skipped, u"SessionLog"_s);
        importTotalsMemo(hooks,
            u"GapOnTrack applied to %1 Lap Crossings. (%2 s.)"_s
                .arg(importTotalsCount(db, u"SessionLog"_s))
                .arg(importTotalsSeconds(hooks)));
        break;
    case Phase::RaceRank:
        importTotalsCaption(hooks, u"Rank applied to Lap Crossings"_s);
        importTotalsMemo(hooks,
            u"Rank applied to %1 Lap Crossings. (%2 s.)"_s.arg(importTotalsCount(db, u"SessionLog"_s))
                .arg(importTotalsSeconds(hooks)));
        break;
    default: break;
    }
}

TCompetitorInfo *ImportTotalsRun::Impl::rowCar(const QVariant &number, const QVariant &lap)
{
    // A row without a lap number is treated as having no car, even when its number is known, since
    // there would be no lap to store the gap in.
    const int32_t index = lap.isNull() ? -1 : importTotalsCar(model, number);
    return index >= 0 ? &model.LiveCompetitors[index] : nullptr;
}

// Every crossing handled gets its gap in the table, with or without a known car. The gap is the
// time since the previous crossing on this line, whichever car made it.
void ImportTotalsRun::Impl::crossingRow(const std::vector<QVariant> &current)
{
    const int64_t tod = current[3].toLongLong();
    const int64_t gap = tod - previous;
    update->run({qint64(gap)}, current[0]);
    if (TCompetitorInfo *competitor = rowCar(current[1], current[2])) {
        // With a valid lap, the gap is also kept in the car's lap under the index of the time
        // line. A lap the car does not have is counted for the memo of endPass.
        if (TLapTimes *lap = ImportedLapEntry(*competitor, current[2].toLongLong(), true))
            SetCrossingGap(*lap, item, items, gap);
        else
            ++skipped;
    }
    previous = tod;
}

// Stores the gap as crossingRow does, then may record a pit stop from the same row.
void ImportTotalsRun::Impl::sectionRow(const std::vector<QVariant> &current)
{
    const int64_t tod = current[3].toLongLong();
    const int64_t gap = tod - previous;
    update->run({qint64(gap)}, current[0]);
    TCompetitorInfo *competitor = rowCar(current[1], current[2]);
    const int64_t lapNumber = current[2].toLongLong();
    if (competitor) {
        if (TLapTimes *lap = ImportedLapEntry(*competitor, lapNumber, true)) {
            SetSectionGap(*lap, item, items, gap);
        } else {
            ++skipped;
            // Cleared so that a row with an unusable lap cannot add a pit stop below.
            competitor = nullptr;
        }
    }
    previous = tod;
    // A row without a status takes over the last one seen. It is cleared in beginPass and not in
    // openWalk, so it carries over from one section to the next.
    if (!current[4].isNull())
        trackStatus = current[4].toString();
    // Four conditions must hold: a usable car and lap, the PitStops box checked, the walk being
    // that of the pit-lane section, and a status beginning with G, R or Y. Before the first status
    // has been seen, no stop is recorded.
    if (competitor && importTotalsChecked(hooks, ImportTotalsPass::PitStops)
        && name == model.PitLaneSection
        && (trackStatus.startsWith(u'G') || trackStatus.startsWith(u'R')
            || trackStatus.startsWith(u'Y')))
        RecordImportedPitStop(
            *competitor, ImportedPitLap(model, lapNumber), importTotalsPassage(model, current));
}

// Replays the session lap by lap: the lap is taken into the car, the standings are brought up to
// date, and the row stores the car's figures as of that moment. Rows must therefore come in time
// order.
void ImportTotalsRun::Impl::lapRow(const std::vector<QVariant> &current)
{
    const int64_t gap = current[3].toLongLong() - previous;
    int32_t index = current[2].isNull() ? -1 : importTotalsCar(model, current[1]);
    const int64_t lapNumber = current[2].toLongLong();
    // A lap the car does not have counts as skipped, and the row is then treated as one without a
    // car.
    if (index >= 0 && !ImportedLapEntry(model.LiveCompetitors[index], lapNumber, false)) {
        ++skipped;
        index = -1;
    }
    if (index < 0) {
        // Without a car there are no standings figures to store, so the gap alone is written and
        // the other columns keep their values.
        update->run({qint64(gap)}, current[0]);
    } else {
        const bool pit = TakeImportedLap(model.LiveCompetitors[index], lapNumber);
        // Must run between taking the lap and reading the rank; otherwise the row would store the
        // standings from before this lap.
        UpdateStandings(model);
        TCompetitorInfo &ranked = model.LiveCompetitors[index];
        const int32_t minimum = SetLapRunningRank(ranked, lapNumber, gap);
        // Bound by position: these nine values follow the order of the fullUpdate columns set up
        // in beginPass.
        fullUpdate->run({qint64(gap), pit ? u"P"_s : u"T"_s, pit ? u"In Pit"_s : u"Active"_s,
                            qint64(ranked.PitStops), qint64(ranked.LastPitLap), minimum,
                            ranked.Rank, ranked.FastLap, qint64(ranked.FastTime)},
            current[0]);
    }
    // A row without TOD leaves the reference alone, so the next gap is measured from the last
    // known time.
    if (!current[3].isNull())
        previous = current[3].toLongLong();
}

// Ranks the rows of one lap by their order. Rows without a known car take a place too, so the cars
// behind them do not move up.
void ImportTotalsRun::Impl::raceRankRow(const std::vector<QVariant> &current)
{
    const int32_t recno = int32_t(row) + 1;
    const QVariant timeBPrec = current[3];
    // Behind the first row of the lap: with a leader's elapsed time of 90000, a row at 91250 gets
    // 1250.
    const qint64 timeBLeader = current[2].toLongLong() - leaderElapsed;
    const int32_t index = importTotalsCar(model, current[1]);
    if (index < 0) {
        update->run({recno, timeBPrec, timeBLeader}, current[0]);
        return;
    }
    TCompetitorInfo &competitor = model.LiveCompetitors[index];
    const int32_t classPlace = SetLapRaceRank(competitor, item + 1, recno, classCounters);
    // Without a class place above 0, the ClassRank already in the row is written back, so
    // fullUpdate does not overwrite it with a meaningless value.
    const QVariant classRank = classPlace > 0 ? QVariant(classPlace) : current[4];
    fullUpdate->run({recno, timeBPrec, timeBLeader, classRank, qint64(competitor.LapsLed),
                        qint64(competitor.StartPosition)},
        current[0]);
}

// Does no table work yet; it announces the start and finds out what the database allows. The
// Competitors table is looked up only when the database is open.
ImportTotalsRun::ImportTotalsRun(SessionModel &model, QSqlDatabase db, ImportTotalsHooks hooks)
    : m_impl(std::make_unique<Impl>(model, std::move(db), std::move(hooks)))
{
    importTotalsMemo(m_impl->hooks, u"Calculate BestSplits."_s);
    m_impl->writes = m_impl->db.isValid() && m_impl->db.isOpen();
    m_impl->competitors = m_impl->writes && tableExists(m_impl->db, u"Competitors"_s);
}

// Statements go before the transaction member is destroyed. Callers who want to keep the rows of
// an unfinished pass must call stop first.
ImportTotalsRun::~ImportTotalsRun()
{
    // An open pass that was neither ended nor stopped: its rows go.
    m_impl->closeStatements();
}

// Does up to maxUnits units and returns whether work remains; zero or less does nothing but report
// the state. After an exception the open pass is given up and the run counts as finished, while
// passes committed earlier stay.
ImportTotalsRun::State ImportTotalsRun::step(int64_t maxUnits)
{
    try {
        for (int64_t done = 0; done < maxUnits && m_impl->phase != Impl::Phase::Done; ++done)
            m_impl->unit();
    } catch (...) {
        m_impl->closeStatements();
        m_impl->transaction.reset();
        m_impl->passOpen = false;
        m_impl->phase = Impl::Phase::Done;
        throw;
    }
    return state();
}

// Ends the run early but keeps the work of the open pass by committing it, unlike destroying the
// run. The phase is set to Done first, so the run is finished even when the commit throws.
void ImportTotalsRun::stop()
{
    m_impl->closeStatements();
    m_impl->passOpen = false;
    m_impl->phase = Impl::Phase::Done;
    if (m_impl->transaction) {
        // Ended either way: a failed commit rolls the pass back.
        try {
            m_impl->transaction->commit();
        } catch (...) {
            m_impl->transaction.reset();
            throw;
        }
        m_impl->transaction.reset();
    }
}

ImportTotalsRun::State ImportTotalsRun::state() const
{
    return m_impl->phase == Impl::Phase::Done ? State::Finished : State::Running;
}

// Runs the whole calculation in one call, for callers that need no pauses. An exception from step
// leaves through here, and the run is destroyed on the way.
void CalculateImportTotals(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    ImportTotalsRun run(model, db, hooks);
    while (run.step(std::numeric_limits<int64_t>::max()) == ImportTotalsRun::State::Running) {
    }
}

} // namespace vantrel
