/*
 * Turns texts typed by the user into model values and starts the recomputations that depend on
 * them. The number and time readers hand back an empty optional for unreadable text, so a caller
 * can keep the old value. Times travel as 32-bit time units, timeUnit of them to the millisecond.
 * The team car is looked up by its number on each call, not by a remembered index, since indexes
 * shift when a car is deleted.
 */
#include "model/sessionparameters.h"

#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/fuelwindows.h"
#include "model/lapstogo.h"
#include "model/lapvalidity.h"
#include "model/qualifyingruns.h"
#include "model/sectionbests.h"
#include "model/tracklookups.h"
#include "model/trackstatus.h"
#include "platform/checked.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A unit of 0 or below counts as 1, so a typed time is never multiplied to zero or given the wrong
// sign.
int32_t unitOrOne(int32_t timeUnit)
{
    return timeUnit > 0 ? timeUnit : 1;
}

// The team car as TeamCarInfo names it; -1 when it is not in the field.
int32_t teamCarIndex(SessionModel &model)
{
    if (model.TeamCarInfo.Number.isEmpty())
        return -1;
    return FindOrAddCompetitor(
        model, model.TeamCarInfo.Number, -1, false, -1, -1, false, CarSettingsFolders {});
}

} // namespace

std::optional<int32_t> ReadWholeNumber(const QString &text)
{
    bool ok = false;
    // The whole text has to be a number within 32 bits: "12.5", "7 laps" and an empty text all
    // fail.
    const int32_t value = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString TimeUnitsToSecondsText(int64_t value, int32_t timeUnit, int32_t decimals)
{
    // The prompts show at most seven decimals.
    return LeaderGapText(value, timeUnit, std::min(decimals, 7));
}

std::optional<int32_t> SecondsTextToTimeUnits(const QString &text, int32_t timeUnit)
{
    bool ok = false;
    const double seconds = QLocale().toDouble(text.trimmed(), &ok);
    // NaN has to be stopped here: it compares false with both bounds below and would reach the
    // cast.
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    // With timeUnit 10 and a point as decimal separator, "1.2345" becomes 1.2345 x 1000 x 10 =
    // 12345 units.
    const double units = roundHalfEven(seconds * 1000.0 * double(unitOrOne(timeUnit)));
    // The range is tested while the value is still a double, because casting one that does not fit
    // to int32_t is undefined.
    if (units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

QString SessionFilterFromInput(const QString &text)
{
    return text.toUpper();
}

bool SessionFilterMayBeSaved(const QString &filter)
{
    return filter.contains(u'*');
}

std::optional<int32_t> ReadCustomAverage(const QString &text, int32_t timeUnit)
{
    const QString answer = text.trimmed();
    // The colon picks the reader. With timeUnit 10, "62.3456" goes through the seconds reader as
    // 623456 units, while "1:02.345" is 62345 ms and becomes 623450.
    if (!answer.contains(u':'))
        return SecondsTextToTimeUnits(answer, timeUnit);
    try {
        return checkedMul(TimeTextToMs(answer), unitOrOne(timeUnit));
    } catch (const OverflowError &) {
        return std::nullopt;
    }
}

QString OverrideAverageCaption(int32_t customAverage, int32_t timeUnit, int32_t decimals)
{
    QString caption = u"OverRide Average Laptime"_s;
    // Values below 1 mean that no custom average is set, the same limit TeamCarAverages::offered
    // uses.
    if (customAverage >= 1)
        caption += u" ["_s + TimeUnitsToSecondsText(customAverage, timeUnit, decimals) + u']';
    return caption;
}

std::optional<TeamCarAverages> TeamCarAverage(SessionModel &model)
{
    const int32_t index = teamCarIndex(model);
    if (index < 0)
        return std::nullopt;
    // Read from the field's record, since TeamCarInfo is a detached copy that may lag behind it.
    const TCompetitorInfo &car = model.LiveCompetitors[index];
    return TeamCarAverages {car.OverrideAverageLapTime, car.RollingAverage};
}

bool ApplyCustomAverage(SessionModel &model, int32_t customAverage)
{
    const int32_t index = teamCarIndex(model);
    if (index < 0)
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    // The order matters: the average is stored before the laps to go are projected, and the record
    // is copied last so that TeamCarInfo carries both.
    car.OverrideAverageLapTime = customAverage;
    UpdateLapsToGo(model, car, ViewSource::Live);
    model.TeamCarInfo = model.LiveCompetitors[index];
    return true;
}

QRankPlusInput ReadQRankPlusLap(const QString &text)
{
    const QString answer = text.trimmed();
    // The condition tests whether a number was read, not its value, so lap 0 and negative laps are
    // accepted too.
    if (const std::optional<int32_t> lap = ReadWholeNumber(answer))
        return {lap, {}};
    return {std::nullopt, u"Invalid Lap Number "_s + answer + u". Lap not changed."_s};
}

QString QRankPlusCaption(int32_t lap)
{
    return lap >= 0 ? u"Sort By QRank_"_s + QString::number(lap) : u"Sort By QRank+"_s;
}

bool QRollingAverageNeedsConfirmation(const QString &runType)
{
    // The match is exact and case-sensitive; any other run type, an empty one included, needs no
    // confirmation.
    return runType == u"Q"_s || runType == u"I"_s;
}

void CalculateQRollingLapAverage(SessionModel &model, int32_t startLap)
{
    // The raised count is written to the live header and stays there after this calculation. It
    // has to be set before the runs are computed.
    if (model.LiveSessionInfo.QRunLaps < 2)
        model.LiveSessionInfo.QRunLaps = 2;
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        CalcQualifyingRun(model, model.LiveCompetitors[i], startLap);
    // Sorted once, after every car has its new run, so that no car is ranked by an old one.
    UpdateQualifyingOrder(model);
}

SectionMinimumCell SectionMinimumCellAction(
    const SessionModel &model, int32_t column, int32_t row, const QString &title)
{
    using Action = SectionMinimumCell::Action;
    // Column 2 holds the two recompute actions: row 1 for the session bests, the rows below for
    // all bests. Its row 0 falls through to the test for columns below 4 and does nothing.
    if (column == 2 && row == 1)
        return {Action::RecheckSessionBests};
    if (column == 2 && row >= 2)
        return {Action::RecomputeAllBests};
    if (column < 4 || row <= 0)
        return {};
    QString name = title;
    // The title may carry "*" marks that are not part of the section's name; "S1*" is looked up as
    // "S1".
    name.remove(u'*');
    const int32_t section = FindSectionIndex(model, name);
    // Checked against MinSectionTimes, not the section list, because SetSectionMinimumTime uses
    // the result to index that array.
    if (section < 0 || section >= model.MinSectionTimes.length())
        return {};
    return {Action::SetMinimum, section};
}

void RecheckSessionBestSections(SessionModel &model)
{
    const int32_t sections = checkedNarrow<int32_t>(model.TrackData.SectionList.length());
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        for (int32_t k = 0; k < sections; ++k)
            UpdateSessionBestSection(model, model.LiveCompetitors[i], k);
    }
}

void RecomputeAllBestSections(SessionModel &model)
{
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        UpdateBestSectionTimes(model, model.LiveCompetitors[i], -1);
}

void SetSectionMinimumTime(SessionModel &model, int32_t section, int32_t minimum)
{
    // Stored first, so that the update of the best valid laps works with the new minimum.
    model.MinSectionTimes[section].SectionTime = minimum;
    UpdateBestValidLaps(model);
}

void SetMaxLapTime(SessionModel &model, int32_t maxLapTime)
{
    model.MaxLapTime = maxLapTime;
}

void SetOptionFlags(SessionModel &model, const ModelOptionFlags &flags, bool recalculateFuelWindows)
{
    model.LiveSessionInfo.Metric = flags.Metric;
    model.SectionRankByPercent = flags.SectionRankByPercent;
    model.UseIndividualMaxLaps = flags.UseIndividualMaxLaps;
    model.ShowMinutes = flags.ShowMinutes;
    model.TowFilter = flags.TowFilter;
    // Runs after the flags are stored, so that the fuel windows are counted with the new
    // UseIndividualMaxLaps.
    if (recalculateFuelWindows)
        CalcAllFuelWindows(model);
}

void ResetRaceLaps(SessionModel &model)
{
    model.LiveSessionInfo.RaceLaps = 0;
}

int32_t UsableTimeUnit(TSessionInfo &info)
{
    // Unlike unitOrOne, which only substitutes a value in a calculation, this corrects the header
    // itself, so later readers see 1 as well.
    if (info.TimeUnit < 1)
        info.TimeUnit = 1;
    return info.TimeUnit;
}

void InitSessionDisplay(SessionModel &model, bool showMinutes)
{
    // Only the displayed text is set; the numeric TimeOfDay is left as it is.
    model.LiveSessionInfo.TimeOfDayText = QStringLiteral("0:00:00");
    model.ShowMinutes = showMinutes;
}

void SetLiveSectionsDigits(SessionModel &model, int32_t digits)
{
    model.LiveSectionsDigits = digits;
}

void SetOvalTrack(SessionModel &model, bool oval)
{
    model.TrackData.IsOval = oval;
}

void SetRunType(SessionModel &model, const QString &runType)
{
    model.LiveSessionInfo.RunType = runType;
}

} // namespace vantrel
