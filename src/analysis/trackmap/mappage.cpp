/*
 * Turns a session's track map into an ordered list of drawing items for a page canvas, without
 * painting anything itself. BuildMapPage() hands the screen polylines to a PageBuilder, whose
 * build() adds the pit lane, the chosen map or lap comparison, the timing-line ticks, the
 * start/finish frame and the custom labels in that order, so later items paint over earlier ones.
 * The steps share m_page, which collects the result, and m_fontColor, which carries over from
 * label to label. Polylines are indexed by distance: index i stands for the point i metres along.
 */
#include "analysis/trackmap/mappage.h"

#include "common/colorutils.h"
#include "common/textutils.h"
#include "common/units.h"
#include "model/sectionbests.h"
#include "model/sectionplaces.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "model/tracklookups.h"
#include "platform/checked.h"
#include "platform/tcolor.h"

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The turns the ticks and the start/finish frame have always been drawn with; keeping them
// short of pi / 2 and pi keeps the ends where they always were.
constexpr int64_t TickReach = 25; // points (metres) along the polyline to a tick's end
constexpr TColor Purple = 0x800080;

// Pit-lane traps ("P" and more) are left off; a trap named "P" alone is a track trap.
bool pagePitLaneTrap(const QString &name)
{
    return name.size() >= 2 && name.startsWith(u'P');
}

QChar pageFirstLetter(const QString &text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

int64_t lapMetres(const SessionModel &model)
{
    return truncTo<int64_t>(model.TrackData.TrackLength * MetresPerMile);
}

int32_t clampTo(int32_t value, int32_t maximum)
{
    // The lower bound is applied last, so a negative maximum, as on a page of zero width, still
    // gives 0; std::clamp would require a maximum of at least 0.
    return std::max(0, std::min(value, maximum));
}

// The polylines and options are held by reference and must outlive the builder, which
// BuildMapPage() ensures by creating and using it within one expression. build() moves m_page out,
// so a builder serves for a single call.
class PageBuilder
{
public:
    // The track width is raised to at least 1 because thinPen() divides by it. White becomes 0,
    // which is black, so that the track shows on paper.
    PageBuilder(SessionModel &model, const std::vector<QPoint> &track,
        const std::vector<QPoint> &pit, const MapPageOptions &options)
        : m_model(model)
        , m_track(track)
        , m_pit(pit)
        , m_options(options)
        , m_trackWidth(std::max(options.TrackWidth, 1))
        , m_smooth(std::max(options.SmoothFactor, 1))
        , m_trackColor(options.TrackColor == Colors::White ? 0 : options.TrackColor)
        , m_fontColor(options.MapFontColor)
    { }

    MapPage build();

private:
    QSize extent(const QString &text, MapFontRole font = MapFontRole::Map, int32_t label = -1) const
    {
        return m_options.TextExtent ? m_options.TextExtent(text, font, label) : QSize();
    }
    // Integer division: a lineWidth of 40 with a track width of 5 gives 8, while a lineWidth below
    // the track width gives 0.
    int32_t thinPen() const { return m_options.lineWidth / m_trackWidth; }
    QPoint origin() const { return {m_options.left, m_options.top}; }
    // The points come in without the page origin, which is added here, while line(), box() and
    // text() take positions that already include it. Adding it in the caller too would shift the
    // curve twice.
    void curve(std::vector<QPoint> points, TColor color, int32_t width);
    void line(QPoint a, QPoint b, TColor color, int32_t width);
    void box(const QRect &rect, TColor fill);
    void text(const QString &text, QPoint at, TColor color, std::optional<TColor> background,
        MapFontRole font = MapFontRole::Map, int32_t label = -1);

    void drawPitLane();
    void drawDefaultMap();
    void defaultLabel(
        const QString &text, int64_t start, int64_t end, TColor background, TColor textColor);
    void displayContent();
    void drawLapComparison(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d);
    void sectionLabel(size_t k, int32_t section, bool trap, const TLapTimes &a, const TLapTimes &b,
        const TLapTimes &d, TColor color);
    void timingLines();
    void startFinish();
    void customLabels();

    SessionModel &m_model;
    const std::vector<QPoint> &m_track;
    const std::vector<QPoint> &m_pit;
    const MapPageOptions &m_options;
    const int32_t m_trackWidth;
    const int32_t m_smooth;
    const TColor m_trackColor;
    TColor m_fontColor; // the canvas font colour as the last label left it
    SectionLabelStates m_labels; // the page's own label places; no screen controls
    MapPage m_page;
};

void PageBuilder::curve(std::vector<QPoint> points, TColor color, int32_t width)
{
    if (points.empty())
        return;
    points = BezierChainPoints(std::move(points));
    if (m_options.left > 0 || m_options.top > 0) {
        for (QPoint &p : points)
            p += origin();
    }
    MapPageItem item;
    item.kind = MapPageItemKind::Curve;
    item.points = std::move(points);
    item.color = color;
    item.penWidth = width;
    m_page.items.push_back(std::move(item));
}

void PageBuilder::line(QPoint a, QPoint b, TColor color, int32_t width)
{
    MapPageItem item;
    item.kind = MapPageItemKind::Line;
    item.points = {a, b};
    item.color = color;
    item.penWidth = width;
    m_page.items.push_back(std::move(item));
}

void PageBuilder::box(const QRect &rect, TColor fill)
{
    MapPageItem item;
    item.kind = MapPageItemKind::Box;
    item.box = rect;
    item.color = fill;
    m_page.items.push_back(std::move(item));
}

void PageBuilder::text(const QString &text, QPoint at, TColor color,
    std::optional<TColor> background, MapFontRole font, int32_t label)
{
    MapPageItem item;
    item.kind = MapPageItemKind::Text;
    item.text = text;
    item.at = at;
    item.color = color;
    item.background = background;
    item.font = font;
    item.customLabel = label;
    m_page.items.push_back(std::move(item));
}

void PageBuilder::drawPitLane()
{
    if (m_pit.empty())
        return;
    curve(ThinPitLane(m_pit, m_smooth),
        PagePitLaneColor(char16_t(m_model.ViewSessionInfo.PitLaneStatus), m_options),
        std::max(m_trackWidth / 2, 3));
}

void PageBuilder::defaultLabel(
    const QString &label, int64_t start, int64_t end, TColor background, TColor textColor)
{
    // The label hangs on the middle of the stretch: start 3620 and end 4023 give 3620 + 201 =
    // 3821. A middle before the first point or past the last drops the label, which also keeps the
    // index below valid.
    const int64_t mid = start + (end - start) / 2;
    if (mid < 0 || mid > int64_t(m_track.size()) - 1)
        return;
    const QPoint p = m_track[size_t(mid)];
    const QSize size = extent(label);
    text(label,
        QPoint(p.x() - size.width() / 2 + m_options.left, p.y() - size.height() + m_options.top),
        textColor, background);
}

void PageBuilder::drawDefaultMap()
{
    const TTrackPolyline &file = m_model.TrackPoints;
    std::vector<QPoint> points;
    // The first point's Marked flag decides the source. If it is set, the marked points are
    // projected and the first is added again to close the lap. Otherwise the screen track is used,
    // thinned when it has more than 1000 points and smoothing is above 1.
    if (!file.isEmpty() && file[0].Marked) {
        for (int64_t i = 0; i < file.length(); ++i) {
            if (file[i].Marked)
                points.push_back(MapToScreen(m_options.Transform, file[i]));
        }
        points.push_back(MapToScreen(m_options.Transform, file[0]));
    } else if (m_smooth > 1 && m_track.size() > 1000) {
        points = ThinPitLane(m_track, m_smooth);
    } else {
        points = m_track; // never the pit lane's points
    }
    const TSessionInfo &info = m_model.ViewSessionInfo;
    curve(std::move(points), PageOutlineColor(info.TrackStatus, info.PrevTrackStatus, m_options),
        m_options.lineWidth);

    if (m_options.SectionLabels) {
        const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
        const int64_t lap = lapMetres(m_model);
        const auto name = [&](const TSectionData &s, const QString &own) {
            return m_options.UseAliasNames ? s.Alias : own;
        };
        if (!m_options.HideSpeedTraps) {
            const DynArray<TSectionData> &traps = m_model.TrackData.TrapSections;
            for (int64_t t = 0; t < traps.length(); ++t) {
                if (pagePitLaneTrap(traps[t].Name))
                    continue;
                const int32_t j = FindSectionIndex(m_model, traps[t].Name);
                if (j < 0 || j >= sections.length())
                    continue;
                const TSectionData &s = sections[j];
                // An end below 1 m counts as the finish line and becomes the full lap. With a lap
                // of 4023 m and a length of 0.25 miles, about 402.3 m, the start is 3620.7,
                // truncated to 3620.
                int64_t e = truncTo<int64_t>(s.EndDistance);
                if (e < 1)
                    e = lap;
                const int64_t st = truncTo<int64_t>(double(e) - s.Length * MetresPerMile);
                defaultLabel(name(s, traps[t].Name), st, e, Purple, Colors::White);
            }
        }
        for (int64_t i = 0; i < sections.length(); ++i) {
            if (!WantsSectionLabel(sections[i].SectionType, m_options.sections))
                continue;
            const int32_t j = FindSectionIndex(m_model, sections[i].Name);
            if (j < 0 || j >= sections.length())
                continue;
            const TSectionData &s = sections[j];
            int64_t e = truncTo<int64_t>(s.EndDistance);
            if (e == 0)
                e = lap;
            const int64_t st = truncTo<int64_t>(double(e) - s.Length * MetresPerMile);
            // The result is stored back, so the colour chosen for one label is the starting colour
            // for the next, and a change in label order can change text colours.
            m_fontColor = ContrastingTextColor(m_options.LabelColor, m_fontColor);
            defaultLabel(
                name(sections[i], sections[i].Name), st, e, m_options.LabelColor, m_fontColor);
        }
    }

    // With telemetry on, the first flag set in the order speed, gear, throttle, brake names the
    // caption. Without it, a caption is set here only for the Default display; for a fallback from
    // another display it is left to displayContent().
    if (m_options.display == MapPageDisplay::Default && !m_options.Telemetry) {
        m_page.caption = u"Track Map"_s;
    } else if (m_options.Telemetry) {
        m_page.caption = m_options.TelemetryCarSpeed ? u"Telemetry - Car Speed"_s
            : m_options.TelemetryGear                ? u"Telemetry - Gear"_s
            : m_options.TelemetryThrottle            ? u"Telemetry - Throttle"_s
            : m_options.TelemetryBrake               ? u"Telemetry - Braking"_s
                                                     : u"Telemetry"_s;
    }
}

void PageBuilder::displayContent()
{
    const MapPageDisplay display = m_options.display;
    if (display == MapPageDisplay::None)
        return;
    if (display == MapPageDisplay::Default) {
        drawDefaultMap();
        return;
    }
    // This precedes the choice of laps because sectionLabel() prints the Rank held in the chosen
    // lap's section times. Compare2Laps skips it.
    if (display != MapPageDisplay::Compare2Laps)
        RankBestSections(m_model);
    const MapPageLapChoice choice = ChooseMapPageLaps(
        m_model, display, m_options.choice, m_options.keptLap1, m_options.keptLap2);
    m_page.messages = choice.messages;
    m_page.uncheckCompare2Cars = choice.uncheckCompare2Cars;
    m_page.compareLap1 = choice.lap1;
    m_page.compareLap2 = choice.lap2;
    switch (choice.draw) {
    case MapPageLapChoice::Draw::Comparison:
        drawLapComparison(choice.a, choice.b, choice.d);
        break;
    case MapPageLapChoice::Draw::DefaultMap:
        drawDefaultMap();
        break;
    case MapPageLapChoice::Draw::Nothing:
        break;
    }
    // This follows the drawing so that a caption from the lap choice replaces one set by
    // drawDefaultMap().
    if (choice.caption)
        m_page.caption = choice.caption;
}

// Section strokes go first, then trap strokes, then the labels, so that text lies over the lines.
// A section whose stroke is skipped or fails still reaches the label pass, which applies just the
// type filter.
void PageBuilder::drawLapComparison(const TLapTimes &a, const TLapTimes &b, const TLapTimes &d)
{
    const DynArray<TSectionData> &sections = m_model.TrackData.SectionList;
    const int64_t count = sections.length();
    const double trackLength = m_model.TrackData.TrackLength;
    const DeltaColors &colors = m_options.deltaColors;
    const auto colorOf = [&](int64_t i) {
        return SectionDeltaColor(a, b, d, i, count, m_trackColor, colors, false);
    };

    // Section lines.
    for (int64_t i = 0; i < count; ++i) {
        if (!WantsSectionLabel(sections[i].SectionType, m_options.sections))
            continue;
        // The try block sits inside the loop so that a section that throws is logged by name and
        // the remaining sections are still drawn.
        try {
            const SectionExtent e = DeltaSectionExtent(sections[i], trackLength, false);
            if (e.end < 0) {
                // Not measured yet: the end line tells where it lies from the next page on.
                FillSectionDistancesFromEndLine(m_model, int32_t(i));
                continue;
            }
            if (e.start < 0)
                continue;
            curve(SectionStrokePoints(m_track, e.start, e.end, m_smooth), colorOf(i),
                m_options.lineWidth);
        } catch (const std::exception &ex) {
            m_page.log << u"Section "_s + sections[i].Name + u": "_s + QString::fromUtf8(ex.what());
        }
    }

    // Speed-trap lines.
    const DynArray<TSectionData> &traps = m_model.TrackData.TrapSections;
    std::vector<int32_t> trapSections;
    for (int64_t t = 0; t < traps.length(); ++t) {
        if (pagePitLaneTrap(traps[t].Name))
            continue;
        const int32_t j = FindSectionIndex(m_model, traps[t].Name);
        if (j >= 0 && j < count)
            trapSections.push_back(j);
    }
    if (!m_options.HideSpeedTraps) {
        for (const int32_t j : trapSections) {
            const SectionExtent e = DeltaSectionExtent(sections[j], trackLength, true);
            const std::optional<int32_t> dt = LapSectionTime(d, j);
            curve(SectionStrokePoints(m_track, e.start, e.end, m_smooth),
                dt && *dt >= 1 ? colors.DeltaR : colors.DeltaG, m_options.lineWidth);
        }
    }

    // Labels: sections first, then traps, numbered on.
    size_t k = 0;
    for (int64_t i = 0; i < count; ++i) {
        if (!WantsSectionLabel(sections[i].SectionType, m_options.sections))
            continue;
        // k counts labels, not sections: if sections 0 and 2 are the ones wanted, they take places
        // 0 and 1, and the first trap takes 2.
        sectionLabel(k++, int32_t(i), false, a, b, d, colorOf(i));
    }
    if (!m_options.HideSpeedTraps) {
        for (const int32_t j : trapSections)
            sectionLabel(k++, j, true, a, b, d, Purple);
    }
}

// The texts are composed first because the box is measured from them. The items then follow as
// name, leader line, box and box text. A section's box can cover the name, and t1 repeats it
// inside the box.
void PageBuilder::sectionLabel(size_t k, int32_t section, bool trap, const TLapTimes &a,
    const TLapTimes &b, const TLapTimes &d, TColor color)
{
    const TSectionData &s = m_model.TrackData.SectionList[section];
    const TSessionInfo &session = m_model.ViewSessionInfo;
    const int32_t timeUnit = std::max(session.TimeUnit, 1);
    const int32_t digits = m_options.ReportDigits;
    const QString name = m_options.UseAliasNames ? s.Alias : s.Name;
    const std::optional<int32_t> at = LapSectionTime(a, section);
    const std::optional<int32_t> bt = LapSectionTime(b, section);
    // Both laps need a time of at least 1. This guards the divisions by *at and *bt; when it
    // fails, t2 stays empty.
    const bool timed = at && bt && *at >= 1 && *bt >= 1;
    const auto percent
        = [&](double value) { return DeltaNumberText(value, std::min(digits, 2)) + u'%'; };
    // Speed is length over time, so the difference uses reciprocals. With TimeUnit 1 and a section
    // of 0.5 miles, 30000 ms against 31000 ms is 60.00 - 58.06 = 1.94 mph, positive when lap a is
    // faster. Multiplying by TimeUnit allows for times stored in finer steps than a millisecond.
    const double speedDifference = timed ? (1.0 / *at - 1.0 / *bt) * MsPerHour * timeUnit * s.Length
            * (session.Metric ? KmPerMile : 1.0)
                                         : 0.0;

    QString t1 = name;
    QString t2;
    if (trap) {
        m_fontColor = Colors::White;
        if (timed) {
            t2 = DeltaNumberText(speedDifference, std::min(digits, session.Decimals));
            if (!m_options.HidePercent)
                t2 += u'/' + percent(double(*at - *bt) / *bt * -100.0);
        }
    } else {
        m_fontColor = ContrastingTextColor(color, m_fontColor);
        if (at && a.SectionTimes[section].Rank >= 1)
            t1 += u" ["_s + QString::number(a.SectionTimes[section].Rank) + u']';
        if (timed) {
            // The time form has the opposite sign to the speed form: with TimeUnit 1, 30000
            // against 31000 gives -1 second when lap a is faster.
            t2 = m_options.ShowSpeed ? DeltaNumberText(speedDifference, std::min(digits, 3))
                                     : DeltaNumberText(double(*at - *bt) / 1000.0 / timeUnit,
                                         std::min(digits, session.Decimals));
            if (!m_options.HidePercent) {
                // The factor of -100 makes a gain read positive: (30000 - 31000) / 31000 * -100 is
                // about 3.23.
                t1 += u' ' + percent(double(*at - *bt) / *bt * -100.0);
                const std::optional<int32_t> dt = LapSectionTime(d, section);
                // The section's part of d's lap time, negated: 200 out of 1000 gives -20. The
                // LapTime check rules out a division by zero.
                if (d.LapTime >= 1 && dt)
                    t2 += u'/' + percent(double(*dt) / double(d.LapTime) * -100.0);
            }
        }
    }

    const SectionExtent e = DeltaSectionExtent(s, m_model.TrackData.TrackLength, true);
    const QPoint anchor = TrackPointAt(m_track, e.mid);
    const QSize nameSize = extent(s.Name);
    const int32_t h = nameSize.height();
    const int32_t left = m_options.left;
    const int32_t top = m_options.top;
    const int32_t x = anchor.x() - nameSize.width() / 2 + left;
    const int32_t y = trap ? anchor.y() + top : anchor.y() - h + top;

    // Places are stored without the page origin, so it is taken off here and added back when the
    // label is drawn.
    const QPoint place(x - left, y - top);
    SectionLabelState &label = EnsureSectionLabel(
        m_model, m_labels, k, section, color, place, place, m_options.Transform);
    label.caption = name;
    text(name, label.place + origin(), m_fontColor, std::nullopt);

    // Keep the box on the page: the label itself moves.
    const int32_t width = m_options.width;
    const int32_t height = m_options.height;
    const int32_t bw = trap ? extent(t2).width() : std::max(extent(t1).width(), extent(t2).width());
    QPoint &p = label.place;
    if (p.x() + left + bw > width - 1)
        p.rx() = width - bw - 1 - left;
    if (p.x() + left < 0)
        p.rx() = left;
    if (p.y() + top + 2 * h > height - 5 + top)
        p.ry() = height - 5 - 2 * h;
    if (p.y() + top < 0)
        p.ry() = top;

    const int32_t maxX = width - 2 + left;
    const int32_t maxY = height - 2 + top;
    const int32_t x1 = clampTo(p.x() + left, maxX);
    int32_t y1 = clampTo(p.y() + top, maxY);
    // The leader runs from the label's corner to the middle of the section, and is left out when
    // the section's end is below 1 m. It has to use y1 before a trap moves it down a row.
    if (e.end >= 1)
        line(QPoint(x1, y1),
            QPoint(clampTo(anchor.x() + left, maxX), clampTo(anchor.y() + top, maxY)),
            m_options.LabelColor, thinPen());
    // A trap's box holds one row and starts below the name: with h = 12 and y1 = 100 it spans 112
    // to 124. A section's box starts at y1 and holds two rows, 100 to 124.
    if (trap) {
        y1 = clampTo(y1 + h, maxY);
        const int32_t x2 = clampTo(x1 + bw, maxX);
        const int32_t y2 = clampTo(y1 + h, maxY);
        box(QRect(x1, y1, x2 - x1, y2 - y1), Purple);
        text(t2, QPoint(x1, y1), m_fontColor, std::nullopt);
        return;
    }
    const int32_t x2 = clampTo(x1 + bw, maxX);
    const int32_t y2 = clampTo(y1 + 2 * h, maxY);
    box(QRect(x1, y1, x2 - x1, y2 - y1), color);
    text(t1, QPoint(x1, y1), m_fontColor, std::nullopt);
    text(t2, QPoint(x1, clampTo(y1 + h, maxY)), m_fontColor, std::nullopt);
}

void PageBuilder::timingLines()
{
    const TColor textColor = ContrastingTextColor(m_options.BGColor, m_options.MapFontColor);
    const DynArray<TTimeLine> &lines = m_model.TrackData.TimeLines;
    for (int64_t i = 0; i < lines.length(); ++i) {
        const TTimeLine &tl = lines[i];
        if (!tl.Active || !(tl.LapDistance >= 0) || m_model.DeletedTimeLines.contains(tl.Name))
            continue;
        const bool onTrack = tl.Name == tl.TrackLine;
        const std::vector<QPoint> &points = onTrack ? m_track : m_pit;
        const double t = std::trunc(tl.LapDistance);
        // The tick needs the point TickReach further on. With 1000 points the largest usable index
        // is 973, since 973 + 25 = 998 is below 999. The sum is done in doubles, so an empty
        // polyline gives -1 instead of wrapping, and a huge distance is rejected before the cast
        // to size_t.
        if (!(t + double(TickReach) < double(points.size()) - 1))
            continue;
        const QPoint centre = points[size_t(t)];
        // The point 25 places ahead shows the local direction. Turning it about the centre gives
        // one end of a tick across the line, and half a turn more gives the other.
        const QPoint a0 = RotatePoint(points[size_t(t) + TickReach], QuarterTurn, centre);
        const QPoint b0 = RotatePoint(a0, HalfTurn, centre);
        QPoint a = a0 + origin();
        QPoint b = b0 + origin();
        // The tick must be added before the shifts below, which turn a and b from tick ends into
        // label positions.
        line(a, b, m_options.LabelColor, thinPen());
        if (!m_options.TimeLineLabels)
            continue;
        const QSize size = extent(tl.Name);
        // Moves the two candidate positions outwards along one axis. If the ends lie within 5 of
        // each other, both are centred by half the text size; otherwise the end with the smaller
        // coordinate moves back by the full size. With b 20 to the right of a and text 40 wide, a
        // moves 40 left and b stays.
        const auto shift = [](int32_t &ea, int32_t &eb, int32_t delta, int32_t extent) {
            if (delta >= -5 && delta <= 5) {
                ea -= extent / 2;
                eb -= extent / 2;
            } else if (delta >= 6) {
                ea -= extent;
            } else {
                eb -= extent;
            }
        };
        shift(a.ry(), b.ry(), b.y() - a.y(), size.height());
        shift(a.rx(), b.rx(), b.x() - a.x(), size.width());
        // Track lines are labelled at b and pit lines at a, and FlipTimelineLabels swaps the two.
        const bool atB = onTrack != m_options.FlipTimelineLabels;
        text(tl.Name, atB ? b : a, textColor, m_options.LabelColor);
    }
}

void PageBuilder::startFinish()
{
    MapPageItem item;
    item.kind = MapPageItemKind::Polyline;
    item.points = StartFinishFrame(m_track, m_options.left, m_options.top);
    item.color = Colors::Red;
    item.penWidth = thinPen();
    m_page.items.push_back(std::move(item));
}

// Labels and controls are matched by index. A label past the end of CustomLabelControls, or one
// with a transparent control, gets its text without a box and keeps its own font colour.
void PageBuilder::customLabels()
{
    if (!m_options.ShowCustomLabels || !m_options.CustomLabels)
        return;
    const std::vector<TLabelLocations> &labels = *m_options.CustomLabels;
    for (size_t i = 0; i < labels.size(); ++i) {
        const TLabelLocations &label = labels[i];
        const auto index = int32_t(i);
        const MapFontRole font = label.HasFont ? MapFontRole::CustomLabel : MapFontRole::Custom;
        const int32_t fontLabel = label.HasFont ? index : -1;
        TColor color = label.HasFont ? TColor(label.FontColor) : m_options.CustomFontColor;
        if (i < m_options.CustomLabelControls.size()
            && !m_options.CustomLabelControls[i].transparent) {
            const MapLabelControl &control = m_options.CustomLabelControls[i];
            MapPageItem item;
            item.kind = MapPageItemKind::Box;
            // The box follows its text by the page origin.
            item.box = control.rect.translated(origin());
            item.color = control.color;
            item.outlined = true;
            item.outline = Colors::Red; // the pen the start/finish frame left
            item.penWidth = thinPen();
            m_page.items.push_back(std::move(item));
            color = ContrastingTextColor(control.color, color);
        }
        try {
            const QPoint p = MapPointToScreen(m_options.Transform, QPoint(label.X, label.Y));
            const QSize size = extent(label.Caption, font, fontLabel);
            text(label.Caption,
                QPoint(p.x() - size.width() / 2 + m_options.left,
                    p.y() - size.height() / 2 + m_options.top),
                color, std::nullopt, font, fontLabel);
        } catch (const std::exception &e) {
            m_page.log << u"Custom label "_s + QString::number(index) + u": "_s
                    + QString::fromUtf8(e.what());
        }
    }
}

// An empty track returns with drawn still false, before a step can index its first point. The
// explicit moves matter because m_page is a member, which a plain return would copy.
MapPage PageBuilder::build()
{
    if (m_track.empty())
        return std::move(m_page);
    UsableTimeUnit(m_model.ViewSessionInfo);
    m_page.drawn = true;
    drawPitLane();
    displayContent();
    timingLines();
    startFinish();
    customLabels();
    return std::move(m_page);
}

} // namespace

int32_t PageLineWidth(int32_t trackWidth, int32_t pageXHeight, int32_t screenXHeight)
{
    if (screenXHeight < 1)
        return trackWidth;
    // The product is taken in double, so it cannot overflow int32. A width of 5 with x heights 50
    // and 8 gives 31.25, hence 31. In the default rounding mode a half goes to the even neighbour,
    // so 2.5 becomes 2.
    return int32_t(std::nearbyint(double(trackWidth) * pageXHeight / screenXHeight));
}

std::vector<QPoint> BezierChainPoints(std::vector<QPoint> points)
{
    if (points.empty() || (points.size() - 1) % 3 == 0)
        return points;
    const QPoint last = points.back();
    // Three copies are enough for either remainder, and the resize trims the surplus: 5 points
    // become 8 and then 3 * (7 / 3) + 1 = 7, while 6 become 9 and then 7.
    points.insert(points.end(), 3, last);
    points.resize(3 * ((points.size() - 1) / 3) + 1);
    return points;
}

TColor PagePitLaneColor(char16_t pitLaneState, const MapPageOptions &options)
{
    switch (pitLaneState) {
    case u'C':
        return Colors::Red;
    case u'M':
    case u'P':
        return options.Caution;
    default:
        return options.PitLaneColor;
    }
}

// TrackFlag switches the special colours for C and G, while R and Y are coloured whatever its
// value. K and W depend on the previous status: after Y they keep the caution colour, otherwise
// they show the plain track. Empty text takes the default branch.
TColor PageOutlineColor(
    const QString &trackStatus, const QString &previousStatus, const MapPageOptions &options)
{
    const TColor track = options.TrackColor == Colors::White ? 0 : options.TrackColor;
    switch (pageFirstLetter(trackStatus).unicode()) {
    case u'C':
        return options.TrackFlag ? Colors::Blue : track;
    case u'G':
        if (!options.TrackFlag)
            return track;
        return ColorLightness(options.BGColor) < 50 ? Colors::Lime : Colors::Green;
    case u'K':
    case u'W':
        return pageFirstLetter(previousStatus) == u'Y' ? options.Caution : track;
    case u'R':
        return Colors::Red;
    case u'Y':
        return options.Caution;
    default:
        return track;
    }
}

std::vector<QPoint> StartFinishFrame(
    const std::vector<QPoint> &screenTrack, int32_t left, int32_t top)
{
    if (screenTrack.empty())
        return {};
    const size_t n = screenTrack.size();
    const QPoint centre = screenTrack[0];
    QPoint a = centre;
    if (n > 3) {
        // The reach grows with the polyline: index 1 up to 100 points, 5 up to 500 and 50 beyond.
        // With 3 points or fewer both ends stay on the centre.
        const size_t far = n <= 100 ? 1 : n <= 500 ? 5 : 50;
        a = RotatePoint(screenTrack[far], QuarterTurn, centre);
    }
    // b has to be derived before the offset is added to a, because the centre it turns about has
    // no offset.
    const QPoint b = RotatePoint(a, HalfTurn, centre) + QPoint(left, top);
    a += QPoint(left, top);
    // Ends at (150, 100) and (50, 100) give (145, 95), (155, 105), (55, 105) and (45, 95).
    return {a - QPoint(5, 5), a + QPoint(5, 5), b + QPoint(5, 5), b - QPoint(5, 5)};
}

MapPage BuildMapPage(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<QPoint> &screenPit, const MapPageOptions &options)
{
    return PageBuilder(model, screenTrack, screenPit, options).build();
}

} // namespace vantrel
