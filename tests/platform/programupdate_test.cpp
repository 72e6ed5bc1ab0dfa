/*
 * Follows an update through its stages: comparing versions, asking the server, downloading the
 * package with its signature, and installing it over the program with a backup beside it. The
 * fixture gives each of its tests a temporary folder with a small stand-alone "program" and a
 * local HTTPS server, which answers with what the test has set. Download and install meet only
 * through files, the package and its .sig, so install tests can write these by hand and skip the
 * server. Refusals are judged by the folder as well as the outcome: the program must keep its
 * bytes and nothing may appear beside it.
 */
#include "platform/programupdate.h"

#include "platform/archive.h"

#include "support/localhttpserver.h"
#include "support/updatekeys.h"
#include "zipwriter.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sodium.h>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::LocalHttpServer;
using vantrel::test::sign;
using vantrel::test::testKeys;
using vantrel::test::ZipWriter;

namespace {

// -- Versions ------------------------------------------------------------------------------------

struct VersionCase
{
    const char *update;
    const char *current;
    // False covers three cases alike: the update is older, it is equal, or one of the two texts is
    // no version.
    bool newer;
};

std::ostream &operator<<(std::ostream &out, const VersionCase &c)
{
    return out << c.update << " vs " << c.current;
}

class VersionOrder : public testing::TestWithParam<VersionCase>
{
};

// The label and NeedUpdate must agree: both compare the parts as numbers.
TEST_P(VersionOrder, LabelAndTestAgreeOnNumbers)
{
    const VersionCase &c = GetParam();
    const QString update = QString::fromLatin1(c.update);
    const QString current = QString::fromLatin1(c.current);
    // Note the argument order: IsNewerVersion takes the update first, UpdateVersionLabel takes the
    // current version first. Swapping them in one call would break the agreement tested here.
    EXPECT_EQ(IsNewerVersion(update, current), c.newer);
    const VersionLabel label = UpdateVersionLabel(current, update);
    EXPECT_EQ(label.newVersion, c.newer);
    EXPECT_EQ(label.text,
        c.newer ? u"Current: "_s + current + u". New version available: "_s + update + u'.'
                : u"Current: "_s + current + u" is up to date ("_s + update + u")."_s);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionOrder,
    testing::Values(VersionCase {"4.2.10.0", "4.2.9.7", true},
        VersionCase {"4.2.9.7", "4.2.10.0", false}, VersionCase {"4.2.17.3", "4.2.17.3", false},
        VersionCase {"4.3", "4.2.9.9", true}, // missing parts are 0
        VersionCase {"4.2", "4.2.0.0", false}, VersionCase {"10.0.0.0", "9.99.99.99", true},
        VersionCase {" 4 . 2 . 10 . 0 ", "4.2.9.7", true}, // parts are trimmed
        VersionCase {"4.2.x.0", "4.2.0.0", false}, // a part that is no number
        VersionCase {"5.0.0.0", "N/A", false}, VersionCase {"N/A", "4.2.9.7", false},
        VersionCase {"4.2.9.7.1", "4.2.9.6", false}, // five parts are no version
        VersionCase {"4.-1.0.0", "4.0.0.0", false}, VersionCase {"", "4.2.9.7", false}));

TEST(UpdateSignature, OnlyTheMakersKeyOverTheExactBytesVerifies)
{
    const QByteArray data = "program bytes";
    const QByteArray signature = sign(data);
    EXPECT_TRUE(VerifySignature(data, signature, testKeys().publicKey));
    // One letter differs and the length stays the same, so only the content can make this fail.
    EXPECT_FALSE(VerifySignature("program bytez", signature, testKeys().publicKey));
    QByteArray otherSecret(crypto_sign_SECRETKEYBYTES, 0);
    QByteArray otherPublic(crypto_sign_PUBLICKEYBYTES, 0);
    // A second, proper key pair: its signature over the data is well formed, but it belongs to
    // someone other than the holder of the test key.
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(otherPublic.data()),
        reinterpret_cast<unsigned char *>(otherSecret.data()));
    EXPECT_FALSE(VerifySignature(data, sign(data, otherSecret), testKeys().publicKey));
    // A detached libsodium signature has 64 bytes, and the library's verify call takes no length
    // for it. One of 63 must therefore be turned down by its size, or a byte past its end would be
    // read.
    EXPECT_FALSE(VerifySignature(data, signature.left(63), testKeys().publicKey));
    EXPECT_FALSE(VerifySignature(data, signature, QByteArray())); // a build without a key
}

// -- Check, download and install against a local HTTPS server -------------------------------------

class UpdaterTest : public testing::Test
{
protected:
    // A fatal assertion here keeps the test body from running, so no test works without its folder
    // or server. The program folder is not created separately; WriteFile is relied on for that.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.isListening());
        m_programFile = m_dir.filePath(u"program/vantrel"_s);
        test::WriteFile(m_programFile, "running program");
        // The execute bits are added to those the file already has, so that a test can see whether
        // the program is still executable after it was replaced.
        QFile::setPermissions(m_programFile,
            QFile::permissions(m_programFile) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        m_downloads = m_dir.filePath(u"Downloads"_s);
    }

    // Passing a null caFile leaves the server's certificate unknown to the check; by default the
    // server's own certificate file is used and the connection can be verified.
    UpdateCheck check(const QString &caFile = LocalHttpServer::certificateFile())
    {
        UpdateCheckRequest request;
        request.checkUrl = m_server.url(u"/updates/vantrel.txt"_s);
        request.currentVersion = u"4.2.9.7"_s;
        request.cacheFolder = m_dir.filePath(u"cache"_s);
        request.caFile = caFile;
        return CheckForUpdate(request);
    }

    void serveInfo(const QByteArray &text)
    {
        // The server looks answers up by path and query together. The version here must equal the
        // currentVersion that check() sends, or the information is not found.
        m_server.set("/updates/vantrel.txt?version=4.2.9.7", {"200 OK", text, -1});
    }

    // Serves a package and, unless signature is null, its signature.
    void servePackage(const QByteArray &name, const QByteArray &data, const QByteArray &signature)
    {
        m_server.set("/files/" + name, {"200 OK", data, -1});
        // Null and empty differ: QByteArray() sets no answer for the .sig address, while an empty
        // but non-null array would be served as an empty signature file.
        if (!signature.isNull())
            m_server.set("/files/" + name + ".sig", {"200 OK", signature, -1});
    }

    // The request carries no public key, so the download can only see that a signature came along.
    // Whether it fits the package is decided in install().
    PackageDownload download(const QString &name)
    {
        PackageDownloadRequest request;
        request.packageUrl = m_server.url(u"/files/"_s + name);
        request.downloadFolder = m_downloads;
        request.caFile = LocalHttpServer::certificateFile();
        return DownloadPackage(request);
    }

    InstallResult install(const QString &packageFile)
    {
        InstallRequest request;
        request.packageFile = packageFile;
        request.programFile = m_programFile;
        request.currentVersion = u"4.2.9.7"_s;
        request.publicKey = testKeys().publicKey;
        // Left empty by all tests but one. Calling an empty std::function throws, so
        // InstallPackage has to test it first and must not take its absence as a refusal.
        request.folderWritable = m_folderWritable;
        return InstallPackage(request);
    }

    // Hidden files are listed too, so a temporary file left behind shows up as well as a backup.
    // Sorting by name makes the list comparable.
    QStringList programFolder() const
    {
        return QDir(QFileInfo(m_programFile).absolutePath())
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Unchanged bytes alone would not be enough: a refused install must also leave no backup and
    // no half-written file in the program folder.
    void expectNothingReplaced()
    {
        EXPECT_EQ(test::FileContents(m_programFile), "running program");
        EXPECT_EQ(programFolder(), QStringList {u"vantrel"_s});
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server {LocalHttpServer::Protocol::Https};
    QString m_programFile;
    QString m_downloads;
    std::function<bool(const QString &)> m_folderWritable;
};

TEST_F(UpdaterTest, CheckReadsTheInformationAndSendsOnlyTheVersion)
{
    serveInfo(
        "[Updater]\r\nVersion=4.2.10.0\r\ndate=03/07/2025\r\nURL=https://host/files/vantrel\r\n");

    const UpdateCheck result = check();

    EXPECT_TRUE(result.reached);
    EXPECT_EQ(result.info.version, u"4.2.10.0"_s);
    // The date is read month first: 03/07/2025 is 7 March, not 3 July.
    EXPECT_EQ(result.info.date, QDate(2025, 3, 7));
    EXPECT_EQ(result.info.url, u"https://host/files/vantrel"_s);
    EXPECT_TRUE(IsNewerVersion(result.info.version, u"4.2.9.7"_s));
    const QString address = m_server.url(u"/updates/vantrel.txt"_s);
    // No answer is set for the Register address, so the log opens with that failure. The check
    // still goes on and reaches the information file, which makes the version report optional.
    EXPECT_EQ(result.log,
        (QStringList {u"Could not register version info: "_s
                + m_server.url(u"/updates/Register/?version=4.2.9.7"_s),
            u"Connecting to server: "_s + address, u"Version=4.2.10.0"_s, u"Updated 03/07/2025"_s,
            u"URL:https://host/files/vantrel"_s}));
    // The server learns the running version and nothing about the machine or its user.
    EXPECT_EQ(m_server.requested(),
        (QList<QByteArray> {
            "/updates/Register/?version=4.2.9.7", "/updates/vantrel.txt?version=4.2.9.7"}));
}

TEST_F(UpdaterTest, AnsweredVersionReportLeavesNothingInTheCache)
{
    serveInfo("[Updater]\nVersion=4.2.10.0\n");
    // The body "thanks" is there to be dropped: if the report's answer were stored like the
    // information file, the cache would hold a second file.
    m_server.set("/updates/Register/?version=4.2.9.7", {"200 OK", "thanks", -1});

    const UpdateCheck result = check();

    EXPECT_TRUE(result.reached);
    // With the report answered, the failure line that otherwise comes first is absent.
    EXPECT_EQ(
        result.log.first(), u"Connecting to server: "_s + m_server.url(u"/updates/vantrel.txt"_s));
    EXPECT_EQ(QDir(m_dir.filePath(u"cache"_s)).entryList(QDir::Files | QDir::Hidden),
        QStringList {u"vantrel.txt"_s});
}

TEST_F(UpdaterTest, ADateThatIsNoDateDoesNotEndTheCheck)
{
    // Month 13 and day 45 cannot form a date. The field becomes an invalid QDate while the log
    // repeats the text as sent.
    serveInfo("[Updater]\nVersion=4.3\ndate=2025-13-45\n");

    const UpdateCheck result = check();

    EXPECT_TRUE(result.reached);
    EXPECT_FALSE(result.info.date.isValid());
    // A missing URL stays empty in the result; "N/A" is put in its place only for the log.
    EXPECT_TRUE(result.info.url.isEmpty());
    EXPECT_TRUE(result.log.contains(u"Updated 2025-13-45"_s));
    EXPECT_TRUE(result.log.contains(u"URL:N/A"_s));
}

TEST_F(UpdaterTest, InformationWithoutVersionShowsWhatTheServerSent)
{
    serveInfo("<html>maintenance</html>");

    const UpdateCheck result = check();

    // The server did answer with 200 here, so reached means that usable information arrived, not
    // merely that a connection was made.
    EXPECT_FALSE(result.reached);
    EXPECT_TRUE(result.log.contains(u"<html>maintenance</html>"_s));
    EXPECT_EQ(result.log.last(),
        u"Connection to Server failed. Update Information not available. Please try again later."_s);
}

TEST_F(UpdaterTest, AnUnreachableOrUntrustedServerIsOnlyLogged)
{
    // The information is complete and newer than the running version, so the failures below cannot
    // be blamed on its content.
    serveInfo("[Updater]\nVersion=9.0.0.0\n");
    const QString failure = u"Could not reach update server: "_s
        + m_server.url(u"/updates/vantrel.txt?version=4.2.9.7"_s);

    // The system's certificates do not vouch for the test server: no verification, no update,
    // and the log says why.
    const UpdateCheck untrusted = check(QString());
    EXPECT_FALSE(untrusted.reached);
    EXPECT_TRUE(untrusted.log.last().startsWith(failure + u": "_s))
        << untrusted.log.last().toStdString();
    EXPECT_TRUE(untrusted.log.last().contains(u"certificate"_s, Qt::CaseInsensitive))
        << untrusted.log.last().toStdString();

    // Replaces the answer at the same address. The certificate is accepted this time, which leaves
    // the status 404 as the only reason to fail.
    m_server.set("/updates/vantrel.txt?version=4.2.9.7", {"404 Not Found", "gone", -1});
    const UpdateCheck missing = check();
    EXPECT_FALSE(missing.reached);
    EXPECT_TRUE(missing.log.last().startsWith(failure + u": "_s))
        << missing.log.last().toStdString();
    EXPECT_TRUE(missing.log.last().contains(u"404"_s)) << missing.log.last().toStdString();

    // Built by hand because check() takes its address from the HTTPS server. An address with plain
    // http has to end as not reached too.
    UpdateCheckRequest plain;
    plain.checkUrl = u"http://127.0.0.1:1/updates/vantrel.txt"_s;
    plain.currentVersion = u"4.2.9.7"_s;
    plain.cacheFolder = m_dir.filePath(u"cache"_s);
    EXPECT_FALSE(CheckForUpdate(plain).reached);
}

TEST_F(UpdaterTest, SignedPackageReplacesTheProgramAndKeepsABackup)
{
    servePackage("vantrel", "new program", sign("new program"));

    const PackageDownload fetched = download(u"vantrel"_s);
    ASSERT_TRUE(fetched.ready) << fetched.log.join(u'\n').toStdString();
    const InstallResult result = install(fetched.packageFile);

    EXPECT_EQ(result.outcome, InstallOutcome::Installed) << result.log.join(u'\n').toStdString();
    EXPECT_EQ(test::FileContents(m_programFile), "new program");
    EXPECT_EQ(programFolder(), (QStringList {u"vantrel"_s, u"vantrel_V4.2.9.7"_s}));
    EXPECT_EQ(test::FileContents(m_dir.filePath(u"program/vantrel_V4.2.9.7"_s)), "running program");
    // The package travels as bare bytes without permissions, so the installer must make the new
    // file executable itself.
    EXPECT_TRUE(QFile::permissions(m_programFile) & QFileDevice::ExeOwner);
}

TEST_F(UpdaterTest, SignedZipInstallsTheProgramEntry)
{
    ZipWriter zip;
    zip.add("readme.txt", "notes");
    // Octal 0100755 marks a regular file with mode 755. The entry lies in a subfolder and after
    // another file, so it has to be found by its file name, not by its position or full path.
    zip.add("bin/vantrel", "zipped program", 0100755);
    const QByteArray package = zip.bytes();
    servePackage("update.zip", package, sign(package));

    const PackageDownload fetched = download(u"update.zip"_s);
    ASSERT_TRUE(fetched.ready);
    const InstallResult result = install(fetched.packageFile);

    EXPECT_EQ(result.outcome, InstallOutcome::Installed) << result.log.join(u'\n').toStdString();
    EXPECT_EQ(test::FileContents(m_programFile), "zipped program");
}

// The label also becomes part of the test's name, so it may hold only letters and digits and must
// be unique in the table.
struct RefusedPackage
{
    const char *label;
    QByteArray name;
    QByteArray data;
    // OverOtherBytes is a well-formed signature by the right key, made over the data plus one "x";
    // Missing means that no .sig file is written at all.
    enum Signature { Valid, OverOtherBytes, Missing } signature;
    InstallOutcome outcome;
};

std::ostream &operator<<(std::ostream &out, const RefusedPackage &c)
{
    return out << c.label;
}

QByteArray zipWith(const QByteArray &name, const QByteArray &data)
{
    ZipWriter zip;
    zip.add(name, data);
    return zip.bytes();
}

// WithParamInterface adds the parameter without a second testing::Test base, which UpdaterTest
// already brings in.
class PackageRefused : public UpdaterTest, public testing::WithParamInterface<RefusedPackage>
{
};

TEST_P(PackageRefused, NothingIsReplaced)
{
    const RefusedPackage &c = GetParam();
    const QByteArray signature = c.signature == RefusedPackage::Valid ? sign(c.data)
        : c.signature == RefusedPackage::OverOtherBytes               ? sign(c.data + "x")
                                                                      : QByteArray();
    // Package and signature are put straight into the download folder, so the refusal must come
    // from InstallPackage alone.
    test::WriteFile(m_downloads + u'/' + QString::fromLatin1(c.name), c.data);
    if (c.signature != RefusedPackage::Missing)
        test::WriteFile(m_downloads + u'/' + QString::fromLatin1(c.name) + u".sig"_s, signature);

    const InstallResult result = install(m_downloads + u'/' + QString::fromLatin1(c.name));

    EXPECT_EQ(result.outcome, c.outcome) << result.log.join(u'\n').toStdString();
    EXPECT_FALSE(result.message.isEmpty());
    expectNothingReplaced();
    // From a folder two levels below m_dir, the entry name ../../evil leads exactly here.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"evil"_s)));
}

// ZipClimbingOut and OtherName are validly signed, so the signature cannot be what stops them. For
// setup.run the outcome is DifferentName because the installed program file is called vantrel.
INSTANTIATE_TEST_SUITE_P(Install, PackageRefused,
    testing::Values(RefusedPackage {"Unsigned", "vantrel", "unsigned program",
                        RefusedPackage::Missing, InstallOutcome::Refused},
        RefusedPackage {"Tampered", "vantrel", "tampered program", RefusedPackage::OverOtherBytes,
            InstallOutcome::Refused},
        RefusedPackage {"ZipClimbingOut", "update.zip", zipWith("../../evil", "x"),
            RefusedPackage::Valid, InstallOutcome::Refused},
        RefusedPackage {"OtherName", "setup.run", "installer", RefusedPackage::Valid,
            InstallOutcome::DifferentName}),
    [](const testing::TestParamInfo<RefusedPackage> &info) { return info.param.label; });

TEST_F(UpdaterTest, ZipEntryThatIsALinkIsRefused)
{
    ZipWriter zip;
    // Octal 0120777 marks a symbolic link, whose content is its target. Unpacked as one, the
    // program would become a link to a file outside its folder, so even a valid signature must not
    // let it in.
    zip.add("vantrel", "/etc/passwd", 0120777);
    const QByteArray package = zip.bytes();
    test::WriteFile(m_downloads + u"/update.zip"_s, package);
    test::WriteFile(m_downloads + u"/update.zip.sig"_s, sign(package));

    EXPECT_EQ(install(m_downloads + u"/update.zip"_s).outcome, InstallOutcome::Refused);
    expectNothingReplaced();
}

TEST_F(UpdaterTest, AFolderOfThePackageManagerIsLeftToIt)
{
    // The answer is injected rather than produced through permissions, since those do not hold
    // back a test run as root.
    m_folderWritable = [](const QString &) { return false; };
    test::WriteFile(m_downloads + u"/vantrel"_s, "new program");
    test::WriteFile(m_downloads + u"/vantrel.sig"_s, sign("new program"));

    const InstallResult result = install(m_downloads + u"/vantrel"_s);

    EXPECT_EQ(result.outcome, InstallOutcome::NotWritable);
    EXPECT_TRUE(result.message.contains(u"package manager"_s));
    expectNothingReplaced();
}

TEST_F(UpdaterTest, APackageWithoutSignatureIsNotReady)
{
    servePackage("vantrel", "new program", QByteArray());
    // Signs other bytes and lies where the new package's signature would go, like the remains of
    // an earlier download.
    test::WriteFile(m_downloads + u"/vantrel.sig"_s, sign("older package"));

    const PackageDownload fetched = download(u"vantrel"_s);

    EXPECT_FALSE(fetched.ready);
    // A signature of an earlier package must not be taken for this one's.
    EXPECT_FALSE(QFile::exists(m_downloads + u"/vantrel.sig"_s));
    // The package is tried although it is not ready: install() makes its own decision and does not
    // rely on callers having looked at ready.
    EXPECT_EQ(install(fetched.packageFile).outcome, InstallOutcome::Refused);
    expectNothingReplaced();
}

// An information file far beyond what one can hold (an error page, a hostile reply) is not
// taken, and what the log shows of a reply without a version stays short.
TEST_F(UpdaterTest, TheInformationFileIsBounded)
{
    // A semicolon starts a comment in an ini file, so the 102400 added bytes leave the information
    // itself readable. Only its size can be the reason for the failure.
    serveInfo("[Updater]\nVersion=9.0.0.0\n" + QByteArray(100 * 1024, ';'));
    const UpdateCheck large = check();
    EXPECT_FALSE(large.reached);
    EXPECT_TRUE(large.log.last().contains(u"larger than allowed"_s))
        << large.log.last().toStdString();

    // 18 bytes repeated 1000 times give 18000, which is small enough to be accepted as a reply but
    // must be cut before it reaches the log, where 8000 characters is the bound for all lines
    // together.
    serveInfo(QByteArray("<html>busy</html>\n").repeated(1000));
    const UpdateCheck page = check();
    EXPECT_FALSE(page.reached);
    EXPECT_LT(page.log.join(u'\n').size(), 8000);
    // Entries 0 and 1 are the failed version report and the connecting line; the reply begins
    // after them.
    EXPECT_EQ(page.log.at(2), u"<html>busy</html>"_s);
}

TEST_F(UpdaterTest, APasswordInThePackageAddressNeverReachesTheLog)
{
    servePackage("vantrel", "new program", sign("new program"));
    PackageDownloadRequest request;
    // The name and password are part of the address and the download still has to work with them,
    // so they may be removed only from what is logged.
    request.packageUrl
        = m_server.url(u"/files/vantrel"_s).replace(u"https://"_s, u"https://bob:hunter2@"_s);
    request.downloadFolder = m_downloads;
    request.caFile = LocalHttpServer::certificateFile();
    const PackageDownload fetched = DownloadPackage(request);
    EXPECT_TRUE(fetched.ready) << fetched.log.join(u'\n').toStdString();
    EXPECT_FALSE(fetched.log.join(u'\n').contains(u"hunter2"_s))
        << fetched.log.join(u'\n').toStdString();

    // The failing path is checked separately because an error message is likely to quote the
    // address it failed on.
    request.packageUrl.replace(u"/files/vantrel"_s, u"/files/missing"_s);
    const PackageDownload failed = DownloadPackage(request);
    EXPECT_FALSE(failed.ready);
    EXPECT_TRUE(failed.log.last().startsWith(u"*** Download failed: "_s));
    EXPECT_FALSE(failed.log.join(u'\n').contains(u"hunter2"_s))
        << failed.log.join(u'\n').toStdString();
}

// A package beyond its bound is neither downloaded nor, when it lies in the folder already, read
// for its signature check.
TEST_F(UpdaterTest, APackageBeyondItsBoundIsNotTaken)
{
    // Four times the bound of 1000 set below, and properly signed, so size is the only thing wrong
    // with it.
    const QByteArray large(4000, 'p');
    servePackage("vantrel", large, sign(large));
    PackageDownloadRequest request;
    request.packageUrl = m_server.url(u"/files/vantrel"_s);
    request.downloadFolder = m_downloads;
    request.caFile = LocalHttpServer::certificateFile();
    request.maxBytes = 1000;
    const PackageDownload fetched = DownloadPackage(request);
    EXPECT_FALSE(fetched.ready);
    EXPECT_FALSE(QFile::exists(m_downloads + u"/vantrel"_s));

    // The refused download left no file, so the package is placed by hand to reach the installer's
    // own bound.
    test::WriteFile(m_downloads + u"/vantrel"_s, large);
    test::WriteFile(m_downloads + u"/vantrel.sig"_s, sign(large));
    // This local name hides the fixture's install(), which offers no way to set maxPackageBytes.
    InstallRequest install;
    install.packageFile = m_downloads + u"/vantrel"_s;
    install.programFile = m_programFile;
    install.currentVersion = u"4.2.9.7"_s;
    install.publicKey = testKeys().publicKey;
    install.maxPackageBytes = 1000;
    EXPECT_EQ(InstallPackage(install).outcome, InstallOutcome::Refused);
    expectNothingReplaced();

    // The bound is inclusive: 4000 bytes pass a limit of 4000. That this now installs also shows
    // that nothing but the size stood in the way before.
    install.maxPackageBytes = 4000; // the same package within the bound
    EXPECT_EQ(InstallPackage(install).outcome, InstallOutcome::Installed);
    EXPECT_EQ(test::FileContents(m_programFile), large);
}

// A signed package whose zip unpacks to more than allowed is refused, nothing replaced.
TEST(UpdateUnpacking, AnArchiveBeyondTheLimitsWritesNothing)
{
    QTemporaryDir dir;
    ZipWriter many;
    for (int i = 0; i < 5; ++i)
        many.add("f" + QByteArray::number(i) + ".txt", "x");
    const QString manyFile = dir.filePath(u"many.zip"_s);
    many.save(manyFile);
    ZipWriter large;
    large.add("a.txt", QByteArray(600, 'a'));
    large.add("b.txt", QByteArray(600, 'b'));
    const QString largeFile = dir.filePath(u"large.zip"_s);
    large.save(largeFile);

    // At most 1000 unpacked bytes and 4 entries. The first archive has only 5 bytes but 5 entries;
    // the second has 2 entries of 600 bytes, each within the limit, but 1200 together, so the
    // sizes must be added up.
    const UnzipLimits limits {1000, 4};
    EXPECT_THROW(UnzipWithBackup(manyFile, dir.filePath(u"out"_s), limits), ArchiveError);
    EXPECT_THROW(UnzipWithBackup(largeFile, dir.filePath(u"out"_s), limits), ArchiveError);
    // Not even a.txt, which would fit by itself, may be left behind. The list is empty as well
    // when the out folder was never created.
    EXPECT_TRUE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files).isEmpty());
    // Five entries pass a limit of 5, so this bound is inclusive too.
    EXPECT_TRUE(UnzipWithBackup(manyFile, dir.filePath(u"out"_s), UnzipLimits {1000, 5}));
}

// -- Old versions ---------------------------------------------------------------------------------

TEST(ProgramBackups, OnlyTheUpdatersBackupsInTheProgramFolderAreDeleted)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(u"vantrel"_s);
    // One to four numeric parts make a backup's version, and the program's name is matched without
    // regard to case.
    const QStringList deleted {u"vantrel_V4.2.9.7"_s, u"vantrel_V4"_s, u"VANTREL_V10.0.0.1"_s};
    // Each name misses the pattern in one way: no version at all, a part that is no number,
    // something after the version, six parts, or another program's name. A loose match here would
    // delete a user's files.
    const QStringList kept {u"vantrel"_s, u"vantrel_Vx"_s, u"vantrel_V4.2.9.7.txt"_s,
        u"vantrel_V4.2.9.7.1.2"_s, u"other_V4.2.9.7"_s, u"vantrel_V"_s, u"notes.txt"_s};
    for (const QString &name : deleted + kept)
        test::WriteFile(dir.filePath(name), "x");
    // The name fits, but the file lies one folder down, where the deletion must not reach.
    test::WriteFile(dir.filePath(u"sub/vantrel_V4.2.9.7"_s), "x");

    QStringList removed = DeleteProgramBackups(program);

    // The result holds paths in no promised order, so both lists are reduced to sorted names
    // before they are compared.
    for (QString &path : removed)
        path = QFileInfo(path).fileName();
    removed.sort();
    QStringList expected = deleted;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(u"sub/vantrel_V4.2.9.7"_s)));
    // The space before the version is trimmed, or it would end up in the file name.
    EXPECT_EQ(
        ProgramBackupPath(u"/opt/v/vantrel"_s, u" 4.2.17.3"_s), u"/opt/v/vantrel_V4.2.17.3"_s);
    // The version goes before the extension, so the backup is still an .exe and can be started.
    EXPECT_EQ(ProgramBackupPath(u"/opt/v/Vantrel.exe"_s, u"4.2.17.3"_s),
        u"/opt/v/Vantrel_V4.2.17.3.exe"_s);
}

} // namespace
