/*
 * Builds the table through which the dispatcher reaches the function for an object's type. Each
 * entry wraps a plain function and the module it works for in one closure, so the dispatcher hands
 * over just its context and the JSON text.
 */
#include "bridge/tavrinhandlers.h"

#include "bridge/tavrincompetitorobjects.h"
#include "bridge/tavrinflagobjects.h"
#include "bridge/tavrinlapobjects.h"
#include "bridge/tavrinreferenceobjects.h"
#include "bridge/tavrinresultsobjects.h"
#include "bridge/tavrintrackobjects.h"
#include "bridge/tavrinweatherobjects.h"
#include "bridge/tavrinrunobjects.h"

namespace vantrel {

TavrinHandlers TavrinObjectHandlers(TavrinModule &module)
{
    TavrinHandlers handlers;
    // The slot's enum value is the index into the table. The outer closure borrows the local table
    // and is used only in this function; the stored one holds the module by reference and the
    // function pointer by value, so it stays callable after the return for as long as the module
    // lives.
    auto add = [&handlers, &module](TavrinHandler slot, TavrinObjectHandler handler) {
        handlers[size_t(slot)] = [&module, handler](TavrinHandlerContext &context,
                                     const QString &json) { handler(module, context, json); };
    };
    // One line per handler.
    add(TavrinHandler::Series, ProcessSeries);
    add(TavrinHandler::Team, ProcessTeam);
    add(TavrinHandler::TireTypeStatus, ProcessTireTypeStatus);
    add(TavrinHandler::Driver, ProcessDriver);
    add(TavrinHandler::EngineMileage, ProcessEngineMileage);
    add(TavrinHandler::Entrant, ProcessEntrant);
    add(TavrinHandler::Event, ProcessEvent);
    add(TavrinHandler::Track, ProcessTrack);
    add(TavrinHandler::TrackSolution, ProcessTrackSolution);
    add(TavrinHandler::Loop, ProcessLoop);
    add(TavrinHandler::Section, ProcessSection);
    add(TavrinHandler::Segment, ProcessSegment);
    add(TavrinHandler::Sequence, ProcessSequence);
    add(TavrinHandler::TrackIndex, ProcessTrackIndex);
    add(TavrinHandler::Weather, ProcessWeather);
    add(TavrinHandler::TrackTemperature, ProcessTrackTemperature);
    add(TavrinHandler::HeartBeat, ProcessHeartBeat);
    add(TavrinHandler::Run, ProcessRUN);
    add(TavrinHandler::Competitor, ProcessCOMPETITOR);
    add(TavrinHandler::Flag, ProcessFlag);
    add(TavrinHandler::Lap, ProcessLAP);
    add(TavrinHandler::Results, ProcessRESULTS);
    return handlers;
}

} // namespace vantrel
