/*
 * Works out, from plain options and the session model, what the main window shows: which
 * fastest-splits rows are hidden, the refreshed orders, and the result of a status tick.
 */
#include "shell/mainlayout.h"

#include "model/competitorcleanup.h"
#include "model/lapdeltas.h"
#include "model/lapvalidity.h"
#include "model/sessionmodel.h"
#include "model/sortedorders.h"
#include "model/standings.h"
#include "model/teamcar.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

std::array<bool, FastestSplitsRows> FastestSplitsHiddenRows(const FastestSplitsRowOptions &o)
{
    std::array<bool, FastestSplitsRows> hidden {};
    const auto hide = [&](std::initializer_list<int> rows) {
        for (const int row : rows)
            hidden[size_t(row)] = true;
    };
    if (o.HideTeamCar)
        hide({2, 3, 5, 6});
    if (o.HideDeltaRank)
        hide({3, 6});
    if (o.HideLiveTeam)
        hide({7});
    // An empty team car list hides rows 2, 3, 5 and 6 whatever the options say. Row 7 goes too,
    // except on an oval in a run of type Q or I: an oval with Q keeps row 7 unless HideLiveTeam is
    // set.
    if (o.noTeamCars) {
        hide({2, 3, 5, 6});
        const bool qualifyingOval = o.oval && (o.runType == u"Q"_s || o.runType == u"I"_s);
        if (!qualifyingOval)
            hide({7});
    }
    return hidden;
}

int RecomputeForRefresh(SessionModel &model)
{
    int failed = 0;
    // Only exceptions derived from std::exception are counted; any other ends the whole refresh.
    const auto step = [&](auto &&run) {
        try {
            run();
        } catch (const std::exception &) {
            ++failed;
        }
    };
    step([&] { UpdateClassRank(model); });
    step([&] { UpdateStandings(model); });
    step([&] { UpdateBestTimeOrder(model); });
    step([&] { UpdateBestValidLaps(model); });
    step([&] { UpdateAllLapDeltas(model); });
    step([&] { UpdateLastLapOrder(model); });
    step([&] { UpdateMostPositionsGained(model); });
    return failed;
}

StatusTick RunStatusTick(SessionModel &model, const QString &teamCarNumbers, qsizetype inputLength)
{
    StatusTick tick;
    tick.inputLength = inputLength;
    if (!teamCarNumbers.trimmed().isEmpty())
        ResolveTeamCarClearingAbsent(model, teamCarNumbers);
    tick.TeamCarIndex = model.TeamCarIndex;
    if (model.TeamCarIndex >= 0)
        tick.teamCarNumber = model.TeamCarInfo.Number;
    return tick;
}

} // namespace vantrel
