#include "platform/archive.h"
#include "platform/download.h"

#include "support/eventwait.h"
#include "support/localhttpserver.h"
#include "support/testfiles.h"
#include "zipwriter.h"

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

#include <atomic>
#include <chrono>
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

// -- Limits: every transfer ends, and ends without leaving a file
// ----------------------------------

struct LimitCase
{
    const char *label;
    LocalHttpServer::Reply reply;
    LocalHttpServer::Delivery delivery;
    DownloadError::Reason reason;
};

class DownloadLimits : public DownloadTest, public testing::WithParamInterface<LimitCase>
{
};

// The test's own small bounds stand for the program's: 1000 bytes, and an average of 100 bytes a
// second over 2 seconds.
TEST_P(DownloadLimits, EndTheTransferAndKeepThePreviousFile)
{
    test::WriteFile(m_downloads + u"list.txt"_s, "previous");
    m_server.set("/dl/list.txt", GetParam().reply, GetParam().delivery);
    m_options.maxBytes = 1000;
    m_options.stallSeconds = 2;
    m_options.stallBytesPerSecond = 100;

    try {
        DownloadFile(m_server.url(u"/dl/list.txt"_s), QString(), m_options);
        ADD_FAILURE() << "the download was taken";
    } catch (const DownloadError &error) {
        EXPECT_EQ(error.reason(), GetParam().reason) << error.what();
    }
    EXPECT_EQ(downloadedFiles(), QStringList {u"list.txt"_s});
    EXPECT_EQ(test::FileContents(m_downloads + u"list.txt"_s), "previous");
}

using Delivery = LocalHttpServer::Delivery;

INSTANTIATE_TEST_SUITE_P(Download, DownloadLimits,
    testing::Values(LimitCase {"AnnouncedTooLarge", {"200 OK", QByteArray(5000, 'x'), -1},
                        Delivery(), DownloadError::Reason::TooLarge},
        // No length announced: the bound holds while the data stream in.
        LimitCase {"StreamedTooLarge", {"200 OK", QByteArray(5000, 'x'), -1},
            Delivery::withoutLength(), DownloadError::Reason::TooLarge},
        // Some 20 bytes a second: a byte now and then does not keep a transfer alive.
        LimitCase {"Trickle", {"200 OK", QByteArray(400, 'x'), -1}, Delivery::trickle(50),
            DownloadError::Reason::NoAnswer},
        LimitCase {
            "NoAnswer", {"200 OK", {}, -1}, Delivery::never(), DownloadError::Reason::NoAnswer},
        LimitCase {"NotFound", {"404 Not Found", "no such list", -1}, Delivery(),
            DownloadError::Reason::NotFound}),
    [](const testing::TestParamInfo<LimitCase> &info) { return std::string(info.param.label); });

TEST_F(DownloadTest, AFileWithinTheBoundArrives)
{
    m_server.set("/dl/list.txt", {"200 OK", QByteArray(1000, 'x'), -1}, Delivery::withoutLength());
    m_options.maxBytes = 1000;
    EXPECT_TRUE(DownloadFile(m_server.url(u"/dl/list.txt"_s), QString(), m_options));
    EXPECT_EQ(test::FileContents(m_downloads + u"list.txt"_s), QByteArray(1000, 'x'));
}

TEST_F(DownloadTest, CancelEndsATransferThatWaitsForASilentServer)
{
    m_server.set("/dl/list.txt", {"200 OK", {}, -1}, Delivery::never());
    std::atomic<bool> stop {false};
    m_options.cancelled = [&stop] { return stop.load(); };
    m_options.stallSeconds = 600;
    m_options.deadlineSeconds = 0;

    std::future<void> transfer = std::async(std::launch::async,
        [&] { DownloadFile(m_server.url(u"/dl/list.txt"_s), QString(), m_options); });
    ASSERT_TRUE(test::waitFor([&] { return !m_server.requested().isEmpty(); }, 30000));
    stop = true;
    // A guard against a hang, not a speed goal: without the cancel this waits ten minutes.
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    try {
        transfer.get();
        ADD_FAILURE() << "a cancelled download was taken";
    } catch (const DownloadError &error) {
        EXPECT_EQ(error.reason(), DownloadError::Reason::Cancelled) << error.what();
    }
    EXPECT_TRUE(downloadedFiles().isEmpty());
}

TEST_F(DownloadTest, APasswordInTheAddressIsNeverInTheError)
{
    const QString url
        = m_server.url(u"/dl/missing.zip"_s).replace(u"http://"_s, u"http://bob:hunter2@"_s);
    try {
        DownloadFile(url, QString(), m_options);
        ADD_FAILURE() << "a missing file was taken";
    } catch (const DownloadError &error) {
        const QString text = QString::fromUtf8(error.what());
        EXPECT_FALSE(text.contains(u"hunter2"_s)) << error.what();
        EXPECT_TRUE(text.contains(u"bob@127.0.0.1"_s)) << error.what();
    }
    EXPECT_EQ(UrlForDisplay(u"https://bob:hunter2@host/a.zip"_s), u"https://bob@host/a.zip"_s);
    EXPECT_EQ(UrlForDisplay(u"https://host/a.zip?x=1"_s), u"https://host/a.zip?x=1"_s);
    EXPECT_EQ(
        UrlForDisplay(u"https://bob:hun@ter2@host/a%20b.zip"_s), u"https://bob@host/a%20b.zip"_s);
    EXPECT_EQ(UrlForDisplay(u"https://host:8443/x@y"_s), u"https://host:8443/x@y"_s);
    EXPECT_FALSE(UrlForDisplay(u"ht tp://bob:hunter2@host/"_s).contains(u"hunter2"_s));
}

// An https address answered with a redirect to plain http: the file would cross the network
// where anyone on the way could replace it.
TEST(DownloadRedirect, AnHttpsDownloadNeverFollowsToPlainHttp)
{
    QTemporaryDir dir;
    LocalHttpServer plain;
    LocalHttpServer tls(LocalHttpServer::Protocol::Https);
    plain.set("/dl/Bridge.zip", {"200 OK", "from plain http", -1});
    tls.set("/dl/Bridge.zip", {"302 Found", {}, -1},
        Delivery::withHeaders("Location: " + plain.url(u"/dl/Bridge.zip"_s).toLatin1() + "\r\n"));
    tls.set("/dl/moved.zip", {"302 Found", {}, -1},
        Delivery::withHeaders("Location: " + tls.url(u"/dl/Bridge.zip2"_s).toLatin1() + "\r\n"));
    tls.set("/dl/Bridge.zip2", {"200 OK", "over https", -1});
    DownloadOptions options;
    options.downloadFolder = dir.path();
    options.caFile = LocalHttpServer::certificateFile();

    try {
        DownloadFile(tls.url(u"/dl/Bridge.zip"_s), QString(), options);
        ADD_FAILURE() << "the redirect to http was followed";
    } catch (const DownloadError &error) {
        EXPECT_EQ(error.reason(), DownloadError::Reason::Insecure) << error.what();
    }
    EXPECT_TRUE(plain.requested().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Bridge.zip"_s)));

    // A redirect that stays on https is followed.
    EXPECT_TRUE(DownloadFile(tls.url(u"/dl/moved.zip"_s), QString(), options));
    EXPECT_EQ(test::FileContents(dir.filePath(u"moved.zip"_s)), "over https");
}
