/*
 * Works out the look of one grid cell in two stages. LiveRowStyle gives the background and font a
 * row shares, and LiveCellStyle starts from that style and lets the column title and the marks
 * inside the text override it. In both, a later rule overwrites an earlier one, so the order of
 * the blocks is their priority. Marks such as * and Y steer the colours and are mostly stripped
 * before the text goes into DrawnText. Nothing is remembered between calls.
 */
#include "analysis/livesections/livesectionsstyle.h"

#include "common/colorutils.h"
#include "model/competitor.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Equal to the default PersonalBestColor but fixed here, so changing that option does not move the
// "**" colour of Gap and Lap.
constexpr TColor PowderBlue = 0xE6E0B0;

// The number at the start of a text, 0 when there is none (a text that is no number counts 0).
double leadingNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

bool markedColumn(const QString &title)
{
    static const QStringList titles {u"Nr"_s, u"Time"_s, u"LastSpeed"_s, u"Proj."_s, u"Proj.*"_s,
        u"\u00b1 FLT"_s, u"\u00b1 P1"_s, u"\u00b1 P6"_s, u"P+"_s};
    return titles.contains(title);
}

// A null car counts as not active. The comparison is case-sensitive, unlike the "IN PIT" test
// further down.
bool active(const TCompetitorInfo *car)
{
    return car && car->Status == u"Active"_s;
}

} // namespace

bool LiveFuelWindowFlash(const LiveTeamCarFacts &team, bool race)
{
    // A window lap at or before the last stop belongs to fuel already replaced and is ignored.
    // With FuelWindowLap 30, lap 28 leaves 2 and stays quiet, lap 29 leaves 1 and flashes, and
    // laps past 30 go on flashing until a stop.
    return team.Status == u"Active"_s && race && team.FuelWindowLap > 0
        && team.FuelWindowLap > team.LastPitLap && team.FuelWindowLap - team.Laps < 2;
}

CellStyle LiveRowStyle(const LiveStyleOptions &options, int32_t gridRow, const QString &carNumber,
    const TCompetitorInfo *car, bool flashOn)
{
    const GridStyleOptions &g = options.Grid;
    CellStyle style;
    style.Font = g.GridFontColor;
    // At least 1, because the next line divides by it. With RowsToShade 2, rows 1 and 2 give band
    // 0 (plain) and rows 3 and 4 give band 1 (shaded).
    const int32_t band = g.RowsToShade < 1 ? 1 : g.RowsToShade;
    style.Background = g.ShadeRows && ((gridRow - 1) / band) % 2 == 1 ? g.ShadeColor : g.GridColor;
    const int32_t position = TeamListPosition(g.TeamCarNumbers, carNumber);
    if (position == 1) {
        style.Background = g.TeamCarColor;
        style.SizeStep = int8_t(g.GrowFont);
        style.Bold = g.BoldFont;
        if (flashOn)
            style.Background = options.FlashColor;
    } else if (position > 1) {
        style.Background = g.HighlightColor;
    }
    // Comes last, so a car's own colour replaces the shading, the team colours and the flash. The
    // default colour with pen 0 counts as no colour of its own.
    if (g.CarColorRows && car && !(car->CarColor == g.DefaultCarColor && car->PenColor == 0))
        style.Background = car->CarColor;
    return style;
}

CellStyle LiveCellStyle(const LiveStyleOptions &options, const CellStyle &row, const QString &title,
    const QString &text, const TCompetitorInfo *car, int32_t telemetryState)
{
    CellStyle style = row;
    style.Align = title == u"Name"_s ? CellAlign::Left : CellAlign::Right;
    // A blank cell keeps the row's look; no column rule or contrast step touches it.
    if (text.trimmed().isEmpty()) {
        style.DrawnText.clear();
        return style;
    }
    QString t = text;
    if (markedColumn(title)) {
        // A minus sign stays in the text, while a plus sign is only a mark and is removed.
        if (t.startsWith(u'-')) {
            style.Background = options.SessionBestColor;
        } else if (t.startsWith(u'+')) {
            style.Background = options.SessionBestColor;
            t.remove(0, 1);
        } else if (t.startsWith(u'*')) {
            // "*+12.3" gets the session-best colour and "*12.3" the personal-best one; both are
            // drawn as "12.3".
            style.Background
                = t.indexOf(u'+', 1) > 0 ? options.SessionBestColor : options.PersonalBestColor;
            if (t.startsWith(u"**"_s))
                style.Font = Colors::Red;
            t.remove(u'*');
            t.remove(u'+');
        }
    }

    const bool race = options.Race;
    const bool telemetryStale = telemetryState >= 2 && telemetryState != 7;
    if (title == u"Nr"_s) {
        if (car && car->CarColor != options.Grid.DefaultCarColor)
            style.Background = car->CarColor;
        if (!t.isEmpty()) {
            const QChar letter = t.back();
            // The suffix counts only if that letter occurs nowhere earlier: "12C" turns black and
            // is drawn as "12". An ordinary digit at the end matches no case and is kept.
            if (t.indexOf(letter) == t.size() - 1) {
                bool mark = true;
                if (letter == u'C' || letter == u'K')
                    style.Background = Colors::Black;
                else if (letter == u'Y')
                    style.Background = Colors::Yellow;
                else if (letter == u'R')
                    style.Background = Colors::Red;
                else
                    mark = false;
                if (mark)
                    t.chop(1);
            }
        }
        style.Font = Colors::Black;
    } else if (title == u"Gap"_s) {
        if (race) {
            // In a race the gap drops the row's colours for the plain grid ones, so only the star
            // marks colour it.
            style.Font = options.Grid.GridFontColor;
            style.Background = options.Grid.GridColor;
            if (t.startsWith(u"**"_s))
                style.Background = PowderBlue;
            else if (t.startsWith(u'*'))
                style.Background = options.LappedCarColor;
        }
        // Removing the stars here also keeps the shared mark rules at the end from colouring the
        // cell again.
        t.remove(u'*');
        t.remove(u'+');
    } else if (title == u"Lap"_s) {
        if (race) {
            if (t.startsWith(u"**"_s))
                style.Background = PowderBlue;
            else if (t.startsWith(u'*'))
                style.Background = options.LappedCarColor;
        }
        t.remove(u'*');
        t.remove(u'+');
        style.Font = Colors::Black;
    } else if (title == u"Speed"_s) {
        // Stale telemetry is tested first, so it hides the number whatever the car's status.
        if (telemetryStale) {
            style.Background = Colors::Silver;
            t = u"---.---"_s;
        } else if (!t.contains(u"--"_s) && active(car)) {
            const double speed = leadingNumber(t);
            if (speed < 10)
                style.Background = Colors::Red;
            else if (speed < 50)
                style.Background = Colors::Yellow;
        } else if (car && !active(car)) {
            // Adds " P" for a car in the pits, otherwise the first letter of its status, directly
            // behind the speed.
            t += car->Status.compare(u"IN PIT"_s, Qt::CaseInsensitive) == 0 ? u" P"_s
                                                                            : car->Status.left(1);
        }
    } else if (title == u"RPM"_s) {
        if (active(car)) {
            // State 7 is judged even when the text holds dashes; such a text reads as 0 and turns
            // red.
            if ((!t.contains(u"--"_s) && telemetryState < 2) || telemetryState == 7) {
                const double rpm = leadingNumber(t);
                if (rpm < 1000)
                    style.Background = Colors::Red;
                else if (rpm < 3000)
                    style.Background = Colors::Yellow;
            } else {
                style.Background = Colors::Silver;
                t = u"-----"_s;
            }
        } else if (telemetryStale) {
            style.Background = Colors::Silver;
            t = u"-----"_s;
        }
    } else if (title == u"Lat"_s || title == u"Long"_s) {
        if (!t.contains(u"--"_s) && leadingNumber(t) == 0)
            style.Background = Colors::Red;
    } else if (title == u"Pace"_s) {
        style.Font = Colors::Black;
        if (t.startsWith(u'*')) {
            style.Background = Colors::Yellow;
            t.remove(0, 1);
        }
    } else if (title == u"Diff"_s) {
        // Outside a race the star stays in the text and the shared rules below give it the
        // personal-best colour.
        if (race) {
            style.Font = options.Grid.GridFontColor;
            if (t.startsWith(u'*')) {
                style.Background = Colors::Yellow;
                t.remove(0, 1);
            }
        }
    }

    // Names are exempt, or a driver whose name starts with Y would turn yellow and lose the
    // letter. In other columns "Y*12" becomes a yellow "12" with red as the wanted font.
    if (title != u"Name"_s && t.startsWith(u'Y')) {
        style.Background = Colors::Yellow;
        if (t.size() > 1 && t.at(1) == u'*')
            style.Font = Colors::Red;
        t.remove(u'Y');
    } else if (t.startsWith(u"**"_s)) {
        style.Background = options.SessionBestColor;
    } else if (t.startsWith(u'*')) {
        style.Background = options.PersonalBestColor;
    }
    t.remove(u'*');
    // Must follow every rule above, since it needs the final background to settle the font.
    style.Font = ContrastingTextColor(style.Background, style.Font);
    style.DrawnText = t;
    return style;
}

} // namespace vantrel
