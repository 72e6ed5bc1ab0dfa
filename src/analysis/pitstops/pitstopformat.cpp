/*
 * Decides how the pit stop grid looks: which columns are hidden, how wide the others are, and each
 * cell's colours, alignment and text. Widths are built on the hiding rule, with 0 standing for
 * hidden. A cell's style is made in two stages: the colours are layered from row to car to special
 * field and corrected for contrast, then the field's kind sets the text and its placement.
 */
#include "analysis/pitstops/pitstopformat.h"

#include "analysis/results/gridstyle.h"
#include "common/colorutils.h"
#include "common/timetext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor PitStopAqua = 0xFFFF00;

bool narrowPitStopColumn(const QString &field)
{
    static const QStringList Narrow = {u"Lap"_s, u"P"_s, u"Car"_s, u"Flag"_s, u"Stop"_s,
        u"InRank"_s, u"OutRank"_s, u"LSP"_s, u"GL"_s, u"YL"_s, u"Tire"_s};
    return Narrow.contains(field);
}

// A section's type can hold several letters, and one switched-off option is enough to hide it:
// "LI" needs both ShowLn and ShowIn. T falls under ShowSn unless P is there too; "TP" therefore
// depends on ShowLn alone.
bool pitStopSectionHidden(const QString &type, const PitStopColumnOptions &options)
{
    const auto has = [&type](char16_t letter) { return type.contains(QChar(letter)); };
    return (!options.ShowLn && (has(u'L') || has(u'P')))
        || (!options.ShowSn && (has(u'S') || (has(u'T') && !has(u'P'))))
        || (!options.ShowIn && has(u'I')) || (!options.ShowCustomSections && has(u'C'));
}

} // namespace

bool PitStopColumnHidden(const QString &field, const std::optional<QString> &sectionType,
    const PitStopColumnOptions &options)
{
    // The prefixes are tested before the section type, so lap-time columns around the stop follow
    // their own options.
    if (field.startsWith(u"Pit+"_s))
        return !options.ShowPostPitLaptimes;
    if (field.startsWith(u"Pit-"_s))
        return !options.ShowPrePitLaptimes;
    if (field == "Engine"_L1)
        return !options.Engine;
    // A column without a section has no letters to test and stays visible.
    return sectionType && pitStopSectionHidden(*sectionType, options);
}

int PitStopColumnWidth(const QString &field, const std::optional<QString> &sectionType,
    const PitStopColumnOptions &options, const std::function<int(const QString &)> &textWidth)
{
    // Tested before the hiding rule, so these columns never get width 0. The 10 added to each
    // sample is room beside the text.
    if (narrowPitStopColumn(field))
        return textWidth(u"000"_s) + 10;
    if (PitStopColumnHidden(field, sectionType, options))
        return 0;
    if (field == "Driver"_L1)
        return textWidth(u"XXXXXXXXXXXXXXXXX"_s) + 10;
    if (field == "TOD"_L1 || field == "ElapsedTime"_L1)
        return textWidth(u"00:00:00.0000"_s) + 10;
    return textWidth(u"000.0000"_s) + 10;
}

CellStyle PitStopCellStyle(const QString &field, PitStopFieldKind kind, const QVariant &value,
    int32_t row, const QVariant &carNumber, const std::optional<PitStopCarColors> &car,
    const PitStopCellSettings &settings)
{
    CellStyle style;
    // Rows count from 0 here, so the first row on screen takes WindowColor.
    style.Background = row % 2 == 0 ? settings.WindowColor : settings.Shaded;
    style.Font = Colors::Black;
    const QString number = carNumber.isNull() ? QString() : carNumber.toString().trimmed();

    if (car && !number.isEmpty()) {
        // The commas around both list and number make whole entries match, so car 7 is not found
        // in "17". With TeamCars "7,17" the list is ",7,17,": car 7 is found at 0 and gets the
        // team colour, car 17 at 2 and gets the highlight. The first entry is thus the team's own
        // car.
        const QString list = u',' + settings.TeamCars + u',';
        const qsizetype at = list.indexOf(u',' + number + u',');
        if (!settings.TeamCars.isEmpty() && at >= 0)
            style.Background = at == 0 ? settings.TeamCar : settings.Highlight;

        const bool pitLaneWarning = field == "PitLane"_L1 && settings.MinimumRequiredTime > 0
            && !value.isNull() && value.toDouble() > 0;
        // The value is in seconds and the limits in time units. With a minimum of 60000, a launch
        // time of 5000 and TimeUnit 1, 54 s (54000) is below 55000 and turns red, 57 s turns
        // yellow, and 60 s keeps the row's colour. Being first in the chain, this branch also
        // keeps the car's own colours off such a cell.
        if (pitLaneWarning) {
            const double units = value.toDouble() * 1000.0 * std::max(1, settings.TimeUnit);
            if (units < double(settings.MinimumRequiredTime) - settings.PitBoxToPitOutTime) {
                style.Background = Colors::Red;
                style.Font = Colors::White;
            } else if (units < double(settings.MinimumRequiredTime)) {
                style.Background = Colors::Yellow;
                style.Font = Colors::Black;
            }
        } else if (field == "Tire"_L1) {
            // A is looked for before W, so a text with both counts as A. An empty value falls
            // through to white on black.
            const QString text = value.toString();
            if (text.contains(u'A')) {
                style.Background = settings.AlternateTireColor;
                style.Font = ContrastingTextColor(settings.AlternateTireColor, Colors::White);
            } else if (text.contains(u'W')) {
                style.Background = PitStopAqua;
                style.Font = Colors::Black;
            } else {
                style.Background = Colors::Black;
                style.Font = Colors::White;
            }
        } else if (settings.CarColorRows
            && (car->CarColor != settings.DefaultCarColor || car->PenColor != 0)) {
            style.Background = TColor(car->CarColor);
            style.Font = TColor(car->PenColor);
        }
    }

    // System colours are resolved to real ones first, as lightness needs actual colour values. Two
    // colours less than 51 apart are too close to read: a background of 40 with a font of 60 gets
    // white text, and a background of 50 or more gets black.
    const double background = ColorLightness(resolveSystemColor(style.Background));
    if (std::abs(background - ColorLightness(resolveSystemColor(style.Font))) < 51)
        style.Font = background < 50 ? Colors::White : Colors::Black;

    switch (kind) {
    case PitStopFieldKind::Text: {
        style.DrawnText = value.isNull() ? u" "_s : value.toString();
        style.Align = CellAlign::Centre;
        if (field == "Tire"_L1) {
            // Follows the contrast step, so what is set here for a tire letter is final.
            StateLetterColours(style.DrawnText, style, Colors::Red);
            // Lime and yellow take black text, whatever the row's colour gave.
            if (style.DrawnText == u"G"_s || style.DrawnText == u"Y"_s)
                style.Font = Colors::Black;
        }
        break;
    }
    case PitStopFieldKind::Integer:
        style.DrawnText = value.isNull() ? QString() : value.toString();
        style.Align = CellAlign::Centre;
        break;
    case PitStopFieldKind::Float: {
        style.Align = CellAlign::Right;
        const double seconds = value.toDouble();
        // An empty or zero time gets no text at all, unlike an integer column, where 0 is drawn.
        if (value.isNull() || seconds == 0)
            break;
        // Amounts of fuel are not times: they take two decimals in the application's locale and
        // ignore Decimals.
        if (field == "FuelEconomy"_L1 || field == "FuelUsed"_L1)
            style.DrawnText = QLocale().toString(seconds, 'f', 2);
        else if (field == "ElapsedTime"_L1 || field == "TOD"_L1 || settings.ShowMinutes) {
            // These two columns are written as times even when ShowMinutes is off. If the
            // conversion throws, the value is still shown, as plain seconds, and the exception
            // does not reach the grid's drawing.
            try {
                style.DrawnText = SecondsToTimeText(seconds, true, std::max(0, settings.Decimals));
            } catch (const std::exception &) {
                style.DrawnText = FixedSecondsText(seconds, 7, settings.Decimals);
            }
        } else {
            style.DrawnText = FixedSecondsText(seconds, 7, settings.Decimals);
        }
        break;
    }
    }
    return style;
}

} // namespace vantrel
