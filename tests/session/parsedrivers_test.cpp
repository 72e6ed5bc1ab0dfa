#include "feed/inputprocessor.h"

#include "parserig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;
using vantrel::DisplayTemplate;
using vantrel::ParseOptions;
using vantrel::test::ParseRig;

namespace {

// The same two-session log through the timer's loop on the main thread and through the parse
// worker must leave the same rows, model, session logs and announcements: the worker stops its
// batch at every session change, so the checks on the main thread see the same states.
class ParseDrivers : public testing::TestWithParam<bool>
{
};

TEST_P(ParseDrivers, TwoSessionLogGivesTheSameRowsAndModel)
{
    const bool useThread = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ParseRig rig(dir.filePath(u"rows.db"_s));
    rig.processor.setOptions({.UseThread = useThread});

    QFile log(vantrel::test::feedDataDir() + u"/parse/two_sessions.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    rig.feed(log.readAll());
    ASSERT_TRUE(rig.drain());
    EXPECT_EQ(rig.processor.workerRunning(), useThread);

    // Each session in its own file: the first keeps its rows, the second starts in its own.
    EXPECT_EQ(rig.rows(dir.filePath(u"rows.db"_s)),
        (std::vector<QString> {u"R1/7/1/90000"_s, u"R1/12/1/91000"_s}));
    EXPECT_EQ(
        QFileInfo(rig.live.sessionDatabaseFile()).fileName().toStdString(), "Spring Race_Q2.db");
    EXPECT_EQ(rig.rows(), (std::vector<QString> {u"Q2/3/1/88000"_s}));
    ASSERT_EQ(rig.model.LiveCompetitors.length(), 1);
    EXPECT_EQ(rig.model.LiveCompetitors[0].Number, u"3"_s);
    EXPECT_EQ(rig.model.LiveCompetitors[0].Laps, 1);
    // New Session reset the header after the record that brought Q2, but the new session keeps
    // the code that record brought.
    EXPECT_EQ(rig.model.LiveSessionInfo.SessionCode, u"Q2"_s);
    EXPECT_EQ(rig.model.LiveSessionInfo.TrackStatus, u"U"_s);
    EXPECT_EQ(int(rig.model.LiveSessionInfo.PitLaneStatus), int(u'O'));
    EXPECT_EQ(rig.gear.InCount, 15);

    EXPECT_EQ(rig.calls[u"CloseSession"_s], 1);
    EXPECT_EQ(rig.calls[u"ClearData"_s], 1);
    EXPECT_EQ(rig.loadedTemplates,
        (QStringList {QString::number(int(DisplayTemplate::RaceRoad)),
            QString::number(int(DisplayTemplate::QualifyingRoad))}));
    EXPECT_TRUE(rig.changes.sessionUnsaved());
    // The change of session emptied the list of the first session's lines.
    EXPECT_EQ(rig.announcements.lines(),
        (QStringList {u"Clear Data - New Session found. 12:00:00.000"_s}));
    EXPECT_TRUE(rig.captions.isEmpty());

    // Both drivers apply the records' results the same way.
    EXPECT_EQ(rig.processor.LapChangedCars, (QStringList {u"7"_s, u"12"_s, u"3"_s}));
    EXPECT_EQ(rig.crossingsAtPitStart, std::vector<int32_t> {1});
}

INSTANTIATE_TEST_SUITE_P(TimerAndWorker, ParseDrivers, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "Worker" : "Timer"; });

// The main window hands its options over at every tick of the parse timer, also while the
// worker decodes a backlog of crossings (each reads the steering option); the worker works on
// the copy its batch was asked with. A ThreadSanitizer build checks that nothing else is shared.
TEST(ParseWorker, OptionsHandedOverWhileTheWorkerDecodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ParseRig rig(dir.filePath(u"rows.db"_s));
    rig.processor.setOptions({.UseThread = true});
    QFile log(vantrel::test::feedDataDir() + u"/parse/two_sessions.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QByteArray bytes = log.readAll();
    bytes.truncate(bytes.indexOf("$F\xA6N\xA6"
                                 "1\xA6R1\xA6"
                                 "COLD")); // the first session
    for (int i = 0; i < 5000; ++i)
        bytes += "$L\xA6N\xA6"
                 "1\xA6R1\xA6"
                 "12\xA6PI\r\n";
    rig.feed(bytes);
    rig.processor.ProcessInputTimer();
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; clock.elapsed() < 10000; ++tick) {
        rig.processor.setOptions(
            {.UseThread = true, .MonitorSteering = tick % 2 == 1, .MergePitLane = tick % 2 == 0});
        QThread::usleep(50);
        if (tick % 100 == 99) {
            QCoreApplication::processEvents(); // a batch ended by the session's start is finished
            if (rig.input.size() <= 4)
                break;
        }
    }
    ASSERT_TRUE(rig.drain());
    EXPECT_EQ(rig.rows(), (std::vector<QString> {u"R1/7/1/90000"_s, u"R1/12/1/91000"_s}));
    EXPECT_EQ(rig.model.LiveCompetitors[1].Telemetry.LastLineName, u"PI"_s);
}

TEST(ParseWorker, RefusedNewSessionDiscardsTheRestOfTheBuffer)
{
    ParseRig rig;
    rig.replay.FileOpen = true;
    rig.prompts.answer = false;
    rig.processor.setOptions({.UseThread = true});
    QFile log(vantrel::test::feedDataDir() + u"/parse/two_sessions.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    rig.feed(log.readAll());
    ASSERT_TRUE(rig.drain());

    EXPECT_EQ(rig.prompts.questions,
        QStringList {u"New Session Starting (Q2), okay to clear previous session (R1)?"_s});
    EXPECT_EQ(rig.model.LiveSessionInfo.SessionCode, u"R1"_s);
    EXPECT_EQ(rig.model.LiveCompetitors.length(), 2); // car 3 of Q2 was never decoded
    EXPECT_EQ(rig.input.size(), 0);
    EXPECT_EQ(rig.calls[u"ClearData"_s], 0);
}

} // namespace
