#pragma once

#include "platform/inifile.h"

#include <QLatin1String>
#include <QString>

namespace vantrel {

// The per-user record of where each program version lives and when it last ran,
// kept as an INI file in the user's config folder. The file stands for the key
// "\Software\Gadrel\<application title>": its sections are the subkeys (one per
// version text such as "4.1.0.12", plus "Application") with the same value names.
// Every change is written through to the file at once. Main thread only.
class ProgramRegistry : public IniFile
{
public:
    // Subkey of program-wide settings; never a version.
    static constexpr QLatin1String ApplicationSection{"Application"};
    // Values of a version subkey: that version's program file and last start
    // (a date-time, days since 1899-12-30).
    static constexpr QLatin1String FileLocationKey{"FileLocation"};
    static constexpr QLatin1String LastUsedKey{"LastUsed"};
    // Value of the "Application" subkey: the track map's folder.
    static constexpr QLatin1String MapPathKey{"MapPath"};

    // "registry.ini" in the application's config folder; empty when the system
    // names no such folder.
    static QString defaultFileName();

    explicit ProgramRegistry(const QString &fileName = defaultFileName());
};

} // namespace vantrel
