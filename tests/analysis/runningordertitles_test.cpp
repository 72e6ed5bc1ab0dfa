// The running-order column set: the titles file (defaults, reset, damaged copies set aside,
// Windows-1252 lines) and the widths the options give the titles.

#include "analysis/runningorder/runningorderrows.h"
#include "analysis/runningorder/runningordertitles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// Checks the column titles from the file to the screen: reading, writing and setting aside the
// titles file, then the widths that the options give to each title. The file tests work on real
// bytes in a temporary directory, because line ends and the encoding are part of what is checked.
// The width tests pass a simple measuring function in place of a font, so expected widths can be
// worked out by hand. Titles and widths are parallel lists of twenty, and the width function
// changes both in place. The date is fixed because the name of a file set aside contains it.
const QDate Today(2026, 12, 15);

// A file that cannot be opened gives an empty array, the same as an empty file. It is opened
// without text mode, so the "\r\n" pairs reach the checks unchanged.
QByteArray fileBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the former content of the file. The assertion needs a function returning void, and a
// failure leaves only this helper, not the calling test.
void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(RunningOrderTitlesFile, DefaultsWrittenAsTwentyWindowsLinesAndReadBack)
{
    QTemporaryDir dir;
    const QString name = RunningOrderFieldsFile(dir.path());
    // The directory is still empty, so the defaults come back without a file.
    const RunningOrderTitlesRead none = RunningOrderTitlesFromFile(dir.path(), {}, false, Today);
    EXPECT_EQ(none.titles, DefaultRunningOrderTitles());
    ASSERT_TRUE(WriteRunningOrderFields(name, none.titles));
    const QByteArray bytes = fileBytes(name);
    // Twenty lines, the last one ended as well.
    EXPECT_EQ(bytes.count("\r\n"), 20);
    EXPECT_TRUE(bytes.startsWith("#\r\nP-\r\nLap-\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n\xb1\r\n")) << "the plus-minus title in one byte";
    EXPECT_EQ(ReadRunningOrderFields(name), DefaultRunningOrderTitles());

    // The same title written as UTF-8 by hand reads the same.
    writeBytes(name, "#\nNr\n\xc2\xb1\n");
    const std::optional<QStringList> utf8 = ReadRunningOrderFields(name);
    ASSERT_TRUE(utf8);
    // Three lines are filled up with empty titles to twenty. Lines that end in "\n" alone are
    // accepted too.
    EXPECT_EQ(utf8->size(), 20);
    EXPECT_EQ(utf8->mid(0, 4), (QStringList {u"#"_s, u"Nr"_s, u"\u00b1"_s, QString()}));
}

// Titles after the twentieth line are dropped, so of T0 to T29 the last one kept is T19.
TEST(RunningOrderTitlesFile, FileTitlesUnlessResetAndAtMostTwenty)
{
    QTemporaryDir dir;
    const QString name = RunningOrderFieldsFile(dir.path());
    QByteArray many;
    for (int i = 0; i < 30; ++i)
        many += "T" + QByteArray::number(i) + "\r\n";
    writeBytes(name, many);
    const RunningOrderTitlesRead read = RunningOrderTitlesFromFile(dir.path(), {}, false, Today);
    ASSERT_EQ(read.titles.size(), 20);
    EXPECT_EQ(read.titles.front(), u"T0"_s);
    EXPECT_EQ(read.titles.back(), u"T19"_s);
    EXPECT_EQ(
        RunningOrderTitlesFromFile(dir.path(), {}, true, Today).titles, DefaultRunningOrderTitles())
        << "Reset Columns takes the defaults over the file";
}

TEST(RunningOrderTitlesFile, UnreadableCopyIsSetAsideNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString name = RunningOrderFieldsFile(dir.path());
    const QString aside = QDir(dir.path()).filePath(u"RunningOrder_2026-12-15.fields"_s);
    const QStringList current {u"#"_s, u"Nr"_s};
    // The length is given because the text contains a zero byte, where a plain C string would end:
    // three bytes for the first line and five for the second.
    writeBytes(name, QByteArray("#\r\nN\0r\r\n", 8));
    RunningOrderTitlesRead read = RunningOrderTitlesFromFile(dir.path(), current, false, Today);
    // The titles in use are returned in place of the damaged ones, filled up with empty titles.
    EXPECT_EQ(read.titles.mid(0, 3), (QStringList {u"#"_s, u"Nr"_s, QString()}));
    // The damaged file has been moved away, so its name is free for a new one.
    EXPECT_FALSE(read.keepFile);
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_EQ(fileBytes(aside), QByteArray("#\r\nN\0r\r\n", 8));

    // The dated name is taken: the damaged file stays and must be kept.
    writeBytes(name, QByteArray(20000, 'x'));
    read = RunningOrderTitlesFromFile(dir.path(), current, false, Today);
    // Tells the caller not to write to this name, which still holds the only copy of the second
    // damaged file.
    EXPECT_TRUE(read.keepFile);
    EXPECT_EQ(fileBytes(name).size(), 20000);
    // The copy set aside first is not replaced by the second.
    EXPECT_EQ(fileBytes(aside), QByteArray("#\r\nN\0r\r\n", 8));
}

// A sample's width: 6 pixels a character plus the 5 of the rule.
int32_t sample(const QString &text)
{
    // "Nr-" would measure 3 * 6 + 5 = 23.
    return int32_t(text.size()) * 6 + 5;
}

// Gives -1 for a title that is not in the list, which keeps it apart from a hidden column with
// width 0.
int32_t widthOf(const QStringList &titles, const std::vector<int32_t> &widths, const QString &t)
{
    const qsizetype c = titles.indexOf(t);
    return c < 0 ? -1 : widths[size_t(c)];
}

// Widths come from sample texts and not from the titles: "±" is one character, but its 23 pixels
// are a sample of three. In the same way 83 stands for thirteen characters and 47 for seven.
TEST(RunningOrderTitleWidths, FrozenColumnsComeWithTheFrozenOrder)
{
    for (const bool frozen : {false, true}) {
        QStringList titles = DefaultRunningOrderTitles();
        // Starts at 50, a width no rule here gives, so an untouched column would be noticed.
        std::vector<int32_t> widths(20, 50);
        RunningOrderTitleOptions options;
        options.FrozenOrder = frozen;
        RunningOrderTitleWidths(titles, widths, options, sample);
        EXPECT_EQ(widthOf(titles, widths, u"P-"_s), frozen ? 17 : 0);
        EXPECT_EQ(widthOf(titles, widths, u"Nr-"_s), frozen ? 23 : 0);
        EXPECT_EQ(widthOf(titles, widths, u"\u00b1"_s), frozen ? 23 : 0);
        EXPECT_EQ(widthOf(titles, widths, u"Elapsed-"_s), frozen ? 83 : 0);
        // The frozen order asks for a sample one character longer, 3 * 6 + 5 instead of 2 * 6 + 5.
        EXPECT_EQ(widthOf(titles, widths, u"LD"_s), frozen ? 23 : 17);
        EXPECT_EQ(widthOf(titles, widths, u"Nr"_s), 23);
        EXPECT_EQ(widthOf(titles, widths, u"Gap"_s), 47);
        EXPECT_EQ(widthOf(titles, widths, u"Driver"_s), 0) << "Driver Name unchecked";
    }
}

// The three calls work on the same lists. Columns hidden by the first must get their width back in
// the second, and the third must hide them again although their own options are still on.
TEST(RunningOrderTitleWidths, TeamColumnsNeedATeamCarAndDetails)
{
    QStringList titles = DefaultRunningOrderTitles();
    std::vector<int32_t> widths(20, 50);
    RunningOrderTitleOptions options;
    options.Gap2Us = true;
    RunningOrderTitleWidths(titles, widths, options, sample);
    EXPECT_EQ(widthOf(titles, widths, u"Gap2Us"_s), 0) << "no team car";
    EXPECT_EQ(widthOf(titles, widths, u"BehindUs"_s), 0);
    options.TeamCarSet = true;
    options.DriverName = true;
    RunningOrderTitleWidths(titles, widths, options, sample);
    EXPECT_EQ(widthOf(titles, widths, u"Gap2Us"_s), 53);
    EXPECT_EQ(widthOf(titles, widths, u"BehindUs"_s), 53);
    EXPECT_EQ(widthOf(titles, widths, u"Driver"_s), 95);
    options.ShowDetails = false;
    RunningOrderTitleWidths(titles, widths, options, sample);
    for (const QString &t :
        {u"Line"_s, u"Elapsed"_s, u"LSP"_s, u"LD"_s, u"Gap2Us"_s, u"BehindUs"_s, u"LastLap"_s})
        EXPECT_EQ(widthOf(titles, widths, t), 0) << qPrintable(t);
}

// Detail titles missing from the list go into the empty places from left to right: Gap2Us into 3,
// BehindUs into 17 and LastLap into 18. Place 19 is left over and stays empty.
TEST(RunningOrderTitleWidths, EmptyTitlesTakeTheDetailColumnsAndOthersKeepTheirWidths)
{
    // A file of 17 lines whose fourth is empty: the padding leaves three more empty titles.
    QStringList titles = DefaultRunningOrderTitles().mid(0, 17);
    titles[3] = QString();
    titles[8] = u"Team"_s;
    std::vector<int32_t> widths(20, 44);
    RunningOrderTitleOptions options;
    RunningOrderTitleWidths(titles, widths, options, sample);
    ASSERT_EQ(titles.size(), 20);
    EXPECT_EQ(titles[3], u"Gap2Us"_s);
    EXPECT_EQ(titles[17], u"BehindUs"_s);
    EXPECT_EQ(titles[18], u"LastLap"_s);
    EXPECT_EQ(titles[19], QString());
    EXPECT_EQ(widths[8], 44) << "a title the rules do not know keeps its width";
    // The place had 44 as an empty column and now has the width of the LastLap sample, 9 * 6 + 5.
    EXPECT_EQ(widths[18], 59);

    // With a frozen order no empty column is taken.
    QStringList frozenTitles = DefaultRunningOrderTitles().mid(0, 17);
    options.FrozenOrder = true;
    RunningOrderTitleWidths(frozenTitles, widths, options, sample);
    EXPECT_FALSE(frozenTitles.contains(u"Gap2Us"_s));
}

} // namespace
} // namespace vantrel
