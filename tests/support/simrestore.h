#pragma once

#include "demorestore.h"
#include "simrace.h"

#include <QTemporaryDir>

namespace vantrel::test {

// Generates a race with the feed simulator and restores it through the window's Restore Session
// command, as a user restores a database another workstation wrote. Empty when the window holds
// the restored session, else what went wrong.
inline QString RestoreSimRace(TfrmMain &window, const SimOptions &options)
{
    QTemporaryDir race;
    QTemporaryDir out;
    if (!race.isValid() || !out.isValid())
        return QStringLiteral("no scratch folder");
    const QString log = WriteSimRace(options, race.path());
    if (log.isEmpty())
        return QStringLiteral("the generated race could not be written");
    return ReplayAndRestore(window, log, out.path());
}

} // namespace vantrel::test
