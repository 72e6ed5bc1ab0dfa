#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace vantrel {

class SessionModel;

// The timeline message record ($U): the track's timing lines with their
// distances from the start/finish line, the start/finish lines marked with
// "*". Runs on the thread that decodes, under InputLock.

// Adds the timing lines the track model lacks, sets every listed line's
// LapDistance (inches / 63360 x 1609.344 metres, shifted so that ControlLine
// lies at 0 and folded into one lap), puts TimeLines in lap order and reports
// start/finish lines that differ from ControlLine and PitControlLine. Works
// only on a track built from a $T record (LastTrackRecord neither empty nor
// "X") and skips a record equal to the last timeline record; both return 0.
//
// Returns TTimeGear::ResultTrackMapCheck (-99), with feedStatusText set to the
// track and pit start/finish names joined by ",", when they differ from the
// model's; otherwise 0. feedStatusText is replaced, never appended to, by the
// found / not-found message of a marked line. A marked line that is no timing
// line empties the last timeline record and returns 0, so the record is tried
// again when it repeats.
//
// When the order of the lines changes, every table indexed by line position
// moves with its line (RemapTimeLineTables), so no stored crossing changes
// lines. Throws FeedRecordError for a line count outside 0..MaxFeedTimingLines,
// for an unmarked line without a name and when the track would grow beyond
// MaxFeedTimingLines lines; lines added before the failure stay.
int32_t ProcessTimelineMessage(
    SessionModel &model, const QByteArray &record, QString &feedStatusText);

} // namespace vantrel
