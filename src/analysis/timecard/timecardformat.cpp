/*
 * Turns the rows of an executed query into the coloured, aligned cells of a time card's grid.
 * ReadTimeCardRows copies the query into plain rows and types each column, and TimeCardCarLooksOf
 * collects the car colours and fast laps. FormatTimeCardCells then joins the two by car number and
 * builds the grid one TimeCardCell at a time. Titles start out as the field names, so a text from
 * TimeCardTitle has to be stored in the rows before they are formatted. The only state kept
 * between calls is a constant table of column types.
 */
#include "analysis/timecard/timecardformat.h"

#include "analysis/results/gridstyle.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "common/units.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/tcolor.h"
#include "store/timecardrows.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr TColor DarkRed = rgbToColor(139, 0, 0);

// Litres in a US gallon and kilometres in a mile.

const QHash<QString, TimeCardFieldType> &workTableTypes()
{
    // Built on the first call and then shared. Section columns are not listed here, so
    // TimeCardFieldTypeOf has to fall back to a sample value for them.
    static const QHash<QString, TimeCardFieldType> types = [] {
        QHash<QString, TimeCardFieldType> map;
        QList<FieldDef> fields = TimeCardLeadingFields(true);
        fields.append(TimeCardTrailingFields());
        for (const FieldDef &field : std::as_const(fields)) {
            switch (field.type) {
            case FieldType::String:
                map.insert(field.name, TimeCardFieldType::Text);
                break;
            case FieldType::Integer:
            case FieldType::Largeint:
            case FieldType::AutoInc:
                map.insert(field.name, TimeCardFieldType::Integer);
                break;
            case FieldType::Float:
                map.insert(field.name, TimeCardFieldType::Float);
                break;
            default:
                // A column typed Other is painted with its row colours but no text, because
                // TimeCardCell leaves its text empty.
                map.insert(field.name, TimeCardFieldType::Other);
                break;
            }
        }
        return map;
    }();
    return types;
}

bool isTimeField(const QString &field, const TimeCardCellOptions &options)
{
    // Must come before the name rules below: "TOD" starts with T and would be turned away there.
    // These two stay times even while speeds are shown.
    if (field == u"ElapsedTime"_s || field == u"TOD"_s)
        return true;
    // The weather numbers are never times, whatever the minutes display says.
    if (field == u"Pressure"_s || field == u"WindSpeed"_s || field == u"WindChill"_s)
        return false;
    // With minutes on and speeds off, every name not excluded here is a time, so a new numeric
    // column that is no time needs its own exclusion. The T test is case-sensitive, the SP test is
    // not.
    return options.ShowMinutes && !options.ShowSpeed && field != u"Speed"_s
        && !field.startsWith(u'T') && !field.contains(u"Fuel"_s)
        && !field.toUpper().startsWith(u"SP"_s);
}

int32_t fieldIndex(const TimeCardShownRows &rows, const QString &name)
{
    for (size_t i = 0; i < rows.Fields.size(); ++i) {
        if (rows.Fields[i].Name == name)
            return int32_t(i);
    }
    return -1;
}

// The result points into cars, so it holds only while that hash is left unchanged. It is null when
// there is no Car column, no value in it, or no look for the number. The number is trimmed because
// TimeCardCarLooksOf trims its keys.
const TimeCardCarLook *carOf(
    const TimeCardShownRows &rows, const QVariantList &row, const TimeCardCarLooks &cars)
{
    const int32_t car = fieldIndex(rows, u"Car"_s);
    if (car < 0 || car >= row.size() || row.at(car).isNull())
        return nullptr;
    const auto found = cars.constFind(row.at(car).toString().trimmed());
    return found == cars.cend() ? nullptr : &found.value();
}

// Tyre letters: the compound of the lap.
void tireColours(const QString &text, CellStyle &style, const TimeCardCellOptions &options)
{
    // Needs a non-empty text, which TimeCardCell checks. A missing compound arrives as a single
    // blank and takes the default colours.
    switch (text.at(0).unicode()) {
    case u'A':
        style.Background = options.AlternateTireColor;
        style.Font = ContrastingTextColor(style.Background, Colors::White);
        break;
    case u'P':
        style.Background = Colors::Black;
        style.Font = Colors::White;
        break;
    case u'W':
        style.Background = Colors::Aqua;
        style.Font = Colors::Black;
        break;
    default:
        style.Background = Colors::White;
        style.Font = Colors::Black;
        break;
    }
}

} // namespace

// The name decides first, so a known column keeps its type whatever its values are. An unknown
// column with nothing but nulls gives an invalid sample and becomes Float.
TimeCardFieldType TimeCardFieldTypeOf(const QString &name, const QVariant &sample)
{
    const auto known = workTableTypes().constFind(name);
    if (known != workTableTypes().cend())
        return known.value();
    switch (sample.typeId()) {
    case QMetaType::QString:
        return TimeCardFieldType::Text;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TimeCardFieldType::Integer;
    default:
        return TimeCardFieldType::Float; // the section columns
    }
}

TimeCardShownRows ReadTimeCardRows(QSqlQuery &query, qsizetype maxRows, bool *more)
{
    TimeCardShownRows shown;
    // Taken before the rows are read, so a query without rows still yields its fields.
    const QSqlRecord record = query.record();
    const int count = record.count();
    if (more)
        *more = false;
    while (query.next()) {
        // Tested only after next() has found a row, so *more is exact: with maxRows 2, a result of
        // two rows leaves it false, and a third row sets it and is dropped.
        if (maxRows >= 0 && qsizetype(shown.Rows.size()) >= maxRows) {
            if (more)
                *more = true;
            break;
        }
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(query.value(i));
        shown.Rows.push_back(std::move(row));
    }
    // Columns are typed after the reading because the sample is the first value that is not null,
    // which may sit many rows down.
    for (int i = 0; i < count; ++i) {
        QVariant sample;
        for (const QVariantList &row : shown.Rows) {
            if (!row.at(i).isNull()) {
                sample = row.at(i);
                break;
            }
        }
        const QString name = record.fieldName(i);
        shown.Fields.push_back({name, TimeCardFieldTypeOf(name, sample), name});
    }
    return shown;
}

TimeCardCarLooks TimeCardCarLooksOf(const SessionModel &model)
{
    TimeCardCarLooks looks;
    for (const TCompetitorInfo &car : model.LiveCompetitors) {
        const QString number = car.Number.trimmed();
        if (number.isEmpty() || looks.contains(number))
            continue;
        // The number is stored untrimmed while the key is trimmed, so code that compares Number
        // has to trim it again, as TimeCardCell does.
        looks.insert(number, {car.Number, car.FastLap, TColor(car.CarColor), TColor(car.PenColor)});
    }
    return looks;
}

QString TimeCardFloatText(const QString &field, double value, const TimeCardCellOptions &options)
{
    if (value == 0)
        return {};
    if (isTimeField(field, options))
        return SecondsToTimeText(value, true, options.Decimals);
    // The stored value is in gallons and the track length in miles. Half a gallon on a 2.5 mile
    // track gives 2.5 / 0.5 = 5 miles per gallon, or about 47 litres per 100 km. The checks above
    // zero keep both divisions defined.
    if (options.Mpg && field == u"LapFuelUsed"_s && value > 0 && options.TrackLength > 0) {
        const double economy = options.Metric
            ? value * LitresPerGallon / (options.TrackLength * KmPerMile) * 100.0
            : options.TrackLength / value;
        return FixedSecondsText(economy, 7, options.Decimals);
    }
    if (field == u"FuelUsed"_s)
        return FixedSecondsText(
            options.Metric ? value * LitresPerGallon : value, 7, options.Decimals);
    // Pressure and wind speed ignore options.Decimals.
    if (field == u"Pressure"_s)
        return FixedSecondsText(value, 6, 2);
    if (field == u"WindSpeed"_s)
        return FixedSecondsText(value, 3, 0);
    return FixedSecondsText(value, 7, options.Decimals);
}

GridCell TimeCardCell(const TimeCardShownRows &rows, int32_t record, int32_t column,
    const TimeCardCarLook *car, const TimeCardCellOptions &options)
{
    // record counts from 1 and column from 0. An index outside the rows or fields throws here, and
    // FormatTimeCardCells catches it.
    const QVariantList &row = rows.Rows.at(size_t(record - 1));
    const TimeCardField &field = rows.Fields.at(size_t(column));
    const QVariant &value = row.at(column);

    CellStyle style;
    // The colours are laid in layers, each overriding the one before: row shading, team, car
    // colours, the fast lap, then the tyre or state letter.
    style.Background = record % 2 == 1 ? options.CardColor : options.ShadedColor;
    style.Font = options.FontColor;
    if (car && options.CarCount >= 2 && !options.TeamCarList.isEmpty()) {
        const QString number = car->Number.trimmed();
        // The added commas make whole numbers match: in ",12,7," the car 2 is not found, though
        // "12" contains its digit. The list must hold no blanks around its commas.
        if ((u',' + options.TeamCarList + u',').contains(u',' + number + u',')) {
            const bool first = options.TeamCarList.section(u',', 0, 0) == number;
            style.Background = first ? options.TeamColor : options.HighlightColor;
        }
    }
    // A car still at the default colour with a zero pen counts as having no colours of its own, so
    // its row keeps the shading or team colour.
    if (options.CarColorRows && car
        && !(car->CarColor == options.DefaultCarColor && car->PenColor == 0)) {
        style.Background = car->CarColor;
        style.Font = car->PenColor;
    }
    // A shown set without a "Lap" field still paints; only this step is left out.
    if (const int32_t lap = fieldIndex(rows, u"Lap"_s);
        lap >= 0 && car && !row.at(lap).isNull() && row.at(lap).toLongLong() == car->FastLap)
        style.Background = Colors::Lime;

    QString text;
    switch (field.Type) {
    case TimeCardFieldType::Text:
        // A null becomes one blank, so it also passes through the single-letter colouring below.
        // Longer texts keep the row's colours.
        text = value.isNull() ? u" "_s : value.toString();
        if (field.Name == u"Tire"_s) {
            if (!text.isEmpty())
                tireColours(text, style, options);
        } else if (text.size() == 1) {
            StateLetterColours(text, style, DarkRed);
        }
        style.Align = CellAlign::Centre;
        break;
    case TimeCardFieldType::Integer:
        text = value.toString();
        style.Align = CellAlign::Centre;
        break;
    case TimeCardFieldType::Float:
        if (!value.isNull())
            text = TimeCardFloatText(field.Name, value.toDouble(), options);
        style.Align = CellAlign::Right;
        break;
    case TimeCardFieldType::Other:
        break;
    }
    // Has to come last, since the steps above may change the background without touching the font.
    style.Font = ContrastingTextColor(style.Background, style.Font);
    style.DrawnText = text;
    return {text, style};
}

CellTable FormatTimeCardCells(const TimeCardShownRows &rows, const TimeCardCarLooks &cars,
    const TimeCardCellOptions &options, TColor titleColor)
{
    const int32_t columns = int32_t(rows.Fields.size());
    CellTable table(int32_t(rows.Rows.size()), columns);
    for (int32_t column = 0; column < columns; ++column) {
        GridCell &title = table.title(column);
        title.Text = rows.Fields[size_t(column)].Name;
        title.Style.DrawnText = rows.Fields[size_t(column)].Title;
        title.Style.Background = titleColor;
        title.Style.Font = ContrastingTextColor(titleColor, Colors::Black);
        title.Style.Align = CellAlign::Centre;
    }
    for (int32_t record = 1; record <= table.rowCount(); ++record) {
        const QVariantList &row = rows.Rows[size_t(record - 1)];
        // If the lookup throws, the row is still painted, only without team, car or fast-lap
        // colours.
        const TimeCardCarLook *car = nullptr;
        try {
            car = carOf(rows, row, cars);
        } catch (const std::exception &) {
            car = nullptr;
        }
        // The row size is checked because QVariantList::at does not throw on a bad index, so the
        // catch below could not handle a short row. Its remaining cells stay empty.
        for (int32_t column = 0; column < columns && column < row.size(); ++column) {
            try {
                table.at(record - 1, column) = TimeCardCell(rows, record, column, car, options);
            } catch (const std::exception &) {
                // The cell stays empty; the rest of the grid is painted.
            }
        }
    }
    return table;
}

QString TimeCardTitle(
    const SessionModel &model, const QString &field, bool useAlternateNames, bool mpg, bool metric)
{
    // Tested before the aliases, so the fuel column shows its unit even when alternate names are
    // on.
    if (field == u"LapFuelUsed"_s) {
        if (mpg)
            return metric ? u"Lap L/100Km"_s : u"Lap MPG"_s;
        return metric ? u"L/lap"_s : u"gal/lap"_s;
    }
    if (useAlternateNames) {
        const int32_t index = FindSectionIndex(model, field);
        // A field that is no section, or a section with an empty alias, falls through to its own
        // name.
        if (index >= 0 && index < model.TrackData.SectionList.length()) {
            const QString &alias = model.TrackData.SectionList[index].Alias;
            if (!alias.isEmpty())
                return alias;
        }
    }
    return field;
}

} // namespace vantrel
