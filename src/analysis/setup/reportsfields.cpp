/*
 * Converts the laps-to-average setting to text and back, with the percent sign deciding in both
 * directions whether it is a fraction or a lap count.
 */
#include "analysis/setup/reportsfields.h"

#include "analysis/setup/setupfields.h"

#include <QLocale>

namespace vantrel {

using namespace Qt::StringLiterals;

QString ReportsLapsToAverageText(int32_t laps, double fraction)
{
    if (fraction > 0)
        return QLocale().toString(fraction * 100.0, 'f', 2) + u'%';
    return QLocale().toString(laps);
}

ReportsLapsToAverageEntry ReadReportsLapsToAverage(const QString &text)
{
    ReportsLapsToAverageEntry entry;
    if (text.contains(u'%')) {
        QString number = text;
        number.remove(u'%');
        bool ok = false;
        // Trimmed after the sign is gone, so "25 %" reads as 25 and gives 0.25.
        const double percent = QLocale().toDouble(number.trimmed(), &ok);
        if (ok) {
            entry.fraction = percent / 100.0;
            entry.recompute = true;
        }
        return entry;
    }
    // Set before the number is read, so it holds even when laps stays empty.
    entry.fraction = 0.0;
    entry.laps = ReadSetupInteger(text.trimmed());
    entry.recompute = entry.laps.has_value();
    return entry;
}

} // namespace vantrel
