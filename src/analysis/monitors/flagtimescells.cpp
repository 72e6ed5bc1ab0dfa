/*
 * Formats the grid of flag periods and reports when its data has moved on. FlagTimesCells walks
 * the rows, takes a colour for each from its track status and has FlagTimesCell turn every value
 * into text by a kind looked up from the field name. FlagTimesChangeStamp copies the figures of
 * the newest period, so that two stamps can be compared to see whether there is something new to
 * show. Times arrive in different units, and each field's branch decides whether to scale them.
 */
#include "analysis/monitors/flagtimescells.h"

#include "analysis/worktable/worktablerows.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

enum class FlagFieldKind { String, Integer, Float, DateTime };

// The name decides the kind, whatever type the QVariant holds. A field in neither list and not TOD
// is treated as text, so a new numeric column has to be added here.
FlagFieldKind flagFieldKind(const QString &field)
{
    static const QStringList integers = {u"IDX"_s, u"LeaderLap"_s, u"GreenTime"_s, u"GreenLaps"_s,
        u"YellowTime"_s, u"YellowLaps"_s, u"RedTime"_s, u"NumYellows"_s, u"LeadChanges"_s};
    static const QStringList floats = {u"ElapsedTime"_s, u"AverageSpeed"_s, u"Duration"_s};
    if (integers.contains(field, Qt::CaseInsensitive))
        return FlagFieldKind::Integer;
    if (floats.contains(field, Qt::CaseInsensitive))
        return FlagFieldKind::Float;
    if (field.compare(u"TOD"_s, Qt::CaseInsensitive) == 0)
        return FlagFieldKind::DateTime;
    return FlagFieldKind::String;
}

// Cut to the whole second, as the status grid, the scoreboard and the clocks show the same totals
// and the time of day beside them.
QString flagTimeText(double seconds)
{
    if (!std::isfinite(seconds))
        return {};
    try {
        return SecondsToTimeText(std::trunc(seconds), true, 0);
    } catch (const std::exception &) {
        return {}; // a value no time text can hold draws nothing
    }
}

} // namespace

// Full words match in any case, but single letters only as capitals: "green" and "G" are lime, "g"
// gives no colour.
std::optional<TColor> FlagStatusColor(const QString &status)
{
    const QString upper = status.toUpper();
    if (upper == u"GREEN"_s || status == u"G"_s)
        return Colors::Lime;
    if (upper == u"YELLOW"_s || status == u"Y"_s)
        return Colors::Yellow;
    if (upper == u"RED"_s || status == u"R"_s)
        return Colors::Red;
    return std::nullopt;
}

GridCell FlagTimesCell(
    const QString &field, const QVariant &value, double timeUnit, const QString &defaultText)
{
    GridCell cell;
    cell.Style.Align = CellAlign::Centre;
    switch (flagFieldKind(field)) {
    case FlagFieldKind::String:
        cell.Text = value.isNull() ? u" "_s : value.toString();
        break;
    case FlagFieldKind::Integer: {
        bool ok = false;
        // Only fields with "Time" in the name are reformatted: a GreenTime of 125900 with timeUnit
        // 1 is 125.9 and is shown as 125 seconds. Lap counts and the like keep the default text,
        // as does everything when timeUnit is not positive.
        const qint64 number = value.toLongLong(&ok);
        if (!ok || value.isNull())
            cell.Text = defaultText;
        else if (field.contains(u"Time"_s) && timeUnit > 0)
            cell.Text = flagTimeText(double(number) / 1000.0 / timeUnit);
        else
            cell.Text = defaultText;
        break;
    }
    case FlagFieldKind::Float: {
        cell.Style.Align = CellAlign::Right;
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Null, unreadable and zero values leave the cell blank instead of showing the default
        // text. The break leaves the switch, so DrawnText is still set below.
        if (value.isNull() || !ok || number == 0)
            break;
        // The feed writes the period's start in thousandths of the time unit, as the clocks.
        if (field.compare(u"ElapsedTime"_s, Qt::CaseInsensitive) == 0 && timeUnit > 0)
            cell.Text = flagTimeText(number / 1000.0 / timeUnit);
        else if (field.contains(u"Time"_s)
            || field.compare(u"Duration"_s, Qt::CaseInsensitive) == 0)
            cell.Text = flagTimeText(number);
        else
            cell.Text = QString::number(number, 'f', 3);
        break;
    }
    case FlagFieldKind::DateTime: {
        // Stored as days since 30 December 1899.
        bool ok = false;
        const double days = value.toDouble(&ok);
        // The limits also keep the conversion to milliseconds well inside qint64: 1e6 days are
        // 8.64e13 ms.
        if (value.isNull() || !ok || !std::isfinite(days) || days < 0 || days > 1e6) {
            cell.Text = value.isNull() ? QString() : defaultText;
            break;
        }
        // Rounded, because most times of day have no exact binary fraction and cutting could show
        // the second before.
        const qint64 ms = qint64(std::llround(days * 86400000.0));
        const QDateTime at = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(ms);
        // Below one day there is no date part: 0.5 is drawn as "12:00:00", while 1.5 becomes
        // "1899-12-31 12:00:00".
        cell.Text
            = days < 1 ? at.time().toString(u"hh:mm:ss"_s) : at.toString(u"yyyy-MM-dd hh:mm:ss"_s);
        break;
    }
    }
    cell.Style.DrawnText = cell.Text;
    return cell;
}

void FlagTimesCells(const WorkTableRows &rows, CellTable &cells, double timeUnit)
{
    const int statusColumn = rows.fieldIndex(u"TrackStatus"_s);
    const int32_t columns = std::min<int32_t>(cells.columnCount(), int32_t(rows.fields.size()));
    for (int32_t row = 0; row < cells.rowCount() && size_t(row) < rows.rows.size(); ++row) {
        const QVariantList &values = rows.rows[size_t(row)];
        const QVariant status = statusColumn >= 0 ? values.value(statusColumn) : QVariant();
        // Also covers a table without a TrackStatus column, whose rows all keep the look they came
        // with.
        if (status.isNull())
            continue; // the default drawing
        const std::optional<TColor> colour = FlagStatusColor(status.toString());
        for (int32_t column = 0; column < columns; ++column) {
            GridCell &target = cells.at(row, column);
            // The cell's present text goes in as the default, so it must be read before target is
            // overwritten.
            GridCell cell = FlagTimesCell(
                rows.fields.at(column), values.value(column), timeUnit, target.Text);
            // The new cell replaces the old one whole, so without a status colour the old
            // background has to be carried over here.
            cell.Style.Background = colour.value_or(target.Style.Background);
            cell.Style.Font = ContrastingTextColor(cell.Style.Background, Colors::Black);
            target = cell;
        }
    }
}

// Only the last period is looked at. A change to an earlier one shows up only if the number of
// periods or the flag start changes too.
FlagTimesStamp FlagTimesChangeStamp(const SessionModel &model)
{
    FlagTimesStamp stamp;
    const ArrayOfFlagInfo &periods = model.FlagPeriods;
    stamp.periods = periods.length();
    stamp.flagStart = model.LiveSessionInfo.FlagStartTime;
    // With no periods there is no last element to read; the stamp then holds just the count and
    // the flag start.
    if (periods.length() == 0)
        return stamp;
    const TFlagInfo &last = periods[periods.length() - 1];
    stamp.status = last.TrackStatus;
    stamp.leader = last.Leader;
    stamp.figures = {last.StartElapsed, last.LeaderLap, last.GreenTime, last.GreenLaps,
        last.YellowTime, last.YellowLaps, last.RedTime, last.NumYellows, last.LeadChanges};
    stamp.averageSpeed = last.AverageSpeed;
    return stamp;
}

int32_t FlagTimesColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth)
{
    // Width 0 leaves these two columns no room in the grid.
    if (field == u"IDX"_s || field == u"SessionCode"_s)
        return 0;
    // The sample is a little longer than the date and time drawn by FlagTimesCell, so the text
    // fits.
    if (field == u"TOD"_s)
        return textWidth(u"mm/dd/yyy hh:mm:ss AM"_s) + 10;
    if (field == u"ElapsedTime"_s)
        return textWidth(u"00:00:00.000"_s) + 10;
    if (field == u"Comment"_s)
        return textWidth(QString(25, u'X')) + 10;
    return textWidth(u"000.0000"_s) + 10;
}

} // namespace vantrel
