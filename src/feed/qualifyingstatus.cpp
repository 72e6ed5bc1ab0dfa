/*
 * Turns the text fields of timing records into a car's displayed status, gaps, makers and places
 * in three running orders. The functions keep no state between calls and write straight into the
 * car or SessionModel they are given. An unreadable status or gap text falls back to the text as
 * received, whereas a bad position throws before an order changes. PlaceInStandingOrders reads
 * Rank, QualifyingPosition and QLaps from the car itself, so a caller must have stored these
 * first.
 */
#include "feed/qualifyingstatus.h"

#include "common/timetext.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "model/sessionmodel.h"
#include "model/standings.h"
#include "platform/win1252.h"

#include <algorithm>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr qsizetype LongestStatusCode = 4;
constexpr int32_t QualifyingGapPrecision = 6; // significant digits of a re-formatted gap text

struct StatusCode
{
    int32_t code;
    const char16_t *text;
};

// The texts are shown as they are, the odd ";//Qualifying" of 105 included.
constexpr StatusCode StatusCodes[] = {
    {100, u"Qualifying"},
    {101, u"Qualified - Fast 6"},
    {102, u"Qualified - Top 12"},
    {103, u"Qualified - Opening Day"},
    {104, u"Qualified - Last Chance Qualifier"},
    {105, u"Qualified - Special Session;//Qualifying"},
    {106, u"Bumped"},
    {107, u"Withdrawn - Top 6"},
    {108, u"Failed - Opening Day"},
    {109, u"Failed - Bump attempt Last Chance"},
    {110, u"Withdrawn"},
    {111, u"Waived Off"},
    {112, u"No Attempt"},
    {113, u"Withdrawn - Top 12"},
    {114, u"Incomplete"},
    {115, u"Retired Attempt"},
    {200, u"Qualifying"},
    {201, u"Single Lap"},
    {202, u"Two Lap"},
    {204, u"Four Lap"},
    {300, u"Round 1 / Group 1"},
    {301, u"Round 1 / Group 2"},
    {302, u"Round 2"},
    {303, u"Round 3"},
};

QString tyreMaker(QChar letter)
{
    switch (letter.unicode()) {
    case u'B':
        return u"Bridgestone"_s;
    case u'C':
        return u"Cooper Tire"_s;
    case u'F':
        return u"Firestone"_s;
    default:
        return QString(letter);
    }
}

// Chassis and aero makers.
QString bodyMaker(QChar letter)
{
    switch (letter.unicode()) {
    case u'C':
        return u"Chevy"_s;
    case u'D':
        return u"Dallara"_s;
    case u'H':
        return u"Honda"_s;
    case u'L':
        return u"Lotus"_s;
    default:
        return QString(letter);
    }
}

// The empty result lets callers differ on an unknown letter: a long supplier code keeps the Engine
// the car has, a short one stores the letter itself, and the overall reading leaves Engine empty.
std::optional<QString> engineMaker(QChar letter)
{
    switch (letter.unicode()) {
    case u'C':
        return u"Chevy"_s;
    case u'H':
        return u"Honda"_s;
    case u'L':
        return u"Lotus"_s;
    default:
        return std::nullopt;
    }
}

} // namespace

QString QualifyingStatusText(int32_t code)
{
    for (const StatusCode &entry : StatusCodes) {
        if (entry.code == code)
            return QString::fromUtf16(entry.text);
    }
    return u"UNKNOWN ("_s + QString::number(code) + u')';
}

int32_t ApplyQualifyingStatus(
    SessionModel &model, int32_t carIndex, const QByteArray &field, bool rawStatus, bool numbersHex)
{
    TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    int32_t code = -1;
    if (!rawStatus && !field.isEmpty() && field.size() <= LongestStatusCode) {
        try {
            code = ParseFeedInteger(field, numbersHex);
        } catch (const FeedConversionError &) {
            code = -1;
        }
    }
    // A field that parses to -1 ends here as well, since -1 is the mark for no code. QRunLaps and
    // CurrentQualifier then keep their values.
    if (code == -1) {
        car.QStatus = decodeWindows1252(field);
        return code;
    }
    // The range goes by number, whether or not StatusCodes has a text: 150 gives 2 although it
    // reads "UNKNOWN (150)", while 203 and 302 give 1.
    const bool twoLapRun = (code >= 100 && code <= 199) || code == 202 || code == 204;
    model.LiveSessionInfo.QRunLaps = twoLapRun ? 2 : 1;
    car.QStatus = QualifyingStatusText(code);
    if (code == 100 || code == 200)
        model.CurrentQualifier = carIndex;
    else if (code == 115)
        car.Status = u"DQ"_s;
    return code;
}

void TakeGapTexts(TCompetitorInfo &car, const QString &diff, const QString &gap,
    int32_t displayDigits, int32_t feedDecimals, bool copyAsReceived)
{
    if (copyAsReceived || displayDigits == feedDecimals || diff == u"--.---"_s) {
        car.Diff = diff;
        car.Gap = gap;
        return;
    }
    // Decimals the feed did not send are not made up: 5 display digits on a feed with 4 decimals
    // give 4, while 3 display digits give 3.
    const int32_t decimals = std::min(displayDigits, feedDecimals);
    try {
        // Both texts are converted before either is stored, so a failure in the second cannot
        // leave one re-formatted and the other raw.
        const QString newDiff = FixedSecondsText(TimeTextToSeconds(diff), QualifyingGapPrecision, decimals);
        const QString newGap = FixedSecondsText(TimeTextToSeconds(gap), QualifyingGapPrecision, decimals);
        car.Diff = newDiff;
        car.Gap = newGap;
    } catch (const std::exception &) {
        car.Diff = diff;
        car.Gap = gap;
    }
}

void PlaceInStandingOrders(SessionModel &model, int32_t carIndex)
{
    const TCompetitorInfo &car = model.LiveCompetitors[carIndex];
    // Both positions are checked before the first order is touched, so a bad qualifying position
    // cannot leave the car moved in the overall order alone.
    const int32_t rank = RequireFeedPosition(car.Rank);
    const int32_t qualifying = RequireFeedPosition(car.QualifyingPosition);
    const int32_t qualifyingLaps = car.QLaps;

    ArrayOfCompetitors &field = model.LiveCompetitors;
    // Entry 0 stands apart from the places, which start at 1. An empty order must grow before
    // index 0 can be written.
    const auto placeholder = [](TArrayOfScoreboard &order, TScoreboard entry) {
        if (order.isEmpty())
            order.setLength(1);
        order[0] = entry;
    };

    if (rank > 0) {
        PlaceInOrder(model.OverallScoreboard, field, &TCompetitorInfo::Rank, carIndex, rank,
            std::nullopt);
    } else {
        // The placeholder takes the new car index but carries over the Value entry 0 had, or 0
        // when the order was empty.
        TScoreboard entry {carIndex, 0};
        if (!model.OverallScoreboard.isEmpty())
            entry.Value = model.OverallScoreboard[0].Value;
        placeholder(model.OverallScoreboard, entry);
    }

    if (qualifying > 0) {
        PlaceInOrder(model.QualifyingScoreboard, field, &TCompetitorInfo::QualifyingPosition,
            carIndex, qualifying, qualifyingLaps);
        PlaceInOrder(model.BestTimeScoreboard, field, nullptr, carIndex, qualifying,
            qualifyingLaps);
    } else {
        placeholder(model.QualifyingScoreboard, TScoreboard {carIndex, qualifyingLaps});
        placeholder(model.BestTimeScoreboard, TScoreboard {carIndex, qualifyingLaps});
    }
}

void DecodeSupplierCode(TCompetitorInfo &car, const QString &code, SupplierGates gates)
{
    // "DxCxHxF" gives a Dallara chassis, Chevy aero, Honda engine and Firestone tyres. With six
    // characters the short branch applies, where index 4 is the tyre letter instead of the
    // engine's.
    if (code.size() >= 7) {
        car.Tires = tyreMaker(code.at(6));
        if (gates == SupplierGates::Qualifying || car.Engine.isEmpty()) {
            if (const std::optional<QString> engine = engineMaker(code.at(4)))
                car.Engine = *engine;
        }
        car.Aero = bodyMaker(code.at(2));
        car.Chassis = bodyMaker(code.at(0));
    } else if (code.size() >= 5 && car.Engine.isEmpty()) {
        car.Tires = tyreMaker(code.at(4));
        // The raw letter as fallback leaves Engine filled, which closes this branch to later short
        // codes.
        car.Engine = engineMaker(code.at(2)).value_or(QString(code.at(2)));
        car.Chassis = bodyMaker(code.at(0));
    }
}

void DecodeOverallEngineLetter(TCompetitorInfo &car, const QString &code)
{
    // An unknown letter keeps Engine empty, so a later record can still name the maker.
    if (code.size() > 4 && car.Engine.isEmpty())
        car.Engine = engineMaker(code.at(2)).value_or(QString());
}

} // namespace vantrel
