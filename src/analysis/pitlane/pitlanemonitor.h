#pragma once

#include "common/celltable.h"
#include "platform/dynarray.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

class SessionModel;
struct TLineCrossings;

// One row of the pit-lane monitor: a car in the pit lane (or back from a recent stop), or a car
// of the reference order frozen at one timing-line crossing group. Times in session time units.
struct TPitLaneDetail
{
    QString CarNumber;
    QString DriverName;
    QString LineTrackStatus; // track-status letter at the car's last timing-line crossing
    // That line; a reference row carries its group's line, with "P" for a pit crossing.
    QString LineName;
    int64_t LineElapsed = 0;
    int32_t GapOnTrack = 0;
    int32_t Laps = 0; // reference rows: the lap of the crossing
    int32_t Rank = 0; // reference rows: the place in the full crossing order
    int32_t PlaceChange = 0; // row here minus row in the reference order
    QString PitState; // "T" for an "Active" car, else "P"; reference rows: the crossing's letter
    QString CarClass;
    int32_t LapsSincePit = 0;
    int32_t LapsDown = 0;
    int32_t PitInTime = 0; // from the session start
    QString PitTrackStatus; // track status of the car's newest pit-lane passage
    int32_t PitOutTime = 0; // 0 while the car is still in the lane
};

// Element 0 is a placeholder: a car's index is its grid row.
using TPitLaneArray = DynArray<TPitLaneDetail>;

// Index of the first element (the placeholder included) with this car number; -1 when none.
int32_t IndexOfCar(const QString &number, const TPitLaneArray &order);

// The popup checks the orders and the cells read.
struct PitLaneMonitorChecks
{
    bool Pause = false;
    bool HideInactive = false;
    bool SortByPitInTime = false;
    bool ShowAllCars = true;
    bool ShowLastStops = true;
};

// The program-wide values the monitor reads, copied in by its window before each call.
struct PitLaneMonitorSettings
{
    int32_t MinimumRequiredTime = 0; // time units, 0 = none
    int32_t PitBoxToPitOutTime = 0; // time units, 0 = none
    QString TeamCars; // comma-separated car numbers
};

// The grid always has this many columns; the titles say which is which.
inline constexpr int32_t PitLaneMonitorColumnCount = 11;

// The pit-lane monitor's two orders and the cell texts they fill: the cars now in the pit lane
// (in races also those just back out) and the reference order taken from one crossing group
// while the track is under caution. Owned by its window; every call that takes a SessionModel
// reads it, so the caller holds InputLock. It never paints: the window shows cells() and
// Caption.
class PitLaneMonitor
{
public:
    PitLaneMonitor();

    TPitLaneArray CurrentOrder;
    TPitLaneArray ReferenceOrder;
    // The crossing group of the reference order (LapDetailList entry, line of that entry); -1
    // none. Both 0 at creation: the first entry's first line until a refresh finds it missing.
    int32_t FreezeLapIndex = 0;
    int32_t FreezeLineIndex = 0;
    QStringList HiddenCars;
    int32_t GapThreshold = 0; // time units, 0 = off
    PitLaneMonitorChecks Checks;
    PitLaneMonitorSettings Settings;
    QString Caption = QStringLiteral("Pit Lane Monitor");
    bool Floating = true; // a docked window keeps its caption through a freeze
    // The update timer's interval in ms (0: stopped); a reference build restarts it at 1000.
    int32_t UpdateInterval = 500;
    // The column reset a reference build runs (the window reads the title file and sets the
    // columns through setColumns). Called under the same lock.
    std::function<void()> SetupColumns;

    // --- The orders ---
    // The update timer's tick: the reference follows its group (or goes off for good when the
    // group is gone), then the current order is rebuilt and the cells filled.
    void TimerRefresh(const SessionModel &model);
    // Rebuilds the reference order from the group (lap lapIndex, line lineIndex of
    // LapDetailList); elapsed, in time units, goes into the caption.
    void FreezeAtCrossing(const SessionModel &model, const TLineCrossings &group, int64_t elapsed,
        int32_t lapIndex, int32_t lineIndex);
    // Rebuilds the current order and fills the cells; nothing while paused.
    void BuildPitLaneList(const SessionModel &model);
    // The list side of hiding a car the user confirmed: the car leaves the reference order at
    // once and the current order at the next build. Its status is the model's (HideActiveCar).
    void HideCar(const SessionModel &model, const QString &number);
    // Forgets the hidden cars and the reference order; both lists come back at the next build.
    void Undo();

    // --- The cells ---
    void setColumns(const QStringList &titles, const std::vector<int32_t> &widths);
    const std::vector<int32_t> &widths() const { return m_widths; }
    QStringList titles() const;
    // Index of the column titled exactly title; -1 when none.
    int32_t columnOf(const QString &title) const;
    // Data row r - 1 is grid row r; the cell texts keep their colour markers.
    const CellTable &cells() const { return m_cells; }
    // Writes both orders into the cells (one empty row always follows the data).
    void FillGrid(const SessionModel &model);

private:
    // A column of this title, not column 0, and (withWidth) shown; -1 otherwise.
    int32_t shownColumn(const QString &title, bool withWidth) const;
    void fillRows(const SessionModel &model);

    CellTable m_cells;
    std::vector<int32_t> m_widths;
    bool m_filling = false;
};

} // namespace vantrel
