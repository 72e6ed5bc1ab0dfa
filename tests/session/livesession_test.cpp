#include "session/livesession.h"

#include "parserig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using vantrel::test::feedLine;
using vantrel::test::ParseRig;

namespace vantrel {
namespace {

// A record whose handler ends the pass's transaction behind its back: the pass then fails to
// commit, on whichever thread decodes.
void addCommitBreaker(ParseRig &rig)
{
    rig.gear.setHandler('B', [&rig](const QByteArray &) {
        QSqlQuery(rig.live.database().connection()).exec(u"COMMIT"_s);
        return 0;
    });
}

class CommitFailure : public testing::TestWithParam<bool>
{
};

// A pass that cannot be committed is never passed over silently: the user is told, the program
// log has the reason, and the next pass stores its rows in a transaction of its own.
TEST_P(CommitFailure, IsReportedAndTheNextPassStoresItsRows)
{
    const bool useThread = GetParam();
    QTemporaryDir dir;
    ParseRig rig(dir.filePath(u"session.db"_s));
    addCommitBreaker(rig);
    rig.processor.setOptions({.UseThread = useThread});
    rig.feed(feedLine({"$E", "N", "1", "R1", "7"}));
    ASSERT_TRUE(rig.drain());
    rig.feed(feedLine({"$B", "N", "1", "R1", "x"})
        + feedLine({"$C", "N", "1", "R1", "7", "1", "90000"}));
    ASSERT_TRUE(rig.drain());
    rig.feed(feedLine({"$C", "N", "1", "R1", "7", "2", "91000"}));
    ASSERT_TRUE(rig.drain());

    const QStringList errors = rig.events.reportedErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"The session database could not store the latest records"_s))
        << errors[0].toStdString();
    EXPECT_FALSE(
        rig.programLog.filter(u"*** Error in ProcessInput: parse pass not committed"_s).isEmpty());
    EXPECT_EQ(rig.rows(), (std::vector<QString> {u"R1/7/1/90000"_s, u"R1/7/2/91000"_s}));
    EXPECT_EQ(rig.model.LiveCompetitors[0].Laps, 2); // the model keeps every record
}

INSTANTIATE_TEST_SUITE_P(TimerAndWorker, CommitFailure, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "Worker" : "Timer"; });

TEST(ParseWorker, StoppedStaysStopped)
{
    ParseRig rig;
    rig.processor.setOptions({.UseThread = true});
    rig.feed(feedLine({"$E", "N", "1", "R1", "7"}) + feedLine({"$E", "N", "1", "R1", "8"}));
    rig.processor.ProcessInputTimer(); // asks the worker for a batch
    rig.processor.stopWorker();
    // A batch the worker finished before it stopped is still done on the main thread, and must
    // not start the worker again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.processor.workerRunning());
    EXPECT_FALSE(rig.processor.inputBusy().isSet());

    const int64_t cars = rig.model.LiveCompetitors.length();
    rig.feed(feedLine({"$E", "N", "1", "R1", "9"}));
    rig.processor.ProcessInputTimer();
    rig.processor.ProcessInput();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.processor.workerRunning());
    EXPECT_EQ(rig.model.LiveCompetitors.length(), cars);
}

// A snapshot that cannot be written at close is reported, and the session stays unsaved.
TEST(LiveSessionClose, FailedSnapshotIsReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"db"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    ParseRig rig(folder + u"/session.db"_s);
    rig.feed(feedLine({"$R", "N", "1", "R1", "Spring Race", "Race 1", "R"})
        + feedLine({"$E", "N", "1", "R1", "7"}) + feedLine({"$F", "N", "1", "R1", "G"}));
    ASSERT_TRUE(rig.drain());
    ASSERT_TRUE(rig.live.sessionNeedsSave());
    // The database's folder is gone, and a file stands in its place.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EQ(rig.live.saveSessionOnClose(), LiveSession::SnapshotSave::Failed);
    const QStringList errors = rig.events.reportedErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(u"Session NOT Saved "_s)) << errors[0].toStdString();
    EXPECT_TRUE(rig.live.sessionUnsaved());
}

} // namespace
} // namespace vantrel

namespace vantrel {
namespace {

// A restore never runs beside a parse pass: while one holds the input-busy flag it is refused,
// and afterwards it runs and lets go of the flag again.
TEST(LiveSessionRestore, IsRefusedWhileAParsePassHoldsTheInput)
{
    QTemporaryDir dir;
    ParseRig rig(dir.filePath(u"session.db"_s));
    {
        InputBusyScope parsing(rig.processor.inputBusy());
        ASSERT_TRUE(parsing);
        EXPECT_FALSE(rig.live.restoreSession(0).has_value());
        // Nor is the database switched to another file meanwhile.
        const QString before = rig.live.sessionDatabaseFile();
        EXPECT_FALSE(rig.live.openForRestore(dir.filePath(u"other.db"_s)));
        EXPECT_EQ(rig.live.sessionDatabaseFile(), before);
    }
    const std::optional<RestoreResult> result = rig.live.restoreSession(0);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->completed) << result->error.toStdString();
    EXPECT_FALSE(rig.processor.inputBusy().isSet());
}

} // namespace
} // namespace vantrel
