#include "platform/singleinstance.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;
using vantrel::EnsureSingleInstance;

namespace {

// The copies run as this test program, started again with only SingleInstanceCopy.Run selected.
// Each copy's test main gives it a runtime folder of its own; this variable names the shared one.
constexpr char SharedFolderVariable[] = "VANTREL_TEST_SINGLE_INSTANCE_FOLDER";
constexpr char HoldVariable[] = "VANTREL_TEST_SINGLE_INSTANCE_HOLD_MS";
constexpr char WentOn[] = "copy went on";

std::unique_ptr<QProcess> startCopy(
    const QString &sharedFolder, const QStringList &extra, int holdMs = 0)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SharedFolderVariable), sharedFolder);
    env.insert(QString::fromLatin1(HoldVariable), QString::number(holdMs));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QCoreApplication::applicationFilePath(),
        QStringList {u"--gtest_filter=SingleInstanceCopy.Run"_s} + extra);
    return process;
}

} // namespace

// Not a test of its own: the body of a copy started by the tests below.
TEST(SingleInstanceCopy, Run)
{
    const QByteArray shared = qgetenv(SharedFolderVariable);
    if (shared.isEmpty())
        GTEST_SKIP() << "runs only as a copy started by another test";
    qputenv("XDG_RUNTIME_DIR", shared);
    EXPECT_TRUE(EnsureSingleInstance(u"TfrmMain"_s));
    std::printf("%s\n", WentOn);
    std::fflush(stdout);
    QThread::msleep(qEnvironmentVariableIntValue(HoldVariable));
}

TEST(SingleInstance, SecondCopyAsksTheFirstToRaiseItsWindowAndEnds)
{
    // This test program is the first copy; the guard stays in its runtime folder until it ends.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    QString raised;
    vantrel::setActivateWindowHandler([&raised](const QString &name) { raised = name; });
    ASSERT_TRUE(EnsureSingleInstance(u"TfrmMain"_s));

    auto copy = startCopy(runtime, {});
    ASSERT_TRUE(vantrel::test::waitFor([&] { return copy->state() == QProcess::NotRunning; }, 15000));
    EXPECT_TRUE(vantrel::test::waitFor([&] { return !raised.isEmpty(); }, 5000));
    EXPECT_EQ(raised, u"TfrmMain"_s);
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 0);
    EXPECT_FALSE(copy->readAll().contains(WentOn));
    vantrel::setActivateWindowHandler({});
}

TEST(SingleInstance, UpdatingCopyWaitsForTheFirstToEnd)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    // The first copy holds the guard for 3 s after saying so; the second starts within that time.
    // Without its wait it would hand over and end without going on.
    auto first = startCopy(shared.path(), {u"-updating"_s}, 3000);
    QByteArray firstOutput;
    ASSERT_TRUE(
        vantrel::test::waitFor([&] { return (firstOutput += first->readAll()).contains(WentOn); }, 15000));

    auto second = startCopy(shared.path(), {u"/INSTALLING"_s});
    ASSERT_TRUE(vantrel::test::waitFor([&] { return second->state() == QProcess::NotRunning; }, 40000));
    EXPECT_TRUE(second->readAll().contains(WentOn));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(vantrel::test::waitFor([&] { return first->state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(first->exitCode(), 0);
}
