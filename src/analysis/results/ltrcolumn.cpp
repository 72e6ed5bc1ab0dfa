#include "analysis/results/ltrcolumn.h"

#include "analysis/results/referencecars.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Under a yellow or an unknown track state the cars run slower than their
// green averages.
bool underCaution(const TSessionInfo &session)
{
    return !session.TrackStatus.isEmpty()
        && (session.TrackStatus.front() == u'Y' || session.TrackStatus.front() == u'U');
}

// A lap of the car itself counts from 1 time unit, one of P1 likewise.
std::optional<int64_t> positive(int64_t value)
{
    if (value > 0)
        return value;
    return std::nullopt;
}

// The base lap the mode names, when it has one.
std::optional<int64_t> modeBaseLap(
    const TCompetitorInfo &car, LapTimeRemainingMode mode, bool caution, const SessionModel &model)
{
    switch (mode) {
    case LapTimeRemainingMode::AverageLap:
        return caution ? std::nullopt : positive(car.RollingAverage);
    case LapTimeRemainingMode::BestLap:
        return positive(car.FastTime);
    case LapTimeRemainingMode::LastLap:
        return positive(car.LapTime);
    case LapTimeRemainingMode::LeaderAverageLap:
    case LapTimeRemainingMode::LeaderBestLap:
    case LapTimeRemainingMode::LeaderLastLap:
        break;
    }
    const TCompetitorInfo *p1 = OverallLeader(model);
    if (!p1)
        return std::nullopt;
    switch (mode) {
    case LapTimeRemainingMode::LeaderAverageLap:
        return caution ? std::nullopt : positive(p1->RollingAverage);
    case LapTimeRemainingMode::LeaderBestLap:
        return positive(p1->FastTime);
    default:
        return positive(p1->LapTime);
    }
}

// Without a base lap of the mode, the session's rolling-average laps stand in:
// under caution the leader's, else the best of the session.
std::optional<int64_t> fallbackBaseLap(bool caution, const SessionModel &model)
{
    if (caution) {
        if (const auto lap = positive(model.YellowRollingLap.LapTime))
            return lap;
    }
    return positive(model.GreenRollingLap.LapTime);
}

} // namespace

QString LapTimeRemainingCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const bool inPit = car.Status == u"In Pit"_s;
    if (car.Status != u"Active"_s && !inPit)
        return {};
    const bool caution = underCaution(session);
    std::optional<int64_t> base = modeBaseLap(car, context.options.LtrMode, caution, context.model);
    if (!base)
        base = fallbackBaseLap(caution, context.model);
    if (!base)
        return {};

    const int32_t baseLap = checkedNarrow<int32_t>(*base);
    const int64_t now
        = roundTo<int64_t>(session.ElapsedSeconds * 1000.0 * double(session.TimeUnit));
    const int32_t remaining
        = checkedNarrow<int32_t>(checkedSub(checkedAdd(car.ElapsedTime, int64_t(baseLap)), now));

    const QString suffix = inPit ? u"P"_s : QString();
    const QString text
        = SecondsToTimeText(UnitsToSeconds(remaining, session.TimeUnit), true, 0) + suffix;
    const double threshold = context.options.LTRThreshold;
    if (remaining < 0)
        return u"**"_s + text;
    // Below 1 the threshold is a share of the car's own average lap, even when
    // P1's lap is the base; from 1 up it is an amount of time units.
    if (threshold < 1.0 && double(car.RollingAverage) * threshold > double(remaining))
        return u'*' + text;
    if (threshold >= 1.0 && threshold > double(remaining))
        return u'*' + text;
    return text;
}

} // namespace vantrel
