#pragma once

#include "bridge/bridgedispatcher.h"

#include <QString>

namespace vantrel {

class TavrinModule;

// An object handler: one function for both thread forms (the context tells which), given the
// module it works for and the object's JSON text. Built on the frame of tavrinobjectframe.h.
using TavrinObjectHandler
    = void (*)(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

// The dispatcher's handler table of the real program: every object type with a handler gets
// its slot; the others stay empty (their lines are passed over). The module must outlive the
// table.
TavrinHandlers TavrinObjectHandlers(TavrinModule &module);

} // namespace vantrel
