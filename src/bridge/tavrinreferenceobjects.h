#pragma once

#include "bridge/bridgedispatcher.h"

#include <QString>

namespace vantrel {

class TavrinModule;

// The handlers of the reference objects that only keep their bridge rows (Driver, Entrant,
// EngineMileage, Series, Team, TireTypeStatus) and of the Event, which also names the session's
// event and series. One function each serves both thread forms; they run on the thread of the
// dispatch pass, the Event's session-header step under InputLock.
void ProcessDriver(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessEntrant(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessEngineMileage(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessEvent(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
// Also the handler of "*SERIES=" lines; takes one object or an array of them.
void ProcessSeries(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
void ProcessTeam(TavrinModule &module, TavrinHandlerContext &context, const QString &json);
// Stored for every run: the tyre state changes nothing in the session.
void ProcessTireTypeStatus(
    TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
