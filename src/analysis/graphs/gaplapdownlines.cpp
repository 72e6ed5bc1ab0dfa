#include "analysis/graphs/gapanalysispass.h"

#include "common/colorutils.h"
#include "platform/checked.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor LapDownCautionColor = 0x000000;

} // namespace

// Line n at lap j is the gap of the car that led lap j + n, taken at the end of that lap: a car
// running along line n is n laps down on the leader.
void GapAnalysisPass::drawLapDownLines(int32_t &SeriesUsed)
{
    const TCompetitorInfo *leader = carAt(m_leader);
    if (!leader || leader->ElapsedTime <= 0)
        return;
    const TLapChartPositions &chart = m_model.LapChartPositions;
    // A line beyond the lap chart's rows has no lap leader to measure.
    const int64_t lines = lineCount(leader->ElapsedTime, leader->Laps, chart.length());
    const bool lapLeaders = m_o.gapReference == GapReference::LapLeader;

    for (int64_t n = 1; n <= lines; ++n) {
        GraphSeries &series
            = extraSeries(SeriesUsed, *leader, unlistedColor(), QString::number(n) + u"-Lap"_s);
        // The car of the last measured lap carries the line on; none visited: the leader.
        const TCompetitorInfo *last = leader;
        for (int64_t j = 1; j <= leader->Laps - n; ++j) {
            const std::optional<int64_t> found = lapLeader(j + n);
            const TCompetitorInfo *c = found ? carAt(*found) : nullptr;
            last = c;
            if (!c || !ValidIndex(j, c->LapList.length()) || c->LapList[j].LapTime <= 0)
                continue;
            const bool caution = m_o.LapStatus && ValidIndex(j, chart.length())
                && chart[j].length() >= 2 && chart[j][1].TrackStatus.startsWith(u'Y');
            if (lapLeaders) {
                if (const std::optional<int64_t> reference = lapLeader(j))
                    m_referenceCar = *reference;
            }
            if (!ValidIndex(j + n, c->LapList.length()) || c->LapList[j + n].ElapsedTime <= 0)
                continue;
            const int64_t later = c->LapList[j + n].ElapsedTime;
            std::optional<int64_t> gap;
            if (m_average) {
                if (cautionOffset(j))
                    gap = checkedSub(later, pace(j, j));
            } else {
                gap = gapToReference(later, j);
            }
            if (!gap)
                continue;
            addGapPoint(series, *gap, caution ? LapDownCautionColor : series.color, j,
                c->LapList[j].TOD, c->LapList[j].ElapsedTime);
        }

        const TCompetitorInfo *c = last;
        if (m_o.ExtrapolateLaps > 0 && c && c->LapTime > 0 && c->Status == u"Active"_s
            && ValidIndex(c->Laps, c->LapList.length())) {
            const TColor lighter = LightenColorFlat(series.color, 50);
            for (int64_t j = int64_t(c->Laps) + 1; j <= int64_t(c->Laps) + m_o.ExtrapolateLaps;
                 ++j) {
                const int64_t later = *extrapolatedTime(*c, j + n, false);
                const std::optional<int64_t> gap = extrapolatedGap(later, j, *c);
                if (!gap)
                    continue;
                addGapPoint(series, *gap, lighter, j, *extrapolatedTime(*c, j + n, true), later);
            }
        }
        ++SeriesUsed;
    }
}

} // namespace vantrel
