#include "shell/windowopencommands.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(ReusableWindowIndex, FirstHiddenElseANewOne)
{
    EXPECT_EQ(ReusableWindowIndex({}), 0);
    EXPECT_EQ(ReusableWindowIndex({true, true}), 2);
    EXPECT_EQ(ReusableWindowIndex({true, false, false}), 1);
}

struct BestMapCase
{
    BestMap map;
    bool fromMenu;
    bool visible;
    std::optional<bool> saved;
    bool expected;
};

class BestMapVisibility : public testing::TestWithParam<BestMapCase>
{
};

TEST_P(BestMapVisibility, OfAFloatingMap)
{
    const BestMapCase &c = GetParam();
    EXPECT_EQ(BestMapVisible(c.map, c.fromMenu, c.visible, c.saved), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Maps, BestMapVisibility,
    testing::Values(
        // Best Splits Map toggles on every click; Best Rolling Lap Map only shows.
        BestMapCase {BestMap::Splits, true, false, {}, true},
        BestMapCase {BestMap::Splits, true, true, {}, false},
        BestMapCase {BestMap::Lap, true, true, {}, false},
        BestMapCase {BestMap::RollingLap, true, true, {}, true},
        BestMapCase {BestMap::RollingLap, true, false, {}, true},
        // A template load: the program settings' "Visible", default hidden; the rolling-lap map
        // stays as it is.
        BestMapCase {BestMap::Splits, false, true, std::nullopt, false},
        BestMapCase {BestMap::Lap, false, false, true, true},
        BestMapCase {BestMap::RollingLap, false, true, false, true}));

TimeCardState card(QStringList cars, bool live = true)
{
    TimeCardState state;
    state.visible = true;
    state.queryPrepared = true;
    state.liveUpdate = live;
    state.cars = std::move(cars);
    return state;
}

TEST(TimeCardRefresh, EveryCardShowingAChangedCarIsRefreshed)
{
    const QStringList pending {u"5"_s, u"8"_s};
    const TimeCardPlan plan = PlanTimeCardRefresh(
        {card({u"5"_s}), card({u"7"_s}), card({u"5"_s, u"8"_s})}, &pending, false);
    EXPECT_TRUE(plan.buildTable);
    EXPECT_EQ(plan.steps,
        (std::vector<TimeCardStep> {
            TimeCardStep::Refresh, TimeCardStep::None, TimeCardStep::Refresh}));
    EXPECT_TRUE(plan.pending.isEmpty());
    EXPECT_FALSE(plan.askCar);
}

TEST(TimeCardRefresh, WhoIsVisited)
{
    const QStringList pending {u"5"_s};
    TimeCardState busy = card({u"5"_s});
    busy.busy = true;
    TimeCardState unprepared = card({u"5"_s});
    unprepared.queryPrepared = false;
    TimeCardState hidden = card({u"5"_s});
    hidden.visible = false;
    const std::vector<TimeCardState> cards {busy, unprepared, hidden, card({u"5"_s}, false)};

    // The live refresh passes over cards without Live Update; nothing visited, nothing built.
    const TimeCardPlan live = PlanTimeCardRefresh(cards, &pending, false);
    EXPECT_FALSE(live.buildTable);
    EXPECT_EQ(live.pending, pending);
    EXPECT_FALSE(live.askCar);

    // The Time Card item visits them too; with none visited it asks for a car.
    const TimeCardPlan fromItem = PlanTimeCardRefresh(cards, &pending, true);
    EXPECT_EQ(fromItem.steps.back(), TimeCardStep::Refresh);
    EXPECT_FALSE(fromItem.askCar);
    EXPECT_TRUE(PlanTimeCardRefresh({busy}, &pending, true).askCar);
}

TEST(TimeCardRefresh, ShowAllRefillsAndEmptiesTheList)
{
    const QStringList pending {u"5"_s, u"9"_s};
    TimeCardState all = card({});
    all.showAll = true;
    const TimeCardPlan plan = PlanTimeCardRefresh({all, card({u"9"_s})}, &pending, false);
    EXPECT_EQ(plan.steps.front(), TimeCardStep::Refill);
    // The list was emptied before the second card looked at it.
    EXPECT_EQ(plan.steps.back(), TimeCardStep::None);
    EXPECT_TRUE(plan.pending.isEmpty());

    // Without a pending list every visited card is refreshed.
    EXPECT_EQ(
        PlanTimeCardRefresh({card({u"1"_s})}, nullptr, false).steps.front(), TimeCardStep::Refresh);
}

} // namespace
} // namespace vantrel
