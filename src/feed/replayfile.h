#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

namespace vantrel {

// Reads a session log line by line, from a plain file or from the first ".log" (else ".txt")
// entry of a zip archive, which is read in memory and never unpacked to disk. Only the
// extension ".zip" in exactly these letters marks an archive: "LOG.ZIP" is read as text, as the
// replay always did. The replay and the replayer each own one; one thread at a time.
class ReplayFile
{
public:
    // The unit of position() and size(): the replay shows its progress in blocks of the file's
    // read buffer.
    static constexpr qint64 BlockBytes = 128;

    // Lines longer than this are skipped whole: no feed record is that long.
    static constexpr qint64 MaxLineBytes = 1024 * 1024;
    // An archive entry larger than this is refused.
    static constexpr qint64 MaxEntryBytes = qint64(1) << 30;

    // False with the reason in *error when the file or the archive entry cannot be read.
    bool open(const QString &path, QString *error);

    // The next line without its line end (LF, or CR LF); false at the end of the log.
    bool readLine(QByteArray &line);

    // True when the extension marks a zip archive.
    static bool isArchiveName(const QString &path);

    bool isOpen() const { return m_device != nullptr; }
    bool atEnd() const { return !m_device || m_device->atEnd(); }
    void close();
    // Read position and size in whole blocks of BlockBytes.
    qint64 position() const;
    qint64 size() const;

    qint64 skippedLines() const { return m_skipped; }
    // The archive entry read, or empty for a plain file.
    QString entryName() const { return m_entryName; }

private:
    bool openArchive(const QString &path, QString *error);

    QFile m_file;
    QBuffer m_buffer;
    QIODevice *m_device = nullptr;
    QByteArray m_chunk; // one line as read, reused
    QString m_entryName;
    qint64 m_skipped = 0;
};

} // namespace vantrel
