/*
 * Pins down how a table of flag periods is drawn: the colour a status gives its row, the text and
 * alignment of each field, and the column widths. FlagStatusColor, FlagTimesCell and
 * FlagTimesColumnWidth are checked alone. FlagTimesCells is checked on top of WorkTableCells,
 * which must run first because it builds the default cells that FlagTimesCells then changes in
 * place.
 */
#include "analysis/monitors/flagtimescells.h"

#include "analysis/worktable/worktablerows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(FlagTimesCells, StatusColoursTheRow)
{
    struct Case
    {
        QString status;
        std::optional<TColor> colour;
    };
    // Case is ignored, and "Y" and "G" work as single letters, but "r" gives no colour while "Red"
    // does.
    const Case cases[] = {{u"Y"_s, Colors::Yellow}, {u"yellow"_s, Colors::Yellow},
        {u"GREEN"_s, Colors::Lime}, {u"G"_s, Colors::Lime}, {u"r"_s, std::nullopt},
        {u"Red"_s, Colors::Red}, {u"WHITE"_s, std::nullopt}, {QString(), std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(FlagStatusColor(c.status), c.colour) << c.status.toStdString();
}

TEST(FlagTimesCells, TimesAreCompactTextsAndZeroFloatsEmpty)
{
    struct Case
    {
        QString field;
        QVariant value;
        double timeUnit;
        QString text;
        CellAlign align;
    };
    // Duration counts seconds, so 95.4 shows 1:35. GreenTime, YellowTime and ElapsedTime are
    // divided by the time unit and then by 1000: 1250000 / 10 / 1000 = 125 s, or 2:05. TOD is a
    // fraction of a day, so 0.5 is noon.
    const Case cases[] = {
        {u"Duration"_s, 95.4, 1, u"1:35"_s, CellAlign::Right},
        {u"Duration"_s, 0.0, 1, QString(), CellAlign::Right},
        {u"Duration"_s, QVariant(), 1, QString(), CellAlign::Right},
        {u"GreenTime"_s, 125000, 1, u"2:05"_s, CellAlign::Centre},
        {u"YellowTime"_s, 1250000, 10, u"2:05"_s, CellAlign::Centre},
        {u"ElapsedTime"_s, 3725000.0, 1, u"1:02:05"_s, CellAlign::Right},
        {u"TOD"_s, 0.5, 1, u"12:00:00"_s, CellAlign::Centre},
        {u"AverageSpeed"_s, 123.45678, 1, u"123.457"_s, CellAlign::Right},
        {u"LeaderLap"_s, 12, 1, u"own"_s, CellAlign::Centre},
        {u"Comment"_s, QVariant(), 1, u" "_s, CellAlign::Centre},
        {u"Leader"_s, u"7"_s, 1, u"7"_s, CellAlign::Centre},
    };
    for (const Case &c : cases) {
        const GridCell cell = FlagTimesCell(c.field, c.value, c.timeUnit, u"own"_s);
        EXPECT_EQ(cell.Text, c.text) << c.field.toStdString();
        EXPECT_EQ(cell.Style.Align, c.align) << c.field.toStdString();
    }
}

TEST(FlagTimesCells, RowsWithoutStatusKeepTheDefaultCells)
{
    WorkTableRows rows;
    rows.fields = {u"TrackStatus"_s, u"Duration"_s};
    rows.rows = {{u"Y"_s, 95.4}, {u"WHITE"_s, 10.0}, {QVariant(), 10.0}};
    CellTable cells = WorkTableCells(rows);
    // Read before the call, since the cells are overwritten in place.
    const TColor before = cells.at(1, 0).Style.Background;
    FlagTimesCells(rows, cells, 1);
    EXPECT_EQ(cells.at(0, 0).Style.Background, Colors::Yellow);
    EXPECT_EQ(cells.at(0, 1).Text, u"1:35"_s);
    EXPECT_EQ(cells.at(1, 1).Style.Background, before) << "WHITE keeps the default background";
    EXPECT_EQ(cells.at(1, 1).Text, u"10"_s);
    EXPECT_EQ(cells.at(2, 1).Text, WorkTableCells(rows).at(2, 1).Text) << "no status: default";
}

TEST(FlagTimesCells, ResetWidthsHideTheKeys)
{
    // One unit per character keeps the expected widths independent of fonts.
    const auto width = [](const QString &text) { return int32_t(text.size()); };
    EXPECT_EQ(FlagTimesColumnWidth(u"IDX"_s, width), 0);
    EXPECT_EQ(FlagTimesColumnWidth(u"SessionCode"_s, width), 0);
    EXPECT_EQ(FlagTimesColumnWidth(u"Comment"_s, width), 35);
    EXPECT_EQ(FlagTimesColumnWidth(u"TOD"_s, width), 31);
    EXPECT_EQ(FlagTimesColumnWidth(u"Duration"_s, width), 18);
}

} // namespace
} // namespace vantrel
