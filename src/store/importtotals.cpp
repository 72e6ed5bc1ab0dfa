#include "store/importtotals.h"

#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/databasetransaction.h"
#include "model/listsorting.h"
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
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The texts' seconds: whole seconds, compact.
QString importTotalsSeconds(const ImportTotalsHooks &hooks)
{
    const double s = hooks.seconds ? std::floor(std::max(0.0, hooks.seconds())) : 0.0;
    return SecondsToTimeText(s, true, 0);
}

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

int32_t importTotalsNarrow(int64_t value)
{
    return int32_t(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The sum of the "S" sections of lap in track order; 0 as soon as one of them has no time.
int64_t importTotalsIdealSum(const SessionModel &model, const TLapTimes &lap)
{
    int64_t sum = 0;
    const auto &track = model.TrackData.SectionList;
    for (int64_t k = 0; k < track.length(); ++k) {
        if (!track[k].SectionType.contains(u'S'))
            continue;
        if (k >= lap.SectionTimes.length() || lap.SectionTimes[k].SectionTime <= 0)
            return 0;
        sum += lap.SectionTimes[k].SectionTime;
    }
    return sum;
}

void importTotalsCopySection(TSectionTimes &to, const TSectionTimes &from, int32_t lap, const QString &name)
{
    to.SectionTime = from.SectionTime;
    to.Lap = lap;
    to.Section = name;
    to.ElapsedTime = from.ElapsedTime;
    to.TOD = from.TOD;
    to.StartTOD = from.StartTOD;
    to.EndTOD = from.EndTOD;
    to.TrackStatus = from.TrackStatus;
}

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

// Step 1 for one car: best splits, crossing elapsed times, name, optimal lap and best laps.
void importTotalsCarBests(SessionModel &model, TCompetitorInfo &car)
{
    const auto &track = model.TrackData.SectionList;
    TLapTimes &session = model.SessionBestSections;
    car.OptimalLap.SectionTimes.setLength(track.length());
    for (int64_t j = 0; j < car.LapList.length(); ++j) {
        TLapTimes &lap = car.LapList[j];
        for (int64_t k = 0; k < lap.SectionTimes.length(); ++k) {
            const TSectionTimes &cur = lap.SectionTimes[k];
            auto &best = car.OptimalLap.SectionTimes;
            const int32_t bestTime = k < best.length() ? best[k].SectionTime : 0;
            if (bestTime != 0 && !(cur.SectionTime > 0 && cur.SectionTime < bestTime))
                continue;
            if (best.length() <= k)
                best.setLength(k + 1);
            if (session.SectionTimes.length() <= k)
                session.SectionTimes.setLength(k + 1);
            const QString name = k < track.length() ? track[k].Name : cur.Section;
            importTotalsCopySection(best[k], cur, int32_t(j), name);
            TSectionTimes &sessionBest = session.SectionTimes[k];
            if (sessionBest.SectionTime == 0
                || (cur.SectionTime > 0 && cur.SectionTime < sessionBest.SectionTime))
                importTotalsCopySection(sessionBest, cur, int32_t(j), name);
        }
        if (model.LiveSessionInfo.StartTime > 0) {
            for (TCrossingInfo &crossing : lap.Crossings)
                crossing.ElapsedTime = crossing.TOD - model.LiveSessionInfo.StartTime;
        }
    }
    if (car.Laps <= 0 || car.Laps >= car.LapList.length())
        return;
    car.LastName = car.LapList[car.Laps].Driver;
    car.OptimalLap.LapTime = importTotalsIdealSum(model, car.OptimalLap);
    car.SortedLaps = car.LapList.copy();
    if (car.SortedLaps.isEmpty())
        return;
    SortLapsByTime(car.SortedLaps);
    car.FastLap = car.SortedLaps[0].Lap;
    car.FastTime = car.SortedLaps[0].LapTime;
    if (car.FastLap >= 0 && car.FastLap < car.LapList.length()) {
        car.BestLap = car.LapList[car.FastLap];
        car.BestLap.SectionTimes = car.BestLap.SectionTimes.copy();
        car.BestLap.Crossings = car.BestLap.Crossings.copy();
    }
    if (car.SortedLaps.length() > 1) {
        car.SecondBestLap = car.SortedLaps[1].Lap;
        car.SecondBestTime = car.SortedLaps[1].LapTime;
    }
}

// The rows of one walk, read before the walk writes any.
std::vector<std::vector<QVariant>> importTotalsRows(
    const QSqlDatabase &db, const QString &sql, const QVariantList &values, int columns)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text().toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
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

// Sets the given columns of the row with that rowid.
class importTotalsUpdate
{
public:
    importTotalsUpdate(const QSqlDatabase &db, const QString &table, const QStringList &columns)
        : m_query(db)
    {
        QStringList sets;
        for (const QString &column : columns)
            sets << u"\"%1\" = ?"_s.arg(column);
        if (!m_query.prepare(
                u"UPDATE \"%1\" SET %2 WHERE rowid = ?"_s.arg(table, sets.join(u", "_s))))
            throw DatabaseError(m_query.lastError().text().toStdString());
    }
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

int64_t importTotalsStep(size_t count)
{
    return std::max<int64_t>(1, int64_t(std::nearbyint(double(count) / 100.0)));
}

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

void importTotalsLowerMinimum(TLapTimes &lap, int64_t gap)
{
    if (gap > 0 && (lap.MinimumGap == 0 || lap.MinimumGap > gap))
        lap.MinimumGap = importTotalsNarrow(gap);
}

// A lap number from a table: the car's lap list may grow by one lap at most (the lap in
// progress); anything further is not a lap of this car.
bool importTotalsLapFits(const TCompetitorInfo &car, int64_t lap, bool mayGrow)
{
    return lap >= 0 && lap < car.LapList.length() + (mayGrow ? 1 : 0);
}

void importTotalsSkipped(const ImportTotalsHooks &hooks, int64_t skipped, const QString &table)
{
    if (skipped > 0)
        importTotalsMemo(hooks,
            u"%1 rows of %2 skipped: their lap is not a lap of the car."_s.arg(skipped).arg(table));
}

void importTotalsCrossings(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    DatabaseTransaction transaction(db);
    importTotalsUpdate update(db, u"LineCrossingLog"_s, {u"GapOnTrack"_s});
    const auto &lines = model.TrackData.TimeLines;
    const int64_t n = lines.length();
    int64_t skipped = 0;
    for (int64_t t = 0; t < n; ++t) {
        const QString name = lines[t].Name;
        importTotalsCaption(hooks, u"Applying GapOnTrack to "_s + name);
        const auto rows = importTotalsRows(db,
            u"SELECT rowid, Number, Lap, TOD FROM LineCrossingLog WHERE TimeLine = ? "
            u"ORDER BY TimeLine, TOD"_s,
            {name}, 4);
        const int64_t step = importTotalsStep(rows.size());
        int64_t previous = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!importTotalsChecked(hooks, ImportTotalsPass::Crossings))
                break;
            const auto &row = rows[r];
            const int64_t tod = row[3].toLongLong();
            const int64_t gap = tod - previous;
            update.run({qint64(gap)}, row[0]);
            const int32_t index = row[2].isNull() ? -1 : importTotalsCar(model, row[1]);
            if (index >= 0) {
                TCompetitorInfo &car = model.LiveCompetitors[index];
                const int64_t lapNumber = row[2].toLongLong();
                if (!importTotalsLapFits(car, lapNumber, true)) {
                    ++skipped;
                } else {
                    if (car.LapList.length() <= lapNumber)
                        car.LapList.setLength(lapNumber + 1);
                    TLapTimes &lap = car.LapList[lapNumber];
                    if (lap.Crossings.length() <= t)
                        lap.Crossings.setLength(std::max(n, t + 1));
                    lap.Crossings[t].GapOnTrack = gap;
                    importTotalsLowerMinimum(lap, gap);
                }
            }
            previous = tod;
            const int64_t recno = int64_t(r) + 1;
            if (recno % step == 0)
                importTotalsCaption(hooks,
                    u"Applying GapOnTrack to TL: %1 (%2/%3) [%4%]"_s.arg(name)
                        .arg(t + 1)
                        .arg(n)
                        .arg(importTotalsPercent(recno, rows.size(), 0)));
        }
        importTotalsMemo(hooks,
            u"GapOnTrack for TimeLine: %1 complete, %2 crossings."_s.arg(name).arg(rows.size()));
    }
    transaction.commit();
    importTotalsCaption(hooks, u"GapOnTrack applied to TimeLines"_s);
    importTotalsSkipped(hooks, skipped, u"LineCrossingLog"_s);
    importTotalsMemo(hooks,
        u"GapOnTrack applied to %1 Timelines, %2 records. (%3 s.)"_s.arg(n)
            .arg(importTotalsCount(db, u"LineCrossingLog"_s))
            .arg(importTotalsSeconds(hooks)));
}

void importTotalsPitStop(SessionModel &model, TCompetitorInfo &car, const std::vector<QVariant> &row,
    int64_t lapNumber)
{
    // rowid, Number, Lap, TOD, TrackStatus, SectionTime, ElapsedTime
    const bool separatePitFinish = model.TrackData.ControlLine != model.TrackData.PitControlLine;
    const int64_t pitLap = separatePitFinish ? lapNumber - 1 : lapNumber;
    if (pitLap > 0 && pitLap < car.LapList.length()) {
        car.LapList[pitLap].LapStatus = u"P"_s;
        car.LapList[pitLap].FuelUsed = 0;
    }
    for (const TSectionTimes &stop : car.PitLanePassages) {
        if (stop.Lap == pitLap)
            return;
    }
    TSectionTimes stop;
    stop.Lap = int32_t(pitLap);
    stop.Section = model.PitLaneSection;
    if (!row[5].isNull())
        stop.SectionTime = row[5].toInt();
    if (!row[6].isNull()) {
        stop.ElapsedTime = row[6].toInt();
        stop.EndTOD = row[6].toInt();
        if (!row[5].isNull())
            stop.StartTOD = importTotalsNarrow(row[6].toLongLong() - row[5].toLongLong());
    }
    if (!row[3].isNull())
        stop.TOD = row[3].toLongLong();
    stop.Status = u"In Pit"_s;
    if (!row[4].isNull())
        stop.TrackStatus = row[4].toString();
    car.PitLanePassages.append(stop);
}

void importTotalsSections(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    DatabaseTransaction transaction(db);
    importTotalsUpdate update(db, u"SectionLog"_s, {u"GapOnTrack"_s});
    const auto &sections = model.TrackData.SectionList;
    const int64_t n = sections.length();
    int64_t skipped = 0;
    QString trackStatus;
    for (int64_t k = 0; k < n; ++k) {
        const QString name = sections[k].Name;
        importTotalsCaption(hooks, u"Applying GapOnTrack to "_s + name);
        const auto rows = importTotalsRows(db,
            u"SELECT rowid, Number, Lap, TOD, TrackStatus, SectionTime, ElapsedTime FROM SectionLog "
            u"WHERE Section = ? ORDER BY Section, TOD"_s,
            {name}, 7);
        const int64_t step = importTotalsStep(rows.size());
        int64_t previous = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!importTotalsChecked(hooks, ImportTotalsPass::Sections))
                break;
            const auto &row = rows[r];
            const int64_t tod = row[3].toLongLong();
            const int64_t gap = tod - previous;
            update.run({qint64(gap)}, row[0]);
            int32_t index = row[2].isNull() ? -1 : importTotalsCar(model, row[1]);
            const int64_t lapNumber = row[2].toLongLong();
            if (index >= 0 && !importTotalsLapFits(model.LiveCompetitors[index], lapNumber, true)) {
                ++skipped;
                index = -1;
            }
            if (index >= 0) {
                TCompetitorInfo &car = model.LiveCompetitors[index];
                if (car.LapList.length() <= lapNumber)
                    car.LapList.setLength(lapNumber + 1);
                TLapTimes &lap = car.LapList[lapNumber];
                if (lap.SectionTimes.length() <= k)
                    lap.SectionTimes.setLength(std::max(n, k + 1));
                lap.SectionTimes[k].GapOnTrack = importTotalsNarrow(gap);
                importTotalsLowerMinimum(lap, gap);
            }
            previous = tod;
            if (!row[4].isNull())
                trackStatus = row[4].toString();
            if (index >= 0 && importTotalsChecked(hooks, ImportTotalsPass::PitStops)
                && name == model.PitLaneSection
                && (trackStatus.startsWith(u'G') || trackStatus.startsWith(u'R')
                    || trackStatus.startsWith(u'Y')))
                importTotalsPitStop(model, model.LiveCompetitors[index], row, lapNumber);
            const int64_t recno = int64_t(r) + 1;
            if (recno % step == 0)
                importTotalsCaption(hooks,
                    u"Applying GapOnTrack to SECT: %1 (%2/%3) [%4%]"_s.arg(name)
                        .arg(k + 1)
                        .arg(n)
                        .arg(importTotalsPercent(recno, rows.size(), 0)));
        }
        importTotalsMemo(hooks,
            u"GapOnTrack for Section: %1 complete, %2 sections. (%3 s.)"_s.arg(name)
                .arg(rows.size())
                .arg(importTotalsSeconds(hooks)));
    }
    transaction.commit();
    importTotalsCaption(hooks, u"GapOnTrack applied to Sections"_s);
    importTotalsSkipped(hooks, skipped, u"SectionLog"_s);
    importTotalsMemo(hooks,
        u"GapOnTrack applied to %1 Sections, %2 records. (%3 s.)"_s.arg(n)
            .arg(importTotalsCount(db, u"SectionLog"_s))
            .arg(importTotalsSeconds(hooks)));
}

void importTotalsLaps(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    importTotalsCaption(hooks, u"Applying GapOnTrack to Lap Crossings"_s);
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        car.PitStops = 0;
        car.LastPitLap = 0;
        car.FastLap = 0;
        car.FastTime = 0;
        car.Laps = 0;
        car.ElapsedTime = 0;
        car.LapTime = 0;
        car.SecondBestTime = 0;
        car.SecondBestLap = 0;
    }
    DatabaseTransaction transaction(db);
    importTotalsUpdate gapOnly(db, u"SessionLog"_s, {u"GapOnTrack"_s});
    importTotalsUpdate full(db, u"SessionLog"_s,
        {u"GapOnTrack"_s, u"LapStatus"_s, u"Status"_s, u"PitStops"_s, u"LastPitLap"_s,
            u"MinimumGap"_s, u"Rank"_s, u"FastLap"_s, u"FastTime"_s});
    const auto rows = importTotalsRows(
        db, u"SELECT rowid, Number, Laps, TOD FROM SessionLog ORDER BY TOD, ElapsedTime"_s, {}, 4);
    const int64_t step = importTotalsStep(rows.size());
    int64_t previous = 0;
    int64_t skipped = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!importTotalsChecked(hooks, ImportTotalsPass::Laps))
            break;
        const auto &row = rows[r];
        const int64_t gap = row[3].toLongLong() - previous;
        int32_t index = importTotalsCar(model, row[1]);
        const int64_t lapNumber = row[2].toLongLong();
        if (index >= 0 && row[2].isNull())
            index = -1;
        if (index >= 0 && !importTotalsLapFits(model.LiveCompetitors[index], lapNumber, false)) {
            ++skipped;
            index = -1;
        }
        if (index < 0) {
            gapOnly.run({qint64(gap)}, row[0]);
        } else {
            TCompetitorInfo &car = model.LiveCompetitors[index];
            TLapTimes &lap = car.LapList[lapNumber];
            const bool pit = lap.LapStatus == u"P"_s;
            if (pit) {
                ++car.PitStops;
                car.LastPitLap = lapNumber;
            }
            car.Laps = int32_t(lapNumber);
            car.LapTime = lap.LapTime;
            car.ElapsedTime = lap.ElapsedTime;
            // A lap faster than the time set before the session is not a lap the car could
            // have driven here: it never becomes its best.
            if (car.LapTime >= car.PracticeTime
                && (car.FastTime == 0 || (car.LapTime > 0 && car.LapTime < car.FastTime))) {
                car.SecondBestLap = car.FastLap;
                car.SecondBestTime = car.FastTime;
                car.FastLap = car.Laps;
                car.FastTime = car.LapTime;
            }
            UpdateStandings(model);
            TCompetitorInfo &ranked = model.LiveCompetitors[index];
            TLapTimes &rankedLap = ranked.LapList[lapNumber];
            rankedLap.Rank = ranked.Rank;
            rankedLap.GapOnTrack = importTotalsNarrow(gap);
            const int32_t minimum
                = rankedLap.MinimumGap >= 1 ? rankedLap.MinimumGap : rankedLap.GapOnTrack;
            full.run({qint64(gap), pit ? u"P"_s : u"T"_s, pit ? u"In Pit"_s : u"Active"_s,
                         qint64(ranked.PitStops), qint64(ranked.LastPitLap), minimum, ranked.Rank,
                         ranked.FastLap, qint64(ranked.FastTime)},
                row[0]);
        }
        if (!row[3].isNull())
            previous = row[3].toLongLong();
        const int64_t recno = int64_t(r) + 1;
        if (recno % step == 0)
            importTotalsCaption(hooks,
                u"Applying GapOnTrack to Lap Crossings [%1%]"_s.arg(
                    importTotalsPercent(recno, rows.size(), 0)));
    }
    transaction.commit();
    importTotalsCaption(hooks, u"GapOnTrack applied to Lap Crossings"_s);
    importTotalsSkipped(hooks, skipped, u"SessionLog"_s);
    importTotalsMemo(hooks,
        u"GapOnTrack applied to %1 Lap Crossings. (%2 s.)"_s
            .arg(importTotalsCount(db, u"SessionLog"_s))
            .arg(importTotalsSeconds(hooks)));
}

void importTotalsRaceRank(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    importTotalsCaption(hooks, u"Calculating Race Rank for each completed lap"_s);
    for (TCompetitorInfo &car : model.LiveCompetitors)
        car.LapsLed = 0;
    std::vector<int32_t> classCounters(size_t(model.ClassList.length()), 0);
    // Only a real entry of the standings names a leader.
    int64_t leaderLaps = 0;
    if (model.OverallScoreboard.length() > 1) {
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        if (leader >= 0 && leader < model.LiveCompetitors.length())
            leaderLaps = model.LiveCompetitors[leader].Laps;
    }
    DatabaseTransaction transaction(db);
    importTotalsUpdate plain(db, u"SessionLog"_s, {u"Rank"_s, u"TimeBPrec"_s, u"TimeBLeader"_s});
    importTotalsUpdate known(db, u"SessionLog"_s,
        {u"Rank"_s, u"TimeBPrec"_s, u"TimeBLeader"_s, u"ClassRank"_s, u"LapsLed"_s,
            u"StartPosition"_s});
    for (int64_t n = 1; n <= leaderLaps; ++n) {
        std::fill(classCounters.begin(), classCounters.end(), 0);
        const auto rows = importTotalsRows(db,
            u"SELECT rowid, Number, ElapsedTime, GapOnTrack, ClassRank FROM SessionLog "
            u"WHERE Laps = ? AND ElapsedTime >= LapTime ORDER BY TOD, ElapsedTime"_s,
            {qint64(n)}, 5);
        const int64_t leaderElapsed = rows.empty() ? 0 : rows.front()[2].toLongLong();
        for (size_t r = 0; r < rows.size(); ++r) {
            if (!importTotalsChecked(hooks, ImportTotalsPass::RaceRank))
                break;
            const auto &row = rows[r];
            const int32_t recno = int32_t(r) + 1;
            const QVariant timeBPrec = row[3];
            const qint64 timeBLeader = row[2].toLongLong() - leaderElapsed;
            const int32_t index = importTotalsCar(model, row[1]);
            if (index < 0) {
                plain.run({recno, timeBPrec, timeBLeader}, row[0]);
                continue;
            }
            TCompetitorInfo &car = model.LiveCompetitors[index];
            QVariant classRank = row[4];
            const bool lapKnown = n < car.LapList.length();
            if (lapKnown)
                car.LapList[n].Rank = recno;
            if (car.ClassIndex >= 0 && size_t(car.ClassIndex) < classCounters.size()) {
                const int32_t counter = ++classCounters[size_t(car.ClassIndex)];
                if (lapKnown)
                    car.LapList[n].ClassRank = counter;
                classRank = counter;
            }
            if (recno == 1)
                ++car.LapsLed;
            known.run({recno, timeBPrec, timeBLeader, classRank, qint64(car.LapsLed),
                          qint64(car.StartPosition)},
                row[0]);
        }
        importTotalsCaption(hooks,
            u"Applying Rank to Lap Crossings [%1%]"_s.arg(
                QString::number(double(n) / double(leaderLaps) * 100.0, 'f', 1)));
    }
    transaction.commit();
    importTotalsCaption(hooks, u"Rank applied to Lap Crossings"_s);
    importTotalsMemo(hooks,
        u"Rank applied to %1 Lap Crossings. (%2 s.)"_s.arg(importTotalsCount(db, u"SessionLog"_s))
            .arg(importTotalsSeconds(hooks)));
}

} // namespace

void CalculateImportTotals(SessionModel &model, const QSqlDatabase &db, const ImportTotalsHooks &hooks)
{
    importTotalsMemo(hooks, u"Calculate BestSplits."_s);
    const bool writes = db.isValid() && db.isOpen();
    const bool competitors = writes && tableExists(db, u"Competitors"_s);
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        if (competitors) {
            // A row that cannot be written does not stop the car's totals.
            try {
                importTotalsCompetitorRow(model, db, car);
            } catch (const std::exception &) {
            }
        }
        importTotalsCarBests(model, car);
    }
    importTotalsMemo(hooks, u"Competitor BestSplits populated. (%1 s.)"_s.arg(importTotalsSeconds(hooks)));

    model.SessionBestSections.LapTime = importTotalsIdealSum(model, model.SessionBestSections);
    importTotalsMemo(hooks, u"OptimalLap populated. (%1 s.)"_s.arg(importTotalsSeconds(hooks)));

    if (!writes)
        return;
    if (importTotalsChecked(hooks, ImportTotalsPass::Crossings) && tableExists(db, u"LineCrossingLog"_s))
        importTotalsCrossings(model, db, hooks);
    if (importTotalsChecked(hooks, ImportTotalsPass::Sections) && tableExists(db, u"SectionLog"_s))
        importTotalsSections(model, db, hooks);
    if (importTotalsChecked(hooks, ImportTotalsPass::Laps) && tableExists(db, u"SessionLog"_s))
        importTotalsLaps(model, db, hooks);
    if (importTotalsChecked(hooks, ImportTotalsPass::RaceRank) && tableExists(db, u"SessionLog"_s))
        importTotalsRaceRank(model, db, hooks);
}

} // namespace vantrel
