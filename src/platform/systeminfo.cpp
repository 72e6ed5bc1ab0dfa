/*
 * Answers questions about the host, the account, the running program and this process through Qt
 * and a few POSIX calls. Each query stands alone and keeps no results between calls. The version
 * queries draw on the same built-in constants, which ProgramVersionBlock arranges for
 * ReadVersionInfo to label and list.
 */
#include "platform/systeminfo.h"

#include "platform/versioninfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

QString GetLocalUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit, hence the fallback size. The entry's
    // strings live in this buffer, so it must last until the name is copied.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and then leaves found null, so both are
    // tested.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QStringList GetLocalIPAddresses()
{
    QStringList list;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                list.append(entry.ip().toString());
        }
    }
    return list;
}

QString GetFileVersionText(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString asked = QFileInfo(fileName).canonicalFilePath();
    // A missing file has an empty canonical path; without the first test, two empty paths would
    // count as a match. Symbolic links to the program resolve to it and do match.
    if (own.isEmpty() || asked != own)
        return {};
    return QString::fromLatin1(versioninfo::VersionText);
}

QDateTime GetFileDateTime(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        return QDateTime::currentDateTime();
    const QDateTime written = info.lastModified().toLocalTime();
    const QTime t = written.time();
    // Milliseconds are dropped too: 10:15:37.900 becomes 10:15:36.
    return QDateTime(written.date(), QTime(t.hour(), t.minute(), t.second() - t.second() % 2));
}

bool IsTextFileOpen(const QIODevice *file)
{
    return file && file->isOpen()
        && (file->openMode() & (QIODevice::ReadOnly | QIODevice::WriteOnly)) != 0;
}

QString GetKnownFolderPath(KnownFolder id)
{
    switch (id) {
    case KnownFolder::Downloads:
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    case KnownFolder::InternetCache:
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return {};
}

VersionBlock ProgramVersionBlock()
{
    // The position gives a value its meaning, so this order must match the labels in
    // ReadVersionInfo; the version text serves as both file and product version.
    return {versioninfo::CompanyName, versioninfo::FileDescription, versioninfo::VersionText,
        versioninfo::InternalName, versioninfo::LegalCopyright, versioninfo::LegalTradeMarks,
        versioninfo::OriginalFilename, versioninfo::ProductName, versioninfo::VersionText,
        versioninfo::Comments, versioninfo::Author};
}

bool ReadVersionInfo(QStringList &list)
{
    return ReadVersionInfo(list, ProgramVersionBlock());
}

bool ReadVersionInfo(QStringList &list, const VersionBlock &block)
{
    static const QString labels[] = {u"Company Name"_s, u"Description"_s, u"File Version"_s,
        u"Internal Name"_s, u"Copyright"_s, u"TradeMarks"_s, u"Original File Name"_s,
        u"Product Name"_s, u"Product Version"_s, u"Comments"_s, u"Author"_s};
    // Guards the count only: swapping two labels would still compile and mislabel the values.
    static_assert(std::size(labels) == std::tuple_size_v<VersionBlock>);
    qsizetype size = 0;
    // Sizes are summed before trimming, so a block whose only content is two blanks gives the
    // single line "Size = 2".
    for (const QByteArray &value : block)
        size += value.size();
    list.clear();
    if (size == 0) {
        list.append(u"Version Info not found"_s);
        return true;
    }
    list.append(u"Size = "_s + QString::number(size));
    for (size_t i = 0; i < block.size(); ++i) {
        const QString value = QString::fromUtf8(block[i]).trimmed();
        if (!value.isEmpty())
            list.append(labels[i] + u" = "_s + value);
    }
    return true;
}

int64_t PeakResidentKiB()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return usage.ru_maxrss; // KiB on Linux
}

} // namespace vantrel
