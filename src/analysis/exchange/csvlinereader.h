#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;

namespace vantrel {

// Reads a CSV report line by line straight from its file, so that a report of any size costs
// a few times its longest line. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE; without
// one the bytes are UTF-8 when the whole file is valid UTF-8, else Windows-1252. Lines end at
// CR LF, CR or LF; a last line break gives no further line. Each line comes with the byte
// offset where it starts, so that a range of lines can be read again later. Any thread, one
// reader per thread.
class CsvLineReader
{
public:
    enum class Encoding { Utf8, Windows1252, Utf16LE, Utf16BE };
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The longest line kept; the rest of a longer line is passed over and the line reads as cut.
    static constexpr qsizetype MaxLineBytes = qsizetype(1) << 20;

    CsvLineReader();
    ~CsvLineReader();
    CsvLineReader(CsvLineReader &&) noexcept;
    CsvLineReader &operator=(CsvLineReader &&) noexcept;

    // Opens the file and makes one pass over it that finds its encoding and counts its lines;
    // progress is told the bytes done about every megabyte of that pass and cancels it by
    // answering false. A file larger than maxBytes is refused before it is read. False with
    // error set when the file cannot be read, is too large or the pass was cancelled.
    bool open(const QString &fileName, qint64 maxBytes, QString *error = nullptr,
        const Progress &progress = {});
    // Opens the same file as other, with the encoding and line count other found, at offset
    // (a line start other gave). No pass over the file.
    bool openLike(const CsvLineReader &other, qint64 offset, QString *error = nullptr);

    // The next line; false at the end of the file or when reading failed (error() then says why).
    bool next(QString &line);
    // Where the line last returned starts, and where the next one starts.
    qint64 lineStart() const { return m_lineStart; }
    qint64 position() const { return m_bufferStart + m_at; }
    // True when the line last returned was longer than MaxLineBytes and comes cut.
    bool lineCut() const { return m_cut; }

    QString fileName() const { return m_fileName; }
    qint64 size() const { return m_size; }
    int64_t lineCount() const { return m_lineCount; }
    Encoding encoding() const { return m_encoding; }
    QString error() const { return m_error; }

private:
    bool seek(qint64 offset);
    bool fill();
    bool nextRaw(const char *&data, qsizetype &length);
    QString decode(const char *data, qsizetype length) const;

    std::unique_ptr<QFile> m_file;
    QString m_fileName;
    QString m_error;
    QByteArray m_buffer;
    QByteArray m_cutLine;
    qint64 m_bufferStart = 0; // file offset of m_buffer[0]
    qsizetype m_at = 0;
    qint64 m_lineStart = 0;
    qint64 m_size = 0;
    qint64 m_textStart = 0; // after the byte-order mark
    int64_t m_lineCount = 0;
    Encoding m_encoding = Encoding::Utf8;
    int m_unit = 1; // bytes a code unit
    bool m_atEnd = false;
    bool m_cut = false;
};

} // namespace vantrel
