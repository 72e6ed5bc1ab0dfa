/*
 * Gathers the files for a support package and hands them to the zip writer as pairs of disk path
 * and entry name. The source list and the name list grow in step, so the returned names follow the
 * order given to the archive. Crash reports come first, then data-folder files, then the session
 * logs if the callbacks ask for them.
 */
#include "platform/supportpackage.h"

#include "platform/archive.h"
#include "platform/systeminfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qint64 DaySeconds = 24 * 60 * 60;

void addMatching(std::vector<ZipSource> &sources, QStringList &names, const QString &folder,
    const QStringList &patterns, bool subFolders, const QString &prefix = {})
{
    // The empty test matters because QDir takes an empty path as the current directory.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    const QDir base(folder);
    QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden,
        subFolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList found;
    while (it.hasNext())
        found << it.next();
    // The iterator promises no order; sorting makes the entries come out the same way each time.
    found.sort();
    for (const QString &path : found) {
        // The relative path keeps files of the same name in different sub-folders apart.
        const QString name = prefix + base.relativeFilePath(path);
        sources.push_back({path, name});
        names << name;
    }
}

} // namespace

QString SupportPackageName(
    const QString &dataFolder, const QString &programFile, const QDateTime &now)
{
    QString folder = dataFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder + u'_' + now.toString(u"yyyy-MM-dd_hhmmss"_s) + u'_'
        + QFileInfo(programFile).completeBaseName() + u"_debugfiles.zip"_s;
}

QStringList SessionLogFiles(const QString &logFolder)
{
    if (logFolder.isEmpty())
        return {};
    const QDir folder(logFolder);
    QStringList logs;
    for (const QString &name : folder.entryList({u"*.log"_s}, QDir::Files, QDir::Name))
        logs << folder.filePath(name);
    return logs;
}

QStringList LogsForChoice(const QStringList &logs, LogChoice choice, const QDateTime &now)
{
    if (choice == LogChoice::None)
        return {};
    if (choice == LogChoice::All)
        return logs;
    const qint64 maxAge = choice == LogChoice::LastSevenDays ? 7 * DaySeconds : DaySeconds;
    QStringList chosen;
    for (const QString &log : logs) {
        const QDateTime changed = GetFileDateTime(log);
        // File times are cut to even seconds: a log written 86,399 seconds ago at an odd second
        // counts as 86,400 and is no longer within a day.
        if (changed.secsTo(now) < maxAge)
            chosen << log;
    }
    return chosen;
}

QStringList BuildSupportPackage(const SupportPackageRequest &request)
{
    std::vector<ZipSource> sources;
    QStringList names;
    addMatching(sources, names, request.crashReportFolder, {u"*.el"_s, u"*.elf"_s}, false);
    addMatching(sources, names, request.dataFolder, {u"*.ini"_s, u"*.tee"_s, u"*.dbg"_s}, true);

    if (request.askIncludeLogs && request.askIncludeLogs()) {
        const QStringList logs = SessionLogFiles(request.logFolder);
        LogChoice choice = LogChoice::All;
        // Nine logs all go in without this question, ten ask it; without a callback to ask, none
        // go in.
        if (logs.size() > LogsWithoutChoice)
            choice
                = request.askWhichLogs ? request.askWhichLogs(int(logs.size())) : LogChoice::None;
        for (const QString &log : LogsForChoice(logs, choice, request.now)) {
            const QString name = u"Logfiles/"_s + QFileInfo(log).fileName();
            sources.push_back({log, name});
            names << name;
        }
    }
    WriteZipArchive(request.archiveFile, sources);
    return names;
}

} // namespace vantrel
