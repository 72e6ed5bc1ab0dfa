#pragma once

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace vantrel::bench {

// Queues the lines on the bridge module as its connection would and lets the worker's passes
// (main-thread form) take them all. Main thread.
inline void SendBridgeLines(TavrinModule &module, const QStringList &lines)
{
    {
        const QMutexLocker lock(&module.streamcriticalsection);
        for (const QString &line : lines)
            module.instream += line + QStringLiteral("\r\n");
    }
    module.worker().wake();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const QMutexLocker lock(&module.streamcriticalsection);
        if (!module.instream.contains(QStringLiteral("\r\n"))
            && !module.tmpstream.contains(QStringLiteral("\r\n")))
            return;
    }
}

} // namespace vantrel::bench
