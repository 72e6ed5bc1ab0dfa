// The feed decoder over arbitrary bytes, one new live session per input: the replayer's session
// (every record handler, the session checks answering Yes, an in-memory session database)
// decodes whatever the input holds. Slow, but nothing of an earlier input can reach it: the
// target that replays a finding of the faster targets, and the whole seed corpus in CI.

#include "feedharness.h"

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vantrel::fuzz::FeedHarness harness(vantrel::fuzz::FeedHarness::Storage::InMemoryDatabase,
        u"session"_s);
    harness.decode(data, size);
    return 0;
}
