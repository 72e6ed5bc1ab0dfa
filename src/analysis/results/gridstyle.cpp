/*
 * Decides the look of grid cells from the options, the model and the car, and returns it as a
 * style without drawing. A title style works out the text and its contrasting colour. A row style
 * is built in layers, where a later layer overwrites the colours of an earlier one, so the order
 * of the steps is the order of precedence. State letter colours are then applied to a style the
 * caller already has.
 */
#include "analysis/results/gridstyle.h"

#include "common/colorutils.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

int32_t TeamListPosition(const QString &teamCarNumbers, const QString &number)
{
    if (teamCarNumbers.isEmpty() || number.isEmpty())
        return 0;
    // Commas around both the list and the number make only whole entries match: "2" is not found
    // in "12,7". There "12" matches at 0 and gives 1, while "7" matches further on and gives 2.
    // Blanks around an entry are not removed.
    const QString list = u',' + teamCarNumbers + u',';
    const qsizetype at = list.indexOf(u',' + number + u',');
    if (at < 0)
        return 0;
    return at == 0 ? 1 : 2;
}

bool HasOwnCarColor(const TCompetitorInfo &car, TColor defaultCarColor)
{
    // A car whose own colour happens to equal the default counts as having none.
    return car.CarColor != defaultCarColor;
}

CellStyle GridTitleStyle(
    const GridStyleOptions &options, const SessionModel &model, const QString &title)
{
    CellStyle style;
    style.DrawnText = title;
    // The star must go before the section lookup, or a marked title would not match its section's
    // name. Only the first star is removed.
    const qsizetype star = style.DrawnText.indexOf(u'*');
    if (star >= 0)
        style.DrawnText.remove(star, 1);
    if (options.UseAlternateSectionNames) {
        const int32_t section = FindSectionIndex(model, style.DrawnText);
        // A section without an alias keeps its name rather than showing a blank title.
        if (section >= 0 && !model.TrackData.SectionList[section].Alias.isEmpty())
            style.DrawnText = model.TrackData.SectionList[section].Alias;
    }
    style.Background = options.TitleColor;
    style.Font = ContrastingTextColor(options.TitleColor, options.GridFontColor);
    style.Align = CellAlign::Centre;
    return style;
}

CellStyle GridRowStyle(const GridStyleOptions &options, int32_t dataRow, const TCompetitorInfo *car)
{
    CellStyle style;
    style.Font = options.GridFontColor;
    style.Background = options.GridColor;
    // At least 1, since the band is a divisor. With 3, rows 0 to 2 stay plain, rows 3 to 5 are
    // shaded and rows 6 to 8 are plain again.
    const int32_t band = std::max(options.RowsToShade, 1);
    if (options.ShadeRows && (dataRow / band) % 2 == 1)
        style.Background = options.ShadeColor;
    if (car == nullptr)
        return style;

    switch (TeamListPosition(options.TeamCarNumbers, car->Number)) {
    case 1:
        style.Background = options.TeamCarColor;
        // The clamp comes before the cast because a larger option value would not fit into 8 bits.
        style.SizeStep = static_cast<int8_t>(std::clamp(options.GrowFont, -100, 100));
        style.Bold = options.BoldFont;
        break;
    case 2:
        style.Background = options.HighlightColor;
        break;
    default:
        break;
    }
    // The car's colour beats shading, team and highlight colours, but the team car keeps its size
    // step and bold type.
    if (options.CarColorRows && HasOwnCarColor(*car, options.DefaultCarColor))
        style.Background = car->CarColor;
    // Off track, italic replaces bold, even for the team car; the colours stay.
    if (car->OffTrack) {
        style.Italic = true;
        style.Bold = false;
    }
    return style;
}

QString DrawCellErrorCaption(const QString &gridName, int32_t column, int32_t row, int32_t left,
    int32_t top, int32_t right, int32_t bottom)
{
    return u"DrawCell error: "_s + gridName + u" ["_s + QString::number(column) + u','
        + QString::number(row) + u" RECT("_s + QString::number(left) + u',' + QString::number(top)
        + u',' + QString::number(right) + u',' + QString::number(bottom) + u')';
}

void StateLetterColours(const QString &text, CellStyle &style, TColor pitText)
{
    // Longer texts are not state letters and leave the style as it was. For a letter, only the
    // colours set in its case change, so "G" and "Y" keep the row's font colour and "P" its
    // background.
    if (text.size() != 1)
        return;
    switch (text.at(0).unicode()) {
    case u'G':
        style.Background = Colors::Lime;
        break;
    case u'K':
        style.Background = Colors::Black;
        style.Font = Colors::White;
        break;
    case u'P':
        style.Font = pitText;
        break;
    case u'R':
        style.Background = Colors::Red;
        style.Font = Colors::White;
        break;
    case u'Y':
        style.Background = Colors::Yellow;
        break;
    default:
        break;
    }
}

} // namespace vantrel
