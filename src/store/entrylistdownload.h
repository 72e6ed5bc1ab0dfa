#pragma once

#include "store/entrylist.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vantrel {

// Get Entry List: fetches the main entry-list pair and every class's pair from the entry-list
// server into the Downloads folder and moves each file that arrived into the data folder. Blocks
// until the last transfer has ended, within one deadline for the whole command; any thread, but
// it touches no model: the caller loads the entries afterwards (LoadEntryListEntries) under
// InputLock. The shell runs it on a worker thread, so the callbacks run there.

struct EntryListDownloadOptions
{
    QString serverAddress; // scheme and host, e.g. "https://host"; the path is added
    QString downloadFolder; // empty: the user's Downloads folder
    QString dataFolder; // where the files go
    // A line for the top of the announcement list.
    std::function<void(const QString &text)> announce;
    // The messages about the download's own files that could not be deleted or renamed.
    std::function<void(const QString &text)> showMessage;
    // Told before each file is fetched: its place (from 0) and the number of files.
    std::function<void(int file, int files)> progress;
    // Polled at least once a second while a transfer runs; true ends the command.
    std::function<bool()> cancelled;
    qint64 maxFileBytes = EntryListMaxBytes;
    // The whole command, every file together, ends after this long; the stall limit ends one
    // transfer that sends too little.
    int deadlineSeconds = 120;
    int stallSeconds = 30;
};

// The folder on the server under which the entry lists lie.
inline constexpr char16_t EntryListServerPath[] = u"/Logfiles/Halvard/";

// Fetches "EntryList.txt", "EntryList.ini" and, for every class name in order, its ".txt" and
// ".ini" file. A class name goes into the address percent-encoded; its local files are named by
// EntryListClassFileName, never from the address, so no name can reach outside the folders. A
// request that fails leaves the earlier files of that name as they were and is announced by what
// happened: "<address> not found." when the server has no such file, else "<address> not
// downloaded: " and the reason (refused, no answer, too large). A cancel, or the end of the
// deadline, ends the command with one announcement. A file is written beside its earlier copy and
// renamed over it; one that
// cannot be is announced ("NOT renamed to"), stays in the download folder and leaves the earlier
// copy whole. Returns the data-folder paths of the files that arrived.
QStringList GetEntryListFiles(
    const QStringList &classNames, const EntryListDownloadOptions &options);

} // namespace vantrel
