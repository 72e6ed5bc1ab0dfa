#pragma once

#include "analysis/exchange/cellops.h"
#include "platform/tcolor.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct TSectionData;

// The fixed ranking reports of the export window's Reports page (theoretical lap, tow, best
// sectors, best lap sectors, fast lap) and the rules they share. Each report reads the live
// model (the caller holds InputLock) and the page's options and appends the writes of its
// block to a run of cell operations, which the window applies afterwards without the lock.

// The page's choices and the program settings a report reads, copied by the window.
struct RankingReportOptions
{
    QString sheet; // the sheet written, as the workbook spells it
    QString startCell = QStringLiteral("A1");
    bool clearCells = false; // "Clear Cells"
    bool carColors = false; // "Use Car Colors"
    bool includeSpeed = false;
    bool includeEngine = false;
    bool includeTOD = false;
    // The section-kind boxes.
    bool physical = false;
    bool track = false;
    bool logical = false;
    bool intermediates = false;
    bool pit = false;
    // Program settings.
    QString teamCars; // "7,12": the team car first
    TColor teamColor = 42495;
    TColor highlightColor = 42495;
    TColor titleColor = 12632256;
    int32_t reportDigits = 4;
};

// A start cell split at the end of its leading capitals "A" to "Z": "C3" gives column "C" and
// row "3"; "b2" gives no column and the row text "b2". row is set only when the row text is a
// whole number of at least 1 and the column is not empty, else the report cannot be placed.
struct ReportStartCell
{
    QString columnLetters;
    QString rowText;
    int32_t column = 0; // 0 when there are no letters
    std::optional<int32_t> row;
};
ReportStartCell SplitReportStartCell(const QString &text);

// "=" + T + row + "-" + T + "$" + (startRow + 1), T the letters of column: the difference to the
// first row under the title. Column D, start row 3 and row 7 give "=D7-D$4".
QString ReportDeltaFormula(int32_t column, int32_t row, int32_t startRow);

// The fill of a car's row: its own colour with "Use Car Colors" when it differs from the default
// car colour; else the team colour for the first car of the team list and the highlight colour
// for the others in it; else none.
std::optional<TColor> ReportRowColor(
    const TCompetitorInfo &car, const RankingReportOptions &options, TColor defaultCarColor);
// The team-list part of that rule alone, for the reports that never use car colours.
std::optional<TColor> ReportTeamColor(const QString &number, const RankingReportOptions &options);

// Whether a checked section-kind box admits a section of this kind ("Physical": "S" without
// "P"; "Track": "T"; "Logical": "L"; "Intermediates": "I"; "Pit": "P").
bool ReportSectionAdmitted(const QString &sectionType, const RankingReportOptions &options);

// A speed-trap section: kind exactly "T", or a name that begins with "T" or whose first "T" is
// its last character (an empty name included).
bool IsReportSpeedSection(const TSectionData &section);

// Miles covered in a time of time units, in mph or with metric in km/h; none for a time of 0
// or less.
std::optional<double> ReportSpeed(double miles, int64_t time, int32_t timeUnit, bool metric);

// A speed as the reports write it as text: fixed-point with the smaller of reportDigits and 3
// decimals, at most ten significant digits, the locale's separator.
QString ReportSpeedText(double speed, int32_t reportDigits);

// What building a report came to: empty failure when its operations were appended.
struct RankingReportBuild
{
    QString failure; // why the report could not be placed; nothing was appended then

    bool built() const { return failure.isEmpty(); }
};

// The field ranked by theoretical lap (OptimalLap): P, Car, Driver, Time, Delta, "± FL", then
// Speed and Engine when included. Clear Cells stops at "± FL". Ranks the field from its times
// first (RankBestSections), whatever ranking ran before.
RankingReportBuild TheoreticalReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out);

// The field ranked by best valid lap (NonTowRank, NonTowFastTime): P, Car, Driver, Time, Delta,
// then Speed and Engine when included.
RankingReportBuild TowReport(
    const SessionModel &model, const RankingReportOptions &options, CellOperations &out);

// One block per admitted section, side by side, each ranking the field by its best time in the
// section (OptimalLap's section entries), a black separator column after each. Ranks the field
// first (UpdateAllLapDeltas), so the model's rankings change.
RankingReportBuild BestSectorsReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out);

// Every ranked car's best lap broken into the admitted sections: P, Car, Driver, FastTime,
// Delta, FastLap, a trio (value, Delta, rank) per section, Tire. The fastest lap and every
// section rank 1 are filled green. Ranks the field from its times first (RankBestSections).
RankingReportBuild BestLapSectorsReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out);

// The field ranked by best lap: P, Car, Driver, FLap, Time, Delta, then Speed (the stored best
// lap speed) and Engine when included. Ranks the field from its times first (RankBestSections).
RankingReportBuild FastLapReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out);

} // namespace vantrel
