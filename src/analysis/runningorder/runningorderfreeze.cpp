// The orders built from the line chart's crossing groups: the frozen order, the start and
// restart orders, and the Set Leader and Freeze Field commands.

#include "analysis/runningorder/runningorderstate.h"

#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Caption time of a value in time units, as seconds with four decimals.
QString captionTime(int64_t value, const TSessionInfo &view)
{
    const int32_t unit = view.TimeUnit > 0 ? view.TimeUnit : 1;
    return SecondsToTimeText(double(value) / 1000.0 / unit, true, 4);
}

// The group of lap lapIndex, line lineIndex of LapDetailList, or null outside the list.
const TLineCrossings *groupAt(const SessionModel &model, int64_t lapIndex, int64_t lineIndex)
{
    const DynArray<TLapDetails> &laps = model.LapDetailList;
    if (lapIndex < 0 || lapIndex >= laps.length())
        return nullptr;
    const DynArray<TLineCrossings> &lines = laps[lapIndex].Lines;
    if (lineIndex < 0 || lineIndex >= lines.length())
        return nullptr;
    return &lines[lineIndex];
}

} // namespace

bool RunningOrderState::skipCrossing(
    const SessionModel &model, const QString &number, bool startOrder) const
{
    if (HiddenCars.contains(number) || number.isEmpty()
        || QStringView(u"FMSWX").contains(number.front()))
        return true;
    if (Checks.HideInactive) {
        // A car the field does not know stays; so does one in the pit lane.
        const int32_t index = FindLiveCar(model, number);
        const TCompetitorInfo *car = index >= 0 ? &model.LiveCompetitors[index] : nullptr;
        if (car && car->Status != u"Active"_s
            && car->Status.compare(u"In Pit"_s, Qt::CaseInsensitive) != 0)
            return true;
    }
    return startOrder && model.ViewSessionInfo.TrackStatus != u"Y"_s;
}

int32_t RunningOrderState::writeCrossings(const SessionModel &model, const TLineCrossings &group,
    TRunningOrderArray &order, bool startOrder) const
{
    const DynArray<TCrossingInfo> &crossings = group.Crossings;
    order.setLength(crossings.length() + 1);
    int32_t written = 0;
    for (int64_t i = 0; i < crossings.length(); ++i) {
        const TCrossingInfo &crossing = crossings[i];
        if (skipCrossing(model, crossing.Number, startOrder))
            continue;
        ++written;
        TRunningOrderDetail row;
        row.Number = crossing.Number;
        row.Gap = checkedNarrow<int32_t>(crossing.GapOnTrack);
        row.LineName = group.TimeLine;
        if (crossing.CrossingStatus == u"P"_s)
            row.LineName += u'P';
        row.LineTime = crossing.ElapsedTime;
        row.LineFlag = crossing.TrackStatus;
        row.Lap = crossing.Lap;
        row.Position = int32_t(i) + 1; // skipped crossings still count
        row.Status = crossing.CrossingStatus;
        order[written] = row;
    }
    return written;
}

void RunningOrderState::FreezeAtCrossing(const SessionModel &model, const TLineCrossings &group,
    int64_t elapsed, int32_t lapIndex, int32_t lineIndex)
{
    Checks.Restart = false;
    Checks.StartGrid = false;
    Checks.BlendLine = false;
    // A freeze at another group can be undone; following the same group again cannot.
    if (lapIndex != FreezeLap || lineIndex != FreezeLine)
        UndoOrder = FrozenOrder.copy();
    const TLineCrossings *followed = &group;
    if (group.Crossings.isEmpty()) {
        if (const TLineCrossings *again = groupAt(model, lapIndex, lineIndex))
            followed = again;
    }
    FreezeLap = lapIndex;
    FreezeLine = lineIndex;
    GridLap = -1;
    GridLine = -1;

    TRunningOrderArray order;
    const int32_t written = writeCrossings(model, *followed, order, false);
    FrozenOrder = order;
    titles();
    if (!Docked) {
        const QString at = u" at: "_s + captionTime(elapsed, model.ViewSessionInfo);
        // Only a car that was written names the lap.
        Caption = written > 0 ? u"Freeze @ Lap "_s + QString::number(int64_t(order[1].Lap) + 1)
                + u" Line:"_s + followed->TimeLine + at
                              : u"Freeze @ Line:"_s + followed->TimeLine + at;
    }
    FrozenOrder.setLength(int64_t(written) + 1);
    if (UpdateInterval == 0)
        UpdateInterval = 1000;
}

void RunningOrderState::FollowFreeze(const SessionModel &model)
{
    const TLineCrossings *group = groupAt(model, FreezeLap, FreezeLine);
    if (FreezeLap < 0 || FreezeLine < 0 || !group) {
        FreezeLap = -1;
        FreezeLine = -1;
        return;
    }
    const TSessionInfo &view = model.ViewSessionInfo;
    const double elapsed = view.ElapsedSeconds * 1000.0 * (view.TimeUnit > 0 ? view.TimeUnit : 1);
    // Copied: the freeze may read the list again while it writes the order.
    const TLineCrossings followed = *group;
    FreezeAtCrossing(model, followed, roundTo<int64_t>(elapsed), FreezeLap, FreezeLine);
}

void RunningOrderState::BuildStartGrid(const SessionModel &model)
{
    if (!Checks.StartGrid)
        return;
    if (UpdateInterval == 0)
        UpdateInterval = 1000;
    if (model.ViewSessionInfo.ElapsedSeconds <= 0) {
        GridLap = -1;
        return;
    }
    if (GridLap < 0 || GridLine < 0) {
        // The start lap is the first whose first crossing of the start line is not "U". A
        // search that stops on a lap without that line finds no start.
        GridLap = -1;
        GridLine = model.TrackData.StartLineIndex;
        const int64_t laps = model.LapDetailList.length();
        int64_t lap = 0;
        while (lap < laps) {
            const TLineCrossings *group = groupAt(model, lap, GridLine);
            if (!group
                || !(group->Crossings.isEmpty() || group->Crossings[0].TrackStatus == u"U"_s))
                break;
            ++lap;
        }
        if (groupAt(model, lap, GridLine))
            GridLap = int32_t(lap);
    }
    const TLineCrossings *group = groupAt(model, GridLap, GridLine);
    if (!group) {
        GridLap = -1;
        titles();
        return;
    }
    if (!Docked)
        Caption = u"Start of Race:"_s + group->TimeLine + u" at: "_s
            + captionTime(group->LastElapsed, model.ViewSessionInfo);
    TRunningOrderArray order;
    const int32_t written = writeCrossings(model, *group, order, true);
    for (int32_t row = 1; row <= written && !FrozenOrder.isEmpty(); ++row) {
        const int32_t f = FindCarInOrder(order[row].Number, FrozenOrder);
        if (f >= 0)
            order[row].PlaceChange = row - f;
    }
    order.setLength(int64_t(written) + 1);
    LiveOrder = order;
    titles();
}

void RunningOrderState::BuildRestartOrder(const SessionModel &model)
{
    if (!Checks.Restart)
        return;
    if (UpdateInterval == 0)
        UpdateInterval = 1000;
    if (model.ViewSessionInfo.ElapsedSeconds <= 0) {
        GridLap = -1;
        return;
    }
    GridLine = model.TrackData.ControlLineIndex;
    if (GridLap < 0) {
        // Back from the last lap to the last one whose first control-line crossing was not
        // green: the caution lap. The restart is the lap after it.
        int64_t lap = model.LapDetailList.length() - 1;
        while (lap > 0) {
            const TLineCrossings *group = groupAt(model, lap, GridLine);
            if (!group
                || !(group->Crossings.isEmpty() || group->Crossings[0].TrackStatus == u"G"_s))
                break;
            --lap;
        }
        if (lap > 0)
            GridLap = int32_t(lap + 1);
    }
    const TLineCrossings *group = groupAt(model, GridLap, GridLine);
    if (!group) {
        if (!Docked)
            Caption = u"Restart not found"_s;
        return;
    }
    TRunningOrderArray order;
    const int32_t written = writeCrossings(model, *group, order, true);
    for (int32_t row = 1; row <= written && !FrozenOrder.isEmpty(); ++row) {
        const int32_t f = FindCarInOrder(order[row].Number, FrozenOrder);
        if (f >= 0)
            order[row].PlaceChange = row - f;
    }
    if (!Docked) {
        Caption = written > 0
            ? u"Race Restart:"_s + group->TimeLine + u" on Lap "_s + QString::number(order[1].Lap)
                + u" at "_s + captionTime(group->Crossings[0].ElapsedTime, model.ViewSessionInfo)
            : u"Race Restart:"_s + group->TimeLine;
    }
    order.setLength(int64_t(written) + 1);
    LiveOrder = order;
}

QString RunningOrderState::SetLeaderDefault(int32_t clickedCol, int32_t clickedRow) const
{
    if (clickedCol <= 0 || clickedRow <= 0 || clickedCol >= m_cells.columnCount()
        || m_cells.title(clickedCol).Text != u"Nr-"_s)
        return {};
    const TRunningOrderArray &order = Checks.BlendLine ? BlendOrder : FrozenOrder;
    return clickedRow < order.length() ? order[clickedRow].Number : QString();
}

void RunningOrderState::SetLeader(const SessionModel &model, const QString &answer)
{
    const QString leader = answer.trimmed();
    // Rows 1 .. m turn, one per car of the track order; a blend order shorter than the track
    // order turns all of its rows.
    const int64_t m = std::min(model.TrackOrderScoreboard.length(), BlendOrder.length()) - 1;
    if (!leader.isEmpty() && m >= 2) {
        std::vector<TRunningOrderDetail> rows(BlendOrder.begin() + 1, BlendOrder.begin() + 1 + m);
        for (int64_t turn = 0; turn < m && rows.front().Number != leader; ++turn)
            std::rotate(rows.begin(), rows.begin() + 1, rows.end());
        for (size_t i = 0; i < rows.size(); ++i)
            BlendOrder[int64_t(i) + 1] = rows[i];
    }
    FillRunningOrderGrid(model);
}

void RunningOrderState::ResetFreeze()
{
    FreezeLap = -1;
    FreezeLine = -1;
    GridLap = -1;
    GridLine = -1;
    UndoOrder = FrozenOrder.copy();
    FrozenOrder = {};
    titles();
}

} // namespace vantrel
