#pragma once

// A workstation for the session-file and session-transfer tests: a live session with the real
// decoder, its own temporary folder and an empty session database there. entryLog() is a feed
// that enters three cars.

#include "model/sessionsnapshot.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <utility>

namespace vantrel::test {

inline QByteArray entryLog()
{
    QFile file(QStringLiteral(VANTREL_ENTRY_LOG));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The uncompressed snapshot of the session's model.
inline QByteArray snapshotOf(LiveSession &live)
{
    const QMutexLocker lock(&live.input().InputLock);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SaveSessionSnapshot(live.model(), buffer));
    return bytes;
}

struct StationRig
{
    // A clock, when given, pins the session's time stamps from before the database opens.
    explicit StationRig(LiveSession::Clock clock = {})
    {
        live.setFolders(LiveSessionFolders::allIn(dir.path()));
        if (clock)
            live.setClock(std::move(clock));
        live.openDatabase(dir.filePath(QStringLiteral("session.db")), false);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    int64_t cars()
    {
        const QMutexLocker lock(&live.input().InputLock);
        return live.model().LiveCompetitors.length();
    }

    QTemporaryDir dir;
    HeadlessSessionEvents events;
    LiveSession live {{QStringLiteral("Vantrel"), QStringLiteral("0.1"), QStringLiteral("vantrel")},
        events, events};
};

} // namespace vantrel::test
