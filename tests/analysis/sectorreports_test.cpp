/*
 * Builds the section time log and the section average report from an SQLite session database in
 * memory and reads the resulting sheets back as text and fills. A test first adds entries, laps,
 * passages and sections and sets the options, then calls runLog or runAverages. Both collect cell
 * operations and apply them to the memory workbook only when the build did not fail. The workbook
 * lives as long as the test, so a second run writes over the cells of the first unless the test
 * swaps in a fresh one. The share and count rule behind the averages is also tested by itself,
 * without a database.
 */
#include "analysis/exchange/sectorreports.h"
#include "model/sessionmodel.h"
#include "platform/memoryworkbook.h"
#include "store/sessionschema.h"
#include "store/tabledefinition.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// The low byte of a TColor is red, so 0x0000FF is red and 0x00FFFF yellow.
constexpr TColor SectorTeam = 0x0000FF;
constexpr TColor SectorHighlight = 0x00FFFF;
constexpr TColor SectorTitle = 0xC0C0C0;

// A session database in memory with the lap log, the section log and the entries, and a
// memory workbook with one sheet "Report". Times in ms.
class SectorReportTest : public testing::Test
{
protected:
    SectorReportTest()
    {
        // With the C locale as default, a number formatted through the default locale gets a
        // decimal point on any machine, which the expected texts rely on.
        QLocale::setDefault(QLocale::c());
        // The connection is registered under a fixed name, so two of these fixtures cannot be
        // alive at once in one process. A ":memory:" database lasts as long as its connection is
        // open, so each test starts with empty tables.
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"sectorreports"_s);
        db.setDatabaseName(u":memory:"_s);
        // ASSERT macros return from the function and cannot stand in a constructor, hence EXPECT:
        // a failed open is recorded and the set-up runs on.
        EXPECT_TRUE(db.open());
        for (const char16_t *table : {u"SessionLog", u"SectionLog", u"Competitors"})
            createTable(db, *findTableDef(QString::fromUtf16(table)));
        options.sheet = u"Report"_s;
        options.teamColor = SectorTeam;
        options.highlightColor = SectorHighlight;
        options.titleColor = SectorTitle;
        options.reportDigits = 3;
        track.fieldSize = 3;
    }

    ~SectorReportTest() override
    {
        // The order matters: Qt wants no QSqlDatabase handle left when a connection is removed, so
        // the member is replaced by an empty one first. The queries are locals of insert and gone
        // by then.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"sectorreports"_s);
    }

    // Table and column names go into the statement as text, while the values are bound, so a value
    // may hold quotes. There is one placeholder per column, three columns giving "?, ?, ?", so
    // values must have as many items as columns. A failed ASSERT leaves only this helper; the test
    // itself goes on.
    void insert(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.prepare(u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s)
            + u") VALUES ("_s + QStringList(columns.size(), u"?"_s).join(u", "_s) + u')'));
        for (const QVariant &value : values)
            query.addBindValue(value);
        ASSERT_TRUE(query.exec());
    }
    void entry(const QString &number, const QString &className, const QString &engine = {})
    {
        insert(
            u"Competitors"_s, {u"Number"_s, u"Class"_s, u"Engine"_s}, {number, className, engine});
    }
    // The tow lands in MinGapOnStraights, which the log shows in its first Tow column: 1500 reads
    // 1.5. The class is the one stored with the lap and may differ from that of the entry.
    void lap(const QString &number, int lap, int lapTime, const QString &driver = u"Ann"_s,
        const QString &className = u"IC"_s, int tow = 0)
    {
        insert(u"SessionLog"_s,
            {u"Number"_s, u"Laps"_s, u"LapTime"_s, u"Driver"_s, u"Class"_s, u"MinGapOnStraights"_s},
            {number, lap, lapTime, driver, className, tow});
    }
    // The lap is a QVariant so that a test can store a passage with a null lap. The gap appears in
    // the second Tow column of the log, 2250 as 2.25.
    void passage(const QString &number, const QString &section, QVariant lap, int time,
        const QString &flag = u"G"_s, const QString &driver = u"Ann"_s, int gap = 0)
    {
        insert(u"SectionLog"_s,
            {u"Number"_s, u"Section"_s, u"Lap"_s, u"SectionTime"_s, u"TrackStatus"_s, u"Driver"_s,
                u"GapOnTrack"_s},
            {number, section, lap, time, flag, driver, gap});
    }
    // The type decides which option admits the section: "S" goes with physical, "T" with track and
    // "SP" with pit. A length of 0 leaves the section's speed empty.
    void addSection(const QString &name, const QString &type, double miles = 0)
    {
        TSectionData section;
        section.Name = name;
        section.SectionType = type;
        section.Length = miles;
        track.sections.push_back(section);
    }

    // Runs the log to its end in slices of the given rows.
    bool runLog(int64_t slice = 1000)
    {
        // The log starts from the track and the options as they are here, so a test has to set
        // both before the call.
        SectorTimesLog log(track, options);
        while (log.step(db, slice)) { }
        EXPECT_TRUE(log.finished());
        // On a failure nothing is applied, so the workbook stays as it was.
        if (!log.failure().isEmpty())
            return false;
        return ApplyCellOperations(book, log.operations()).saved();
    }
    bool runAverages()
    {
        CellOperations ops;
        const RankingReportBuild built = SectorAverageReport(db, track, options, averages, ops);
        if (!built.built())
            return false;
        return ApplyCellOperations(book, ops).saved();
    }

    // Gives -1 when the workbook has no sheet of that name.
    int sheetOf(const QString &name) const { return book.sheetIndex(name); }
    // Rows and columns count from 1, sheets from 0.
    QString at(const QString &sheet, int32_t row, int32_t column) const
    {
        return book.cellText(sheetOf(sheet), row, column);
    }
    // Joins the first columns of a row with bars. An empty cell gives an empty text, so an
    // expected text that ends in a bar also checks that the last column is empty.
    QString rowText(const QString &sheet, int32_t row, int32_t columns) const
    {
        QStringList texts;
        for (int32_t c = 1; c <= columns; ++c)
            texts << at(sheet, row, c);
        return texts.join(u'|');
    }
    // Empty both for a cell that does not exist and for one without a fill, so a false result does
    // not tell the two apart.
    std::optional<TColor> fillAt(const QString &sheet, int32_t row, int32_t column) const
    {
        const MemoryWorkbook::Cell *cell = book.cell(sheetOf(sheet), row, column);
        return cell ? cell->fill : std::nullopt;
    }

    QSqlDatabase db;
    SectorReportTrack track;
    RankingReportOptions options;
    // Left as it is, this averages the ten fastest times, which is why the headings read "10L".
    SectorAverageOptions averages;
    MemoryWorkbook book {QStringList {u"Report"_s}};
};

TEST_F(SectorReportTest, LogListsPassagesWithTheirLapAndEntryFastestFirst)
{
    // A section name and a driver name with a double quote are values like any other.
    addSection(u"A\"B"_s, u"S"_s, 1.0);
    // Speeds are miles times 3600 over seconds: 2.5 miles in 72.5 s is 9000 / 72.5 = 124.138, and
    // the section's 1 mile in 30 s is 120.
    track.trackLength = 2.5;
    options.physical = true;
    options.includeEngine = true;
    options.teamCars = u"7,12"_s;
    entry(u"7"_s, u"IC"_s, u"H"_s);
    entry(u"12"_s, u"IC"_s, u"C"_s);
    entry(u"17"_s, u"X"_s, u"H"_s); // another class than its laps: left out
    lap(u"7"_s, 1, 72500, u"Ann"_s, u"IC"_s, 1500);
    lap(u"7"_s, 2, 73000);
    lap(u"12"_s, 1, 74000, u"O\"Neil"_s);
    lap(u"17"_s, 1, 71000);
    passage(u"7"_s, u"A\"B"_s, 1, 30000, u"G"_s, u"Ann"_s, 2250);
    passage(u"7"_s, u"A\"B"_s, 2, 29000);
    passage(u"7"_s, u"A\"B"_s, 3, 28000); // no lap row of lap 3
    // A yellow passage belongs in the log, unlike in the averages, which take green times.
    passage(u"12"_s, u"A\"B"_s, 1, 31000, u"Y"_s, u"O\"Neil"_s);
    passage(u"17"_s, u"A\"B"_s, 1, 27000);
    passage(u"7"_s, u"A\"B"_s, 0, 26000); // lap 0
    passage(u"7"_s, u"A\"B"_s, QVariant(), 26000); // no lap
    passage(u"7"_s, u"A\"B"_s, 2, 0); // no time
    passage(u"7"_s, u"Other"_s, 1, 25000); // another section
    ASSERT_TRUE(runLog());
    const QString sheet = u"A\"B"_s;
    ASSERT_GE(sheetOf(sheet), 0);
    EXPECT_EQ(rowText(sheet, 1, 11), u"Car|Lap|Driver|Tow|LapTime|MPH|A\"B|MPH|Tow|Engine|"_s);
    EXPECT_EQ(rowText(sheet, 2, 11), u"7|2|Ann|0|73|123.288|29|124.138|0|H|"_s);
    EXPECT_EQ(rowText(sheet, 3, 11), u"7|1|Ann|1.5|72.5|124.138|30|120|2.25|H|"_s);
    EXPECT_EQ(rowText(sheet, 4, 11), u"12|1|O\"Neil|0|74|121.622|31|116.129|0|C|"_s);
    // Three of the nine passages are listed; this row would hold the first of the six left out if
    // one slipped through.
    EXPECT_TRUE(rowText(sheet, 5, 11).remove(u'|').isEmpty());
    EXPECT_TRUE(book.cell(sheetOf(sheet), 2, 1)->isText);
    EXPECT_FALSE(book.cell(sheetOf(sheet), 2, 6)->isText); // a speed as the number it reads
    // Car 7, the first of the team cars, has the team colour and car 12 the highlight colour, each
    // across its row.
    EXPECT_EQ(fillAt(sheet, 2, 10), SectorTeam);
    EXPECT_EQ(fillAt(sheet, 4, 1), SectorHighlight);
    EXPECT_EQ(fillAt(sheet, 1, 10), SectorTitle);
    EXPECT_EQ(book.columnWidth(sheetOf(sheet), 3), 15);
}

TEST_F(SectorReportTest, LogWritesASheetPerAdmittedSectionAddedOnceAtTheEnd)
{
    addSection(u"S1"_s, u"S"_s);
    addSection(u"PIT"_s, u"SP"_s);
    addSection(u"T1"_s, u"T"_s);
    options.physical = true;
    // The table moves one column right and two rows down, so column 1 is empty and the titles
    // stand in row 3.
    options.startCell = u"B3"_s;
    entry(u"7"_s, u"IC"_s, u"H"_s);
    lap(u"7"_s, 1, 72500);
    passage(u"7"_s, u"S1"_s, 1, 30000);
    passage(u"7"_s, u"PIT"_s, 1, 40000);
    ASSERT_TRUE(runLog());
    EXPECT_EQ(book.sheetNames(), (QStringList {u"Report"_s, u"S1"_s}));
    // Without a track length or a section length the speeds are empty; without "Include
    // Engine" the title stops at the second Tow but the Engine column gets its width.
    EXPECT_EQ(rowText(u"S1"_s, 3, 11), u"|Car|Lap|Driver|Tow|LapTime|MPH|S1|MPH|Tow|"_s);
    EXPECT_EQ(rowText(u"S1"_s, 4, 11), u"|7|1|Ann|0|72.5||30||0|"_s);
    EXPECT_EQ(fillAt(u"S1"_s, 3, 10), SectorTitle);
    EXPECT_FALSE(fillAt(u"S1"_s, 3, 11));
    EXPECT_EQ(book.columnWidth(sheetOf(u"S1"_s), 11), 8);

    // The second run finds the sheet S1 already there and writes into it without clearing it, so
    // the text in row 10 survives. PIT is admitted now and its sheet goes to the end.
    options.pit = true;
    book.writeText(sheetOf(u"S1"_s), 10, 1, u"kept"_s);
    ASSERT_TRUE(runLog(1)); // row by row, as the window runs it
    EXPECT_EQ(book.sheetNames(), (QStringList {u"Report"_s, u"S1"_s, u"PIT"_s}));
    EXPECT_EQ(at(u"S1"_s, 10, 1), u"kept"_s);
    EXPECT_EQ(rowText(u"PIT"_s, 4, 11), u"|7|1|Ann|0|72.5||40||0|"_s);
}

TEST_F(SectorReportTest, LogStoppedBetweenSlicesKeepsTheRowsBuilt)
{
    addSection(u"S1"_s, u"S"_s);
    addSection(u"S2"_s, u"S"_s);
    options.physical = true;
    entry(u"7"_s, u"IC"_s);
    for (int n = 1; n <= 3; ++n) {
        lap(u"7"_s, n, 72500);
        passage(u"7"_s, u"S1"_s, n, 30000 + n);
        passage(u"7"_s, u"S2"_s, n, 30000 + n);
    }
    SectorTimesLog log(track, options);
    EXPECT_TRUE(log.step(db, 1)); // the first section's query and titles
    EXPECT_EQ(log.section(), u"S1"_s);
    EXPECT_EQ(log.rowCount(), 3);
    // Ending at row 2 after a slice of two shows that the first step built no passage row. On the
    // sheet these are rows 2 and 3 under the titles, so row 4 is empty, and S2, not yet reached,
    // has no sheet.
    EXPECT_TRUE(log.step(db, 2));
    EXPECT_EQ(log.row(), 2);
    ASSERT_TRUE(ApplyCellOperations(book, log.operations()).saved());
    EXPECT_EQ(at(u"S1"_s, 3, 7), u"30.002"_s);
    EXPECT_TRUE(at(u"S1"_s, 4, 7).isEmpty());
    EXPECT_EQ(sheetOf(u"S2"_s), -1);

    // The column letter has to be upper case, as in "B3". The failing step returns false and also
    // counts as finished, so a loop over step ends.
    options.startCell = u"b2"_s; // no start column: the failure path
    SectorTimesLog failing(track, options);
    EXPECT_FALSE(failing.step(db, 100));
    EXPECT_TRUE(failing.finished());
    EXPECT_TRUE(failing.failure().contains(u"b2"_s));
}

TEST(SectorAverageCount, CountOrShareOfTheTimes)
{
    struct Case
    {
        QString text;
        int64_t times;
        int32_t count;
    };
    // A share is rounded to the nearest whole number, halves to even: 25% of 10 is 2.5 and gives
    // 2, 25% of 14 is 3.5 and gives 4. It can come to 0, as 20% of 2 does. Text that is no number
    // counts as 1, while a plain "0" stays 0.
    for (const Case &c : {Case {u"10"_s, 25, 10}, Case {u"20%"_s, 17, 3}, Case {u"20%"_s, 12, 2},
             Case {u"20%"_s, 2, 0}, Case {u"25%"_s, 10, 2}, Case {u" 25 % "_s, 14, 4},
             Case {u"abc"_s, 5, 1}, Case {u"x%"_s, 5, 1}, Case {u"0"_s, 5, 0}}) {
        EXPECT_EQ(SectorAverageCount(c.text, c.times), c.count)
            << qPrintable(c.text) << " of " << c.times;
    }
}

TEST_F(SectorReportTest, AveragesTheFastestGreenTimesByCountOrShare)
{
    addSection(u"S01"_s, u"S"_s);
    options.physical = true;
    options.teamCars = u"7,12"_s;
    entry(u"7"_s, u"IC"_s);
    // One lap row per car is enough here: the passages of the later laps count without a lap row
    // of their own, which the log would demand.
    lap(u"3"_s, 1, 70000);
    lap(u"7"_s, 1, 70000);
    lap(u"12"_s, 1, 70000);
    // Car 12 with 17 green times (30.000 to 30.016 s), car 7 with 12 (29.000 to 29.011 s) and
    // a faster yellow one, car 3 with a yellow time only.
    for (int n = 0; n < 17; ++n)
        passage(u"12"_s, u"S01"_s, n + 1, 30000 + n);
    for (int n = 0; n < 12; ++n)
        passage(u"7"_s, u"S01"_s, n + 1, 29000 + n);
    // If this yellow time counted, car 7 would average about 28.104 s instead of 29.004 s.
    passage(u"7"_s, u"S01"_s, 20, 20000, u"Y"_s);
    passage(u"3"_s, u"S01"_s, 1, 25000, u"Y"_s);
    // This one is green, but S02 is not among the track's sections, so car 3 stays without a time
    // and ranks last.
    passage(u"3"_s, u"S02"_s, 1, 25000);
    ASSERT_TRUE(runAverages());
    // Ten of 7's: 29.0045 s rounds half to even; ten of 12's: 30.0045 s.
    EXPECT_EQ(rowText(u"Report"_s, 1, 6), u"P|Car|Driver|10L S01|Diff|"_s);
    // The difference is a formula against the best row; the $ keeps row 2 fixed while the first
    // row number moves on.
    EXPECT_EQ(rowText(u"Report"_s, 2, 6), u"1|7|Ann|29.004|=D2-D$2|"_s);
    EXPECT_EQ(rowText(u"Report"_s, 3, 6), u"2|12|Ann|30.004|=D3-D$2|"_s);
    EXPECT_EQ(rowText(u"Report"_s, 4, 6), u"3|3|Ann||=D4-D$2|"_s);
    EXPECT_EQ(fillAt(u"Report"_s, 2, 5), SectorTeam);
    EXPECT_EQ(fillAt(u"Report"_s, 3, 1), SectorHighlight);
    EXPECT_FALSE(fillAt(u"Report"_s, 4, 1));
    EXPECT_EQ(fillAt(u"Report"_s, 1, 5), SectorTitle);
    EXPECT_EQ(fillAt(u"Report"_s, 4, 6), Colors::Black); // the separator to start row + N
    EXPECT_FALSE(fillAt(u"Report"_s, 5, 6));

    // 20 % of 12 times is 2, of 17 times 3.
    averages.lapsToAverage = u"20%"_s;
    // Car 7 averages 29.000 and 29.001 s, and 29.0005 rounds to the even 29. Car 12 averages
    // 30.000 to 30.002 s, which is 30.001.
    ASSERT_TRUE(runAverages());
    EXPECT_EQ(rowText(u"Report"_s, 1, 6), u"P|Car|Driver|20% S01|Diff|"_s);
    EXPECT_EQ(rowText(u"Report"_s, 2, 6), u"1|7|Ann|29|=D2-D$2|"_s);
    EXPECT_EQ(rowText(u"Report"_s, 3, 6), u"2|12|Ann|30.001|=D3-D$2|"_s);

    averages.lapsToAverage = u"abc"_s; // one time each
    ASSERT_TRUE(runAverages());
    EXPECT_EQ(rowText(u"Report"_s, 3, 6), u"2|12|Ann|30|=D3-D$2|"_s);
}

TEST_F(SectorReportTest, AverageBlocksStandSideBySideWithTheirOptionalColumns)
{
    addSection(u"S01"_s, u"S"_s);
    addSection(u"L1"_s, u"L"_s); // not admitted: no block
    addSection(u"S02"_s, u"S"_s);
    options.physical = true;
    entry(u"7"_s, u"IC"_s, u"H"_s);
    lap(u"7"_s, 1, 70000);
    passage(u"7"_s, u"S01"_s, 1, 30000);
    passage(u"7"_s, u"S02"_s, 1, 31000);
    struct Case
    {
        bool engine;
        bool tod;
        QString titles;
        QString row;
        int32_t separator;
    };
    for (const Case &c :
        {Case {false, false, u"P|Car|Driver|10L S01|Diff||P"_s, u"1|7|Ann|30|=D2-D$2||1"_s, 6},
            Case {true, false, u"P|Car|Driver|Engine|10L S01|Diff||P"_s,
                u"1|7|Ann|H|30|=E2-E$2||1"_s, 7},
            Case {true, true, u"P|Car|Driver|Engine|10L S01|Diff|||P"_s,
                u"1|7|Ann|H|30|=E2-E$2|||1"_s, 8}}) {
        // Every case starts on an empty workbook, as cells left by the case before would show up
        // in the row texts.
        MemoryWorkbook fresh {QStringList {u"Report"_s}};
        std::swap(book, fresh);
        options.includeEngine = c.engine;
        options.includeTOD = c.tod;
        ASSERT_TRUE(runAverages());
        EXPECT_EQ(rowText(u"Report"_s, 1, c.separator + 1), c.titles);
        EXPECT_EQ(rowText(u"Report"_s, 2, c.separator + 1), c.row);
        EXPECT_EQ(fillAt(u"Report"_s, 1, c.separator), Colors::Black);
        EXPECT_EQ(book.columnWidth(0, c.separator), 1);
        // The next block starts right after the separator with P, Car and Driver, so its section
        // heading is the fourth column, or the fifth with Engine. L1 between the two sections
        // leaves no gap.
        EXPECT_EQ(at(u"Report"_s, 1, c.separator + 4 + (c.engine ? 1 : 0)), u"10L S02"_s);
    }
}

TEST_F(SectorReportTest, AverageOfASpeedSectionIsTheNumberOfItsSpeedText)
{
    addSection(u"T1"_s, u"T"_s, 0.25);
    options.track = true;
    lap(u"7"_s, 1, 70000);
    passage(u"7"_s, u"T1"_s, 1, 4500);
    ASSERT_TRUE(runAverages());
    // A quarter mile in 4.5 s is 0.25 * 3600 / 4.5 = 200 mph, and in metric units 200 * 1.609344 =
    // 321.869.
    EXPECT_EQ(at(u"Report"_s, 2, 4), u"200"_s);
    EXPECT_FALSE(book.cell(0, 2, 4)->isText);
    track.metric = true;
    ASSERT_TRUE(runAverages());
    EXPECT_EQ(at(u"Report"_s, 2, 4), u"321.869"_s);
}

TEST_F(SectorReportTest, ByDriverGivesARowPerCarAndDriver)
{
    // A section named like a fixed column is only a heading; a quote in a driver's name is
    // only a value.
    addSection(u"Driver"_s, u"S"_s);
    options.physical = true;
    lap(u"7"_s, 1, 70000, u"Ann"_s);
    lap(u"7"_s, 2, 70000, u"O\"Neil"_s);
    passage(u"7"_s, u"Driver"_s, 1, 31000, u"G"_s, u"Ann"_s);
    passage(u"7"_s, u"Driver"_s, 2, 30000, u"G"_s, u"O\"Neil"_s);
    averages.byDriver = true;
    ASSERT_TRUE(runAverages());
    EXPECT_EQ(rowText(u"Report"_s, 1, 5), u"P|Car|Driver|10L Driver|Diff"_s);
    EXPECT_EQ(rowText(u"Report"_s, 2, 5), u"1|7|O\"Neil|30|=D2-D$2"_s);
    EXPECT_EQ(rowText(u"Report"_s, 3, 5), u"2|7|Ann|31|=D3-D$2"_s);

    // Without it the car's row averages over both drivers and names the last entry's.
    averages.byDriver = false;
    // A fresh workbook is needed because row 3 of the first run would otherwise still be there and
    // fail the last check.
    MemoryWorkbook fresh {QStringList {u"Report"_s}};
    std::swap(book, fresh);
    ASSERT_TRUE(runAverages());
    // The mean of 30 and 31 s.
    EXPECT_EQ(rowText(u"Report"_s, 2, 5), u"1|7|O\"Neil|30.5|=D2-D$2"_s);
    EXPECT_TRUE(at(u"Report"_s, 3, 1).isEmpty());
}

TEST_F(SectorReportTest, AverageStartCellWithoutColumnFails)
{
    addSection(u"S01"_s, u"S"_s);
    options.physical = true;
    options.startCell = u"b2"_s;
    CellOperations ops;
    EXPECT_FALSE(SectorAverageReport(db, track, options, averages, ops).built());
    // A failed build must leave no operations behind, so that a caller cannot apply half a report.
    EXPECT_TRUE(ops.isEmpty());
}

} // namespace
} // namespace vantrel
