/*
 * Changes the selection marks, statuses, colours and crossing times of cars in the session model.
 * Commands that take one number look it up with adding switched off, so a mistyped number changes
 * nothing. HideCar, ChangeCarStatus and UnstickViewCars write to the view's car records, the other
 * commands to the live ones. Selection flips also go into CarColors.ini, whereas clearing marks
 * changes memory only.
 */
#include "model/carselection.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "platform/checked.h"
#include "platform/inifile.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A status is hidden from the maps by wearing parentheses.
QString wrapped(const QString &status)
{
    return u"("_s + status + u")"_s;
}

// The view's index of the car, without adding one; -1 when the view does not hold it.
int32_t viewIndex(SessionModel &model, const QString &number)
{
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    // The index must also fit ViewCompetitors, since the callers use it there without another
    // check.
    return index >= 0 && index < model.ViewCompetitors.length() ? index : -1;
}

void unstick(ArrayOfCompetitors &cars, DynArray<TTimeLine> &lines)
{
    for (TCompetitorInfo &car : cars)
        car.LastLineElapsed = 0;
    for (TTimeLine &line : lines)
        line.LastCrossing = 0;
}

} // namespace

// "K12C" gives "12", but as only the first of each letter goes, "CC7" gives "C7".
QString CarNumberFromCell(const QString &cell)
{
    QString number = cell;
    if (const qsizetype k = number.indexOf(u'K'); k >= 0)
        number.remove(k, 1);
    if (const qsizetype c = number.indexOf(u'C'); c >= 0)
        number.remove(c, 1);
    return number.trimmed();
}

namespace {

// Flips the car's mark and records it in the open CarColors.ini; -1 when the car is unknown.
int32_t toggleSelection(SessionModel &model, const QString &number, IniFile &carColors)
{
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    if (index < 0)
        return -1;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    car.Selected = !car.Selected;
    // The caller must call updateFile afterwards; leaving that out here lets SelectAllResults save
    // many flips with one write.
    carColors.writeBool(car.Number, u"Selected"_s, car.Selected);
    return index;
}

QString carColorsFile(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(u"CarColors.ini"_s);
}

} // namespace

int32_t ToggleCarSelection(SessionModel &model, const QString &number, const QString &dataFolder)
{
    IniFile ini(carColorsFile(dataFolder));
    const int32_t index = toggleSelection(model, number, ini);
    if (index >= 0)
        ini.updateFile();
    return index;
}

void SelectAllResults(
    SessionModel &model, const QStringList &numberCells, const QString &dataFolder)
{
    // One read and one write of the file for the whole grid.
    IniFile ini(carColorsFile(dataFolder));
    bool changed = false;
    // The toggle must stand left of the ||: with changed first, short-circuiting would stop the
    // flips after the first known car. A number listed twice flips twice and ends as it began.
    for (const QString &cell : numberCells)
        changed = toggleSelection(model, CarNumberFromCell(cell), ini) >= 0 || changed;
    if (changed)
        ini.updateFile();
}

void DeselectAllResults(SessionModel &model,
    const std::function<std::optional<bool>(const QString &className)> &classChecked)
{
    const bool byClass = model.ClassList.length() > 1;
    const TArrayOfScoreboard &order = model.OverallScoreboard;
    for (int64_t position = 1; position < order.length(); ++position) {
        const int32_t index = order[position].CompetitorIndex;
        // An order entry that points outside the live list is passed over.
        if (index < 0 || index >= model.LiveCompetitors.length())
            continue;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        if (byClass && classChecked) {
            const std::optional<bool> checked = classChecked(car.ClassName);
            if (checked && !*checked)
                continue;
        }
        car.Selected = false;
    }
}

HideCompetitorResult HideCompetitor(SessionModel &model, const QString &number)
{
    HideCompetitorResult result;
    result.index = FindOrAddCompetitor(model, number, -1, false);
    if (result.index < 0)
        return result;
    TCompetitorInfo &car = model.LiveCompetitors[result.index];
    // Both statuses become "(Active)" here, so an in-pit car loses its pit status, while HideCar
    // keeps it inside the parentheses. A car already at "(Active)" matches neither test and leads
    // to the prompt.
    if (car.Status == u"Active"_s || car.Status.compare(u"IN PIT"_s, Qt::CaseInsensitive) == 0) {
        car.Status = u"(Active)"_s;
        result.hidden = true;
        return result;
    }
    result.prompt = u"Change Car Satus ("_s + car.Status + u')';
    result.defaultStatus = u"Active"_s;
    return result;
}

void ApplyCarStatus(SessionModel &model, int32_t index, const QString &status)
{
    // The index comes from an earlier HideCompetitor call and the user's answer lies in between,
    // so it is checked again against the list.
    if (index >= 0 && index < model.LiveCompetitors.length())
        model.LiveCompetitors[index].Status = status;
}

bool HideActiveCar(SessionModel &model, const QString &number)
{
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    if (index < 0 || model.LiveCompetitors[index].Status != u"Active"_s)
        return false;
    model.LiveCompetitors[index].Status = u"(Active)"_s;
    return true;
}

bool SetCarColors(SessionModel &model, const QString &number, int32_t carColor,
    std::optional<int32_t> penColor, const QString &dataFolder)
{
    const int32_t index = FindOrAddCompetitor(model, number, -1, false);
    if (index < 0)
        return false;
    TCompetitorInfo &car = model.LiveCompetitors[index];
    // The record is changed before SaveCarColors receives it, and it keeps its new colours in
    // memory even when no folder is given.
    car.CarColor = carColor;
    if (penColor)
        car.PenColor = *penColor;
    if (!dataFolder.isEmpty())
        SaveCarColors(model, car, dataFolder);
    return true;
}

HideCarOutcome HideCar(SessionModel &model, const QString &number, const StintWriting &writing)
{
    const int32_t index = viewIndex(model, number);
    if (index < 0)
        return {};
    TCompetitorInfo &car = model.ViewCompetitors[index];
    if (car.Status == u"Active"_s) {
        // The stint is closed while the status still reads "Active". Only OverflowError is
        // absorbed; any other exception leaves the function with the status unwrapped.
        try {
            CloseStint(model, car, -1, -1, -1.0, -1, -1, writing);
        } catch (const OverflowError &) {
            // A stint end that does not fit is left open; the car is still taken off the map.
        }
        car.Status = wrapped(car.Status);
        return {HideCarResult::Hidden, car.Status};
    }
    if (car.Status.compare(u"IN PIT"_s, Qt::CaseInsensitive) == 0) {
        // The letter case survives the wrapping: "In Pit" becomes "(In Pit)".
        car.Status = wrapped(car.Status);
        return {HideCarResult::Hidden, car.Status};
    }
    return {HideCarResult::AskStatus, car.Status};
}

bool ChangeCarStatus(SessionModel &model, const QString &number, const QString &status)
{
    const int32_t index = viewIndex(model, number);
    if (index < 0)
        return false;
    // Trimming comes first so that leading blanks do not use up the permitted length.
    model.ViewCompetitors[index].Status = status.trimmed().left(MaxCarStatusLength);
    return true;
}

void HideAllCars(SessionModel &model)
{
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        TCompetitorInfo &car = model.LiveCompetitors[i];
        // The test is for exactly "Active", so a car already at "(Active)" becomes "(Pit)" as
        // well.
        car.Status = car.Status == u"Active"_s ? u"(Active)"_s : u"(Pit)"_s;
    }
}

void UnstickCars(SessionModel &model)
{
    // The timing lines belong to the track and are shared, so this and UnstickViewCars reset the
    // same crossings and differ only in the car list.
    unstick(model.LiveCompetitors, model.TrackData.TimeLines);
}

void UnstickViewCars(SessionModel &model)
{
    unstick(model.ViewCompetitors, model.TrackData.TimeLines);
}

void ClearCarSelections(SessionModel &model, const QStringList &numbers)
{
    for (const QString &number : numbers) {
        // The loop does not stop at the first match, so every live record with that exact number
        // is cleared.
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            if (model.LiveCompetitors[i].Number == number)
                model.LiveCompetitors[i].Selected = false;
        }
    }
}

} // namespace vantrel
