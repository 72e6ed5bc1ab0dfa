/*
 * Checks the texts of single results columns for a car whose fields each test sets directly. Most
 * tests go through the cell helper of the shared results fixture, which takes a column code and a
 * car index and gives the text to compare. The last test fills a whole row itself, because it
 * needs cells that already hold text before the fill.
 */
#include "analysis/results/columndispatch.h"
#include "analysis/results/resultsrefresh.h"
#include "resultsfixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

using testing_results::caseText;

class StandingColumns : public testing_results::ResultsColumnsTest
{
protected:
};

TEST_F(StandingColumns, ClassNameFallsBackToTheClassListEntry)
{
    s.addClass(u"GTP"_s);
    s.addClass(u"LMP2"_s);
    const int32_t car = s.addCar(u"31"_s, 1);
    struct Case
    {
        const char16_t *name;
        int32_t index;
        const char16_t *text;
    };
    const Case cases[] = {
        {u"GTD", 1, u"GTD"}, // the car's own name wins
        {u"", 1, u"LMP2"},
        {u"", 0, u"GTP"},
        {u"", 2, u""}, // past the list
        {u"", -1, u""},
    };
    for (const Case &c : cases) {
        // Each round sets both the name and the index on the same car, so no case depends on the
        // one before it. The two classes added above have the indexes 0 and 1, which makes 2 the
        // first index past the list.
        s.car(car).ClassName = QString::fromUtf16(c.name);
        s.car(car).ClassIndex = c.index;
        EXPECT_EQ(cell(u"CLASS"_s, car), QString::fromUtf16(c.text))
            << caseText(c.name) << " " << c.index;
    }
}

TEST_F(StandingColumns, FieldsAsTextOrNumber)
{
    const int32_t car = s.addCar(u"31"_s, 1, u"Mechanical"_s);
    TCompetitorInfo &c = s.car(car);
    // Zero points must show as "0" and not as an empty cell, and the chassis points below keep
    // their minus sign.
    c.Points = 0;
    c.EntrantPoints = 412;
    c.ChassisPoints = -5;
    c.EnginePoints = 1001;
    c.Chassis = u"DW12"_s;
    c.Aero = u"Speedway"_s;
    c.Tires = u"Firestone"_s;
    c.StartPosition = 14;
    // This value is larger than 32 bits can hold, so a narrowing on the way to the text would
    // show.
    c.LapsLed = int64_t(5000000000);

    const struct
    {
        const char16_t *code, *text;
    } cases[] = {
        {u"PTS", u"0"},
        {u"EntrantPTS", u"412"},
        {u"ChassisPTS", u"-5"},
        {u"EnginePTS", u"1001"},
        {u"Chassis", u"DW12"},
        {u"Aero", u"Speedway"},
        {u"TireSupplier", u"Firestone"},
        {u"Status", u"Mechanical"},
        {u"St", u"14"},
        {u"Led", u"5000000000"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(cell(QString::fromUtf16(k.code), car), QString::fromUtf16(k.text))
            << caseText(k.code);
}

TEST_F(StandingColumns, OverallRankOnlyWithinTheBestTimeOrdersRange)
{
    const int32_t car = s.addCar(u"31"_s, 1);
    const struct
    {
        int32_t rank;
        // The cases sit on both edges of the accepted range: 1 and 65534 show as numbers, while 0
        // and 65535 leave the cell empty.
        const char16_t *text;
    } cases[] = {{0, u""}, {-1, u""}, {1, u"1"}, {65534, u"65534"}, {65535, u""}, {70000, u""}};
    for (const auto &k : cases) {
        s.car(car).OverallRank = k.rank;
        EXPECT_EQ(cell(u"OR"_s, car), QString::fromUtf16(k.text)) << k.rank;
    }
}

TEST_F(StandingColumns, DrivingMomentsClearTheTextAnEarlierCarLeftInTheRow)
{
    const int32_t car = s.addCar(u"31"_s, 1);
    const QStringList codes = {u"Nr"_s, u"MNT"_s, u"Status"_s};
    CellTable cells(1, 3);
    // These texts stand for a row that another car used before. The MNT cell must end up empty and
    // the Status cell must be overwritten, so the fill may not skip a column that has nothing to
    // show.
    cells.at(0, 1).Text = u"7"_s;
    cells.at(0, 2).Text = u"In Pit"_s;
    const QString caption
        = FillResultsRow(cells, 0, s.car(car), ResolveResultsColumns(codes, s.model, s.options),
            codes, s.model.ViewSessionInfo, s.context());
    EXPECT_EQ(caption, QString());
    EXPECT_EQ(cells.at(0, 0).Text, u"31"_s);
    EXPECT_EQ(cells.at(0, 1).Text, QString());
    EXPECT_EQ(cells.at(0, 2).Text, u"Active"_s);
}

} // namespace
} // namespace vantrel
