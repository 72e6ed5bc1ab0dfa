/*
 * Runs the bridge installer against zip archives made on the spot and served over HTTPS by a local
 * server. A test builds an archive, serves it with a signature beside it and then calls install,
 * which aims a request at the server and at folders under one temporary directory. The serving has
 * to come first, since the server answers with whatever was set last. The outcome, the user's
 * message and the files on disk are then checked together, so that a refusal also proves that
 * nothing was left behind.
 */
#include "bridge/bridgeinstall.h"

#include "platform/archive.h"
#include "support/localhttpserver.h"
#include "support/updatekeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::LocalHttpServer;

namespace {

class TavrinInstallTest : public testing::Test
{
protected:
    TavrinInstallTest()
    {
        for (const QString &folder : {u"program"_s, u"data"_s, u"download"_s, u"src"_s})
            QDir().mkpath(dir.filePath(folder));
    }

    // An archive of the given entries (name -> content), served with the signature given.
    QByteArray archive(const std::vector<std::pair<QString, QByteArray>> &entries)
    {
        // Each content goes to a numbered file, src/1, src/2 and so on, and the entry's name
        // travels only in its ZipSource. A name such as "../evil.sh" thus gets into the archive
        // without being used as a path here.
        std::vector<ZipSource> sources;
        int n = 0;
        for (const auto &[name, content] : entries) {
            const QString file = dir.filePath(u"src/%1"_s.arg(++n));
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(content);
            // Closed before the archive is written, so that no content is still in the buffer when
            // the file is read by its path.
            f.close();
            sources.push_back({file, name});
        }
        const QString zip = dir.filePath(u"made.zip"_s);
        WriteZipArchive(zip, sources);
        QFile f(zip);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void serve(const QByteArray &zip, const QByteArray &signature)
    {
        // The request carries the archive's address alone, so the signature has to sit at that
        // address with ".sig" added.
        server.set("/vantrel/kelvoTavrinBridge.zip", {"200 OK", zip, -1});
        server.set("/vantrel/kelvoTavrinBridge.zip.sig", {"200 OK", signature, -1});
    }
    TavrinInstallResult install(bool programFolderWritable = true)
    {
        TavrinInstallRequest request;
        request.archiveUrl = server.url(u"/vantrel/kelvoTavrinBridge.zip"_s);
        request.downloadFolder = dir.filePath(u"download"_s);
        request.caFile = LocalHttpServer::certificateFile();
        request.publicKey = test::testKeys().publicKey;
        request.programFolder = dir.filePath(u"program"_s);
        request.dataFolder = dir.filePath(u"data"_s);
        // Only the program folder can be reported as not writable, which tests the fallback
        // without changing real permissions.
        request.folderWritable = [this, programFolderWritable](const QString &folder) {
            return programFolderWritable || folder != dir.filePath(u"program"_s);
        };
        return InstallTavrinBridge(request);
    }
    bool installedIn(const QString &folder, const QString &file)
    {
        return QFile::exists(QDir(dir.filePath(folder)).filePath(file));
    }

    QTemporaryDir dir;
    LocalHttpServer server {LocalHttpServer::Protocol::Https};
};

TEST_F(TavrinInstallTest, AVerifiedArchiveInstallsBothBridgePrograms)
{
    const QByteArray zip = archive({{u"kelvoTavrinBridge.exe"_s, "bridge"}, {u"lib/a.so"_s, "a"}});
    serve(zip, test::sign(zip));
    const TavrinInstallResult result = install();
    EXPECT_EQ(result.outcome, TavrinInstallOutcome::Installed) << result.log.join(u'\n').toStdString();
    // No entry of the archive has this name: the installer has to make this program itself.
    EXPECT_TRUE(installedIn(u"program"_s, u"kelvoTavrinBridge-Telemetry.exe"_s));
    EXPECT_TRUE(installedIn(u"program"_s, u"lib/a.so"_s));
    EXPECT_TRUE(TavrinInstallMessage(result).isEmpty());
}

TEST_F(TavrinInstallTest, AProgramFolderThatCannotBeWrittenLeavesItToTheDataFolder)
{
    const QByteArray zip = archive({{u"kelvoTavrinBridge.exe"_s, "bridge"}});
    serve(zip, test::sign(zip));
    EXPECT_EQ(install(false).outcome, TavrinInstallOutcome::Installed);
    EXPECT_TRUE(installedIn(u"data"_s, u"kelvoTavrinBridge.exe"_s));
    EXPECT_FALSE(installedIn(u"program"_s, u"kelvoTavrinBridge.exe"_s));
}

TEST_F(TavrinInstallTest, ABadSignatureOrAnEntryLeavingTheFolderInstallsNothing)
{
    const QByteArray good = archive({{u"kelvoTavrinBridge.exe"_s, "bridge"}});
    // A well-made signature over different bytes, so the refusal comes from the mismatch and not
    // from an unreadable signature.
    serve(good, test::sign("other bytes"));
    EXPECT_EQ(install().outcome, TavrinInstallOutcome::Refused);

    const QByteArray escaping
        = archive({{u"kelvoTavrinBridge.exe"_s, "bridge"}, {u"../evil.sh"_s, "evil"}});
    // Signed correctly, so that only the entry's path can cause the refusal.
    serve(escaping, test::sign(escaping));
    const TavrinInstallResult result = install();
    EXPECT_EQ(result.outcome, TavrinInstallOutcome::Refused);
    EXPECT_TRUE(TavrinInstallMessage(result).startsWith(u"kelvoTavrinBridge.exe not installed."_s));
    EXPECT_FALSE(installedIn(u"program"_s, u"kelvoTavrinBridge.exe"_s));
    // The program, data and download folders lie directly under dir, so "../evil.sh" unpacked in
    // one of them would land here.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"evil.sh"_s)));
}

TEST_F(TavrinInstallTest, WithoutAnAddressOrAProgramTheUserIsTold)
{
    // The request is left as constructed, without an archive address.
    TavrinInstallRequest request;
    const TavrinInstallResult none = InstallTavrinBridge(request);
    EXPECT_EQ(none.outcome, TavrinInstallOutcome::NoAddress);
    EXPECT_EQ(TavrinInstallMessage(none),
        u"kelvoTavrinBridge.exe not installed. No address is set for the bridge program's archive."_s);

    // The signature is good, so the missing program gets its own outcome and not Refused.
    const QByteArray zip = archive({{u"readme.txt"_s, "x"}});
    serve(zip, test::sign(zip));
    const TavrinInstallResult result = install();
    EXPECT_EQ(result.outcome, TavrinInstallOutcome::NoProgram);
    EXPECT_TRUE(TavrinInstallMessage(result).startsWith(u"kelvoTavrinBridge.exe not installed. "
                                                        "Could not find kelvoTavrinBridge.exe in "
                                                        "downloaded archive."_s));
}

} // namespace
