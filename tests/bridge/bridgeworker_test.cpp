#include "bridgerig.h"

#include "bridge/bridgeworker.h"
#include "model/rowhold.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

class TavrinWorkerTest : public testing::Test, public test::TavrinRig
{
protected:
    ~TavrinWorkerTest() override { worker.stop(); }

    void queue(const QString &text)
    {
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += text;
        }
        worker.wake();
    }
    // Runs the event loop for a while, for cases where nothing may happen.
    static void idle(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    TavrinBridgeWorker worker {module, recorder.handlers(rig.model, rig.input)};
};

// Every kind of line once, a failing one among them, the last line split.
const QString tavrinScript = u"#Comment Sending 2 Laps.\r\n"
                             "*DATASETS=a.b.c.d.DataSet:[{\"Code\":\"INDY\"}]\r\n"
                             "*OBJECTTYPES=Tavrin.Lap\r\n"
                             "*SERIES=a.b.c.d.Series:{\"Id\":1}\r\n"
                             "+a.b.Event:{\"Id\":2}\r\n"
                             "*a.b.Run:{\"Id\":3}\r\n"
                             "*a.b.Lap:{bad\r\n"
                             "*a.b.Lap:{\"Id\":4}\r\n"
                             "+a.b.RacePass:{\"Id\":5}\r\n"
                             "*a.b.RacePass:{\"Id\":6}\r\n"
                             "*a.b.TPMS:{\"Id\":7}\r\n"
                             "#Comment 2 Laps sent\r\n"
                             "*a.b.Flag:{\"Id\":8}\r\n"_s;
const QStringList tavrinScriptCalls = {u"Series:{\"Id\":1}"_s, u"Event:{\"Id\":2}"_s,
    u"Run:{\"Id\":3}"_s, u"Lap:{\"Id\":4}"_s, u"RacePass:{\"Id\":6}"_s, u"Flag:{\"Id\":8}"_s};

TEST_F(TavrinWorkerTest, OneScriptGivesTheSameCallsInBothForms)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        worker.start(mainThread);
        const size_t before = recorder.count();
        queue(tavrinScript.left(tavrinScript.size() - 5));
        queue(tavrinScript.right(5));
        ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= before + 6; }));
        const std::vector<test::TavrinCall> calls = recorder.calls();
        QStringList texts;
        for (size_t i = before; i < calls.size(); ++i) {
            texts << calls[i].text();
            EXPECT_EQ(calls[i].mainThreadForm, mainThread);
            EXPECT_EQ(calls[i].onMainThread, mainThread);
        }
        EXPECT_EQ(texts, tavrinScriptCalls);
        EXPECT_TRUE(debugLines().contains(
            u"--- ERROR ProcessTavrinMessage "_s + (mainThread ? u"4-"_s : u"1-"_s) + u"Lap:{bad"_s));
        worker.stop();
    }
    EXPECT_EQ(module.progress.LapTotal, 2);
    EXPECT_EQ(module.progress.StartGetLaps, 0);
}

TEST_F(TavrinWorkerTest, LinesEndingInLfAloneAreHandledAsCrLfOnes)
{
    QString lfOnly = tavrinScript;
    lfOnly.replace(u"\r\n"_s, u"\n"_s);
    QString mixed = tavrinScript;
    mixed.replace(u"}\r\n*"_s, u"}\n*"_s); // some lines each way
    ASSERT_NE(mixed, tavrinScript);
    for (const bool mainThread : {false, true}) {
        for (const QString &script : {lfOnly, mixed}) {
            SCOPED_TRACE(mainThread ? "main thread" : "worker");
            worker.start(mainThread);
            recorder.clear();
            queue(script.left(script.size() - 3));
            queue(script.right(3));
            ASSERT_TRUE(test::waitFor([&] { return recorder.count() >= 6; }));
            EXPECT_EQ(recorder.texts(), tavrinScriptCalls);
            worker.stop();
        }
    }
    EXPECT_EQ(module.progress.LapTotal, 2);
    EXPECT_EQ(module.progress.StartGetLaps, 0);
}

TEST_F(TavrinWorkerTest, AnIdleWorkerRunsNoPass)
{
    worker.start(false);
    idle(50);
    worker.wake(); // woken without a complete line
    queue(u"*a.b.Flag:{\"Id\":1}"_s);
    idle(50);
    EXPECT_EQ(worker.passes(), 0u);
    queue(u"\r\n"_s);
    // The pass is counted once its rows are committed, just after its handler ran.
    ASSERT_TRUE(test::waitFor([&] { return worker.passes() == 1; }));
    EXPECT_EQ(recorder.count(), 1u);
}

TEST_F(TavrinWorkerTest, APassWaitsForTheFeedAndReachesTheWindowsOnTheMainThread)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        worker.start(mainThread);
        const size_t before = recorder.count();
        const int refreshes = rig.calls[u"RefreshLapWindows"_s];
        ASSERT_TRUE(rig.processor.inputBusy().tryAcquire()); // the feed decodes
        queue(u"*a.b.Lap:{\"Id\":1}\r\n"_s);
        idle(60);
        EXPECT_EQ(recorder.count(), before);
        rig.processor.inputBusy().release();
        ASSERT_TRUE(test::waitFor([&] { return rig.calls[u"RefreshLapWindows"_s] > refreshes; }));
        EXPECT_EQ(recorder.count(), before + 1);
        EXPECT_EQ(rig.events.offMainThread, 0);
        // The worker lets the flag go after it handed the windows their work, which the main
        // thread may have run already.
        EXPECT_TRUE(test::waitFor([&] { return !rig.processor.inputBusy().isSet(); }));
        worker.stop();
    }
}

// Lines that arrive while a pass waits are taken by one further pass, not by one pass each.
TEST_F(TavrinWorkerTest, WakesWhileAPassWaitsAskForOneMorePass)
{
    std::atomic<int> asked {0};
    worker.setOptionsSource([&asked] {
        ++asked;
        return TavrinDispatchOptions {};
    });
    worker.start(false);
    const int atStart = asked;
    ASSERT_TRUE(rig.processor.inputBusy().tryAcquire()); // the feed decodes
    for (int i = 0; i < 100; ++i)
        queue(u"*a.b.Flag:{\"Id\":%1}\r\n"_s.arg(i));
    idle(20);
    EXPECT_LE(asked - atStart, 2);
    rig.processor.inputBusy().release();
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() == 100; }));
}

TEST_F(TavrinWorkerTest, TheMainThreadFormHandlesABoundedBatchPerPass)
{
    worker.start(true);
    QString many;
    for (int i = 0; i < TavrinBridgeWorker::MaxLinesPerPass + 10; ++i)
        many += u"*a.b.Flag:{\"Id\":%1}\r\n"_s.arg(i);
    queue(many);
    ASSERT_TRUE(test::waitFor([&] { return worker.passes() == 2; }));
    EXPECT_EQ(recorder.count(), size_t(TavrinBridgeWorker::MaxLinesPerPass + 10));
}

// The lines of a bulk transfer share long passes, so that a refresh reaches the databases in few
// transactions; the lines after its end are back to bounded passes.
TEST_F(TavrinWorkerTest, ABulkTransferSharesLongPassesAndTheLinesAfterItDoNot)
{
    // The count below must not depend on how fast this machine handles a thousand lines.
    worker.setBulkPassMs(600000);
    worker.start(true);
    const int bulk = 2 * TavrinBridgeWorker::MaxLinesPerPass;
    const int after = TavrinBridgeWorker::MaxLinesPerPass + 10;
    QString text = u"#Comment Sending %1 Laps.\r\n"_s.arg(bulk);
    for (int i = 0; i < bulk; ++i)
        text += u"*a.b.Flag:{\"Id\":%1}\r\n"_s.arg(i);
    text += u"#Comment %1 Laps sent.\r\n"_s.arg(bulk);
    for (int i = 0; i < after; ++i)
        text += u"*a.b.Flag:{\"Id\":%1}\r\n"_s.arg(bulk + i);
    queue(text);
    ASSERT_TRUE(test::waitFor([&] { return recorder.count() == size_t(bulk + after); }));
    // The transfer and its end in one pass, then the rest in two bounded ones.
    EXPECT_EQ(worker.passes(), 3u);
}

// A bulk transfer's crossing and section rows wait for the end of their pass from the transfer's
// first object on, in either form, also in the pass whose first line is the transfer's opening
// comment (before the transfer counts as running).
TEST_F(TavrinWorkerTest, ABulkTransfersRowsAreHeldFromItsFirstObject)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        std::vector<bool> held;
        TavrinHandlers handlers = recorder.handlers(rig.model, rig.input);
        const TavrinHandlerFunction sectionTime = handlers[size_t(TavrinHandler::SectionTime)];
        handlers[size_t(TavrinHandler::SectionTime)]
            = [&, sectionTime](TavrinHandlerContext &context, const QString &json) {
                  held.push_back(RowsHeldNow(rig.live.database().connection()));
                  sectionTime(context, json);
              };
        worker.stop();
        worker.setHandlers(handlers);
        worker.setBulkPassMs(600000);
        worker.start(mainThread);
        recorder.clear();
        const int bulk = 3;
        QString text = u"#Comment Sending %1 SectionTimes.\r\n"_s.arg(bulk);
        for (int i = 0; i < bulk; ++i)
            text += u"*a.b.SectionTime:{\"Id\":%1}\r\n"_s.arg(i);
        text += u"#Comment %1 SectionTimes sent.\r\n"_s.arg(bulk);
        queue(text);
        ASSERT_TRUE(test::waitFor([&] { return recorder.count() == size_t(bulk); }));
        worker.stop();
        EXPECT_EQ(held, std::vector<bool>(size_t(bulk), true));
    }
}

// A layout object that asks for the track to be defined ends its pass: the track is defined
// on the main thread before the next line (a refresh's laps and standings) is taken, in either
// form.
TEST_F(TavrinWorkerTest, TheLinesAfterATrackDefinitionAreTakenOnTheDefinedTrack)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        std::atomic<int> lapsBeforeTheDefinition {0};
        TavrinHandlers handlers = recorder.handlers(rig.model, rig.input);
        const TavrinHandlerFunction solution = handlers[size_t(TavrinHandler::TrackSolution)];
        handlers[size_t(TavrinHandler::TrackSolution)]
            = [&, solution](TavrinHandlerContext &context, const QString &json) {
                  solution(context, json);
                  module.requestDefineTrack();
              };
        const TavrinHandlerFunction lap = handlers[size_t(TavrinHandler::Lap)];
        handlers[size_t(TavrinHandler::Lap)]
            = [&, lap](TavrinHandlerContext &context, const QString &json) {
                  if (module.trackDefinitionRequested())
                      ++lapsBeforeTheDefinition;
                  lap(context, json);
              };
        TavrinBridgeWorker own {module, handlers};
        own.start(mainThread);
        recorder.clear();
        {
            const QMutexLocker lock(&module.streamcriticalsection);
            module.instream += u"*a.b.TrackSolution:{\"Id\":1}\r\n*a.b.Lap:{\"Id\":2}\r\n"_s;
        }
        own.wake();
        ASSERT_TRUE(test::waitFor([&] { return recorder.count() == 2; }));
        EXPECT_EQ(lapsBeforeTheDefinition, 0);
        EXPECT_FALSE(module.trackDefinitionRequested());
        own.stop();
    }
}

// A pass whose transaction cannot be committed is reported as a pass of the parse loop is, in
// either form, and the worker goes on.
TEST_F(TavrinWorkerTest, AFailedCommitIsReportedAsTheParseLoopsIs)
{
    for (const bool mainThread : {false, true}) {
        SCOPED_TRACE(mainThread ? "main thread" : "worker");
        TavrinHandlers handlers = recorder.handlers(rig.model, rig.input);
        handlers[size_t(TavrinHandler::Flag)] = [this](TavrinHandlerContext &, const QString &) {
            // Ends the pass's transaction behind its back.
            QSqlQuery(rig.live.database().connection()).exec(u"COMMIT"_s);
        };
        worker.stop();
        worker.setHandlers(handlers);
        worker.start(mainThread);
        const qsizetype before = rig.events.reportedErrors().size();
        queue(u"*a.b.Flag:{\"Id\":1}\r\n"_s);
        ASSERT_TRUE(test::waitFor([&] { return rig.events.reportedErrors().size() > before; }));
        EXPECT_TRUE(rig.events.reportedErrors().last().startsWith(
            u"The session database could not store the latest records"_s));
        queue(u"*a.b.Run:{\"Id\":2}\r\n"_s);
        ASSERT_TRUE(test::waitFor([&] { return recorder.count() > 0; }));
        EXPECT_EQ(recorder.texts().last(), u"Run:{\"Id\":2}"_s);
        worker.stop();
        recorder.clear();
    }
}

} // namespace
