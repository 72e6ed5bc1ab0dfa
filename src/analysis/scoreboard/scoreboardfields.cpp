/*
 * Holds the fixed table of scoreboard fields and answers lookups against it. ScoreboardFields
 * builds the table once and hands out a reference to it; the index search and the column editor's
 * list both read that one table, so a field added there reaches both. A field's position is its
 * identity: the sf enumeration in the header numbers the same fields in the same order, and the
 * two must be changed together.
 */
#include "analysis/scoreboard/scoreboardfields.h"

namespace vantrel {

const std::array<ScoreboardField, ScoreboardFieldCount> &ScoreboardFields()
{
    using T = ScoreboardFieldType;
    // A function-local static is built on the first call, and the language makes that safe between
    // threads; the returned reference stays valid until the program ends. Inserting an entry
    // shifts the indexes after it, so sf and ScoreboardFieldCount must follow. Too many entries
    // fail to compile, but too few compile and leave entries at the end with a null Name.
    static const std::array<ScoreboardField, ScoreboardFieldCount> fields = {{
        {u"IDX", T::AutoIncrement, 0}, {u"CK", T::String, 1}, {u"P", T::Integer, 0},
        {u"Nr", T::String, 4}, {u"ResultID", T::Integer, 0}, {u"QualID", T::Integer, 0},
        {u"Name", T::String, 80}, {u"FastTime", T::Integer, 0}, {u"Gap", T::String, 10},
        {u"Gap SPD", T::String, 10}, {u"FL", T::Integer, 0}, {u"ElapsedTime", T::Integer, 0},
        {u"Laps", T::Integer, 0}, {u"LapTime", T::Integer, 0}, {u"\u00b1 FLT", T::Integer, 0},
        {u"PTS", T::Integer, 0}, {u"PTime", T::Integer, 0}, {u"\u00b1 PT", T::Integer, 0},
        {u"Gap2Us", T::String, 10}, {u"Diff", T::String, 10}, {u"Diff SPD", T::String, 10},
        {u"CLASS", T::String, 20}, {u"Status", T::String, 10}, {u"PIC", T::Integer, 0},
        {u"STINT", T::Integer, 0}, {u"LSP", T::Integer, 0}, {u"Pits", T::Integer, 0},
        {u"BestSpeed", T::Float, 0}, {u"LastSpeed", T::Float, 0}, {u"Pace", T::Float, 0},
        {u"Make", T::String, 20}, {u"Sponsor", T::String, 20}, {u"Average", T::Integer, 0},
        {u"OR", T::Integer, 0}, {u"LapsDown", T::Integer, 0}, {u"BestTime", T::Integer, 0},
        {u"St", T::Integer, 0}, {u"Led", T::Integer, 0}, {u"LPit", T::Integer, 0},
        {u"OutingLaps", T::Integer, 0}, {u"MSP", T::Integer, 0}, {u"ThisPit", T::Integer, 0},
        {u"LastPit", T::Integer, 0}, {u"MaxL", T::Integer, 0}, {u"L2G", T::Integer, 0},
        {u"RollAvg", T::Integer, 0}, {u"GapOnTrack", T::Integer, 0},
        {u"GapToNext", T::Integer, 0}, {u"Optimal", T::Integer, 0}, {u"Proj.", T::Integer, 0},
        {u"P+", T::Integer, 0}, {u"LLR", T::Integer, 0}, {u"Imp", T::Integer, 0},
        {u"Chassis", T::String, 40}, {u"TireSupplier", T::String, 40}, {u"Team", T::String, 40},
        {u"Engine", T::String, 40}, {u"BP", T::Integer, 0}, {u"WP", T::Integer, 0},
        {u"TowFL", T::Integer, 0}, {u"TowLL", T::Integer, 0}, {u"NTR", T::Integer, 0},
        {u"NTFLap", T::Integer, 0}, {u"NTFTime", T::Integer, 0}, {u"NTFSpeed", T::Float, 0},
        {u"QSpeed", T::Float, 0}, {u"QLTime", T::Integer, 0}, {u"QAttempt", T::Integer, 0},
        {u"QDay", T::Integer, 0}, {u"QTarget", T::Integer, 0}, {u"QTotal+", T::Integer, 0},
        {u"QRank", T::Integer, 0}, {u"QLaps", T::Integer, 0}, {u"QWU", T::Integer, 0},
        {u"QL1", T::Integer, 0}, {u"QL2", T::Integer, 0}, {u"QL3", T::Integer, 0},
        {u"QL4", T::Integer, 0}, {u"QTotal", T::Integer, 0}, {u"QStatus", T::String, 20},
        {u"OverallBT", T::Integer, 0}, {u"OverallBS", T::String, 4}, {u"Session", T::String, 4},
        {u"Tire", T::String, 3}, {u"P2P", T::Integer, 0}, {u"EntrantPTS", T::Integer, 0},
        {u"ChassisPTS", T::Integer, 0}, {u"EnginePTS", T::Integer, 0}, {u"Passes", T::Integer, 0},
        {u"Aero", T::String, 40}, {u"GLSP", T::Integer, 0}, {u"LST", T::Integer, 0},
        {u"TCL", T::Integer, 0}, {u"Hybrid", T::Integer, 0}, {u"DeployActive", T::Boolean, 0},
        {u"RegenActive", T::Boolean, 0},
    }};
    return fields;
}

int32_t ScoreboardFieldIndex(QStringView name)
{
    const auto &fields = ScoreboardFields();
    for (int32_t i = 0; i < ScoreboardFieldCount; ++i) {
        // Names are compared whole, ignoring case: "laptime" gives 13, the same as sf::LapTime.
        // The enumerator's spelling is not always the name: "Gap SPD" is found, "GapSPD" is not.
        if (name.compare(QStringView(fields[size_t(i)].Name), Qt::CaseInsensitive) == 0)
            return i;
    }
    // "POS" and "LD" also end here, because they are column codes without a field behind them.
    return -1;
}

QStringList ScoreboardColumnChoices()
{
    QStringList list;
    for (const ScoreboardField &field : ScoreboardFields())
        list.append(QString::fromUtf16(field.Name));
    // Appended after the loop, so that positions 0 to 95 of the list equal the field indexes and
    // these two take 96 and 97.
    list << QStringLiteral("POS") << QStringLiteral("LD");
    return list;
}

} // namespace vantrel
