/*
 * Checks the helpers behind editing a stint: which questions a clicked field leads to, what time
 * is proposed, and how a typed answer becomes a value. A proposal is turned into text to show, and
 * an answer is read back from text, so the tests follow both directions. The fixture's session
 * starts shortly before midnight and counts in tenths of milliseconds, which makes the clock wrap
 * and the unit conversion visible in the expected values.
 */
#include "analysis/stints/stintedit.h"

#include "model/sessionmodel.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace vantrel {
namespace {

TEST(StintEditQuestions, ByFieldName)
{
    struct Case
    {
        QString field;
        bool start, startElapsed, driver, end, endElapsed;
    };
    // Without a field name the start, the driver and the end are asked for, both times by the
    // clock. A named field leads to one question, and only the elapsed fields ask for elapsed
    // time.
    const Case cases[] = {
        {QString(), true, false, true, true, false},
        {u"TOD_IN"_s, true, false, false, false, false},
        {u"Lap_IN"_s, true, false, false, false, false},
        {u"Elapsed_IN"_s, false, true, false, false, false},
        {u"Driver"_s, false, false, true, false, false},
        {u"Lap_OUT"_s, false, false, false, true, false},
        {u"TOD_OUT"_s, false, false, false, true, false},
        {u"Elapsed_OUT"_s, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        const StintQuestions q = StintQuestionsFor(c.field);
        EXPECT_EQ(q.Start, c.start) << c.field.toStdString();
        EXPECT_EQ(q.StartElapsed, c.startElapsed) << c.field.toStdString();
        EXPECT_EQ(q.Driver, c.driver) << c.field.toStdString();
        EXPECT_EQ(q.End, c.end) << c.field.toStdString();
        EXPECT_EQ(q.EndElapsed, c.endElapsed) << c.field.toStdString();
    }
    EXPECT_EQ(
        StintTimePrompt(StintBoundary::Start, true, 12), u"TOD Start Time (Pit Out for Lap 12)"_s);
    EXPECT_EQ(
        StintTimePrompt(StintBoundary::End, false, 30), u"Elapsed End Time (Pit In for Lap 30)"_s);
}

// A session in tenths of milliseconds that started at 23:00:00; the track's pit-out line is timing
// line 1, its pit-in line timing line 0. Car 7 crossed the pit-out line on lap 19 at 1:20:00.
class StintEditProposals : public testing::Test
{
protected:
    StintEditProposals()
    {
        // The C locale keeps the number and time texts the same on every machine.
        QLocale::setDefault(QLocale::c());
        model.LiveSessionInfo.TimeUnit = 10;
        // One hour is 36000000 units and one minute is 600000, so the start is 828000000, which
        // still fits in 32 bits.
        model.LiveSessionInfo.StartTime = 23 * 36000000;
        model.PitInLineIndex = 0;
        model.PitOutLineIndex = 1;
        // The entries are laps 0 to 20, which puts lap 25, used below, past the end.
        car.LapList.setLength(21);
        for (TLapTimes &lap : car.LapList)
            lap.Crossings.setLength(2);
        // This is the only crossing the fixture sets; the pit-in crossing of the same lap stays
        // unset, so a proposal for it must fall back.
        car.LapList[19].Crossings[1].ElapsedTime = 80 * 600000;
    }

    SessionModel model;
    TCompetitorInfo car;
};

TEST_F(StintEditProposals, ProposeTheStintsTimeOrTheCrossingOfTheNewLap)
{
    const int32_t start = 70 * 600000; // 1:10:00 into the session, 00:10:00 by the clock
    EXPECT_EQ(StintTimeText(model,
                  StintTimeProposal(model, car, start, std::nullopt, StintBoundary::Start, true)),
        u"00:10:00.000"_s);
    EXPECT_EQ(
        StintTimeText(model, StintTimeProposal(model, car, start, 19, StintBoundary::Start, true)),
        u"00:20:00.000"_s);
    // With the last argument false the result is elapsed time, 1:20:00 into the session. With
    // true, as above, the start time is added and the clock wraps: 23:00 plus 1:20 is 00:20.
    EXPECT_EQ(StintTimeProposal(model, car, start, 19, StintBoundary::Start, false), 80 * 600000);
    EXPECT_EQ(StintTimeProposal(model, car, start, 19, StintBoundary::End, false), start)
        << "no pit-in crossing on lap 19";
    EXPECT_EQ(StintTimeProposal(model, car, start, 25, StintBoundary::Start, false), start)
        << "a lap the car has not driven";
    model.PitOutLineIndex = -1;
    EXPECT_EQ(StintTimeProposal(model, car, start, 19, StintBoundary::Start, false), start)
        << "a track without a pit-out line";
    // The text function formats the value as it is, without adding the session start: 50709 s are
    // 507090000 units, and the 2500 units more are 250 ms.
    EXPECT_EQ(StintTimeText(model, (14 * 3600 + 5 * 60 + 9) * 10000 + 2500), u"14:05:09.250"_s);
}

TEST_F(StintEditProposals, AnswersBecomeValuesOrNothing)
{
    EXPECT_EQ(StintLapAnswer(u"19"_s), 19);
    EXPECT_EQ(StintLapAnswer(u" 19 "_s), 19);
    // A fraction is refused and not cut to 19, while spaces around a number are accepted.
    EXPECT_EQ(StintLapAnswer(u"19.5"_s), std::nullopt);
    EXPECT_EQ(StintLapAnswer(u"abc"_s), std::nullopt);

    // 00:30:00 after a 23:00:00 start is 1 h 30 min into the session.
    EXPECT_EQ(StintTimeOfDayAnswer(model, u"00:30:00"_s), 90 * 600000);
    // An answer later than the start on the clock needs no day added: 23:30 is 30 minutes in.
    EXPECT_EQ(StintTimeOfDayAnswer(model, u"23:30:00"_s), 30 * 600000);
    EXPECT_EQ(StintTimeOfDayAnswer(model, u"abc"_s), std::nullopt);
    EXPECT_EQ(StintElapsedAnswer(model, u"1:30:00"_s), 90 * 600000);
    EXPECT_EQ(StintElapsedAnswer(model, u"abc"_s), std::nullopt);
    // 100 hours would be 3600000000 units, above the 32-bit limit of 2147483647.
    EXPECT_EQ(StintElapsedAnswer(model, u"100:00:00"_s), std::nullopt) << "beyond 32 bits";

    // A cancelled question answers with the text shown: the time rounds to the millisecond.
    EXPECT_EQ(StintElapsedAnswer(model, StintTimeText(model, 600012344)), 600012340);
    // 600012347 units are 60001234.7 ms, which rounds up to 60001235 ms.
    EXPECT_EQ(StintElapsedAnswer(model, StintTimeText(model, 600012347)), 600012350);
}

} // namespace
} // namespace vantrel
