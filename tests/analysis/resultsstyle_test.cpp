/*
 * Checks the background, font, frame, alignment and drawn text that the styling pass gives to
 * cells of the results grid. A test adds cars, sets the clock, session or options and styles a
 * small table; the rule applied depends on the column title, and the car comes from the row's
 * entry in RowCars. A helper styles a single cell, while rules that reach across a row or need
 * several rows get a table of their own. The grid is white with black text here, so those two
 * colours generally mean that no rule coloured the cell.
 */
#include "analysis/results/resultsstyle.h"

#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

// TColor holds blue in the high byte, then green, then red: 0x00A5FF is no blue, A5 of green and
// full red. Read as RGB, these constants would give the wrong colours.
constexpr TColor Orange = 0x00A5FF;
constexpr TColor Purple = 0x800080;
constexpr TColor PaleGreen = 0x98FB98;
constexpr TColor DefaultCar = 0x008000;
constexpr TColor SessionBest = 0x004000; // dark enough for text on yellow
constexpr TColor PersonalBest = 0x400000;

// One session with a field in ViewCompetitors (the live field, as outside a replay) and a track
// of two sections; each test adds the cars it needs and styles a small table.
class ResultsStyleTest : public testing::Test
{
protected:
    ResultsStyleTest()
    {
        model.LiveSessionInfo.TimeUnit = 1;
        model.LiveSessionInfo.WarningTheshold = 32;
        model.LiveSessionInfo.AlertTheshold = 34;
        // This has to follow the assignments above, so that the view carries the same time unit
        // and the tyre limits of 32 and 34 laps.
        model.ViewSessionInfo = model.LiveSessionInfo;
        TSectionData s1;
        s1.Name = u"S1"_s;
        TSectionData s2;
        s2.Name = u"S2"_s;
        // Only S2 has an alias, so tests can reach it under either name and see which one is
        // drawn.
        s2.Alias = u"Bridge"_s;
        model.TrackData.SectionList = {s1, s2};

        options.Grid.GridColor = Colors::White;
        options.Grid.GridFontColor = Colors::Black;
        // With shading off, a cell's plain background does not depend on its row; the tyre test
        // turns it on for one check.
        options.Grid.ShadeRows = false;
        options.Grid.DefaultCarColor = DefaultCar;
        options.SessionBestColor = SessionBest;
        options.PersonalBestColor = PersonalBest;
        input.HeatMapScale = DefaultHeatMap();
    }

    int32_t addCar(const QString &number)
    {
        TCompetitorInfo c;
        c.Number = number;
        c.Status = u"Active"_s;
        c.CarColor = DefaultCar;
        c.FuelCapacity = 18.5;
        const auto index = static_cast<int32_t>(model.LiveCompetitors.append(c));
        // The view is assigned again after each append, so that the new index is valid there as
        // well as in the live field.
        model.ViewCompetitors = model.LiveCompetitors;
        return index;
    }

    TCompetitorInfo &car(int32_t index) { return model.LiveCompetitors[index]; }

    // The clock is in seconds, while the cars' lap and elapsed times are in milliseconds: a
    // crossing at 100000 is 100 here.
    void setNow(double seconds) { model.ViewSessionInfo.ElapsedSeconds = seconds; }

    // The style of one cell under title, in data row 0, for the car at carIndex (-1 none).
    CellStyle style(const QString &title, const QString &text, int32_t carIndex)
    {
        CellTable table(1, 1);
        table.title(0).Text = title;
        table.at(0, 0).Text = text;
        input.RowCars = {carIndex};
        const std::vector<CellStyleFailure> failures
            = StyleResultsTable(table, model, input, options);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list. An ASSERT macro would not compile here, because it returns without a value.
        EXPECT_TRUE(failures.empty()) << failures.front().Reason.toStdString();
        return table.at(0, 0).Style;
    }

    SessionModel model;
    ResultsStyleOptions options;
    ResultsStyleInput input;
};

struct MarkCase
{
    const char *text;
    const char *drawn;
    TColor background;
};

TEST_F(ResultsStyleTest, PositionMarksColourAndLeaveTheNumber)
{
    const int32_t c = addCar(u"12"_s);
    // A minus gives red, a star lime and a plus yellow, under each of the five titles. Only one
    // character is taken off, so **1 is drawn as *1.
    for (const MarkCase &m :
        {MarkCase {"-3", "3", Colors::Red}, MarkCase {"*2", "2", Colors::Lime}, MarkCase {"+4", "4", Colors::Yellow},
            MarkCase {"5", "5", Colors::White}, MarkCase {"**1", "*1", Colors::Lime}}) {
        for (const QString &title : {u"P"_s, u"PR"_s, u"CK"_s, u"P2P"_s, u"MKR"_s}) {
            const CellStyle s = style(title, QString::fromLatin1(m.text), c);
            EXPECT_EQ(s.DrawnText, QString::fromLatin1(m.drawn)) << title.toStdString() << m.text;
            EXPECT_EQ(s.Background, m.background) << title.toStdString() << m.text;
            EXPECT_EQ(s.Align, CellAlign::Centre);
        }
    }
    // Black text on red is turned white.
    EXPECT_EQ(style(u"P"_s, u"-3"_s, c).Font, Colors::White);
}

TEST_F(ResultsStyleTest, SeriesRoadQualifyingMarksTheTopSix)
{
    model.ViewSessionInfo.SessionCode = u"Q1"_s;
    model.ViewSessionInfo.Series = u"CORVO"_s;
    model.ViewSessionInfo.RunType = u"Q"_s;
    const int32_t sixth = addCar(u"6"_s);
    car(sixth).Rank = 6;
    const int32_t seventh = addCar(u"7"_s);
    car(seventh).Rank = 7;

    EXPECT_EQ(style(u"P"_s, u"6"_s, sixth).Background, Colors::Aqua);
    // The empty text is coloured too, so the colour follows the car's rank and not the cell's
    // content. PR shows a position as well but gets no top-six colour.
    EXPECT_EQ(style(u"CK"_s, u""_s, sixth).Background, Colors::Aqua);
    EXPECT_EQ(style(u"PR"_s, u"6"_s, sixth).Background, Colors::White);
    EXPECT_EQ(style(u"P"_s, u"7"_s, seventh).Background, Colors::White);
    // A mark still wins over the top-six colour.
    EXPECT_EQ(style(u"P"_s, u"*6"_s, sixth).Background, Colors::Lime);

    model.ViewSessionInfo.Series = u"Other"_s;
    EXPECT_EQ(style(u"P"_s, u"6"_s, sixth).Background, Colors::White);
}

TEST_F(ResultsStyleTest, SeriesOvalQualifyingColoursWholeRows)
{
    model.ViewSessionInfo.SessionCode = u"Q1"_s;
    model.ViewSessionInfo.Series = u"CORVO"_s;
    model.ViewSessionInfo.RunType = u"Q"_s;
    model.TrackData.IsOval = true;
    const int32_t active = addCar(u"3"_s);
    car(active).Rank = 1;
    const int32_t marked = addCar(u"4"_s);
    // This car is active too, which alone would make its row lime; the flag wins and gives aqua.
    car(marked).QFlag = 1;
    const int32_t waiting = addCar(u"5"_s);
    car(waiting).Status = u"In Pit"_s;

    // No top-six mark on an oval: the active car's whole row is lime instead.
    EXPECT_EQ(style(u"P"_s, u"1"_s, active).Background, Colors::Lime);
    EXPECT_EQ(style(u"Laps"_s, u"3"_s, active).Background, Colors::Lime);
    EXPECT_EQ(style(u"Laps"_s, u"3"_s, marked).Background, Colors::Aqua);
    EXPECT_EQ(style(u"Laps"_s, u"3"_s, waiting).Background, Colors::White);

    // The car in the pits gets no colour from its status, but the text Qualifying under QStatus
    // colours the neighbouring cell. That takes two columns, so the one-cell helper is not enough.
    CellTable table(1, 2);
    table.title(0).Text = u"QStatus"_s;
    table.title(1).Text = u"Laps"_s;
    table.at(0, 0).Text = u"Qualifying"_s;
    input.RowCars = {waiting};
    EXPECT_TRUE(StyleResultsTable(table, model, input, options).empty());
    EXPECT_EQ(table.at(0, 1).Style.Background, Colors::Lime);
}

TEST_F(ResultsStyleTest, NameInvertedWhileTheCrossingIsHeld)
{
    const int32_t c = addCar(u"9"_s);
    car(c).LapTime = 40000;
    car(c).ElapsedTime = 100000; // crossed the line at 100 s
    struct HoldCase
    {
        double hold;
        double now; // seconds
        bool inverted;
    };
    // A hold of 1 or more is a time in session units: 50000 keeps the name inverted until 150 s,
    // and 1 is a single millisecond, long over at 100.5 s. Below 1 it is a share of the lap: 0.5
    // of 40 s ends at 120 s. Zero switches the rule off.
    for (const HoldCase &h : {HoldCase {50000, 149, true}, HoldCase {50000, 151, false},
             HoldCase {50000, 100.5, true}, HoldCase {0, 149, false},
             HoldCase {0, 99, false}, // a crossing ahead of the clock still needs a hold time
             HoldCase {1, 100.5, false}, HoldCase {0.5, 119, true}, HoldCase {0.5, 121, false}}) {
        options.HoldTime = h.hold;
        setNow(h.now);
        const CellStyle s = style(u"Name"_s, u"Driver"_s, c);
        EXPECT_EQ(s.Background, h.inverted ? Colors::Black : Colors::White) << h.hold << " at " << h.now;
        EXPECT_EQ(s.Font, h.inverted ? Colors::White : Colors::Black) << h.hold << " at " << h.now;
        EXPECT_EQ(s.Align, CellAlign::Left);
        EXPECT_EQ(s.DrawnText, u"Driver"_s);
    }

    // A share of a lap also counts the leader's last lap.
    options.HoldTime = 0.5;
    // Half of the car's own 40 s lap would have ended at 120 s. Half of the leader's 60 s reaches
    // 130 s, so the name is still inverted at 125 s.
    model.GreenRollingLap.LapTime = 60000;
    setNow(125);
    EXPECT_EQ(style(u"Name"_s, u"Driver"_s, c).Background, Colors::Black);
}

TEST_F(ResultsStyleTest, FuelUsedAgainstTheTank)
{
    const int32_t c = addCar(u"3"_s);
    struct FuelCase
    {
        const char *used;
        TColor background;
        TColor font;
    };
    // On a tank of 18.5 the numbers are 89.7, 90.3, 95.1 and 97.8 percent used: one just below the
    // first limit, one just above it, and one in each of the two later bands. A text that is not a
    // number leaves the cell plain.
    for (const FuelCase &f : {FuelCase {"16.6", Colors::White, Colors::Black}, FuelCase {"16.7", Colors::Yellow, Colors::Black},
             FuelCase {"17.6", Orange, Colors::Black}, FuelCase {"18.1", Colors::Red, Colors::White},
             FuelCase {"lots", Colors::White, Colors::Black}}) {
        const CellStyle s = style(u"FuelUsed"_s, QString::fromLatin1(f.used), c);
        EXPECT_EQ(s.Background, f.background) << f.used;
        EXPECT_EQ(s.Font, f.font) << f.used;
        EXPECT_EQ(s.Align, CellAlign::Left);
    }
    // The car's own tank when it is in the live field, the program's otherwise.
    car(c).FuelCapacity = 30.0;
    // The same 18.1 is only about 60 percent of a tank of 30.
    EXPECT_EQ(style(u"FuelUsed"_s, u"18.1"_s, c).Background, Colors::White);
    options.FuelCapacity = 18.5;
    EXPECT_EQ(style(u"FuelUsed"_s, u"18.1"_s, -1).Background, Colors::Red);
    EXPECT_EQ(style(u"FuelUsed"_s, u""_s, c).Background, Colors::White);
}

TEST_F(ResultsStyleTest, LapsSinceTyreChangeWarnsThenAlerts)
{
    options.WarnColor = 0x0080FF;
    options.AlertColor = 0x0000C0;
    const int32_t c = addCar(u"3"_s);
    EXPECT_EQ(style(u"LST"_s, u"31"_s, c).Background, Colors::White);
    // The number is read through the brackets, and 33 lies between the limits of 32 and 34. The
    // brackets themselves stay in the drawn text.
    EXPECT_EQ(style(u"LST"_s, u"(33)"_s, c).Background, 0x0080FF);
    EXPECT_EQ(style(u"LST"_s, u"(33)"_s, c).DrawnText, u"(33)"_s);
    // The limit belongs to the alert: 34 laps is already enough.
    EXPECT_EQ(style(u"LST"_s, u"34"_s, c).Background, 0x0000C0);
    EXPECT_EQ(style(u"LST"_s, u"x"_s, c).Background, Colors::White);
}

TEST_F(ResultsStyleTest, OverdueCarsByLapsSinceTheirCrossing)
{
    const int32_t c = addCar(u"3"_s);
    car(c).LapTime = 40000;
    car(c).ElapsedTime = 1000000;
    struct OverdueCase
    {
        double after; // seconds since the crossing
        TColor background;
        bool frame;
    };
    // The crossing was at 1000 s and a lap takes 40 s. So 39 s is under one lap, 41 s just over
    // one, 61 s just over one and a half and 81 s just over two.
    for (const OverdueCase &o : {OverdueCase {39, Colors::White, false}, OverdueCase {41, Colors::Yellow, true},
             OverdueCase {61, Orange, true}, OverdueCase {81, Colors::Red, true}}) {
        setNow(1000 + o.after);
        const CellStyle s = style(u"ElapsedTime"_s, u"1:23"_s, c);
        EXPECT_EQ(s.Background, o.background) << o.after;
        EXPECT_EQ(s.Frame, o.frame) << o.after;
    }
    // An active car would be red and framed at this moment, so the missing frame comes from the
    // pit status alone.
    setNow(1081);
    car(c).Status = u"In Pit"_s;
    EXPECT_FALSE(style(u"ElapsedTime"_s, u"1:23"_s, c).Frame);
    car(c).Status = u"Active"_s;
    // With a lap time of zero the laps since the crossing cannot be worked out, and the cell stays
    // plain although the car is active again.
    car(c).LapTime = 0;
    EXPECT_EQ(style(u"ElapsedTime"_s, u"1:23"_s, c).Background, Colors::White);
}

TEST_F(ResultsStyleTest, ImprovementAgainstTheLargestGains)
{
    const int32_t c = addCar(u"3"_s);
    // The list runs from the smallest up, as the refresh returns it. The largest, 5, turns lime,
    // and 3 and 1 behind it turn yellow; 0 and -2 are no gains and stay plain even though they are
    // in the list.
    input.PositionGains = {-2, 0, 1, 3, 5};
    for (const auto &[text, background] : std::initializer_list<std::pair<const char *, TColor>> {
             {"5", Colors::Lime}, {"3", Colors::Yellow}, {"1", Colors::Yellow}, {"0", Colors::White}, {"-2", Colors::White}})
        EXPECT_EQ(style(u"Imp"_s, QString::fromLatin1(text), c).Background, background) << text;

    input.PositionGains = {1, 3, 5}; // fewer than four: only the largest is coloured
    EXPECT_EQ(style(u"Imp"_s, u"5"_s, c).Background, Colors::Lime);
    EXPECT_EQ(style(u"Imp"_s, u"3"_s, c).Background, Colors::White);
    input.PositionGains.clear();
    EXPECT_EQ(style(u"Imp"_s, u"5"_s, c).Background, Colors::White);
}

TEST_F(ResultsStyleTest, TyreTypes)
{
    options.AlternateTireColor = 0x0000E0;
    const int32_t c = addCar(u"3"_s);
    struct TireCase
    {
        const char *text;
        TColor background;
        TColor font;
    };
    // A and Alt get the same alternate colour. X is not a known type and leaves the grid's plain
    // colours.
    for (const TireCase &t : {TireCase {"A", 0x0000E0, Colors::White}, TireCase {"Alt", 0x0000E0, Colors::White},
             TireCase {"P", Colors::Black, Colors::White}, TireCase {"W", Colors::Silver, Colors::Black},
             TireCase {"X", Colors::White, Colors::Black}}) {
        const CellStyle s = style(u"Tire"_s, QString::fromLatin1(t.text), c);
        EXPECT_EQ(s.Background, t.background) << t.text;
        EXPECT_EQ(s.Font, t.font) << t.text;
        EXPECT_EQ(s.Align, CellAlign::Centre);
    }
    // Shading falls on the second data row, so row 1 can show that an empty tyre cell keeps the
    // shade although its row has a car.
    options.Grid.ShadeRows = true;
    options.Grid.ShadeColor = 0xDDDDDD;
    CellTable table(2, 1);
    table.title(0).Text = u"Tire"_s;
    input.RowCars = {c, c};
    StyleResultsTable(table, model, input, options);
    EXPECT_EQ(table.at(1, 0).Style.Background, 0xDDDDDD); // empty: the row's colour
}

TEST_F(ResultsStyleTest, CarNumberColoursAndMarks)
{
    const int32_t plain = addCar(u"12"_s);
    const int32_t coloured = addCar(u"5"_s);
    car(coloured).CarColor = 0x336699;
    car(coloured).PenColor = 0xFFFFFF;

    CellStyle s = style(u"Nr"_s, u"5"_s, coloured);
    EXPECT_EQ(s.Background, 0x336699);
    EXPECT_EQ(s.Font, Colors::White);
    EXPECT_TRUE(s.Frame);
    EXPECT_EQ(s.DrawnText, u"5"_s);

    // The row's car is "12", so the extra C in front is a mark. It is dropped from the text, and
    // black with aqua replaces the car's own colours; K does the same with white.
    s = style(u"Nr"_s, u"C12"_s, plain);
    EXPECT_EQ(s.Background, Colors::Black);
    EXPECT_EQ(s.Font, Colors::Aqua);
    EXPECT_EQ(s.DrawnText, u"12"_s);

    s = style(u"Nr"_s, u"K12"_s, plain);
    EXPECT_EQ(s.Background, Colors::Black);
    EXPECT_EQ(s.Font, Colors::White);
    EXPECT_EQ(s.DrawnText, u"12"_s);
}

// The row's car is the car the refresh wrote there, not a number read back from the cell: car
// "C7" is not car 7 under a caution mark.
TEST_F(ResultsStyleTest, CarC7GetsItsOwnColours)
{
    const int32_t seven = addCar(u"7"_s);
    car(seven).CarColor = 0x111111;
    const int32_t c7 = addCar(u"C7"_s);
    car(c7).CarColor = 0x00C0C0;
    car(c7).PenColor = 0x200000;
    options.Grid.TeamCarNumbers = u"C7"_s;
    options.Grid.TeamCarColor = 0x0000A5;
    options.Grid.CarColorRows = false;

    // The text equals the number of the row's car, so no mark is split off and the car's own pen
    // and background apply.
    CellStyle s = style(u"Nr"_s, u"C7"_s, c7);
    EXPECT_EQ(s.Background, 0x00C0C0);
    EXPECT_EQ(s.Font, 0x200000);
    EXPECT_EQ(s.DrawnText, u"C7"_s);
    // Team numbers are matched whole: C7 in the list colours the row of car "C7" and leaves car
    // "7" plain.
    EXPECT_EQ(style(u"Laps"_s, u"4"_s, c7).Background, 0x0000A5);
    EXPECT_EQ(style(u"Laps"_s, u"4"_s, seven).Background, Colors::White);

    // Under a caution mark the mark goes, the number stays.
    s = style(u"Nr"_s, u"KC7"_s, c7);
    EXPECT_EQ(s.DrawnText, u"C7"_s);
    EXPECT_EQ(s.Background, Colors::Black);
}

TEST_F(ResultsStyleTest, StatusTexts)
{
    const int32_t c = addCar(u"3"_s);
    CellStyle s = style(u"Status"_s, u"In Pit"_s, c);
    EXPECT_EQ(s.Background, Colors::Red);
    EXPECT_EQ(s.Font, Colors::White);
    EXPECT_EQ(s.Align, CellAlign::Right);
    EXPECT_EQ(style(u"Status"_s, u"Active"_s, c).Font, Colors::Black);
    options.Grid.GridColor = Colors::Black;
    options.Grid.GridFontColor = Colors::White;
    // Finished gets silver instead of the grid's font, which is white here because the grid is
    // black.
    EXPECT_EQ(style(u"Status"_s, u"Finished"_s, c).Font, Colors::Silver);
}

TEST_F(ResultsStyleTest, DefaultEndDropsStarsAndAlignsRight)
{
    const int32_t c = addCar(u"3"_s);
    options.LappedCarColor = 0xA0A0A0;
    struct EndCase
    {
        const char *title;
        const char *text;
        const char *drawn;
        TColor background;
        bool frame;
    };
    // What a mark means depends on the title: a single star is the lapped colour under Diff and
    // LTR, lime under P+ and the personal best under Proj., while under Laps it is dropped without
    // a colour. The text -2- loses both its signs. ThisPit turns red for 3 but not for 12.5.
    for (const EndCase &e : {
             EndCase {"Diff", "*1 Lap", "1 Lap", 0xA0A0A0, true},
             EndCase {"Pace", "1.234", "1.234", Colors::White, false},
             EndCase {"LTR", "**12.3", "12.3", Colors::Red, true},
             EndCase {"LTR", "*12.3", "12.3", 0xA0A0A0, true},
             EndCase {"P+", "*3", "3", Colors::Lime, true},
             EndCase {"LP+", "-2-", "2", Colors::Red, true},
             EndCase {"ThisPit", "3", "3", Colors::Red, false},
             EndCase {"ThisPit", "12.5", "12.5", Colors::White, false},
             EndCase {"Proj.", "**1:20.1", "1:20.1", SessionBest, true},
             EndCase {"Proj.*", "*181.2", "181.2", PersonalBest, true},
             EndCase {"Laps", "*12", "12", Colors::White, false},
         }) {
        const CellStyle s = style(QString::fromLatin1(e.title), QString::fromLatin1(e.text), c);
        EXPECT_EQ(s.DrawnText, QString::fromLatin1(e.drawn)) << e.title << " " << e.text;
        EXPECT_EQ(s.Background, e.background) << e.title << " " << e.text;
        EXPECT_EQ(s.Frame, e.frame) << e.title << " " << e.text;
        EXPECT_EQ(s.Align, CellAlign::Right);
    }
}

TEST_F(ResultsStyleTest, LapTimeRemainingPitMark)
{
    options.PitLaneColor = 0x004080;
    const int32_t c = addCar(u"3"_s);
    // The P on both sides is taken off the text and shown by italics and an outline two wide, with
    // font and outline in the pit-lane colour.
    const CellStyle s = style(u"LTR"_s, u"P12.3P"_s, c);
    EXPECT_EQ(s.DrawnText, u"12.3"_s);
    EXPECT_TRUE(s.Italic);
    EXPECT_EQ(s.Font, 0x004080);
    EXPECT_EQ(s.OutlineWidth, 2);
    EXPECT_EQ(s.Outline, 0x004080);
    EXPECT_EQ(style(u"LTR"_s, u"12.3"_s, c).OutlineWidth, 0);
}

TEST_F(ResultsStyleTest, SectionColumnMarks)
{
    const int32_t c = addCar(u"3"_s);
    // The value -1 equals none of the fonts the other cases expect, so it can stand for a case
    // whose font is not compared.
    constexpr TColor Unchecked = -1; // the contrast rule moves this font
    struct SectionCase
    {
        const char *title;
        const char *text;
        const char *drawn;
        TColor background;
        TColor font;
    };
    // A letter before or after the time is taken off. Y and R set the background, and under Y the
    // best-time colour of the stars moves to the font. Without such a letter the stars colour the
    // background and the font turns white. G and K go without leaving a colour.
    for (const SectionCase &e : {
             SectionCase {"S1", "**Y21.5", "21.5", Colors::Yellow, SessionBest},
             SectionCase {"S1", "*Y21.5", "21.5", Colors::Yellow, PersonalBest},
             SectionCase {"S1", "21.5Y", "21.5", Colors::Yellow, Colors::Black},
             SectionCase {"S1", "*R21.5", "21.5", Colors::Red, Unchecked},
             SectionCase {"S1", "**21.5", "21.5", SessionBest, Colors::White},
             SectionCase {"S1", "*21.5", "21.5", PersonalBest, Colors::White},
             SectionCase {"Bridge", "G21.5", "21.5", Colors::White, Colors::Black}, // the alias names S2
             SectionCase {"S1", "21.5K", "21.5", Colors::White, Colors::Black},
         }) {
        const CellStyle s = style(QString::fromLatin1(e.title), QString::fromLatin1(e.text), c);
        EXPECT_EQ(s.DrawnText, QString::fromLatin1(e.drawn)) << e.text;
        EXPECT_EQ(s.Background, e.background) << e.text;
        // The frame is required only where the background is coloured; a white cell passes with or
        // without one.
        EXPECT_TRUE(s.Frame || e.background == Colors::White) << e.text;
        if (e.font != Unchecked) {
            EXPECT_EQ(s.Font, e.font) << e.text;
        }
    }
}

// The heat map compares a car's section time with P1's, as a share of P1's time.
class HeatMapTest : public ResultsStyleTest
{
protected:
    // The base constructor has already run, so a car can be added. This one becomes P1 with 100000
    // ms, which makes 1000 ms one percent in the tests below.
    HeatMapTest()
    {
        options.HeatMap = true;
        p1 = addCar(u"1"_s);
        setSection(p1, 0, 100000);
        model.OverallScoreboard.append({p1, 0});
    }

    void setSection(int32_t index, int32_t section, int32_t time)
    {
        // The time goes into both laps, so a test can use the BL and BS titles with the same
        // figures and expect the same colour.
        for (TLapTimes *lap : {&car(index).BestLap, &car(index).OptimalLap}) {
            // The list grows when it is too short but is not cut when it is longer, so times of
            // later sections are kept.
            if (lap->SectionTimes.length() <= section)
                lap->SectionTimes.setLength(section + 1);
            lap->SectionTimes[section].SectionTime = time;
        }
    }

    int32_t withTime(int32_t time)
    {
        // P1 is already in the field, so the first car made here is "2" and no number repeats.
        const int32_t index = addCar(QString::number(model.LiveCompetitors.length() + 1));
        setSection(index, 0, time);
        return index;
    }

    int32_t p1 = -1;
};

TEST_F(HeatMapTest, ColoursBySharesOfP1sTime)
{
    struct HeatCase
    {
        int32_t time;
        TColor colour;
    };
    // Against P1's 100000 the times are equal, 0.3 percent faster, 0.3 percent slower, 15 percent
    // slower and 50 percent faster. Equal has a colour of its own, so purple also means that a
    // comparison took place.
    for (const HeatCase &h : {HeatCase {100000, Purple}, HeatCase {99700, PaleGreen},
             HeatCase {100300, Colors::Yellow}, HeatCase {115000, Colors::Red}, HeatCase {50000, 0x008000}}) {
        const int32_t c = withTime(h.time);
        for (const QString &title : {u"BL_S1"_s, u"BLD_S1"_s, u"BS_S1"_s, u"BSD_S1"_s}) {
            const CellStyle s = style(title, u"21.5"_s, c);
            EXPECT_EQ(s.Background, h.colour) << title.toStdString() << " " << h.time;
            EXPECT_TRUE(s.Frame);
        }
    }
}

TEST_F(HeatMapTest, MarkedTextsAndMissingTimesAreNotHeatColoured)
{
    // At 0.3 percent over P1 a plain text would be yellow, so each other colour below comes from
    // the mark, the blank, the section or a missing time.
    const int32_t c = withTime(100300);
    EXPECT_EQ(style(u"BL_S1"_s, u"<21.5"_s, c).Background, Colors::White);
    EXPECT_EQ(style(u"BL_S1"_s, u"*21.5"_s, c).Background, PersonalBest);
    EXPECT_EQ(style(u"BS_S1"_s, u"**21.5"_s, c).Background, SessionBest);
    EXPECT_EQ(style(u"BL_S1"_s, u" "_s, c).Background, Colors::White);
    EXPECT_EQ(style(u"BL_S2"_s, u"21.5"_s, c).Background, Colors::White); // nobody has S2
    EXPECT_EQ(style(u"BL_S9"_s, u"21.5"_s, c).Background, Colors::White); // no such section

    const int32_t noTime = addCar(u"40"_s);
    EXPECT_EQ(style(u"BL_S1"_s, u"21.5"_s, noTime).Background, Colors::White);

    // The limit is exclusive: 3600000 ms is exactly one hour and already switches the comparison
    // off, although the car's own time is still valid.
    setSection(p1, 0, 3600000); // P1's time must be below an hour
    EXPECT_EQ(style(u"BL_S1"_s, u"21.5"_s, c).Background, Colors::White);
}

TEST_F(HeatMapTest, UncheckedHeatMapColoursNothing)
{
    const int32_t c = withTime(115000);
    options.HeatMap = false;
    for (const QString &title : {u"BL_S1"_s, u"BLD_S1"_s, u"BS_S1"_s, u"BSD_S1"_s}) {
        EXPECT_EQ(style(title, u"21.5"_s, c).Background, Colors::White) << title.toStdString();
        // The stars lose their best-time colours as well; the same text gets the personal best
        // colour while the map is on.
        EXPECT_EQ(style(title, u"*21.5"_s, c).Background, Colors::White) << title.toStdString();
    }
}

TEST_F(HeatMapTest, ExcludeOtherClassesComparesWithTheClassLeader)
{
    // ClassIndex points into this list, so both entries must exist before their leaders are set.
    model.ClassList.setLength(2);
    car(p1).ClassIndex = 0;
    model.ClassList[0].LeaderIndex = p1;
    const int32_t leader = withTime(110000);
    car(leader).ClassIndex = 1;
    model.ClassList[1].LeaderIndex = leader;
    const int32_t second = withTime(110000);
    car(second).ClassIndex = 1;

    // Level with its class leader, 110000 against 110000, the car is purple; against P1 the same
    // time is 10 percent slower and turns red. The first check relies on ExcludeOtherClasses being
    // on by default.
    EXPECT_EQ(style(u"BL_S1"_s, u"21.5"_s, second).Background, Purple);
    options.ExcludeOtherClasses = false;
    EXPECT_EQ(style(u"BL_S1"_s, u"21.5"_s, second).Background, Colors::Red);

    // A leader without a time for the section leaves P1 as the reference.
    options.ExcludeOtherClasses = true;
    // A section time of 0 counts as no time.
    setSection(leader, 0, 0);
    EXPECT_EQ(style(u"BL_S1"_s, u"21.5"_s, second).Background, Colors::Red);
}

TEST_F(ResultsStyleTest, TitlesAreStyledWithTheGrid)
{
    options.Grid.TitleColor = 0x404040;
    // Titles are styled even when the table has no data rows.
    CellTable table(0, 2);
    table.title(0).Text = u"Proj.*"_s;
    table.title(1).Text = u"S2"_s;
    options.Grid.UseAlternateSectionNames = true;
    EXPECT_TRUE(StyleResultsTable(table, model, input, options).empty());
    // The star is left out of the drawn title. S2 is drawn under its alias because alternate
    // section names are switched on.
    EXPECT_EQ(table.title(0).Style.DrawnText, u"Proj."_s);
    EXPECT_EQ(table.title(1).Style.DrawnText, u"Bridge"_s);
    EXPECT_EQ(table.title(1).Style.Background, 0x404040);
    EXPECT_EQ(table.title(1).Style.Font, Colors::White);
}

// Rows the pass left without a car get the row colours only, and a replay view reads each car
// from the array its rule names.
TEST_F(ResultsStyleTest, RowsWithoutACarAndTheReplayView)
{
    options.Grid.TeamCarNumbers = u"8"_s;
    options.Grid.TeamCarColor = 0x0000A5;
    const int32_t live = addCar(u"8"_s);
    car(live).FuelCapacity = 18.5;

    CellTable table(3, 2);
    table.title(0).Text = u"Nr"_s;
    table.title(1).Text = u"FuelUsed"_s;
    table.at(0, 0).Text = u"8"_s;
    table.at(0, 1).Text = u"17.0"_s;
    table.at(1, 0).Text = u"8"_s; // a stale text in a row without a car
    // An entry of -1 and a row past the end of the list both mean that the row has no car.
    input.RowCars = {0, -1}; // and the third row is past the list

    // The replay copy holds the car with another tank; fuel is judged on the live car's.
    TCompetitorInfo replayed = model.LiveCompetitors[live];
    replayed.FuelCapacity = 100.0;
    // The text 17.0 is about 92 percent of the live car's 18.5 but only 17 percent of the copy's
    // 100, so the yellow expected below shows which tank was used.
    model.ViewCompetitors = ArrayOfCompetitors {replayed};

    EXPECT_TRUE(StyleResultsTable(table, model, input, options).empty());
    EXPECT_EQ(table.at(0, 0).Style.Background, 0x0000A5);
    EXPECT_EQ(table.at(0, 1).Style.Background, Colors::Yellow);
    // The text 8 would match the team number, but the team colour needs a car behind the row. The
    // number cell still gets its frame.
    EXPECT_EQ(table.at(1, 0).Style.Background, Colors::White);
    EXPECT_TRUE(table.at(1, 0).Style.Frame);
    EXPECT_EQ(table.at(2, 1).Style.Background, Colors::White);
}

} // namespace
} // namespace vantrel
