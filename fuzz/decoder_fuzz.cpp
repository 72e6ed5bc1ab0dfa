// The feed decoder over arbitrary bytes, one new live session per input: the replayer's session
// (every record handler, the session checks answering Yes, an in-memory session database)
// decodes whatever the input holds. Slow, but nothing of an earlier input can reach it: the
// target that replays a finding of the faster targets, and the whole seed corpus in CI.
//
// VANTREL_FUZZ_SNAPSHOT_FOLDER=<folder> also writes the session's snapshot after each input
// into that folder, named by the input's SHA-1: two builds that give the same files for a
// corpus decode it the same way (compare the folders with diff -r).

#include "feedharness.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vantrel::fuzz::FeedHarness harness(vantrel::fuzz::FeedHarness::Storage::InMemoryDatabase,
        u"session"_s);
    harness.decode(data, size);
    static const QString snapshots = qEnvironmentVariable("VANTREL_FUZZ_SNAPSHOT_FOLDER");
    if (!snapshots.isEmpty()) {
        const QByteArray input = QByteArray::fromRawData(
            reinterpret_cast<const char *>(data), qsizetype(size));
        const QString name = QString::fromLatin1(
            QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex());
        QFile file(QDir(snapshots).filePath(name + u".snapshot"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(harness.snapshot());
    }
    return 0;
}
