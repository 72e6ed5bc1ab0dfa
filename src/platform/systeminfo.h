#pragma once

#include <array>
#include <cstdint>

#include <QByteArray>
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

// The values of a version block's keys, in this order: CompanyName, FileDescription, FileVersion,
// InternalName, LegalCopyright, LegalTradeMarks, OriginalFilename, ProductName, ProductVersion,
// Comments, Author (UTF-8).
using VersionBlock = std::array<QByteArray, 11>;

// The version block built into the program.
VersionBlock ProgramVersionBlock();

// Replaces the list's contents with the lines of a version block: "Size = " and its size in bytes
// (the bytes of its values), then "label = value" for each field that is not empty after trimming.
// A block without a byte gives the one line "Version Info not found". Returns true. Without a
// block, the program's own.
bool ReadVersionInfo(QStringList &list);
bool ReadVersionInfo(QStringList &list, const VersionBlock &block);

// The most resident memory this process has used so far, in KiB; 0 when unknown.
int64_t PeakResidentKiB();

} // namespace vantrel
