#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

namespace vantrel {

// Queries of the machine, the user and the program file. All of them are stateless, may run in any
// thread and report failure by an empty result.

QString GetLocalComputerName();
QString GetLocalUserName();

// IPv4 address texts of every network interface except loopback, in the order the system reports.
QStringList GetLocalIPAddresses();

// "major.minor.release.build" of a program file. Only the running program carries a version block
// (built in); any other file gives the empty text.
QString GetFileVersionText(const QString &fileName);

// The file's last-write time in local time, at the 2-second resolution that archive and log names
// have always used (seconds even, truncated). A missing file or a folder gives the current time.
QDateTime GetFileDateTime(const QString &fileName);

// True when the file is open for reading or for writing; false for a null device.
bool IsTextFileOpen(const QIODevice *file);

enum class KnownFolder { Downloads, InternetCache };

// The folder's path without a final separator; empty for an unknown folder.
QString GetKnownFolderPath(KnownFolder id);

// Replaces the list's contents with "label = value" lines of the program's version block; fields
// that are empty are left out. Returns true.
bool ReadVersionInfo(QStringList &list);

// The most resident memory this process has used so far, in KiB; 0 when unknown.
int64_t PeakResidentKiB();

} // namespace vantrel
