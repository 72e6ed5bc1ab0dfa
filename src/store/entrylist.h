#pragma once

#include "model/competitor.h"
#include "model/orders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace vantrel {

class SessionModel;

// The entry list: per car its class, team, make, sponsor and drivers, kept as a main pair of
// files (text and INI) and one pair per class in the data folder. The writer fills them from the
// field, the reader copies one car's record from the files of its class. Files are outside input:
// counts read from them are bounded, names built from class names stay in their folder. The
// callers hold InputLock around every call that takes the model or a car of it.

// The most drivers one entry carries; larger counts in a file are not believed.
constexpr int32_t MaxEntryDrivers = 32;

// The largest entry-list file read or downloaded: text of a few thousand lines at most.
inline constexpr qint64 EntryListMaxBytes = 4 * 1024 * 1024;

// The file name (without folder) of a class's entry-list file with the given extension (".txt" or
// ".ini"): the class name trimmed, "/" made "_" and the characters that a file name cannot hold
// or that separate fields made "-", cut to a length every file system takes. Empty when the class
// name is empty. The save, the load and the download all name the per-class files through it.
QString EntryListClassFileName(const QString &className, const QString &extension);

// Copies the car's entry from the entry list of its class in dataFolder: the ".ini" file when it
// exists (section = the car's Number), else the ".txt" file (line of the car's DisplayNumber).
// A car without class name takes the name of its ClassIndex entry of classes first; a car without
// class, or without a file or an entry for it, is left as it was. Throws std::runtime_error when
// the ".txt" file exists but cannot be read.
void LoadEntryListEntry(
    TCompetitorInfo &car, const ArrayOfLeaders &classes, const QString &dataFolder);

// LoadEntryListEntry for every car of the live field; a car whose file cannot be read is left as
// it was and the reason is added to *errors (when given), one line per car. Each file is read
// once for the whole field, and a file larger than maxFileBytes is not read at all.
void LoadEntryListEntries(SessionModel &model, const QString &dataFolder,
    QStringList *errors = nullptr, qint64 maxFileBytes = EntryListMaxBytes);

// A failed save: the file that could not be written and why.
class EntryListSaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes the entry list of the live field to mainFile (text, renamed to a time-stamped ".bak"
// first), the INI file beside it (updated in place) and one text and INI pair per class in the
// same folder, now being the time of the closing line and of the backup names. A car without
// class is written to the main files with an empty class field only. "|", CR and LF inside a
// value become blanks in the text files; CR and LF become blanks in the INI files. Every file is
// complete or left as it was; throws EntryListSaveError on the first file that cannot be written
// (the files written before it stay).
void SaveEntryList(const SessionModel &model, const QString &mainFile, const QDateTime &now);

} // namespace vantrel
