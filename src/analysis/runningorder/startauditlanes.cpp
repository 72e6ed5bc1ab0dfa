/*
 * Deals the cars of one order out to parallel start lanes and turns lanes into grid texts.
 * SplitFreezeOrder rewrites both lane lists of StartAuditLanes; FillFreezeOrderGrids reads them
 * and builds one CellTable per lane without changing them. Crossing data has to be put into
 * CrossingLanes between the two calls, since a split clears it.
 */
#include "analysis/runningorder/startauditlanes.h"

#include "common/timetext.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

void SplitFreezeOrder(StartAuditLanes *lanes, const TRunningOrderArray &order)
{
    if (!lanes)
        return;
    if (lanes->Lanes.empty())
        lanes->Lanes.resize(2);
    const auto n = int64_t(lanes->Lanes.size());
    const int64_t length = order.length();
    // Rounds up so that the last car has a slot: order length 6 with two lanes gives 3 rows, and
    // car 5 lands in row (5 - 1) / 2 = 2.
    const int64_t rows = (length + n - 1) / n;
    lanes->CrossingLanes.assign(size_t(n), TRunningOrderArray {});
    for (int64_t h = 0; h < n; ++h) {
        lanes->Lanes[size_t(h)] = TRunningOrderArray {};
        lanes->Lanes[size_t(h)].setLength(rows);
        lanes->CrossingLanes[size_t(h)].setLength(rows);
    }
    // Starts at 1 to pass over the placeholder. With two lanes, cars 1, 2 and 3 go to lane 0 row
    // 0, lane 1 row 0 and lane 0 row 1.
    for (int64_t t = 1; t < length; ++t) {
        const TRunningOrderDetail &car = order[t];
        if (car.LineName.contains(u'P'))
            continue;
        // The slot is addressed by t alone, not by a running count, which is what keeps a skipped
        // car's place open. Fields not copied here keep their defaults.
        TRunningOrderDetail &slot = lanes->Lanes[size_t((t - 1) % n)][(t - 1) / n];
        slot.Number = car.Number;
        slot.Lap = car.Lap;
        slot.LineTime = car.LineTime;
        slot.LineFlag = car.LineFlag;
        slot.LineName = car.LineName;
        slot.Gap = car.Gap;
        slot.Position = car.Position;
    }
}

std::vector<CellTable> FillFreezeOrderGrids(
    const StartAuditLanes &lanes, int32_t gridCount, int32_t timeUnit, int32_t decimals)
{
    const int32_t grids = std::clamp(gridCount, 0, int32_t(lanes.Lanes.size()));
    // Raw times count 1 / (1000 * timeUnit) of a second; a unit of 0 or less is taken as 1 so the
    // division holds.
    const double unit = 1000.0 * (timeUnit > 0 ? timeUnit : 1);
    const auto timeText
        = [&](int64_t value) { return SecondsToTimeText(double(value) / unit, true, decimals); };
    std::vector<CellTable> tables;
    const bool fill = !lanes.Lanes.empty() && lanes.Lanes.front().length() > 0;
    for (int32_t i = 0; i < grids; ++i) {
        const TRunningOrderArray &lane = lanes.Lanes[size_t(i)];
        // Counts the title row, so the table gets one row less, and at least one data row even for
        // an empty lane.
        const int32_t gridRows = std::max(int32_t(lane.length()) + 1, 2);
        CellTable table(gridRows - 1, 5);
        const char16_t *titles[] = {u"#", u"Nr", u"Nr", u"Time", u"Interval"};
        for (int32_t c = 0; c < 5; ++c)
            table.title(c).Text = QString::fromUtf16(titles[c]);
        const TRunningOrderArray *crossing
            = size_t(i) < lanes.CrossingLanes.size() ? &lanes.CrossingLanes[size_t(i)] : nullptr;
        for (int32_t j = 1; fill && j < gridRows; ++j) {
            const auto cell
                = [&](int32_t column) -> QString & { return table.at(j - 1, column).Text; };
            cell(0) = QString::number(j);
            if (j - 1 < lane.length())
                cell(1) = lane[j - 1].Number;
            // The crossing lane may be absent or shorter than the lane; its three cells then stay
            // empty while place and car remain.
            if (!crossing || j - 1 >= crossing->length())
                continue;
            const TRunningOrderDetail &c = (*crossing)[j - 1];
            cell(2) = c.Number;
            cell(3) = c.LineTime > 0 ? timeText(c.LineTime) : QString();
            cell(4) = j > 1 && c.LineTime > 0 ? timeText(c.LineTime - (*crossing)[j - 2].LineTime)
                                              : u"---"_s;
        }
        // Copies the texts to the drawn texts once they are final, covering the cells that stayed
        // empty as well.
        for (int32_t r = 0; r < table.rowCount(); ++r) {
            for (int32_t c = 0; c < 5; ++c)
                table.at(r, c).Style.DrawnText = table.at(r, c).Text;
        }
        for (int32_t c = 0; c < 5; ++c)
            table.title(c).Style.DrawnText = table.title(c).Text;
        tables.push_back(std::move(table));
    }
    return tables;
}

} // namespace vantrel
