// Bridge lines over arbitrary bytes, one input at a time as a finding is replayed: the input,
// read as UTF-8 and cut at its line ends, goes line by line through the bridge dispatcher into
// the program's object handlers, in one pass as the bridge worker runs it. One live session
// serves the whole run and is brought back to a new session's state after each input; each input
// gets a bridge module of its own on a new in-memory bridge database. The fastbridgelines target
// runs the same inputs on one module kept for the whole run.

#include "bridgeharness.h"

#include <cstddef>
#include <cstdint>

using vantrel::fuzz::BridgeHarness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: libFuzzer ends the process with exit(), after the application object's
    // static storage may be gone.
    static BridgeHarness *harness = new BridgeHarness(BridgeHarness::Modules::PerInput);
    harness->handle(data, size);
    return 0;
}
