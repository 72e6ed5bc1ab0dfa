#include "bridge/tavrinhandlers.h"

#include "bridge/tavrinreferenceobjects.h"

namespace vantrel {

TavrinHandlers TavrinObjectHandlers(TavrinModule &module)
{
    TavrinHandlers handlers;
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
    return handlers;
}

} // namespace vantrel
