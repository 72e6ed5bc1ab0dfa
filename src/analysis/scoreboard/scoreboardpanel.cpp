/*
 * Works out the captions, label colours and placement of the scoreboard's information panel as
 * plain values, without touching a widget. ScoreboardPanelIsStrip picks between two shapes, a
 * strip across the window or a column down its side, and both the captions and the layout ask it,
 * so they agree. Layout relies on label sizes passed in by the caller, so these should be measured
 * with the captions already in place. The column is laid out once with its top logo and again
 * without it when the window is too low.
 */
#include "analysis/scoreboard/scoreboardpanel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

using L = ScoreboardPanelLabel;

// Indexed by the numeric value of ScoreboardPanelLabel, so the order here must follow that
// enumeration; a swap would give labels each other's names without any error.
constexpr const char16_t *PanelLabelNames[ScoreboardPanelLabelCount] = {u"labSession",
    u"valSession", u"labSessionTime", u"valSessionTime", u"labTimeToGo", u"valTimeToGo",
    u"labGreenTime", u"valGreenTime", u"labYellowTime", u"valYellowTime", u"labYellowPeriods",
    u"valYellowPeriods", u"labTimeOfDay", u"valTimeOfDay", u"labTotalLaps", u"valTotalLaps"};

constexpr size_t at(L label)
{
    return size_t(label);
}

} // namespace

QString ScoreboardPanelLabelName(ScoreboardPanelLabel label)
{
    return QString::fromUtf16(PanelLabelNames[at(label)]);
}

bool ScoreboardPanelIsStrip(const ScoreboardPanelKind &kind)
{
    return kind.RunType == u"Q"_s && kind.Series == u"CORVO"_s && !kind.IsOval;
}

ScoreboardPanelCaptions ScoreboardPanelCaptionsOf(const ScoreboardPanelKind &kind)
{
    if (ScoreboardPanelIsStrip(kind))
        return {u"Time To Go"_s, u"Green Time"_s, u"Yellow Time"_s};
    if (kind.RunType == u"R"_s) {
        // A time text of "0" decides first, whatever the laps: "0" with 12 laps gives "Laps To
        // Go", "10:00" with 12 laps gives "Laps/Time To Go", and "10:00" with 0 or 90000 laps
        // stays "Time To Go".
        QString toGo = u"Time To Go"_s;
        if (kind.TimeToGoText == u"0"_s)
            toGo = u"Laps To Go"_s;
        else if (kind.LapsToGo >= 1 && kind.LapsToGo <= 89999)
            toGo = u"Laps/Time To Go"_s;
        return {toGo, u"Green Laps/Time"_s, u"Yellow Laps/Time"_s};
    }
    // Oval qualifying gets empty green and yellow captions; other runs fall through to the full
    // set.
    if (kind.RunType == u"Q"_s && kind.IsOval)
        return {u"Time To Go"_s, QString(), QString()};
    return {u"Time To Go"_s, u"Green Time"_s, u"Yellow Time"_s};
}

namespace {

// Places the labels in groups from left to right, each group starting 10 pixels after the widest
// label measured in the one before. The total laps pair gets no rectangle here.
ScoreboardPanelPlacement stripLayout(const ScoreboardPanelSizes &sizes)
{
    ScoreboardPanelPlacement p;
    p.Strip = true;
    const auto &size = sizes.Labels;
    auto &rect = p.Labels;
    const int width = sizes.Client.width();
    p.Logo1 = QRect(QPoint(5, 5), sizes.Logo1);
    p.Logo2 = QRect(QPoint(width - sizes.Logo2.width(), 5), sizes.Logo2);
    p.Flag = QRect(QPoint(p.Logo1.left() + p.Logo1.width() + 10, 5), sizes.Flag);
    // Reads the rectangle of the label above, so that label must be placed first; the order of the
    // statements below depends on it.
    const auto below = [&](L label, L over) {
        rect[at(label)]
            = QRect(QPoint(rect[at(over)].left(), rect[at(over)].top() + rect[at(over)].height()),
                size[at(label)]);
    };
    // The first free row under a label, one more than QRect::bottom(): a label at top 0 with
    // height 16 gives 16, where QRect::bottom() gives 15.
    const auto bottom = [&](L label) { return rect[at(label)].top() + rect[at(label)].height(); };

    const int left1 = p.Flag.left() + p.Flag.width() + 10;
    rect[at(L::labSession)] = QRect(QPoint(left1, 0), size[at(L::labSession)]);
    below(L::valSession, L::labSession);
    rect[at(L::labSessionTime)]
        = QRect(QPoint(left1, bottom(L::valSession) + 10), size[at(L::labSessionTime)]);
    below(L::valSessionTime, L::labSessionTime);

    // With left1 at 200 and a widest label of 90, the next group starts at 300.
    const int w1 = std::max({size[at(L::labSessionTime)].width(),
        size[at(L::valSessionTime)].width(), size[at(L::valSession)].width()});
    const int left2 = w1 + left1 + 10;
    rect[at(L::labTimeOfDay)] = QRect(QPoint(left2, 0), size[at(L::labTimeOfDay)]);
    below(L::valTimeOfDay, L::labTimeOfDay);
    rect[at(L::labTimeToGo)]
        = QRect(QPoint(left2, bottom(L::valTimeOfDay) + 10), size[at(L::labTimeToGo)]);
    below(L::valTimeToGo, L::labTimeToGo);

    const int w2 = std::max({size[at(L::labTimeOfDay)].width(), size[at(L::valTimeOfDay)].width(),
        size[at(L::valTimeToGo)].width()});
    const int left3 = w2 + left2 + 10;
    rect[at(L::labGreenTime)] = QRect(QPoint(left3, 0), size[at(L::labGreenTime)]);
    below(L::valGreenTime, L::labGreenTime);
    rect[at(L::labYellowTime)] = QRect(
        QPoint(left3, rect[at(L::valGreenTime)].top() + size[at(L::labGreenTime)].height() + 10),
        size[at(L::labYellowTime)]);
    below(L::valYellowTime, L::labYellowTime);

    const int w3 = std::max(size[at(L::labYellowTime)].width(), size[at(L::valYellowTime)].width());
    // Stands to the right of the yellow time pair and shares its top, so the yellow time caption
    // must be placed before it.
    rect[at(L::labYellowPeriods)] = QRect(
        QPoint(w3 + left3 + 10, rect[at(L::labYellowTime)].top()), size[at(L::labYellowPeriods)]);
    below(L::valYellowPeriods, L::labYellowPeriods);

    // The tallest of the session group and the two logos sets the height, with 10 pixels to spare
    // below.
    const int height
        = std::max({bottom(L::valSessionTime), sizes.Logo1.height(), sizes.Logo2.height()}) + 10;
    p.Panel = QSize(width, height);
    return p;
}

ScoreboardPanelPlacement columnLayout(
    const ScoreboardPanelKind &kind, const ScoreboardPanelSizes &sizes, bool withLogo1)
{
    ScoreboardPanelPlacement p;
    const auto &size = sizes.Labels;
    auto &rect = p.Labels;
    // As wide as the wider logo and the widest caption, so no caption is cut.
    int widest = std::max(sizes.Logo1.width(), sizes.Logo2.width());
    for (const L caption : {L::labSession, L::labSessionTime, L::labTimeToGo, L::labGreenTime,
             L::labYellowTime, L::labYellowPeriods, L::labTimeOfDay, L::labTotalLaps})
        widest = std::max(widest, size[at(caption)].width());
    // Both logo widths count even when a logo is later dropped, so the panel keeps its width
    // between the two passes of ScoreboardPanelLayout.
    const int width = widest + 10;
    const int height = sizes.Client.height();
    p.Panel = QSize(width, height);
    // Without the logo an empty rectangle holds its place, and the flag's top below becomes 5 + 0
    // + 0. With a logo 40 high it is 5 + 40 + 10 = 55.
    p.Logo1 = withLogo1 ? QRect(QPoint(5, 5), sizes.Logo1) : QRect(5, 5, 0, 0);
    p.Flag = QRect(QPoint((width - sizes.Flag.width()) / 2,
                       p.Logo1.top() + p.Logo1.height() + (withLogo1 ? 10 : 0)),
        sizes.Flag);
    p.Logo2 = QRect(QPoint(5, height - sizes.Logo2.height() - 10), sizes.Logo2);

    // Invalid sizes have width -1, which could make this negative; the value labels then get width
    // 0.
    const int valueWidth = std::max(width - 10, 0);
    int top = p.Flag.top() + p.Flag.height() + 10;
    // A caption centred, its value below it across the panel; top moves past the value.
    const auto pair = [&](L caption, L value, int gapAfter) {
        const QSize c = size[at(caption)];
        rect[at(caption)] = QRect(QPoint((width - c.width()) / 2, top), c);
        rect[at(value)] = QRect(0, top + c.height(), valueWidth, size[at(value)].height());
        top = rect[at(value)].top() + rect[at(value)].height() + gapAfter;
    };
    pair(L::labSession, L::valSession, 10);
    pair(L::labSessionTime, L::valSessionTime, 10);
    pair(L::labTimeToGo, L::valTimeToGo, 10);
    pair(L::labGreenTime, L::valGreenTime, 10);
    // No gap follows, which keeps the yellow periods directly under the yellow time as one block.
    pair(L::labYellowTime, L::valYellowTime, 0);
    pair(L::labYellowPeriods, L::valYellowPeriods, 10);
    pair(L::labTimeOfDay, L::valTimeOfDay, 10);
    // Must be settled before the foot logo is tested, since the total laps pair moves top further
    // down.
    p.TotalLapsVisible = kind.RunType != u"R"_s;
    if (p.TotalLapsVisible)
        pair(L::labTotalLaps, L::valTotalLaps, 10);
    // In a low window the pairs come first: the foot logo gives way where they reach it.
    if (top > p.Logo2.top())
        p.Logo2 = QRect(5, height, 0, 0);
    return p;
}

} // namespace

ScoreboardPanelPlacement ScoreboardPanelLayout(
    const ScoreboardPanelKind &kind, const ScoreboardPanelSizes &sizes)
{
    if (ScoreboardPanelIsStrip(kind))
        return stripLayout(sizes);
    ScoreboardPanelPlacement column = columnLayout(kind, sizes, true);
    // Still too low for every pair: the top logo gives way too.
    const int last = int(at(column.TotalLapsVisible ? L::valTotalLaps : L::valTimeOfDay));
    // QRect::bottom() is the last row inside the label: 599 fits a window 600 high, 600 does not.
    if (column.Labels[size_t(last)].bottom() >= sizes.Client.height())
        column = columnLayout(kind, sizes, false);
    return column;
}

TColor ScoreboardPanelLabelColor(ScoreboardPanelLabel label)
{
    switch (label) {
    case L::labSession:
    case L::labSessionTime:
    case L::labTimeOfDay:
    case L::labTotalLaps:
        return Colors::Silver;
    case L::labGreenTime:
    case L::valGreenTime:
        return Colors::Green;
    case L::labYellowTime:
    case L::valYellowTime:
    case L::labYellowPeriods:
    case L::valYellowPeriods:
        return 0x008080; // olive
    // The remaining values are black, and so is the time to go caption, unlike the silver captions
    // above.
    default:
        return Colors::Black;
    }
}

} // namespace vantrel
