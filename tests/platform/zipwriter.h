/*
 * Collects entries in memory and lays them out as a zip archive: a local header and the data for
 * each entry, then the central directory, then the end record. One loop builds the local part and
 * the directory side by side, since each directory record repeats the header's values and adds its
 * offset. Names are not checked, so duplicates and paths with parent steps come out as given.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vantrel::test {

// Writes small stored (uncompressed) zip archives with exactly the names and Unix modes a test
// needs, including the hostile ones no ordinary tool would write.
class ZipWriter
{
public:
    void add(const QByteArray &name, const QByteArray &data, uint32_t unixMode = 0100644)
    {
        m_entries.push_back({name, data, unixMode});
    }

    // Counts and name lengths are cut to 16 bits, sizes and offsets to 32. Without entries the
    // result is the 22-byte end record alone.
    QByteArray bytes() const
    {
        QByteArray out;
        QByteArray central;
        for (const Entry &e : m_entries) {
            // Taken before the header is appended, so that it points at the header's first byte.
            const uint32_t offset = uint32_t(out.size());
            const uint32_t crc = crc32(e.data);
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0x0800); // names in UTF-8
            put16(out, 0); // stored
            put16(out, 0);
            put16(out, 0x21); // 1980-01-01
            put32(out, crc);
            // Compressed and plain size are equal because the data is stored.
            put32(out, uint32_t(e.data.size()));
            put32(out, uint32_t(e.data.size()));
            put16(out, uint16_t(e.name.size()));
            put16(out, 0);
            out += e.name + e.data;

            put32(central, 0x02014b50);
            put16(central, (3 << 8) | 20); // made on Unix
            put16(central, 20);
            put16(central, 0x0800);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, uint32_t(e.data.size()));
            put32(central, uint32_t(e.data.size()));
            put16(central, uint16_t(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            // The Unix mode sits in the upper half: 0100644 is 0x81A4 and becomes 0x81A40000.
            put32(central, e.unixMode << 16);
            put32(central, offset);
            central += e.name;
        }
        const uint32_t centralOffset = uint32_t(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, uint16_t(m_entries.size()));
        put16(out, uint16_t(m_entries.size()));
        put32(out, uint32_t(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    void save(const QString &path) const
    {
        QFile file(path);
        // A failure returns from this method only; the calling test runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes());
    }

private:
    struct Entry
    {
        QByteArray name;
        QByteArray data;
        uint32_t unixMode;
    };

    // Low byte first, as zip requires: 0x04034b50 comes out as 50 4b 03 04.
    static void put16(QByteArray &out, uint16_t v)
    {
        out.append(char(v & 0xFF)).append(char(v >> 8));
    }
    static void put32(QByteArray &out, uint32_t v)
    {
        put16(out, uint16_t(v & 0xFFFF));
        put16(out, uint16_t(v >> 16));
    }
    static uint32_t crc32(const QByteArray &data)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for (const char c : data) {
            // Without the cast, a negative char would be sign-extended and change the upper bits
            // too.
            crc ^= uint8_t(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    std::vector<Entry> m_entries;
};

} // namespace vantrel::test
