/*
 * Edits the comma-separated list of car numbers and resolves its first entry to a car in the
 * field. Numbers are matched as whole entries by putting separators around both the list and the
 * number. The lookups share TeamCarIndex and TeamCarInfo: the index is set on each call, but the
 * copied record is replaced only when the car is found, so a negative index can go with an older
 * record. The padding then sizes a record's lists for its readers.
 */
#include "model/teamcar.h"

#include "model/competitorregistry.h"

using namespace Qt::StringLiterals;

namespace vantrel {

QString NormalizeTeamCarList(const QString &text)
{
    QString list = text;
    list.replace(u',', u' ');
    list = list.trimmed();
    list.replace(u' ', u',');
    // Clears up the usual comma and blank: "7, 12" has become "7,,12" by now and ends as "7,12".
    list.replace(u",,"_s, u","_s);
    return list;
}

bool InTeamCarList(const QString &teamCarNumbers, const QString &number)
{
    // The added commas stop partial matches: ",12,22," does not contain ",2,".
    return !number.isEmpty()
        && (u","_s + teamCarNumbers + u","_s).contains(u","_s + number + u","_s);
}

QString FirstTeamCar(const QString &teamCarNumbers)
{
    return teamCarNumbers.section(u',', 0, 0).trimmed();
}

int32_t ResolveTeamCar(SessionModel &model, const QString &teamCarNumbers)
{
    if (teamCarNumbers.isEmpty()) {
        model.TeamCarIndex = -1;
        model.TeamCarInfo.Number.clear();
        return -1;
    }
    const QString first = FirstTeamCar(teamCarNumbers);
    model.TeamCarIndex = first.isEmpty() ? -1 : FindOrAddCompetitor(model, first, -1, false);
    if (model.TeamCarIndex >= 0)
        model.TeamCarInfo = model.LiveCompetitors[model.TeamCarIndex];
    return model.TeamCarIndex;
}

int32_t LookUpTeamCar(SessionModel &model, const QString &teamCarNumbers)
{
    const QString first = FirstTeamCar(teamCarNumbers);
    model.TeamCarIndex = first.isEmpty() ? -1 : FindOrAddCompetitor(model, first, -1, false);
    if (model.TeamCarIndex >= 0)
        model.TeamCarInfo = model.LiveCompetitors[model.TeamCarIndex];
    return model.TeamCarIndex;
}

int32_t ResolveTeamCarClearingAbsent(SessionModel &model, const QString &teamCarNumbers)
{
    if (ResolveTeamCar(model, teamCarNumbers) < 0)
        model.TeamCarInfo.Number.clear();
    return model.TeamCarIndex;
}

QString ToggleTeamCar(const QString &teamCarNumbers, const QString &number, bool append)
{
    if (teamCarNumbers.isEmpty())
        return number;
    if (!(u',' + teamCarNumbers + u',').contains(u',' + number + u',')) {
        return append ? teamCarNumbers + u',' + number : number + u',' + teamCarNumbers;
    }
    // Blanks stand for the commas while the number is cut out, so that it is found whole at
    // either end of the list.
    QString spaced = u' ' + QString(teamCarNumbers).replace(u',', u' ') + u' ';
    const QString needle = u' ' + number + u' ';
    // One blank goes back in so the neighbours stay apart: removing 7 from " 1 7 12 " leaves " 1
    // 12 ", which ends as "1,12".
    if (const qsizetype at = spaced.indexOf(needle); at >= 0)
        spaced.replace(at, needle.size(), u" "_s);
    return spaced.trimmed().replace(u' ', u',');
}

bool FollowTeamCarInView(SessionModel &model, int32_t index)
{
    // The index is used unchecked, so it must lie within ViewCompetitors.
    if (model.ViewCompetitors[index].Number != model.TeamCarInfo.Number)
        return false;
    model.TeamCarIndex = index;
    return true;
}

namespace {

void padSections(TLapTimes &lap, int64_t sections)
{
    if (lap.SectionTimes.length() != sections)
        lap.SectionTimes.setLength(sections);
}

} // namespace

void PadCarLists(TCompetitorInfo &car, int64_t sections)
{
    // Corrected before the sizes below, which are computed from it.
    if (car.Laps < 0)
        car.Laps = 0;
    padSections(car.BestLap, sections);
    padSections(car.OptimalLap, sections);
    padSections(car.BestLapDelta, sections);
    padSections(car.OptimalLapDelta, sections);
    // Two more than the laps done, since the current lap sits at Laps + 1: 5 laps need 7 entries,
    // index 6 being the last. The sum is made in 64 bits so that it cannot overflow.
    const int64_t wanted = int64_t(car.Laps) + 2;
    car.LapList = car.LapList.copy();
    if (car.LapList.length() < wanted)
        car.LapList.setLength(wanted);
    TLapTimes &current = car.LapList[car.Laps + 1];
    // Only ever grown, so extra sections of the current lap survive, unlike those of the four laps
    // above.
    if (current.SectionTimes.length() < sections)
        current.SectionTimes.setLength(sections);
}

void PadTeamCarLists(SessionModel &model, int64_t sections)
{
    PadCarLists(model.TeamCarInfo, sections);
}

} // namespace vantrel
