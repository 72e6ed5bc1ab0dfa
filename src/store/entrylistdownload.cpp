#include "store/entrylistdownload.h"

#include "platform/download.h"
#include "platform/systeminfo.h"
#include "store/entrylist.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct EntryListAddress
{
    QString url;
    QString localName;
};

std::vector<EntryListAddress> addresses(const QStringList &classNames, const QString &server)
{
    QString base = server;
    while (base.endsWith(u'/'))
        base.chop(1);
    base += QString::fromUtf16(EntryListServerPath);
    std::vector<EntryListAddress> result {
        {base + u"EntryList.txt"_s, u"EntryList.txt"_s},
        {base + u"EntryList.ini"_s, u"EntryList.ini"_s},
    };
    for (const QString &className : classNames) {
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(className));
        for (const QString &extension : {u".txt"_s, u".ini"_s}) {
            const QString localName = EntryListClassFileName(className, extension);
            if (!localName.isEmpty())
                result.push_back({base + encoded + extension, localName});
        }
    }
    return result;
}

} // namespace

QStringList GetEntryListFiles(
    const QStringList &classNames, const EntryListDownloadOptions &options)
{
    const auto announce = [&options](const QString &text) {
        if (options.announce)
            options.announce(text);
    };
    const QString downloads = options.downloadFolder.isEmpty()
        ? GetKnownFolderPath(KnownFolder::Downloads)
        : options.downloadFolder;
    DownloadOptions download;
    download.downloadFolder = downloads;
    download.showMessage = options.showMessage;

    QStringList arrived;
    for (const EntryListAddress &address : addresses(classNames, options.serverAddress)) {
        const QString target = QDir(downloads).filePath(address.localName);
        announce(u"Downloading "_s + address.url + u" to "_s + target);
        download.fileName = address.localName;
        try {
            if (!DownloadFile(address.url, QString(), download))
                continue;
        } catch (const std::exception &) {
            announce(address.url + u" not found."_s);
            continue;
        }
        const QString moved = QDir(options.dataFolder).filePath(address.localName);
        // Both steps may fail (a file in use); the announcement tells where the file went.
        QFile::remove(moved);
        if (QFile::rename(target, moved))
            arrived << moved;
        announce(u"Downloaded "_s + target + u", renamed to "_s + moved);
    }
    return arrived;
}

} // namespace vantrel
