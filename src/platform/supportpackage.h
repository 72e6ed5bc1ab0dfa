#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// The support package: one zip archive in the data folder with the settings, window layouts,
// crash reports and, when the user wants them, session logs, for sending to the program's
// support. Building it is headless; the questions come back through callbacks. Any thread that
// may run the callbacks.

// How many session logs the package takes without asking which of them.
inline constexpr int LogsWithoutChoice = 9;

// The answers to "There are N log files. Include all, last 7 days (OK) or just today (Ignore
// old)?".
enum class LogChoice { All, LastSevenDays, Today, None };

// DataFolder + "_" + "yyyy-MM-dd_hhmmss" + "_" + the program file's base name + "_debugfiles.zip".
QString SupportPackageName(
    const QString &dataFolder, const QString &programFile, const QDateTime &now);

// The session logs ("*.log") directly in the folder, sorted by name.
QStringList SessionLogFiles(const QString &logFolder);

// The logs that a choice takes: all, those changed less than 7 x 24 hours before now, those
// changed less than 24 hours before now, or none.
QStringList LogsForChoice(const QStringList &logs, LogChoice choice, const QDateTime &now);

struct SupportPackageRequest
{
    QString archiveFile; // the package to write (SupportPackageName)
    QString crashReportFolder; // its "*.el" and "*.elf" files; empty: none
    QString dataFolder; // its "*.ini", "*.tee" and "*.dbg" files, sub-folders included
    QString logFolder; // the session logs
    QDateTime now;
    // "Include Log files?": true for Yes.
    std::function<bool()> askIncludeLogs;
    // Asked only when there are more than LogsWithoutChoice logs, with their count.
    std::function<LogChoice(int count)> askWhichLogs;
};

// Writes the package and returns the entry names it holds. Upload credential files never go in.
// Archive failures throw ArchiveError.
QStringList BuildSupportPackage(const SupportPackageRequest &request);

} // namespace vantrel
