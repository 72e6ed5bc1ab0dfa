// The feed decoder over arbitrary bytes at speed: one live session for the whole run (every
// record handler, the session checks answering Yes, an in-memory session database), brought back
// to a new session's state after each input through New Session (FeedHarness::reset). A finding
// replays with this target, and with the decoder target, which starts a new session per input.
//
// VANTREL_FUZZ_RESET_CHECK=1 also decodes each input in a new session and compares the two
// sessions' snapshots, and at the end says how many inputs the reset did not decode alone.
// VANTREL_FUZZ_RESET_CHECK_FOLDER names a folder where each such input is kept beside the two
// snapshots (reset-<n>.input, .reset, .alone), to look for what the reset left behind.

#include "feedharness.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using vantrel::fuzz::FeedHarness;

namespace {

struct ResetCheck
{
    bool on = std::getenv("VANTREL_FUZZ_RESET_CHECK") != nullptr;
    long inputs = 0;
    long differing = 0;
};

ResetCheck &resetCheck()
{
    static ResetCheck check;
    return check;
}

void reportResetCheck()
{
    const ResetCheck &check = resetCheck();
    std::fprintf(stderr, "reset check: %ld of %ld inputs decoded differently after a reset\n",
        check.differing, check.inputs);
}

void keepDifference(long number, const uint8_t *data, size_t size, const QByteArray &reset,
    const QByteArray &alone)
{
    const QString folder = qEnvironmentVariable("VANTREL_FUZZ_RESET_CHECK_FOLDER");
    if (folder.isEmpty())
        return;
    const QString stem = QDir(folder).filePath(u"reset-%1"_s.arg(number));
    const auto write = [](const QString &name, const QByteArray &bytes) {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write(stem + u".input"_s,
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    write(stem + u".reset"_s, reset);
    write(stem + u".alone"_s, alone);
}

FeedHarness &harness()
{
    // Never destroyed: libFuzzer ends the process with exit(), after the application object's
    // static storage may be gone.
    static FeedHarness *session = [] {
        if (resetCheck().on)
            std::atexit(reportResetCheck);
        return new FeedHarness(FeedHarness::Storage::InMemoryDatabase, u"persistent"_s);
    }();
    return *session;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FeedHarness &session = harness();
    session.decode(data, size);
    ResetCheck &check = resetCheck();
    if (check.on) {
        FeedHarness fresh(FeedHarness::Storage::InMemoryDatabase, u"fresh"_s);
        fresh.decode(data, size);
        ++check.inputs;
        if (fresh.snapshot() != session.snapshot()) {
            ++check.differing;
            std::fprintf(stderr, "reset check: an input of %zu bytes decoded differently\n", size);
            keepDifference(check.differing, data, size, session.snapshot(), fresh.snapshot());
        }
    }
    session.reset();
    return 0;
}
