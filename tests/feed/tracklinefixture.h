#pragma once

#include "model/sessionmodel.h"

#include <QString>
#include <QStringList>

namespace vantrel::test {

// A 2.5-mile track with five reliable main-track timing lines SF, L1 .. L4,
// half a mile apart from SF at 0, and five plain sections S1 .. S5 from each
// line to the next (S5 back to SF), all timed. Time unit 1.
inline void buildFiveLineTrack(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    track.TrackLength = 2.5;
    track.ControlLine = QStringLiteral("SF");
    model.LiveSessionInfo.TimeUnit = 1;
    const QStringList names {QStringLiteral("SF"), QStringLiteral("L1"), QStringLiteral("L2"),
        QStringLiteral("L3"), QStringLiteral("L4")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        TTimeLine line;
        line.Name = names[i];
        line.TrackLine = names[i];
        line.LapDistance = 804.672 * double(i);
        line.Active = true;
        track.TimeLines.append(line);

        TSectionData section;
        section.Name = QStringLiteral("S") + QString::number(i + 1);
        section.StartLine = names[i];
        section.EndLine = names[(i + 1) % names.size()];
        section.Length = 0.5;
        section.Enabled = true;
        section.SectionType = QStringLiteral("S");
        track.SectionList.append(section);

        TSectionTimes minimum;
        minimum.Section = section.Name;
        minimum.SectionTime = 7200;
        model.MinSectionTimes.append(minimum);
    }
    track.Sections = 5;
}

inline QStringList sectionNamesOf(const DynArray<TSectionData> &sections)
{
    QStringList names;
    for (const TSectionData &s : sections)
        names << s.Name;
    return names;
}

inline QStringList sectionNamesOf(const DynArray<TSectionTimes> &times)
{
    QStringList names;
    for (const TSectionTimes &t : times)
        names << t.Section;
    return names;
}

} // namespace vantrel::test
