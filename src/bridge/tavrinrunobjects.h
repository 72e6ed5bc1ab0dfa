#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel {

struct TavrinHandlerContext;
class TavrinModule;
struct TSessionInfo;

// What a Run object does to the session once its row is posted.
enum class TavrinRunDecision {
    Ignore, // another run feeds the session
    Refresh, // the active run: its header is filled again
    NewSession // the run becomes the active one: a new session, then its header
};

// The active-run decision: with "LIVE Run" unchecked (overrideRun) only the active run counts;
// otherwise a live run, or any run while no session is open (noSession: the header's session
// code is empty), takes the session, starting a new one when it is not the active run yet.
TavrinRunDecision DecideTavrinRun(
    int64_t runId, bool live, bool overrideRun, int64_t activeRunId, bool noSession);

// The flag totals of one Run object that the session header takes: each time is in seconds
// and is left out (nullopt) when the run's track state says the period is running, the
// header then keeping its own running total.
struct TavrinRunTotals
{
    std::optional<double> GreenTime;
    std::optional<double> YellowTime;
    std::optional<double> RedTime;
    std::optional<int32_t> GreenLaps;
    std::optional<int32_t> YellowLaps;
    std::optional<int32_t> RedLaps;
};
void ApplyTavrinRunTotals(const TavrinRunTotals &totals, TSessionInfo &info);

// Handler of Run objects, in both thread forms: posts the bridge Run row, then decides whether
// the run feeds the session. A run that becomes the active one ends the dispatch pass: the new
// session, the header, the track, the SessionInfo row and the display template of the run's type
// follow on the main thread before the next line is taken; so does the template of an active run
// whose type changes. Throws what the dispatcher reports (a JSON text that does not parse, a
// SessionInfo row that cannot be written).
void ProcessRUN(TavrinModule &module, TavrinHandlerContext &context, const QString &json);

} // namespace vantrel
