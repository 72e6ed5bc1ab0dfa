#pragma once

#include "model/sessionmodel.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>

namespace vantrel {

// Writes the timing-line crossings held in memory into the session database's
// LineCrossingLog table, which the line chart and the pass counting read: a
// session loaded from a snapshot file has its crossings only in its lap
// records. Runs on the thread that owns db and holds the model lock
// (InputLock) throughout, so nothing changes the model while it writes.

// Where SaveLineCrossingLog stands: the caption for the main window and the
// car being written (competitor index of carCount). Return false to cancel.
using LineCrossingLogProgress
    = std::function<bool(const QString &caption, int64_t carIndex, int64_t carCount)>;

// Writes every crossing of every lap of every car of LiveCompetitors (empty
// slots, with no line and no elapsed time, are skipped): a row that already
// holds the same car, line and elapsed time is updated, otherwise one is
// added, so saving twice adds nothing. The lap in progress (Lap 0 in the last
// element of the lap list) is written with the car's CurrentLap, another lap
// without a number with its list index. Texts are cut to their column widths.
// progress is called once per car before its rows. All rows are written
// together: a cancel (false returned) or a database error leaves the table as
// it was. Returns false when cancelled; throws DatabaseError.
bool SaveLineCrossingLog(const SessionModel &model, const QSqlDatabase &db,
    const LineCrossingLogProgress &progress = {});

// "Saving Line Crossings for Car #7 (12.5%)": the share of cars written before
// this one, one decimal, the locale's decimal separator.
QString LineCrossingLogCaption(const QString &number, int64_t carIndex, int64_t carCount);

} // namespace vantrel
