/*
 * Packs the settings files of one folder into a zip archive and unpacks such an archive again.
 * Export and import share the suffix list and the credential test, so both directions agree on
 * which names travel. Import goes over the entry list twice: the first pass can only throw and the
 * second writes, so an entry refused by the first leaves the folder untouched.
 */
#include "platform/settingsexchange.h"

#include "platform/archive.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Looks only at the part after the last dot, in any letter case: "Main.INI" passes, "main.ini.bak"
// does not.
bool isSettingsKind(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    for (const QString &kind : SettingsFileSuffixes()) {
        if (suffix.compare(kind, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// canonicalFilePath is empty for a file that does not exist, so a path yet to be created is
// compared by its absolute form.
QString canonicalOrAbsolute(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

const QStringList &SettingsFileSuffixes()
{
    static const QStringList suffixes {u"ini"_s, u"tee"_s, u"dbg"_s, u"config"_s, u"fields"_s};
    return suffixes;
}

bool IsCredentialFile(const QString &fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    return name.compare(u"logging.config"_s, Qt::CaseInsensitive) == 0
        || name.endsWith(u"_logging.config"_s, Qt::CaseInsensitive);
}

QString DefaultSettingsArchiveName(const QString &settingsBasePath)
{
    const QFileInfo info(settingsBasePath);
    // Drops the suffix with its dot: "data/main.ini" loses 4 characters and becomes
    // "data/main_Settings.zip".
    const QString base = info.suffix().isEmpty()
        ? settingsBasePath
        : settingsBasePath.chopped(info.suffix().size() + 1);
    return base + u"_Settings.zip"_s;
}

QStringList ExportSettings(const QString &dataFolder, const QString &archiveFile)
{
    const QDir folder(dataFolder);
    const QString archive = canonicalOrAbsolute(archiveFile);
    std::vector<ZipSource> sources;
    QStringList names;
    for (const QString &kind : SettingsFileSuffixes()) {
        const QStringList files
            = folder.entryList({u"*."_s + kind}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : files) {
            const QString path = folder.filePath(name);
            // An archive about to be overwritten may itself carry a settings suffix; it must not
            // become its own source.
            if (IsCredentialFile(name) || canonicalOrAbsolute(path) == archive)
                continue;
            sources.push_back({path, name});
            names << name;
        }
    }
    WriteZipArchive(archiveFile, sources);
    return names;
}

SettingsImport ImportSettings(const QString &archiveFile, const QString &dataFolder,
    const QStringList &protectedFiles, const UnzipLimits &limits)
{
    const std::vector<ZipEntryInfo> entries = ReadZipEntries(archiveFile);
    CheckZipLimits(entries, limits);
    for (const ZipEntryInfo &entry : entries) {
        if (!IsSafeZipEntryName(entry.name))
            throw ArchiveError(
                u"Archive entry \"%1\" would be written outside the data folder"_s.arg(entry.name)
                    .toStdString());
        if (entry.isLink)
            throw ArchiveError(u"Archive entry \"%1\" is a link"_s.arg(entry.name).toStdString());
    }

    QStringList guarded;
    for (const QString &file : protectedFiles)
        guarded << canonicalOrAbsolute(file);

    const QDir folder(dataFolder);
    SettingsImport result;
    uint64_t unpacked = 0;
    for (const ZipEntryInfo &entry : entries) {
        const bool topLevel = !entry.name.contains(u'/') && !entry.name.contains(u'\\');
        const QString target = folder.filePath(entry.name);
        // Both sides of the guarded test are resolved, so another spelling of a protected file
        // still matches. A symbolic link already at the target is left alone.
        if (entry.isDir || !topLevel || !isSettingsKind(entry.name) || IsCredentialFile(entry.name)
            || guarded.contains(canonicalOrAbsolute(target)) || QFileInfo(target).isSymLink()) {
            result.skipped << entry.name;
            continue;
        }
        // Each entry gets only what remains of the total: with a 64 MiB limit and 60 MiB unpacked,
        // the next may take 4 MiB.
        unpacked
            += ExtractZipEntry(archiveFile, entry.name, target, limits.maxTotalBytes - unpacked);
        result.extracted << entry.name;
    }
    return result;
}

} // namespace vantrel
