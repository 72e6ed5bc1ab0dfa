/*
 * Holds the rules that split tables build their rows and fields on: which cars count, how a driver
 * reads, how section fields are named, and how values compare and rank. One list of prefixes and
 * suffixes serves both SectionFieldName and ParseSectionFieldName, so a name written by the first
 * for a position from 0 up is read back by the second. CompareFieldValues supplies the order for
 * OrderSplitRows, while RankPositiveValues returns row indexes and leaves the values alone.
 */
#include "analysis/splitanalysis/splitrows.h"

#include "model/competitorregistry.h"
#include "model/sessionmodel.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

struct FieldForm
{
    SectionField field;
    QStringView prefix;
    QStringView suffix;
};

// "S" + n alone is the value; every other field adds its own prefix or suffix.
constexpr std::array<FieldForm, 11> Forms {{
    {SectionField::Delta, u"Delta", u""},
    {SectionField::Rank, u"SR", u""},
    {SectionField::Lap, u"S", u"_Lap"},
    {SectionField::ElapsedTime, u"S", u"_ElapsedTime"},
    {SectionField::TOD, u"S", u"_TOD"},
    {SectionField::T10, u"S", u"_T10"},
    {SectionField::T05, u"S", u"_T05"},
    {SectionField::SD, u"S", u"_SD"},
    {SectionField::Median, u"S", u"_Median"},
    {SectionField::Mean, u"S", u"_Mean"},
    {SectionField::Value, u"S", u""},
}};

} // namespace

bool HasReservedNumber(const QString &number)
{
    return number.startsWith(u'P') || number.startsWith(u"UN"_s);
}

bool IsListedCar(const TCompetitorInfo &car, bool showAll)
{
    if (HasReservedNumber(car.Number) || car.Laps == 0)
        return false;
    if (!showAll && !car.Selected)
        return false;
    return car.Rank >= 1;
}

QString SplitDriverText(const QString &firstName, const QString &lastName)
{
    // An empty last name gives the first name followed by a blank.
    if (lastName.isEmpty() || (firstName + lastName).contains(u'/'))
        return firstName + u' ' + lastName;
    return lastName;
}

int32_t FindCarIndex(const SessionModel &model, const QString &number)
{
    std::vector<int32_t> found(4);
    int32_t count = FindCompetitorIndices(model, number, found, -1, -1, -1);
    // A count above the buffer's size means more matches than it could hold, so the search runs
    // again with room for them; otherwise the last index would be read past the end.
    if (count > int32_t(found.size())) {
        found.resize(size_t(count));
        count = FindCompetitorIndices(model, number, found, -1, -1, -1);
    }
    return count > 0 ? found[size_t(count) - 1] : -1;
}

QString SectionFieldName(SectionField field, int32_t position)
{
    for (const FieldForm &form : Forms) {
        if (form.field == field)
            return form.prefix.toString() + QString::number(position) + form.suffix.toString();
    }
    return {};
}

std::optional<SectionFieldRef> ParseSectionFieldName(const QString &name)
{
    for (const FieldForm &form : Forms) {
        if (!name.startsWith(form.prefix, Qt::CaseInsensitive)
            || !name.endsWith(form.suffix, Qt::CaseInsensitive))
            continue;
        // For "S3_Lap" and the Lap form this is 6 - 1 - 4 = 1 character, the "3". Zero means there
        // is no position, as in "S_Lap".
        const qsizetype digits = name.size() - form.prefix.size() - form.suffix.size();
        if (digits <= 0)
            continue;
        const QStringView number = QStringView(name).mid(form.prefix.size(), digits);
        // toInt alone would accept a sign, so "S-3" has to be turned away here.
        if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        bool ok = false;
        const int32_t position = number.toInt(&ok);
        if (ok)
            return SectionFieldRef {form.field, position};
    }
    return std::nullopt;
}

int CompareFieldValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    // One float is enough to compare both as floats; as whole numbers 2.5 would lose its fraction.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const qlonglong x = a.toLongLong();
    const qlonglong y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::vector<int32_t> RankPositiveValues(const std::vector<std::optional<int64_t>> &values)
{
    // The values {300, none, 0, 250, 300} give {3, 0, 4}. Unset ones are dropped before the sort
    // because its comparison reads them without a test.
    std::vector<int32_t> order;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] && *values[i] > 0)
            order.push_back(int32_t(i));
    }
    std::stable_sort(order.begin(), order.end(),
        [&values](int32_t a, int32_t b) { return *values[size_t(a)] < *values[size_t(b)]; });
    return order;
}

} // namespace vantrel
