/*
 * Turns a column code, a cell's text and a car's data into the CellStyle of a grid cell; nothing
 * here paints or keeps state between calls. Title cells come from ScoreboardHeaderStyle, which
 * joins a label with a sort mark. Data cells take two steps: ScoreboardRowColors settles the
 * colours of the row, then ScoreboardCellStyle starts from such a pair and lets the column's rule
 * replace it. ScoreboardPositionSymbol works on a CellStyle that already exists and sets only the
 * symbol, its fill and the pit circle.
 */
#include "analysis/scoreboard/scoreboarddraw.h"

#include "analysis/results/cellimages.h"
#include "common/colorutils.h"
#include "model/competitor.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

QString ScoreboardHeaderLabel(const QString &code, bool showSpeed)
{
    if (code == u"OR"_s || code == u"QRank"_s)
        return u"P"_s;
    if (code == u"QLaps"_s)
        return u"NL"_s;
    if (code == u"QTotal"_s && showSpeed)
        return u"Avg. SPD"_s;
    return code;
}

ScoreboardSortMark ScoreboardSortMarkOf(const QString &code, const QString &sortIndexName)
{
    // An empty code would equal an empty index name below and put an ascending mark on a blank
    // column.
    if (code.isEmpty())
        return ScoreboardSortMark::None;
    // "POS" answers to four index names: "P", "POS", "P DESC" and "POS DESC". The comparison is
    // exact, including case and blanks.
    const QString own = code == u"POS"_s ? u"P"_s : code;
    if (sortIndexName == own || sortIndexName == code)
        return ScoreboardSortMark::Ascending;
    if (sortIndexName == own + u" DESC"_s || sortIndexName == code + u" DESC"_s)
        return ScoreboardSortMark::Descending;
    return ScoreboardSortMark::None;
}

bool ScoreboardRowShaded(int32_t gridRow, int32_t rowsToShade)
{
    if (gridRow < 1)
        return false;
    // With rowsToShade 3, rows 1 to 3 give 0 and stay plain, rows 4 to 6 give 1 and are shaded,
    // and row 7 gives 2 and is plain again. The max keeps a count of 0 from dividing by zero.
    return ((gridRow - 1) / std::max(rowsToShade, 1)) % 2 == 1;
}

ScoreboardCellColors ScoreboardTireColors(const QString &text, TColor alternateTire)
{
    // front() needs a non-empty string, so empty text becomes the null character, which matches no
    // letter and ends at the last return. Only capitals match.
    const QChar first = text.isEmpty() ? QChar() : text.front();
    if (first == u'A')
        return {alternateTire, ContrastingTextColor(alternateTire, Colors::White)};
    if (first == u'P')
        return {Colors::Black, Colors::White};
    if (first == u'W')
        return {Colors::Blue, Colors::White};
    return {Colors::White, Colors::Black};
}

ScoreboardCellColors ScoreboardStatusColors(
    const QString &text, TColor rowBackground, TColor windowText)
{
    if (text == u"In Pit"_s)
        return {Colors::Red, Colors::White};
    if (text == u"Active"_s)
        return {rowBackground, ContrastingTextColor(rowBackground, windowText)};
    return {rowBackground, ContrastingTextColor(rowBackground, Colors::Silver)};
}

TColor TrackStatusColor(const QString &trackStatus, bool arrow)
{
    const QChar first = trackStatus.isEmpty() ? QChar() : trackStatus.front();
    switch (first.unicode()) {
    case u'Y':
        return Colors::Yellow;
    case u'R':
        return Colors::Red;
    case u'C':
        return Colors::Black;
    case u'K':
        return arrow ? Colors::Lime : Colors::Black;
    case u'U':
        return Colors::White;
    // "G" lands here, together with lower-case letters and the null character of an empty status.
    default:
        return Colors::Lime;
    }
}

CellStyle ScoreboardHeaderStyle(
    const QString &code, const QString &sortIndexName, bool showSpeed, TColor title, TColor text)
{
    CellStyle style;
    style.DrawnText = ScoreboardHeaderLabel(code, showSpeed);
    style.Background = title;
    style.Font = ContrastingTextColor(title, text);
    style.Align = CellAlign::Centre;
    // Looked up by code because labels are not unique: "OR" and "QRank" both read "P", and by
    // label both would be marked on a board sorted by "P".
    switch (ScoreboardSortMarkOf(code, sortIndexName)) {
    case ScoreboardSortMark::Ascending:
        style.Symbol = CellSymbol::SortAscending;
        break;
    case ScoreboardSortMark::Descending:
        style.Symbol = CellSymbol::SortDescending;
        break;
    case ScoreboardSortMark::None:
        break;
    }
    return style;
}

bool ScoreboardAdvancing(const QString &sessionCode, const TCompetitorInfo &car)
{
    // A position of 0 has to be ruled out here, since it would pass the "below 7" and "below 13"
    // tests.
    const bool placed = car.QualifyingPosition > 0;
    const bool timed = car.FastTime > 0;
    if (sessionCode == u"CQ01"_s)
        return placed && car.Rank < 7 && timed;
    if (sessionCode == u"CQ02"_s)
        return placed && car.QualifyingPosition < 13 && timed;
    if (sessionCode == u"CQ03"_s)
        return placed && car.QualifyingPosition < 7 && timed;
    if (sessionCode == u"CQ04"_s)
        return placed && car.QualifyingPosition < 7;
    return false;
}

namespace {

// A highlight keeps a text that stands out from it; otherwise white on dark, black on light.
TColor highlightText(TColor background, TColor text)
{
    // A background of lightness 60 keeps a text of 5 (55 apart) but not one of 20 (40 apart); that
    // one becomes black, as 60 is not below 50.
    if (std::abs(ColorLightness(background) - ColorLightness(text)) >= 51.0)
        return text;
    return ColorLightness(background) < 50.0 ? Colors::White : Colors::Black;
}

bool listedIn(const QString &teamCars, const QString &number)
{
    // The added commas make whole entries match: in "12,21" the number "1" is not found, because
    // ",12,21," has no ",1,". Blanks count, so an entry written " 21" does not match "21".
    return !teamCars.isEmpty() && (u","_s + teamCars + u","_s).contains(u","_s + number + u","_s);
}

} // namespace

ScoreboardCellColors ScoreboardRowColors(
    const ScoreboardRowFacts &row, const TCompetitorInfo *car, const ScoreboardCarLook &look)
{
    // The rules below run from weakest to strongest: each one that applies overwrites the colours
    // before it, so moving a block changes which colour wins.
    ScoreboardCellColors colors {row.Band, row.WindowText};
    if (car) {
        // Two strengths of lime keep the shading bands visible among advancing rows. The text
        // colour stays as it was.
        if (row.Advancement && ScoreboardAdvancing(row.SessionCode, *car))
            colors.Background = row.Shaded ? Colors::Lime : DarkenColor(Colors::Lime, 25);
        if (listedIn(look.TeamCars, car->Number) || car->FirstName.startsWith(u'*')) {
            colors.Background = look.Highlight;
            colors.Font = highlightText(colors.Background, colors.Font);
        }
        // This tests the text shown in the row, the rule above the car's own number. Where both
        // match, the team car colour replaces the highlight.
        if (listedIn(look.TeamCars, row.NrText)) {
            colors.Background = look.TeamCar;
            colors.Font = highlightText(colors.Background, colors.Font);
        }
        // A car colour equal to the default counts as no colour of its own. Otherwise both colours
        // are taken as they are, without highlightText.
        if (TColor(car->CarColor) != look.DefaultCarColor) {
            colors.Background = TColor(car->CarColor);
            colors.Font = TColor(car->PenColor);
        }
    }
    // Outside the car block, so it also applies to a row without a known car. Only the background
    // changes; ScoreboardCellStyle later passes the text colour through ContrastingTextColor
    // against it.
    if (row.OnTrack)
        colors.Background = Colors::Yellow;
    return colors;
}

void ScoreboardPositionSymbol(
    CellStyle &style, const TCompetitorInfo &car, const ScoreboardSymbolFacts &facts, bool gained)
{
    // Divides stored times into seconds: with TimeUnit 10 the unit is 10000, so 6000000 is 600
    // seconds. A TimeUnit below 1 counts as 1.
    const double unit = 1000.0 * std::max(facts.TimeUnit, 1);
    const auto crossing = [&] {
        style.Symbol = gained ? CellSymbol::Arrow : CellSymbol::Circle;
        style.SymbolFill = TrackStatusColor(car.TrackStatus, gained);
    };
    if (facts.RunType == u"R"_s) {
        // The leader's own time satisfies the >=, so the leader is marked too. At the leader's
        // next crossing LeaderElapsed grows and the other cars lose the mark until they cross
        // again.
        if (facts.LeaderElapsed > 0 && car.ElapsedTime >= facts.LeaderElapsed) {
            crossing();
        } else if (car.ElapsedTime > 0
            && (double(car.ElapsedTime) + 1.5 * double(car.LapTime)) / unit
                < facts.SessionSeconds) {
            // For a last crossing at 600 seconds and a lap of 60, the square appears once the
            // session passes 690 seconds and turns black once it passes 720.
            style.Symbol = CellSymbol::Square;
            const bool lapOverdue = (double(car.ElapsedTime) + 2.0 * double(car.LapTime)) / unit
                < facts.SessionSeconds;
            style.SymbolFill = lapOverdue ? Colors::Black : Colors::Silver;
        }
    } else if (car.ElapsedTime >= 0 && double(car.ElapsedTime) / unit < facts.SessionSeconds
        && (double(car.ElapsedTime) + facts.CrossingHighlightTime) / unit > facts.SessionSeconds) {
        // With the default unit and highlight time, 50000 / 1000 is 50 seconds: a crossing at 600
        // is marked while the session is between 600 and 650, both ends excluded.
        crossing();
    }
    // Assigned on every path, so an earlier pit circle is cleared. Symbol and SymbolFill, by
    // contrast, keep their former values when no rule above applied.
    style.PitCircle = car.Status.toUpper() == u"IN PIT"_s;
}

ScoreboardPushToPass ScoreboardPushToPassOf(const TCompetitorInfo &car)
{
    const TTelemetryData &sample = car.Telemetry;
    ScoreboardPushToPass p2p;
    p2p.P2PActive = sample.PushToPassActive;
    const double count = std::nearbyint(sample.PushToPassEvent);
    // The range is tested before the cast, because converting a double that does not fit into
    // int32_t is undefined. Zero, negative and too large counts become 0.
    p2p.P2PCount = count > 0 && count <= std::numeric_limits<int32_t>::max() ? int32_t(count) : 0;
    p2p.P2PRemaining = sample.PushToPassRemain;
    return p2p;
}

CellStyle ScoreboardCellStyle(const QString &code, const QString &text,
    const ScoreboardCellColors &row, const TCompetitorInfo *car, TColor alternateTire,
    TColor windowText)
{
    CellStyle style;
    style.DrawnText = text;
    style.Background = row.Background;
    // The row's pair may not contrast yet, as after the yellow of the car on track. Columns that
    // change the background below must set the text colour again.
    style.Font = ContrastingTextColor(row.Background, row.Font);
    style.Align = CellAlign::Right;
    if (car && (code == u"P"_s || code == u"POS"_s || code == u"OR"_s)) {
        // Removes the first "*" only, so "12*" is drawn as "12".
        if (const qsizetype star = text.indexOf(u'*'); star >= 0)
            style.DrawnText = QString(text).remove(star, 1);
    } else if (code == u"Tire"_s && !text.isEmpty()) {
        const ScoreboardCellColors colors = ScoreboardTireColors(text, alternateTire);
        style.Background = colors.Background;
        style.Font = ContrastingTextColor(colors.Background, colors.Font);
        style.Align = CellAlign::Centre;
    } else if (car && (code == u"P2P"_s || code == u"OT"_s)) {
        const ScoreboardPushToPass p2p = ScoreboardPushToPassOf(*car);
        if (p2p.P2PActive) {
            // Adding 0.0 turns a negative zero into a plain one: -0.3 rounds to -0.0, which would
            // otherwise print as "-0".
            const QString remaining
                = QString::number(std::nearbyint(p2p.P2PRemaining) + 0.0, 'f', 0);
            // With a count of 3 and 41.6 remaining the cell reads "3/42"; with a count of 0 it
            // reads "42".
            style.DrawnText
                = p2p.P2PCount > 0 ? QString::number(p2p.P2PCount) + u'/' + remaining : remaining;
            style.Background = Colors::Lime;
            style.Font = highlightText(Colors::Lime, row.Font);
        }
        style.Font = ContrastingTextColor(style.Background, style.Font);
        style.Align = CellAlign::Centre;
    } else if (code == u"Status"_s) {
        const ScoreboardCellColors colors
            = ScoreboardStatusColors(text, style.Background, windowText);
        style.Background = colors.Background;
        style.Font = colors.Font;
    } else if (code == u"Name"_s) {
        style.Align = CellAlign::Left;
    } else if (code == u"LD"_s || code == u"LapsDown"_s) {
        // Only a real deficit is marked: empty text and "0" keep the row's background.
        if (!text.isEmpty() && text != u"0"_s)
            style.Background = Colors::Yellow;
        style.Font = ContrastingTextColor(style.Background, row.Font);
        style.Align = CellAlign::Left;
    } else if (code == u"Engine"_s) {
        // The painter falls back to the text when the picture is missing.
        if (const QString file = LogoFileName(text.trimmed()); !file.isEmpty())
            style.Image = LogoImageKey(file);
    }
    return style;
}

} // namespace vantrel
