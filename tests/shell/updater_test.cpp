/*
 * Runs the updater window against a local HTTPS server that stands for the update site: a check
 * reads the version file, a download fetches the package and its signature, and an install
 * replaces the program file. The fixture points the window at temporary folders and a test key,
 * and swaps starting and ending the program for recorders, so the test process is neither
 * relaunched nor closed. serveUpdate has to come before the check, and the buttons become usable
 * in turn: Download after a newer version is found, Install after the download.
 */
#include "shell/updater.h"

#include "shell/usermessage.h"

#include "support/eventwait.h"
#include "support/localhttpserver.h"
#include "support/updatekeys.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <sodium.h>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::LocalHttpServer;
using vantrel::test::sign;
using vantrel::test::testKeys;
using vantrel::test::waitFor;

namespace {

class UpdaterWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.isListening());
        m_programFile = m_dir.filePath(u"program/vantrel"_s);
        // QFile does not create missing folders, so the program's folder must exist before the
        // file is opened for writing.
        QDir().mkpath(QFileInfo(m_programFile).absolutePath());
        QFile program(m_programFile);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("running program");
        program.close();

        UpdaterSetup setup;
        setup.checkUrl = m_server.url(u"/updates/vantrel.txt"_s);
        setup.downloadFolder = m_dir.filePath(u"Downloads"_s);
        setup.cacheFolder = m_dir.filePath(u"cache"_s);
        setup.caFile = LocalHttpServer::certificateFile();
        setup.publicKey = testKeys().publicKey;
        setup.programFile = m_programFile;
        setup.startProgram = [this](const QString &program, const QStringList &arguments) {
            m_started << program + u' ' + arguments.join(u' ');
            return true;
        };
        setup.endProgram = [this] { ++m_ended; };
        m_updater = std::make_unique<TKelvoUpdater>(setup);
        // The earlier handler is kept so that TearDown can put it back; the new one captures this
        // fixture and must not outlive it.
        m_previousMessages = SetUserMessageHandler(
            [this](UserMessageKind, const QString &text) { m_messages << text; });
    }

    void TearDown() override { SetUserMessageHandler(m_previousMessages); }

    void serveUpdate(
        const QByteArray &version, const QByteArray &package, const QByteArray &signature)
    {
        // The version file is registered under the path with the query that names the running
        // version, as that is the request the check is expected to send. The signature lies beside
        // the package under the same name plus .sig.
        const QByteArray query = "?version=" + m_updater->currentversion().toUtf8();
        m_server.set("/updates/vantrel.txt" + query,
            {"200 OK",
                "[Updater]\nVersion=" + version
                    + "\ndate=03/07/2025\nURL=" + m_server.url(u"/files/vantrel"_s).toUtf8() + "\n",
                -1});
        m_server.set("/files/vantrel", {"200 OK", package, -1});
        m_server.set("/files/vantrel.sig", {"200 OK", signature, -1});
    }

    // Check, download and install as the user would click them.
    void checkDownloadInstall()
    {
        // The answer comes later through a callback, and the optional tells no answer yet from a
        // false one. A failed ASSERT leaves just this helper, so the calling test still runs its
        // own checks.
        std::optional<bool> newer;
        m_updater->NeedUpdate([&newer](bool answer) { newer = answer; });
        ASSERT_TRUE(waitFor([&] { return newer.has_value(); }));
        ASSERT_TRUE(*newer);
        ASSERT_TRUE(m_updater->btnDownloadUpdate->isEnabled());
        m_updater->btnDownloadUpdate->click();
        ASSERT_TRUE(waitFor([&] { return !m_updater->busy(); }));
        // The window's log is printed on failure, since the enabled state alone does not tell why
        // a download failed.
        ASSERT_TRUE(m_updater->btnInstallUpdate->isEnabled())
            << m_updater->mmoUpdate->toPlainText().toStdString();
        m_updater->btnInstallUpdate->click();
        ASSERT_TRUE(waitFor([&] { return !m_updater->busy(); }));
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server {LocalHttpServer::Protocol::Https};
    QString m_programFile;
    // Declared after the folder and the server, so it is destroyed before them.
    std::unique_ptr<TKelvoUpdater> m_updater;
    QStringList m_started;
    int m_ended = 0;
    QStringList m_messages;
    UserMessageHandler m_previousMessages;
};

TEST_F(UpdaterWindowTest, ShowsTheProgramsIdentity)
{
    EXPECT_EQ(m_updater->objectName(), u"KelvoUpdater"_s);
    // A label that is not found yields a marker text, so the comparison fails readably instead of
    // dereferencing null.
    const auto label = [this](const char *name) {
        const auto *found = m_updater->findChild<QLabel *>(QString::fromLatin1(name));
        return found ? found->text() : u"<missing>"_s;
    };
    EXPECT_EQ(label("labApplicationName"), u"Vantrel"_s);
    EXPECT_EQ(label("labDeveloper"), u"Gadrel"_s);
    EXPECT_EQ(label("labApplication"), u"Application"_s);
    EXPECT_EQ(label("labConnectionState"), u"Connection"_s);
    EXPECT_FALSE(m_updater->currentversion().isEmpty());
    EXPECT_EQ(label("labApplicationVersion"), m_updater->currentversion());
    EXPECT_EQ(m_updater->windowTitle(), u"About: Vantrel version "_s + m_updater->currentversion());
    EXPECT_FALSE(m_updater->btnDownloadUpdate->isEnabled());
    EXPECT_FALSE(m_updater->btnInstallUpdate->isEnabled());
}

TEST_F(UpdaterWindowTest, NewerSignedVersionIsInstalledAndTheProgramRestarted)
{
    serveUpdate("99999.0.0.0", "new program", sign("new program"));

    checkDownloadInstall();

    EXPECT_EQ(m_updater->updateversion(), u"99999.0.0.0"_s);
    // The served 03/07/2025 is read month first, as 7 March.
    EXPECT_EQ(m_updater->updatedate(), QDate(2025, 3, 7));
    EXPECT_EQ(test::FileContents(m_programFile), "new program");
    // The recorder joins path and arguments with a blank, so this also shows that -UPDATING is the
    // sole argument.
    EXPECT_EQ(m_started, QStringList {m_programFile + u" -UPDATING"_s});
    EXPECT_EQ(m_ended, 1);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

TEST_F(UpdaterWindowTest, TamperedPackageIsRefusedAndTheProgramKeepsRunning)
{
    // The signature is genuine but made over other bytes, so it is the match with the package that
    // fails. Install is still enabled after the download, as the helper requires, so the button's
    // state does not reveal the mismatch.
    serveUpdate("99999.0.0.0", "new program", sign("other bytes"));

    checkDownloadInstall();

    EXPECT_EQ(test::FileContents(m_programFile), "running program");
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_EQ(m_ended, 0);
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_F(UpdaterWindowTest, SameVersionIsUpToDate)
{
    // No download follows, so the package and signature can be any bytes.
    serveUpdate(m_updater->currentversion().toUtf8(), "x", "y");
    std::optional<bool> newer;
    m_updater->NeedUpdate([&newer](bool answer) { newer = answer; });
    ASSERT_TRUE(waitFor([&] { return newer.has_value(); }));
    EXPECT_FALSE(*newer);
    EXPECT_EQ(m_updater->labApplicationVersion->text(),
        u"Current: "_s + m_updater->currentversion() + u" is up to date ("_s
            + m_updater->currentversion() + u")."_s);
}

} // namespace
