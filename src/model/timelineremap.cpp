#include "model/timelineremap.h"

#include "model/laprecordwalk.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QHash>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vantrel {

namespace {

// A copy of a line-indexed table with every entry at its line's new place.
template<typename T>
DynArray<T> permuted(const DynArray<T> &table, const std::vector<int32_t> &newIndexOf)
{
    const int64_t length = table.length();
    const auto lineCount = static_cast<int64_t>(newIndexOf.size());
    // Entries beyond the line list have no line to follow (the crossings of lines gone in an
    // earlier move); they keep their order behind every moved entry, so that a line moved to a
    // spare place past the list never lands on one of them.
    int64_t firstBeyond = lineCount;
    for (const int32_t target : newIndexOf)
        firstBeyond = std::max(firstBeyond, int64_t(target) + 1);
    int64_t newLength = length;
    if (length > lineCount) {
        newLength = firstBeyond + (length - lineCount);
    } else {
        for (int64_t i = 0; i < length; ++i)
            newLength = std::max(newLength, int64_t(newIndexOf[size_t(i)]) + 1);
    }
    std::vector<T> moved(static_cast<size_t>(newLength));
    const std::vector<T> &old = table.vector();
    for (int64_t i = 0; i < length; ++i) {
        const int64_t target
            = i < lineCount ? newIndexOf[size_t(i)] : firstBeyond + (i - lineCount);
        moved[size_t(target)] = old[size_t(i)];
    }
    return DynArray<T>::fromVector(std::move(moved));
}

// Moves line-indexed tables that several records may share (a lap copy shares
// its crossings with the lap it was taken from). Each buffer is moved once;
// every handle to it gets the moved table, so sharing survives. The old
// buffers are held until the pass ends, so that no new buffer can take the
// address of a released one and be mistaken for it.
template<typename T> class SharedTableRemap
{
public:
    explicit SharedTableRemap(const std::vector<int32_t> &newIndexOf)
        : m_newIndexOf(newIndexOf)
    { }

    void apply(DynArray<T> &table)
    {
        if (table.isEmpty())
            return;
        const void *buffer = &table.vector();
        if (m_moved.count(buffer) != 0)
            return;
        const auto seen = m_replaced.find(buffer);
        if (seen != m_replaced.end()) {
            table = seen->second.second;
            return;
        }
        DynArray<T> moved = permuted(table, m_newIndexOf);
        m_moved.insert(&moved.vector());
        m_replaced.emplace(buffer, std::make_pair(table, moved));
        table = std::move(moved);
    }

private:
    const std::vector<int32_t> &m_newIndexOf;
    std::unordered_map<const void *, std::pair<DynArray<T>, DynArray<T>>> m_replaced;
    std::unordered_set<const void *> m_moved;
};

void remapIndex(int32_t &index, const std::vector<int32_t> &newIndexOf)
{
    if (index >= 0 && size_t(index) < newIndexOf.size())
        index = newIndexOf[size_t(index)];
}

} // namespace

void RemapTimeLineTables(SessionModel &model, const std::vector<int32_t> &newIndexOf)
{
    SharedTableRemap<TCrossingInfo> crossings(newIndexOf);
    const auto remapLaps = [&crossings](TLapTimesArray &laps) {
        for (TLapTimes &lap : laps)
            crossings.apply(lap.Crossings);
    };

    forEachCompetitorRecord(model, [&](TCompetitorInfo &car) {
        remapLaps(car.LapList);
        remapLaps(car.SortedLaps);
        remapLaps(car.QLapTimes);
        for (TLapTimes *lap : singleLapRecords(car))
            crossings.apply(lap->Crossings);
        for (TTelemetryData *sample : {&car.Telemetry, &car.PrevTelemetry}) {
            remapIndex(sample->LastLineIndex, newIndexOf);
            remapIndex(sample->TrackLineIndex, newIndexOf);
        }
    });

    for (ArrayOfLeaders *classes : {&model.ClassList, &model.ReplayState.ClassList}) {
        for (TClassLeader &cls : *classes) {
            for (TLapTimes *lap : {&cls.ClassLapA, &cls.ClassLapB, &cls.ClassOptimalLap})
                crossings.apply(lap->Crossings);
        }
    }
    remapLaps(model.LapLeaderList);
    for (TLapTimes *lap :
        {&model.SessionBestSections, &model.GreenRollingLap, &model.YellowRollingLap})
        crossings.apply(lap->Crossings);

    if (!model.LineCrossingList.isEmpty())
        model.LineCrossingList = permuted(model.LineCrossingList, newIndexOf);
    SharedTableRemap<TLineCrossings> detailLines(newIndexOf);
    for (TLapDetails &row : model.LapDetailList)
        detailLines.apply(row.Lines);
}

std::vector<QString> TimeLineNames(const SessionModel &model)
{
    std::vector<QString> names;
    names.reserve(size_t(model.TrackData.TimeLines.length()));
    for (const TTimeLine &line : model.TrackData.TimeLines)
        names.push_back(line.Name);
    return names;
}

void RemapTimeLineTablesByName(SessionModel &model, const std::vector<QString> &namesBefore)
{
    const DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    // Each name's places in the new list, first to last, so that a name held twice pairs its
    // old lines with its new ones in order.
    QHash<QString, std::vector<int32_t>> placesOf;
    for (int64_t i = lines.length() - 1; i >= 0; --i)
        placesOf[lines[i].Name].push_back(int32_t(i));
    const auto oldCount = int32_t(namesBefore.size());
    int32_t spare = std::max(oldCount, int32_t(lines.length()));
    std::vector<int32_t> newIndexOf(namesBefore.size());
    bool moved = false;
    for (int32_t i = 0; i < oldCount; ++i) {
        std::vector<int32_t> &places = placesOf[namesBefore[size_t(i)]];
        if (places.empty()) {
            newIndexOf[size_t(i)] = spare++;
        } else {
            newIndexOf[size_t(i)] = places.back();
            places.pop_back();
        }
        moved = moved || newIndexOf[size_t(i)] != i;
    }
    if (!moved)
        return;
    RemapTimeLineTables(model, newIndexOf);
    // A rebuild has already looked the live cars' last lines up by name (UpdateCurrentSection);
    // moved by place once more they would leave their lines. The name is the line crossed.
    forEachCompetitorRecord(model, [&model](TCompetitorInfo &car) {
        for (TTelemetryData *sample : {&car.Telemetry, &car.PrevTelemetry}) {
            if (sample->LastLineName.isEmpty())
                continue;
            const int32_t line = FindOrAddTimeLine(model, sample->LastLineName, false);
            if (line >= 0)
                sample->LastLineIndex = line;
        }
    });
}

namespace {

// The models whose line tables a step on this thread keeps by name. The model lock is held on
// one thread for the whole step, so a per-thread list sees every step that nests.
thread_local std::vector<const SessionModel *> s_keptModels;

} // namespace

LineTableKeeping::LineTableKeeping(SessionModel &model)
    : m_model(&model)
    , m_outermost(std::find(s_keptModels.begin(), s_keptModels.end(), &model) == s_keptModels.end())
{
    if (m_outermost)
        s_keptModels.push_back(&model);
}

LineTableKeeping::~LineTableKeeping()
{
    if (m_outermost)
        std::erase(s_keptModels, m_model);
}

} // namespace vantrel
