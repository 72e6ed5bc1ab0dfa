#include "analysis/trackmap/postpit.h"

#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A walk longer than this many laps only comes from data that cannot be right (a time far beyond
// any lap, or reference times that add nothing); it draws nothing instead of spinning.
constexpr int64_t MaxLapsWalked = 100;

struct Section
{
    QString start;
    QString end;
    double startDistance = 0; // metres
    double length = 0; // metres
    bool throughSection = false; // its type contains "S"
    bool defined = false;
};

// One projection: the track's sections, the chosen reference times and the pair of lines the
// walk stands between (X where the current section starts, Y where it ends).
class Projection
{
public:
    Projection(std::vector<Section> sections, std::vector<int64_t> reference, QString controlLine)
        : m_sections(std::move(sections))
        , m_reference(std::move(reference))
        , m_controlLine(std::move(controlLine))
        , m_n(int64_t(m_sections.size()))
    { }

    const Section &section(int64_t i) const { return m_sections[size_t(i)]; }
    bool hasTime(int64_t i) const { return i >= 0 && i < int64_t(m_reference.size()); }
    int64_t time(int64_t i) const { return m_reference[size_t(i)]; }

    void standIn(int64_t i, const QString &lastLine)
    {
        x = lastLine;
        y = section(i).end;
    }

    // The section where a point lands usably: a positive length and reference time.
    bool canEndIn(int64_t i) const
    {
        return i >= 0 && i < m_n && hasTime(i) && time(i) > 0 && section(i).length > 0;
    }

    // Walks back from section i while r < 0, adding the reference time of each section passed;
    // returns the section the walk ends in (r then >= 0 is the time into it), or nothing.
    std::optional<int64_t> walkBack(int64_t i, int64_t &r)
    {
        for (int64_t step = 0; r < 0; ++step) {
            if (step > MaxLapsWalked * m_n)
                return std::nullopt;
            --i;
            while (i >= 0 && i < m_n - 1 && !usablePredecessor(i))
                --i;
            if (i < 0 || section(i).start == m_controlLine) {
                // Past the first section of the lap: continue from the end of the list.
                i = m_n - 1;
                while (i >= 0 && !usablePredecessor(i))
                    --i;
            }
            if (i < 0 || !hasTime(i))
                return std::nullopt;
            r += time(i);
            x = section(i).start;
            y = section(i).end;
        }
        return i;
    }

    // Walks forward from section i while r < 0; r then is the time left in the section it ends in.
    std::optional<int64_t> walkForward(int64_t i, int64_t &r)
    {
        for (int64_t step = 0; r < 0; ++step) {
            if (step > MaxLapsWalked * m_n)
                return std::nullopt;
            ++i;
            while (i < m_n - 1 && !usableSuccessor(i))
                ++i;
            // From the last section (or past it) the lap starts over at the top of the list.
            if (i >= m_n - 1 || section(i).end == m_controlLine) {
                i = 0;
                while (i < m_n - 1 && !usableSuccessor(i))
                    ++i;
            }
            if (!hasTime(i))
                return std::nullopt;
            r += time(i);
            x = section(i).start;
            y = section(i).end;
        }
        return i;
    }

    QString x;
    QString y;

private:
    bool usable(int64_t i) const
    {
        const Section &s = section(i);
        return s.defined && s.throughSection && hasTime(i) && time(i) >= 1;
    }
    bool usablePredecessor(int64_t i) const { return usable(i) && section(i).end == x; }
    bool usableSuccessor(int64_t i) const { return usable(i) && section(i).start == y; }

    std::vector<Section> m_sections;
    std::vector<int64_t> m_reference;
    QString m_controlLine;
    int64_t m_n = 0;
};

// A time in time units rounded half to even; nothing when it does not fit the walk's integers.
std::optional<int64_t> roundTime(double value)
{
    if (!std::isfinite(value) || std::abs(value) > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int64_t(std::nearbyint(value));
}

// Where a projected point lands: metres into the lap and the section it lies in.
struct Landing
{
    double distance = 0;
    int64_t section = -1;
};

// The point r time units into section i when r >= 0, walking back first when r < 0.
std::optional<Landing> pointBack(Projection &p, int64_t i, int64_t r)
{
    if (r < 0) {
        const std::optional<int64_t> end = p.walkBack(i, r);
        if (!end)
            return std::nullopt;
        i = *end;
    }
    if (!p.canEndIn(i))
        return std::nullopt;
    const Section &s = p.section(i);
    return Landing {s.startDistance + double(r) / double(p.time(i)) * s.length, i};
}

// The point r time units before the end of section i when r >= 0, walking forward when r < 0.
std::optional<Landing> pointForward(Projection &p, int64_t i, int64_t r)
{
    if (r < 0) {
        const std::optional<int64_t> end = p.walkForward(i, r);
        if (!end)
            return std::nullopt;
        i = *end;
    }
    if (!p.canEndIn(i))
        return std::nullopt;
    const Section &s = p.section(i);
    return Landing {s.startDistance + s.length - double(r) / double(p.time(i)) * s.length, i};
}

int32_t postPitFindCar(const SessionModel &model, const QString &number)
{
    // The last match wins, as the car registry's own look-up does; no car is ever added here.
    std::vector<int32_t> indices(size_t(model.LiveCompetitors.length()));
    const int32_t found = FindCompetitorIndices(model, number, indices, -1, -1, -1);
    if (found <= 0 || size_t(found) > indices.size())
        return -1;
    return indices[size_t(found) - 1];
}

} // namespace

std::optional<PostPitBand> ProjectPostPitCar(const SessionModel &model,
    const PostPitRequest &request, const PitStopSettings &settings, bool displayPostPitCar,
    const CarMapDistance &mapDistance)
{
    const QString &trackStatus = model.ViewSessionInfo.TrackStatus;
    if (!trackStatus.startsWith(u'G') && !trackStatus.startsWith(u'Y'))
        return std::nullopt;
    const QString number
        = request.carNumber.isEmpty() ? model.TeamCarInfo.Number : request.carNumber;
    if (number.isEmpty())
        return std::nullopt;
    int64_t t = request.time == -1 ? settings.PitStopTime : request.time;
    const int64_t range = request.range == -1 ? settings.PitStopRange : request.range;

    const int32_t c = postPitFindCar(model, number);
    if (c < 0 || c >= model.ViewCompetitors.length() || !displayPostPitCar || !mapDistance)
        return std::nullopt;
    const TCompetitorInfo &car = model.ViewCompetitors[c];
    if (car.Status != u"Active"_s)
        return std::nullopt;

    // Whole laps are taken off first.
    if (car.LapTime > 0 && t > car.LapTime)
        t = (t - 1) % car.LapTime + 1;

    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    const int64_t s = car.Telemetry.CurrentSectionIndex;
    if (s < 0 || s >= list.length())
        return std::nullopt;

    const bool green = trackStatus.startsWith(u'G');
    const TLapTimes &first = green ? car.RollingLap : model.YellowRollingLap;
    const TLapTimes &second = model.GreenRollingLap;
    const TLapTimes *chosen = nullptr;
    if (first.SectionTimes.length() > s)
        chosen = &first;
    else if (second.SectionTimes.length() > s)
        chosen = &second;
    else
        return std::nullopt;

    std::vector<Section> sections;
    sections.reserve(size_t(list.length()));
    for (const TSectionData &d : list) {
        sections.push_back({d.StartLine, d.EndLine, d.StartDistance, d.Length * MetresPerMile,
            d.SectionType.contains(u'S'), !d.StartLine.isEmpty() && !d.EndLine.isEmpty()});
    }
    std::vector<int64_t> reference;
    reference.reserve(size_t(chosen->SectionTimes.length()));
    for (const TSectionTimes &entry : chosen->SectionTimes)
        reference.push_back(entry.SectionTime);
    Projection p(std::move(sections), std::move(reference), model.TrackData.ControlLine);

    if (!p.canEndIn(s))
        return std::nullopt;
    const Section &current = p.section(s);
    const double covered = (mapDistance(car) - current.startDistance) / current.length;
    const double sectionTime = double(p.time(s));

    std::optional<Landing> start;
    std::optional<Landing> end;
    if (t >= 0) {
        double lost = double(t);
        if (settings.FuelFlowRate > 0) {
            if (car.Laps < 0 || car.Laps >= car.LapList.length())
                return std::nullopt;
            const double fuel = std::min(car.FuelCapacity, car.LapList[car.Laps].FuelUsed);
            lost += fuel / settings.FuelFlowRate * 1000.0 * model.LiveSessionInfo.TimeUnit;
        }
        p.standIn(s, car.Telemetry.LastLineName);
        const std::optional<int64_t> r = roundTime(covered * sectionTime - lost);
        if (!r || !(start = pointBack(p, s, *r)))
            return std::nullopt;
        if (range != 0) {
            // The end is measured from the start, in the section the start landed in.
            const int64_t i = start->section;
            const Section &there = p.section(i);
            const std::optional<int64_t> rEnd = roundTime(
                (start->distance - there.startDistance) / there.length * double(p.time(i))
                - double(range));
            if (!rEnd || !(end = pointBack(p, i, *rEnd)))
                return std::nullopt;
        }
    } else {
        t = -t;
        p.standIn(s, car.Telemetry.LastLineName);
        const std::optional<int64_t> r = roundTime((1.0 - covered) * sectionTime - double(t));
        if (!r || !(start = pointForward(p, s, *r)))
            return std::nullopt;
        if (range != 0) {
            p.standIn(s, car.Telemetry.LastLineName);
            const std::optional<int64_t> rEnd
                = roundTime((1.0 - covered) * sectionTime - double(t - range));
            if (!rEnd || !(end = pointForward(p, s, *rEnd)))
                return std::nullopt;
        }
    }

    if (range == 0)
        return PostPitBand {start->distance, 0};
    if (range < 0)
        return PostPitBand {start->distance, end->distance - start->distance};
    return PostPitBand {end->distance, start->distance - end->distance};
}

QString SecondPostPitCarNumber(const SessionModel &model, const QString &field)
{
    const auto validLive
        = [&model](int32_t c) { return c >= 0 && c < model.LiveCompetitors.length(); };
    if (field == u"P1"_s && model.OverallScoreboard.length() > 1
        && validLive(model.OverallScoreboard[1].CompetitorIndex))
        return model.LiveCompetitors[model.OverallScoreboard[1].CompetitorIndex].Number;
    if (field == u"CP1"_s) {
        const int32_t cls = model.TeamCarInfo.ClassIndex;
        if (cls >= 0 && cls < model.ClassList.length()
            && validLive(model.ClassList[cls].LeaderIndex))
            return model.LiveCompetitors[model.ClassList[cls].LeaderIndex].Number;
    }
    return field;
}

std::optional<int32_t> PostPitSecondsToUnits(const QString &text, int32_t timeUnit)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds))
        return std::nullopt;
    const double units = std::trunc(seconds * 1000.0 * timeUnit);
    if (units < double(std::numeric_limits<int32_t>::min())
        || units > double(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return int32_t(units);
}

} // namespace vantrel
