/*
 * Finds a car's row in an order and supplies the grid's default column titles.
 */
#include "analysis/runningorder/runningorderrows.h"

using namespace Qt::StringLiterals;

namespace vantrel {

int32_t FindCarInOrder(const QString &number, const TRunningOrderArray &order)
{
    for (int64_t i = 0; i < order.length(); ++i) {
        // An empty number matches the blank row 0 and gives 0, not -1; the blend-line hook relies
        // on that.
        if (order[i].Number == number)
            return int32_t(i);
    }
    return -1;
}

QStringList DefaultRunningOrderTitles()
{
    return {u"#"_s, u"P-"_s, u"Lap-"_s, u"Line-"_s, u"Elapsed-"_s, u"Gap-"_s, u"Nr-"_s, u"Nr"_s,
        u"Driver"_s, u"\u00b1"_s, u"Gap"_s, u"Lap"_s, u"Line"_s, u"Elapsed"_s, u"P"_s, u"LSP"_s,
        u"LD"_s, u"Gap2Us"_s, u"BehindUs"_s, u"LastLap"_s};
}

} // namespace vantrel
