#pragma once

#include "model/fieldtable.h"
#include "platform/dynarray.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QVariant>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

class QIODevice;

namespace vantrel {

class InflateDevice;

// The byte format of session snapshots and telemetry logs: a value of a
// record, string or dynamic-array type written by its type description (the
// RecordLayout field tables), behind a 4-byte header that names the format,
// the options and a caller-chosen version. Records are written as their packed
// image with every string and array encoded in place; object slots are 8 zero
// bytes and read back as null. Stateless; any thread, but the value must not
// change while it is written (model values: under the model lock).

enum TVoskDynamicOption : uint8_t {
    qzoAnsiStringCodePage = 0x01, // a non-empty AnsiString is followed by its code page
    qzoUTF16ToUTF8 = 0x02, // UTF-16 strings are stored as UTF-8
    qzoLimitToWordSize = 0x04, // 16-bit lengths and counts
    qzoCPUArchCompatibility = 0x08, // 32-bit array counts (format byte 1)
};
Q_DECLARE_FLAGS(TVoskDynamicOptions, TVoskDynamicOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TVoskDynamicOptions)

// 8-bit text with the code page it is written in. No model record holds one;
// values of this kind can still be streamed on their own or in arrays.
struct AnsiString
{
    QByteArray Bytes;
    uint16_t CodePage = 1252;
};

class EVoskDynamic : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A kind the encoder cannot carry: a variant, an object reference or a plain
// scalar given as the whole value.
class EVoskDynamicInvalidType : public EVoskDynamic
{
public:
    explicit EVoskDynamicInvalidType(FieldKind kind);
    FieldKind TypeKind() const { return m_typeKind; }

private:
    FieldKind m_typeKind;
};

// A string length or array count too large for the chosen width.
class EVoskDynamicLimit : public EVoskDynamic
{
public:
    EVoskDynamicLimit(int64_t ALen, int64_t AMaxLen);
    int64_t length() const { return m_length; }
    int64_t maxLength() const { return m_maxLength; }

private:
    int64_t m_length;
    int64_t m_maxLength;
};

// Under qzoLimitToWordSize: a length or count above 65535.
class EVoskDynamicWordLimit : public EVoskDynamicLimit
{
public:
    explicit EVoskDynamicWordLimit(int64_t ALen);
};

// The stream delivered fewer bytes than a value needs, or a count or length in
// it cannot be satisfied by the bytes that remain.
class StreamReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The stream accepted fewer bytes than it was given.
class StreamWriteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace voskdetail {

// Collects encoded bytes in a block of its own and hands them to the device
// a block at a time: a value of many small fields costs one device write per
// block, not one per field.
class Writer
{
public:
    Writer(QIODevice &device, TVoskDynamicOptions options);
    TVoskDynamicOptions options() const { return m_options; }

    void bytes(const void *data, qsizetype size)
    {
        if (size <= BlockBytes - m_used) {
            std::memcpy(m_block.get() + m_used, data, size_t(size));
            m_used += size;
        } else {
            largeBytes(data, size);
        }
    }
    void zeros(qsizetype size)
    {
        if (size <= BlockBytes - m_used) {
            std::memset(m_block.get() + m_used, 0, size_t(size));
            m_used += size;
        } else {
            largeZeros(size);
        }
    }
    void lengthField(int64_t length); // string length: 2 or 4 bytes, limits checked
    void countField(int64_t count); // array count: 2, 4 or 8 bytes, limits checked
    template<typename T> void scalar(T value)
    {
        const T le = qToLittleEndian(value);
        bytes(&le, sizeof le);
    }
    void flush();

private:
    static constexpr qsizetype BlockBytes = 256 * 1024;

    void largeBytes(const void *data, qsizetype size);
    void largeZeros(qsizetype size);

    QIODevice &m_device;
    TVoskDynamicOptions m_options;
    std::unique_ptr<char[]> m_block;
    qsizetype m_used = 0;
};

// Reads from a device; a QBuffer and the blocks of an InflateDevice are read in
// place. Every length and count is checked against the bytes that remain (for an
// inflating stream, the most that can remain) before anything is allocated.
class Reader
{
public:
    Reader(QIODevice &device, TVoskDynamicOptions options);
    ~Reader(); // leaves the device positioned after the bytes consumed
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    TVoskDynamicOptions options() const { return m_options; }
    void setOptions(TVoskDynamicOptions options) { m_options = options; }

    qint64 remaining() const { return m_data && !m_inflating ? m_size - m_pos : deviceRemaining(); }
    void bytes(void *data, qint64 size)
    {
        if (m_data && size >= 0 && size <= m_size - m_pos) {
            std::memcpy(data, m_data + m_pos, size_t(size));
            m_pos += size;
        } else {
            deviceBytes(data, size);
        }
    }
    // The next size bytes in place, or null when they are not in memory in
    // one piece (a device other than a QBuffer, or bytes across two blocks of
    // an inflating stream); the caller then reads them with bytes(). Throws
    // when fewer remain.
    const char *view(qint64 size)
    {
        if (size < 0 || size > remaining())
            throwShortRead();
        if (!m_data || size > m_size - m_pos)
            return nullptr;
        const char *at = m_data + m_pos;
        m_pos += size;
        return at;
    }
    void skip(qint64 size);
    // Goes back over bytes just read; an inflating stream goes back only within
    // its current block.
    void unread(qint64 size);
    template<typename T> T scalar()
    {
        T le;
        bytes(&le, sizeof le);
        return qFromLittleEndian(le);
    }
    // Reads an array count and checks that count elements of at least
    // minElementBytes each fit in what remains.
    int64_t countField(int64_t minElementBytes);

    [[noreturn]] void throwShortRead() const;

    // Texts of up to this many UTF-16 units are shared between equal values.
    static constexpr qint64 SharedTextLength = 16;
    // The text of these units, sharing the buffer of an equal text decoded
    // before where there is one: a snapshot repeats the same car numbers,
    // statuses and section names in every lap, and a shared text costs no
    // allocation and no memory of its own.
    QString sharedText(const char16_t *units, qsizetype length);

private:
    qint64 deviceRemaining() const;
    void deviceBytes(void *data, qint64 size);
    bool nextBlock();

    QIODevice &m_device;
    TVoskDynamicOptions m_options;
    InflateDevice *m_inflating = nullptr;
    // Set when reading in place: the whole QBuffer, or the inflating stream's
    // current block.
    const char *m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    std::array<QString, 1024> m_texts; // by a hash of their units
};

int lengthFieldBytes(TVoskDynamicOptions options);
int countFieldBytes(TVoskDynamicOptions options);
int64_t checkedLength(int64_t length, TVoskDynamicOptions options);
int64_t checkedCount(int64_t count, TVoskDynamicOptions options);

void writeString(Writer &w, const QString &value);
void readString(Reader &r, QString &value);
int64_t stringSize(const QString &value, TVoskDynamicOptions options);
void writeAnsiString(Writer &w, const AnsiString &value);
void readAnsiString(Reader &r, AnsiString &value);
int64_t ansiStringSize(const AnsiString &value, TVoskDynamicOptions options);
void preAllocate(QIODevice &device, int64_t bytes);
// Only a memory buffer can reserve its size; for any other device the size pass is wasted work.
bool canPreAllocate(const QIODevice &device);
uint8_t headerFlags(TVoskDynamicOptions options);

template<typename T> struct DynArrayTraits : std::false_type
{
};
template<typename E> struct DynArrayTraits<DynArray<E>> : std::true_type
{
    using Element = E;
};
template<typename T> struct StdArrayTraits : std::false_type
{
};
template<typename E, std::size_t N> struct StdArrayTraits<std::array<E, N>> : std::true_type
{
    using Element = E;
    static constexpr std::size_t Count = N;
};
template<typename T> struct ByteBlockTraits : std::false_type
{
};
template<std::size_t N> struct ByteBlockTraits<std::array<uint8_t, N>> : std::true_type
{
};
template<typename T> struct SlotTraits : std::false_type
{
};
template<typename E> struct SlotTraits<std::shared_ptr<E>> : std::true_type
{
};

template<typename T, typename... Ts> constexpr bool IsOneOf = (std::is_same_v<T, Ts> || ...);

template<typename T>
constexpr bool IsScalar = IsOneOf<T, int32_t, int64_t, double, uint8_t, bool, uint16_t>;

template<typename T>
constexpr bool IsContainer = DynArrayTraits<T>::value || StdArrayTraits<T>::value;

template<typename T>
constexpr bool IsReference = IsOneOf<T, QString, AnsiString, QVariant> || SlotTraits<T>::value;

template<typename T>
constexpr bool IsKnown
    = (IsScalar<T>) || (IsReference<T>) || (IsContainer<T>) || (HasRecordLayout<T>);

// A whole value (top level) must be a record, a string or an array.
template<typename T>
constexpr bool IsWholeValue
    = IsOneOf<T, QString, AnsiString> || IsContainer<T> || HasRecordLayout<T>;

template<typename T> constexpr FieldKind kindOf()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return FieldKind::Int32;
    else if constexpr (std::is_same_v<T, int64_t>)
        return FieldKind::Int64;
    else if constexpr (std::is_same_v<T, double>)
        return FieldKind::Double;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return FieldKind::Byte;
    else if constexpr (std::is_same_v<T, bool>)
        return FieldKind::Boolean;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return FieldKind::Word;
    else if constexpr (SlotTraits<T>::value)
        return FieldKind::ObjectSlot;
    else if constexpr (std::is_same_v<T, QVariant>)
        return FieldKind::Variant;
    else if constexpr (DynArrayTraits<T>::value)
        return FieldKind::DynArray;
    else if constexpr (std::is_same_v<T, QString>)
        return FieldKind::String;
    else
        return FieldKind::Record;
}

template<typename T> void checkRecordLayout()
{
    static_assert(isContiguousLayout<T>(), "a streamed record's fields must tile its packed size");
}

// Fewest bytes any value of T can encode to; bounds counts read from a stream.
template<typename T> int64_t minEncodedSize(TVoskDynamicOptions o)
{
    static_assert(IsKnown<T>, "type has no stream encoding");
    if constexpr (IsScalar<T>) {
        return sizeof(T);
    } else if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, AnsiString>) {
        return lengthFieldBytes(o);
    } else if constexpr (DynArrayTraits<T>::value) {
        return countFieldBytes(o);
    } else if constexpr (StdArrayTraits<T>::value) {
        return int64_t(StdArrayTraits<T>::Count)
            * minEncodedSize<typename StdArrayTraits<T>::Element>(o);
    } else if constexpr (SlotTraits<T>::value) {
        return 8;
    } else if constexpr (std::is_same_v<T, QVariant>) {
        return 1;
    } else {
        int64_t total = 0;
        forEachFieldEntry<T>([&](const auto &f) {
            total += minEncodedSize<typename std::remove_cvref_t<decltype(f)>::Member>(o);
        });
        return total;
    }
}

template<typename T> void encode(Writer &w, const T &value)
{
    static_assert(IsKnown<T>, "type has no stream encoding");
    if constexpr (std::is_same_v<T, double>) {
        w.scalar(std::bit_cast<uint64_t>(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        w.scalar(uint8_t(value ? 1 : 0));
    } else if constexpr (IsScalar<T>) {
        w.scalar(value);
    } else if constexpr (std::is_same_v<T, QString>) {
        writeString(w, value);
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        writeAnsiString(w, value);
    } else if constexpr (DynArrayTraits<T>::value) {
        w.countField(value.length());
        for (const auto &element : value)
            encode(w, element);
    } else if constexpr (ByteBlockTraits<T>::value) {
        w.bytes(value.data(), qsizetype(value.size()));
    } else if constexpr (StdArrayTraits<T>::value) {
        for (const auto &element : value)
            encode(w, element);
    } else if constexpr (SlotTraits<T>::value) {
        w.zeros(8); // an object the program owns; never carried
    } else if constexpr (std::is_same_v<T, QVariant>) {
        throw EVoskDynamicInvalidType(FieldKind::Variant);
    } else {
        checkRecordLayout<T>();
        forEachField(value, [&](const FieldDesc &, const auto &member) { encode(w, member); });
    }
}

template<typename T> void decode(Reader &r, T &value)
{
    static_assert(IsKnown<T>, "type has no stream encoding");
    if constexpr (std::is_same_v<T, double>) {
        value = std::bit_cast<double>(r.scalar<uint64_t>());
    } else if constexpr (std::is_same_v<T, bool>) {
        value = r.scalar<uint8_t>() != 0;
    } else if constexpr (IsScalar<T>) {
        value = r.scalar<T>();
    } else if constexpr (std::is_same_v<T, QString>) {
        readString(r, value);
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        readAnsiString(r, value);
    } else if constexpr (DynArrayTraits<T>::value) {
        using E = typename DynArrayTraits<T>::Element;
        const int64_t count = r.countField(minEncodedSize<E>(r.options()));
        std::vector<E> items;
        // Grow as elements arrive: memory follows the bytes actually read.
        items.reserve(size_t(std::min<int64_t>(count, 4096)));
        for (int64_t i = 0; i < count; ++i)
            decode(r, items.emplace_back());
        value = T::fromVector(std::move(items));
    } else if constexpr (ByteBlockTraits<T>::value) {
        r.bytes(value.data(), qint64(value.size()));
    } else if constexpr (StdArrayTraits<T>::value) {
        for (auto &element : value)
            decode(r, element);
    } else if constexpr (SlotTraits<T>::value) {
        r.skip(8);
        value.reset();
    } else if constexpr (std::is_same_v<T, QVariant>) {
        throw EVoskDynamicInvalidType(FieldKind::Variant);
    } else {
        checkRecordLayout<T>();
        forEachField(value, [&](const FieldDesc &, auto &member) { decode(r, member); });
    }
}

template<typename T> int64_t encodedSize(const T &value, TVoskDynamicOptions o)
{
    static_assert(IsKnown<T>, "type has no stream encoding");
    if constexpr (IsScalar<T>) {
        return sizeof(T);
    } else if constexpr (std::is_same_v<T, QString>) {
        return stringSize(value, o);
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        return ansiStringSize(value, o);
    } else if constexpr (DynArrayTraits<T>::value) {
        int64_t total = countFieldBytes(o);
        checkedCount(value.length(), o);
        using E = typename DynArrayTraits<T>::Element;
        if constexpr (IsScalar<E>) {
            total += value.length() * int64_t(sizeof(E));
        } else {
            for (const auto &element : value)
                total += encodedSize(element, o);
        }
        return total;
    } else if constexpr (StdArrayTraits<T>::value) {
        int64_t total = 0;
        for (const auto &element : value)
            total += encodedSize(element, o);
        return total;
    } else if constexpr (SlotTraits<T>::value) {
        return 8;
    } else if constexpr (std::is_same_v<T, QVariant>) {
        throw EVoskDynamicInvalidType(FieldKind::Variant);
    } else {
        checkRecordLayout<T>();
        int64_t total = 0;
        forEachField(
            value, [&](const FieldDesc &, const auto &member) { total += encodedSize(member, o); });
        return total;
    }
}

template<typename T> bool equal(const T &a, const T &b)
{
    static_assert(IsKnown<T>, "type has no stream encoding");
    if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    } else if constexpr (IsScalar<T> || std::is_same_v<T, QString>) {
        return a == b;
    } else if constexpr (std::is_same_v<T, AnsiString>) {
        return a.Bytes == b.Bytes;
    } else if constexpr (DynArrayTraits<T>::value) {
        if (a.sharesWith(b))
            return true;
        if (a.length() != b.length())
            return false;
        return std::equal(a.begin(), a.end(), b.begin(),
            [](const auto &x, const auto &y) { return equal(x, y); });
    } else if constexpr (StdArrayTraits<T>::value) {
        return std::equal(a.begin(), a.end(), b.begin(),
            [](const auto &x, const auto &y) { return equal(x, y); });
    } else if constexpr (SlotTraits<T>::value) {
        return true; // not part of the value: the stream carries zeros
    } else if constexpr (std::is_same_v<T, QVariant>) {
        throw EVoskDynamicInvalidType(FieldKind::Variant);
    } else {
        checkRecordLayout<T>();
        bool same = true;
        forEachFieldEntry<T>(
            [&](const auto &f) { same = same && equal(a.*(f.member), b.*(f.member)); });
        return same;
    }
}

template<typename T> void requireWholeValue()
{
    if constexpr (!IsWholeValue<T>)
        throw EVoskDynamicInvalidType(kindOf<T>());
}

} // namespace voskdetail

// Class operations only; the type description is the C++ type of the value.
class TVoskDynamic
{
public:
    TVoskDynamic() = delete;

    // Writes the header and the value at the device's position. With
    // preAllocSize the exact size is computed first (raising any limit error
    // before a byte is written) and a QBuffer is grown once to hold it.
    template<typename T>
    static void WriteTo(QIODevice &stream, const T &value, uint16_t version,
        TVoskDynamicOptions options = {}, bool preAllocSize = false)
    {
        voskdetail::requireWholeValue<T>();
        if (preAllocSize && voskdetail::canPreAllocate(stream))
            voskdetail::preAllocate(stream, GetSize(value, options));
        voskdetail::Writer w(stream, options);
        w.scalar(uint8_t(options.testFlag(qzoCPUArchCompatibility) ? 1 : 2));
        w.scalar(voskdetail::headerFlags(options));
        w.scalar(version);
        voskdetail::encode(w, value);
        w.flush();
    }

    template<typename T>
    static void WriteToNH(QIODevice &stream, const T &value, TVoskDynamicOptions options = {})
    {
        voskdetail::requireWholeValue<T>();
        voskdetail::Writer w(stream, options);
        voskdetail::encode(w, value);
        w.flush();
    }

    // True when the header carries this version and a format that matches its
    // flags; the value is then replaced. Otherwise returns false with the value
    // untouched and the device back at the header. A value that fails inside
    // (short stream, bad count, bad UTF-8) raises and leaves the value as it
    // was; the device position is then unspecified.
    template<typename T>
    static bool ReadFrom(QIODevice &stream, T &value, uint16_t version,
        bool forceCPUArchCompatibilityOnStreamV1 = false)
    {
        voskdetail::requireWholeValue<T>();
        voskdetail::Reader r(stream, {});
        const uint8_t format = r.scalar<uint8_t>();
        const uint8_t flags = r.scalar<uint8_t>();
        const uint16_t storedVersion = r.scalar<uint16_t>();
        TVoskDynamicOptions options;
        if (flags & 0x02)
            options |= qzoUTF16ToUTF8;
        if (flags & 0x04)
            options |= qzoLimitToWordSize;
        if (flags & 0x08)
            options |= qzoAnsiStringCodePage;
        if ((flags & 0x10) || (forceCPUArchCompatibilityOnStreamV1 && format == 1))
            options |= qzoCPUArchCompatibility;
        const uint8_t expectedFormat = options.testFlag(qzoCPUArchCompatibility) ? 1 : 2;
        if (storedVersion != version || format != expectedFormat) {
            r.unread(4);
            return false;
        }
        r.setOptions(options);
        T decoded {};
        voskdetail::decode(r, decoded);
        value = std::move(decoded);
        return true;
    }

    template<typename T>
    static void ReadFromNH(QIODevice &stream, T &value, TVoskDynamicOptions options = {})
    {
        voskdetail::requireWholeValue<T>();
        voskdetail::Reader r(stream, options);
        T decoded {};
        voskdetail::decode(r, decoded);
        value = std::move(decoded);
    }

    // Bytes WriteTo would add: the header plus GetSizeNH.
    template<typename T> static int64_t GetSize(const T &value, TVoskDynamicOptions options = {})
    {
        return 4 + GetSizeNH(value, options);
    }

    template<typename T> static int64_t GetSizeNH(const T &value, TVoskDynamicOptions options = {})
    {
        voskdetail::requireWholeValue<T>();
        return voskdetail::encodedSize(value, options);
    }

    // Equal by streamed content: raw fields byte for byte (doubles by their
    // bits), strings and arrays by content. Object slots are not content.
    template<typename T> static bool Compare(const T &value1, const T &value2)
    {
        voskdetail::requireWholeValue<T>();
        return voskdetail::equal(value1, value2);
    }
};

} // namespace vantrel
