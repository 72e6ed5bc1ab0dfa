/*
 * Turns the stint work table into what its grid shows: cell texts, colours, column widths and
 * section titles. StintReportCells drives the drawing: it resolves the kind of each column once,
 * looks up each row's car among the live competitors, and passes both to StintReportCell, which
 * settles the colours before it formats the value. The field names tie the parts together, because
 * the kinds, the "Car" lookup and the widths all go by name. Nothing is kept between calls apart
 * from a constant name table.
 */
#include "analysis/stints/stintreportcells.h"

#include "analysis/results/gridstyle.h"
#include "analysis/worktable/worktablerows.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QTime>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int32_t DayMs = 86400000;

// Drops the date and keeps the time of day: 45000.5 gives the fraction 0.5, so 43200000 ms and
// "12:00:00.000".
QString dateTimeText(double days)
{
    const double fraction = days - std::floor(days);
    int64_t ms = int64_t(std::nearbyint(fraction * DayMs));
    // QTime accepts 0 to 86399999 ms; a full day's count would make an invalid time, whose text is
    // empty.
    if (ms >= DayMs)
        ms = 0; // a time that rounds up to midnight
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(u"hh:mm:ss.zzz"_s);
}

QString floatText(const QVariant &value, const StintCellOptions &options)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // Null, unreadable, zero and non-finite values all draw an empty cell, so a missing time and a
    // time of 0 look the same.
    if (!ok || seconds == 0 || !std::isfinite(seconds))
        return {};
    try {
        if (options.ShowMinutes)
            return SecondsToTimeText(seconds, true, options.Decimals);
        return FixedSecondsText(seconds, 7, options.Decimals);
    } catch (const std::exception &) {
        return {}; // a value no time text can hold draws nothing
    }
}

// The cell's colours from a one-letter text: green, black, pit, red and yellow flags.
} // namespace

StintFieldKind StintReportFieldKind(const QString &field)
{
    // Built once, on the first call, and scanned in order. Matching ignores case, and a new
    // work-table field that is not text needs an entry here, or it is drawn as a string.
    static const std::array<std::pair<const char16_t *, StintFieldKind>, 20> kinds {{
        {u"Car", StintFieldKind::String},
        {u"Driver", StintFieldKind::String},
        {u"TOD_IN", StintFieldKind::DateTime},
        {u"TOD_OUT", StintFieldKind::DateTime},
        {u"Elapsed_IN", StintFieldKind::Float},
        {u"Elapsed_OUT", StintFieldKind::Float},
        {u"Lap_IN", StintFieldKind::Integer},
        {u"Lap_OUT", StintFieldKind::Integer},
        {u"InRank", StintFieldKind::Integer},
        {u"OutRank", StintFieldKind::Integer},
        {u"Laps", StintFieldKind::Integer},
        {u"Average", StintFieldKind::Float},
        {u"GL", StintFieldKind::Integer},
        {u"GLapTime", StintFieldKind::Float},
        {u"YL", StintFieldKind::Integer},
        {u"YLapTime", StintFieldKind::Float},
        {u"FL", StintFieldKind::Integer},
        {u"FLapTime", StintFieldKind::Float},
        {u"Duration", StintFieldKind::Float},
        {u"TimeInWindow", StintFieldKind::Float},
    }};
    for (const auto &[name, kind] : kinds) {
        if (field.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return StintFieldKind::String;
}

GridCell StintReportCell(StintFieldKind kind, const QVariant &value, int32_t record,
    const QString &car, bool carFound, const StintCellOptions &options)
{
    GridCell cell;
    CellStyle &style = cell.Style;
    style.Background = record % 2 == 1 ? options.WindowColor : options.ShadedColor;
    style.Font = options.FontColor;
    // The commas put around both texts make whole numbers match: with TeamCars "7,12", car "12" is
    // found at 2 and gets HighlightColor, "7" at 0 gets TeamCarColor, and "1" is not found.
    if (carFound && !options.TeamCars.isEmpty()) {
        const qsizetype at = (u',' + options.TeamCars + u',').indexOf(u',' + car + u',');
        if (at == 0)
            style.Background = options.TeamCarColor;
        else if (at > 0)
            style.Background = options.HighlightColor;
    }
    // Runs after the band and highlight are settled, since it compares the font with the final
    // background. A font too close in lightness gives way to white on a dark background and black
    // on a lighter one.
    if (std::abs(ColorLightness(style.Background) - ColorLightness(style.Font)) < 51)
        style.Font = ColorLightness(style.Background) < 50 ? Colors::White : Colors::Black;

    switch (kind) {
    case StintFieldKind::String:
        cell.Text = value.isNull() ? u" "_s : value.toString();
        // Comes after the contrast check, so colours set for a flag letter are not replaced by it.
        StateLetterColours(cell.Text, style, Colors::Red);
        style.Align = CellAlign::Centre;
        break;
    case StintFieldKind::Integer:
        cell.Text = value.isNull() ? QString() : QString::number(value.toLongLong());
        style.Align = CellAlign::Centre;
        break;
    case StintFieldKind::Float:
        cell.Text = floatText(value, options);
        style.Align = CellAlign::Right;
        break;
    case StintFieldKind::DateTime: {
        bool ok = false;
        const double days = value.isNull() ? 0 : value.toDouble(&ok);
        cell.Text = ok && days > 0 && std::isfinite(days) ? dateTimeText(days) : QString();
        style.Align = CellAlign::Centre;
        break;
    }
    }
    // Must follow the switch, as it copies the finished text.
    style.DrawnText = cell.Text;
    return cell;
}

void StintReportCells(const SessionModel &model, const WorkTableRows &rows, CellTable &cells,
    const StintCellOptions &options)
{
    // The smaller of the two counts bounds the loops, so neither the grid nor the field list is
    // read past its end. The grid is not resized here.
    const int32_t columns = std::min<int32_t>(cells.columnCount(), int32_t(rows.fields.size()));
    std::vector<StintFieldKind> kinds;
    for (int32_t column = 0; column < columns; ++column) {
        const QString &field = rows.fields.at(column);
        kinds.push_back(StintReportFieldKind(field));
        cells.title(column).Style.Background = options.TitleColor;
    }
    const int carColumn = rows.fieldIndex(u"Car"_s);
    for (int32_t row = 0; row < cells.rowCount() && size_t(row) < rows.rows.size(); ++row) {
        const QVariantList &values = rows.rows[size_t(row)];
        // A table without a "Car" field leaves the number empty, which skips the lookup and the
        // highlight but still draws the row.
        const QString car
            = carColumn >= 0 ? values.value(carColumn).toString().trimmed() : QString();
        int32_t found = -1;
        const bool carFound = !car.isEmpty()
            && FindCompetitorIndices(model, car, std::span<int32_t>(&found, 1), -1, -1, -1) > 0;
        // The record number is row + 1, so the first row is odd and takes WindowColor.
        for (int32_t column = 0; column < columns; ++column)
            cells.at(row, column) = StintReportCell(
                kinds[size_t(column)], values.value(column), row + 1, car, carFound, options);
    }
}

QStringList StintSectionLabels(const SessionModel &model, const QStringList &fields)
{
    QStringList labels;
    for (const QString &field : fields) {
        const int32_t section = FindSectionIndex(model, field);
        // A field without a section still adds an empty label, which keeps the labels at the same
        // indexes as the fields.
        labels.append(section >= 0 ? model.TrackData.SectionList[section].Alias : QString());
    }
    return labels;
}

int32_t StintColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth)
{
    if (field == u"Car"_s)
        return textWidth(u"000"_s) + 10;
    // The order of these tests matters: "TimeInWindow" also contains "Time" and would get the
    // narrower width if the next test came first. Fields such as "TOD_IN" and "Elapsed_IN" contain
    // none of these words and are sized by kind below.
    if (field.contains(u"TimeInWindow"_s) || field.contains(u"Duration"_s))
        return textWidth(u"0:00:00.0000"_s) + 10;
    if (field.contains(u"Time"_s) || field.contains(u"Average"_s))
        return textWidth(u"0:00.0000"_s) + 10;
    switch (StintReportFieldKind(field)) {
    case StintFieldKind::Float:
    case StintFieldKind::DateTime:
        return textWidth(u"00:00:00.0000"_s) + 10;
    case StintFieldKind::Integer:
        return textWidth(u"Lap_OUT"_s);
    case StintFieldKind::String:
        break;
    }
    return textWidth(QString(19, u'X')) + 10;
}

} // namespace vantrel
