/*
 * Reads a timeline record into the track model in two passes and reports start/finish lines that
 * disagree with the model. The first pass adds lines and collects names and distances in a local
 * list; the second writes the distances, once the offset of the control line is known. The lines
 * are then folded into one lap and sorted, and the resulting old-to-new map moves the tables
 * indexed by line before the stored indexes are looked up again by name. The text of the last
 * accepted record is kept in the track so that a repeat is skipped.
 */
#include "feed/timelinerecord.h"

#include "common/textutils.h"
#include "common/units.h"
#include "feed/feedlimits.h"
#include "feed/feednumbers.h"
#include "feed/timegear.h"
#include "model/sessionmodel.h"
#include "model/timelineremap.h"
#include "model/tracklookups.h"
#include "platform/win1252.h"

#include <QLocale>

#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {


// Cuts the field off the front of rest, so the order of the calls must follow the order of the
// fields in the record.
QByteArray nextTrimmedField(QByteArray &rest)
{
    static const QByteArray sep(1, TTimeGear::FieldSeparator);
    return NextFieldAnsi(sep, rest).trimmed();
}

// The track length in the program's number format. Group separators are not
// accepted, so "1.5" never reads as fifteen under a locale whose group
// separator is the point.
bool readLocaleMiles(const QByteArray &field, double &miles)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(decodeWindows1252(field), &ok);
    // On failure miles is left untouched, and the caller keeps the track length it had.
    if (!ok || !std::isfinite(value))
        return false;
    miles = value;
    return true;
}

// An unreadable number does not fail the record: a bad count reads as no lines, a bad distance as
// 0 inches.
int32_t integerOrZero(const QByteArray &field, bool hexadecimal)
{
    try {
        return ParseFeedInteger(field, hexadecimal);
    } catch (const FeedConversionError &) {
        return 0;
    }
}

// The line's index, appending it when the track lacks it; bounded so that a
// stream of records naming new lines cannot grow the track without end.
int32_t findOrAddLine(SessionModel &model, const QString &name)
{
    const int32_t index = FindOrAddTimeLine(model, name, false);
    if (index >= 0)
        return index;
    // The name and size checks come after the look-up, so they apply only to a line that would be
    // added.
    if (name.isEmpty())
        throw FeedRecordError("timing line without a name");
    if (model.TrackData.TimeLines.length() >= MaxFeedTimingLines)
        throw FeedRecordError("more than " + std::to_string(MaxFeedTimingLines) + " timing lines");
    return FindOrAddTimeLine(model, name, true);
}

// Adds the lap while the distance is below 0, as often as that takes; a
// distance many laps away is folded with one division so a tiny track length
// cannot keep the decoder looping.
double foldUp(double distance, double lap)
{
    // The lap must be above 0; both callers check TrackLength first. With a lap of 4000, -9000
    // becomes -5000, -1000, then 3000.
    for (int step = 0; step < 4 && distance < 0; ++step)
        distance += lap;
    if (distance < 0) {
        // The remainder keeps the sign of the distance, hence the last addition: -34000 with a lap
        // of 4000 leaves -2000, which becomes 2000.
        distance = std::fmod(distance, lap);
        if (distance < 0)
            distance += lap;
    }
    return distance;
}

// Subtracts the lap while the distance is above it; exactly one lap stays.
double foldDown(double distance, double lap)
{
    for (int step = 0; step < 4 && distance > lap; ++step)
        distance -= lap;
    if (distance > lap) {
        distance = std::fmod(distance, lap);
        // A whole number of laps leaves remainder 0, but repeated subtraction would have stopped
        // at one lap, so the lap is restored.
        if (distance == 0)
            distance = lap;
    }
    return distance;
}

struct ListedLine
{
    QString name;
    double metres = 0;
};

// Folds every line into the lap and sorts the list by distance (insertion
// sort, stable; at equal distances lines whose names contain "P" go after
// the others). Returns the new position of each line, by old position.
std::vector<int32_t> foldAndSortLines(TTrackData &track)
{
    DynArray<TTimeLine> &lines = track.TimeLines;
    const double lap = track.TrackLength * MetresPerMile;
    std::vector<int32_t> originOf(size_t(lines.length()));
    for (size_t i = 0; i < originOf.size(); ++i)
        originOf[i] = int32_t(i);

    // Each line is folded just before it is inserted, so the lines in front of it are already
    // folded and in order. Lines the record did not list take part too.
    for (int64_t i = 0; i < lines.length(); ++i) {
        if (track.TrackLength > 0) {
            double &distance = lines[i].LapDistance;
            distance = foldDown(foldUp(distance, lap), lap);
        }
        for (int64_t j = i; j > 0; --j) {
            const TTimeLine &before = lines[j - 1];
            const TTimeLine &moving = lines[j];
            if (!(before.LapDistance > moving.LapDistance
                    || (before.LapDistance == moving.LapDistance && before.Name.contains(u'P'))))
                break;
            std::swap(lines[j - 1], lines[j]);
            // The old positions are swapped along with the lines, so originOf[p] stays the old
            // position of the line now at p.
            std::swap(originOf[size_t(j - 1)], originOf[size_t(j)]);
        }
    }

    std::vector<int32_t> newIndexOf(originOf.size());
    for (size_t position = 0; position < originOf.size(); ++position)
        newIndexOf[size_t(originOf[position])] = int32_t(position);
    return newIndexOf;
}

bool isIdentity(const std::vector<int32_t> &newIndexOf)
{
    for (size_t i = 0; i < newIndexOf.size(); ++i) {
        if (newIndexOf[i] != int32_t(i))
            return false;
    }
    return true;
}

void refreshLineIndexes(SessionModel &model)
{
    TTrackData &track = model.TrackData;
    const auto indexOrZero = [&model](const QString &name) {
        const int32_t index = FindOrAddTimeLine(model, name, false);
        return index < 0 ? 0 : index;
    };
    track.ControlLineIndex = indexOrZero(track.ControlLine);
    track.PitControlLineIndex = indexOrZero(track.PitControlLine);
    track.StartLineIndex = indexOrZero(track.StartLine);
    track.OutLapIndex = FindSectionIndex(model, track.OutLap);
    track.InLapIndex = FindSectionIndex(model, track.InLap);
    // Unlike the indexes above that fall back to 0, the pit lines keep the negative result when
    // the name is not found.
    model.PitInLineIndex = FindOrAddTimeLine(model, model.PitInLine, false);
    model.PitOutLineIndex = FindOrAddTimeLine(model, model.PitOutLine, false);
}

} // namespace

int32_t ProcessTimelineMessage(
    SessionModel &model, const QByteArray &record, QString &feedStatusText)
{
    TTrackData &track = model.TrackData;
    const QString recordText = decodeWindows1252(record);
    if (recordText == track.LastTimelineRecord || track.LastTrackRecord.isEmpty()
        || track.LastTrackRecord == u"X"_s)
        return 0;

    QByteArray rest = record;
    for (int field = 1; field <= 6; ++field)
        nextTrimmedField(rest);
    double miles = 0;
    if (readLocaleMiles(nextTrimmedField(rest), miles))
        track.TrackLength = miles;
    // The count is hexadecimal, so "10" announces 16 lines, while the distances below are decimal.
    const int32_t count = RequireFeedTimingLineCount(integerOrZero(nextTrimmedField(rest), true));

    std::vector<ListedLine> listed;
    listed.reserve(size_t(count));
    QString trackStartFinish;
    QString pitStartFinish;
    double offset = 0;
    for (int32_t t = 0; t < count; ++t) {
        QString name = decodeWindows1252(nextTrimmedField(rest));
        const QByteArray type = nextTrimmedField(rest);
        const QByteArray distanceText = nextTrimmedField(rest);
        if (!name.contains(u'*')) {
            findOrAddLine(model, name);
        } else {
            name.remove(u'*');
            if (FindOrAddTimeLine(model, name, false) < 0) {
                // No distance of this record has been written yet at this point, as that waits for
                // the second pass.
                track.LastTimelineRecord.clear();
                feedStatusText = u"$U SF Line "_s + name + u" not found."_s;
                return 0;
            }
            if (type == "P")
                pitStartFinish = name;
            else
                trackStartFinish = name;
            feedStatusText = u"$U SF Line "_s + name + u" found "_s
                + decodeWindows1252(distanceText) + u" inches from SF."_s;
        }
        const double metres = integerOrZero(distanceText, false) / InchesPerMile * MetresPerMile;
        // The control line may stand anywhere in the list, so the shift is applied only after the
        // loop. With it at 304.8 m, a line at 152.4 m lands at -152.4 and, on a 4000 m lap, is
        // folded to 3847.6. It stays 0 when the control line is not listed.
        if (name == track.ControlLine)
            offset = -metres;
        listed.push_back({name, metres});
    }

    const double lap = track.TrackLength * MetresPerMile;
    for (const ListedLine &line : listed) {
        const int32_t index = FindOrAddTimeLine(model, line.name, true);
        double distance = line.metres + offset;
        if (track.TrackLength > 0)
            distance = foldUp(distance, lap);
        track.TimeLines[index].LapDistance = distance;
    }

    const std::vector<int32_t> newIndexOf = foldAndSortLines(track);
    // The tables must move while the map still describes this reorder; an unchanged order needs no
    // move.
    if (!isIdentity(newIndexOf))
        RemapTimeLineTables(model, newIndexOf);
    refreshLineIndexes(model);

    // A single marked line stands for both track and pits. If only SF is marked and PitControlLine
    // is SFP, the result is a map check with "SF,SF".
    if (trackStartFinish.isEmpty())
        trackStartFinish = pitStartFinish;
    else if (pitStartFinish.isEmpty())
        pitStartFinish = trackStartFinish;
    // Without any marked line the record is not remembered, so its next copy is processed again.
    if (!trackStartFinish.isEmpty() && !pitStartFinish.isEmpty())
        track.LastTimelineRecord = recordText;

    if (trackStartFinish == track.ControlLine && pitStartFinish == track.PitControlLine)
        return 0;
    feedStatusText = trackStartFinish + u',' + pitStartFinish;
    return TTimeGear::ResultTrackMapCheck;
}

} // namespace vantrel
