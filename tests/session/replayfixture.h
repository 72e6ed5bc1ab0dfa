/*
 * Gives a test a session whose outputs all end in plain members it can read: captions, messages,
 * log lines, relayed bytes and a count of state changes. SetUp first wires LiveSession to
 * ReplayEvents, then builds SessionReplay with hooks that capture the fixture. A test calls load,
 * starts the replay and drives it with runToEnd. Nothing here moves the clock, so a test that
 * needs time to pass sets it itself.
 */
#pragma once

// A live session with the real record handlers and an in-memory session database, and a
// replay of one of the suite's logs through it on a pinned clock.

#include "session/headlessevents.h"
#include "session/livesession.h"
#include "session/sessionreplay.h"

#include <QDir>
#include <QLocale>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantrel::test {

inline QString replayLog(const char *name)
{
    return QStringLiteral(VANTREL_TEST_DATA_DIR "/replay/") + QString::fromLatin1(name);
}

// Answers as a headless session does, and reports the replay's own state.
class ReplayEvents : public HeadlessSessionEvents
{
public:
    using HeadlessSessionEvents::HeadlessSessionEvents;
    // The session is built before the replay, so until SetUp sets the pointer a request gets a
    // default status.
    ReplayStatus replayStatus() override { return replay ? replay->status() : ReplayStatus {}; }
    void setCaption(const QString &text) override { captions << text; }
    bool windowsReadDatabase() const override { return windowsRead; }
    void refreshCrossingWindows(int32_t) override
    {
        if (crossingWindows)
            crossingWindows();
    }

    SessionReplay *replay = nullptr;
    QStringList captions;
    bool windowsRead = false; // as the program's windows do
    std::function<void()> crossingWindows;
};

class ReplayFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        ASSERT_TRUE(m_dir.isValid());
        events = std::make_unique<ReplayEvents>([this](const QString &line) { log << line; });
        session = std::make_unique<LiveSession>(
            LiveSessionNames {QStringLiteral("Test"), QString(), QStringLiteral("test")}, *events,
            *events);
        session->setFolders(LiveSessionFolders::allIn(m_dir.path()));
        session->database().setDatabaseFolder(m_dir.path());
        session->openDatabase(QDir(m_dir.path()).filePath(QStringLiteral("replay.db")), true);
        {
            // The suite's logs count in milliseconds.
            const QMutexLocker lock(&session->input().InputLock);
            session->decoder().Settings.setSwitch(TimeGearSettings::SwitchUseTenthMs, false);
            session->model().LiveSessionInfo.TimeUnit = 1;
        }
        SessionReplayHooks hooks;
        hooks.clockMs = [this] { return clock; };
        hooks.message = [this](const QString &text) { messages << text; };
        hooks.stateChanged = [this] { ++stateChanges; };
        // Goes to the same list as ReplayEvents::setCaption, so captions from both sources stand
        // in the order they came.
        hooks.setCaption = [this](const QString &text) { events->captions << text; };
        hooks.programLog = [this](const QString &line) { log << line; };
        hooks.setReplayCaption = [this](const QString &text) { replayCaptions << text; };
        // The line end is put back, so relayed reads as one byte stream with its line boundaries.
        hooks.relayLine = [this](const QByteArray &line, qint64) { relayed += line + "\r\n"; };
        replay = std::make_unique<SessionReplay>(*session, hooks);
        events->replay = replay.get();
    }

    void TearDown() override
    {
        // The replay refers to the session, and the session to events, so they go in this order.
        replay.reset();
        session.reset();
    }

    void load(const char *name)
    {
        QString error;
        ASSERT_TRUE(replay->load(replayLog(name), &error)) << error.toStdString();
    }

    // Runs pump steps as the timer would, without waiting; returns the waits asked for.
    std::vector<int> runToEnd(int maxSteps = 100000)
    {
        std::vector<int> waits;
        for (int i = 0; i < maxSteps; ++i) {
            // A negative result ends the run and is not recorded. Reaching maxSteps ends it too,
            // without a test failure.
            const int next = replay->pumpStep();
            if (next < 0)
                break;
            waits.push_back(next);
        }
        return waits;
    }

    SessionModel &model() { return session->model(); }
    // Returns a copy made under InputLock; model() hands out a bare reference and leaves the
    // locking to the caller.
    TSessionInfo info()
    {
        const QMutexLocker lock(&session->input().InputLock);
        return model().LiveSessionInfo;
    }

    int64_t clock = 0;
    QStringList messages;
    QStringList log;
    QStringList replayCaptions;
    QByteArray relayed;
    int stateChanges = 0;
    std::unique_ptr<ReplayEvents> events;
    std::unique_ptr<LiveSession> session;
    std::unique_ptr<SessionReplay> replay;

private:
    // Declared last, so destroyed first: TearDown must have closed the session by then.
    QTemporaryDir m_dir;
};

} // namespace vantrel::test
