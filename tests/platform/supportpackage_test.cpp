/*
 * Checks which files go into a support package and which logs are chosen for it by count and age.
 * The fixture fills a request whose two questions are answered from its own members, so a test
 * sets the answers, writes files, calls BuildSupportPackage and reads the archive back. The age
 * tests skip the package and call LogsForChoice directly. Both work against one fixed time, which
 * makes file ages and the archive name predictable.
 */
#include "platform/supportpackage.h"

#include "support/zipentries.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

using namespace Qt::StringLiterals;
using namespace vantrel;
using vantrel::test::zipEntryNames;

namespace {

// The even second matters: file dates are read down to the even second, so files stamped with this
// time keep it exactly.
const QDateTime Now(QDate(2024, 5, 4), QTime(14, 30, 12));

// Creates missing folders and stamps the file with the given time. The ASSERT macros need a void
// function and leave only this helper, so a caller goes on after a failure here.
void write(const QString &path, const QByteArray &data, const QDateTime &changed = Now)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.flush(); // a later flush would stamp the file again
    // Set while the file is still open, as setFileTime requires.
    ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
}

class SupportPackageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_data = m_dir.filePath(u"data/"_s);
        m_logs = m_data + u"Logfiles/"_s;
        // The archive lies in the very data folder that is being packed.
        m_request.archiveFile = SupportPackageName(m_data, u"/opt/vantrel/vantrel"_s, Now);
        m_request.crashReportFolder = m_dir.filePath(u"user"_s);
        m_request.dataFolder = m_data;
        m_request.logFolder = m_logs;
        m_request.now = Now;
        // Both answers capture this and read the members when they are called, so a test can still
        // change m_includeLogs or m_choice after SetUp.
        m_request.askIncludeLogs = [this] { return m_includeLogs; };
        m_request.askWhichLogs = [this](int count) {
            m_askedWithCount = count;
            return m_choice;
        };
    }

    // Numbers are padded to two digits, as in session00.log, and the files are stamped with Now,
    // so their age is zero.
    void makeLogs(int count)
    {
        for (int i = 0; i < count; ++i)
            write(m_logs + u"session%1.log"_s.arg(i, 2, 10, QChar(u'0')), "log");
    }

    // Logs are recognised by their folder, which is kept in the entry name relative to the data
    // folder.
    QStringList packagedLogs() const
    {
        return zipEntryNames(m_request.archiveFile).filter(u"Logfiles/"_s);
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_logs;
    SupportPackageRequest m_request;
    bool m_includeLogs = true;
    LogChoice m_choice = LogChoice::All;
    // Stays -1 while the question is not asked, which a count of 0 could not tell apart.
    int m_askedWithCount = -1;
};

// Unlike the settings export, the package also takes files from sub-folders such as Templates.
// Crash reports come first and without a folder. The credential check goes by the full name, so
// logging.config is left out while vantrel_logging.ini is packed.
TEST_F(SupportPackageTest, HoldsSettingsAndCrashReportsButNoCredentials)
{
    write(m_data + u"vantrel.ini"_s, "settings");
    write(m_data + u"Templates/RaceOval.ini"_s, "layout");
    write(m_data + u"chart.tee"_s, "chart");
    write(m_data + u"trace.dbg"_s, "trace");
    write(m_data + u"logging.config"_s, "[FTP]\nPassword=secret\n");
    write(m_data + u"vantrel_logging.ini"_s, "not a credential file by name");
    write(m_data + u"Drivers.txt"_s, "drivers");
    write(m_request.crashReportFolder + u"/crash.el"_s, "report");
    write(m_request.crashReportFolder + u"/crash.elf"_s, "report");
    // With a no here the two logs made next must be missing from the list, and the question about
    // which logs must not come up.
    m_includeLogs = false;
    makeLogs(2);

    const QStringList names = BuildSupportPackage(m_request);

    EXPECT_EQ(QFileInfo(m_request.archiveFile).fileName(),
        u"_2024-05-04_143012_vantrel_debugfiles.zip"_s);
    // absolutePath gives no trailing slash, so one is added to match m_data.
    EXPECT_EQ(QFileInfo(m_request.archiveFile).absolutePath() + u'/', m_data);
    EXPECT_EQ(names,
        (QStringList {u"crash.el"_s, u"crash.elf"_s, u"Templates/RaceOval.ini"_s, u"chart.tee"_s,
            u"trace.dbg"_s, u"vantrel.ini"_s, u"vantrel_logging.ini"_s}));
    EXPECT_EQ(zipEntryNames(m_request.archiveFile), names);
    EXPECT_EQ(m_askedWithCount, -1);
}

struct LogCountCase
{
    int logs;
    LogChoice choice;
    int asked; // -1: not asked
    int packaged;
};

// Lets GoogleTest print a case in readable form; it has to be in the namespace of the type to be
// found.
std::ostream &operator<<(std::ostream &out, const LogCountCase &c)
{
    return out << c.logs << " logs";
}

class SupportPackageLogs : public SupportPackageTest,
                           public testing::WithParamInterface<LogCountCase>
{
};

// Below ten logs all are packed without a question, whatever the choice is set to. From ten on the
// user is asked, with the count, and the answer decides.
TEST_P(SupportPackageLogs, AskWhichOnlyFromTenLogsOn)
{
    const LogCountCase &c = GetParam();
    makeLogs(c.logs);
    m_choice = c.choice;

    BuildSupportPackage(m_request);

    EXPECT_EQ(m_askedWithCount, c.asked);
    EXPECT_EQ(packagedLogs().size(), c.packaged);
}

// The cases at 9 and 10 with None sit on either side of the threshold: the first still packs 9,
// the second packs 0. With 0, makeLogs does not even create the log folder.
INSTANTIATE_TEST_SUITE_P(Counts, SupportPackageLogs,
    testing::Values(LogCountCase {0, LogChoice::None, -1, 0},
        LogCountCase {9, LogChoice::None, -1, 9}, // all nine without a question
        LogCountCase {10, LogChoice::All, 10, 10}, LogCountCase {10, LogChoice::None, 10, 0},
        LogCountCase {12, LogChoice::Today, 12, 12})); // all were written "now"

// Three logs would be packed without a further question, so an empty result can come only from the
// no.
TEST_F(SupportPackageTest, NoLogsWhenTheUserSaysNo)
{
    makeLogs(3);
    m_includeLogs = false;
    BuildSupportPackage(m_request);
    EXPECT_TRUE(packagedLogs().isEmpty());
}

struct AgeCase
{
    const char *label;
    qint64 ageSeconds;
    bool inLastSevenDays;
    bool inToday;
};

class LogAge : public testing::TestWithParam<AgeCase>
{
};

// The age is measured back from the time passed in, not from the calendar day: a log from 23 hours
// ago counts as Today even though it was written on the day before.
TEST_P(LogAge, SevenDaysAndOneDayAreCountedInHours)
{
    const AgeCase &c = GetParam();
    QTemporaryDir dir;
    const QString log = dir.filePath(u"a.log"_s);
    write(log, "log", Now.addSecs(-c.ageSeconds));
    EXPECT_EQ(
        LogsForChoice({log}, LogChoice::LastSevenDays, Now).size(), c.inLastSevenDays ? 1 : 0);
    EXPECT_EQ(LogsForChoice({log}, LogChoice::Today, Now).size(), c.inToday ? 1 : 0);
    EXPECT_EQ(LogsForChoice({log}, LogChoice::All, Now).size(), 1);
    EXPECT_TRUE(LogsForChoice({log}, LogChoice::None, Now).isEmpty());
}

// The logs' dates are read as the program reads every file date: to the even second below, so a
// log written at an odd second one second less than a day ago is a day old.
TEST(LogDates, AreReadToTheEvenSecondBelow)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(u"a.log"_s);
    const QDateTime written = Now.addSecs(1); // 14:30:13
    write(log, "log", written);
    // Written at 14:30:13 but read as 14:30:12, the log is 86399 seconds old at this moment, one
    // short of a day. One second later it reaches 86400 and drops out, although its true age is
    // still 86399.
    EXPECT_TRUE(LogsForChoice({log}, LogChoice::Today, written.addSecs(24 * 3600 - 2)).size() == 1);
    EXPECT_TRUE(LogsForChoice({log}, LogChoice::Today, written.addSecs(24 * 3600 - 1)).isEmpty());
}

// Both limits are exclusive: a log of exactly 24 hours is no longer Today, and one of exactly 7
// days is no longer in the last seven. The ages are even numbers of seconds, so rounding does not
// shift them.
INSTANTIATE_TEST_SUITE_P(Ages, LogAge,
    testing::Values(AgeCase {"OneHour", 3600, true, true},
        AgeCase {"TwentyThreeHours", 23 * 3600, true, true},
        AgeCase {"ExactlyOneDay", 24 * 3600, true, false},
        AgeCase {"SixDaysTwentyThreeHours", (6 * 24 + 23) * 3600, true, false},
        AgeCase {"ExactlySevenDays", 7 * 24 * 3600, false, false},
        AgeCase {"EightDays", 8 * 24 * 3600, false, false}),
    [](const testing::TestParamInfo<AgeCase> &info) { return info.param.label; });

} // namespace
