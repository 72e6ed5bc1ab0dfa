#pragma once

#include "bridge/bridgelines.h"
#include "feed/inputprocessor.h"

#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace vantrel {

class TavrinModule;

// The handler slots of the bridge objects: one per kind of object, in both thread forms.
enum class TavrinHandler {
    Run,
    Results,
    Loop,
    Section,
    Segment,
    Sequence,
    Track,
    TrackIndex,
    TrackSolution,
    Series,
    Team,
    TireTypeStatus,
    TrackTemperature,
    Weather,
    HeartBeat,
    Competitor,
    Driver,
    EngineMileage,
    Entrant,
    Event,
    Flag,
    Lap,
    LineCrossing,
    SectionTime,
    PitStop,
    RacePass,
    Telemetry,
};
inline constexpr int TavrinHandlerCount = int(TavrinHandler::Telemetry) + 1;

// The telemetry boxes that switch a telemetry type on.
enum class TavrinTelemetryBox { None, Base, Television, Tire, Extended };

// One object type the bridge sends: its name (compared exactly), its handler, whether "+" lines
// of it are handled, and the box that must be checked for it.
struct TavrinObjectType
{
    QString name;
    TavrinHandler handler;
    bool onPlusLines = true;
    TavrinTelemetryBox box = TavrinTelemetryBox::None;
};

// All 30 known types; null for any other name.
const std::vector<TavrinObjectType> &TavrinObjectTypes();
const TavrinObjectType *FindTavrinObjectType(const QString &name);

// The window's choices one dispatch pass works with, copied on the main thread when the pass is
// asked for: the worker never reads a control.
struct TavrinDispatchOptions
{
    bool mainThread = false; // handlers run in their main-thread form
    bool BaseTelemetry = true;
    bool TelevisionTelemetry = false;
    bool TireTelemetry = false;
    bool ExtendedTelemetry = false;

    bool telemetryOn(TavrinTelemetryBox box) const;
};

// What a handler is given besides its JSON text: the form it runs in and the window work it
// raises for the main thread (as the feed's records do).
struct TavrinHandlerContext
{
    const TavrinDispatchOptions &options;
    const QString &type;
    WindowWork &work;
    // A "*" line: an object the bridge holds, sent again by a refresh or a collection, which may
    // be older than what the session already shows; a "+" line is a change as it happens.
    bool star = false;
    // Set by a handler whose object starts a new session. The pass ends after this line and
    // commits its rows; the step then runs on the main thread with the pass's input-busy flag
    // still held, and only after it does the bridge take its next line, so that no row of the
    // new session lands in the database of the old one.
    std::function<void()> sessionStep = {};
};

// A handler: parses the JSON text and applies the object; throws on a failure it does not catch
// itself, which the dispatcher logs, going on with the next line.
using TavrinHandlerFunction = std::function<void(TavrinHandlerContext &, const QString &json)>;
using TavrinHandlers = std::array<TavrinHandlerFunction, TavrinHandlerCount>;

// Cuts lines and hands each to its handler, on whichever thread runs the pass (one at a time).
// The module's lists and progress are written under their own locks; its debug log takes the
// error lines.
class TavrinDispatcher
{
public:
    TavrinDispatcher(TavrinModule &module, TavrinHandlers handlers);

    // Handles one line, its CR LF cut off. Never throws: every failure is a debug log line.
    void handleLine(const QString &line, const TavrinDispatchOptions &options, WindowWork &work);

    // The session step the last handled line left; the pass ends when one is pending.
    bool sessionStepPending() const { return bool(m_sessionStep); }
    std::function<void()> takeSessionStep() { return std::exchange(m_sessionStep, {}); }

    const TavrinHandlers &handlers() const { return m_handlers; }
    void setHandlers(TavrinHandlers handlers) { m_handlers = std::move(handlers); }

private:
    void handleObject(const TavrinLine &line, bool star, const TavrinDispatchOptions &options,
        WindowWork &work);
    void callHandler(const TavrinObjectType &type, const QString &json, const QString &errorNumber,
        const TavrinDispatchOptions &options, WindowWork &work, bool star);
    // The last standing of each car that a refresh passed over, handled as a live Results
    // object once a transfer ends.
    void takePassedStandings(const TavrinDispatchOptions &options, WindowWork &work);
    void describeUnknown(const QString &json);
    void logError(const QString &text);

    // A refresh brings the run's standings, flag periods, laps and (after a reconnect) weather
    // and track temperature readings type by type, each transfer in its own order. Their star
    // lines are held and taken together in the order the race ran, through the same handlers a
    // live line takes: when the transfer of laps ends (the connect sequence and a run's selection
    // ask for the laps after the others), when a transfer of one of them asked alone ends, and
    // before any line of another kind.
    struct HeldObject
    {
        double ms = 0; // the run's elapsed time the object states
        int rank = 0; // among objects of the same moment, as the bridge sends them live
        qsizetype order = 0; // as it came
        const TavrinObjectType *type = nullptr;
        QString json;
    };
    bool holdObject(const TavrinLine &line, const TavrinObjectType &type);
    void takeHeldObjects(const TavrinDispatchOptions &options, WindowWork &work);

    TavrinModule &m_module;
    TavrinHandlers m_handlers;
    std::function<void()> m_sessionStep;
    // A whole race of 33 cars and 200 laps holds about 14,000.
    static constexpr size_t MaxHeldObjects = 200000;
    std::vector<HeldObject> m_held;
    bool m_heldFull = false;
    bool m_inTransfer = false; // between a "Sending" comment and its "sent" one
};

} // namespace vantrel
