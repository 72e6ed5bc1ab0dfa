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

#include <optional>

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

// A line for the program's log, also when the program has none yet.
void logLine(const ProgramLocation &location, const QString &line)
{
    qInfo("%s", qPrintable(line));
    if (location.log)
        location.log(u"*** "_s + line);
}

// An older program file the running user may replace or delete; anything else is the package
// manager's.
bool inWritablePlace(const QString &file)
{
    const QFileInfo place(file);
    return place.isWritable() && QFileInfo(place.absolutePath()).isWritable();
}

void recordThisVersion(ProgramRegistry &registry, const ProgramLocation &location)
{
    registry.writeString(
        location.versionText, ProgramRegistry::FileLocationKey, location.programFile);
    registry.writeDateTime(location.versionText, ProgramRegistry::LastUsedKey, nowAsDateTime());
}

// Offers to put the running program in the place of the older version `older` recorded at
// `file`. No value: not replaced (not asked, answered No, or a place this user cannot write,
// which belongs to the package manager); start-up goes on. A value: the program must end, having
// started the copy (true) or failed with its message (false).
std::optional<bool> replaceOlderVersion(ProgramRegistry &registry, const ProgramLocation &location,
    const QString &older, const QString &file)
{
    const QFileInfo place(file);
    if (!inWritablePlace(file)) {
        logLine(location,
            u"Version "_s + older + u" is also installed at "_s + file
                + u", which only the package manager replaces"_s);
        return std::nullopt;
    }
    const QString version = location.versionText;
    const QString question = u"First time running this version ("_s + version + u")."_s + u'\n'
        + u"Would you like to replace version "_s + older + u" found at: "_s + file + u"?"_s + u'\n'
        + u"Yes to update, No to register software in current location."_s;
    if (!location.askYesNo || !location.askYesNo(question))
        return std::nullopt;
    const auto fail = [&location](const QString &text) {
        if (location.showMessage)
            location.showMessage(text + u'\n'
                + u"Make sure you are not running the old copy of the software. Please try again."_s);
        return false;
    };
    // The old file is kept under its versioned name; a file already there is never overwritten.
    const QString backup = ProgramBackupPath(file, older);
    if (QFileInfo::exists(backup) || !QFile::rename(file, backup))
        return fail(u"Error backing up old version "_s + file);
    registry.writeString(older, ProgramRegistry::FileLocationKey, backup);
    // Copied beside its place first, so that the place never holds half a program.
    const QString staged = place.absoluteDir().filePath(u'.' + place.fileName() + u".new"_s);
    QFile::remove(staged);
    if (!QFile::copy(location.programFile, staged)
        || !QFile::setPermissions(staged, QFileInfo(location.programFile).permissions())
        || !QFile::rename(staged, file)) {
        QFile::remove(staged);
        return fail(u"Error copying new version to "_s + file);
    }
    ProgramLocation moved = location;
    moved.programFile = file;
    recordThisVersion(registry, moved);
    if (location.showMessage)
        location.showMessage(
            u"Update complete. The program will close and the updated version will launch."_s);
    // Started or not, this copy ends: the one in the old place is the program now.
    if (location.launch && !location.launch(file))
        qWarning("Cannot start the updated program %s", qPrintable(file));
    return true;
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
        // First start of this version: an older copy may give up its place to it.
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
            const std::optional<bool> replaced
                = replaceOlderVersion(registry, location, *it, older);
            if (replaced)
                return false; // the copy runs from the old place, or the replacement failed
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
        if (isApplicationSection(*it))
            continue;
        const QString older = registry.readString(*it, ProgramRegistry::FileLocationKey, QString());
        if (deleteOldFiles && !older.isEmpty() && older != location.programFile
            && QFileInfo(older).isFile()) {
            // Only a copy in a place this user may replace is ours; an installed one is the
            // package manager's to remove.
            if (!inWritablePlace(older))
                logLine(location,
                    u"Version "_s + *it + u" is also installed at "_s + older
                        + u", which only the package manager removes"_s);
            else if (QFile::remove(older))
                logLine(location, u"Deleted the old program version "_s + older);
        }
        registry.eraseSection(*it);
    }
    // The copies that the updater moved aside in the program's own folder go too.
    if (deleteOldFiles) {
        for (const QString &file : DeleteProgramBackups(location.programFile))
            logLine(location, u"Deleted the old program version "_s + file);
    }
    recordThisVersion(registry, location);
    return true;
}

bool AlwaysFalse()
{
    return false;
}

} // namespace vantrel
