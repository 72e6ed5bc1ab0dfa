/*
 * Turns a list of laps into plain drawing data for a track map: coloured strokes, labels, and a
 * table under each label. A pass object walks the sections and speed traps twice. The first walk
 * strokes the track and creates or updates the labels; the second finds the labels again by
 * running number and hangs the table rows below them. Both walks share the label counter, the text
 * colour and the name column width, so the order of the steps matters and both have to pass over
 * the same items.
 */
#include "analysis/trackmap/analysisdata.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/lapdeltas.h"
#include "model/sectionplaces.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor TrapTextColor = 0xFFFFFF;

// P1 is skipped, while a lone P or a lower-case p1 is kept. strokeTraps and tabulateTraps both ask
// this, which keeps their label numbers in step.
bool pitLaneTrap(const QString &name)
{
    return name.size() >= 2 && name.startsWith(u'P');
}

// The colour of section i for the tables: a covering difference colours by
// rank (no loss DeltaG); otherwise b is DeltaR where it beat a, DeltaG where
// not, and the track colour where it has no time.
TColor tableSectionColor(const TLapTimes &d, const TLapTimes &a, const TLapTimes *b, int64_t i,
    int64_t sectionCount, const AnalysisMapStyle &style)
{
    // Only a difference with exactly one entry per section is used, which also makes i a valid
    // index for the rank lookup. Otherwise the two laps are compared directly.
    if (d.SectionTimes.length() == sectionCount) {
        const std::optional<int32_t> dt = LapSectionTime(d, i);
        if (!dt || *dt < 1)
            return style.colors.DeltaG;
        switch (d.SectionTimes[i].Rank) {
        case 1:
            return style.colors.DeltaR1;
        case 2:
            return style.colors.DeltaR2;
        case 3:
            return style.colors.DeltaR3;
        default:
            return style.colors.DeltaR;
        }
    }
    // With a at 31000 and b at 30500 the result is DeltaR; equal times give DeltaG.
    const std::optional<int32_t> at = LapSectionTime(a, i);
    const std::optional<int32_t> bt = b ? LapSectionTime(*b, i) : std::nullopt;
    if (!at || !bt)
        return style.trackColor;
    if (*bt < 1)
        return style.trackColor;
    return *bt < *at ? style.colors.DeltaR : style.colors.DeltaG;
}

TLapTimes difference(const SessionModel &model, TLapTimes a, TLapTimes b)
{
    TLapTimes d;
    LapDifference(model, d, a, b, false);
    return d;
}

// One object serves one call. It keeps references to the caller's track, laps, labels and options,
// so these have to outlive it, and it reads m_laps[0] unchecked, so the list must hold a lap.
class AnalysisDataPass
{
public:
    AnalysisDataPass(SessionModel &model, const std::vector<QPoint> &screenTrack,
        const std::vector<TLapTimes> &laps, TLapTimes d, SectionLabelStates &labels,
        const AnalysisDataOptions &options)
        : m_model(model)
        , m_track(screenTrack)
        , m_laps(laps)
        , m_d(std::move(d))
        , m_labels(labels)
        , m_options(options)
        , m_style(options.style)
        , m_area(options.style.area)
        , m_sectionCount(model.TrackData.SectionList.length())
        , m_fontColor(options.style.fontColor)
    {
        m_out.trackWidth = m_style.trackWidth;
        const TextMeasure &text = m_style.targetText;
        for (const TLapTimes &lap : m_laps)
            m_nameWidth = std::max(m_nameWidth, text.width(lap.Driver) + 5);
        m_rankWidth = text.width(u"XXX"_s);
        m_valueWidth = text.width(u"XXX.XXXX"_s);
        m_rowHeight = text.height(u"Xg"_s);
    }

    AnalysisDataDrawing run()
    {
        // This has to come before the stroke walks, because both colour from m_d.
        if (m_d.LapTime < 1)
            m_d = m_laps.size() >= 2 ? difference(m_model, m_laps[0], m_laps[1]) : TLapTimes {};
        strokeSections();
        if (!m_style.hideSpeedTraps)
            strokeTraps();
        // The strokes already carry the style's width, zero included; the replacement reaches the
        // caller only through the returned trackWidth.
        if (m_out.trackWidth == 0)
            m_out.trackWidth = 5;
        tabulateSections();
        if (!m_style.hideSpeedTraps)
            tabulateTraps();
        // m_out is a member, so without std::move the return would copy the whole drawing. run()
        // can therefore be used only once per object.
        return std::move(m_out);
    }

private:
    const TLapTimes *compared() const { return m_laps.size() >= 2 ? &m_laps[1] : nullptr; }

    QString caption(const TSectionData &s) const
    {
        return m_style.useAlternateSectionNames ? s.Alias : s.Name;
    }

    // Keeps a label and the table under it inside the drawing area.
    QPoint keepInside(QPoint place, int32_t width, int32_t textHeight) const
    {
        int32_t l = place.x();
        int32_t t = place.y();
        // A table row may be wider than its label, so the larger width counts. In an area 800 wide
        // at left 0 with a width of 200, x = 700 would end at 900, past 799, and becomes 599.
        width = std::max(width, m_nameWidth + m_rankWidth + m_valueWidth);
        if (l + m_area.left + width > m_area.width - 1)
            l = m_area.width - 1 - width - m_area.left;
        if (l + m_area.left < 0)
            l = m_area.left;
        // Two text heights and a margin of 5 are kept free below the place. With height 400, top 0
        // and text height 15, y = 390 becomes 365.
        if (t + m_area.top + 2 * textHeight > m_area.height - 5 + m_area.top)
            t = m_area.height + m_area.top - 2 * textHeight - 5;
        if (t + m_area.top < 0)
            t = m_area.top;
        return {l, t};
    }

    // Both ends are shifted by the area's offset and then clamped one by one, so a line that
    // leaves the area changes its slope instead of being cut at the border. With width 800 and
    // left 0, x stays within 0 to 798.
    QLine leader(const QPoint &place, const QPoint &point) const
    {
        const int32_t maxX = m_area.width - 2 + m_area.left;
        const int32_t maxY = m_area.height - 2 + m_area.top;
        const auto cut
            = [](int32_t v, int32_t maximum) { return std::max(0, std::min(maximum, v)); };
        return QLine(cut(place.x() + m_area.left, maxX), cut(place.y() + m_area.top, maxY),
            cut(point.x() + m_area.left, maxX), cut(point.y() + m_area.top, maxY));
    }

    // The label control k of item section, created at its stored or new place.
    SectionLabelState &label(
        int32_t section, const QString &name, const QPoint &point, TColor color)
    {
        // The text is centred over the point with its lower edge on it. Its size comes from the
        // name passed in, which can differ from the caption shown later.
        const TextMeasure &text = m_style.targetText;
        const QPoint screen(point.x() - text.width(name) / 2 + m_area.left,
            point.y() - text.height(name) + m_area.top);
        return EnsureSectionLabel(m_model, m_labels, m_k, section, color,
            QPoint(screen.x() - m_area.left, screen.y() - m_area.top), screen, m_style.transform);
    }

    // m_k grows only when a label was made. A section without a usable extent takes no number
    // here, although tabulateSections counts it.
    void strokeSections()
    {
        const double trackLength = m_model.TrackData.TrackLength;
        for (int64_t i = 0; i < m_sectionCount; ++i) {
            const TSectionData s = m_model.TrackData.SectionList[i];
            if (!WantsSectionLabel(s.SectionType, m_style.sections))
                continue;
            const SectionExtent e = DeltaSectionExtent(s, trackLength, false);
            if (e.end < 0) {
                FillSectionDistancesFromEndLine(m_model, int32_t(i));
                continue;
            }
            if (e.start < 0)
                continue;
            const TColor color
                = tableSectionColor(m_d, m_laps[0], compared(), i, m_sectionCount, m_style);
            m_out.strokes.push_back({int32_t(i), false, e.start, e.end, color, m_out.trackWidth,
                SectionStrokePoints(m_track, e.start, e.end, m_style.smoothFactor)});

            const QPoint point = TrackPointAt(m_track, e.mid);
            SectionLabelState &control = label(int32_t(i), s.Name, point, color);
            // Caption and place are written to the label state itself, because matchingLabel
            // compares the caption and the tables hang below the place.
            control.color = color;
            control.caption = caption(s);
            const int32_t textHeight = m_style.targetText.height(s.Name);
            control.place
                = keepInside(control.place, m_style.targetText.width(control.caption), textHeight);

            SectionLabelDrawing drawing;
            drawing.label = int32_t(m_k);
            drawing.section = int32_t(i);
            drawing.labelText = control.caption;
            drawing.boxColor = color;
            drawing.textColor = ContrastingTextColor(color, m_fontColor);
            if (e.end >= 1)
                drawing.leader = leader(control.place, point);
            m_out.labels.push_back(std::move(drawing));
            ++m_k;
        }
    }

    // Label numbers run on from strokeSections, which has to come first. A trap is looked up by
    // name in the section list, because the lap times are indexed by section; a name that is not
    // found takes no number.
    void strokeTraps()
    {
        const double trackLength = m_model.TrackData.TrackLength;
        const DynArray<TSectionData> traps = m_model.TrackData.TrapSections;
        for (int64_t t = 0; t < traps.length(); ++t) {
            const QString trapName = traps[t].Name;
            if (pitLaneTrap(trapName))
                continue;
            const int32_t i = FindSectionIndex(m_model, trapName);
            if (i < 0 || i >= m_sectionCount)
                continue;
            const TSectionData s = m_model.TrackData.SectionList[i];
            const SectionExtent e = DeltaSectionExtent(s, trackLength, true);
            const TLapTimes none;
            const TLapTimes &b = compared() ? *compared() : none;
            m_out.strokes.push_back({i, true, e.start, e.end,
                TrapDeltaColor(m_laps[0], b, m_d, i, m_style.trackColor, m_style.colors),
                m_out.trackWidth,
                SectionStrokePoints(m_track, e.start, e.end, m_style.smoothFactor)});

            // This outlasts the loop: the first table row hands the colour left here to
            // ContrastingTextColor. The section labels are finished by now and were based on the
            // style's font colour.
            m_fontColor = TrapTextColor;
            const QPoint point = TrackPointAt(m_track, e.mid);
            SectionLabelState &control = label(i, trapName, point, TrapLabelColor);
            control.color = TrapLabelColor;
            control.caption = m_style.useAlternateSectionNames ? s.Alias : trapName;
            const int32_t textHeight = m_style.targetText.height(trapName);
            control.place
                = keepInside(control.place, m_style.targetText.width(control.caption), textHeight);

            SectionLabelDrawing drawing;
            drawing.label = int32_t(m_k);
            drawing.section = i;
            drawing.trap = true;
            drawing.labelText = control.caption;
            drawing.boxColor = TrapLabelColor;
            drawing.textColor = TrapTextColor;
            drawing.drawsText = true;
            drawing.textAt = control.place + QPoint(m_area.left, m_area.top);
            if (e.end >= 1)
                drawing.leader = leader(control.place, point);
            m_out.labels.push_back(std::move(drawing));
            ++m_k;
        }
    }

    // The label k when it shows section s; otherwise the mismatch is reported
    // and the item is passed over.
    const SectionLabelState *matchingLabel(const TSectionData &s)
    {
        // The counter moves on even on a mismatch. If, of sections 0 to 4 with distinct names,
        // section 2 got no label, label 2 shows section 3 and label 3 shows section 4, so the
        // tables of sections 2 and 3 are both left out.
        const size_t k = m_k++;
        // The entry can be absent or empty, so both are tested before the caption is read. The
        // plain name is accepted even while alternate names are on.
        if (k < m_labels.size() && m_labels[k]) {
            const QString &shown = m_labels[k]->caption;
            if ((m_style.useAlternateSectionNames && shown == s.Alias) || shown == s.Name)
                return &*m_labels[k];
        }
        m_out.caption = QString::fromUtf16(LabelCountMismatchCaption);
        return nullptr;
    }

    QString timeText(const std::optional<int32_t> &time) const
    {
        // Only a missing time gives empty text; zero and negative values are printed, since a
        // difference can be either.
        if (!time)
            return {};
        const TSessionInfo &live = m_model.LiveSessionInfo;
        // A time of 31250 is 31.25 s at TimeUnit 1 and 3.125 s at TimeUnit 10. The lower limit of
        // 1 avoids a division by zero.
        return FixedSecondsText(
            double(*time) / 1000.0 / std::max(live.TimeUnit, 1), 7, live.Decimals);
    }

    QString speedText(const TSectionData &s, const std::optional<int32_t> &time) const
    {
        if (!time || *time < 1)
            return {};
        const TSessionInfo &view = m_model.ViewSessionInfo;
        // Length over time, scaled to an hour: 0.5 miles in 9000 ms at TimeUnit 1 is 200 mph, or
        // about 322 km/h with Metric.
        double speed = MsPerHour * std::max(view.TimeUnit, 1) * s.Length / *time;
        if (view.Metric)
            speed *= KmPerMile;
        return DeltaNumberText(speed, std::min(m_style.reportDigits, 3));
    }

    QString speedDifferenceText(const TSectionData &s, const std::optional<int32_t> &time,
        const std::optional<int32_t> &ref) const
    {
        if (!time || *time < 1 || !ref || *ref < 1)
            return {};
        const TSessionInfo &view = m_model.ViewSessionInfo;
        // The difference of the reciprocals gives the difference of the speeds, positive when this
        // lap is faster. Over 0.5 miles, 9000 ms against 9375 ms is 200 minus 192, so 8 mph. Both
        // times are divisors, hence the check above.
        double speed
            = (1.0 / *time - 1.0 / *ref) * MsPerHour * std::max(view.TimeUnit, 1) * s.Length;
        if (view.Metric)
            speed *= KmPerMile;
        return DeltaNumberText(speed, std::min(m_style.reportDigits, 3));
    }

    QString rankText(const TLapTimes &lap, int64_t i) const
    {
        if (i < 0 || i >= lap.SectionTimes.length())
            return {};
        return QString::number(lap.SectionTimes[i].Rank);
    }

    AnalysisTableRow row(const QPoint &at, TColor color, QString name, QString rank, QString value)
    {
        AnalysisTableRow r;
        r.color = color;
        // The text colour is chained: the colour of the row before goes into the choice for this
        // one, so the result can depend on the order in which rows are built.
        m_fontColor = ContrastingTextColor(color, m_fontColor);
        r.textColor = m_fontColor;
        r.name = std::move(name);
        r.rank = std::move(rank);
        r.value = std::move(value);
        setWidths(r, at);
        return r;
    }

    void setWidths(AnalysisTableRow &r, const QPoint &at) const
    {
        // A QRect made from two points includes the second, hence the -1. With x = 100 and columns
        // of 80, 30 and 70, the row covers 100 to 279, rankRight is 210 and valueRight 280.
        r.rect = QRect(at,
            QPoint(
                at.x() + m_nameWidth + m_rankWidth + m_valueWidth - 1, at.y() + m_rowHeight - 1));
        r.rankRight = at.x() + m_nameWidth + m_rankWidth;
        r.valueRight = r.rankRight + m_valueWidth;
    }

    // Row 0: the reference lap; the optimal lap names each section's holder.
    AnalysisTableRow referenceRow(const QPoint &at, int64_t i, QString value)
    {
        const TLapTimes &ref = m_laps[0];
        const bool optimal = ref.Driver == u"Optimal";
        QString name = ref.Driver;
        if (optimal && i < ref.SectionTimes.length()) {
            // The Section field of an optimal lap's entry is looked up as a competitor. If no
            // valid car comes back, the row keeps the name Optimal.
            const int32_t car
                = FindOrAddCompetitor(m_model, ref.SectionTimes[i].Section, -1, false);
            if (car >= 0 && car < m_model.ViewCompetitors.length()) {
                name = m_model.ViewCompetitors[car].LastName;
                // Widening comes before row() sets the widths, so this row and those built later
                // share the new width; finished tables keep theirs. That is why the reference row
                // is built first.
                m_nameWidth = std::max(m_nameWidth, m_style.targetText.width(name));
            }
        }
        return row(at, m_style.leaderColor, name, optimal ? QString() : rankText(ref, i),
            std::move(value));
    }

    void tabulateSections()
    {
        // Counting restarts at the first label. The filter below has to match the one in
        // strokeSections, or the numbers point at the wrong labels.
        m_k = 0;
        for (int64_t i = 0; i < m_sectionCount; ++i) {
            const TSectionData s = m_model.TrackData.SectionList[i];
            if (!WantsSectionLabel(s.SectionType, m_style.sections))
                continue;
            const int32_t k = int32_t(m_k);
            const SectionLabelState *control = matchingLabel(s);
            if (!control)
                continue;
            const int32_t height = m_style.targetText.height(control->caption);
            AnalysisTable table {k, int32_t(i), false, {}};
            const QPoint origin(control->place.x(), control->place.y() + height);
            table.rows.push_back(referenceRow(origin, i, timeText(LapSectionTime(m_laps[0], i))));
            for (size_t r = 1; r < m_laps.size(); ++r) {
                const TLapTimes &lap = m_laps[r];
                // r is at least 1 here, so m_laps[1] exists. laps[0] still serves the colour when
                // dr does not cover the track.
                const TLapTimes dr
                    = difference(m_model, lap, m_options.vsBestLap ? m_laps[1] : m_laps[0]);
                const bool ownTime = r == 1 && !m_options.vsBestSplits;
                // The label takes the first text height and the reference row the second. With
                // place.y 100 and height 14 the reference is at 114, lap 1 at 128 and lap 2 at
                // 142.
                table.rows.push_back(
                    row(QPoint(control->place.x(), control->place.y() + int32_t(r + 1) * height),
                        tableSectionColor(dr, m_laps[0], &lap, i, m_sectionCount, m_style),
                        lap.Driver, rankText(lap, i),
                        timeText(ownTime ? LapSectionTime(m_laps[1], i) : LapSectionTime(dr, i))));
            }
            m_out.tables.push_back(std::move(table));
        }
    }

    // m_k is not reset, because trap labels were numbered after the section labels; this has to
    // run after tabulateSections.
    void tabulateTraps()
    {
        const DynArray<TSectionData> traps = m_model.TrackData.TrapSections;
        for (int64_t t = 0; t < traps.length(); ++t) {
            if (pitLaneTrap(traps[t].Name))
                continue;
            const int32_t i = FindSectionIndex(m_model, traps[t].Name);
            if (i < 0 || i >= m_sectionCount)
                continue;
            const TSectionData s = m_model.TrackData.SectionList[i];
            const int32_t k = int32_t(m_k);
            const SectionLabelState *control = matchingLabel(s);
            if (!control)
                continue;
            const int32_t height = m_style.targetText.height(control->caption);
            AnalysisTable table {k, i, true, {}};
            const std::optional<int32_t> refTime = LapSectionTime(m_laps[0], i);
            const QPoint origin(control->place.x(), control->place.y() + height);
            table.rows.push_back(referenceRow(origin, i, speedText(s, refTime)));
            for (size_t r = 1; r < m_laps.size(); ++r) {
                const TLapTimes &lap = m_laps[r];
                const TLapTimes dr = difference(m_model, lap, m_laps[0]);
                const std::optional<int32_t> time = LapSectionTime(lap, i);
                // Without a usable time the first compared lap goes to speedDifferenceText, which
                // then gives empty text. Differences here are taken against laps[0] whatever
                // vsBestLap says.
                const bool ownSpeed = r == 1 && !m_options.vsBestSplits && time && *time >= 1;
                table.rows.push_back(
                    row(QPoint(control->place.x(), control->place.y() + int32_t(r + 1) * height),
                        tableSectionColor(dr, m_laps[0], &lap, i, m_sectionCount, m_style),
                        lap.Driver, rankText(lap, i),
                        ownSpeed ? speedText(s, time) : speedDifferenceText(s, time, refTime)));
            }
            m_out.tables.push_back(std::move(table));
        }
    }

    SessionModel &m_model;
    const std::vector<QPoint> &m_track;
    const std::vector<TLapTimes> &m_laps;
    TLapTimes m_d;
    SectionLabelStates &m_labels;
    const AnalysisDataOptions &m_options;
    const AnalysisMapStyle &m_style;
    const AnalysisDrawArea &m_area;
    const int64_t m_sectionCount;
    TColor m_fontColor;
    // Number of the next label, counted up by the stroke walk and again from 0 by the table walk.
    size_t m_k = 0;
    int32_t m_nameWidth = 0;
    int32_t m_rankWidth = 0;
    int32_t m_valueWidth = 0;
    int32_t m_rowHeight = 0;
    AnalysisDataDrawing m_out;
};

} // namespace

AnalysisDataDrawing DrawAnalysisData(SessionModel &model, const std::vector<QPoint> &screenTrack,
    const std::vector<TLapTimes> &laps, TLapTimes difference, SectionLabelStates &labels,
    const AnalysisDataOptions &options)
{
    // The pass needs laps[0], so an empty list ends here with an empty drawing and a trackWidth of
    // 0.
    if (laps.empty())
        return {};
    return AnalysisDataPass(model, screenTrack, laps, std::move(difference), labels, options).run();
}

} // namespace vantrel
