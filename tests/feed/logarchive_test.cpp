/*
 * Checks how a closed log is packed into a zip and sent by FTP, from the single steps ZipClosedLog
 * and UploadArchive, through ArchiveClosedLog, up to the queue in LogArchiver. The fixture works
 * in a temporary folder, and its options() supplies a fixed clock, so announcements with a time
 * stamp can be compared literally. FtpTestServer answers uploads over loopback from its own thread
 * and records commands and stored files under a mutex, which the tests then read. SilentServer
 * never answers, which holds an upload at the greeting until it is cancelled. Settings reach the
 * code as a LoggingConfig built in the test or as a file found through the settings base and the
 * data folder.
 */
#include "feed/logarchive.h"

#include "platform/archive.h"
#include "platform/inifile.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Hour, minute and second are all below ten: the expected stamp "2024-05-01 9:05:07" shows that
// the hour is not padded while minutes and seconds are.
const QDateTime MayFirst(QDate(2024, 5, 1), QTime(9, 5, 7));

// Just enough of an FTP server for an upload: login, PWD, CWD, EPSV/PASV, TYPE, STOR, QUIT.
// It refuses AUTH, so TLS is never available. Runs in a thread of its own because the upload
// blocks the test's thread.
class FtpTestServer
{
public:
    struct Behaviour
    {
        QString password = u"secret"_s;
        // Counts down over the server's whole life, not per connection, so a retry that logs in
        // again still meets the remaining refusals.
        int failStores = 0; // answer that many STOR commands with 550
    };

    explicit FtpTestServer(Behaviour behaviour)
        : m_behaviour(std::move(behaviour))
    {
        // The promise hands the port from the server's thread to this one. The constructor returns
        // only once the server listens, so host() is valid at once. The lambda may hold the local
        // promise by reference because get() waits for its value.
        std::promise<quint16> port;
        std::future<quint16> portReady = port.get_future();
        m_thread.reset(QThread::create([this, &port] { run(port); }));
        m_thread->start();
        m_port = portReady.get();
    }

    ~FtpTestServer()
    {
        // quit() makes the event loop in run() return. The wait must follow before the members go,
        // because the server's thread uses the mutex, the command list and the file map until it
        // ends.
        m_thread->quit();
        m_thread->wait();
    }

    QString host() const { return u"127.0.0.1:"_s + QString::number(m_port); }

    QStringList commands() const
    {
        // Returns a copy taken under the lock, since the server's thread may be appending at the
        // same moment.
        const QMutexLocker lock(&m_mutex);
        return m_commands;
    }

    QMap<QString, QByteArray> files() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_files;
    }

private:
    // State of one control connection and the transfer belonging to it. The sockets are declared
    // after the listener that creates them, so they are destroyed first; a QTcpServer owns the
    // sockets it hands out and would otherwise delete them a second time.
    struct Session
    {
        std::unique_ptr<QTcpSocket> control;
        // Bytes received but not yet ended by CRLF; a command may arrive in several pieces.
        QByteArray pending;
        QString folder = u"/"_s;
        std::unique_ptr<QTcpServer> dataListener;
        std::unique_ptr<QTcpSocket> data;
        QByteArray received;
        bool dataClosed = false;
        // Full path of the file being stored, empty when no STOR is waiting for its data.
        QString storing;
    };

    void run(std::promise<quint16> &port)
    {
        // Created here and not as a member, because its signals must be handled by the event loop
        // of the thread it lives in.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        // Declared after the server so that it is destroyed first: the control sockets are
        // children of the server, and the reverse order would delete them twice.
        std::vector<std::unique_ptr<Session>> sessions;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto session = std::make_unique<Session>();
                session->control.reset(socket);
                // The pointer stays valid when the unique_ptr moves into the vector or the vector
                // grows, because the Session itself does not move. Sessions are kept until run()
                // ends.
                Session *s = session.get();
                QObject::connect(
                    socket, &QIODevice::readyRead, socket, [this, s] { readControl(*s); });
                reply(*s, "220 test server ready");
                sessions.push_back(std::move(session));
            }
        });
        // Set only after listen(), so the port is known and the system already queues connections,
        // even if the loop below has not started yet.
        port.set_value(server.serverPort());
        QEventLoop loop;
        loop.exec();
    }

    static void reply(Session &s, const QByteArray &line) { s.control->write(line + "\r\n"); }

    void readControl(Session &s)
    {
        s.pending += s.control->readAll();
        qsizetype end;
        // Runs each complete line and keeps the rest. With "USER alice\r\nPA" pending, "USER
        // alice" is executed and "PA" stays until more bytes come.
        while ((end = s.pending.indexOf("\r\n")) >= 0) {
            const QString line = QString::fromUtf8(s.pending.left(end));
            s.pending.remove(0, end + 2);
            command(s, line);
        }
    }

    void command(Session &s, const QString &line)
    {
        const QString verb = line.section(u' ', 0, 0).toUpper();
        // Everything after the first space, so file names with spaces survive: "STOR Spring
        // Race.zip" gives the verb STOR and the argument "Spring Race.zip".
        const QString argument = line.section(u' ', 1);
        {
            // Recorded before the reply, so a test that has seen the answer also finds the
            // command. The lock ends with this block because finishStore() takes the same
            // non-recursive mutex further down.
            const QMutexLocker lock(&m_mutex);
            m_commands.append(line);
        }
        if (verb == u"USER"_s) {
            reply(s, "331 password please");
        } else if (verb == u"PASS"_s) {
            reply(s, argument == m_behaviour.password ? "230 logged in" : "530 login incorrect");
        } else if (verb == u"PWD"_s) {
            reply(s, "257 \"/\" is the current folder");
        } else if (verb == u"CWD"_s) {
            // The folder keeps a trailing slash so that STOR can simply append the name: "/" and
            // "incoming" give "/incoming/". "CWD /" goes back to the root.
            s.folder = argument == u"/"_s ? argument : s.folder + argument + u"/"_s;
            reply(s, "250 ok");
        } else if (verb == u"EPSV"_s || verb == u"PASV"_s) {
            // The listener must be open before the reply names its port, as the client may connect
            // as soon as it reads it.
            const quint16 port = listenForData(s);
            // EPSV sends the port as one number, PASV as two bytes, high byte first: port 50000
            // becomes 195,80, since 195 * 256 + 80 = 50000.
            if (verb == u"EPSV"_s)
                reply(
                    s, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
            else
                reply(s,
                    "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ","
                        + QByteArray::number(port % 256) + ")");
        } else if (verb == u"TYPE"_s) {
            reply(s, "200 type set");
        } else if (verb == u"STOR"_s) {
            // A refused STOR returns before storing is set, so no file is recorded for it when the
            // data connection closes.
            if (m_behaviour.failStores > 0) {
                --m_behaviour.failStores;
                reply(s, "550 not now");
                return;
            }
            s.storing = s.folder + argument;
            reply(s, "150 send it");
            // The data connection may already have closed by now; in that case no later signal
            // would complete the store.
            finishStore(s);
        } else if (verb == u"QUIT"_s) {
            reply(s, "221 bye");
            s.control->disconnectFromHost();
        } else {
            reply(s, "502 not implemented");
        }
    }

    quint16 listenForData(Session &s)
    {
        // The old data socket goes before its listener is replaced below, because the listener
        // owns it and would delete it while the unique_ptr still points to it. Clearing the bytes
        // and the closed flag keeps one transfer from completing the next.
        s.data.reset();
        s.received.clear();
        s.dataClosed = false;
        s.dataListener = std::make_unique<QTcpServer>();
        s.dataListener->listen(QHostAddress::LocalHost, 0);
        QTcpServer *listener = s.dataListener.get();
        QObject::connect(listener, &QTcpServer::newConnection, listener, [this, &s, listener] {
            s.data.reset(listener->nextPendingConnection());
            QTcpSocket *data = s.data.get();
            QObject::connect(
                data, &QIODevice::readyRead, data, [&s, data] { s.received += data->readAll(); });
            QObject::connect(data, &QAbstractSocket::disconnected, data, [this, &s, data] {
                // Picks up bytes that are still buffered when the connection closes, before the
                // content is taken as complete.
                if (data->isOpen())
                    s.received += data->readAll();
                s.dataClosed = true;
                finishStore(s);
            });
        });
        return listener->serverPort();
    }

    void finishStore(Session &s)
    {
        // A store is complete when both the STOR command and the close of the data connection have
        // been seen, in either order. Both call this method, and whichever comes second passes
        // this check.
        if (s.storing.isEmpty() || !s.dataClosed)
            return;
        {
            const QMutexLocker lock(&m_mutex);
            // Stored before the 226 reply, so once the client reports success the test finds the
            // file in files().
            m_files.insert(s.storing, s.received);
        }
        // Cleared so that the same transfer cannot be completed twice.
        s.storing.clear();
        reply(s, "226 stored");
    }

    Behaviour m_behaviour;
    std::unique_ptr<QThread> m_thread;
    quint16 m_port = 0;
    // Guards m_commands and m_files, the members both threads use while the server runs. Mutable
    // so that the const getters can lock it.
    mutable QMutex m_mutex;
    QStringList m_commands;
    QMap<QString, QByteArray> m_files;
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, so a test does not go on with a truncated file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A port on which nothing listens.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free port; the server's destruction on return
    // frees it again.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Gives each test a fresh folder holding "logs" with one log in it and an empty "data". No upload
// settings exist until a test writes them.
class LogArchiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(u"logs"_s);
        QDir(m_dir.path()).mkpath(u"data"_s);
        ASSERT_TRUE(writeFile(m_log, LogBytes));
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }

    UploadOptions options() const
    {
        UploadOptions result;
        result.clock = [] { return MayFirst; };
        return result;
    }

    // The literal is split after \xA6 because a hex escape takes all hex digits that follow, and
    // the "1" would become part of it. The lone byte A6 is not valid UTF-8, so treating the log as
    // text would damage it. Six bytes repeated 5000 times make 30000.
    static inline const QByteArray LogBytes = QByteArray("$H\xA6"
                                                         "1\r\n")
                                                  .repeated(5000);
    // Must stay before m_log and m_zip, whose initializers call path() and so need the folder.
    QTemporaryDir m_dir;
    const QString m_log = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s);
    const QString m_zip = path(u"logs/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip"_s);
};

TEST_F(LogArchiveTest, ClosedLogIsZippedAndSent)
{
    FtpTestServer server({});
    LoggingConfig config;
    config.HostName = server.host();
    config.UserName = u"alice"_s;
    config.Password = u"secret"_s;
    config.HostDirName = u"incoming"_s;
    config.RequireTLS = false; // the test server has no TLS
    ASSERT_TRUE(WriteLoggingConfig(path(u"Vantrel_logging.config"_s), config));
    // The live CSV lies beside the log, while the call below passes a path in another folder. It
    // must still end up in the archive.
    ASSERT_TRUE(writeFile(path(u"logs/_live.csv"_s), "car,lap\r\n"));

    QStringList announced;
    ArchiveClosedLog(
        m_log, u"/elsewhere/_live.csv"_s, path(u"Vantrel"_s), path(u"data"_s),
        [&announced](const QString &text) { announced.append(text); }, options());

    // The user chose a login without TLS: every upload says so before its outcome.
    ASSERT_EQ(announced.size(), 2);
    // Takes the warning off the list, so first() below is the outcome.
    EXPECT_EQ(announced.takeFirst(), PlainLoginWarning(config));
    EXPECT_TRUE(PlainLoginWarning(config).contains(server.host()));
    EXPECT_EQ(announced.first(),
        u"File "_s + m_zip + u" Sent to "_s + server.host()
            + u":incoming/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip @ 2024-05-01 9:05:07"_s);
    EXPECT_FALSE(announced.first().contains(u"secret"_s));

    const QMap<QString, QByteArray> files = server.files();
    // The root, the CWD to HostDirName and the STOR name together make this key. There is exactly
    // one file, so the CSV is sent inside the zip and not on its own.
    ASSERT_EQ(files.keys(),
        QStringList {u"/incoming/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip"_s});
    EXPECT_EQ(files.first(), test::FileContents(m_zip));
    EXPECT_TRUE(server.commands().contains(u"USER alice"_s));
    EXPECT_TRUE(
        server.commands().contains(u"STOR Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip"_s));

    // The archive holds the log and the live CSV from the log's folder, byte for byte.
    ASSERT_TRUE(UnzipWithBackup(m_zip, path(u"unpacked"_s)));
    EXPECT_EQ(
        test::FileContents(path(u"unpacked/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.log"_s)), LogBytes);
    EXPECT_EQ(test::FileContents(path(u"unpacked/_live.csv"_s)), QByteArray("car,lap\r\n"));
    // The log has 30000 bytes, so the zip must stay below 3000. This fails if the entries are
    // merely stored without compression.
    EXPECT_LT(QFileInfo(m_zip).size(), LogBytes.size() / 10);
}

TEST_F(LogArchiveTest, WithoutConfigurationNothingIsArchived)
{
    QStringList announced;
    ArchiveClosedLog(
        m_log, {}, path(u"Vantrel"_s), path(u"data"_s),
        [&announced](const QString &text) { announced.append(text); }, options());
    // Neither of the two places searched holds a settings file, and that alone prevents the zip,
    // not just the upload.
    EXPECT_FALSE(QFileInfo::exists(m_zip));
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(LogArchiveTest, WithoutHostTheArchiveIsMadeButNotSent)
{
    // The existence of the file is enough for the archive to be made. With no host named, skipping
    // the upload is not a failure and nothing is announced.
    ASSERT_TRUE(WriteLoggingConfig(path(u"data/logging.config"_s), LoggingConfig()));
    QStringList announced;
    ArchiveClosedLog(
        m_log, {}, path(u"Vantrel"_s), path(u"data"_s),
        [&announced](const QString &text) { announced.append(text); }, options());
    EXPECT_TRUE(QFileInfo::exists(m_zip));
    EXPECT_TRUE(announced.isEmpty());
}

struct UploadCase
{
    // Becomes the last part of the test's name, so it must be unique within the list and use only
    // letters, digits and underscores.
    const char *name;
    int failStores;
    const char *password;
    bool requireTls;
    UploadOutcome outcome;
    const char *announcement; // {zip}, {host} and {file} stand for the test's values
};

// Adds the case parameter to the log fixture, so each case starts with its own folder and log.
class UploadArchiveTest : public LogArchiveTest, public testing::WithParamInterface<UploadCase>
{
};

TEST_P(UploadArchiveTest, AnnouncesTheOutcome)
{
    const UploadCase &c = GetParam();
    QString error;
    // The archive's path is the log's path with the extension replaced. Packing it here leaves
    // only the upload under test.
    ASSERT_EQ(ZipClosedLog(m_log, {}, &error), m_zip) << error.toStdString();
    FtpTestServer::Behaviour behaviour;
    behaviour.failStores = c.failStores;
    FtpTestServer flaky(behaviour);

    LoggingConfig config;
    config.HostName = flaky.host();
    config.UserName = u"alice"_s;
    config.Password = QString::fromLatin1(c.password);
    config.RequireTLS = c.requireTls;
    const UploadResult result = UploadArchive(m_zip, config, options());

    EXPECT_EQ(result.outcome, c.outcome);
    QString expected = QString::fromLatin1(c.announcement);
    expected.replace(u"{zip}"_s, m_zip)
        .replace(u"{host}"_s, flaky.host())
        .replace(u"{file}"_s, u"Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip"_s);
    EXPECT_EQ(result.announcement, expected);
    // The warning belongs to the settings, not to the outcome: it is empty exactly when TLS is
    // required.
    EXPECT_EQ(PlainLoginWarning(config).isEmpty(), c.requireTls);
    if (c.requireTls) { // the password never travels in the clear
        EXPECT_FALSE(flaky.commands().join(u'\n').contains(u"PASS"_s));
    }
    // After a refused first attempt the file must still be whole, so the second attempt has to
    // send it from the start.
    if (c.outcome == UploadOutcome::Sent || c.outcome == UploadOutcome::SentSecondAttempt) {
        EXPECT_EQ(flaky.files().value(u"/Spring Race(Oval)-Practice 1_(P1)_2024-05-01.zip"_s),
            test::FileContents(m_zip));
    } else {
        EXPECT_TRUE(flaky.files().isEmpty());
    }
}

// In "BothFail" the server would accept a third STOR, so NotSent also shows that the upload stops
// after two. A rejected password shares its outcome with an unreachable host. The two success
// texts differ in the separator after the host, ":/" against "//", and are compared exactly.
INSTANTIATE_TEST_SUITE_P(Cases, UploadArchiveTest,
    testing::Values(UploadCase {"FirstAttempt", 0, "secret", false, UploadOutcome::Sent,
                        "File {zip} Sent to {host}:/{file} @ 2024-05-01 9:05:07"},
        UploadCase {"SecondAttempt", 1, "secret", false, UploadOutcome::SentSecondAttempt,
            "File {zip} Sent to {host}//{file} on 2nd attempt. @ 2024-05-01 9:05:07"},
        UploadCase {"BothFail", 2, "secret", false, UploadOutcome::NotSent, "File {zip} NOT Sent."},
        UploadCase {"WrongPassword", 0, "guess", false, UploadOutcome::CouldNotConnect,
            "File {zip} NOT Sent. Could not connect to server: {host}"},
        UploadCase {"TlsRequired", 0, "secret", true, UploadOutcome::NoTls,
            "File {zip} NOT Sent. The server {host} offered no TLS, so the login was not sent. To "
            "send it without encryption, write RequireTLS=0 in the upload settings."}),
    [](const testing::TestParamInfo<UploadCase> &info) { return std::string(info.param.name); });

// Settings as users write them, with no "RequireTLS" key: a server that refuses AUTH never sees
// the user name or the password, whichever section (the log upload's or the support package's)
// names it.
TEST_F(LogArchiveTest, WithoutTlsNoLoginIsSentUnlessTheSettingsAllowIt)
{
    QString error;
    ASSERT_EQ(ZipClosedLog(m_log, {}, &error), m_zip) << error.toStdString();
    for (const char *section : {"FTP", "SupportFTP"}) {
        // A new server for each section, so the commands checked below come from this upload
        // alone.
        FtpTestServer server({});
        const QString file = path(u"data/"_s + QString::fromLatin1(section) + u".config"_s);
        // Written by hand and not with WriteLoggingConfig, which would let the test's own config
        // decide about the RequireTLS key.
        ASSERT_TRUE(writeFile(file,
            "[" + QByteArray(section) + "]\nHostName=" + server.host().toLatin1()
                + "\nUserName=support\nPassword=secret\n"));
        // Reading from a file ties the config to its file and section, and the message expected
        // below names both. The "TlsRequired" case builds its config in code and gets the general
        // wording "in the upload settings".
        const LoggingConfig config
            = LoggingConfig::read(IniFile(file), QString::fromLatin1(section));
        const UploadResult result = UploadArchive(m_zip, config, options());
        EXPECT_EQ(result.outcome, UploadOutcome::NoTls) << section;
        // The server answered: the message says so, and where the user may choose otherwise.
        EXPECT_EQ(result.announcement,
            u"File "_s + m_zip + u" NOT Sent. The server "_s + server.host()
                + u" offered no TLS, so the login was not sent. To send it without encryption, "
                  "write RequireTLS=0 in section ["_s
                + QString::fromLatin1(section) + u"] of "_s + file + u"."_s);
        EXPECT_TRUE(PlainLoginWarning(config).isEmpty());
        const QString commands = server.commands().join(u'\n');
        // Shows that the upload reached the server and asked for TLS; without this, the missing
        // USER could simply mean that it never connected.
        EXPECT_TRUE(commands.contains(u"AUTH"_s)) << commands.toStdString();
        EXPECT_FALSE(commands.contains(u"USER"_s)) << commands.toStdString();
        EXPECT_FALSE(commands.contains(u"secret"_s)) << commands.toStdString();
        EXPECT_TRUE(server.files().isEmpty());
    }

    // "RequireTLS=0" written by the user: the login goes, with a warning that names no secret.
    FtpTestServer server({});
    ASSERT_TRUE(writeFile(path(u"data/logging.config"_s),
        "[FTP]\nHostName=" + server.host().toLatin1()
            + "\nUserName=support\nPassword=secret\nRequireTLS=0\n"));
    QStringList announced;
    ArchiveClosedLog(
        m_log, {}, path(u"Vantrel"_s), path(u"data"_s),
        [&announced](const QString &text) { announced.append(text); }, options());
    // One warning and one outcome, in this order.
    ASSERT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced[0].startsWith(u"Warning: "_s)) << announced[0].toStdString();
    EXPECT_TRUE(announced[0].contains(server.host()));
    EXPECT_FALSE(announced.join(u'\n').contains(u"secret"_s));
    EXPECT_TRUE(announced[1].startsWith(u"File "_s + m_zip + u" Sent to "_s))
        << announced[1].toStdString();
}

TEST_F(LogArchiveTest, DeadOrMalformedHostCannotBeReached)
{
    QString error;
    ASSERT_EQ(ZipClosedLog(m_log, {}, &error), m_zip);
    LoggingConfig config;
    // The last two hosts contain characters that would begin a path or end a user name if they
    // were put into a URL unchecked. They must be reported like a dead host, with the text exactly
    // as the user wrote it.
    for (const QString &host : {u"127.0.0.1:"_s + QString::number(closedPort()),
             u"127.0.0.1/evil?x="_s, u"user@127.0.0.1"_s}) {
        config.HostName = host;
        const UploadResult result = UploadArchive(m_zip, config, options());
        EXPECT_EQ(result.outcome, UploadOutcome::CouldNotConnect) << host.toStdString();
        EXPECT_EQ(result.announcement,
            u"File "_s + m_zip + u" NOT Sent. Could not connect to server: "_s + host);
    }
}

TEST_F(LogArchiveTest, ConfigurationIsOwnerOnlyAndFoundNextToTheSettingsFirst)
{
    EXPECT_TRUE(FindLoggingConfig(path(u"Vantrel"_s), path(u"data"_s)).isEmpty());

    LoggingConfig config;
    config.HostName = u"ftp.example.org"_s;
    config.UserName = u"alice"_s;
    // "=" and ";" have a meaning of their own in INI files, so this password shows that values are
    // written and read back unchanged.
    config.Password = u"p=ss;word"_s;
    config.Passive = false;
    config.HostDirName = u"logs/in"_s;
    config.RequireTLS = true;
    ASSERT_TRUE(WriteLoggingConfig(path(u"data/logging.config"_s), config));
    // Masks out everything but the group and other bits, which must all be clear because the file
    // holds the password.
    EXPECT_EQ(QFileInfo(path(u"data/logging.config"_s)).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    EXPECT_EQ(
        FindLoggingConfig(path(u"Vantrel"_s), path(u"data"_s)), path(u"data/logging.config"_s));

    const LoggingConfig read = LoggingConfig::read(IniFile(path(u"data/logging.config"_s)));
    EXPECT_EQ(read.HostName, config.HostName);
    EXPECT_EQ(read.UserName, config.UserName);
    EXPECT_EQ(read.Password, config.Password);
    EXPECT_FALSE(read.Passive);
    EXPECT_EQ(read.HostDirName, config.HostDirName);
    EXPECT_TRUE(read.RequireTLS);

    // The settings base's own file wins, its extension replaced.
    ASSERT_TRUE(WriteLoggingConfig(path(u"Vantrel_logging.config"_s), config));
    // The file in the data folder still exists here, so this checks precedence and not just the
    // search.
    EXPECT_EQ(
        FindLoggingConfig(path(u"Vantrel"_s), path(u"data"_s)), path(u"Vantrel_logging.config"_s));
    EXPECT_EQ(FindLoggingConfig(path(u"Vantrel.bin"_s), path(u"data"_s)),
        path(u"Vantrel_logging.config"_s));
}

TEST_F(LogArchiveTest, MissingLogGivesNoArchive)
{
    QString error;
    // A failure is an empty path together with an error text, and no empty zip may be left behind.
    EXPECT_TRUE(ZipClosedLog(path(u"logs/none.log"_s), {}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(u"logs/none.zip"_s)));
}

// A server that takes connections (the system completes them) and never says a word: the
// greeting an upload waits for never comes.
class SilentServer
{
public:
    SilentServer() { m_server.listen(QHostAddress::LocalHost, 0); }
    QString host() const { return u"127.0.0.1:"_s + QString::number(m_server.serverPort()); }
    // Blocks until the upload has connected.
    bool waitForClient() { return m_server.waitForNewConnection(30000); }

private:
    QTcpServer m_server;
};

// Long enough that only cancelling can end the waits below.
UploadOptions patientOptions()
{
    UploadOptions options;
    options.connectTimeout = std::chrono::seconds(600);
    options.stallTimeout = std::chrono::seconds(600);
    return options;
}

TEST_F(LogArchiveTest, AnUploadWaitingForASilentServerIsCancelled)
{
    QString error;
    ASSERT_EQ(ZipClosedLog(m_log, {}, &error), m_zip);
    SilentServer server;
    LoggingConfig config;
    config.HostName = server.host();
    // Atomic because the upload polls it from another thread while the test sets it.
    std::atomic<bool> stop {false};
    UploadOptions options = patientOptions();
    options.cancelled = [&stop] { return stop.load(); };

    // A future from std::async waits for its task when it is destroyed, so everything the lambda
    // refers to must be declared before it.
    std::future<UploadResult> upload
        = std::async(std::launch::async, [&] { return UploadArchive(m_zip, config, options); });
    // Cancelling only after the connection is made ensures that a waiting upload is interrupted,
    // not one that never started.
    ASSERT_TRUE(server.waitForClient());
    stop = true;
    // A guard against a hang, not a speed goal: without the cancel this waits ten minutes.
    ASSERT_EQ(upload.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const UploadResult result = upload.get();
    EXPECT_EQ(result.outcome, UploadOutcome::Cancelled);
    EXPECT_EQ(result.announcement, u"File "_s + m_zip + u" NOT Sent."_s);
}

TEST_F(LogArchiveTest, CancelledPackingLeavesTheOlderArchive)
{
    ASSERT_TRUE(writeFile(m_zip, "older archive"));
    QString error;
    // The callback returns false for the first call and true from the second on, as ++checks gives
    // 1 and then 2.
    int checks = 0;
    // The first check passes; the packing itself is stopped.
    EXPECT_TRUE(ZipClosedLog(m_log, {}, &error, [&checks] { return ++checks > 1; }).isEmpty());
    // Proves that the callback was asked again after the first check, during the work itself.
    EXPECT_GT(checks, 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(test::FileContents(m_zip), QByteArray("older archive"));
    // The two files are the log and the older archive.
    EXPECT_EQ(QDir(path(u"logs"_s)).entryList(QDir::Files).size(), 2); // no temporary left
}

TEST_F(LogArchiveTest, ArchiverAnnouncesInTheOrderTheLogsClosed)
{
    FtpTestServer server({});
    LoggingConfig config;
    config.HostName = server.host();
    config.UserName = u"alice"_s;
    config.Password = u"secret"_s;
    config.RequireTLS = false; // the test server has no TLS
    ASSERT_TRUE(WriteLoggingConfig(path(u"data/logging.config"_s), config));
    const QString second = path(u"logs/second.log"_s);
    // Much smaller than the first log, so an archiver that handled both at once could announce it
    // first and fail the order check.
    ASSERT_TRUE(writeFile(second, "$H\r\n"));

    // The announcements come from the archiver's side while the test polls the list. Both are
    // declared outside the block so that they outlive the archiver whose callback uses them.
    QMutex mutex;
    QStringList announced;
    {
        LogArchiver archiver(
            [&](const QString &text) {
                const QMutexLocker lock(&mutex);
                // Each upload without TLS also announces a warning; dropping those leaves one
                // entry per log to count and compare.
                if (!text.startsWith(u"Warning: "_s))
                    announced.append(text);
            },
            options());
        archiver.archive(m_log, {}, path(u"Vantrel"_s), path(u"data"_s));
        archiver.archive(second, {}, path(u"Vantrel"_s), path(u"data"_s));
        archiver.archive({}, {}, path(u"Vantrel"_s), path(u"data"_s)); // nothing to do
        // Done by hand: ending the archiver now would cancel what is still queued.
        for (int i = 0; i < 600; ++i) {
            {
                // Released before each sleep so that the callback can get in. 600 rounds of 50 ms
                // give up after about 30 seconds, and the size check below then fails.
                const QMutexLocker lock(&mutex);
                if (announced.size() == 2)
                    break;
            }
            QThread::msleep(50);
        }
    }
    ASSERT_EQ(announced.size(), 2);
    EXPECT_TRUE(announced[0].startsWith(u"File "_s + m_zip + u" Sent to "_s))
        << announced[0].toStdString();
    EXPECT_TRUE(announced[1].startsWith(u"File "_s + path(u"logs/second.zip"_s) + u" Sent to "_s))
        << announced[1].toStdString();
}

TEST_F(LogArchiveTest, ExitCancelsTheRunningUploadAndDropsTheQueuedOnes)
{
    SilentServer server;
    LoggingConfig config;
    config.HostName = server.host();
    ASSERT_TRUE(WriteLoggingConfig(path(u"data/logging.config"_s), config));
    const QString queued = path(u"logs/queued.log"_s);
    ASSERT_TRUE(writeFile(queued, "$H\r\n"));

    QStringList announced;
    LogArchiver archiver(
        [&announced](const QString &text) { announced.append(text); }, patientOptions());
    archiver.archive(m_log, {}, path(u"Vantrel"_s), path(u"data"_s));
    archiver.archive(queued, {}, path(u"Vantrel"_s), path(u"data"_s));
    // From here on the first job is known to be in its upload and the second still in the queue,
    // which is the state the exit has to handle.
    ASSERT_TRUE(server.waitForClient()); // the first upload waits for its greeting

    // The upload's own timeouts are 600 seconds, so finishing within 30 can only come from the
    // cancel.
    EXPECT_TRUE(archiver.cancelAndWait(std::chrono::seconds(30)));
    EXPECT_TRUE(announced.isEmpty()); // closing: nobody is left to read them
    // The dropped job must not even have begun packing, or its zip would be here.
    EXPECT_FALSE(QFileInfo::exists(path(u"logs/queued.zip"_s)));

    // After the exit step nothing new starts.
    archiver.archive(queued, {}, path(u"Vantrel"_s), path(u"data"_s));
    // Calling it a second time is allowed and must succeed as well, with the refused job leaving
    // nothing to wait for.
    EXPECT_TRUE(archiver.cancelAndWait());
    EXPECT_FALSE(QFileInfo::exists(path(u"logs/queued.zip"_s)));
}

} // namespace
} // namespace vantrel
