/*
 * Feeds ReadMapPolyline with map files held in memory and checks its outcome, its points and the
 * number of the failing line. The table covers whole files, including the size limits, while the
 * last test looks at single columns and the padding point. In the files that are read, padding
 * brings the last index to a multiple of 3, so the expected counts are 1, 4, 4000 and so on.
 */
#include "analysis/trackmap/mapfilereader.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

using namespace vantrel;
using Outcome = MapPolylineRead::Outcome;

namespace {

// n data lines "p<i>,<i>,<i+1>,<i+2>" (one point per metre), then the final
// line that is never read.
QByteArray dataLines(int n, const QByteArray &finalLine = "end\r\n")
{
    QByteArray text;
    for (int i = 0; i < n; ++i)
        text += "p" + QByteArray::number(i) + "," + QByteArray::number(i) + ","
            + QByteArray::number(i + 1) + "," + QByteArray::number(i + 2) + "\r\n";
    return text + finalLine;
}

struct ReadCase
{
    const char *name;
    QByteArray text;
    bool pitLane;
    Outcome outcome;
    int64_t points; // after padding
    // Counted from 1 over the non-empty lines; 0 when no single line is to blame, as with NoData.
    int64_t line; // failing line
};

class ReadMapPolylineTable : public testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadMapPolylineTable, CountsPointsAndFailingLines)
{
    const ReadCase &c = GetParam();
    // QBuffer works on the array it is pointed to and makes no copy, so this local must outlive
    // the buffer.
    QByteArray bytes = c.text;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const MapPolylineRead read = ReadMapPolyline(buffer, c.pitLane);
    EXPECT_EQ(read.outcome, c.outcome) << c.name;
    EXPECT_EQ(read.points.length(), c.points) << c.name;
    EXPECT_EQ(read.line, c.line) << c.name;
}

// The final line is dropped even if it is empty. In "empty lines skipped" that is the closing
// blank line, so both a and b are read: two points, last index 1, and two padding points make 4.
// The limit is 100000 points, and the line holding one more is the one reported.
INSTANTIATE_TEST_SUITE_P(Files, ReadMapPolylineTable,
    testing::Values(
        // Indexes 0 to 4001 read; 4001 mod 3 = 2, so one padding point.
        ReadCase {"4002 lines", dataLines(4002), false, Outcome::Read, 4003, 0},
        ReadCase {"4000 lines", dataLines(4000), false, Outcome::Read, 4000, 0},
        ReadCase {"last line unread", "a,0,0,0\r\nb,1,1,1\r\n", false, Outcome::Read, 1, 0},
        ReadCase {"no final line end", "a,0,0,0\nb,1,1,1", false, Outcome::Read, 1, 0},
        ReadCase {"empty lines skipped", "\r\na,0,0,0\r\n\r\nb,1,1,1\r\n\r\n", false, Outcome::Read,
            4, 0},
        ReadCase {"header", "Name,Distance,X,Y\r\n" + dataLines(3), false, Outcome::BadLine, 0, 1},
        ReadCase {"bad third line, empty lines not counted",
            "a,0,0,0\r\n\r\nb,1,1,1\r\nc,2,x,2\r\nd\r\n", false, Outcome::BadLine, 0, 3},
        ReadCase {"infinite number", "a,inf,0,0\r\nend\r\n", false, Outcome::BadLine, 0, 1},
        ReadCase {"bad fifth column", "a,0,0,0,x\r\nend\r\n", false, Outcome::BadLine, 0, 1},
        ReadCase {"pit lane ignores columns 5 and 6", "a,0,0,0,x,T\r\nend\r\n", true, Outcome::Read,
            1, 0},
        ReadCase {"empty file", "", false, Outcome::NoData, 0, 0},
        ReadCase {"one line", "a,0,0,0\r\n", false, Outcome::NoData, 0, 0},
        ReadCase {"too many points", dataLines(100001), false, Outcome::TooManyPoints, 0, 100001},
        ReadCase {"100000 points", dataLines(100000), false, Outcome::Read, 100000, 0},
        ReadCase {"line too long", "a,0,0,0\r\n" + QByteArray(5000, '1') + "\r\nend\r\n", false,
            Outcome::LineTooLong, 0, 2}),
    [](const testing::TestParamInfo<ReadCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "4002 lines"
        // becomes "4002_lines".
        std::string name = info.param.name;
        for (char &c : name) {
            // The cast matters because std::isalnum is undefined for negative char values.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

TEST(ReadMapPolyline, ReadsColumnsQuotesAndTheMark)
{
    // The third line stops after four columns, so its Aux must read as 0. The second has quoted
    // fields and a lower-case mark.
    QByteArray bytes = "x,12.5,100,200,7,T\r\n"
                       "\"y\",\"13.5\",101,201,8,t\r\n"
                       "z,14,102,202\r\n"
                       "end\r\n";
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const MapPolylineRead read = ReadMapPolyline(buffer, false);
    ASSERT_EQ(read.outcome, Outcome::Read);
    // Three points, last index 2: one padding point with the first X, Y.
    ASSERT_EQ(read.points.length(), 4);
    const TTrackArray &first = read.points[0];
    EXPECT_DOUBLE_EQ(first.Distance, 12.5);
    EXPECT_DOUBLE_EQ(first.X, 100);
    EXPECT_DOUBLE_EQ(first.Y, 200);
    EXPECT_DOUBLE_EQ(first.Aux, 7);
    EXPECT_TRUE(first.Marked);
    EXPECT_DOUBLE_EQ(read.points[1].Distance, 13.5);
    EXPECT_FALSE(read.points[1].Marked) << "only an upper-case T marks";
    EXPECT_DOUBLE_EQ(read.points[2].Aux, 0);
    // The padding point closes the loop at the first position but keeps the distance of the last
    // point read, 14.
    const TTrackArray &pad = read.points[3];
    EXPECT_DOUBLE_EQ(pad.Distance, 14);
    EXPECT_DOUBLE_EQ(pad.X, 100);
    EXPECT_DOUBLE_EQ(pad.Y, 200);
    EXPECT_FALSE(pad.Marked);
}

} // namespace
