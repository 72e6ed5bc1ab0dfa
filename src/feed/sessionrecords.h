#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace vantrel {

class SessionModel;
class SessionRows;
class TTimeGear;
struct TFlagInfo;
struct TSessionInfo;

// The records that keep the session header running: the heartbeat ($H), the
// flag record ($F), the run information ($R), the series heartbeat ($X) and
// race control's announcements and messages ($A, $M). They run on the thread
// that decodes, under InputLock, and write the decoder's live SessionModel.

// What these records need beyond the decoder and its model. Empty members take
// their defaults.
struct SessionRecordHooks
{
    // FlagTimes and SessionInfo rows. Default: none are written.
    std::shared_ptr<SessionRows> rows;
    // The local date-time now, in days since 1899-12-30. Default: the system clock.
    std::function<double()> now;
    // The computer's clock runs days behind the feed. Called on the decoding
    // thread with InputLock held, once per registration: the receiver posts
    // the warning to the main thread and must not wait for it. Default: the
    // program log.
    std::function<void(const QString &text)> clockMismatch;
};

// Decoder state the clock records share, kept beside the decoder for the life
// of the registration.
struct SessionRecordContext
{
    SessionRecordContext(TTimeGear &gear, SessionRecordHooks hooks);

    TTimeGear &gear;
    SessionRecordHooks hooks;
    // Local date-times (days) at which the last heartbeat and series
    // heartbeat were applied; 0 before the first.
    double LastHeartbeatTime = 0;
    double LastSeriesHeartbeatTime = 0;
    bool clockWarned = false;
    // The session start time last written to the session's header row, and that session's code;
    // 0 until one is known.
    int32_t StartTimeWritten = 0;
    QString StartTimeCode;

    SessionModel &session() const;
    double now() const;
    // The rows to write to, or null while none may be written (no database,
    // or database writes switched off).
    SessionRows *rows() const;
};

// Registers the handlers of $H, $F, $R, $X, $A and $M with the decoder. Call
// on the thread that owns the decoder while no decoding runs.
void registerSessionRecordHandlers(TTimeGear &gear, SessionRecordHooks hooks);

// The handlers. Each takes the whole record (field 1 included) and throws to
// fail it; see each for what a failure leaves applied.

// $H: session clock, time and laps to go, the status and, in races, the flag
// periods. Failures after the clock fields are absorbed (logged).
void ProcessHeartbeat(SessionRecordContext &context, const QByteArray &record);
// $F: the flag statistics and the current flag period with its FlagTimes row.
void ProcessFlag(SessionRecordContext &context, const QByteArray &record);
// $R: the run's names, type and number and its SessionInfo row.
void ProcessRunInfo(SessionRecordContext &context, const QByteArray &record);
// $X: returns -1 (no status, or failed before the flag start), 0, or 5 when a
// flag start was left in FeedStatusText.
int32_t ProcessSeriesHeartbeat(SessionRecordContext &context, const QByteArray &record);
// $A: leaves the line to announce in FeedStatusText (empty for a repeat).
void ProcessAnnouncement(SessionRecordContext &context, const QByteArray &record);
// $M: returns -1 (manufacturer points), 0 or 5 (a line in FeedStatusText).
int32_t ProcessMessage(SessionRecordContext &context, const QByteArray &record);

// Fills a flag period's statistics from the session header: the time
// accumulators in time units (rounded half to even, RangeError beyond Int32),
// laps, yellows, lead changes, average speed and, when the overall order has
// a leader in the field, the leader's current lap.
void FillFlagPeriod(const SessionModel &model, TFlagInfo &period);

// The FlagTimes columns every flag writer sets from a period.
struct FlagTimesRow;
FlagTimesRow FlagTimesRowOf(const TFlagInfo &period);
// Sets a FlagTimes row's ElapsedTime (time units) and TOD (the date-time of day) from the
// elapsed seconds at which its period began; TOD stays unset while the session has no start
// date-time to count from.
void SetFlagStart(FlagTimesRow &row, const TSessionInfo &session, double startSeconds);

// A hexadecimal Int64 field: up to sixteen digits, wrapping to the signed
// width; an empty or longer field, or any other text, throws FeedConversionError.
int64_t ParseFeedHex64(const QByteArray &field);

// A date-time's time of day as "h:mm:ss" (the session clock texts).
QString ClockText(double dateTime);
// A date-time's time of day in the locale's long time format (announcements).
QString LongTimeText(double dateTime);

} // namespace vantrel
