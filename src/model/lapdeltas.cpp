#include "model/lapdeltas.h"

#include "model/sectionbests.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <QVarLengthArray>

#include <utility>
#include <vector>

namespace vantrel {

namespace {

void fitSections(DynArray<TSectionTimes> &sections, int64_t count)
{
    if (sections.length() != count)
        sections.setLength(count);
}

// How the ranking treats each section of the track.
struct SectionKind
{
    bool split = false;
    bool composite = false; // a split made of its "A" and "B" parts: ranked in track order
    bool custom = false;
};

SectionKind sectionKind(const SessionModel &model, int64_t index)
{
    SectionKind kind;
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    if (index >= sections.length())
        return kind;
    const TSectionData &section = sections[index];
    kind.split = section.SectionType.contains(u'S');
    kind.custom = section.SectionType.contains(u'C');
    kind.composite = kind.split && section.Name.size() == 2
        && (FindSectionIndex(model, section.Name + u'A') >= 0
            || FindSectionIndex(model, section.Name + u'B') >= 0);
    return kind;
}

bool sameText(const QString &a, const QString &b)
{
    return a.isSharedWith(b) || a == b;
}

// The kinds of the track's sections, worked out again only when a section's name, alias or
// kind changed. The lap deltas of every section-time record rank four difference laps, and the
// composite test looks up every two-letter split's parts by name: over a race that was most of
// the record's work. One per thread: each decoding thread works on its own model.
class SectionKinds
{
public:
    const std::vector<SectionKind> &of(const SessionModel &model)
    {
        const DynArray<TSectionData> &sections = model.TrackData.SectionList;
        if (!matches(sections)) {
            m_keys.clear();
            m_kinds.clear();
            for (int64_t x = 0; x < sections.length(); ++x) {
                const TSectionData &section = sections[x];
                m_keys.push_back({section.Name, section.Alias, section.SectionType});
                m_kinds.push_back(sectionKind(model, x));
            }
        }
        return m_kinds;
    }

private:
    struct Key
    {
        QString name;
        QString alias;
        QString type;
    };

    bool matches(const DynArray<TSectionData> &sections) const
    {
        if (int64_t(m_keys.size()) != sections.length())
            return false;
        const std::vector<TSectionData> &list = sections.vector();
        for (size_t x = 0; x < m_keys.size(); ++x) {
            const TSectionData &section = list[x];
            const Key &key = m_keys[x];
            if (!sameText(key.name, section.Name) || !sameText(key.alias, section.Alias)
                || !sameText(key.type, section.SectionType))
                return false;
        }
        return true;
    }

    std::vector<Key> m_keys;
    std::vector<SectionKind> m_kinds;
};

const std::vector<SectionKind> &sectionKinds(const SessionModel &model)
{
    thread_local SectionKinds kinds;
    return kinds.of(model);
}

// Section indexes in ranking order; a track has a few dozen sections at most.
using Order = QVarLengthArray<int64_t, 32>;
// The section times of a lap in section order, read out of its entries once: the ranking's
// insertion steps read them again and again.
using Times = QVarLengthArray<int64_t, 32>;

Times sectionTimes(const DynArray<TSectionTimes> &lap)
{
    Times times;
    for (const TSectionTimes &entry : lap.vector())
        times.push_back(entry.SectionTime);
    return times;
}

class SectionRanking
{
public:
    // diff: the difference lap's times; source: lap A's, of any length.
    SectionRanking(
        const std::vector<SectionKind> &kinds, const Times &diff, const Times &source, bool byPercent)
        : m_diff(diff)
        , m_source(source)
        , m_byPercent(byPercent)
        , m_kinds(kinds)
    {
        // The sorts' inner steps ask for the kinds of the sections again and again: read once.
        m_ranked.resize(diff.size());
        for (int64_t x = 0; x < diff.size(); ++x) {
            const SectionKind k = kind(x);
            m_ranked[x] = k.split && !k.composite;
        }
    }

    // Splits by time lost, the other sections behind them in track order.
    Order splitOrder() const
    {
        Order order;
        for (int64_t x = 0; x < m_diff.size(); ++x) {
            order.push_back(x);
            if (!rankedSplit(x))
                continue;
            for (qsizetype pos = order.size() - 1; pos > 0; --pos) {
                const int64_t y = order[pos - 1];
                if (rankedSplit(y) && !splitPasses(x, y))
                    break;
                std::swap(order[pos - 1], order[pos]);
            }
        }
        return order;
    }

    // The custom sections among themselves, by time lost.
    Order customOrder() const
    {
        Order order;
        for (int64_t x = 0; x < m_diff.size(); ++x) {
            if (!kind(x).custom)
                continue;
            order.push_back(x);
            for (qsizetype pos = order.size() - 1; pos > 0; --pos) {
                if (!customPasses(x, order[pos - 1]))
                    break;
                std::swap(order[pos - 1], order[pos]);
            }
        }
        return order;
    }

private:
    // Read at every step of the sorts, so without the checked access (x is below the sizes).
    int64_t d(int64_t x) const { return m_diff.data()[x]; }
    int64_t a(int64_t x) const { return x < m_source.size() ? m_source.data()[x] : 0; }
    // Only formed where a(x) is not 0.
    double r(int64_t x) const { return double(d(x)) / double(a(x)); }

    // A section beyond the track's (a longer difference lap) is of no kind.
    SectionKind kind(int64_t x) const
    {
        return size_t(x) < m_kinds.size() ? m_kinds[size_t(x)] : SectionKind();
    }

    // x is below the size of the difference lap.
    bool rankedSplit(int64_t x) const { return m_ranked.data()[x]; }

    // Whether split x moves ahead of split y. A section without a lap-A time
    // has no share of time and is passed by every moving split.
    bool splitPasses(int64_t x, int64_t y) const
    {
        if (!m_byPercent)
            return (d(x) > 0 && d(y) < d(x)) || a(y) == 0;
        return a(y) == 0 || (a(x) > 0 && r(y) < r(x));
    }

    bool customPasses(int64_t x, int64_t y) const
    {
        if (!m_byPercent)
            return d(x) >= 1 && d(x) > d(y);
        return a(x) >= 1 && (a(y) == 0 || r(x) > r(y));
    }

    const Times &m_diff;
    const Times &m_source;
    bool m_byPercent;
    const std::vector<SectionKind> &m_kinds;
    QVarLengthArray<bool, 32> m_ranked; // per section of the difference lap: a split ranked by time
};

// Ranks the entries of diff, whose times are diffTimes, against lap A's times.
void rankDifferences(const std::vector<SectionKind> &kinds, DynArray<TSectionTimes> &diff,
    const Times &diffTimes, const Times &sourceTimes, bool byPercent)
{
    const SectionRanking ranking(kinds, diffTimes, sourceTimes, byPercent);
    const Order splits = ranking.splitOrder();
    const Order customs = ranking.customOrder();
    // The orders hold indexes of diff's entries only.
    const auto entries = diff.begin();
    for (qsizetype p = 0; p < splits.size(); ++p)
        entries[splits[p]].Rank = int32_t(p + 1);
    for (qsizetype p = 0; p < customs.size(); ++p)
        entries[customs[p]].Rank = int32_t(p + 1);
}

const TArrayOfScoreboard *referenceBoard(const SessionModel &model)
{
    const QString &runType = model.LiveSessionInfo.RunType;
    if (runType.isEmpty())
        return nullptr;
    // In a race the standings go by laps; the fastest car leads the best-time order.
    return runType.front() == u'R' ? &model.BestTimeScoreboard : &model.OverallScoreboard;
}

int64_t referenceCarIndex(const SessionModel &model)
{
    const TArrayOfScoreboard *board = referenceBoard(model);
    if (!board || board->length() < 2)
        return -1;
    const int64_t index = (*board)[1].CompetitorIndex;
    return index >= 0 && index < model.LiveCompetitors.length() ? index : -1;
}

// target = the difference lap of a and b (LapDifference), for the four deltas that every
// section time renews: the entries are read and filled without the checked access (the lists
// hold the track's count of sections once fitted), and an overflowing difference throws before
// target changes. The target's own list of entries is filled again where no other handle shares
// it (a copy of the lap keeps what it holds): a new list and the freeing of the old one at each
// of the four deltas of every section time cost more than the ranking. The four share the
// section kinds, which are checked against the track once for all of them.
void assignDifference(const SessionModel &model, const std::vector<SectionKind> &kinds,
    TLapTimes &target, TLapTimes &a, TLapTimes &b)
{
    const std::vector<TSectionData> &track = model.TrackData.SectionList.vector();
    const int64_t count = int64_t(track.size());
    fitSections(a.SectionTimes, count);
    fitSections(b.SectionTimes, count);
    const std::vector<TSectionTimes> &from = a.SectionTimes.vector();
    const std::vector<TSectionTimes> &to = b.SectionTimes.vector();
    Times differences(qsizetype(track.size()));
    Times fromTimes(qsizetype(track.size()));
    for (size_t i = 0; i < track.size(); ++i) {
        differences[qsizetype(i)] = checkedSub(from[i].SectionTime, to[i].SectionTime);
        fromTimes[qsizetype(i)] = from[i].SectionTime;
    }

    TLapTimes result;
    result.SectionTimes = std::move(target.SectionTimes);
    // Copies the list first when another handle shares it, so that handle keeps its entries.
    result.SectionTimes.setLength(count);
    const auto entries = result.SectionTimes.begin();
    for (size_t i = 0; i < track.size(); ++i) {
        TSectionTimes &entry = entries[qsizetype(i)];
        // The entry renewed in place nearly always holds the track's name already: it is kept
        // rather than released and taken again.
        QString name = std::move(entry.Section);
        entry = TSectionTimes();
        if (name.isSharedWith(track[i].Name))
            entry.Section = std::move(name);
        else
            entry.Section = track[i].Name;
        entry.SectionTime = int32_t(differences[qsizetype(i)]);
    }
    if (a.LapTime > 0 && b.LapTime > 0)
        result.LapTime = a.LapTime - b.LapTime;
    rankDifferences(
        kinds, result.SectionTimes, differences, fromTimes, model.SectionRankByPercent);
    target = std::move(result);
}

} // namespace

TLapTimes &LapDifference(
    const SessionModel &model, TLapTimes &result, TLapTimes &a, TLapTimes &b, bool byPercent)
{
    const DynArray<TSectionData> &track = model.TrackData.SectionList;
    const int64_t count = track.length();
    fitSections(result.SectionTimes, count);
    fitSections(a.SectionTimes, count);
    fitSections(b.SectionTimes, count);
    for (int64_t i = 0; i < count; ++i) {
        TSectionTimes &entry = result.SectionTimes[i];
        entry.Section = track[i].Name;
        entry.SectionTime
            = checkedSub(a.SectionTimes[i].SectionTime, b.SectionTimes[i].SectionTime);
    }
    if (a.LapTime > 0 && b.LapTime > 0)
        result.LapTime = a.LapTime - b.LapTime;
    RankSectionDifferences(model, result.SectionTimes, a.SectionTimes, byPercent);
    return result;
}

void RankSectionDifferences(const SessionModel &model, DynArray<TSectionTimes> &diff,
    const DynArray<TSectionTimes> &source, bool byPercent)
{
    rankDifferences(sectionKinds(model), diff, sectionTimes(diff), sectionTimes(source), byPercent);
}

void UpdateLapDeltas(SessionModel &model, TCompetitorInfo &car)
{
    const int64_t reference = referenceCarIndex(model);
    // Nothing here changes the track's sections.
    const std::vector<SectionKind> &kinds = sectionKinds(model);
    assignDifference(
        model, kinds, car.OptimalToSessionBest, car.OptimalLap, model.SessionBestSections);
    if (reference < 0)
        return;
    // The reference may be car itself: its differences are then all 0.
    TCompetitorInfo &leader = model.LiveCompetitors[reference];
    assignDifference(model, kinds, car.BestLapDelta, car.BestLap, leader.BestLap);
    assignDifference(model, kinds, car.OptimalLapDelta, car.OptimalLap, leader.OptimalLap);
    assignDifference(
        model, kinds, car.BestRollingLapDelta, car.BestRollingLap, leader.BestRollingLap);
}

void UpdateAllLapDeltas(SessionModel &model)
{
    RankBestSections(model);
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
        UpdateLapDeltas(model, model.LiveCompetitors[i]);
}

} // namespace vantrel
