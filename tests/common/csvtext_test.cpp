/*
 * Checks how text, numbers and times become CSV cells, and how the finished text reaches a file.
 * Cells are tested as strings under the C and a German locale; files are written to a temporary
 * folder and read back as bytes.
 */
#include "common/csvtext.h"

#include "platform/checked.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

struct CellCase
{
    const char *text;
    const char *csv;
};

void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}


class CsvCell : public testing::TestWithParam<CellCase>
{
};

TEST_P(CsvCell, QuotesAndGuardsText)
{
    const CellCase &c = GetParam();
    EXPECT_EQ(CsvTextCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.csv)) << c.text;
}

// A comma, quote or line break puts the cell in quotes, with inner quotes doubled. A leading =, @,
// + or - gets an apostrophe, because a spreadsheet could take the cell for a formula, but signed
// numbers and times such as -1:23.456 stay bare. The apostrophe goes inside the quotes, as "-=1,2"
// shows.
INSTANTIATE_TEST_SUITE_P(Texts, CsvCell,
    testing::Values(CellCase {"Team Penske", "Team Penske"},
        CellCase {"Smith, Jones Racing", "\"Smith, Jones Racing\""},
        CellCase {"The \"Flyer\"", "\"The \"\"Flyer\"\"\""},
        CellCase {"two\nlines", "\"two\nlines\""}, CellCase {"", ""}, CellCase {"-1.234", "-1.234"},
        CellCase {"+0.5", "+0.5"}, CellCase {"-1:23.456", "-1:23.456"},
        CellCase {"2d03:00:00.0", "2d03:00:00.0"},
        CellCase {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        CellCase {"@SUM(A1)", "'@SUM(A1)"}, CellCase {"+1 Lap", "'+1 Lap"}, CellCase {"-", "'-"},
        CellCase {"-=1,2", "\"'-=1,2\""}));

TEST(CsvText, NumbersAndTimesGetAPointWhatEverTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(IsNumberOrTimeText(u"1:23,456"_s));
    EXPECT_EQ(CsvTextCell(u"1:23,456"_s), u"1:23.456"_s);
    EXPECT_EQ(CsvTextCell(u"-0,25"_s), u"-0.25"_s);
    // A text that is no number keeps its comma, quoted.
    EXPECT_EQ(CsvTextCell(u"a,b"_s), u"\"a,b\""_s);
    EXPECT_EQ(CsvNumber(1234.5), u"1234.5"_s);
    // The default locale is shared by the whole process, so it is put back for later tests. An
    // ASSERT above could return before this line.
    QLocale::setDefault(QLocale::c());
}

TEST(CsvText, TimeOfDay)
{
    // 45296.5 is 12 * 3600 + 34 * 60 + 56.5 seconds.
    EXPECT_EQ(TimeOfDayText(45296.5), u"12:34:56.500"_s);
    EXPECT_EQ(TimeOfDayText(0.0), u"00:00:00.000"_s);
    EXPECT_EQ(TimeOfDayText(86399.999), u"23:59:59.999"_s);
    // Rounds to the millisecond first, then takes the time of day.
    EXPECT_EQ(TimeOfDayText(86399.9996), u"00:00:00.000"_s);
    // Whole days drop out: 90000 - 86400 leaves 3600 seconds.
    EXPECT_EQ(TimeOfDayText(90000.0), u"01:00:00.000"_s);
    EXPECT_THROW(TimeOfDayText(std::numeric_limits<double>::quiet_NaN()), OverflowError);
}

TEST(CsvText, WritesUtf8AndAddsTheExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteCsvFile(dir.filePath(u"laps"_s), u"Car,Fahrer\r\n7,Müller\r\n"_s);
    QFile file(dir.filePath(u"laps.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes show UTF-8 without a byte order mark and with CR LF kept.
    EXPECT_EQ(file.readAll(), QByteArray("Car,Fahrer\r\n7,M\xc3\xbcller\r\n"));

    EXPECT_EQ(CsvFileName(dir.filePath(u"laps.txt"_s)), dir.filePath(u"laps.txt"_s));
}

TEST(CsvText, FailedWriteRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_THROW(WriteCsvFile(dir.filePath(u"missing/laps.csv"_s), u"x"_s), FileWriteError);
    // A folder in the file's place is not replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"laps.csv"_s));
    EXPECT_THROW(WriteCsvFile(dir.filePath(u"laps.csv"_s), u"x"_s), FileWriteError);
    EXPECT_TRUE(QFileInfo(dir.filePath(u"laps.csv"_s)).isDir());
}

} // namespace
} // namespace vantrel
