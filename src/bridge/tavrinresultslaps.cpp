/*
 * Carries one car's bridge result into the live session model as a series of separate steps, then
 * derives the row, the timeout state and the text line that follow from it. The steps share no
 * objects of their own: they meet in the car at compID in LiveCompetitors, and car.Laps is the
 * index of its latest record in LapList. The lap record step therefore has to come before fuel,
 * lap chart and active run, which read that record. The active run step tests the lap's smallest
 * gap on the straights, so the gaps may be reset only after it. Qualifying laps are the one part
 * read from the database here; the other steps work from values already in the model.
 */
#include "bridge/tavrinresultslaps.h"

#include "bridge/mlprecords.h"
#include "bridge/tavrinobjectframe.h"
#include "feed/completedlapfill.h"
#include "feed/feedlimits.h"
#include "feed/laprows.h"
#include "model/connectionstatements.h"
#include "model/fueleconomy.h"
#include "model/laplist.h"
#include "model/lapstogo.h"
#include "model/listsorting.h"
#include "model/replayview.h"
#include "model/runningorder.h"
#include "model/sectionbests.h"
#include "model/sessionmodel.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/teamcar.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <QLocale>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both ends of the 32-bit range are accepted: 2147483647 passes and 2147483648 throws. The text in
// what names the value in the error, so a failed step can be told from the message.
int32_t tavrinResultsLaps32(int64_t value, const char *what)
{
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw OverflowError(std::string(what) + " does not fit 32 bits");
    return int32_t(value);
}

// The result refers into the live list, so writing through it changes the live car. Callers turn
// away negative indexes first.
TCompetitorInfo &tavrinResultsLapsCar(SessionModel &model, int32_t compID)
{
    return model.LiveCompetitors.at(compID);
}

// Model times are milliseconds multiplied by this unit: with a unit of 10, 1.5 seconds is 15000. A
// unit of zero or less counts as 1, which keeps the divisions by it defined.
int32_t tavrinResultsLapsUnit(const SessionModel &model)
{
    return model.LiveSessionInfo.TimeUnit > 0 ? model.LiveSessionInfo.TimeUnit : 1;
}

// A gap in microseconds as seconds with the session's decimals and the locale's separator.
QString tavrinResultsLapsGap(qint64 microseconds, int32_t decimals)
{
    // The clamp keeps an odd session setting from reaching the formatter. With 3 decimals, 1234567
    // microseconds gives 1.235, written with the locale's separator.
    return QLocale().toString(double(microseconds) / 1000000.0, 'f', std::clamp(decimals, 0, 12));
}

// A position used as an index of a list: 0 .. MaxFeedPositions.
int32_t tavrinResultsLapsPosition(int32_t position, const char *what)
{
    // Checked before a list is indexed or grown by the position. 0 passes, because callers use it
    // for a car without a place.
    if (position < 0 || position > MaxFeedPositions)
        throw std::out_of_range(std::string(what) + " outside the positions a list may hold");
    return position;
}

// A car's place in the overall order as its Results object states it. The bridge states a rank
// only in the car's own object, so a car that was passed holds its place until its own object
// comes: written over, that place lost the passed car (a blank results row until then) and left
// the passing car at its old place as well. The cars between shift instead, as the feed's
// completed laps do. Entry 0 is no place: it is only written.
void tavrinResultsPlace(SessionModel &model, int32_t compID, int32_t rank, int32_t laps)
{
    if (rank > 0) {
        PlaceInOverallOrder(model, compID, rank, laps);
        return;
    }
    // Entry 0 must exist before it is written. A list that already has entries keeps its length
    // and its places from 1 up.
    if (model.OverallScoreboard.isEmpty())
        model.OverallScoreboard.setLength(1);
    model.OverallScoreboard[0] = TScoreboard {compID, laps};
}

bool tavrinResultsLapsValidSection(const TSectionTimes &entry)
{
    return entry.SectionTime > 0 && entry.SectionTime < 36000000;
}

} // namespace

// Rows are applied one by one as they are read, so when a later row throws, the laps written
// before it stay.
void TavrinResultsQualifyingLaps(
    SessionModel &model, const QSqlDatabase &bridge, int32_t compID, int32_t runId)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    // Kept prepared on the connection (every Results object asks), and finished however the
    // reading ends, so that it holds no read lock after.
    SqliteStatement &query = preparedStatement(bridge,
        u"SELECT LapCount, LapRank, LapTime, DiffTime, GapTime FROM Lap"
        u" WHERE RunId = ? AND CarNo = ? ORDER BY LapCount"_s);
    const auto finished = qScopeGuard([&query] { query.finish(); });
    query.bindInt64(0, runId);
    query.bindText(1, car.Number);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    const int32_t unit = tavrinResultsLapsUnit(model);
    const int32_t decimals = model.LiveSessionInfo.Decimals;
    const int32_t reach = SessionLapReach(model);
    // The lap rows' own objects were refused (and logged) past the same bounds.
    int64_t unheld = MaxSessionLapRecords - SessionLapRecords(model);
    while (query.next()) {
        if (query.isNullValue(0))
            throw std::invalid_argument("Lap row without a lap number");
        const int64_t lap = query.value(0).toLongLong();
        if (lap < 0)
            throw std::invalid_argument("Lap row with a negative lap number");
        // Compared while still 64 bits wide, and passed over rather than thrown, so one far lap
        // number does not cost the car its other laps.
        if (lap > reach)
            continue;
        // Growth is charged for the whole gap up to the lap, not just for one record: a list of 5
        // holds laps 0 to 4, so lap 7 costs 3. A lap that costs too much is skipped without
        // lowering the allowance, and laps already in the list cost nothing.
        if (lap >= car.QLapTimes.length()) {
            const int64_t growth = lap + 1 - car.QLapTimes.length();
            if (growth > unheld)
                continue;
            unheld -= growth;
        }
        TLapTimes &record = FindOrAddLap(car.QLapTimes, lap);
        if (!query.isNullValue(1))
            record.Rank = tavrinResultsLaps32(query.value(1).toLongLong(), "LapRank");
        // Truncated, not rounded: 61234567 microseconds becomes 61234 with a unit of 1 and 612345
        // with a unit of 10.
        if (!query.isNullValue(2))
            record.LapTime = int64_t(
                std::trunc(double(query.value(2).toLongLong()) / 1000000.0 * 1000.0 * unit));
        if (!query.isNullValue(3))
            record.Diff = tavrinResultsLapsGap(query.value(3).toLongLong(), decimals);
        if (!query.isNullValue(4))
            record.Gap = tavrinResultsLapsGap(query.value(4).toLongLong(), decimals);
    }
}

void TavrinResultsScoreboards(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    const TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    const int32_t rank = tavrinResultsLapsPosition(car.Rank, "rank");
    tavrinResultsPlace(model, compID, rank, car.Laps);
    // Checked only after the overall order was updated, so a bad qualifying position throws with
    // the car's overall place already changed.
    const int32_t position
        = tavrinResultsLapsPosition(car.QualifyingPosition, "qualifying position");
    const int32_t laps = car.Laps;
    if (position > 0) {
        PlaceInOrder(model.QualifyingScoreboard, model.LiveCompetitors,
            &TCompetitorInfo::QualifyingPosition, compID, position, laps);
        return;
    }
    // Without a qualifying position the car goes into entry 0, the same treatment the overall
    // order gives a rank of 0.
    if (model.QualifyingScoreboard.isEmpty())
        model.QualifyingScoreboard.setLength(1);
    model.QualifyingScoreboard[0] = TScoreboard {compID, laps};
}

void TavrinResultsLapRecord(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    // A car with no track status of its own yet takes the session's, as the feed's completed
    // lap gives it the record's.
    if (car.TrackStatus.isEmpty())
        car.TrackStatus = model.LiveSessionInfo.TrackStatus;
    const int32_t n = car.Laps;
    // Lap n sits at index n, so the list needs n + 1 entries: with 5 laps and a length of 5 the
    // record is still missing. The sum is done in 64 bits so that the largest lap number cannot
    // overflow.
    const bool added = car.LapList.length() < int64_t(n) + 1;
    // Has to come before FindOrAddLap, so that a refused lap leaves the list as it was.
    if (added)
        RequireSessionLap(model, car.LapList, n);
    TLapTimes &lap = FindOrAddLap(car.LapList, n);
    // Only a new record is sized to the track's sections and timing lines. One that already exists
    // keeps the entries it has.
    if (added) {
        lap.SectionTimes.setLength(model.TrackData.Sections);
        lap.Crossings.setLength(model.TrackData.TimeLines.length());
    }
    lap.Rank = car.Rank;
    lap.Lap = n;
    lap.LapTime = car.LapTime;
    lap.ElapsedTime = car.ElapsedTime;
    lap.TOD = car.LastCrossingTOD;
    lap.LapStatus = car.LapStatus;
    // A track status already on the record stands; the car's is only a fallback, while the fields
    // above are overwritten on every result.
    if (lap.TrackStatus.isEmpty())
        lap.TrackStatus = car.TrackStatus;
    FillLapMinimumGaps(model, car);

    const int32_t tn = FindSectionIndex(model, u"LAP"_s);
    if (tn >= 0) {
        model.TrackData.SectionList[tn].Enabled = true;
        // An existing record may hold fewer sections than this index needs. The list is grown
        // before the reference to its entry is taken, as growing it afterwards could leave that
        // reference dangling.
        if (lap.SectionTimes.length() < tn + 1)
            lap.SectionTimes.setLength(tn + 1);
        TSectionTimes &entry = lap.SectionTimes[tn];
        const TSessionInfo &session = model.LiveSessionInfo;
        const double unit = tavrinResultsLapsUnit(model);
        entry.Lap = lap.Lap;
        entry.Section = u"LAP"_s;
        entry.SectionTime = tavrinResultsLaps32(lap.LapTime, "lap time");
        entry.ElapsedTime = tavrinResultsLaps32(lap.ElapsedTime, "elapsed time");
        entry.TOD = lap.TOD;
        // The lap starts where its time, counted back from the elapsed time, begins: elapsed
        // 300000 with a lap of 60000 gives start 240000 and end 300000. A value too large for 32
        // bits throws here with the earlier fields already written.
        entry.StartTOD = tavrinResultsLaps32(lap.ElapsedTime - lap.LapTime, "lap start");
        entry.EndTOD = tavrinResultsLaps32(lap.ElapsedTime, "lap end");
        // Date-times count in days, hence the division by the milliseconds of a day and by the
        // unit. With a unit of 1, an elapsed time of 43200000 adds 0.5.
        entry.StartDateTime
            = session.StartDateTime + double(lap.ElapsedTime - lap.LapTime) / 86400000.0 / unit;
        entry.EndDateTime = session.StartDateTime + double(lap.ElapsedTime) / 86400000.0 / unit;
        // The standing step leaves the lap status as a letter.
        if (lap.LapStatus == u"T"_s)
            entry.Status = u"T"_s;
        else if (lap.LapStatus == u"P"_s)
            entry.Status = u"P"_s;
        else
            entry.Status = u"U"_s;
        entry.TrackStatus = lap.TrackStatus;
        entry.Rank = lap.Rank;
        UpdateRollingSection(model, car, tn);
    }

    if (lap.TireType.isEmpty() && !car.Tire.isEmpty())
        lap.TireType = car.Tire;
    lap.PushToPass = car.PushToPassRemaining;
    const TSessionInfo &session = model.LiveSessionInfo;
    lap.TrackTemp = session.TrackTemp;
    lap.AmbTemp = session.AmbTemp;
    lap.Humidity = session.Humidity;
    lap.Pressure = session.Pressure;
    lap.WindSpeed = session.WindSpeed;
    lap.WindDirection = session.WindDirection;
    lap.WindChill = session.WindChill;
    lap.DewPoint = session.DewPoint;
    lap.HeatIndex = session.HeatIndex;

    // The amount remaining falls as it is used, so a drop since the previous lap is this lap's
    // use: 120 before and 100 now gives 20. Lap 1 is not compared with record 0. The other branch
    // clears both fields, so a repeated result for the same lap leaves no stale use behind.
    if (n > 1 && car.LapList[n - 1].PushToPass > lap.PushToPass) {
        lap.DP2P = car.LapList[n - 1].PushToPass - lap.PushToPass;
        lap.P2PUsed = true;
    } else {
        lap.DP2P = 0;
        lap.P2PUsed = false;
    }

    // Laps that never arrived between the last timed lap (or the last stop) and this one.
    if (car.FuelGreen > 0 && n > 0 && car.LapList[n - 1].LapTime == 0) {
        // Walks back over records without a time, but not past the last stop. With n = 8, laps 5
        // to 7 untimed and lap 4 timed, laps 5 to 7 are filled; if the last stop was on lap 6,
        // only lap 7 is.
        int64_t k = n - 1;
        while (k > 0 && car.LapList[k].LapTime == 0)
            --k;
        if (k < car.LastPitLap)
            k = car.LastPitLap;
        for (int64_t j = std::max<int64_t>(k + 1, 1); j <= n - 1; ++j) {
            bool yellow = false;
            // The chart may have no row for a lap that never arrived, or no entry 1 in it. Such a
            // lap counts as green.
            if (j < model.LapChartPositions.length()) {
                const DynArray<TLapInfo> &entries = model.LapChartPositions[j];
                yellow = entries.length() >= 2 && entries[1].TrackStatus == u"Y"_s;
            }
            // Fuel is cumulative, so the laps must be filled in ascending order. With a track
            // length of 2.5, an economy of 5 and 10 used by lap 4, laps 5 to 7 get 10.5, 11 and
            // 11.5. Both economies are known to be above zero where they are used as divisor.
            const double economy = yellow && car.FuelYellow > 0 ? car.FuelYellow : car.FuelGreen;
            car.LapList[j].FuelUsed = car.LapList[j - 1].FuelUsed + session.TrackLength / economy;
        }
    }
}

void TavrinResultsLapFuel(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    const int32_t n = car.Laps;
    // Lap 0 has no fuel to count, and a lap without a record is passed over quietly instead of
    // throwing.
    if (n <= 0 || n >= car.LapList.length())
        return;
    CountLapFuel(car, n, car.LapList[n].TrackStatus, model.LiveSessionInfo.TrackLength,
        model.PitInLineIndex);
}

void TavrinResultsSecondFastest(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    if (!car.LapList.isEmpty()) {
        // Sorted into a separate list, because LapList must stay in lap order for its indexing by
        // lap number.
        SortLapsByTimeInto(car.SortedLaps, car.LapList);
        int64_t i = 0;
        // Laps below the best time, such as untimed ones at 0, are stepped over, and then the best
        // lap itself. For times 0, 0, 60100, 60300 and a best of 60100, the search stops at index
        // 2 and takes index 3, 60300. A second lap equal to the best counts as second fastest.
        // When nothing follows, the old values stay.
        while (i < car.SortedLaps.length() && car.SortedLaps[i].LapTime < car.FastTime)
            ++i;
        ++i;
        if (i < car.SortedLaps.length()) {
            car.SecondBestLap = car.SortedLaps[i].Lap;
            car.SecondBestTime = car.SortedLaps[i].LapTime;
        }
    }
    UpdateLapsToGo(model, car, ViewSource::Live);
}

void TavrinResultsLapChart(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    const TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    if (model.LiveSessionInfo.RunType != u"R"_s || car.Rank <= 0)
        return;
    // A rank far past the field would grow the chart's row by that much.
    RequireSessionRank(model, car.Rank);
    // Unlike the fuel step, a missing record is an error here, since the chart entry takes its lap
    // status from it.
    if (car.Laps < 0 || car.Laps > MaxFeedLaps || car.Laps >= car.LapList.length())
        throw std::out_of_range("no record of the car's latest lap");
    PlaceOnLapChart(model, compID, car.LapList[car.Laps].LapStatus);
}

void TavrinResultsActiveRun(SessionModel &model, int32_t compID, const QString &teamCarNumbers)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    const int32_t n = car.Laps;
    const bool hasLap = n >= 0 && n < car.LapList.length();
    if (n > 0) {
        car.BestLap = car.LapList.at(car.FastLap);
        if (car.FastLap == n)
            model.NewBestLapFlag = true;
        // The lap counts as non-tow when even its smallest gap on the straights was above the
        // threshold. It must also beat the earlier non-tow time (0 means none yet), exceed the
        // track's minimum and not be quicker than the car's best. With a best of 60000, a minimum
        // of 50000 and an earlier non-tow time of 61000, a lap of 60500 is taken.
        if (car.MinGapOnStraights > model.TowThreshold
            && (car.NonTowFastTime == 0 || car.LapTime < car.NonTowFastTime)
            && car.LapTime > model.TrackData.MinLapTime && car.LapTime >= car.FastTime) {
            car.NonTowFastTime = tavrinResultsLaps32(car.LapTime, "non-tow time");
            car.NonTowFastLap = n;
            car.NonTowFastLapRecord = car.LapList.at(n);
            model.NewBestLapFlag = true;
        }
        UpdateBestValidLapOrder(model);
    }
    UpdateLastLapOrder(model);
    // The race's order of best times ranks every car by it, as the feed's completed lap does.
    if (model.LiveSessionInfo.RunName == u"Race"_s && car.QStatus.isEmpty())
        UpdateBestTimeOrder(model);

    StartRollingLap(model, compID);
    model.NewLapFlag = true;

    const QString &type = model.LiveSessionInfo.RunType;
    // For other run types the lap count is the sum over the field: cars with 12, 10 and 8 laps
    // give 30. It is added up in 64 bits and checked once at the end.
    if (type != u"R"_s && type != u"U"_s) {
        int64_t laps = 0;
        for (const TCompetitorInfo &other : model.LiveCompetitors)
            laps += other.Laps;
        model.LiveSessionInfo.RaceLaps = tavrinResultsLaps32(laps, "race laps");
    }

    // With at most two timing lines the result itself stands in for a crossing: the car becomes
    // active at distance 0 as of its elapsed time. These fields are set before the running order
    // is worked out again.
    if (model.TrackData.TimeLines.length() <= 2) {
        car.Status = u"Active"_s;
        car.LastLineElapsed = car.ElapsedTime;
        car.Telemetry.Distance = 0;
        UpdateRunningOrder(model, false, ViewSource::Live);
    }

    TCompetitorInfo &same = tavrinResultsLapsCar(model, compID);
    const int32_t rank = same.Rank;
    // Ranks outside 0 to 65534 are passed over without an error, while one inside is still held to
    // MaxFeedPositions and may throw. Rank 0 only makes sure that entry 0 exists and does not
    // write the car into it.
    if (rank >= 0 && rank < 65535) {
        const int32_t position = tavrinResultsLapsPosition(rank, "rank");
        if (position > 0)
            tavrinResultsPlace(model, compID, position, n);
        else if (model.OverallScoreboard.isEmpty())
            model.OverallScoreboard.setLength(1);
    }

    const QString teamCar = FirstTeamCar(teamCarNumbers);
    // The empty check keeps a car without a number from matching when no team car is set.
    if (!teamCar.isEmpty() && same.Number == teamCar)
        model.TeamCarInfo = same;

    const TTrackData &track = model.TrackData;
    if (hasLap) {
        const TLapTimes &lap = same.LapList[n];
        // An index may be negative or beyond this lap's sections, so both are tested before the
        // time is looked at.
        auto valid = [&](int32_t index) {
            return index >= 0 && lap.SectionTimes.length() > index
                && tavrinResultsLapsValidSection(lap.SectionTimes[index]);
        };
        // A lap without a usable time in the section leaves the record kept from an earlier lap in
        // place.
        if (valid(track.InLapIndex))
            same.LapRecord3262 = lap;
        if (valid(track.OutLapIndex))
            same.LapRecord3580 = lap;
    }
}

CompletedLapRow TavrinResultsSessionRow(
    const SessionModel &model, int32_t compID, const QDateTime &now)
{
    const TCompetitorInfo &car = model.LiveCompetitors.at(compID);
    // The row's elapsed time and gaps are 32-bit columns.
    tavrinResultsLaps32(car.ElapsedTime, "elapsed time");
    // The common values come first and the assignments below complete them from the car's
    // standing. There is no early return for a compID of -1 here, so the caller needs a real car.
    CompletedLapRow row = CompletedLapRowOfCar(car, model.LiveSessionInfo, now);
    row.SessionCode = model.LiveSessionInfo.SessionCode;
    row.Number = car.Number;
    row.TransponderID = car.TransponderID;
    row.TimeBLeader = tavrinResultsLaps32(car.DiffTime, "time behind the leader");
    row.LapsBLeader = car.LapsDown;
    row.TimeBPrec = tavrinResultsLaps32(car.GapTime, "time behind the car ahead");
    row.LapsBPrec = car.GapLaps;
    row.Status = car.Status;
    return row;
}

void TavrinResultsResetGaps(SessionModel &model, int32_t compID)
{
    if (compID < 0)
        return;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    // Both minimums restart from the present gap. Done before the active run step, this would make
    // its non-tow test see the present gap instead of the lap's smallest.
    car.MinimumGap = car.GapOnTrack;
    car.MinGapOnStraights = car.GapOnTrack;
}

bool TavrinResultsOverdue(SessionModel &model, int32_t compID)
{
    if (compID < 0 || !model.HideInactive)
        return false;
    TCompetitorInfo &car = tavrinResultsLapsCar(model, compID);
    // Since the status changes once a car is found overdue, further calls return false until
    // something makes it active again.
    if (car.Status != u"Active"_s)
        return false;
    // A standing older than the lap the car's crossings have begun (a refresh after a lost
    // connection sends each car's results again from its first lap) tells nothing of how long
    // the car has been silent.
    if (car.ElapsedTime < car.LapStartElapsed)
        return false;
    const double now = model.LiveSessionInfo.ElapsedSeconds * 1000.0 * tavrinResultsLapsUnit(model);
    const double silence = now - double(car.ElapsedTime);
    const bool fewLines = model.TrackData.TimeLines.length() < 3;
    bool overdue = false;
    if (car.LapTime > 0) {
        // A car whose last stop was on its latest lap is not judged, as it may be standing in the
        // pits. Otherwise, with a lap time of 60000, it is overdue after more than 180000 of
        // silence, or 90000 with fewer than three timing lines. There a best time of 50000 lowers
        // the limit to 75000.
        if (car.LastPitLap < car.Laps) {
            overdue = silence > 3.0 * double(car.LapTime)
                || (fewLines && silence > 1.5 * double(car.LapTime))
                || (fewLines && car.FastTime > 0 && silence > 1.5 * double(car.FastTime));
        }
    } else if (model.OverallScoreboard.length() > 1) {
        // Without a lap time of its own the car is measured by the leader's, and from its last
        // line crossing instead of its elapsed time. If the leader's lap is 60000, more than 60000
        // since that crossing is overdue. A leader without a lap time decides nothing.
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        if (leader >= 1 && leader < model.LiveCompetitors.length()) {
            const int64_t leaderLap = model.LiveCompetitors[leader].LapTime;
            overdue = leaderLap > 0 && now - double(car.Telemetry.LastLineTime) > double(leaderLap);
        }
    }
    if (overdue)
        car.Status = u"(Active)"_s;
    return overdue;
}

QByteArray TavrinResultsCompletedLapLine(const SessionModel &model, int32_t compID)
{
    if (compID < 0 || compID >= model.LiveCompetitors.length())
        return {};
    const TCompetitorInfo &car = model.LiveCompetitors[compID];
    if (car.Laps < 0 || car.Laps >= car.LapList.length())
        return {};
    return MlpCompletedLapRecord(model.LiveSessionInfo, car, car.LapList[car.Laps]);
}

} // namespace vantrel
