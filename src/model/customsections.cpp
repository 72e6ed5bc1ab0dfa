/*
 * Turns section entries of the track INI into rows of the model's SectionList and then has the
 * track model rebuilt around them. LoadCustomSections runs both steps inside one
 * KeepingLineTablesByName call, so reading and rebuilding count as a single change to what is
 * filed by name. Reading comes first because the rebuild works on the list it leaves. A missing
 * INI or an excessive count ends only the reading; the rebuild is still considered.
 */
#include "model/customsections.h"

#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "model/trackmodel.h"
#include "model/tracknames.h"
#include "platform/inifile.h"

#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

double lineDistanceOrZero(SessionModel &model, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    // A negative index gives distance 0, so a section with such an end is measured from or to 0.
    return index >= 0 ? model.TrackData.TimeLines[index].LapDistance : 0;
}

void addCustomSection(SessionModel &model, const IniFile &ini, const QString &name)
{
    TTrackData &track = model.TrackData;
    TSectionData section; // Enabled stays false: the feed never reports it
    section.Name = name;
    section.Alias = ini.readString(u"Alias"_s, name, name);
    section.StartLine = ini.readString(name, u"Start"_s, QString());
    section.EndLine = ini.readString(name, u"End"_s, QString());
    section.SectionType = u"C"_s;
    section.StartDistance = lineDistanceOrZero(model, section.StartLine);
    section.EndDistance = lineDistanceOrZero(model, section.EndLine);
    double length = (section.EndDistance - section.StartDistance) / MetresPerMile;
    // Written as a negation so that equal distances also gain a lap. Start 3000 m and end 500 m on
    // a 2.5-mile track give -1.55 + 2.5, about 0.95 miles.
    if (!(section.EndDistance > section.StartDistance))
        length += track.TrackLength; // runs across the control line
    // Ends that lie more than a lap apart, or a NaN, fail this test and give 0.
    section.Length = (length >= 0 && length <= track.TrackLength) ? length : 0;
    track.SectionList.append(std::move(section));
    track.Sections = static_cast<int32_t>(track.SectionList.length());
}

void readCustomSections(SessionModel &model, const QString &trackIniFile)
{
    if (trackIniFile.isEmpty() || !QFileInfo::exists(trackIniFile))
        return;
    const IniFile ini(trackIniFile);
    // Without the key, -1 keeps the loop from running; a value of 2 reads Section_0 to Section_2.
    const int32_t last = ini.readInteger(u"Track"_s, u"Sections"_s, -1);
    if (last >= MaxTrackSections) {
        model.DiagnosticLog.writeLine(
            u"*** Error in LoadCustomSections: %1 custom sections in %2"_s.arg(last + 1).arg(
                trackIniFile));
        return;
    }
    for (int32_t i = 0; i <= last; ++i) {
        const QString name
            = ini.readString(u"Sections"_s, u"Section_"_s + QString::number(i), QString())
                  .trimmed();
        if (name.isEmpty())
            continue;
        if (!ini.readString(name, u"Type"_s, QString()).contains(u'C'))
            continue;
        const int32_t index = FindSectionIndex(model, name);
        if (index < 0) {
            addCustomSection(model, ini, name);
        } else {
            TSectionData &existing = model.TrackData.SectionList[index];
            if (existing.SectionType.contains(u'L'))
                existing.SectionType = u"C"_s;
        }
    }
}

} // namespace

void LoadCustomSections(SessionModel &model, const TrackModelContext &context)
{
    // The custom sections join the list and the rebuild sorts lines and sections again: what is
    // filed under them follows by name.
    KeepingLineTablesByName(model, [&] {
        readCustomSections(model, context.trackIniFile);
        if (model.TrackData.CustomDefined && !model.TrackData.TimeLines.isEmpty())
            return;
        // Caught inside the callback, so a failed rebuild still returns normally to
        // KeepingLineTablesByName.
        try {
            BuildTrackModel(model, true, context);
        } catch (const std::exception &) {
            model.DiagnosticLog.writeLine(u"Error sort track in LoadCustomSections"_s);
        }
    });
}

} // namespace vantrel
