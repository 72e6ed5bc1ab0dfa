/*
 * Picks the two laps a map page compares and builds the texts that go with them. ChooseMapPageLaps
 * sends each display type to a helper that finds a studied lap and a reference lap, and compare
 * then checks both against the track's sections and fills in the difference. MapPageTitle and
 * MapPrintDocumentTitle find their cars again from the model rather than from that choice, so a
 * change to how a reference is picked has to be considered in both places. Everything reads the
 * shared SessionModel, whose scoreboards hold first place at entry 1.
 */
#include "analysis/trackmap/comparisonchoice.h"

#include "analysis/trackmap/maplayer.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/lapdeltas.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using Draw = MapPageLapChoice::Draw;

// The index is 64 bits wide so that it takes int32_t car numbers and wider values alike without
// narrowing. The -1 that failed searches give here fails the first test, so callers can pass such
// a result straight in.
bool validCar(const SessionModel &model, int64_t index)
{
    return index >= 0 && index < model.ViewCompetitors.length();
}

// The car at position p of board when that entry names a car of the field, else -1.
int32_t choiceCarAt(const SessionModel &model, const TArrayOfScoreboard &board, int64_t p)
{
    // Both the position and the entry's CompetitorIndex are checked, because an entry can exist
    // and still name no car of ViewCompetitors. With a board of length 3, position 3 gives -1, and
    // so does position 2 when its entry holds -1.
    if (p < 0 || p >= board.length())
        return -1;
    const int32_t index = board[p].CompetitorIndex;
    return validCar(model, index) ? index : -1;
}

// A lap can be compared only when it holds a time record for every section of the track.
bool coversTrack(const SessionModel &model, const TLapTimes &lap)
{
    // The counts must be equal: with 20 sections, a lap with 19 records fails and so does one with
    // 21. Only the number of records is tested, not the times in them.
    return lap.SectionTimes.length() == model.TrackData.SectionList.length();
}

int32_t choiceTimeUnitOf(const SessionModel &model)
{
    // The result divides in MapPageTimeText and multiplies in choiceSpeedText, so a TimeUnit of 0
    // or less is raised to 1 to keep times finite and speeds from becoming zero or negative.
    return std::max(model.ViewSessionInfo.TimeUnit, 1);
}

// The speed over the lap with its unit word; unit false leaves the word off.
QString choiceSpeedText(const SessionModel &model, const TLapTimes &lap, bool unit)
{
    const TSessionInfo &view = model.ViewSessionInfo;
    // TrackLength is in miles, and is turned into kilometres only for a metric session. Both the
    // number and the unit word below depend on the same Metric flag and must stay in step.
    double distance = model.TrackData.TrackLength;
    if (view.Metric)
        distance *= KmPerMile;
    // LapTime counts fractions of a millisecond, TimeUnit of them to each one, so multiplying by
    // the unit cancels it. A 2.5 mile lap with LapTime 450000 and TimeUnit 10 took 45 seconds,
    // which gives 200 mph. A LapTime below 1 shows speed 0 instead of dividing by zero.
    const double speed = lap.LapTime >= 1
        ? distance / double(lap.LapTime) * MsPerHour * choiceTimeUnitOf(model)
        : 0.0;
    QString text = FixedSecondsText(speed, 6, view.Decimals);
    if (unit)
        text += view.Metric ? u"Kph"_s : u"mph"_s;
    return text;
}

int32_t lookUp(SessionModel &model, const QString &number)
{
    // The last argument keeps the lookup from adding a car, so an unknown number has to be caught
    // by validCar on the result. The model parameter is not const, which is why the choosing and
    // title functions take a non-const model too.
    return FindOrAddCompetitor(model, number, -1, false);
}

// The last step of each comparison. The caption is set before the section check, so a pair that
// cannot be compared still names its laps above the default outline.
MapPageLapChoice compare(
    const SessionModel &model, const TLapTimes &a, const TLapTimes &b, QString caption)
{
    MapPageLapChoice choice;
    choice.caption = std::move(caption);
    if (!coversTrack(model, a) || !coversTrack(model, b)) {
        choice.draw = Draw::DefaultMap;
        return choice;
    }
    choice.draw = Draw::Comparison;
    choice.a = a;
    choice.b = b;
    // The difference needs matching section records in both laps, so it runs only after the
    // coversTrack test. It works on the laps stored in choice, and a goes before b because d is
    // the studied lap minus the reference.
    LapDifference(model, choice.d, choice.a, choice.b, model.SectionRankByPercent);
    return choice;
}

// The Compare 2 cars check: both numbers must be cars of the field.
std::optional<MapPageLapChoice> invalidCars(
    SessionModel &model, const MapPageChoiceOptions &options, int32_t &car1, int32_t &car2)
{
    // Both numbers are looked up before either is judged, so car1 and car2 are set in every case
    // and two bad numbers give two messages. When a choice is returned, at least one of the
    // indexes must not be used.
    car1 = lookUp(model, options.regNr1);
    car2 = lookUp(model, options.regNr2);
    if (validCar(model, car1) && validCar(model, car2))
        return std::nullopt;
    MapPageLapChoice choice;
    if (!validCar(model, car1))
        choice.messages << u"Car #1:"_s + options.regNr1 + u" not valid for comparison"_s;
    if (!validCar(model, car2))
        choice.messages << u"Car #2:"_s + options.regNr2 + u" not valid for comparison"_s;
    // The returned choice keeps Draw::Nothing and no caption, so the page draws no map, the
    // window's caption stays, and the caller is asked to switch the option off.
    choice.uncheckCompare2Cars = true;
    return choice;
}

// The parameter other brings its own wording, because the reference need not be a car. With head
// "Best Splits", car 7, 45.100, "Optimal Lap" and 44.900 the text is "Best Splits: Car #7 (45.100)
// vs. Optimal Lap (44.900)".
QString versus(const QString &head, const QString &car1, const QString &value1,
    const QString &other, const QString &value2)
{
    return head + u": Car #"_s + car1 + u" ("_s + value1 + u") vs. "_s + other + u" ("_s + value2
        + u")"_s;
}

// Compare 2 cars: the same lap of each car (lap is the record's member: best, optimal or
// rolling lap); a docked map shows the short caption.
MapPageLapChoice choiceCompareTwoCars(SessionModel &model, const MapPageChoiceOptions &options,
    TLapTimes TCompetitorInfo::*lap, const QString &head, const QString &dockedCaption)
{
    int32_t car1 = -1;
    int32_t car2 = -1;
    if (auto invalid = invalidCars(model, options, car1, car2))
        return *invalid;
    // Indexing is allowed only past the invalidCars test, since car1 and car2 can be -1 until
    // then. The member pointer lap selects the same kind of lap from both records.
    const TLapTimes &a = model.ViewCompetitors[car1].*lap;
    const TLapTimes &b = model.ViewCompetitors[car2].*lap;
    const auto t = [&](const TLapTimes &l) { return MapPageTimeText(model, l); };
    return compare(model, a, b,
        options.docked ? dockedCaption
                       : versus(head, options.regNr1, t(a), u"Car #"_s + options.regNr2, t(b)));
}

MapPageLapChoice bestLaps(SessionModel &model, const MapPageChoiceOptions &options)
{
    const auto t = [&](const TLapTimes &lap) { return MapPageTimeText(model, lap); };
    if (options.compare2Cars) {
        // The tow filter changes only the wording here; BestLap is read from both cars either way.
        const bool tow = model.TowFilter;
        return choiceCompareTwoCars(model, options, &TCompetitorInfo::BestLap,
            tow ? u"Best Non-Tow LapTimes"_s : u"Best LapTimes"_s,
            tow ? u"Best Non-Tow Laptime"_s : u"Best LapTimes"_s);
    }

    const TCompetitorInfo &team = model.TeamCarInfo;
    const TLapTimes &a = team.BestLap;
    const bool race = model.ViewSessionInfo.RunType == u"R";
    const TArrayOfScoreboard &valid = model.BestValidLapScoreboard;
    const TArrayOfScoreboard &best = model.BestTimeScoreboard;
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    bool nonTow = false;
    // ref stays -1 until one of three boards names a usable car: the valid-lap board under the tow
    // filter, then the best-time board in a race, then the displayed order. If none does, the
    // session's best sections become the reference and are called "Optimal Lap".
    int32_t ref = -1;
    if (model.TowFilter && valid.length() >= 2 && choiceCarAt(model, valid, 1) >= 0) {
        nonTow = true;
        ref = choiceCarAt(model, valid, 1);
        // The bound is tested again because choiceCarAt checked ref against ViewCompetitors, while
        // the number is read from LiveCompetitors. If entry 1 is car 7 and the team car is 7, ref
        // moves on to entry 2; if that entry names no car, ref stays at entry 1.
        const bool teamFirst = ref < model.LiveCompetitors.length()
            && model.LiveCompetitors[ref].Number == team.Number;
        if (teamFirst && valid.length() >= 3 && choiceCarAt(model, valid, 2) >= 0)
            ref = choiceCarAt(model, valid, 2);
    } else if (race && best.length() >= 2 && choiceCarAt(model, best, 1) >= 0) {
        ref = choiceCarAt(model, best, 1);
        if (team.OverallRank == 1 && best.length() >= 3 && choiceCarAt(model, best, 2) >= 0)
            ref = choiceCarAt(model, best, 2);
    } else if (view.length() >= 3 && choiceCarAt(model, view, 1) >= 0) {
        ref = choiceCarAt(model, view, 1);
        if (team.Rank == 1 && !race && choiceCarAt(model, view, 2) >= 0)
            ref = choiceCarAt(model, view, 2);
    }

    const TLapTimes &b = ref >= 0 ? model.ViewCompetitors[ref].BestLap : model.SessionBestSections;
    // A docked window takes the short caption and returns here, so showSpeed affects only the long
    // caption of an undocked window.
    if (options.docked)
        return compare(model, a, b, nonTow ? u"Best Non-Tow LapTimes"_s : u"Best LapTimes"_s);
    const QString other
        = ref >= 0 ? u"Car #"_s + model.ViewCompetitors[ref].Number : u"Optimal Lap"_s;
    const QString nonTowWord = nonTow ? u"Non-Tow "_s : QString();
    if (!options.showSpeed)
        return compare(model, a, b,
            versus(u"Best "_s + nonTowWord + u"LapTimes"_s, team.Number, t(a), other, t(b)));
    // The non-tow caption has always shown the team car's speed without its unit.
    return compare(model, a, b,
        versus(u"Best "_s + nonTowWord + u"Lap Speeds"_s, team.Number,
            choiceSpeedText(model, a, !nonTow), other, choiceSpeedText(model, b, true)));
}

// P1 of the overall order, or P2 when the team car leads it; -1 when there is none.
int32_t leaderOrSecond(const SessionModel &model)
{
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    // With fewer than two entries there is no entry 1 to read. A team car of Rank 1 gets entry 2
    // when the board has one, and -1 if that entry names no car, so callers must test the result.
    // On a board of length 2, entry 1 is returned whatever the rank.
    if (view.length() < 2 || choiceCarAt(model, view, 1) < 0)
        return -1;
    if (model.TeamCarInfo.Rank == 1 && view.length() >= 3)
        return choiceCarAt(model, view, 2);
    return choiceCarAt(model, view, 1);
}

MapPageLapChoice choiceBestSplits(SessionModel &model, const MapPageChoiceOptions &options)
{
    const auto t = [&](const TLapTimes &lap) { return MapPageTimeText(model, lap); };
    const QString head = u"Best Splits"_s;
    if (options.compare2Cars)
        return choiceCompareTwoCars(model, options, &TCompetitorInfo::OptimalLap, head, head);
    const TCompetitorInfo &team = model.TeamCarInfo;
    const TLapTimes &a = team.OptimalLap;
    // Fixes the team car's optimal lap as the studied lap, so the branches below supply only the
    // reference and its name.
    const auto against = [&](const TLapTimes &b, const QString &other) {
        return compare(
            model, a, b, options.docked ? head : versus(head, team.Number, t(a), other, t(b)));
    };
    const TLapTimes &optimal = model.SessionBestSections;
    // ClassIndex is checked against ClassList before it is used as an index. Once inside, the
    // overall order is not consulted: the reference is the class leader when vsP1 is set and the
    // leader is a valid car, else the optimal lap.
    if (options.excludeOtherClasses && !team.Number.isEmpty() && team.ClassIndex >= 0
        && team.ClassIndex < model.ClassList.length()) {
        const int32_t leader = model.ClassList[team.ClassIndex].LeaderIndex;
        if (validCar(model, leader) && options.vsP1)
            return against(model.ViewCompetitors[leader].OptimalLap,
                u"P1 - #"_s + model.ViewCompetitors[leader].Number);
        return against(optimal, u"Optimal Lap"_s);
    }
    const int32_t ref = leaderOrSecond(model);
    if (ref >= 0 && options.vsP1)
        return against(
            model.ViewCompetitors[ref].OptimalLap, u"P1 - #"_s + model.ViewCompetitors[ref].Number);
    // The optimal lap is tested here before compare sees it. If it has no time or lacks sections,
    // the result is Draw::Nothing without a caption, whereas compare would have chosen the default
    // outline.
    if (optimal.LapTime >= 1 && coversTrack(model, optimal))
        return against(optimal, u"Optimal Lap"_s);
    return {};
}

MapPageLapChoice bestRollingLaps(SessionModel &model, const MapPageChoiceOptions &options)
{
    const auto t = [&](const TLapTimes &lap) { return MapPageTimeText(model, lap); };
    const QString head = u"Best Rolling Lap"_s;
    if (options.compare2Cars)
        return choiceCompareTwoCars(model, options, &TCompetitorInfo::BestRollingLap, head, head);
    const TCompetitorInfo &team = model.TeamCarInfo;
    const int32_t ref = leaderOrSecond(model);
    // Without a reference car nothing is drawn and the caption stays. The index must also lie
    // within LiveCompetitors, although the lap itself is read from ViewCompetitors.
    if (ref < 0 || ref >= model.LiveCompetitors.length())
        return {};
    const TLapTimes &a = team.BestRollingLap;
    const TLapTimes &b = model.ViewCompetitors[ref].BestRollingLap;
    return compare(model, a, b,
        options.docked ? head
                       : versus(head, team.Number, t(a),
                           u"P1 - Car #"_s + model.ViewCompetitors[ref].Number, t(b)));
}

QString compareLapsText(const SessionModel &model, const MapPageChoiceOptions &options,
    const TLapTimes &lap1, const TLapTimes &lap2)
{
    return u"Compare 2 Laps: Car #"_s + options.regNr1 + u" Lap "_s + QString::number(lap1.Lap)
        + u" ("_s + MapPageTimeText(model, lap1) + u") vs. Car #"_s + options.regNr2 + u" Lap "_s
        + QString::number(lap2.Lap) + u" ("_s + MapPageTimeText(model, lap2) + u")"_s;
}

MapPageLapChoice compareTwoLaps(SessionModel &model, const MapPageChoiceOptions &options,
    const TLapTimes &keptLap1, const TLapTimes &keptLap2)
{
    // Each car's lap is chosen on its own: a valid code replaces the lap the window keeps
    // even when the other code is not valid.
    const CompareLapsChoice first = ChooseCompareLaps(
        model, options.regNr1, options.regNr1, options.lapCode1, options.lapCode1);
    // ChooseCompareLaps takes two cars and two codes. Each call passes one car and its code in
    // both places, so lap1 of each result is the one to read, for the second car as well.
    const CompareLapsChoice second = ChooseCompareLaps(
        model, options.regNr2, options.regNr2, options.lapCode2, options.lapCode2);
    MapPageLapChoice choice;
    if (first.valid)
        choice.lap1 = first.lap1;
    if (second.valid)
        choice.lap2 = second.lap1;
    // The caption and the comparison use the newly chosen lap where there is one and the kept lap
    // otherwise. These references point into choice or into the caller's laps, so choice.lap1 and
    // choice.lap2 must not be reset while they are in use.
    const TLapTimes &lap1 = choice.lap1 ? *choice.lap1 : keptLap1;
    const TLapTimes &lap2 = choice.lap2 ? *choice.lap2 : keptLap2;
    const QString caption = compareLapsText(model, options, lap1, lap2);
    if (first.valid && second.valid) {
        MapPageLapChoice compared = compare(model, lap1, lap2, caption);
        // compare builds a fresh choice that knows nothing of the laps selected above. Without
        // these two assignments the window would not receive them to keep for the next page.
        compared.lap1 = choice.lap1;
        compared.lap2 = choice.lap2;
        return compared;
    }
    // Reached when at least one code is not valid. If only the first is valid, the caption names
    // its new lap beside the kept second lap, choice.lap1 carries the new lap back, and the
    // outline is drawn without a comparison.
    choice.draw = Draw::DefaultMap;
    choice.caption = caption;
    return choice;
}

// "Car #" + number + " (" + lap + ") Vs. Car #" + ... as the printed titles write it.
QString titleVersus(const QString &head, const QString &car1, const QString &time1,
    const QString &other, const QString &time2)
{
    return head + u": Car #"_s + car1 + u" ("_s + time1 + u") Vs. "_s + other + u" ("_s + time2
        + u")"_s;
}

const TCompetitorInfo *carOrNull(const SessionModel &model, int32_t index)
{
    // The pointer leads into ViewCompetitors and must not outlive a change to that list.
    // MapPageTitle holds one across a second lookUp, which works because lookups add no car.
    return validCar(model, index) ? &model.ViewCompetitors[index] : nullptr;
}

} // namespace

QString MapPageTimeText(const SessionModel &model, const TLapTimes &lap)
{
    // Division by 1000 and by the time unit turns the stored count into seconds: LapTime 451000
    // with TimeUnit 10 is 45.1 seconds.
    return FixedSecondsText(
        double(lap.LapTime) / 1000.0 / choiceTimeUnitOf(model), 6, model.ViewSessionInfo.Decimals);
}

MapPageLapChoice ChooseMapPageLaps(SessionModel &model, MapPageDisplay display,
    const MapPageChoiceOptions &options, const TLapTimes &keptLap1, const TLapTimes &keptLap2)
{
    switch (display) {
    case MapPageDisplay::VsBestLap:
        return bestLaps(model, options);
    case MapPageDisplay::VsBestSplits:
        return choiceBestSplits(model, options);
    case MapPageDisplay::VsBestRollingLap:
        return bestRollingLaps(model, options);
    case MapPageDisplay::Compare2Laps:
        return compareTwoLaps(model, options, keptLap1, keptLap2);
    case MapPageDisplay::Default: {
        MapPageLapChoice choice;
        choice.draw = Draw::DefaultMap;
        return choice;
    }
    case MapPageDisplay::None:
        break;
    }
    // Only None arrives here, and the default-built choice means Draw::Nothing with no caption and
    // no messages.
    return {};
}

QString MapPageTitle(SessionModel &model, MapPageDisplay display,
    const MapPageChoiceOptions &options, const TLapTimes &compareLap1, const TLapTimes &compareLap2)
{
    const auto t = [&](const TLapTimes &lap) { return MapPageTimeText(model, lap); };
    const TCompetitorInfo &team = model.TeamCarInfo;
    const TArrayOfScoreboard &view = model.ViewScoreboard;
    // Under Compare 2 cars a number not in the field shows an empty lap.
    const auto twoCars = [&](const QString &head, const TLapTimes TCompetitorInfo::*lap) {
        const TCompetitorInfo *a = carOrNull(model, lookUp(model, options.regNr1));
        const TCompetitorInfo *b = carOrNull(model, lookUp(model, options.regNr2));
        return titleVersus(head, options.regNr1, t(a ? a->*lap : TLapTimes()),
            u"Car #"_s + options.regNr2, t(b ? b->*lap : TLapTimes()));
    };
    // Scoreboard indexes can be passed in unchecked, because carOrNull turns a bad one into null.
    // The title then has an empty car number and the time of an empty lap.
    const auto teamAgainst = [&](const QString &head, int32_t other) {
        const TCompetitorInfo *car = carOrNull(model, other);
        return titleVersus(head, team.Number, t(team.BestLap),
            u"Car #"_s + (car ? car->Number : QString()), t(car ? car->BestLap : TLapTimes()));
    };

    switch (display) {
    case MapPageDisplay::Compare2Laps:
        return compareLapsText(model, options, compareLap1, compareLap2);
    case MapPageDisplay::VsBestLap: {
        // Entry 1 is read further down without another length test, so a shorter board must leave
        // here. The test comes before compare2Cars, so that option gives an empty title on such a
        // board too.
        if (view.length() <= 1)
            return {};
        const QString head = u"Best Lap Comparison"_s;
        if (options.compare2Cars)
            return twoCars(head, &TCompetitorInfo::BestLap);
        const TArrayOfScoreboard &best = model.BestTimeScoreboard;
        if (model.ViewSessionInfo.RunType == u"R" && best.length() > 1)
            return teamAgainst(head, best[1].CompetitorIndex);
        if (team.Rank == 1 && view.length() > 2)
            return teamAgainst(head, view[2].CompetitorIndex);
        return teamAgainst(head, view[1].CompetitorIndex);
    }
    case MapPageDisplay::VsBestSplits: {
        if (options.compare2Cars)
            return twoCars(u"Best Splits Comparison"_s, &TCompetitorInfo::OptimalLap);
        // The -1 stands for no class, and carOrNull turns it into null just as it does a
        // LeaderIndex that names no car. Both cases end in the optimal lap title below.
        const int32_t leader = team.ClassIndex >= 0 && team.ClassIndex < model.ClassList.length()
            ? model.ClassList[team.ClassIndex].LeaderIndex
            : -1;
        // Without a class leader the page compares with the optimal lap, and says so.
        if (const TCompetitorInfo *car = carOrNull(model, leader); car && options.vsP1)
            return u"Best Splits: Car #"_s + team.Number + u" ("_s + t(team.OptimalLap)
                + u") vs. P1 - #"_s + car->Number + u" ("_s + t(car->OptimalLap) + u")"_s;
        return titleVersus(u"Best Splits Comparison"_s, team.Number, t(team.OptimalLap),
            u"Optimal Lap"_s, t(model.SessionBestSections));
    }
    case MapPageDisplay::VsBestRollingLap: {
        if (options.compare2Cars)
            return twoCars(u"Best Rolling Lap Comparison"_s, &TCompetitorInfo::BestRollingLap);
        const int32_t p1 = view.length() > 2 ? choiceCarAt(model, view, 1) : -1;
        const TCompetitorInfo *car = carOrNull(model, p1 >= 0 ? p1 : 0);
        return u"Best Rolling Lap: Car #"_s + team.Number + u" ("_s + t(team.BestRollingLap)
            + u") vs. P1 - Car #"_s + (car ? car->Number : QString()) + u" ("_s
            + t(car ? car->BestRollingLap : TLapTimes()) + u")"_s;
    }
    case MapPageDisplay::Default:
    case MapPageDisplay::None:
        break;
    }
    return {};
}

MapPrintDocument MapPrintDocumentTitle(SessionModel &model, const MapPageChoiceOptions &options)
{
    MapPrintDocument document;
    const TSessionInfo &session = model.ViewSessionInfo;
    // The number is passed apart from the record, so under Compare 2 cars the title shows regNr1
    // as the options hold it, while the names come from the car found.
    const auto title = [&](const QString &number, const TCompetitorInfo &car) {
        return u"Car #"_s + number + u" - "_s + car.FirstName + u' ' + car.LastName + u" ("_s
            + session.EventName + u' ' + session.SessionCode + u')';
    };
    if (!options.compare2Cars) {
        document.title = title(model.TeamCarInfo.Number, model.TeamCarInfo);
        return document;
    }
    int32_t car1 = -1;
    int32_t car2 = -1;
    if (auto invalid = invalidCars(model, options, car1, car2)) {
        // Only the messages are carried over, since MapPrintDocument has no place for the request
        // to uncheck the option. The title stays nullopt, which tells the caller that none was
        // made.
        document.messages = invalid->messages;
        return document;
    }
    document.title = title(options.regNr1, model.ViewCompetitors[car1]);
    return document;
}

QString MapPageInformationLine(const SessionModel &model)
{
    const TSessionInfo &session = model.ViewSessionInfo;
    QString sessionTime;
    // The conversion is guarded by itself so that a failure costs only the session time; the
    // event, session code and time of day are still printed.
    try {
        sessionTime = SecondsToTimeText(session.ElapsedSeconds, true, 3);
    } catch (const std::exception &) {
        sessionTime.clear(); // a session clock that is no number prints as nothing
    }
    return session.EventName + u'-' + session.Title2 + u" ["_s + session.SessionCode
        + u"] Printed at: "_s + session.TimeOfDayText + u" SessionTime:"_s + sessionTime;
}

} // namespace vantrel
