/*
 * Decodes one $Q record into the live session: the line is split into numbered fields, the
 * differing server layouts are moved into one numbering, and the car is found or added before its
 * values are stored. The steps share the field array and the car's index, so the layout step must
 * come before any field from 42 up is read, and the index must be set before a step touches the
 * car. Placing in the standing orders follows once the new values are in, and a database row is
 * written last from the updated car.
 */
#include "feed/qualifyingrecord.h"

#include "common/textutils.h"
#include "common/timetext.h"
#include "feed/feednumbers.h"
#include "feed/feedtext.h"
#include "feed/qualifyingstatus.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/win1252.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int QualifyingLastField = 55;
constexpr int QualifyingLapEntries = 5; // the warm-up lap and four timed laps

// The lenient reading: a field that does not convert gives nothing and the caller keeps its old
// value. hex() below has no such catch, so a conversion error there ends the whole record.
std::optional<int32_t> parsed(const QByteArray &field, bool hex)
{
    try {
        return ParseFeedInteger(field, hex);
    } catch (const FeedConversionError &) {
        return std::nullopt;
    }
}

// Made for a single record and dropped after run(); it holds references to the record and hooks,
// so both must outlive it.
class Qualifying
{
public:
    Qualifying(TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks)
        : m_gear(gear)
        , m_model(gear.session())
        , m_hooks(hooks)
        , m_record(record)
    { }

    int32_t run();

private:
    // Valid only once run() has set m_index to 0 or more.
    TCompetitorInfo &car() { return m_model.LiveCompetitors[m_index]; }
    QString text(int n) const { return decodeWindows1252(m_f[n]); }
    int32_t hex(int n) const { return ParseFeedHex(m_f[n]); }
    // Returns false for a record that is dropped.
    bool applyLayout();
    void takeRun();
    void takeStanding();
    void takeEntry();
    void writeRow();

    TTimeGear &m_gear;
    SessionModel &m_model;
    const StandingRecordHooks &m_hooks;
    const QByteArray &m_record;
    QByteArray m_f[QualifyingLastField + 1]; // m_f[n] is field n
    bool m_rawStatus = false;
    std::optional<QByteArray> m_rosterIndex; // the field that names the driver in the roster
    int32_t m_transponder = -1;
    int32_t m_qualId = -1;
    int32_t m_qualDay = 1;
    int32_t m_index = -1;
    int32_t m_statusCode = -1;
};

int32_t Qualifying::run()
{
    // An empty run type is let through; any other type than Q leaves before anything is stored.
    const QString &runType = m_model.LiveSessionInfo.RunType;
    if (!runType.isEmpty() && runType != u"Q"_s)
        return TTimeGear::ResultNone;

    QByteArray rest = m_record;
    for (int n = 1; n <= QualifyingLastField; ++n)
        m_f[n] = NextFieldAnsi(FeedSeparator(), rest);
    if (!applyLayout())
        return TTimeGear::ResultFailed;

    const std::optional<int32_t> transponder = parsed(m_f[5], true);
    // An empty id field counts as -1, but an unreadable one gives nothing, and then the
    // transponder is not taken either: both stay -1.
    const std::optional<int32_t> qualId
        = m_f[52].isEmpty() ? std::optional<int32_t>(-1) : parsed(m_f[52], true);
    if (transponder && qualId) {
        m_transponder = *transponder;
        m_qualId = *qualId;
    }
    // Example for the swap below: field 52 "2" and field 53 "1F" read as id 2 and day 31, and end
    // as day 2 and id 31.
    m_qualDay = parsed(m_f[53], true).value_or(1);
    // Some servers send the day and the id the other way round.
    if (m_qualDay > 4 && m_qualId < 4)
        std::swap(m_qualDay, m_qualId);

    const QString number = text(30).trimmed();
    if (number.isEmpty())
        return TTimeGear::ResultFailed;
    const CarSettingsFolders folders
        = m_hooks.carSettingsFolders ? m_hooks.carSettingsFolders() : CarSettingsFolders::current();
    m_index
        = FindOrAddCompetitor(m_model, number, -1, true, m_transponder, m_qualId, false, folders);
    if (m_index < 0)
        return TTimeGear::ResultFailed;

    // takeRun must come before takeStanding, because it still needs the rank that the previous
    // record left.
    takeRun();
    takeStanding();
    takeEntry();
    PlaceInStandingOrders(m_model, m_index);

    const int32_t result = TTimeGear::ResultCarBase + m_index;
    // A failed row is only logged: the car's values are already stored, so the caller still gets
    // its index.
    try {
        writeRow();
    } catch (const std::exception &e) {
        m_gear.logLine(u"*** Error in $Q record: "_s + QString::fromUtf8(e.what()));
    }
    return result;
}

// After this, 50 is the attempt, 51 the flag, 52 the id and 53 the day, whichever layout came in.
// The tests run from the shortest layout to the longest, so their order matters.
bool Qualifying::applyLayout()
{
    if (m_f[42].isEmpty())
        return false;
    // Field 51 is saved before it is cleared. The cleared fields then leave the attempt as it was,
    // the flag 0 and the id -1, while the day is still read from 53.
    const auto rawStatusLayout = [this] {
        m_rawStatus = true;
        m_rosterIndex = m_f[51];
        m_f[50].clear();
        m_f[51].clear();
        m_f[52].clear();
    };
    if (m_f[46].isEmpty()) {
        // Short layout: the attempt block sits at 42 to 45; 42 is also the off-track flag.
        for (int n = 0; n < 4; ++n)
            m_f[50 + n] = m_f[42 + n];
    } else if (m_f[52].isEmpty()) {
        rawStatusLayout();
    } else if (!m_f[54].isEmpty() && m_f[51].contains('.')) {
        // The block sits two fields too far back, at 52 to 55. Field 50 is saved first because the
        // loop overwrites it; counting upwards is needed too, since 52 and 53 are read before they
        // are replaced.
        m_rosterIndex = m_f[50];
        for (int n = 0; n < 4; ++n)
            m_f[50 + n] = m_f[52 + n];
    } else if (!m_f[54].isEmpty()) {
        rawStatusLayout();
    }
    return true;
}

// Positions and the qualifying run with its status and gaps.
void Qualifying::takeRun()
{
    TCompetitorInfo &c = car();
    const TSessionInfo &info = m_model.LiveSessionInfo;
    const int32_t previousRank = c.Rank;
    if (!m_f[9].isEmpty()) {
        if (const std::optional<int32_t> position = parsed(m_f[9], true))
            c.QualifyingPosition = *position;
    }
    // On an oval, a position of 0 falls back to the rank held before this record.
    if (c.QualifyingPosition == 0 && info.RunType == u"Q"_s && m_model.TrackData.IsOval)
        c.QualifyingPosition = previousRank;

    if (!m_f[10].isEmpty()) {
        c.StartPosition = hex(10);
        const auto start = static_cast<int32_t>(c.StartPosition);
        // Zero means not set yet. With best and worst both 5, a start of 3 makes best 3 and leaves
        // worst at 5.
        if (c.BestPosition == 0 || c.BestPosition > start)
            c.BestPosition = start;
        if (c.WorstPosition == 0 || c.WorstPosition < start)
            c.WorstPosition = start;
    }
    if (!m_f[14].isEmpty())
        c.QLaps = hex(14);
    // Only ever lengthened, so entries beyond the fifth survive; writeRow relies on these five
    // being there.
    if (c.QLapTimes.length() < QualifyingLapEntries)
        c.QLapTimes.setLength(QualifyingLapEntries);
    // Fields 16 to 20 fill entries 0 to 4; an empty field keeps the time already held.
    for (int lap = 0; lap < QualifyingLapEntries; ++lap) {
        if (!m_f[16 + lap].isEmpty())
            c.QLapTimes[lap].LapTime = hex(16 + lap);
    }
    if (!m_f[21].isEmpty())
        c.QTotalTime = hex(21);
    m_statusCode
        = ApplyQualifyingStatus(m_model, m_index, m_f[22], m_rawStatus, m_gear.numbersAreHex());
    const int32_t digits = m_hooks.displayDigits ? m_hooks.displayDigits() : 4;
    TakeGapTexts(car(), text(23), text(24), digits, info.Decimals);
}

// Rank, laps, elapsed time and stops.
void Qualifying::takeStanding()
{
    TCompetitorInfo &c = car();
    c.Rank = hex(8);
    c.FastTime = hex(11);
    c.FastLap = hex(12);
    c.LapTime = hex(13);
    const int32_t elapsed = hex(15);
    // Elapsed time only moves forward, so a record sent late cannot set it back.
    if (elapsed > c.ElapsedTime)
        c.ElapsedTime = elapsed;
    if (m_f[26] != "0")
        c.PitStops = hex(26);
    if (m_f[27] != "0")
        c.LastPitLap = hex(27);
}

// Class, makers, team, names, the attempt, points and the off-track flag.
void Qualifying::takeEntry()
{
    TCompetitorInfo &c = car();
    c.ClassName = text(33);
    c.Make = text(34).trimmed();
    DecodeSupplierCode(c, c.Make, SupplierGates::Qualifying);
    c.Rookie = m_f[35] == "Rookie";
    c.TeamName = text(36);
    c.Points = hex(38);
    // Names are filled only when both are empty, so names already known for the car are kept.
    if (c.FirstName.isEmpty() && c.LastName.isEmpty()) {
        c.FirstName = text(31);
        c.LastName = text(32);
        c.Driver = (c.FirstName + u' ' + c.LastName).trimmed();
    }
    if (!m_f[50].isEmpty())
        c.QAttempt = hex(50);
    c.QFlag = m_f[51] == "1" ? 1 : 0;
    c.QDay = m_qualDay;
    c.QualId = m_qualId;

    const auto takeIfParsed = [](int32_t &value, std::optional<int32_t> field) {
        if (field)
            value = *field;
    };
    // This field follows the protocol version's number base, while the points below are always
    // hexadecimal.
    takeIfParsed(c.TimesPassed, parsed(m_f[47], m_gear.numbersAreHex()));
    takeIfParsed(c.DriverPoints, parsed(m_f[38], true));
    takeIfParsed(c.EntrantPoints, parsed(m_f[37], true));
    takeIfParsed(c.ChassisPoints, parsed(m_f[40], true));
    takeIfParsed(c.EnginePoints, parsed(m_f[41], true));
    if (m_rosterIndex && !m_rosterIndex->isEmpty())
        takeIfParsed(c.CurrentDriverIndex, parsed(*m_rosterIndex, false));

    c.OffTrack = m_f[42] == "1";
    // Only "Active" gives way; another status, such as one set by takeRun, is kept.
    if (c.OffTrack && c.Status == u"Active"_s)
        c.Status = u"Off-Track"_s;
}

// The row goes in whether or not database writing is on: qualifying runs are
// kept even while a replay runs without rows.
void Qualifying::writeRow()
{
    QualifyingRows *rows = m_hooks.rows;
    if (!rows || !rows->sessionTableExists())
        return;
    const TCompetitorInfo &c = car();
    QualifyingSessionRow row;
    row.SessionCode = m_model.LiveSessionInfo.SessionCode;
    row.Number = text(30);
    row.TransponderID = m_transponder;
    row.QRank = c.QualifyingPosition;
    row.WUTime = c.QLapTimes[0].LapTime;
    row.L1Time = c.QLapTimes[1].LapTime;
    row.L2Time = c.QLapTimes[2].LapTime;
    row.L3Time = c.QLapTimes[3].LapTime;
    row.L4Time = c.QLapTimes[4].LapTime;
    row.QTime = c.QTotalTime;
    row.QLaps = c.QLaps;
    row.QStatus = m_statusCode;
    // At least 1, so an unset unit of 0 cannot turn the gaps into 0. With a unit of 10, a gap of
    // 1234 ms is stored as 12340.
    const int32_t unit = std::max(m_model.LiveSessionInfo.TimeUnit, 1);
    row.TimeBLeader = checkedMul(TimeTextToMs(c.Diff), unit);
    row.TimeBPrec = checkedMul(TimeTextToMs(c.Gap), unit);
    row.TimeStamp = QDateTime::currentDateTime();
    rows->writeQualifyingRow(row);
}

} // namespace

int32_t ProcessQualifying(
    TTimeGear &gear, const QByteArray &record, const StandingRecordHooks &hooks)
{
    return Qualifying(gear, record, hooks).run();
}

void registerQualifyingHandler(TTimeGear &gear, StandingRecordHooks hooks)
{
    // The handler keeps its own hooks but only a reference to the decoder, which must therefore
    // outlive it.
    gear.setHandler('Q', [&gear, hooks = std::move(hooks)](const QByteArray &record) {
        return ProcessQualifying(gear, record, hooks);
    });
}

} // namespace vantrel
