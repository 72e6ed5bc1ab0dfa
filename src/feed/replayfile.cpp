/*
 * Serves a session log as lines, whether it lies in a plain file or in a zip entry loaded whole
 * into memory. Opening points m_device at m_file or m_buffer, and reading, position and size go
 * through that pointer, so they need not know the source. A null m_device means nothing is open:
 * reading then ends at once, and position and size are 0.
 */
#include "feed/replayfile.h"

#include "platform/ziphandles.h"

using namespace Qt::StringLiterals;

namespace vantrel {

bool ReplayFile::isArchiveName(const QString &path)
{
    return path.endsWith(u".zip"_s);
}

void ReplayFile::close()
{
    m_device = nullptr;
    m_file.close();
    m_buffer.close();
    // QBuffer ignores setData while it is open, so it is closed first; the empty array then lets
    // go of the archive entry's bytes.
    m_buffer.setData(QByteArray());
    m_entryName.clear();
}

qint64 ReplayFile::position() const
{
    return m_device ? m_device->pos() / BlockBytes : 0;
}

qint64 ReplayFile::size() const
{
    return m_device ? m_device->size() / BlockBytes : 0;
}

bool ReplayFile::open(const QString &path, QString *error)
{
    close();
    m_skipped = 0;
    if (isArchiveName(path))
        return openArchive(path, error);
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = u"Unable to open file:"_s + path;
        return false;
    }
    m_device = &m_file;
    return true;
}

bool ReplayFile::openArchive(const QString &path, QString *error)
{
    int code = 0;
    ZipArchiveHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        *error = u"Unable to open archive:"_s + path;
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    zip_int64_t chosen = -1;
    // The extension is the outer loop, so a .log entry wins over an earlier .txt: of a.txt and
    // b.log, b.log is chosen.
    for (const QString &extension : {u".log"_s, u".txt"_s}) {
        for (zip_int64_t i = 0; i < count && chosen < 0; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
            if (!name.endsWith(u'/') && name.endsWith(extension, Qt::CaseInsensitive))
                chosen = i;
        }
    }
    if (chosen < 0) {
        *error = u"No .log or .txt file in "_s + path;
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known and within the limit before the buffer is allocated from it.
    if (zip_stat_index(archive.get(), zip_uint64_t(chosen), 0, &stat) != 0
        || !(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(MaxEntryBytes)) {
        *error = u"The log in "_s + path + u" cannot be read or is too large"_s;
        return false;
    }
    m_entryName = QString::fromUtf8(stat.name);
    ZipEntryHandle entry(zip_fopen_index(archive.get(), zip_uint64_t(chosen), 0));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    if (!entry || zip_fread(entry.get(), bytes.data(), stat.size) != zip_int64_t(stat.size)) {
        *error = u"Unable to read "_s + m_entryName + u" from "_s + path;
        return false;
    }
    m_buffer.setData(bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_device = &m_buffer;
    return true;
}

bool ReplayFile::readLine(QByteArray &line)
{
    // QIODevice::readLine keeps one byte for a terminating zero, so the extra byte lets a piece
    // hold MaxLineBytes.
    if (m_chunk.isEmpty())
        m_chunk.resize(qsizetype(MaxLineBytes) + 1);
    bool overlong = false;
    while (m_device && !m_device->atEnd()) {
        const qint64 n = m_device->readLine(m_chunk.data(), m_chunk.size());
        if (n < 0)
            return false;
        const bool complete = (n > 0 && m_chunk.at(n - 1) == '\n') || m_device->atEnd();
        if (overlong) {
            // The rest of a line that was too long: dropped up to its end.
            overlong = !complete;
            continue;
        }
        // A full piece without its LF starts a line too long to keep. It is counted once here, and
        // overlong then drops its later pieces, so the tail is not returned as a line.
        if (n >= MaxLineBytes && !complete) {
            ++m_skipped;
            overlong = true;
            continue;
        }
        line = QByteArray(m_chunk.constData(), n);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        return true;
    }
    return false;
}

} // namespace vantrel
