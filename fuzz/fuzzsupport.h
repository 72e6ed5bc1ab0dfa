#pragma once

#include <QString>

#include <functional>

// What every fuzz target needs from Qt: one application object for the whole run (libFuzzer
// calls a target many times in one process), quiet warnings, a scratch folder, and a bounded
// wait on the event loop that turns a hang into a crash libFuzzer reports with its input.

namespace vantrel::fuzz {

// Made on first use; argc/argv are libFuzzer's own and are not shown to Qt.
void ensureApplication();

// A folder of this process, removed at exit.
QString scratchFolder();

// Runs the event loop until done() is true. A wait past limitMs aborts the process naming what:
// libFuzzer then saves the input as a crash.
void waitUntil(const std::function<bool()> &done, int limitMs, const char *what);

} // namespace vantrel::fuzz
