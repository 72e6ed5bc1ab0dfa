#include "analysis/timecard/timecardworktable.h"

#include "model/trackdata.h"
#include "platform/asciitext.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QList<FieldDef> &leadingFields()
{
    static const QList<FieldDef> fields = {{u"P"_s, FieldType::String, 3},
        {u"Car"_s, FieldType::String, 6}, {u"Driver"_s, FieldType::String, 16},
        {u"Lap"_s, FieldType::Integer, 0}, {u"LapTime"_s, FieldType::Float, 0},
        {u"Diff"_s, FieldType::String, 16}, {u"Gap"_s, FieldType::String, 16},
        {u"Status"_s, FieldType::String, 1}, {u"Speed"_s, FieldType::Float, 0},
        {u"LSP"_s, FieldType::Integer, 0}, {u"Team"_s, FieldType::String, 40},
        {u"Engine"_s, FieldType::String, 40}, {u"Flag"_s, FieldType::String, 1}};
    return fields;
}

const QList<FieldDef> &trailingFields()
{
    static const QList<FieldDef> fields
        = {{u"ElapsedTime"_s, FieldType::Float, 0}, {u"GapOnTrack"_s, FieldType::Float, 0},
            {u"LeaderLap"_s, FieldType::Integer, 0}, {u"TOD"_s, FieldType::Float, 0},
            {u"MinimumGap"_s, FieldType::Float, 0}, {u"MinGapOnStraight"_s, FieldType::Float, 0},
            {u"Tire"_s, FieldType::String, 2}, {u"OT_Remain"_s, FieldType::Integer, 0},
            {u"OT_Used"_s, FieldType::Integer, 0}, {u"Track"_s, FieldType::Integer, 0},
            {u"Ambient"_s, FieldType::Integer, 0}, {u"Humidity"_s, FieldType::Integer, 0},
            {u"Pressure"_s, FieldType::Float, 0}, {u"WindSpeed"_s, FieldType::Float, 0},
            {u"WindDirection"_s, FieldType::String, 10}, {u"WindChill"_s, FieldType::Float, 0}};
    return fields;
}

// SQLite tells column names apart without regard to case.
QSet<QString> fixedColumnKeys()
{
    QSet<QString> keys;
    for (const FieldDef &field : leadingFields() + trailingFields())
        keys.insert(asciiLower(field.name));
    return keys;
}

} // namespace

QString TimeCardTableBaseName(qint64 processId, int32_t tag)
{
    return u"TimeCard_%1_%2"_s.arg(processId).arg(tag);
}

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
    def.fields.append(trailingFields());
    for (const QString &key : {u"Car"_s, u"Lap"_s, u"LapTime"_s, u"ElapsedTime"_s, u"TOD"_s})
        def.indexes.append({key, {key}, {}, false});
    def.indexes.append(sectionIndexes);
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
