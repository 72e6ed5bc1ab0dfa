/*
 * Draws the virtual cars of the gap analysis graph, which are real cars moved by a number of
 * seconds or by whole laps, and edits the text list that names them. An entry is a car number,
 * then "G" and an offset ("12G-3.5") or "L" ("12L"); a bare "L" asks for the lap-down lines.
 * AddVirtualCarEntry writes and sorts the entries, and drawVirtualCars hands each one to the
 * method that fits its letter. The two car methods take their series at SeriesUsed and advance it
 * once per line. With the lap leader as reference they also rewrite m_referenceCar as they walk
 * the laps.
 */
#include "analysis/graphs/gapanalysisgraph.h"

#include "analysis/graphs/gapanalysispass.h"
#include "common/colorutils.h"
#include "platform/checked.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The offset of a time-offset entry in time units: 0 when the text no longer reads as a number
// in the locale's format or the result leaves 32 bits, and the line is drawn all the same.
int64_t virtualCarOffset(const QString &text, int32_t unit)
{
    bool ok = false;
    const double seconds = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return 0;
    // With a unit of 10, an offset of 1.5 seconds becomes 1.5 * 1000 * 10 = 15000 units.
    const double units = std::nearbyint(seconds * 1000.0 * unit);
    // The range test is negated as a whole so that NaN, which fails both comparisons, also gives
    // 0.
    if (!(units >= double(std::numeric_limits<int32_t>::min())
            && units <= double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int64_t(units);
}

} // namespace

void GapAnalysisPass::drawVirtualCars(int32_t &SeriesUsed)
{
    const QStringList entries = m_o.VirtualCarList;
    for (const QString &entry : entries) {
        // The search starts at index 1, so the bare "L" entry does not match here and a car number
        // of at least one character stands before the letter.
        if (entry.indexOf(u'L', 1) > 0)
            drawLapDownCar(entry, SeriesUsed);
        if (entry.contains(u'G'))
            drawTimeOffsetCar(entry, SeriesUsed);
        if (entry == u"L"_s)
            drawLapDownLines(SeriesUsed);
    }
}

void GapAnalysisPass::drawTimeOffsetCar(const QString &entry, int32_t &SeriesUsed)
{
    const qsizetype cut = entry.indexOf(u'G');
    const QString number = entry.left(cut).trimmed();
    const QString offsetText = entry.mid(cut + 1);
    const TCompetitorInfo *car = carAt(findCar(number));
    if (!car)
        return;
    const int64_t offset = virtualCarOffset(offsetText, m_timeUnit);
    const TColor color = m_c.cars.contains(number, Qt::CaseInsensitive)
        ? CarGraphColor(m_model, *car)
        : unlistedColor();
    GraphSeries &series
        = extraSeries(SeriesUsed, *car, color, number + u"-"_s + offsetText + u"s"_s);
    const bool lapLeaders = m_o.gapReference == GapReference::LapLeader;

    const TLapTimesArray &laps = car->LapList;
    // Lap n is read at index n, so the last lap drawn is also bounded by the list's length when
    // the car's lap count runs ahead of it.
    const int64_t last = std::min<int64_t>(car->Laps, laps.length() - 1);
    for (int64_t n = 1; n <= last; ++n) {
        const TLapTimes &lap = laps[n];
        if (lap.LapTime <= 0)
            continue;
        // The reference has to be set before this lap's gap is taken. A lap without a known leader
        // keeps the car set by an earlier lap.
        if (lapLeaders) {
            if (const std::optional<int64_t> leader = lapLeader(n))
                m_referenceCar = *leader;
        }
        const int64_t shifted = checkedAdd(lap.ElapsedTime, offset);
        std::optional<int64_t> gap;
        if (m_average && cautionOffset(n))
            gap = checkedSub(shifted, pace(n, n));
        else
            gap = gapToReference(shifted, n);
        if (!gap)
            continue;
        // The offset moves only the gap; the point keeps the time of day and elapsed time of the
        // real lap.
        addGapPoint(series, *gap, series.color, n, lap.TOD, lap.ElapsedTime);
    }

    const int64_t l = car->Laps;
    // The results of extrapolatedTime are dereferenced untested below, so the block is entered
    // only for an active car with a lap time and a list entry for its last lap.
    if (m_o.ExtrapolateLaps > 0 && car->LapTime > 0 && car->Status == u"Active"_s
        && ValidIndex(l, laps.length())) {
        const TColor lighter = LightenColorFlat(series.color, 50);
        for (int64_t m = l + 1; m <= l + m_o.ExtrapolateLaps; ++m) {
            const int64_t elapsed = *extrapolatedTime(*car, m, false);
            const int64_t shifted = checkedAdd(elapsed, offset);
            const std::optional<int64_t> gap = extrapolatedGap(shifted, m, *car);
            if (!gap)
                continue;
            addGapPoint(series, *gap, lighter, m, *extrapolatedTime(*car, m, true), elapsed);
        }
    }
    ++SeriesUsed;
}

void GapAnalysisPass::drawLapDownCar(const QString &entry, int32_t &SeriesUsed)
{
    const QString number = entry.left(entry.indexOf(u'L')).trimmed();
    const TCompetitorInfo *car = carAt(findCar(number));
    if (!car || car->Laps < 1 || car->ElapsedTime <= 0)
        return;
    const TLapTimesArray &laps = car->LapList;
    // Each line needs a lap of the car k laps on; a line beyond the laps held would be empty.
    const int64_t cap = std::max<int64_t>(m_model.LapChartPositions.length(), laps.length());
    const int64_t lines = lineCount(car->ElapsedTime, car->Laps, cap);
    const TColor color = m_c.cars.contains(number, Qt::CaseInsensitive)
        ? CarGraphColor(m_model, *car)
        : unlistedColor();
    const bool lapLeaders = m_o.gapReference == GapReference::LapLeader;
    const int64_t l = car->Laps;
    const bool extrapolate = m_o.ExtrapolateLaps > 0 && car->LapTime > 0
        && car->Status == u"Active"_s && ValidIndex(l, laps.length());

    for (int64_t k = 1; k <= lines; ++k) {
        GraphSeries &series = extraSeries(
            SeriesUsed, *car, color, number + u"-"_s + QString::number(k) + u" Lap"_s);
        // The loop reads laps[n + k], so it stops k entries early: with 21 entries and k = 2 the
        // last n is at most 18, which reads index 20.
        const int64_t last = std::min<int64_t>(laps.length() - 1 - k, car->Laps);
        for (int64_t n = 1; n <= last; ++n) {
            const TLapTimes &lap = laps[n];
            if (lap.LapTime <= 0)
                continue;
            if (lapLeaders) {
                if (const std::optional<int64_t> leader = lapLeader(n))
                    m_referenceCar = *leader;
            }
            // Where this car was k laps later: a car on its pace, k laps behind.
            const int64_t later = laps[n + k].ElapsedTime;
            if (later <= 0)
                continue;
            std::optional<int64_t> gap;
            // The time was set on lap n + k, so the caution test looks at that lap, while pace is
            // asked for lap n and lap n + k together.
            if (m_average && cautionOffset(n + k))
                gap = checkedSub(later, pace(n, n + k));
            else
                gap = gapToReference(later, n);
            if (!gap)
                continue;
            addGapPoint(series, *gap, series.color, n, lap.TOD, lap.ElapsedTime);
        }
        if (extrapolate) {
            const TColor lighter = LightenColorFlat(series.color, 50);
            // Starts at the last lap itself, not the one after: with k = 1 and a list that ends at
            // lap l, the loop above stops at l - 1.
            for (int64_t m = l; m <= l + m_o.ExtrapolateLaps; ++m) {
                const int64_t later = *extrapolatedTime(*car, m + k, false);
                const std::optional<int64_t> gap = extrapolatedGap(later, m, *car);
                if (!gap)
                    continue;
                addGapPoint(series, *gap, lighter, m, *extrapolatedTime(*car, m + k, true), later);
            }
        }
        ++SeriesUsed;
    }
}

// Takes the first word and cuts it at its first dash, so "12-3.5s" and "12-1 Lap" both give "12".
// A title holding "-Lap" keeps its first word whole, and AddVirtualCarEntry then refuses that word
// if it has a dash.
QString VirtualCarNumberFromTitle(const QString &title)
{
    QString number = title.section(u' ', 0, 0);
    if (title.contains(u'-') && !title.contains(u"-Lap"_s))
        number = number.section(u'-', 0, 0);
    return number;
}

// Returns false only when no usable car number was found, and the list is then untouched. True
// means the questions were gone through, not that an entry was added: text that is no number adds
// nothing.
bool AddVirtualCarEntry(QStringList &list, const QString &highlighted, const VirtualCarAsk &ask)
{
    QString car;
    if (!highlighted.isEmpty())
        car = VirtualCarNumberFromTitle(highlighted);
    else
        car = ask({u"Virtual Car Offset, Select Car"_s, u"Enter # of Car to Offset."_s, QString()})
                  .value_or(QString());
    if (car.isEmpty() || car.contains(u'-'))
        return false;
    const QString answer
        = ask({u"Virtual Car Offset to #"_s + car,
                  u"Offset in seconds (0 or blank to clear), L=lap down:"_s, u"0"_s})
              .value_or(u"0"_s);
    if (answer.isEmpty() || answer == u"0"_s) {
        // The letter is part of the prefix so that clearing car 1 removes "1G2" and "1L" but
        // leaves "12G2".
        const QString offsets = car + u'G';
        const QString lapsDown = car + u'L';
        list.removeIf([&](const QString &entry) {
            return entry.startsWith(offsets) || entry.startsWith(lapsDown);
        });
    } else if (answer == u"L"_s) {
        list.append(car + u'L');
    } else {
        bool ok = false;
        QLocale().toDouble(answer.trimmed(), &ok);
        if (ok)
            list.append(car + u'G' + answer.trimmed());
    }
    SortVirtualCarList(list);
    return true;
}

// Digits compare as text, so "10G1" comes before "9G1". The stable sort keeps entries that compare
// equal in their present order.
void SortVirtualCarList(QStringList &list)
{
    QCollator order;
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(list.begin(), list.end(),
        [&order](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
}

} // namespace vantrel
