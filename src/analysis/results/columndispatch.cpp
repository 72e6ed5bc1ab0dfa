/*
 * Turns a column code into a ResolvedColumn, which holds the formatter and its parameters, and
 * later runs that formatter for one car. ResolveResultsColumn tries the exact table, then the
 * codes that carry a number, then the track's sections, and the first rule that fits wins. What
 * Number means depends on the rule: a lap, a rank, a count of laps or a section index.
 * FormatResultsCell does no matching of its own, so the columns must be resolved first, and
 * resolved again when the options or the sections change. The code tables are function-local
 * statics, built on first use and constant afterwards.
 */
#include "analysis/results/columndispatch.h"

#include "analysis/results/entrycolumns.h"
#include "analysis/results/fuelcolumns.h"
#include "analysis/results/gapcolumns.h"
#include "analysis/results/greenlapcolumns.h"
#include "analysis/results/identitycolumns.h"
#include "analysis/results/lapcolumns.h"
#include "analysis/results/ltrcolumn.h"
#include "analysis/results/pitcolumns.h"
#include "analysis/results/qualifyingcolumns.h"
#include "analysis/results/sectioncolumns.h"
#include "analysis/results/standingcolumns.h"
#include "analysis/results/trackgapcolumns.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <QLocale>

#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace vantrel {

namespace {

// The menu check a table row hands to its formatter.
enum class ColumnFlag : uint8_t { None, ShowAsSpeed, FullName, LiveGapOnTrack, IncludeTowCar };

// One table row: the codes that share a formatter, and the option, if any, whose value the
// formatter receives as the column's Flag.
struct ExactRow
{
    // Rows list only the codes they have; aggregate initialisation sets the remaining places to
    // null, and both loops over the codes skip those.
    std::array<const char16_t *, 3> codes; // unused places null
    ResultsCellFormatter formatter; // null: the column's formatter is not built yet
    ColumnFlag flag = ColumnFlag::None;
};

// The exact codes in the order they are tested. The formatters still missing
// give empty cells; building one is filling in its entry here.
const std::vector<ExactRow> &exactRows()
{
    using F = ColumnFlag;
    // The search stops at the first match, so a code repeated further down would never be reached.
    // A row's place is also visible outside, through ResolvedColumn::ExactRow and
    // ExactResultsCodes, so inserting a row in the middle shifts the numbers of the rows after it.
    static const std::vector<ExactRow> rows = {
        {{u"CK"}, SelectionCell},
        {{u"P"}, PositionCell},
        {{u"Nr"}, NumberCell},
        {{u"Name"}, NameCell, F::FullName},
        {{u"FL"}, FastLapCell},
        {{u"FastTime"}, FastTimeCell},
        {{u"BestSpeed"}, BestSpeedCell},
        {{u"LapTime", u"LastTime"}, LapTimeCell},
        {{u"Laps"}, LapsCell},
        {{u"LastSpeed"}, LastSpeedCell},
        {{u"Pace"}, PaceCell, F::ShowAsSpeed},
        {{u"\u00b1 FLT"}, FastLapDeltaCell},
        {{u"Gap"}, GapCell},
        {{u"CLSGap"}, ClassGapCell},
        {{u"Gap SPD"}, GapSpeedCell},
        {{u"GapOnTrack"}, GapOnTrackCell},
        {{u"GapToNext"}, GapToNextCell},
        {{u"TOD"}, TimeOfDayCell},
        {{u"ElapsedTime"}, ElapsedTimeCell},
        {{u"PTS"}, PointsCell},
        {{u"PTime"}, PreviousBestCell},
        {{u"\u00b1 PT"}, PreviousBestDeltaCell},
        {{u"FTwoA"}, FastLapOffAlternateCell},
        {{u"FTwOT"}, FastLapWithPushToPassCell},
        {{u"FTwoOT"}, FastLapWithoutPushToPassCell},
        {{u"CLASS"}, ClassNameCell},
        {{u"STINT"}, StintCell},
        {{u"Diff"}, DiffCell},
        {{u"CLSDiff"}, ClassDiffCell},
        {{u"Diff SPD"}, DiffSpeedCell},
        {{u"Gap2Us"}, GapToTeamCarCell},
        {{u"TrackGap2Us"}, TrackGapToTeamCarCell, F::LiveGapOnTrack},
        {{u"BehindUs"}, BehindTeamCarCell},
        {{u"AheadUs"}, AheadOfTeamCarCell},
        {{u"L2Pass"}, LapsToPassCell},
        {{u"Pits"}, PitStopsCell},
        {{u"LSP"}, LapsSincePitCell},
        {{u"LSP_MAX"}, MostLapsSincePitCell},
        {{u"LSP_MAXG"}, MostGreenLapsSincePitCell},
        {{u"LSP_LAST"}, PreviousStintLapsCell},
        {{u"GLSP"}, GreenLapsSincePitCell},
        {{u"TCL"}, TireChangeLapCell},
        {{u"LST"}, LapsSinceTireChangeCell},
        {{u"TSP"}, TimeSincePitCell},
        {{u"LapsDown", u"LD"}, LapsDownCell},
        {{u"OR"}, OverallRankCell},
        {{u"BestTime"}, OverallBestCell},
        {{u"Status"}, StatusCell},
        {{u"St"}, StartPositionCell},
        {{u"Led"}, LapsLedCell},
        {{u"MNT"}, DrivingMomentsCell},
        {{u"P2P"}, PushToPassCell},
        {{u"Tire"}, TireCell},
        {{u"TireLaps"}, TireLapsCell},
        {{u"LPit"}, LastPitLapCell},
        {{u"Outing Laps"}, OutingLapsCell},
        {{u"MSP"}, DistanceSincePitCell},
        {{u"ThisPit"}, ThisPitCell},
        {{u"LastPit"}, LastPitCell},
        {{u"QWU"}, QualifyingWarmUpCell, F::ShowAsSpeed},
        {{u"QL1"}, QualifyingLap1Cell, F::ShowAsSpeed},
        {{u"QL2"}, QualifyingLap2Cell, F::ShowAsSpeed},
        {{u"QL3"}, QualifyingLap3Cell, F::ShowAsSpeed},
        {{u"QL4"}, QualifyingLap4Cell, F::ShowAsSpeed},
        {{u"QTotal"}, QualifyingTotalCell, F::ShowAsSpeed},
        {{u"QLTime"}, QualifyingAverageLapCell},
        {{u"QSpeed"}, QualifyingSpeedCell},
        {{u"QStatus"}, QualifyingStatusCell},
        {{u"QLaps"}, QualifyingLapsCell},
        {{u"QRank"}, QualifyingRankCell},
        {{u"QAttempt"}, QualifyingAttemptCell},
        {{u"QDay"}, QualifyingDayCell},
        {{u"QTarget"}, QualifyingTargetCell, F::ShowAsSpeed},
        {{u"QTotal+"}, ProjectedQualifyingTotalCell, F::ShowAsSpeed},
        {{u"Tow FL"}, TowFastLapCell, F::IncludeTowCar},
        {{u"Tow LL"}, TowLastLapCell, F::IncludeTowCar},
        {{u"Proj."}, ProjectedLapCell, F::ShowAsSpeed},
        {{u"PIC+"}, ProjectedClassPositionCell},
        {{u"P+"}, ProjectedPositionCell},
        {{u"LP+"}, LineOrderPositionCell},
        {{u"LLR"}, LastLapRankCell},
        {{u"NTFLap"}, NonTowFastLapCell},
        {{u"NTFTime"}, NonTowFastTimeCell},
        {{u"NTFSpeed"}, NonTowFastSpeedCell},
        {{u"NTR"}, NonTowRankCell},
        {{u"Team"}, TeamCell},
        {{u"Make"}, MakeCell},
        {{u"Engine"}, EngineCell},
        {{u"Chassis"}, ChassisCell},
        {{u"Aero"}, AeroCell},
        {{u"TireSupplier"}, TireSupplierCell},
        {{u"MaxL"}, MaximumLapsCell},
        {{u"L2G"}, LapsToGoCell},
        {{u"RollAvg"}, RollingAverageCell, F::ShowAsSpeed},
        {{u"BRollLap"}, BestRollingLapCell, F::ShowAsSpeed},
        {{u"BP"}, BestPositionCell},
        {{u"Passes"}, PassesCell},
        {{u"Optimal"}, OptimalCell, F::ShowAsSpeed},
        {{u"Sponsor"}, SponsorCell},
        {{u"TopSpeed"}, TopSpeedCell},
        {{u"LastTrap"}, LastTrapCell},
        {{u"2ndFTime"}, SecondFastestLapCell, F::ShowAsSpeed},
        {{u"EntrantPTS"}, EntrantPointsCell},
        {{u"EnginePTS"}, EnginePointsCell},
        {{u"ChassisPTS"}, ChassisPointsCell},
        {{u"DriverID"}, DriverIdCell},
        {{u"License"}, LicenseCell},
        {{u"DriverFL"}, DriverFastLapCell},
        {{u"DriverFLTime"}, DriverFastTimeCell},
        {{u"TMPG"}, NeededMileageCell},
        {{u"LMPG"}, LastLapMileageCell},
        {{u"MPG"}, StintMileageCell},
        {{u"TotalFuel"}, TotalFuelCell},
        {{u"FuelUsed"}, FuelUsedCell},
        {{u"LFuelUsed"}, LastLapFuelCell},
        {{u"CurrentSection", u"Section", u"Sec"}, CurrentSectionCell},
        {{u"LastLine", u"Line"}, LastLineCell},
        {{u"SectionSpeed", u"SecSpd"}, SectionSpeedCell},
        {{u"Hybrid"}, HybridCell},
        {{u"HybridG"}, HybridCell},
        // The LTR formatter reads its threshold and mode from the options.
        {{u"LTR"}, LapTimeRemainingCell},
        {{u"Imp"}, PositionsGainedCell},
        {{u"MKR"}, MarkerCell},
        {{u"PR"}, PreviousRankCell},
    };
    return rows;
}

// The formatters of the pattern rules; null for those not built yet.
ResultsCellFormatter patternFormatter(ColumnRule rule)
{
    switch (rule) {
    case ColumnRule::NthFastestLap:
        return NthFastestLapCell;
    case ColumnRule::LapTimeOfLap:
        return LapTimeOfLapCell;
    case ColumnRule::RankAfterLap:
        return RankAfterLapCell;
    case ColumnRule::QualifyingRankAfterLap:
        return QualifyingRankAfterLapCell;
    case ColumnRule::TopLapsAverage:
        return TopLapsAverageCell;
    case ColumnRule::Section:
        return SectionTimeCell;
    case ColumnRule::BestLapSection:
        return BestLapSectionCell;
    case ColumnRule::BestLapSectionDelta:
        return BestLapSectionDeltaCell;
    case ColumnRule::BestSection:
        return BestSectionCell;
    case ColumnRule::BestSectionDelta:
        return BestSectionDeltaCell;
    // Covers ColumnRule::Exact too, whose formatter comes from the table row. A null formatter is
    // allowed: FormatResultsCell turns it into an empty cell.
    default:
        return nullptr;
    }
}

// Reads the option a row names at the moment of resolving. The column keeps the resulting bool and
// no link to the options, so a menu change takes effect only when the columns are resolved again.
bool flagValue(ColumnFlag flag, const ResultsColumnOptions &options)
{
    switch (flag) {
    case ColumnFlag::None:
        return false;
    case ColumnFlag::ShowAsSpeed:
        return options.ShowAsSpeed;
    case ColumnFlag::FullName:
        return options.FullName;
    case ColumnFlag::LiveGapOnTrack:
        return options.LiveGapOnTrack;
    case ColumnFlag::IncludeTowCar:
        return options.IncludeTowCar;
    }
    return false;
}

std::optional<int32_t> readInteger(const QString &text)
{
    bool ok = false;
    // Base 10 is fixed, so "010" reads as 10 and a hexadecimal prefix fails. Empty text, leftover
    // letters and values beyond 32 bits also fail, which gives nullopt and not a zero that could
    // pass for a real number.
    const int32_t value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

ResolvedColumn patternColumn(ColumnRule rule, int32_t number, const ResultsColumnOptions &options)
{
    ResolvedColumn column;
    column.Rule = rule;
    column.Number = number;
    // Every pattern rule takes the speed option, whether or not its formatter uses it; exact rows
    // choose their option one by one through flagValue.
    column.Flag = options.ShowAsSpeed;
    column.Formatter = patternFormatter(rule);
    return column;
}

// Rules 2 to 5: the code with every occurrence of the marker words removed,
// read as an integer.
std::optional<int32_t> numberWithout(QString code, std::initializer_list<QStringView> words)
{
    // The words are removed one after the other from the function's own copy of the code:
    // "3rdFTime" loses "FTime", then "rd", and leaves "3". Anything left over besides the number
    // and outer spaces makes readInteger fail.
    for (QStringView word : words)
        code.remove(word.toString());
    return readInteger(code);
}

} // namespace

// Lists the codes from the same table the resolver searches, so the two can't drift apart. Null
// places are dropped and no row is skipped, which keeps index r in step with ExactRow r + 1. The
// list is built once, and the reference stays valid.
const std::vector<QStringList> &ExactResultsCodes()
{
    static const std::vector<QStringList> codes = [] {
        std::vector<QStringList> list;
        for (const ExactRow &row : exactRows()) {
            QStringList names;
            for (const char16_t *code : row.codes) {
                if (code != nullptr)
                    names << QString::fromUtf16(code);
            }
            list.push_back(names);
        }
        return list;
    }();
    return codes;
}

ResolvedColumn ResolveResultsColumn(
    const QString &code, const SessionModel &model, const ResultsColumnOptions &options)
{
    const std::vector<ExactRow> &rows = exactRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const char16_t *candidate : rows[r].codes) {
            if (candidate != nullptr && code == QStringView(candidate)) {
                ResolvedColumn column;
                column.Rule = ColumnRule::Exact;
                // Counted from 1, so the first table row, "CK", gives 1.
                column.ExactRow = int32_t(r + 1);
                column.Formatter = rows[r].formatter;
                column.Flag = flagValue(rows[r].flag, options);
                return column;
            }
        }
    }

    // The exact table has to come first: "2ndFTime" and "NTFTime" also contain "FTime" but have
    // formatters of their own. Once this marker is found the search ends here, even if no number
    // can be read, so such a code is never looked up as a section.
    if (code.contains(u"FTime")) {
        if (const auto n = numberWithout(code, {u"FTime", u"th", u"nd", u"st", u"rd"}))
            return patternColumn(ColumnRule::NthFastestLap, *n, options);
        return {};
    }
    const struct
    {
        QStringView marker;
        ColumnRule rule;
    } numbered[] = {
        {u"LAP_", ColumnRule::LapTimeOfLap},
        {u"LRank_", ColumnRule::RankAfterLap},
        {u"QRank_", ColumnRule::QualifyingRankAfterLap},
    };
    // The marker may stand anywhere in the code. "LAP_12" leaves "12" and resolves to LapTimeOfLap
    // with Number 12, while "LAP_x" ends the search with no rule. The plain code "QRank" lacks the
    // underscore and was already taken by the exact table.
    for (const auto &pattern : numbered) {
        if (code.contains(pattern.marker)) {
            if (const auto n = numberWithout(code, {pattern.marker}))
                return patternColumn(pattern.rule, *n, options);
            return {};
        }
    }
    if (code.contains(u"TOP_")) {
        QString rest = code;
        // Only the first "TOP_" is cut out, unlike numberWithout, which removes every occurrence;
        // a second one stays in the text and makes the number unreadable.
        rest.remove(rest.indexOf(u"TOP_"), 4);
        if (rest.contains(u'%')) {
            rest.remove(rest.indexOf(u'%'), 1);
            bool ok = false;
            // The share may have decimals and is read in the application's default locale, so the
            // decimal separator follows that locale: "TOP_12.5%" gives 12.5 where it is a point.
            // The fixed count below must be a whole number.
            const double percent = QLocale().toDouble(rest.trimmed(), &ok);
            if (!ok)
                return {};
            // Number stays 0 because TopLapsCount ignores it when PercentOfLaps is set; the real
            // count depends on the car's laps and can't be known here.
            ResolvedColumn column = patternColumn(ColumnRule::TopLapsAverage, 0, options);
            column.PercentOfLaps = true;
            column.Percent = percent;
            return column;
        }
        if (const auto n = readInteger(rest))
            return patternColumn(ColumnRule::TopLapsAverage, *n, options);
        return {};
    }

    // Section names come from the model, so the same code can resolve differently on another
    // track. Index 0 is a valid section, hence the test for >= 0. The column keeps the index and
    // not the name, so it fits only the sections it was resolved against.
    const int32_t section = FindSectionIndex(model, code);
    if (section >= 0) {
        // Filled in directly and not through patternColumn, so a plain section column does not
        // take over ShowAsSpeed.
        ResolvedColumn column;
        column.Rule = ColumnRule::Section;
        column.Number = section;
        column.Formatter = patternFormatter(ColumnRule::Section);
        return column;
    }
    const struct
    {
        QStringView prefix;
        ColumnRule rule;
    } sectionPrefixes[] = {
        {u"BL_", ColumnRule::BestLapSection},
        {u"BLD_", ColumnRule::BestLapSectionDelta},
        {u"BS_", ColumnRule::BestSection},
        {u"BSD_", ColumnRule::BestSectionDelta},
    };
    // "BSD_S1" contains neither "BL_", "BLD_" nor "BS_", because the D comes before the
    // underscore; it matches "BSD_" and leaves "S1" to look up. Unlike the numbered patterns, a
    // prefix whose remainder is no known section does not end the search, and the next prefix is
    // tried.
    for (const auto &prefix : sectionPrefixes) {
        const qsizetype at = code.indexOf(prefix.prefix);
        if (at < 0)
            continue;
        QString name = code;
        name.remove(at, prefix.prefix.size());
        const int32_t index = FindSectionIndex(model, name);
        if (index >= 0)
            return patternColumn(prefix.rule, index, options);
    }
    return {};
}

// Gives exactly one entry per code, in the same order. A code without a rule keeps its place as an
// empty column, so entry c still belongs to codes[c].
std::vector<ResolvedColumn> ResolveResultsColumns(
    const QStringList &codes, const SessionModel &model, const ResultsColumnOptions &options)
{
    std::vector<ResolvedColumn> columns;
    columns.reserve(size_t(codes.size()));
    for (const QString &code : codes)
        columns.push_back(ResolveResultsColumn(code, model, options));
    return columns;
}

int32_t TopLapsCount(const ResolvedColumn &column, const TCompetitorInfo &car)
{
    if (!column.PercentOfLaps)
        return column.Number;
    // With the default rounding mode halves go to the even number: 50 percent of 5 laps is 2.5 and
    // gives 2, of 7 laps 3.5 and gives 4. A car without laps gets 0 here, which the next test
    // raises to 1.
    const double n = std::nearbyint(column.Percent / 100.0 * double(car.Laps));
    if (n < 1.0)
        return 1;
    // Converting a double beyond the int32_t range is undefined behaviour, so the range has to be
    // tested before the cast.
    if (n > double(std::numeric_limits<int32_t>::max()))
        throw OverflowError("lap count of a TOP_ column out of range");
    return int32_t(n);
}

QString FormatResultsCell(const ResolvedColumn &column, const TCompetitorInfo &car,
    const TSessionInfo &session, const ResultsCellContext &context)
{
    // Unresolved codes arrive here with a null formatter, and calling through it would crash. The
    // column itself is passed along because one formatter can serve many codes and takes its
    // number and flag from it.
    if (column.Formatter == nullptr)
        return {};
    return column.Formatter(car, session, context, column);
}

} // namespace vantrel
