#pragma once

#include "analysis/runningorder/runningorderrows.h"
#include "common/celltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct TLineCrossings;

// The check states of the running-order window's popup items that the orders and the fill read.
// The window copies its items in before a call and copies back the three that a freeze unchecks.
struct RunningOrderChecks
{
    bool Pause = false;
    bool BlendLine = false;
    bool StartGrid = false;
    bool Restart = false;
    bool HideInactive = true;
    bool ExcludeEmergencyCars = false;
    bool ShowLastName = false;
    bool ShowSpeed = false;
    bool LiveRank = true;
    bool ShowLastCaronLap = false;
    bool PostPitCar = false;
    bool Gap2Us = false;
};

// Program-wide settings the fill reads ([SessionResults] "Digits", [PitStops]).
struct RunningOrderSettings
{
    int32_t DisplayDigits = 4;
    int32_t PitStopTime = 150000; // time units
    double FuelFlowRate = 0.0;
};

// One running-order window's orders and the cell table they fill: the live order rebuilt from the
// running-order scoreboard, the frozen order that follows one crossing group, the start and restart
// orders built in place of the live order, and the blend order kept by the two crossing hooks.
// Owned by its window (each instance has its own); every call reads the session model, so the
// caller holds InputLock. It never paints: the window shows Cells, Caption and the widths.
class RunningOrderState
{
public:
    RunningOrderState();

    // --- Window state (the window writes these before a call, reads them after) ---
    TRunningOrderArray LiveOrder;
    TRunningOrderArray FrozenOrder;
    TRunningOrderArray BlendOrder;
    TRunningOrderArray UndoOrder;
    int32_t FreezeLap = -1;
    int32_t FreezeLine = -1;
    int32_t GridLap = -1; // >= 0: a start or restart order stands in for the live order
    int32_t GridLine = -1;
    QStringList HiddenCars;
    bool Filling = false;
    int32_t GapThreshold = 0; // time units, 0 = off
    int32_t CautionGapThreshold = 0;
    int32_t DisplayPrecision = 3;
    RunningOrderChecks Checks;
    RunningOrderSettings Settings;
    bool Visible = true; // a hidden window ranks by the rank at the last line
    bool Docked = false; // a docked window keeps its caption through freezes and orders
    QString Caption = QStringLiteral("Running Order");
    // The update timer's interval in ms (0: refreshed after every crossing). Following a freeze,
    // a start or a restart needs the timer, so those set it to 1000 when it is 0.
    int32_t UpdateInterval = 0;
    // Width given to an unsized "Gap2Us" or "BehindUs" column: the grid font's width of
    // "000.0000" plus 5 pixels, which only the window can measure.
    int32_t Gap2UsWidth = 60;
    // Run where the titles must be rebuilt (a freeze, a start order, frozen columns that must
    // appear or go): the window's title builder, which calls setColumns. Called under the same
    // lock; the running call goes on with the new columns.
    std::function<void()> UpdateTitles;

    // --- The grid ---
    // Titles (column 0 holds the place numbers) and widths, 0 for a hidden column. Cells of
    // columns kept by title keep their texts.
    void setColumns(const QStringList &titles, const std::vector<int32_t> &widths);
    const std::vector<int32_t> &widths() const { return m_widths; }
    // Data row r - 1 of the table is grid row r; the titles are the table's title row.
    const CellTable &cells() const { return m_cells; }
    // Index of the first column titled exactly title, -1 when none.
    int32_t columnOf(const QString &title) const;

    // --- The orders ---
    // The feed's hooks, for a crossing of the lap line and of the blend line by the car at
    // carIndex of LiveCompetitors. Both act only on a blend order that already holds rows.
    void AddStartFinishCrossing(const SessionModel &model, int32_t carIndex);
    void AddBlendLineCrossing(const SessionModel &model, int32_t carIndex);
    // Rebuilds the live order (or the start or restart order) and fills the grid. Throws on an
    // index or range fault; the previous live order then stays.
    void RefreshRunningOrder(const SessionModel &model);

    // Freezes the field in the order of the group (lap lapIndex, line lineIndex of
    // LapDetailList); elapsed, in time units, goes into the caption.
    void FreezeAtCrossing(const SessionModel &model, const TLineCrossings &group, int64_t elapsed,
        int32_t lapIndex, int32_t lineIndex);
    // The update timer's and Refresh's step: the freeze follows its group as it now stands, or
    // ends when the group is no longer in LapDetailList.
    void FollowFreeze(const SessionModel &model);
    void BuildStartGrid(const SessionModel &model);
    void BuildRestartOrder(const SessionModel &model);
    // The default answer of Set Leader for the last clicked grid cell (column, grid row): the
    // car of a frozen "Nr-" cell, else empty.
    QString SetLeaderDefault(int32_t clickedCol, int32_t clickedRow) const;
    // Turns rows 1 .. m of the blend order (m: the cars of the track-order scoreboard, at most
    // the blend order's rows) until the answer (trimmed) heads them, at most m turns; then
    // refills the grid.
    void SetLeader(const SessionModel &model, const QString &answer);
    void ResetFreeze();

    // --- The fill ---
    void FillRunningOrderGrid(const SessionModel &model);
    // The fill from the blend order; a failure reaches the caller.
    void FillBlendColumns(const SessionModel &model);

private:
    struct Columns;
    class RowFill;

    bool skipCrossing(const SessionModel &model, const QString &number, bool startOrder) const;
    int32_t writeCrossings(const SessionModel &model, const TLineCrossings &group,
        TRunningOrderArray &order, bool startOrder) const;
    void rebuildLiveOrder(const SessionModel &model);
    void lastCarCaption(const SessionModel &model);
    void titles();
    Columns findColumns() const;
    void fillRows(const SessionModel &model, const TRunningOrderArray &reference, bool blend,
        int32_t *teamRow);
    void fillTeamGaps(
        const SessionModel &model, const QString &title, int32_t teamRow, int32_t postPitTime);
    void showError();

    CellTable m_cells;
    std::vector<int32_t> m_widths;
};

// The time a stop of the team car would cost, in time units: PitStopTime, plus the time to
// refuel what it used (at most a full tank, rounded half to even) when Post Pit Car is checked,
// a fuel flow rate is set and the team car has a lap record beyond its laps.
int32_t RunningOrderPostPitTime(const SessionModel &model, const RunningOrderChecks &checks,
    const RunningOrderSettings &settings);

// The live order's name for a car: the current driver (less its first word with Last Name Only),
// else the entry's first and last name (the last name alone with Last Name Only).
QString RunningOrderName(const TCompetitorInfo &car, bool lastNameOnly);

} // namespace vantrel
