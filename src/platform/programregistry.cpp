/*
 * Places the registry file in the user's config folder and turns on write-through once the base
 * class has loaded it.
 */
#include "platform/programregistry.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vantrel {

QString ProgramRegistry::defaultFileName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        return {};
    return folder + u"/registry.ini"_s;
}

ProgramRegistry::ProgramRegistry(const QString &fileName)
    : IniFile(fileName)
{
    setAutoSave(true);
}

} // namespace vantrel
