// The record parsers and the model routines over arbitrary bytes at full speed: the live
// session's decoder and parse loop without a session database (the database-writes switch off),
// one session for the whole run, brought back to a new session's state after each input through
// New Session (FeedHarness::reset).

#include "feedharness.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;
using vantrel::fuzz::FeedHarness;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Never destroyed, like the application object it needs.
    static FeedHarness *session = new FeedHarness(FeedHarness::Storage::None, u"decoderonly"_s);
    session->decode(data, size);
    session->reset();
    return 0;
}
