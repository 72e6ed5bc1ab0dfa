#include "analysis/exchange/stintreport.h"
#include "model/sessionmodel.h"
#include "platform/memoryworkbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <initializer_list>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor StintTitle = 0xC0C0C0;

// A field in overall order written into a memory workbook with one sheet "Report". Lap n of a
// car takes 60 s + n ms on the tyre "T<n>".
struct StintReportFixture
{
    SessionModel model;
    RankingReportOptions options;
    MemoryWorkbook book {QStringList {u"Report"_s}};
    QTemporaryDir dir;

    StintReportFixture()
    {
        QLocale::setDefault(QLocale::c());
        model.LiveSessionInfo.TimeUnit = 1;
        model.DiagnosticLog.setFilePath(QDir(dir.path()).filePath(u"program.log"_s));
        options.sheet = u"Report"_s;
        options.titleColor = StintTitle;
        model.OverallScoreboard.setLength(1); // entry 0 holds no car
    }

    // The car in the next overall position, with laps completed and pit-lane passages on the
    // given laps; its LapList holds laps 0 to completed + 1 (the lap in progress).
    TCompetitorInfo &addCar(
        const QString &number, int32_t completed, std::initializer_list<int32_t> passages = {})
    {
        TCompetitorInfo car;
        car.Number = number;
        car.FirstName = u"Ann"_s;
        car.LastName = u"Lee"_s;
        car.Laps = completed;
        car.LapList.setLength(completed > 0 ? completed + 2 : 0);
        for (int32_t lap = 0; lap < car.LapList.length(); ++lap) {
            car.LapList[lap].Lap = lap;
            car.LapList[lap].LapTime = 60000 + lap;
            car.LapList[lap].TireType = u"T"_s + QString::number(lap);
            car.LapList[lap].Driver = u"Driver "_s + number;
        }
        for (const int32_t lap : passages) {
            TSectionTimes passage;
            passage.Lap = lap;
            const int64_t at = car.PitLanePassages.length();
            car.PitLanePassages.setLength(at + 1);
            car.PitLanePassages[at] = passage;
        }
        const int64_t index = model.LiveCompetitors.length();
        model.LiveCompetitors.setLength(index + 1);
        model.LiveCompetitors[index] = car;
        const int64_t position = model.OverallScoreboard.length();
        model.OverallScoreboard.setLength(position + 1);
        model.OverallScoreboard[position].CompetitorIndex = int32_t(index);
        return model.LiveCompetitors[index];
    }

    bool write()
    {
        CellOperations ops;
        if (!StintReport(model, options, ops).built())
            return false;
        return ApplyCellOperations(book, ops).saved();
    }

    QString at(int32_t row, int32_t column) const { return book.cellText(0, row, column); }

    // The lap cells of a row from the LapTimes column (F with start A1) up to the first empty.
    int lapCells(int32_t row, int32_t lapTimesColumn = 6) const
    {
        int count = 0;
        while (!at(row, lapTimesColumn + count).isEmpty())
            ++count;
        return count;
    }

    QString log() const
    {
        QFile file(model.DiagnosticLog.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

struct StintRowExpected
{
    int32_t lap; // the Lap cell
    int cells; // lap cells from LapTimes on
    QString tire;
};

TEST(StintLapTimesReport, StintsEndBeforeEachPassageAfterLapOneAndBeforeTheLatestLap)
{
    struct Case
    {
        const char *what;
        int32_t laps;
        std::initializer_list<int32_t> passages;
        std::vector<StintRowExpected> rows;
    };
    const Case cases[] = {
        {"no stops", 12, {}, {{1, 11, u"T11"_s}}},
        {"stops at 10 and 25", 40, {10, 25},
            {{1, 9, u"T9"_s}, {10, 15, u"T24"_s}, {25, 15, u"T39"_s}}},
        // A passage on lap 1 or 0 starts nothing; a second one on lap 10 gives a stint without
        // laps whose tyre is that of the lap before.
        {"stops at 0, 1, 10, 10", 15, {0, 1, 10, 10},
            {{1, 9, u"T9"_s}, {10, 0, u"T9"_s}, {10, 5, u"T14"_s}}},
    };
    for (const Case &c : cases) {
        StintReportFixture f;
        f.addCar(u"7"_s, c.laps, c.passages);
        ASSERT_TRUE(f.write()) << c.what;
        int32_t row = 2;
        for (const StintRowExpected &expected : c.rows) {
            EXPECT_EQ(f.at(row, 2), u"7"_s) << c.what << " row " << row;
            EXPECT_EQ(f.at(row, 5), QString::number(expected.lap)) << c.what << " row " << row;
            EXPECT_EQ(f.lapCells(row), expected.cells) << c.what << " row " << row;
            EXPECT_EQ(f.at(row, 4), expected.tire) << c.what << " row " << row;
            if (expected.cells > 0) { // the stint's first lap in seconds
                EXPECT_EQ(f.at(row, 6), QString::number(60 + expected.lap / 1000.0))
                    << c.what << " row " << row;
            }
            ++row;
        }
        EXPECT_TRUE(f.at(row, 2).isEmpty()) << c.what;
    }
}

TEST(StintLapTimesReport, TitleRowLabelsTheLapPlacesOfTheLongestStint)
{
    StintReportFixture f;
    f.addCar(u"7"_s, 40, {10, 25});
    ASSERT_TRUE(f.write());
    QStringList titles;
    for (int32_t column = 1; column <= 21; ++column)
        titles << f.at(1, column);
    QStringList expected {u"P"_s, u"Car"_s, u"Driver"_s, u"Tire"_s, u"Lap"_s, u"LapTimes"_s};
    for (int k = 1; k <= 14; ++k)
        expected << u"+"_s + QString::number(k);
    expected << QString();
    EXPECT_EQ(titles, expected);
    EXPECT_TRUE(f.book.cell(0, 1, 20)->isText); // "+14" stays text
    // The title fill reaches the last lap place; the widths stop at LapTimes.
    EXPECT_EQ(f.book.cell(0, 1, 20)->fill, StintTitle);
    EXPECT_FALSE(f.book.cell(0, 1, 21));
    EXPECT_EQ(f.book.columnWidth(0, 3), 15);
    EXPECT_EQ(f.book.columnWidth(0, 6), 8);
    EXPECT_FALSE(f.book.columnWidth(0, 7));
    ASSERT_TRUE(f.book.rowFont(0, 1));
    EXPECT_TRUE(f.book.rowFont(0, 1)->bold);
}

TEST(StintLapTimesReport, StartCellC3PlacesTheBlockAndCarsComeInOverallOrder)
{
    StintReportFixture f;
    f.options.startCell = u"C3"_s;
    f.addCar(u"12"_s, 3).LapList[1].Driver.clear(); // the driver falls back to the car's names
    f.addCar(u"7"_s, 4, {2});
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.at(3, 3), u"P"_s);
    EXPECT_EQ(f.at(3, 8), u"LapTimes"_s);
    EXPECT_EQ(f.at(3, 9), u"+1"_s);
    EXPECT_TRUE(f.at(3, 10).isEmpty());
    // Car 12: laps 1 and 2; car 7: lap 1, then laps 2 and 3. The P column holds only its heading.
    const QString rows[][4] = {{u"12"_s, u"Ann Lee"_s, u"1"_s, u"60.001"_s},
        {u"7"_s, u"Driver 7"_s, u"1"_s, u"60.001"_s}, {u"7"_s, u"Driver 7"_s, u"2"_s, u"60.002"_s}};
    for (int32_t r = 0; r < 3; ++r) {
        EXPECT_TRUE(f.at(4 + r, 3).isEmpty());
        EXPECT_EQ(f.at(4 + r, 4), rows[r][0]);
        EXPECT_EQ(f.at(4 + r, 5), rows[r][1]);
        EXPECT_EQ(f.at(4 + r, 7), rows[r][2]);
        EXPECT_EQ(f.at(4 + r, 8), rows[r][3]);
    }
    EXPECT_EQ(f.lapCells(4, 8), 2);
    EXPECT_EQ(f.lapCells(5, 8), 1);
    EXPECT_EQ(f.lapCells(6, 8), 2);
    EXPECT_TRUE(f.book.cell(0, 4, 4)->isText);
}

TEST(StintLapTimesReport, CarWithoutLapsOrWithAPassageBeyondItsLapsIsSkippedAndLogged)
{
    StintReportFixture f;
    f.addCar(u"3"_s, 0);
    f.addCar(u"5"_s, 6, {30}); // its list holds laps 0 to 7
    f.addCar(u"7"_s, 3);
    const int64_t beyond = f.model.OverallScoreboard.length();
    f.model.OverallScoreboard.setLength(beyond + 1);
    f.model.OverallScoreboard[beyond].CompetitorIndex = 99; // no such car: passed over
    ASSERT_TRUE(f.write());
    EXPECT_EQ(f.at(2, 2), u"7"_s);
    EXPECT_EQ(f.lapCells(2), 2);
    EXPECT_TRUE(f.at(3, 2).isEmpty());
    EXPECT_EQ(f.log(),
        u"*** Stint report: car 3 skipped, no completed lap\n"
        "*** Stint report: car 5 skipped, a pit-lane passage on lap 30 beyond its laps\n"_s);
}

TEST(StintLapTimesReport, StartCellThatNamesNoCellAppendsNothing)
{
    StintReportFixture f;
    f.addCar(u"7"_s, 3);
    f.options.startCell = u"b2"_s;
    CellOperations ops;
    EXPECT_FALSE(StintReport(f.model, f.options, ops).built());
    EXPECT_TRUE(ops.isEmpty());
}

} // namespace
} // namespace vantrel
