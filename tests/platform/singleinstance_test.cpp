#include "platform/singleinstance.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// A copy started with this variable set holds the guard until the file it names exists.
constexpr char HoldVariable[] = "VANTREL_TEST_SINGLE_INSTANCE_HOLD_UNTIL";
constexpr char WentOn[] = "copy went on";
constexpr char Waiting[] = "waiting for the running copy to end";
// Starting a copy of this program on a loaded machine can take many seconds: the deadlines
// only keep a broken case from hanging the suite.
constexpr int CopyDeadlineMs = 120000;

std::unique_ptr<QProcess> startCopy(
    const QString &sharedFolder, const QStringList &extra, const QString &holdUntil = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SharedFolderVariable), sharedFolder);
    env.insert(QString::fromLatin1(HoldVariable), holdUntil);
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
    const QString holdUntil = qEnvironmentVariable(HoldVariable);
    const QDeadlineTimer deadline(CopyDeadlineMs);
    while (!holdUntil.isEmpty() && !QFileInfo::exists(holdUntil) && !deadline.hasExpired())
        QThread::msleep(20);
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
    ASSERT_TRUE(vantrel::test::waitFor(
        [&] { return copy->state() == QProcess::NotRunning; }, CopyDeadlineMs));
    EXPECT_TRUE(vantrel::test::waitFor([&] { return !raised.isEmpty(); }, CopyDeadlineMs));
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
    // The first copy holds the guard until the second has said that it waits for it; without its
    // wait the second would hand over and end without going on.
    const QString release = QDir(shared.path()).filePath(u"release"_s);
    auto first = startCopy(shared.path(), {u"-updating"_s}, release);
    QByteArray firstOutput;
    ASSERT_TRUE(vantrel::test::waitFor(
        [&] { return (firstOutput += first->readAll()).contains(WentOn); }, CopyDeadlineMs));

    auto second = startCopy(shared.path(), {u"/INSTALLING"_s});
    QByteArray secondOutput;
    ASSERT_TRUE(vantrel::test::waitFor(
        [&] { return (secondOutput += second->readAll()).contains(Waiting); }, CopyDeadlineMs))
        << secondOutput.constData();
    EXPECT_FALSE(secondOutput.contains(WentOn));
    QFile(release).open(QIODevice::WriteOnly);
    ASSERT_TRUE(vantrel::test::waitFor(
        [&] { return second->state() == QProcess::NotRunning; }, CopyDeadlineMs));
    EXPECT_TRUE((secondOutput + second->readAll()).contains(WentOn));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(vantrel::test::waitFor(
        [&] { return first->state() == QProcess::NotRunning; }, CopyDeadlineMs));
    EXPECT_EQ(first->exitCode(), 0);
}
