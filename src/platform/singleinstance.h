#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// Keeps a copy started by the installer or updater from running beside an earlier such copy.
// The guard is a lock file named after the application name in the user's runtime folder; the copy
// holding it also listens on a local socket beside it, over which a later copy asks it to raise
// its window. Main thread only.

// Raises the top-level window of the given class name; the shell installs it. Called on the main
// thread when another copy asks.
using ActivateWindowHandler = std::function<void(const QString &windowClassName)>;
void setActivateWindowHandler(ActivateWindowHandler handler);

// Returns true when this copy may go on, holding the guard for its whole life. With "UPDATING" or
// "INSTALLING" on the command line it first waits up to 30 seconds, in 1-second steps, for an
// earlier copy to end. When the earlier copy is still there it is asked to raise its window of the
// given class and this process ends at once (exit code 0): the function never returns false. A
// guard that cannot be created lets the program go on.
bool EnsureSingleInstance(const QString &mainWindowClassName);

// Asks the copy that holds the guard to raise its window of the given class; nothing happens when
// no copy listens.
void ActivateWindowByClass(const QString &windowClassName);

} // namespace vantrel
