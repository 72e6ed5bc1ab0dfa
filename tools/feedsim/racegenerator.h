#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <vector>

namespace vantrel {

// What a generated session looks like. The same options give the same bytes on every run and
// machine: the generator uses its own random numbers and integer arithmetic only.
struct SimOptions
{
    enum class Track { Road, Oval };

    uint64_t seed = 1;
    int32_t cars = 20; // 1 .. MaxCars
    int32_t laps = 10; // laps of the leader; 1 .. MaxLaps
    Track track = Track::Road;
    char sessionType = 'R'; // 'R' race, 'Q' qualifying, 'P' practice
    QByteArray sessionCode = "R1";
    int64_t startUnixSeconds = 1779022800; // 2026-05-17 13:00:00 UTC
    bool caution = true; // one yellow period with a slow field (races of 4 laps or more)
    // Cars numbered 1 .. cars with transponders 1000 + index, as the benchmarks enter them
    // beforehand; otherwise numbers are drawn from 1 .. 99.
    bool sequentialNumbers = false;
    // Time fields are sent in units of 1/unitsPerMs ms: 10 (0.1 ms, the server's and the
    // program's default) or 1.
    int32_t unitsPerMs = 10;
    // The bridge objects of the race mix in the awkward cases a client must cope with: an older
    // crossing sent again late, a Results object sent twice, a Competitor with only its keys, a
    // Lap without "Id" and a team name with a quote, a star and accented letters.
    bool awkwardBridge = false;

    static constexpr int32_t MaxCars = 99;
    static constexpr int32_t MaxLaps = 2000;

    // The bundled demo race: about 20 cars, 10 laps, one caution, pit stops.
    static SimOptions demoRace();
    // The benchmarks' full race: 33 cars, 200 laps on the oval.
    static SimOptions fullRace();
};

// One car as generated, for checking what a decoder made of the session.
struct SimCar
{
    QByteArray number;
    int32_t transponder = 0;
    QByteArray driver; // Windows-1252, as sent
    QByteArray className;
    QByteArray team;
    int32_t startPosition = 0;
    int32_t laps = 0; // completed laps at the end
    int32_t lapsLed = 0;
    int32_t finishRank = 0;
    std::vector<int32_t> pitLaps; // laps that ended in the pit lane, in order
    std::vector<int32_t> pitStopMs; // time stationary per stop
    int64_t crossings = 0; // $L records of this car, pit lines included
    int64_t pitLaneCrossings = 0; // of those, crossings of the pit-lane lines
};

// One flag period: the track status letter and when it began (session elapsed ms).
struct SimFlagPeriod
{
    char status = 'G';
    int64_t startMs = 0;
    int32_t leaderLap = 0; // the lap the leader was on
};

// One race-information object of the race as the bridge program sends it: its type and its JSON
// text (UTF-8), due at a session elapsed time (pre-race objects at 0).
struct SimBridgeObject
{
    int64_t ms = 0;
    QByteArray type;
    QByteArray json;
};

struct GeneratedSession
{
    QByteArray feed; // every line with CR LF, the server's $V first
    std::vector<SimCar> cars; // in entry order
    std::vector<SimFlagPeriod> flags;
    std::map<QByteArray, int64_t> recordsByKind; // "$C", ..., "DRIVERID"
    int64_t records = 0;
    int32_t leadChanges = 0;
    int64_t endMs = 0; // elapsed time of the last record
    std::vector<SimBridgeObject> bridge; // the same race as bridge objects, in time order
};

// Generates a whole session from the options (clamped to their ranges).
GeneratedSession GenerateSession(const SimOptions &options);

// The track of a session as map files for the track map: one point per metre from the control
// line, the timing lines named in the first column at their lap distances, and the extra final
// line that map readers skip. The pit-lane file has the same points, moved inside the track
// between the pit-in and pit-out lines.
struct SimMapFiles
{
    QByteArray map;
    QByteArray pitLane;
};

SimMapFiles GenerateMapFiles(SimOptions::Track track);

} // namespace vantrel
