/*
 * Lays out the fastest-splits grid and gives access to the table's values by field name. The
 * header builder and the retitling share fixed title positions: seven leading columns, then one
 * equal block of columns per section, then the engine. FastestSplitsField turns a name into a
 * value and OrderFastestSplits sorts through it, so both accept the same names. Nothing is kept
 * between calls; the functions work on the table, row and titles passed in.
 */
#include "analysis/splitanalysis/fastestsplitstable.h"

#include "analysis/splitanalysis/splitrows.h"
#include "common/dbtools.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// An empty optional becomes an invalid QVariant, which keeps a field never written apart from a
// stored 0.
QVariant splitsOptionalValue(const std::optional<int64_t> &value)
{
    return value ? QVariant(qlonglong(*value)) : QVariant();
}

} // namespace

int32_t TableSectionIndex(const FastestSplitsTable &table, int32_t position, const QString &name)
{
    // The name is compared at this one position and not searched for, so a section that moved in
    // the track list also gives -1.
    if (position < 0 || size_t(position) >= table.Sections.size())
        return -1;
    return table.Sections[size_t(position)].Name == name ? position : -1;
}

FastestSplitsHeader BuildFastestSplitsHeader(const std::vector<FastestSplitsSection> &sections,
    bool sortByIndividualSections, bool averageTimes, bool deltaPercentage)
{
    FastestSplitsHeader header;
    const QString delta = deltaPercentage ? u"Delta %"_s : u"Delta"_s;
    header.Titles << QString() << u"Pos"_s << u"Nr"_s << u"Driver"_s << u"Theoretical"_s << delta
                  << (deltaPercentage ? u"FL-OL %"_s : u"FL-OL"_s);
    header.FirstSectionColumn = 7;
    // Each section takes three columns from the first branch below and four or three from the
    // second. Two sections without averages fill columns 7 to 12 and 13 to 18, which puts Engine
    // at 19.
    header.ColumnsPerSection = averageTimes ? 7 : 6;
    for (const FastestSplitsSection &section : sections) {
        // The rank title takes up to two characters after the first of the section name: "S12"
        // gives "R12".
        if (sortByIndividualSections)
            header.Titles << u"Nr"_s << section.Name << delta;
        else
            header.Titles << section.Name << delta << u"R"_s + section.Name.mid(1, 2);
        if (averageTimes)
            header.Titles << u"Top 5"_s << u"Top 10"_s << u"SD"_s << u"Median"_s;
        else
            header.Titles << u"Lap"_s << u"Elapsed"_s << u"TOD"_s;
    }
    header.Titles << u"Engine"_s;
    return header;
}

bool RetitleDeltaColumns(QStringList &titles, bool deltaPercentage)
{
    const QString percent = u"Delta %"_s;
    bool retitle = false;
    // One "Delta %" is enough to count the header as a percentage header. The opposite search
    // starts at index 1 and so passes over the hidden column.
    if (deltaPercentage)
        retitle = !titles.contains(percent);
    else
        retitle = titles.indexOf(percent, 1) > 0;
    if (!retitle)
        return false;
    // The fixed titles below are written by index up to 6, so a shorter list must grow first.
    if (titles.size() < 7)
        titles.resize(7);
    titles[1] = u"Pos"_s;
    titles[2] = u"Nr"_s;
    titles[3] = u"Driver"_s;
    titles[4] = u"Theoretical"_s;
    titles[6] = deltaPercentage ? u"FL-OL %"_s : u"FL-OL"_s;
    const QString from = deltaPercentage ? u"Delta"_s : percent;
    const QString to = deltaPercentage ? percent : u"Delta"_s;
    // Index 5 is not written above; it changes here together with the section deltas. Whole titles
    // are compared, so "FL-OL" is not touched.
    for (QString &title : titles) {
        if (title == from)
            title = to;
    }
    return true;
}

std::optional<QVariant> FastestSplitsField(
    const FastestSplitsTable &table, const FastestSplitsRow &row, const QString &name)
{
    const auto is = [&name](const char16_t *field) {
        return name.compare(QStringView(field), Qt::CaseInsensitive) == 0;
    };
    if (is(u"IDX"))
        return QVariant(row.IDX);
    if (is(u"Rank"))
        return splitsOptionalValue(row.Rank);
    if (is(u"No"))
        return QVariant(row.No);
    if (is(u"Class"))
        return QVariant(row.Class);
    if (is(u"Driver"))
        return QVariant(row.Driver);
    if (is(u"LapTime"))
        return splitsOptionalValue(row.LapTime);
    if (is(u"FLapTime"))
        return splitsOptionalValue(row.FLapTime);
    if (is(u"DeltaLap"))
        return splitsOptionalValue(row.DeltaLap);
    if (is(u"DeltaFL2OL"))
        return splitsOptionalValue(row.DeltaFL2OL);
    if (is(u"Engine"))
        return QVariant(row.Engine);
    const std::optional<SectionFieldRef> ref = ParseSectionFieldName(name);
    // A position outside the table means the name is no field at all, whereas a row with too few
    // sections only lacks the value and gives null.
    if (!ref || ref->position < 0 || size_t(ref->position) >= table.Sections.size())
        return std::nullopt;
    if (size_t(ref->position) >= row.Sections.size())
        return QVariant();
    const FastestSplitsValues &v = row.Sections[size_t(ref->position)];
    switch (ref->field) {
    case SectionField::Value: return splitsOptionalValue(v.Value);
    case SectionField::Delta: return splitsOptionalValue(v.Delta);
    case SectionField::Rank: return splitsOptionalValue(v.Rank);
    case SectionField::Lap: return splitsOptionalValue(v.Lap);
    case SectionField::ElapsedTime: return splitsOptionalValue(v.ElapsedTime);
    case SectionField::TOD: return splitsOptionalValue(v.TOD);
    case SectionField::T10: return splitsOptionalValue(v.T10);
    case SectionField::T05: return splitsOptionalValue(v.T05);
    case SectionField::SD: return splitsOptionalValue(v.SD);
    case SectionField::Median: return splitsOptionalValue(v.Median);
    // Mean is a known name without a member behind it, so it reads as null and is not rejected as
    // unknown.
    case SectionField::Mean: return QVariant();
    }
    return std::nullopt;
}

std::optional<std::vector<int32_t>> OrderFastestSplits(
    const FastestSplitsTable &table, const QString &sortField, const QString &secondField)
{
    // The table is captured because a section name can only be checked against the table's section
    // list, not against the row alone.
    return OrderSplitRows(table.Rows, sortField, secondField,
        [&table](const FastestSplitsRow &row, const QString &name) {
            return FastestSplitsField(table, row, name);
        });
}

} // namespace vantrel
