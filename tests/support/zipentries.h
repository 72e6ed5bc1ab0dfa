#pragma once

#include "platform/archive.h"

#include <QString>
#include <QStringList>

namespace vantrel::test {

// The names of an archive's entries in the order they are stored.
inline QStringList zipEntryNames(const QString &archive)
{
    QStringList names;
    for (const ZipEntryInfo &entry : ReadZipEntries(archive))
        names << entry.name;
    return names;
}

} // namespace vantrel::test
