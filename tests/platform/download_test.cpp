#include "platform/archive.h"
#include "platform/download.h"

#include "support/localhttpserver.h"
#include "zipwriter.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <future>
#include <memory>
#include <mutex>
#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::LocalHttpServer;
using vantrel::test::ZipWriter;

namespace {

QByteArray archiveWith(const QByteArray &name, const QByteArray &data)
{
    ZipWriter zip;
    zip.add(name, data);
    return zip.bytes();
}

class DownloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.isListening());
        m_downloads = m_dir.filePath(u"Downloads/"_s);
        m_install = m_dir.filePath(u"program/"_s);
        m_options.downloadFolder = m_downloads;
        m_options.showMessage = [this](const QString &text) { m_messages << text; };
    }

    QStringList downloadedFiles() const
    {
        QStringList files = QDir(m_downloads).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    QString m_downloads;
    QString m_install;
    DownloadOptions m_options;
    QStringList m_messages;
};

} // namespace

TEST_F(DownloadTest, NewFileTakesTheNameAndThePreviousBecomesBak)
{
    test::WriteFile(m_downloads + u"Bridge.zip"_s, "previous");
    test::WriteFile(m_downloads + u"Bridge.bak"_s, "the one before");
    test::WriteFile(m_downloads + u"Bridge.tmp"_s, "left over");
    m_server.set("/dl/Bridge.zip", {"200 OK", "fresh", -1});

    EXPECT_TRUE(DownloadFile(m_server.url(u"/dl/Bridge.zip"_s), QString(), m_options));

    EXPECT_EQ(downloadedFiles(), (QStringList {u"Bridge.bak"_s, u"Bridge.zip"_s}));
    EXPECT_EQ(test::FileContents(m_downloads + u"Bridge.zip"_s), "fresh");
    EXPECT_EQ(test::FileContents(m_downloads + u"Bridge.bak"_s), "previous");
    EXPECT_TRUE(m_messages.isEmpty());
}

TEST_F(DownloadTest, ArchiveThatArrivedIsUnpacked)
{
    test::WriteFile(m_install + u"bridge.txt"_s, "installed");
    m_server.set("/dl/Bridge.zip", {"200 OK", archiveWith("bridge.txt", "new version"), -1});

    EXPECT_TRUE(DownloadFile(m_server.url(u"/dl/Bridge.zip"_s), m_install, m_options));

    EXPECT_EQ(test::FileContents(m_install + u"bridge.txt"_s), "new version");
    const QStringList kept = QDir(m_install).entryList({u"bridge_*.txt"_s}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(test::FileContents(m_install + kept.at(0)), "installed");
}

struct FailedReply
{
    const char *label;
    LocalHttpServer::Reply reply;
};

class DownloadFails : public DownloadTest, public testing::WithParamInterface<FailedReply>
{
};

TEST_P(DownloadFails, KeepsThePreviousFileAndUnpacksNothing)
{
    const QByteArray previous = archiveWith("bridge.txt", "previous version");
    test::WriteFile(m_downloads + u"Bridge.zip"_s, previous);
    m_server.set("/dl/Bridge.zip", GetParam().reply);

    EXPECT_THROW(
        DownloadFile(m_server.url(u"/dl/Bridge.zip"_s), m_install, m_options), DownloadError);

    EXPECT_EQ(downloadedFiles(), QStringList {u"Bridge.zip"_s});
    EXPECT_EQ(test::FileContents(m_downloads + u"Bridge.zip"_s), previous);
    EXPECT_FALSE(QFile::exists(m_install + u"bridge.txt"_s));
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadFails,
    testing::Values(FailedReply {"NotFound", {"404 Not Found", "error page", -1}},
        FailedReply {"ServerError", {"500 Internal Server Error", "oops", -1}},
        FailedReply {"DroppedMidTransfer", {"200 OK", "PK\x03\x04 half", 100000}}),
    [](const testing::TestParamInfo<FailedReply> &info) { return std::string(info.param.label); });

TEST_F(DownloadTest, NameFromTheAddressStaysInTheFolder)
{
    m_server.set("/dl/..%2F..%2Fevil.sh", {"200 OK", "payload", -1});

    EXPECT_TRUE(DownloadFile(m_server.url(u"/dl/..%2F..%2Fevil.sh"_s), QString(), m_options));

    EXPECT_EQ(downloadedFiles(), QStringList {u".._.._evil.sh"_s});
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"evil.sh"_s)));
}

TEST_F(DownloadTest, AddressWithoutFileOrOfAnotherKindIsRefused)
{
    EXPECT_THROW(DownloadFile(m_server.url(u"/dl/"_s), QString(), m_options), DownloadError);
    EXPECT_THROW(DownloadFile(m_server.url(u"/dl/.."_s), QString(), m_options), DownloadError);
    test::WriteFile(m_dir.filePath(u"secret.txt"_s), "local file");
    EXPECT_THROW(DownloadFile(u"file://"_s + m_dir.filePath(u"secret.txt"_s), QString(), m_options),
        DownloadError);
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(DownloadTest, TargetIsWhereTheFileArrives)
{
    m_server.set("/dl/Bridge%20v2.zip", {"200 OK", "data", -1});
    const QString url = m_server.url(u"/dl/Bridge%20v2.zip"_s);

    const QString target = DownloadTarget(url, m_options);
    EXPECT_TRUE(DownloadFile(url, QString(), m_options));

    EXPECT_EQ(test::FileContents(target), "data");
    EXPECT_EQ(downloadedFiles(), QStringList {QFileInfo(target).fileName()});
    EXPECT_TRUE(DownloadTarget(m_server.url(u"/dl/"_s), m_options).isEmpty());
}

struct NameCase
{
    const char16_t *fromUrl;
    const char16_t *local;

    friend void PrintTo(const NameCase &c, std::ostream *os)
    {
        *os << QString::fromUtf16(c.fromUrl).toStdString();
    }
};

class DownloadFileName : public testing::TestWithParam<NameCase>
{
};

TEST_P(DownloadFileName, IsCleaned)
{
    EXPECT_EQ(downloadFileName(QString::fromUtf16(GetParam().fromUrl)),
        QString::fromUtf16(GetParam().local));
}

INSTANTIATE_TEST_SUITE_P(Download, DownloadFileName,
    testing::Values(NameCase {u"Bridge.zip", u"Bridge.zip"}, NameCase {u"  a b.zip\t", u"a b.zip"},
        NameCase {u"a:b*c?d\"e<f>g|h.zip", u"a_b_c_d_e_f_g_h.zip"}, NameCase {u"../x", u".._x"},
        NameCase {u"..\\x", u".._x"}, NameCase {u"a\u0001b", u"a_b"}, NameCase {u".", u""},
        NameCase {u"..", u""}, NameCase {u"   ", u""}, NameCase {u"", u""}));

TEST(DownloadFileNameLength, LongNamesAreCutKeepingTheExtension)
{
    const QString name = downloadFileName(QString(300, u'n') + u".zip"_s);
    EXPECT_EQ(name, QString(196, u'n') + u".zip"_s);
}
