/*
 * Converts the texts of the fuel panel into numbers in miles, gallons and mpg, and such numbers
 * back into texts for the display unit. ReadFuelText and FuelEconomyMpg bring input in, and
 * FuelEconomyText takes economies out. When a box is left, CheckFuelBox validates the input, lets
 * a typed per-lap or per-tank figure set its economy, then recomputes the boxes that depend on it.
 * ReadFuelPanelSave reads the same boxes again for storage. The CSV export writes economy titles
 * that the import recognises. No state is kept between calls.
 */
#include "analysis/setup/fuelpanel.h"

#include "analysis/setup/pitwindowcalc.h"
#include "common/csvtext.h"
#include "common/textutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/fueleconomy.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// "Fixed with n decimals" where no precision is asked for: every digit a double holds.
constexpr int32_t FuelFullPrecision = 15;

// The 'g' format counts significant digits and drops trailing zeros, so a capacity of 20 shows as
// "20". Fifteen digits also hide binary rounding: 0.1 + 0.2 shows as 0.3.
QString fuelGeneralText(double value)
{
    return QLocale().toString(value, 'g', FuelFullPrecision);
}

// Tries the locale's format first, then the plain one, as ReadFuelText does, but accepts integers
// only. "40.5" therefore passes ReadFuelText and still gives nothing here, which is how
// CheckFuelBox can refuse a lap count that is numeric.
std::optional<int32_t> fuelWholeNumber(const QString &text)
{
    bool ok = false;
    const int32_t value = QLocale().toInt(text.trimmed(), &ok);
    if (ok)
        return value;
    const int32_t plain = QLocale::c().toInt(text.trimmed(), &ok);
    return ok ? std::optional<int32_t>(plain) : std::nullopt;
}

// A number typed in the locale's format written with "." as the file keeps it.
QString fuelFileText(const QString &text)
{
    const QString point = QLocale().decimalPoint();
    QString written = text.trimmed();
    if (point != u"."_s)
        written.replace(point, u"."_s);
    return written;
}

// Works on its own copy of the line, which NextField shortens field by field. The loop ends once
// nothing is left, so a line can yield fewer fields than the title row has; fuelCell then reads
// the missing ones as empty.
QStringList fuelCsvFields(QString line)
{
    QStringList fields;
    if (line.isEmpty())
        return fields;
    do
        fields.append(NextField(u","_s, line));
    while (!line.isEmpty());
    return fields;
}

// The first of names that is a column of header; -1 when none is.
qsizetype fuelColumn(const QStringList &header, std::initializer_list<QString> names)
{
    // The order of names sets the preference, not the order of the columns: a header holding both
    // "CLASS" and "CLS" resolves to "CLS" when that is listed first.
    for (const QString &name : names) {
        const qsizetype at = header.indexOf(name);
        if (at >= 0)
            return at;
    }
    return -1;
}

QString fuelCell(const QStringList &fields, qsizetype column)
{
    return column >= 0 && column < fields.size() ? fields.at(column) : QString();
}

// A value of the import: above 0, else -1 (not given).
double fuelImportValue(const QStringList &fields, qsizetype column, bool perHundredKm)
{
    const std::optional<double> value = ReadFuelText(fuelCell(fields, column));
    // The negated comparison treats an absent column, an empty cell, text, 0 and negative values
    // alike. It also keeps 0 away from the conversion below, which divides by the value.
    if (!value || !(*value > 0))
        return -1;
    return perHundredKm ? MpgToLitresPer100Km(*value) : *value;
}

GridCell fuelTitle(const QString &text, TColor background)
{
    GridCell cell;
    cell.Text = text;
    cell.Style.DrawnText = text;
    cell.Style.Background = background;
    cell.Style.Font = Colors::Black;
    cell.Style.Align = CellAlign::Left;
    return cell;
}

} // namespace

// The locale's reading wins when both formats accept a text: where the dot groups thousands,
// "1.234" is 1234. The plain format is tried only after the locale has refused.
std::optional<double> ReadFuelText(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    // Qt parses "inf" and "nan" successfully, so a good parse alone is not enough. Callers compare
    // and divide the result without testing for such values again.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// One formula serves both directions, because mpg and litres per 100 km are each a constant (about
// 235.2) divided by the other: 3.2 mpg gives about 73.5, and 73.5 gives about 3.2 back.
double FuelEconomyMpg(double shown, bool metric)
{
    if (!metric)
        return shown;
    return shown > 0 ? MpgToLitresPer100Km(shown) : 0;
}

QString FuelEconomyText(double mpg, bool metric, int32_t precision, int32_t decimals)
{
    if (!metric)
        return FixedSecondsText(mpg, precision, decimals);
    // Written as a negation so that NaN also counts as not set. Without this test an economy of 0
    // would be divided by.
    if (!(mpg > 0))
        return u"0.0"_s;
    return FixedSecondsText(MpgToLitresPer100Km(mpg), precision, decimals);
}

FuelPanelShow FuelPanelShowTexts(
    const IniFile &ini, bool metric, double trackLength, double capacity)
{
    const QString section = u"FuelEconomy"_s;
    FuelPanelShow show;
    // The numeric defaults are read in both display modes and stay in mpg; only the texts below
    // depend on the unit.
    show.DefaultGreen = ReadFuelNumber(ini, section, u"Green"_s, FuelPanelGreen);
    show.DefaultYellow = ReadFuelNumber(ini, section, u"Yellow"_s, FuelPanelYellow);
    show.PaceLaps = ini.readInteger(section, u"PaceLaps"_s, DefaultFuelPaceLaps);
    if (metric) {
        // An economy of 1 mpg or less is shown as 1: below it the litres grow without bound.
        const auto shown = [](double mpg) {
            // With the default of 3.2 mpg this shows about 73.5. An economy of 0.5 is shown as if
            // it were 1, about 235.2, while DefaultGreen and DefaultYellow keep the value read.
            return FixedSecondsText(MpgToLitresPer100Km(mpg > 1 ? mpg : 1), 4, 2);
        };
        show.EconomyUnits = u"L/100Km"_s;
        show.PerLapUnits = u"L/Lap"_s;
        show.Green = shown(show.DefaultGreen);
        show.Yellow = shown(show.DefaultYellow);
        show.TrackLength = FixedSecondsText(trackLength * KmPerMile, FuelFullPrecision, 3);
        show.Capacity = fuelGeneralText(capacity * LitresPerGallon);
        show.GridTitle = u"(L/100Km)"_s;
        show.DistanceUnits = u"Km"_s;
        show.CapacityUnits = u"L"_s;
    } else {
        show.EconomyUnits = u"MPG"_s;
        show.PerLapUnits = u"g/Lap"_s;
        // In mpg display the file's own text is shown, with whatever digits it was written with,
        // instead of a number formatted anew. The fallback texts must stay equal to FuelPanelGreen
        // and FuelPanelYellow, or the box and the numeric default would disagree.
        show.Green = ini.readString(section, u"Green"_s, u"3.2"_s);
        show.Yellow = ini.readString(section, u"Yellow"_s, u"8.0"_s);
        show.TrackLength = FixedSecondsText(trackLength, FuelFullPrecision, 3);
        show.Capacity = fuelGeneralText(capacity);
        show.GridTitle = u"(mpg)"_s;
        show.DistanceUnits = u"Miles"_s;
        show.CapacityUnits = u"Gallons"_s;
    }
    return show;
}

CellTable FuelEconomyCells(
    const std::vector<FuelGridCar> &cars, const IniFile &ini, bool metric, TColor defaultCarColor)
{
    // An empty field still gets one blank row. The row loop must therefore test against
    // cars.size() before it reads a car.
    const auto rows = int32_t(std::max<size_t>(cars.size(), 1));
    CellTable table(rows, 4);
    const QString economyTitle = metric ? u"(L/100Km)"_s : u"(mpg)"_s;
    table.title(0) = fuelTitle(u"Car"_s, Colors::SysBtnFace);
    table.title(1) = fuelTitle(u"Driver"_s, Colors::SysBtnFace);
    table.title(2) = fuelTitle(economyTitle, Colors::Lime);
    table.title(3) = fuelTitle(economyTitle, Colors::Yellow);
    const int32_t precision = metric ? 4 : 3;
    for (int32_t row = 0; row < rows; ++row) {
        GridCell &number = table.at(row, 0);
        GridCell &name = table.at(row, 1);
        GridCell &green = table.at(row, 2);
        GridCell &yellow = table.at(row, 3);
        number.Style.Background = Colors::SysBtnFace;
        for (GridCell *cell : {&number, &name})
            cell->Style.Align = CellAlign::Left;
        green.Style.Background = Colors::Lime;
        yellow.Style.Background = Colors::Yellow;
        for (GridCell *cell : {&green, &yellow})
            cell->Style.Font = Colors::Black;
        if (size_t(row) < cars.size()) {
            const FuelGridCar &car = cars[size_t(row)];
            const QString section = u"Car_"_s + car.Number;
            number.Text = car.Number;
            // A car in the default colour keeps the button-face background set above, and its pen
            // colour is not applied either.
            if (car.CarColor != defaultCarColor) {
                number.Style.Background = car.CarColor;
                number.Style.Font = car.PenColor;
            }
            // The last name is preferred, then the driver text, then the first name; if all three
            // are empty the cell stays blank.
            name.Text = !car.LastName.isEmpty() ? car.LastName
                : !car.Driver.isEmpty()         ? car.Driver
                                                : car.FirstName;
            green.Text = FuelEconomyText(
                ReadFuelNumber(ini, section, u"Green"_s, car.Green), metric, precision, 2);
            yellow.Text = FuelEconomyText(
                ReadFuelNumber(ini, section, u"Yellow"_s, car.Yellow), metric, precision, 2);
        }
        // This has to come after the texts are filled in, since DrawnText is a copy taken now.
        // Blank rows pass through here too.
        for (GridCell *cell : {&number, &name, &green, &yellow})
            cell->Style.DrawnText = cell->Text;
    }
    return table;
}

FuelCheck CheckFuelBox(FuelBox sender, const FuelPanelBoxes &boxes, const QString &yellowLapsText,
    bool metric, bool changed, int32_t raceLaps, int32_t paceLaps)
{
    FuelCheck check;
    const QString *senderText = nullptr;
    switch (sender) {
    case FuelBox::Green: senderText = &boxes.Green; break;
    case FuelBox::Yellow: senderText = &boxes.Yellow; break;
    case FuelBox::PerLapGreen: senderText = &boxes.PerLapGreen; break;
    case FuelBox::PerLapYellow: senderText = &boxes.PerLapYellow; break;
    case FuelBox::PerTankGreen: senderText = &boxes.PerTankGreen; break;
    case FuelBox::PerTankYellow: senderText = &boxes.PerTankYellow; break;
    case FuelBox::Capacity: senderText = &boxes.Capacity; break;
    case FuelBox::TrackLength: senderText = &boxes.TrackLength; break;
    case FuelBox::TotalLaps: senderText = &boxes.TotalLaps; break;
    case FuelBox::PaceLaps: senderText = &boxes.PaceLaps; break;
    case FuelBox::YellowLaps: senderText = &yellowLapsText; break;
    }
    // The box just left is tested before anything else, so its own error takes precedence over one
    // in another box. No value has been stored in the check at this point. For the yellow laps
    // this is the only test of the text.
    if (!ReadFuelText(*senderText)) {
        check.Outcome = FuelCheckOutcome::NotNumeric;
        check.Message = u"Value must be numeric"_s;
        return check;
    }
    const auto badNumber = [&check](const QString &text, const QString &kind) {
        check.Outcome = FuelCheckOutcome::BadNumber;
        check.Message = u"'"_s + text + u"' is not a valid "_s + kind + u" value"_s;
        return check;
    };
    const auto refuse = [&check](const QString &message) {
        check.Outcome = FuelCheckOutcome::BadNumber;
        check.Message = message;
        return check;
    };
    // The track length is needed whichever box was left, because the derived figures all depend on
    // it. It is stored in miles before the later steps can stop the check.
    const std::optional<double> length = ReadFuelText(boxes.TrackLength);
    if (!length)
        return badNumber(boxes.TrackLength, u"floating point"_s);
    const double trackLength = metric ? *length / KmPerMile : *length;
    check.TrackLength = trackLength;
    // Only the lap box that was left is parsed; the other count comes from the session's argument.
    // Overwriting the parameter makes the stop count at the end use the new number.
    if (sender == FuelBox::TotalLaps) {
        const std::optional<int32_t> laps = fuelWholeNumber(boxes.TotalLaps);
        if (!laps)
            return badNumber(boxes.TotalLaps, u"integer"_s);
        if (const std::optional<QString> refused = CalculatorLapsRefusal(u"Race Laps"_s, *laps))
            return refuse(*refused);
        raceLaps = *laps;
        check.RaceLaps = raceLaps;
    } else if (sender == FuelBox::PaceLaps) {
        const std::optional<int32_t> laps = fuelWholeNumber(boxes.PaceLaps);
        if (!laps)
            return badNumber(boxes.PaceLaps, u"integer"_s);
        if (const std::optional<QString> refused = CalculatorLapsRefusal(u"Pace Laps"_s, *laps))
            return refuse(*refused);
        paceLaps = *laps;
        check.PaceLaps = paceLaps;
    }

    const std::optional<double> greenShown = ReadFuelText(boxes.Green);
    const std::optional<double> yellowShown = ReadFuelText(boxes.Yellow);
    const std::optional<double> capacityShown = ReadFuelText(boxes.Capacity);
    // No message is set here. The track length and a lap count accepted above remain in the check.
    if (!greenShown || !yellowShown || !capacityShown) {
        check.Outcome = FuelCheckOutcome::BadFigures;
        return check;
    }
    double green = FuelEconomyMpg(*greenShown, metric);
    double yellow = FuelEconomyMpg(*yellowShown, metric);
    const double capacity = metric ? *capacityShown / LitresPerGallon : *capacityShown;
    check.Capacity = capacity;

    if (changed) {
        // Fuel per lap or laps per tank typed in: the economy follows from it. A per-lap value
        // of 0 or a tank of 0 would divide by 0 and is passed over.
        const auto perLap = [&](const QString &text, double &economy) {
            // Distance over fuel gives the economy: 0.5 gallons a lap on a 2.5 mile track is 5
            // mpg. Text that is no number leaves the economy as read from its own box.
            const std::optional<double> fuel = ReadFuelText(text);
            if (fuel && trackLength > 0) {
                const double gallons = metric ? *fuel / LitresPerGallon : *fuel;
                if (gallons > 0)
                    economy = trackLength / gallons;
            }
        };
        const auto perTank = [&](const QString &text, double &economy) {
            // Total distance over tank size: 40 laps of 2.5 miles on 20 gallons is 5 mpg. Unlike
            // the per-lap case, an entry of 0 is taken and sets the economy to 0.
            const std::optional<double> laps = ReadFuelText(text);
            if (laps && capacity > 0)
                economy = *laps * trackLength / capacity;
        };
        if (sender == FuelBox::PerLapGreen)
            perLap(boxes.PerLapGreen, green);
        else if (sender == FuelBox::PerLapYellow)
            perLap(boxes.PerLapYellow, yellow);
        else if (sender == FuelBox::PerTankGreen)
            perTank(boxes.PerTankGreen, green);
        else if (sender == FuelBox::PerTankYellow)
            perTank(boxes.PerTankYellow, yellow);
    }

    FuelPanelBoxes &out = check.Boxes;
    // Copying all boxes first keeps the typed texts of capacity, track length and lap counts; only
    // the economies and the four derived boxes are replaced below.
    out = boxes;
    out.Green = FuelEconomyText(green, metric, 6, 4);
    out.Yellow = FuelEconomyText(yellow, metric, 6, 4);
    const auto perLapText = [&](double economy) {
        // Both values must be positive: the economy is the divisor, and a track without length has
        // no fuel per lap.
        if (!(trackLength > 0 && economy > 0))
            return u"0.0"_s;
        const double gallons = trackLength / economy;
        return FixedSecondsText(metric ? gallons * LitresPerGallon : gallons, 4, 3);
    };
    const auto perTankText = [&](double economy) {
        // Only the track length divides here, so an economy of 0 needs no special case and simply
        // gives 0 laps.
        if (!(trackLength > 0))
            return u"0.0"_s;
        return FixedSecondsText(economy * capacity / trackLength, 4, 2);
    };
    out.PerLapGreen = perLapText(green);
    out.PerLapYellow = perLapText(yellow);
    out.PerTankGreen = perTankText(green);
    out.PerTankYellow = perTankText(yellow);
    // The divisions below need all three values above 0; otherwise StopsText stays unset. For 200
    // laps in all of 2.5 miles at 5 mpg with 20 gallons, a lap takes 0.5 gallons and a tank lasts
    // 40 laps, so 200 / 40 - 1 gives 4 stops. The first tank is the one subtracted. The laps are
    // added in 64 bits so that two large counts cannot overflow.
    if (trackLength > 0 && green > 0 && capacity > 0) {
        // A race within one tank needs no stop, not a negative number of them.
        const double stops = std::max(0.0,
            double(int64_t(raceLaps) + paceLaps) / (capacity / (trackLength / green)) - 1);
        check.StopsText = FixedSecondsText(stops, 3, 1) + u" stops"_s;
    }
    return check;
}

// All six boxes are read before anything is converted, so one unreadable box yields nothing at
// all. Grid rows are treated more leniently: the first bad one ends the rows but keeps the result.
std::optional<FuelPanelSave> ReadFuelPanelSave(const FuelSaveTexts &texts, bool metric)
{
    const FuelPanelBoxes &boxes = texts.Boxes;
    const std::optional<double> green = ReadFuelText(boxes.Green);
    const std::optional<double> yellow = ReadFuelText(boxes.Yellow);
    const std::optional<double> length = ReadFuelText(boxes.TrackLength);
    const std::optional<double> capacity = ReadFuelText(boxes.Capacity);
    const std::optional<int32_t> raceLaps = fuelWholeNumber(boxes.TotalLaps);
    const std::optional<int32_t> paceLaps = fuelWholeNumber(boxes.PaceLaps);
    if (!green || !yellow || !length || !capacity || !raceLaps || !paceLaps)
        return std::nullopt;
    FuelPanelSave save;
    save.Green = FuelEconomyMpg(*green, metric);
    save.Yellow = FuelEconomyMpg(*yellow, metric);
    // The typed digits can serve as file text only when they are already mpg. In metric display
    // the keys stay unset, since the boxes then hold litres per 100 km.
    if (!metric) {
        save.GreenKey = fuelFileText(boxes.Green);
        save.YellowKey = fuelFileText(boxes.Yellow);
    }
    save.TrackLength = metric ? *length / KmPerMile : *length;
    save.Capacity = metric ? *capacity / LitresPerGallon : *capacity;
    save.RaceLaps = *raceLaps;
    save.PaceLaps = *paceLaps;
    save.Duration = TimeTextToSeconds(texts.Duration);
    for (size_t r = 0; r < texts.Rows.size(); ++r) {
        const QStringList &cells = texts.Rows[r];
        // value() gives an empty string for a cell that is not there, so a row that is too short
        // counts as unreadable instead of reading out of bounds.
        const std::optional<double> rowGreen = ReadFuelText(cells.value(1));
        const std::optional<double> rowYellow = ReadFuelText(cells.value(2));
        if (!rowGreen || !rowYellow) {
            // Rows collected before this one stay in the save, and Complete tells the caller that
            // the list stops early.
            save.Complete = false;
            break;
        }
        FuelSaveRow row;
        row.Row = int32_t(r);
        row.Car = cells.value(0).trimmed();
        // An economy of 0 or less in a row means not set, and the row takes the panel's economy,
        // which is already in mpg.
        row.Green = *rowGreen > 0 ? FuelEconomyMpg(*rowGreen, metric) : save.Green;
        row.Yellow = *rowYellow > 0 ? FuelEconomyMpg(*rowYellow, metric) : save.Yellow;
        save.Rows.push_back(row);
    }
    return save;
}

QString FuelEconomyCsvText(const QStringList &titles, const std::vector<QStringList> &rows)
{
    QStringList header = titles;
    // Both economy columns of the grid carry the same title, so position tells them apart: the
    // first match becomes green, the second yellow. The search stops at the second, and further
    // equal titles stay as they are.
    const auto rename = [&header](const QString &from, const QString &first, const QString &next) {
        bool firstDone = false;
        for (QString &title : header) {
            if (title != from)
                continue;
            title = firstDone ? next : first;
            if (firstDone)
                return;
            firstDone = true;
        }
    };
    // The grid has titles of one unit only, so one of these two calls finds its text and the other
    // changes nothing.
    rename(u"(L/100Km)"_s, u"Green(L/100KM)"_s, u"Yellow(L/100KM)"_s);
    rename(u"(mpg)"_s, u"GREEN(MPG)"_s, u"YELLOW(MPG)"_s);
    QString text = header.join(u',') + u"\r\n"_s;
    for (const QStringList &row : rows) {
        QStringList quoted;
        for (const QString &cell : row)
            quoted.append(CsvQuote(cell));
        text += quoted.join(u',') + u"\r\n"_s;
    }
    return text;
}

std::vector<FuelImportLine> ParseFuelEconomyCsv(const QString &text, bool *hasHeader)
{
    std::vector<FuelImportLine> lines;
    QStringList rows = text.split(u'\n');
    // Splitting at LF leaves a CR at the end of each line of a CR LF file. Removing it here keeps
    // it out of the last field, and files with plain LF pass unchanged.
    for (QString &row : rows) {
        if (row.endsWith(u'\r'))
            row.chop(1);
    }
    if (hasHeader)
        *hasHeader = !text.isEmpty();
    if (text.isEmpty())
        return lines;
    // Upper case makes the title match independent of case; an exported "Green(L/100KM)" is found
    // as "GREEN(L/100KM)". The names searched for below must therefore be in capitals.
    QStringList header = fuelCsvFields(rows.first().toUpper().trimmed());
    for (QString &title : header)
        title = title.trimmed();

    const qsizetype car = fuelColumn(header, {u"CAR"_s, u"NR"_s});
    const qsizetype driver = fuelColumn(header, {u"DRIVER"_s});
    const qsizetype className = fuelColumn(header, {u"CLS"_s, u"CLASS"_s, u"CLASSNAME"_s});
    // Each colour's column and whether it holds litres per 100 km; a colour without a unit
    // column of its own keeps the unit found before it.
    bool perHundredKm = false;
    const auto economyColumn = [&](const QString &colour) {
        if (const qsizetype mpg = header.indexOf(colour + u"(MPG)"_s); mpg >= 0) {
            perHundredKm = false;
            return mpg;
        }
        if (const qsizetype litres = header.indexOf(colour + u"(L/100KM)"_s); litres >= 0) {
            perHundredKm = true;
            return litres;
        }
        return fuelColumn(header, {colour + u"ECONOMY"_s, colour});
    };
    // Green must be looked up before yellow, and its unit copied at once, because the second call
    // can change the shared flag. With "GREEN(L/100KM),YELLOW" yellow is read as litres too, while
    // with "GREEN,YELLOW(L/100KM)" green is read as mpg.
    const qsizetype green = economyColumn(u"GREEN"_s);
    const bool greenPerHundredKm = perHundredKm;
    const qsizetype yellow = economyColumn(u"YELLOW"_s);
    const bool yellowPerHundredKm = perHundredKm;
    const qsizetype capacity = fuelColumn(header, {u"CAPACITY"_s, u"FUELCAPACITY"_s});

    // The last car named carries over to lines whose car cell is empty, so one car can produce
    // several import lines.
    QString current;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i).trimmed().isEmpty())
            continue;
        const QStringList fields = fuelCsvFields(rows.at(i));
        const QString named = fuelCell(fields, car).trimmed().left(FuelImportTextLength);
        if (!named.isEmpty())
            current = named;
        if (current.isEmpty())
            continue; // no car named yet
        FuelImportLine line;
        line.Car = current;
        // Driver is assigned only when the file has such a column, so a file without one leaves
        // the field at its default instead of storing an empty text.
        if (driver >= 0)
            line.Driver = fuelCell(fields, driver).trimmed().left(FuelImportTextLength);
        line.ClassName = fuelCell(fields, className).trimmed().left(FuelImportTextLength);
        line.Green = fuelImportValue(fields, green, greenPerHundredKm);
        line.Yellow = fuelImportValue(fields, yellow, yellowPerHundredKm);
        // The per-100-km conversion is a reciprocal and would be wrong for a volume, so the
        // capacity is read as it stands and scaled in the next step.
        line.Capacity = fuelImportValue(fields, capacity, false);
        // The flag now holds the unit left after the yellow lookup, and the capacity follows it:
        // about 75.7 litres become 20 gallons. The test for a positive value keeps the -1 marker
        // intact.
        if (line.Capacity > 0 && perHundredKm)
            line.Capacity /= LitresPerGallon;
        lines.push_back(line);
    }
    return lines;
}

bool BackUpFuelEconomyFile(const QString &dataFolder)
{
    const QDir folder(dataFolder);
    const QString file = folder.filePath(u"FuelEconomy.ini"_s);
    // An empty folder name has to be refused explicitly, because QDir would take it as the current
    // directory.
    if (dataFolder.isEmpty() || !QFileInfo::exists(file))
        return false;
    const QString backup = folder.filePath(u"FuelEconomy.bak"_s);
    // QFile::rename does not overwrite an existing file, so an older backup has to go first. When
    // there is none, the failed removal does no harm and its result is ignored.
    QFile::remove(backup);
    return QFile::rename(file, backup);
}

} // namespace vantrel
