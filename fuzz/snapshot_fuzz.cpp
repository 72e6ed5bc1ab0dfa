// The session snapshot loader over arbitrary bytes. The first byte picks the way in: the stream
// loader over the rest as it stands (where mutations reach the field layout), or the compressed
// loader that ".bin" files and the session transfer go through. A snapshot that loads must save
// again and load back: a model the loader accepts is one the program can write.

#include "fuzzsupport.h"

#include "model/sessionmodel.h"
#include "model/sessionsnapshot.h"
#include "store/snapshotfiles.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    if (size < 1)
        return 0;
    fuzz::ensureApplication();
    const bool compressed = data[0] & 1;
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    SessionModel model;
    bool loaded = false;
    if (compressed) {
        loaded = LoadCompressedSnapshot(model, bytes);
    } else {
        QBuffer stream;
        stream.setData(bytes);
        stream.open(QIODevice::ReadOnly);
        loaded = LoadSessionSnapshot(model, stream);
    }
    if (!loaded)
        return 0;

    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    QString error;
    if (!SaveSessionSnapshot(model, saved, &error)) {
        std::fprintf(stderr, "a loaded snapshot cannot be saved: %s\n", qPrintable(error));
        std::abort();
    }
    saved.close();
    saved.open(QIODevice::ReadOnly);
    SessionModel again;
    if (!LoadSessionSnapshot(again, saved, {}, &error)) {
        std::fprintf(stderr, "a saved snapshot does not load: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
