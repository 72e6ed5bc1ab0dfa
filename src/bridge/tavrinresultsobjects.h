#pragma once

#include "bridge/bridgedispatcher.h"

#include <QString>

namespace vantrel {

class TavrinModule;

// The handler of Results objects, both thread forms: the Results row of the car and run with the
// Driver and Team rows and the oval-qualifying Lap rows, for any run; then, for the active run,
// the car's standing from the row as it stands.
void ProcessRESULTS(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
