// Bridge lines over arbitrary bytes at speed: the bridgelines target's inputs on one bridge
// module and one in-memory bridge database for the whole run, brought back after each input
// (its tables emptied in place, its progress, lists and active run set back), beside the one
// live session the feed's targets keep. Making a module and its four dozen tables for every
// input cost thirty times the input itself. A finding replays with this target, and with the
// bridgelines target, which makes a new module per input.

#include "bridgeharness.h"

#include <cstddef>
#include <cstdint>

using vantrel::fuzz::BridgeHarness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed: libFuzzer ends the process with exit(), after the application object's
    // static storage may be gone.
    static BridgeHarness *harness = new BridgeHarness(BridgeHarness::Modules::Persistent);
    harness->handle(data, size);
    return 0;
}
