/*
 * Explains result column codes and works out what the lists of the setup window gain when they are
 * brought up to date. A hint comes from three constant tables searched in a fixed order, with two
 * computed rules between them, and the first match wins. The list functions take the current
 * contents and return what to show, append or insert; they change none of their arguments, so the
 * caller applies the result. Order matters throughout: titles, table codes and section names keep
 * the sequence in which they were passed.
 */
#include "analysis/setup/resultsfields.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// One row of a hint table. The three tables share this type but use it differently, so a row moved
// from one table to another changes its meaning.
struct ResultsFieldHintEntry
{
    // A whole code in the first and last tables, the start of a code in the prefix table.
    // Null-terminated, as fromUtf16 is called without a length.
    const char16_t *code;
    // The complete hint in the first table; in the other two a fragment that is put after the
    // code, hence its leading " - ".
    const char16_t *hint;
};

// Compared case-sensitively in this order; the texts are the ones users know, spelling and all.
constexpr ResultsFieldHintEntry ResultsFieldHints[] = {
    {u"CK", u"CK - Check box to select competitor for other reports."},
    {u"P", u"P - Position"},
    {u"Nr", u"Nr - Car Number"},
    {u"Name", u"Name - Driver Name"},
    {u"FL", u"FL - Fast Lap"},
    {u"FastTime", u"FastTime - Fast Lap Time"},
    {u"BestSpeed", u"BestSpeed - Fast Lap Speed"},
    {u"LapTime", u"LapTime - Last Lap Time"},
    {u"LastTime", u"LastTime - Last Lap Time"},
    {u"Laps", u"Laps - Laps Completed"},
    {u"LastSpeed", u"LastSpeed - Last Lap Speed"},
    {u"Pace", u"Pace - Last Lap Delta to P1"},
    {u"\u00b1 FLT", u" FLT - Delta to Fast Lap Time"},
    {u"Gap", u"Gap - Delta to preceding car"},
    {u"Gap SPD", u"Gap SPD - Delta in speed to preceding car"},
    {u"GapOnTrack", u"GapOnTrack - Delta to previous car on track, time behind previous car"},
    {u"GapToNext", u"GapToNext - Delta to next car on track, time ahead of next car"},
    {u"ElapsedTime", u"ElapsedTime - ElapsedTime of last S/F crossing"},
    {u"PTS", u"PTS - Points if race ended with current results"},
    {u"PTime", u"PTime - Previous Fast Lap Time"},
    {u"\u00b1 PT", u" PT - Delta to Previous Fast Lap Time"},
    {u"PIC", u"PIC - Place In Class"},
    {u"CLASS", u"CLASS - Class Name"},
    {u"STINT", u"STINT - Elapsed Time of Current Stint"},
    {u"Diff", u"Diff - Delta to P1"},
    {u"Diff SPD", u"Diff SPD - Delta to P1 in speed"},
    {u"Gap2Us", u"Gap2Us - Gap to Team Car"},
    {u"Pits", u"Pits - Number of Pit Stops made"},
    {u"LSP", u"LSP - Laps Since Pit"},
    {u"LapsDown", u"LapsDown - Laps down to P1"},
    {u"OR", u"OR - Overall Rank"},
    {u"BestTime", u"BestTime - Best Overall Lap Time"},
    {u"Status", u"Status - Competitor Status"},
    {u"St", u"St - Start Position"},
    {u"Led", u"Led - Number of Laps Led"},
    {u"MNT", u"MNT - Number of Driving Moments"},
    {u"P2P", u"P2P - Push To Pass"},
    {u"Tire", u"Tire - Current Tire Type on Car"},
    {u"TireLaps", u"TireLaps - Laps Per Tire Type for Primary/Alternate/Wet"},
    {u"LPit", u"LPit - Lap of Last Pit Stop"},
    {u"Outing Laps", u"Outing Laps - Visual display of laps since last pit"},
    {u"MSP", u"MSP - Distance since Pit Stop"},
    {u"ThisPit", u"ThisPit - Pit Lane time for current or latest pit stop"},
    {u"LastPit", u"LastPit - Pit Lane time for previous pit stop"},
    {u"QWU", u"QWU - Oval Qualfying Warm Up Lap Time/Speed"},
    {u"QL1", u"QL1 - Oval Qualfiying Lap 1 Time/Speed"},
    {u"QL2", u"QL2 - Oval Qualfiying Lap 2 Time/Speed"},
    {u"QL3", u"QL3 - Oval Qualfiying Lap 3 Time/Speed"},
    {u"QL4", u"QL4 - Oval Qualfiying Lap 4 Time/Speed"},
    {u"QTotal", u"QTotal - Oval Qualifying Total Lap Times or Average Lap Speed"},
    {u"QLTime", u"QLTime - Oval Qualifying Average Lap Time"},
    {u"QSpeed", u"QSpeed - Oval Qualifying Average Lap Speed"},
    {u"QStatus", u"QStatus - Qualifying Status"},
    {u"QLaps", u"QLaps - Number of Qualifying Laps Completed"},
    {u"QRank", u"QRank - Qualfying Rank"},
    {u"QAttempt", u"QAttempt - Oval Qualifying Attempt Number"},
    {u"QDay", u"QDay - Oval Qualifying Day of attempt"},
    {u"QTarget", u"QTarget - Lap Time required to match each competitor for current qualifier"},
    {u"QTotal+", u"QTotal+ - Projected Qualifying Total Time or Average Speed"},
    {u"Tow FL",
        u"Tow FL - minimum Gap On Track for Fast Lap, used to guage tow factor of Fast Lap"},
    {u"Tow LL",
        u"Tow LL - minimum Gap On Track for Last Lap, used to guage tow factor of Last Lap"},
    {u"Proj.", u"Proj. - Projected Lap Time/Speed"},
    {u"P+", u"P+ - Projected Rank based on Projected Lap Time/Speed"},
    {u"NTFLap", u"NTFLap - Non-Tow Fast Lap"},
    {u"NTFTime", u"NTFTime - Non-Tow Fast Lap Time"},
    {u"NTFSpeed", u"NTFSpeed - Non-Tow Fast Lap Speed"},
    {u"NTR", u"NTR - Non-Tow Rank"},
    {u"Team", u"Team - Team Name"},
    {u"Engine", u"Engine - Engine Supplier"},
    {u"MaxL",
        u"MaxL - Maximum Laps possible for competitor based on Time Remaining/Leader Laps"},
    {u"L2G", u"L2G - Maximum Laps To Go for competitor based on Time Remaining/Leader Laps"},
    {u"RollAvg", u"RollAvg - Rolling Lap Average, average of last x number of laps"},
    {u"BP", u"BP - Best Position in session"},
    {u"WP", u"WP - Worst Position in session"},
    {u"CLSDiff", u"CLSGap - Gap to class leader"},
    {u"CLSGap", u"CLSGap - Gap to previous car in class"},
    {u"Optimal", u"Optimal - Optimal Lap Time"},
    {u"LP+", u"LP+ - Live Projected Rank, including Projected Lap Times of active competitors"},
    {u"TrackGap2Us", u"TackGap2Us - Gap to team car on track"},
    {u"BehindUs", u"BehindUs - time ahead of team car on track"},
    {u"AheadUs", u"AheadUs - time behind of team car on track"},
    {u"LTR",
        u"LTR - Lap Time Remaining, time remaining in current lap compared to selected base lap"},
};

// Codes built from a prefix: the prefix comes off and the text names what is left.
constexpr ResultsFieldHintEntry ResultsFieldPrefixHints[] = {
    {u"BL_", u" - Best Lap Sector time/speed for "},
    {u"BLD_", u" - Best Lap Sector time/speed delta to leader for "},
    {u"BS_", u" - Best Sector time/speed for "},
    {u"BSD_", u" - Best Sector time/speed delta to leader for "},
};

// The codes whose hint is the code and a fixed text; the n-th fastest lap rule comes between
// "LastTrap" and "Imp".
constexpr ResultsFieldHintEntry ResultsFieldSuffixHints[] = {
    {u"LLR", u" - Last Lap Rank"},
    {u"TSP", u" - Time Since Pit"},
    {u"BRollLap", u" - Best Rolling Lap Time"},
    {u"TopSpeed", u" - Top Speed of any speed trap in session"},
    {u"LastTrap", u" - Top Speed of any speed trap on last lap"},
    {u"Imp", u" - Positions improved since start of race"},
    {u"Passes", u" - Passes on track"},
    {u"LST", u" - Laps Since Tires"},
    {u"TCL", u" - Tire Change Lap"},
    {u"GLSP", u" - Green Laps Since Pit"},
    {u"LSP_MAX", u" - Maximum Laps Since Pit"},
    {u"LSP_LAST", u" - Previous Laps Since Pit"},
    {u"%LED", u" - % Laps Led"},
    {u"%COMP", u" - % Laps Completed"},
    {u"ARank", u" - Average Rank"},
    {u"\u00b1 LastStop", u" - Change in position since last stop"},
    {u"\u00b1 Restart", u" - Total Change in position on Restarts"},
};

// Takes code by value, so the caller keeps its own text. The code must contain prefix, because
// indexOf would otherwise give -1 as the position to remove from; both uses check startsWith
// first. Only the first occurrence goes: "TOP_5" leaves "5".
QString resultsFieldWithoutFirst(QString code, const QString &prefix)
{
    return code.remove(code.indexOf(prefix), prefix.size());
}

} // namespace

// Tries whole codes, then "TOP_", then the sector prefixes, then the codes with a fixed ending
// text, and falls back to the code itself. Each step returns at once, so a new code must not be
// caught by an earlier step.
QString ResultFieldHint(const QString &code)
{
    // Whole codes have to come first: "NTFTime" contains "FTime" after its first character, and
    // the fastest lap rule below would otherwise describe it as "NT fastest lap time".
    for (const ResultsFieldHintEntry &entry : ResultsFieldHints) {
        if (code == QString::fromUtf16(entry.code))
            return QString::fromUtf16(entry.hint);
    }
    // The number is whatever follows the prefix and is not checked: "TOP_10" gives "TOP_10 -
    // Average of top 10 lap".
    if (code.startsWith(u"TOP_"_s))
        return code + u" - Average of top "_s + resultsFieldWithoutFirst(code, u"TOP_"_s) + u" lap"_s;
    for (const ResultsFieldHintEntry &entry : ResultsFieldPrefixHints) {
        const QString prefix = QString::fromUtf16(entry.code);
        // The underscore is part of each prefix, so "BLD_S1" does not match "BL_" and the order of
        // the rows does not matter. It gives "BLD_S1 - Best Lap Sector time/speed delta to leader
        // for S1".
        if (code.startsWith(prefix))
            return code + QString::fromUtf16(entry.hint) + resultsFieldWithoutFirst(code, prefix);
    }
    for (const ResultsFieldHintEntry &entry : ResultsFieldSuffixHints) {
        const QString suffixed = QString::fromUtf16(entry.code);
        // The "Imp" row also marks the place of the n-th fastest lap rule, so removing or renaming
        // that row would switch the rule off. The search starts at 1 because something must stand
        // before "FTime": "2ndFTime" gives "2ndFTime - 2nd fastest lap time", while a bare "FTime"
        // does not match.
        if (suffixed == u"Imp"_s && code.indexOf(u"FTime"_s, 1) > 0)
            return code + u" - "_s + QString(code).remove(u"FTime"_s) + u" fastest lap time"_s;
        if (code == suffixed)
            return code + QString::fromUtf16(entry.hint);
    }
    return code;
}

// A repeated title keeps the place of its first occurrence: "P", "Nr", "P" becomes "P", "Nr". The
// comparison is case-sensitive.
QStringList SelectedResultFields(const QStringList &titles)
{
    QStringList selected;
    for (const QString &title : titles) {
        if (!selected.contains(title))
            selected.append(title);
    }
    return selected;
}

QStringList ResultFieldsToOffer(
    const QStringList &available, const QStringList &selected, const QStringList &codes)
{
    QStringList offered;
    for (const QString &code : codes) {
        // The check against offered keeps a code that stands twice in the table from being offered
        // twice.
        if (!available.contains(code) && !selected.contains(code) && !offered.contains(code))
            offered.append(code);
    }
    return offered;
}

std::optional<qsizetype> ReturnedFieldPosition(
    const QStringList &available, const QStringList &codes, const QString &code)
{
    const qsizetype position = codes.indexOf(code);
    // A code outside the table has no neighbours to be placed by, so it gets no position at all,
    // which is different from the 0 returned at the end.
    if (position < 0)
        return std::nullopt;
    // Walks back through the table, starting at the code itself, until it meets one the Available
    // list holds. With the table P, Nr, Name, FL and the list P, FL, returning Name skips Name and
    // Nr, finds P at 0 and gives 1, so the list becomes P, Name, FL.
    for (qsizetype n = position; n >= 0; --n) {
        const qsizetype held = available.indexOf(codes.at(n));
        if (held >= 0)
            return held + 1;
    }
    // No earlier table code is in the list, or the list is empty, so the code goes to the top.
    return 0;
}

std::vector<std::pair<QString, qsizetype>> SectionItemsToAdd(
    const QStringList &items, const QStringList &sectionNames)
{
    std::vector<std::pair<QString, qsizetype>> added;
    // Starts with what the box lists and grows with each name added, so one lookup rules out both
    // listed names and repeats within sectionNames.
    QSet<QString> listed(items.begin(), items.end());
    for (qsizetype n = 0; n < sectionNames.size(); ++n) {
        if (listed.contains(sectionNames.at(n)))
            continue;
        listed.insert(sectionNames.at(n));
        // The position is n, the index in sectionNames, not the index in the result. With S1
        // listed and the sections S1, S2, S2, S3 the result is S2 with 1 and S3 with 3; a repeated
        // name keeps its first position.
        added.emplace_back(sectionNames.at(n), n);
    }
    return added;
}

} // namespace vantrel
