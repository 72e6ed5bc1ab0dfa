#pragma once

#include "analysis/exchange/cellops.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel {

class SessionModel;
struct TLapTimes;

// The per-car lap-time sheets: each enabled row of the export window's Lap Times list mirrors
// one car's laps into a sheet of the team workbook, lap n n rows below each cell its boxes name.
// The window reads its rows into LapTimeExportRow values; the functions here build the writes
// under InputLock, the window applies them without it.

// The ten cell boxes of a row, in the order one lap writes them.
enum class LapTimeCell {
    CarNr,
    Lap,
    LapTime,
    Flag,
    Crossing,
    Driver,
    ElapsedTime,
    Rank,
    Diff,
    Gap
};
constexpr int LapTimeCellCount = 10;

// The name a refused box is reported by: "CarNr", "Lap", "LapTime", ... "Gap".
QString LapTimeCellName(LapTimeCell cell);
// The cell texts of a new row: A1, B1, C1, E1 (Flag), D1 (SF), F1, G1, H1, I1, J1.
const std::array<QString, LapTimeCellCount> &LapTimeDefaultCells();

// One row of the list as its controls stand.
struct LapTimeExportRow
{
    bool enabled = false;
    QString number; // the check box's caption
    QString sheet; // the drop-down's text
    QStringList sheetItems; // the drop-down's items, the workbook's sheets in its order
    std::array<QString, LapTimeCellCount> cells; // by LapTimeCell
    QStringList sectionCells; // box i stands for the section named "S" + i + 1 in two digits
    int32_t lastLapUpdated = 0;
};

// What one lap's writes came to.
struct LapTimeLapWrite
{
    bool written = false; // every box with a cell was built: the lap counts once saved
    QString failure; // "<box> - <reason>" for a cell the workbook would refuse; else empty
};

// The cells of one lap of the row's car, appended to `out` box by box; `names` gets each
// operation's failure name, one entry per operation added. Nothing when the row's sheet text is
// none of its items. A cell the workbook would refuse (no column, row 0, beyond the sheet) ends
// the lap at that box: no later box, no section time, not written. Section boxes whose section
// the track or the lap lacks are skipped. Reads the model (InputLock held).
LapTimeLapWrite UpdateLapTimes(const SessionModel &model, const LapTimeExportRow &row,
    const TLapTimes &lap, bool lapTimeMinutes, CellOperations &out, QStringList &names);

// The four triggers of the pass.
enum class LapTimePassForm {
    Timer, // every tick: a car with laps beyond its last written one, from that lap on
    Refresh, // the popup's Refresh: such a car, from lap 1
    UpdateAllLaps, // every enabled car from lap 1
    UpdateNew, // every enabled car from its last written lap
};

struct LapTimePass
{
    struct Lap
    {
        int row = 0; // index into the rows
        int32_t lap = 0;
        QString sheet;
        qint64 end = 0; // the number of operations once this lap was added
    };
    CellOperations operations;
    QStringList names; // the failure name of each operation
    std::vector<Lap> laps; // the laps built in full, in writing order
    QString failure; // the caption of the last lap refused while building; empty when none
};

// Builds the pass over the enabled rows in list order: the car by its number (a car not in the
// field is skipped), every timed lap from the form's first index. A lap without a number takes
// its index in the model itself (NumberLapByIndex). InputLock held.
LapTimePass BuildLapTimePass(SessionModel &model, const std::vector<LapTimeExportRow> &rows,
    LapTimePassForm form, bool lapTimeMinutes);

struct LapTimePassOutcome
{
    std::vector<int32_t> lastLapUpdated; // each row's value after the write
    QString failure; // the caption to show; empty when the pass has nothing to report
};

// Each row's LastLapUpdated after the pass's operations were applied with CellRefusal::
// SaveApplied: the last lap saved in full; a lap whose sheet was missing or whose writes were
// not saved does not count. A refused write is reported by its box's name.
LapTimePassOutcome LapTimePassApplied(const LapTimePass &pass,
    const std::vector<LapTimeExportRow> &rows, const CellWriteResult &result);

} // namespace vantrel
