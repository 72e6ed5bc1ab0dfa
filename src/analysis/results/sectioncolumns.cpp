#include "analysis/results/sectioncolumns.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Section times at or above an hour stand for "none" in the best and optimal
// laps; the bound is in raw units, whatever the session's time unit.
constexpr int64_t NoSectionTime = 3600000;

const TSectionTimes *sectionEntry(const TLapTimes &lap, int32_t section)
{
    if (section < 0 || section >= lap.SectionTimes.length())
        return nullptr;
    return &lap.SectionTimes[section];
}

const TLapTimes *sectionLapRecord(const TCompetitorInfo &car, int64_t lap)
{
    if (lap < 0 || lap >= car.LapList.length())
        return nullptr;
    return &car.LapList[lap];
}

// The track-status letter a section time carries in front: any but green.
QString statusMark(const TSectionTimes *entry)
{
    if (entry == nullptr || entry->TrackStatus.isEmpty() || entry->TrackStatus == u"G")
        return {};
    return entry->TrackStatus.left(1);
}

bool isSpeedTrap(const SessionModel &model, int32_t section)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    return section >= 0 && section < sections.length()
        && sections[section].SectionType.contains(u'T');
}

// "**" for a time at or under the session's best in the section, "*" at or
// under the car's own best, else the mark it had. A best list too short for
// the section is a fault of the model's bookkeeping: the index check throws
// and the row reports it.
QString bestMark(const QString &mark, int64_t time, int32_t section, const TCompetitorInfo &car,
    const SessionModel &model)
{
    if (time <= 0)
        return mark;
    if (model.SessionBestSections.SectionTimes[section].SectionTime >= time)
        return u"**"_s;
    if (car.OptimalLap.SectionTimes[section].SectionTime >= time)
        return u"*"_s;
    return mark;
}

// A section time as the time or, on a speed trap, the speed over the
// section's length.
QString timeOrTrapSpeed(
    int64_t time, int32_t section, const TSessionInfo &session, const ResultsCellContext &context)
{
    if (isSpeedTrap(context.model, section)) {
        return ResultsSpeedText(
            context.model.TrackData.SectionList[section].Length, time, session, context.text);
    }
    return ResultsTimeText(time, session, context.text);
}

QString bestOfLapCell(const TLapTimes &lap, const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, int32_t section)
{
    const TSectionTimes *entry = sectionEntry(lap, section);
    const int64_t time = entry != nullptr && entry->SectionTime >= 1 ? entry->SectionTime : 0;
    const QString mark = bestMark(statusMark(entry), time, section, car, context.model);
    if (time < 1 || time == NoSectionTime)
        return {};
    return mark + timeOrTrapSpeed(time, section, session, context);
}

// The car the deltas are taken against: the class leader with Exclude Other
// Classes (none when the car's class or its leader is unknown), else P1 of the
// overall order.
const TCompetitorInfo *referenceCar(const TCompetitorInfo &car, const ResultsCellContext &context)
{
    const SessionModel &model = context.model;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    int64_t index = -1;
    if (context.options.ExcludeOtherClasses) {
        if (car.ClassIndex >= 0 && car.ClassIndex < model.ClassList.length())
            index = model.ClassList[car.ClassIndex].LeaderIndex;
    } else if (model.OverallScoreboard.length() > 1) {
        index = model.OverallScoreboard[1].CompetitorIndex;
    }
    if (index < 0 || index >= field.length())
        return nullptr;
    return &field[index];
}

QString deltaCell(TLapTimes TCompetitorInfo::*lap, const TCompetitorInfo &car,
    const TSessionInfo &session, const ResultsCellContext &context, int32_t section)
{
    const TSectionTimes *entry = sectionEntry(car.*lap, section);
    const int64_t own
        = entry != nullptr && entry->SectionTime > 0 && entry->SectionTime < NoSectionTime
        ? entry->SectionTime
        : 0;
    if (own <= 0)
        return {};

    int64_t delta = 0;
    if (const TCompetitorInfo *reference = referenceCar(car, context)) {
        if (reference->Number == car.Number) {
            delta = own;
        } else if (const TSectionTimes *theirs = sectionEntry(reference->*lap, section);
                   theirs != nullptr && theirs->SectionTime > 0) {
            delta = own - theirs->SectionTime;
        }
    }
    const bool ownTime = delta == own;

    QString text;
    if (isSpeedTrap(context.model, section)) {
        const double length = context.model.TrackData.SectionList[section].Length;
        const double k
            = (session.Metric ? 3600000.0 * KmPerMile : 3600000.0) * double(session.TimeUnit);
        const double speed = ownTime ? length / double(own) * k
                                     : (length / double(own) - length / double(own - delta)) * k;
        text = FixedSecondsText(speed, 7, std::min(context.text.ResultsDigits, 3));
    } else {
        text = ResultsTimeText(delta, session, context.text);
    }
    if (ownTime)
        text = u'<' + text + u'>';
    if (own <= context.model.SessionBestSections.SectionTimes[section].SectionTime)
        text.prepend(u"**"_s);
    return text;
}

// The highest speed over the speed traps of a lap's section list that pass
// `counts`, in mph or km/h; 0 when none counts.
template<typename Counts>
double topTrapSpeed(
    const TLapTimes &lap, const TSessionInfo &session, const SessionModel &model, Counts counts)
{
    const DynArray<TSectionData> &sections = model.TrackData.SectionList;
    double best = 0.0;
    for (int64_t i = 0; i < lap.SectionTimes.length(); ++i) {
        // A list longer than the track's sections is a fault the row reports.
        const TSectionData &data = sections[i];
        const int64_t time = lap.SectionTimes[i].SectionTime;
        if (data.Length > 0.0 && data.SectionType.contains(u'T') && counts(int32_t(i), time))
            best
                = std::max(best, data.Length / double(time) * 3600000.0 * double(session.TimeUnit));
    }
    return session.Metric ? best * KmPerMile : best;
}

QString sectionSpeedText(double miles, int64_t time, const SessionModel &model)
{
    const double perHour = model.LiveSessionInfo.Metric ? 3600.0 * KmPerMile : 3600.0;
    const double seconds = UnitsToSeconds(time, model.ViewSessionInfo.TimeUnit);
    return FixedSecondsText(miles * perHour / seconds, 12, 3);
}

} // namespace

QString SectionTimeCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    const int32_t section = column.Number;
    const TSectionTimes *entry = nullptr;
    if (const TLapTimes *current = sectionLapRecord(car, car.CurrentLap)) {
        entry = sectionEntry(*current, section);
        if (entry != nullptr && entry->SectionTime < 1)
            entry = nullptr;
    }
    if (entry == nullptr) {
        if (const TLapTimes *last = sectionLapRecord(car, car.Laps)) {
            entry = sectionEntry(*last, section);
            if (entry != nullptr && entry->SectionTime <= 0)
                entry = nullptr;
        }
    }
    const int64_t time = entry != nullptr ? entry->SectionTime : 0;
    const QString mark = bestMark(statusMark(entry), time, section, car, context.model);
    if (time <= 0)
        return {};
    return mark + timeOrTrapSpeed(time, section, session, context);
}

QString BestLapSectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return bestOfLapCell(car.BestLap, car, session, context, column.Number);
}

QString BestSectionCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return bestOfLapCell(car.OptimalLap, car, session, context, column.Number);
}

QString BestLapSectionDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return deltaCell(&TCompetitorInfo::BestLap, car, session, context, column.Number);
}

QString BestSectionDeltaCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &column)
{
    return deltaCell(&TCompetitorInfo::OptimalLap, car, session, context, column.Number);
}

QString TopSpeedCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const double speed = topTrapSpeed(car.OptimalLap, session, context.model,
        [](int32_t, int64_t time) { return time > 0 && time < NoSectionTime; });
    return FixedSecondsText(speed, 6, 3);
}

QString LastTrapCell(const TCompetitorInfo &car, const TSessionInfo &session,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const TLapTimes *last = sectionLapRecord(car, car.Laps);
    if (last == nullptr)
        return {};
    const TLapTimes &optimal = car.OptimalLap;
    const double speed
        = topTrapSpeed(*last, session, context.model, [&optimal](int32_t i, int64_t time) {
              // A trap time the car's own best does not know of is not counted.
              const TSectionTimes *best = sectionEntry(optimal, i);
              return time >= 1 && time < NoSectionTime && best != nullptr && best->SectionTime >= 1;
          });
    if (!(speed > 0.0))
        return {};
    return FixedSecondsText(speed, 6, 3);
}

QString CurrentSectionCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const DynArray<TSectionData> &sections = context.model.TrackData.SectionList;
    const int32_t section = car.Telemetry.CurrentSectionIndex;
    if (section < 0 || section >= sections.length())
        return u"N/A"_s;
    const TSectionData &data = sections[section];
    // The car is placed by its last line, which is not this section's start:
    // the section is a guess.
    if (car.Telemetry.LastLineName != data.StartLine)
        return u'?' + data.Name + u'?';
    return data.Name;
}

QString LastLineCell(const TCompetitorInfo &car, const TSessionInfo &, const ResultsCellContext &,
    const ResolvedColumn &)
{
    return car.Telemetry.LastLineName;
}

QString SectionSpeedCell(const TCompetitorInfo &car, const TSessionInfo &,
    const ResultsCellContext &context, const ResolvedColumn &)
{
    const SessionModel &model = context.model;
    const int32_t section = car.Telemetry.CurrentSectionIndex;
    // The section's length is read only once a time is found; a section index
    // past the track's list then fails the row.
    if (const TSectionTimes *own = sectionEntry(car.RollingLap, section);
        own != nullptr && own->SectionTime >= 1) {
        return sectionSpeedText(
            model.TrackData.SectionList[section].Length, own->SectionTime, model);
    }
    if (const TSectionTimes *green = sectionEntry(model.GreenRollingLap, section);
        green != nullptr && green->SectionTime > 0) {
        return u'~'
            + sectionSpeedText(
                model.TrackData.SectionList[section].Length, green->SectionTime, model);
    }
    return u"N/A"_s;
}

} // namespace vantrel
