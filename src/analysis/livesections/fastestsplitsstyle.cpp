/*
 * Colours and aligns the fastest-splits cells once their texts are written. Each cell starts from
 * its row's grid style, takes a background chosen by grid row and by the track section its title
 * names, and ends with a contrast check on the font. Rows 2, 3, 5 and 6 take their colours from
 * the team car's difference laps in the model, while row 7 and the car-number lookup read the cell
 * text. The fill therefore has to come first, and DrawnText is copied from the same text.
 */
#include "analysis/livesections/fastestsplitsstyle.h"

#include "common/colorutils.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/tcolor.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The entry of a difference lap for the section when it holds a difference.
const TSectionTimes *differenceOf(const TLapTimes &lap, int32_t section)
{
    // Titles that name no section arrive as -1, and a lap may hold fewer entries than the track
    // has sections; both count as no difference, as does a stored time of 0.
    if (section < 0 || section >= lap.SectionTimes.length())
        return nullptr;
    const TSectionTimes &entry = lap.SectionTimes[section];
    return entry.SectionTime != 0 ? &entry : nullptr;
}

bool plainLiveTitle(const QString &title)
{
    // Under these live titles row 7 is not treated as a delta, so it never gets the gain mark.
    static const QStringList titles {
        u"Time"_s, u"Proj."_s, u"Proj.*"_s, u"FastTime"_s, u"LapSpeed"_s, u"FastSpeed"_s};
    return titles.contains(title);
}

// The car a row stands for: the number in its "Nr" cell (column 2 without one), found in the
// view's field; null when it is not there.
const TCompetitorInfo *rowCar(const CellTable &cells, SessionModel &model, int32_t row)
{
    int32_t column = 2;
    for (int32_t c = 0; c < cells.columnCount(); ++c) {
        if (cells.title(c).Text == u"Nr"_s) {
            column = c;
            break;
        }
    }
    if (column >= cells.columnCount())
        return nullptr;
    QString number = cells.at(row, column).Text;
    // One K and one C are dropped before the lookup, so "K12" is searched as "12".
    if (const qsizetype k = number.indexOf(u'K'); k >= 0)
        number.remove(k, 1);
    if (const qsizetype c = number.indexOf(u'C'); c >= 0)
        number.remove(c, 1);
    number = number.trimmed();
    if (number.isEmpty())
        return nullptr;
    // The pointer refers into ViewCompetitors, so it is good only while that list stays unchanged.
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    return index >= 0 && index < model.ViewCompetitors.length() ? &model.ViewCompetitors[index]
                                                                : nullptr;
}

} // namespace

std::optional<TColor> SplitDeltaColor(const SplitsStyleOptions &o, const TSectionTimes &entry)
{
    switch (entry.Rank) {
    case 1:
        return o.DeltaR1Color;
    case 2:
        return o.DeltaR2Color;
    case 3:
        return o.DeltaR3Color;
    default:
        // Rank 4 with a difference of 120 takes DeltaRColor, with -120 DeltaGColor.
        if (entry.Rank <= 0)
            return std::nullopt;
        return entry.SectionTime > 0 ? o.DeltaRColor : o.DeltaGColor;
    }
}

void StyleFastestSplits(CellTable &cells, SessionModel &model, const QStringList &liveTitles,
    const SplitsStyleOptions &o)
{
    const TCompetitorInfo &team = model.TeamCarInfo;
    for (int32_t r = 0; r < cells.rowCount(); ++r) {
        const int32_t gridRow = r + 1;
        const TCompetitorInfo *car = rowCar(cells, model, r);
        const CellStyle row = GridRowStyle(o.Grid, r, car);
        for (int32_t c = 0; c < cells.columnCount(); ++c) {
            GridCell &cell = cells.at(r, c);
            const QString &title = cells.title(c).Text;
            CellStyle style = row;
            QString bare = title;
            if (const qsizetype star = bare.indexOf(u'*'); star >= 0)
                bare.remove(star, 1);
            const int32_t section = bare.isEmpty() ? -1 : FindSectionIndex(model, bare);
            // A null entry or one without a rank leaves the background set so far, so the row
            // colour shows through.
            const auto colour = [&](const TSectionTimes *entry) {
                if (entry) {
                    if (const auto delta = SplitDeltaColor(o, *entry))
                        style.Background = *delta;
                }
            };
            switch (gridRow) {
            case 1:
                if (o.Delta == LiveDeltaReference::BestSplits)
                    style.Background = o.SessionBestColor;
                break;
            case 2:
            case 3: {
                if (gridRow == 2)
                    style.Background = o.Grid.TeamCarColor;
                // The difference to the session best comes first; if that reference is off or the
                // section has no such difference, the optimal-lap difference is used.
                const TSectionTimes *entry = o.VsSessionOptimal
                    ? differenceOf(team.OptimalToSessionBest, section)
                    : nullptr;
                colour(entry ? entry : differenceOf(team.OptimalLapDelta, section));
                break;
            }
            case 4:
                if (o.Delta == LiveDeltaReference::BestLap || o.Delta == LiveDeltaReference::P1Lap)
                    style.Background = o.SessionBestColor;
                break;
            case 5:
            case 6:
                if (gridRow == 5)
                    style.Background = o.Grid.TeamCarColor;
                if (const TSectionTimes *entry = differenceOf(team.BestLapDelta, section)) {
                    style.Font = Colors::White;
                    colour(entry);
                }
                break;
            case 7: {
                // A column beyond the live titles gets an empty title and is judged as a time
                // delta.
                const QString live = c < liveTitles.size() ? liveTitles.at(c) : QString();
                if (plainLiveTitle(live))
                    break;
                // Speeds gain upwards, times downwards.
                const bool speed = live.contains(u'*') || live.startsWith(u'T');
                // A time delta of "-0.12" is a gain, but a speed delta needs a text without a
                // minus; an empty speed cell is no gain.
                const bool gain = speed ? !cell.Text.isEmpty() && !cell.Text.contains(u'-')
                                        : cell.Text.contains(u'-');
                if (gain)
                    style.Background = Colors::Lime;
                break;
            }
            default:
                break;
            }
            // This comes after the row rules so that a car's own colours win in its number cell.
            if (title == u"Nr"_s && car && car->CarColor != o.Grid.DefaultCarColor) {
                style.Background = car->CarColor;
                style.Font = car->PenColor;
            }
            // Contrast needs the final background, so it follows every rule that can change it.
            style.Font = ContrastingTextColor(style.Background, style.Font);
            style.Align = title.contains(u'.') ? CellAlign::Right : CellAlign::Centre;
            style.DrawnText = cell.Text;
            cell.Style = style;
        }
    }
}

} // namespace vantrel
