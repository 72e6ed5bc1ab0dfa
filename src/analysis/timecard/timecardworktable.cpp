/*
 * Builds the definition of a time card's work table and picks a free name for it. Section columns
 * sit between the fixed leading and trailing ones, and TimeCardSectionColumns later recovers them
 * by leaving out the fixed names. Both directions rely on the same lower-case key set, so they
 * agree on what counts as fixed.
 */
#include "analysis/timecard/timecardworktable.h"

#include "model/trackdata.h"
#include "platform/asciitext.h"
#include "store/timecardrows.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QList<FieldDef> &leadingFields()
{
    static const QList<FieldDef> fields = TimeCardLeadingFields(true);
    return fields;
}

// SQLite tells column names apart without regard to case.
QSet<QString> fixedColumnKeys()
{
    QSet<QString> keys;
    for (const FieldDef &field : leadingFields() + TimeCardTrailingFields())
        keys.insert(asciiLower(field.name));
    return keys;
}

} // namespace

QString TimeCardTableBaseName(qint64 processId, int32_t tag)
{
    return u"TimeCard_%1_%2"_s.arg(processId).arg(tag);
}

// With process id 4711 and tag 3 this tries "TimeCard_4711_3", then "TimeCard_4711_3_0", and so
// on.
QString ChooseTimeCardTableName(const QSqlDatabase &db, qint64 processId, int32_t tag)
{
    const QString base = TimeCardTableBaseName(processId, tag);
    if (!tableExists(db, base))
        return base;
    QString name;
    for (int n = 0; n <= 99; ++n) {
        name = base + u'_' + QString::number(n);
        if (!tableExists(db, name))
            break;
    }
    return name;
}

TableDef TimeCardTableDef(const QString &name, const TTrackData &track)
{
    TableDef def;
    def.name = name;
    def.temporary = true;
    def.fields = leadingFields();
    // Starting with the fixed names makes one check reject both a clash with a fixed column and a
    // repeated section name, either of which would make SQLite refuse the table.
    QSet<QString> used = fixedColumnKeys();
    QList<IndexDef> sectionIndexes;
    for (const TSectionData &section : track.SectionList) {
        if (section.Length <= 0 || section.Name.isEmpty() || section.Name == "LAP"_L1)
            continue;
        const QString key = asciiLower(section.Name);
        if (used.contains(key))
            continue;
        used.insert(key);
        def.fields.append({section.Name, FieldType::Float, 0});
        sectionIndexes.append({section.Name, {section.Name}, {}, false});
    }
    def.fields.append(TimeCardTrailingFields());
    for (const QString &key : {u"Car"_s, u"Lap"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s})
        def.indexes.append({key, {key}, {}, false});
    def.indexes.append(sectionIndexes);
    // Must name one of the indexes added above.
    def.defaultIndex = u"ElapsedTime"_s;
    return def;
}

QStringList TimeCardSectionColumns(const TableDef &table)
{
    const QSet<QString> fixed = fixedColumnKeys();
    QStringList columns;
    for (const FieldDef &field : table.fields) {
        if (!fixed.contains(asciiLower(field.name)))
            columns.append(field.name);
    }
    return columns;
}

} // namespace vantrel
