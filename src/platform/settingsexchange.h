#pragma once

#include "platform/archive.h"

#include <QString>
#include <QStringList>

namespace vantrel {

// Export Settings and Import Settings: the settings and layout files directly in the data
// folder, moved in and out as one zip archive. Upload credentials never travel: they stay out of
// the export and an import never writes them. Stateless; any thread. Archive failures throw
// ArchiveError (platform/archive.h).

// The file kinds that travel, in the order an export adds them.
const QStringList &SettingsFileSuffixes();

// "logging.config" or a name ending in "_logging.config" (letter case ignored): a file holding
// the upload server's account and password.
bool IsCredentialFile(const QString &fileName);

// The export's proposed name: the settings base path with "_Settings.zip" in place of its
// extension.
QString DefaultSettingsArchiveName(const QString &settingsBasePath);

// Writes every settings file of the data folder (no sub-folders, credential files left out)
// into the archive, kinds in SettingsFileSuffixes order. Returns the names added.
QStringList ExportSettings(const QString &dataFolder, const QString &archiveFile);

// A settings archive holds a few dozen small text files.
inline constexpr UnzipLimits SettingsImportLimits {64ULL * 1024 * 1024, 1000};

struct SettingsImport
{
    QStringList extracted; // names written into the data folder
    QStringList skipped; // entries left in the archive: other kinds, sub-folders, credentials
};

// Checks every entry first and refuses the whole archive (nothing written) when one is absolute,
// climbs out with "..", or is a link. Then writes the entries of the settings kinds that sit at
// the archive's top level into the data folder, each replacing its file once complete. A path in
// protectedFiles (the open session database) is never written. An archive beyond the limits
// (settings files are small) is refused whole before anything is written.
SettingsImport ImportSettings(const QString &archiveFile, const QString &dataFolder,
    const QStringList &protectedFiles = {}, const UnzipLimits &limits = SettingsImportLimits);

} // namespace vantrel
