#include "analysis/scoreboard/scoreboarddraw.h"

#include "common/colorutils.h"

#include <algorithm>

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
    if (code.isEmpty())
        return ScoreboardSortMark::None;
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
    return ((gridRow - 1) / std::max(rowsToShade, 1)) % 2 == 1;
}

ScoreboardCellColors ScoreboardTireColors(const QString &text, TColor alternateTire)
{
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

} // namespace vantrel
