/*
 * Runs the entry list download against a local HTTP server and checks the files, the messages and
 * the returned paths. A file goes to the download folder first and is then moved to the data
 * folder, under a cleaned name if it belongs to a class. The fixture sets up both folders and the
 * options; a test registers its replies and adjusts the options before it calls GetEntryListFiles.
 * Whatever goes wrong on the way, an earlier file in the data folder must keep its content.
 */
#include "store/entrylistdownload.h"

#include "support/localhttpserver.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::LocalHttpServer;

namespace {

class GetEntryListTest : public testing::Test
{
protected:
    // The replies are left to the tests. The announce callback stores the messages in order, so
    // the last one tells how the command ended; it captures the fixture, which also owns the
    // options and so lives as long as they do.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_server.isListening());
        // The test server is local; no proxy of the machine may stand in between.
        for (const char *name :
            {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        // Folders two levels down, so a name that climbs out would land in the temporary folder.
        m_downloads = m_dir.filePath(u"user/Downloads"_s);
        m_data = m_dir.filePath(u"program/data"_s);
        ASSERT_TRUE(QDir().mkpath(m_downloads));
        ASSERT_TRUE(QDir().mkpath(m_data));
        m_options.serverAddress = m_server.url(QString());
        m_options.downloadFolder = m_downloads;
        m_options.dataFolder = m_data;
        m_options.announce = [this](const QString &text) { m_announced << text; };
    }

    // Walks the whole temporary folder and not just the two in use, so a file written elsewhere in
    // it shows up too. Hidden files are included because names such as "...txt" start with a dot.
    // The sorting is needed as QDirIterator promises no order.
    QStringList allFiles() const
    {
        QStringList files;
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(m_dir.path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    QString m_downloads;
    QString m_data;
    EntryListDownloadOptions m_options;
    QStringList m_announced;
};

TEST_F(GetEntryListTest, FilesArriveInTheDataFolderAndMissingOnesAreAnnounced)
{
    m_server.set("/Logfiles/Halvard/EntryList.txt", {"200 OK", "main text", -1});
    m_server.set("/Logfiles/Halvard/EntryList.ini", {"200 OK", "[1]\n", -1});
    // The class name is percent-encoded in the address, with the slash as %2F so that it does not
    // split the path. On disk the same class is GT-Pro_Am.
    m_server.set("/Logfiles/Halvard/GT%20Pro%2FAm.txt", {"200 OK", "class text", -1});
    // The server has no INI file for this class, so this earlier one must outlast the failed
    // request.
    test::WriteFile(m_data + u"/GT-Pro_Am.ini"_s, "earlier class ini");

    const QStringList arrived = GetEntryListFiles({u"GT Pro/Am"_s}, m_options);

    EXPECT_EQ(arrived.size(), 3);
    // The two main files are asked for first, then two for the class, text before INI. The missing
    // last one is still requested.
    EXPECT_EQ(m_server.requested(),
        (QList<QByteArray> {"/Logfiles/Halvard/EntryList.txt", "/Logfiles/Halvard/EntryList.ini",
            "/Logfiles/Halvard/GT%20Pro%2FAm.txt", "/Logfiles/Halvard/GT%20Pro%2FAm.ini"}));
    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.txt"_s), "main text");
    EXPECT_EQ(test::FileContents(m_data + u"/GT-Pro_Am.txt"_s), "class text");
    EXPECT_EQ(test::FileContents(m_data + u"/GT-Pro_Am.ini"_s), "earlier class ini");
    const QString missing = m_server.url(u"/Logfiles/Halvard/GT%20Pro%2FAm.ini"_s);
    EXPECT_TRUE(m_announced.contains(missing + u" not found."_s))
        << m_announced.join(u'\n').toStdString();
    EXPECT_TRUE(
        m_announced.contains(u"Downloading "_s + m_server.url(u"/Logfiles/Halvard/EntryList.txt"_s)
            + u" to "_s + m_downloads + u"/EntryList.txt"_s));
    EXPECT_TRUE(m_announced.contains(u"Downloaded "_s + m_downloads
        + u"/EntryList.txt, renamed to "_s + m_data + u"/EntryList.txt"_s));
    // Nothing is left under user/Downloads: each file that arrived was moved and not copied.
    EXPECT_EQ(allFiles(),
        (QStringList {u"program/data/EntryList.ini"_s, u"program/data/EntryList.txt"_s,
            u"program/data/GT-Pro_Am.ini"_s, u"program/data/GT-Pro_Am.txt"_s}));
}

// The server answers for all four names, so only the cleaning of the local name keeps the files in
// the data folder. Slashes become '_' and backslashes '-': "../../escaped" ends as
// ".._.._escaped", and ".." with ".txt" added is the plain file name "...txt".
TEST_F(GetEntryListTest, ClassNameThatClimbsCannotWriteOutsideTheFolders)
{
    for (const char *name : {"../../escaped", "..", "/abs/path", "..\\..\\win"}) {
        const QByteArray encoded = QUrl::toPercentEncoding(QString::fromLatin1(name));
        for (const char *extension : {".txt", ".ini"})
            m_server.set("/Logfiles/Halvard/" + encoded + extension, {"200 OK", "payload", -1});
    }

    GetEntryListFiles({u"../../escaped"_s, u".."_s, u"/abs/path"_s, u"..\\..\\win"_s}, m_options);

    // Four classes with two files each make the eight entries. The main files have no reply on the
    // server and so are absent.
    EXPECT_EQ(allFiles(),
        (QStringList {u"program/data/..-..-win.ini"_s, u"program/data/..-..-win.txt"_s,
            u"program/data/...ini"_s, u"program/data/...txt"_s, u"program/data/.._.._escaped.ini"_s,
            u"program/data/.._.._escaped.txt"_s, u"program/data/_abs_path.ini"_s,
            u"program/data/_abs_path.txt"_s}));
    EXPECT_FALSE(QFile::exists(u"/abs/path.txt"_s));
}

// A file that cannot be put in place is reported as such, not as arrived, and keeps both the
// download and whatever held its name.
TEST_F(GetEntryListTest, FileThatCannotBePutInPlaceIsReportedAndKept)
{
    m_server.set("/Logfiles/Halvard/EntryList.txt", {"200 OK", "main text", -1});
    m_server.set("/Logfiles/Halvard/EntryList.ini", {"200 OK", "[1]\n", -1});
    test::WriteFile(m_data + u"/EntryList.ini"_s, "earlier ini");
    ASSERT_TRUE(QDir(m_data).mkdir(u"EntryList.txt"_s)); // nothing can replace a folder

    const QStringList arrived = GetEntryListFiles({}, m_options);

    // The result lists paths in the data folder, and only for files that were put in place. The
    // failure of the text file does not keep the INI file from replacing its earlier version.
    EXPECT_EQ(arrived, QStringList {m_data + u"/EntryList.ini"_s});
    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.ini"_s), "[1]\n");
    // The download stays where it was saved, so its content is not lost when the move fails.
    EXPECT_EQ(test::FileContents(m_downloads + u"/EntryList.txt"_s), "main text");
    EXPECT_TRUE(QFileInfo(m_data + u"/EntryList.txt"_s).isDir());
    // Ends at the colon because a reason follows it; filter() therefore looks for this part of the
    // message and not for the whole.
    const QString failed = u"Downloaded "_s + m_downloads + u"/EntryList.txt, NOT renamed to "_s
        + m_data + u"/EntryList.txt: "_s;
    EXPECT_EQ(m_announced.filter(failed).size(), 1) << m_announced.join(u'\n').toStdString();
    // The comma right before "renamed" keeps the "NOT renamed" message out of this search.
    EXPECT_TRUE(m_announced.filter(u"/EntryList.txt, renamed to"_s).isEmpty());
}

// Two main files and two for class GT make four refusals, so the command tries each file even
// after the first one fails.
TEST_F(GetEntryListTest, ServerThatIsDownLeavesEveryFile)
{
    test::WriteFile(m_data + u"/EntryList.txt"_s, "kept");
    m_options.serverAddress = u"http://127.0.0.1:1"_s; // nothing listens there

    EXPECT_TRUE(GetEntryListFiles({u"GT"_s}, m_options).isEmpty());

    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.txt"_s), "kept");
    EXPECT_EQ(allFiles(), QStringList {u"program/data/EntryList.txt"_s});
    // Nothing listens: the user reads that, not that the files are missing.
    EXPECT_EQ(m_announced.filter(u" not downloaded: the server refused"_s).size(), 4)
        << m_announced.join(u'\n').toStdString();
    EXPECT_TRUE(m_announced.filter(u" not found."_s).isEmpty());
}

// A server that takes the requests and never answers: the command ends at its one deadline for
// all files (the test's 2 s stand for the program's), says so, and leaves every file.
TEST_F(GetEntryListTest, AServerThatNeverAnswersEndsAtTheCommandsDeadline)
{
    test::WriteFile(m_data + u"/EntryList.txt"_s, "kept");
    for (const char *name : {"EntryList.txt", "EntryList.ini", "GT.txt", "GT.ini"})
        m_server.set(QByteArray("/Logfiles/Halvard/") + name, {"200 OK", {}, -1},
            LocalHttpServer::Delivery::never());
    // The stall limit is set far above the deadline, so that only the deadline can end the wait.
    m_options.deadlineSeconds = 2;
    m_options.stallSeconds = 600;
    QList<int> steps;
    // Called during the download with the file's position and the total, here 2 + 2 = 4. It holds
    // a reference to steps, which must outlive the call below.
    m_options.progress = [&steps](int file, int files) {
        EXPECT_EQ(files, 4);
        steps << file;
    };

    EXPECT_TRUE(GetEntryListFiles({u"GT"_s}, m_options).isEmpty());

    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.txt"_s), "kept");
    EXPECT_EQ(
        m_announced.filter(u"EntryList.txt not downloaded: the server did not answer."_s).size(), 1)
        << m_announced.join(u'\n').toStdString();
    EXPECT_EQ(m_announced.last(), u"Get Entry List stopped: the server took too long."_s)
        << m_announced.join(u'\n').toStdString();
    // Once the deadline has passed the remaining files are not even requested.
    EXPECT_LT(m_server.requested().size(), 4);
    // Positions count from 0.
    EXPECT_EQ(steps.value(0), 0);
}

TEST_F(GetEntryListTest, AFileBeyondItsBoundOrACancelLeavesTheEarlierFiles)
{
    test::WriteFile(m_data + u"/EntryList.txt"_s, "kept");
    // 3000 bytes against a bound of 1000. The reply gives no length beforehand, so the excess can
    // only be noticed as the data comes in.
    m_server.set("/Logfiles/Halvard/EntryList.txt", {"200 OK", QByteArray(3000, 'x'), -1},
        LocalHttpServer::Delivery::withoutLength());
    m_server.set("/Logfiles/Halvard/EntryList.ini", {"200 OK", "[7]\n", -1});
    m_options.maxFileBytes = 1000;

    // A file that is too large is skipped, and the next one is still fetched.
    EXPECT_EQ(GetEntryListFiles({}, m_options), QStringList {m_data + u"/EntryList.ini"_s});
    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.txt"_s), "kept");
    EXPECT_EQ(m_announced.filter(u"EntryList.txt not downloaded: the file is larger"_s).size(), 1)
        << m_announced.join(u'\n').toStdString();

    // Cancelled while the first file waits for an answer: nothing more is asked for.
    m_announced.clear();
    m_server.set(
        "/Logfiles/Halvard/EntryList.txt", {"200 OK", {}, -1}, LocalHttpServer::Delivery::never());
    // The server keeps counting over both calls, so the number so far is the base. The cancel
    // turns true when one more request has reached the server, which is while the first file is
    // waiting.
    const qsizetype asked = m_server.requested().size();
    m_options.cancelled = [this, asked] { return m_server.requested().size() > asked; };
    EXPECT_TRUE(GetEntryListFiles({u"GT"_s}, m_options).isEmpty());
    EXPECT_EQ(m_server.requested().size(), asked + 1);
    EXPECT_EQ(m_announced.last(), u"Get Entry List cancelled."_s);
    EXPECT_EQ(test::FileContents(m_data + u"/EntryList.txt"_s), "kept");
}

} // namespace
