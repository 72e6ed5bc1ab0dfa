/*
 * Builds a MapLayer, the strokes, tags, texts and marks of one track-map picture, and decides when
 * an existing layer can be reused. LayerBuilder::build runs in a fixed order: pit lane, track and
 * colouring, start/finish mark, timing lines, custom labels, trap places. Each step adds to
 * m_layer, while m_taken gathers the occupied space so that timing-line texts placed later can
 * move clear of it. Exceptions are caught around single steps or items, so one that fails leaves
 * the rest to be drawn. MapDrawingPass works on a shared MapPassState to keep passes from
 * overlapping and to skip rebuilding a layer that still holds.
 */
#include "analysis/trackmap/maplayer.h"

#include "common/colorutils.h"
#include "common/textutils.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/lapdeltas.h"
#include "model/sectionbests.h"
#include "model/sectionplaces.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "model/tracklookups.h"
#include "model/trackmapedits.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vantrel {

namespace {

// A quarter and a half turn as the marks have always been turned; keeping
// them short of pi / 2 and pi keeps the ends where they were drawn before.
constexpr int32_t LayerTickReach = 25; // points along the polyline to a mark's end
// A label that would cover taken space moves to the nearest free spot, tried in rings this many
// pixels apart, at most MaxLabelShift away.
constexpr int32_t LabelStep = 2;
constexpr int32_t MaxLabelShift = 40;
constexpr double FallbackBandWidth = 5;

// Gives the null character for an empty text, so switches on the result fall through to their
// default case.
QChar firstLetter(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

// Without a TextExtent callback the size is an invalid QSize. A label box made from it is empty,
// and FreeLabelPlace returns such a box's corner unmoved.
QSize extentOf(
    const MapLayerOptions &options, const QString &text, MapFontRole font, int32_t customLabel = -1)
{
    return options.TextExtent ? options.TextExtent(text, font, customLabel) : QSize();
}

// Whether line, with reach pixels either side, touches box: the segment clipped to the box grown
// by reach keeps a part (Liang-Barsky; the edges count as inside).
bool bandTouches(const QLine &line, int32_t reach, const QRect &box)
{
    // Growing the box by reach replaces widening the line, which leaves only a plain segment to
    // test. QRect's right and bottom are the last pixels inside, so the four limits are inclusive.
    const QRect grown = box.adjusted(-reach, -reach, reach, reach);
    const double x0 = line.x1();
    const double y0 = line.y1();
    const double dx = line.x2() - x0;
    const double dy = line.y2() - y0;
    double t0 = 0;
    double t1 = 1;
    // Each call narrows the part t0 .. t1 of the segment that is still inside, for one edge. A
    // negative p enters across the edge and raises t0, a positive p leaves and lowers t1, and p ==
    // 0 runs parallel and passes only on the inner side. For a line from x = 0 to 10 and a box
    // from 4 to 6, the x calls leave 0.4 .. 0.6. A segment of zero length becomes a point-in-box
    // test.
    const auto clip = [&t0, &t1](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    return clip(-dx, x0 - grown.left()) && clip(dx, grown.right() - x0)
        && clip(-dy, y0 - grown.top()) && clip(dy, grown.bottom() - y0);
}

// How many of taken box covers.
int32_t coveredBy(const QRect &box, const MapTakenSpace &taken)
{
    // Every box or band counts once however much of it is covered, so spots are ranked by the
    // number of collisions and not by area.
    int32_t count = 0;
    for (const QRect &b : taken.boxes)
        count += b.intersects(box) ? 1 : 0;
    for (const MapTakenSpace::Band &band : taken.bands)
        count += bandTouches(band.line, band.reach, box) ? 1 : 0;
    return count;
}

// The key points of a polyline, closed back to its first point.
std::vector<QPoint> keyPoints(const TTrackPolyline &polyline, const MapTransform &transform)
{
    std::vector<QPoint> points;
    for (int64_t i = 0; i < polyline.length(); ++i) {
        if (polyline[i].Marked)
            points.push_back(MapToScreen(transform, polyline[i]));
    }
    // Reads element 0, so the polyline must not be empty. Both callers check that, and also that
    // point 0 is marked, so the stroke starts and ends on the same point.
    points.push_back(MapToScreen(transform, polyline[0]));
    return points;
}

// Builds a single layer. It keeps references to the model, both screen polylines and the options,
// so they must outlive it; BuildMapLayer uses it as a temporary within one call. The steps share
// m_layer, m_taken, m_tickEnds and m_fontColor, which makes their order in build part of the
// result.
class LayerBuilder
{
public:
    // When drawing into a caller's image the track width is scaled and rounded: 8 at a ratio of
    // 1.5 becomes 12. The methods use m_trackWidth from then on, so that every stroke follows the
    // same scale.
    LayerBuilder(SessionModel &model, const std::vector<QPoint> &track,
        const std::vector<QPoint> &pit, const MapLayerOptions &options)
        : m_model(model)
        , m_track(track)
        , m_pit(pit)
        , m_options(options)
        , m_fontColor(options.MapFontColor)
        , m_trackWidth(options.CallerTarget ? static_cast<int32_t>(
                           std::nearbyint(options.TrackWidth * options.CallerWidthRatio))
                                            : options.TrackWidth)
    { }

    MapLayer build();

private:
    void drawPolyline(std::vector<QPoint> points, TColor color, int32_t width);
    void drawPitLane();
    void drawDefaultMap();
    void nameTag(const QString &text, int64_t start, int64_t end);
    void trackAndColouring();
    void compareLaps();
    AnalysisMapStyle analysisStyle() const;
    void sectionDeltas(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d);
    void vsMap(VsMapKind kind);
    void summaryMap();
    void timingLines();
    void timingLine(int64_t index);
    void timingLineTexts(int64_t index, QPoint e1, QPoint e2);
    QPoint startFinish();
    void takeTrackBands();
    void customLabels();
    QPoint freePlace(const QRect &box, int32_t owner = -1) const;

    // Not const: building a layer also ranks the best sections and stores places for temperature
    // and trap labels.
    SessionModel &m_model;
    const std::vector<QPoint> &m_track;
    const std::vector<QPoint> &m_pit;
    const MapLayerOptions &m_options;
    MapLayer m_layer;
    TColor m_fontColor; // the map font's colour as the tags leave it
    int32_t m_trackWidth; // scaled to a caller's image by its text size
    // Tags, the marks, the bands the car markers cover and the labels placed so far.
    MapTakenSpace m_taken;
    // Both ends already include the area's corner. A Tick is kept for an inactive line as well,
    // which shows no mark or name but can still show a temperature.
    struct Tick
    {
        int64_t line;
        QPoint e1;
        QPoint e2;
    };
    std::vector<Tick> m_tickEnds; // of each line drawn, for its texts
};

// Takes the points by value because it shifts them before moving them into the layer. Callers pass
// screen points without the area's corner; adding it beforehand would shift the stroke twice.
void LayerBuilder::drawPolyline(std::vector<QPoint> points, TColor color, int32_t width)
{
    if (m_options.AreaTop > 0 || m_options.AreaLeft > 0) {
        for (QPoint &p : points)
            p += QPoint(m_options.AreaLeft, m_options.AreaTop);
    }
    m_layer.strokes.push_back({std::move(points), color, StrokeBandWidth(color, width, m_options)});
}

void LayerBuilder::drawPitLane()
{
    if (m_pit.empty())
        return;
    const TTrackPolyline &pitPoints = m_model.PitPoints;
    // A marked first point says that the pit polyline carries key points, and these are drawn
    // alone. Otherwise the full screen pit lane is thinned by the smoothing step.
    std::vector<QPoint> points = !pitPoints.isEmpty() && pitPoints[0].Marked
        ? keyPoints(pitPoints, m_options.Transform)
        : ThinPitLane(m_pit, m_options.SmoothFactor);
    const TColor color = PitLaneColor(m_model.ViewSessionInfo.PitLaneStatus, m_options);
    // The pit lane is drawn at half the track's width, in whole pixels: 5 gives 2, and 1 gives 0,
    // which StrokeBandWidth then deals with.
    drawPolyline(std::move(points), color, m_trackWidth / 2);
}

void LayerBuilder::nameTag(const QString &text, int64_t start, int64_t end)
{
    // start and end are lap metres and serve directly as indexes into the screen track. A middle
    // that falls outside it gives no tag.
    const int64_t mid = start + (end - start) / 2;
    if (mid < 0 || mid > static_cast<int64_t>(m_track.size()) - 1)
        return;
    const QPoint p = m_track[static_cast<size_t>(mid)];
    const QSize size = extentOf(m_options, text, MapFontRole::Map);
    const int32_t x = (p.x() - size.width() / 2) + m_options.AreaLeft;
    // The tag is centred across the point and stands on it, with its lower edge at the point's
    // height.
    const int32_t y = p.y() + m_options.AreaTop - size.height();
    // The result is kept in the member, so the next tag starts from this colour and not from the
    // option's.
    m_fontColor = ContrastingTextColor(m_options.LabelColor, m_fontColor);
    m_layer.tags.push_back(
        {text, QRect(x, y, size.width(), size.height()), m_options.LabelColor, m_fontColor});
}

void LayerBuilder::drawDefaultMap()
{
    const TTrackPolyline &trackPoints = m_model.TrackPoints;
    std::vector<QPoint> points;
    // The key points belong to the map file's polyline, so they cannot be used while the circle
    // track is shown; m_track is then thinned instead.
    if (!m_options.CircleTrack && !trackPoints.isEmpty() && trackPoints[0].Marked)
        points = keyPoints(trackPoints, m_options.Transform);
    else
        points = ThinTrack(m_track, m_options.SmoothFactor);
    const TSessionInfo &info = m_model.ViewSessionInfo;
    drawPolyline(std::move(points),
        TrackStatusColor(info.TrackStatus, info.PrevTrackStatus, m_options), m_trackWidth);

    if (m_options.SectionLabels) {
        const TTrackData &data = m_model.TrackData;
        const double lapMetres = data.TrackLength * MetresPerMile;
        const DynArray<TSectionData> &sections = data.SectionList;
        if (!m_options.HideSpeedTraps) {
            for (int64_t t = 0; t < data.TrapSections.length(); ++t) {
                const TSectionData &trap = data.TrapSections[t];
                // The size test keeps a trap called just "P" on the map.
                if (trap.Name.size() > 1 && trap.Name.startsWith(u'P'))
                    continue; // a pit-lane trap
                // The trap entry only supplies the name. Its distances come from the section of
                // that name in SectionList, and a trap without one gets no tag.
                const int32_t cur = FindSectionIndex(m_model, trap.Name);
                if (cur < 0 || cur > sections.high())
                    continue;
                const TSectionData &s = sections[cur];
                auto end = static_cast<int64_t>(std::trunc(s.EndDistance));
                // An end of 0 stands for the finish line. On a 2.5 mile lap, with 1609.344 metres
                // to the mile, it becomes 4023; a length of 0.1 mile then gives a start of 3862,
                // and the tag sits at metre 3942.
                if (end == 0)
                    end = static_cast<int64_t>(std::trunc(lapMetres));
                auto start
                    = static_cast<int64_t>(std::trunc(double(end) - s.Length * MetresPerMile));
                if (start < 0)
                    start = static_cast<int64_t>(std::trunc(double(start) + lapMetres));
                if (start > end)
                    end = start; // a trap across start/finish: its tag sits at the wrapped start
                nameTag(m_options.UseAlternateSectionNames ? s.Alias : trap.Name, start, end);
            }
        }
        const SectionLabelTypes types {
            m_options.StandardSections, m_options.CustomSections, m_options.IntermediateSections};
        for (int64_t i = 0; i < sections.length(); ++i) {
            const TSectionData &entry = sections[i];
            if (!WantsSectionLabel(entry.SectionType, types))
                continue;
            const int32_t cur = FindSectionIndex(m_model, entry.Name);
            if (cur < 0 || cur > sections.high())
                continue;
            const TSectionData &s = sections[cur];
            auto end = static_cast<int64_t>(std::trunc(s.EndDistance));
            if (end == 0)
                end = static_cast<int64_t>(std::trunc(lapMetres));
            // Works from the stored EndDistance and not from end. For a section that ends at 0 the
            // start is therefore negative and the wrap below brings it back: 0.1 mile on a 2.5
            // mile lap gives -160, then 3863.
            auto start = static_cast<int64_t>(std::trunc(s.EndDistance - s.Length * MetresPerMile));
            if (start < 0)
                start += static_cast<int64_t>(std::trunc(lapMetres));
            nameTag(m_options.UseAlternateSectionNames ? entry.Alias : entry.Name, start, end);
        }
    }

    // Only these two display types are captioned here, and the first telemetry option that is on
    // wins. For the others the layer's caption stays as it was.
    if (m_options.DisplayType == LayerDisplayType::Default) {
        m_layer.caption = QStringLiteral("Track Map");
    } else if (m_options.DisplayType == LayerDisplayType::Telemetry) {
        if (m_options.TelemetryCarSpeed)
            m_layer.caption = QStringLiteral("Telemetry - Car Speed");
        else if (m_options.TelemetryGear)
            m_layer.caption = QStringLiteral("Telemetry - Gear");
        else if (m_options.TelemetryThrottle)
            m_layer.caption = QStringLiteral("Telemetry - Throttle");
        else if (m_options.TelemetryBrake)
            m_layer.caption = QStringLiteral("Telemetry - Braking");
        else
            m_layer.caption = QStringLiteral("Telemetry");
    }
    m_layer.trackDrawn = true;
}

// Gathers the style for the analysis drawings. Width and font colour come from the members, so
// they carry the scaling for a caller's image and the last tag's contrast. The smoothing step is
// raised to at least 1.
AnalysisMapStyle LayerBuilder::analysisStyle() const
{
    AnalysisMapStyle style = m_options.AnalysisStyle;
    style.sections
        = {m_options.StandardSections, m_options.CustomSections, m_options.IntermediateSections};
    style.hideSpeedTraps = m_options.HideSpeedTraps;
    style.useAlternateSectionNames = m_options.UseAlternateSectionNames;
    style.trackColor = m_options.TrackColor;
    style.labelColor = m_options.LabelColor;
    style.trackWidth = m_trackWidth;
    style.smoothFactor = std::max(m_options.SmoothFactor, 1);
    style.area.left = m_options.AreaLeft;
    style.area.top = m_options.AreaTop;
    style.area.width = m_options.AreaWidth;
    style.area.height = m_options.AreaHeight;
    style.transform = m_options.Transform;
    style.fontColor = m_fontColor;
    return style;
}

// The section bands take the place of the track outline; the labels are
// painted over every band.
void LayerBuilder::sectionDeltas(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d)
{
    // Dereferences AnalysisLabels, so a caller must have checked that it is set; compareLaps and
    // trackAndColouring both do so before coming here.
    SectionDeltasDrawing drawing
        = DrawSectionDeltas(m_model, m_track, a, b, d, *m_options.AnalysisLabels, analysisStyle());
    // The strokes are copied out before the drawing itself is moved into the layer; after the move
    // there would be nothing left to read.
    for (const SectionStroke &stroke : drawing.strokes)
        drawPolyline(stroke.points, stroke.color, stroke.width);
    m_layer.deltas = std::move(drawing);
    m_layer.trackDrawn = true;
}

// ChooseVsMapLaps decides both which laps are compared and whether anything is drawn. Its messages
// and the request to untick the two-car comparison are passed on in the layer, whatever the
// drawing outcome.
void LayerBuilder::vsMap(VsMapKind kind)
{
    AnalysisLapChoice choice = ChooseVsMapLaps(m_model, kind, m_options.Analysis);
    m_layer.messages << choice.messages;
    m_layer.uncheckCompare2Cars = choice.uncheckCompare2Cars;
    switch (choice.draw) {
    case AnalysisLapChoice::Draw::SectionDeltas:
        sectionDeltas(choice.a, choice.b, choice.d);
        break;
    case AnalysisLapChoice::Draw::DefaultMap:
        drawDefaultMap();
        break;
    case AnalysisLapChoice::Draw::Nothing:
        break;
    }
    if (choice.caption)
        m_layer.caption = *choice.caption;
    // Also reached for the Nothing choice, where no other method has set it: the layer then counts
    // as drawn although it has no track stroke.
    m_layer.trackDrawn = true;
}

void LayerBuilder::summaryMap()
{
    SummaryLapChoice choice = ChooseSummaryLaps(m_model, m_options.Analysis);
    if (choice.caption)
        m_layer.caption = *choice.caption;
    // Without laps there is nothing to tabulate, so an empty choice ends in the default map just
    // as an explicit request does.
    if (choice.drawDefault || choice.laps.empty()) {
        drawDefaultMap();
        return;
    }
    AnalysisDataOptions options;
    options.style = analysisStyle();
    options.vsBestLap = m_options.Analysis.vsBestLap;
    options.vsBestSplits = m_options.Analysis.vsBestSplits;
    AnalysisDataDrawing drawing = DrawAnalysisData(
        m_model, m_track, choice.laps, choice.difference, *m_options.AnalysisLabels, options);
    for (const SectionStroke &stroke : drawing.strokes)
        drawPolyline(stroke.points, stroke.color, stroke.width);
    // A caption from the drawing replaces the one set by the lap choice; an empty one leaves that
    // in place.
    if (!drawing.caption.isEmpty())
        m_layer.caption = drawing.caption;
    // The width is reported only when the drawing returned one that differs from the width handed
    // to it in the style.
    if (drawing.trackWidth != m_trackWidth)
        m_layer.trackWidth = drawing.trackWidth;
    m_layer.tables = std::move(drawing);
    m_layer.trackDrawn = true;
}

void LayerBuilder::compareLaps()
{
    const CompareLapsChoice choice = ChooseCompareLaps(
        m_model, m_options.RegNr1, m_options.RegNr2, m_options.CompareLap1, m_options.CompareLap2);
    // When the choice is not valid, the lap times handed in with the options are used, so the
    // caption below still has two laps to describe.
    m_layer.compareLap1 = choice.valid ? choice.lap1 : m_options.CompareLapTimes1;
    m_layer.compareLap2 = choice.valid ? choice.lap2 : m_options.CompareLapTimes2;
    // A lap without one record per section cannot be compared section by
    // section: it falls back to the default map like an invalid choice.
    const int64_t sections = m_model.TrackData.SectionList.length();
    const bool complete = choice.lap1.SectionTimes.length() == sections
        && choice.lap2.SectionTimes.length() == sections;
    if (choice.valid && complete) {
        // The difference must be filled before sectionDeltas reads it. analysis is set only after
        // LapDifference has returned, so an exception there leaves it unset.
        LapDifference(m_model, m_layer.compareDifference, m_layer.compareLap1, m_layer.compareLap2,
            m_model.SectionRankByPercent);
        m_layer.analysis = MapAnalysis::CompareLaps;
    }
    // Without label controls the default map is drawn, yet analysis and the difference stay in the
    // layer for its reader.
    if (m_layer.analysis == MapAnalysis::CompareLaps && m_options.AnalysisLabels)
        sectionDeltas(m_layer.compareLap1, m_layer.compareLap2, m_layer.compareDifference);
    else
        drawDefaultMap();

    if (m_options.Docked) {
        m_layer.caption = QStringLiteral("Compare Map");
        return;
    }
    const TSessionInfo &info = m_model.ViewSessionInfo;
    // LapTime is divided by 1000 and by the session's TimeUnit: 48123 with a unit of 1 and three
    // decimals reads 48.123. build calls UsableTimeUnit on the same session info before this runs.
    // Decimals is held to 0 .. 6.
    const auto seconds = [&](const TLapTimes &lap) {
        return QString::number(
            double(lap.LapTime) / 1000.0 / info.TimeUnit, 'f', std::clamp(info.Decimals, 0, 6));
    };
    m_layer.caption = QStringLiteral("Compare 2 Laps: Car #") + m_options.RegNr1
        + QStringLiteral(" Lap ") + QString::number(m_layer.compareLap1.Lap) + QStringLiteral(" (")
        + seconds(m_layer.compareLap1) + QStringLiteral(") vs. Car #") + m_options.RegNr2
        + QStringLiteral(" Lap ") + QString::number(m_layer.compareLap2.Lap) + QStringLiteral(" (")
        + seconds(m_layer.compareLap2) + QStringLiteral(")");
}

// Picks one way to draw the track. Compare2Laps comes first and returns, so it wins over
// SummaryFormat, which in turn wins over the best-lap display types. Everything else gets the
// default map.
void LayerBuilder::trackAndColouring()
{
    // Pairs the analysis with the text that becomes the caption and the start of the log entry if
    // drawing it throws.
    struct Branch
    {
        MapAnalysis analysis;
        const char *failure;
    };
    if (m_options.DisplayType == LayerDisplayType::Compare2Laps) {
        try {
            compareLaps();
        } catch (const std::exception &e) {
            m_layer.log << QStringLiteral("Compare 2 Laps: ") + QString::fromUtf8(e.what());
        }
        return;
    }
    Branch branch {MapAnalysis::None, "Error default map"};
    if (m_options.SummaryFormat)
        branch = {MapAnalysis::Summary, "Error drawing Summary lap"};
    else if (m_options.DisplayType == LayerDisplayType::VsBestLap)
        branch = {MapAnalysis::BestLap, "Error drawing Best lap"};
    else if (m_options.DisplayType == LayerDisplayType::VsBestSplits)
        branch = {MapAnalysis::BestSplits, "Error drawing Best Splits map"};
    else if (m_options.DisplayType == LayerDisplayType::VsBestRollingLap)
        branch = {MapAnalysis::BestRollingLap, "Error drawing Best Rolling Lap map"};
    try {
        if (branch.analysis != MapAnalysis::None) {
            // Ranking comes before the analysis methods choose and draw their laps. analysis is
            // set ahead of the drawing, so it remains set when the drawing fails.
            RankBestSections(m_model);
            m_layer.analysis = branch.analysis;
        }
        // Without label controls (a layer built for a test or a page) the
        // analysis types show the default map.
        if (branch.analysis == MapAnalysis::None || !m_options.AnalysisLabels)
            drawDefaultMap();
        else if (branch.analysis == MapAnalysis::Summary)
            summaryMap();
        else if (branch.analysis == MapAnalysis::BestLap)
            vsMap(VsMapKind::BestLap);
        else if (branch.analysis == MapAnalysis::BestSplits)
            vsMap(VsMapKind::BestSplits);
        else
            vsMap(VsMapKind::BestRollingLap);
    } catch (const std::exception &e) {
        // Nothing is rolled back: strokes and tags added before the exception stay in the layer
        // under this caption.
        m_layer.caption = QString::fromLatin1(branch.failure);
        m_layer.log << QString::fromLatin1(branch.failure) + QStringLiteral(": ")
                + QString::fromUtf8(e.what());
    }
}

void LayerBuilder::timingLine(int64_t index)
{
    const TTimeLine &line = m_model.TrackData.TimeLines[index];
    if (m_model.DeletedTimeLines.contains(line.Name))
        return; // kept for the feed's crossings only
    double d = line.LapDistance;
    if (d >= m_model.TrackData.TrackLength * 2 * MetresPerMile)
        d = 0; // a line placed two laps out is drawn at start/finish
    // A line whose Name equals its TrackLine lies on the track; any other is measured along the
    // pit lane.
    const bool onTrack = line.Name == line.TrackLine;
    const std::vector<QPoint> &points = onTrack ? m_track : m_pit;
    if (d < 0)
        return;
    // Track distances are rounded and pit distances cut off: 12.6 is element 13 on the track but
    // 12 in the pit lane.
    const double at = onTrack ? std::nearbyint(d) : std::trunc(d);
    // The mark takes its direction from the element LayerTickReach further on, so that one must
    // exist too. With 1000 points the last distance that gets a mark is 973. The negated form also
    // turns away NaN.
    if (!(at + LayerTickReach < double(points.size()) - 1))
        return;
    const QPoint origin = points[static_cast<size_t>(at)];
    const QPoint area(m_options.AreaLeft, m_options.AreaTop);
    // The point ahead is turned a quarter about the line's own point, which puts the mark across
    // the track, each half as long as the way to that point.
    QPoint e1 = RotatePoint(points[static_cast<size_t>(at) + LayerTickReach], QuarterTurn, origin);
    // Turned from e1 while e1 is still relative to origin. The area's corner is added only
    // afterwards, because both rotations need unshifted points.
    const QPoint e2 = RotatePoint(e1, HalfTurn, origin) + area;
    e1 += area;
    if (line.Active) {
        m_layer.ticks.emplace_back(e1, e2);
        // The band carries the line's index as owner so that this line's own name can ignore it
        // while other labels keep clear.
        m_taken.bands.push_back({QLine(e1, e2), 0, static_cast<int32_t>(index)});
    }
    // Comes last, so a line that returned early or threw has no entry and gets no texts either.
    m_tickEnds.push_back({index, e1, e2});
}

void LayerBuilder::timingLineTexts(int64_t index, QPoint e1, QPoint e2)
{
    const TTimeLine &line = m_model.TrackData.TimeLines[index];
    const QPoint area(m_options.AreaLeft, m_options.AreaTop);
    try {
        if (m_options.TimeLineLabels && line.Active) {
            const QSize size = extentOf(m_options, line.Name, MapFontRole::Map);
            // Moves the corners so that a label at either end lies beyond the mark and not over
            // it. With e1.x = 100, e2.x = 60 and a width of 30, e2.x becomes 30 and the text ends
            // where the mark begins. Ends within 5 pixels of each other on an axis are centred on
            // that axis.
            const auto shift = [](int32_t &a, int32_t &b, int32_t delta, int32_t extent) {
                if (delta < -5) {
                    b -= extent;
                } else if (delta > 5) {
                    a -= extent;
                } else {
                    a -= extent / 2;
                    b -= extent / 2;
                }
            };
            shift(e1.ry(), e2.ry(), e2.y() - e1.y(), size.height());
            shift(e1.rx(), e2.rx(), e2.x() - e1.x(), size.width());
            // The name stands at the end of its own mark, so that mark does not push it away.
            const QPoint topLeft = freePlace(
                QRect(m_options.FlipTimelineLabels ? e1 : e2, size), static_cast<int32_t>(index));
            // Recorded at once, so the temperature below and the texts of later lines avoid this
            // name.
            m_taken.boxes.emplace_back(topLeft, size);
            m_layer.texts.push_back({line.Name, topLeft, MapFontRole::Map, -1,
                ContrastingTextColor(m_options.BGColor, m_options.MapFontColor)});
        }
        if (m_options.TrackTemperatures && line.SensorTime > 0) {
            const QString text
                = TrackTemperatureText(line.SensorValue, m_model.ViewSessionInfo.Metric);
            const QSize size = extentOf(m_options, text, MapFontRole::Temperature);
            const int32_t xHeight
                = extentOf(m_options, QStringLiteral("X"), MapFontRole::Temperature).height();
            // A stored place lies half the height of an "X" below the top of the text. The raise
            // is taken off on the way to the screen and added back when a place is stored.
            const QPoint raise(0, xHeight / 2);
            const bool placed = line.TempLocation_X != 0 || line.TempLocation_Y != 0;
            const QPoint wanted = placed ? MapPointToScreen(m_options.Transform,
                                               QPoint(line.TempLocation_X, line.TempLocation_Y))
                        + area - raise
                                         : e1 + area - raise;
            // A label not placed yet takes the free spot nearest; that spot is stored, so the
            // mouse finds the label where it is drawn. A stored place (the user's drag) stays.
            const QPoint topLeft = placed ? wanted : freePlace(QRect(wanted, size));
            if (!placed) {
                // Undoes the corner and the raise, so that the next build, taking the stored-place
                // branch above, arrives at the same spot apart from rounding.
                const QPoint stored = ScreenToMap(m_options.Transform, topLeft - area + raise);
                SetTimeLineLabelPlace(m_model, index, stored.x(), stored.y());
            }
            m_taken.boxes.emplace_back(topLeft, size);
            m_layer.texts.push_back(
                {text, topLeft, MapFontRole::Temperature, -1, m_options.TemperatureFontColor});
        }
    } catch (const std::exception &) {
        const QString text = QStringLiteral("Error drawing ") + line.Name + QStringLiteral(" (")
            + QString::number(e1.x()) + QLatin1Char(',') + QString::number(e1.y())
            + QStringLiteral(")-(") + QString::number(e2.x()) + QLatin1Char(',')
            + QString::number(e2.y()) + QLatin1Char(')');
        m_layer.caption = text;
        m_layer.log << text;
    }
}

void LayerBuilder::timingLines()
{
    const DynArray<TTimeLine> &lines = m_model.TrackData.TimeLines;
    // Every mark first: a name or temperature keeps clear of the marks of the lines after it too.
    for (int64_t i = 0; i < lines.length(); ++i) {
        try {
            timingLine(i);
        } catch (const std::exception &e) {
            m_layer.log << QStringLiteral("Error drawing ") + lines[i].Name + QStringLiteral(": ")
                    + QString::fromUtf8(e.what());
        }
    }
    for (const Tick &tick : m_tickEnds)
        timingLineTexts(tick.line, tick.e1, tick.e2);
}

// Draws the mark across element 0 of the track and returns one end of it, which build uses as the
// starting place of trap labels. The track must not be empty; build returns early in that case.
QPoint LayerBuilder::startFinish()
{
    const auto n = static_cast<int64_t>(m_track.size());
    const QPoint origin = m_track[0];
    QPoint e1 = origin;
    if (n > 3) {
        // Longer tracks look further ahead for the mark's direction: 1 element up to 100 points, 5
        // up to 500, and 50 beyond. Each lies inside the track for its range. With three points or
        // fewer both ends stay on the origin.
        const size_t far = n <= 100 ? 1 : n <= 500 ? 5 : 50;
        e1 = RotatePoint(m_track[far], QuarterTurn, origin);
    }
    QPoint e2 = RotatePoint(e1, HalfTurn, origin);
    const QPoint area(m_options.AreaLeft, m_options.AreaTop);
    const auto clampToArea = [&](QPoint p) {
        p += area;
        // Keeps both ends inside the picture. The inner max stops the upper limit from falling
        // below 0 for an area without size, which std::clamp does not allow.
        return QPoint(std::clamp(p.x(), 0, std::max(0, m_options.AreaWidth - 1)),
            std::clamp(p.y(), 0, std::max(0, m_options.AreaHeight - 1)));
    };
    e1 = clampToArea(e1);
    e2 = clampToArea(e2);
    // Three parallel lines one pixel apart make the mark thicker. They are stacked downwards when
    // the mark extends more than 4 pixels across, and sideways when it is close to upright.
    const QPoint step = std::abs(e1.x() - e2.x()) > 4 ? QPoint(0, 1) : QPoint(1, 0);
    for (int32_t k = -1; k <= 1; ++k)
        m_layer.startFinish.emplace_back(e1 + k * step, e2 + k * step);
    return e1;
}

QPoint LayerBuilder::freePlace(const QRect &box, int32_t owner) const
{
    // A label moved for another is not moved out of the picture.
    return FreeLabelPlace(box, m_taken, QRect(0, 0, m_options.AreaWidth, m_options.AreaHeight),
        owner);
}

// Reserves a strip of MarkerReach pixels on either side of every track and pit segment. Owner -1
// means that no label is exempt from it. A reach of 0 or less reserves nothing, and labels may
// then lie on the track.
void LayerBuilder::takeTrackBands()
{
    const int32_t reach = m_options.MarkerReach;
    if (reach <= 0)
        return;
    const QPoint area(m_options.AreaLeft, m_options.AreaTop);
    for (const std::vector<QPoint> *line : {&m_track, &m_pit}) {
        for (size_t i = 1; i < line->size(); ++i)
            m_taken.bands.push_back({QLine((*line)[i - 1] + area, (*line)[i] + area), reach, -1});
    }
}

void LayerBuilder::customLabels()
{
    if (!m_options.ShowCustomLabels || !m_options.CustomLabels)
        return;
    const std::vector<TLabelLocations> &labels = *m_options.CustomLabels;
    for (size_t i = 0; i < labels.size(); ++i) {
        const TLabelLocations &label = labels[i];
        const auto index = static_cast<int32_t>(i);
        const MapFontRole font = label.HasFont ? MapFontRole::CustomLabel : MapFontRole::Custom;
        if (i < m_options.CustomLabelControls.size()
            && !m_options.CustomLabelControls[i].transparent) {
            const MapLabelControl &control = m_options.CustomLabelControls[i];
            // An empty text with the control's colour twice: the tag only paints the control's
            // rectangle, and the caption follows as a text of its own.
            m_layer.tags.push_back({QString(), control.rect, control.color, control.color});
        }
        try {
            const QPoint centre = MapPointToScreen(m_options.Transform, QPoint(label.X, label.Y));
            const QSize size = extentOf(m_options, label.Caption, font, index);
            // The stored point is the label's centre. Custom labels bypass freePlace and are not
            // added to m_taken, so they stay exactly where they were put, even over other texts.
            const QPoint topLeft(centre.x() - size.width() / 2 + m_options.AreaLeft,
                centre.y() - size.height() / 2 + m_options.AreaTop);
            m_layer.texts.push_back({label.Caption, topLeft, font, label.HasFont ? index : -1,
                label.HasFont ? TColor(label.FontColor) : m_options.CustomFontColor});
            // Sized for all labels so that element i belongs to label i. One whose placing threw
            // keeps an empty rectangle.
            m_layer.customLabelRects.resize(labels.size());
            m_layer.customLabelRects[i] = QRect(topLeft, size);
        } catch (const std::exception &e) {
            m_layer.log << QStringLiteral("Custom label ") + QString::number(index)
                    + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
}

MapLayer LayerBuilder::build()
{
    if (m_track.empty())
        return m_layer;
    UsableTimeUnit(m_model.ViewSessionInfo);

    // A caller's image already has content, so its background is not cleared.
    m_layer.clearBackground = !m_options.CallerTarget;
    m_layer.background = m_options.BGColor;
    m_layer.tickColor = m_options.LabelColor;

    try {
        drawPitLane();
    } catch (const std::exception &e) {
        m_layer.log << QStringLiteral("Pit lane: ") + QString::fromUtf8(e.what());
    }
    // Has to come before the tag boxes are gathered below, since the tags are made here.
    trackAndColouring();

    QPoint lastEnd;
    try {
        lastEnd = startFinish();
    } catch (const std::exception &) {
        lastEnd = QPoint(); // a mark that cannot be placed is left off quietly
    }
    // The line labels and temperatures keep clear of what is already drawn and of where the car
    // markers run.
    for (const MapTag &tag : m_layer.tags)
        m_taken.boxes.push_back(tag.box);
    for (const QLine &mark : m_layer.startFinish)
        m_taken.bands.push_back({mark, 0, -1});
    // The bands must be in m_taken before timingLines looks for free places; added later they
    // would not hold any text back.
    takeTrackBands();
    timingLines();
    customLabels();

    if (m_options.TrapSpeeds) {
        const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
        for (int64_t i = 0; i < sections.length(); ++i) {
            const TSectionData &s = sections[i];
            // Only a trap section without a stored place gets one, so a label that has been placed
            // is left where it is. All new ones start at the same point, the end of the
            // start/finish mark.
            if (!s.SectionType.contains(u'T') || s.MapX != 0 || s.MapY != 0)
                continue;
            try {
                const QPoint stored = ScreenToMap(m_options.Transform, lastEnd);
                StoreSectionLabelPlace(m_model, int32_t(i), stored);
            } catch (const std::exception &e) {
                m_layer.log << QStringLiteral("Trap label ") + s.Name + QStringLiteral(": ")
                        + QString::fromUtf8(e.what());
            }
        }
    }
    return m_layer;
}

bool layerValidIndex(int32_t index, int64_t length)
{
    return index >= 0 && index < length;
}

} // namespace

int32_t CompareCarIndex(SessionModel &model, const QString &regNr)
{
    // "P1" and "X" both mean the car at element 1 of the overall scoreboard. While the scoreboard
    // has no such element, they are looked up like any other text.
    if ((regNr == u"P1" || regNr == u"X") && model.OverallScoreboard.length() > 1)
        return model.OverallScoreboard[1].CompetitorIndex;
    return FindOrAddCompetitor(model, regNr, -1, false);
}

CompareLapsChoice ChooseCompareLaps(SessionModel &model, const QString &regNr1,
    const QString &regNr2, const QString &lap1, const QString &lap2)
{
    CompareLapsChoice choice;
    choice.car1 = CompareCarIndex(model, regNr1);
    choice.car2 = CompareCarIndex(model, regNr2);
    const int64_t cars = model.ViewCompetitors.length();
    // Returns with valid still false, but with both car indexes filled in.
    if (lap1.isEmpty() || lap2.isEmpty() || !layerValidIndex(choice.car1, cars)
        || !layerValidIndex(choice.car2, cars))
        return choice;

    // Copies the lap that code names into out: BL, OPT, RL, CL and LL pick a kept or current lap,
    // anything else is read as a lap number. OPT for "X" takes the session's best sections instead
    // of the car's own optimal lap.
    const auto pick
        = [&](int32_t index, const QString &regNr, const QString &code, TLapTimes &out) {
              const TCompetitorInfo &car = model.ViewCompetitors[index];
              const int64_t laps = car.LapList.length();
              if (code == u"BL") {
                  out = car.BestLap;
              } else if (code == u"OPT") {
                  out = regNr == u"X" ? model.SessionBestSections : car.OptimalLap;
              } else if (code == u"RL") {
                  out = car.BestRollingLap;
              } else if (code == u"CL") {
                  if (car.CurrentLap <= 0 || car.CurrentLap >= laps)
                      return false;
                  out = car.LapList[car.CurrentLap];
              } else if (code == u"LL") {
                  if (car.Laps <= 0 || car.Laps >= laps)
                      return false;
                  out = car.LapList[car.Laps];
              } else {
                  bool ok = false;
                  const int32_t n = code.toInt(&ok);
                  // Element 0 of the lap list cannot be chosen: a list of 11 accepts 1 to 10. The
                  // CL and LL cases keep the same limits.
                  if (!ok || n < 1 || n > laps - 1)
                      return false;
                  out = car.LapList[n];
              }
              return true;
          };
    // If the first lap fails the second is not looked up, so lap2 then keeps its initial value.
    choice.valid = pick(choice.car1, regNr1, lap1, choice.lap1)
        && pick(choice.car2, regNr2, lap2, choice.lap2);
    return choice;
}

std::vector<QPoint> ThinPitLane(const std::vector<QPoint> &screen, int32_t step)
{
    if (screen.empty())
        return {};
    const size_t s = static_cast<size_t>(std::max(step, 1));
    const size_t n = (screen.size() - 1) / s + 1;
    std::vector<QPoint> points(n);
    for (size_t j = 0; j < n; ++j)
        points[j] = screen[j * s];
    // The last sample gives way to the true end of the lane: 10 points at step 4 take 0, 4 and 8,
    // and the result is 0, 4 and 9.
    points.back() = screen.back();
    return points;
}

std::vector<QPoint> ThinTrack(const std::vector<QPoint> &screen, int32_t step)
{
    // Up to 1000 points the track is drawn in full whatever the step.
    if (step <= 1 || screen.size() <= 1000)
        return screen;
    const auto s = static_cast<size_t>(step);
    const size_t n = (screen.size() - 1) / s + 1;
    std::vector<QPoint> points;
    points.reserve(n + 1);
    for (size_t j = 0; j < n; ++j)
        points.push_back(screen[j * s]);
    // Added here and not replaced as in ThinPitLane, so no sample is lost. When the last point
    // falls on a step it appears twice: 1001 points at step 4 give 252.
    points.push_back(screen.back());
    return points;
}

double StrokeBandWidth(TColor color, int32_t width, const MapLayerOptions &options)
{
    // The plain track and pit colours keep even a width of 0. Another colour is widened to the
    // fallback, so a red pit lane stays visible beside a track of width 1.
    if (color == options.TrackColor || color == options.PitColor || width > 0)
        return width;
    return FallbackBandWidth;
}

// TrackFlag switches only the blue and green colours; red and caution show without it. Statuses K
// and W keep the caution colour when the status before them was yellow. An empty or unlisted
// status gives the plain track colour.
TColor TrackStatusColor(
    const QString &trackStatus, const QString &prevTrackStatus, const MapLayerOptions &options)
{
    switch (firstLetter(trackStatus).unicode()) {
    case u'C':
        return options.TrackFlag ? Colors::Blue : options.TrackColor;
    case u'G':
        if (!options.TrackFlag)
            return options.TrackColor;
        // The brighter green is for dark backgrounds, the darker one for light.
        return ColorLightness(options.BGColor) < 50 ? Colors::Lime : Colors::Green;
    case u'K':
    case u'W':
        return firstLetter(prevTrackStatus) == u'Y' ? options.Caution : options.TrackColor;
    case u'R':
        return Colors::Red;
    case u'Y':
        return options.Caution;
    default:
        return options.TrackColor;
    }
}

TColor PitLaneColor(char16_t pitLaneStatus, const MapLayerOptions &options)
{
    if (pitLaneStatus == u'C')
        return Colors::Red;
    if (pitLaneStatus == u'M' || pitLaneStatus == u'P')
        return options.Caution;
    return options.PitColor;
}

// Returns the top-left corner where box covers nothing taken, or failing that the least. A box
// that is free already does not move, even if it lies partly outside area.
QPoint FreeLabelPlace(
    const QRect &box, const MapTakenSpace &taken, const QRect &area, int32_t owner)
{
    if (box.isEmpty())
        return box.topLeft();
    // Only what lies within reach of the spots tried can be covered: the rest is left out once.
    const QRect reach = box.adjusted(-MaxLabelShift, -MaxLabelShift, MaxLabelShift, MaxLabelShift);
    MapTakenSpace near;
    for (const QRect &b : taken.boxes) {
        if (b.intersects(reach))
            near.boxes.push_back(b);
    }
    for (const MapTakenSpace::Band &band : taken.bands) {
        // The test for -1 comes first because an owner of -1 means none: without it, a label with
        // no owner would ignore every unowned band.
        if (band.owner != -1 && band.owner == owner)
            continue;
        if (bandTouches(band.line, band.reach, reach))
            near.bands.push_back(band);
    }
    int32_t fewest = coveredBy(box, near);
    if (fewest == 0)
        return box.topLeft();
    QPoint best = box.topLeft();
    // Twenty rings of eight spots each, so at most 160 tries. The order within a ring prefers
    // down, then up, right, left and the diagonals, and the first free spot wins. A diagonal step
    // moves by r on both axes.
    for (int32_t r = LabelStep; r <= MaxLabelShift; r += LabelStep) {
        for (const QPoint step : {QPoint(0, r), QPoint(0, -r), QPoint(r, 0), QPoint(-r, 0),
                 QPoint(r, r), QPoint(-r, r), QPoint(r, -r), QPoint(-r, -r)}) {
            const QRect moved = box.translated(step);
            // A moved label must lie wholly inside area. An empty area switches this limit off.
            if (!area.isEmpty() && !area.contains(moved))
                continue;
            const int32_t covered = coveredBy(moved, near);
            if (covered == 0)
                return moved.topLeft();
            // Strictly fewer, so among equal spots the first one found, which is in the nearest
            // ring, is kept.
            if (covered < fewest) {
                fewest = covered;
                best = moved.topLeft();
            }
        }
    }
    return best; // crowded all round: the spot that covers least
}

QString TrackTemperatureText(double celsius, bool metric)
{
    if (metric)
        return QString::number(celsius, 'f', 1) + QStringLiteral("\u00B0C");
    // 25 degrees Celsius give 77.0; the input is Celsius in either case.
    return QString::number(celsius * 9 / 5 + 32, 'f', 1) + QStringLiteral("\u00B0F");
}

MapLayer BuildMapLayer(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<QPoint> &screenPit, const MapLayerOptions &options)
{
    return LayerBuilder(model, screenTrack, screenPit, options).build();
}

MapDrawingPass::MapDrawingPass(MapPassState &state)
    : m_state(state)
{ }

MapDrawingPass::~MapDrawingPass()
{
    // Only the pass that set the flag clears it. A pass that was told Busy also ends here and must
    // not release the one still running.
    if (m_owner)
        m_state.DrawingMap = false;
}

// The flag is taken only after the first three checks, so Nothing, NoImage and Busy leave the
// state untouched. Cached and Full both hold it until this object is destroyed.
MapPassStep MapDrawingPass::begin(bool hasTrackPoints, bool hasImage)
{
    if (!hasTrackPoints)
        return MapPassStep::Nothing;
    if (!hasImage)
        return MapPassStep::NoImage;
    if (m_state.DrawingMap)
        return MapPassStep::Busy;
    m_state.DrawingMap = true;
    m_owner = true;
    if (!m_state.RedrawBackground && m_state.HasLayer) {
        if (m_state.LayerWidth <= 1)
            m_state.RedrawBackground = true; // an empty layer is drawn again next time
        return MapPassStep::Cached;
    }
    return MapPassStep::Full;
}

// To be called once the new layer exists. If a Full pass ends without it, the state still asks for
// a redraw or still has no layer, and the next pass is Full again.
void MapDrawingPass::finish(int32_t layerWidth)
{
    m_state.HasLayer = true;
    m_state.LayerWidth = layerWidth;
    m_state.RedrawBackground = false;
}

} // namespace vantrel
