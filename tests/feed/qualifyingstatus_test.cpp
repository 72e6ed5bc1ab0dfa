/*
 * Checks, one helper at a time, how status codes, gap texts, standing places and supplier codes
 * become fields of a car and of the session model. Tables drive the parameterized tests, and each
 * case builds its own car or model, so the cases do not depend on their order. The standing-order
 * test works differently: its steps run on one model, and each starts from the orders the step
 * before left. The locale test changes a process-wide default and has to put it back.
 */
#include "feed/qualifyingstatus.h"

#include "feed/feedlimits.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;
using namespace vantrel;

namespace {

// hex says whether the field is read in base 16, and raw marks a layout whose status is text, so
// even 100 is not decoded. A code of -1 means no number was taken: the text stays as received and
// the lap count stays 9.
struct StatusCase
{
    const char *field;
    bool hex;
    bool raw;
    int32_t code;
    const char16_t *text;
    int32_t runLaps; // the session's qualifying lap count afterwards; it starts at 9
    bool qualifier; // the car became CurrentQualifier
    const char16_t *status; // the car's Status afterwards; it starts "Active"
};

class QualifyingStatus : public testing::TestWithParam<StatusCase>
{
};

TEST_P(QualifyingStatus, DecodesTheCodeAndItsEffects)
{
    const StatusCase &c = GetParam();
    SessionModel model;
    // Car 1 comes first so that the tested car has index 1, which a CurrentQualifier of 0 could
    // not match by accident.
    FindOrAddCompetitor(model, u"1"_s, -1, true, -1, -1, false, {});
    const int32_t index = FindOrAddCompetitor(model, u"7"_s, -1, true, -1, -1, false, {});
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.Status = u"Active"_s;
    model.LiveSessionInfo.QRunLaps = 9;

    EXPECT_EQ(ApplyQualifyingStatus(model, index, c.field, c.raw, c.hex), c.code);
    EXPECT_EQ(car.QStatus, QString::fromUtf16(c.text));
    EXPECT_EQ(model.LiveSessionInfo.QRunLaps, c.runLaps);
    EXPECT_EQ(model.CurrentQualifier, c.qualifier ? index : -1);
    EXPECT_EQ(car.Status, QString::fromUtf16(c.status));
}

// 6E in base 16 is 6 * 16 + 14 = 110; read as decimal it is no number and stays text. In these
// cases codes below 200 set two run laps and codes from 200 up set one, except 202 and 204, which
// set two. Only 100 and 200 make the car the current qualifier, and only 115 turns its status to
// DQ. A number without a name is shown as UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Codes, QualifyingStatus,
    testing::Values(StatusCase {"6E", true, false, 110, u"Withdrawn", 2, false, u"Active"},
        StatusCase {"6E", false, false, -1, u"6E", 9, false, u"Active"},
        StatusCase {"115", false, false, 115, u"Retired Attempt", 2, false, u"DQ"},
        StatusCase {"100", false, false, 100, u"Qualifying", 2, true, u"Active"},
        StatusCase {"C8", true, false, 200, u"Qualifying", 1, true, u"Active"},
        StatusCase {"105", false, false, 105, u"Qualified - Special Session;//Qualifying", 2, false,
            u"Active"},
        StatusCase {"201", false, false, 201, u"Single Lap", 1, false, u"Active"},
        StatusCase {"202", false, false, 202, u"Two Lap", 2, false, u"Active"},
        StatusCase {"204", false, false, 204, u"Four Lap", 2, false, u"Active"},
        StatusCase {"203", false, false, 203, u"UNKNOWN (203)", 1, false, u"Active"},
        StatusCase {"150", false, false, 150, u"UNKNOWN (150)", 2, false, u"Active"},
        StatusCase {"250", false, false, 250, u"UNKNOWN (250)", 1, false, u"Active"},
        StatusCase {"303", false, false, 303, u"Round 3", 1, false, u"Active"},
        StatusCase {"Qual1", false, false, -1, u"Qual1", 9, false, u"Active"},
        StatusCase {"10000", false, false, -1, u"10000", 9, false, u"Active"}, // 5 characters
        StatusCase {"", false, false, -1, u"", 9, false, u"Active"},
        StatusCase {"100", false, true, -1, u"100", 9, false, u"Active"}, // raw-status layout
        StatusCase {"-1", false, false, -1, u"-1", 9, false, u"Active"}));

// In the reformatted cases the smaller of digits and decimals is the number of places written, so
// 4 and 3 turn 12.3 into 12.300. Equal values, or copy, leave both texts as received.
struct GapCase
{
    const char16_t *diff;
    const char16_t *gap;
    int32_t digits;
    int32_t decimals;
    bool copy;
    const char16_t *wantDiff;
    const char16_t *wantGap;
};

class RecordGapTexts : public testing::TestWithParam<GapCase>
{
};

TEST_P(RecordGapTexts, CopiesOrReformatsBothTexts)
{
    const GapCase &c = GetParam();
    TCompetitorInfo car;
    TakeGapTexts(
        car, QString::fromUtf16(c.diff), QString::fromUtf16(c.gap), c.digits, c.decimals, c.copy);
    EXPECT_EQ(car.Diff, QString::fromUtf16(c.wantDiff));
    EXPECT_EQ(car.Gap, QString::fromUtf16(c.wantGap));
}

INSTANTIATE_TEST_SUITE_P(Texts, RecordGapTexts,
    testing::Values(GapCase {u"1.234", u"12.346", 2, 3, false, u"1.23", u"12.35"},
        GapCase {u"1.234", u"12.3", 4, 3, false, u"1.234", u"12.300"},
        GapCase {u"1.2345", u"0.5", 4, 4, false, u"1.2345", u"0.5"}, // digits match: as received
        GapCase {u"--.---", u"1.23456", 2, 3, false, u"--.---", u"1.23456"},
        GapCase {u"+1 Lap", u"2.5", 2, 3, true, u"+1 Lap", u"2.5"},
        GapCase {u"123.4567", u"1:02.3456", 4, 5, false, u"123.4570", u"62.3456"},
        GapCase {u"", u"x", 2, 3, false, u"0.00", u"0.00"}));

TEST(GapTextLocale, UsesTheLocalesSeparator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TCompetitorInfo car;
    // Read and written with the locale's separator.
    TakeGapTexts(car, u"1,234"_s, u"2"_s, 2, 3);
    // The default locale is process-wide, so it goes back to C as soon as the call is done and
    // later tests read decimal points again.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(car.Diff, u"1,23"_s);
    EXPECT_EQ(car.Gap, u"2,00"_s);
}

// The car numbers of an order's places 1 ...
std::vector<QString> numbersOf(const SessionModel &model, const TArrayOfScoreboard &order)
{
    std::vector<QString> numbers;
    // Entry 0 is a placeholder, not a place. An index outside the car list becomes a dash, so a
    // blank place shows up in the comparison instead of being skipped.
    for (int64_t p = 1; p < order.length(); ++p) {
        const int32_t index = order[p].CompetitorIndex;
        numbers.push_back(index >= 0 && index < model.LiveCompetitors.length()
                ? model.LiveCompetitors[index].Number
                : u"-"_s);
    }
    return numbers;
}

TEST(StandingOrders, HoldEachCarOnceWithoutBlankPlaces)
{
    SessionModel model;
    for (const QString &number : {u"71"_s, u"17"_s, u"69"_s, u"9"_s})
        FindOrAddCompetitor(model, number, -1, true, -1, -1, false, {});
    // Files one car as its own record would, leaving the fields of the others to the call. QLaps
    // of 10 plus the index lets an entry's Value tell whose it is: 13 belongs to car 9 at index 3.
    const auto place = [&](int32_t index, int32_t rank, int32_t qualifying) {
        TCompetitorInfo &car = model.LiveCompetitors[index];
        car.Rank = rank;
        car.QualifyingPosition = qualifying;
        car.QLaps = 10 + index;
        PlaceInStandingOrders(model, index);
    };
    // Ranks in crossing order, qualifying positions in best-lap order, each car's record
    // alone: the others' places are stale until their own records come.
    place(0, 1, 1);
    place(1, 2, 3);
    place(2, 3, 2);
    place(3, 4, 4);
    // The qualifying order is now 71, 69, 17, 9. Moving 17 to place 2 gives 71, 17, 69, 9; car 71
    // already holds place 1; putting 9 first then pushes the rest down to 9, 71, 17, 69.
    place(1, 1, 2);
    place(0, 2, 1);
    place(3, 1, 1);
    const std::vector<QString> four {u"71"_s, u"17"_s, u"69"_s, u"9"_s};
    for (const TArrayOfScoreboard *order :
        {&model.OverallScoreboard, &model.QualifyingScoreboard, &model.BestTimeScoreboard}) {
        std::vector<QString> numbers = numbersOf(model, *order);
        ASSERT_EQ(numbers.size(), 4u);
        EXPECT_EQ(numbers.front(), u"9"_s); // the last record's car holds the place it was given
        // The orders need not agree beyond the first place, so the numbers are sorted and only
        // checked for holding each car exactly once.
        std::sort(numbers.begin(), numbers.end());
        std::vector<QString> expected = four;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(numbers, expected);
    }
    EXPECT_EQ(numbersOf(model, model.QualifyingScoreboard),
        (std::vector<QString> {u"9"_s, u"71"_s, u"17"_s, u"69"_s}));
    // A stated qualifying position that the move made stale follows the car's new place.
    EXPECT_EQ(model.LiveCompetitors[0].QualifyingPosition, 2);
    EXPECT_EQ(model.QualifyingScoreboard[1].Value, 13);

    // A place far past the field is the place after the last car.
    place(2, 12, 30);
    EXPECT_EQ(numbersOf(model, model.OverallScoreboard).back(), u"69"_s);
    EXPECT_EQ(numbersOf(model, model.QualifyingScoreboard).back(), u"69"_s);
    // Five entries are the placeholder and four cars: places 12 and 30 did not stretch the orders
    // with blanks.
    EXPECT_EQ(model.OverallScoreboard.length(), 5);

    // Place 0 is the placeholder entry; the orders keep their places.
    place(1, 0, 0);
    EXPECT_EQ(model.OverallScoreboard[0].CompetitorIndex, 1);
    EXPECT_EQ(model.QualifyingScoreboard[0].CompetitorIndex, 1);
    EXPECT_EQ(model.QualifyingScoreboard.length(), 5);

    // A position out of bounds fails before any order changes.
    for (const auto &[rank, qualifying] :
        {std::pair {-1, 3}, std::pair {12, MaxFeedPositions + 1}}) {
        // Each pair joins one valid and one invalid place: rank -1 with qualifying 3, then rank 12
        // with a position one above the limit. Both must be checked before either order is
        // touched, or the valid half would already have been applied.
        TCompetitorInfo &car = model.LiveCompetitors[2];
        car.Rank = rank;
        car.QualifyingPosition = qualifying;
        EXPECT_THROW(PlaceInStandingOrders(model, 2), FeedRecordError);
        EXPECT_EQ(model.OverallScoreboard.length(), 5);
        EXPECT_EQ(model.QualifyingScoreboard.length(), 5);
    }
}

// engineBefore is what the car holds before decoding; the last four are the names expected
// afterwards.
struct SupplierCase
{
    const char16_t *code;
    SupplierGates gates;
    const char16_t *engineBefore;
    const char16_t *chassis, *aero, *engine, *tires;
};

class SupplierCodes : public testing::TestWithParam<SupplierCase>
{
};

TEST_P(SupplierCodes, NameTheMakersTheGatesAllow)
{
    const SupplierCase &c = GetParam();
    TCompetitorInfo car;
    car.Engine = QString::fromUtf16(c.engineBefore);
    DecodeSupplierCode(car, QString::fromUtf16(c.code), c.gates);
    EXPECT_EQ(car.Chassis, QString::fromUtf16(c.chassis));
    EXPECT_EQ(car.Aero, QString::fromUtf16(c.aero));
    EXPECT_EQ(car.Engine, QString::fromUtf16(c.engine));
    EXPECT_EQ(car.Tires, QString::fromUtf16(c.tires));
}

using G = SupplierGates;
// Three parts are chassis, engine and tires; four put aero second. A letter's meaning depends on
// its slot: in L-C-H-C the first C is Chevy and the last is Cooper Tire. Unknown letters are kept
// in X-Y-Z, but Q in the engine slot leaves the engine as it was. The Qualifying gate passes over
// the three-part code and lets the four-part one replace Chevy by Honda, while under Entry Chevy
// stays.
INSTANTIATE_TEST_SUITE_P(Codes, SupplierCodes,
    testing::Values(SupplierCase {u"D-H-F", G::Entry, u"", u"Dallara", u"", u"Honda", u"Firestone"},
        SupplierCase {u"X-Y-Z", G::Entry, u"", u"X", u"", u"Y", u"Z"},
        SupplierCase {u"D-H-F", G::Qualifying, u"Lotus", u"", u"", u"Lotus", u""},
        SupplierCase {u"D-D-Q-F", G::Entry, u"", u"Dallara", u"Dallara", u"", u"Firestone"},
        SupplierCase {u"L-C-H-C", G::Entry, u"Chevy", u"Lotus", u"Chevy", u"Chevy", u"Cooper Tire"},
        SupplierCase {
            u"L-C-H-C", G::Qualifying, u"Chevy", u"Lotus", u"Chevy", u"Honda", u"Cooper Tire"},
        SupplierCase {
            u"D-D-Q-B", G::Qualifying, u"Honda", u"Dallara", u"Dallara", u"Honda", u"Bridgestone"},
        SupplierCase {u"DHF", G::Entry, u"", u"", u"", u"", u""},
        SupplierCase {u"d-h-f", G::Entry, u"", u"d", u"", u"h", u"f"})); // compared as they are

TEST(OverallEngineLetter, IsReadOnlyWhileEngineIsEmpty)
{
    struct Case
    {
        const char16_t *code, *before, *after;
    };
    // The third character decides: H in D/H/F gives Honda, while D-D-C-B has D there and D-L- has
    // L, and both leave the engine empty.
    for (const Case &c : {Case {u"D/H/F", u"", u"Honda"}, Case {u"D-D-C-B", u"", u""},
             Case {u"D-L-", u"", u""}, Case {u"D/H/F", u"Chevy", u"Chevy"}}) {
        TCompetitorInfo car;
        car.Engine = QString::fromUtf16(c.before);
        DecodeOverallEngineLetter(car, QString::fromUtf16(c.code));
        EXPECT_EQ(car.Engine, QString::fromUtf16(c.after))
            << QString::fromUtf16(c.code).toStdString();
        // The leading D would name a chassis in a supplier code, but this helper sets no chassis.
        EXPECT_TRUE(car.Chassis.isEmpty());
    }
}

} // namespace
