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
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry {};
    passwd *found = nullptr;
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
    return {};
}

bool ReadVersionInfo(QStringList &list)
{
    struct Field
    {
        QString label;
        const char *value;
    };
    const Field fields[] = {
        {u"Company Name"_s, versioninfo::CompanyName},
        {u"Description"_s, versioninfo::FileDescription},
        {u"File Version"_s, versioninfo::VersionText},
        {u"Internal Name"_s, versioninfo::InternalName},
        {u"Copyright"_s, versioninfo::LegalCopyright},
        {u"TradeMarks"_s, versioninfo::LegalTradeMarks},
        {u"Original File Name"_s, versioninfo::OriginalFilename},
        {u"Product Name"_s, versioninfo::ProductName},
        {u"Product Version"_s, versioninfo::VersionText},
        {u"Comments"_s, versioninfo::Comments},
        {u"Author"_s, versioninfo::Author},
    };
    list.clear();
    for (const Field &field : fields) {
        const QString value = QString::fromUtf8(field.value).trimmed();
        if (!value.isEmpty())
            list.append(field.label + u" = "_s + value);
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
