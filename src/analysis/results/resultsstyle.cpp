/*
 * Gives every title and data cell of the results table its style: background, font, frame,
 * alignment, image and the text to draw. StyleResultsTable styles the titles first, then builds
 * one ResultsStyler, which turns each column title into a rule once. For each data row it makes a
 * RowContext with the row's car and base colours, and each cell then starts from that base and is
 * changed by its column's rule. The rules read mark characters that the cell texts carry, such as
 * "*", "P" or "Y", turn them into colours and strip most of them from the drawn text. The styler
 * keeps references to the table, model, input and options, so these must outlive it and the field
 * arrays must not change during the pass.
 */
#include "analysis/results/resultsstyle.h"

#include "analysis/results/cellimages.h"
#include "common/colorutils.h"
#include "model/sessionmodel.h"
#include "model/tracklookups.h"
#include "platform/tcolor.h"

#include <QLocale>

#include <cmath>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The lowest byte is red, so this reads as red FF, green A5, blue 00.
constexpr TColor Orange = 0x00A5FF;

// The column rules, in the order they are tried; the first whose titles match applies.
enum class Rule : uint8_t {
    Tire,
    Position,
    Name,
    PlainLeft,
    FuelUsed,
    CarNumber,
    Status,
    ThisPit,
    LastStint,
    Lapped,
    LapTimeRemaining,
    Improvement,
    Gain,
    BestLapHeat,
    BestSectionHeat,
    Projected,
    Overdue,
    Section,
    Plain,
};

struct StyleColumnRule
{
    Rule rule = Rule::Plain;
    // Stays -1 when no section matches; sectionTime and heatColour both check for a negative
    // index, so such a column simply gets no heat colour.
    int32_t section = -1; // the heat or section column's track section
    bool topSix = false; // "P" and "CK" mark the first six in road-course qualifying
};

bool isOneOf(const QString &title, std::initializer_list<QStringView> titles)
{
    for (QStringView t : titles) {
        if (title == t)
            return true;
    }
    return false;
}

// Removes the first occurrence wherever it stands, not just at the start; later occurrences stay,
// and a text without the part comes back unchanged.
QString styleWithoutFirst(QString text, QStringView part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

// Fixed titles are tried before the track's section names, so a section that shares its name with
// a fixed column gets the fixed column's rule.
StyleColumnRule resolveColumn(const QString &title, const SessionModel &model, bool heatMap)
{
    if (title == u"Tire")
        return {Rule::Tire};
    if (isOneOf(title, {u"P", u"PR", u"CK", u"P2P", u"MKR"}))
        return {Rule::Position, -1, title == u"P" || title == u"CK"};
    if (title == u"Name")
        return {Rule::Name};
    if (isOneOf(title, {u"Outing Laps", u"Team", u"Make"}))
        return {Rule::PlainLeft};
    if (title == u"FuelUsed")
        return {Rule::FuelUsed};
    if (title == u"Nr")
        return {Rule::CarNumber};
    if (title == u"Status")
        return {Rule::Status};
    if (title == u"ThisPit")
        return {Rule::ThisPit};
    if (title == u"LST")
        return {Rule::LastStint};
    if (isOneOf(title, {u"Pace", u"Diff", u"CLSDiff"}))
        return {Rule::Lapped};
    if (title == u"LTR")
        return {Rule::LapTimeRemaining};
    if (title == u"Imp")
        return {Rule::Improvement};
    if (isOneOf(title, {u"P+", u"LP+"}))
        return {Rule::Gain};
    // With the heat map off, these titles fall through to the section lookup below and end as
    // Plain unless a section bears the full title.
    if (heatMap && (title.startsWith(u"BL_") || title.startsWith(u"BLD_"))) {
        // The longer prefix is tried first, then the shorter one, so both "BLD_T1" and "BL_T1"
        // leave "T1" for the section lookup.
        const QString name = styleWithoutFirst(styleWithoutFirst(title, u"BLD_"), u"BL_");
        return {Rule::BestLapHeat, FindSectionIndex(model, name)};
    }
    if (heatMap && (title.startsWith(u"BS_") || title.startsWith(u"BSD_"))) {
        const QString name = styleWithoutFirst(styleWithoutFirst(title, u"BSD_"), u"BS_");
        return {Rule::BestSectionHeat, FindSectionIndex(model, name)};
    }
    if (isOneOf(title, {u"Proj.", u"Proj.*"}))
        return {Rule::Projected};
    if (title == u"ElapsedTime")
        return {Rule::Overdue};
    const int32_t section = FindSectionIndex(model, title);
    if (section >= 0)
        return {Rule::Section, section};
    return {Rule::Plain};
}

// A number as the program writes it: the locale's decimal separator, no group separators;
// anything else reads as 0.
double readNumber(const QString &text)
{
    QLocale locale;
    // A text with group separators is rejected rather than read without them: where the comma
    // groups digits, "1,234" gives 0, not 1234.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // QLocale also accepts "inf" and "nan" as numbers; the finite check turns them into 0 so that
    // the threshold comparisons stay meaningful.
    return ok && std::isfinite(value) ? value : 0.0;
}

// The last car of the field with this number, as the number lookup of the model finds it.
const TCompetitorInfo *findByNumber(const ArrayOfCompetitors &field, const QString &number)
{
    if (number.trimmed().isEmpty())
        return nullptr;
    // Walking backwards makes the last of several cars with the same number win. A blank number
    // matches no car, but the comparison itself does not trim.
    for (int64_t i = field.length() - 1; i >= 0; --i) {
        if (field[i].Number == number)
            return &field[i];
    }
    return nullptr;
}

int64_t sectionTime(const TLapTimes &lap, int32_t section)
{
    // A lap may hold fewer sections than the track, or none; 0 stands for "no time" and the
    // callers treat it so.
    if (section < 0 || section >= lap.SectionTimes.length())
        return 0;
    return lap.SectionTimes[section].SectionTime;
}

// What the cells of one row share, worked out once per row. Both car pointers point into the
// model's arrays and are null when there is no such car, so each rule has to test them before use.
struct RowContext
{
    int32_t dataRow = 0;
    const TCompetitorInfo *viewCar = nullptr; // the row's car in ViewCompetitors
    const TCompetitorInfo *liveCar = nullptr; // the same number in LiveCompetitors
    CellStyle base;
};

class ResultsStyler
{
public:
    ResultsStyler(const CellTable &table, const SessionModel &model, const ResultsStyleInput &input,
        const ResultsStyleOptions &options)
        : m_table(table)
        , m_model(model)
        , m_input(input)
        , m_options(options)
        , m_view(model.ViewSessionInfo)
        , m_now(model.ViewSessionInfo.ElapsedSeconds * 1000.0 * model.ViewSessionInfo.TimeUnit)
    {
        // Both vectors get one entry per column in table order, so a column number indexes either
        // of them directly. Columns must not be added or moved after this.
        m_columns.reserve(size_t(table.columnCount()));
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            const QString &title = table.title(c).Text;
            m_columns.push_back(resolveColumn(title, model, options.HeatMap));
            m_images.push_back(ResultsImageColumnOf(title));
            // The first "QStatus" column counts; without one the index stays -1 and the oval
            // colouring relies on the car's own fields.
            if (m_qualifyingStatusColumn < 0 && title == u"QStatus")
                m_qualifyingStatusColumn = c;
        }
        m_corvo
            = !m_view.SessionCode.isEmpty() && m_view.Series == u"CORVO" && m_view.RunType == u"Q";
    }

    RowContext row(int32_t dataRow) const
    {
        RowContext r;
        r.dataRow = dataRow;
        const std::vector<int32_t> &cars = m_input.RowCars;
        // RowCars may be shorter than the table and holds -1 for blank rows; in both cases the row
        // keeps null cars and plain row colours.
        if (dataRow < int32_t(cars.size()) && cars[size_t(dataRow)] >= 0
            && cars[size_t(dataRow)] < m_model.ViewCompetitors.length()) {
            r.viewCar = &m_model.ViewCompetitors[cars[size_t(dataRow)]];
            // When the view and live fields share their data, the row's car serves as its own live
            // car and the search by number is skipped. Otherwise the two arrays can differ in
            // order and length, so an index from one must not be used in the other.
            r.liveCar = m_model.ViewCompetitors.sharesWith(m_model.LiveCompetitors)
                ? r.viewCar
                : findByNumber(m_model.LiveCompetitors, r.viewCar->Number);
        }
        r.base = GridRowStyle(m_options.Grid, dataRow, r.viewCar);
        // Set on the base before any cell is styled, so it colours the whole row, yet a column
        // rule that picks its own background still overrides it.
        if (std::optional<TColor> colour = ovalQualifyingColour(r))
            r.base.Background = *colour;
        return r;
    }

    // Rules either return a finished style or break out of the switch to the shared end, which
    // strips every "*", applies the contrast font and aligns right. A new rule that must keep its
    // stars or its exact font has to return by itself.
    CellStyle cell(int32_t column, const RowContext &r) const
    {
        const StyleColumnRule &rule = m_columns[size_t(column)];
        // This is a copy: the rules strip marks from it and the result goes to DrawnText, while
        // the cell's own Text keeps its marks and can be styled again.
        QString text = m_table.at(r.dataRow, column).Text;
        CellStyle s = r.base;
        if (!text.isEmpty())
            s.Image = cellImage(column, r);
        switch (rule.rule) {
        case Rule::Tire:
            tire(s, text);
            s.DrawnText = text;
            s.Align = CellAlign::Centre;
            return s;
        case Rule::Position:
            position(s, text, rule, r);
            // Contrast is taken after position() has settled the background, since a mark can
            // change it.
            s.Font = ContrastingTextColor(s.Background, s.Font);
            s.DrawnText = text;
            s.Align = CellAlign::Centre;
            return s;
        case Rule::Name:
            if (crossingHighlight(r)) {
                s.Background = m_options.Grid.GridFontColor;
                s.Font = m_options.Grid.GridColor;
            }
            return drawn(s, text, CellAlign::Left, true);
        case Rule::PlainLeft:
            return drawn(s, text, CellAlign::Left, true);
        case Rule::FuelUsed:
            if (text.isEmpty())
                break; // an empty cell takes the default end
            fuelUsed(s, text, r);
            return drawn(s, text, CellAlign::Left, false);
        case Rule::CarNumber:
            carNumber(s, text, r);
            break;
        case Rule::Status:
            if (text == u"In Pit") {
                s.Background = Colors::Red;
                s.Font = Colors::White;
            } else if (text != u"Active") {
                s.Font = Colors::Silver;
            } else {
                s.Font = m_options.Grid.GridFontColor;
            }
            return drawn(s, text, CellAlign::Right, true);
        case Rule::ThisPit:
            // The decimal point is the test: "12" turns red, while "12.5" and an empty cell keep
            // the grid font.
            if (!text.isEmpty() && !text.contains(u'.')) {
                s.Background = Colors::Red;
                s.Font = Colors::White;
            } else {
                s.Font = m_options.Grid.GridFontColor;
            }
            break;
        case Rule::LastStint:
            lastStint(s, text);
            break;
        case Rule::Lapped:
            s.Font = m_options.Grid.GridFontColor;
            if (text.startsWith(u'*'))
                framed(s, m_options.LappedCarColor);
            break;
        case Rule::LapTimeRemaining:
            lapTimeRemaining(s, text);
            break;
        case Rule::Improvement:
            improvement(s, text);
            break;
        case Rule::Gain:
            s.Font = m_options.Grid.GridFontColor;
            if (text.startsWith(u'*')) {
                framed(s, Colors::Lime);
            } else if (text.startsWith(u'-')) {
                // The sign becomes a colour: "-3" is drawn as "3" on red. A leading "*" gives lime
                // and is removed at the shared end.
                framed(s, Colors::Red);
                text.remove(u'-');
            }
            break;
        case Rule::BestLapHeat:
            heatColumn(s, text, rule.section, &TCompetitorInfo::BestLap, r);
            break;
        case Rule::BestSectionHeat:
            heatColumn(s, text, rule.section, &TCompetitorInfo::OptimalLap, r);
            break;
        case Rule::Projected:
            s.Font = m_options.Grid.GridFontColor;
            // The stars must be read here, before the shared end removes them.
            bestMark(s, text);
            break;
        case Rule::Overdue:
            overdue(s, r);
            break;
        case Rule::Section:
            section(s, text);
            break;
        case Rule::Plain:
            break;
        }
        // The default end of every rule that does not draw on its own.
        text.remove(u'*');
        return drawn(s, text, CellAlign::Right, true);
    }

private:
    // With contrast off the font set by the rule is kept as it is; fuelUsed picks its own black or
    // white to suit each background.
    static CellStyle drawn(CellStyle s, const QString &text, CellAlign align, bool contrast)
    {
        if (contrast)
            s.Font = ContrastingTextColor(s.Background, s.Font);
        s.DrawnText = text;
        s.Align = align;
        return s;
    }

    static void framed(CellStyle &s, TColor background)
    {
        s.Background = background;
        s.Frame = true;
    }

    // The picture of a logo or gauge column, named for the window's picture source. A cell the
    // row fill left empty (no car, a failed formatter) shows none.
    QString cellImage(int32_t column, const RowContext &r) const
    {
        const ResultsImageColumn image = m_images[size_t(column)];
        if (image == ResultsImageColumn::None || r.viewCar == nullptr)
            return {};
        return ResultsCellImage(image, *r.viewCar, m_options.Grid.GridColor == Colors::Black);
    }

    // "**" is the session's best, "*" the car's own best.
    void bestMark(CellStyle &s, const QString &text) const
    {
        // The double star has to be tested first, because a text starting with "**" also starts
        // with "*" and would otherwise get the personal colour.
        if (text.startsWith(u"**"))
            framed(s, m_options.SessionBestColor);
        else if (text.startsWith(u'*'))
            framed(s, m_options.PersonalBestColor);
    }

    // Oval qualifying of the series colours the whole row by where the car is in its run.
    std::optional<TColor> ovalQualifyingColour(const RowContext &r) const
    {
        if (!m_corvo || !m_model.TrackData.IsOval || r.viewCar == nullptr)
            return std::nullopt;
        // Tested before the lime cases, so a car with this flag set is aqua even while its status
        // is "Active".
        if (r.viewCar->QFlag != 0)
            return Colors::Aqua;
        if (m_qualifyingStatusColumn >= 0
            && m_table.at(r.dataRow, m_qualifyingStatusColumn).Text == u"Qualifying")
            return Colors::Lime;
        if (r.viewCar->Status == u"Active")
            return Colors::Lime;
        return std::nullopt;
    }

    void tire(CellStyle &s, const QString &text) const
    {
        // An empty cell keeps the row's colours; otherwise the first character alone decides, and
        // an unlisted one gives black on white.
        if (text.isEmpty())
            return;
        switch (text.at(0).unicode()) {
        case u'A':
            s.Background = m_options.AlternateTireColor;
            s.Font = Colors::White;
            break;
        case u'P':
            s.Background = Colors::Black;
            s.Font = Colors::White;
            break;
        case u'W':
            s.Background = Colors::Silver;
            s.Font = Colors::Black;
            break;
        default:
            s.Background = Colors::White;
            s.Font = Colors::Black;
            break;
        }
    }

    void position(
        CellStyle &s, QString &text, const StyleColumnRule &rule, const RowContext &r) const
    {
        // This comes first so that a sign or star in the text replaces the aqua.
        if (rule.topSix && m_corvo && !m_model.TrackData.IsOval && r.viewCar != nullptr
            && r.viewCar->Rank >= 1 && r.viewCar->Rank <= 6)
            s.Background = Colors::Aqua;
        // The three marks are tested once each, in this order, and the last match sets the colour.
        // "-*5" therefore loses both marks and ends lime as "5".
        if (text.startsWith(u'-')) {
            text.remove(0, 1);
            s.Background = Colors::Red;
        }
        if (text.startsWith(u'+')) {
            text.remove(0, 1);
            s.Background = Colors::Yellow;
        }
        if (text.startsWith(u'*')) {
            text.remove(0, 1);
            s.Background = Colors::Lime;
        }
    }

    bool crossingHighlight(const RowContext &r) const
    {
        // The hold has two readings: above 1 it is a span in time units, between 0 and 1 a share
        // of a lap. With a hold of 50000, a crossing at 1200000 is highlighted until the clock
        // reaches 1250000.
        const double hold = m_options.HoldTime;
        if (r.viewCar == nullptr || !(m_now > hold))
            return false;
        const double now = std::nearbyint(m_now);
        const auto elapsed = double(r.viewCar->ElapsedTime);
        if (hold > 1.0)
            return elapsed + hold > now;
        // A share of a lap: of the leader's last lap or of the car's own. Zero (or less)
        // switches the mark off, even for a car whose crossing lies ahead of the view's clock.
        if (hold > 0.0 && hold < 1.0)
            return elapsed + hold * double(m_model.GreenRollingLap.LapTime) > now
                || elapsed + hold * double(r.viewCar->LapTime) > now;
        return false;
    }

    void fuelUsed(CellStyle &s, const QString &text, const RowContext &r) const
    {
        // The steps are tried from the highest down. With a capacity of 20, use of 19.6 gives red,
        // 19.2 orange, 18.5 yellow and 17 white. The live car's capacity goes before the one in
        // the options.
        const double used = readNumber(text);
        const double capacity
            = r.liveCar != nullptr ? r.liveCar->FuelCapacity : m_options.FuelCapacity;
        s.Font = Colors::Black;
        if (used > 0.975 * capacity) {
            s.Background = Colors::Red;
            s.Font = Colors::White;
        } else if (used > 0.95 * capacity) {
            s.Background = Orange;
        } else if (used > 0.9 * capacity) {
            s.Background = Colors::Yellow;
        } else {
            s.Background = Colors::White;
        }
    }

    void carNumber(CellStyle &s, QString &text, const RowContext &r) const
    {
        // The car's own colours go on first, so the mark letters below can replace them.
        if (r.viewCar != nullptr && HasOwnCarColor(*r.viewCar, m_options.Grid.DefaultCarColor)) {
            s.Background = r.viewCar->CarColor;
            s.Font = r.viewCar->PenColor;
        }
        // The letters in front of the number are marks; a number that itself begins with one of
        // them ("C7") is the car's, not a mark, so only what stands before the row's number is
        // read as marks.
        QString marks = text;
        QString number;
        if (r.viewCar != nullptr && !r.viewCar->Number.isEmpty()
            && text.endsWith(r.viewCar->Number)) {
            marks.chop(r.viewCar->Number.size());
            number = r.viewCar->Number;
        }
        // Marks are taken off in the fixed order C, K, Y, R, each at most once. For car 12, "CK12"
        // gives marks "CK": C sets aqua on black, K then finds black and switches to black on
        // white, and "12" is drawn.
        if (marks.startsWith(u'C')) {
            marks.remove(0, 1);
            s.Background = Colors::Black;
            s.Font = Colors::Aqua;
        }
        if (marks.startsWith(u'K')) {
            marks.remove(0, 1);
            // K swaps against whatever background stands at this point, so it stays visible after
            // a C mark and on a car whose own colour is black.
            const bool onBlack = s.Background == Colors::Black;
            s.Background = onBlack ? Colors::White : Colors::Black;
            s.Font = onBlack ? Colors::Black : Colors::White;
        }
        if (marks.startsWith(u'Y')) {
            marks.remove(0, 1);
            s.Background = Colors::Yellow;
        }
        if (marks.startsWith(u'R')) {
            marks.remove(0, 1);
            s.Background = Colors::Red;
            s.Font = Colors::White;
        }
        // Characters that matched no mark stay in front of the number; stars among them go at the
        // shared end.
        text = marks + number;
        s.Frame = true;
    }

    void lastStint(CellStyle &s, const QString &text) const
    {
        if (text.isEmpty())
            return;
        // Brackets are dropped so that the number can be read: with a warning limit of 20 and an
        // alert limit of 25, "(23)" reads as 23 and takes the warning colour.
        QString bare = text;
        bare.remove(u'(');
        bare.remove(u')');
        const double laps = readNumber(bare);
        // The alert limit is tested first, because a count that reaches it normally passes the
        // warning limit too.
        if (laps >= m_model.LiveSessionInfo.AlertTheshold)
            s.Background = m_options.AlertColor;
        else if (laps >= m_model.LiveSessionInfo.WarningTheshold)
            s.Background = m_options.WarnColor;
    }

    void lapTimeRemaining(CellStyle &s, QString &text) const
    {
        s.Font = m_options.Grid.GridFontColor;
        if (text.startsWith(u"**"))
            framed(s, Colors::Red);
        else if (text.startsWith(u'*'))
            framed(s, m_options.LappedCarColor);
        // The P may stand anywhere and is independent of the stars, so a starred text keeps its
        // frame colour and also gets the italic, outlined look.
        if (text.contains(u'P')) {
            text.remove(u'P');
            s.Font = m_options.PitLaneColor;
            s.Italic = true;
            s.OutlineWidth = 2;
            s.Outline = m_options.PitLaneColor;
        }
    }

    void improvement(CellStyle &s, const QString &text) const
    {
        // The gains are in ascending order, so the last is the largest and the fourth from the end
        // bounds the yellow group. For -3, -1, 0, 2, 4, 5, 7, a cell of 7 is lime, 2 to 5 yellow
        // and 1 uncoloured. Equal gains each take a place.
        const std::vector<int32_t> &gains = m_input.PositionGains;
        bool ok = false;
        const int32_t n = text.toInt(&ok);
        if (!ok || n <= 0 || gains.empty())
            return;
        if (n >= gains.back())
            s.Background = Colors::Lime;
        else if (gains.size() >= 4 && n >= gains[gains.size() - 4])
            s.Background = Colors::Yellow;
    }

    // The member pointer chooses which lap is compared, BestLap or OptimalLap, so both heat rules
    // share one path. A "<" in the text means no colour at all, and a star goes before the heat
    // colour.
    void heatColumn(CellStyle &s, const QString &text, int32_t section,
        TLapTimes TCompetitorInfo::*lap, const RowContext &r) const
    {
        if (text.contains(u'<'))
            return;
        if (text.startsWith(u'*')) {
            bestMark(s, text);
            return;
        }
        if (std::optional<TColor> colour = heatColour(text, section, lap, r))
            framed(s, *colour);
    }

    // The row's section time against P1's (or its class leader's), as a share of the reference:
    // a car faster than the reference has a positive share.
    std::optional<TColor> heatColour(const QString &text, int32_t section,
        TLapTimes TCompetitorInfo::*lap, const RowContext &r) const
    {
        const ArrayOfCompetitors &field = m_model.LiveCompetitors;
        const TArrayOfScoreboard &overall = m_model.OverallScoreboard;
        const ArrayOfHeatMap &scale = m_input.HeatMapScale;
        // The overall order is counted from 1, so entry 1 is P1 and a length of 1 or less means
        // there is no leader to compare with.
        if (section < 0 || overall.length() <= 1 || scale.isEmpty() || text.trimmed().isEmpty())
            return std::nullopt;
        const int32_t p1 = overall[1].CompetitorIndex;
        if (p1 < 0 || p1 >= field.length())
            return std::nullopt;
        const int64_t timeUnit = m_model.LiveSessionInfo.TimeUnit;
        int64_t reference = sectionTime(field[p1].*lap, section);
        // The upper limit is one hour in time units. Passing both tests also proves that timeUnit
        // is above zero, which the divisions below depend on.
        if (reference <= 0 || reference >= timeUnit * 3600000)
            return std::nullopt;

        const ArrayOfLeaders &classes = m_model.ClassList;
        // The class leader's time replaces P1's when it exists; otherwise P1's stays as the
        // reference. P1 needs a usable time in either case, since the checks above have already
        // returned without one.
        if (m_options.ExcludeOtherClasses && r.liveCar != nullptr && r.liveCar->ClassIndex >= 0
            && r.liveCar->ClassIndex < classes.length()) {
            const int32_t leader = classes[r.liveCar->ClassIndex].LeaderIndex;
            if (leader >= 0 && leader < field.length()) {
                const int64_t leaderTime = sectionTime(field[leader].*lap, section);
                if (leaderTime >= 1)
                    reference = leaderTime;
            }
        }
        if (r.liveCar == nullptr)
            return std::nullopt;
        const int64_t own = sectionTime(r.liveCar->*lap, section);
        // A car without a time in this section is left uncoloured; a 0 would otherwise count as
        // 100 percent faster than the reference.
        if (own <= 0)
            return std::nullopt;

        const double referenceSeconds = double(reference) / double(timeUnit) / 1000.0;
        const double ownSeconds = double(own) / double(timeUnit) / 1000.0;
        // With a reference of 20 s, an own time of 19.5 s gives +2.5 and one of 20.5 s gives -2.5.
        const double percent = (referenceSeconds - ownSeconds) / referenceSeconds * 100.0;
        return scale[HeatMapBand(scale, percent)].Color;
    }

    // A car that has not come round within its last lap time is overdue, and more so at one and
    // a half and at two lap times.
    void overdue(CellStyle &s, const RowContext &r) const
    {
        s.Font = m_options.Grid.GridFontColor;
        // Cars that are not running, or have no lap time to measure against, keep the plain
        // background.
        if (r.viewCar == nullptr || r.viewCar->Status != u"Active" || r.viewCar->LapTime <= 0)
            return;
        const auto elapsed = double(r.viewCar->ElapsedTime);
        const auto lap = double(r.viewCar->LapTime);
        // The longest limit is tested first. A car with a lap of 900000 units that last crossed at
        // 10000000 turns yellow after 10900000, orange after 11350000 and red after 11800000.
        if (m_now > elapsed + 2.0 * lap)
            framed(s, Colors::Red);
        else if (m_now > elapsed + 1.5 * lap)
            framed(s, Orange);
        else if (m_now > elapsed + lap)
            framed(s, Colors::Yellow);
    }

    void section(CellStyle &s, QString &text) const
    {
        s.Font = m_options.Grid.GridFontColor;
        // The Y or R takes the background, so a best time shows in the font instead: "**Y23.456"
        // gets a yellow frame and the session-best font, and is drawn as "23.456" once the shared
        // end has removed the stars.
        if (text.contains(u'Y')) {
            framed(s, Colors::Yellow);
            if (text.startsWith(u"**"))
                s.Font = m_options.SessionBestColor;
            else if (text.startsWith(u'*'))
                s.Font = m_options.PersonalBestColor;
            text = styleWithoutFirst(text, u"Y");
        } else if (text.contains(u'R')) {
            framed(s, Colors::Red);
            if (text.startsWith(u"**"))
                s.Font = Colors::Yellow;
            else if (text.startsWith(u'*'))
                s.Font = Colors::Lime;
            text = styleWithoutFirst(text, u"R");
        } else {
            bestMark(s, text);
        }
        // These letters have no colour of their own here; the first of each is removed from
        // wherever it stands in the text.
        for (QStringView mark : {u"G", u"K", u"C", u"U"})
            text = styleWithoutFirst(text, mark);
    }

    const CellTable &m_table;
    const SessionModel &m_model;
    const ResultsStyleInput &m_input;
    const ResultsStyleOptions &m_options;
    const TSessionInfo &m_view;
    // Seconds times 1000 times TimeUnit: 12.5 s with a TimeUnit of 10 is 125000, on the same scale
    // as a car's ElapsedTime and LapTime.
    double m_now; // the view's session time in time units
    bool m_corvo = false; // qualifying of the series whose rows and top six are coloured
    int32_t m_qualifyingStatusColumn = -1;
    std::vector<StyleColumnRule> m_columns;
    std::vector<ResultsImageColumn> m_images;
};

QString failureReason(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// Writes the styles into the table and returns the failures instead of stopping at them. Failures
// use grid rows: 0 is the title row and data row r is reported as r + 1.
std::vector<CellStyleFailure> StyleResultsTable(CellTable &table, const SessionModel &model,
    const ResultsStyleInput &input, const ResultsStyleOptions &options)
{
    std::vector<CellStyleFailure> failures;
    for (int32_t c = 0; c < table.columnCount(); ++c) {
        GridCell &title = table.title(c);
        try {
            title.Style = GridTitleStyle(options.Grid, model, title.Text);
        } catch (const std::exception &e) {
            title.Style = CellStyle {};
            failures.push_back({c, 0, failureReason(e)});
        }
    }

    // Built once for the table, since resolving the titles searches the track's sections. The loop
    // below writes Style while the styler reads Text from the same table, so the two do not
    // disturb each other.
    const ResultsStyler styler(table, model, input, options);
    for (int32_t r = 0; r < table.rowCount(); ++r) {
        RowContext row;
        try {
            row = styler.row(r);
        } catch (const std::exception &e) {
            // A row that cannot be set up is styled as one without a car, so its cells are still
            // drawn; the failure is reported against column 0.
            row = RowContext {};
            row.dataRow = r;
            row.base = GridRowStyle(options.Grid, r, nullptr);
            failures.push_back({0, r + 1, failureReason(e)});
        }
        for (int32_t c = 0; c < table.columnCount(); ++c) {
            GridCell &cell = table.at(r, c);
            try {
                cell.Style = styler.cell(c, row);
            } catch (const std::exception &e) {
                // A failed cell falls back to the row's base colours, and the remaining cells of
                // the row are styled as usual.
                cell.Style = row.base;
                failures.push_back({c, r + 1, failureReason(e)});
            }
        }
    }
    return failures;
}

} // namespace vantrel
