/*
 * Turns the session's lap positions into a grid of texts, one column per lap and one row per
 * position, and then into styled cells. BuildLapChartGrid writes each text as the car number
 * followed by mark letters; LapChartCells and LapChartCellStyle read the letters back to choose
 * colours and frames, so both sides must agree on them. LapChartSelectCell leads from a cell to
 * the details of its car and lap. Row 0 and column 0 hold headings, so lap k sits in column k + 1.
 * The car index from LapChartCars serves building, styling and selecting.
 */
#include "analysis/lapchart/lapchartgrid.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "model/sessionmodel.h"
#include "platform/tcolor.h"

#include <algorithm>
#include <array>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The chart never has more laps than this, whatever lap the feed says the leader is on.
constexpr int32_t MaxChartLap = 9999;
// Bounds the decimals setting from above before it reaches the formatter; the lower bound is 0.
constexpr int32_t MaxTimeDecimals = 9;

// cell() returns a reference, so a place outside the grid needs a string that outlives the call.
const QString EmptyText;

// Raw units become seconds through 1000 and the time unit: 95500 with TimeUnit 1 is 95.5 s. A time
// the formatter rejects with an exception becomes an empty text, so that one bad value does not
// stop the caller.
QString timeText(const SessionModel &model, int64_t units)
{
    const TSessionInfo &s = model.LiveSessionInfo;
    const int32_t timeUnit = s.TimeUnit < 1 ? 1 : s.TimeUnit;
    const int32_t decimals = std::clamp(s.Decimals, 0, MaxTimeDecimals);
    try {
        return SecondsToTimeText(double(units) / 1000.0 / timeUnit, true, decimals);
    } catch (const std::exception &) {
        return QString();
    }
}

// The car number of lap k with the marks of that lap, in their fixed order. Most cells have no
// mark: they share the entry's number and cost no allocation.
QString markedText(const QString &number, const TLapInfo &entry, const TCompetitorInfo &car,
    int64_t k, const LapChartMarkOptions &options)
{
    // k must lie within LapList; BuildLapChartGrid asks for a text only after it has found that
    // record.
    const TLapTimes &lap = car.LapList[k];
    // At most six marks can meet, one flag plus P, A, W, O and '-', so eight places are enough. A
    // new mark must also be added to the letters that drawnCar and LapChartCellCar strip, or it
    // stays in the car number.
    std::array<char16_t, 8> marks {};
    size_t n = 0;
    const char16_t flag = entry.TrackStatus.isEmpty() ? u'\0' : entry.TrackStatus.front().unicode();
    if (flag == u'Y')
        marks[n++] = u'Y';
    else if (flag == u'R')
        marks[n++] = u'R';
    else if (flag == u'K' || flag == u'C')
        marks[n++] = u'K';
    // Whatever is not exactly "T" gets the mark, an empty status too.
    if (lap.LapStatus.size() != 1 || lap.LapStatus.front() != u'T')
        marks[n++] = u'P';
    if (options.TireType && lap.TireType.contains(u'A'))
        marks[n++] = u'A';
    if (options.TireType && lap.TireType.contains(u'W'))
        marks[n++] = u'W';
    // A count lower than on the lap before gives the mark: 120 followed by 100 does, 100 followed
    // by 100 does not. Lap 0 has no lap before it.
    if (options.P2PLaps && k > 0
        && int64_t(car.LapList[k - 1].PushToPass) - int64_t(lap.PushToPass) > 0)
        marks[n++] = u'O';
    if (lap.LeaderLap > lap.Lap)
        marks[n++] = u'-';
    // Handing back the number itself shares its characters, which lets the pointer comparisons in
    // setCell and LapChartCells skip unchanged cells.
    if (n == 0)
        return number;
    QString text;
    text.reserve(number.size() + qsizetype(n));
    text.append(number);
    text.append(QStringView(marks.data(), qsizetype(n)));
    return text;
}

bool inTeamCars(const QString &car, const QString &teamCars)
{
    if (teamCars.isEmpty())
        return false;
    // The commas on both sides make this a match of whole numbers: car "1" is not found in "7,12",
    // as ",1," does not occur in ",7,12,".
    return (u","_s + teamCars + u',').contains(u',' + car + u',');
}

// The number with every mark letter removed, as the drawing reads it.
QString drawnCar(const QString &text)
{
    QString car = text;
    car.removeIf([](QChar c) { return u"P-YKR*AWO"_s.contains(c); });
    return car;
}

} // namespace

LapChartGridText::LapChartGridText()
    : m_cells(size_t(m_rows) * size_t(m_columns))
{ }

const QString &LapChartGridText::cell(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return EmptyText;
    // The rows lie one after another: with 10 columns, column 3 of row 2 is at 2 * 10 + 3 = 23.
    return m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
}

void LapChartGridText::setCell(int32_t column, int32_t row, const QString &text)
{
    if (column < 0 || row < 0)
        return;
    // The grid must grow before the index is worked out, since a new column count moves the start
    // of the rows.
    if (column >= m_columns || row >= m_rows)
        resize(std::max(m_columns, column + 1), std::max(m_rows, row + 1));
    QString &stored = m_cells[size_t(row) * size_t(m_columns) + size_t(column)];
    // Only changed texts are written. A cell that shares its text with the new one (a car's
    // number without marks, refresh after refresh) is the same without reading the characters.
    if (stored.constData() == text.constData() && stored.size() == text.size())
        return;
    if (stored != text)
        stored = text;
}

void LapChartGridText::resize(int32_t columns, int32_t rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    if (columns == m_columns && rows == m_rows)
        return;
    // A changed column count shifts the places, so the texts that fit both sizes are moved to a
    // new block; those outside the new size are dropped and new places are empty. References
    // handed out by cell() are invalid afterwards.
    std::vector<QString> cells(size_t(rows) * size_t(columns));
    for (int32_t r = 0; r < std::min(rows, m_rows); ++r) {
        for (int32_t c = 0; c < std::min(columns, m_columns); ++c)
            cells[size_t(r) * size_t(columns) + size_t(c)]
                = std::move(m_cells[size_t(r) * size_t(m_columns) + size_t(c)]);
    }
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
}

void LapChartGridText::clearRows()
{
    // The lap headings in row 0 and the number of columns stay; only the rows below are emptied.
    resize(m_columns, MinRows);
    for (int32_t r = 1; r < m_rows; ++r) {
        for (int32_t c = 0; c < m_columns; ++c)
            m_cells[size_t(r) * size_t(m_columns) + size_t(c)].clear();
    }
}

LapChartCarIndex LapChartCars(const SessionModel &model)
{
    LapChartCarIndex cars;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    cars.reserve(qsizetype(field.length()));
    for (int64_t i = 0; i < field.length(); ++i) {
        if (!field[i].Number.isEmpty())
            cars.insert(field[i].Number, int32_t(i)); // a later car of the same number wins
    }
    return cars;
}

int32_t LapChartFindCar(
    const SessionModel &model, const LapChartCarIndex &cars, const QString &number)
{
    if (number.isEmpty())
        return -1;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    const auto found = cars.constFind(number);
    // The index may be older than the field, so a hit counts only while its place exists and still
    // bears this number.
    if (found != cars.constEnd() && found.value() < field.length()) {
        const QString &listed = field[found.value()].Number;
        // The chart's entries share their numbers with the cars they were made from.
        if ((listed.constData() == number.constData() && listed.size() == number.size())
            || listed == number)
            return found.value();
    }
    // A map of another field: the plain search, the last car of that number.
    for (int64_t i = field.length() - 1; i >= 0; --i) {
        if (field[i].Number == number)
            return int32_t(i);
    }
    return -1;
}

// Takes out the first of each mark letter, which is enough because the builder writes none of them
// twice: "12YP" becomes "12".
QString LapChartCellCar(const QString &text)
{
    QString car = text;
    for (const QChar mark : u"*PYKR-AWO"_s) {
        const qsizetype at = car.indexOf(mark);
        if (at >= 0)
            car.remove(at, 1);
    }
    return car;
}

bool BuildLapChartGrid(const SessionModel &model, const LapChartMarkOptions &options,
    const LapChartCarIndex &cars, LapChartGridText &grid)
{
    // Any other run type leaves the grid untouched.
    if (model.LiveSessionInfo.RunType != u"R"_s)
        return false;
    grid.setCell(0, 0, u"P"_s);
    const TLapChartPositions &positions = model.LapChartPositions;
    const ArrayOfCompetitors &field = model.LiveCompetitors;
    const int32_t sessionLap = std::min(model.LiveSessionInfo.LeaderCurrentLap, MaxChartLap);
    int32_t deepest = LapChartGridText::MinRows;
    std::vector<const TLapTimes *> laps; // per position entry of a lap: the car's lap record
    std::vector<int32_t> found;
    for (int32_t k = 0; k <= sessionLap; ++k) {
        const int32_t c = k + 1;
        if (c >= grid.columnCount())
            grid.resize(c + 1, grid.rowCount());
        grid.setCell(c, 0, QString::number(k));
        // Entry 0 of a lap is not a position and the leader is entry 1, so a length of 1 means
        // that nobody is listed yet.
        if (k < positions.length() && positions[k].length() > 1) {
            const DynArray<TLapInfo> &row = positions[k];
            const size_t entries = size_t(row.length());
            // The cars' lap records and the flag and status texts lie all over the heap: they
            // are asked for for the whole lap first, so that their fetches overlap instead of
            // following one another.
            found.assign(entries, -1);
            // Null stays for a car that is unknown or has no record of this lap. The writing pass
            // below skips the first and gives the second an empty cell.
            laps.assign(entries, nullptr);
            for (size_t p = 1; p < entries; ++p) {
                const TLapInfo &entry = row[int64_t(p)];
                found[p] = LapChartFindCar(model, cars, entry.CarNumber);
                // A prefetch is a mere hint to the processor: leaving it out changes no text, only
                // the speed.
                __builtin_prefetch(entry.TrackStatus.constData());
                if (found[p] >= 0 && field[found[p]].LapList.length() > k) {
                    const TLapTimes &lap = field[found[p]].LapList[k];
                    laps[p] = &lap;
                    __builtin_prefetch(&lap.LapStatus);
                    __builtin_prefetch(&lap.PushToPass);
                    if (options.P2PLaps && k > 0)
                        __builtin_prefetch(&field[found[p]].LapList[k - 1].PushToPass);
                }
            }
            // This needs a pass of its own, because the address of the status text must first be
            // read from the record that the loop above has asked for.
            for (size_t p = 1; p < entries; ++p) {
                if (laps[p])
                    __builtin_prefetch(laps[p]->LapStatus.constData());
            }
            // r counts only cars found in the field, so an unknown one leaves no gap: if entries 1
            // and 3 are known and 2 is not, they go to rows 1 and 2.
            int32_t r = 0;
            for (size_t p = 1; p < entries; ++p) {
                if (found[p] < 0)
                    continue;
                ++r;
                const TLapInfo &entry = row[int64_t(p)];
                deepest = std::max(deepest, r);
                if (laps[p])
                    grid.setCell(
                        c, r, markedText(entry.CarNumber, entry, field[found[p]], k, options));
                else
                    grid.setCell(c, r, QString());
            }
        }
        // deepest starts at MinRows, so that many positions stay below the heading even when fewer
        // cars are listed.
        if (grid.rowCount() < deepest + 1)
            grid.resize(grid.columnCount(), deepest + 1);
    }
    for (int32_t r = 1; r < grid.rowCount(); ++r)
        grid.setCell(0, r, QString::number(r));
    return true;
}

CellStyle LapChartCellStyle(const QString &text, int32_t row, std::optional<TColor> carColor,
    const LapChartDrawOptions &options)
{
    // With RowsToShade at 3, rows 1 to 3 give an even band and rows 4 to 6 an odd, shaded one. The
    // lower bound of 1 keeps the division valid.
    const int32_t band = std::max(options.RowsToShade, 1);
    TColor background = ((row - 1) / band) % 2 == 1 ? options.Shaded : options.Window;
    const bool yellow = text.contains(u'Y');
    const bool p2p = text.contains(u'O');
    // The order of these tests is the ranking of the colours: a later one paints over an earlier
    // one, so 'R' beats '*', 'K' and 'Y'.
    if (yellow)
        background = Colors::Yellow;
    if (text.contains(u'K'))
        background = Colors::Black;
    if (text.contains(u'*'))
        background = Colors::Lime;
    if (text.contains(u'R'))
        background = Colors::Red;

    CellStyle style;
    const QString car = drawnCar(text);
    style.DrawnText = car;
    style.Align = CellAlign::Right;
    const bool teamListed = inTeamCars(car, options.TeamCars);
    style.Bold = teamListed;

    TColor font = Colors::Black;
    if (options.CarColors) {
        if (carColor && *carColor != options.DefaultCarColor)
            font = *carColor;
        else
            font = ContrastingTextColor(background, Colors::Black);
    }
    const auto highlighted = [&] {
        if (p2p)
            return Colors::Green;
        if (yellow)
            return LightenColorFlat(options.HighlightColor, 25);
        return options.HighlightColor;
    };
    // The first match wins: the selected car, then the car in TeamCarNumber, then the team list,
    // then push-to-pass. Each replaces the flag colour from above, of which only yellow still has
    // a say, through the variants for it.
    if (!options.SelectedCar.isEmpty() && car == options.SelectedCar) {
        background = highlighted();
    } else if (!options.TeamCarNumber.isEmpty() && car == options.TeamCarNumber) {
        if (p2p)
            background = Colors::Green;
        else if (yellow)
            background = DarkenColor(Colors::Yellow, 50);
        else
            background = options.TeamCarColor;
    } else if (options.HighlightTeamCars && teamListed) {
        background = highlighted();
    } else if (p2p) {
        background = Colors::Lime;
    }
    style.Background = background;
    // Worked out against the final background, which may have changed since the font was picked.
    style.Font = ContrastingTextColor(background, font);
    style.TopLine = text.contains(u'-');
    // The frames are drawn in this order, each over the one before.
    std::optional<TColor> frame;
    if (text.contains(u'A'))
        frame = options.AlternateTireColor;
    if (text.contains(u'W'))
        frame = Colors::Aqua;
    if (text.contains(u'P'))
        frame = options.PitColor;
    if (frame) {
        style.OutlineWidth = 1;
        style.Outline = *frame;
    }
    return style;
}

CellTable LapChartCells(const SessionModel &model, const LapChartCarIndex &cars,
    const LapChartGridText &grid, const LapChartDrawOptions &options)
{
    const int32_t columns = grid.columnCount();
    // The heading row goes into title cells of its own, so grid row r is table row r - 1.
    CellTable cells(grid.rowCount() - 1, columns);
    const TColor titleText = ContrastingTextColor(options.Title, Colors::Black);
    for (int32_t c = 0; c < columns; ++c) {
        GridCell &title = cells.title(c);
        title.Text = grid.cell(c, 0);
        title.Style.DrawnText = title.Text;
        title.Style.Background = options.Title;
        title.Style.Font = titleText;
        title.Style.Align = CellAlign::Centre;
    }
    // A cell's look depends on its text and its shading band alone: each pair is styled once.
    const int32_t band = std::max(options.RowsToShade, 1);
    // One map per shading state: with a band of 3, rows 1 and 7 share the first map and row 4 uses
    // the second.
    std::array<QHash<QString, CellStyle>, 2> styles;
    for (int32_t r = 1; r < grid.rowCount(); ++r) {
        GridCell &fixed = cells.at(r - 1, 0);
        fixed.Text = grid.cell(0, r);
        fixed.Style.DrawnText = fixed.Text;
        fixed.Style.Background = options.Title;
        fixed.Style.Font = titleText;
        fixed.Style.Align = CellAlign::Left;
        QHash<QString, CellStyle> &known = styles[size_t(((r - 1) / band) % 2)];
        // A position is often held by the same car lap after lap, and its cells then share one
        // text: the style of the cell before is taken without looking the text up.
        const QString *lastText = nullptr;
        const CellStyle *lastStyle = nullptr;
        for (int32_t c = 1; c < columns; ++c) {
            GridCell &cell = cells.at(r - 1, c);
            const QString &text = grid.cell(c, r);
            cell.Text = text;
            if (lastText && lastText->constData() == text.constData()
                && lastText->size() == text.size()) {
                cell.Style = *lastStyle;
                continue;
            }
            auto found = known.constFind(cell.Text);
            if (found == known.constEnd()) {
                std::optional<TColor> carColor;
                if (options.CarColors && !cell.Text.isEmpty()) {
                    // The car's colour can be part of the shared style because it is looked up
                    // from the number in the text, which is also the key.
                    const int32_t index = LapChartFindCar(model, cars, drawnCar(cell.Text));
                    if (index >= 0)
                        carColor = TColor(model.LiveCompetitors[index].CarColor);
                }
                // An insert may move the entries of the map, so lastStyle must not be read between
                // here and its new value below.
                found = known.insert(cell.Text, LapChartCellStyle(cell.Text, r, carColor, options));
            }
            cell.Style = found.value();
            lastText = &text;
            lastStyle = &found.value();
        }
    }
    return cells;
}

std::optional<LapChartDetails> LapChartSelectCell(const SessionModel &model,
    const LapChartCarIndex &cars, const LapChartGridText &grid, int32_t column, int32_t row)
{
    // Headings and empty cells give empty details, whereas nullopt further down means that the
    // cell names a car the field does not have.
    if (row < 1 || column < 1)
        return LapChartDetails {};
    const QString car = LapChartCellCar(grid.cell(column, row));
    if (car.isEmpty())
        return LapChartDetails {};
    const int32_t index = LapChartFindCar(model, cars, car);
    if (index < 0)
        return std::nullopt;
    const TCompetitorInfo &competitor = model.LiveCompetitors[index];
    const int32_t k = column - 1;
    LapChartDetails d;
    d.labNr = car;
    d.labLap = QString::number(k);
    // A car without a record of this lap still gets its number and lap shown, with the driver and
    // times left empty.
    const TLapTimes *lap = competitor.LapList.length() > k ? &competitor.LapList[k] : nullptr;
    if (lap) {
        d.labDriver = lap->Driver;
        d.labElapsedTime = timeText(model, lap->ElapsedTime);
        d.labLapTime = timeText(model, lap->LapTime);
    }
    const TLapChartPositions &positions = model.LapChartPositions;
    if (k >= positions.length())
        return d;
    const DynArray<TLapInfo> &entries = positions[k];
    if (entries.length() > 1) {
        d.labLeader = entries[1].CarNumber;
        // Raw units are subtracted before formatting: 5012500 against the leader's 5000000 leaves
        // 12500, which is 12.5 s with TimeUnit 1.
        if (lap)
            d.labBehindLeader = timeText(model, lap->ElapsedTime - entries[1].ElapsedTime);
    }
    if (row >= 2 && row - 1 < entries.length()) {
        const TLapInfo &ahead = entries[row - 1];
        d.labCarInFront = ahead.CarNumber;
        if (lap)
            d.labGapBehind = timeText(model, lap->ElapsedTime - ahead.ElapsedTime);
    }
    return d;
}

} // namespace vantrel
