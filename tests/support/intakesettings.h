#pragma once

#include "platform/inifile.h"

#include <QDir>
#include <QString>

namespace vantrel::test {

// The settings file the intake thread reads its server from, pointing at a test's timing server
// on the loopback address; a long idle time-out keeps the watchdog out of the test.
inline QString writeIntakeSettings(const QString &folder, quint16 port)
{
    const QString file = QDir(folder).filePath(QStringLiteral("Vantrel.ini"));
    IniFile ini;
    ini.writeString(QStringLiteral("Primary"), QStringLiteral("Addr"), QStringLiteral("127.0.0.1"));
    ini.writeString(QStringLiteral("Primary"), QStringLiteral("Port"), QString::number(port));
    ini.writeInteger(QStringLiteral("Application"), QStringLiteral("Idletimeout"), 600);
    ini.setFileName(file);
    ini.updateFile();
    return file;
}

} // namespace vantrel::test
