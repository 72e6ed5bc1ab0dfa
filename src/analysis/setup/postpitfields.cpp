/*
 * Reorders the comma-separated team car list and derives a fuel calculator row from whichever box
 * was edited. The row is worked out in gallons, miles and mpg; metric figures are converted on the
 * way in and again on the way out.
 */
#include "analysis/setup/postpitfields.h"

#include "common/timetext.h"
#include "common/units.h"
#include "model/fueleconomy.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace vantrel {

QString MoveTeamCarFirst(const QString &teamCarNumbers, const QString &car)
{
    QString list = teamCarNumbers;
    if (teamCarNumbers.split(u',').contains(car)) {
        // Spaces around the list and the car make the search match whole entries, so 12 is not
        // found inside 112. For "5,12,7" and car 12, " 5 12 7 " becomes " 5 7 ", then "5,7", and
        // the result is "12,5,7".
        QString framed = u' ' + QString(teamCarNumbers).replace(u',', u' ') + u' ';
        const QString needle = u' ' + car + u' ';
        const qsizetype at = framed.indexOf(needle);
        if (at >= 0)
            framed.replace(at, needle.size(), u" "_s);
        list = framed.trimmed().replace(u' ', u',');
    }
    return car + u',' + list;
}

std::optional<FuelRowTexts> FuelCalculatorRow(
    FuelRowBox box, double value, double capacity, double lengthMiles, bool metric)
{
    if (value <= 0 || lengthMiles <= 0)
        return std::nullopt;
    const double tank = metric ? capacity / LitresPerGallon : capacity;
    double mpg = 0;
    double perLap = 0;
    double perTank = 0;
    switch (box) {
    case FuelRowBox::Economy:
        mpg = metric ? MpgToLitresPer100Km(value) : value;
        perLap = lengthMiles / mpg;
        perTank = tank / perLap;
        break;
    case FuelRowBox::PerLap:
        perLap = metric ? value / LitresPerGallon : value;
        mpg = lengthMiles / perLap;
        perTank = tank / perLap;
        break;
    case FuelRowBox::PerTank:
        // Only this case divides by the tank. With 20 gallons, a 2.5 mile lap and 40 laps per tank
        // it gives 5 mpg and 0.5 gallons per lap.
        if (tank <= 0)
            return std::nullopt;
        perTank = value;
        mpg = perTank * lengthMiles / tank;
        perLap = tank / perTank;
        break;
    }
    FuelRowTexts row;
    row.Economy = FuelCalculatorText(metric ? MpgToLitresPer100Km(mpg) : mpg);
    row.PerLap = FuelCalculatorText(metric ? perLap * LitresPerGallon : perLap);
    row.PerTank = FuelCalculatorText(perTank);
    return row;
}

QString MetricEconomyNote(const QString &text, double litresPer100Km)
{
    // The first division gives km per gallon, the second mpg: 10 L/100 km is 37.854 km per gallon,
    // about 23.5 mpg.
    return text + u"L/100Km="_s + FuelCalculatorText(378.54118 / litresPer100Km / KmPerMile)
        + u"mpg"_s;
}

QString FuelCalculatorText(double value)
{
    return FixedSecondsText(value, 12, 3);
}

} // namespace vantrel
