#pragma once

#include "model/sectiontimes.h"
#include "model/sessionmodel.h"

#include <QString>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::test {

// Indexes of the section times on the tracks these tests build: the sections in the order they
// are listed ("S1", "S2", "L2"), the lap's own section after them.
constexpr int S1 = 0;
constexpr int S2 = 1;
constexpr int L2 = 2;
constexpr int LapSection = 3;

struct SectionDef
{
    const char *name;
    const char *startLine;
    const char *endLine;
    const char *type;
    bool enabled = true;
};

// Sets the track's timing lines (in order) and sections; the first line is the
// control line.
inline void setTrack(SessionModel &m, std::initializer_list<const char *> lines,
    std::initializer_list<SectionDef> sections)
{
    m.TrackData.TimeLines = {};
    for (const char *line : lines) {
        TTimeLine t;
        t.Name = QString::fromLatin1(line);
        m.TrackData.TimeLines.append(t);
    }
    m.TrackData.SectionList = {};
    for (const SectionDef &def : sections) {
        TSectionData s;
        s.Name = QString::fromLatin1(def.name);
        s.StartLine = QString::fromLatin1(def.startLine);
        s.EndLine = QString::fromLatin1(def.endLine);
        s.SectionType = QString::fromLatin1(def.type);
        s.Enabled = def.enabled;
        m.TrackData.SectionList.append(s);
    }
    m.TrackData.Sections = int32_t(m.TrackData.SectionList.length());
    m.TrackData.ControlLine = QString::fromLatin1(*lines.begin());
    m.TrackData.ControlLineIndex = 0;
}

// SF - T1 - SF with a pit lane PI - PO and the whole-lap section "LAP".
// Sections: 0 S1 (SF-T1), 1 S2 (T1-SF), 2 L2 (PI-PO, the pit lane), 3 LAP.
inline void standardTrack(SessionModel &m)
{
    setTrack(m, {"SF", "T1", "PI", "PO"},
        {{"S1", "SF", "T1", "S"}, {"S2", "T1", "SF", "S"}, {"L2", "PI", "PO", "P"},
            {"LAP", "SF", "SF", "L"}});
    m.LiveSessionInfo.TimeUnit = 1;
}

inline TCrossingInfo crossingAt(
    const char *line, int64_t tod, int64_t elapsed, const char *trackStatus = "G", int32_t lap = 0)
{
    TCrossingInfo c;
    c.Number = QStringLiteral("7");
    c.TimeLine = QString::fromLatin1(line);
    c.TOD = tod;
    c.ElapsedTime = elapsed;
    c.TrackStatus = QString::fromLatin1(trackStatus);
    c.CrossingStatus = QStringLiteral("T");
    c.Lap = lap;
    return c;
}

// A car with laps 0 .. lapCount - 1, each with one entry per track section
// and one crossing slot per timing line.
inline TCompetitorInfo carWithLaps(const SessionModel &m, int lapCount)
{
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.LapList.setLength(lapCount);
    for (TLapTimes &lap : car.LapList) {
        lap.SectionTimes.setLength(m.TrackData.SectionList.length());
        lap.Crossings.setLength(m.TrackData.TimeLines.length());
    }
    return car;
}

// Collects what the crossing processing hands to the store and the decoder.
struct RecordingHooks
{
    std::vector<SectionLogRow> rows;
    std::vector<std::string> stintCalls;
    QString feedStatusText;
    bool failWrites = false;

    SectionCrossingHooks hooks()
    {
        SectionCrossingHooks h;
        h.appendSectionLogRow = [this](const SectionLogRow &row) {
            if (failWrites)
                throw std::runtime_error("table closed");
            rows.push_back(row);
        };
        h.setFeedStatusText = [this](const QString &text) { feedStatusText = text; };
        h.stints.StartStint = [this](SessionModel &, TCompetitorInfo &, int32_t time, int32_t lap,
                                  double tod, int32_t rank) {
            stintCalls.push_back("StartStint " + std::to_string(time) + ' ' + std::to_string(lap)
                + ' ' + std::to_string(int(tod)) + ' ' + std::to_string(rank));
            return 0;
        };
        h.stints.CloseStint = [this](SessionModel &, TCompetitorInfo &, int32_t time, int32_t lap,
                                  double tod, int32_t rank, int32_t index) {
            stintCalls.push_back("CloseStint " + std::to_string(time) + ' ' + std::to_string(lap)
                + ' ' + std::to_string(int(tod)) + ' ' + std::to_string(rank) + ' '
                + std::to_string(index));
        };
        h.stints.SetStintDriver = [this](SessionModel &, TCompetitorInfo &, const QString &name,
                                      int32_t index, int32_t time, int32_t lap, int32_t rank,
                                      double tod) {
            stintCalls.push_back("SetStintDriver '" + name.toStdString() + "' "
                + std::to_string(index) + ' ' + std::to_string(time) + ' ' + std::to_string(lap)
                + ' ' + std::to_string(rank) + ' ' + std::to_string(int(tod)));
        };
        return h;
    }
};

} // namespace vantrel::test
