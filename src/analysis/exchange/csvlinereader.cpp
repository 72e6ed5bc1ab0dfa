#include "analysis/exchange/csvlinereader.h"

#include "platform/win1252.h"

#include <QFile>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Bytes read at a time; even, so that a UTF-16 code unit never straddles two reads.
constexpr qint64 csvReadChunk = qint64(1) << 20;
constexpr qint64 csvProgressStep = qint64(1) << 20;

} // namespace

CsvLineReader::CsvLineReader() = default;
CsvLineReader::~CsvLineReader() = default;
CsvLineReader::CsvLineReader(CsvLineReader &&) noexcept = default;
CsvLineReader &CsvLineReader::operator=(CsvLineReader &&) noexcept = default;

bool CsvLineReader::open(
    const QString &fileName, qint64 maxBytes, QString *error, const Progress &progress)
{
    const auto fail = [this, error](const QString &why) {
        m_error = why;
        if (error)
            *error = why;
        m_file.reset();
        return false;
    };
    m_fileName = fileName;
    m_file = std::make_unique<QFile>(fileName);
    if (!m_file->open(QIODevice::ReadOnly))
        return fail(u"Cannot read "_s + fileName);
    m_size = m_file->size();
    if (m_size > maxBytes)
        return fail(u"%1 is too large to import: a report may have at most %2 MB."_s.arg(
            fileName, QString::number(maxBytes / (1024 * 1024))));
    const QByteArray start = m_file->peek(3);
    bool check = false;
    if (start.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        m_textStart = 2;
    } else if (start.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BE;
        m_textStart = 2;
    } else if (start.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        m_textStart = 3;
    } else {
        m_encoding = Encoding::Utf8;
        m_textStart = 0;
        check = true;
    }
    m_unit = m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE ? 2 : 1;

    // The first pass: the line count for the progress texts and, without a byte-order mark,
    // whether every line is UTF-8. Line breaks are plain ASCII bytes, which no multi-byte
    // sequence holds, so line by line checks the same as the whole file at once.
    if (!seek(m_textStart))
        return fail(u"Cannot read "_s + fileName);
    bool utf8 = true;
    int64_t lines = 0;
    qint64 reported = 0;
    const char *data = nullptr;
    qsizetype length = 0;
    while (nextRaw(data, length)) {
        ++lines;
        if (check && utf8 && !isValidUtf8(QByteArray::fromRawData(data, length)))
            utf8 = false;
        if (progress && position() - reported >= csvProgressStep) {
            reported = position();
            if (!progress(reported, m_size))
                return fail(u"Reading "_s + fileName + u" was cancelled"_s);
        }
    }
    if (!m_error.isEmpty())
        return fail(m_error);
    if (!utf8)
        m_encoding = Encoding::Windows1252;
    m_lineCount = lines;
    if (!seek(m_textStart))
        return fail(u"Cannot read "_s + fileName);
    return true;
}

bool CsvLineReader::openLike(const CsvLineReader &other, qint64 offset, QString *error)
{
    m_fileName = other.m_fileName;
    m_encoding = other.m_encoding;
    m_unit = other.m_unit;
    m_size = other.m_size;
    m_textStart = other.m_textStart;
    m_lineCount = other.m_lineCount;
    m_file = std::make_unique<QFile>(m_fileName);
    if (!m_file->open(QIODevice::ReadOnly) || !seek(std::max(offset, m_textStart))) {
        m_error = u"Cannot read "_s + m_fileName;
        if (error)
            *error = m_error;
        m_file.reset();
        return false;
    }
    return true;
}

bool CsvLineReader::seek(qint64 offset)
{
    m_buffer.clear();
    m_bufferStart = offset;
    m_at = 0;
    m_lineStart = offset;
    m_atEnd = false;
    m_cut = false;
    return m_file && m_file->seek(offset);
}

bool CsvLineReader::fill()
{
    // What was handed out goes; the line being cut stays at the front.
    m_buffer.remove(0, m_at);
    m_bufferStart += m_at;
    m_at = 0;
    // Never past the size the file had when it was opened: a file that grows while it is read
    // cannot make the reading go on.
    const qint64 wanted
        = std::min(csvReadChunk, m_size - (m_bufferStart + qint64(m_buffer.size())));
    if (wanted <= 0) {
        m_atEnd = true;
        return true;
    }
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + wanted);
    const qint64 got = m_file->read(m_buffer.data() + had, wanted);
    if (got < 0) {
        m_buffer.resize(had);
        m_error = u"Cannot read "_s + m_fileName + u": "_s + m_file->errorString();
        return false;
    }
    m_buffer.resize(had + got);
    if (got == 0)
        m_atEnd = true;
    return true;
}

bool CsvLineReader::nextRaw(const char *&data, qsizetype &length)
{
    m_cut = false;
    if (!m_file)
        return false;
    const auto unitAt = [this](qsizetype p) -> char16_t {
        const auto b = [this](qsizetype i) { return char16_t(uint8_t(m_buffer.at(i))); };
        if (m_unit == 1)
            return b(p);
        return m_encoding == Encoding::Utf16LE ? char16_t(b(p) | (b(p + 1) << 8))
                                               : char16_t((b(p) << 8) | b(p + 1));
    };
    const auto isBreak = [](char16_t c) { return c == u'\r' || c == u'\n'; };
    // Finds the next line break from m_at + from; the buffer's end when there is none.
    const auto findBreak = [&](qsizetype from) {
        qsizetype p = m_at + from;
        const qsizetype end = m_buffer.size();
        if (m_unit == 1) {
            const char *bytes = m_buffer.constData();
            while (p < end && bytes[p] != '\n' && bytes[p] != '\r')
                ++p;
            return p;
        }
        while (p + m_unit <= end && !isBreak(unitAt(p)))
            p += m_unit;
        return p + m_unit <= end ? p : end;
    };
    // The break's length at p (a break found there), or 0 when a CR ends the buffer and the
    // next read decides whether an LF belongs to it.
    const auto breakLength = [&](qsizetype p) -> qsizetype {
        if (unitAt(p) == u'\n')
            return m_unit;
        if (p + 2 * m_unit <= m_buffer.size())
            return unitAt(p + m_unit) == u'\n' ? 2 * m_unit : m_unit;
        return m_atEnd ? m_unit : 0;
    };

    m_lineStart = position();
    qsizetype scanned = 0; // bytes after m_at known to hold no break
    for (;;) {
        const qsizetype p = findBreak(scanned);
        const qsizetype end = m_buffer.size();
        if (p - m_at > MaxLineBytes)
            break; // too long: cut below
        if (p < end) {
            const qsizetype breakBytes = breakLength(p);
            if (breakBytes > 0) {
                data = m_buffer.constData() + m_at;
                length = p - m_at;
                m_at = p + breakBytes;
                return true;
            }
        } else if (m_atEnd) {
            if (m_at == end)
                return false;
            data = m_buffer.constData() + m_at;
            length = end - m_at;
            m_at = end;
            return true;
        }
        scanned = p - m_at;
        if (!fill())
            return false;
    }

    // A line past the limit keeps its first MaxLineBytes; the rest is passed over up to its
    // break without being held.
    m_cutLine = m_buffer.mid(m_at, MaxLineBytes - MaxLineBytes % m_unit);
    m_cut = true;
    qsizetype scanned2 = m_cutLine.size();
    for (;;) {
        const qsizetype p = findBreak(scanned2);
        if (p < m_buffer.size()) {
            const qsizetype breakBytes = breakLength(p);
            if (breakBytes > 0) {
                m_at = p + breakBytes;
                break;
            }
            scanned2 = p - m_at;
        } else {
            m_at += (m_buffer.size() - m_at) / m_unit * m_unit; // an odd byte of a unit stays
            scanned2 = 0;
            if (m_atEnd) {
                m_at = m_buffer.size();
                break;
            }
        }
        if (!fill())
            return false;
    }
    data = m_cutLine.constData();
    length = m_cutLine.size();
    return true;
}

QString CsvLineReader::decode(const char *data, qsizetype length) const
{
    switch (m_encoding) {
    case Encoding::Utf8:
        return QString::fromUtf8(data, length);
    case Encoding::Windows1252:
        return decodeWindows1252(data, length);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        break;
    }
    const bool little = m_encoding == Encoding::Utf16LE;
    const qsizetype units = length / 2;
    QString text(units + length % 2, Qt::Uninitialized);
    QChar *out = text.data();
    const auto byte = [data](qsizetype i) { return char16_t(uint8_t(data[i])); };
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t a = byte(2 * i);
        const char16_t b = byte(2 * i + 1);
        out[i] = QChar(little ? char16_t(a | (b << 8)) : char16_t((a << 8) | b));
    }
    // An odd last byte stands as a unit of its own.
    if (length % 2)
        out[units] = QChar(little ? byte(length - 1) : char16_t(byte(length - 1) << 8));
    return text;
}

bool CsvLineReader::next(QString &line)
{
    const char *data = nullptr;
    qsizetype length = 0;
    if (!nextRaw(data, length))
        return false;
    line = decode(data, length);
    return true;
}

} // namespace vantrel
