#pragma once

#include <QString>

#include <functional>

namespace vantrel {

// Where the program keeps its data and settings files, decided once at start-up on the main
// thread by CheckProgramLocation, and the per-user record of where each program version lives.

// The folder for data and settings files, ending with "/": the program's folder when it can be
// written (a portable install), else the per-user data folder. Empty until CheckProgramLocation.
const QString &DataFolder();

// A path whose extension callers replace (".ini" gives the program settings file): the program
// file itself, or DataFolder followed by the program file's name.
const QString &SettingsBasePath();

// What the location check works with. current() gives the running program's values; the shell
// adds showMessage, tests replace the folders.
struct ProgramLocation
{
    QString programFile; // full path of the program file
    QString perUserFolder; // the user's data folder for this program
    QString desktopFolder; // a program started from here keeps its data per user
    QString versionText; // "major.minor.release.build" of the program file
    QString registryFile; // the ProgramRegistry file
    // A folder named by the environment variable VANTREL_DATA_FOLDER: data and settings go there
    // (created when missing) instead of beside the program, so a demo or a test run leaves the
    // user's own files alone. Empty: the usual choice.
    QString dataFolder;
    std::function<void(const QString &text)> showMessage; // a plain message, OK only
    // A question with Yes and No; true for Yes. Without it every question is answered No.
    std::function<bool(const QString &text)> askYesNo;
    // Starts a program file on its own; false when it could not be started.
    std::function<bool(const QString &programFile)> launch;
    // A line for the program's log (an older version left to the package manager, a deleted
    // copy); without it the line goes to the debug output only.
    std::function<void(const QString &line)> log;

    static ProgramLocation current();
};

// Sets DataFolder and SettingsBasePath, proving with "testfile.tmp" that the folder can be
// written, and records this version's location and start in the registry. On the first start of
// this version, an older version recorded at a program file that can be replaced is offered for
// replacement: on Yes the old file is kept as its ProgramBackupPath, this program is copied over
// it, started from there, and the answer is false. False also when the replacement failed (with
// its message): the program ends at once. Otherwise true: start-up goes on.
bool CheckProgramLocation(const ProgramLocation &location = ProgramLocation::current());

// Erases the records of every version (this one included, "Application" excepted), then records
// this version anew. Asked to delete old files, it deletes the program file an older record names
// when it lies where this user can write (the places CheckProgramLocation would replace) and the
// backups that the updater left in the program's folder (DeleteProgramBackups); a file in a place
// this user cannot write belongs to the package manager: it stays, and the log says so. Returns
// true.
bool CleanRegistryVersions(
    bool deleteOldFiles, const ProgramLocation &location = ProgramLocation::current());

// Guards trace lines that are never to be produced.
bool AlwaysFalse();

} // namespace vantrel
