/*
 * Works out the pit-lane monitor's column titles, its column widths and how its cells are drawn.
 * The title functions locate and read the fields file, and fall back to the defaults or to the
 * titles in use. Styling walks the grid row by row, gathers the facts about a row's car once, then
 * hands them with each cell to a style function that lays colours over one another, so a later
 * rule overrides an earlier one. Markers leave the drawn text alone; the cell's own text keeps
 * them, so styling again starts from the same input.
 */
#include "analysis/pitlane/pitlanemonitorcells.h"

#include "analysis/runningorder/runningorderdraw.h"
#include "analysis/runningorder/runningordertitles.h"
#include "common/colorutils.h"
#include "common/textfilelines.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Takes out one occurrence at most, so "1KK" without a K becomes "1K"; a text that lacks c stays
// as it is.
void pitLaneMonitorRemoveFirst(QString &text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    if (at >= 0)
        text.remove(at, 1);
}

// The marker rules strip leading letters, so the match is on exact titles: in a column such as
// "Driver" a name beginning with R would lose its first letter.
bool pitLaneMonitorMarkedColumn(const QString &title)
{
    return title == u"Nr"_s || title == u"Line"_s || title == u"Elapsed"_s || title == u"Gap"_s
        || title == u"P"_s;
}

// The markers at the front of a "Nr", "Line", "Elapsed", "Gap" or "P" text, in their fixed
// order: each rule reads the text the rules before it left.
void pitLaneMonitorApplyMarkers(const QString &title, QString &text, CellStyle &style, bool &frame)
{
    if (text.startsWith(u'R')) {
        style.Background = Colors::Red;
        style.Font = Colors::White;
        text.remove(0, 1);
    }
    // Just the star goes here. The P left behind is met again further down and sets the frame, so
    // "*P12" under "Nr" ends as "12", framed, white on red. This has to run before the rule for a
    // lone star, which would turn the font red.
    if (text.startsWith(u"*P"_s)) {
        style.Background = Colors::Red;
        style.Font = Colors::White;
        text.remove(0, 1);
    }
    const std::array<std::pair<QChar, TColor>, 3> backgrounds {
        {{u'Y', Colors::Yellow}, {u'U', Colors::Aqua}, {u'G', Colors::Lime}}};
    // The tests run in the order Y, U, G on the shortened text, and the last match gives the
    // colour: "YG7" becomes "7" on lime.
    for (const auto &[marker, colour] : backgrounds) {
        if (text.startsWith(marker)) {
            style.Background = colour;
            text.remove(0, 1);
        }
    }
    // Replaces a font colour set above: "Y*12" gives "12" in red on yellow.
    if (text.startsWith(u'*')) {
        style.Font = Colors::Red;
        text.remove(0, 1);
    }
    // Under "Line" the P is part of what the reader sees, so it sets the frame and stays in the
    // text.
    if (text.startsWith(u'P')) {
        frame = true;
        if (title != u"Line"_s && title != u"Line-"_s)
            text.remove(0, 1);
    }
    // These two may stand anywhere in what is left, not just at the front: "12K" becomes "12".
    pitLaneMonitorRemoveFirst(text, u'K');
    pitLaneMonitorRemoveFirst(text, u'*');
}

// A tab counts as a control character too, by its Unicode category.
bool pitLaneMonitorHasControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

QString PitLaneMonitorFieldsFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"PitLaneMonitor.fields"_s);
}

QStringList DefaultPitLaneMonitorTitles()
{
    return {u"#"_s, u"Nr"_s, u"Driver"_s, u"Gap"_s, u"Lap"_s, u"Line"_s, u"Elapsed"_s, u"P"_s,
        u"PitIn"_s, u"PitLane"_s, u"CountDown"_s};
}

std::optional<QStringList> ReadPitLaneMonitorFields(const QString &fileName)
{
    std::optional<QStringList> titles
        = ReadBoundedTextLines(fileName, MaxFieldsFileBytes, PitLaneMonitorColumnCount);
    if (!titles)
        return std::nullopt;
    // One bad title rejects the whole file, which PitLaneMonitorTitlesFromFile then handles like a
    // file that could not be read.
    for (const QString &title : *titles) {
        if (pitLaneMonitorHasControl(title))
            return std::nullopt;
    }
    while (titles->size() < PitLaneMonitorColumnCount)
        titles->append(QString());
    return titles;
}

PitLaneMonitorTitlesRead PitLaneMonitorTitlesFromFile(
    const QString &dataFolder, const QStringList &current, bool reset, const QDate &today)
{
    const QString fileName = PitLaneMonitorFieldsFile(dataFolder);
    // On reset the file is neither read nor moved, so a damaged one stays where it is.
    if (reset || !QFileInfo::exists(fileName))
        return {DefaultPitLaneMonitorTitles(), false};
    if (std::optional<QStringList> titles = ReadPitLaneMonitorFields(fileName))
        return {*titles, false};
    const QString aside
        = QDir(dataFolder)
              .filePath(u"PitLaneMonitor_"_s + today.toString(u"yyyy-MM-dd"_s) + u".fields"_s);
    // QFile::rename never replaces an existing file.
    const bool moved = QFile::rename(fileName, aside);
    // The titles in use may be fewer or more than the grid's columns, so they are cut and padded
    // to the fixed count before they are returned.
    QStringList kept = current.mid(0, PitLaneMonitorColumnCount);
    while (kept.size() < PitLaneMonitorColumnCount)
        kept.append(QString());
    return {kept, !moved};
}

std::vector<int32_t> PitLaneMonitorWidths(const QStringList &titles,
    const std::vector<int32_t> &current, int32_t fallback, const PitLaneMonitorWidthOptions &o,
    const std::function<int32_t(const QString &sample)> &sampleWidth)
{
    // The result has the fixed column count whatever the size of current: extra entries are
    // ignored and missing ones keep the fallback.
    std::vector<int32_t> widths(size_t(PitLaneMonitorColumnCount), fallback);
    for (size_t c = 0; c < widths.size() && c < current.size(); ++c)
        widths[c] = current[c];
    // Looks a column up by title, since the user can order the columns freely. A title that is
    // absent changes nothing, and of two equal titles the first gets the width.
    const auto set = [&](const QString &title, int32_t width) {
        const qsizetype c = titles.indexOf(title);
        if (c >= 0 && c < PitLaneMonitorColumnCount)
            widths[size_t(c)] = width;
    };
    const auto w = [&sampleWidth](const QString &sample) { return sampleWidth(sample); };
    set(u"#"_s, w(u"00"_s));
    set(u"Nr"_s, w(u"000"_s));
    set(u"Driver"_s, o.ShowDriver ? w(u"XXXXXXXXXXXXXXX"_s) : 0);
    set(u"Gap"_s, w(u"00.0000"_s));
    set(u"Lap"_s, o.ReferenceEmpty ? w(u"0000"_s) : w(u"000"_s));
    set(u"Line"_s, o.ShowDetails ? w(u"XX0"_s) : 0);
    set(u"Elapsed"_s, o.ShowDetails ? w(u"0:00:00.0000"_s) : 0);
    set(u"P"_s, w(u"00"_s));
    // With a reference set, these two columns keep the width they came with.
    if (o.ReferenceEmpty) {
        set(u"PitIn"_s, w(u"00:00:00.0000"_s));
        set(u"PitLane"_s, w(u"00:00.0000"_s));
    }
    set(u"CountDown"_s, o.MinimumRequiredTime > 0 ? w(u"CountDown"_s) : 0);
    return widths;
}

CellStyle PitLaneMonitorCellStyle(const QString &title, const QString &text, int32_t row,
    const PitLaneMonitorRowFacts &facts, const PitLaneMonitorDrawOptions &options)
{
    CellStyle style;
    style.Align = CellAlign::Right;
    style.Background = Colors::White;
    style.Font = options.Text;
    QString shown = text;
    const QString &number = facts.CarNumber;

    if (facts.LineTrackStatus == u"Y"_s) {
        style.Background = Colors::Yellow;
        style.Font = Colors::Black;
    }
    // Replaces the caution background but leaves the font that the caution rule set.
    if (InTeamCarList(options.TeamCars, number))
        style.Background = options.TeamCarColor;

    bool frame = false;
    if (pitLaneMonitorMarkedColumn(title))
        pitLaneMonitorApplyMarkers(title, shown, style, frame);

    // The row may be yellow already, from the caution or the team colour; the laps-down sign then
    // moves to the font, since yellow on yellow would not show.
    if (options.Race && (title == u"Lap"_s || title == u"LD"_s) && facts.LapsDown
        && *facts.LapsDown > 0) {
        if (style.Background == Colors::Yellow)
            style.Font = Colors::Red;
        else
            style.Background = Colors::Yellow;
    }
    if (title == u"PitIn"_s && facts.PitTrackStatus == u"Y"_s)
        style.Background = Colors::Yellow; // the stop began under caution

    // A band below 1 would divide by zero, so it counts as 1. With a band of 2, rows 1 and 2 stay
    // plain, rows 3 and 4 are shaded ((3 - 1) / 2 = 1, odd), and rows 5 and 6 are plain again.
    // Shading darkens whatever colour the rules above chose, so it has to follow them.
    const int32_t band = options.RowsToShade > 0 ? options.RowsToShade : 1;
    if (options.ShadedRows && row >= 1 && ((row - 1) / band) % 2 == 1
        && number != options.TeamCarNumber)
        style.Background = DarkenColor(style.Background, 25);

    // Comes after the shading, so these signal colours are not darkened. At 1000 units a second a
    // limit of 5000 is 5 s: 4.2 s left gives yellow, 5 s or more gives red. A text that does not
    // read as a time keeps the colour it has.
    if (title == u"CountDown"_s && options.MinimumRequiredTime > 0) {
        if (shown.contains(u'-')) {
            style.Background = Colors::Lime; // the minimum time has passed
        } else if (const std::optional<double> left = ReadTimeText(shown)) {
            // Yellow once too little is left to launch the car; without a launch time the gap
            // threshold stands in.
            const int32_t limit = options.PitBoxToPitOutTime > 0 ? options.PitBoxToPitOutTime
                                                                 : options.GapThreshold;
            style.Background
                = *left < double(limit) / options.UnitsPerSecond ? Colors::Yellow : Colors::Red;
        }
    }

    // Runs once the background is final, because the font is checked against it.
    style.Font = ContrastingTextColor(style.Background, style.Font);
    if (frame) {
        style.OutlineWidth = 2;
        style.Outline = Colors::Blue;
    }
    style.DrawnText = shown;
    return style;
}

void StylePitLaneMonitorCells(CellTable &cells, const TPitLaneArray &currentOrder,
    const SessionModel &model, const PitLaneMonitorDrawOptions &options)
{
    // Column of the first "Nr" title. It is found before the rows are styled, as each row's car
    // number comes from it; -1 when the grid has no such column.
    int32_t nr = -1;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        GridCell &title = cells.title(c);
        title.Style = CellStyle {};
        title.Style.DrawnText = title.Text;
        title.Style.Background = options.Title;
        title.Style.Font = ContrastingTextColor(options.Title, options.Text);
        title.Style.Align = CellAlign::Centre;
        if (nr < 0 && title.Text == u"Nr"_s)
            nr = c;
    }
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        const int32_t row = r + 1;
        // Grid rows count from 0 but the order's elements are used from 1, so a length of 4 covers
        // the grid rows 0 to 2. This test also keeps currentOrder[row] in range below.
        if (row >= currentOrder.length()) {
            for (int32_t c = 0; c < cells.columnCount(); ++c) {
                GridCell &cell = cells.at(r, c);
                cell.Style = CellStyle {};
                cell.Style.Background = Colors::White;
                cell.Style.Font = options.Text;
                cell.Style.DrawnText = cell.Text;
            }
            continue;
        }
        // Fresh for each row, so a car that is not found leaves no laps down or pit status from
        // the row before.
        PitLaneMonitorRowFacts facts;
        facts.CarNumber = nr >= 0 ? RunningOrderCarNumber(cells.at(r, nr).Text) : QString();
        facts.LineTrackStatus = currentOrder[row].LineTrackStatus;
        const int32_t car = FindLiveCar(model, facts.CarNumber);
        if (car >= 0) {
            const TCompetitorInfo &info = model.LiveCompetitors[car];
            facts.LapsDown = info.LapsDown;
            // high() is the last passage's index, and there is none to read in an empty list.
            if (!info.PitLanePassages.isEmpty())
                facts.PitTrackStatus
                    = info.PitLanePassages[info.PitLanePassages.high()].TrackStatus;
        }
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            // Replaces the whole style, so nothing from an earlier styling, such as a frame, stays
            // behind.
            cell.Style
                = PitLaneMonitorCellStyle(cells.title(c).Text, cell.Text, row, facts, options);
        }
    }
}

} // namespace vantrel
