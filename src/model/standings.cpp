#include "model/standings.h"

#include "common/timetext.h"
#include "platform/checked.h"

#include <QLocale>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Blanks and control characters cut from both ends, as run types are compared.
QString trimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Race order: more laps first, then the earlier crossing. A car without an
// elapsed time is passed by every car placed after it.
bool aheadInRace(const TCompetitorInfo &a, const TCompetitorInfo &b)
{
    if (a.Laps > b.Laps || b.ElapsedTime < 0)
        return true;
    if (a.ElapsedTime < 0 || a.Laps != b.Laps || a.ElapsedTime >= b.ElapsedTime)
        return false;
    return true;
}

// Other sessions: best time, ties by the second-best time; cars without a best
// time after them by laps and elapsed time. A negative best time never moves.
bool aheadOnTime(const TCompetitorInfo &a, const TCompetitorInfo &b)
{
    if (a.FastTime > 0) {
        if (b.FastTime == 0 || b.FastTime > a.FastTime)
            return true;
        return a.FastTime == b.FastTime && a.SecondBestTime > 0
            && a.SecondBestTime < b.SecondBestTime;
    }
    if (a.FastTime != 0 || b.FastTime != 0)
        return false;
    if (a.Laps > b.Laps)
        return true;
    if (a.Laps != b.Laps)
        return false;
    return b.ElapsedTime < 0 || (a.ElapsedTime >= 0 && a.ElapsedTime < b.ElapsedTime);
}

// True when car a has covered less of the current lap than car other: an
// earlier timing line, or the same line crossed no sooner.
bool behindWithinLap(const TCompetitorInfo &a, const TCompetitorInfo &other)
{
    const int32_t lineA = a.Telemetry.LastLineIndex;
    const int32_t lineOther = other.Telemetry.LastLineIndex;
    return lineA < lineOther || (lineA == lineOther && other.LastLineElapsed <= a.LastLineElapsed);
}

struct RaceDifference
{
    int32_t laps = 0;
    int64_t time = 0;
    bool asLaps = false; // the text is the lap count, not a time
};

// Difference of car a to the car it is compared with (the leader, or the car
// ahead). forGap selects the car-ahead form of the time for cars a lap or more
// down, which adds both cars' last laps.
RaceDifference raceDifference(const TCompetitorInfo &a, const TCompetitorInfo &other, bool forGap)
{
    RaceDifference d;
    if (a.Laps == other.Laps) {
        d.time = checkedSub(a.ElapsedTime, other.ElapsedTime);
        return d;
    }
    if (a.Laps == other.Laps - 1 && a.ElapsedTime < other.ElapsedTime) {
        // Still on the other car's lap: it completed a's lap count one of its
        // own lap times before its latest crossing.
        d.time = checkedAdd(checkedSub(a.ElapsedTime, other.ElapsedTime), other.LapTime);
        return d;
    }
    const int32_t lapsBehind = checkedSub(other.Laps, a.Laps);
    d.laps = (a.Laps < other.Laps && behindWithinLap(a, other)) ? lapsBehind
                                                                : checkedSub(lapsBehind, 1);
    d.laps = std::max(d.laps, 0);
    if (a.ElapsedTime < other.ElapsedTime) {
        d.time = forGap ? checkedSub(checkedAdd(a.ElapsedTime, a.LapTime),
                     checkedAdd(other.ElapsedTime, other.LapTime))
                        : checkedSub(checkedSub(a.ElapsedTime, other.ElapsedTime), other.LapTime);
    } else {
        d.time = checkedSub(a.ElapsedTime, other.ElapsedTime);
    }
    d.asLaps = true;
    return d;
}

// Stable: equal start positions keep array order, and every car gets a place.
void placeGrid(ArrayOfCompetitors &field, TArrayOfScoreboard &board)
{
    const int64_t n = field.length();
    board.setLength(n + 1);
    std::vector<int32_t> order;
    order.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (field[i].StartPosition < 1)
            field[i].StartPosition = i + 1;
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
        [&field](int32_t a, int32_t b) { return field[a].StartPosition < field[b].StartPosition; });
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t car = order[static_cast<size_t>(k - 1)];
        board[k].CompetitorIndex = car;
        field[car].Rank = k;
    }
}

void setRaceValues(SessionModel &model, TCompetitorInfo &a, const TCompetitorInfo &leader,
    const TCompetitorInfo *ahead)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    const auto text = [&](int64_t v) {
        return GapTimeText(v, info.TimeUnit, info.Decimals, model.ShowMinutes);
    };

    const RaceDifference diff = raceDifference(a, leader, false);
    a.LapsDown = diff.laps;
    a.DiffTime = diff.time;
    a.Diff = diff.asLaps ? QString::number(diff.laps) + u'L' : text(diff.time);

    if (!ahead) {
        a.GapLaps = 0;
        a.GapTime = 0;
        a.Gap = u"---"_s;
        return;
    }
    const RaceDifference gap = raceDifference(a, *ahead, true);
    a.GapLaps = gap.laps;
    a.GapTime = gap.time;
    a.Gap = gap.asLaps ? QString::number(gap.laps) + u'L' : text(gap.time);
}

void setTimeValues(SessionModel &model, TCompetitorInfo &a, const TCompetitorInfo &leader,
    const TCompetitorInfo *ahead)
{
    const TSessionInfo &info = model.ViewSessionInfo;
    a.LapsDown = 0;
    a.GapLaps = 0;
    a.DiffTime = ahead ? checkedSub(a.FastTime, leader.FastTime) : 0;
    a.GapTime = ahead ? checkedSub(a.FastTime, ahead->FastTime) : 0;
    a.Diff = a.DiffTime < 1
        ? QString()
        : GapTimeText(a.DiffTime, info.TimeUnit, info.Decimals, model.ShowMinutes);
    a.Gap = a.GapTime < 1 ? QString()
                          : GapTimeText(a.GapTime, info.TimeUnit, info.Decimals, model.ShowMinutes);
}

void storeStandings(SessionModel &model)
{
    if (model.ReplayState.Active == 0)
        model.OverallScoreboard = model.ViewScoreboard;
    else
        model.ReplayState.OverallScoreboard = model.ViewScoreboard;
}

} // namespace

QString GapTimeText(int64_t value, int32_t timeUnit, int32_t decimals, bool showMinutes)
{
    const double seconds = double(value) / 1000.0 / double(timeUnit);
    if (showMinutes)
        return SecondsToTimeText(seconds, true, decimals);
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(seconds, 'f', decimals);
}

void UpdateStandings(SessionModel &model)
{
    ArrayOfCompetitors &field = model.ViewCompetitors;
    TArrayOfScoreboard &board = model.ViewScoreboard;
    TSessionInfo &view = model.ViewSessionInfo;
    const int64_t n = field.length();

    if (trimControls(view.RunType).toUpper() == u"R"_s && view.TrackStatus.startsWith(u'U')
        && view.StateText.startsWith(u'W')) {
        placeGrid(field, board);
        return;
    }

    if (view.RunType.isEmpty())
        view.RunType = u"T"_s;
    const bool race = view.RunType == u"R"_s;

    // Race hold: the last order stands until the car in first place has
    // completed a lap.
    if (race && board.length() >= 2) {
        const int32_t first = board[1].CompetitorIndex;
        if (first >= 0 && first < n && field[first].Laps < 1)
            return;
    }

    if (n > 0) {
        const bool raceOrder = view.RunType.startsWith(u'R');
        board.setLength(n + 1);
        int32_t m = 0;
        for (int32_t i = 0; i < n; ++i) {
            TCompetitorInfo &car = field[i];
            const bool placed = !car.DisplayNumber.isEmpty()
                && !(car.ElapsedTime < 0 && car.Status.startsWith(u'I'));
            if (!placed) {
                car.Rank = 0;
                continue;
            }
            ++m;
            board[m].CompetitorIndex = i;
            // Cars numbered "P…" hold their insertion place and are listed
            // again after the placed cars.
            if (car.Number.startsWith(u'P')) {
                car.Rank = 0;
                continue;
            }
            car.Rank = m;
            for (int32_t j = m; j >= 2; --j) {
                const TCompetitorInfo &a = field[board[j].CompetitorIndex];
                const TCompetitorInfo &b = field[board[j - 1].CompetitorIndex];
                if (!(raceOrder ? aheadInRace(a, b) : aheadOnTime(a, b)))
                    break;
                std::swap(board[j].CompetitorIndex, board[j - 1].CompetitorIndex);
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            if (field[i].Rank != 0)
                continue;
            ++m;
            if (board.length() < m + 1)
                board.setLength(m + 1);
            board[m] = TScoreboard {i, 0};
        }
        board.setLength(m + 1);

        for (int32_t k = 1; k <= m; ++k) {
            TCompetitorInfo &a = field[board[k].CompetitorIndex];
            const TCompetitorInfo &leader = field[board[1].CompetitorIndex];
            const TCompetitorInfo *ahead = k > 1 ? &field[board[k - 1].CompetitorIndex] : nullptr;
            a.Rank = k;
            if (race)
                setRaceValues(model, a, leader, ahead);
            else
                setTimeValues(model, a, leader, ahead);
            board[k].Value = a.Laps;
        }

        if (board.length() >= 2 && board[1].CompetitorIndex >= 0) {
            const TCompetitorInfo &leader = field[board[1].CompetitorIndex];
            view.LeaderNumber = leader.Number;
            model.LiveSessionInfo.LeaderNumber = leader.Number;
            if (race) {
                view.LeaderCurrentLap = leader.CurrentLap;
                model.LiveSessionInfo.LeaderCurrentLap = leader.CurrentLap;
            } else {
                view.RaceLaps = leader.Laps;
            }
        }
    }
    storeStandings(model);
}

void UpdateMostPositionsGained(SessionModel &model)
{
    model.MostPositionsGainedCar = FindMostPositionsGained(model);
}

void PlaceInOrder(TArrayOfScoreboard &order, ArrayOfCompetitors &field,
    int32_t TCompetitorInfo::*place, int32_t index, int32_t position,
    std::optional<int32_t> value)
{
    if (position < 1 || index < 0 || index >= field.length())
        return;
    // The cars of the order with their old places, each once, without the car placed.
    struct Entry
    {
        TScoreboard entry;
        int64_t from;
    };
    std::vector<Entry> cars;
    std::vector<bool> seen(static_cast<size_t>(field.length()), false);
    int32_t carValue = 0;
    for (int64_t p = 1; p < order.length(); ++p) {
        const int32_t car = order[p].CompetitorIndex;
        if (car < 0 || car >= field.length() || seen[static_cast<size_t>(car)])
            continue;
        seen[static_cast<size_t>(car)] = true;
        if (car == index)
            carValue = order[p].Value;
        else
            cars.push_back({order[p], p});
    }
    const size_t at = std::min(static_cast<size_t>(position - 1), cars.size());
    cars.insert(cars.begin() + static_cast<std::ptrdiff_t>(at),
        Entry {TScoreboard {index, value.value_or(carValue)}, -1});

    const int64_t length = static_cast<int64_t>(cars.size()) + 1;
    if (order.length() != length)
        order.setLength(length);
    for (int64_t p = 1; p < length; ++p) {
        const Entry &e = cars[static_cast<size_t>(p - 1)];
        order[p] = e.entry;
        TCompetitorInfo &car = field[e.entry.CompetitorIndex];
        if (place && e.from > 0 && e.from != p && car.*place == e.from)
            car.*place = int32_t(p);
    }
}

void PlaceInOverallOrder(SessionModel &model, int32_t index, int32_t rank, int32_t laps)
{
    PlaceInOrder(
        model.OverallScoreboard, model.LiveCompetitors, &TCompetitorInfo::Rank, index, rank, laps);
}

int32_t FindMostPositionsGained(const SessionModel &model)
{
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    int32_t best = -1;
    int64_t bestGain = 0;
    for (int32_t i = 0; i < field.length(); ++i) {
        const int64_t gain = checkedSub<int64_t>(field[i].StartPosition, field[i].Rank);
        if (best == -1 || gain > bestGain
            || (gain == bestGain && field[i].Rank < field[best].Rank)) {
            best = i;
            bestGain = gain;
        }
    }
    return best;
}

} // namespace vantrel
