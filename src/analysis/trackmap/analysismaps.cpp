/*
 * Decides which laps a comparison map draws and how it is captioned. ChooseVsMapLaps looks for a
 * pair of laps of one kind and adds their difference, or falls back to a choice without a pair.
 * ChooseSummaryLaps builds a list that starts with the session's optimal lap, followed by a
 * reference car and the team cars. Cars are found through scoreboards or by number and handled as
 * indexes into ViewCompetitors, where a negative one means no car. Laps are copied out of the
 * model, so a finished choice does not depend on it.
 */
#include "analysis/trackmap/analysismaps.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/lapdeltas.h"
#include "model/sessionmodel.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

bool mapsValidIndex(const SessionModel &model, int64_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length();
}

// The car at position p of board, or -1 when the position holds no valid car.
int32_t positionCar(const SessionModel &model, const TArrayOfScoreboard &board, int64_t p)
{
    // Callers pass 1 for the leader and 2 for the next car; entry 0 is not used, so position 1
    // needs a board of at least two entries. A negative p is not caught here.
    if (board.length() <= p)
        return -1;
    const int32_t index = board[p].CompetitorIndex;
    return mapsValidIndex(model, index) ? index : -1;
}

// A lap timed before the track gained a section has fewer entries and fails. When both laps pass,
// their sections can be compared index by index.
bool complete(const SessionModel &model, const TLapTimes &lap)
{
    return lap.SectionTimes.length() == model.TrackData.SectionList.length();
}

bool exists(const TLapTimes &lap)
{
    return lap.LapTime >= 1;
}

// Returns a reference into car, not a copy. The rolling lap leaves the switch and is returned
// below it, so every path returns a lap.
const TLapTimes &mapsLapOf(const TCompetitorInfo &car, VsMapKind kind)
{
    switch (kind) {
    case VsMapKind::BestLap:
        return car.BestLap;
    case VsMapKind::BestSplits:
        return car.OptimalLap;
    case VsMapKind::BestRollingLap:
        break;
    }
    return car.BestRollingLap;
}

QString shortCaption(VsMapKind kind)
{
    switch (kind) {
    case VsMapKind::BestLap:
        return u"Best LapTimes"_s;
    case VsMapKind::BestSplits:
        return u"Best Splits"_s;
    case VsMapKind::BestRollingLap:
        break;
    }
    return u"Best Rolling Lap"_s;
}

// Callers divide and multiply by the result, so a TimeUnit below 1 counts as 1.
int32_t mapsTimeUnitOf(const SessionModel &model)
{
    return std::max(model.ViewSessionInfo.TimeUnit, 1);
}

// t(L): the lap time in seconds.
QString mapsTimeText(const SessionModel &model, const TLapTimes &lap)
{
    // A LapTime of 92500 is 92.5 s at TimeUnit 1 and 9.25 s at TimeUnit 10.
    return FixedSecondsText(
        double(lap.LapTime) / 1000.0 / mapsTimeUnitOf(model), 6, model.ViewSessionInfo.Decimals);
}

// s(L) followed by its unit word.
QString speedText(const SessionModel &model, const TLapTimes &lap)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    double miles = model.TrackData.TrackLength;
    if (view.Metric)
        miles *= KmPerMile;
    // A track of 2.5 miles lapped in 45000 ms at TimeUnit 1 gives 200 mph. A lap without a time
    // shows 0 instead of dividing by zero.
    const double speed
        = lap.LapTime >= 1 ? miles / double(lap.LapTime) * MsPerHour * mapsTimeUnitOf(model) : 0.0;
    return FixedSecondsText(speed, 6, view.Decimals) + (view.Metric ? u"Kph"_s : u"mph"_s);
}

AnalysisLapChoice defaultMap(QString caption)
{
    AnalysisLapChoice choice;
    choice.draw = AnalysisLapChoice::Draw::DefaultMap;
    choice.caption = std::move(caption);
    return choice;
}

// The caption of a map that has no lap of car to draw.
QString notAvailable(VsMapKind kind, const QString &car, bool docked)
{
    // A docked map gets the short title alone; otherwise the text reads like "Best Splits: Car #12
    // data not available."
    if (docked)
        return shortCaption(kind);
    return shortCaption(kind) + u": Car #"_s + car + u" data not available."_s;
}

AnalysisLapChoice compared(const SessionModel &model, TLapTimes a, TLapTimes b, QString caption)
{
    AnalysisLapChoice choice;
    choice.draw = AnalysisLapChoice::Draw::SectionDeltas;
    choice.a = std::move(a);
    choice.b = std::move(b);
    // a and b have been moved from by now, so the laps are read from the choice. They are copies,
    // which leaves the model's laps out of the calculation.
    LapDifference(model, choice.d, choice.a, choice.b, model.SectionRankByPercent);
    choice.caption = std::move(caption);
    return choice;
}

AnalysisLapChoice compareTwoCars(
    SessionModel &model, VsMapKind kind, const AnalysisMapOptions &options)
{
    // Both lookups receive the model as non-const, so they are done before references into
    // ViewCompetitors are taken.
    const int32_t i1 = FindOrAddCompetitor(model, options.regNr1, -1, false);
    const int32_t i2 = FindOrAddCompetitor(model, options.regNr2, -1, false);
    if (!mapsValidIndex(model, i1) || !mapsValidIndex(model, i2)) {
        AnalysisLapChoice choice;
        choice.draw = AnalysisLapChoice::Draw::DefaultMap;
        // Each car is tested on its own, so two bad numbers give two messages at once.
        if (!mapsValidIndex(model, i1))
            choice.messages << u"Car #1:"_s + options.regNr1 + u" not valid for comparison"_s;
        if (!mapsValidIndex(model, i2))
            choice.messages << u"Car #2:"_s + options.regNr2 + u" not valid for comparison"_s;
        choice.uncheckCompare2Cars = true;
        return choice;
    }
    const TLapTimes &a = mapsLapOf(model.ViewCompetitors[i1], kind);
    const TLapTimes &b = mapsLapOf(model.ViewCompetitors[i2], kind);
    if (!complete(model, a))
        return defaultMap(notAvailable(kind, options.regNr1, options.docked));
    if (!complete(model, b))
        return defaultMap(notAvailable(kind, options.regNr2, options.docked));
    const QString caption = options.docked
        ? shortCaption(kind)
        : shortCaption(kind) + u": Car #"_s + options.regNr1 + u" ("_s + mapsTimeText(model, a)
            + u") vs. Car #"_s + options.regNr2 + u" ("_s + mapsTimeText(model, b) + u")"_s;
    return compared(model, a, b, caption);
}

// Whether the car at index is the team car, by the number the feed knows it by.
bool isTeamCar(const SessionModel &model, int32_t index)
{
    return index >= 0 && index < model.LiveCompetitors.length()
        && model.LiveCompetitors[index].Number == model.TeamCarInfo.Number;
}

AnalysisLapChoice bestLap(SessionModel &model, const AnalysisMapOptions &options)
{
    // A best lap with its splits is compared even when the track gained a section after it.
    const TCompetitorInfo &team = model.TeamCarInfo;
    if (!exists(team.BestLap) || team.BestLap.SectionTimes.isEmpty())
        return defaultMap(notAvailable(VsMapKind::BestLap, team.Number, options.docked));

    enum class Kind { NonTow, Plain, Optimal };
    Kind kind = Kind::Optimal;
    int32_t ref = -1;
    const bool race = model.ViewSessionInfo.RunType == u"R";
    const TArrayOfScoreboard &valid = model.BestValidLapScoreboard;
    const TArrayOfScoreboard &best = model.BestTimeScoreboard;
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    // The reference is sought in this order: the valid-lap board under TowFilter, the best-time
    // board in a race, the view's board, and last the session's best sections. A source whose
    // position 1 holds no valid car is passed over for the next.
    if (model.TowFilter && positionCar(model, valid, 1) >= 0) {
        kind = Kind::NonTow;
        ref = positionCar(model, valid, 1);
        // With the team car in position 1 the map would compare it with itself, so position 2 is
        // taken if it holds a valid car.
        if (isTeamCar(model, ref) && positionCar(model, valid, 2) >= 0)
            ref = positionCar(model, valid, 2);
    } else if (best.length() > 1 && race && positionCar(model, best, 1) >= 0) {
        kind = Kind::Plain;
        ref = positionCar(model, best, 1);
        if (team.OverallRank == 1 && positionCar(model, best, 2) >= 0)
            ref = positionCar(model, best, 2);
    } else if (view.length() > 2 && positionCar(model, view, 1) >= 0) {
        kind = Kind::Plain;
        ref = positionCar(model, view, 1);
        if (team.Rank == 1 && !race && positionCar(model, view, 2) >= 0)
            ref = positionCar(model, view, 2);
    }

    const TLapTimes &a = team.BestLap;
    // ref is still -1 for Optimal, so ViewCompetitors may be indexed only for the other kinds. The
    // caption below keeps to the same rule.
    const TLapTimes &b
        = kind == Kind::Optimal ? model.SessionBestSections : model.ViewCompetitors[ref].BestLap;

    QString caption;
    // Docked titles are fixed texts; showSpeed changes only the undocked caption.
    if (kind == Kind::Optimal && options.docked) {
        caption = u"Best Lap Speeds"_s;
    } else if (options.docked) {
        caption = u"Best LapTimes"_s;
    } else {
        const QString refName = kind == Kind::Optimal
            ? (options.showSpeed ? u"Optimal Lap Speed"_s : u"Optimal Lap"_s)
            : u"Car #"_s + model.ViewCompetitors[ref].Number;
        const QString nonTow = kind == Kind::NonTow ? u"Non-Tow "_s : QString();
        if (options.showSpeed)
            caption = u"Best "_s + nonTow + u"Lap Speeds: Car #"_s + team.Number + u" ("_s
                + speedText(model, a) + u") vs. "_s + refName + u" ("_s + speedText(model, b)
                + u")"_s;
        else
            caption = u"Best "_s + nonTow + u"LapTimes: Car #"_s + team.Number + u" ("_s
                + mapsTimeText(model, a) + u") vs. "_s + refName + u" ("_s + mapsTimeText(model, b)
                + u")"_s;
    }
    return compared(model, a, b, caption);
}

AnalysisLapChoice bestSplits(SessionModel &model, const AnalysisMapOptions &options)
{
    const TCompetitorInfo &team = model.TeamCarInfo;
    const TLapTimes &a = team.OptimalLap;
    if (!exists(a) || !complete(model, a))
        return defaultMap(notAvailable(VsMapKind::BestSplits, team.Number, options.docked));

    int32_t ref = -1;
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    const int32_t p1 = positionCar(model, view, 1);
    // ref stays -1 when position 1 has no full optimal lap, or when the team car is there and
    // position 2 holds no valid car. The class and session laps are then tried.
    if (p1 >= 0 && exists(model.ViewCompetitors[p1].OptimalLap)
        && complete(model, model.ViewCompetitors[p1].OptimalLap))
        ref = isTeamCar(model, p1) ? positionCar(model, view, 2) : p1;

    const QString title
        = u"Best Splits: Car #"_s + team.Number + u" ("_s + mapsTimeText(model, a) + u") vs. "_s;
    // The section count is tested here because the class lap and the car from position 2 arrive
    // without that test. The lambda captures locals by reference, so it must not outlive this
    // function.
    const auto choose = [&](const TLapTimes &b, const QString &refName) {
        if (!complete(model, b))
            return defaultMap(notAvailable(VsMapKind::BestSplits, team.Number, options.docked));
        return compared(model, a, b,
            options.docked ? shortCaption(VsMapKind::BestSplits)
                           : title + refName + u" ("_s + mapsTimeText(model, b) + u")"_s);
    };
    // The first match is final: a lap picked here or from the class that has the wrong section
    // count ends in the default map, and the next source is not tried.
    if (ref >= 0 && options.vsP1)
        return choose(
            model.ViewCompetitors[ref].OptimalLap, u"P1 - #"_s + model.ViewCompetitors[ref].Number);
    if (options.excludeOtherClasses && !team.Number.isEmpty() && team.ClassIndex >= 0
        && team.ClassIndex < model.ClassList.length()
        && exists(model.ClassList[team.ClassIndex].ClassOptimalLap))
        return choose(model.ClassList[team.ClassIndex].ClassOptimalLap, u"Optimal Lap"_s);
    if (exists(model.SessionBestSections) && complete(model, model.SessionBestSections))
        return choose(model.SessionBestSections, u"Optimal Lap"_s);
    // No lap to compare with was found, so the choice goes back as constructed.
    return {};
}

AnalysisLapChoice bestRollingLap(SessionModel &model, const AnalysisMapOptions &options)
{
    const TCompetitorInfo &team = model.TeamCarInfo;
    const TLapTimes &a = team.BestRollingLap;
    const QString unavailable
        = notAvailable(VsMapKind::BestRollingLap, team.Number, options.docked);
    if (!exists(a) || !complete(model, a))
        return defaultMap(unavailable);
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    const int32_t ref = view.length() > 2 ? positionCar(model, view, 1) : -1;
    // ref is tested first, because the other two conditions use it as an index.
    if (ref < 0 || !exists(model.ViewCompetitors[ref].BestRollingLap)
        || !complete(model, model.ViewCompetitors[ref].BestRollingLap))
        return defaultMap(unavailable);
    const TLapTimes &b = model.ViewCompetitors[ref].BestRollingLap;
    return compared(model, a, b,
        options.docked ? shortCaption(VsMapKind::BestRollingLap)
                       : u"Best Rolling Lap: Car #"_s + team.Number + u" ("_s
                + mapsTimeText(model, a) + u") vs. P1 - Car #"_s + model.ViewCompetitors[ref].Number
                + u" ("_s + mapsTimeText(model, b) + u")"_s);
}

// The summary's lap of car: its best lap, or its optimal lap under "Vs. Best
// Splits", named by the car's last name.
TLapTimes summaryLap(const TCompetitorInfo &car, const AnalysisMapOptions &options)
{
    // vsBestLap wins when both options are set, and with neither set the best lap is used as well.
    // lap is a copy, so the new Driver does not reach the model.
    TLapTimes lap = !options.vsBestLap && options.vsBestSplits ? car.OptimalLap : car.BestLap;
    lap.Driver = car.LastName;
    return lap;
}

// Passes false where compared() passes SectionRankByPercent, so the summary's difference does not
// follow that setting.
TLapTimes mapsDifference(const SessionModel &model, TLapTimes a, TLapTimes b)
{
    TLapTimes d;
    LapDifference(model, d, a, b, false);
    return d;
}

} // namespace

AnalysisLapChoice ChooseVsMapLaps(
    SessionModel &model, VsMapKind kind, const AnalysisMapOptions &options)
{
    // Two-car comparison takes precedence; kind then only selects which lap of the two cars is
    // used and the title.
    if (options.compare2Cars)
        return compareTwoCars(model, kind, options);
    switch (kind) {
    case VsMapKind::BestLap:
        return bestLap(model, options);
    case VsMapKind::BestSplits:
        return bestSplits(model, options);
    case VsMapKind::BestRollingLap:
        break;
    }
    return bestRollingLap(model, options);
}

SummaryLapChoice ChooseSummaryLaps(SessionModel &model, const AnalysisMapOptions &options)
{
    SummaryLapChoice choice;
    if (model.SessionBestSections.LapTime <= 0) {
        choice.drawDefault = true;
        return choice;
    }
    TLapTimes optimal = model.SessionBestSections;
    // referenceRow in the table code recognises the lap by this exact name and shows the holder of
    // a section instead, so both texts have to change together.
    optimal.Driver = u"Optimal"_s;
    choice.laps.push_back(std::move(optimal));
    choice.caption = u"Summary"_s;

    const TArrayOfScoreboard &view = model.ViewScoreboard;
    if (view.length() > 1) {
        const TArrayOfScoreboard &best = model.BestTimeScoreboard;
        // In a race the leader by best time is the reference, otherwise the leader of the view. If
        // the index turns out invalid, no lap is added and the first team car moves up to laps[1].
        const int32_t ref = model.LiveSessionInfo.RunType == u"R" && best.length() > 1
            ? best[1].CompetitorIndex
            : view[1].CompetitorIndex;
        if (mapsValidIndex(model, ref)) {
            choice.laps.push_back(summaryLap(model.ViewCompetitors[ref], options));
            choice.caption = !options.vsBestLap && options.vsBestSplits
                ? u"Summary vs Best Splits"_s
                : u"Summary vs Best Lap"_s;
        }
    }

    // Runs of commas and white space separate the numbers: "12, 7  33" gives 12, 7 and 33. The
    // pattern is static, so it is built once and not on every call.
    static const QRegularExpression separators(u"[,\\s]+"_s);
    const QStringList numbers = options.teamCarList.split(separators, Qt::SkipEmptyParts);
    for (const QString &number : numbers) {
        // A number without a valid car is dropped without a message, and one listed twice adds two
        // laps.
        const int32_t i = FindOrAddCompetitor(model, number, -1, false);
        if (mapsValidIndex(model, i))
            choice.laps.push_back(summaryLap(model.ViewCompetitors[i], options));
    }

    const std::vector<TLapTimes> &laps = choice.laps;
    // With two laps the only partner is the optimal lap, so the caption set above is replaced.
    // From three on, laps[2] is compared with laps[1], or with the optimal lap under vsBestSplits.
    // A single lap leaves the difference empty.
    if (laps.size() == 2) {
        choice.difference = mapsDifference(model, laps[1], laps[0]);
        choice.caption = u"Summary vs Best Splits"_s;
    } else if (laps.size() >= 3) {
        choice.difference
            = mapsDifference(model, laps[2], options.vsBestSplits ? laps[0] : laps[1]);
    }
    return choice;
}

} // namespace vantrel
