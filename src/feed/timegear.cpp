#include "feed/timegear.h"

#include "common/textutils.h"
#include "feed/feedlimits.h"
#include "feed/feedtext.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/win1252.h"

#include <cstring>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// When the kind's handler may run.
enum class Gate : uint8_t {
    Switch, // its switch is on (kinds without a switch always)
    Section, // its switch is on, or the session's start time is not known yet
    Timeline, // its switch is on, the track is not cold and no "_PQ" map is loaded
    Telemetry, // its switch is on and the backlog is short; otherwise dropped and thinned
    Version, // its switch is on; decoded here
};

// What ProcessRecord returns after the handler ran.
enum class Outcome : uint8_t {
    Fixed, // the kind's fixed result
    HandlerValue, // the handler's value
    Crossing, // the handler's value is the crossing car; then FeedStatusText = RecordMessage
};

// What a handler failure becomes.
enum class OnFailure : uint8_t {
    Fail, // result -1, logged
    KeepResult, // logged, the fixed result stands
    Propagate, // not caught here: the caller's failure scope gets it
};

const QByteArray DriverIdPrefix = QByteArrayLiteral("$Tessor:");

// "$C", or "DRIVERID" for the DRIVERID record, for log lines.
QString kindName(char kind)
{
    return kind == TTimeGear::DriverIdKind ? u"DRIVERID"_s : u"$"_s + QLatin1Char(kind);
}

// Where the first CR LF of buffer starts, -1 without one. memchr finds the CR
// at the speed of the memory; a generic substring search costs several times that.
qsizetype lineEnd(const QByteArray &buffer)
{
    const char *const begin = buffer.constData();
    const char *const end = begin + buffer.size();
    for (const char *p = begin; p < end;) {
        const auto *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)));
        if (!cr || cr + 1 >= end)
            return -1;
        if (cr[1] == '\n')
            return cr - begin;
        p = cr + 1;
    }
    return -1;
}

} // namespace

struct FeedKindRule
{
    char kind;
    int8_t switchIndex; // -1: the kind has no switch
    bool duringJump; // handled while the replay jumps ahead
    bool filtered; // subject to the session filter
    Gate gate;
    Outcome outcome;
    int32_t fixedResult;
    OnFailure onFailure;
};

namespace {

using S = TimeGearSettings;

// The dispatch table: one entry per kind letter, and the DRIVERID record last.
constexpr FeedKindRule DispatchTable[] = {
    {'A', S::SwitchA, false, true, Gate::Switch, Outcome::Fixed, 5, OnFailure::KeepResult},
    {'B', S::SwitchB, false, false, Gate::Switch, Outcome::Fixed, 0, OnFailure::KeepResult},
    {'C', S::SwitchC, false, true, Gate::Switch, Outcome::HandlerValue, 0, OnFailure::Fail},
    {'D', S::SwitchD, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Propagate},
    {'E', S::SwitchE, false, true, Gate::Switch, Outcome::Fixed, 1, OnFailure::Fail},
    {'F', S::SwitchF, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'G', S::SwitchG, true, false, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'H', S::SwitchH, true, false, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'I', S::SwitchI, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'L', S::SwitchL, false, true, Gate::Switch, Outcome::Crossing, 0, OnFailure::Fail},
    {'M', S::SwitchM, false, false, Gate::Switch, Outcome::HandlerValue, 0, OnFailure::Fail},
    {'N', S::SwitchN, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'O', S::SwitchO, false, true, Gate::Switch, Outcome::HandlerValue, 0, OnFailure::Fail},
    {'P', S::SwitchP, false, false, Gate::Telemetry, Outcome::Fixed, -10, OnFailure::Fail},
    {'Q', S::SwitchQ, false, true, Gate::Switch, Outcome::HandlerValue, 0, OnFailure::Fail},
    {'R', S::SwitchR, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'S', S::SwitchS, false, true, Gate::Section, Outcome::Fixed, 4, OnFailure::KeepResult},
    {'T', S::SwitchT, false, true, Gate::Switch, Outcome::Fixed, 0, OnFailure::Fail},
    {'U', S::SwitchU, false, true, Gate::Timeline, Outcome::HandlerValue, 0, OnFailure::Propagate},
    {'V', S::SwitchV, false, true, Gate::Version, Outcome::Fixed, 0, OnFailure::Fail},
    {'W', -1, false, false, Gate::Switch, Outcome::Fixed, 6, OnFailure::Fail},
    {'X', S::SwitchX, false, true, Gate::Switch, Outcome::HandlerValue, 0, OnFailure::Fail},
    {'Y', -1, true, false, Gate::Switch, Outcome::Fixed, 0, OnFailure::KeepResult},
    {TTimeGear::DriverIdKind, -1, true, true, Gate::Switch, Outcome::HandlerValue, 0,
        OnFailure::Propagate},
};
constexpr size_t DriverIdEntry = std::size(DispatchTable) - 1;

} // namespace

TTimeGear::TTimeGear(SessionModel &session)
    : m_session(session)
{ }

int TTimeGear::slotOf(char kind)
{
    if (kind >= 'A' && kind <= 'Z')
        return kind - 'A';
    return kind == DriverIdKind ? 26 : -1;
}

const FeedKindRule *TTimeGear::ruleFor(char kind, bool driverId)
{
    if (driverId)
        return &DispatchTable[DriverIdEntry];
    static const std::array<int8_t, 26> byLetter = [] {
        std::array<int8_t, 26> index;
        index.fill(-1);
        for (size_t i = 0; i < DriverIdEntry; ++i)
            index[size_t(DispatchTable[i].kind - 'A')] = static_cast<int8_t>(i);
        return index;
    }();
    if (kind < 'A' || kind > 'Z' || byLetter[size_t(kind - 'A')] < 0)
        return nullptr;
    return &DispatchTable[size_t(byLetter[size_t(kind - 'A')])];
}

bool TTimeGear::setHandler(char kind, Handler handler)
{
    const int slot = slotOf(kind);
    if (slot < 0 || kind == 'V' || !ruleFor(kind, kind == DriverIdKind))
        return false;
    m_handlers[size_t(slot)] = std::move(handler);
    return true;
}

bool TTimeGear::hasHandler(char kind) const
{
    if (kind == 'V')
        return true;
    const int slot = slotOf(kind);
    return slot >= 0 && bool(m_handlers[size_t(slot)]);
}

QByteArray TTimeGear::handledKinds() const
{
    QByteArray kinds;
    for (const FeedKindRule &rule : DispatchTable) {
        if (hasHandler(rule.kind))
            kinds += rule.kind;
    }
    return kinds;
}

int64_t TTimeGear::unhandledCount(char kind) const
{
    const int slot = slotOf(kind);
    return slot >= 0 ? m_unhandled[size_t(slot)] : 0;
}

void TTimeGear::setSessionFilter(const QByteArray &filter)
{
    m_sessionFilter = filter.toUpper();
}

void TTimeGear::setProtocolVersion(const QByteArray &version)
{
    m_protocolVersion = version;
    m_numbersHex = ProtocolNumbersAreHex(version);
}

void TTimeGear::logLine(const QString &line) const
{
    if (m_programLog)
        m_programLog(line);
}

QByteArray TTimeGear::ExtractRecord(QByteArray &buffer)
{
    const qsizetype dollar = buffer.indexOf('$');
    if (dollar < 0) {
        buffer.clear();
        return {};
    }
    // Of a run of "$" the last one starts the record; a run that reaches the
    // end may still be followed by a kind letter, so nothing is dropped yet.
    qsizetype start = dollar;
    while (start + 1 < buffer.size() && buffer.at(start + 1) == '$')
        ++start;
    if (start == buffer.size() - 1)
        return {};
    buffer.remove(0, start);

    const qsizetype end = lineEnd(buffer);
    if (end < 0) {
        if (buffer.size() > MaxPartialRecordBytes) {
            logLine(u"*** Feed line without line end dropped after %1 bytes"_s.arg(buffer.size()));
            const qsizetype next = buffer.indexOf('$', 1);
            if (next < 0)
                buffer.clear();
            else
                buffer.remove(0, next);
        }
        return {};
    }
    qsizetype first = 0;
    qsizetype last = end;
    while (first < last && IsFeedBlank(buffer.at(first)))
        ++first;
    while (last > first && IsFeedBlank(buffer.at(last - 1)))
        --last;
    QByteArray record = buffer.mid(first, last - first);
    buffer.remove(0, end + 2);
    return record;
}

void TTimeGear::applyTimeUnit()
{
    TSessionInfo &info = m_session.LiveSessionInfo;
    info.TimeUnit = Settings.switchOn(TimeGearSettings::SwitchUseTenthMs) ? 10 : 1;
    // Decimals of time texts: the digits of TimeUnit x 1000, less one.
    info.Decimals = info.TimeUnit == 10 ? 4 : 3;
}

RecordResult TTimeGear::ProcessRecord(QByteArray &buffer)
{
    FeedStatusText = u">"_s;

    QByteArray record;
    try {
        record = ExtractRecord(buffer);
    } catch (const std::exception &) {
        record.clear();
    }
    if (record.isEmpty())
        return {RecordResult::Kind::Incomplete};
    if (record.size() < 8 || record.at(0) != '$') {
        logLine(u"*** Record too short, skipped: "_s + decodeWindows1252(record.left(80)));
        return {RecordResult::Kind::Rejected};
    }

    applyTimeUnit();
    InCount = InCount < std::numeric_limits<int32_t>::max() ? InCount + 1 : 0;
    RecordMessage.clear();
    RecordNote.clear();

    const bool driverId = record.startsWith(DriverIdPrefix);
    const char kind = record.at(1);
    const FeedKindRule *rule = ruleFor(kind, driverId);

    if (rule && rule->filtered && !m_sessionFilter.isEmpty()
        && !passesSessionFilter(record, !driverId && kind == 'Q'))
        return {RecordResult::Kind::None};

    if (!rule) {
        FeedStatusText += u" Invalid Message:"_s + decodeWindows1252(record);
        return {RecordResult::Kind::None};
    }
    if (rule->gate == Gate::Telemetry) {
        if (JumpActive || !Settings.switchOn(rule->switchIndex)
            || buffer.size() >= TelemetryBacklogLimit)
            return dropTelemetry(buffer);
    } else if (!kindEnabled(*rule)) {
        return {RecordResult::Kind::None};
    }
    if (rule->gate == Gate::Version)
        return processVersion(record);
    return runHandler(*rule, record);
}

bool TTimeGear::kindEnabled(const FeedKindRule &rule) const
{
    if (JumpActive && !rule.duringJump)
        return false;
    const bool switchedOn = rule.switchIndex < 0 || Settings.switchOn(rule.switchIndex);
    const TSessionInfo &info = m_session.LiveSessionInfo;
    switch (rule.gate) {
    case Gate::Section:
        return switchedOn || info.StartTime <= 0;
    case Gate::Timeline:
        return switchedOn && info.TrackStatus != u"COLD"_s
            && !m_session.TrackMapFile.contains(u"_PQ"_s);
    case Gate::Switch:
    case Gate::Telemetry:
    case Gate::Version:
        break;
    }
    return switchedOn;
}

bool TTimeGear::passesSessionFilter(const QByteArray &record, bool isQualifying) const
{
    QByteArray rest = record;
    for (int i = 0; i < 3; ++i)
        NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray code = NextFieldAnsi(FeedSeparator(), rest).toUpper();

    bool passes;
    if (m_sessionFilter.contains('*')) {
        QByteArray pattern = m_sessionFilter;
        pattern.replace('*', QByteArray());
        // An empty pattern would be found in every code; "*" alone lets nothing through.
        passes = !pattern.isEmpty() && code.contains(pattern);
    } else {
        passes = code == m_sessionFilter;
    }
    return passes && (!isQualifying || m_session.LiveSessionInfo.RunType == u"Q"_s);
}

RecordResult TTimeGear::dropTelemetry(QByteArray &buffer)
{
    // Without a track the backlog is left alone.
    if (m_session.LiveSessionInfo.Title2.isEmpty())
        return {RecordResult::Kind::None};
    for (;;) {
        QByteArray next = ExtractRecord(buffer);
        if (next.size() > 2 && next.at(1) == 'P')
            continue;
        if (!next.isEmpty())
            buffer.prepend(next + "\r\n");
        break;
    }
    return {RecordResult::Kind::Telemetry};
}

RecordResult TTimeGear::processVersion(const QByteArray &record)
{
    QByteArray rest = record;
    for (int i = 0; i < 4; ++i)
        NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray major = NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray minor = NextFieldAnsi(FeedSeparator(), rest);
    NextFieldAnsi(FeedSeparator(), rest);
    const QByteArray protocol = NextFieldAnsi(FeedSeparator(), rest);
    VersionText = major + '.' + minor;
    // The session log's own marker lines carry no protocol version; a replayed
    // log keeps the number base its server announced.
    if (!protocol.isEmpty())
        setProtocolVersion(protocol);
    return {RecordResult::Kind::None};
}

namespace {

RecordResult fixedResultOf(int32_t code)
{
    using K = RecordResult::Kind;
    switch (code) {
    case TTimeGear::ResultEntry:
        return {K::Entry};
    case TTimeGear::ResultLapUpdateNoCar:
        return {K::LapUpdateNoCar};
    case TTimeGear::ResultSection:
        return {K::Section};
    case TTimeGear::ResultAnnouncement:
        return {K::Announcement};
    case TTimeGear::ResultWeather:
        return {K::Weather};
    case TTimeGear::ResultTelemetry:
        return {K::Telemetry};
    case TTimeGear::ResultTrackMapCheck:
        return {K::TrackMapCheck};
    default:
        return {K::None};
    }
}

} // namespace

// A car index must name a car of the field: an index from a stale or failed lookup would put
// one car's refresh on another.
RecordResult TTimeGear::resultOf(const FeedKindRule &rule, int32_t value) const
{
    using K = RecordResult::Kind;
    const int64_t field = m_session.LiveCompetitors.length();
    switch (rule.outcome) {
    case Outcome::Fixed:
        return fixedResultOf(rule.fixedResult);
    case Outcome::Crossing:
        // A crossing of a line the track does not know places no car.
        if (value < 0)
            return {K::None};
        if (value >= field)
            break;
        return {K::Crossing, value};
    case Outcome::HandlerValue:
        if (value == ResultFailed) {
            logLine(u"*** %1 record not applied"_s.arg(kindName(rule.kind)));
            return {K::Rejected};
        }
        if (value < ResultCarBase)
            return fixedResultOf(value);
        if (value - ResultCarBase >= field)
            break;
        return {K::CarUpdate, value - ResultCarBase};
    }
    logLine(u"*** %1 record named car index %2 outside the field of %3"_s.arg(
        kindName(rule.kind), QString::number(value), QString::number(field)));
    return {K::Rejected};
}

RecordResult TTimeGear::runHandler(const FeedKindRule &rule, const QByteArray &record)
{
    const int slot = slotOf(rule.kind);
    const Handler &handler = m_handlers[size_t(slot)];
    if (!handler) {
        if (m_unhandled[size_t(slot)]++ == 0)
            logLine(u"*** No handler for %1 records yet; they are counted and skipped"_s.arg(
                kindName(rule.kind)));
        return {RecordResult::Kind::None};
    }

    const auto run = [&]() -> RecordResult {
        const int32_t value = handler(record);
        if (rule.outcome == Outcome::Crossing)
            FeedStatusText = RecordMessage;
        return resultOf(rule, value);
    };

    if (rule.onFailure == OnFailure::Propagate)
        return run();
    try {
        return run();
    } catch (const std::exception &e) {
        logLine(
            u"*** Error in %1 record: %2"_s.arg(kindName(rule.kind), QString::fromUtf8(e.what())));
        return rule.onFailure == OnFailure::KeepResult ? fixedResultOf(rule.fixedResult)
                                                       : RecordResult {RecordResult::Kind::Rejected};
    }
}

void TTimeGear::LoadSettings(const QString &fileName)
{
    const IniFile ini(fileName);
    Settings.load(ini);
    applyTimeUnit();
}

void TTimeGear::SaveSettings(const QString &fileName) const
{
    IniFile ini(fileName);
    Settings.save(ini);
    if (!ini.updateFile())
        throw SettingsFileError(
            "cannot write " + fileName.toStdString() + ": " + ini.errorString().toStdString());
}

void TTimeGear::FreeCheckBoxes()
{
    Settings.freeSwitches();
}

} // namespace vantrel
