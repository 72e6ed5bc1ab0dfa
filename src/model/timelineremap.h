#pragma once

#include <QString>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel {

class SessionModel;

// Keeps the tables indexed by timing-line position in step with a reorder of
// TrackData.TimeLines. Runs under InputLock on the thread that reordered.

// newIndexOf[i] is the new position of the line that stood at position i
// (a permutation of 0 .. TimeLines.length() - 1). Moves, by that map, the
// crossings of every lap record the model holds (laps, best and reference
// laps of every car, of the team-car, view and replay copies, of the classes,
// the leader laps and the session's section records), LineCrossingList, the
// lines of every LapDetailList row and the cars' last-line and track-line
// indexes. A table shorter than the line list grows where a moved entry needs
// room. Entries beyond the line list keep their order behind every moved
// entry (in their places when newIndexOf is a permutation; behind the spare
// places when it sends a line past the list). Lists shared by several records
// are moved once and stay shared.
void RemapTimeLineTables(SessionModel &model, const std::vector<int32_t> &newIndexOf);

// The names of TrackData.TimeLines in their order, to hand to RemapTimeLineTablesByName after a
// step that rebuilds or reorders the line list.
std::vector<QString> TimeLineNames(const SessionModel &model);

// Moves the line-indexed tables (as RemapTimeLineTables) from the line order namesBefore gives to
// the order TrackData.TimeLines has now, each line followed by its name: the crossings a car made
// at a line stay that line's when a rebuild files the line under another index. A line that is
// gone keeps its crossings beyond every line of the new list, where no line reads them; a new
// line starts empty. A car's last line follows the name it crossed (LastLineName) where that
// name is among the lines, as the rebuild itself looks it up. Nothing moves when every line
// kept its place.
void RemapTimeLineTablesByName(SessionModel &model, const std::vector<QString> &namesBefore);

// A section as a step that rebuilds the sections finds it: its name and its two lines.
struct KeptSection
{
    QString name;
    QString startLine;
    QString endLine;
};

// Marks a model as inside a step that keeps its line and section tables by name, on the thread
// that runs the step, so that a keeping step inside another leaves the move to the outer one:
// the outer one holds the names from before both, and moving twice would move the tables past
// their lines. The outermost one also holds the sections from before the step, for
// RenameKeptSections.
class LineTableKeeping
{
public:
    explicit LineTableKeeping(SessionModel &model);
    ~LineTableKeeping();
    LineTableKeeping(const LineTableKeeping &) = delete;
    LineTableKeeping &operator=(const LineTableKeeping &) = delete;

    // False inside another keeping step on the same model.
    bool outermost() const { return m_outermost; }

private:
    SessionModel *m_model;
    bool m_outermost;
};

// Inside a keeping step: a section of the list from before the step that is gone by its name,
// while a section new to the list runs between the same two lines, is the same section renamed
// (the track editor names the sections it generates anew). Each such rename is noted in
// model.SectionRenames (a name renamed before follows to the newest one), and every section entry
// the model holds under the old name (every lap record of every car, the pit-lane passages, the
// leader and reference laps) takes the new one, so that the rebuild's realignment finds it at its
// section. Returns the renames made now. Outside a keeping step nothing changes.
std::vector<std::pair<QString, QString>> RenameKeptSections(SessionModel &model);

// The section a name the feed sends stands for: the section of that name, or the one it was
// renamed to (model.SectionRenames); -1 when neither is in the list. renamed receives the name
// of the section found when it was found through a rename.
int32_t FindKeptSectionIndex(const SessionModel &model, const QString &name, QString *renamed);

// What a timing line knows of the last crossing made at it, which the gap on track of the next
// crossing counts from. A step that files the lines anew builds them from their definition:
// RestoreLineCrossingStates gives each line of the same name what it knew before, unless it
// knows a later crossing.
struct LineCrossingState
{
    QString name;
    int32_t lastCrossingElapsed = 0;
    int64_t lastCrossing = 0;
    QString lastCar;
    int32_t missCount = 0;
    double lastCrossingClock = 0;
};
std::vector<LineCrossingState> LineCrossingStates(const SessionModel &model);
void RestoreLineCrossingStates(SessionModel &model, const std::vector<LineCrossingState> &states);

// Runs rebuild, a step that may file the timing lines anew (emptying, rebuilding, reordering,
// removing), and then moves the line tables after their lines by name, also when the step throws
// (the model then stands as far as it got). Every step that changes the order of
// TrackData.TimeLines in a model holding crossings runs through here.
// The same for the sections: a section the step renamed keeps its entries (RenameKeptSections).
template<typename Rebuild> auto KeepingLineTablesByName(SessionModel &model, Rebuild &&rebuild)
{
    const LineTableKeeping keeping(model);
    if (!keeping.outermost())
        return rebuild();
    const std::vector<QString> namesBefore = TimeLineNames(model);
    const std::vector<LineCrossingState> crossingsBefore = LineCrossingStates(model);
    const auto keep = [&model, &namesBefore, &crossingsBefore] {
        RemapTimeLineTablesByName(model, namesBefore);
        RestoreLineCrossingStates(model, crossingsBefore);
        RenameKeptSections(model);
    };
    try {
        if constexpr (std::is_void_v<decltype(rebuild())>) {
            rebuild();
            keep();
        } else {
            auto result = rebuild();
            keep();
            return result;
        }
    } catch (...) {
        keep();
        throw;
    }
}

} // namespace vantrel
