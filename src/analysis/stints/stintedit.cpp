/*
 * Turns a stint correction into questions and the typed answers into values. A field name selects
 * the questions, each time question gets a prompt and a proposed time, and the answer is read back
 * into integer time units, which are thousandths of a second divided further by the session's time
 * unit. Times of day are shifted by the session's StartTime and wrapped at one day in both
 * directions. An unreadable answer yields no value, and the model is only read.
 */
#include "analysis/stints/stintedit.h"

#include "common/timetext.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "model/stintedits.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

std::optional<int32_t> fitting(double value)
{
    // The test must come before the cast: converting a NaN or an out-of-range double to an integer
    // is undefined behaviour.
    if (!std::isfinite(value) || value < std::numeric_limits<int32_t>::min()
        || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(value);
}

// The answer in time units, rounded half to even; none when it is no time text.
std::optional<double> answerTimeUnits(const SessionModel &model, const QString &answer)
{
    const std::optional<double> seconds = ReadTimeText(answer.trimmed());
    if (!seconds)
        return std::nullopt;
    // With a time unit of 1, 90.5 seconds become 90500; StintTimeText does the reverse.
    return std::nearbyint(*seconds * 1000.0 * double(sessionTimeUnit(model)));
}

} // namespace

StintQuestions StintQuestionsFor(const QString &field)
{
    StintQuestions q;
    if (field.isEmpty()) {
        q.Start = q.Driver = q.End = true;
    } else if (field == u"TOD_IN"_s || field == u"Lap_IN"_s) {
        q.Start = true;
    } else if (field == u"Elapsed_IN"_s) {
        q.StartElapsed = true;
    } else if (field == u"Driver"_s) {
        q.Driver = true;
    } else if (field == u"TOD_OUT"_s || field == u"Lap_OUT"_s) {
        q.End = true;
    } else if (field == u"Elapsed_OUT"_s) {
        q.EndElapsed = true;
    }
    return q;
}

QString StintTimePrompt(StintBoundary boundary, bool timeOfDay, int32_t lap)
{
    const bool start = boundary == StintBoundary::Start;
    return u"%1 %2 Time (%3 for Lap %4)"_s.arg(timeOfDay ? u"TOD"_s : u"Elapsed"_s,
        start ? u"Start"_s : u"End"_s, start ? u"Pit Out"_s : u"Pit In"_s, QString::number(lap));
}

QString StintTimeText(const SessionModel &model, int64_t timeUnits)
{
    return SecondsToTimeText(double(timeUnits) / 1000.0 / double(sessionTimeUnit(model)), false, 3);
}

int64_t StintTimeProposal(const SessionModel &model, const TCompetitorInfo &car, int32_t time,
    std::optional<int32_t> changedLap, StintBoundary boundary, bool timeOfDay)
{
    int64_t elapsed = time;
    if (changedLap) {
        const int32_t line
            = boundary == StintBoundary::Start ? model.PitOutLineIndex : model.PitInLineIndex;
        if (const std::optional<int32_t> crossing = LineCrossingElapsed(car, *changedLap, line))
            elapsed = *crossing;
    }
    if (!timeOfDay)
        return elapsed;
    const int64_t day = oneDayInTimeUnits(model);
    // A start at 23:00 and 3 hours elapsed make 26 hours, proposed as 2:00. The remainder keeps
    // the sign of a negative sum, so the next line moves it up by a day.
    const int64_t proposal = (elapsed + model.LiveSessionInfo.StartTime) % day;
    return proposal < 0 ? proposal + day : proposal;
}

std::optional<int32_t> StintLapAnswer(const QString &answer)
{
    bool ok = false;
    // A failed conversion also returns 0, so only ok tells it from a typed 0.
    const int32_t lap = answer.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(lap) : std::nullopt;
}

std::optional<int32_t> StintElapsedAnswer(const SessionModel &model, const QString &answer)
{
    const std::optional<double> units = answerTimeUnits(model, answer);
    return units ? fitting(*units) : std::nullopt;
}

std::optional<int32_t> StintTimeOfDayAnswer(const SessionModel &model, const QString &answer)
{
    const std::optional<double> units = answerTimeUnits(model, answer);
    if (!units)
        return std::nullopt;
    // With a start at 23:00, an answer of 1:00 gives -22 hours, and adding a day makes it 2 hours
    // elapsed.
    double elapsed = *units - double(model.LiveSessionInfo.StartTime);
    if (elapsed < 0)
        elapsed += double(oneDayInTimeUnits(model));
    return fitting(elapsed);
}

} // namespace vantrel
