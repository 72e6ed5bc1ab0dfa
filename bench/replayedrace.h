// The simulator's full race as the program holds it after the feed went through the live
// session's decoder, in a database of its own: what the display benchmarks measure against.
#pragma once

#include "racegenerator.h"

#include "session/headlessevents.h"
#include "session/livesession.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace vantrel::bench {

struct ReplayedRace
{
    QTemporaryDir dir;
    HeadlessSessionEvents events;
    std::unique_ptr<LiveSession> session;

    explicit ReplayedRace(int32_t laps)
    {
        using namespace Qt::StringLiterals;
        session = std::make_unique<LiveSession>(
            LiveSessionNames {u"bench"_s, QString(), u"bench"_s}, events, events);
        LiveSessionFolders folders;
        folders.logFolder = dir.path();
        folders.dataFolder = dir.path();
        folders.carSettings = CarSettingsFolders {dir.path(), QString()};
        session->setFolders(folders);
        session->database().setDatabaseFolder(dir.path());
        session->openDatabase(QDir(dir.path()).filePath(u"bench.db"_s), true);

        SimOptions options = SimOptions::fullRace();
        options.laps = laps;
        const GeneratedSession race = GenerateSession(options);
        session->input().append(race.feed);
        session->decodeBuffered();
        session->stopParsing();
    }
};

} // namespace vantrel::bench
