/*
 * Derives flags and leader gaps from elapsed times and writes them over what the laps, crossings
 * and stored rows held. Flags come from one lookup in the flag periods, while leader laps come
 * from position 1 of the lap chart. The model is stamped first, then the database table. Running
 * it again on unchanged data gives the same result.
 */
#include "model/trackstatus.h"

#include "common/dbtools.h"
#include "model/linecrossinglog.h"
#include "model/rowhold.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The flag for an item stamped whatever its time: a time before the first
// period takes the first period's flag. Needs at least one period.
const QString &flagAt(const ArrayOfFlagInfo &periods, int64_t elapsed)
{
    // The lookup gives -1 before the first period, which is raised to 0 here; with no periods that
    // index would be out of range.
    return periods[std::max<int64_t>(FlagPeriodIndexAt(periods, elapsed), 0)].TrackStatus;
}

void stampCrossings(const ArrayOfFlagInfo &periods, DynArray<TCrossingInfo> &crossings)
{
    for (TCrossingInfo &crossing : crossings) {
        const QString &flag = flagAt(periods, crossing.ElapsedTime);
        if (crossing.TrackStatus != flag)
            crossing.TrackStatus = flag;
    }
}

void stampLap(const ArrayOfFlagInfo &periods, TLapTimes &lap)
{
    // Looked up directly rather than through flagAt, because a lap that ended before the first
    // period keeps its flag while its crossings and sections do not.
    const int64_t k = FlagPeriodIndexAt(periods, lap.ElapsedTime);
    if (k >= 0)
        lap.TrackStatus = periods[k].TrackStatus;
    stampCrossings(periods, lap.Crossings);
    for (TSectionTimes &section : lap.SectionTimes) {
        const QString &flag = flagAt(periods, section.ElapsedTime);
        if (section.TrackStatus != flag)
            section.TrackStatus = flag;
    }
}

// A lap-chart row whose position 1 holds a car. Rows of laps nobody has run
// yet exist with empty positions; their zero times are no leader's times.
bool hasLeader(const TLapChartPositions &chart, int64_t row)
{
    return row >= 0 && row < chart.length() && chart[row].length() > 1
        && !chart[row][1].CarNumber.isEmpty();
}

void stampLeaderLap(const SessionModel &model, TLapTimes &lap, int64_t j)
{
    if (lap.Rank == 1) {
        lap.LeaderLap = int32_t(j);
        lap.Diff.clear();
        lap.Gap.clear();
        return;
    }
    const TLapChartPositions &chart = model.LapChartPositions;
    // Without a leader time for this lap, or a chart place for this rank, the lap keeps its old
    // values.
    if (!hasLeader(chart, j) || lap.Rank >= chart[j].length())
        return;
    int64_t m = j;
    // Stops at the first lap the leader had not completed before this car finished lap j. If the
    // leader ends laps 5, 6 and 7 at 500, 600 and 700 and the car ends lap 5 at 650, m stops at 7,
    // so LeaderLap is 6 and Diff is "1L". At 550, m stops at 6 and Diff is the time gap of 50
    // units.
    while (hasLeader(chart, m) && chart[m][1].ElapsedTime < lap.ElapsedTime)
        ++m;
    lap.LeaderLap = int32_t(m - 1);
    if (m - 1 > j) {
        lap.Diff = QString::number(m - 1 - j) + u'L';
    } else {
        const TSessionInfo &session = model.LiveSessionInfo;
        lap.Diff = LeaderGapText(
            lap.ElapsedTime - chart[j][1].ElapsedTime, session.TimeUnit, session.Decimals);
    }
}

// Rewrites the TrackStatus letter of the stored crossings whose letter is not
// the flag of their time.
void stampCrossingLog(const ArrayOfFlagInfo &periods, const QSqlDatabase &db)
{
    const QString table = QuoteSqlIdentifier(u"LineCrossingLog"_s);
    std::vector<std::pair<qint64, QString>> changes;
    // Held rows must be in the table before the SELECT, or they would miss the new letter.
    writeHeldCrossingRows(db);
    {
        QSqlQuery rows(db);
        rows.setForwardOnly(true);
        const QString sql
            = u"SELECT \"IDX\", \"ElapsedTime\", \"TrackStatus\" FROM %1 ORDER BY \"IDX\""_s.arg(
                table);
        if (!rows.exec(sql))
            throw DatabaseError(
                u"LineCrossingLog: %1"_s.arg(rows.lastError().text()).toStdString());
        while (rows.next()) {
            const qint64 elapsed = rows.value(1).toLongLong();
            if (elapsed <= 0)
                continue;
            const QString &flag = flagAt(periods, elapsed);
            // An empty flag has no letter to store, so the row keeps its own.
            if (flag.isEmpty())
                continue;
            const QString letter = flag.left(1);
            // Changes are only collected here and written after the block has destroyed the query,
            // so no read is still open on the table during the update.
            if (rows.value(2).toString() != letter)
                changes.emplace_back(rows.value(0).toLongLong(), letter);
        }
    }
    if (changes.empty())
        return;

    SetLineCrossingTrackStatus(db, changes);
}

} // namespace

int64_t FlagPeriodIndexAt(const ArrayOfFlagInfo &periods, int64_t elapsed)
{
    int64_t k = 0;
    // The scan ends at the first later start, so periods must be in ascending order. With starts
    // 0, 100 and 100, time 100 gives index 2: the last of equal starts wins.
    while (k < periods.length() && periods[k].StartElapsed <= elapsed)
        ++k;
    return k - 1;
}

void AssignFlagsToLaps(SessionModel &model, const QSqlDatabase &db)
{
    const ArrayOfFlagInfo &periods = model.FlagPeriods;
    const bool stamp = !periods.isEmpty();
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        for (int64_t j = 0; j < car.LapList.length(); ++j) {
            TLapTimes &lap = car.LapList[j];
            if (stamp)
                stampLap(periods, lap);
            // Runs even without flag periods, since it needs only the lap chart.
            stampLeaderLap(model, lap, j);
        }
    }
    if (!stamp)
        return;
    for (TLapDetails &row : model.LapDetailList) {
        for (TLineCrossings &line : row.Lines)
            stampCrossings(periods, line.Crossings);
    }
    for (TLineCrossings &line : model.LineCrossingList)
        stampCrossings(periods, line.Crossings);
    if (db.isOpen())
        stampCrossingLog(periods, db);
}

QString LeaderGapText(int64_t difference, int32_t timeUnit, int32_t decimals)
{
    // A second holds 1000 times timeUnit units: a difference of 12500 with timeUnit 10 is 1.25
    // seconds. A unit below 1 counts as 1, which avoids dividing by zero.
    const double seconds = double(difference) / 1000.0 / double(timeUnit < 1 ? 1 : timeUnit);
    return QLocale().toString(seconds, 'f', std::max(decimals, 0));
}

} // namespace vantrel
