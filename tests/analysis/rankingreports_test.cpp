#include "analysis/exchange/rankingreports.h"
#include "model/sessionmodel.h"
#include "platform/memoryworkbook.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

constexpr TColor Team = 0x0000FF;
constexpr TColor Highlight = 0x00FFFF;
constexpr TColor Title = 0xC0C0C0;
constexpr TColor Green = 65280;

// A field written into a memory workbook with one sheet "Report"; times in ms.
struct RankingReportFixture
{
    SessionModel model;
    RankingReportOptions options;
    MemoryWorkbook book {QStringList {u"Report"_s}};

    RankingReportFixture()
    {
        QLocale::setDefault(QLocale::c());
        model.LiveSessionInfo.TimeUnit = 1;
        model.DefaultCarColor = 0x008000;
        options.sheet = u"Report"_s;
        options.teamColor = Team;
        options.highlightColor = Highlight;
        options.titleColor = Title;
    }

    TCompetitorInfo &addCar(const QString &number, const QString &lastName)
    {
        TCompetitorInfo car;
        car.Number = number;
        car.LastName = lastName;
        car.CarColor = model.DefaultCarColor;
        const int64_t at = model.LiveCompetitors.length();
        model.LiveCompetitors.setLength(at + 1);
        model.LiveCompetitors[at] = car;
        return model.LiveCompetitors[at];
    }

    void addSection(const QString &name, const QString &type, double miles = 0)
    {
        TSectionData section;
        section.Name = name;
        section.SectionType = type;
        section.Length = miles;
        const int64_t at = model.TrackData.SectionList.length();
        model.TrackData.SectionList.setLength(at + 1);
        model.TrackData.SectionList[at] = section;
        model.TrackData.Sections = int32_t(at + 1);
    }

    // Builds and writes a report; false when it could not be placed.
    template<typename Report> bool write(Report report)
    {
        CellOperations ops;
        if (!report(model, options, ops).built())
            return false;
        return ApplyCellOperations(book, ops).saved();
    }

    QString at(const QString &cell) const
    {
        const ReportStartCell place = SplitReportStartCell(cell);
        return book.cellText(0, *place.row, place.column);
    }
    std::optional<TColor> fillAt(const QString &cell) const
    {
        const ReportStartCell place = SplitReportStartCell(cell);
        const MemoryWorkbook::Cell *found = book.cell(0, *place.row, place.column);
        return found ? found->fill : std::nullopt;
    }
    bool isText(const QString &cell) const
    {
        const ReportStartCell place = SplitReportStartCell(cell);
        const MemoryWorkbook::Cell *found = book.cell(0, *place.row, place.column);
        return found && found->isText;
    }
    void put(const QString &cell, const QString &text)
    {
        const ReportStartCell place = SplitReportStartCell(cell);
        book.writeText(0, *place.row, place.column, text);
    }
    // The headings of the title row from column A on, one letter each.
    QString titles(int32_t row, int32_t columns) const
    {
        QStringList texts;
        for (int32_t c = 1; c <= columns; ++c)
            texts << book.cellText(0, row, c);
        return texts.join(u'|');
    }
};

TLapTimes rankedLap(int32_t rank, int32_t lap, int64_t time, const QString &tire = {})
{
    TLapTimes best;
    best.Rank = rank;
    best.Lap = lap;
    best.LapTime = time;
    best.TireType = tire;
    return best;
}

TSectionTimes sectionBest(
    int32_t lap, int32_t time, int64_t tod = 0, int32_t elapsed = 0, int32_t rank = 0)
{
    TSectionTimes best;
    best.Lap = lap;
    best.SectionTime = time;
    best.TOD = tod;
    best.ElapsedTime = elapsed;
    best.Rank = rank;
    return best;
}

// Three cars for the fixed-column reports: 7 (the team car) ranked 2, 12 ranked 1, 17 never
// ranked (rank 0), listed so that the array order is not the rank order.
void addRankedField(RankingReportFixture &f)
{
    TCompetitorInfo &a = f.addCar(u"7"_s, u"Ames"_s);
    a.OptimalLap = rankedLap(2, 0, 81250);
    a.BestLap = rankedLap(2, 5, 81500);
    a.NonTowRank = 2;
    a.NonTowFastTime = 81750;
    a.BestLapSpeed = 100;
    a.Engine = u"H"_s;
    TCompetitorInfo &b = f.addCar(u"12"_s, u"=1+2"_s);
    b.OptimalLap = rankedLap(1, 0, 80000);
    b.BestLap = rankedLap(1, 9, 80000);
    b.NonTowRank = 1;
    b.NonTowFastTime = 80500;
    b.BestLapSpeed = 110;
    b.Engine = u"C"_s;
    f.addCar(u"17"_s, u"Cole"_s);
}

TEST(RankingReportConventions, StartCellSplitsAtTheLeadingCapitals)
{
    struct Case
    {
        QString text;
        QString letters;
        QString rowText;
        int32_t column;
        std::optional<int32_t> row;
    };
    for (const Case &c :
        {Case {u"C3"_s, u"C"_s, u"3"_s, 3, 3}, Case {u"AA10"_s, u"AA"_s, u"10"_s, 27, 10},
            Case {u"b2"_s, u""_s, u"b2"_s, 0, std::nullopt}, // lower case is no column
            Case {u"Cb2"_s, u"C"_s, u"b2"_s, 3, std::nullopt},
            Case {u"C"_s, u"C"_s, u""_s, 3, std::nullopt},
            Case {u"7"_s, u""_s, u"7"_s, 0, std::nullopt},
            Case {u"A0"_s, u"A"_s, u"0"_s, 1, std::nullopt}}) {
        const ReportStartCell cell = SplitReportStartCell(c.text);
        EXPECT_EQ(cell.columnLetters, c.letters) << qPrintable(c.text);
        EXPECT_EQ(cell.rowText, c.rowText) << qPrintable(c.text);
        EXPECT_EQ(cell.column, c.column) << qPrintable(c.text);
        EXPECT_EQ(cell.row, c.row) << qPrintable(c.text);
    }
    EXPECT_EQ(ReportDeltaFormula(4, 7, 3), u"=D7-D$4"_s);
    EXPECT_EQ(ReportDeltaFormula(28, 2, 1), u"=AB2-AB$2"_s);
}

TEST(RankingReportConventions, StartCellThatNamesNoCellWritesNothing)
{
    RankingReportFixture f;
    addRankedField(f);
    f.options.startCell = u"b2"_s;
    CellOperations ops;
    ops.text(u"Report"_s, 1, 1, u"before"_s);
    const RankingReportBuild built = TheoreticalReport(f.model, f.options, ops);
    EXPECT_FALSE(built.built());
    EXPECT_TRUE(built.failure.contains(u"b2"_s)) << qPrintable(built.failure);
    EXPECT_EQ(ops.operations().size(), 1u); // what the run held before stays, nothing more
}

TEST(RankingReportConventions, RowColourFromCarColourThenTeamList)
{
    RankingReportFixture f;
    f.options.teamCars = u"7,12"_s;
    struct Case
    {
        QString number;
        TColor carColor;
        bool carColors;
        std::optional<TColor> fill;
    };
    const TColor own = 0x123456;
    const TColor standard = f.model.DefaultCarColor;
    for (const Case &c : {Case {u"7"_s, standard, false, Team},
             Case {u"12"_s, standard, false, Highlight}, Case {u"1"_s, standard, false, {}},
             Case {u"17"_s, standard, false, {}}, // "7" inside "17" is not car 7
             Case {u"1"_s, own, true, own}, Case {u"12"_s, own, true, own},
             Case {u"7"_s, standard, true, Team}, // the default colour falls back
             Case {u"12"_s, own, false, Highlight}}) {
        TCompetitorInfo car;
        car.Number = c.number;
        car.CarColor = c.carColor;
        f.options.carColors = c.carColors;
        EXPECT_EQ(ReportRowColor(car, f.options, standard), c.fill) << qPrintable(c.number);
    }
    f.options.teamCars.clear();
    f.options.carColors = false;
    TCompetitorInfo car;
    car.Number = u"7"_s;
    EXPECT_EQ(ReportRowColor(car, f.options, 0), std::nullopt);
}

TEST(RankingReportConventions, SpeedSectionsAndSectionKinds)
{
    struct Case
    {
        QString name;
        QString type;
        bool speed;
    };
    for (const Case &c :
        {Case {u"T3"_s, u"S"_s, true}, Case {u"TURN"_s, u"L"_s, true}, Case {u"ST"_s, u"S"_s, true},
            Case {u""_s, u"S"_s, true}, Case {u"ATB"_s, u"T"_s, true},
            Case {u"SFT"_s, u"L"_s, true}, Case {u"ATB"_s, u"S"_s, false},
            Case {u"ST2"_s, u"S"_s, false}, Case {u"ATB"_s, u"TI"_s, false}}) {
        TSectionData section;
        section.Name = c.name;
        section.SectionType = c.type;
        EXPECT_EQ(IsReportSpeedSection(section), c.speed)
            << qPrintable(c.name) << " " << qPrintable(c.type);
    }

    RankingReportOptions physical;
    physical.physical = true;
    EXPECT_TRUE(ReportSectionAdmitted(u"S"_s, physical));
    EXPECT_FALSE(ReportSectionAdmitted(u"SP"_s, physical));
    EXPECT_FALSE(ReportSectionAdmitted(u"L"_s, physical));
    RankingReportOptions pit;
    pit.pit = true;
    EXPECT_TRUE(ReportSectionAdmitted(u"SP"_s, pit));
    EXPECT_FALSE(ReportSectionAdmitted(u"S"_s, pit));
    RankingReportOptions others;
    others.track = others.logical = others.intermediates = true;
    for (const QString &type : {u"T"_s, u"L"_s, u"I"_s, u"SI"_s})
        EXPECT_TRUE(ReportSectionAdmitted(type, others)) << qPrintable(type);
    EXPECT_FALSE(ReportSectionAdmitted(u"S"_s, others));
    EXPECT_FALSE(ReportSectionAdmitted(u"T"_s, RankingReportOptions {}));
}

TEST(RankingReportConventions, SpeedOfADistanceInATime)
{
    QLocale::setDefault(QLocale::c());
    // 0.25 miles in 4.5 s, at 1 ms and at 0.1 ms per time unit.
    EXPECT_EQ(ReportSpeedText(*ReportSpeed(0.25, 4500, 1, false), 3), u"200.000"_s);
    EXPECT_EQ(ReportSpeedText(*ReportSpeed(0.25, 45000, 10, false), 4), u"200.000"_s);
    EXPECT_EQ(ReportSpeedText(*ReportSpeed(0.25, 4500, 1, false), 1), u"200.0"_s);
    EXPECT_EQ(ReportSpeedText(*ReportSpeed(0.25, 4500, 1, false), 2), u"200.00"_s);
    EXPECT_EQ(ReportSpeedText(*ReportSpeed(0.25, 4500, 1, true), 3), u"321.869"_s);
    EXPECT_EQ(ReportSpeed(0.25, 0, 1, false), std::nullopt);
    EXPECT_EQ(ReportSpeed(0.25, -5, 1, false), std::nullopt);
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ReportSpeedText(200, 3), u"200,000"_s);
    QLocale::setDefault(QLocale::c());
}

TEST(TheoreticalReport, ColumnsRowsAndDeltaFromTheStartCell)
{
    RankingReportFixture f;
    addRankedField(f);
    f.options.startCell = u"C3"_s;
    f.options.teamCars = u"7,12"_s;
    ASSERT_TRUE(f.write(TheoreticalReport));
    EXPECT_EQ(f.titles(3, 9), u"||P|Car|Driver|Time|Delta|± FL|"_s);
    EXPECT_EQ(f.at(u"C4"_s), u"1"_s);
    EXPECT_EQ(f.at(u"D4"_s), u"12"_s);
    EXPECT_EQ(f.at(u"E4"_s), u"=1+2"_s);
    EXPECT_TRUE(f.isText(u"E4"_s)); // a name stays text
    EXPECT_TRUE(f.isText(u"D4"_s));
    EXPECT_EQ(f.at(u"F4"_s), u"80"_s);
    EXPECT_EQ(f.at(u"G4"_s), u"=F4-F$4"_s);
    EXPECT_EQ(f.at(u"H4"_s), u"0"_s); // best lap equal to the theoretical lap
    EXPECT_EQ(f.at(u"C5"_s), u"2"_s);
    EXPECT_EQ(f.at(u"D5"_s), u"7"_s);
    EXPECT_EQ(f.at(u"F5"_s), u"81.25"_s);
    EXPECT_EQ(f.at(u"G5"_s), u"=F5-F$4"_s);
    EXPECT_EQ(f.at(u"H5"_s), u"0.25"_s);
    // Car 17, never ranked and without a time, ranks last once the report ranks the field,
    // with the hour the ranking gave it: a positive Delta, not the fastest-looking 0.
    EXPECT_EQ(f.at(u"C6"_s), u"3"_s);
    EXPECT_EQ(f.at(u"D6"_s), u"17"_s);
    EXPECT_EQ(f.at(u"F6"_s), u"3600"_s);
    EXPECT_EQ(f.at(u"G6"_s), u"=F6-F$4"_s);
    EXPECT_EQ(f.at(u"H6"_s), u"0"_s);
    // Title fill over the block, the row's font readable on it and bold; row colours.
    EXPECT_EQ(f.fillAt(u"C3"_s), Title);
    EXPECT_EQ(f.fillAt(u"H3"_s), Title);
    EXPECT_EQ(f.fillAt(u"I3"_s), std::nullopt);
    ASSERT_TRUE(f.book.rowFont(0, 3));
    EXPECT_EQ(f.book.rowFont(0, 3)->color, Colors::Black);
    EXPECT_TRUE(f.book.rowFont(0, 3)->bold);
    EXPECT_EQ(f.fillAt(u"C5"_s), Team);
    EXPECT_EQ(f.fillAt(u"H5"_s), Team);
    EXPECT_EQ(f.fillAt(u"I5"_s), std::nullopt);
    EXPECT_EQ(f.fillAt(u"E4"_s), Highlight);
    EXPECT_EQ(f.book.columnWidth(0, 5), 15); // Driver
    EXPECT_EQ(f.book.columnWidth(0, 3), 2); // P
}

TEST(TheoreticalReport, OptionalColumnsClearingAndSpeed)
{
    RankingReportFixture f;
    addRankedField(f);
    f.options.startCell = u"C3"_s;
    f.options.includeEngine = true;
    ASSERT_TRUE(f.write(TheoreticalReport));
    EXPECT_EQ(f.titles(3, 9), u"||P|Car|Driver|Time|Delta|± FL|Engine"_s);
    EXPECT_EQ(f.at(u"I5"_s), u"H"_s);

    // Both options and Clear Cells: the cleared rectangle ends at "± FL" (C3:H6 for three cars).
    RankingReportFixture g;
    addRankedField(g);
    g.options.startCell = u"C3"_s;
    g.options.includeEngine = g.options.includeSpeed = g.options.clearCells = true;
    g.model.LiveSessionInfo.TrackLength = 2.5;
    for (const QString &cell : {u"H6"_s, u"I6"_s, u"J6"_s, u"C7"_s})
        g.put(cell, u"old"_s);
    ASSERT_TRUE(g.write(TheoreticalReport));
    EXPECT_EQ(g.titles(3, 10), u"||P|Car|Driver|Time|Delta|± FL|Speed|Engine"_s);
    EXPECT_EQ(g.at(u"H6"_s), u"0"_s); // car 17, without a time
    EXPECT_EQ(g.at(u"I6"_s), u"old"_s); // no speed without a time
    EXPECT_EQ(g.at(u"J6"_s), u""_s); // its engine
    EXPECT_EQ(g.at(u"C7"_s), u"old"_s); // below start row + N
    EXPECT_EQ(g.at(u"I4"_s), u"112.5"_s); // 2.5 miles in 80 s
    EXPECT_EQ(g.at(u"J4"_s), u"C"_s);

    // A track length of 0 leaves the Speed cells; metric gives km/h.
    RankingReportFixture h;
    addRankedField(h);
    h.options.includeSpeed = true;
    h.put(u"G2"_s, u"old"_s);
    ASSERT_TRUE(h.write(TheoreticalReport));
    EXPECT_EQ(h.at(u"G2"_s), u"old"_s);
    h.model.LiveSessionInfo.TrackLength = 2.5;
    h.model.LiveSessionInfo.Metric = true;
    ASSERT_TRUE(h.write(TheoreticalReport));
    EXPECT_EQ(h.at(u"G2"_s).left(8), u"181.0512"_s);
}

TEST(TowReport, BlockClearingAndSpeedOfTheBestValidLap)
{
    RankingReportFixture f;
    addRankedField(f);
    f.options.includeSpeed = f.options.clearCells = true;
    f.model.LiveSessionInfo.TrackLength = 2.5;
    f.model.LiveCompetitors[0].NonTowFastTime = 0; // ranked, but no time
    // N = 3: A1:F4 is cleared.
    for (const QString &cell : {u"F3"_s, u"F4"_s, u"G4"_s, u"F5"_s})
        f.put(cell, u"old"_s);
    ASSERT_TRUE(f.write(TowReport));
    EXPECT_EQ(f.titles(1, 7), u"P|Car|Driver|Time|Delta|Speed|"_s);
    EXPECT_EQ(f.at(u"B2"_s), u"12"_s);
    EXPECT_EQ(f.at(u"D2"_s), u"80.5"_s);
    EXPECT_EQ(f.at(u"E2"_s), u"=D2-D$2"_s);
    EXPECT_EQ(f.at(u"F2"_s).left(7), u"111.801"_s);
    EXPECT_EQ(f.at(u"B3"_s), u"7"_s);
    EXPECT_EQ(f.at(u"E3"_s), u"=D3-D$2"_s);
    EXPECT_EQ(f.at(u"F3"_s), u""_s); // cleared, and no speed over a time of 0
    EXPECT_EQ(f.at(u"F4"_s), u""_s);
    EXPECT_EQ(f.at(u"G4"_s), u"old"_s);
    EXPECT_EQ(f.at(u"F5"_s), u"old"_s);
    EXPECT_EQ(f.fillAt(u"F1"_s), Title);

    // Without Clear Cells the car with no time keeps its Speed cell; Engine alone follows Delta.
    RankingReportFixture g;
    addRankedField(g);
    g.options.includeSpeed = true;
    g.model.LiveSessionInfo.TrackLength = 2.5;
    g.model.LiveCompetitors[0].NonTowFastTime = 0;
    g.put(u"F3"_s, u"old"_s);
    ASSERT_TRUE(g.write(TowReport));
    EXPECT_EQ(g.at(u"F3"_s), u"old"_s);
    RankingReportFixture h;
    addRankedField(h);
    h.options.includeEngine = true;
    ASSERT_TRUE(h.write(TowReport));
    EXPECT_EQ(h.titles(1, 6), u"P|Car|Driver|Time|Delta|Engine"_s);
}

// Two cars and the sections S1 (physical), SP1 (physical pit), T1 (a 0.25-mile trap) and L1.
struct BestSectorsFixture : RankingReportFixture
{
    BestSectorsFixture()
    {
        addSection(u"S1"_s, u"S"_s);
        addSection(u"SP1"_s, u"SP"_s);
        addSection(u"T1"_s, u"T"_s, 0.25);
        addSection(u"L1"_s, u"L"_s);
        TCompetitorInfo &a = addCar(u"7"_s, u"Ames"_s);
        a.LapList.setLength(4);
        a.LapList[3].Driver = u"Bo"_s;
        a.OptimalLap.SectionTimes.setLength(4);
        a.OptimalLap.SectionTimes[0] = sectionBest(3, 30000, 50732000);
        a.OptimalLap.SectionTimes[2] = sectionBest(9, 4500, 0, 65000);
        a.OptimalLap.SectionTimes[0].Rank = 7; // stale: the report ranks again
        TCompetitorInfo &b = addCar(u"12"_s, u"Bell"_s);
        b.OptimalLap.SectionTimes.setLength(4);
        b.OptimalLap.SectionTimes[0] = sectionBest(2, 29000, 0, 65000);
        b.OptimalLap.SectionTimes[2] = sectionBest(2, 5000);
        options.teamCars = u"7"_s;
    }
};

TEST(BestSectorsReport, BlocksSideBySideWithSeparators)
{
    BestSectorsFixture f;
    f.options.physical = f.options.track = true; // S1 and T1
    f.options.reportDigits = 3;
    ASSERT_TRUE(f.write(BestSectorsReport));
    EXPECT_EQ(f.titles(1, 13), u"P|Car|Driver|Lap|S1|Diff||P|Car|Driver|Lap|T1|Diff"_s);
    EXPECT_EQ(f.fillAt(u"G1"_s), Colors::Black);
    EXPECT_EQ(f.fillAt(u"G3"_s), Colors::Black);
    EXPECT_EQ(f.fillAt(u"G4"_s), std::nullopt); // title row + N
    EXPECT_EQ(f.book.columnWidth(0, 7), 1);
    // The ranks are the ones the model now holds.
    EXPECT_EQ(f.model.LiveCompetitors[1].OptimalLap.SectionTimes[0].Rank, 1);
    EXPECT_EQ(f.model.LiveCompetitors[0].OptimalLap.SectionTimes[0].Rank, 2);
    EXPECT_EQ(f.at(u"B2"_s), u"12"_s);
    EXPECT_EQ(f.at(u"C2"_s), u"Bell"_s); // lap 2 is not in its lap list
    EXPECT_EQ(f.at(u"E2"_s), u"29"_s);
    EXPECT_EQ(f.at(u"B3"_s), u"7"_s);
    EXPECT_EQ(f.at(u"C3"_s), u"Bo"_s); // the driver of the lap of the best time
    EXPECT_EQ(f.at(u"D3"_s), u"3"_s);
    EXPECT_EQ(f.at(u"F3"_s), u"=E3-E$2"_s);
    EXPECT_EQ(f.fillAt(u"A3"_s), Team);
    EXPECT_EQ(f.fillAt(u"F3"_s), Team);
    // The trap: speeds as their text reads, numbers the Diff formula computes with.
    EXPECT_EQ(f.at(u"I2"_s), u"7"_s);
    EXPECT_EQ(f.at(u"L2"_s), u"200"_s);
    EXPECT_FALSE(f.isText(u"L2"_s));
    EXPECT_EQ(f.at(u"M3"_s), u"=L3-L$2"_s);
    EXPECT_EQ(f.fillAt(u"N1"_s), Colors::Black);
}

TEST(BestSectorsReport, TimeOutColumnAndSectionKinds)
{
    BestSectorsFixture f;
    f.options.pit = f.options.physical = f.options.includeTOD = true; // S1 and SP1
    f.options.clearCells = true;
    f.put(u"P3"_s, u"old"_s);
    f.put(u"I4"_s, u"old"_s);
    ASSERT_TRUE(f.write(BestSectorsReport));
    EXPECT_EQ(f.titles(1, 10), u"P|Car|Driver|Lap|S1|Diff|TIME OUT||P|Car"_s);
    // Times of day in days, in the time format: car 7's 14:05:32; car 12 has an elapsed time
    // only, 1:05.
    EXPECT_EQ(f.at(u"G3"_s), u"0.5871759259259259"_s);
    EXPECT_EQ(f.at(u"G2"_s), u"0.0007523148148148148"_s);
    EXPECT_EQ(f.book.cell(0, 3, 7)->numberFormat, u"[hh]:mm:ss"_s);
    EXPECT_EQ(f.fillAt(u"G1"_s), Title);
    EXPECT_EQ(f.fillAt(u"G3"_s), std::nullopt); // TIME OUT is never coloured
    EXPECT_EQ(f.fillAt(u"H2"_s), Colors::Black);
    EXPECT_EQ(f.at(u"M1"_s), u"SP1"_s);
    EXPECT_EQ(f.at(u"P3"_s), u""_s); // the second block, separator included, was cleared
    EXPECT_EQ(f.fillAt(u"P3"_s), Colors::Black);
    EXPECT_EQ(f.at(u"I4"_s), u"old"_s);
    // A section with no time: each car ranks below the timed ones with what the model holds.
    EXPECT_EQ(f.at(u"I2"_s), u"1"_s);
    EXPECT_EQ(f.at(u"J2"_s), u"7"_s);

    // No box checked: nothing is written, yet the field is ranked.
    BestSectorsFixture g;
    CellOperations ops;
    ASSERT_TRUE(BestSectorsReport(g.model, g.options, ops).built());
    EXPECT_TRUE(ops.isEmpty());
    EXPECT_EQ(g.model.LiveCompetitors[1].OptimalLap.SectionTimes[0].Rank, 1);
}

// Best laps over S1 (physical), T1 (a 0.25-mile trap) and L1 (logical, not admitted).
struct BestLapSectorsFixture : RankingReportFixture
{
    BestLapSectorsFixture()
    {
        addSection(u"S1"_s, u"S"_s);
        addSection(u"L1"_s, u"L"_s);
        addSection(u"S2"_s, u"S"_s);
        TCompetitorInfo &a = addCar(u"7"_s, u"Ames"_s);
        a.BestLap = rankedLap(1, 4, 80000, u"P"_s);
        a.BestLap.SectionTimes.setLength(3);
        a.BestLap.SectionTimes[0] = sectionBest(0, 30000, 0, 0, 2);
        a.BestLap.SectionTimes[2] = sectionBest(0, 50000, 0, 0, 1);
        TCompetitorInfo &b = addCar(u"12"_s, u"Bell"_s);
        b.BestLap = rankedLap(2, 6, 80400, u"A"_s);
        b.BestLap.SectionTimes.setLength(3);
        b.BestLap.SectionTimes[0] = sectionBest(0, 29900, 0, 0, 1);
        b.BestLap.SectionTimes[2] = sectionBest(0, 50500, 0, 0, 2);
        options.physical = true;
        options.teamCars = u"7"_s;
    }
};

TEST(BestLapSectorsReport, SectionTriosTireAndGreenBests)
{
    BestLapSectorsFixture f;
    ASSERT_TRUE(f.write(BestLapSectorsReport));
    EXPECT_EQ(
        f.titles(1, 14), u"P|Car|Driver|FastTime|Delta|FastLap|S1|Delta|RS1|S2|Delta|RS2|Tire|"_s);
    EXPECT_EQ(f.at(u"D3"_s), u"80.4"_s);
    EXPECT_EQ(f.at(u"E3"_s), u"=D3-D$2"_s);
    EXPECT_EQ(f.at(u"F3"_s), u"6"_s);
    EXPECT_EQ(f.at(u"G3"_s), u"29.9"_s);
    EXPECT_EQ(f.at(u"H3"_s), u"=G3-G$2"_s);
    EXPECT_EQ(f.at(u"I3"_s), u"1"_s);
    EXPECT_EQ(f.at(u"K2"_s), u"=J2-J$2"_s);
    EXPECT_EQ(f.at(u"M2"_s), u"P"_s);
    EXPECT_EQ(f.book.columnWidth(0, 9), 3);
    EXPECT_EQ(f.fillAt(u"M1"_s), Title);
    // Car 7, the team car, is fastest: green over the team colour where it leads.
    for (const QString &cell : {u"D2"_s, u"E2"_s, u"F2"_s, u"J2"_s, u"K2"_s, u"L2"_s})
        EXPECT_EQ(f.fillAt(cell), Green) << qPrintable(cell);
    for (const QString &cell : {u"A2"_s, u"C2"_s, u"G2"_s, u"I2"_s, u"M2"_s})
        EXPECT_EQ(f.fillAt(cell), Team) << qPrintable(cell);
    for (const QString &cell : {u"G3"_s, u"H3"_s, u"I3"_s})
        EXPECT_EQ(f.fillAt(cell), Green) << qPrintable(cell);
    EXPECT_EQ(f.fillAt(u"D3"_s), std::nullopt);
    EXPECT_EQ(f.fillAt(u"J3"_s), std::nullopt);
}

TEST(BestLapSectorsReport, SpeedSectionsNoSectionsAndAShortSectionList)
{
    BestLapSectorsFixture f;
    f.model.TrackData.SectionList[0].Name = u"T1"_s;
    f.model.TrackData.SectionList[0].Length = 0.25;
    f.model.LiveCompetitors[0].BestLap.SectionTimes[0].SectionTime = 4500;
    f.model.LiveCompetitors[1].BestLap.SectionTimes[0].SectionTime = 0; // no time
    f.model.TrackData.SectionList[2].Name = u"T2"_s; // length 0: the time
    f.options.reportDigits = 2;
    ASSERT_TRUE(f.write(BestLapSectorsReport));
    EXPECT_EQ(f.at(u"G2"_s), u"200"_s);
    EXPECT_EQ(f.at(u"G3"_s), u"3600"_s); // no speed over no time: the hour it ranks with
    EXPECT_EQ(f.at(u"J2"_s), u"50"_s);

    BestLapSectorsFixture g;
    g.options.physical = false;
    ASSERT_TRUE(g.write(BestLapSectorsReport));
    EXPECT_EQ(g.titles(1, 8), u"P|Car|Driver|FastTime|Delta|FastLap|Tire|"_s);

    // The ranking sizes a short section list to the track's: the missing time reads an hour.
    BestLapSectorsFixture h;
    h.model.LiveCompetitors[1].BestLap.SectionTimes.setLength(1);
    ASSERT_TRUE(h.write(BestLapSectorsReport));
    EXPECT_EQ(h.at(u"J3"_s), u"3600"_s);
}

TEST(FastLapReport, ColumnsDeltaAndStoredSpeed)
{
    RankingReportFixture f;
    addRankedField(f);
    f.options.startCell = u"C3"_s;
    f.options.includeSpeed = true;
    f.model.LiveSessionInfo.Metric = true; // the track length plays no part
    ASSERT_TRUE(f.write(FastLapReport));
    EXPECT_EQ(f.titles(3, 10), u"||P|Car|Driver|FLap|Time|Delta|Speed|"_s);
    EXPECT_EQ(f.at(u"F4"_s), u"9"_s);
    EXPECT_EQ(f.at(u"G4"_s), u"80"_s);
    EXPECT_EQ(f.at(u"H4"_s), u"=G4-G$4"_s);
    EXPECT_EQ(f.at(u"G5"_s), u"81.5"_s);
    EXPECT_EQ(f.at(u"H5"_s), u"=G5-G$4"_s);
    EXPECT_EQ(f.at(u"I5"_s), u"160.9344"_s);
    EXPECT_EQ(f.at(u"D6"_s), u"17"_s); // without a time: last, at an hour
    EXPECT_EQ(f.at(u"G6"_s), u"3600"_s);

    RankingReportFixture g;
    addRankedField(g);
    g.options.includeEngine = g.options.clearCells = true;
    g.put(u"G4"_s, u"old"_s);
    g.put(u"H4"_s, u"old"_s);
    ASSERT_TRUE(g.write(FastLapReport));
    EXPECT_EQ(g.titles(1, 8), u"P|Car|Driver|FLap|Time|Delta|Engine|"_s);
    EXPECT_EQ(g.at(u"G4"_s), u""_s);
    EXPECT_EQ(g.at(u"H4"_s), u"old"_s);
}

// The ranks the model holds may be from any moment (the field after the finish, before any
// other report ranked it): the rankings follow the times.
TEST(RankingReports, FastLapAndTheoreticalRankTheFieldFromTheTimes)
{
    RankingReportFixture f;
    const std::pair<const char16_t *, int64_t> cars[]
        = {{u"75", 83000}, {u"12", 81000}, {u"93", 80500}, {u"57", 82000}};
    int32_t stale = 4;
    for (const auto &[number, time] : cars) {
        TCompetitorInfo &car = f.addCar(QString::fromUtf16(number), u"N"_s);
        car.BestLap = rankedLap(stale == 4 ? 1 : 0, 3, time); // 75 "first", the others unranked
        car.OptimalLap = rankedLap(stale--, 0, time - 500); // entry order reversed
    }
    ASSERT_TRUE(f.write(FastLapReport));
    EXPECT_EQ(f.at(u"B2"_s) + f.at(u"B3"_s) + f.at(u"B4"_s) + f.at(u"B5"_s), u"93125775"_s);
    EXPECT_EQ(f.at(u"A5"_s), u"4"_s);
    EXPECT_EQ(f.at(u"E3"_s), u"81"_s);

    f.options.startCell = u"A10"_s;
    ASSERT_TRUE(f.write(TheoreticalReport));
    EXPECT_EQ(f.at(u"B11"_s) + f.at(u"B12"_s) + f.at(u"B13"_s) + f.at(u"B14"_s), u"93125775"_s);
    EXPECT_EQ(f.at(u"D11"_s), u"80"_s);
}

// At ten units per millisecond a time is divided once: 26.673, not 26.673000000000002.
TEST(RankingReports, TimesAreSecondsOfOneDivision)
{
    RankingReportFixture f;
    f.model.LiveSessionInfo.TimeUnit = 10;
    TCompetitorInfo &car = f.addCar(u"7"_s, u"Ames"_s);
    car.OptimalLap = rankedLap(1, 0, 266730);
    car.BestLap = rankedLap(1, 4, 267250);
    ASSERT_TRUE(f.write(TheoreticalReport));
    EXPECT_EQ(f.at(u"D2"_s), u"26.673"_s);
    EXPECT_EQ(f.at(u"F2"_s), u"0.052"_s);
    ASSERT_TRUE(f.write(FastLapReport));
    EXPECT_EQ(f.at(u"E2"_s), u"26.725"_s);
}

TEST(RankingReports, AnEmptyFieldWritesTheTitleRowOnly)
{
    RankingReportFixture f;
    f.options.clearCells = true;
    f.put(u"A2"_s, u"old"_s);
    ASSERT_TRUE(f.write(FastLapReport));
    EXPECT_EQ(f.titles(1, 6), u"P|Car|Driver|FLap|Time|Delta"_s);
    EXPECT_EQ(f.at(u"A2"_s), u"old"_s); // N = 0: only the title row is cleared
    EXPECT_EQ(f.fillAt(u"F1"_s), Title);
}

} // namespace
} // namespace vantrel
