/*
 * Builds two workbook reports from the session database's section log as runs of cell operations,
 * without touching a sheet itself. The average report is built in one call: it lists the cars,
 * queries each car's times for a section, ranks the rows and writes one block per section from
 * left to right. The times log is a stepwise machine instead: each step either opens the next
 * admitted section, which loads its passages into memory, or writes loaded passages as rows. Both
 * take the track as a copied value, so no query needs the live model. Database and range errors
 * travel as exceptions up to the one catch in each report, which turns them into a message.
 */
#include "analysis/exchange/sectorreports.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

SectorReportTrack SectorReportTrackOf(const SessionModel &model)
{
    SectorReportTrack track;
    // Sections are copied by value, so the reports hold nothing that points into the model once
    // this returns.
    for (const TSectionData &section : model.TrackData.SectionList)
        track.sections.push_back(section);
    track.trackLength = model.TrackData.TrackLength;
    // A unit of zero or less becomes 1, so that every later conversion to seconds or speed gets a
    // positive unit.
    track.timeUnit = std::max(model.LiveSessionInfo.TimeUnit, 1);
    track.metric = model.LiveSessionInfo.Metric;
    track.fieldSize = int32_t(model.LiveCompetitors.length());
    return track;
}

// Gives the wanted count only, not one that is sure to be available: a plain number may come back
// negative, zero or larger than the times at hand. The average report clamps it before use.
int32_t SectorAverageCount(const QString &lapsToAverage, int64_t times)
{
    bool read = false;
    if (!lapsToAverage.contains(u'%')) {
        // A plain count ignores the number of times, which is why the average report can read it
        // once with 0 for them.
        const int32_t count = lapsToAverage.trimmed().toInt(&read);
        return read ? count : 1;
    }
    QString percent = lapsToAverage;
    percent.remove(u'%');
    // The percentage is read in the default locale, so its decimal sign follows that locale, while
    // the plain count above is read by the C locale's rules.
    const double share = QLocale().toDouble(percent.trimmed(), &read);
    if (!read || !std::isfinite(share))
        return 1;
    // Halves go to the even neighbour in the default rounding mode: 50% of 5 times is 2.5 and
    // gives 2, 50% of 7 is 3.5 and gives 4.
    const double count = std::nearbyint(double(times) * share / 100.0);
    // The clamp has to come before the cast, because converting a double outside the range of the
    // integer is undefined.
    return int32_t(std::clamp(count, double(INT32_MIN), double(INT32_MAX)));
}

namespace {

// An average for a car without any time to average: it sorts after every timed car.
constexpr int64_t SectorNoAverage = 99999999;

// Throws on failure, so that the callers can run their queries in sequence and leave the handling
// to the catch of the report.
void sectorPrepare(QSqlQuery &query, const QString &statement)
{
    if (!query.prepare(statement))
        throw std::runtime_error(query.lastError().text().toStdString());
}

void sectorExec(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

std::optional<int64_t> sectorOptionalInt(const QVariant &value)
{
    // Tested first because a null variant converts to 0, which could not be told from a stored
    // zero.
    if (value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

double sectorSeconds(int64_t time, int32_t timeUnit)
{
    return WorkbookSeconds(time, timeUnit);
}

// A value the query gave as null empties its cell, as the empty speed texts do.
void sectorEmptyCell(CellOperations &ops, const QString &sheet, int32_t row, int32_t column)
{
    ops.clear(sheet, CellRange::cell(row, column));
}

void sectorTitleFormat(CellOperations &ops, const RankingReportOptions &options,
    const QString &sheet, int32_t row, int32_t firstColumn, int32_t lastColumn)
{
    // The fill is limited to the given columns, while the font is set by row alone, without a
    // column range.
    ops.fill(sheet, {row, firstColumn, row, lastColumn}, options.titleColor);
    ops.rowFont(sheet, row, ContrastingTextColor(options.titleColor, Colors::Black), true);
}

// One row of the averages: a car, or a car and driver with "By Driver".
struct SectorAverageRow
{
    QString number;
    QString driver;
    QString engine;
    int64_t average = SectorNoAverage;
};

// The car list of the lap log, one entry per car, driver and class.
struct SectorCarEntry
{
    QString number;
    QString driver;
};

// A car with two drivers gives two entries, and so does one driver who ran in two classes. The
// class is not kept, so those last two look alike, and the caller has to fold them into one row.
std::vector<SectorCarEntry> sectorCarList(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Driver and class order the entries of one car, so the last one is always the same.
    sectorPrepare(query,
        u"SELECT DISTINCT Number, Driver, Class FROM SessionLog ORDER BY Number, Driver, Class"_s);
    sectorExec(query);
    std::vector<SectorCarEntry> entries;
    while (query.next())
        entries.push_back({query.value(0).toString(), query.value(1).toString()});
    return entries;
}

} // namespace

RankingReportBuild SectorAverageReport(const QSqlDatabase &db, const SectorReportTrack &track,
    const RankingReportOptions &options, const SectorAverageOptions &averages, CellOperations &out)
{
    std::vector<const TSectionData *> admitted;
    for (const TSectionData &section : track.sections) {
        if (ReportSectionAdmitted(section.SectionType, options))
            admitted.push_back(&section);
    }
    // With no section admitted the report succeeds and writes nothing, even when the start cell is
    // unreadable.
    if (admitted.empty())
        return {};
    const ReportStartCell start = SplitReportStartCell(options.startCell);
    if (!start.row)
        return {u"The start cell \""_s + options.startCell + u"\" names no cell of the sheet."_s};
    const int32_t startRow = *start.row;
    const QString &sheet = options.sheet;
    const QString lapsText = averages.lapsToAverage.trimmed();
    // The count gets an "L" and the percentage does not: "10" heads a section X as "10L X", "20%"
    // as "20% X".
    const QString headingStem = lapsText.contains(u'%') ? lapsText + u' ' : lapsText + u"L "_s;

    // All writes go to a copy that replaces the caller's run only at the end, so a failure halfway
    // leaves that run as it was.
    CellOperations ops = out;
    try {
        // The rows in the order of the car list: ties keep it.
        std::vector<SectorAverageRow> rows;
        // Holds for each entry of the car list the index of its row, since several entries can
        // share one.
        std::vector<size_t> rowOfEntry;
        const std::vector<SectorCarEntry> entries = sectorCarList(db);
        {
            QSqlQuery engine(db);
            engine.setForwardOnly(true);
            sectorPrepare(
                engine, u"SELECT Engine FROM Competitors WHERE Number = ? ORDER BY IDX LIMIT 1"_s);
            std::map<std::pair<QString, QString>, size_t> found;
            for (const SectorCarEntry &entry : entries) {
                // Without "By Driver" the driver part of the key stays empty, which folds all
                // entries of a car into a single row.
                const std::pair<QString, QString> key {
                    entry.number, averages.byDriver ? entry.driver : QString()};
                auto at = found.find(key);
                if (at == found.end()) {
                    SectorAverageRow row;
                    row.number = entry.number;
                    engine.addBindValue(entry.number);
                    sectorExec(engine);
                    if (engine.next())
                        row.engine = engine.value(0).toString();
                    // Ends the result so that the prepared statement can be run again for the next
                    // car.
                    engine.finish();
                    // The index is taken before the row is appended, so it is the position the row
                    // is about to get.
                    at = found.emplace(key, rows.size()).first;
                    rows.push_back(row);
                }
                // Without "By Driver" the car's row names the driver of its last entry.
                rows[at->second].driver = entry.driver;
                rowOfEntry.push_back(at->second);
            }
        }

        QSqlQuery times(db);
        times.setForwardOnly(true);
        // Times come fastest first, so the average below only has to take the first ones. The two
        // statements differ in their placeholders, and the binding further down has to follow the
        // same order.
        sectorPrepare(times,
            averages.byDriver
                ? u"SELECT SectionTime FROM SectionLog WHERE Number = ? AND Driver = ? AND "
                  "Section = ? AND SectionTime > 0 AND Lap IS NOT NULL AND TrackStatus = 'G' "
                  "ORDER BY SectionTime"_s
                : u"SELECT SectionTime FROM SectionLog WHERE Number = ? AND Section = ? AND "
                  "SectionTime > 0 AND Lap IS NOT NULL AND TrackStatus = 'G' "
                  "ORDER BY SectionTime"_s);
        const bool percent = lapsText.contains(u'%');
        const int32_t fixedCount = percent ? 0 : SectorAverageCount(lapsText, 0);

        // Kept in 64 bits, as are the columns derived from it, so that the limit can be tested
        // before anything is narrowed.
        int64_t b = start.column; // the block start
        for (const TSectionData *section : admitted) {
            // The rows are reused for each section, so the averages of the previous block must not
            // stay behind.
            for (SectorAverageRow &row : rows)
                row.average = SectorNoAverage;
            std::vector<int64_t> found;
            for (size_t e = 0; e < entries.size(); ++e) {
                SectorAverageRow &row = rows[rowOfEntry[e]];
                // Without "By Driver" every entry of a car asks the same question.
                if (!averages.byDriver && e > 0 && rowOfEntry[e - 1] == rowOfEntry[e])
                    continue;
                // The values are bound by position: number, then driver where the statement asks
                // for it, then section.
                times.addBindValue(entries[e].number);
                if (averages.byDriver)
                    times.addBindValue(entries[e].driver);
                times.addBindValue(section->Name);
                sectorExec(times);
                found.clear();
                while (times.next())
                    found.push_back(times.value(0).toLongLong());
                times.finish();
                // Limits the count to the times found: a count of 10 with 6 times averages 6, and
                // a negative count becomes 0. A percentage is worked out anew for each row, as it
                // depends on that row's number of times.
                const int64_t count = std::clamp<int64_t>(
                    percent ? SectorAverageCount(lapsText, int64_t(found.size())) : fixedCount, 0,
                    int64_t(found.size()));
                int64_t sum = 0;
                for (int64_t i = 0; i < count; ++i)
                    sum += found[size_t(i)];
                // Rounded to a whole time unit: 100, 101 and 101 sum to 302 and give 101. A count
                // of 0 takes the marker and so avoids the division by zero.
                row.average = count > 0 ? int64_t(std::nearbyint(double(sum) / double(count)))
                                        : SectorNoAverage;
            }
            // Only indices are sorted. The rows must keep their places, because the entries refer
            // to them by index in the next section too.
            std::vector<size_t> order(rows.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                [&rows](size_t a, size_t c) { return rows[a].average < rows[c].average; });

            // From column 1 with Engine and TOD the block has P, Car and Driver in 1 to 3, Engine
            // in 4, the average in 5, Diff in 6, an empty column 7 and the separator in 8. Without
            // both, the average is in 4, Diff in 5 and the separator in 6. An engine column of 0
            // stands for none.
            const int64_t engine = options.includeEngine ? b + 3 : 0;
            const int64_t average = options.includeEngine ? b + 4 : b + 3;
            const int64_t diff = average + 1;
            const int64_t separator = options.includeTOD ? diff + 2 : diff + 1;
            // The separator is the rightmost column, so this one test covers the whole block and
            // the narrowing casts after it.
            if (separator > WorkbookMaxColumns)
                throw std::range_error("more section blocks than the sheet has columns");
            // The live field sets this depth, not the number of ranked rows: from row 1 with 20
            // cars it reaches row 21. The ranking comes from the lap log and can be longer or
            // shorter.
            const int32_t lastFieldRow
                = int32_t(std::min<int64_t>(int64_t(startRow) + track.fieldSize, WorkbookMaxRows));
            // Clearing is queued ahead of the block's own writes, which it would otherwise empty.
            if (options.clearCells)
                ops.clear(sheet, {startRow, int32_t(b), lastFieldRow, int32_t(separator)});
            std::vector<std::pair<int64_t, std::pair<QString, double>>> headings {
                {b, {u"P"_s, 2}}, {b + 1, {u"Car"_s, 3}}, {b + 2, {u"Driver"_s, 15}}};
            if (engine)
                headings.push_back({engine, {u"Engine"_s, 8}});
            headings.push_back({average, {headingStem + section->Name, 8}});
            headings.push_back({diff, {u"Diff"_s, 8}});
            for (const auto &[column, heading] : headings)
                ops.text(sheet, startRow, int32_t(column), heading.first);
            for (const auto &[column, heading] : headings)
                ops.columnWidth(sheet, int32_t(column), heading.second);
            ops.columnWidth(sheet, int32_t(separator), 1);
            sectorTitleFormat(ops, options, sheet, startRow, int32_t(b), int32_t(diff));

            const bool speedSection = IsReportSpeedSection(*section) && section->Length > 0;
            for (size_t p = 1; p <= order.size(); ++p) {
                const SectorAverageRow &row = rows[order[p - 1]];
                const int64_t r64 = int64_t(startRow) + int64_t(p);
                if (r64 > WorkbookMaxRows)
                    throw std::range_error("more cars than the sheet has rows");
                const int32_t r = int32_t(r64);
                ops.number(sheet, r, int32_t(b), double(p));
                ops.text(sheet, r, int32_t(b + 1), row.number);
                ops.text(sheet, r, int32_t(b + 2), row.driver);
                if (engine)
                    ops.text(sheet, r, int32_t(engine), row.engine);
                // No speed results for a car without an average or for a section that is not shown
                // as speed. The cell then falls through to the seconds below, unless the marker
                // empties it.
                const std::optional<double> speed = speedSection && row.average < SectorNoAverage
                    ? ReportSpeed(section->Length, row.average, track.timeUnit, track.metric)
                    : std::nullopt;
                if (row.average >= SectorNoAverage)
                    sectorEmptyCell(ops, sheet, r, int32_t(average));
                else if (speed)
                    ops.numberOrText(
                        sheet, r, int32_t(average), ReportSpeedText(*speed, options.reportDigits));
                else
                    ops.number(
                        sheet, r, int32_t(average), sectorSeconds(row.average, track.timeUnit));
                // Diff is a formula rather than a value, built from the average's column, this row
                // and the heading row.
                ops.formula(
                    sheet, r, int32_t(diff), ReportDeltaFormula(int32_t(average), r, startRow));
                // The team colour ends at Diff and leaves the optional empty column and the
                // separator alone.
                if (const std::optional<TColor> color = ReportTeamColor(row.number, options))
                    ops.fill(sheet, {r, int32_t(b), r, int32_t(diff)}, *color);
            }
            ops.fill(sheet, {startRow, int32_t(separator), lastFieldRow, int32_t(separator)},
                Colors::Black);
            b = separator + 1;
        }
    } catch (const std::exception &error) {
        return {QString::fromUtf8(error.what())};
    }
    out = std::move(ops);
    return {};
}

SectorTimesLog::SectorTimesLog(SectorReportTrack track, RankingReportOptions options)
    : m_track(std::move(track))
    , m_options(std::move(options))
{ }

QString SectorTimesLog::section() const
{
    // Covers both ends: the index is -1 before the first step and equals the number of sections
    // after the last one.
    if (m_section < 0 || m_section >= int64_t(m_track.sections.size()))
        return {};
    return m_track.sections[size_t(m_section)].Name;
}

bool SectorTimesLog::step(const QSqlDatabase &db, int64_t maxRows)
{
    if (m_finished)
        return false;
    try {
        // At least 1, so that a call with zero or a negative number still moves the log forward.
        int64_t budget = std::max<int64_t>(maxRows, 1);
        while (budget > 0) {
            // The finished section's passages stay loaded until the next one starts, so the row
            // and its total still read as complete after this return. With 250 passages and 100
            // per call, the first call spends 1 on the query and writes 99 rows, the second writes
            // 100, and the third writes 51 and stops here.
            if (m_inSection && m_next >= int64_t(m_passages.size())) {
                // A slice ends with its section, so every section shows in the progress.
                m_inSection = false;
                return true;
            }
            if (!m_inSection) {
                const int64_t count = int64_t(m_track.sections.size());
                int64_t s = m_section + 1;
                while (s < count
                    && !ReportSectionAdmitted(m_track.sections[size_t(s)].SectionType, m_options))
                    ++s;
                // Stored even when it lies past the end, which makes the section name empty once
                // the log is complete.
                m_section = s;
                if (s >= count) {
                    m_finished = true;
                    return false;
                }
                startSection(db, m_track.sections[size_t(s)]);
                // Set only after the section has opened; a throw from there goes to the catch with
                // the flag still off.
                m_inSection = true;
                --budget; // a section without passages still costs its query
                continue;
            }
            // The extra 1 skips the heading row, so the first passage lands right below it.
            const int64_t row = int64_t(m_startRow) + m_next + 1;
            if (row > WorkbookMaxRows)
                throw std::range_error("more passages than the sheet has rows");
            writePassage(
                m_track.sections[size_t(m_section)], m_passages[size_t(m_next)], int32_t(row));
            ++m_next;
            --budget;
        }
    } catch (const std::exception &error) {
        // A failure also finishes the log, so later calls return at once and the message stays.
        m_failure = QString::fromUtf8(error.what());
        m_finished = true;
        return false;
    }
    return true;
}

void SectorTimesLog::startSection(const QSqlDatabase &db, const TSectionData &section)
{
    // Emptied before anything can throw, so that a failed start does not leave the previous
    // section's passages and count in place.
    m_passages.clear();
    m_next = 0;
    const ReportStartCell start = SplitReportStartCell(m_options.startCell);
    if (!start.row)
        throw std::invalid_argument(
            (u"The start cell \""_s + m_options.startCell + u"\" names no cell of the sheet."_s)
                .toStdString());
    // Ten columns are required even without Engine, because the widths below are set for all ten.
    if (start.column + 9 > WorkbookMaxColumns)
        throw std::range_error("the start cell leaves no room for the log");
    m_startRow = *start.row;
    m_startColumn = start.column;
    const QString &sheet = section.Name;
    const int32_t c = start.column;
    m_ops.addSheet(sheet);
    const std::pair<QString, double> headings[]
        = {{u"Car"_s, 3}, {u"Lap"_s, 3}, {u"Driver"_s, 15}, {u"Tow"_s, 8}, {u"LapTime"_s, 8},
            {u"MPH"_s, 8}, {section.Name, 8}, {u"MPH"_s, 8}, {u"Tow"_s, 8}, {u"Engine"_s, 8}};
    const int32_t last = m_options.includeEngine ? c + 9 : c + 8;
    for (int32_t k = 0; c + k <= last; ++k)
        m_ops.text(sheet, m_startRow, c + k, headings[k].first);
    // The Engine column gets its width also when it is not written.
    for (int32_t k = 0; k < 10; ++k)
        m_ops.columnWidth(sheet, c + k, headings[k].second);
    sectorTitleFormat(m_ops, m_options, sheet, m_startRow, c, last);

    QSqlQuery query(db);
    query.setForwardOnly(true);
    // "+S1.Lap" keeps the lap's lower bound from being carried over to S2.Laps, where the
    // planner would take it for a range over the car's laps in place of the lap itself.
    sectorPrepare(query,
        u"SELECT S1.Number, S1.Lap, S1.Driver, S2.LapTime, S2.MinGapOnStraights, "
        "S1.SectionTime, S1.GapOnTrack, C1.Engine FROM SectionLog S1 "
        "JOIN SessionLog S2 ON S2.Number = S1.Number AND S2.Laps = S1.Lap "
        "JOIN Competitors C1 ON C1.Number = S2.Number AND C1.Class = S2.Class "
        "WHERE S1.Section = ? AND S1.SectionTime > 0 AND S1.Lap IS NOT NULL AND +S1.Lap > 0 "
        "ORDER BY S1.SectionTime, S1.IDX"_s);
    query.addBindValue(section.Name);
    sectorExec(query);
    while (query.next()) {
        // The values fill the passage by position, so the column order of the statement and the
        // field order of the struct have to change together.
        m_passages.push_back({query.value(0).toString(), sectorOptionalInt(query.value(1)),
            query.value(2).toString(), sectorOptionalInt(query.value(3)),
            sectorOptionalInt(query.value(4)), sectorOptionalInt(query.value(5)),
            sectorOptionalInt(query.value(6)), query.value(7).toString()});
    }
    if (!m_reserved) {
        // Room for every passage of the log at once: the run is never moved while it grows,
        // and the pages of sections not admitted are never touched.
        QSqlQuery count(db);
        sectorPrepare(count, u"SELECT COUNT(*) FROM SectionLog"_s);
        sectorExec(count);
        // A passage takes at most 11 writes, ten cells and a team colour, and each section adds an
        // allowance of 32 for its sheet, headings, widths and title format. 100 passages and 3
        // sections reserve 1196.
        if (count.next())
            m_ops.reserveMore(size_t(std::max<qlonglong>(count.value(0).toLongLong(), 0)) * 11
                + m_track.sections.size() * 32);
        m_reserved = true;
    }
}

void SectorTimesLog::writePassage(const TSectionData &section, const Passage &passage, int32_t row)
{
    const QString &sheet = section.Name;
    const int32_t c = m_startColumn;
    const int32_t unit = m_track.timeUnit;
    const auto seconds = [&](int32_t column, const std::optional<int64_t> &time) {
        if (time)
            m_ops.number(sheet, row, column, sectorSeconds(*time, unit));
        else
            sectorEmptyCell(m_ops, sheet, row, column);
    };
    // Miles over a time in miles per hour, whatever the metric setting.
    const auto speed = [&](int32_t column, double miles, const std::optional<int64_t> &time) {
        // Needs a length and a positive time, which also keeps the division from zero: 2.5 miles
        // in 60 seconds give 150.
        if (miles > 0 && time && *time > 0)
            m_ops.numberOrText(sheet, row, column,
                FixedSecondsText(miles / (sectorSeconds(*time, unit) / 3600.0), 6, 3));
        else
            sectorEmptyCell(m_ops, sheet, row, column);
    };
    m_ops.text(sheet, row, c, passage.number);
    if (passage.lap)
        m_ops.number(sheet, row, c + 1, double(*passage.lap));
    else
        sectorEmptyCell(m_ops, sheet, row, c + 1);
    m_ops.text(sheet, row, c + 2, passage.driver);
    // The tow stands before the lap time here, the reverse of their order in the passage.
    seconds(c + 3, passage.lapTow);
    seconds(c + 4, passage.lapTime);
    // The lap's speed uses the track's own length and the passage's speed the section's, so one
    // can be empty while the other is filled.
    speed(c + 5, m_track.trackLength, passage.lapTime);
    seconds(c + 6, passage.sectionTime);
    speed(c + 7, section.Length, passage.sectionTime);
    seconds(c + 8, passage.tow);
    const int32_t last = m_options.includeEngine ? c + 9 : c + 8;
    if (m_options.includeEngine)
        m_ops.text(sheet, row, c + 9, passage.engine);
    if (const std::optional<TColor> color = ReportTeamColor(passage.number, m_options))
        m_ops.fill(sheet, {row, c, row, last}, *color);
}

} // namespace vantrel
