/*
 * Packs files from disk into a new zip archive, lists an archive's entries and unpacks a single
 * entry, all through libzip. Each of these calls opens the archive by its path and closes it
 * again, so no state is kept between them. Errors they detect are thrown as ArchiveError with the
 * file or entry in the text, and the handles clean up on the way out. The check of entry names
 * stands apart: extraction writes to the path its caller gives and does not consult it.
 */
#include "platform/zipfiles.h"

#include "platform/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Discarding closes the archive without writing pending changes, so an exception midway writes
// nothing out. After a successful zip_close the handle must be released, or the archive would be
// freed twice.
struct ArchiveDiscard
{
    void operator()(zip_t *za) const { zip_discard(za); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;

struct EntryCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

[[noreturn]] void fail(const QString &text)
{
    throw ArchiveError(text.toStdString());
}

// A failed zip_open leaves no archive to ask for its error, just a code. The text is copied before
// zip_error_fini, which may free it.
QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return why;
}

ArchiveHandle openForReading(const QString &archiveFile)
{
    int code = 0;
    ArchiveHandle za(zip_open(QFile::encodeName(archiveFile).constData(), ZIP_RDONLY, &code));
    if (!za)
        fail(u"Cannot open the archive %1: %2"_s.arg(archiveFile, openError(code)));
    return za;
}

} // namespace

void WriteZipArchive(const QString &archiveFile, const std::vector<ZipSource> &files)
{
    // libzip writes the archive beside its final name and renames it into place on closing, so
    // the same-folder temporary file keeps an earlier archive whole until the new one is.
    const QString temporary = archiveFile + u".part"_s;
    QDir().mkpath(QFileInfo(archiveFile).absolutePath());
    // ZIP_EXCL below refuses an existing file, so a leftover from an interrupted run has to go
    // first.
    QFile::remove(temporary);
    int code = 0;
    ArchiveHandle za(
        zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!za)
        fail(u"Cannot create the archive %1: %2"_s.arg(archiveFile, openError(code)));
    for (const ZipSource &source : files) {
        // This only registers the file, from its start to its end. libzip reads the content during
        // zip_close, so the files must stay in place until then.
        zip_source_t *data
            = zip_source_file(za.get(), QFile::encodeName(source.file).constData(), 0, 0);
        if (!data)
            fail(
                u"Cannot add %1: %2"_s.arg(source.file, QString::fromUtf8(zip_strerror(za.get()))));
        // With ZIP_FL_OVERWRITE, a later source with the same entry name replaces the earlier one.
        const zip_int64_t index = zip_file_add(za.get(), source.entryName.toUtf8().constData(),
            data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive takes ownership of the source only when adding succeeds; after a failure
            // it is still ours to free.
            zip_source_free(data);
            fail(
                u"Cannot add %1: %2"_s.arg(source.file, QString::fromUtf8(zip_strerror(za.get()))));
        }
        zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    }
    if (files.empty()) {
        // libzip writes no file for an archive without entries; an empty package still exists.
        za.reset();
        QFile empty(temporary);
        // The array's elements without an initializer are zero, and all 22 bytes are written.
        static const char endRecord[22] = {0x50, 0x4b, 0x05, 0x06};
        if (!empty.open(QIODevice::WriteOnly) || empty.write(endRecord, sizeof endRecord) != 22)
            fail(u"Cannot create the archive %1"_s.arg(archiveFile));
        empty.close();
    } else {
        if (zip_close(za.get()) != 0) {
            // The reason is read while the archive still exists: a failed zip_close does not free
            // it, and the handle discards it when fail throws.
            const QString why = QString::fromUtf8(zip_strerror(za.get()));
            QFile::remove(temporary);
            fail(u"Cannot write the archive %1: %2"_s.arg(archiveFile, why));
        }
        za.release(); // zip_close freed it
    }
    // QFile::rename does not replace an existing file, so the earlier archive is removed just
    // before, once the new one is complete.
    QFile::remove(archiveFile);
    if (!QFile::rename(temporary, archiveFile)) {
        QFile::remove(temporary);
        fail(u"Cannot write the archive %1"_s.arg(archiveFile));
    }
}

std::vector<ZipEntryInfo> ReadZipEntries(const QString &archiveFile)
{
    ArchiveHandle za = openForReading(archiveFile);
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0)
        fail(u"Cannot read the entries of %1"_s.arg(archiveFile));
    std::vector<ZipEntryInfo> entries;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        // With this flag libzip returns the name as UTF-8, converting it if the archive stores
        // another encoding.
        const char *raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(u"Cannot read the name of entry %1 of %2"_s.arg(i).arg(archiveFile));
        ZipEntryInfo entry;
        entry.name = QString::fromUtf8(raw);
        // A folder is known by the separator ending its name; some archives use a backslash.
        entry.isDir = entry.name.endsWith(u'/') || entry.name.endsWith(u'\\');
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Entries made on Unix carry the file mode in the upper 16 bits: 0xA1FF0000 gives 0xA1FF,
        // whose type bits 0xA000 mean a symbolic link.
        if (zip_file_get_external_attributes(za.get(), i, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX)
            entry.isLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(entry);
    }
    return entries;
}

// Accepts relative names that do not climb: "a/b" and "a..b" pass, while "/a", "C:a" and "a/../b"
// do not. Backslashes are turned into slashes first, so "..\a" is refused too.
bool IsSafeZipEntryName(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)))
        return false;
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter())
        return false;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return !parts.isEmpty() && !parts.contains(u".."_s);
}

void ExtractZipEntry(
    const QString &archiveFile, const QString &entryName, const QString &targetFile)
{
    ArchiveHandle za = openForReading(archiveFile);
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), 0);
    if (index < 0)
        fail(u"%1 holds no entry %2"_s.arg(archiveFile, entryName));
    // Declared after the archive, so it is destroyed first; an entry has to be closed before its
    // archive.
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(za.get(), zip_uint64_t(index), 0));
    if (!in)
        fail(u"Cannot read entry %1: %2"_s.arg(
            entryName, QString::fromUtf8(zip_strerror(za.get()))));
    QDir().mkpath(QFileInfo(targetFile).absolutePath());
    // QSaveFile writes to a temporary file until commit, so an exception before that leaves an
    // earlier target file as it was.
    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly))
        fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // Reading in pieces keeps memory use the same for any entry size. Zero means the end of
        // the entry and a negative number a failure, such as damaged data.
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            fail(u"Cannot read entry %1: %2"_s.arg(
                entryName, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n)
            fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
    }
    if (!out.commit())
        fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
}

} // namespace vantrel
