#include "platform/datafolder.h"

#include "platform/programregistry.h"
#include "platform/programupdate.h"
#include "platform/systeminfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

QString &dataFolderValue()
{
    static QString value;
    return value;
}

QString &settingsBasePathValue()
{
    static QString value;
    return value;
}

QString withSlash(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// The local time now as the registry's date-time value: days since 1899-12-30.
double nowAsDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(now.date());
    return double(days) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

bool canWriteTestFile(const QString &folder)
{
    QFile file(folder + u"testfile.tmp"_s);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QString line
        = QDateTime::currentDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s) + u" Test file.\n"_s;
    const QByteArray bytes = line.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    const bool ok = written && file.error() == QFileDevice::NoError;
    file.remove(); // a file that stays behind is harmless
    return ok;
}

bool isApplicationSection(const QString &section)
{
    return section.compare(ProgramRegistry::ApplicationSection, Qt::CaseInsensitive) == 0;
}

void recordThisVersion(ProgramRegistry &registry, const ProgramLocation &location)
{
    registry.writeString(
        location.versionText, ProgramRegistry::FileLocationKey, location.programFile);
    registry.writeDateTime(location.versionText, ProgramRegistry::LastUsedKey, nowAsDateTime());
}

} // namespace

const QString &DataFolder()
{
    return dataFolderValue();
}

const QString &SettingsBasePath()
{
    return settingsBasePathValue();
}

ProgramLocation ProgramLocation::current()
{
    ProgramLocation location;
    location.programFile = QCoreApplication::applicationFilePath();
    location.perUserFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    location.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    location.versionText = GetFileVersionText(location.programFile);
    location.registryFile = ProgramRegistry::defaultFileName();
    location.dataFolder = qEnvironmentVariable("VANTREL_DATA_FOLDER");
    return location;
}

bool CheckProgramLocation(const ProgramLocation &location)
{
    const QFileInfo program(location.programFile);
    const QString perUserFolder = withSlash(location.perUserFolder);
    const QString perUserBase = perUserFolder + program.fileName();

    QString dataFolder = withSlash(program.absolutePath());
    QString settingsBase = location.programFile;

    if (!location.dataFolder.isEmpty()) {
        dataFolder = withSlash(QDir(location.dataFolder).absolutePath());
        settingsBase = dataFolder + program.fileName();
        if (!QDir().mkpath(dataFolder))
            qWarning("Cannot create the data folder %s", qPrintable(dataFolder));
    } else if (!location.desktopFolder.isEmpty()
        && dataFolder == withSlash(location.desktopFolder)) {
        dataFolder = perUserFolder;
        settingsBase = perUserBase;
        if (location.showMessage)
            location.showMessage(u"Running "_s + location.programFile
                + u" from Desktop is not recommended. Please consider moving "_s
                + location.programFile + u" to a different location."_s + u'\n'
                + u"Saving data files to "_s + dataFolder);
    }

    if (!canWriteTestFile(dataFolder)) {
        dataFolder = perUserFolder;
        settingsBase = perUserBase;
        if (!QDir().mkpath(dataFolder))
            qWarning("Cannot create the data folder %s", qPrintable(dataFolder));
    }
    dataFolderValue() = dataFolder;
    settingsBasePathValue() = settingsBase;

    ProgramRegistry registry(location.registryFile);
    const QString version = location.versionText;
    if (registry.readString(version, ProgramRegistry::FileLocationKey, QString()).isEmpty()) {
        // First start of this version. Putting it in the place of an older one is the package
        // manager's business; an older copy that is still installed is only noted.
        const QStringList sections = registry.readSections();
        for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
            if (isApplicationSection(*it))
                continue;
            const QString older
                = registry.readString(*it, ProgramRegistry::FileLocationKey, QString());
            if (older.isEmpty())
                continue;
            if (older == location.programFile)
                break;
            if (!QFile::exists(older))
                continue;
            qInfo("Version %s is also installed at %s; older versions are replaced by the "
                  "package manager",
                qPrintable(*it), qPrintable(older));
            break;
        }
    }
    recordThisVersion(registry, location);
    return true;
}

bool CleanRegistryVersions(bool deleteOldFiles, const ProgramLocation &location)
{
    ProgramRegistry registry(location.registryFile);
    const QStringList sections = registry.readSections();
    for (auto it = sections.crbegin(); it != sections.crend(); ++it) {
        if (!isApplicationSection(*it))
            registry.eraseSection(*it);
    }
    // Installed versions belong to the package manager; only the copies that the updater moved
    // aside in the program's own folder are ours to delete.
    if (deleteOldFiles) {
        for (const QString &file : DeleteProgramBackups(location.programFile))
            qInfo("Deleted the old program version %s", qPrintable(file));
    }
    recordThisVersion(registry, location);
    return true;
}

bool AlwaysFalse()
{
    return false;
}

} // namespace vantrel
