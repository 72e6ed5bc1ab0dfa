/*
 * Works out the caution bands and the present-moment marker drawn behind a race graph.
 * LapStatusColor returns an empty backdrop unless the live run type is R, then reads the menu
 * marks, which decide the axis and what may be shown. On a time axis the bands come from the lap
 * chart's leaders; on a lap axis each lap in the given range is tested, the team car's own status
 * coming first. The marker has conditions of its own, so it can appear without bands.
 */
#include "analysis/graphs/cautionbands.h"

#include "analysis/graphs/graphmenu.h"
#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/sessionmodel.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A time in time units as a fraction of a day, the unit of the time axes.
double cautionDays(int64_t time, int64_t unit)
{
    return double(time) / 86400000.0 / double(unit);
}

bool cautionHasLeader(const TLapChartPositions &laps, int64_t lap)
{
    // The leader is entry 1, so a lap needs at least two entries before [1] may be read.
    return lap >= 0 && lap < laps.length() && laps[lap].length() >= 2;
}

// The class of a car of the live field, found without adding it; -1 when not there.
int32_t cautionClassOf(const SessionModel &model, const QString &number)
{
    std::array<int32_t, 1> first {};
    if (FindCompetitorIndices(model, number, first, -1, -1, -1) <= 0)
        return -1;
    return model.LiveCompetitors[first[0]].ClassIndex;
}

bool cautionLapBanded(const SessionModel &model, int64_t lap)
{
    const TLapChartPositions &laps = model.LapChartPositions;
    const TCompetitorInfo &team = model.TeamCarInfo;
    const bool teamSet = !team.Number.isEmpty();
    // A status recorded for the team car settles the lap either way; the lap chart is asked only
    // when that status is empty or the lap lies outside the car's list.
    if (teamSet && lap >= 0 && lap < team.LapList.length()
        && !team.LapList[lap].TrackStatus.isEmpty())
        return team.LapList[lap].TrackStatus.startsWith(u'Y');
    if (!cautionHasLeader(laps, lap))
        return false;
    const DynArray<TLapInfo> &order = laps[lap];
    if (!teamSet)
        return order[1].TrackStatus == u"Y"_s;
    // The team car's own status is not known for the lap: the first car of its class decides.
    for (int64_t p = 1; p < order.length(); ++p) {
        // Entries without a number or of another class are passed over. The first classmate ends
        // the search even when its status is empty, which means no band.
        if (order[p].CarNumber.isEmpty()
            || cautionClassOf(model, order[p].CarNumber) != team.ClassIndex)
            continue;
        return !order[p].TrackStatus.isEmpty() && order[p].TrackStatus.startsWith(u'Y');
    }
    return false;
}

void cautionTimeBands(const SessionModel &model, bool timeOfDay, GraphBackdrop &backdrop)
{
    const TLapChartPositions &laps = model.LapChartPositions;
    const int64_t unit = std::max<int64_t>(model.LiveSessionInfo.TimeUnit, 1);
    const int64_t n = laps.length();
    // A leader entry whose time of day is not known yet sits at its elapsed time from the start.
    const auto place = [&](const TLapInfo &leader) {
        if (!timeOfDay)
            return cautionDays(leader.ElapsedTime, unit);
        int64_t tod = LapInfoTimeOfDay(leader);
        if (tod == 0)
            tod = int64_t(leader.ElapsedTime) + model.LiveSessionInfo.StartTime;
        return cautionDays(tod, unit);
    };
    // A caution lap is drawn from the leader's place one lap earlier to one lap later, so the
    // first and last entries are not tested themselves: 5 entries test laps 1 to 3.
    for (int64_t i = 1; i <= n - 2; ++i) {
        const int64_t a = i - 1;
        const int64_t b = std::min(i + 1, n - 1);
        if (!cautionHasLeader(laps, a) || !cautionHasLeader(laps, b))
            continue;
        // Neighbouring caution laps overlap: laps 3 and 4 give bands from the leader's lap 2 to 4
        // and from 3 to 5.
        if (cautionHasLeader(laps, i) && laps[i][1].TrackStatus == u"Y"_s)
            backdrop.bands.push_back({place(laps[a][1]), place(laps[b][1])});
    }
}

void cautionLapBands(
    const SessionModel &model, double bottomMin, double bottomMax, GraphBackdrop &backdrop)
{
    // Rounding a NaN to an integer has no defined result, so an axis without finite ends gets no
    // bands.
    if (!std::isfinite(bottomMin) || !std::isfinite(bottomMax))
        return;
    // An axis over more laps than a feed can carry is not a lap axis worth walking.
    const int64_t first = std::llround(std::clamp(bottomMin, -1.0, 100000.0));
    const int64_t last = std::llround(std::clamp(bottomMax, -1.0, 100000.0));
    for (int64_t i = first; i <= last - 1; ++i) {
        // Lap 5 is drawn from 4 to 6, while lap 1 starts at 1 instead of 0.
        if (cautionLapBanded(model, i))
            backdrop.bands.push_back({double(std::max<int64_t>(i - 1, 1)), double(i + 1)});
    }
    // The last lap is handled apart so that its band stops at the axis end: on an axis ending at
    // 20, lap 20 covers 19 to 20.
    if (cautionLapBanded(model, last))
        backdrop.bands.push_back({double(last - 1), double(last)});
}

std::optional<double> cautionMarker(const SessionModel &model, GraphXAxis axis)
{
    const int64_t unit = std::max<int64_t>(model.LiveSessionInfo.TimeUnit, 1);
    const ArrayOfCompetitors &view = model.ViewCompetitors;
    const TCompetitorInfo *team = nullptr;
    // Without a team number, or with an index outside the viewed field, team stays null and the
    // session's values place the marker.
    if (!model.TeamCarInfo.Number.isEmpty() && model.TeamCarIndex >= 0
        && model.TeamCarIndex < view.length())
        team = &view[model.TeamCarIndex];
    const TSessionInfo &session = model.ViewSessionInfo;
    switch (axis) {
    case GraphXAxis::TimeOfDay:
        return cautionDays(team ? team->LastCrossingTOD : session.FeedTOD, unit);
    case GraphXAxis::ElapsedTime:
        // The car's time is in time units and the session's in seconds, hence the different
        // divisors.
        return team ? cautionDays(team->ElapsedTime, unit) : session.ElapsedSeconds / 86400.0;
    default:
        // Without a team car, a LeaderCurrentLap of 31 puts the marker at lap 30.
        return team ? double(team->Laps) : double(session.LeaderCurrentLap - 1);
    }
}

} // namespace

GraphBackdrop LapStatusColor(const SessionModel &model, const GraphMenuState &menu,
    int32_t ExtrapolateLaps, double bottomMin, double bottomMax)
{
    GraphBackdrop backdrop;
    if (model.LiveSessionInfo.RunType.toUpper() != u"R"_s)
        return backdrop;
    GraphOptions options;
    ReadGraphMarks(menu, options);
    const bool gap = menu.checked(u"mnuGapAnalysis"_s);
    const bool lsp = menu.visible(u"mnuvsLSP"_s) && menu.checked(u"mnuvsLSP"_s);
    // The gap graph may show bands whatever the other marks say; elsewhere sorting by times,
    // excluding tows or an active mnuvsLSP item turns them off.
    const bool bands = menu.visible(u"mnuLapStatus"_s) && menu.checked(u"mnuLapStatus"_s)
        && (gap || (!options.SortByTimes && !options.ExcludeTow && !lsp));
    if (bands) {
        if (options.xAxis == GraphXAxis::TimeOfDay || options.xAxis == GraphXAxis::ElapsedTime)
            cautionTimeBands(model, options.xAxis == GraphXAxis::TimeOfDay, backdrop);
        else
            cautionLapBands(model, bottomMin, bottomMax, backdrop);
    }
    if (ExtrapolateLaps > 0 && gap && menu.checked(u"mnuExtrapolateLaps"_s))
        backdrop.marker = cautionMarker(model, options.xAxis);
    return backdrop;
}

} // namespace vantrel
