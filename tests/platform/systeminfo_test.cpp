/*
 * Checks the queries about the machine, its files and its folders. Names, addresses and paths
 * differ between hosts, so those results are tested only for properties such as not being empty.
 * Where the test controls the input, as with a version block filled by hand or a file time it sets
 * itself, the exact result is compared. The tests share no state, and those that create files do
 * so in their own temporary directory.
 */
#include "platform/systeminfo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace vantrel;

TEST(SystemInfo, NamesOfMachineAndUser)
{
    EXPECT_FALSE(GetLocalComputerName().isEmpty());
    EXPECT_FALSE(GetLocalUserName().isEmpty());
}

TEST(SystemInfo, IpAddressesAreIPv4WithoutLoopback)
{
    // An empty list passes too, so a host without a network address does not fail here.
    const QStringList addresses = GetLocalIPAddresses();
    for (const QString &text : addresses) {
        QHostAddress address;
        EXPECT_TRUE(address.setAddress(text)) << text.toStdString();
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << text.toStdString();
        EXPECT_FALSE(address.isLoopback()) << text.toStdString();
    }
}

TEST(SystemInfo, OnlyTheRunningProgramHasAVersion)
{
    const QString own = GetFileVersionText(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+\\.\\d+$"_s).match(own).hasMatch())
        << own.toStdString();
    QTemporaryDir dir;
    const QString other = dir.filePath(u"other"_s);
    QFile file(other);
    // Opening for writing creates the file, so this is a file that exists without a version,
    // unlike the missing path below.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(GetFileVersionText(other), QString());
    EXPECT_EQ(GetFileVersionText(dir.filePath(u"missing"_s)), QString());
}

TEST(SystemInfo, VersionInfoLinesCarryTheVersion)
{
    // The old line shows whether the call replaces the list or appends to it.
    QStringList lines {u"old line"_s};
    EXPECT_TRUE(ReadVersionInfo(lines));
    const QString version = GetFileVersionText(QCoreApplication::applicationFilePath());
    EXPECT_FALSE(lines.contains(u"old line"_s));
    EXPECT_TRUE(lines.contains(u"Company Name = Gadrel"_s));
    EXPECT_TRUE(lines.contains(u"File Version = "_s + version));
    EXPECT_TRUE(lines.contains(u"Product Version = "_s + version));
    for (const QString &line : lines)
        EXPECT_FALSE(line.endsWith(u" = "_s)) << "empty fields are left out";
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(u"Size = "_s)) << lines.first().toStdString();
}

TEST(SystemInfo, VersionInfoLinesOfABlock)
{
    struct Case
    {
        VersionBlock block;
        QStringList lines;
    };
    // Size is the sum of the field lengths: 6 + 8 + 7 and 1 for the blank field make 22. When
    // every field is empty, the not-found line stands in place of a size, and the call still
    // returns true.
    const Case cases[] = {
        {{"Gadrel", "Analysis", "1.2.3.4", "", " ", "", "", "", "", "", ""},
            {u"Size = 22"_s, u"Company Name = Gadrel"_s, u"Description = Analysis"_s,
                u"File Version = 1.2.3.4"_s}},
        // Blanks are bytes of the block, though no line shows them.
        {{"", "", "", "", "  ", "", "", "", "", "", ""}, {u"Size = 2"_s}},
        {{}, {u"Version Info not found"_s}},
    };
    for (const Case &c : cases) {
        QStringList lines {u"old line"_s};
        EXPECT_TRUE(ReadVersionInfo(lines, c.block));
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(SystemInfo, FileTimeHasTwoSecondResolution)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.txt"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.flush(); // a later flush would set the time again
    // The odd second with 750 ms tells rounding down from rounding to the nearest: 12:00:01.750
    // has to become 12:00:00, not 12:00:02.
    const QDateTime written(QDate(2024, 1, 31), QTime(12, 0, 1, 750));
    ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(GetFileDateTime(path), QDateTime(QDate(2024, 1, 31), QTime(12, 0, 0)));

    // A missing file gives the current time, not zero.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime missing = GetFileDateTime(dir.filePath(u"missing"_s));
    EXPECT_GE(missing, before);
    EXPECT_GE(GetFileDateTime(dir.path()), before);
}

TEST(SystemInfo, TextFileOpenForReadingOrWriting)
{
    QBuffer buffer;
    EXPECT_FALSE(IsTextFileOpen(&buffer));
    EXPECT_FALSE(IsTextFileOpen(nullptr));
    buffer.open(QIODevice::ReadOnly);
    EXPECT_TRUE(IsTextFileOpen(&buffer));
    buffer.close();
    // Append implies writing without reading, so this covers the other half of the condition.
    buffer.open(QIODevice::Append);
    EXPECT_TRUE(IsTextFileOpen(&buffer));
}

TEST(SystemInfo, KnownFolders)
{
    EXPECT_FALSE(GetKnownFolderPath(KnownFolder::Downloads).isEmpty());
    const QString cache = GetKnownFolderPath(KnownFolder::InternetCache);
    EXPECT_FALSE(cache.isEmpty());
    EXPECT_FALSE(cache.endsWith(u'/'));
    // 99 stands for a value outside the enumeration, which has to give an empty path.
    EXPECT_EQ(GetKnownFolderPath(static_cast<KnownFolder>(99)), QString());
}
