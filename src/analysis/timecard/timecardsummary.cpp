/*
 * Fills a one-car time card with rows that compare the card car with the session's best sections
 * and with a reference car. One Summary carries the cursor, the model and the unit settings
 * through the helpers. The lap and difference writers both go through writeRow, which finds or
 * adds the row, and writeSections, which fills the section cells. Rows are keyed by their Car
 * code, so repeated calls refresh the same rows.
 */
#include "analysis/timecard/timecardsummary.h"

#include "analysis/timecard/timecardworktable.h"
#include "model/sessionmodel.h"
#include "platform/asciitext.h"
#include "store/tablecursor.h"
#include "store/timecardrows.h"

#include <QSet>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Holds references to the cursor and the model, so it must not outlive the call that built it.
struct Summary
{
    TableCursor &table;
    const SessionModel &model;
    QSet<QString> sectionColumns; // lower-case
    TimeCardUnits units; // never metric: summary speeds stay in mph
    double lengthMiles = 0; // the session's track length

    double seconds(int64_t time) const { return units.seconds(time); }
    double speed(int64_t time) const { return units.speed(lengthMiles, time); }
    // How much slower the judged lap is than the reference, as a speed.
    double speedLoss(int64_t reference, int64_t judged, bool sessionHasBest) const
    {
        // Guards the divisions below: a lap time of zero or less counts as missing and gives a
        // loss of 0.
        if (lengthMiles <= 0 || !sessionHasBest || reference <= 0 || judged <= 0)
            return 0;
        // Speed at the reference time minus speed at the judged time, so a slower judged lap gives
        // a positive number. With 2 miles, a timeUnit of 1, reference 60000 and judged 61000 this
        // is 120 - 118.03, about 1.97 mph.
        return lengthMiles * (1.0 / double(reference) - 1.0 / double(judged)) * 3600000.0
            * units.timeUnit;
    }
    // A difference of two times; none when either is missing, so that a car
    // without a time shows no huge gain.
    QVariant difference(int64_t judged, int64_t reference) const
    {
        // An invalid QVariant stands for an empty cell.
        if (judged <= 0 || reference <= 0)
            return {};
        // Judged minus reference: 61000 against 60000 passes +1000 on, so a positive result means
        // the judged car is slower.
        return seconds(judged - reference);
    }
};

// Looks the row up by its Car code, then edits or inserts it, lets columns set the remaining cells
// and posts. The callback must work on the same cursor and must not move it, since the row is
// still pending.
void writeRow(Summary &summary, const QString &code, const std::function<void()> &columns)
{
    TableCursor &table = summary.table;
    if (table.locate(QStringList {u"Car"_s}, {code}))
        table.edit();
    else
        table.insert();
    try {
        table.setValue(u"Car"_s, code);
        columns();
        table.post();
    } catch (...) {
        // Drops the half-written row before the error goes on, so that the cursor is not left in
        // the middle of an edit.
        table.cancel();
        throw;
    }
}

// Writes one value per timed section: value(j) for the section at position j.
void writeSections(Summary &summary, const std::function<QVariant(int64_t)> &value)
{
    const DynArray<TSectionData> &sections = summary.model.TrackData.SectionList;
    QSet<QString> written;
    for (int64_t j = 0; j < sections.length(); ++j) {
        const TSectionData &section = sections[j];
        const QString key = asciiLower(section.Name);
        // Columns come from the card's table and sections from the model's track, so a section
        // without a column in this table has to be skipped before setValue names it.
        if (section.Length <= 0 || section.Name == "LAP"_L1 || !summary.sectionColumns.contains(key)
            || written.contains(key))
            continue;
        // The first section of a name owns its column.
        written.insert(key);
        // j is the section's position in the whole track list, skipped sections included, because
        // the laps' section times are looked up by that same position.
        summary.table.setValue(section.Name, value(j));
    }
}

// A lap may hold fewer section times than the track has sections; those beyond its end give none
// instead of reading past the list.
std::optional<int64_t> summarySectionTime(const TLapTimes &lap, int64_t j)
{
    if (j >= lap.SectionTimes.length())
        return std::nullopt;
    return lap.SectionTimes[j].SectionTime;
}

// The class leader is returned as stored, with no fallback to the overall leader when that index
// is unusable, so the caller must check the result against the field. An invalid class index does
// fall back to the overall leader.
int32_t summaryReferenceCar(const SessionModel &model, bool excludeOtherClasses)
{
    const int32_t classIndex = model.TeamCarInfo.ClassIndex;
    if (excludeOtherClasses && classIndex >= 0 && classIndex < model.ClassList.length())
        return model.ClassList[classIndex].LeaderIndex;
    // Entry 0 of the scoreboard is its placeholder.
    if (model.OverallScoreboard.length() > 1)
        return model.OverallScoreboard[1].CompetitorIndex;
    return -1;
}

// Takes the optimal lap's driver, then number and team, such as "#5 - Name", then the bare number,
// such as "Car #5".
QString referenceDriver(const TCompetitorInfo &p1)
{
    if (!p1.OptimalLap.Driver.isEmpty())
        return p1.OptimalLap.Driver;
    if (!p1.TeamName.isEmpty())
        return u"#"_s + p1.Number + u" - "_s + p1.TeamName;
    return u"Car #"_s + p1.Number;
}

// Used for the theoretical laps, which get lap number 0. Times go through seconds() even when they
// are zero; just a section beyond the lap's list gives an empty cell.
void writeLapRow(Summary &summary, const QString &code, const QString &rank, const QString &driver,
    const TLapTimes &lap)
{
    writeRow(summary, code, [&] {
        summary.table.setValue(u"P"_s, rank);
        summary.table.setValue(u"Driver"_s, driver);
        summary.table.setValue(u"Lap"_s, 0);
        summary.table.setValue(u"LapTime"_s, summary.seconds(lap.LapTime));
        summary.table.setValue(u"Speed"_s, summary.speed(lap.LapTime));
        writeSections(summary, [&](int64_t j) -> QVariant {
            const std::optional<int64_t> time = summarySectionTime(lap, j);
            return time ? QVariant(summary.seconds(*time)) : QVariant();
        });
    });
}

// The lap and section cells hold judged minus reference, while Speed holds the loss as a positive
// number when the judged car is slower.
void writeVsRow(Summary &summary, const QString &code, const QString &driver,
    const TLapTimes &judged, const TLapTimes &reference, bool sessionHasBest)
{
    writeRow(summary, code, [&] {
        summary.table.setValue(u"P"_s, u"0"_s);
        summary.table.setValue(u"Driver"_s, driver);
        summary.table.setValue(u"Lap"_s, 0);
        summary.table.setValue(u"LapTime"_s, summary.difference(judged.LapTime, reference.LapTime));
        summary.table.setValue(
            u"Speed"_s, summary.speedLoss(reference.LapTime, judged.LapTime, sessionHasBest));
        writeSections(summary, [&](int64_t j) -> QVariant {
            const std::optional<int64_t> mine = summarySectionTime(judged, j);
            const std::optional<int64_t> theirs = summarySectionTime(reference, j);
            // Covers a section that one of the laps does not list at all; difference() handles one
            // that is listed with a time of zero or less.
            if (!mine || !theirs)
                return {};
            return summary.difference(*mine, *theirs);
        });
    });
}

} // namespace

void WriteTimeCardSummaryRows(
    TableCursor &card, const SessionModel &model, int32_t cardCar, bool excludeOtherClasses)
{
    Summary summary {card, model, {}, TimeCardUnits::of(model.LiveSessionInfo),
        model.LiveSessionInfo.TrackLength};
    // Has to come before the first row is written, because every speed below is computed through
    // these units.
    summary.units.metric = false;
    // Read from the table's own definition, so that just columns that really exist are written,
    // whatever the track lists now.
    for (const QString &column : TimeCardSectionColumns(card.definition()))
        summary.sectionColumns.insert(asciiLower(column));

    const TLapTimes &best = model.SessionBestSections;
    const int32_t fieldSize = int32_t(model.LiveCompetitors.length());
    // Null when cardCar is outside the field; each "Vs" row below depends on this pointer.
    const TCompetitorInfo *mine
        = cardCar >= 0 && cardCar < fieldSize ? &model.LiveCompetitors[cardCar] : nullptr;

    writeLapRow(summary, u"BTL"_s, QString::number(best.Rank), u"Best Theoretical"_s, best);
    if (mine) {
        // Here the session best is the reference itself.
        writeVsRow(summary, u"VsTL"_s, u"Vs. Best Theoretical"_s, mine->OptimalLap, best, true);
    }

    const int32_t p1 = summaryReferenceCar(model, excludeOtherClasses);
    // The two session-best rows are already written at this point, so they are refreshed even
    // without a reference car.
    if (p1 < 0 || p1 >= fieldSize)
        return;
    const TCompetitorInfo &leader = model.LiveCompetitors[p1];
    const QString rank = QString::number(leader.Rank);
    // Without a session best lap time the speed losses against the reference car are 0, although
    // the time differences are still written.
    const bool sessionHasBest = best.LapTime > 0;

    writeLapRow(summary, u"P1TL"_s, rank, referenceDriver(leader), leader.OptimalLap);
    if (mine) {
        writeVsRow(summary, u"VsP1TL"_s, u"Vs. P1 Theoretical"_s, mine->OptimalLap,
            leader.OptimalLap, sessionHasBest);
    }

    const TLapTimes &leaderBest = leader.BestLap;
    // A driven lap has its own lap number, flag, elapsed time, gap and time of day, which
    // writeLapRow does not write, so this row sets its cells itself.
    writeRow(summary, u"P1BL"_s, [&] {
        TableCursor &table = summary.table;
        table.setValue(u"P"_s, rank);
        table.setValue(u"Driver"_s, leaderBest.Driver);
        table.setValue(u"Lap"_s, leaderBest.Lap);
        table.setValue(u"LapTime"_s, summary.seconds(leaderBest.LapTime));
        table.setValue(u"Speed"_s, summary.speed(leaderBest.LapTime));
        table.setValue(u"Flag"_s, leaderBest.TrackStatus);
        table.setValue(u"ElapsedTime"_s, summary.seconds(leaderBest.ElapsedTime));
        table.setValue(u"GapOnTrack"_s, summary.seconds(leaderBest.GapOnTrack));
        table.setValue(u"TOD"_s, summary.seconds(leaderBest.TOD));
        writeSections(summary, [&](int64_t j) -> QVariant {
            const std::optional<int64_t> time = summarySectionTime(leaderBest, j);
            return time ? QVariant(summary.seconds(*time)) : QVariant();
        });
    });
    if (mine) {
        writeVsRow(
            summary, u"VsP1BL"_s, u"Vs. P1 Best Lap"_s, mine->BestLap, leaderBest, sessionHasBest);
    }
}

} // namespace vantrel
