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

std::vector<LineCrossingState> LineCrossingStates(const SessionModel &model)
{
    std::vector<LineCrossingState> states;
    states.reserve(size_t(model.TrackData.TimeLines.length()));
    for (const TTimeLine &line : model.TrackData.TimeLines) {
        states.push_back({line.Name, line.LastCrossingElapsed, line.LastCrossing, line.LastCar,
            line.MissCount, line.LastCrossingClock});
    }
    return states;
}

void RestoreLineCrossingStates(SessionModel &model, const std::vector<LineCrossingState> &states)
{
    DynArray<TTimeLine> &lines = model.TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i) {
        TTimeLine &line = lines[i];
        const auto before = std::find_if(states.begin(), states.end(),
            [&line](const LineCrossingState &state) { return state.name == line.Name; });
        if (before == states.end() || line.LastCrossingElapsed >= before->lastCrossingElapsed)
            continue;
        line.LastCrossingElapsed = before->lastCrossingElapsed;
        line.LastCrossing = before->lastCrossing;
        line.LastCar = before->lastCar;
        line.MissCount = before->missCount;
        line.LastCrossingClock = before->lastCrossingClock;
    }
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

struct KeptModel
{
    const SessionModel *model;
    std::vector<KeptSection> sectionsBefore;
};

// The models whose line tables a step on this thread keeps by name. The model lock is held on
// one thread for the whole step, so a per-thread list sees every step that nests.
thread_local std::vector<KeptModel> s_keptModels;

KeptModel *keptModel(const SessionModel &model)
{
    for (KeptModel &kept : s_keptModels) {
        if (kept.model == &model)
            return &kept;
    }
    return nullptr;
}

std::vector<KeptSection> keptSections(const SessionModel &model)
{
    std::vector<KeptSection> sections;
    sections.reserve(size_t(model.TrackData.SectionList.length()));
    for (const TSectionData &section : model.TrackData.SectionList)
        sections.push_back({section.Name, section.StartLine, section.EndLine});
    return sections;
}

void renameEntries(DynArray<TSectionTimes> &entries, const QString &from, const QString &to)
{
    for (TSectionTimes &entry : entries) {
        if (entry.Section == from)
            entry.Section = to;
    }
}

// Every section entry the model files under the section's name.
void renameSectionEntries(SessionModel &model, const QString &from, const QString &to)
{
    const auto renameLaps = [&](TLapTimesArray &laps) {
        for (TLapTimes &lap : laps)
            renameEntries(lap.SectionTimes, from, to);
    };
    forEachCompetitorRecord(model, [&](TCompetitorInfo &car) {
        renameLaps(car.LapList);
        renameLaps(car.SortedLaps);
        renameLaps(car.QLapTimes);
        for (TLapTimes *lap : singleLapRecords(car))
            renameEntries(lap->SectionTimes, from, to);
        renameEntries(car.PitLanePassages, from, to);
    });
    for (ArrayOfLeaders *classes : {&model.ClassList, &model.ReplayState.ClassList}) {
        for (TClassLeader &cls : *classes) {
            for (TLapTimes *lap : {&cls.ClassLapA, &cls.ClassLapB, &cls.ClassOptimalLap})
                renameEntries(lap->SectionTimes, from, to);
        }
    }
    renameLaps(model.LapLeaderList);
    for (TLapTimes *lap :
        {&model.SessionBestSections, &model.GreenRollingLap, &model.YellowRollingLap})
        renameEntries(lap->SectionTimes, from, to);
    renameEntries(model.MinSectionTimes, from, to);
}

} // namespace

LineTableKeeping::LineTableKeeping(SessionModel &model)
    : m_model(&model)
    , m_outermost(keptModel(model) == nullptr)
{
    if (m_outermost)
        s_keptModels.push_back({&model, keptSections(model)});
}

LineTableKeeping::~LineTableKeeping()
{
    if (m_outermost) {
        std::erase_if(
            s_keptModels, [this](const KeptModel &kept) { return kept.model == m_model; });
    }
}

std::vector<std::pair<QString, QString>> RenameKeptSections(SessionModel &model)
{
    std::vector<std::pair<QString, QString>> renames;
    const KeptModel *kept = keptModel(model);
    if (!kept)
        return renames;
    const DynArray<TSectionData> &now = model.TrackData.SectionList;
    const auto listedBefore = [kept](const QString &name) {
        return std::any_of(kept->sectionsBefore.begin(), kept->sectionsBefore.end(),
            [&name](const KeptSection &s) { return s.name == name; });
    };
    const auto listedNow = [&now](const QString &name) {
        return std::any_of(
            now.begin(), now.end(), [&name](const TSectionData &s) { return s.Name == name; });
    };
    std::vector<bool> taken(size_t(now.length()), false);
    for (const KeptSection &before : kept->sectionsBefore) {
        if (before.name.isEmpty() || before.startLine.isEmpty() || before.endLine.isEmpty()
            || listedNow(before.name))
            continue;
        for (int64_t i = 0; i < now.length(); ++i) {
            const TSectionData &section = now[i];
            if (taken[size_t(i)] || section.Name.isEmpty() || listedBefore(section.Name)
                || section.StartLine != before.startLine || section.EndLine != before.endLine)
                continue;
            taken[size_t(i)] = true;
            renames.emplace_back(before.name, section.Name);
            break;
        }
    }
    QHash<QString, QString> &known = model.SectionRenames;
    for (const auto &[from, to] : renames) {
        for (QString &target : known) {
            if (target == from)
                target = to;
        }
        known.insert(from, to);
        renameSectionEntries(model, from, to);
    }
    // A section listed under its own name again is no longer another's new name.
    for (const TSectionData &section : now)
        known.remove(section.Name);
    return renames;
}

int32_t FindKeptSectionIndex(const SessionModel &model, const QString &name, QString *renamed)
{
    const int32_t index = FindSectionIndex(model, name);
    if (index >= 0)
        return index;
    const auto to = model.SectionRenames.constFind(name);
    if (to == model.SectionRenames.constEnd())
        return -1;
    const int32_t found = FindSectionIndex(model, *to);
    if (found >= 0 && renamed)
        *renamed = model.TrackData.SectionList[found].Name;
    return found;
}

} // namespace vantrel
