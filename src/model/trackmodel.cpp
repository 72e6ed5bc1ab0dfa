#include "model/trackmodel.h"

#include "common/units.h"
#include "model/defaultlap.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/tracknames.h"
#include "platform/checked.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// How far a line's distance may lie from the distance measured from the sections and still be
// the same place. Section lengths come rounded to the inch, so a line measured through a chain
// of sections (from either end of the lap) misses the place the feed's timeline or the stored
// track gave it by up to about an inch per section; the feed's own distances are the exact ones.
// An inch for every section of the track covers the longest chain.
double placeTolerance(const TTrackData &track)
{
    constexpr double MetresPerInch = MetresPerMile / InchesPerMile;
    int64_t sections = 0;
    for (const TSectionData &section : track.SectionList) {
        if (isValidTrackSection(section))
            ++sections;
    }
    return double(std::max<int64_t>(sections, 1)) * MetresPerInch;
}

// The first value of x, x - lm, x - 2 lm, ... for which stillAbove is false:
// what "subtract the lap length while above" gives, reached with one modulo
// so that a huge distance cannot keep the parse thread looping. The modulo
// lands below lm; the few steps back up find the largest value the condition
// admits, which is where the subtracting would have stopped.
template<typename StillAbove> double wrapDown(double x, double lm, StillAbove stillAbove)
{
    if (!stillAbove(x))
        return x;
    double v = std::fmod(x, lm);
    if (v < 0)
        v += lm;
    for (int step = 0; step < 3 && v + lm <= x && !stillAbove(v + lm); ++step)
        v += lm;
    return v;
}

class TrackModelBuilder
{
public:
    TrackModelBuilder(SessionModel &model, bool recalculate)
        : m_model(model)
        , m_track(model.TrackData)
        , m_recalculate(recalculate)
        , m_trackLength(model.TrackData.TrackLength)
        , m_lm(model.TrackData.TrackLength * MetresPerMile)
        , m_tolerance(placeTolerance(model.TrackData))
    { }

    void placeFromControlLines(); // step 4
    void addBlendLines(); // step 5
    void placeBackwardsAndClassify(); // step 6
    void placeForwards(); // step 7
    void placeRemaining(); // step 8
    void orderSections(); // steps 9 and 10
    void orderLines(); // step 11
    void tieLinesToTrack(); // step 12
    void storeCounts(); // step 13
    void measureCustomSections(); // step 14
    void refreshIndexes(int32_t minLapTime); // step 16

private:
    int32_t lineIndex(const QString &name) { return FindOrAddTimeLine(m_model, name, false); }
    double dist(int32_t line) { return m_track.TimeLines[line].LapDistance; }
    void setDist(int32_t line, double v)
    {
        if (line >= 0)
            m_track.TimeLines[line].LapDistance = v;
    }
    // Derived distances overwrite a line whose own distance is unknown, and when recalculating
    // one that lies further from them than the sections' rounding explains: a line within it
    // keeps the exact place it was given, one further off was misplaced.
    void fill(int32_t line, double v)
    {
        if (line < 0)
            return;
        double &d = m_track.TimeLines[line].LapDistance;
        if (d < 0 || (m_recalculate && std::abs(d - v) > m_tolerance))
            d = v;
    }
    bool known(int32_t line) { return line >= 0 && dist(line) > -1; }
    bool unknown(int32_t line) { return line >= 0 && dist(line) < 0; }
    double metres(double miles) const { return miles * MetresPerMile; }
    double plusLapWhenNegative(double v) const { return v < 0 ? v + m_lm : v; }
    double wrapAbove(double v, double limit) const
    {
        return wrapDown(v, m_lm, [limit](double x) { return x > limit; });
    }
    // An empty name is no line, so it never stands for the control line.
    bool isControlLine(const QString &name) const
    {
        return !name.isEmpty() && (name == m_track.ControlLine || name == m_track.PitControlLine);
    }
    void addMissingLine(int64_t section, bool start);
    void appendTrackLine(const QString &name, const QString &trackLine, double distance);

    SessionModel &m_model;
    TTrackData &m_track;
    const bool m_recalculate;
    const double m_trackLength; // miles
    const double m_lm; // lap length, metres
    const double m_tolerance; // metres a measured line may miss its given place by
    int32_t m_loops = 0;
    int32_t m_splits = 0;
    int32_t m_traps = 0;
};

void TrackModelBuilder::addMissingLine(int64_t section, bool start)
{
    const TSectionData &sec = m_track.SectionList[section];
    const QString name = start ? sec.StartLine : sec.EndLine;
    if (name.isEmpty() || lineIndex(name) >= 0)
        return;
    TTimeLine line; // zero-filled: LapDistance 0, not unknown
    line.Name = name;
    line.Active = true;
    const auto index = static_cast<int32_t>(m_track.TimeLines.append(std::move(line)));
    // Loop sections ("L...") are timed between lines the splits place, so
    // their lines start unknown rather than at the section's own distance.
    if (beginsWithLetter(sec.Name, u'L')) {
        if (m_recalculate)
            setDist(index, -1.0);
    } else if (m_recalculate) {
        // A line the rebuild adds has no place of its own yet.
        setDist(index, start ? sec.StartDistance : sec.EndDistance);
    }
}

void TrackModelBuilder::placeFromControlLines()
{
    for (int64_t i = 0; i < m_track.SectionList.length(); ++i) {
        if (!isValidTrackSection(m_track.SectionList[i]))
            continue;
        addMissingLine(i, true);
        addMissingLine(i, false);
        TSectionData &sec = m_track.SectionList[i];
        const int32_t s = lineIndex(sec.StartLine);
        const int32_t e = lineIndex(sec.EndLine);
        if (isControlLine(sec.StartLine)) {
            sec.StartDistance = 0;
            sec.EndDistance = metres(sec.Length);
            fill(s, sec.StartDistance);
            fill(e, sec.EndDistance);
        }
        if (isControlLine(sec.EndLine)) {
            sec.EndDistance = m_lm;
            sec.StartDistance = m_lm - metres(sec.Length);
            fill(s, sec.StartDistance);
            fill(e, 0);
        }
        if (sec.EndDistance < 0 && known(s) && !beginsWithLetter(sec.EndLine, u'P')
            && !beginsWithLetter(sec.StartLine, u'P')) {
            sec.StartDistance = dist(s);
            sec.EndDistance
                = isControlLine(sec.EndLine) ? m_lm : sec.StartDistance + metres(sec.Length);
            if (sec.EndDistance > m_lm)
                sec.EndDistance -= m_lm;
            fill(e, sec.EndDistance);
        }
        if (sec.EndDistance < 0 && known(e)) {
            sec.EndDistance = dist(e);
            sec.StartDistance = plusLapWhenNegative(sec.EndDistance - metres(sec.Length));
            if (unknown(s) && !beginsWithLetter(sec.Name, u'L'))
                setDist(s, sec.StartDistance);
        }
    }
}

void TrackModelBuilder::appendTrackLine(
    const QString &name, const QString &trackLine, double distance)
{
    TTimeLine line;
    line.Name = name;
    line.TrackLine = trackLine;
    line.LapDistance = distance;
    line.Active = true;
    m_track.TimeLines.append(std::move(line));
}

void TrackModelBuilder::addBlendLines()
{
    const QString &blendLine = m_model.BlendLine;
    const QString &blendTrack = m_model.BlendTrack;
    if (!blendLine.isEmpty() && lineIndex(blendLine) < 0) {
        const int32_t track = lineIndex(blendTrack);
        appendTrackLine(blendLine, blendTrack, track >= 0 ? dist(track) : -1.0);
    }
    if (!blendTrack.isEmpty() && lineIndex(blendTrack) < 0) {
        const int32_t blend = lineIndex(blendLine);
        appendTrackLine(blendTrack, blendTrack, blend >= 0 ? dist(blend) : -1.0);
    }
}

bool isSpeedTrapName(const QString &name)
{
    if (name == u"TSF"_s || name == u"SFT"_s || name == u"S/T"_s
        || equalIgnoringAsciiCase(name, u"SPD"_s)
        || beginsWithLetter(name, u'T'))
        return true;
    return name.size() == 3 && (beginsWithLetter(name, u'P') || name.indexOf(u'T') == 2);
}

void TrackModelBuilder::placeBackwardsAndClassify()
{
    for (int64_t i = m_track.SectionList.length() - 1; i >= 0; --i) {
        if (!isValidTrackSection(m_track.SectionList[i]))
            continue;
        TSectionData &sec = m_track.SectionList[i];
        const int32_t s = lineIndex(sec.StartLine);
        const int32_t e = lineIndex(sec.EndLine);
        const bool loopName = beginsWithLetter(sec.Name, u'L');
        if (sec.EndDistance < 0) {
            if (known(e)) {
                sec.EndDistance = dist(e);
                sec.StartDistance = plusLapWhenNegative(sec.EndDistance - metres(sec.Length));
                if (unknown(s) && !loopName)
                    setDist(s, sec.StartDistance);
            }
            if (known(s) && sec.EndDistance < 0 && sec.Length < m_trackLength) {
                sec.EndDistance = dist(s) + metres(sec.Length);
                sec.StartDistance = dist(s);
                if (sec.EndDistance > m_lm)
                    sec.EndDistance -= m_lm;
                if (unknown(e) && !loopName)
                    setDist(e, sec.EndDistance);
            }
        }

        // Compared without an upper-case copy: every build walks every section.
        if (beginsWithLetter(sec.Name, u'S') && sec.Name != u"S/T"_s
            && !equalIgnoringAsciiCase(sec.Name, u"SPD"_s)
            && !equalIgnoringAsciiCase(sec.Name, u"SPS"_s)
            && !equalIgnoringAsciiCase(sec.Name, u"STOPTIME"_s)) {
            // "S1" made of "S1A" and "S1B" is a loop over both halves.
            const bool hasHalves = sec.Name.size() == 2
                && FindSectionIndex(m_model, sec.Name + u'A') >= 0
                && FindSectionIndex(m_model, sec.Name + u'B') >= 0;
            if (hasHalves || sec.Name == u"SB"_s) {
                sec.SectionType = u"L"_s;
                ++m_loops;
            } else {
                sec.SectionType = u"S"_s;
                ++m_splits;
            }
        }
        if (isSpeedTrapName(sec.Name)) {
            m_track.TrapSections.append(sec); // keeps the kind it had before
            sec.SectionType = u"T"_s;
            ++m_traps;
        }
    }
}

void TrackModelBuilder::placeForwards()
{
    for (int64_t i = 0; i < m_track.SectionList.length(); ++i) {
        TSectionData &sec = m_track.SectionList[i];
        if (!isValidTrackSection(sec) || sec.EndDistance >= 0)
            continue;
        const int32_t s = lineIndex(sec.StartLine);
        const int32_t e = lineIndex(sec.EndLine);
        if (known(e)) {
            sec.EndDistance = dist(e);
            sec.StartDistance = plusLapWhenNegative(sec.EndDistance - metres(sec.Length));
            if (unknown(s))
                setDist(s, sec.StartDistance);
        }
        if (known(s) && sec.EndDistance < 0 && sec.Length < m_trackLength) {
            sec.EndDistance = dist(s) + metres(sec.Length);
            if (sec.EndDistance > m_lm)
                sec.EndDistance -= m_lm;
            sec.StartDistance = dist(s);
            if (unknown(e))
                setDist(e, sec.EndDistance);
        }
    }
}

void TrackModelBuilder::placeRemaining()
{
    const double lm = m_lm;
    for (int64_t i = 0; i < m_track.SectionList.length(); ++i) {
        TSectionData &sec = m_track.SectionList[i];
        if (!isValidTrackSection(sec))
            continue;
        const int32_t s = lineIndex(sec.StartLine);
        const int32_t e = lineIndex(sec.EndLine);
        const bool shorterThanLap = sec.Length < m_trackLength;
        const auto takeUnknownFromLines = [&] {
            if (sec.EndDistance < 0)
                sec.EndDistance = dist(e);
            if (sec.StartDistance < 0)
                sec.StartDistance = dist(s);
        };
        if (s >= 0 && e >= 0 && dist(s) > -1 && dist(e) < 0 && shorterThanLap) {
            setDist(e, wrapAbove(plusLapWhenNegative(dist(s) + metres(sec.Length)), lm));
            takeUnknownFromLines();
        }
        if (s >= 0 && e >= 0 && dist(s) < 0 && dist(e) > 0 && shorterThanLap) {
            setDist(s, wrapAbove(plusLapWhenNegative(dist(e) - metres(sec.Length)), lm));
            takeUnknownFromLines();
        }
        if (sec.EndDistance < 0 && known(e))
            sec.EndDistance = dist(e);
        if (known(s) && sec.EndDistance < 0 && shorterThanLap)
            sec.EndDistance = dist(s) + metres(sec.Length);

        const double roundedLap = roundHalfEven(lm);
        sec.EndDistance = wrapDown(
            sec.EndDistance, lm, [roundedLap](double x) { return roundHalfEven(x) > roundedLap; });
        if (sec.StartDistance < 0 && known(s))
            sec.StartDistance = dist(s);
        sec.StartDistance = wrapAbove(sec.StartDistance, lm);
    }
}

void TrackModelBuilder::orderSections()
{
    DynArray<TSectionData> &list = m_track.SectionList;
    for (const double limit : {m_lm + 1.0, m_lm}) {
        for (int64_t i = 1; i < list.length(); ++i) {
            if (!isValidTrackSection(list[i]))
                continue;
            const int32_t s = lineIndex(list[i].StartLine);
            if (s >= 0)
                setDist(s, wrapAbove(dist(s), limit));
            list[i].StartDistance = known(s) ? dist(s) : -1.0;
            for (int64_t j = i; j > 0; --j) {
                const TSectionData &before = list[j - 1];
                const TSectionData &moving = list[j];
                if (!(before.StartDistance > moving.StartDistance
                        || (before.StartDistance == moving.StartDistance
                            && before.Length > moving.Length)))
                    break;
                std::swap(list[j - 1], list[j]);
            }
        }
    }

    DynArray<TSectionData> &traps = m_track.TrapSections;
    for (int64_t i = 1; i < traps.length(); ++i) {
        for (int64_t j = i; j > 0; --j) {
            const TSectionData &before = traps[j - 1];
            const TSectionData &moving = traps[j];
            if (!(before.StartDistance > moving.StartDistance
                    || (before.StartDistance == moving.StartDistance
                        && before.Length > moving.Length)))
                break;
            std::swap(traps[j - 1], traps[j]);
        }
    }
}

void TrackModelBuilder::orderLines()
{
    DynArray<TTimeLine> &lines = m_track.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i) {
        double d = lines[i].LapDistance;
        if (d < 0) {
            // An unknown -1.0 ends one metre short of the lap.
            d = std::fmod(d, m_lm);
            if (d < 0)
                d += m_lm;
        }
        lines[i].LapDistance = wrapAbove(d, m_lm);
        // At equal distance the main-track line comes before the pit line.
        for (int64_t j = i; j > 0; --j) {
            const TTimeLine &before = lines[j - 1];
            const TTimeLine &moving = lines[j];
            if (!(before.LapDistance > moving.LapDistance
                    || (before.LapDistance == moving.LapDistance && before.Name.contains(u'P'))))
                break;
            std::swap(lines[j - 1], lines[j]);
        }
    }
}

void TrackModelBuilder::tieLinesToTrack()
{
    DynArray<TTimeLine> &lines = m_track.TimeLines;
    const auto isNamed = [](const QString &name, const QString &special) {
        return !special.isEmpty() && name == special;
    };
    for (int64_t i = 0; i < lines.length(); ++i) {
        const QString name = lines[i].Name;
        const bool pit = (i >= 1 && name.contains(u'P')) || isNamed(name, m_model.PitOutLine)
            || isNamed(name, m_model.PitInLine);
        if (!pit) {
            lines[i].TrackLine = name;
            continue;
        }
        lines[i].Pit = true;
        int64_t previous = -1;
        for (int64_t k = i - 1; k >= 0; --k) {
            if (k == 0 || !lines[k].Name.contains(u'P')) {
                previous = k;
                break;
            }
        }
        int64_t next = -1;
        for (int64_t k = i + 1; k < lines.length(); ++k) {
            if (!lines[k].Name.contains(u'P')) {
                next = k;
                break;
            }
        }
        const double here = lines[i].LapDistance;
        if (next >= 0
            && (previous < 0
                || lines[next].LapDistance - here <= here - lines[previous].LapDistance))
            lines[i].TrackLine = lines[next].Name;
        else if (previous >= 0)
            lines[i].TrackLine = lines[previous].Name;
    }
    if (!m_model.BlendTrack.isEmpty()) {
        const int32_t blend = lineIndex(m_model.BlendLine);
        if (blend >= 0)
            lines[blend].TrackLine = m_model.BlendTrack;
    }
}

void TrackModelBuilder::storeCounts()
{
    const auto sectionCount = static_cast<int32_t>(m_track.SectionList.length());
    if (m_loops > 0)
        m_track.LSections = m_loops;
    if (m_track.LSections < 1)
        m_track.LSections = sectionCount;
    if (m_traps > 0)
        m_track.SPSections = m_traps;
    if (m_track.SPSections == 0)
        m_track.SPSections = static_cast<int32_t>(m_track.TrapSections.length());
    if (m_splits > 0)
        m_track.SSections = m_splits;
    if (m_track.SSections == 0)
        m_track.SSections = sectionCount;
}

void TrackModelBuilder::measureCustomSections()
{
    for (TSectionData &sec : m_track.SectionList) {
        if (!isValidTrackSection(sec) || !sec.SectionType.contains(u'C'))
            continue;
        const int32_t s = lineIndex(sec.StartLine);
        const int32_t e = lineIndex(sec.EndLine);
        if (s < 0 || e < 0)
            continue;
        sec.StartDistance = dist(s);
        // A custom section that ends at the control line runs to the end of the lap.
        sec.EndDistance = dist(e) == 0 ? m_lm : dist(e);
        // One whose end line comes before its start runs across the control line.
        double metresLong = sec.EndDistance - sec.StartDistance;
        if (metresLong < 0)
            metresLong += m_lm;
        const double length = metresLong / MetresPerMile;
        sec.Length = (length >= 0 && length <= m_trackLength) ? length : 0;
    }
}

void TrackModelBuilder::refreshIndexes(int32_t minLapTime)
{
    const auto indexOrZero = [this](const QString &name) {
        const int32_t index = lineIndex(name);
        return index < 0 ? 0 : index;
    };
    m_track.ControlLineIndex = indexOrZero(m_track.ControlLine);
    m_track.PitControlLineIndex = indexOrZero(m_track.PitControlLine);
    if (FindSectionIndex(m_model, m_model.PitLaneSection) < 0)
        m_model.PitLaneSection = u"L2"_s;

    m_model.PitInLineIndex = lineIndex(m_model.PitInLine);
    m_model.PitOutLineIndex = lineIndex(m_model.PitOutLine);
    m_model.PitLaneSectionIndex = FindSectionIndex(m_model, m_model.PitLaneSection);
    if (!m_model.StintStartLine.isEmpty())
        FindOrAddTimeLine(m_model, m_model.StintStartLine, true);
    if (!m_model.StintEndLine.isEmpty())
        FindOrAddTimeLine(m_model, m_model.StintEndLine, true);

    m_track.OutLapIndex = FindSectionIndex(m_model, m_track.OutLap);
    m_track.InLapIndex = FindSectionIndex(m_model, m_track.InLap);
    m_track.MinLapTime = minLapTime;

    // The pit lane crosses the control line unless the main-track line beside
    // the pit exit lies further round the lap than the one beside the pit entry.
    if (m_model.PitLaneSectionIndex >= 0 && m_model.PitInLineIndex >= 0
        && m_model.PitOutLineIndex >= 0) {
        const auto twinOf = [](QString name) {
            const qsizetype p = name.indexOf(u'P');
            if (p >= 0)
                name[p] = u'T';
            return name;
        };
        const int32_t inTwin = lineIndex(twinOf(m_model.PitInLine));
        const int32_t outTwin = lineIndex(twinOf(m_model.PitOutLine));
        const double inDistance = inTwin >= 0 ? dist(inTwin) : -1.0;
        m_track.PitCrossesControlLine = !(outTwin >= 0 && dist(outTwin) > inDistance);
    }

    const int32_t pitControl = m_track.PitControlLineIndex;
    if (pitControl >= 0 && pitControl < m_track.TimeLines.length()) {
        m_track.TimeLines[pitControl].TrackLine = m_track.ControlLine;
        m_track.TimeLines[pitControl].LapDistance = 0;
    }
}

// The lap time at 250 mph; nullopt when the length is no usable lap length.
std::optional<int32_t> lapTimeAt250(double trackLength, int32_t timeUnit)
{
    if (!std::isfinite(trackLength) || trackLength <= 0
        || !std::isfinite(trackLength * MetresPerMile))
        return std::nullopt;
    try {
        return roundTo<int32_t>(trackLength / 250 * 3600000 * timeUnit);
    } catch (const OverflowError &) {
        return std::nullopt;
    }
}

} // namespace

QString trackIniFileName(const QString &trackMapFile)
{
    if (trackMapFile.isEmpty())
        return {};
    const qsizetype separator
        = std::max(trackMapFile.lastIndexOf(u'/'), trackMapFile.lastIndexOf(u'\\'));
    const qsizetype dot = trackMapFile.lastIndexOf(u'.');
    if (dot > separator)
        return trackMapFile.left(dot) + u".ini"_s;
    return trackMapFile + u".ini"_s;
}

namespace {

bool buildTrackModel(SessionModel &model, bool Recalculate, const TrackModelContext &context)
{
    TTrackData &track = model.TrackData;
    if (track.SectionList.isEmpty()) {
        if (model.LiveSessionInfo.TimeUnit == 0)
            model.LiveSessionInfo.TimeUnit = 1;
        track.TrapSections.setLength(0);
        return true;
    }
    const int32_t timeUnit
        = model.LiveSessionInfo.TimeUnit == 0 ? 1 : model.LiveSessionInfo.TimeUnit;
    const std::optional<int32_t> minLapTime = lapTimeAt250(track.TrackLength, timeUnit);
    if (!minLapTime) {
        model.DiagnosticLog.writeLine(u"*** Error in BuildTrackModel: unusable track length "_s
            + QString::number(track.TrackLength));
        return false;
    }
    model.LiveSessionInfo.TimeUnit = timeUnit;
    track.TrapSections.setLength(0);

    TrackModelBuilder builder(model, Recalculate);
    const int32_t pitLane = FindSectionIndex(model, model.PitLaneSection);
    model.PitLaneSectionIndex = pitLane;
    if (pitLane >= 0) {
        model.PitInLine = track.SectionList[pitLane].StartLine;
        model.PitOutLine = track.SectionList[pitLane].EndLine;
    }
    track.Sections = static_cast<int32_t>(track.SectionList.length());

    builder.placeFromControlLines();
    builder.addBlendLines();
    builder.placeBackwardsAndClassify();
    builder.placeForwards();
    builder.placeRemaining();
    builder.orderSections();
    builder.orderLines();
    builder.tieLinesToTrack();
    builder.storeCounts();
    builder.measureCustomSections();
    loadSectionReferences(model, context);
    builder.refreshIndexes(*minLapTime);
    // A section the step around this rebuild renamed is still the section its entries were
    // filed under: renamed first, the realignment keeps them.
    RenameKeptSections(model);
    realignCompetitorSections(model, context);
    track.TrackChanged = false;
    return true;
}

} // namespace

bool BuildTrackModel(SessionModel &model, bool Recalculate, const TrackModelContext &context)
{
    // Every rebuild keeps the line- and section-indexed tables with their names, whether or not
    // its caller opened a keeping step around the change it rebuilds after.
    return KeepingLineTablesByName(
        model, [&] { return buildTrackModel(model, Recalculate, context); });
}

} // namespace vantrel
