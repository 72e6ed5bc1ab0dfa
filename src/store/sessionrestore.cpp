/*
 * Rebuilds one stored session in a SessionModel from the tables of a session database.
 * RestoreSession sets up a RestoreContext, takes the optional model lock and runs restore, which
 * reads the header first, because later queries filter on its SessionCode and time conversions use
 * its TimeUnit. The cars follow with their Session and Stints rows, then the overall order, the
 * laps, the section times and the values derived from them. Each step reads what earlier ones left
 * in LiveCompetitors, so their order matters. Errors travel as exceptions up to RestoreSession,
 * which turns them into the result's error text.
 */
#include "store/sessionrestore.h"

#include "common/dbtools.h"
#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "model/classes.h"
#include "model/fueleconomy.h"
#include "model/lapchart.h"
#include "model/lapvalidity.h"
#include "model/listsorting.h"
#include "model/runningorder.h"
#include "model/sessionclock.h"
#include "model/sessioninfotables.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/modellock.h"
#include "store/restorephases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Seconds in an hour: lapSpeed turns a length per second into a length per hour with it.
constexpr double MilesPerHourFactor = 3600;

// Overwrites target only when the column gave a value, so an empty optional leaves what the model
// already held. The return value lets a caller do follow-up work only for a value that really came
// in.
template<typename T> bool takeSessionField(T &target, const std::optional<T> &value)
{
    if (value)
        target = *value;
    return bool(value);
}

// Holds the model lock for the restore and gives it up for a moment between
// cars, so that a display on another thread can read a consistent field.
class ModelLockHolder
{
public:
    // A null lock is allowed and turns the constructor, the destructor and yield into no-ops.
    explicit ModelLockHolder(ModelLock *lock)
        : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    // Runs on every way out of the scope, so an exception thrown during the restore also releases
    // the lock.
    ~ModelLockHolder()
    {
        if (m_lock)
            m_lock->unlock();
    }
    // A copy would unlock the same lock a second time in its destructor.
    ModelLockHolder(const ModelLockHolder &) = delete;
    ModelLockHolder &operator=(const ModelLockHolder &) = delete;

    // Call this only between cars: while the lock is free another thread may read the model, so no
    // car may be half written at that point.
    void yield()
    {
        if (!m_lock)
            return;
        m_lock->unlock();
        m_lock->lock();
    }

private:
    ModelLock *m_lock;
};

// Example: TrackLength 2.5, TimeUnit 1 and a lap time of 45000 are 45 seconds, and 2.5 / 45 * 3600
// gives 200. An unknown track length or a lap time below 1 gives 0 instead of a division by zero.
double lapSpeed(const TSessionInfo &info, int64_t lapTime)
{
    if (info.TrackLength <= 0 || lapTime < 1)
        return 0;
    // TimeUnit scales the stored times: with 10, a stored 450000 is 45 seconds as well. A value of
    // 0 or less counts as 1, which keeps the divisor above zero.
    const double timeUnit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    return info.TrackLength / (double(lapTime) / 1000 / timeUnit) * MilesPerHourFactor;
}

// The header of the chosen session: the row with the given StartDateTime, else
// the one that started last.
void restoreHeader(RestoreContext &context)
{
    SessionModel &model = context.model;
    QSqlQuery query(context.db);
    query.setForwardOnly(true);
    // Ascending order makes the final row the latest start; rowid settles equal start times in
    // favour of the row stored later.
    if (!query.exec(u"SELECT * FROM \"SessionInfo\" ORDER BY \"StartDateTime\", rowid"_s))
        throw DatabaseError("Read SessionInfo");
    QSqlRecord chosen;
    QSqlRecord last;
    while (query.next()) {
        last = query.record();
        // The comparison is exact, so the option must carry the very value stored in the row. The
        // isEmpty test keeps the first match when several rows share that start.
        if (context.options.startDateTime > 0 && chosen.isEmpty()
            && last.value(u"StartDateTime"_s).toDouble() == context.options.startDateTime)
            chosen = last;
    }
    // next() returns false at the end of the rows and on a failure alike; without this check a
    // broken read would pass for a short table.
    if (query.lastError().isValid())
        throw DatabaseError((u"Read SessionInfo: "_s + query.lastError().text()).toStdString());
    query.finish();
    if (chosen.isEmpty())
        chosen = last;
    if (chosen.isEmpty())
        return; // no stored session: the header keeps its code

    TSessionInfo &info = model.LiveSessionInfo;
    takeSessionField(info.SessionCode, textValue(chosen.value(u"SessionCode"_s)));
    takeSessionField(info.EventName, textValue(chosen.value(u"EventName"_s)));
    takeSessionField(info.RunName, textValue(chosen.value(u"RunName"_s)));
    takeSessionField(info.RunType, textValue(chosen.value(u"RunType"_s)));
    // Series is the only column here that is checked for first; a table without it leaves the
    // model's series as it is.
    if (chosen.contains(u"Series"_s))
        takeSessionField(info.Series, textValue(chosen.value(u"Series"_s)));
    RestoreSessionInfo(model, context.db, chosen, context.options.trackContext);
}

// The car's class: its number from ClassNr when it is one, else by name.
void placeClass(RestoreContext &context, TCompetitorInfo &car)
{
    SessionModel &model = context.model;
    // Bounds the number before it is used as an index, since a stray ClassNr would otherwise grow
    // ClassList to that size. Setting -1 sends the car into the lookup by name below.
    if (car.ClassIndex >= MaxFeedPositions) {
        context.note(
            u"Class number %1 of car %2 taken by name"_s.arg(car.ClassIndex).arg(car.Number));
        car.ClassIndex = -1;
    }
    // A negative index means the row gave no usable number. The result of the lookup is stored
    // even when it is negative, but ClassList is touched only for a real index.
    if (car.ClassIndex < 0) {
        const QString name = car.ClassName;
        const int32_t index
            = FindOrAddClass(model, name, true, context.options.carFolders.dataFolder);
        car.ClassIndex = index;
        if (index >= 0)
            model.ClassList[index].Name = name;
        return;
    }
    // ClassList is indexed by class number, so it may get gaps: number 4 with three classes
    // present makes the length 5, and entry 3 waits for a car of that class. The list is never
    // shortened here.
    if (car.ClassIndex >= model.ClassList.length())
        model.ClassList.setLength(int64_t(car.ClassIndex) + 1);
    // Cars that share a number write the same entry, so the class name of the car read last
    // stands.
    model.ClassList[car.ClassIndex].Name = car.ClassName;
}

// Fills the car from its Competitors row. The order of the assignments counts: names are written
// in up to three passes, and later passes win over earlier ones.
void readCompetitorRow(
    RestoreContext &context, TCompetitorInfo &car, const RestoreRows &rows, qsizetype row)
{
    const auto v = [&rows, row](const QString &name) -> const QVariant & {
        return rows.value(row, rows.required(name));
    };
    const auto optional = [&rows, row](const QString &name) -> const QVariant & {
        return rows.value(row, rows.column(name));
    };
    takeSessionField(car.FirstName, textValue(v(u"FirstName"_s)));
    takeSessionField(car.LastName, textValue(v(u"LastName"_s)));
    // ShortName stands in as last name only while both name fields are still empty; a FullName
    // further down replaces it.
    if (const std::optional<QString> shortName = textValue(v(u"ShortName"_s));
        shortName && (car.FirstName + car.LastName).isEmpty())
        car.LastName = *shortName;
    takeSessionField(car.StartPosition, int64Value(v(u"StartPosition"_s)));
    // Best and worst position both begin at the start position, so the range they span starts out
    // with a single place.
    car.BestPosition = checkedNarrow<int32_t>(car.StartPosition);
    car.WorstPosition = car.BestPosition;
    takeSessionField(car.ClassIndex, int32Value(v(u"ClassNr"_s)));
    // ClassNr has to be read before this line, because placeClass decides by ClassIndex whether to
    // go by number or by name.
    if (takeSessionField(car.ClassName, textValue(v(u"Class"_s))))
        placeClass(context, car);
    takeSessionField(car.HomeTown, textValue(v(u"HomeTown"_s)));
    takeSessionField(car.Nation, textValue(v(u"Nation"_s)));
    takeSessionField(car.Sponsor, textValue(v(u"Sponsor"_s)));
    takeSessionField(car.Chassis, textValue(v(u"Chassis"_s)));
    takeSessionField(car.Engine, textValue(v(u"Engine"_s)));
    // trimmed() removes the joining blank when one part is missing: engine "V6" without a chassis
    // gives "V6", not "V6 ".
    car.Make = (car.Engine + u' ' + car.Chassis).trimmed();
    takeSessionField(car.Tires, textValue(v(u"Tires"_s)));
    takeSessionField(car.Points, int32Value(v(u"Points"_s)));
    takeSessionField(car.PracticeTime, int64Value(v(u"PrevBestTime"_s)));
    // The better of the two times, where a value below 1 means there is none: 0 and 61000 give
    // 61000, 62000 and 61000 give 61000. FastTime is still what the model held before this restore
    // reached the car's Session row; an OverallBestTime in that row replaces this result.
    if (car.PracticeTime < 1)
        car.OverallBestTime = car.FastTime;
    else if (car.FastTime < 1)
        car.OverallBestTime = car.PracticeTime;
    else
        car.OverallBestTime = std::min(car.PracticeTime, car.FastTime);
    const std::optional<QString> fullName = textValue(v(u"FullName"_s));
    if (fullName) {
        // "Ann Lee": first name "Ann " (blank kept), last name "Lee".
        const qsizetype blank = fullName->indexOf(u' ');
        // A name without a blank, such as "Lee", goes whole into the last name and clears the
        // first name. At most 80 characters are taken.
        car.LastName = fullName->mid(std::max<qsizetype>(blank, 0), 80).trimmed();
        car.FirstName = blank < 0 ? QString() : fullName->left(blank + 1);
    }
    // Read a second time so that the separate name columns win over the split of FullName, which
    // then only counts where they give no value.
    takeSessionField(car.FirstName, textValue(optional(u"FirstName"_s)));
    takeSessionField(car.LastName, textValue(optional(u"LastName"_s)));
    // The driver in the car, whom the windows name in full as the live session did.
    if (car.Driver.isEmpty()) {
        // Only an empty Driver is filled, so a name already in the model stays. The outer
        // trimmed() drops the joining blank when the first or last name is missing.
        car.Driver = fullName && !fullName->trimmed().isEmpty()
            ? fullName->trimmed()
            : (car.FirstName.trimmed() + u' ' + car.LastName.trimmed()).trimmed();
    }
    takeSessionField(car.TeamName, textValue(v(u"TeamName"_s)));
    takeSessionField(car.QualifyingPosition, int32Value(v(u"QualifyingPosition"_s)));
}

// A gap text: laps in a race when the car is laps behind, else the time.
void readGap(const RestoreContext &context, QString &target, const QVariant &lapsValue,
    const QVariant &timeValue)
{
    const TSessionInfo &info = context.model.LiveSessionInfo;
    // The lap count takes precedence over the time in a race: 2 laps behind gives "2 L" and the
    // time is not looked at. With 0 laps, or in another run type, the time decides.
    if (info.RunType == u"R"_s) {
        if (const std::optional<int64_t> laps = int64Value(lapsValue); laps && *laps > 0) {
            target = QString::number(*laps) + u" L"_s;
            return;
        }
    }
    // Without a lap count to show and without a time value, target keeps its text.
    if (const std::optional<int64_t> time = int64Value(timeValue)) {
        // A time of 0 is the feed's "none" (the leader has no car ahead): the live record
        // leaves that gap empty, and so does its restore.
        if (*time == 0) {
            target.clear();
            return;
        }
        const double timeUnit = info.TimeUnit > 0 ? info.TimeUnit : 1;
        // The smaller of the two settings limits the decimals: with digits 4 and Decimals 3, a
        // stored 12345 at TimeUnit 1 is 12.345 seconds and is asked for with 3 decimals.
        target = FixedSecondsText(
            double(*time) / 1000 / timeUnit, 7, std::min(context.options.digits, info.Decimals));
    }
}

// The car's Session row: standing, best lap, gaps and qualifying result.
void readSessionRow(RestoreContext &context, int32_t carIndex)
{
    SessionModel &model = context.model;
    TSessionInfo &info = model.LiveSessionInfo;
    RestoreRows rows;
    {
        const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
        // The session code keeps rows of other sessions out, which is why the header must be
        // restored before. Should several rows match, only the first by IDX is used.
        rows = RestoreRows::select(context.db, u"Session"_s,
            {u"SessionCode"_s, u"Number"_s, u"TransponderID"_s},
            {info.SessionCode, car.Number, car.TransponderID}, {u"IDX"_s});
    }
    if (rows.size() == 0)
        return;
    const auto v = [&rows](const QString &name) -> const QVariant & {
        return rows.value(0, rows.required(name));
    };
    const std::optional<int32_t> rank = int32Value(v(u"Rank"_s));
    // A row without a rank is passed over as a whole: laps, times and gaps of the car then stay as
    // they were.
    if (!rank)
        return;

    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    car.Rank = *rank;
    // The rank becomes an index into OverallScoreboard, so a negative or very large one must not
    // get that far. The car still keeps the raw value in Rank, and compactOverallOrder gives such
    // a car no place.
    const bool onScoreboard = *rank >= 0 && *rank <= MaxFeedPositions;
    if (!onScoreboard)
        context.note(u"Rank %1 of car %2 left off the overall order"_s.arg(*rank).arg(car.Number));
    if (onScoreboard) {
        // Cars that share a rank write the same entry and the one read last keeps it;
        // compactOverallOrder finds the others again through their Rank.
        if (*rank >= model.OverallScoreboard.length())
            model.OverallScoreboard.setLength(int64_t(*rank) + 1);
        model.OverallScoreboard[*rank].CompetitorIndex = carIndex;
    }
    if (const std::optional<int32_t> laps = int32Value(v(u"Laps"_s))) {
        // An out-of-range count is logged and dropped, so car.Laps, which later sets the current
        // lap and adds to the total laps, keeps its earlier value.
        if (*laps < 0 || *laps > MaxFeedLaps) {
            context.note(u"Lap count %1 of car %2 skipped"_s.arg(*laps).arg(car.Number));
        } else {
            if (onScoreboard)
                model.OverallScoreboard[*rank].Value = *laps;
            car.Laps = *laps;
        }
    }
    takeSessionField(car.ElapsedTime, int64Value(v(u"ElapsedTime"_s)));
    takeSessionField(car.TrackStatus, textValue(v(u"TrackStatus"_s)));
    takeSessionField(car.LastCrossingTOD, int64Value(v(u"TOD"_s)));
    // The speed is worked out again only when a new lap time came in, so the two stay in step; the
    // same goes for the best lap below.
    if (takeSessionField(car.LapTime, int64Value(v(u"LapTime"_s))))
        car.LastLapSpeed = lapSpeed(info, car.LapTime);
    if (takeSessionField(car.FastTime, int64Value(v(u"FastTime"_s))))
        car.BestLapSpeed = lapSpeed(info, car.FastTime);
    if (takeSessionField(car.FastLap, int32Value(v(u"FastLap"_s))) && car.FastLap >= 1) {
        const int32_t fastLap = car.FastLap;
        // Brings in the sections of the best lap alone at this early stage; the laps and sections
        // of the whole car follow in the later phases.
        RestoreLapSections(context, carIndex, fastLap);
        // The car is looked up again by its index, so nothing here relies on a reference taken
        // before RestoreLapSections ran.
        TCompetitorInfo &restored = model.LiveCompetitors[carIndex];
        // The lap list may not reach the best lap yet. settleCar makes the same assignment again
        // once the laps have been read.
        if (fastLap < restored.LapList.length())
            restored.BestLap = restored.LapList[fastLap];
    }
    // Some of these fields were already set from the Competitors row, among them StartPosition,
    // QualifyingPosition and OverallBestTime; a value in the Session row replaces them.
    TCompetitorInfo &c = model.LiveCompetitors[carIndex];
    takeSessionField(c.OverallRank, int32Value(v(u"OverallRank"_s)));
    takeSessionField(c.OverallBestTime, int64Value(v(u"OverallBestTime"_s)));
    takeSessionField(c.Status, textValue(v(u"Status"_s)));
    takeSessionField(c.PitStops, int64Value(v(u"PitStops"_s)));
    takeSessionField(c.LastPitLap, int64Value(v(u"LastPitLap"_s)));
    takeSessionField(c.StartPosition, int64Value(v(u"StartPosition"_s)));
    takeSessionField(c.LapsLed, int64Value(v(u"LapsLed"_s)));
    takeSessionField(c.GreenFlagStops, int32Value(v(u"GreenFlagStops"_s)));
    takeSessionField(c.PushToPassRemaining, int32Value(v(u"PushToPass"_s)));
    takeSessionField(c.Tire, textValue(v(u"TireType"_s)));
    readGap(context, c.Diff, v(u"LapsBLeader"_s), v(u"TimeBLeader"_s));
    readGap(context, c.Gap, v(u"LapsBPrec"_s), v(u"TimeBPrec"_s));
    // Entry 0 takes WUTime and entries 1 to 4 take L1Time to L4Time; the length must be set first,
    // because the loop writes by index.
    c.QLapTimes.setLength(5);
    takeSessionField(c.QualifyingPosition, int32Value(v(u"QRank"_s)));
    const QString lapColumns[] = {u"WUTime"_s, u"L1Time"_s, u"L2Time"_s, u"L3Time"_s, u"L4Time"_s};
    for (int i = 0; i < 5; ++i)
        takeSessionField(c.QLapTimes[i].LapTime, int64Value(v(lapColumns[i])));
    takeSessionField(c.QTotalTime, int32Value(v(u"QTime"_s)));
    takeSessionField(c.QLaps, int32Value(v(u"QLaps"_s)));
    if (const std::optional<int64_t> status = int64Value(v(u"QStatus"_s)))
        c.QStatus = RestoredQualifyingStatus(*status);

    const double timeUnit = info.TimeUnit > 0 ? info.TimeUnit : 1;
    const double elapsedSeconds = double(c.ElapsedTime) / 1000 / timeUnit;
    // The header's clock ends up at the largest elapsed time among the cars with at least two
    // laps, and the track status comes from that same car. Cars at 3600 and 3650 seconds give
    // 3650; on a tie the car read first keeps its status.
    if (c.Laps >= 2 && elapsedSeconds > info.ElapsedSeconds) {
        info.ElapsedSeconds = elapsedSeconds;
        info.TrackStatus = c.TrackStatus;
    }
}

void readStints(RestoreContext &context, int32_t carIndex)
{
    SessionModel &model = context.model;
    const RestoreRows rows = RestoreRows::select(context.db, u"Stints"_s, {u"Number"_s},
        {model.LiveCompetitors[carIndex].DisplayNumber},
        {u"Number"_s, u"StartTime"_s, u"EndTime"_s});
    if (rows.size() == 0)
        return;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    // Caps the number of stints taken from one car, so an overlong table cannot grow the list
    // without limit; the log names the car that was cut.
    const qsizetype count = std::min<qsizetype>(rows.size(), MaxFeedLaps);
    if (count < rows.size())
        context.note(u"Stints of car %1 beyond %2 skipped"_s.arg(car.Number).arg(MaxFeedLaps));
    // The list only grows. Row k overwrites entry k, and entries beyond the rows read stay as they
    // were.
    if (car.Stints.length() < count)
        car.Stints.setLength(count);
    const auto v = [&rows](qsizetype row, const QString &name) -> const QVariant & {
        return rows.value(row, rows.required(name));
    };
    const auto optional = [&rows](qsizetype row, const QString &name) -> const QVariant & {
        return rows.value(row, rows.column(name));
    };
    for (qsizetype k = 0; k < count; ++k) {
        TStint &stint = car.Stints[k];
        takeSessionField(stint.SessionCode, textValue(v(k, u"SessionCode"_s)));
        takeSessionField(stint.Number, textValue(v(k, u"Number"_s)));
        takeSessionField(stint.TransponderID, int32Value(v(k, u"TransponderID"_s)));
        takeSessionField(stint.DriverName, textValue(v(k, u"DriverName"_s)));
        takeSessionField(stint.StartLap, int32Value(v(k, u"StartLap"_s)));
        takeSessionField(stint.EndLap, int32Value(v(k, u"EndLap"_s)));
        takeSessionField(stint.StartTime, int32Value(v(k, u"StartTime"_s)));
        takeSessionField(stint.EndTime, int32Value(v(k, u"EndTime"_s)));
        takeSessionField(stint.StartTOD, doubleValue(optional(k, u"StartTOD"_s)));
        takeSessionField(stint.EndTOD, doubleValue(optional(k, u"EndTOD"_s)));
        takeSessionField(stint.StartRank, int32Value(optional(k, u"StartRank"_s)));
        takeSessionField(stint.EndRank, int32Value(optional(k, u"EndRank"_s)));
        // The length of the stint: 100 to 160 gives 60. A stint whose end is not after its start,
        // for instance with an end of 0, gets 0 rather than a negative length.
        stint.StopTime = stint.EndTime > stint.StartTime ? stint.EndTime - stint.StartTime : 0;
    }
}

void restoreCompetitors(RestoreContext &context, ModelLockHolder &lock)
{
    SessionModel &model = context.model;
    const RestoreRows rows = RestoreRows::select(context.db, u"Competitors"_s, {u"SessionCode"_s},
        {model.LiveSessionInfo.SessionCode}, {u"Number"_s});
    const int number = rows.required(u"Number"_s);
    const int transponder = rows.column(u"TransponderID"_s);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Stands at the head of the loop, where the car before is finished and the next one is not
        // begun, so a display that gets the lock sees no half-read car.
        lock.yield();
        if (context.aborted())
            break;
        context.carRow = row;
        context.carRows = rows.size();
        // Counts the rows already done: row 5 of 20 reports 25 percent, and the first row reports
        // 0.
        context.report(1, double(row) / double(rows.size()) * 100);
        // Asked again because the progress callback may just have cancelled the restore.
        if (context.aborted())
            break;
        const std::optional<QString> carNumber = textValue(rows.value(row, number));
        // A row without a number cannot be tied to a car and is passed over without a log line.
        if (!carNumber || carNumber->trimmed().isEmpty())
            continue;
        const std::optional<int32_t> id = int32Value(rows.value(row, transponder));
        int32_t carIndex = -1;
        try {
            // A missing transponder is handed on as -1. Cars already in the model are found again
            // instead of doubled, so restoring into a filled model updates them.
            carIndex = FindOrAddCompetitor(model, *carNumber, -1, true, id.value_or(-1), -1, false,
                context.options.carFolders);
        } catch (const FieldFullError &e) {
            // A full field costs only this car: it is logged and the loop goes on, since later
            // rows may belong to cars that are already in the field.
            context.note(u"Car %1 not restored: %2"_s.arg(*carNumber, QString::fromUtf8(e.what())));
            continue;
        }
        if (carIndex < 0)
            continue;
        // The order matters: the Session row is read second so that its values win over those of
        // the Competitors row, and both it and the stints are selected by the numbers of the car
        // found above.
        readCompetitorRow(context, model.LiveCompetitors[carIndex], rows, row);
        readSessionRow(context, carIndex);
        readStints(context, carIndex);
    }
}

// Best lap, optimal lap time, laps by time, average and second-best lap of a
// car whose laps and sections are restored.
void settleCar(RestoreContext &context, int32_t carIndex)
{
    SessionModel &model = context.model;
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    // The lap list is complete only now, so the best lap is taken again here; a FastLap outside
    // the list leaves BestLap alone.
    if (car.FastLap >= 0 && car.FastLap < car.LapList.length())
        car.BestLap = car.LapList[car.FastLap];

    car.OptimalLap.LapTime = 0;
    for (const TSectionData &section : model.TrackData.SectionList) {
        // Only sections whose type contains S and not P add up to the lap.
        if (!section.SectionType.contains(u'S') || section.SectionType.contains(u'P'))
            continue;
        const int32_t i = FindSectionIndex(model, section.Name);
        const DynArray<TSectionTimes> &bests = car.OptimalLap.SectionTimes;
        // One missing section time makes the whole optimal lap unknown: bests of 20000, 21000 and
        // 19000 give 60000, but without the second the result is 0, not 39000.
        if (i < 0 || i >= bests.length() || bests[i].SectionTime <= 0) {
            car.OptimalLap.LapTime = 0;
            break;
        }
        try {
            car.OptimalLap.LapTime
                = checkedAdd(car.OptimalLap.LapTime, int64_t(bests[i].SectionTime));
        } catch (const OverflowError &) {
            context.note(u"Competitor:"_s + car.Number);
        }
    }

    if (car.LapList.isEmpty())
        return;
    // Sorting works on a copy, because LapList must keep its order: FastLap and other code here
    // use the lap number as index into it.
    TLapTimesArray sorted = car.LapList.copy();
    SortLapsByTime(sorted);
    car.SortedLaps = sorted;
    try {
        car.AvgLapTime = AverageLapTime(model, car.LapList, 0, QString(), QString());
    } catch (const OverflowError &) {
        context.note(u"Average lap time of car %1 out of range"_s.arg(car.Number));
    }
    // Finds the second-best lap in the sorted list. Entries below FastTime, such as laps with time
    // 0, are skipped, and the extra step passes the best lap itself. With 0, 61000, 61500 and a
    // FastTime of 61000, k stops at 1, moves to 2 and yields 61500. If two laps share the best
    // time, the second one counts as second best. With no further lap the fields stay unchanged.
    int64_t k = 0;
    while (k < sorted.length() && sorted[k].LapTime < car.FastTime)
        ++k;
    ++k;
    if (k < sorted.length()) {
        car.SecondBestLap = sorted[k].Lap;
        car.SecondBestTime = sorted[k].LapTime;
    }
}

// Each car where its last stored crossing left it, and the running order they make: the
// running order and the track map start from where the session ended, as they stood live.
void placeCarsAtTheirLastCrossing(SessionModel &model)
{
    constexpr int64_t AnyTime = std::numeric_limits<int64_t>::max();
    for (TCompetitorInfo &car : model.LiveCompetitors) {
        // On the lap after its last completed one; the running order works out whether a car
        // without a completed lap has started.
        if (car.Laps >= 1)
            car.CurrentLap = car.Laps + 1;
        // Goes back from the newest lap until the crossings of one lap can place the car; a lap
        // that cannot place it passes the search on to the lap before.
        for (int64_t lap = car.LapList.high(); lap >= 0; --lap) {
            if (PlaceCarAtLastCrossing(model, car, car.LapList[lap].Crossings, AnyTime))
                break;
        }
    }
    // Has to wait until the loop has placed every car, since the order is made from all their
    // positions.
    UpdateRunningOrder(model, false, ViewSource::Live);
}

// Flag periods past this count are not read: no session has nearly as many.
constexpr qsizetype MaxRestoredFlagPeriods = 100000;

// The session's flag periods as the FlagTimes rows keep them, and the clock where the last row
// ends: the header shows the restored session's flag, totals and time, not the ones before.
void restoreFlags(RestoreContext &context)
{
    SessionModel &model = context.model;
    // A database without this table is no error: the model's flag state then stays as it is.
    if (!context.db.tables().contains(u"FlagTimes"_s, Qt::CaseInsensitive))
        return;
    QSqlQuery query(context.db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT * FROM \"FlagTimes\" ORDER BY \"IDX\""_s))
        throw DatabaseError("Read FlagTimes");
    const QSqlRecord columns = query.record();
    // Column positions are looked up once before the loop. A missing column gives -1, which each
    // read below tests for; only TrackStatus is indispensable.
    const auto column
        = [&columns](const char16_t *name) { return columns.indexOf(QString::fromUtf16(name)); };
    const int status = column(u"TrackStatus");
    if (status < 0)
        return;
    const int code = column(u"SessionCode");
    const int leader = column(u"Leader");
    const int duration = column(u"Duration");
    const int speed = column(u"AverageSpeed");
    const int start = column(u"ElapsedTime");
    // Pairs each column position with the member it fills, so one loop reads them all. A further
    // integer column needs just another pair here.
    const std::pair<int, int32_t TFlagInfo::*> integers[] = {
        {column(u"LeaderLap"), &TFlagInfo::LeaderLap},
        {column(u"GreenTime"), &TFlagInfo::GreenTime},
        {column(u"GreenLaps"), &TFlagInfo::GreenLaps},
        {column(u"YellowTime"), &TFlagInfo::YellowTime},
        {column(u"YellowLaps"), &TFlagInfo::YellowLaps}, {column(u"RedTime"), &TFlagInfo::RedTime},
        {column(u"NumYellows"), &TFlagInfo::NumYellows},
        {column(u"LeadChanges"), &TFlagInfo::LeadChanges}};
    const QString sessionCode = model.LiveSessionInfo.SessionCode;
    // Stored time units per second: 1000 for a TimeUnit of 1. A TimeUnit below 1 counts as 1, so
    // the division further down is never by zero.
    const double unit = double(std::max(model.LiveSessionInfo.TimeUnit, 1)) * 1000.0;
    ArrayOfFlagInfo periods;
    double runEnd = 0;
    while (query.next() && periods.length() < MaxRestoredFlagPeriods) {
        // Rows of another session kept in the same file are not this one's.
        const QString rowCode = code >= 0 ? query.value(code).toString().trimmed() : QString();
        // A row is dropped only when both codes are known and differ; rows without a code, or a
        // header without one, let the row through.
        if (!rowCode.isEmpty() && !sessionCode.isEmpty() && rowCode != sessionCode)
            continue;
        TFlagInfo period;
        period.TrackStatus = query.value(status).toString();
        if (period.TrackStatus.isEmpty())
            continue;
        if (leader >= 0)
            period.Leader = query.value(leader).toString();
        for (const auto &[index, field] : integers) {
            if (index >= 0)
                period.*field = int32Value(query.value(index)).value_or(0);
        }
        if (speed >= 0)
            period.AverageSpeed = doubleValue(query.value(speed)).value_or(0);
        const double begun = start >= 0 ? doubleValue(query.value(start)).value_or(0) : 0;
        period.StartElapsed = checkedNarrow<int32_t>(int64_t(std::nearbyint(begun)));
        periods.append(period);
        const double length = duration >= 0 ? doubleValue(query.value(duration)).value_or(0) : 0;
        // The start is in stored units and the duration in seconds, so only the start is divided:
        // 120000 with unit 1000 and a duration of 30.5 end at 150.5. Each accepted row overwrites
        // the value, so the last one by IDX decides. A negative duration counts as 0.
        runEnd = double(period.StartElapsed) / unit + std::max(length, 0.0);
    }
    if (query.lastError().isValid())
        throw DatabaseError((u"Read FlagTimes: "_s + query.lastError().text()).toStdString());
    RestoreFlagState(model, std::move(periods), runEnd);
}

// The clock texts of the restored header, from its elapsed time and its start.
void restoreClockTexts(SessionModel &model)
{
    TSessionInfo &info = model.LiveSessionInfo;
    // Written as a negation so that a NaN also leaves the texts alone, not just zero and negative
    // times.
    if (!(info.ElapsedSeconds > 0))
        return;
    info.ElapsedText = SecondsToTimeText(info.ElapsedSeconds, true, 0);
    if (info.StartDateTime > 0) {
        // StartDateTime counts days with the time of day as fraction, hence 86400 seconds per day.
        // A start of 45000.5 plus 5400 seconds gives 45000.5625; the fraction 0.5625 is 48600
        // seconds, or 13:30:00. Dropping the whole days makes a session that runs past midnight
        // start again from zero.
        info.TimeOfDay = info.StartDateTime + info.ElapsedSeconds / 86400.0;
        const double seconds = std::trunc((info.TimeOfDay - std::floor(info.TimeOfDay)) * 86400.0);
        info.TimeOfDayText = SecondsToTimeText(seconds, true, 0);
    }
}

// The overall order as the restored ranks give it: a file whose rows share a rank or skip one
// (a feed that sent inconsistent places) would otherwise leave a car out or a place blank. Each
// car with a place stands once, by rank and then in the order the rows were read, and its rank
// is its place. Entry 0 stays as the rows left it.
void compactOverallOrder(SessionModel &model)
{
    ArrayOfCompetitors &field = model.LiveCompetitors;
    TArrayOfScoreboard &order = model.OverallScoreboard;
    std::vector<int32_t> placed;
    // An entry counts only if its car also claims that place in Rank. Because nothing is emptied
    // before a restore, entries can still be there from earlier, and this test drops them.
    for (int64_t p = 1; p < order.length(); ++p) {
        const int32_t car = order[p].CompetitorIndex;
        if (car >= 0 && car < field.length() && field[car].Rank == p
            && std::find(placed.begin(), placed.end(), car) == placed.end())
            placed.push_back(car);
    }
    // Cars whose place another car's row took.
    for (int32_t car = 0; car < field.length(); ++car) {
        const int32_t rank = field[car].Rank;
        if (rank >= 1 && rank <= MaxFeedPositions
            && std::find(placed.begin(), placed.end(), car) == placed.end())
            placed.push_back(car);
    }
    // The sort is stable, so among equal ranks the car that holds the scoreboard entry comes first
    // and the others follow in field order. Ranks 1, 1 and 3 for cars 0, 1 and 2, with car 1
    // holding place 1, give the order 1, 0, 2 and the new ranks 1, 2 and 3.
    std::stable_sort(placed.begin(), placed.end(),
        [&field](int32_t a, int32_t b) { return field[a].Rank < field[b].Rank; });
    if (order.isEmpty())
        order.setLength(1);
    // One entry more than there are cars, since places count from 1. This also cuts off old places
    // beyond the last car.
    order.setLength(int64_t(placed.size()) + 1);
    for (size_t k = 0; k < placed.size(); ++k) {
        TCompetitorInfo &car = field[placed[k]];
        car.Rank = int32_t(k) + 1;
        order[int64_t(k) + 1] = TScoreboard {placed[k], std::max(car.Laps, 0)};
    }
}

void restore(RestoreContext &context, ModelLockHolder &lock)
{
    SessionModel &model = context.model;
    restoreHeader(context);
    restoreCompetitors(context, lock);

    compactOverallOrder(model);

    // Needs the lap counts of all cars, so it comes after restoreCompetitors; a negative count
    // adds nothing.
    context.totalLaps = 0;
    for (const TCompetitorInfo &car : model.LiveCompetitors)
        context.totalLaps = checkedAdd(context.totalLaps, std::max(car.Laps, 0));
    // Outside a race the session's total laps are the laps of the whole field, as each
    // completed lap of the live session counts them.
    if (model.LiveSessionInfo.RunType != u"R"_s && model.LiveSessionInfo.RunType != u"U"_s)
        model.LiveSessionInfo.RaceLaps = checkedNarrow<int32_t>(context.totalLaps);

    // The team car is restored whole first, so that its windows fill first.
    model.TeamCarIndex = -1;
    const QString teamCar = FirstTeamCar(context.options.teamCarNumbers);
    // The flag that lets restoreCompetitors add cars is false here: the team car is only looked
    // up, and a number outside the field leaves the index negative.
    if (!teamCar.isEmpty())
        model.TeamCarIndex = FindOrAddCompetitor(
            model, teamCar, -1, false, -1, -1, false, context.options.carFolders);
    const int32_t teamCarIndex = model.TeamCarIndex;
    context.carRows = model.LiveCompetitors.length();
    if (teamCarIndex >= 0) {
        context.carRow = teamCarIndex;
        RestoreLapTimes(context, teamCarIndex);
        RestoreSectionTimes(context, teamCarIndex);
        model.TeamCarInfo = model.LiveCompetitors[teamCarIndex];
    }

    context.startPhase();
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        lock.yield();
        context.carRow = i;
        // The team car had its laps read above and is left out here, as it is in the section loop
        // below.
        if (i != teamCarIndex)
            RestoreLapTimes(context, i);
    }
    // Stands between the two loops because the chart needs the laps of the whole field.
    BuildLapChart(model, false);

    context.startPhase();
    for (int32_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        lock.yield();
        context.carRow = i;
        // After an abort only the reading is skipped; settleCar still runs for each car, so the
        // derived values fit the laps that are in the model.
        if (i != teamCarIndex && !context.aborted())
            RestoreSectionTimes(context, i);
        settleCar(context, i);
    }
    // The stored laps keep no fuel: counted again over the restored laps, their flags and their
    // pit-in crossings, as each lap's record counted it live.
    RecountLapFuel(model);
    placeCarsAtTheirLastCrossing(model);

    // The recompute works on the viewed field; it is pointed at the live one for the call.
    const ArrayOfCompetitors view = model.ViewCompetitors;
    model.ViewCompetitors = model.LiveCompetitors;
    // The view must be put back on both ways out, otherwise a failed recompute would leave the
    // model showing the live field.
    try {
        UpdateBestValidLaps(model);
    } catch (...) {
        model.ViewCompetitors = view;
        throw;
    }
    model.ViewCompetitors = view;
    // Taken a second time because settling, the fuel count and the best valid laps have changed
    // the live entry since the first assignment.
    if (model.TeamCarIndex >= 0)
        model.TeamCarInfo = model.LiveCompetitors[model.TeamCarIndex];
    // The flags go before the clock texts: they hand on the time at which the run ended, and the
    // texts are made from the header's elapsed time.
    restoreFlags(context);
    restoreClockTexts(model);
    UpdateSessionLap(model);
}

} // namespace

// Sorts by the same two keys as restoreHeader but in reverse, so its first row is the one
// restoreHeader reaches last. Change the two orderings together, or the code returned here may
// name another session than the one restored.
QString NewestSessionCode(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(u"SELECT \"SessionCode\" FROM \"SessionInfo\" ORDER BY \"StartDateTime\" DESC, "
                    "rowid DESC LIMIT 1"_s))
        throw DatabaseError((u"Read SessionInfo: "_s + query.lastError().text()).toStdString());
    return query.next() ? query.value(0).toString() : QString();
}

RestoreResult RestoreSession(
    SessionModel &model, const QSqlDatabase &db, const RestoreOptions &options)
{
    RestoreContext context {model, db, options};
    context.displayName = RestoreDisplayName(options.databaseFile);
    context.restoreClock.start();
    context.phaseClock.start();
    RestoreResult result;
    {
        // The inner block releases the lock before the end text is built, so the final progress
        // call runs without it.
        ModelLockHolder lock(options.modelLock);
        try {
            context.crossingTable = db.tables().contains(u"LineCrossingLog"_s, Qt::CaseInsensitive);
            restore(context, lock);
            // Reached whenever no exception came up. A cancelled restore returns normally too, so
            // completed and cancelled can both be true.
            result.completed = true;
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
    }
    result.cancelled = context.cancelled;
    result.log = context.log;
    result.endText = RestoreProgressText(
        0, 100, context.displayName, context.restoreClock.elapsed() / 1000.0, 0);
    // The closing report with phase 0 comes after success, cancel and error alike. Its return
    // value is ignored, as nothing is left to cancel.
    if (options.progress)
        options.progress({0, 100, result.endText});
    return result;
}

} // namespace vantrel
