#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

const QString LogName = u"two_sessions.log"_s;

QString logPath()
{
    // The log the feed suite decodes with its stand-in handlers.
    return QStringLiteral(VANTREL_REPLAY_LOG_DIR) + u'/' + LogName;
}

struct ReplayRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ReplayRun replay(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VANTREL_REPLAY_EXE), arguments);
    ReplayRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the decoder makes of the log while only the version record has a handler of its own. The
// $H line is too short to be a record: read, not decoded.
QString expectedSummary(const QString &log, const QString &database)
{
    return u"Log: "_s + log
        + u"\n"
          "Records read: 16\n"
          "Records by kind: $A 2, $C 3, $E 3, $F 3, $H 1, $L 1, $R 2, $V 1\n"
          "Records decoded: 15\n"
          "Not decoded yet: $A 2, $C 3, $E 3, $F 3, $L 1, $R 2\n"
          "Sessions cleared: 0\n"
          "Sessions closed: 0\n"
          "Cars: 0\n"
          "Laps: 0\n"
          "Overall order: -\n"
          "Database: "_s
        + database + u'\n';
}

TEST(Replayer, DecodesALogIntoADatabaseAndSummarises)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString folder = out.filePath(u"db"_s);
    const ReplayRun run = replay({logPath(), u"--out"_s, folder});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString database = QDir(folder).filePath(u"two_sessions.db"_s);
    EXPECT_EQ(run.out, expectedSummary(logPath(), database));
    EXPECT_TRUE(QFile::exists(database));
}

TEST(Replayer, ReadsTheLogOutOfAZipArchive)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString archive = out.filePath(u"day.zip"_s);
    {
        QFile log(logPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        static QByteArray bytes;
        bytes = log.readAll();
        int code = 0;
        zip_t *zip
            = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(zip, nullptr);
        zip_source_t *readme = zip_source_buffer(zip, "notes", 5, 0);
        zip_file_add(zip, "readme.md", readme, ZIP_FL_ENC_UTF_8);
        zip_source_t *source
            = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        ASSERT_GE(zip_file_add(zip, "logs/two_sessions.log", source, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    const ReplayRun run = replay({archive, u"--out"_s, out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
        expectedSummary(archive + u" (logs/two_sessions.log)"_s, out.filePath(u"day.db"_s)));
}

TEST(Replayer, RefusesAMissingLogAndMissingArguments)
{
    QTemporaryDir out;
    const ReplayRun missing = replay({out.filePath(u"none.log"_s), u"--out"_s, out.path()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u"Unable to open file:"_s)) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    EXPECT_EQ(replay({logPath()}).exitCode, 2);
}

} // namespace
