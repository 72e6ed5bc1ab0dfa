/*
 * Builds ranking tables from the live session model as runs of cell operations: a title row at the
 * start cell and one row per ranked car below it. Four of the five reports first refresh the
 * model's ranks, because a car's rank alone decides its row; the tow report uses the ranks already
 * stored. The body of a report then runs inside buildRankingReport, which resolves the start cell
 * and gives it a copy of the operations to append to. RankingBlock holds the position and the
 * shared writes, and range errors thrown on the way end the report with a message instead of a
 * partial block.
 */
#include "analysis/exchange/rankingreports.h"

#include "common/colorutils.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/lapdeltas.h"
#include "model/sectionbests.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

ReportStartCell SplitReportStartCell(const QString &text)
{
    ReportStartCell cell;
    qsizetype letters = 0;
    // Only plain capitals count as column letters, so the first other character starts the row
    // text: "AB12" splits into "AB" and "12", while "C$3" leaves "$3", which is no number.
    while (letters < text.size() && text[letters] >= u'A' && text[letters] <= u'Z')
        ++letters;
    cell.columnLetters = text.left(letters);
    cell.rowText = text.mid(letters);
    try {
        cell.column = ColumnLettersToNumber(cell.columnLetters);
    } catch (const std::exception &) {
        cell.column = 0; // more letters than any column has
    }
    bool whole = false;
    // A text that is no number, or one too large for 32 bits, leaves whole false, so an overlong
    // row is refused and not wrapped round.
    const int32_t row = cell.rowText.toInt(&whole);
    // An empty row is the one sign of an unusable start cell that buildRankingReport tests, so the
    // column's range is checked here as well: "A0" and a column past the sheet's last both leave
    // it empty.
    if (cell.column >= 1 && cell.column <= WorkbookMaxColumns && whole && row >= 1
        && row <= WorkbookMaxRows)
        cell.row = row;
    return cell;
}

QString ReportDeltaFormula(int32_t column, int32_t row, int32_t startRow)
{
    const QString letters = ColumnNumberToLetters(column);
    // The dollar sign pins the row and not the column. The row of rank 1 subtracts itself and
    // shows 0. The sum is made in 64 bits so that adding 1 cannot overflow.
    return u'=' + letters + QString::number(row) + u'-' + letters + u'$'
        + QString::number(int64_t(startRow) + 1);
}

std::optional<TColor> ReportRowColor(
    const TCompetitorInfo &car, const RankingReportOptions &options, TColor defaultCarColor)
{
    // A car still in the default colour counts as having none of its own and falls through to the
    // team list, even with car colours on.
    if (options.carColors && TColor(car.CarColor) != defaultCarColor)
        return TColor(car.CarColor);
    return ReportTeamColor(car.Number, options);
}

std::optional<TColor> ReportTeamColor(const QString &number, const RankingReportOptions &options)
{
    // Without this check an empty list would become ",,", and a car with an empty number would
    // match it at 0 and take the team colour.
    if (options.teamCars.isEmpty())
        return std::nullopt;
    // Commas round both the list and the number make whole entries match: "7,12" becomes ",7,12,",
    // where ",12," is found at 2 and ",1," not at all. The comparison is exact, so a space beside
    // a comma becomes part of the entry.
    const QString list = u',' + options.teamCars + u',';
    const qsizetype at = list.indexOf(u',' + number + u',');
    if (at < 0)
        return std::nullopt;
    // The added leading comma stands at 0, so a match there means the first entry of the list.
    return at == 0 ? options.teamColor : options.highlightColor;
}

bool ReportSectionAdmitted(const QString &sectionType, const RankingReportOptions &options)
{
    // The kinds are letters within one string, and one matching box is enough. "SP" is refused by
    // the physical box but admitted by the pit box; "ST" passes with either physical or track.
    const bool s = sectionType.contains(u'S');
    const bool p = sectionType.contains(u'P');
    return (options.physical && s && !p) || (options.track && sectionType.contains(u'T'))
        || (options.logical && sectionType.contains(u'L'))
        || (options.intermediates && sectionType.contains(u'I')) || (options.pit && p);
}

bool IsReportSpeedSection(const TSectionData &section)
{
    // The test on the name works apart from the kind: "T1" passes here and "ST" below, while "FTT"
    // fails because its first "T" is not its last character.
    if (section.SectionType == u"T" || section.Name.startsWith(u'T'))
        return true;
    // The 1-based place of the first "T", 0 when there is none, against the name's length.
    return section.Name.indexOf(u'T') + 1 == section.Name.size();
}

std::optional<double> ReportSpeed(double miles, int64_t time, int32_t timeUnit, bool metric)
{
    // Besides preventing a division by zero, this makes callers that pass the raw time of an
    // untimed car get no speed, so they leave the cell out or write a time instead.
    if (time <= 0)
        return std::nullopt;
    // timeUnit is the number of time units in a millisecond, and a value below 1 counts as 1. With
    // timeUnit 1, 2.5 miles in 90000 units is 2.5 / 90000 * 3600000 = 100 mph.
    const double mph = miles / double(time) * MsPerHour * double(std::max(timeUnit, 1));
    return metric ? mph * KmPerMile : mph;
}

QString ReportSpeedText(double speed, int32_t reportDigits)
{
    // The default of 4 report digits therefore gives 3 decimals, and a negative setting gives
    // none.
    return FixedSecondsText(speed, 10, std::clamp(reportDigits, 0, 3));
}

namespace {

// One column of a title row. The place in the list is the column's offset from the first one, so
// the order of the entries must match the columns the report writes.
struct ReportHeading
{
    QString text;
    double width = 8;
    bool written = true; // false: the column has a width and no heading
};

// Where a report's block stands and the writes shared by every report.
class RankingBlock
{
public:
    // The start row must be set, since it is dereferenced unchecked; buildRankingReport makes sure
    // of that before it runs a body. Model, options and operations are held by reference and must
    // outlive the block.
    RankingBlock(const SessionModel &model, const RankingReportOptions &options,
        const ReportStartCell &start, CellOperations &out)
        : model(model)
        , options(options)
        , startRow(*start.row)
        , startColumn(start.column)
        , field(int32_t(model.LiveCompetitors.length()))
        , m_out(out)
    { }

    // The row of a car of that rank; none for a rank below 1. Throws when it is off the sheet.
    std::optional<int32_t> rowOf(int32_t rank) const
    {
        if (rank < 1)
            return std::nullopt;
        // The title takes startRow itself, so rank 1 lands one row below it: start row 3 and rank
        // 4 give row 7. Rank gaps stay as empty rows, and two cars of equal rank would share a
        // row.
        const int64_t row = int64_t(startRow) + rank;
        if (row > WorkbookMaxRows)
            throw std::range_error("a rank beyond the sheet's last row");
        return int32_t(row);
    }

    void clear(int32_t firstColumn, int32_t lastColumn)
    {
        if (!options.clearCells)
            return;
        // Covers the title row and one row for each car of the field, cut at the sheet's end: 20
        // cars from start row 3 take rows 3 to 23. Counting unranked cars too lets it remove rows
        // left by an earlier, longer ranking.
        const int64_t last = std::min<int64_t>(int64_t(startRow) + field, WorkbookMaxRows);
        m_out.clear(options.sheet, {startRow, firstColumn, int32_t(last), lastColumn});
    }

    void headings(int32_t firstColumn, const std::vector<ReportHeading> &headings)
    {
        int32_t column = firstColumn;
        for (const ReportHeading &heading : headings) {
            // An unwritten heading still moves the column on, so the headings after it stay in
            // place.
            if (heading.written)
                m_out.text(options.sheet, startRow, column, heading.text);
            ++column;
        }
        // The widths start again from the first column and include unwritten headings, which is
        // how the narrow separator gets its width.
        column = firstColumn;
        for (const ReportHeading &heading : headings)
            m_out.columnWidth(options.sheet, column++, heading.width);
    }

    void titleFormat(int32_t firstColumn, int32_t lastColumn)
    {
        m_out.fill(
            options.sheet, {startRow, firstColumn, startRow, lastColumn}, options.titleColor);
        // The font is set for the row without a column range, unlike the fill above. Its colour is
        // chosen against the title colour so that the text stays readable on it.
        m_out.rowFont(
            options.sheet, startRow, ContrastingTextColor(options.titleColor, Colors::Black), true);
    }

    void number(int32_t row, int32_t column, double value)
    {
        m_out.number(options.sheet, row, column, value);
    }
    void text(int32_t row, int32_t column, const QString &value)
    {
        m_out.text(options.sheet, row, column, value);
    }
    // A speed as its text reads: a number cell, so the Delta formula beside it computes.
    void speed(int32_t row, int32_t column, double value)
    {
        m_out.numberOrText(
            options.sheet, row, column, ReportSpeedText(value, options.reportDigits));
    }
    // The Delta formula on a column, in the column right of it.
    void deltaAfter(int32_t row, int32_t column)
    {
        // The column to the right must be kept for the formula in the report's headings. The
        // formula refers to the row of rank 1, so its value depends on that row being written in
        // the same column.
        m_out.formula(options.sheet, row, column + 1, ReportDeltaFormula(column, row, startRow));
    }
    void fill(int32_t row, int32_t firstColumn, int32_t lastColumn, TColor color)
    {
        m_out.fill(options.sheet, {row, firstColumn, row, lastColumn}, color);
    }
    void rowColor(const TCompetitorInfo &car, int32_t row, int32_t firstColumn, int32_t lastColumn)
    {
        // Without a colour no fill is appended, so the row keeps whatever fill the sheet already
        // has.
        if (const std::optional<TColor> color
            = ReportRowColor(car, options, TColor(model.DefaultCarColor)))
            fill(row, firstColumn, lastColumn, *color);
    }
    void rankAndCar(const TCompetitorInfo &car, int32_t row, int32_t rank)
    {
        // These columns count from the block's fixed start, which suits reports with a single
        // block; the best-sectors report moves its start per section and writes them itself.
        number(row, startColumn, rank);
        text(row, startColumn + 1, car.Number);
    }
    double seconds(int64_t time) const
    {
        return WorkbookSeconds(time, model.LiveSessionInfo.TimeUnit);
    }
    // The ranking puts a car without a time behind every timed car as if it had taken an hour;
    // its row says so, where a 0 would read as the fastest time and give a negative Delta. No
    // speed is worked out of that hour.
    int64_t ranked(int64_t time) const
    {
        // With TimeUnit 1 a missing time becomes 3600000. Use this for times that are shown or
        // subtracted, and pass the raw time to ReportSpeed.
        return time >= 1 ? time : int64_t(model.LiveSessionInfo.TimeUnit) * 3600000;
    }

    const SessionModel &model;
    const RankingReportOptions &options;
    const int32_t startRow;
    const int32_t startColumn;
    const int32_t field; // every car, ranked or not: the rows Clear Cells takes

private:
    CellOperations &m_out;
};

// Runs a report's body on a copy of the operations so that a report that cannot be placed or
// built appends nothing.
template<typename Body>
RankingReportBuild buildRankingReport(
    const RankingReportOptions &options, CellOperations &out, Body body)
{
    const ReportStartCell start = SplitReportStartCell(options.startCell);
    // This check is what lets RankingBlock dereference the row.
    if (!start.row)
        return {u"The start cell \""_s + options.startCell + u"\" names no cell of the sheet."_s};
    // The run may already hold the writes of other reports, so the copy starts from them and the
    // body adds to its end.
    CellOperations ops = out;
    try {
        body(start, ops);
    } catch (const std::exception &error) {
        // Range errors from the row and column checks arrive here. The copy is dropped and out
        // stays as it was, but ranks the caller refreshed before this call remain changed.
        return {QString::fromUtf8(error.what())};
    }
    // Reached only when the whole body has run, so out takes over the earlier operations and the
    // new ones in one step.
    out = std::move(ops);
    return {};
}

// The optional Speed and Engine columns after the fixed ones, and the block's last column.
struct ReportOptionalColumns
{
    // Sheet columns count from 1, so 0 is free to mean "not included", and the reports test these
    // fields as conditions.
    int32_t speed = 0; // 0 when not included
    int32_t engine = 0;
    // The right edge for the title and the row colours; it equals the last fixed column when
    // neither option is on.
    int32_t last = 0;
};

// headings must already hold an entry for each fixed column up to lastFixed, because the new ones
// are appended in step with the column numbers. With lastFixed 6, both options give Speed 7 and
// Engine 8; Engine alone gives 7.
ReportOptionalColumns reportOptionalColumns(
    const RankingReportOptions &options, int32_t lastFixed, std::vector<ReportHeading> &headings)
{
    ReportOptionalColumns columns;
    columns.last = lastFixed;
    if (options.includeSpeed) {
        columns.speed = ++columns.last;
        headings.push_back({u"Speed"_s, 8});
    }
    if (options.includeEngine) {
        columns.engine = ++columns.last;
        headings.push_back({u"Engine"_s, 8});
    }
    return columns;
}

// Cars can change drivers, so the name comes from the lap itself. The lap number indexes LapList
// directly; a lap outside the list or without a driver falls back to the car's LastName.
QString reportDriverOfLap(const TCompetitorInfo &car, int32_t lap)
{
    if (lap >= 0 && lap < car.LapList.length() && !car.LapList[lap].Driver.isEmpty())
        return car.LapList[lap].Driver;
    return car.LastName;
}

} // namespace

RankingReportBuild TheoreticalReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    // The stored ranks may be from any moment of the session: the report's order is the one
    // the times give now.
    RankBestSections(model);
    // The body captures by reference, which is sound because buildRankingReport runs it before
    // returning.
    return buildRankingReport(options, out, [&](const ReportStartCell &start, CellOperations &ops) {
        RankingBlock block(model, options, start, ops);
        const int32_t c = block.startColumn;
        std::vector<ReportHeading> headings {{u"P"_s, 2}, {u"Car"_s, 3}, {u"Driver"_s, 15},
            {u"Time"_s, 8}, {u"Delta"_s, 8}, {u"± FL"_s, 8}};
        const ReportOptionalColumns more = reportOptionalColumns(options, c + 5, headings);
        block.clear(c, c + 5); // the optional columns keep their contents
        block.headings(c, headings);
        block.titleFormat(c, more.last);
        const TSessionInfo &info = model.LiveSessionInfo;
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            // Cars come in list order, not rank order; the row worked out from the rank does the
            // sorting. A car with a rank below 1 is left out.
            const std::optional<int32_t> row = block.rowOf(car.OptimalLap.Rank);
            if (!row)
                continue;
            block.rankAndCar(car, *row, car.OptimalLap.Rank);
            block.text(*row, c + 2, car.LastName);
            block.number(*row, c + 3, block.seconds(block.ranked(car.OptimalLap.LapTime)));
            block.deltaAfter(*row, c + 3);
            // Both times go through ranked, so a car without either shows 0, and one with a
            // theoretical lap but no best lap shows the rest of the hour. A best lap of 91500
            // against 90900 gives 600 units.
            block.number(*row, c + 5,
                block.seconds(
                    block.ranked(car.BestLap.LapTime) - block.ranked(car.OptimalLap.LapTime)));
            // The raw lap time goes in, so a car without one gets no speed and its cell is not
            // written.
            if (more.speed && info.TrackLength > 0) {
                if (const std::optional<double> speed = ReportSpeed(
                        info.TrackLength, car.OptimalLap.LapTime, info.TimeUnit, info.Metric))
                    block.number(*row, more.speed, *speed);
            }
            if (more.engine)
                block.text(*row, more.engine, car.Engine);
            block.rowColor(car, *row, c, more.last);
        }
    });
}

// The model is const and nothing is ranked here: NonTowRank and NonTowFastTime must be up to date
// before the call.
RankingReportBuild TowReport(
    const SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    return buildRankingReport(options, out, [&](const ReportStartCell &start, CellOperations &ops) {
        RankingBlock block(model, options, start, ops);
        const int32_t c = block.startColumn;
        std::vector<ReportHeading> headings {
            {u"P"_s, 2}, {u"Car"_s, 3}, {u"Driver"_s, 15}, {u"Time"_s, 8}, {u"Delta"_s, 8}};
        const ReportOptionalColumns more = reportOptionalColumns(options, c + 4, headings);
        // Unlike the theoretical report, this clears the optional columns along with the fixed
        // ones.
        block.clear(c, more.last);
        block.headings(c, headings);
        block.titleFormat(c, more.last);
        const TSessionInfo &info = model.LiveSessionInfo;
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            const std::optional<int32_t> row = block.rowOf(car.NonTowRank);
            if (!row)
                continue;
            block.rankAndCar(car, *row, car.NonTowRank);
            block.rowColor(car, *row, c, more.last);
            block.text(*row, c + 2, car.LastName);
            block.number(*row, c + 3, block.seconds(car.NonTowFastTime));
            block.deltaAfter(*row, c + 3);
            if (more.speed && info.TrackLength > 0) {
                if (const std::optional<double> speed
                    = ReportSpeed(info.TrackLength, car.NonTowFastTime, info.TimeUnit, info.Metric))
                    block.number(*row, more.speed, *speed);
            }
            if (more.engine)
                block.text(*row, more.engine, car.Engine);
        }
    });
}

RankingReportBuild BestSectorsReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    // Runs before the body because the section ranks it sets in OptimalLap decide the rows of each
    // block.
    UpdateAllLapDeltas(model);
    return buildRankingReport(options, out, [&](const ReportStartCell &start, CellOperations &ops) {
        RankingBlock block(model, options, start, ops);
        const TSessionInfo &info = model.LiveSessionInfo;
        const DynArray<TSectionData> &sections = model.TrackData.SectionList;
        int32_t b = block.startColumn; // the block start
        // s indexes the track's sections and each car's section times alike, so it has to count
        // the sections that are not admitted too. If none is admitted, nothing is written and the
        // report still counts as built.
        for (int64_t s = 0; s < sections.length(); ++s) {
            const TSectionData &section = sections[s];
            if (!ReportSectionAdmitted(section.SectionType, options))
                continue;
            // Six fixed columns come first, then the optional time, then the separator. From
            // column 1 the separator is 7 and the next block starts at 8; with the time included,
            // the time is 7, the separator 8 and the next start 9.
            const int32_t tod = options.includeTOD ? b + 6 : 0;
            const int32_t separator = options.includeTOD ? b + 7 : b + 6;
            // The separator is the block's last column, so testing it covers the whole block.
            // Throwing also discards the blocks already built for earlier sections.
            if (int64_t(separator) > WorkbookMaxColumns)
                throw std::range_error("more section blocks than the sheet has columns");
            block.clear(b, separator);
            std::vector<ReportHeading> headings {{u"P"_s, 2}, {u"Car"_s, 3}, {u"Driver"_s, 15},
                {u"Lap"_s, 3}, {section.Name, 8}, {u"Diff"_s, 8}};
            if (options.includeTOD)
                headings.push_back({u"TIME OUT"_s, 10});
            headings.push_back({QString(), 1, false}); // the separator
            block.headings(b, headings);
            // The title fill stops before the separator, which gets its own black fill below.
            block.titleFormat(b, options.includeTOD ? tod : b + 5);
            // A section without a length has no speed to work out, so its times are written even
            // if it is a speed trap.
            const bool speedSection = IsReportSpeedSection(section) && section.Length > 0;
            for (const TCompetitorInfo &car : model.LiveCompetitors) {
                // A car with fewer section times than the track has sections is left out of this
                // block only.
                if (s >= car.OptimalLap.SectionTimes.length())
                    continue;
                const TSectionTimes &best = car.OptimalLap.SectionTimes[s];
                const std::optional<int32_t> row = block.rowOf(best.Rank);
                if (!row)
                    continue;
                block.number(*row, b, best.Rank);
                block.text(*row, b + 1, car.Number);
                // The best time in a section may come from any lap, so the driver is looked up for
                // that lap and can differ from block to block.
                block.text(*row, b + 2, reportDriverOfLap(car, best.Lap));
                block.number(*row, b + 3, best.Lap);
                const std::optional<double> speed = speedSection
                    ? ReportSpeed(section.Length, best.SectionTime, info.TimeUnit, info.Metric)
                    : std::nullopt;
                // Where speeds are written, Diff is a difference of speeds, so a car slower than
                // rank 1 gets a negative value. Without a speed the cell falls back to the time.
                if (speed)
                    block.speed(*row, b + 4, *speed);
                else
                    block.number(*row, b + 4, block.seconds(block.ranked(best.SectionTime)));
                block.deltaAfter(*row, b + 4);
                if (options.includeTOD) {
                    // The elapsed time stands in when no time of day was stored.
                    const int64_t at = best.TOD > 0 ? best.TOD : best.ElapsedTime;
                    ops.time(options.sheet, *row, tod, block.seconds(at), 0);
                }
                // The colour ends at the Diff column, so the TIME OUT cell stays without it.
                block.rowColor(car, *row, b, b + 5);
            }
            // The same rows that clear takes, so the separator runs past the last ranked car to
            // the end of the field's rows.
            const int64_t last
                = std::min<int64_t>(int64_t(block.startRow) + block.field, WorkbookMaxRows);
            ops.fill(options.sheet, {block.startRow, separator, int32_t(last), separator},
                Colors::Black);
            b = separator + 1;
        }
    });
}

RankingReportBuild BestLapSectorsReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    RankBestSections(model);
    return buildRankingReport(options, out, [&](const ReportStartCell &start, CellOperations &ops) {
        RankingBlock block(model, options, start, ops);
        const TSessionInfo &info = model.LiveSessionInfo;
        const DynArray<TSectionData> &sections = model.TrackData.SectionList;
        const int32_t c = block.startColumn;
        block.clear(c, c + 5);
        block.headings(c,
            {{u"P"_s, 2}, {u"Car"_s, 3}, {u"Driver"_s, 15}, {u"FastTime"_s, 8}, {u"Delta"_s, 8},
                {u"FastLap"_s, 8}});
        // Keeps the section indexes in column order, so the car loop below fills exactly the trios
        // that got headings here.
        std::vector<int64_t> admitted;
        int32_t next = c + 6;
        for (int64_t s = 0; s < sections.length(); ++s) {
            if (!ReportSectionAdmitted(sections[s].SectionType, options))
                continue;
            // The trio takes next to next + 2, and the 3 also keeps room for the Tire column
            // behind it: with next at 7 the trio is 7 to 9 and Tire may fall on 10.
            if (int64_t(next) + 3 > WorkbookMaxColumns)
                throw std::range_error("more sections than the sheet has columns");
            admitted.push_back(s);
            block.clear(next, next + 2);
            block.headings(
                next, {{sections[s].Name, 8}, {u"Delta"_s, 8}, {u"R"_s + sections[s].Name, 3}});
            next += 3;
        }
        // Known only after the loop, as it follows the last trio; with no admitted section it is c
        // + 6.
        const int32_t tire = next;
        block.clear(tire, tire);
        block.headings(tire, {{u"Tire"_s, 3}});
        block.titleFormat(c, tire);
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            const TLapTimes &best = car.BestLap;
            const std::optional<int32_t> row = block.rowOf(best.Rank);
            if (!row)
                continue;
            block.rankAndCar(car, *row, best.Rank);
            // The row colour goes in before the green fills, so that green comes later in the run
            // and covers it on the fastest lap and the section bests.
            block.rowColor(car, *row, c, tire);
            if (best.Rank == 1)
                block.fill(*row, c + 3, c + 5, Colors::Lime);
            block.text(*row, c + 2, car.LastName);
            block.number(*row, c + 3, block.seconds(block.ranked(best.LapTime)));
            block.deltaAfter(*row, c + 3);
            block.number(*row, c + 5, best.Lap);
            int32_t column = c + 6;
            for (const int64_t s : admitted) {
                const TSectionData &section = sections[s];
                // Here a ranked car with a missing section time stops the whole report, and the
                // message names the car and section. The best-sectors report skips such a car
                // instead.
                if (s >= best.SectionTimes.length())
                    throw std::range_error(
                        QStringLiteral("car %1 has no time in section %2 of its best lap")
                            .arg(car.Number, section.Name)
                            .toStdString());
                const TSectionTimes &time = best.SectionTimes[s];
                const std::optional<double> speed
                    = IsReportSpeedSection(section) && section.Length > 0
                    ? ReportSpeed(section.Length, time.SectionTime, info.TimeUnit, info.Metric)
                    : std::nullopt;
                if (speed)
                    block.speed(*row, column, *speed);
                else
                    block.number(*row, column, block.seconds(block.ranked(time.SectionTime)));
                // The trio is value, Delta, rank: the formula goes to column + 1, which leaves
                // column + 2 for the rank.
                block.deltaAfter(*row, column);
                block.number(*row, column + 2, time.Rank);
                if (time.Rank == 1)
                    block.fill(*row, column, column + 2, Colors::Lime);
                column += 3;
            }
            block.text(*row, tire, best.TireType);
        }
    });
}

RankingReportBuild FastLapReport(
    SessionModel &model, const RankingReportOptions &options, CellOperations &out)
{
    // Sets the BestLap ranks used for the rows, and has to run before the body reads them.
    RankBestSections(model);
    return buildRankingReport(options, out, [&](const ReportStartCell &start, CellOperations &ops) {
        RankingBlock block(model, options, start, ops);
        const int32_t c = block.startColumn;
        std::vector<ReportHeading> headings {{u"P"_s, 2}, {u"Car"_s, 3}, {u"Driver"_s, 15},
            {u"FLap"_s, 3}, {u"Time"_s, 8}, {u"Delta"_s, 8}};
        const ReportOptionalColumns more = reportOptionalColumns(options, c + 5, headings);
        block.clear(c, more.last);
        block.headings(c, headings);
        block.titleFormat(c, more.last);
        const bool metric = model.LiveSessionInfo.Metric;
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            const std::optional<int32_t> row = block.rowOf(car.BestLap.Rank);
            if (!row)
                continue;
            block.rankAndCar(car, *row, car.BestLap.Rank);
            block.rowColor(car, *row, c, more.last);
            block.text(*row, c + 2, car.LastName);
            // The lap number sits between driver and time here, so the time is at c + 4 and its
            // Delta at c + 5, the last fixed column.
            block.number(*row, c + 3, car.BestLap.Lap);
            block.number(*row, c + 4, block.seconds(block.ranked(car.BestLap.LapTime)));
            block.deltaAfter(*row, c + 4);
            if (more.speed) // the stored speed, whatever the track length
                block.number(
                    *row, more.speed, metric ? car.BestLapSpeed * KmPerMile : car.BestLapSpeed);
            if (more.engine)
                block.text(*row, more.engine, car.Engine);
        }
    });
}

} // namespace vantrel
