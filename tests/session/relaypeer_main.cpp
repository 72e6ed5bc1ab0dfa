// Another workstation for the session-transfer tests: decodes a feed log into a live session,
// writes that session's snapshot to a file, serves it on a relay at a free loopback port, prints
// "PORT <n>" and runs until it is ended (at most a minute). Its data folder is "peer" beside the
// snapshot file: the test ends it with a kill, which leaves no chance to remove a folder of its
// own, so the test's folder takes it away.

#include "feed/relayserver.h"
#include "model/sessionsnapshot.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace vantrel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: relay_peer <feed log> <snapshot file>\n");
        return 2;
    }
    const QDir folder(QFileInfo(arguments.at(2)).absoluteDir().filePath(u"peer"_s));
    if (!folder.mkpath(u"."_s))
        return 7;
    HeadlessSessionEvents events;
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(folder.path()));
    live.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)); });
    live.openDatabase(folder.filePath(u"peer.db"_s), false);

    QFile log(arguments.at(1));
    if (!log.open(QIODevice::ReadOnly))
        return 3;
    live.input().append(log.readAll());
    live.decodeBuffered();

    QByteArray snapshot;
    {
        const QMutexLocker lock(&live.input().InputLock);
        QBuffer buffer(&snapshot);
        buffer.open(QIODevice::WriteOnly);
        if (!SaveSessionSnapshot(live.model(), buffer))
            return 4;
    }
    QFile out(arguments.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(snapshot) != snapshot.size())
        return 5;
    out.close();

    if (!live.relayServer().listen(u"127.0.0.1"_s, u"0"_s))
        return 6;
    std::printf("PORT %u\n", unsigned(live.relayServer().serverPort()));
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}
