#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// Command-line switches and running processes. Stateless; any thread.

// True when a command-line parameter (the program path excluded) contains the word anywhere, the
// letters a to z compared without regard to case: "-updating" and "/xxUPDATINGyy" both hold
// "UPDATING". Always false when not enabled, when there are no parameters or the word is empty.
bool HasCommandLineSwitch(const QString &word, bool enabled = true);

// The same test on a given parameter list (without the program path).
bool parametersHaveSwitch(const QStringList &parameters, const QString &word);

// True when a running process's executable has the given file name or full path, letters a to z
// compared without regard to case. The calling program counts. False when /proc cannot be read.
bool IsProcessRunning(const QString &fileName);

} // namespace vantrel
