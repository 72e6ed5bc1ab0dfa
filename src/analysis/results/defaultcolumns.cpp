/*
 * Supplies the column codes a results grid starts with and the caption that goes with them, chosen
 * by run type. The codes must match the exact codes of the column dispatch, including letter case.
 */
#include "analysis/results/defaultcolumns.h"

using namespace Qt::StringLiterals;

namespace vantrel {

const QStringList &DefaultResultColumns()
{
    static const QStringList codes = {u"CK"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"FastTime"_s,
        u"LapTime"_s, u"Laps"_s, u"FL"_s, u"Gap"_s, u"Gap2Us"_s, u"Proj."_s, u"Status"_s};
    return codes;
}

const QStringList &DefaultRaceResultColumns()
{
    static const QStringList codes = {u"CK"_s, u"P"_s, u"Nr"_s, u"Name"_s, u"Laps"_s, u"LapTime"_s,
        u"Gap"_s, u"Diff"_s, u"Gap2Us"_s, u"LSP"_s, u"Pits"_s, u"Status"_s};
    return codes;
}

DefaultResultsLayout DefaultResultsColumnsFor(const QString &runType)
{
    // Only the exact text "R" selects the race layout; any other run type, even an empty one, gets
    // the timed layout.
    if (runType == u"R")
        return {DefaultRaceResultColumns(), u"Laps To Go"_s};
    return {DefaultResultColumns(), u"Time To Go"_s};
}

} // namespace vantrel
