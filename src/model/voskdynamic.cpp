/*
 * Moves encoded values between memory and a device for the templates in the header. Writer gathers
 * bytes in one block and passes it on when more bytes need room or flush() is called, so an
 * encoding ends with flush(). Reader picks its source once, in the constructor: a QBuffer's own
 * bytes, an inflating stream's current block or plain device reads. The string routines sit on top
 * of both. Field widths follow from the options alone, so the write, read and size routines must
 * choose them alike, or everything after the first differing field is misread.
 */
#include "model/voskdynamic.h"

#include "platform/checked.h"
#include "platform/inflatedevice.h"
#include "platform/win1252.h"

#include <QBuffer>
#include <QIODevice>
#include <QSysInfo>

#include <cstring>
#include <limits>
#include <string>

namespace vantrel {

namespace {

constexpr int64_t WordMax = 65535;
constexpr int64_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr uint16_t DefaultAnsiCodePage = 1252;
// Known at compile time, so a little-endian host copies UTF-16 text in bulk and the swapping loops
// are compiled out.
constexpr bool LittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

const char *kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Int32:
        return "Int32";
    case FieldKind::Int64:
        return "Int64";
    case FieldKind::Double:
        return "Double";
    case FieldKind::Byte:
        return "Byte";
    case FieldKind::Boolean:
        return "Boolean";
    case FieldKind::Word:
        return "Word";
    case FieldKind::String:
        return "String";
    case FieldKind::DynArray:
        return "DynArray";
    case FieldKind::Bytes:
        return "Bytes";
    case FieldKind::Record:
        return "Record";
    case FieldKind::ObjectSlot:
        return "ObjectSlot";
    case FieldKind::Variant:
        return "Variant";
    }
    // Stands after the switch rather than under a default label, so that compilers which warn
    // about unhandled enumerators can point out a newly added kind.
    return "Unknown";
}

std::string limitMessage(int64_t length, int64_t maxLength)
{
    return "Invalid dynamic array size " + std::to_string(length) + " (max "
        + std::to_string(maxLength) + ")";
}

} // namespace

EVoskDynamicInvalidType::EVoskDynamicInvalidType(FieldKind kind)
    : EVoskDynamic(std::string("Unsupported field type ") + kindName(kind))
    , m_typeKind(kind)
{ }

EVoskDynamicLimit::EVoskDynamicLimit(int64_t ALen, int64_t AMaxLen)
    : EVoskDynamic(limitMessage(ALen, AMaxLen))
    , m_length(ALen)
    , m_maxLength(AMaxLen)
{ }

// Derives from the general limit error, so a handler for EVoskDynamicLimit catches this one too,
// with maxLength() at 65535.
EVoskDynamicWordLimit::EVoskDynamicWordLimit(int64_t ALen)
    : EVoskDynamicLimit(ALen, WordMax)
{ }

namespace voskdetail {

int lengthFieldBytes(TVoskDynamicOptions options)
{
    return options.testFlag(qzoLimitToWordSize) ? 2 : 4;
}

// The word limit wins when both options are set; Writer::countField and Reader::countField test
// the options in the same order.
int countFieldBytes(TVoskDynamicOptions options)
{
    if (options.testFlag(qzoLimitToWordSize))
        return 2;
    return options.testFlag(qzoCPUArchCompatibility) ? 4 : 8;
}

// Returns the length so that a size calculation can use it directly. With the word limit 65535
// passes and 65536 throws.
int64_t checkedLength(int64_t length, TVoskDynamicOptions options)
{
    if (options.testFlag(qzoLimitToWordSize) && length > WordMax)
        throw EVoskDynamicWordLimit(length);
    if (length > Int32Max)
        throw EVoskDynamicLimit(length, Int32Max);
    return length;
}

// With neither option set there is no upper limit, since the 8-byte field holds any int64_t.
int64_t checkedCount(int64_t count, TVoskDynamicOptions options)
{
    if (options.testFlag(qzoLimitToWordSize)) {
        if (count > WordMax)
            throw EVoskDynamicWordLimit(count);
    } else if (options.testFlag(qzoCPUArchCompatibility) && count > Int32Max) {
        throw EVoskDynamicLimit(count, Int32Max);
    }
    return count;
}

// These bits are not the enum's values: qzoAnsiStringCodePage is 0x01 in the enum but 0x08 here,
// and 0x01 is set in every header. Casting the options to a byte would therefore break ReadFrom,
// which tests the bits given here.
uint8_t headerFlags(TVoskDynamicOptions options)
{
    uint8_t flags = 0x01;
    if (options.testFlag(qzoUTF16ToUTF8))
        flags |= 0x02;
    if (options.testFlag(qzoLimitToWordSize))
        flags |= 0x04;
    if (options.testFlag(qzoAnsiStringCodePage))
        flags |= 0x08;
    if (options.testFlag(qzoCPUArchCompatibility))
        flags |= 0x10;
    return flags;
}

bool canPreAllocate(const QIODevice &device)
{
    return qobject_cast<const QBuffer *>(&device) != nullptr;
}

void preAllocate(QIODevice &device, int64_t bytes)
{
    // Counts from the current position, because the value is written there and not at the buffer's
    // start. Only capacity changes, not the content or its size.
    if (auto *buffer = qobject_cast<QBuffer *>(&device))
        buffer->buffer().reserve(qsizetype(buffer->pos() + bytes));
}

Writer::Writer(QIODevice &device, TVoskDynamicOptions options)
    : m_device(device)
    , m_options(options)
    , m_block(new char[BlockBytes])
{ }

// Takes over from bytes() when the data does not fit the free space. With 100 bytes free and 300
// to write, it copies 100, flushes, then puts 200 at the start of the block. A block that has just
// become full stays in memory until more bytes or flush() follow.
void Writer::largeBytes(const void *data, qsizetype size)
{
    const char *from = static_cast<const char *>(data);
    while (size > 0) {
        if (m_used == BlockBytes)
            flush();
        const qsizetype part = std::min(size, BlockBytes - m_used);
        std::memcpy(m_block.get() + m_used, from, size_t(part));
        m_used += part;
        from += part;
        size -= part;
    }
}

void Writer::largeZeros(qsizetype size)
{
    while (size > 0) {
        if (m_used == BlockBytes)
            flush();
        const qsizetype part = std::min(size, BlockBytes - m_used);
        std::memset(m_block.get() + m_used, 0, size_t(part));
        m_used += part;
        size -= part;
    }
}

void Writer::lengthField(int64_t length)
{
    // Must come before the casts below, which would silently cut a length that is too large.
    checkedLength(length, m_options);
    if (m_options.testFlag(qzoLimitToWordSize))
        scalar(uint16_t(length));
    else
        scalar(int32_t(length));
}

void Writer::countField(int64_t count)
{
    checkedCount(count, m_options);
    if (m_options.testFlag(qzoLimitToWordSize))
        scalar(uint16_t(count));
    else if (m_options.testFlag(qzoCPUArchCompatibility))
        scalar(int32_t(count));
    else
        scalar(int64_t(count));
}

void Writer::flush()
{
    if (m_used == 0)
        return;
    if (m_device.write(m_block.get(), m_used) != m_used)
        throw StreamWriteError("Stream write error: " + m_device.errorString().toStdString());
    // Reached only after a complete write; when the device takes less, the exception leaves m_used
    // as it was.
    m_used = 0;
}

Reader::Reader(QIODevice &device, TVoskDynamicOptions options)
    : m_device(device)
    , m_options(options)
{
    if (!device.isReadable())
        throw StreamReadError("Stream read error: the stream is not open for reading");
    if (auto *buffer = qobject_cast<QBuffer *>(&device)) {
        // No copy is made: m_data points into the buffer's own array, which must not be changed or
        // resized while the Reader lives.
        const QByteArray &data = std::as_const(*buffer).data();
        m_data = data.constData();
        m_size = data.size();
        m_pos = buffer->pos();
    } else if (auto *inflating = dynamic_cast<InflateDevice *>(&device)) {
        m_inflating = inflating;
        const QByteArrayView block = inflating->chunk();
        m_data = block.data();
        m_size = block.size();
    }
}

// Reading in place does not move the device, so the position is handed over here, also when
// decoding throws. A plain device has already moved with each read.
Reader::~Reader()
{
    if (m_inflating)
        m_inflating->advance(m_pos);
    else if (m_data)
        m_device.seek(m_pos);
}

void Reader::throwShortRead() const
{
    if (m_inflating && m_inflating->failed())
        throw StreamReadError("Stream read error: " + m_inflating->errorString().toStdString());
    throw StreamReadError("Stream read error");
}

qint64 Reader::deviceRemaining() const
{
    // Only an upper bound, so a size that passes a check against it can still run out of bytes
    // later.
    if (m_inflating)
        return (m_size - m_pos) + m_inflating->boundAfterChunk();
    return m_device.bytesAvailable();
}

// Moves on to the inflating stream's next block; false at its end.
bool Reader::nextBlock()
{
    m_inflating->advance(m_pos);
    const QByteArrayView block = m_inflating->chunk();
    m_data = block.data();
    m_size = block.size();
    // The old position has been passed to advance() above; starting again at 0 keeps the
    // destructor from counting those bytes twice.
    m_pos = 0;
    return m_size > 0;
}

void Reader::deviceBytes(void *data, qint64 size)
{
    if (size < 0 || size > remaining())
        throwShortRead();
    if (m_inflating) {
        char *to = static_cast<char *>(data);
        while (size > 0) {
            // The check above used an upper bound, so the stream can still end here. A request for
            // 10 bytes with 4 left in the block copies 4, moves on and copies 6.
            if (m_pos == m_size && !nextBlock())
                throwShortRead();
            const qint64 part = std::min(size, m_size - m_pos);
            std::memcpy(to, m_data + m_pos, size_t(part));
            m_pos += part;
            to += part;
            size -= part;
        }
    } else if (m_data) {
        std::memcpy(data, m_data + m_pos, size_t(size));
        m_pos += size;
    } else if (m_device.read(static_cast<char *>(data), size) != size) {
        throwShortRead();
    }
}

// Follows the same three paths as deviceBytes, without copying; decode uses it for object slots.
void Reader::skip(qint64 size)
{
    if (size < 0 || size > remaining())
        throwShortRead();
    if (m_inflating) {
        while (size > 0) {
            if (m_pos == m_size && !nextBlock())
                throwShortRead();
            const qint64 part = std::min(size, m_size - m_pos);
            m_pos += part;
            size -= part;
        }
    } else if (m_data) {
        m_pos += size;
    } else if (m_device.skip(size) != size) {
        throwShortRead();
    }
}

void Reader::unread(qint64 size)
{
    // For in-place sources only m_pos moves; the destructor later tells the device.
    if (m_inflating)
        m_pos -= std::min(size, m_pos);
    else if (m_data)
        m_pos -= size;
    else
        m_device.seek(m_device.pos() - size);
}

// Each hash selects one of 1024 slots, and a different text in that slot is simply replaced.
// Strings handed out earlier keep their buffer, because QString shares it by reference count.
QString Reader::sharedText(const char16_t *units, qsizetype length)
{
    uint32_t hash = 2166136261u;
    for (qsizetype i = 0; i < length; ++i)
        hash = (hash ^ units[i]) * 16777619u;
    // Folding the upper bits in lets them affect the slot, which otherwise depends only on the
    // lowest ten.
    QString &known = m_texts[(hash ^ (hash >> 15)) % m_texts.size()];
    // The length is compared first, so memcmp stays inside the known text.
    if (known.size() != length
        || std::memcmp(known.constData(), units, size_t(length) * sizeof(char16_t)) != 0)
        known = QString(reinterpret_cast<const QChar *>(units), length);
    return known;
}

int64_t Reader::countField(int64_t minElementBytes)
{
    int64_t count;
    if (m_options.testFlag(qzoLimitToWordSize))
        count = scalar<uint16_t>();
    else if (m_options.testFlag(qzoCPUArchCompatibility))
        count = scalar<int32_t>();
    else
        count = scalar<int64_t>();
    if (count < 0)
        throw StreamReadError("Stream read error: negative array count " + std::to_string(count));
    // Dividing avoids the overflow that count * minElementBytes could cause. With 100 bytes left
    // and elements of at least 8, 12 pass and 13 throw. The max() prevents a division by zero.
    if (count > remaining() / std::max<int64_t>(minElementBytes, 1))
        throw StreamReadError("Stream read error: array count " + std::to_string(count)
            + " exceeds the bytes that remain");
    return count;
}

namespace {

// Texts longer than this grow as their bytes arrive.
constexpr qint64 GrowStepUnits = 512 * 1024;

// Reads length units into text that grows with the bytes actually read: the
// length of a damaged inflating stream is bounded only by the size limit, and
// must not cost that much memory before its bytes run out.
template<typename Text> void readGrowing(Reader &r, Text &text, qint64 length)
{
    // 1 for a QByteArray and 2 for a QString; length and done count units, not bytes.
    constexpr qint64 unitBytes = sizeof(*text.data());
    // A length of 1,200,000 is read as 524,288, 524,288 and 151,424 units. data() is fetched anew
    // after each resize, which may move the buffer.
    for (qint64 done = 0; done < length;) {
        const qint64 part = std::min(length - done, GrowStepUnits);
        text.resize(qsizetype(done + part));
        r.bytes(text.data() + done, part * unitBytes);
        done += part;
    }
}

// The 16-bit form is unsigned, but the 32-bit form can be negative: readString throws on that,
// while readAnsiString takes it as empty.
int64_t readLengthField(Reader &r)
{
    if (r.options().testFlag(qzoLimitToWordSize))
        return r.scalar<uint16_t>();
    return r.scalar<int32_t>();
}

} // namespace

// The length field counts bytes in UTF-8 form but 16-bit units otherwise: a single é is stored as
// length 2 or length 1, each followed by two bytes.
void writeString(Writer &w, const QString &value)
{
    if (w.options().testFlag(qzoUTF16ToUTF8)) {
        // Handled first, so that an empty conversion result below can only mean failure.
        if (value.isEmpty()) {
            w.lengthField(0);
            return;
        }
        const QByteArray utf8 = value.toUtf8();
        if (utf8.isEmpty())
            throw EVoskDynamic("UnicodeToUtf8 failed!");
        w.lengthField(utf8.size());
        w.bytes(utf8.constData(), utf8.size());
        return;
    }
    w.lengthField(value.size());
    // constData(), not utf16(): utf16() gives an empty string a buffer of its own (a heap
    // allocation per empty field, written into the model being saved).
    if constexpr (LittleEndianHost) {
        w.bytes(value.constData(), value.size() * 2);
    } else {
        for (const QChar c : value)
            w.scalar(uint16_t(c.unicode()));
    }
}

// The value is assigned only once the whole text has been read and checked, so an exception leaves
// it unchanged.
void readString(Reader &r, QString &value)
{
    const int64_t length = readLengthField(r);
    if (length < 0)
        throw OverflowError("negative string length " + std::to_string(length));
    if (length == 0) {
        value.clear();
        return;
    }
    if (r.options().testFlag(qzoUTF16ToUTF8)) {
        if (length > r.remaining())
            r.throwShortRead();
        QByteArray utf8;
        readGrowing(r, utf8, length);
        // Needed because fromUtf8 does not fail on invalid input but puts replacement characters
        // in its place.
        if (!isValidUtf8(utf8))
            throw EVoskDynamic("Utf8ToUnicode failed!");
        value = QString::fromUtf8(utf8);
        return;
    }
    // The length is in units of two bytes: 7 remaining bytes allow at most 3.
    if (length > r.remaining() / 2)
        r.throwShortRead();
    // Short texts are read onto the stack, so one that sharedText already holds needs no heap
    // allocation.
    if (length <= Reader::SharedTextLength) {
        char16_t units[Reader::SharedTextLength];
        r.bytes(units, length * 2);
        if constexpr (!LittleEndianHost) {
            for (qint64 i = 0; i < length; ++i)
                units[i] = qFromLittleEndian(units[i]);
        }
        value = r.sharedText(units, qsizetype(length));
        return;
    }
    QString text;
    readGrowing(r, text, length);
    if constexpr (!LittleEndianHost) {
        for (QChar &c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
    }
    value = std::move(text);
}

// Must agree with writeString to the byte and throw at the same limits, as WriteTo may use it to
// find errors before writing.
int64_t stringSize(const QString &value, TVoskDynamicOptions options)
{
    int64_t bytes = 0;
    if (options.testFlag(qzoUTF16ToUTF8)) {
        if (!value.isEmpty()) {
            bytes = value.toUtf8().size();
            if (bytes == 0)
                throw EVoskDynamic("UnicodeToUtf8 failed!");
        }
        checkedLength(bytes, options);
    } else {
        // The limit applies to units here, not bytes: under the word limit 40,000 units pass and
        // take 2 + 80,000 bytes.
        checkedLength(value.size(), options);
        bytes = int64_t(value.size()) * 2;
    }
    return lengthFieldBytes(options) + bytes;
}

void writeAnsiString(Writer &w, const AnsiString &value)
{
    w.lengthField(value.Bytes.size());
    // An empty text gets no code page even with the option set; readAnsiString and ansiStringSize
    // rely on this.
    if (value.Bytes.isEmpty())
        return;
    w.bytes(value.Bytes.constData(), value.Bytes.size());
    if (w.options().testFlag(qzoAnsiStringCodePage))
        w.scalar(value.CodePage);
}

void readAnsiString(Reader &r, AnsiString &value)
{
    const int64_t length = readLengthField(r);
    // Set before the early return, so an empty text or a stream without code pages does not keep
    // the value's previous one.
    value.CodePage = DefaultAnsiCodePage;
    if (length <= 0) {
        value.Bytes.clear();
        return;
    }
    if (length > r.remaining())
        r.throwShortRead();
    QByteArray bytes;
    readGrowing(r, bytes, length);
    value.Bytes = std::move(bytes);
    if (r.options().testFlag(qzoAnsiStringCodePage))
        value.CodePage = r.scalar<uint16_t>();
}

// Five bytes with a 4-byte length and a code page take 4 + 5 + 2 = 11; an empty text takes 4.
int64_t ansiStringSize(const AnsiString &value, TVoskDynamicOptions options)
{
    const int64_t length = checkedLength(value.Bytes.size(), options);
    const int64_t codePage = length > 0 && options.testFlag(qzoAnsiStringCodePage) ? 2 : 0;
    return lengthFieldBytes(options) + length + codePage;
}

} // namespace voskdetail

} // namespace vantrel
