/*
 * Files a car's crossing of a timing line in that line's log, kept in order of elapsed time, and
 * in a race counts the passes it implies. The crossings that the new one lands in front of go
 * through PassCounter, which looks back to the last line each of those cars crossed before this
 * one, to tell a pass from an order that already held. New counts are gathered first and written
 * only after the log is updated, so an exception while counting leaves the counters and the log
 * entries as they were.
 */
#include "model/crossinglist.h"

#include "model/competitorregistry.h"
#include "platform/checked.h"

#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A counter and the value it takes once the crossing is filed.
struct PendingCount
{
    // Points into the model's lap records, so those arrays must not be resized between countOver
    // and apply.
    int32_t *counter;
    int32_t value;
};

class PassCounter
{
public:
    PassCounter(SessionModel &model, int32_t carIndex, int32_t line, int32_t lineCount,
        const QString &timeLine, int32_t lap)
        : m_model(model)
        , m_carIndex(carIndex)
        , m_line(line)
        , m_lineCount(lineCount)
        , m_timeLine(timeLine)
        , m_lap(lap)
    { }

    // Counts a pass over the car of moved when it was ahead before this line.
    void countOver(const TCrossingInfo &moved)
    {
        const int32_t other = FindLiveCar(m_model, moved.Number);
        if (other < 0 || other == m_carIndex)
            return;
        const int32_t oL = moved.Lap;
        bool passed = false;
        int64_t j = int64_t(m_line) - 1;
        while (j >= 0 && !crossed(other, oL, j))
            --j;
        if (j >= 0) {
            passed = wasAhead(other, oL, m_lap, j);
        } else if (oL > 0) {
            j = int64_t(m_lineCount) - 1;
            while (j >= 0 && !crossed(other, oL - 1, j))
                --j;
            if (j >= 0)
                passed = wasAhead(other, oL - 1, int64_t(m_lap) - 1, j);
        }
        if (!passed)
            return;

        TLapTimes *theirs = lapOf(other, oL);
        TLapTimes *ours = lapOf(m_carIndex, m_lap);
        if (theirs)
            add(theirs->TimesPassed);
        if (ours)
            add(ours->Passes);
        // Several sections may end at this line, and each gets the pass; a lap whose SectionTimes
        // is shorter is skipped.
        const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
        for (int64_t s = 0; s < sections.length(); ++s) {
            if (sections[s].EndLine != m_timeLine)
                continue;
            if (ours && s < ours->SectionTimes.length())
                add(ours->SectionTimes[s].Passes);
            if (theirs && s < theirs->SectionTimes.length())
                add(theirs->SectionTimes[s].TimesPassed);
        }
    }

    void apply() const
    {
        for (const PendingCount &count : m_counts)
            *count.counter = count.value;
    }

private:
    TLapTimes *lapOf(int32_t car, int64_t lap) const
    {
        TLapTimesArray &laps = m_model.LiveCompetitors[car].LapList;
        return lap >= 0 && lap < laps.length() ? &laps[lap] : nullptr;
    }
    const TCrossingInfo *crossingAt(int32_t car, int64_t lap, int64_t line) const
    {
        const TLapTimes *record = lapOf(car, lap);
        if (!record || line < 0 || line >= record->Crossings.length())
            return nullptr;
        return &record->Crossings[line];
    }
    bool crossed(int32_t car, int64_t lap, int64_t line) const
    {
        // An elapsed time of 0 marks a line not crossed.
        const TCrossingInfo *x = crossingAt(car, lap, line);
        return x && x->ElapsedTime != 0;
    }
    bool wasAhead(int32_t other, int64_t otherLap, int64_t ownLap, int64_t line) const
    {
        // A missing record on either side, or equal times, means no pass.
        const TCrossingInfo *theirs = crossingAt(other, otherLap, line);
        const TCrossingInfo *ours = crossingAt(m_carIndex, ownLap, line);
        return theirs && ours && theirs->ElapsedTime < ours->ElapsedTime;
    }
    // The same counter can be met again (one car's crossings of two laps): the
    // pending value counts on from the last one.
    void add(int32_t &counter)
    {
        // With Passes at 3 and two cars passed, the pending value goes to 4, then 5; separate
        // entries would both write 4.
        for (PendingCount &count : m_counts) {
            if (count.counter == &counter) {
                count.value = checkedAdd(count.value, 1);
                return;
            }
        }
        m_counts.push_back({&counter, checkedAdd(counter, 1)});
    }

    SessionModel &m_model;
    const int32_t m_carIndex;
    const int32_t m_line;
    const int32_t m_lineCount;
    const QString m_timeLine;
    const int32_t m_lap;
    std::vector<PendingCount> m_counts;
};

} // namespace

void InsertLineCrossing(SessionModel &model, int32_t carIndex, int32_t line, int32_t lineCount,
    const TCrossingInfo &crossing, int32_t lap, int64_t lastTOD)
{
    if (line < 0 || line >= lineCount)
        throw std::out_of_range("timing line " + std::to_string(line) + " outside the track");
    DynArray<TLineCrossings> &lists = model.LineCrossingList;
    if (lists.length() < lineCount)
        lists.setLength(lineCount);
    TLineCrossings &entry = lists[line];
    DynArray<TCrossingInfo> &log = entry.Crossings;

    // Kept in order of elapsed time; in a race every car this crossing moves in
    // front of is a car it may have passed.
    int64_t place = log.length();
    // Equal times stop the search, so a tie is filed after the crossings already there and counts
    // no pass.
    while (place > 0 && log[place - 1].ElapsedTime > crossing.ElapsedTime)
        --place;
    PassCounter passes(model, carIndex, line, lineCount, crossing.TimeLine, lap);
    if (model.LiveSessionInfo.RunType == u"R"_s) {
        for (int64_t k = log.length() - 1; k >= place; --k)
            passes.countOver(log[k]);
    }

    log.insert(place, crossing);
    // A record that arrives late is still filed in its place, but leaves the line's latest
    // crossing alone.
    if (crossing.ElapsedTime > entry.LastElapsed) {
        entry.LastElapsed = crossing.ElapsedTime;
        entry.LastTOD = lastTOD;
        entry.Number = crossing.Number;
        entry.TimeLine = crossing.TimeLine;
    }
    passes.apply();
}

} // namespace vantrel
