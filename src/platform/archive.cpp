/*
 * Reads, unpacks and writes zip archives through libzip, with failures raised as ArchiveError by
 * one helper. Unpacking runs in a fixed order: the stated sizes are held against the limits, each
 * entry is turned into a checked target path, existing files are renamed aside, and only then are
 * data written. Later steps rely on the earlier ones, so a refused entry stops the run before a
 * file in the target is touched. The public functions share the helpers for opening, listing and
 * copying, so a single extraction obeys the same byte bounds as a whole unpacking.
 */
#include "platform/archive.h"

#include "platform/ziphandles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// An entry that has passed checkedEntries and is ready to unpack. The target path is absolute,
// while the relative path goes into messages.
struct Entry
{
    // Position in the archive, which libzip needs to open the data; it works even when two entries
    // share a name.
    zip_uint64_t index = 0;
    QString relativePath; // "/"-separated, checked
    QString targetPath;
    bool isDir = false;
    QFileDevice::Permissions permissions; // empty: the default for new files
};

// Being noreturn, it can end a branch without a return after it: callers go on as if the tested
// condition held.
[[noreturn]] void fail(const QString &text)
{
    throw ArchiveError(text.toStdString());
}

QString openError(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied into a QString before zip_error_fini
    // releases it.
    const QString why = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return why;
}

ZipArchiveHandle openForReading(const QString &archiveFile)
{
    int code = 0;
    ZipArchiveHandle za(zip_open(QFile::encodeName(archiveFile).constData(), ZIP_RDONLY, &code));
    if (!za)
        fail(u"Cannot open the archive %1: %2"_s.arg(archiveFile, openError(code)));
    return za;
}

// An entry as stored, with the Unix mode bits when the archive was made on Unix (else 0).
struct StoredEntry
{
    ZipEntryInfo info;
    zip_uint32_t mode = 0;
};

// Lists the entries in archive order, so an element's position is also its libzip index. One
// unreadable name fails the whole list, as skipping it would shift the positions after it.
std::vector<StoredEntry> storedEntries(zip_t *za, const QString &archiveFile)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        fail(u"Cannot read the entries of %1"_s.arg(archiveFile));
    std::vector<StoredEntry> entries;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char *raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(u"Cannot read the name of entry %1 of %2"_s.arg(i).arg(archiveFile));
        StoredEntry entry;
        entry.info.name = QString::fromUtf8(raw);
        entry.info.isDir = entry.info.name.endsWith(u'/') || entry.info.name.endsWith(u'\\');
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A size the archive does not state stays 0 here and adds nothing to the limit check;
        // copyEntry refuses such an entry when its data are wanted.
        if (zip_stat_index(za, i, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            entry.info.size = stat.size;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            // Unix archivers keep the mode in the upper 16 bits. Attributes of 0xA1FF0000 give
            // 0xA1FF, whose file type part 0xA000 is S_IFLNK, so the entry counts as a link.
            entry.mode = attributes >> 16;
            entry.info.isLink = (entry.mode & S_IFMT) == S_IFLNK;
        }
        entries.push_back(entry);
    }
    return entries;
}

// Copies an entry's data into targetFile, which is replaced only once the data are complete. At
// most maxBytes come out, and never more than the size the archive states for the entry: the
// stated sizes are what the limits were checked against. Returns the bytes written.
uint64_t copyEntry(zip_t *za, zip_uint64_t index, const QString &entryName,
    const QString &targetFile, uint64_t maxBytes, QFileDevice::Permissions permissions = {})
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(za, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        fail(u"Cannot read the size of archive entry %1"_s.arg(entryName));
    // The smaller bound wins: a stated size of 500 with 300 bytes left allows 300, and the copy
    // fails once more than that comes out.
    const uint64_t allowed = std::min<uint64_t>(stat.size, maxBytes);
    uint64_t written = 0;
    ZipEntryHandle in(zip_fopen_index(za, index, 0));
    if (!in)
        fail(u"Cannot read archive entry %1: %2"_s.arg(
            entryName, QString::fromUtf8(zip_strerror(za))));
    // Until commit() the data sit in a temporary file. Each fail() below leaves by exception, and
    // the destructor then discards that file, so the target keeps its earlier content.
    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly))
        fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            fail(u"Cannot read archive entry %1: %2"_s.arg(
                entryName, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        written += uint64_t(n);
        // Tested before the write, so the block that crosses the bound never reaches the disk.
        if (written > allowed)
            fail(u"Archive entry %1 unpacks to more than the archive allows"_s.arg(entryName));
        if (out.write(buffer.data(), n) != n)
            fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
    }
    // Set before commit(), so the file appears under its final name with its permissions already
    // in place.
    if (permissions.toInt() != 0)
        out.setPermissions(permissions);
    if (!out.commit())
        fail(u"Cannot write %1: %2"_s.arg(targetFile, out.errorString()));
    return written;
}

// Archives made on Windows may separate folders with "\"; on the way in both separators count.
QString checkedRelativePath(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)))
        return {};
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).isLetter())
        return {}; // a drive letter
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts) {
        if (part == u".."_s)
            return {};
    }
    return parts.join(u'/');
}

// Both paths must be canonical, as this is a plain text comparison. The added "/" keeps
// "/data/app2" from counting as inside "/data/app".
bool isInside(const QString &canonicalPath, const QString &canonicalRoot)
{
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + u'/');
}

// The nearest existing folder above the path must lie inside the root: a folder of the target that
// is a link to elsewhere must not carry files out of it.
bool parentStaysInside(const QString &path, const QString &canonicalRoot)
{
    QFileInfo dir(QFileInfo(path).absolutePath());
    while (!dir.exists()) {
        const QString up = dir.absolutePath();
        // The path no longer gets shorter at the top of the file system; without this test the
        // loop would not end there.
        if (up == dir.absoluteFilePath())
            return false;
        dir = QFileInfo(up);
    }
    return isInside(dir.canonicalFilePath(), canonicalRoot);
}

// The stamp goes before the last extension only: "a.tar.gz" becomes "a.tar_20240131_154502.gz",
// and "README" becomes "README_20240131_154502". A name ending in a dot takes the second branch
// and keeps its dot.
QString backupName(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString stamp = now.toString(u"yyyyMMdd_hhmmss"_s);
    const QString suffix = info.suffix();
    const QString name = suffix.isEmpty() && !info.fileName().endsWith(u'.')
        ? info.fileName() + u'_' + stamp
        : info.completeBaseName() + u'_' + stamp + u'.' + suffix;
    return info.absoluteDir().filePath(name);
}

// Only the owner's execute bit is taken from the archive, and it then applies to everyone. Mode
// 0700 gives 0755 and mode 0600 gives 0644, so an unpacked file is always readable, and writable
// by its owner.
QFileDevice::Permissions unixPermissions(zip_uint32_t mode)
{
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    if (mode & S_IXUSR)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup
            | QFileDevice::ExeOther;
    return p;
}

// Turns the stored entries into unpackable ones or throws at the first bad one. It creates and
// renames nothing, which lets the caller run it over the whole archive first. The folder must end
// with "/", as the relative path is appended directly.
std::vector<Entry> checkedEntries(
    zip_t *za, const QString &archiveFile, const QString &folder, const QString &canonicalRoot)
{
    std::vector<Entry> entries;
    for (const StoredEntry &stored : storedEntries(za, archiveFile)) {
        const QString &name = stored.info.name;
        Entry entry;
        // Equals the archive index only because every stored entry is either appended or ends the
        // run; skipping one with continue would make later entries unpack the wrong data.
        entry.index = zip_uint64_t(entries.size());
        entry.relativePath = checkedRelativePath(name);
        if (entry.relativePath.isEmpty())
            fail(u"Archive entry \"%1\" would be written outside the target folder"_s.arg(name));
        entry.isDir = stored.info.isDir;
        if (stored.info.isLink)
            fail(u"Archive entry \"%1\" is a link"_s.arg(name));
        if (!entry.isDir && stored.mode != 0)
            entry.permissions = unixPermissions(stored.mode);
        entry.targetPath = folder + entry.relativePath;
        if (!parentStaysInside(entry.targetPath, canonicalRoot))
            fail(u"Archive entry \"%1\" would be written outside the target folder"_s.arg(name));
        entries.push_back(entry);
    }
    return entries;
}

uint64_t extract(zip_t *za, const Entry &entry, const QString &canonicalRoot, uint64_t maxBytes)
{
    const QString parent = QFileInfo(entry.targetPath).absolutePath();
    // The check is repeated once the parent exists, because checkedEntries could only judge the
    // nearest folder that existed then.
    if (!QDir().mkpath(parent) || !isInside(QFileInfo(parent).canonicalFilePath(), canonicalRoot))
        fail(u"Cannot create the folder %1"_s.arg(parent));
    return copyEntry(
        za, entry.index, entry.relativePath, entry.targetPath, maxBytes, entry.permissions);
}

} // namespace

// The clock is read once, so all backups of one run carry the same stamp.
bool UnzipWithBackup(
    const QString &archiveFile, const QString &targetFolder, const UnzipLimits &limits)
{
    return UnzipWithBackup(archiveFile, targetFolder, QDateTime::currentDateTime(), limits);
}

void CheckZipLimits(const std::vector<ZipEntryInfo> &entries, const UnzipLimits &limits)
{
    if (entries.size() > limits.maxEntries)
        fail(u"The archive holds %1 entries, more than the %2 allowed"_s.arg(entries.size())
                 .arg(limits.maxEntries));
    // The total never exceeds the limit, so the subtraction below cannot wrap. With a limit of 100
    // and sizes 60 and 50, the second is compared with the remaining 40 and refused.
    uint64_t total = 0;
    for (const ZipEntryInfo &entry : entries) {
        // Compared one by one, so a sum of huge stated sizes cannot wrap around.
        if (entry.size > limits.maxTotalBytes - total)
            fail(u"The archive unpacks to more than the %1 bytes allowed"_s.arg(
                limits.maxTotalBytes));
        total += entry.size;
    }
}

bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder, const QDateTime &now,
    const UnzipLimits &limits)
{
    const ZipArchiveHandle za = openForReading(archiveFile);
    {
        std::vector<ZipEntryInfo> stated;
        for (const StoredEntry &stored : storedEntries(za.get(), archiveFile))
            stated.push_back(stored.info);
        CheckZipLimits(stated, limits);
    }

    QString folder = QDir(targetFolder).absolutePath();
    if (!QDir().mkpath(folder))
        fail(u"Cannot create the folder %1"_s.arg(folder));
    // Taken after mkpath, because canonicalFilePath() returns an empty string for a path that does
    // not exist.
    const QString canonicalRoot = QFileInfo(folder).canonicalFilePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';

    const std::vector<Entry> entries = checkedEntries(za.get(), archiveFile, folder, canonicalRoot);

    // A separate pass before any unpacking, so it moves only files that were there beforehand. If
    // two entries share a path, the later one replaces the earlier one's output without a backup.
    for (const Entry &entry : entries) {
        const QFileInfo existing(entry.targetPath);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too and
        // such a link is moved aside as well. Existing folders stay where they are.
        if (entry.isDir || !(existing.exists() || existing.isSymLink()) || existing.isDir())
            continue;
        const QString backup = backupName(entry.targetPath, now);
        if (!QFile::rename(entry.targetPath, backup))
            fail(u"Cannot move %1 aside to %2"_s.arg(entry.targetPath, backup));
    }

    uint64_t unpacked = 0;
    for (const Entry &entry : entries) {
        if (entry.isDir) {
            if (!QDir().mkpath(entry.targetPath))
                fail(u"Cannot create the folder %1"_s.arg(entry.targetPath));
        } else {
            // Each entry gets what the earlier ones left over. copyEntry returns no more than the
            // bound it was given, so the difference cannot drop below zero.
            unpacked += extract(za.get(), entry, canonicalRoot, limits.maxTotalBytes - unpacked);
        }
    }
    return true;
}

void WriteZipArchive(const QString &archiveFile, const std::vector<ZipSource> &files)
{
    QDir().mkpath(QFileInfo(archiveFile).absolutePath());
    if (files.empty()) {
        // libzip writes no file for an archive without entries (and deletes an earlier one); an
        // empty package still exists.
        QSaveFile empty(archiveFile);
        // The elements not listed are zero, which fills the record to its 22 bytes.
        static const char endRecord[22] = {0x50, 0x4b, 0x05, 0x06};
        if (!empty.open(QIODevice::WriteOnly) || empty.write(endRecord, sizeof endRecord) != 22
            || !empty.commit())
            fail(u"Cannot create the archive %1"_s.arg(archiveFile));
        return;
    }
    // Nothing is written before zip_close, which writes a temporary file beside the archive and
    // renames it into place: an earlier archive stays whole until the new one is.
    int code = 0;
    ZipArchiveHandle za(
        zip_open(QFile::encodeName(archiveFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!za)
        fail(u"Cannot create the archive %1: %2"_s.arg(archiveFile, openError(code)));
    const auto cannotAdd = [&za](const ZipSource &source) {
        fail(u"Cannot add %1: %2"_s.arg(source.file, QString::fromUtf8(zip_strerror(za.get()))));
    };
    for (const ZipSource &source : files) {
        zip_source_t *data
            = zip_source_file(za.get(), QFile::encodeName(source.file).constData(), 0, 0);
        if (!data)
            cannotAdd(source);
        // With ZIP_FL_OVERWRITE, a later source with the same entry name replaces the earlier one
        // instead of failing.
        const zip_int64_t index = zip_file_add(za.get(), source.entryName.toUtf8().constData(),
            data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // libzip takes over the source only when the add succeeds; after a failure it is still
            // ours to free.
            zip_source_free(data);
            cannotAdd(source);
        }
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 9) != 0)
            cannotAdd(source);
    }
    // The source files are read here, so one that cannot be read may fail only now. After a
    // failure the archive is still open and the handle keeps owning it.
    if (zip_close(za.get()) != 0)
        fail(u"Cannot write the archive %1: %2"_s.arg(
            archiveFile, QString::fromUtf8(zip_strerror(za.get()))));
    za.release(); // zip_close freed it
}

std::vector<ZipEntryInfo> ReadZipEntries(const QString &archiveFile)
{
    const ZipArchiveHandle za = openForReading(archiveFile);
    std::vector<ZipEntryInfo> entries;
    for (const StoredEntry &stored : storedEntries(za.get(), archiveFile))
        entries.push_back(stored.info);
    return entries;
}

// Applies the very check that unpacking uses, so a name accepted here is not refused there for its
// form.
bool IsSafeZipEntryName(const QString &name)
{
    return !checkedRelativePath(name).isEmpty();
}

// The entry name only finds the data and appears in messages; targetFile alone decides where they
// go. The name must match the stored one exactly, including case and separators.
uint64_t ExtractZipEntry(const QString &archiveFile, const QString &entryName,
    const QString &targetFile, uint64_t maxBytes)
{
    const ZipArchiveHandle za = openForReading(archiveFile);
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), 0);
    if (index < 0)
        fail(u"%1 holds no entry %2"_s.arg(archiveFile, entryName));
    QDir().mkpath(QFileInfo(targetFile).absolutePath());
    return copyEntry(za.get(), zip_uint64_t(index), entryName, targetFile, maxBytes);
}

} // namespace vantrel
