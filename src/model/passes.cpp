#include "model/passes.h"

#include "common/dbtools.h"
#include "model/competitorregistry.h"
#include "model/rowhold.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Calls slower than this are noted in the diagnostic log.
constexpr qint64 SlowCallMs = 100;

// The crossings of the to line by cars that crossed both lines strictly inside
// the trip's window: they entered the section after the car and left it
// before it. Line names come from the feed, so they travel as bound values.
// The unary + keeps SQLite off the Number and TimeLine indexes: a trip's
// window holds a few dozen crossings, a line or a car thousands, and without
// statistics the planner would pick the equality indexes.
const QString &passingCarsQuery()
{
    static const QString sql = [] {
        const QString table = QuoteSqlIdentifier(u"LineCrossingLog"_s);
        return u"SELECT DISTINCT L1.\"Number\", L1.\"Lap\", L1.\"ElapsedTime\", L1.\"TrackStatus\" "
               u"FROM %1 L1 INNER JOIN %1 L2 ON +L2.\"Number\" = +L1.\"Number\" "
               u"AND +L2.\"TimeLine\" = ? AND L2.\"ElapsedTime\" < ? AND L2.\"ElapsedTime\" > ? "
               u"WHERE +L1.\"TimeLine\" = ? AND L1.\"ElapsedTime\" < ? AND L1.\"ElapsedTime\" > ?"_s
                   .arg(table);
    }();
    return sql;
}

// A usable end of a trip: a timing line of the track that is not in the pit lane.
bool isTrackLine(SessionModel &model, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    return index >= 0 && !model.TrackData.TimeLines[index].Pit;
}

TLapTimes *lapOf(TCompetitorInfo &car, int64_t lap)
{
    return lap >= 0 && lap < car.LapList.length() ? &car.LapList[lap] : nullptr;
}

TSectionTimes &sectionOf(TLapTimes &lap, int64_t section, int64_t sectionCount)
{
    if (section >= lap.SectionTimes.length())
        lap.SectionTimes.setLength(sectionCount);
    return lap.SectionTimes[section];
}

// The pass counters of every lap and section of the field, to put back when a
// recalculation does not finish.
class PassCounters
{
public:
    explicit PassCounters(const ArrayOfCompetitors &cars)
    {
        for (const TCompetitorInfo &car : cars) {
            for (const TLapTimes &lap : car.LapList) {
                m_laps.push_back({lap.Passes, lap.TimesPassed, lap.SectionTimes.length()});
                for (const TSectionTimes &section : lap.SectionTimes)
                    m_sections.push_back({section.Passes, section.TimesPassed, 0});
            }
        }
    }

    static void clear(ArrayOfCompetitors &cars)
    {
        for (TCompetitorInfo &car : cars) {
            for (TLapTimes &lap : car.LapList) {
                lap.Passes = 0;
                lap.TimesPassed = 0;
                for (TSectionTimes &section : lap.SectionTimes) {
                    section.Passes = 0;
                    section.TimesPassed = 0;
                }
            }
        }
    }

    // Section entries the recalculation added get no counts.
    void restore(ArrayOfCompetitors &cars) const
    {
        size_t l = 0;
        size_t s = 0;
        for (TCompetitorInfo &car : cars) {
            for (TLapTimes &lap : car.LapList) {
                const Saved &saved = m_laps[l++];
                lap.Passes = saved.passes;
                lap.TimesPassed = saved.timesPassed;
                for (int64_t k = 0; k < lap.SectionTimes.length(); ++k) {
                    TSectionTimes &section = lap.SectionTimes[k];
                    const bool existed = k < saved.sectionCount;
                    section.Passes = existed ? m_sections[s].passes : 0;
                    section.TimesPassed = existed ? m_sections[s].timesPassed : 0;
                    if (existed)
                        ++s;
                }
            }
        }
    }

private:
    struct Saved
    {
        int32_t passes = 0;
        int32_t timesPassed = 0;
        int64_t sectionCount = 0;
    };
    std::vector<Saved> m_laps;
    std::vector<Saved> m_sections;
};

// Walks the crossings of one car, counting the trips it compares in iterations; false when
// cancelled. Entry k of a lap's crossings belongs to the track's timing line k.
bool recalculateCar(SessionModel &model, const QSqlDatabase &db, int64_t carIndex,
    const PassesProgress &progress, int64_t &iterations)
{
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    const int64_t carCount = model.LiveCompetitors.length();
    bool havePrevious = false;
    int64_t previousElapsed = 0;
    QString previousLine;
    for (int64_t j = 1; j < car.LapList.length(); ++j) {
        // Nothing after the checkered flag is racing.
        const bool afterCheckered = car.LapList[j - 1].TrackStatus == u"K"_s;
        const DynArray<TCrossingInfo> crossings = car.LapList[j].Crossings;
        for (int64_t k = 0; k < crossings.length(); ++k) {
            const TCrossingInfo &crossing = crossings[k];
            if (crossing.ElapsedTime < 1)
                continue;
            const QString line = model.TrackData.TimeLines[k].Name;
            const int32_t elapsed = checkedNarrow<int32_t>(crossing.ElapsedTime);
            const QString &flag = crossing.TrackStatus;
            if (havePrevious && !afterCheckered && flag != u"U"_s && flag != u"C"_s
                && flag != u"R"_s) {
                ++iterations;
                if (progress
                    && !progress(RecalculatePassesCaption(car.Number, carIndex, carCount, j),
                        carIndex, carCount, j))
                    return false;
                UpdatePasses(model, db, car, checkedNarrow<int32_t>(previousElapsed), previousLine,
                    elapsed, line, int32_t(j));
            }
            havePrevious = true;
            previousElapsed = elapsed;
            previousLine = line;
        }
    }
    return true;
}

} // namespace

void UpdatePasses(SessionModel &model, const QSqlDatabase &db, TCompetitorInfo &car,
    int32_t startTime, const QString &fromLine, int32_t endTime, const QString &toLine,
    int32_t passedLap)
{
    QElapsedTimer timer;
    timer.start();
    if (!isTrackLine(model, toLine))
        return;
    if (startTime <= 0 || fromLine.isEmpty() || !isTrackLine(model, fromLine))
        return;

    writeHeldCrossingRows(db);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(passingCarsQuery()))
        throw DatabaseError(u"UpdatePasses: %1"_s.arg(query.lastError().text()).toStdString());
    for (const QVariant &value : {QVariant(fromLine), QVariant(endTime), QVariant(startTime),
             QVariant(toLine), QVariant(endTime), QVariant(startTime)})
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(u"UpdatePasses: %1"_s.arg(query.lastError().text()).toStdString());

    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    const int64_t sectionCount = sections.length();
    while (query.next()) {
        if (query.value(3).toString() == u"Y"_s)
            continue; // no passing under a yellow
        const int32_t passer = FindOrAddCompetitor(
            model, query.value(0).toString(), -1, false, -1, -1, false, CarSettingsFolders {});
        if (passer < 0)
            continue;
        TLapTimes *passerLap = lapOf(model.LiveCompetitors[passer], query.value(1).toLongLong());
        TLapTimes *passedLapRecord = lapOf(car, passedLap);
        if (passerLap)
            ++passerLap->Passes;
        if (passedLapRecord)
            ++passedLapRecord->TimesPassed;
        for (int64_t k = 0; k < sectionCount; ++k) {
            if (sections[k].EndLine != toLine)
                continue;
            if (passerLap)
                ++sectionOf(*passerLap, k, sectionCount).Passes;
            if (passedLapRecord)
                ++sectionOf(*passedLapRecord, k, sectionCount).TimesPassed;
        }
    }
    query.finish();

    const qint64 took = timer.elapsed();
    if (took > SlowCallMs)
        model.DiagnosticLog.writeLine(u"*** UpdatePasses took %1ms."_s.arg(took));
}

void UpdatePasses(SessionModel &model, const QSqlDatabase &db, TCompetitorInfo &car,
    int32_t startTime, const QString &fromLine, int32_t endTime, const QString &toLine)
{
    UpdatePasses(model, db, car, startTime, fromLine, endTime, toLine, car.CurrentLap);
}

std::optional<int64_t> RecalculatePasses(
    SessionModel &model, const QSqlDatabase &db, const PassesProgress &progress)
{
    const PassCounters before(model.LiveCompetitors);
    PassCounters::clear(model.LiveCompetitors);
    int64_t iterations = 0;
    try {
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            if (!recalculateCar(model, db, i, progress, iterations)) {
                before.restore(model.LiveCompetitors);
                return std::nullopt;
            }
        }
    } catch (...) {
        before.restore(model.LiveCompetitors);
        throw;
    }
    return iterations;
}

QString RecalculatePassesCaption(
    const QString &number, int64_t carIndex, int64_t carCount, int64_t lap)
{
    // One arg() call: a car number holding "%2" must not take a later value.
    return u"Calculating Passes: #%1 (%2/%3) Lap %4"_s.arg(
        number, QString::number(carIndex + 1), QString::number(carCount), QString::number(lap));
}

} // namespace vantrel
