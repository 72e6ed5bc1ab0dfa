#include "platform/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct ArchiveCloser
{
    void operator()(zip_t *za) const { zip_discard(za); } // read-only: nothing to write back
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser
{
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

struct Entry
{
    zip_uint64_t index = 0;
    QString relativePath; // "/"-separated, checked
    QString targetPath;
    bool isDir = false;
    QFileDevice::Permissions permissions; // empty: the default for new files
};

[[noreturn]] void fail(const QString &text)
{
    throw ArchiveError(text.toStdString());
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
        if (up == dir.absoluteFilePath())
            return false;
        dir = QFileInfo(up);
    }
    return isInside(dir.canonicalFilePath(), canonicalRoot);
}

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

std::vector<Entry> checkedEntries(zip_t *za, const QString &folder, const QString &canonicalRoot)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0)
        fail(u"Cannot read the archive's entries"_s);
    std::vector<Entry> entries;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        const char *raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
        if (!raw)
            fail(u"Cannot read the name of archive entry %1"_s.arg(i));
        const QString name = QString::fromUtf8(raw);
        Entry entry;
        entry.index = i;
        entry.relativePath = checkedRelativePath(name);
        if (entry.relativePath.isEmpty())
            fail(u"Archive entry \"%1\" would be written outside the target folder"_s.arg(name));
        entry.isDir = name.endsWith(u'/') || name.endsWith(u'\\');

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            const zip_uint32_t mode = attributes >> 16;
            if ((mode & S_IFMT) == S_IFLNK)
                fail(u"Archive entry \"%1\" is a link"_s.arg(name));
            if (!entry.isDir && mode != 0)
                entry.permissions = unixPermissions(mode);
        }
        entry.targetPath = folder + entry.relativePath;
        if (!parentStaysInside(entry.targetPath, canonicalRoot))
            fail(u"Archive entry \"%1\" would be written outside the target folder"_s.arg(name));
        entries.push_back(entry);
    }
    return entries;
}

void extract(zip_t *za, const Entry &entry, const QString &canonicalRoot)
{
    const QString parent = QFileInfo(entry.targetPath).absolutePath();
    if (!QDir().mkpath(parent) || !isInside(QFileInfo(parent).canonicalFilePath(), canonicalRoot))
        fail(u"Cannot create the folder %1"_s.arg(parent));
    EntryHandle in(zip_fopen_index(za, entry.index, 0));
    if (!in)
        fail(u"Cannot read archive entry %1: %2"_s.arg(
            entry.relativePath, QString::fromUtf8(zip_strerror(za))));
    QSaveFile out(entry.targetPath);
    if (!out.open(QIODevice::WriteOnly))
        fail(u"Cannot write %1: %2"_s.arg(entry.targetPath, out.errorString()));
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            fail(u"Cannot read archive entry %1: %2"_s.arg(
                entry.relativePath, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n)
            fail(u"Cannot write %1: %2"_s.arg(entry.targetPath, out.errorString()));
    }
    if (entry.permissions.toInt() != 0)
        out.setPermissions(entry.permissions);
    if (!out.commit())
        fail(u"Cannot write %1: %2"_s.arg(entry.targetPath, out.errorString()));
}

} // namespace

bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder)
{
    return UnzipWithBackup(archiveFile, targetFolder, QDateTime::currentDateTime());
}

bool UnzipWithBackup(const QString &archiveFile, const QString &targetFolder, const QDateTime &now)
{
    int error = 0;
    ArchiveHandle za(zip_open(QFile::encodeName(archiveFile).constData(), ZIP_RDONLY, &error));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        fail(u"Cannot open the archive %1: %2"_s.arg(archiveFile, why));
    }

    QString folder = QDir(targetFolder).absolutePath();
    if (!QDir().mkpath(folder))
        fail(u"Cannot create the folder %1"_s.arg(folder));
    const QString canonicalRoot = QFileInfo(folder).canonicalFilePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';

    const std::vector<Entry> entries = checkedEntries(za.get(), folder, canonicalRoot);

    for (const Entry &entry : entries) {
        const QFileInfo existing(entry.targetPath);
        if (entry.isDir || !(existing.exists() || existing.isSymLink()) || existing.isDir())
            continue;
        const QString backup = backupName(entry.targetPath, now);
        if (!QFile::rename(entry.targetPath, backup))
            fail(u"Cannot move %1 aside to %2"_s.arg(entry.targetPath, backup));
    }

    for (const Entry &entry : entries) {
        if (entry.isDir) {
            if (!QDir().mkpath(entry.targetPath))
                fail(u"Cannot create the folder %1"_s.arg(entry.targetPath));
        } else {
            extract(za.get(), entry, canonicalRoot);
        }
    }
    return true;
}

} // namespace vantrel
