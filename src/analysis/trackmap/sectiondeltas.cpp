/*
 * Turns the time differences between two laps into coloured strokes along the track and boxed
 * labels beside it, as plain drawing data. DrawSectionDeltas drives the rest in four loops:
 * section strokes, trap strokes, section labels, trap labels. An item's extent in metres indexes
 * the list of screen points, and the lap times give its colour; the label loops add texts, place
 * and box. Those two loops share one running index into the kept label list and one font colour
 * handed from label to label, so their order matters. Trap times are looked up by the trap's index
 * in the section list.
 */
#include "analysis/trackmap/sectiondeltas.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sectionplaces.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/checked.h"

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Ranks 1 to 3 have colours of their own; 0, negative ranks and 4 upward share DeltaR, so a loss
// without a rank still shows as a loss.
TColor rankColor(int32_t rank, const DeltaColors &colors)
{
    switch (rank) {
    case 1:
        return colors.DeltaR1;
    case 2:
        return colors.DeltaR2;
    case 3:
        return colors.DeltaR3;
    default:
        return colors.DeltaR;
    }
}

// A trap is left off when its name is a pit-lane trap ("P" and more); "P"
// alone is a trap of its own.
bool deltasPitLaneTrap(const QString &name)
{
    return name.size() >= 2 && name.startsWith(u'P');
}

int32_t deltasTimeUnitOf(const TSessionInfo &session)
{
    // A unit of 0 or below counts as 1, because time differences are divided by it.
    return std::max(session.TimeUnit, 1);
}

// The image position of a label corner or leader end, kept on the image.
int32_t limited(int32_t value, int32_t maximum)
{
    // The lower bound is applied last, so a negative maximum gives 0.
    return std::max(0, std::min(value, maximum));
}

struct LabelGeometry
{
    int32_t width = 0; // tw
    int32_t height = 0; // th
};

// Moves place so that a box tw wide and 2 th high stays inside the image.
QPoint keepInsideImage(QPoint place, const LabelGeometry &g, const AnalysisDrawArea &area)
{
    int32_t l = place.x();
    int32_t t = place.y();
    // place is relative to the drawing area but the limit to the image, so area.left is added for
    // the test and taken off the result. With an image 800 wide, left 10 and a box 100 wide, l =
    // 750 would end at 860; l becomes 800 - 100 - 1 - 10 = 689 and the box ends at 799.
    if (l + area.left + g.width > area.imageWidth - 1)
        l = area.imageWidth - g.width - 1 - area.left;
    // Tested after the right edge, so the left edge decides for a box wider than the image.
    if (l + area.left < 0)
        l = area.left;
    if (t + area.top + 2 * g.height > area.imageHeight - 5)
        t = area.imageHeight - 2 * g.height - 5 - area.top;
    if (t + area.top < 0)
        t = area.top;
    return {l, t};
}

// The box, texts and leader of a label whose control stands at place.
void layOutBox(SectionLabelDrawing &out, const QPoint &place, const LabelGeometry &g,
    const AnalysisDrawArea &area, const QPoint &middle, bool leader)
{
    const int32_t maxX = area.imageWidth - 2 + area.left;
    const int32_t maxY = area.imageHeight - 2 + area.top;
    const int32_t x1 = limited(place.x() + area.left, maxX);
    const int32_t y1 = limited(place.y() + area.top, maxY);
    // The leader runs from the box's top left corner to the middle, both moved from area to image
    // coordinates and clamped, so a middle outside the image still gives a line within the limits.
    if (leader)
        out.leader = QLine(
            x1, y1, limited(middle.x() + area.left, maxX), limited(middle.y() + area.top, maxY));
    out.boxed = true;
    // The fill covers x1 .. x2 - 1 and y1 .. y2 - 1.
    const int32_t x2 = limited(x1 + g.width, maxX);
    // Two text rows of equal height, labelText in the upper and deltaText in the lower. Near the
    // limit the box loses height while its corner stays.
    const int32_t y2 = limited(y1 + 2 * g.height, maxY);
    out.box = QRect(x1, y1, x2 - x1, y2 - y1);
    out.drawsText = true;
    out.textAt = QPoint(x1, y1);
    out.deltaAt = QPoint(x1, limited(y1 + g.height, maxY));
}

QString percentText(double value, int32_t reportDigits)
{
    // Percentages get two decimals at most, fewer when the report setting is lower.
    return DeltaNumberText(value, std::min(reportDigits, 2)) + u'%';
}

} // namespace

SectionExtent DeltaSectionExtent(const TSectionData &section, double trackLengthMiles, bool wrap)
{
    SectionExtent e;
    e.end = truncTo<int64_t>(section.EndDistance);
    // The test follows the truncation, so an EndDistance of 0.4 is taken as the full lap as well.
    if (e.end == 0)
        e.end = truncTo<int64_t>(trackLengthMiles * MetresPerMile);
    e.start = truncTo<int64_t>(double(e.end) - section.Length * MetresPerMile);
    if (wrap) {
        if (e.start < 0)
            e.start = truncTo<int64_t>(double(e.start) + trackLengthMiles * MetresPerMile);
        // A section crossing the line now starts beyond its end and shrinks to one point. On a
        // 3000 m lap, end 100 and length 300 m give start -200, then 2800; end is raised to 2800,
        // and mid is 2800 too.
        if (e.start > e.end)
            e.end = e.start;
    }
    e.mid = e.start + (e.end - e.start) / 2;
    return e;
}

QPoint TrackPointAt(const std::vector<QPoint> &screenTrack, int64_t metre)
{
    if (screenTrack.empty())
        return {};
    // The list holds one point per metre, so metre is the index. A negative metre also gives the
    // last point, not the first.
    if (metre < 0 || metre >= int64_t(screenTrack.size()))
        return screenTrack.back();
    return screenTrack[size_t(metre)];
}

std::vector<QPoint> SectionStrokePoints(
    const std::vector<QPoint> &screenTrack, int64_t start, int64_t end, int32_t smoothFactor)
{
    if (screenTrack.empty())
        return {};
    // A factor of 0 would divide by zero and a negative one would step backwards, so both count as
    // 1.
    const int64_t step = std::max(smoothFactor, 1);
    const int64_t count = std::llabs(end - start) / step + 1;
    std::vector<QPoint> points;
    points.reserve(size_t(count));
    for (int64_t j = 0; j < count; ++j)
        points.push_back(TrackPointAt(screenTrack, start + j * step));
    // The last stepped point is replaced by the end, not followed by it. With step 10, 10 to 35
    // gives the points at 10, 20 and 35, and 10 to 15 gives the one at 15 alone. count is at least
    // 1, so back() exists.
    points.back() = TrackPointAt(screenTrack, end);
    return points;
}

std::optional<int32_t> LapSectionTime(const TLapTimes &lap, int64_t section)
{
    // A missing entry gives nullopt, while a stored time of 0 or below is returned as it is;
    // callers that need a real time test for 1 or more.
    if (section < 0 || section >= lap.SectionTimes.length())
        return std::nullopt;
    return lap.SectionTimes[section].SectionTime;
}

TColor SectionDeltaColor(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d,
    int64_t section, int64_t sectionCount, TColor trackColor, const DeltaColors &colors, bool label)
{
    const std::optional<int32_t> at = LapSectionTime(a, section);
    const std::optional<int32_t> bt = LapSectionTime(b, section);
    // A d whose entry count differs from the track's is ignored as a whole, and the two laps are
    // compared directly.
    if (d.SectionTimes.length() == sectionCount) {
        const std::optional<int32_t> dt = LapSectionTime(d, section);
        // Time and rank both come from d, so a and b are not consulted for a loss: a difference of
        // 300 with rank 2 gives DeltaR2.
        if (dt && *dt >= 1)
            return rankColor(d.SectionTimes[section].Rank, colors);
        if (label || (at && bt && *at >= 1 && *bt >= 1))
            return colors.DeltaG;
        return trackColor;
    }
    if (at && bt && *bt >= 1)
        return *at > *bt ? colors.DeltaR : colors.DeltaG;
    return trackColor;
}

TColor TrapDeltaColor(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d, int64_t section,
    TColor trackColor, const DeltaColors &colors)
{
    // Unlike for sections, an entry for this one section is enough; d need not cover the track.
    // Its rank is not used.
    if (const std::optional<int32_t> dt = LapSectionTime(d, section))
        return *dt >= 1 ? colors.DeltaR : colors.DeltaG;
    const std::optional<int32_t> at = LapSectionTime(a, section);
    const std::optional<int32_t> bt = LapSectionTime(b, section);
    // Without an entry in d the fixed trap colours apply, not the configurable ones. Equal times
    // give TrapGainColor.
    if (at && bt && *bt >= 1)
        return *at > *bt ? TrapLossColor : TrapGainColor;
    return trackColor;
}

QString DeltaNumberText(double value, int32_t decimals)
{
    return FixedSecondsText(value, 6, decimals);
}

SectionLabelState &EnsureSectionLabel(SessionModel &model, SectionLabelStates &labels, size_t k,
    int32_t section, TColor color, const QPoint &newPlace, const QPoint &screenPoint,
    const MapTransform &transform)
{
    // Growing the list may move its entries, so a reference returned by an earlier call must not
    // be used after this one.
    if (labels.size() < k + 1)
        labels.resize(k + 1);
    // Colour and tag are set at creation only; a later pass with another colour leaves them as
    // they were.
    if (!labels[k]) {
        SectionLabelState state;
        state.color = color;
        state.tag = section;
        // section is used as an index without a check, so the caller must pass one that lies
        // within SectionList.
        const TSectionData &s = model.TrackData.SectionList[section];
        // A 0 in either coordinate counts as no place stored.
        if (s.MapX != 0 && s.MapY != 0) {
            state.place = MapPointToScreen(transform, QPoint(s.MapX, s.MapY));
        } else {
            state.place = newPlace;
            // The place is kept in map coordinates, so a label created again under another zoom or
            // offset goes back to the same map point.
            StoreSectionLabelPlace(model, section, ScreenToMap(transform, screenPoint));
        }
        labels[k] = state;
    }
    return *labels[k];
}

SectionDeltasDrawing DrawSectionDeltas(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const TLapTimes &a, const TLapTimes &b, const TLapTimes &d, SectionLabelStates &labels,
    const AnalysisMapStyle &style)
{
    SectionDeltasDrawing out;
    const TSessionInfo &session = model.ViewSessionInfo;
    const int32_t timeUnit = deltasTimeUnitOf(session);
    const double trackLength = model.TrackData.TrackLength;
    const int64_t sectionCount = model.TrackData.SectionList.length();
    const AnalysisDrawArea &area = style.area;

    // Strokes of the sections: a section reaching back past the start/finish
    // line is not stroked, since its band would run the wrong way round.
    for (int64_t i = 0; i < sectionCount; ++i) {
        const TSectionData &s = model.TrackData.SectionList[i];
        if (!WantsSectionLabel(s.SectionType, style.sections))
            continue;
        // Without wrapping, a start before the line stays negative, which the next test relies on.
        const SectionExtent e = DeltaSectionExtent(s, trackLength, false);
        if (e.start < 0 || e.end < 0)
            continue;
        out.strokes.push_back({int32_t(i), false, e.start, e.end,
            SectionDeltaColor(a, b, d, i, sectionCount, style.trackColor, style.colors, false),
            style.trackWidth,
            SectionStrokePoints(screenTrack, e.start, e.end, style.smoothFactor)});
    }

    const DynArray<TSectionData> traps = model.TrackData.TrapSections;
    if (!style.hideSpeedTraps) {
        for (int64_t t = 0; t < traps.length(); ++t) {
            if (deltasPitLaneTrap(traps[t].Name))
                continue;
            // Lap times are held by section index, so the trap is first found by name in the
            // section list; one without a match is left out.
            const int32_t i = FindSectionIndex(model, traps[t].Name);
            if (i < 0 || i >= sectionCount)
                continue;
            // Wrapped, a trap that crosses the line becomes a single point at its start instead of
            // being left out.
            const SectionExtent e
                = DeltaSectionExtent(model.TrackData.SectionList[i], trackLength, true);
            out.strokes.push_back({i, true, e.start, e.end,
                TrapDeltaColor(a, b, d, i, style.trackColor, style.colors), style.trackWidth,
                SectionStrokePoints(screenTrack, e.start, e.end, style.smoothFactor)});
        }
    }

    // k counts the labels drawn, not the sections, and runs on into the trap loop. An entry
    // therefore belongs to the same section between passes only while the same kinds are shown in
    // the same order.
    size_t k = 0;
    TColor fontColor = style.fontColor;
    for (int64_t i = 0; i < sectionCount; ++i) {
        if (!WantsSectionLabel(model.TrackData.SectionList[i].SectionType, style.sections))
            continue;
        // Held by value, because EnsureSectionLabel may write the section's place into the model
        // while s is still needed below.
        const TSectionData s = model.TrackData.SectionList[i];
        SectionLabelDrawing label;
        label.label = int32_t(k);
        label.section = int32_t(i);
        label.boxColor
            = SectionDeltaColor(a, b, d, i, sectionCount, style.trackColor, style.colors, true);
        // The colour chosen for one label is the input for the next, across both label loops.
        fontColor = ContrastingTextColor(label.boxColor, fontColor);
        label.textColor = fontColor;

        const QString name = style.useAlternateSectionNames ? s.Alias : s.Name;
        label.labelText = name;
        if (i < a.SectionTimes.length() && a.SectionTimes[i].Rank >= 1)
            label.labelText += u" ["_s + QString::number(a.SectionTimes[i].Rank) + u']';
        const std::optional<int32_t> at = LapSectionTime(a, i);
        const std::optional<int32_t> bt = LapSectionTime(b, i);
        // The percentage divides by bv and the speed by both times, so each must be at least 1.
        if (at && bt && *at >= 1 && *bt >= 1) {
            const double av = *at;
            const double bv = *bt;
            if (!style.showSpeed) {
                // Session times become seconds here, positive when a is slower: 31000 against
                // 30000 with a time unit of 1 gives 1.0.
                label.deltaText = DeltaNumberText(
                    (av - bv) / 1000.0 / timeUnit, std::min(style.reportDigits, session.Decimals));
            } else {
                // The difference of the average speeds over the section, in miles per hour, with
                // the sign opposite to the time: over 1 mile, 31000 against 30000 gives about
                // 116.13 - 120 = -3.87.
                double speed = (1.0 / av - 1.0 / bv) * s.Length * MsPerHour * timeUnit;
                if (session.Metric)
                    speed *= KmPerMile;
                label.deltaText = DeltaNumberText(speed, std::min(style.reportDigits, 3));
            }
            if (!style.hidePercent) {
                // A loss reads as a negative percentage of b's time: 31000 against 30000 gives
                // about -3.33.
                label.labelText += u' ' + percentText((av - bv) / bv * -100.0, style.reportDigits);
                const std::optional<int32_t> dt = LapSectionTime(d, i);
                // The section's share of the whole lap's loss, again negative: 1000 of 4000 gives
                // -25. The test on d.LapTime keeps the divisor positive, so a lap with no overall
                // loss shows no share.
                if (d.LapTime >= 1 && dt)
                    label.deltaText += u'/'
                        + percentText(double(*dt) / double(d.LapTime) * -100.0, style.reportDigits);
            }
        }

        const SectionExtent e = DeltaSectionExtent(s, trackLength, true);
        const QPoint middle = TrackPointAt(screenTrack, e.mid);
        // Centred on the middle and one text height above it, in image coordinates. ScreenToMap
        // gets this point, while the control's own place has the area offsets taken off.
        const QPoint screen(middle.x() - style.canvasText.width(s.Name) / 2 + area.left,
            middle.y() - style.canvasText.height(s.Name) + area.top);
        SectionLabelState &control
            = EnsureSectionLabel(model, labels, k, int32_t(i), label.boxColor,
                QPoint(screen.x() - area.left, screen.y() - area.top), screen, style.transform);
        control.caption = name;

        // The box is as wide as the wider of its two texts, so both have to be complete by now.
        const LabelGeometry g {std::max(style.targetText.width(label.labelText),
                                   style.targetText.width(label.deltaText)),
            style.targetText.height(s.Name)};
        // The corrected place is written back to the control, so the next pass starts from it.
        control.place = keepInsideImage(control.place, g, area);
        layOutBox(label, control.place, g, area, middle, e.end >= 1);
        out.labels.push_back(std::move(label));
        ++k;
    }

    if (!style.hideSpeedTraps) {
        for (int64_t t = 0; t < traps.length(); ++t) {
            const TSectionData &trap = traps[t];
            // The length test applies to labels only; a trap of length 0 can still have a stroke.
            if (deltasPitLaneTrap(trap.Name) || trap.Length <= 0)
                continue;
            const int32_t i = FindSectionIndex(model, trap.Name);
            if (i < 0 || i >= sectionCount)
                continue;
            const TSectionData s = model.TrackData.SectionList[i];
            SectionLabelDrawing label;
            label.label = int32_t(k);
            label.section = i;
            label.trap = true;

            SectionExtent e;
            e.end = truncTo<int64_t>(s.EndDistance);
            QPoint screen;
            QPoint middle;
            // With a negative end there is no point on the track: screen and middle stay at (0,
            // 0), and the leader is left out below because e.end is under 1.
            if (e.end < 0) {
                e.start = e.end;
            } else {
                e = DeltaSectionExtent(s, trackLength, true);
                middle = TrackPointAt(screenTrack, e.mid);
                screen = QPoint(middle.x() - style.canvasText.width(trap.Name) / 2 + area.left,
                    middle.y() + area.top);
            }

            const std::optional<int32_t> at = LapSectionTime(a, i);
            const std::optional<int32_t> bt = LapSectionTime(b, i);
            if (at && bt && *at >= 1 && *bt >= 1) {
                const double av = *at;
                const double bv = *bt;
                double speed = (1.0 / av - 1.0 / bv) * MsPerHour * timeUnit * s.Length;
                if (session.Metric)
                    speed *= KmPerMile;
                // Traps show a speed whatever showSpeed says, with decimals limited by the
                // session's setting, not by 3 as for sections.
                label.deltaText
                    = DeltaNumberText(speed, std::min(style.reportDigits, session.Decimals));
                if (!style.hidePercent)
                    label.deltaText
                        += u'/' + percentText((av - bv) / bv * -100.0, style.reportDigits);
            }
            label.boxColor = TrapLabelColor;
            fontColor = ContrastingTextColor(TrapLabelColor, fontColor);
            label.textColor = fontColor;

            // A new trap label is placed at its point as it is, area offsets
            // included, where section labels have them taken off.
            SectionLabelState &control = EnsureSectionLabel(
                model, labels, k, i, TrapLabelColor, screen, screen, style.transform);
            // A trap without an alias falls back to its own name.
            label.labelText
                = style.useAlternateSectionNames && !s.Alias.isEmpty() ? s.Alias : trap.Name;
            control.caption = label.labelText;

            const LabelGeometry g {std::max(style.targetText.width(label.labelText),
                                       style.targetText.width(label.deltaText)),
                style.targetText.height(trap.Name)};
            control.place = keepInsideImage(control.place, g, area);
            layOutBox(label, control.place, g, area, middle, e.end >= 1);
            out.labels.push_back(std::move(label));
            ++k;
        }
    }
    return out;
}

} // namespace vantrel
