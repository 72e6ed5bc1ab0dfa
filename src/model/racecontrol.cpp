/*
 * Works out race control's manual corrections from the session model and leaves the heavy steps to
 * helpers. Car-list answers are edited as plain text and then normalised. Lap data is rebuilt with
 * the chart first and the flags second. Timeline checks are only returned as times, for the caller
 * to run.
 */
#include "model/racecontrol.h"

#include "model/lapchart.h"
#include "model/teamcar.h"
#include "model/trackstatus.h"

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// "," + list + ",", with every ",entry," replaced by ",".
QString withoutEntry(const QString &list, const QString &entry)
{
    // The added commas let the first and last entries match while 12 leaves 112 alone: 112,12
    // without 12 becomes ",112,".
    QString framed = u',' + list + u',';
    framed.replace(u',' + entry + u',', u","_s);
    return framed;
}

} // namespace

QString FindCarList(const QString &list, const QString &answer)
{
    QString result = list;
    if (answer.toUpper() == u"X"_s) {
        result.clear();
    } else if (answer.startsWith(u'x')) {
        result = withoutEntry(list, answer.mid(1));
    } else if (!answer.isEmpty()) {
        result = answer + withoutEntry(list, answer);
    }
    return NormalizeTeamCarList(result);
}

void PopulateLapData(SessionModel &model, const QSqlDatabase &db)
{
    BuildLapChart(model, false);
    AssignFlagsToLaps(model, db);
}

std::vector<int32_t> TimelineCheckTimes(const SessionModel &model)
{
    const TSessionInfo &info = model.LiveSessionInfo;
    if (info.StartTime <= 0)
        return {};
    std::vector<int32_t> times;
    bool leaderHasLap = false;
    if (model.OverallScoreboard.length() > 1) {
        // Row 1 is taken as the leader; its index is range-checked before use.
        const int32_t leader = model.OverallScoreboard[1].CompetitorIndex;
        leaderHasLap = leader >= 0 && leader < model.LiveCompetitors.length()
            && model.LiveCompetitors[leader].Laps >= 1;
    }
    if (info.RunType == u"R"_s || leaderHasLap)
        times.push_back(0);
    times.push_back(info.StartTime);
    return times;
}

} // namespace vantrel
