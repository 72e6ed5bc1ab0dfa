#pragma once

#include "bridge/bridgeworker.h"
#include "bridge/tavrinmodule.h"
#include "model/sessionmodel.h"
#include "model/trackmapvalidation.h"
#include "model/trackmodel.h"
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

// The session's events as the program's main window answers the one a bridge session needs: the
// track-map check sets the control lines the bridge's layout names (under the lock the track
// definition holds), so the crossings of those lines begin and end laps as in the program.
class ProgramSessionEvents : public HeadlessSessionEvents
{
public:
    void setSession(LiveSession *session) { m_session = session; }
    void validateTrackMap(const QString &controlLine, const QString &pitControlLine) override
    {
        if (!m_session)
            return;
        const QMutexLocker lock(&m_session->input().InputLock);
        ValidateTrackMap(m_session->model(), controlLine, pitControlLine, TrackModelContext {});
    }

private:
    LiveSession *m_session = nullptr;
};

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
        open();
        {
            const QMutexLocker lock(&live.input().InputLock);
            live.model().LiveSessionInfo.SessionCode = QStringLiteral("R1");
            live.model().LiveSessionInfo.TimeUnit = 1;
            if (!runType.isEmpty())
                live.model().LiveSessionInfo.RunType = runType;
        }
        start();
        module.activeRunId = runId;
    }

    // The program's road: the session's time unit as the program's start-up leaves it (the
    // decoder's settings loaded from the program settings file, here one not yet written) and no
    // run chosen, so that the Run object that says it is live makes the session, as it does when
    // the program connects.
    struct ProgramStart
    { };
    BridgeBenchSession(const QString &folder, ProgramStart)
        : folder(folder)
    {
        open();
        {
            const QMutexLocker lock(&live.input().InputLock);
            live.decoder().LoadSettings(QDir(folder).filePath(QStringLiteral("vantrel.ini")));
        }
        start();
    }

    void open()
    {
        events.setSession(&live);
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
    }
    void start()
    {
        module.setClock(BenchNow);
        module.start([](const QString &, const QString &) {}, BenchNow());
        module.worker().start(true);
    }

    // Queues the lines and lets the worker's passes take them all.
    void send(const QStringList &lines) { SendBridgeLines(module, lines); }

    QString folder;
    ProgramSessionEvents events;
    LiveSession live {{QStringLiteral("Vantrel"), QStringLiteral("0.1"), QStringLiteral("vantrel")},
        events, events};
    TavrinModule module {live,
        {QDir(folder).filePath(QStringLiteral("db")),
            QDir(folder).filePath(QStringLiteral("defaultdb")),
            QDir(folder).filePath(QStringLiteral("logs"))}};
};

} // namespace vantrel::bench
