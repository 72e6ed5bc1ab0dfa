#pragma once

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

// The clock every bridge bench runs on, so that dated files and times repeat from run to run.
inline QDateTime BenchNow()
{
    static const QDateTime now(QDate(2026, 5, 17), QTime(13, 0));
    return now;
}

// One program's worth of bridge: a live session with its session database on disk in folder
// (made when missing) and the bridge module with its own database, its worker in the
// main-thread form, the given run active. A folder or database that cannot be made ends the
// bench with a message.
struct BridgeBenchSession
{
    BridgeBenchSession(const QString &folder, int64_t runId, const QString &runType = {})
        : folder(folder)
    {
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
            std::exit(1);
        }
        live.setFolders(LiveSessionFolders::allIn(folder));
        live.openDatabase(QDir(folder).filePath(QStringLiteral("session.db")), false);
        if (!live.database().isOpen()) {
            std::fprintf(stderr, "cannot open the session database in %s\n", qPrintable(folder));
            std::exit(1);
        }
        {
            const QMutexLocker lock(&live.input().InputLock);
            live.model().LiveSessionInfo.SessionCode = QStringLiteral("R1");
            live.model().LiveSessionInfo.TimeUnit = 1;
            if (!runType.isEmpty())
                live.model().LiveSessionInfo.RunType = runType;
        }
        module.setClock(BenchNow);
        module.start([](const QString &, const QString &) {}, BenchNow());
        module.activeRunId = runId;
        module.worker().start(true);
    }

    // Queues the lines and lets the worker's passes take them all.
    void send(const QStringList &lines) { SendBridgeLines(module, lines); }

    QString folder;
    HeadlessSessionEvents events;
    LiveSession live {{QStringLiteral("Vantrel"), QStringLiteral("0.1"), QStringLiteral("vantrel")},
        events, events};
    TavrinModule module {live,
        {QDir(folder).filePath(QStringLiteral("db")),
            QDir(folder).filePath(QStringLiteral("defaultdb")),
            QDir(folder).filePath(QStringLiteral("logs"))}};
};

} // namespace vantrel::bench
