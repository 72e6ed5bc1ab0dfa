/*
 * Turns the filled grid table into painted looks without touching the cell texts themselves.
 * StyleRunningOrderCells runs after the fill, gathers the facts of each live row once and asks
 * RunningOrderCellStyle for every cell of that row. That function works in layers, from flag and
 * team colours through marks, laps down, shading and rejoin signs to the pit frame, and a later
 * layer replaces or darkens the background an earlier one left. The stripped text goes into
 * DrawnText while Text keeps its marks, so the same table can be styled again.
 */
#include "analysis/runningorder/runningorderdraw.h"

#include "common/colorutils.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <array>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor Fuchsia = 0xFF00FF;

void removeFirst(QString &text, QChar c)
{
    const qsizetype at = text.indexOf(c);
    if (at >= 0)
        text.remove(at, 1);
}

bool orderMarkedColumn(const QString &title)
{
    // Titles must match exactly, so frozen columns such as "Nr-" are left alone and their letters
    // stay in the painted text.
    return title == u"Nr"_s || title == u"Line"_s || title == u"Elapsed"_s || title == u"Gap"_s
        || title == u"P"_s;
}

// The marks of the "Nr", "Line", "Elapsed", "Gap" and "P" cells, in their fixed order: each
// rule reads the text the rule before it left, and a later colour wins.
void applyMarks(const QString &title, QString &text, CellStyle &style, bool &pit)
{
    const auto leading = [&text](QStringView mark) { return text.startsWith(mark); };
    if (leading(u"R")) {
        style.Background = Colors::Red;
        style.Font = Colors::White;
        removeFirst(text, u'R');
    }
    // Only the star goes here; the "P" is left for the pit test below. In an "Nr" cell "*P12"
    // becomes "P12", then "12" with pit set.
    if (leading(u"*P")) {
        style.Background = Colors::Red;
        style.Font = Colors::White;
        removeFirst(text, u'*');
    }
    const std::array<std::pair<QChar, TColor>, 3> backgrounds {
        {{u'Y', Colors::Yellow}, {u'U', Colors::Aqua}, {u'G', Colors::Lime}}};
    for (const auto &[mark, colour] : backgrounds) {
        if (text.startsWith(mark)) {
            style.Background = colour;
            removeFirst(text, mark);
        }
    }
    if (leading(u"*")) {
        style.Font = Colors::Red;
        removeFirst(text, u'*');
    }
    if (leading(u"O")) {
        style.Background = Fuchsia;
        removeFirst(text, u'O');
    }
    const bool line = title == u"Line"_s;
    // A "Line" cell loses a closing "P", which the fill adds for a car with pit status, but keeps
    // a leading one as part of the name shown.
    if (text.endsWith(u'P')) {
        pit = true;
        if (line)
            text.chop(1);
    } else if (leading(u"P")) {
        pit = true;
        if (!line)
            removeFirst(text, u'P');
    }
    // "K" sets no colour and is just dropped, and so is a star that stood behind it: "K*12" is
    // shown as "12" in the colours it already had.
    removeFirst(text, u'K');
    removeFirst(text, u'*');
}

} // namespace

QString RunningOrderCarNumber(const QString &nrText)
{
    QString number = nrText;
    for (const QChar mark : {u'G', u'Y', u'U', u'K', u'P', u'*'})
        removeFirst(number, mark);
    return number.trimmed();
}

CellStyle RunningOrderCellStyle(const QString &title, const QString &text, int32_t row,
    const RunningOrderRowFacts &facts, const RunningOrderDrawOptions &options)
{
    CellStyle style;
    style.Align = CellAlign::Right;
    style.Background = options.Window;
    style.Font = options.Text;
    QString shown = text;
    const QString &number = facts.CarNumber;
    // Without the empty test, a row with no car number would match an unset TeamCarNumber.
    const bool teamCar = !number.isEmpty() && number == options.TeamCarNumber;

    if (facts.LineFlag == u"Y"_s) {
        style.Background = Colors::Yellow;
        style.Font = Colors::Black;
    }
    // The team car's own colour goes before the list's. The commas put around both sides make the
    // match whole: "1" is not found in "12,21", because ",12,21," holds no ",1,".
    if (teamCar) {
        style.Background = options.TeamCarColor;
    } else if (options.HighlightTeamCars
        && (u","_s + options.TeamCars + u","_s).contains(u","_s + number + u","_s)) {
        style.Background = options.HighlightColor;
    }

    bool pit = false;
    if (orderMarkedColumn(title))
        applyMarks(title, shown, style, pit);

    if (options.HighlightLeadLap && options.Race && (title == u"Lap"_s || title == u"LD"_s)
        && facts.LapsDown) {
        if (*facts.LapsDown >= 1) {
            // On a background that is already yellow the lapped car shows by red text instead.
            if (style.Background == Colors::Yellow)
                style.Font = Colors::Red;
            else
                style.Background = Colors::Yellow;
        } else {
            style.Background = Colors::White;
        }
    }

    // A setting of 0 or less counts as 1, which keeps the division valid. With 2, rows 1 and 2
    // stay plain, 3 and 4 are darkened, 5 and 6 are plain again.
    const int32_t band = options.RowsToShade > 0 ? options.RowsToShade : 1;
    if (options.ShadedRows && row >= 1 && ((row - 1) / band) % 2 == 1
        && number != options.TeamCarNumber)
        style.Background = DarkenColor(style.Background, 25);

    // These are the rejoin signs from fillTeamGaps. It takes two minus signs to make a mark, so a
    // negative gap keeps its single one.
    if (title == u"Gap2Us"_s || title == u"BehindUs"_s) {
        if (shown.startsWith(u"--"_s)) {
            style.Background = Colors::Red;
            shown = shown.mid(2);
        } else if (shown.startsWith(u'+')) {
            style.Background = Colors::Lime;
            shown = shown.mid(1);
        }
    }

    if (pit) {
        style.Background = Colors::Blue;
        style.OutlineWidth = 2;
        style.Outline = Colors::Blue;
    }
    // Has to follow the last background change, since the text colour is chosen against the final
    // background.
    style.Font = ContrastingTextColor(style.Background, style.Font);
    style.DrawnText = shown;
    return style;
}

CellStyle RunningOrderTitleStyle(const QString &title, TColor titleColor, TColor text)
{
    CellStyle style;
    style.DrawnText = title;
    style.Background = titleColor;
    style.Font = ContrastingTextColor(titleColor, text);
    style.Align = CellAlign::Centre;
    return style;
}

int32_t FindViewCar(const SessionModel &model, const QString &number)
{
    if (number.trimmed().isEmpty())
        return -1;
    const ArrayOfCompetitors &cars = model.ViewCompetitors;
    for (int64_t i = cars.length() - 1; i >= 0; --i) {
        if (cars[i].Number == number)
            return int32_t(i);
    }
    return -1;
}

void StyleRunningOrderCells(CellTable &cells, const TRunningOrderArray &liveOrder,
    const SessionModel &model, const RunningOrderDrawOptions &options, TColor titleColor)
{
    int32_t nr = -1;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        GridCell &title = cells.title(c);
        title.Style = RunningOrderTitleStyle(title.Text, titleColor, options.Text);
        if (nr < 0 && title.Text == u"Nr"_s)
            nr = c;
    }
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        const int32_t row = r + 1; // grid row: element row of the live order
        // Grid rows start at element 1, so a live order of length 4 covers rows 1 to 3. Later rows
        // get a fresh style, which drops colours left from an earlier pass.
        if (row >= liveOrder.length()) {
            for (int32_t c = 0; c < cells.columnCount(); ++c) {
                GridCell &cell = cells.at(r, c);
                cell.Style = CellStyle {};
                cell.Style.DrawnText = cell.Text;
                cell.Style.Align = CellAlign::Left;
            }
            continue;
        }
        RunningOrderRowFacts facts;
        facts.CarNumber = nr >= 0 ? RunningOrderCarNumber(cells.at(r, nr).Text) : QString();
        facts.LineFlag = liveOrder[row].LineFlag;
        // The car is looked up only when the lap colouring will use it; otherwise LapsDown stays
        // empty and that step is skipped.
        if (options.HighlightLeadLap && options.Race && !facts.CarNumber.isEmpty()) {
            const int32_t car = FindViewCar(model, facts.CarNumber);
            if (car >= 0)
                facts.LapsDown = model.ViewCompetitors[car].LapsDown;
        }
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            cell.Style = RunningOrderCellStyle(cells.title(c).Text, cell.Text, row, facts, options);
        }
    }
}

} // namespace vantrel
