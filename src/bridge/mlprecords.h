#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace vantrel {

struct TCompetitorInfo;
struct TCrossingInfo;
struct TFlagInfo;
struct TLapTimes;
struct TSectionTimes;
struct TSessionInfo;
struct TTrackData;

// The feed records that the bridge client re-publishes to the readers of its MLP feed server,
// in the timing feed's own format: "$" and the kind letter, the fields each preceded by the
// separator byte 0xA6, Windows-1252 text. Each function builds one line without its CR LF from
// model records the caller read under InputLock; an empty result means that the record is not
// sent. Numbers always use "." (a wire format). Integer fields are upper-case hexadecimal; a
// negative value is its two's complement in the field's width (8 digits for 32 bits, 16 for 64).
// Times converted from seconds that leave the 64-bit range throw OverflowError.

// Hexadecimal forms: at least one digit; at least four; exactly sixteen.
QByteArray MlpHex(int32_t value);
QByteArray MlpHex(int64_t value);
QByteArray MlpHex4(int32_t value);
QByteArray MlpHex16(int64_t value);

// "$V": the fixed version fields and the banner naming this feed.
QByteArray MlpVersionRecord();
// "$R": the session's event, run and start time of day.
QByteArray MlpRunRecord(const TSessionInfo &session);
// "$T": the track with its section list; the count announced is the number of sections listed.
QByteArray MlpTrackRecord(const TSessionInfo &session, const TTrackData &track);
// "$U": the track's timing lines; the control and pit control lines carry a trailing "*".
QByteArray MlpMavTrackRecord(const TSessionInfo &session, const TTrackData &track);
// "$F": one flag period.
QByteArray MlpFlagRecord(const TSessionInfo &session, const TFlagInfo &period);
// "$E": the car's entry with its driver Ids.
QByteArray MlpEntryRecord(const TSessionInfo &session, const TCompetitorInfo &car);
// "$C": the car's state after its latest completed lap.
QByteArray MlpCompletedLapRecord(const TSessionInfo &session, const TCompetitorInfo &car);
// "$C" for one lap of the car's lap list: its rank, lap number, elapsed time, lap time, lap and
// track status come from the lap, the other fields from the car as it is now. The connect and
// refresh sequences send one per lap so that a reader that joins late gets the lap history.
QByteArray MlpCompletedLapRecord(
    const TSessionInfo &session, const TCompetitorInfo &car, const TLapTimes &lap);
// "$S": empty for a passage without a section name or without a section time.
QByteArray MlpSectionRecord(
    const TSessionInfo &session, const TCompetitorInfo &car, const TSectionTimes &passage);
// "$L": empty for a crossing without a timing line or without a time of day.
QByteArray MlpLineCrossingRecord(
    const TSessionInfo &session, const TCompetitorInfo &car, const TCrossingInfo &crossing);
// "$I": marks the lap ending at the lap's elapsed time invalid.
QByteArray MlpInvalidLapRecord(
    const TSessionInfo &session, const TCompetitorInfo &car, const TLapTimes &lap);

// One row of the bridge database's TrackTemperature table.
struct TrackTemperatureReading
{
    QString LoopName;
    double TempFahrenheit = 0;
};
// "$W": the session's weather and the track temperatures in table order.
QByteArray MlpWeatherRecord(
    const TSessionInfo &session, const QList<TrackTemperatureReading> &trackTemperatures);

// "$H": numbered with counter, which is then increased. The clock is the bridge's current
// date-time when one has arrived, else utcNow plus the track's time-zone offset.
QByteArray MlpHeartBeatRecord(const TSessionInfo &session, const TTrackData &track,
    int64_t &counter, const QDateTime &utcNow);
// "$X": the timing-source heartbeat; the counter is only read.
QByteArray MlpMavHeartbeatRecord(
    const TSessionInfo &session, const TTrackData &track, int64_t counter);

// The eValo track line: "$T", the track and its sections as a comma-separated line with quoted
// texts (an embedded double quote doubled); a section named exactly "STOPTIME" is left out.
QByteArray EValoTrackLine(const TTrackData &track);

} // namespace vantrel
