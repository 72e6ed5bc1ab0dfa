/*
 * Decides which time-card columns are visible and how wide they are, and turns the card's sort
 * into SQL. Widths come from measuring sample texts through the callback handed in, so no font or
 * window is needed here. The sort travels as two field texts with an optional " DESC": a title
 * click rewrites them, the ORDER BY builder checks them against the columns the work table has,
 * and the row select joins that clause to the card's row filter. The work table must exist before
 * rows are selected, since its columns are read first.
 */
#include "analysis/timecard/timecardcolumns.h"

#include "analysis/timecard/timecardfill.h"
#include "common/dbtools.h"
#include "platform/inifile.h"

#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString TimeSample = u"00:00:00.000"_s;
const QString NumberSample = u"000.0000"_s;

// A sample with at least `decimals` digits after its point (at most 9 are ever shown).
QString withDecimals(const QString &sample, int32_t decimals)
{
    // Digits are added but not removed: with decimals 5, "000.0000" becomes "000.00000", and with
    // 3 it stays as it is. A sample without a point, such as "000", comes back unchanged.
    const qsizetype point = sample.indexOf(u'.');
    if (point < 0)
        return sample;
    const qsizetype have = sample.size() - point - 1;
    const qsizetype wanted = std::min<qsizetype>(decimals, 9);
    return wanted > have ? sample + QString(wanted - have, u'0') : sample;
}

bool cardIsOneOf(const QString &field, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        if (field == QString::fromUtf16(name))
            return true;
    }
    return false;
}

// " DESC" at the end makes a key descending.
struct SortKey
{
    QString field;
    bool descending = false;
};

SortKey keyOf(const QString &text)
{
    QString field = text.trimmed();
    // The text is trimmed first so that trailing blanks cannot hide the suffix, and the name is
    // trimmed again after the cut. " Lap DESC " gives the field "Lap", descending. The test is
    // case-sensitive.
    const bool descending = field.endsWith(u" DESC"_s);
    if (descending)
        field.chop(5);
    return {field.trimmed(), descending};
}

} // namespace

bool TimeCardSectionShown(const QString &kind, const TimeCardColumnOptions &options)
{
    // A "P" takes the kind out of the track and logical checks, so "SP" stays hidden while only
    // Track Sections is on. The trap, intermediate and custom checks do not look at "P".
    const bool pit = kind.contains(u'P');
    return (options.TrackSections && kind.contains(u'S') && !pit) || (options.PitSections && pit)
        || (options.LogicalSections && kind.contains(u'L') && !pit)
        || (options.TrackTrapSections && kind.contains(u'T'))
        || (options.IntermediateSections && kind.contains(u'I'))
        || (options.CustomSections && kind.contains(u'C'));
}

int32_t TimeCardColumnWidth(const QString &field, const std::optional<QString> &sectionKind,
    const TimeCardColumnOptions &options, const TimeCardTextWidth &textWidth)
{
    // The 10 pixels are added to the measured text of each sample, so a width of 0 arises only
    // from the rules that hide a column.
    const auto sample = [&textWidth, &options](const QString &text) {
        return textWidth(withDecimals(text, options.Decimals)) + 10;
    };
    int32_t width = sample(NumberSample);
    if (field == u"TOD"_s || field == u"ElapsedTime"_s)
        width = sample(TimeSample);
    else if (field == u"Driver"_s)
        width = sample(QString(15, u'X'));

    if (cardIsOneOf(field, {u"Lap", u"P", u"Car", u"Status", u"Flag"}))
        return sample(u"000"_s);
    // Decided before the rules by field name below, so a section whose name happens to match one
    // of those is still sized as a section.
    if (sectionKind)
        return TimeCardSectionShown(*sectionKind, options) ? sample(NumberSample) : 0;
    if (field.contains(u"STOPTIME"_s))
        return 0;
    if (field == u"OT_Remain"_s || field == u"OT_Used"_s)
        return options.HasPushToPass ? sample(u"00"_s) : 0;
    if (field.contains(u"_OT"_s))
        return 0;
    if (field == u"Tire"_s)
        return options.HasAltTires ? sample(u"X"_s) : 0;
    // With the weather check on, these fields match no later rule and end with the number width
    // set at the top.
    if (!options.Weather
        && cardIsOneOf(field,
            {u"Track", u"Ambient", u"Humidity", u"Pressure", u"WindSpeed", u"WindDirection",
                u"WindChill"}))
        return 0;
    if (field == u"Engine"_s)
        return options.Engine ? sample(QString(12, u'X')) : 0;
    if (field == u"Team"_s)
        return options.Team ? sample(QString(12, u'X')) : 0;
    return width;
}

std::optional<int32_t> TimeCardFirstShowWidth(
    const QString &title, const TimeCardTextWidth &textWidth, int32_t decimals)
{
    // Each rule overrides the ones before it.
    std::optional<QString> sample;
    // "LapTime" and "LSP" both start with L and take this sample; "Lap" is excluded here and gets
    // its own three digits below.
    if (title.startsWith(u'L') && title != u"Lap"_s)
        sample = u"0:00.000"_s;
    if (title == u"TOD"_s || title == u"ElapsedTime"_s)
        sample = TimeSample;
    if (title.toUpper().startsWith(u"SP"_s))
        sample = u"000.000"_s;
    if (title == u"Lap"_s)
        sample = u"000"_s;
    if (title == u"Class"_s)
        sample = u"XXXXX"_s;
    if (!sample)
        return std::nullopt;
    return textWidth(withDecimals(*sample, decimals)) + 10;
}

void CheckAllTimeCardSections(TimeCardColumnOptions &options)
{
    options.TrackSections = true;
    options.TrackTrapSections = true;
    options.PitSections = true;
    options.LogicalSections = true;
    options.IntermediateSections = true;
}

bool TimeCardColumnsNeedReset(const QStringList &gridFields, const QStringList &tableFields)
{
    // One unknown field is enough for a reset. An empty saved set passes this loop and is caught
    // by the count below.
    for (const QString &field : gridFields) {
        if (!tableFields.contains(field))
            return true;
    }
    return gridFields.size() < 6;
}

void SelectTimeCardSort(TimeCardSort &sort, const QString &field)
{
    SelectTitleClickSort(sort.SortField, sort.PrevSortField, field);
}

QString TimeCardOrderBy(const TimeCardSort &sort, const QStringList &fields)
{
    QStringList keys;
    QStringList used;
    // The fields are checked against the real columns before they enter the SQL, because a column
    // name cannot be a bound value. A repeated field is dropped: "Lap DESC" followed by "Lap"
    // sorts by Lap descending alone.
    for (const QString &text : {sort.SortField, sort.PrevSortField}) {
        const SortKey key = keyOf(text);
        if (key.field.isEmpty() || !fields.contains(key.field) || used.contains(key.field))
            continue;
        used.append(key.field);
        keys.append(QuoteSqlIdentifier(key.field) + u" COLLATE NOCASE"_s
            + (key.descending ? u" DESC"_s : QString()));
    }
    // Reached when both keys were empty or unknown. If the rows lack ElapsedTime too, the table's
    // own row order is all that remains.
    if (keys.isEmpty() && fields.contains(u"ElapsedTime"_s))
        keys.append(QuoteSqlIdentifier(u"ElapsedTime"_s));
    // Rows with equal keys keep a fixed order through rowid. "Lap DESC" with the previous field
    // "Car" gives Lap descending, then Car, then rowid.
    keys.append(u"rowid"_s);
    return u"ORDER BY "_s + keys.join(u", "_s);
}

QSqlQuery SelectSortedTimeCardRows(
    const TimeCardData &card, const QSqlDatabase &db, const TimeCardSort &sort)
{
    // The table's own columns, as a statement sees them (the table is a temporary one).
    QSqlQuery columns(db);
    // LIMIT 0 fetches no rows, yet the result still describes its columns, which is all the sort
    // needs.
    if (!columns.exec(u"SELECT * FROM %1 LIMIT 0"_s.arg(QuoteSqlIdentifier(card.WorkTable))))
        throw DatabaseError(columns.lastError().text().toStdString());
    const QSqlRecord record = columns.record();
    QStringList fields;
    for (int i = 0; i < record.count(); ++i)
        fields.append(record.fieldName(i));
    QSqlQuery query(db);
    const TimeCardRowFilter filter = TimeCardRowFilterOf(card, true);
    // The three texts go into one arg call, which replaces the markers in a single pass, so a
    // percent sign inside a name is not taken for another marker.
    if (!query.prepare(u"SELECT * FROM %1%2 %3"_s.arg(
            QuoteSqlIdentifier(card.WorkTable), filter.Where, TimeCardOrderBy(sort, fields))))
        throw DatabaseError(query.lastError().text().toStdString());
    // Values are bound by position, so they must keep the order in which TimeCardRowFilterOf wrote
    // its placeholders.
    for (const QVariant &value : filter.Values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(query.lastError().text().toStdString());
    return query;
}

TimeCardPlacement ReadTimeCardPlacement(const IniFile &ini)
{
    const QString section = u"F6"_s;
    TimeCardPlacement place;
    // The struct's initial values serve as the defaults, so the fallback place is defined in one
    // spot.
    place.Left = ini.readInteger(section, u"Left"_s, place.Left);
    place.Top = ini.readInteger(section, u"Top"_s, place.Top);
    place.Width = ini.readInteger(section, u"width"_s, place.Width);
    place.Height = ini.readInteger(section, u"height"_s, place.Height);
    return place;
}

TimeCardDockSite TimeCardDockSiteOf(const QString &dockSite)
{
    if (dockSite == u"pgMain"_s)
        return TimeCardDockSite::Main;
    if (dockSite == u"pgPageControl"_s)
        return TimeCardDockSite::DockHost;
    return TimeCardDockSite::Master;
}

} // namespace vantrel
