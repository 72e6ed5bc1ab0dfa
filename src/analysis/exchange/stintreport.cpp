#include "analysis/exchange/stintreport.h"

#include "common/colorutils.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One row of the report: the stint's first lap and the lap it ends before.
struct StintRow
{
    int32_t first = 0;
    int32_t end = 0;
};

// The car's stints as the report lays them out: the first from lap 1, each passage after lap 1
// ending the one before it, the last ending before the car's latest completed lap. A stint
// starts where the one before it stopped, so a second passage on the same lap (or an earlier
// lap) gives a stint without laps.
std::vector<StintRow> stintRowsOf(const TCompetitorInfo &car)
{
    std::vector<StintRow> rows;
    int32_t lap = 1;
    const auto add = [&](int64_t end) {
        const int32_t e = int32_t(std::clamp<int64_t>(end, 0, INT32_MAX));
        rows.push_back({lap, e});
        lap = std::max(lap, e);
    };
    for (const TSectionTimes &passage : car.PitLanePassages) {
        if (passage.Lap > 1)
            add(passage.Lap);
    }
    add(car.Laps);
    return rows;
}

// Why a car gets no rows: a stint that would start on a lap its LapList does not hold.
QString stintSkipReason(const TCompetitorInfo &car, const std::vector<StintRow> &rows)
{
    if (car.Laps < 1 || car.LapList.length() < 2)
        return u"no completed lap"_s;
    for (const StintRow &row : rows) {
        if (row.first >= car.LapList.length())
            return u"a pit-lane passage on lap %1 beyond its laps"_s.arg(row.first);
    }
    return {};
}

QString stintDriverOf(const TCompetitorInfo &car, int32_t lap)
{
    const QString &driver = car.LapList[lap].Driver;
    if (!driver.isEmpty())
        return driver;
    return (car.FirstName + u' ' + car.LastName).trimmed();
}

} // namespace

RankingReportBuild StintReport(
    const SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    const ReportStartCell start = SplitReportStartCell(options.startCell);
    if (!start.row)
        return {u"The start cell \""_s + options.startCell + u"\" names no cell of the sheet."_s};
    const QString &sheet = options.sheet;
    const int32_t startRow = *start.row;
    const int32_t c = start.column;
    if (int64_t(c) + 5 > WorkbookMaxColumns)
        return {
            u"The start cell \""_s + options.startCell + u"\" leaves no room for the report."_s};
    const int32_t lapTimes = c + 5; // the column of a stint's first lap
    const TColor titleFont = ContrastingTextColor(options.titleColor, Colors::Black);

    CellOperations ops = out;
    try {
        const std::pair<QString, double> headings[] = {{u"P"_s, 2}, {u"Car"_s, 3},
            {u"Driver"_s, 15}, {u"Tire"_s, 4}, {u"Lap"_s, 4}, {u"LapTimes"_s, 8}};
        int32_t column = c;
        for (const auto &[text, width] : headings)
            ops.text(sheet, startRow, column++, text);
        column = c;
        for (const auto &[text, width] : headings)
            ops.columnWidth(sheet, column++, width);
        ops.fill(sheet, {startRow, c, startRow, lapTimes}, options.titleColor);
        ops.rowFont(sheet, startRow, titleFont, true);

        int64_t row = startRow;
        int32_t longest = 0; // the most lap cells a row received
        const int64_t field = model.LiveCompetitors.length();
        for (int64_t p = 1; p < model.OverallScoreboard.length(); ++p) {
            const int32_t index = model.OverallScoreboard[p].CompetitorIndex;
            if (index < 0 || index >= field)
                continue;
            const TCompetitorInfo &car = model.LiveCompetitors[index];
            const std::vector<StintRow> stints = stintRowsOf(car);
            const QString skipped = stintSkipReason(car, stints);
            if (!skipped.isEmpty()) {
                model.DiagnosticLog.writeLine(
                    u"*** Stint report: car %1 skipped, %2"_s.arg(car.Number, skipped));
                continue;
            }
            for (const StintRow &stint : stints) {
                if (++row > WorkbookMaxRows)
                    throw std::range_error("more stints than the sheet has rows");
                const int32_t r = int32_t(row);
                ops.text(sheet, r, c + 1, car.Number);
                ops.text(sheet, r, c + 2, stintDriverOf(car, stint.first));
                ops.number(sheet, r, c + 4, stint.first);
                int32_t lap = stint.first;
                int64_t cell = lapTimes;
                // A lap the car's list does not hold leaves its cell as it was.
                for (; lap < stint.end; ++lap, ++cell) {
                    if (lap < car.LapList.length() && cell <= WorkbookMaxColumns)
                        ops.number(sheet, r, int32_t(cell),
                            WorkbookSeconds(
                                car.LapList[lap].LapTime, model.LiveSessionInfo.TimeUnit));
                }
                longest = std::max<int32_t>(longest, int32_t(cell - lapTimes));
                // The tyre the stint ended on: that of its last listed lap, or of the lap
                // before a stint without laps.
                const int32_t tireLap = lap - 1 < car.LapList.length() ? lap - 1 : stint.first;
                ops.text(sheet, r, c + 3, car.LapList[tireLap].TireType);
            }
        }

        const int32_t lastHeading
            = int32_t(std::min<int64_t>(int64_t(lapTimes) + longest - 1, WorkbookMaxColumns));
        for (int32_t k = 1; lapTimes + k <= lastHeading; ++k)
            ops.text(sheet, startRow, lapTimes + k, u'+' + QString::number(k));
        if (lastHeading > lapTimes) {
            ops.fill(sheet, {startRow, c, startRow, lastHeading}, options.titleColor);
            ops.rowFont(sheet, startRow, titleFont, true);
        }
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what())};
    }
    out = std::move(ops);
    return {};
}

} // namespace vantrel
