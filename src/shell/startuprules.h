#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// What the command line decides at start-up. Stateless; any thread. `arguments` is the whole
// command line, the program path first, as QCoreApplication::arguments() gives it.

// The program connects to the timing-and-scoring server at start unless a parameter, the program
// path included, is one of "-OFFLINE", "-TAVRIN" or "-BRASK" as a whole (letters a to z compared
// without regard to case): "x-OFFLINE" does not count.
bool ConnectAtStart(const QStringList &arguments);

// Started by the installer or the updater: a parameter contains "INSTALLING" or "UPDATING".
bool StartedByUpdater(const QStringList &arguments);

// Activating the main window may reconnect the feed only while no parameter contains "TAVRIN":
// the race-information bridge then feeds the program.
bool ReconnectOnActivation(const QStringList &arguments);

} // namespace vantrel
