/*
 * Turns the finished lap-times grid into styled cells and converts the window's typed limits to
 * numbers and back to text. LapTimesCells drives the painting: it takes the row layout from the
 * grid and the oval flag from the model, finds a column's car once, then passes the cells one by
 * one to LapTimesCellStyle, which decides by place first and by lap-state letters second. The
 * parsers read answers in the default QLocale and report or ignore bad input instead of throwing.
 * No state is kept between calls.
 */
#include "analysis/laptimes/laptimesformat.h"

#include "analysis/laptimes/laptimesanalysis.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor Navy = 0x800000;
// Grid rows from 0 up to this one are statistics rows on an oval or with tow highlighting,
// whatever the layout.
constexpr int32_t OvalStatisticsRows = 10;
// Lap cells with fewer characters than this are centred, longer ones right-aligned.
constexpr qsizetype CentredLength = 4;

CellStyle titleStyle(const QString &text, const LapTimesPalette &palette)
{
    CellStyle style;
    style.DrawnText = text;
    style.Background = palette.Title;
    style.Font = ContrastingTextColor(palette.Title, palette.Font);
    style.Align = CellAlign::Centre;
    return style;
}

// The order of the tests settles overlaps. With header 5, rows 1, 2 and 5 are white, 3, 4 and 6
// lime, 7 yellow and later ones lime; with header 1, row 3 is also header + 2, but the lime test
// reaches it first.
TColor statisticsBackground(int32_t row, const LapTimesPalette &palette, int32_t header)
{
    if (row == 0)
        return palette.Title;
    if (row == 1 || row == 2 || row == header)
        return Colors::White;
    if (row == 3 || row == 4 || row == header + 1)
        return Colors::Lime;
    if (row == header + 2)
        return Colors::Yellow;
    return Colors::Lime;
}

// The statistics rows' white, lime and yellow fills stay light in either theme: the grid font
// shows on them only where it reads (the dark theme's light grey does not), else black does.
TColor statisticsText(TColor fill, TColor font)
{
    const TColor text = resolveSystemColor(font);
    return std::abs(ColorLightness(fill) - ColorLightness(text)) >= 51.0 ? text : Colors::Black;
}

} // namespace

QString StripLapLetters(const QString &text)
{
    QString stripped = text;
    for (const QChar letter : {u'Y', u'R', u'P', u'A', u'W', u'T', u'O'})
        stripped.remove(letter);
    return stripped;
}

// Title column, statistics rows and CAR rows return early, so their text keeps its letters. For
// lap cells, later steps override earlier ones: shading, team or follow colour, the car's own
// colours, then flags and pit. "62.345YP" ends up red and is drawn as "62.345".
CellStyle LapTimesCellStyle(const QString &text, int32_t row, int32_t column,
    const QString &rowTitle, const LapTimesCarPaint &car, const LapTimesPalette &palette,
    const LapTimesPaintOptions &options)
{
    if (column == 0)
        return titleStyle(text, palette);
    if (options.ShowAverages
        && (row < options.FirstLapRow
            || ((options.IsOval || options.HighlightTow) && row < OvalStatisticsRows))) {
        CellStyle style;
        style.DrawnText = text;
        style.Background = statisticsBackground(row, palette, options.HeaderRow);
        style.Font = row == 0 ? ContrastingTextColor(style.Background, palette.Font)
                              : statisticsText(style.Background, palette.Font);
        style.Align = CellAlign::Centre;
        return style;
    }
    if (rowTitle.toUpper().contains(u"CAR"_s))
        return titleStyle(text, palette);

    CellStyle style;
    TColor font = palette.Font;
    // A value below 1 would divide by zero or flip the bands. With 3, rows 1 to 3 take the window
    // colour and rows 4 to 6 the shaded one.
    const int32_t shade = palette.RowsToShade < 1 ? 1 : palette.RowsToShade;
    TColor background = ((row - 1) / shade) % 2 != 0 ? palette.Shaded : palette.Window;

    if (!options.TeamCarList.isEmpty() && !car.Number.isEmpty()) {
        // The added commas make whole numbers match, so car 2 is not found inside 12. In "12,2,7"
        // car 12 matches at 0 and is the team car, while car 2 matches at 3 and is a follow car.
        // Entries must not have spaces around them.
        const QString list = u","_s + options.TeamCarList + u',';
        const qsizetype at = list.indexOf(u","_s + car.Number + u',');
        if (at == 0)
            background = palette.Team;
        else if (at > 0)
            background = palette.Highlight;
    }
    // The default car colour with pen 0 counts as no colours of its own, so the team, follow or
    // shading background stays.
    if (options.CarColorRows && car.Found
        && !(car.CarColor == options.DefaultCarColor && car.PenColor == 0)) {
        background = car.CarColor;
        font = car.PenColor;
    }

    if (text.contains(u'Y'))
        background = Colors::Yellow;
    if (text.contains(u'R'))
        background = Colors::Red;
    // The pit test comes after the flag tests: a pit lap under yellow paints red.
    if (text.contains(u'P'))
        background = Colors::Red;
    if (text.contains(u'A')) {
        style.OutlineWidth = 1;
        style.Outline = palette.AlternateTire;
    }
    // Tested after A, so a lap with both letters gets the navy outline.
    if (text.contains(u'W')) {
        style.OutlineWidth = 1;
        style.Outline = Navy;
    }
    if (!text.contains(u'T')) {
        font = ContrastingTextColor(background, font);
    } else {
        font = palette.TowLap;
        if (std::abs(ColorLightness(background) - ColorLightness(font)) < 51)
            background = LightenColor(background, 25);
    }
    if (text.contains(u'O'))
        font = background == Colors::Red ? Colors::Lime : Colors::Red;

    style.Background = background;
    // Checks the contrast once more, because the T and O fonts were chosen after or without the
    // first check.
    style.Font = ContrastingTextColor(background, font);
    style.DrawnText = StripLapLetters(text);
    style.Align = style.DrawnText.size() < CentredLength ? CellAlign::Centre : CellAlign::Right;
    return style;
}

CellTable LapTimesCells(const LapTimesGrid &grid, const SessionModel &model,
    const LapTimesPalette &palette, LapTimesPaintOptions options)
{
    options.HeaderRow = grid.HeaderRow;
    options.FirstLapRow = grid.FirstLapRow;
    options.IsOval = model.TrackData.IsOval;
    CellTable table(grid.RowCount, grid.ColumnCount);
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int32_t c = 0; c < grid.ColumnCount; ++c) {
        LapTimesCarPaint car;
        car.Number = c > 0 && grid.HeaderRow < grid.RowCount
            ? grid.cell(grid.HeaderRow, c).trimmed()
            : QString();
        // An empty header number ends the loop at once and leaves Found false; otherwise the first
        // competitor with that number wins.
        for (int64_t i = 0; i < cars.length() && !car.Number.isEmpty(); ++i) {
            if (cars[i].Number == car.Number) {
                car.Found = true;
                car.CarColor = cars[i].CarColor;
                car.PenColor = cars[i].PenColor;
                break;
            }
        }
        for (int32_t r = 0; r < grid.RowCount; ++r) {
            GridCell &cell = table.at(r, c);
            cell.Text = grid.cell(r, c);
            cell.Style = LapTimesCellStyle(cell.Text, r, c, grid.cell(r, 0), car, palette, options);
        }
    }
    return table;
}

QString LapsToAverageDefault(const LapsToAverageValues &values)
{
    // The same test tells the two modes apart when the value is shown: 0.25 gives "25%", while a
    // fraction of 0 gives the plain lap count.
    if (values.AverageFraction > 0)
        return QString::number(int64_t(std::nearbyint(values.AverageFraction * 100.0))) + u'%';
    return QString::number(values.LapsToAverage);
}

LapsToAverageValues ParseLapsToAverage(const QString &answer, LapsToAverageValues values)
{
    bool ok = false;
    if (answer.contains(u'%')) {
        const double percent = QLocale().toDouble(QString(answer).remove(u'%').trimmed(), &ok);
        if (ok && std::isfinite(percent))
            values.AverageFraction = percent / 100.0;
        return values;
    }
    // Cleared before the number is read, since a fraction above 0 would hide the lap count.
    values.AverageFraction = 0;
    const int32_t laps = QLocale().toInt(answer.trimmed(), &ok);
    if (ok)
        values.LapsToAverage = laps;
    return values;
}

std::optional<int32_t> ParseMaxLapTime(const QString &answer, int32_t timeUnit)
{
    bool ok = false;
    const double seconds = QLocale().toDouble(answer.trimmed(), &ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    // timeUnit is the number of units in a millisecond: "95.5" becomes 95500 at 1 and 95500000 at
    // 1000. The range test must come before the cast, as converting a double that does not fit is
    // undefined.
    const double units = std::nearbyint(seconds * 1000.0 * double(timeUnit < 1 ? 1 : timeUnit));
    if (units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

QString MaxLapTimeText(int32_t maxLapTime, int32_t timeUnit, int32_t decimals)
{
    // The inverse of ParseMaxLapTime with the same floor of 1 for timeUnit, so 95500 at unit 1
    // reads as 95.5 seconds.
    const double seconds = double(maxLapTime) / 1000.0 / double(timeUnit < 1 ? 1 : timeUnit);
    return FixedSecondsText(seconds, 12, decimals);
}

QString ExcludeSlowLapsCaption(int32_t maxLapTime, int32_t timeUnit, int32_t decimals)
{
    return u"Exclude Slow Laps (>"_s + MaxLapTimeText(maxLapTime, timeUnit, decimals) + u" s)"_s;
}

std::optional<int32_t> ParseMinStintLaps(const QString &answer)
{
    // The sign is not checked, so a negative whole number is returned as typed.
    bool ok = false;
    const int32_t laps = QLocale().toInt(answer.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return laps;
}

QString ExcludeShortStintCaption(int32_t minStintLaps)
{
    return u"Exclude Short Stint (<"_s + QString::number(minStintLaps) + u" Laps)"_s;
}

} // namespace vantrel
