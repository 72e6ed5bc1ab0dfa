#pragma once

#include "feed/feednumbers.h"
#include "feed/timegearsettings.h"

#include <QByteArray>
#include <QHashFunctions> // std::hash<QString> for the unordered_map below
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace vantrel {

class SessionModel;
struct TCompetitorInfo;
struct FeedKindRule; // one entry of the dispatch table (timegear.cpp)

// What one call of TTimeGear::ProcessRecord did. A car travels as its own index beside the kind,
// never folded into a number range, so a lap of one car cannot read as a crossing of another.
struct RecordResult
{
    enum class Kind : uint8_t {
        Incomplete, // no complete record in the buffer yet: wait for more bytes
        Rejected, // a record was taken off the buffer but failed (logged)
        None, // consumed, nothing for the display
        Entry, // entry or DRIVERID applied
        LapUpdateNoCar, // completed-lap update without its car
        Section,
        Announcement, // FeedStatusText holds a text for the announcement list
        Weather,
        Telemetry,
        TrackMapCheck, // FeedStatusText holds the control and pit control lines
        CarUpdate, // lap, overall or qualifying record of the car
        Crossing, // line crossing of the car
    };

    Kind kind = Kind::None;
    int32_t car = -1; // CarUpdate and Crossing: the car's index (0 or more); -1 otherwise

    bool operator==(const RecordResult &) const = default;
    // The buffer holds no complete record: the parse loop waits for the next tick.
    bool incomplete() const { return kind == Kind::Incomplete; }
};

// The feed decoder: cuts one record at a time off the front of an input
// buffer, applies the session filter and the record-kind switches and hands
// the record to the handler of its kind letter. The program owns one decoder,
// bound to the live SessionModel, for the life of the program. Not reentrant:
// one thread at a time decodes, holding InputLock (see feed/feedinput.h) around
// every call; the handlers take no lock of their own.
//
// Handlers of the record kinds are registered with setHandler(). A handler
// receives the whole record (field 1 included), cuts its own fields with
// NextFieldAnsi and FieldSeparator, and fails by throwing; what its failure
// and its return value mean is fixed per kind by the dispatch table.
class TTimeGear
{
public:
    // Returns the handler's value (used by the kinds whose result is the
    // handler's); throws to fail the record.
    using Handler = std::function<int32_t(const QByteArray &record)>;
    // One line of the program log ("*** ..."); may be called on the decoding thread.
    using ProgramLogSink = std::function<void(const QString &line)>;
    // A car completed a lap and its rows were written: the car and its lap count.
    using LapCompletedEvent = std::function<void(const TCompetitorInfo &car, int32_t laps)>;

    static constexpr char FieldSeparator = '\xA6';
    // The handler slot of the DRIVERID record (text beginning "$Tessor:").
    static constexpr char DriverIdKind = '#';

    // The values a handler returns where its kind's result is the handler's. They never leave
    // the decoder: ProcessRecord turns them into a RecordResult.
    static constexpr int32_t ResultFailed = -1; // the handler failed
    static constexpr int32_t ResultNone = 0; // consumed, nothing for the display
    static constexpr int32_t ResultEntry = 1; // entry or DRIVERID applied
    static constexpr int32_t ResultLapUpdateNoCar = 2; // completed-lap update without its car
    static constexpr int32_t ResultSection = 4;
    static constexpr int32_t ResultAnnouncement = 5; // text for the announcement list
    static constexpr int32_t ResultWeather = 6;
    static constexpr int32_t ResultTelemetry = -10;
    static constexpr int32_t ResultTrackMapCheck = -99;
    static constexpr int32_t ResultCarBase = 100; // + car index: lap, overall, qualifying

    explicit TTimeGear(SessionModel &session);

    TTimeGear(const TTimeGear &) = delete;
    TTimeGear &operator=(const TTimeGear &) = delete;

    SessionModel &session() { return m_session; }

    // Decodes at most one record from the front of buffer (removing it) and
    // says what it did. Sets FeedStatusText to ">" first. The record is
    // always gone before its handler runs. A failure of the $D, $U or DRIVERID
    // handler is not caught here: it reaches the caller, which counts the
    // record as rejected. A kind whose handler is not registered yet gives
    // None and is counted. A car index outside the field rejects the record.
    RecordResult ProcessRecord(QByteArray &buffer);

    // The next complete record without its CR LF, trimmed of bytes <= 0x20 at
    // both ends, removed from the buffer with everything before it; empty when
    // no complete record is there yet. Of a run of "$" the last starts the
    // record. A partial record longer than MaxPartialRecordBytes is dropped
    // (logged) and the buffer restarts at the next "$".
    QByteArray ExtractRecord(QByteArray &buffer);

    // Registers the handler of a kind letter of the dispatch table, or of
    // DriverIdKind; an empty handler removes it. Returns false (and changes
    // nothing) for a kind outside the table and for "V", which the decoder
    // handles itself.
    bool setHandler(char kind, Handler handler);
    bool hasHandler(char kind) const;
    // The kinds decoded now, in table order: the letters with a handler, "V",
    // and DriverIdKind when the DRIVERID record has one.
    QByteArray handledKinds() const;
    // Records that reached their kind's handler slot while it was empty.
    int64_t unhandledCount(char kind) const;

    // Session filter (8-bit text, held in upper case; empty = no filtering).
    void setSessionFilter(const QByteArray &filter);
    const QByteArray &sessionFilter() const { return m_sessionFilter; }

    // The protocol version of the last $V record that named one, and the
    // number rule it selects.
    const QByteArray &protocolVersion() const { return m_protocolVersion; }
    void setProtocolVersion(const QByteArray &version);
    bool numbersAreHex() const { return m_numbersHex; }
    // An integer field that follows the protocol version's rule.
    int32_t versionedInteger(const QByteArray &field) const
    {
        return ParseFeedInteger(field, m_numbersHex);
    }

    // Loads the settings from the file (missing keys give their defaults) and
    // sets the session's time unit from switch 17, as every record does.
    void LoadSettings(const QString &fileName);
    // Writes [TimeGear] and [Encryption] into the file, keeping its other
    // sections; throws SettingsFileError when the file cannot be written.
    void SaveSettings(const QString &fileName) const;
    // Frees the switches at program close.
    void FreeCheckBoxes();

    void setProgramLog(ProgramLogSink sink) { m_programLog = std::move(sink); }
    void logLine(const QString &line) const;

    // Decoder state that handlers, the input processing and the windows read
    // and write (under InputLock).
    TimeGearSettings Settings;
    QString RecordMessage; // emptied before each record; after $L it becomes FeedStatusText
    QString RecordNote; // emptied before each record
    QString FeedStatusText; // ">" at each call; handlers append; the input processing empties it
    int32_t InCount = 0; // records accepted (length and "$" tests passed)
    bool HeartbeatSeen = false;
    bool SeriesHeartbeatSeen = false;
    // The session state the last applied heartbeat sent (its fields but the clock and the
    // sequence), and the one held: once the user puts another session in place of the feed's
    // (a restore, New Session), a feed gone idle keeps repeating the heartbeat of the session
    // it had live, which would write that session's clock, status and flags over the one shown.
    // A heartbeat that repeats the held state changes nothing; the first that differs ends the
    // hold and is decoded as any other.
    // The series heartbeat is held alike.
    QByteArray LastHeartbeatState;
    QByteArray HeldHeartbeatState;
    QByteArray LastSeriesHeartbeatState;
    QByteArray HeldSeriesHeartbeatState;
    void holdIdleHeartbeat()
    {
        HeldHeartbeatState = LastHeartbeatState;
        HeldSeriesHeartbeatState = LastSeriesHeartbeatState;
        LastHeartbeatElapsed = -1;
        LastHeartbeatSequence = -1;
        LastHeartbeatTimeOfDay = -1;
    }
    // What the session's records sent so far leave for telling a record sent again (the session
    // sent from its start after a reconnect) from a new one: the flag record that last wrote
    // the running flag period, each car's latest telemetry sample (its clock in milliseconds of
    // the day, and the record), each car's latest overall standing (its laps and elapsed time,
    // and the record) and the moment of the last heartbeat applied. Forgotten with the session.
    QByteArray LastFlagRecord;
    struct TelemetrySample
    {
        int32_t clockMs = 0;
        QByteArray record;
    };
    std::unordered_map<QString, TelemetrySample> TelemetrySamples;
    struct OverallStanding
    {
        int32_t laps = 0;
        int32_t elapsed = 0;
        QByteArray record;
    };
    std::unordered_map<QString, OverallStanding> OverallStandings;
    // The elapsed time (seconds), sequence number and time of day of the last heartbeat applied;
    // none once another session is put in place of the feed's.
    double LastHeartbeatElapsed = -1;
    int64_t LastHeartbeatSequence = -1;
    int64_t LastHeartbeatTimeOfDay = -1; // Unix seconds
    void forgetSessionSent()
    {
        LastFlagRecord.clear();
        TelemetrySamples.clear();
        OverallStandings.clear();
        LastHeartbeatElapsed = -1;
        LastHeartbeatSequence = -1;
        LastHeartbeatTimeOfDay = -1;
    }
    QByteArray VersionText; // fields 5 and 6 of the last $V record joined by "."
    bool JumpActive = false; // the replay is jumping ahead
    LapCompletedEvent OnLapCompleted;

private:
    static const FeedKindRule *ruleFor(char kind, bool driverId);
    static int slotOf(char kind);

    bool passesSessionFilter(const QByteArray &record, bool isQualifying) const;
    bool kindEnabled(const FeedKindRule &rule) const;
    RecordResult dropTelemetry(QByteArray &buffer);
    RecordResult processVersion(const QByteArray &record);
    RecordResult runHandler(const FeedKindRule &rule, const QByteArray &record);
    RecordResult resultOf(const FeedKindRule &rule, int32_t value) const;
    void applyTimeUnit();

    SessionModel &m_session;
    QByteArray m_sessionFilter;
    QByteArray m_protocolVersion;
    bool m_numbersHex = true;
    ProgramLogSink m_programLog;
    // Slots 0-25 for "A".."Z", slot 26 for the DRIVERID record.
    std::array<Handler, 27> m_handlers;
    std::array<int64_t, 27> m_unhandled {};
};

} // namespace vantrel
