// A workstation on a live feed for the process-fault tests, run as a process of its own: starts
// its session database as the program does (the previous run's file moved aside), connects its
// intake to the feed server named in the settings file, decodes on the parse timer (or the parse
// worker with --worker) and runs until it is killed (at most a minute). It prints
// "ARCHIVE <path>" (the previous database, moved aside; empty when there was none),
// "INUSE <0|1>" and "READY".

#include "feed/inputthread.h"
#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace vantrel;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: feed_station <folder> <settings file> [--worker]\n");
        return 2;
    }
    const QString folder = arguments.at(1);
    HeadlessSessionEvents events;
    LiveSession live({u"Vantrel"_s, u"0.1"_s, u"vantrel"_s}, events, events);
    live.setFolders(LiveSessionFolders::allIn(folder));
    const LiveSession::DatabaseStart start
        = live.startProgramDatabase(folder, false, QDateTime::currentDateTime());
    if (!start.opened)
        return 3;
    if (arguments.contains(u"--worker"_s))
        live.setOptions({.UseThread = true}, {});

    live.createInputThread(arguments.at(2));
    live.inputThread()->start();
    QTimer parse;
    QObject::connect(&parse, &QTimer::timeout, &app, [&live] { live.ProcessInputTimer(); });
    parse.start(20);

    std::printf("ARCHIVE %s\nINUSE %d\nREADY\n", qPrintable(start.archivePath), int(start.inUse));
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    const int code = app.exec();
    live.stopParsing();
    live.stopIntake();
    live.releaseIntake();
    return code;
}
