#include "model/defaultlap.h"

#include "common/textutils.h"
#include "model/sectionbests.h"
#include "model/sectionrebuild.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "model/tracknames.h"
#include "platform/checked.h"
#include "platform/inifile.h"

#include <QDir>

#include <algorithm>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Track names come from the feed; this is ample for a real one.
constexpr qsizetype MaxTrackNameInFileName = 100;

IniFile openIni(const QString &fileName)
{
    return fileName.isEmpty() ? IniFile() : IniFile(fileName);
}

// 250 / 3600 miles per second.
constexpr double MilesPerSecondAt250 = 0.06944444444444445;

int32_t timeAt250Mph(double miles, int32_t timeUnit)
{
    return roundTo<int32_t>(miles / MilesPerSecondAt250 * 1000 * timeUnit);
}

int32_t timeAt50Mph(double miles, int32_t timeUnit)
{
    return roundTo<int32_t>(miles / (50 / (double(timeUnit) * 3600000)));
}

// A split section adds its time to the reference lap; its entry keeps the
// running sum, the time from the lap's start to the section's end.
void addSplitTime(TLapTimes &lap, TSectionTimes &entry)
{
    lap.LapTime = checkedAdd<int64_t>(lap.LapTime, entry.SectionTime);
    entry.ElapsedTime = checkedNarrow<int32_t>(lap.LapTime);
}

constexpr int64_t Blank = -1;
constexpr int64_t Dropped = -2;

// Moves a lap's section entries to the index of their section in the current
// SectionList; entries of sections that no longer exist are dropped. The new order is built apart
// and then written back element by element, so special-lap copies that share this buffer see the
// same order. Entries already at their section are placed first, so an entry that moves never
// displaces one that is right where it is. An entry whose section now stands past the lap's
// entries (a section renamed to the end of a longer list) grows them to reach it.
void realignLapSections(const SessionModel &model, DynArray<TSectionTimes> &sections)
{
    const int64_t count = sections.length();
    const DynArray<TSectionData> &list = model.TrackData.SectionList;
    std::vector<int64_t> target(static_cast<size_t>(count));
    int64_t needed = count;
    bool anyMisplaced = false;
    for (int64_t k = 0; k < count; ++k) {
        const TSectionTimes &entry = sections[k];
        if (entry.Section.isEmpty()) {
            target[k] = Blank;
            continue;
        }
        // An entry under its own name stays, even when a duplicate name
        // earlier in the list is what the lookup would find.
        if (k < list.length() && list[k].Name == entry.Section) {
            target[k] = k;
            continue;
        }
        const int32_t index = FindSectionIndex(model, entry.Section);
        target[k] = (index >= 0 && index < list.length()) ? index : Dropped;
        if (target[k] >= 0)
            needed = std::max<int64_t>(needed, target[k] + 1);
        anyMisplaced = anyMisplaced || target[k] != k;
    }
    if (!anyMisplaced)
        return;

    std::vector<TSectionTimes> rebuilt(static_cast<size_t>(needed));
    std::vector<bool> taken(static_cast<size_t>(needed), false);
    for (int64_t k = 0; k < count; ++k) {
        if (target[k] == k) {
            rebuilt[k] = sections[k];
            taken[k] = true;
        }
    }
    for (int64_t k = 0; k < count; ++k) {
        const int64_t t = target[k];
        if (t >= 0 && t != k && !taken[t]) {
            rebuilt[t] = sections[k];
            taken[t] = true;
        }
    }
    for (int64_t k = 0; k < count; ++k) {
        if (target[k] == Blank && !taken[k])
            rebuilt[k] = sections[k];
    }
    for (int64_t k = 0; k < count; ++k)
        sections[k] = std::move(rebuilt[k]);
    if (needed > count) {
        sections.setLength(needed);
        for (int64_t k = count; k < needed; ++k)
            sections[k] = std::move(rebuilt[k]);
    }
}

} // namespace

QString defaultLapFileName(const QString &dataFolder, const QString &trackName)
{
    if (dataFolder.isEmpty())
        return {};
    const QString name = SanitizeName(trackName).left(MaxTrackNameInFileName);
    return QDir(dataFolder).filePath(name + u"_DefaultLap.lap"_s);
}

void loadSectionReferences(SessionModel &model, const TrackModelContext &context)
{
    TTrackData &track = model.TrackData;
    const int64_t sectionCount = track.SectionList.length();
    const int64_t lineCount = track.TimeLines.length();
    const int32_t timeUnit = model.LiveSessionInfo.TimeUnit;

    model.MinSectionTimes.setLength(sectionCount);
    model.GreenRollingLap.SectionTimes.setLength(sectionCount);
    model.YellowRollingLap.SectionTimes.setLength(sectionCount);
    model.GreenRollingLap.Crossings.setLength(lineCount);
    model.GreenRollingLap.LapTime = 0;
    for (TClassLeader &cls : model.ClassList) {
        cls.ClassOptimalLap.SectionTimes.setLength(sectionCount);
        cls.ClassOptimalLap.Crossings.setLength(lineCount);
        cls.ClassOptimalLap.LapTime = 0;
    }

    const IniFile trackIni = openIni(context.trackIniFile);
    const IniFile defaultLap = openIni(defaultLapFileName(context.dataFolder, track.TrackName));

    for (int64_t i = 0; i < sectionCount; ++i) {
        TSectionData &sec = track.SectionList[i];
        if (!isValidTrackSection(sec))
            continue;
        const QString name = sec.Name;
        const int32_t at50 = timeAt50Mph(sec.Length, timeUnit);
        const bool split = sec.SectionType == u"S"_s;

        TSectionTimes &minimum = model.MinSectionTimes[i];
        minimum.Section = name;
        minimum.SectionTime = timeAt250Mph(sec.Length, timeUnit);

        if (sec.Alias.isEmpty() || sec.Alias == name)
            sec.Alias = trackIni.readString(u"Alias"_s, name, name);
        sec.MapX = trackIni.readInteger(name, u"X"_s, 0);
        sec.MapY = trackIni.readInteger(name, u"Y"_s, 0);

        TSectionTimes &yellow = model.YellowRollingLap.SectionTimes[i];
        yellow.Lap = -1;
        yellow.Section = name;
        yellow.SectionTime = at50;

        TSectionTimes &green = model.GreenRollingLap.SectionTimes[i];
        green.Lap = -1;
        green.Section = name;
        green.SectionTime = defaultLap.readInteger(name, u"SectionTime"_s, at50);
        if (split)
            addSplitTime(model.GreenRollingLap, green);

        for (TClassLeader &cls : model.ClassList) {
            TSectionTimes &entry = cls.ClassOptimalLap.SectionTimes[i];
            entry.Section = name;
            entry.SectionTime = defaultLap.readInteger(name, cls.Name, at50);
            if (split)
                addSplitTime(cls.ClassOptimalLap, entry);
        }
    }

    for (int64_t j = 0; j < lineCount; ++j) {
        TTimeLine &line = track.TimeLines[j];
        line.TempLocation_X
            = trackIni.readInteger(line.Name, u"TempLocation_X"_s, line.TempLocation_X);
        line.TempLocation_Y
            = trackIni.readInteger(line.Name, u"TempLocation_Y"_s, line.TempLocation_Y);
        model.GreenRollingLap.Crossings[j].ElapsedTime
            = defaultLap.readInt64(line.Name, u"TimeToLine"_s, 0);
        for (TClassLeader &cls : model.ClassList)
            cls.ClassOptimalLap.Crossings[j].ElapsedTime
                = defaultLap.readInt64(line.Name, cls.Name, 0);
    }
}

void realignCompetitorSections(SessionModel &model, const TrackModelContext &context)
{
    model.SessionBestSections.SectionTimes.setLength(0);
    for (int64_t c = 0; c < model.LiveCompetitors.length(); ++c) {
        const auto index = static_cast<int32_t>(c);
        try {
            if (context.UpdateCurrentSection)
                context.UpdateCurrentSection(model, index);
            else
                UpdateCurrentSection(model, model.LiveCompetitors[c]);
            // Looked up after the hook, which may move the field's buffer.
            TCompetitorInfo &car = model.LiveCompetitors[c];
            for (TSectionTimes &entry : car.OptimalLap.SectionTimes)
                entry.SectionTime = 0;
            for (TLapTimes &lap : car.LapList)
                realignLapSections(model, lap.SectionTimes);
            if (context.UpdateBestSectionTimes)
                context.UpdateBestSectionTimes(model, index, -1);
            else
                UpdateBestSectionTimes(model, model.LiveCompetitors[c], -1);
        } catch (const std::exception &) {
            // One car's broken tables must not keep the others in the old order;
            // its sections are recomputed when its next crossing arrives.
        }
    }
}

bool SaveDefaultLap(const SessionModel &model, const QString &dataFolder)
{
    const TTrackData &track = model.TrackData;
    const QString fileName = defaultLapFileName(dataFolder, track.TrackName);
    if (fileName.isEmpty()) {
        model.DiagnosticLog.writeLine(u"*** Error in SaveDefaultLap: no data folder"_s);
        return false;
    }

    // The green rolling lap already holds times into the lap; a car's lap holds
    // session elapsed times, counted here from the start of that lap.
    const TLapTimes *lap = &model.GreenRollingLap;
    int64_t lapStart = 0;
    const TCompetitorInfo &team = model.TeamCarInfo;
    const TArrayOfScoreboard &overall = model.OverallScoreboard;
    const auto validCar
        = [&model](int64_t index) { return index >= 0 && index < model.LiveCompetitors.length(); };
    if (!team.Number.isEmpty() && team.BestLap.LapTime > 0
        && team.BestLap.Crossings.length() == track.TimeLines.length()) {
        lap = &team.BestLap;
    } else if (overall.length() > 1 && validCar(overall[1].CompetitorIndex)
        && model.LiveCompetitors[overall[1].CompetitorIndex].BestLap.LapTime > 0) {
        lap = &model.LiveCompetitors[overall[1].CompetitorIndex].BestLap;
    }
    if (lap != &model.GreenRollingLap)
        lapStart = checkedSub(lap->ElapsedTime, lap->LapTime);

    struct ClassLap
    {
        QString name;
        const TLapTimes *best;
    };
    std::vector<ClassLap> classLaps;
    for (const TClassLeader &cls : model.ClassList) {
        if (validCar(cls.LeaderIndex))
            classLaps.push_back({cls.Name, &model.LiveCompetitors[cls.LeaderIndex].BestLap});
    }

    IniFile ini(fileName);
    const DynArray<TSectionTimes> &sections = lap->SectionTimes;
    for (int64_t k = 0; k < sections.length(); ++k) {
        const TSectionTimes &entry = sections[k];
        if (entry.Section.isEmpty())
            continue;
        if (entry.SectionTime > 0 && k < track.SectionList.length()) {
            ini.writeString(entry.Section, u"Name"_s, entry.Section);
            ini.writeFloat(entry.Section, u"Length"_s, track.SectionList[k].Length);
            ini.writeInteger(entry.Section, u"SectionTime"_s, entry.SectionTime);
            ini.writeInteger(entry.Section, u"Lap"_s, entry.Lap);
        }
        for (const ClassLap &cls : classLaps) {
            const DynArray<TSectionTimes> &best = cls.best->SectionTimes;
            if (k < best.length() && best[k].SectionTime > 0)
                ini.writeInteger(entry.Section, cls.name, best[k].SectionTime);
        }
    }

    for (int64_t j = 0; j < track.TimeLines.length(); ++j) {
        const QString &lineName = track.TimeLines[j].Name;
        if (j < lap->Crossings.length() && lap->Crossings[j].ElapsedTime > 0) {
            ini.writeString(lineName, u"Name"_s, lineName);
            ini.writeInt64(
                lineName, u"TimeToLine"_s, checkedSub(lap->Crossings[j].ElapsedTime, lapStart));
        }
        for (const ClassLap &cls : classLaps) {
            const TLapTimes &best = *cls.best;
            if (j < best.Crossings.length() && best.Crossings[j].ElapsedTime > 0) {
                const int64_t start = checkedSub(best.ElapsedTime, best.LapTime);
                ini.writeInt64(
                    lineName, cls.name, checkedSub(best.Crossings[j].ElapsedTime, start));
            }
        }
    }

    if (!ini.updateFile()) {
        model.DiagnosticLog.writeLine(u"*** Error in SaveDefaultLap: "_s + ini.errorString());
        return false;
    }
    return true;
}

} // namespace vantrel
