// The track-map file reader over arbitrary bytes, as the track and as the pit lane. Whatever the
// file holds, a read polyline is padded to 3k + 1 points and bounded in size, and a refused file
// names a line that exists.

#include "analysis/trackmap/mapfilereader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vantrel;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool pitLane : {false, true}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const MapPolylineRead read = ReadMapPolyline(buffer, pitLane);
        const int64_t count = read.points.length();
        if (read.outcome == MapPolylineRead::Outcome::Read) {
            if (count % 3 != 1 || count > MaxMapPoints + 2) {
                std::fprintf(stderr, "a read polyline of %lld points\n", (long long)count);
                std::abort();
            }
        } else if (count != 0
            || (read.outcome != MapPolylineRead::Outcome::NoData
                && (read.line < 1 || read.line > int64_t(size) + 1))) {
            std::fprintf(
                stderr, "a refused file kept points or named line %lld\n", (long long)read.line);
            std::abort();
        }
    }
    return 0;
}
