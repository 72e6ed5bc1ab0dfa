/*
 * Copies the live standings of a session model into the Competitors, SessionInfo and Session
 * tables, in that order. Each part builds a list of column and value pairs and hands it to
 * WriteTableRow together with the key columns and key values that identify the row. Small helpers
 * turn model fields into column values, such as a class text, a full name, or a gap in time or
 * laps. The two model fields that change are set in writeSessionRows, just before the columns that
 * use them are added.
 */
#include "store/sessiontables.h"

#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/databasetransaction.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "store/rowstatements.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Key values passed with this list must keep its order: session code, then car number.
const QStringList ByCar = {u"SessionCode"_s, u"Number"_s};

// The class name of the car, or its class index as text when it has none.
QString classText(const SessionModel &model, const TCompetitorInfo &car)
{
    // Both ends of the range are checked: with three classes, index 3 gives the text 3 and index
    // -1 gives -1, and so does a class with an empty name give its number.
    if (car.ClassIndex >= 0 && car.ClassIndex < model.ClassList.length()
        && !model.ClassList[car.ClassIndex].Name.isEmpty())
        return model.ClassList[car.ClassIndex].Name;
    return QString::number(car.ClassIndex);
}

QString fullName(const TCompetitorInfo &car)
{
    // Trimming removes the joining space when one of the two names is missing.
    return (car.FirstName + u' ' + car.LastName).trimmed();
}

// Laps the car is behind the car at position of the overall order; 0 when
// the order has no such position.
int32_t lapsBehind(const SessionModel &model, const TCompetitorInfo &car, int64_t position)
{
    const TArrayOfScoreboard &order = model.OverallScoreboard;
    // Positions count from 1, so slot 0 is not read; the leader, asking for the car ahead of rank
    // 1, passes 0 and gets 0. With a Value of 50 in the slot and 48 laps on the car, the result is
    // 2.
    if (position < 1 || position >= order.length())
        return 0;
    return checkedSub(order[position].Value, car.Laps);
}

// A gap text in the session's time unit, 0 when it counts laps.
int32_t gapTime(const SessionModel &model, const QString &gap)
{
    // With 1500 from TimeTextToMs and a time unit of 10, the result is 15000.
    return checkedMul(TimeTextToMs(gap), int32_t(sessionTimeUnit(model)));
}

void writeCompetitors(const SessionModel &model, const QSqlDatabase &db)
{
    const QString &code = model.LiveSessionInfo.SessionCode;
    // Takes each car, ranked or not, unlike writeSessionRows.
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        const QString name = fullName(car);
        WriteTableRow(db, u"Competitors"_s, ByCar, {code, car.Number},
            {{u"SessionCode"_s, code}, {u"Number"_s, car.Number},
                {u"TransponderID"_s, car.TransponderID}, {u"ShortName"_s, name},
                {u"StartPosition"_s, qint64(car.StartPosition)}, {u"ClassNr"_s, car.ClassIndex},
                {u"Class"_s, classText(model, car)}, {u"HomeTown"_s, car.HomeTown},
                {u"Nation"_s, car.Nation}, {u"Sponsor"_s, car.Sponsor}, {u"Chassis"_s, car.Chassis},
                {u"Engine"_s, car.Engine}, {u"Tires"_s, car.Tires}, {u"Points"_s, car.Points},
                {u"PrevBestTime"_s, qint64(car.PracticeTime)}, {u"FullName"_s, name},
                {u"TeamName"_s, car.TeamName}, {u"AbreviatedName"_s, u""_s},
                {u"QualifyingPosition"_s, car.QualifyingPosition}});
    }
}

void writeSessionInfo(const SessionModel &model, const QSqlDatabase &db)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    const TTrackData &track = model.TrackData;
    ColumnValues columns {{u"SessionCode"_s, info.SessionCode}, {u"EventName"_s, info.EventName},
        {u"EventShortName"_s, info.EventShortName}, {u"RunName"_s, info.RunName},
        {u"Series"_s, info.Series}, {u"RunType"_s, info.RunType}};
    // Older files lack the column.
    if (db.record(u"SessionInfo"_s).contains(u"StartDate"_s))
        columns.append({u"StartDate"_s, info.StartDate});
    // The header's QLaps field is the session's pit-lap count; the qualifying
    // run length goes to the QLaps column.
    columns += ColumnValues {{u"StartTime"_s, info.StartTime},
        {u"StartDateTime"_s, info.StartDateTime}, {u"QLaps"_s, info.QRunLaps},
        {u"PitLaps"_s, info.QLaps}, {u"TrackName"_s, track.TrackName}, {u"Venue"_s, track.Venue},
        {u"TrackLength"_s, track.TrackLength}, {u"Sections"_s, track.Sections}};
    WriteTableRow(db, u"SessionInfo"_s, {u"SessionCode"_s}, {info.SessionCode}, columns);
}

void writeSessionRows(SessionModel &model, const QSqlDatabase &db, double now)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        // A car without a number lacks half of its key, and one without a positive rank has no
        // place in the standings.
        if (car.Number.isEmpty() || car.Rank <= 0)
            continue;
        ColumnValues columns {{u"SessionCode"_s, info.SessionCode}, {u"Number"_s, car.Number},
            {u"TransponderID"_s, car.TransponderID}, {u"Class"_s, classText(model, car)},
            {u"Laps"_s, car.Laps}, {u"Rank"_s, car.Rank},
            {u"ElapsedTime"_s, qint64(car.ElapsedTime)}, {u"LapTime"_s, qint64(car.LapTime)},
            {u"LapStatus"_s, car.LapStatus}, {u"FastTime"_s, qint64(car.FastTime)},
            {u"FastLap"_s, car.FastLap}};
        // A capital L in the text marks a gap counted in laps. Both columns are passed each time,
        // with 0 for the one that does not apply, so a gap that changes from time to laps does not
        // keep its old time in the row.
        const bool leaderInLaps = car.Diff.contains(u'L');
        columns.append({u"TimeBLeader"_s, leaderInLaps ? 0 : gapTime(model, car.Diff)});
        columns.append({u"LapsBLeader"_s, leaderInLaps ? lapsBehind(model, car, 1) : 0});
        const bool aheadInLaps = car.Gap.contains(u'L');
        columns.append({u"TimeBPrec"_s, aheadInLaps ? 0 : gapTime(model, car.Gap)});
        columns.append(
            {u"LapsBPrec"_s, aheadInLaps ? lapsBehind(model, car, int64_t(car.Rank) - 1) : 0});
        if (car.TrackStatus.isEmpty())
            car.TrackStatus = info.TrackStatus;
        // The Session column is one character wide, hence the cut; with no status from the car or
        // the session the column is left out.
        if (!car.TrackStatus.isEmpty())
            columns.append({u"TrackStatus"_s, car.TrackStatus.left(1)});
        // A time below 1 counts as none: practice 0 and fastest 61234 give 61234, while 60500 and
        // 61234 give 60500. With neither, FastTime is taken as it stands.
        if (car.PracticeTime < 1)
            car.OverallBestTime = car.FastTime;
        else if (car.FastTime < 1)
            car.OverallBestTime = car.PracticeTime;
        else
            car.OverallBestTime = std::min(car.PracticeTime, car.FastTime);
        columns += ColumnValues {{u"OverallRank"_s, car.OverallRank},
            {u"OverallBestTime"_s, qint64(car.OverallBestTime)}, {u"Status"_s, car.Status},
            {u"PitStops"_s, qint64(car.PitStops)}, {u"LastPitLap"_s, qint64(car.LastPitLap)},
            {u"StartPosition"_s, qint64(car.StartPosition)}, {u"LapsLed"_s, qint64(car.LapsLed)},
            {u"PushToPass"_s, car.PushToPassRemaining}, {u"TireType"_s, car.Tire},
            {u"TimeStamp"_s, now}};
        // Laps is used directly as the index: with 11 entries, 10 laps reads the last one, and 11
        // laps leaves LeaderLap out of the columns.
        if (car.Laps >= 0 && car.Laps < car.LapList.length())
            columns.append({u"LeaderLap"_s, car.LapList[car.Laps].LeaderLap});
        WriteTableRow(db, u"Session"_s, ByCar, {info.SessionCode, car.Number}, columns);
    }
}

} // namespace

void WriteSessionTables(SessionModel &model, const QSqlDatabase &db, double now)
{
    if (model.LiveCompetitors.isEmpty())
        return;
    // No transaction around the whole: the rows written before a failure stay.
    const QStringList tables = db.tables();
    if (tables.contains(u"Competitors"_s))
        writeCompetitors(model, db);
    if (tables.contains(u"SessionInfo"_s)) {
        // The transaction is declared inside the try block, so it has ended before the handler
        // runs, and the Session rows below are written outside it.
        try {
            DatabaseTransaction row(db); // a failed row leaves nothing half-written
            writeSessionInfo(model, db);
            row.commit();
        } catch (const std::exception &) {
            // The SessionInfo row is a courtesy copy of the header; the standings still go.
        }
    }
    // Reached even when the SessionInfo row failed, but not when a Competitors row threw.
    if (tables.contains(u"Session"_s))
        writeSessionRows(model, db, now);
}

} // namespace vantrel
