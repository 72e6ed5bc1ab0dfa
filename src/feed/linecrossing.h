#pragma once

#include "feed/crossingrows.h"
#include "model/competitorregistry.h"
#include "model/sectiontimes.h"
#include "model/trackmodel.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

class SessionModel;
class TTimeGear;
struct TCompetitorInfo;

// The line-crossing record ($L): one car crossed one timing line. The handler
// finds the car and the line, builds the crossing and drives everything a
// crossing changes: the line's last-crossing state, the car's gap on track,
// lap count and pit status, its crossing table and current section, the
// running order, the section times, the LineCrossingLog row and the per-line
// crossing lists with their pass counts. Runs on the thread that decodes,
// under InputLock, against the decoder's (live) session.

// What the handler needs beyond the model and the decoder. Empty members skip
// their step, unless they say otherwise.
struct LineCrossingHooks
{
    // Where the LineCrossingLog rows go. Without it (or while it reports no
    // table) only the row is skipped; every model step still runs.
    std::shared_ptr<CrossingRows> rows;
    // Stint operations, SectionLog writer and status text of the section times
    // made from the crossing.
    SectionCrossingHooks sections;
    // The rebuild context for the one crossing that places the last line
    // before the finish. Empty: the track INI beside TrackMapFile, no data folder.
    std::function<TrackModelContext()> trackModelContext;
    // The team car setting (car numbers separated by commas, the first one is
    // the team car), read at every crossing. Empty: no team car.
    std::function<QString()> teamCars;
    // Trace texts (negative gaps, repeated crossings). Empty: dropped.
    std::function<void(const QString &text)> debugTrace;
    // The local date-time now, in days since 1899-12-30. Empty: the system clock.
    std::function<double()> now;
    // Where a car met for the first time looks for its settings files. Empty:
    // CarSettingsFolders::current().
    std::function<CarSettingsFolders()> carSettingsFolders;

    // The decoding thread's connection to the session database, for the rank
    // at the line. Empty, or a connection that is not open: no session database.
    std::function<QSqlDatabase()> sessionConnection;

    // Replacements of the model's own FormatGapOnTrack, UpdateRunningOrder (of
    // the live field) and UpdateTimeLineRank, called with the live session and
    // the crossing car. Empty: the model's routines run.
    std::function<void(SessionModel &model, TCompetitorInfo &car)> FormatGapOnTrack;
    std::function<void(SessionModel &model, bool mergePitLane)> UpdateRunningOrder;
    std::function<void(SessionModel &model, TCompetitorInfo &car)> UpdateTimeLineRank;
};

// Decodes one $L record (the whole line, field 1 included) into the decoder's
// session. Returns the car's index in LiveCompetitors, or -1 when the car
// number is empty or the timing line is not one of the track's (the line list
// is never extended here). Numbers are hexadecimal whatever the protocol
// version. Throws to fail the record when a step cannot complete: a
// time-stamp crossing time that does not read, a lap or line count beyond the
// feed limits, a time that does not fit its field; what earlier steps changed
// stays. A failing LineCrossingLog row is logged and skipped.
int32_t ProcessLineCrossing(
    TTimeGear &gear, const QByteArray &record, const LineCrossingHooks &hooks);

// The status a crossing of line lineIndex in the pit lane ("P") gives its car: "In Pit" from
// the pit lane's first line up to, not including, its last (the lane may wrap past the
// start/finish line; on an oval every pit-lane line is in the lane), "Active" at any other.
QString PitLaneCrossingStatus(const SessionModel &model, int32_t lineIndex);

// Registers the handler of the $L record with the decoder, bound to its
// session. The hooks are kept for the life of the registration. Call on the
// thread that owns the decoder while no decoding runs.
void registerLineCrossing(TTimeGear &gear, LineCrossingHooks hooks);

} // namespace vantrel
