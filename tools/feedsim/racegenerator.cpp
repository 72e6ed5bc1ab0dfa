#include "racegenerator.h"

#include "simrecords.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

SimOptions SimOptions::demoRace()
{
    SimOptions options;
    options.seed = 2026;
    options.cars = 20;
    options.laps = 10;
    return options;
}

SimOptions SimOptions::fullRace()
{
    SimOptions options;
    options.seed = 500;
    options.cars = 33;
    options.laps = 200;
    options.track = Track::Oval;
    options.sequentialNumbers = true;
    options.unitsPerMs = 1; // the benchmarks decode in milliseconds
    return options;
}

namespace {

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class SimRandom
{
public:
    explicit SimRandom(uint64_t seed)
        : m_state(seed)
    { }

    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // lo .. hi, both included.
    int64_t range(int64_t lo, int64_t hi) { return lo + int64_t(next() % uint64_t(hi - lo + 1)); }

    // -width .. width, most often near 0 (the mean of three draws).
    int64_t spread(int64_t width)
    {
        return (range(-width, width) + range(-width, width) + range(-width, width)) / 3;
    }

    bool chance(int percent) { return range(0, 99) < percent; }

    template<typename T> void shuffle(std::vector<T> &items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(range(0, int64_t(i) - 1))]);
    }

private:
    uint64_t m_state;
};

// Distances along the lap are in 1/10000 of the lap from the start/finish line.
constexpr int64_t LapParts = 10000;
constexpr int64_t HeartbeatMs = 1000;
constexpr int64_t WeatherMs = 300000;
constexpr int64_t InchesPerMile = 63360;

struct Layout
{
    QByteArray name;
    QByteArray event;
    char venue = 'R';
    QByteArray lengthText; // miles
    int64_t lengthInches = 0;
    int64_t lapMs = 0; // a good lap of the fastest car
    std::vector<std::pair<QByteArray, int64_t>> lines; // track timing lines, SF first
    int64_t pitIn = 0; // the pit-entry line, before SF
    int64_t pitOut = 0; // the pit-exit line, after SF and before the first intermediate
};

Layout layoutOf(SimOptions::Track track)
{
    Layout layout;
    if (track == SimOptions::Track::Oval) {
        layout.name = "Calder Speedway";
        layout.event = "Calder 500";
        layout.venue = 'O';
        layout.lengthText = "2.500";
        layout.lengthInches = 158400;
        layout.lapMs = 40000;
        for (int i = 0; i < 12; ++i)
            layout.lines.push_back(
                {i == 0 ? QByteArray("SF") : "I" + QByteArray::number(i), i * LapParts / 12});
        layout.pitIn = 9600;
        layout.pitOut = 500;
    } else {
        layout.name = "Harrow Bay Circuit";
        layout.event = "Harrow Bay Classic";
        layout.venue = 'R';
        layout.lengthText = "2.400";
        layout.lengthInches = 152064;
        layout.lapMs = 86000;
        layout.lines = {{"SF", 0}, {"I1", 3400}, {"I2", 6900}};
        layout.pitIn = 9500;
        layout.pitOut = 600;
    }
    return layout;
}

// The longest stint a car runs in a short race's plan: the program's default tank (18.5 US
// gallons at 3.25 miles per gallon under green) lasts 24 laps of the 2.5-mile oval and 25 of the
// road course, and the pace laps come out of the first tank.
constexpr int32_t MaxStintLaps = 20;
// A long race is run on fuel: a car stops when its tank needs it, two to none laps before it
// would run dry, the first stint two laps shorter for the pace laps.
constexpr int32_t TankLaps = 24;
constexpr int32_t LongRaceLaps = 60;

// Adds stops, evenly spaced, inside every stint of the plan (sorted laps that end in the pit
// lane) that would run past a tank; a plan without such a stint stays as it is.
void splitLongStints(std::vector<int32_t> &pits, int32_t laps)
{
    std::vector<int32_t> planned;
    int32_t from = 0;
    for (size_t i = 0; i <= pits.size(); ++i) {
        const int32_t to = i < pits.size() ? pits[i] : laps;
        const int32_t length = to - from;
        const int32_t parts = (length + MaxStintLaps - 1) / MaxStintLaps;
        for (int32_t k = 1; k < parts; ++k)
            planned.push_back(from + length * k / parts);
        if (i < pits.size())
            planned.push_back(to);
        from = to;
    }
    pits = std::move(planned);
}

const QByteArray PitInLine = "PI";
const QByteArray PitControlLine = "SFP";
const QByteArray PitOutLine = "PO";
// The names under which the program looks for the pit lane and its in and out parts unless told
// otherwise.
const QByteArray PitLaneSection = "L2";
const QByteArray OutLapSection = "L3";
const QByteArray InLapSection = "L4";
// The pit lane's own parts on either side of its start/finish line.
const QByteArray PitEntrySection = "L5";
const QByteArray PitExitSection = "L6";

// Windows-1252 bytes: a few accented names, one with a letter from the 0x80-0x9F range.
const char *const FirstNames[] = {"Jos\xe9", "S\xf8ren", "Tom\xe1\x9a", "Fran\xe7ois", "J\xfcrgen",
    "Ana", "Liam", "Marta", "Kenji", "Noah", "In\xe8s", "Oskar"};
const char *const LastNames[] = {"P\xe9rez",
    "\xc5"
    "berg",
    "Nov\xe1k",
    "Mar\xe9"
    "chal",
    "M\xfcller", "Concei\xe7\xe3o", "Walsh", "Brennan", "Okafor", "Lindqvist", "Duarte",
    "Nakamura"};
const char *const Teams[]
    = {"Harbour Racing", "\xc9quipe Lumi\xe8re", "Northgate Motorsport", "Red Kite Racing",
        "Blackwater Engineering", "Velox Team", "Saltmarsh Autosport", "Tidewater Racing",
        "Greyfield Motorsport", "Kestrel Racing", "Ironbridge Racing", "Coastline Competition"};
const char *const Towns[] = {"M\xe1laga", "Aarhus", "Brno", "Lyon", "K\xf6ln", "Porto", "Dublin",
    "Leeds", "Osaka", "Lagos", "Bordeaux", "Malm\xf6"};

struct CarRun
{
    enum class Where { Track, PitIn, PitControl, PitOut };

    SimCar out;
    QByteArray firstName;
    QByteArray lastName;
    int64_t paceMs = 0; // this car's clean lap
    int32_t laps = 0;
    Where where = Where::Track;
    size_t line = 0; // track line index while on track
    int64_t lastTime = 0; // last crossing
    int64_t lapStart = 0; // last control-line crossing
    int64_t lapPace = 0; // the pace of the lap in progress
    int64_t best = 0;
    int32_t bestLap = 0;
    int64_t bestAt = 0; // when the best lap was set
    int32_t sentPlace = 0; // the place the server last sent for this car
    std::vector<int32_t> plannedPits;
    size_t nextPit = 0;
    bool pitThisLap = false;
    int64_t pitInTime = 0;
    int32_t lapsSincePit = 0;
    int64_t lastLapTime = 0;
    bool cameAlongTrack = false; // the last stretch was a track section
    // Per line, when the car last crossed it and its completed laps after that crossing: where
    // the sections of a stop (the in lap, the lane and its parts, the out lap) began.
    std::map<QByteArray, std::pair<int64_t, int32_t>> lastAt;
    bool started = false; // crossed the line at the start
    bool finished = false;
};

struct Event
{
    int64_t time;
    size_t car;
    bool operator>(const Event &other) const
    {
        return time != other.time ? time > other.time : car > other.car;
    }
};

// The gaps of a car's latest lap, as its completed-lap record states them (ms, laps).
struct ResultGaps
{
    int64_t behindLeader = 0;
    int32_t lapsBehind = 0;
    int64_t behindAhead = 0;
    int32_t lapsBehindAhead = 0;
};

class Generator
{
public:
    explicit Generator(const SimOptions &options)
        : m_options(options)
        , m_layout(layoutOf(options.track))
        , m_random(options.seed)
    {
        m_options.cars = std::clamp(m_options.cars, 1, SimOptions::MaxCars);
        m_options.laps = std::clamp(m_options.laps, 1, SimOptions::MaxLaps);
        if (m_options.sessionType != 'Q' && m_options.sessionType != 'P')
            m_options.sessionType = 'R';
        if (m_options.unitsPerMs != 1)
            m_options.unitsPerMs = 10;
        if (m_options.sessionCode.isEmpty())
            m_options.sessionCode = "R1";
        m_race = m_options.sessionType == 'R';
        if (m_race && m_options.caution && m_options.laps >= 4) {
            m_cautionAfterLap = m_options.laps * 2 / 5;
            m_greenAtLap = m_cautionAfterLap + std::max(2, m_options.laps / 25);
        }
        m_lastScheduled.assign(m_layout.lines.size(), 0);
    }

    GeneratedSession run();

private:
    void makeCars();
    void preRace();
    void heartbeatsUpTo(int64_t time);
    void cross(size_t index, int64_t time);
    void completeLap(CarRun &car, int64_t time, bool pitLane);
    void planFuelStops(CarRun &car, int32_t laps);
    void pitSectionTimes(size_t index, const QByteArray &line, int64_t time);
    void sectionTime(size_t index, int32_t sectionId, int64_t entry, int64_t time, int32_t laps);
    void standings();
    void scheduleNext(size_t index, int64_t time);
    void setFlag(char status, int64_t time);
    void announce(int64_t time, const QByteArray &text);
    void put(const SimRecord &record, const QByteArray &kind);
    void object(int64_t time, const char *type, const QJsonObject &members);
    void bridgeReference();
    void bridgeFlag(char status, int64_t time);
    QJsonObject runObject() const;
    QJsonObject results(size_t index, int64_t time, const ResultGaps &gaps = {}) const;
    // Bridge times: elapsed time as "h:mm:ss.zzz", the time of day as 100 ns ticks since 1970 and
    // as a date-time text.
    static QString elapsedText(int64_t ms)
    {
        return QString::asprintf("%lld:%02lld:%02lld.%03lld", qlonglong(ms / 3600000),
            qlonglong(ms / 60000 % 60), qlonglong(ms / 1000 % 60), qlonglong(ms % 1000));
    }
    qint64 ticks(int64_t time) const { return (m_options.startUnixSeconds * 1000 + time) * 10000; }
    QString dateTime(int64_t time) const
    {
        return QDateTime::fromMSecsSinceEpoch(m_options.startUnixSeconds * 1000 + time, Qt::UTC)
            .toString(Qt::ISODateWithMs);
    }
    int32_t loopId(const QByteArray &line) const;

    // A timing server numbers its runs: each race of its own seed, session and track is a run of
    // its own, so two of them fed one after the other are two sessions. Never 0, which stands for
    // no run yet.
    int64_t runId() const
    {
        uint64_t mix = m_options.seed;
        for (const char c : m_options.sessionCode + char(m_options.sessionType) + m_layout.name)
            mix = (mix ^ uint8_t(c)) * 0x100000001B3ULL;
        return int64_t(SimRandom(mix).next() % 0x7FFFFFFEULL) + 1;
    }
    SimRecord head(const char *kind) const
    {
        SimRecord record(kind);
        record.fields({"N", "1", m_options.sessionCode});
        return record;
    }
    int64_t todMs(int64_t time) const { return (m_options.startUnixSeconds % 86400) * 1000 + time; }
    // Times go out in the session's time unit: 0.1 ms from the server unless told otherwise.
    QByteArray units(int64_t ms) const { return HexText(ms * m_options.unitsPerMs); }
    int64_t unixSeconds(int64_t time) const { return m_options.startUnixSeconds + time / 1000; }
    int32_t leaderLaps() const { return int32_t(m_lapLeaderTime.size()) - 1; }
    int32_t rankOf(size_t index) const;
    int32_t placeOf(size_t index) const;
    bool placesMoved() const;
    QByteArray sectionName(size_t endLine) const
    {
        const size_t sections = m_layout.lines.size();
        return "S" + QByteArray::number(qulonglong((endLine + sections - 1) % sections + 1));
    }

    SimOptions m_options;
    Layout m_layout;
    SimRandom m_random;
    GeneratedSession m_session;
    std::vector<CarRun> m_cars;
    std::priority_queue<Event, std::vector<Event>, std::greater<>> m_events;
    std::vector<int64_t> m_lastScheduled; // per track line: the latest arrival planned there
    std::map<QByteArray, int64_t> m_lastAtLoop; // per line: when a car last crossed it
    std::vector<int64_t> m_lapLeaderTime; // per lap: when its first car completed it
    std::vector<size_t> m_lapLeader;
    std::vector<int64_t> m_lastCompletion; // per lap: the latest car to complete it
    bool m_race = true;
    int32_t m_cautionAfterLap = -1; // the yellow comes out on the leader's next lap
    int32_t m_greenAtLap = -1;
    bool m_yellowShown = false;
    bool m_chequered = false;
    char m_flag = 'U';
    int64_t m_flagStart = 0;
    int32_t m_flagStartLap = 0;
    int64_t m_greenMs = 0;
    int64_t m_yellowMs = 0;
    int32_t m_greenLaps = 0;
    int32_t m_yellowLaps = 0;
    int32_t m_yellows = 0;
    int64_t m_nextHeartbeat = 0;
    int32_t m_heartbeats = 0;
    int32_t m_announcements = 0;
    int32_t m_flagRecords = 0;
    size_t m_repairCar = 0;
    size_t m_invalidCar = 0;
    int32_t m_invalidLap = -1;
    size_t m_deletedCar = 0;
    int32_t m_deletedLap = -1;
    qint64 m_crossingIds = 0;
    qint64 m_sectionIds = 0;
    qint64 m_pitStopIds = 0;
    qint64 m_lapIds = 0;
    QJsonObject m_openFlag;
    QJsonObject m_heldCrossing; // awkward runs: an early crossing sent again late
};

constexpr int32_t BridgeRunId = 7;
constexpr int32_t BridgeEventId = 3;
constexpr int32_t BridgeTrackId = 5;
constexpr int32_t BridgeSolutionId = 6;
constexpr int32_t BridgeSegmentBase = 30; // segment ids stand apart from the section ids

// The generator's names are Windows-1252 bytes, the bridge sends UTF-8.
QString fromWindows1252(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes);
    for (QChar &c : text) {
        if (c.unicode() == 0x9A)
            c = QChar(0x0161);
    }
    return text;
}

void Generator::put(const SimRecord &record, const QByteArray &kind)
{
    m_session.feed += record.line();
    ++m_session.records;
    ++m_session.recordsByKind[kind];
}

void Generator::object(int64_t time, const char *type, const QJsonObject &members)
{
    m_session.bridge.push_back({time, type, QJsonDocument(members).toJson(QJsonDocument::Compact)});
}

int32_t Generator::loopId(const QByteArray &line) const
{
    const int32_t lines = int32_t(m_layout.lines.size());
    for (int32_t i = 0; i < lines; ++i) {
        if (m_layout.lines[size_t(i)].first == line)
            return i + 1;
    }
    return line == PitInLine ? lines + 1 : (line == PitControlLine ? lines + 2 : lines + 3);
}

// The reference objects the bridge has before the start: event, series, the active run, the
// track and its timing lines and sections, and the entry.
void Generator::bridgeReference()
{
    const QString event = QString::fromLatin1(m_layout.event);
    object(0, "Event",
        {{u"Id"_s, BridgeEventId}, {u"Name"_s, event}, {u"Preamble"_s, event.left(3).toUpper()},
            {u"TrackId"_s, BridgeTrackId}, {u"SeriesId"_s, 1}, {u"Round"_s, 1},
            {u"BeginDate"_s, dateTime(-86400000)}, {u"EndDate"_s, dateTime(86400000)}});
    object(0, "Series", {{u"Id"_s, 1}, {u"Name"_s, u"Vantrel Sim Series"_s}});
    object(0, "Run", runObject());
    const double miles = m_layout.lengthText.toDouble();
    // The track's short name is the venue letter the feed's track record states in its place.
    object(0, "Track",
        {{u"Id"_s, BridgeTrackId}, {u"Name"_s, QString::fromLatin1(m_layout.name)},
            {u"ShortName"_s, QString(QChar::fromLatin1(m_layout.venue))},
            {u"TrackLength"_s, miles}, {u"TrackType"_s, m_layout.venue == 'O' ? 0 : 1}});
    const size_t lines = m_layout.lines.size();
    std::vector<std::pair<QByteArray, int64_t>> loops = m_layout.lines;
    loops.push_back({PitInLine, m_layout.pitIn});
    loops.push_back({PitControlLine, 0});
    loops.push_back({PitOutLine, m_layout.pitOut});
    for (size_t i = 0; i < loops.size(); ++i) {
        const bool pit = i >= lines;
        object(0, "Loop",
            {{u"Id"_s, int32_t(i) + 1}, {u"TrackSolutionId"_s, BridgeSolutionId},
                {u"Name"_s, QString::fromLatin1(loops[i].first)}, {u"Order"_s, int32_t(i) + 1},
                {u"DistanceFromSF"_s, double(loops[i].second) * miles / double(LapParts)},
                {u"IsLapCounter"_s, i == 0}, {u"IsPitCounter"_s, loops[i].first == PitControlLine},
                {u"IsPitIn"_s, loops[i].first == PitInLine},
                {u"IsPitOut"_s, loops[i].first == PitOutLine}, {u"IsInPit"_s, pit},
                {u"IsOnline"_s, true}});
    }
    // A section of the lap or of the lane is also a segment of the track, and the "Track" and
    // "Pits" sequences give the segments' order; the lane's whole stretch and the in and out
    // laps are sections of their own beside them.
    QJsonObject trackOrder;
    QJsonObject pitOrder;
    const auto section = [&](int32_t order, const QByteArray &name, int32_t entry, int32_t exit,
                             int64_t parts, bool lap, QJsonObject *sequence) {
        const double length = double(parts) * miles / double(LapParts);
        object(0, "Section",
            {{u"Id"_s, order}, {u"TrackSolutionId"_s, BridgeSolutionId},
                {u"Name"_s, QString::fromLatin1(name)}, {u"EntryLoopId"_s, entry},
                {u"ExitLoopId"_s, exit}, {u"Length"_s, length}, {u"LapSection"_s, lap},
                {u"UseSpeed"_s, false}, {u"Order"_s, order}});
        if (!sequence)
            return;
        const int32_t segment = BridgeSegmentBase + order;
        object(0, "Segment",
            {{u"Id"_s, segment}, {u"TrackId"_s, BridgeTrackId},
                {u"Name"_s, QString::fromLatin1(name)}, {u"EntryLoopId"_s, entry},
                {u"ExitLoopId"_s, exit}, {u"Length"_s, length}});
        sequence->insert(QString::number(segment), int32_t(sequence->size()) + 1);
    };
    for (size_t s = 0; s < lines; ++s) {
        const int64_t from = m_layout.lines[s].second;
        const int64_t to = s + 1 < lines ? m_layout.lines[s + 1].second : LapParts;
        section(int32_t(s) + 1, sectionName(s + 1), int32_t(s) + 1, int32_t((s + 1) % lines) + 1,
            to - from, true, &trackOrder);
    }
    // The pit-lane sections of the feed's track record: the lane, the out lap (pit out to
    // start/finish) and the in lap (start/finish to pit in), the track parts of a stop's laps.
    const int64_t pitLane = LapParts - m_layout.pitIn + m_layout.pitOut;
    const int32_t pitIn = loopId(PitInLine);
    const int32_t pitOut = loopId(PitOutLine);
    const int32_t control = loopId(m_layout.lines.front().first);
    const int32_t pitControl = loopId(PitControlLine);
    const int64_t laneEntry = LapParts - m_layout.pitIn;
    const std::tuple<QByteArray, int32_t, int32_t, int64_t, QJsonObject *> pitSections[]
        = {{PitLaneSection, pitIn, pitOut, pitLane, nullptr},
            {OutLapSection, pitOut, control, LapParts - m_layout.pitOut, nullptr},
            {InLapSection, control, pitIn, m_layout.pitIn, nullptr},
            {PitEntrySection, pitIn, pitControl, laneEntry, &pitOrder},
            {PitExitSection, pitControl, pitOut, pitLane - laneEntry, &pitOrder}};
    int32_t order = int32_t(lines);
    for (const auto &[name, entry, exit, parts, sequence] : pitSections)
        section(++order, name, entry, exit, parts, false, sequence);
    const std::pair<const char16_t *, const QJsonObject *> sequences[]
        = {{u"Track", &trackOrder}, {u"Pits", &pitOrder}};
    for (size_t q = 0; q < std::size(sequences); ++q) {
        object(0, "Sequence",
            {{u"Id"_s, int32_t(q) + 1}, {u"TrackSolutionId"_s, BridgeSolutionId},
                {u"Name"_s, QString::fromUtf16(sequences[q].first)},
                {u"SegmentOrder"_s, *sequences[q].second}});
    }
    // The active solution comes once its layout is in place, so that the program defines the
    // track from all of it.
    object(0, "TrackSolution",
        {{u"Id"_s, BridgeSolutionId}, {u"TrackId"_s, BridgeTrackId},
            {u"Name"_s, QString::fromLatin1(m_layout.name)}, {u"Length"_s, miles},
            {u"Active"_s, true}, {u"LapCounter"_s, QJsonArray {1, int32_t(lines) + 2}}});
    for (size_t t = 0; t < std::size(Teams); ++t) {
        QString name = fromWindows1252(Teams[t]);
        if (m_options.awkwardBridge && t == 1)
            name = u"\u00c9quipe \"Lumi\u00e8re*\""_s;
        object(0, "Team", {{u"Id"_s, int32_t(t) + 1}, {u"Name"_s, name}});
    }
    for (size_t i = 0; i < m_cars.size(); ++i) {
        const CarRun &car = m_cars[i];
        const int32_t id = int32_t(i) + 1;
        const int32_t team = int32_t(size_t(i / 2) % std::size(Teams)) + 1;
        const QString number = QString::fromLatin1(car.out.number);
        object(0, "Driver",
            {{u"Id"_s, id}, {u"FirstName"_s, fromWindows1252(car.firstName)},
                {u"LastName"_s, fromWindows1252(car.lastName)},
                {u"Hometown"_s, fromWindows1252(Towns[i % std::size(Towns)])}});
        object(0, "Entrant",
            {{u"Id"_s, id}, {u"CarNo"_s, number}, {u"TeamId"_s, team},
                {u"Name"_s, fromWindows1252(car.out.team)}});
        if (m_options.awkwardBridge && i == 0)
            object(
                0, "Competitor", {{u"Id"_s, id}, {u"RunId"_s, BridgeRunId}, {u"CarNo"_s, number}});
        object(0, "Competitor",
            {{u"Id"_s, id}, {u"RunId"_s, BridgeRunId}, {u"CarNo"_s, number},
                {u"Class"_s, QString::fromLatin1(car.out.className)}, {u"DriverId"_s, id},
                {u"EntrantId"_s, id}, {u"SeriesId"_s, 1}, {u"Transponder"_s, car.out.transponder},
                {u"IsActive"_s, true}});
        object(0, "Results", results(i, 0));
    }
}

// The run as the bridge holds it now: the track state, and the totals of the flag periods that
// ended. Before the start the state is green with no totals.
QJsonObject Generator::runObject() const
{
    const QString runName
        = m_race ? u"Race"_s : (m_options.sessionType == 'Q' ? u"Qualifying"_s : u"Practice"_s);
    const int32_t state = m_flag == 'Y' ? 1 : (m_flag == 'R' ? 2 : (m_flag == 'K' ? 4 : 0));
    return {{u"Id"_s, BridgeRunId}, {u"EventId"_s, BridgeEventId}, {u"Name"_s, runName},
        {u"Preamble"_s, QString::fromLatin1(m_options.sessionCode)}, {u"Active"_s, true},
        {u"RunType"_s, m_race ? 2 : (m_options.sessionType == 'Q' ? 1 : 0)},
        {u"StartTime"_s, ticks(0)}, {u"TrackId"_s, BridgeTrackId},
        {u"TrackSolutionId"_s, BridgeSolutionId}, {u"FinishAtLap"_s, m_options.laps},
        {u"ElapsedStartTime"_s, ticks(0)}, {u"CurrentFlagState"_s, m_flag == 'K' ? 4 : 0},
        {u"CurrentTrackState"_s, state},
        {u"FlagTotalTime"_s,
            QJsonObject {{u"Green"_s, qint64(m_greenMs) * 10000},
                {u"Yellow"_s, qint64(m_yellowMs) * 10000}, {u"Red"_s, 0}}},
        {u"FlagTotalLaps"_s,
            QJsonObject {{u"Green"_s, m_greenLaps}, {u"Yellow"_s, m_yellowLaps}, {u"Red"_s, 0}}}};
}

// Flag states as the bridge numbers them: 0 green, 1 yellow, 2 red, 3 white, 4 chequered.
void Generator::bridgeFlag(char status, int64_t time)
{
    if (!m_openFlag.isEmpty()) {
        m_openFlag[u"FlagEndTime"_s] = dateTime(time);
        object(time, "Flag", m_openFlag);
    }
    const int32_t state = status == 'Y' ? 1 : (status == 'R' ? 2 : (status == 'K' ? 4 : 0));
    m_openFlag = {{u"Id"_s, QString::number(m_session.flags.size())}, {u"RunId"_s, BridgeRunId},
        {u"FlagState"_s, state}, {u"TrackState"_s, state}, {u"FlagStartTime"_s, dateTime(time)}};
    object(time, "Flag", m_openFlag);
}

// A lap's distance to a car ahead as its Lap object states it: the time (microseconds, a 32-bit
// member) while on the same lap, the laps once behind by one or more.
QJsonObject lapDistance(int64_t behindMs, int32_t laps)
{
    if (laps > 0)
        return {{u"Laps"_s, laps}};
    return {{u"Time"_s, qint64(behindMs) * 1000}, {u"Laps"_s, 0}};
}

QJsonObject Generator::results(size_t index, int64_t time, const ResultGaps &gaps) const
{
    const CarRun &car = m_cars[index];
    const int32_t id = int32_t(index) + 1;
    const int32_t stops = int32_t(car.out.pitLaps.size());
    return {{u"Id"_s, id}, {u"RunId"_s, BridgeRunId},
        {u"CarNo"_s, QString::fromLatin1(car.out.number)},
        {u"Transponder"_s, QJsonArray {car.out.transponder}},
        {u"Driver"_s, QJsonObject {{u"Id"_s, id}}},
        {u"Team"_s, QJsonObject {{u"Id"_s, int32_t(size_t(index / 2) % std::size(Teams)) + 1}}},
        {u"EntrantId"_s, id}, {u"StartPosition"_s, car.out.startPosition},
        {u"Rank"_s, car.started ? placeOf(index) : car.out.startPosition},
        {u"LiveRank"_s, car.started ? placeOf(index) : car.out.startPosition},
        {u"Laps"_s, car.laps},
        {u"LapsLed"_s, car.out.lapsLed},
        {u"BestLap"_s,
            QJsonObject {{u"Time"_s, qint64(car.best) * 1000}, {u"Number"_s, car.bestLap}}},
        {u"LastLap"_s, QJsonObject {{u"Time"_s, qint64(car.lastLapTime) * 1000}}},
        {u"TotalTime"_s, qint64(time) * 1000},
        {u"Diff"_s,
            QJsonObject {
                {u"Time"_s, qint64(gaps.behindLeader) * 1000}, {u"Laps"_s, gaps.lapsBehind}}},
        {u"Gap"_s,
            QJsonObject {
                {u"Time"_s, qint64(gaps.behindAhead) * 1000}, {u"Laps"_s, gaps.lapsBehindAhead}}},
        {u"PitStops"_s,
            QJsonObject {
                {u"Total"_s, stops}, {u"PitLastLap"_s, stops > 0 ? car.out.pitLaps.back() : 0}}},
        // The bridge marks a lap that ended in the pit lane with 7.
        {u"Marker"_s, stops > 0 && car.out.pitLaps.back() == car.laps ? 7 : 0}};
}

void Generator::makeCars()
{
    const int32_t count = m_options.cars;
    std::vector<int32_t> numbers(99);
    for (int32_t i = 0; i < 99; ++i)
        numbers[size_t(i)] = i + 1;
    m_random.shuffle(numbers);
    std::vector<int32_t> names(std::size(FirstNames) * std::size(LastNames));
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = int32_t(i);
    m_random.shuffle(names);

    std::vector<std::pair<int64_t, size_t>> grid;
    for (int32_t i = 0; i < count; ++i) {
        CarRun car;
        const int32_t number = m_options.sequentialNumbers ? i + 1 : numbers[size_t(i)];
        car.out.number = QByteArray::number(number);
        car.out.transponder = m_options.sequentialNumbers ? 1000 + i : 2000000 + i * 4099 + number;
        const size_t name = size_t(names[size_t(i)]);
        car.firstName = FirstNames[name / std::size(LastNames)];
        car.lastName = LastNames[name % std::size(LastNames)];
        car.out.driver = car.firstName + ' ' + car.lastName;
        car.out.className = i % 3 == 2 ? "AM" : "PRO";
        car.out.team = Teams[size_t(i / 2) % std::size(Teams)];
        // The field spreads over 2.5 % of a lap; the amateurs are slower still.
        const int64_t skill = m_random.range(0, 250) + (car.out.className == "AM" ? 300 : 0);
        car.paceMs = m_layout.lapMs * (LapParts + skill) / LapParts;
        // Qualifying is not quite the pace order, so the field sorts itself out on track.
        grid.push_back({skill + m_random.range(0, 120), size_t(i)});
        m_cars.push_back(car);
    }
    std::sort(grid.begin(), grid.end());
    for (size_t p = 0; p < grid.size(); ++p)
        m_cars[grid[p].second].out.startPosition = int32_t(p) + 1;

    if (!m_race)
        return;
    const int32_t laps = m_options.laps;
    const int32_t stops = laps >= 3 ? 1 : 0;
    for (CarRun &car : m_cars) {
        if (laps >= LongRaceLaps) {
            planFuelStops(car, laps);
            continue;
        }
        for (int32_t s = 0; s < stops; ++s) {
            const int32_t nominal = laps * (s + 1) / (stops + 1);
            const int32_t reach = std::max(1, laps / (4 * (stops + 1)));
            int32_t lap = nominal + int32_t(m_random.range(-reach, reach));
            // Half the field takes the caution to stop.
            if (s == 0 && m_cautionAfterLap > 0 && m_random.chance(50))
                lap = m_cautionAfterLap + 1;
            car.plannedPits.push_back(std::clamp(lap, 1, laps - 1));
        }
        std::sort(car.plannedPits.begin(), car.plannedPits.end());
        car.plannedPits.erase(
            std::unique(car.plannedPits.begin(), car.plannedPits.end()), car.plannedPits.end());
        splitLongStints(car.plannedPits, laps);
    }
    m_repairCar = size_t(m_random.range(0, count - 1));
    if (laps >= 4 && count >= 2) {
        m_invalidCar = size_t(m_random.range(0, count - 1));
        m_invalidLap = int32_t(m_random.range(2, laps - 1));
        m_deletedCar = (m_invalidCar + 1) % size_t(count);
        m_deletedLap = int32_t(m_random.range(2, laps - 1));
    }
}

// A long race's stops: each when the tank needs it, 22 to 24 laps after the last (20 to 22 for
// the first, whose tank also ran the pace laps), none once the tank reaches the finish. Half the
// cars that have run ten laps of a stint when the caution comes stop under it instead, as a
// team saves time under yellow.
void Generator::planFuelStops(CarRun &car, int32_t laps)
{
    const int32_t caution = m_cautionAfterLap > 0 ? m_cautionAfterLap + 1 : -1;
    bool cautionDecided = false;
    int32_t from = 0;
    while (laps - from > TankLaps - (from == 0 ? 2 : 0)) {
        const int32_t longest = from == 0 ? TankLaps - 2 : TankLaps;
        int32_t stop = from + int32_t(m_random.range(longest - 2, longest));
        if (!cautionDecided && caution > from + 10 && caution <= stop) {
            cautionDecided = true;
            if (m_random.chance(50))
                stop = caution;
        }
        stop = std::min(stop, laps - 1);
        car.plannedPits.push_back(stop);
        from = stop;
    }
}

void Generator::preRace()
{
    const SimOptions &o = m_options;
    put(head("$V").fields({"1", "4", "Timing and scoring server", "1.4.0"}), "$V");
    const QByteArray runName = m_race ? "Race" : (o.sessionType == 'Q' ? "Qualifying" : "Practice");
    SimRecord run("$R");
    run.fields({"N"}).hex(runId()).text(o.sessionCode);
    run.fields(
        {m_layout.event, m_layout.event.left(3).toUpper(), runName, QByteArray(1, o.sessionType)});
    put(run.hex(o.startUnixSeconds), "$R");

    const size_t lines = m_layout.lines.size();
    SimRecord track = head("$T");
    track.fields({m_layout.name, QByteArray(1, m_layout.venue), m_layout.lengthText})
        .hex(int64_t(lines) + 5);
    for (size_t s = 0; s < lines; ++s) {
        const int64_t from = m_layout.lines[s].second;
        const int64_t to = s + 1 < lines ? m_layout.lines[s + 1].second : LapParts;
        track.text(sectionName(s + 1))
            .dec((to - from) * m_layout.lengthInches / LapParts)
            .fields({m_layout.lines[s].first, m_layout.lines[(s + 1) % lines].first});
    }
    const int64_t pitLane = LapParts - m_layout.pitIn + m_layout.pitOut;
    const QByteArray &control = m_layout.lines.front().first;
    track.text(PitLaneSection)
        .dec(pitLane * m_layout.lengthInches / LapParts)
        .fields({PitInLine, PitOutLine});
    track.text(OutLapSection)
        .dec((LapParts - m_layout.pitOut) * m_layout.lengthInches / LapParts)
        .fields({PitOutLine, control});
    track.text(InLapSection)
        .dec(m_layout.pitIn * m_layout.lengthInches / LapParts)
        .fields({control, PitInLine});
    const int64_t laneEntry = LapParts - m_layout.pitIn;
    track.text(PitEntrySection)
        .dec(laneEntry * m_layout.lengthInches / LapParts)
        .fields({PitInLine, PitControlLine});
    track.text(PitExitSection)
        .dec((pitLane - laneEntry) * m_layout.lengthInches / LapParts)
        .fields({PitControlLine, PitOutLine});
    put(track, "$T");

    SimRecord timelines = head("$U");
    timelines.empty(2).text(m_layout.lengthText).hex(int64_t(lines) + 3);
    for (size_t i = 0; i < lines; ++i) {
        const QByteArray name = i == 0 ? "*" + m_layout.lines[i].first : m_layout.lines[i].first;
        timelines.fields({name, "T"})
            .dec(m_layout.lines[i].second * m_layout.lengthInches / LapParts);
    }
    timelines.fields({PitInLine, "P"}).dec(m_layout.pitIn * m_layout.lengthInches / LapParts);
    timelines.fields({"*" + PitControlLine, "P", "0"});
    timelines.fields({PitOutLine, "P"}).dec(m_layout.pitOut * m_layout.lengthInches / LapParts);
    put(timelines, "$U");

    for (size_t i = 0; i < m_cars.size(); ++i) {
        const SimCar &car = m_cars[i].out;
        put(head("$E")
                .text(car.number)
                .hex(car.transponder)
                .text(car.driver)
                .hex(car.startPosition)
                .hex(10)
                .fields({car.className, "", "", "D-H-F", "", car.team, "", i % 2 == 0 ? "Hx" : "Cv",
                    "", Towns[i % std::size(Towns)]}),
            "$E");
    }
    for (const CarRun &car : m_cars) {
        SimRecord driver("$Tessor:DRIVERID");
        driver.text("N")
            .dec(car.out.transponder)
            .text(m_options.sessionCode)
            .dec(0)
            .text(car.out.driver);
        put(driver, "DRIVERID");
    }
    announce(0, "Pit lane is open");
    bridgeReference();
}

void Generator::announce(int64_t time, const QByteArray &text)
{
    ++m_announcements;
    put(head("$A").hex(m_announcements).fields({"", "RC"}).hex(unixSeconds(time)).text(text), "$A");
}

void Generator::heartbeatsUpTo(int64_t time)
{
    while (m_nextHeartbeat <= time) {
        const int64_t t = m_nextHeartbeat;
        const int32_t leader = std::max(0, leaderLaps());
        const int32_t toGo = m_race ? std::max(0, m_options.laps - leader) : 0;
        SimRecord beat("$H");
        beat.text("N").hex(m_heartbeats++).text(m_options.sessionCode).text(QByteArray(1, m_flag));
        beat.hex(unixSeconds(t)).text(units(t)).hex(toGo).hex(0);
        put(beat, "$H");
        object(t, "HeartBeat",
            {{u"Id"_s, m_heartbeats}, {u"RunId"_s, BridgeRunId}, {u"TimeOfDay"_s, ticks(t)}});
        // The timing source's series heartbeat goes with every heartbeat, in its extended form
        // (the Unix time in field 16, elapsed seconds and the start's time of day after it): a
        // decoder that takes the race clock from it sees the time of day move every second.
        const int64_t green = (m_greenMs + (m_flag == 'G' ? t - m_flagStart : 0)) / 1000;
        const int64_t yellow = (m_yellowMs + (m_flag == 'Y' ? t - m_flagStart : 0)) / 1000;
        const QByteArray state = m_flag == 'Y' ? "Caution" : (m_flag == 'K' ? "Finish" : "Running");
        put(head("$X")
                .fields({m_layout.event, m_layout.name, m_layout.lengthText,
                    QByteArray(1, m_layout.venue)})
                .hex(green)
                .hex(yellow)
                .hex(0)
                .text(QByteArray(1, m_flag))
                .text(units(m_flagStart))
                .hex(0)
                .hex(m_options.laps)
                .hex(unixSeconds(t))
                .hex(t / 1000)
                .text(units(todMs(0)))
                .empty(3)
                .text(QByteArray(1, m_options.sessionType))
                .text(state)
                .empty()
                .text(ClockText(todMs(t))),
            "$X");
        if (t % WeatherMs == 0) {
            // A warm afternoon that cools slowly; the wind backs a little.
            const int64_t minutes = t / 60000;
            const int64_t track = 3850 - minutes * 6 + m_random.range(-20, 20);
            put(head("$W")
                    .text(units(todMs(t)))
                    .hex(78 - minutes / 20)
                    .hex(4850 + m_random.range(-60, 60))
                    .hex(2992 + m_random.range(-3, 3))
                    .hex(6 + m_random.range(0, 5))
                    .hex(std::clamp<int64_t>(40 + minutes, 0, 255))
                    .dec(1)
                    .text("SF")
                    .hex(track)
                    .hex(82 - minutes / 20)
                    .hex(56),
                "$W");
            object(t, "Weather",
                {{u"Id"_s, qint64(t / WeatherMs) + 1},
                    {u"AmbientTemperature"_s, qint64(78 - minutes / 20)},
                    {u"RelativeHumidity"_s, qint64(40 + minutes)},
                    {u"MessageTime"_s, dateTime(t)}});
            object(t, "TrackTemperature",
                {{u"Id"_s, qint64(t / WeatherMs) + 1}, {u"Temperature"_s, double(track) / 100},
                    {u"TempFahrenheit"_s, double(track) * 9 / 500 + 32}, {u"LoopId"_s, 1},
                    {u"LoopName"_s, QString::fromLatin1(m_layout.lines.front().first)},
                    {u"LastTemperatureTime"_s, dateTime(t)}});
        }
        m_nextHeartbeat += HeartbeatMs;
    }
}

void Generator::setFlag(char status, int64_t time)
{
    const int32_t lap = std::max(0, leaderLaps());
    if (m_flag == 'G') {
        m_greenMs += time - m_flagStart;
        m_greenLaps += lap - m_flagStartLap;
    } else if (m_flag == 'Y') {
        m_yellowMs += time - m_flagStart;
        m_yellowLaps += lap - m_flagStartLap;
    }
    if (status == 'Y')
        ++m_yellows;
    m_flag = status;
    m_flagStart = time;
    m_flagStartLap = lap;
    m_session.flags.push_back({status, time, lap + 1});
    bridgeFlag(status, time);
    // The run's state and totals change with the flag, and the bridge sends the run again.
    object(time, "Run", runObject());

    const QByteArray leader = lap > 0 ? m_cars[m_lapLeader[size_t(lap)]].out.number : QByteArray();
    // Average speed of the leader so far, in tenths of a mile per hour.
    const int64_t speed
        = time > 0 ? m_layout.lengthInches * lap * 36000000 / (InchesPerMile * time) : 0;
    SimRecord flag("$F");
    flag.text("N").hex(++m_flagRecords).text(m_options.sessionCode).text(QByteArray(1, status));
    flag.hex(lap + 1)
        .text(units(m_greenMs))
        .hex(m_greenLaps)
        .text(units(m_yellowMs))
        .hex(m_yellowLaps)
        .hex(0);
    flag.hex(m_yellows).text(leader).hex(m_session.leadChanges).text(FixedText(speed, 1));
    put(flag, "$F");
}

int32_t Generator::rankOf(size_t index) const
{
    const CarRun &car = m_cars[index];
    int32_t rank = 1;
    for (size_t i = 0; i < m_cars.size(); ++i) {
        if (i == index)
            continue;
        const CarRun &other = m_cars[i];
        if (!other.started)
            continue;
        if (other.laps > car.laps || (other.laps == car.laps && other.lapStart < car.lapStart))
            ++rank;
    }
    return rank;
}

// A race ranks by laps and crossings; practice and qualifying rank by best lap, as a timing
// server does, in every record that states a place: the cars with a lap time first, the fastest
// first (of equal times the one set first), then the cars without one in crossing order. Every
// car has a place of its own.
int32_t Generator::placeOf(size_t index) const
{
    if (m_race)
        return rankOf(index);
    const auto ahead = [this](size_t a, size_t b) {
        const CarRun &x = m_cars[a];
        const CarRun &y = m_cars[b];
        if (x.best > 0 && y.best > 0) {
            if (x.best != y.best)
                return x.best < y.best;
            return x.bestAt != y.bestAt ? x.bestAt < y.bestAt : a < b;
        }
        if (x.best > 0 || y.best > 0)
            return x.best > 0;
        if (x.started != y.started)
            return x.started;
        if (x.laps != y.laps)
            return x.laps > y.laps;
        return x.lapStart != y.lapStart ? x.lapStart < y.lapStart : a < b;
    };
    int32_t place = 1;
    for (size_t i = 0; i < m_cars.size(); ++i) {
        if (i != index && ahead(i, index))
            ++place;
    }
    return place;
}

// Whether a car's place is not the one last sent for it: a new best lap moved the cars behind.
bool Generator::placesMoved() const
{
    for (size_t i = 0; i < m_cars.size(); ++i) {
        if (m_cars[i].started && m_cars[i].sentPlace != placeOf(i))
            return true;
    }
    return false;
}

void Generator::completeLap(CarRun &car, int64_t time, bool pitLane)
{
    const size_t index = size_t(&car - m_cars.data());
    const bool start = !car.started;
    car.started = true;
    if (!start)
        ++car.laps;
    const int32_t lap = car.laps;
    const int64_t lapTime = start ? 0 : time - car.lapStart;
    car.lapStart = time;
    car.lastLapTime = lapTime;
    if (lapTime > 0 && (car.best == 0 || lapTime < car.best)) {
        car.best = lapTime;
        car.bestLap = lap;
        car.bestAt = time;
    }
    if (pitLane) {
        car.out.pitLaps.push_back(lap);
        car.lapsSincePit = 0;
    } else {
        ++car.lapsSincePit;
    }

    bool ledLap = false;
    if (!start && size_t(lap) >= m_lapLeaderTime.size()) {
        m_lapLeaderTime.resize(size_t(lap) + 1, time);
        m_lapLeader.resize(size_t(lap) + 1, index);
        m_lastCompletion.resize(size_t(lap) + 1, 0);
        ledLap = true;
        ++car.out.lapsLed;
        if (lap > 1 && m_lapLeader[size_t(lap) - 1] != index) {
            ++m_session.leadChanges;
            put(head("$N")
                    .text(car.out.number)
                    .hex(car.out.transponder)
                    .hex(lap)
                    .text(units(time))
                    .empty(),
                "$N");
        }
    }
    if (ledLap && lap == m_greenAtLap && m_flag == 'Y') {
        setFlag('G', time);
        put(head("$M").hex(unixSeconds(time)).empty().fields({"T", "Green flag"}), "$M");
    }
    if (ledLap && lap == m_options.laps) {
        setFlag('K', time);
        announce(time, "Chequered flag");
        m_chequered = true;
    }
    if (m_chequered && !start)
        car.finished = true;

    const int32_t rank = placeOf(index);
    car.sentPlace = rank;
    int64_t behindLeader = 0;
    int32_t lapsBehind = 0;
    int64_t behindAhead = 0;
    int32_t lapsBehindAhead = 0;
    if (!start && rank > 1) {
        behindLeader = time - m_lapLeaderTime[size_t(lap)];
        lapsBehind = leaderLaps() - lap;
        if (m_lastCompletion[size_t(lap)] > 0) {
            behindAhead = time - m_lastCompletion[size_t(lap)];
        } else if (size_t(lap) + 1 < m_lastCompletion.size()) {
            behindAhead = time - m_lastCompletion[size_t(lap) + 1];
            lapsBehindAhead = 1;
        }
    }
    if (!start)
        m_lastCompletion[size_t(lap)] = time;
    int32_t bestRank = 1;
    if (m_race) {
        for (const CarRun &other : m_cars) {
            if (other.best > 0 && car.best > 0 && other.best < car.best)
                ++bestRank;
        }
    } else {
        bestRank = rank;
    }
    const int32_t stops = int32_t(car.out.pitLaps.size());
    const QByteArray status = pitLane ? "In Pit" : "Active";
    const QByteArray lapId = HexText(car.out.transponder) + HexText(lap).rightJustified(4, '0');
    SimRecord completed("$C");
    completed.fields({"N", lapId, m_options.sessionCode})
        .hex(rank)
        .text(car.out.number)
        .hex(car.out.transponder)
        .hex(lap)
        .text(units(time))
        .text(units(lapTime))
        .text(pitLane ? "P" : "T")
        .text(units(car.best))
        .hex(car.bestLap)
        .text(units(behindLeader))
        .hex(lapsBehind)
        .text(units(behindAhead))
        .hex(lapsBehindAhead)
        .hex(bestRank)
        .text(units(car.best))
        .text(status)
        .text(QByteArray(1, m_flag))
        .hex(stops)
        .hex(stops > 0 ? car.out.pitLaps.back() : 0)
        .hex(car.out.startPosition)
        .hex(car.out.lapsLed)
        .text(car.out.driver)
        .empty();
    put(completed, "$C");
    if (!start) {
        QJsonObject lapObject {{u"Id"_s, ++m_lapIds}, {u"RunId"_s, BridgeRunId},
            {u"CarNo"_s, QString::fromLatin1(car.out.number)}, {u"ResultId"_s, int32_t(index) + 1},
            {u"LapCount"_s, lap}, {u"ElapsedTime"_s, elapsedText(time)},
            {u"EntryTime"_s, ticks(time)}, {u"LapTime"_s, qint64(lapTime) * 1000},
            {u"LeaderLap"_s, leaderLaps()}, {u"Pit"_s, pitLane},
            {u"FlagState"_s, m_flag == 'Y' ? 1 : (m_flag == 'K' ? 4 : 0)},
            {u"Diff"_s, lapDistance(behindLeader, lapsBehind)},
            {u"Gap"_s, lapDistance(behindAhead, lapsBehindAhead)}};
        if (m_options.awkwardBridge && index == 0 && lap == 2)
            lapObject.remove(u"Id"_s);
        object(time, "Lap", lapObject);
    }

    if (index == m_invalidCar && lap == m_invalidLap)
        put(head("$I").text(car.out.number).hex(car.out.transponder).text(units(time)), "$I");
    if (index == m_deletedCar && lap == m_deletedLap) {
        put(SimRecord("$D")
                .fields({"I", "1", m_options.sessionCode})
                .hex(car.out.transponder)
                .empty()
                .text(car.out.number)
                .hex(lap)
                .text(units(time)),
            "$D");
    }
    if (m_options.sessionType == 'Q' && !start) {
        SimRecord qualifying = head("$Q");
        qualifying.hex(car.out.transponder).empty(2).hex(bestRank).hex(bestRank);
        qualifying.hex(car.out.startPosition)
            .text(units(car.best))
            .hex(car.bestLap)
            .text(units(lapTime));
        qualifying.hex(lap)
            .text(units(time))
            .empty(5)
            .text(units(car.best))
            .fields({"0", "", "", "", "0", "0"});
        qualifying.empty(2).fields({car.out.number, car.firstName, car.lastName, car.out.className,
            "D-H-F", "", car.out.team, "0", "0", "", "0", "0", "0", "0", "1", "1"});
        put(qualifying, "$Q");
    }
    // Outside a race a new best lap moves the cars behind it: the server sends the new order.
    if (ledLap || (!m_race && placesMoved()))
        standings();
    const ResultGaps gaps {behindLeader, lapsBehind, behindAhead, lapsBehindAhead};
    object(time, "Results", results(index, time, gaps));
    if (m_options.awkwardBridge && index == 1 && lap == 1)
        object(time, "Results", results(index, time, gaps));

    car.lapPace = car.paceMs * (LapParts + m_random.spread(40) + std::min(car.lapsSincePit, 40) * 3)
        / LapParts;
    if (start)
        car.lapPace += car.paceMs / 20; // the first lap from the rolling start
    car.pitThisLap = !m_chequered && car.nextPit < car.plannedPits.size()
        && car.plannedPits[car.nextPit] == lap + 1;
    if (car.pitThisLap)
        ++car.nextPit;
}

// What the server sends when a new lap is led, and outside a race when the order changed: every
// car's standing and live rank.
void Generator::standings()
{
    for (size_t i = 0; i < m_cars.size(); ++i) {
        const CarRun &car = m_cars[i];
        const int32_t rank = placeOf(i);
        m_cars[i].sentPlace = rank;
        const int32_t stops = int32_t(car.out.pitLaps.size());
        SimRecord overall = head("$O");
        overall.hex(car.out.transponder).empty(2).hex(rank);
        // Outside a race the place is the qualifying position as well.
        if (m_race)
            overall.text("0");
        else
            overall.hex(rank);
        overall.hex(car.out.startPosition);
        overall.text(units(car.best)).hex(car.bestLap).text(units(car.lastLapTime)).hex(car.laps);
        overall.text(units(std::max<int64_t>(car.lapStart, 0)))
            .fields({"0", "0", "0", "0", "0"})
            .text(m_race ? QByteArray("0") : units(car.best)) // the qualifying time
            .text("0");
        overall.empty(2).text("1").hex(stops).hex(stops > 0 ? car.out.pitLaps.back() : 0).empty(2);
        overall.fields({car.out.number, car.firstName, car.lastName, car.out.className, "D-H-F", "",
            car.out.team, "0", "0", "", "0", "0", "0", "", "0", "", "0"});
        overall.hex(150).text("1");
        put(overall, "$O");
        put(head("$Y").text(car.out.number).hex(rank).hex(0).hex(0).hex(0), "$Y");
    }
}

void Generator::cross(size_t index, int64_t time)
{
    CarRun &car = m_cars[index];
    const bool onTrack = car.where == CarRun::Where::Track;
    const QByteArray line = onTrack              ? m_layout.lines[car.line].first
        : car.where == CarRun::Where::PitIn      ? PitInLine
        : car.where == CarRun::Where::PitControl ? PitControlLine
                                                 : PitOutLine;
    put(head("$L")
            .text(car.out.number)
            .hex(car.out.transponder)
            .text(line)
            .text("A")
            .text(units(time))
            .text(QByteArray(1, m_flag))
            .text(onTrack ? "T" : "P"),
        "$L");
    ++car.out.crossings;
    if (!onTrack)
        ++car.out.pitLaneCrossings;
    {
        // At a lap counter the crossing counts the lap it completes.
        const bool completes
            = car.started && (car.where == CarRun::Where::PitControl || (onTrack && car.line == 0));
        QJsonObject crossing {{u"Id"_s, ++m_crossingIds}, {u"RunId"_s, BridgeRunId},
            {u"CarNo"_s, QString::fromLatin1(car.out.number)}, {u"LoopId"_s, loopId(line)},
            {u"ElapsedTime"_s, elapsedText(time)}, {u"LineCrossingTimeTicks"_s, ticks(time)},
            {u"LineCrossingType"_s, 0},
            {u"TrackState"_s, m_flag == 'Y' ? 1 : (m_flag == 'K' ? 4 : 0)},
            {u"LapCount"_s, car.laps + (completes ? 1 : 0)}, {u"IsInPit"_s, !onTrack}};
        // The gap to the car that crossed the loop before, in ticks; none for the loop's first.
        const auto before = m_lastAtLoop.find(line);
        if (before != m_lastAtLoop.end())
            crossing[u"LiveGap"_s]
                = QJsonObject {{u"Ahead"_s, qint64(time - before->second) * 10000}};
        m_lastAtLoop[line] = time;
        object(time, "LineCrossing", crossing);
        if (m_options.awkwardBridge && m_crossingIds == 5)
            m_heldCrossing = crossing;
        if (!m_heldCrossing.isEmpty() && time >= 60000) {
            object(time, "LineCrossing", m_heldCrossing); // an older crossing, late
            m_heldCrossing = {};
        }
    }

    const int64_t tod = todMs(time);
    // A track section is timed only when the car came along it, not out of the pit lane.
    if (onTrack && car.cameAlongTrack) {
        put(head("$S")
                .text(car.out.number)
                .hex(car.out.transponder)
                .text(sectionName(car.line))
                .text(units(tod))
                .text(units(time - car.lastTime))
                .hex(car.laps),
            "$S");
        sectionTime(index,
            int32_t((car.line + m_layout.lines.size() - 1) % m_layout.lines.size()) + 1,
            car.lastTime, time, car.laps);
    }
    pitSectionTimes(index, line, time);
    if (car.where == CarRun::Where::PitIn)
        car.pitInTime = time;
    if (car.where == CarRun::Where::PitOut) {
        put(head("$S")
                .text(car.out.number)
                .hex(car.out.transponder)
                .text(PitLaneSection)
                .text(units(tod))
                .text(units(time - car.pitInTime))
                .hex(std::max(0, car.laps - 1)),
            "$S");
        SimRecord stops = head("$G");
        stops.text(car.out.number).hex(int64_t(car.out.pitLaps.size()));
        for (size_t s = 0; s < car.out.pitLaps.size(); ++s)
            stops.hex(car.out.pitLaps[s]).text(units(car.out.pitStopMs[s]));
        put(stops, "$G");
        object(time, "PitStop",
            {{u"Id"_s, ++m_pitStopIds}, {u"RunId"_s, BridgeRunId},
                {u"CarNo"_s, QString::fromLatin1(car.out.number)},
                {u"Lap"_s, car.out.pitLaps.empty() ? 0 : car.out.pitLaps.back()},
                {u"PitStopTime"_s, qint64(car.out.pitStopMs.back()) * 1000},
                {u"PitLaneTime"_s, qint64(time - car.pitInTime) * 1000}});
    }

    if (onTrack && car.line == 1) {
        if (m_cautionAfterLap > 0 && !m_yellowShown && car.laps == m_cautionAfterLap) {
            // Debris: the yellow comes out as the leader reaches the first intermediate.
            m_yellowShown = true;
            setFlag('Y', time);
            announce(time, "Full course yellow: debris at turn 4");
            put(head("$M").hex(unixSeconds(time)).empty().fields({"T", "Full course caution"}),
                "$M");
        }
        // Telemetry in the layout of 24 fields, decimal numbers.
        const int64_t speed = 1500 + m_random.range(0, 300);
        SimRecord sample("$P");
        sample.text(car.out.number).text(ClockTextMs(tod)).text("0").text(FixedText(speed, 1));
        sample.dec(10200 + m_random.range(0, 900)).dec(5 + m_random.range(0, 1)).dec(0).dec(100);
        sample.text(FixedText(m_random.range(-30, 30), 1)).text("0.12").text("1.85").text("0.98");
        // Push-to-pass on every fourth lap, staggered by the grid: the uses so far, the seconds
        // left and whether it is on now.
        const int32_t p2pLap = car.laps + car.out.startPosition;
        const int32_t uses = p2pLap / 4;
        sample.text("0").text(car.lapsSincePit < 15 ? "P" : "A").dec(uses);
        sample.dec(std::max(0, 150 - 12 * uses)).dec(p2pLap % 4 == 3 ? 1 : 0);
        sample.text("12.5").text("50.9123").text("-1.4567").dec(100).dec(0).dec(0);
        put(sample, "$P");
    }
    if (onTrack && car.line == 2 && car.out.startPosition <= 3) {
        SimRecord body("$B");
        body.text(car.out.number).text("1").text(FixedText(1400 + m_random.range(0, 250), 1));
        body.text("36.9").text("98.2").text("18.0").text("0.0").text("0.0").text("0.0");
        put(body, "$B");
    }

    if (car.where == CarRun::Where::PitControl || (onTrack && car.line == 0)) {
        completeLap(car, time, !onTrack);
    }
    car.lastTime = time;
    car.lastAt[line] = {time, car.laps};
    if (!car.finished)
        scheduleNext(index, time);
}

// One SectionTime object: the section from its entry to this crossing, on the lap after the
// laps the car had completed when it entered it.
void Generator::sectionTime(
    size_t index, int32_t sectionId, int64_t entry, int64_t time, int32_t laps)
{
    const CarRun &car = m_cars[index];
    const size_t lines = m_layout.lines.size();
    const QByteArray name = sectionId <= int32_t(lines)
        ? sectionName(size_t(sectionId) % lines)
        : std::array {PitLaneSection, OutLapSection, InLapSection, PitEntrySection,
            PitExitSection}[size_t(sectionId) - lines - 1];
    object(time, "SectionTime",
        {{u"Id"_s, ++m_sectionIds}, {u"RunId"_s, BridgeRunId},
            {u"CarNo"_s, QString::fromLatin1(car.out.number)}, {u"SectionId"_s, sectionId},
            {u"Name"_s, QString::fromLatin1(name)}, {u"ElapsedTime"_s, elapsedText(time)},
            {u"EntryTime"_s, qint64(todMs(entry)) * 1000},
            {u"ExitTime"_s, qint64(todMs(time)) * 1000}, {u"Time"_s, qint64(time - entry) * 1000},
            {u"LapCount"_s, laps}});
}

// A bridge reports every section a car completes, those of a stop too: the in lap at the pit-in
// line, the lane's entry part at its start/finish line, the lane and its exit part at the
// pit-out line, and the out lap at the next start/finish line. Their ids follow the lap's
// sections in the order the layout sends them.
void Generator::pitSectionTimes(size_t index, const QByteArray &line, int64_t time)
{
    const CarRun &car = m_cars[index];
    const int32_t lines = int32_t(m_layout.lines.size());
    const auto from = [&](const QByteArray &start, int32_t sectionId) {
        const auto found = car.lastAt.find(start);
        if (found != car.lastAt.end())
            sectionTime(index, sectionId, found->second.first, time, found->second.second);
    };
    const QByteArray &control = m_layout.lines.front().first;
    if (line == PitInLine) {
        from(control, lines + 3);
    } else if (line == PitControlLine) {
        from(PitInLine, lines + 4);
    } else if (line == PitOutLine) {
        from(PitInLine, lines + 1);
        from(PitControlLine, lines + 5);
    } else if (line == control) {
        const auto out = car.lastAt.find(PitOutLine);
        const auto previous = car.lastAt.find(control);
        if (out != car.lastAt.end()
            && (previous == car.lastAt.end() || previous->second.first < out->second.first))
            from(PitOutLine, lines + 2);
    }
}

void Generator::scheduleNext(size_t index, int64_t time)
{
    CarRun &car = m_cars[index];
    const size_t lines = m_layout.lines.size();
    const auto at
        = [&](size_t line) { return line < lines ? m_layout.lines[line].second : LapParts; };
    const auto share = [&](int64_t parts) { return parts * car.lapPace / LapParts; };
    int64_t duration = 0;
    car.cameAlongTrack = false;
    switch (car.where) {
    case CarRun::Where::Track:
        if (car.line + 1 == lines && car.pitThisLap) {
            duration = share(m_layout.pitIn - at(car.line));
            car.where = CarRun::Where::PitIn;
        } else {
            duration = share(at(car.line + 1) - at(car.line));
            car.line = (car.line + 1) % lines;
            car.cameAlongTrack = true;
        }
        break;
    case CarRun::Where::PitIn: {
        // The pit-lane limit makes the lane about three times as slow as the track.
        // One car's first stop is a repair that costs it laps.
        const bool repair = index == m_repairCar && car.out.pitStopMs.empty();
        const int64_t stop = repair ? m_random.range(95000, 125000) : m_random.range(7000, 13000);
        car.out.pitStopMs.push_back(int32_t(stop));
        duration = share(LapParts - m_layout.pitIn) * 3 + stop;
        car.where = CarRun::Where::PitControl;
        break;
    }
    case CarRun::Where::PitControl:
        duration = share(m_layout.pitOut) * 3;
        car.where = CarRun::Where::PitOut;
        break;
    case CarRun::Where::PitOut:
        duration = share(at(1) - m_layout.pitOut) * 11 / 10;
        car.where = CarRun::Where::Track;
        car.line = 1 % lines;
        break;
    }
    int64_t arrival = time + duration;
    if (car.where == CarRun::Where::Track) {
        int64_t &last = m_lastScheduled[car.line];
        if (m_flag == 'Y') {
            // No passing under yellow. The first car of the queue follows the safety car; the
            // others close up on the car ahead at a little more than their own pace.
            const bool followsSafetyCar = last < time;
            arrival = followsSafetyCar ? time + duration * 16 / 10
                                       : std::max(time + duration * 115 / 100, last + 700);
        }
        last = std::max(last, arrival);
    }
    m_events.push({arrival, index});
}

GeneratedSession Generator::run()
{
    makeCars();
    preRace();
    heartbeatsUpTo(0);
    setFlag('G', 0);
    // A rolling start: the field crosses the line in grid order.
    for (size_t i = 0; i < m_cars.size(); ++i) {
        m_cars[i].lapPace = m_cars[i].paceMs;
        const int64_t spacing = m_race ? 600 : 4000;
        m_events.push({(m_cars[i].out.startPosition - 1) * spacing, i});
    }
    while (!m_events.empty()) {
        const Event event = m_events.top();
        m_events.pop();
        heartbeatsUpTo(event.time);
        cross(event.car, event.time);
        m_session.endMs = event.time;
    }
    for (size_t i = 0; i < m_cars.size(); ++i) {
        m_cars[i].out.laps = m_cars[i].laps;
        m_cars[i].out.finishRank = placeOf(i);
        m_session.cars.push_back(m_cars[i].out);
    }
    return std::move(m_session);
}

} // namespace

GeneratedSession GenerateSession(const SimOptions &options)
{
    return Generator(options).run();
}

SimMapFiles GenerateMapFiles(SimOptions::Track track)
{
    const Layout layout = layoutOf(track);
    // One point per whole metre of the lap; the feed states distances in inches.
    const int64_t points = layout.lengthInches * 254 / 10000;
    const auto metresAt
        = [&layout](int64_t parts) { return parts * layout.lengthInches / LapParts * 254 / 10000; };
    std::map<int64_t, QByteArray> trackNames;
    for (const auto &[name, parts] : layout.lines)
        trackNames[metresAt(parts)] = name;
    std::map<int64_t, QByteArray> pitNames = trackNames;
    pitNames[metresAt(layout.pitIn)] = PitInLine;
    pitNames[metresAt(layout.pitOut)] = PitOutLine;
    const int64_t pitIn = metresAt(layout.pitIn);
    const int64_t pitOut = metresAt(layout.pitOut);

    // An ellipse run clockwise from the control line at the bottom; the pit lane runs inside it
    // from the pit-in to the pit-out line and joins the track elsewhere.
    const double a = track == SimOptions::Track::Oval ? 800 : 700;
    const double b = track == SimOptions::Track::Oval ? 420 : 450;
    constexpr double PitInset = 25;
    const auto line = [points](const std::map<int64_t, QByteArray> &names, int64_t metre,
                          double radiusA, double radiusB) {
        const double angle = -M_PI / 2 - 2 * M_PI * double(metre) / double(points);
        const auto found = names.find(metre);
        return (found == names.end() ? QByteArray("p") : found->second) + ','
            + QByteArray::number(metre) + ','
            + QByteArray::number(qint64(std::nearbyint(radiusA * std::cos(angle)))) + ','
            + QByteArray::number(qint64(std::nearbyint(radiusB * std::sin(angle)))) + "\r\n";
    };
    SimMapFiles files;
    for (int64_t metre = 0; metre < points; ++metre) {
        files.map += line(trackNames, metre, a, b);
        const bool inPitLane = metre >= pitIn || metre <= pitOut;
        files.pitLane += inPitLane ? line(pitNames, metre, a - PitInset, b - PitInset)
                                   : line(pitNames, metre, a, b);
    }
    // The last line of a map file is never read as a point.
    files.map += "\r\n";
    files.pitLane += "\r\n";
    return files;
}

} // namespace vantrel
