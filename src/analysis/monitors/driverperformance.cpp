/*
 * Builds the driver performance report from car selection to drawn cells. The steps feed each
 * other: DriverPerformanceCars picks car numbers, ReadDriversOfCars turns them into driver and car
 * pairs, DriverPerformanceRows computes a row for each pair found in the field,
 * WriteDriverPerformanceTable stores the rows, and DriverPerformanceCells formats rows read back
 * from a work table. The two comparison counts run through it all, and the same value must reach
 * both the calculation and the cell titles for the headings to fit the averages.
 */
#include "analysis/monitors/driverperformance.h"

#include "analysis/worktable/worktablerows.h"
#include "common/colorutils.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/competitorregistry.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <span>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Relies on the default floating-point rounding mode, in which 2.5 gives 2 and 3.5 gives 4. NaN
// and infinity give 0, and the clamp keeps the cast inside the range of int32_t.
int32_t performanceRoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int32_t(std::clamp(std::nearbyint(value), -2e9, 2e9));
}

} // namespace

int32_t ComparisonLapCount(double count, int32_t laps)
{
    // A count of 3 asks for 3 laps however many were driven; 0.25 of 10 laps is 2.5 and gives 2.
    // Exactly 1 is a fraction and means all the laps.
    return count > 1 ? performanceRoundHalfEven(count) : performanceRoundHalfEven(count * laps);
}

QString ComparisonText(double count)
{
    // Uses the same split at 1 as ComparisonLapCount, so the text names what is calculated: 0.25
    // reads "25%" and 1 reads "100%".
    if (count > 1)
        return QString::number(performanceRoundHalfEven(count));
    return QString::number(count * 100, 'f', 0) + u'%';
}

QString ComparisonTitle(double count)
{
    return u"Top "_s + ComparisonText(count);
}

std::optional<double> ParseComparisonCount(const QString &answer)
{
    const QString text = answer.trimmed();
    bool ok = false;
    if (text.contains(u'%') || text.contains(u'.')) {
        double value = QString(text).remove(u'%').trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        if (value > 1)
            value /= 100;
        return value;
    }
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return double(value);
}

std::optional<DriverPerformanceRow> DriverPerformanceOf(const TCompetitorInfo &car,
    const QString &driver, double countA, double countB, int64_t timeUnit)
{
    // A unit below 1 is taken as 1, which keeps the divisions below from dividing by zero.
    const double unit = timeUnit < 1 ? 1.0 : double(timeUnit);
    int32_t laps = 0;
    int32_t green = 0;
    // This pass has to finish first, because a fractional count needs the driver's total. Untimed
    // laps are part of that total.
    for (const TLapTimes &lap : car.SortedLaps) {
        if (lap.Driver != driver)
            continue;
        ++laps;
        if (lap.TrackStatus.startsWith(u'G'))
            ++green;
    }
    const int32_t a = ComparisonLapCount(countA, laps);
    const int32_t b = ComparisonLapCount(countB, laps);
    DriverPerformanceRow row;
    row.Car = car.Number;
    row.Driver = driver;
    row.Laps = laps;
    row.GL = green;
    int32_t n = 0;
    int64_t sum = 0;
    // Depends on SortedLaps running from fastest to slowest: the first n timed laps of the driver
    // are then the n fastest, and the loop can stop at the larger count.
    for (const TLapTimes &lap : car.SortedLaps) {
        if (n >= std::max(a, b))
            break;
        if (lap.Driver != driver || lap.LapTime <= 0)
            continue;
        ++n;
        // The sum stays in whole units and is divided only when a figure is taken. With unit 1,
        // laps of 90000, 91000 and 92000 give FastTime 90 and, for a count of 3, an average of 91
        // seconds.
        sum += lap.LapTime;
        if (n == 1)
            row.FastTime = double(sum) / 1000 / unit;
        // Met only when the driver has at least a timed laps; otherwise the average keeps its 0,
        // which the grid draws as blank.
        if (n == a)
            row.Top_A = double(sum) / n / 1000 / unit;
        if (n == b)
            row.Top_B = double(sum) / n / 1000 / unit;
    }
    if (n == 0)
        return std::nullopt;
    return row;
}

std::vector<DriverPerformanceRow> DriverPerformanceRows(const SessionModel &model,
    const std::vector<DriverOfCar> &drivers, double countA, double countB)
{
    std::vector<DriverPerformanceRow> rows;
    const int64_t unit = sessionTimeUnit(model);
    for (const DriverOfCar &entry : drivers) {
        int32_t index = -1;
        // The span has room for one index, so a single field entry stands for each car number. The
        // range check guards the array access that follows.
        if (FindCompetitorIndices(model, entry.Car, std::span<int32_t>(&index, 1), -1, -1, -1) < 1
            || index < 0 || index >= model.ViewCompetitors.length())
            continue; // a car not in the field yields no row
        if (auto row
            = DriverPerformanceOf(model.ViewCompetitors[index], entry.Driver, countA, countB, unit))
            rows.push_back(std::move(*row));
    }
    return rows;
}

QStringList DriverPerformanceCars(const SessionModel &model, CarListChoice &choice)
{
    QStringList cars;
    // Commas at both ends let a whole number be matched: ",1," is not found in ",11,12,". The
    // numbers are not trimmed, so a space beside a comma prevents a match.
    const QString team = u',' + choice.TeamCars + u',';
    const TCompetitorInfo &own = model.TeamCarInfo;
    for (const TCompetitorInfo &car : model.ViewCompetitors) {
        bool add = false;
        // The empty test matters when no team cars are set: the list is then ",," and a car
        // without a number would match it. Team cars and selected cars get in whatever their
        // class.
        if (!car.Number.isEmpty() && team.contains(u',' + car.Number + u','))
            add = true;
        else if (car.Selected)
            add = true;
        else if (choice.ShowAll) {
            // Without a known class for the own car nothing is added here, so cars lacking a class
            // are not lumped together with it.
            if (choice.ExcludeOtherClasses)
                add = !own.ClassName.isEmpty() && own.ClassIndex >= 0
                    && car.ClassIndex == own.ClassIndex;
            else
                add = choice.CheckedClasses.contains(car.ClassName);
        }
        if (add)
            cars.append(car.Number);
    }
    // Changes the caller's choice only; the list returned now is still empty, and the setting
    // takes effect on the next call.
    if (cars.isEmpty())
        choice.ShowAll = true;
    return cars;
}

std::vector<DriverOfCar> ReadDriversOfCars(
    const QSqlDatabase &db, const QString &stintsTable, const QStringList &cars)
{
    std::vector<DriverOfCar> drivers;
    QStringList numbers;
    for (const QString &car : cars) {
        if (!car.isEmpty())
            numbers.append(car);
    }
    // Returns before any SQL is built, as no numbers would leave an empty IN list.
    if (numbers.isEmpty())
        return drivers;
    QSqlQuery query(db);
    // A table name cannot be a bound value, so it is quoted as an identifier instead. Each car
    // adds one placeholder: three cars give "IN (?, ?, ?)".
    const QString text
        = u"SELECT DISTINCT DriverName AS Driver, Number FROM %1 WHERE "
          "(DriverName <> '') AND (Number IN (%2))"_s.arg(
              QuoteSqlIdentifier(stintsTable), QStringList(numbers.size(), u"?"_s).join(u", "_s));
    if (!query.prepare(text))
        throwDatabaseError(query.lastError().text());
    for (int i = 0; i < numbers.size(); ++i)
        query.bindValue(i, numbers.at(i));
    if (!query.exec())
        throwDatabaseError(query.lastError().text());
    while (query.next()) {
        if (query.value(0).isNull() || query.value(1).isNull())
            continue;
        // The column order of the SELECT matches the member order of DriverOfCar; change both
        // together.
        drivers.push_back({query.value(0).toString(), query.value(1).toString()});
    }
    return drivers;
}

QString DriverPerformanceTableName(int32_t tag)
{
    // The process id keeps programs running side by side apart, and the tag separates tables
    // within one process.
    return QString::number(QCoreApplication::applicationPid()) + u"_DriverPerformance_"_s
        + QString::number(tag);
}

// The same names in the same order as the fields in DriverPerformanceTableDef; keep the two in
// step.
QStringList DriverPerformanceFields()
{
    return {
        u"P"_s, u"Car"_s, u"Driver"_s, u"Laps"_s, u"GL"_s, u"FastTime"_s, u"Top_A"_s, u"Top_B"_s};
}

TableDef DriverPerformanceTableDef(const QString &name)
{
    TableDef def;
    def.name = name;
    def.temporary = true;
    // Car numbers keep every character: the field is as wide as the stints' numbers.
    def.fields = {{u"P"_s, FieldType::String, 3}, {u"Car"_s, FieldType::String, 10},
        {u"Driver"_s, FieldType::String, 50}, {u"Laps"_s, FieldType::Integer, 0},
        {u"GL"_s, FieldType::Integer, 0}, {u"FastTime"_s, FieldType::Float, 0},
        {u"Top_A"_s, FieldType::Float, 0}, {u"Top_B"_s, FieldType::Float, 0}};
    def.indexes = {{u"Car"_s, {u"Car"_s}, {}, false}, {u"Driver"_s, {u"Driver"_s}, {}, false},
        {u"FastTime"_s, {u"FastTime"_s}, {}, false}};
    def.defaultIndex = u"Driver"_s;
    return def;
}

void WriteDriverPerformanceTable(
    const QSqlDatabase &db, const QString &table, const std::vector<DriverPerformanceRow> &rows)
{
    if (!tableExists(db, table))
        createTable(db, DriverPerformanceTableDef(table));
    const QString quoted = QuoteSqlIdentifier(table);
    QSqlQuery update(db);
    QSqlQuery insert(db);
    // Both statements are prepared once and reused for each row. If the update fails to prepare,
    // the insert is not tried, so its error text adds nothing.
    if (!update.prepare(u"UPDATE %1 SET Laps = ?, GL = ?, FastTime = ?, Top_A = ?, Top_B = ? "
                        "WHERE Driver = ? AND Car = ?"_s.arg(quoted))
        || !insert.prepare(u"INSERT INTO %1 (Car, Driver, Laps, GL, FastTime, Top_A, Top_B) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(quoted)))
        throwDatabaseError(update.lastError().text() + insert.lastError().text());
    for (const DriverPerformanceRow &row : rows) {
        const QVariantList values {row.Laps, row.GL, row.FastTime, row.Top_A, row.Top_B};
        // Positions 0 to 4 are the figures in the order of the SET list; 5 and 6 are the driver
        // and car of the WHERE clause.
        for (int i = 0; i < values.size(); ++i)
            update.bindValue(i, values.at(i));
        update.bindValue(5, row.Driver);
        update.bindValue(6, row.Car);
        if (!update.exec())
            throwDatabaseError(update.lastError().text());
        // A row that was updated is finished. Only a pair the table does not hold yet goes on to
        // the insert, which keeps one row for each driver and car. P is left unset, since the grid
        // numbers the rows itself.
        if (update.numRowsAffected() > 0)
            continue;
        const QVariantList inserted {
            row.Car, row.Driver, row.Laps, row.GL, row.FastTime, row.Top_A, row.Top_B};
        for (int i = 0; i < inserted.size(); ++i)
            insert.bindValue(i, inserted.at(i));
        if (!insert.exec())
            throwDatabaseError(insert.lastError().text());
    }
}

void DriverPerformanceCells(const SessionModel &model, const WorkTableRows &rows, CellTable &cells,
    const DriverCellOptions &options)
{
    const int carColumn = rows.fieldIndex(u"Car"_s);
    // Cells and rows may differ in size, so columns here and rows below stop at the smaller of the
    // two.
    const int32_t columns = std::min<int32_t>(cells.columnCount(), int32_t(rows.fields.size()));
    for (int32_t column = 0; column < columns; ++column) {
        GridCell &title = cells.title(column);
        if (rows.fields.at(column) == u"Top_A"_s)
            title.Text = ComparisonTitle(options.CountA);
        else if (rows.fields.at(column) == u"Top_B"_s)
            title.Text = ComparisonTitle(options.CountB);
        title.Style.DrawnText = title.Text;
    }
    const QString team = u',' + options.TeamCars + u',';
    for (int32_t row = 0; row < cells.rowCount() && size_t(row) < rows.rows.size(); ++row) {
        const QVariantList &values = rows.rows[size_t(row)];
        const QString car
            = carColumn >= 0 ? values.value(carColumn).toString().trimmed() : QString();
        int32_t index = -1;
        const bool found = !car.isEmpty()
            && FindCompetitorIndices(model, car, std::span<int32_t>(&index, 1), -1, -1, -1) > 0
            && index >= 0 && index < model.ViewCompetitors.length();
        TColor background = (row + 1) % 2 == 1 ? options.WindowColor : options.ShadedColor;
        TColor font = options.FontColor;
        if (found && !options.TeamCars.isEmpty()) {
            // Position 0 means first in the list, the user's own car. In ",12,34," car 12 is found
            // at 0 and car 34 at 3; -1 leaves the banding.
            const qsizetype at = team.indexOf(u',' + car + u',');
            if (at == 0)
                background = options.TeamCarColor;
            else if (at > 0)
                background = options.HighlightColor;
        }
        if (found && options.CarColorRows) {
            const TCompetitorInfo &info = model.ViewCompetitors[index];
            // A car still on the default colour with pen 0 has no colours of its own and keeps the
            // background chosen so far.
            if (!(info.CarColor == options.DefaultCarColor && info.PenColor == 0)) {
                background = TColor(info.CarColor);
                font = TColor(info.PenColor);
            }
        }
        // Runs after all colour choices. A background of lightness 30 under a font of 60 differs
        // by only 30, so the font becomes white; from lightness 50 up it would become black.
        if (std::abs(ColorLightness(background) - ColorLightness(font)) < 50)
            font = ColorLightness(background) < 50 ? Colors::White : Colors::Black;
        for (int32_t column = 0; column < columns; ++column) {
            GridCell &cell = cells.at(row, column);
            const QString &field = rows.fields.at(column);
            const QVariant value = values.value(column);
            cell.Style.Background = background;
            cell.Style.Font = font;
            if (field == u"P"_s) {
                cell.Text = QString::number(row + 1);
                cell.Style.Align = CellAlign::Centre;
            } else if (field == u"Car"_s || field == u"Driver"_s) {
                cell.Text = value.isNull() ? u" "_s : value.toString();
                cell.Style.Align = CellAlign::Centre;
            } else if (field == u"Laps"_s || field == u"GL"_s) {
                cell.Text = value.isNull() ? QString() : QString::number(value.toLongLong());
                cell.Style.Align = CellAlign::Centre;
            } else {
                bool ok = false;
                const double seconds = value.toDouble(&ok);
                cell.Style.Align = CellAlign::Right;
                cell.Text.clear();
                // Zero stands for a figure not reached, so it is drawn blank rather than as a
                // time.
                if (ok && !value.isNull() && seconds != 0 && std::isfinite(seconds)) {
                    try {
                        cell.Text = options.ShowMinutes
                            ? SecondsToTimeText(seconds, true, options.Decimals)
                            : FixedSecondsText(seconds, 7, options.Decimals);
                    } catch (const std::exception &) {
                        // A value the formatter rejects leaves this one cell blank and the rest of
                        // the grid goes on.
                        cell.Text.clear();
                    }
                }
            }
            cell.Style.DrawnText = cell.Text;
        }
    }
}

int32_t DriverPerformanceColumnWidth(
    const QString &field, const std::function<int32_t(const QString &)> &textWidth)
{
    // Compares field names, not displayed titles. Each width is a measured sample text plus 10 to
    // spare, and the time columns fall through to the last line.
    if (field == u"Car"_s || field == u"Laps"_s || field == u"GL"_s)
        return textWidth(u"000"_s) + 10;
    if (field == u"P"_s)
        return textWidth(u"XX"_s) + 10;
    if (field == u"Driver"_s)
        return textWidth(QString(16, u'X')) + 10;
    return textWidth(u"00:00:00.000"_s) + 10;
}

} // namespace vantrel
