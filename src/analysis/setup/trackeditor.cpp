#include "analysis/setup/trackeditor.h"

#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <QLocale>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

std::optional<double> trackEditorNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString TrackEditorLengthText(double miles, TrackEditorUnit unit)
{
    switch (unit) {
    case TrackEditorUnit::Metres:
        return QLocale().toString(miles * MetresPerMile, 'f', 4);
    case TrackEditorUnit::Inches:
        return QLocale().toString(miles * InchesPerMile, 'f', 0);
    case TrackEditorUnit::Miles:
        break;
    }
    return QLocale().toString(miles, 'f', 6);
}

QString TrackEditorDistanceText(double metres, TrackEditorUnit unit)
{
    return TrackEditorLengthText(metres / MetresPerMile, unit);
}

std::optional<double> TrackEditorLengthMiles(const QString &text, TrackEditorUnit unit)
{
    const std::optional<double> value = trackEditorNumber(text);
    if (!value)
        return std::nullopt;
    switch (unit) {
    case TrackEditorUnit::Metres:
        return *value / MetresPerMile;
    case TrackEditorUnit::Inches:
        return *value / InchesPerMile;
    case TrackEditorUnit::Miles:
        break;
    }
    return value;
}

std::optional<double> TrackEditorDistanceMetres(const QString &text, TrackEditorUnit unit)
{
    const std::optional<double> miles = TrackEditorLengthMiles(text, unit);
    if (!miles)
        return std::nullopt;
    return unit == TrackEditorUnit::Metres ? trackEditorNumber(text)
                                           : std::optional<double>(*miles * MetresPerMile);
}

QString TrackEditorSectionType(
    bool phy, bool log, bool spd, bool pit, bool intermediate, bool custom)
{
    QString type = phy ? u"S"_s : log ? u"L"_s : QString();
    if (spd)
        type += u'T';
    if (pit)
        type += u'P';
    if (intermediate)
        type += u'I';
    if (custom)
        type += u'C';
    return type;
}

QString TowTimeLinesFromText(const QString &text)
{
    QString list = text;
    if (list.isEmpty())
        return list;
    if (!list.startsWith(u','))
        list.prepend(u',');
    if (!list.endsWith(u','))
        list.append(u',');
    return list;
}

QString GeneratedSectionName(int n)
{
    // Never cut: a hundredth section must not take the name of the tenth.
    return u"S"_s + QString::number(n).rightJustified(2, u'0');
}

bool ApplyTimelineToSections(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    if (track.TimeLines.length() == 0)
        return false;
    std::vector<TTimeLine> lines;
    for (int64_t n = 0; n < track.TimeLines.length(); ++n) {
        // A line moves in front only of the lines strictly further round.
        const TTimeLine &line = track.TimeLines[n];
        auto at = lines.end();
        while (at != lines.begin() && (at - 1)->LapDistance > line.LapDistance)
            --at;
        lines.insert(at, line);
    }
    track.TimeLines.setLength(0);
    for (const TTimeLine &line : lines) {
        const int64_t n = track.TimeLines.length();
        track.TimeLines.setLength(n + 1);
        track.TimeLines[n] = line;
    }

    std::vector<TSectionData> sections;
    for (int64_t n = 0; n < track.SectionList.length(); ++n) {
        if (track.SectionList[n].SectionType != u"S"_s)
            sections.push_back(track.SectionList[n]);
    }
    const auto physical = [](const TTimeLine &from, const TTimeLine &to, int number) {
        TSectionData section;
        section.Name = GeneratedSectionName(number);
        section.StartLine = from.Name;
        section.EndLine = to.Name;
        section.StartDistance = from.LapDistance;
        section.EndDistance = to.LapDistance;
        section.Length = (to.LapDistance - from.LapDistance) / MetresPerMile;
        section.SectionType = u"S"_s;
        return section;
    };
    int number = 0;
    size_t open = 0;
    for (size_t n = 1; n < lines.size(); ++n) {
        if (lines[n].Pit)
            continue;
        sections.push_back(physical(lines[open], lines[n], ++number));
        open = n;
    }
    if (track.LapLengthMetres <= 0)
        track.LapLengthMetres = track.TrackLength * MetresPerMile;
    TSectionData closing = physical(lines[open], lines.front(), ++number);
    closing.EndDistance = track.LapLengthMetres;
    closing.Length = (closing.EndDistance - closing.StartDistance) / MetresPerMile;
    sections.push_back(closing);

    track.SectionList.setLength(0);
    track.SectionList.setLength(int64_t(sections.size()));
    for (size_t n = 0; n < sections.size(); ++n)
        track.SectionList[int64_t(n)] = sections[n];
    track.Sections = int32_t(sections.size());

    if (FindSectionIndex(model, model.PitLaneSection) < 0) {
        TSectionData pit;
        pit.Name = model.PitLaneSection;
        pit.Alias = model.PitLaneSection;
        pit.Length = 0.1242742384474668; // 200 metres
        pit.StartDistance = track.TrackLength * MetresPerMile - 100;
        pit.EndDistance = 100;
        pit.StartLine = u"PI"_s;
        pit.EndLine = u"PO"_s;
        pit.SectionType = u"P"_s;
        pit.Enabled = true;
        pit.Int93 = -1;
        const int64_t n = track.SectionList.length();
        track.SectionList.setLength(n + 1);
        track.SectionList[n] = pit;
        track.Sections = int32_t(n + 1);
    }
    return true;
}

} // namespace vantrel
