#pragma once

#include "model/sessionmodel.h"
#include "model/stints.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace vantrel {

// The per-car choices the user makes in the main window: the selection mark (CK) that the
// analysis windows use to pick cars, hidden cars and stuck cars. The caller holds InputLock;
// none of them opens a dialog: a question the command needs is returned to the window.

// The car number of a grid cell: its first "K" and first "C" taken out (the marks the number
// column may carry), trimmed.
QString CarNumberFromCell(const QString &cell);

// Flips the selection mark of the car with that number (looked up without adding a car) and
// writes the new value to "CarColors.ini" in dataFolder (section = number, key "Selected").
// Returns the car's index, -1 (and nothing written) when it is not in the field.
int32_t ToggleCarSelection(SessionModel &model, const QString &number, const QString &dataFolder);

// Clears the selection mark of every car of numbers found in the field (no car is added); no
// file is written.
void ClearCarSelections(SessionModel &model, const QStringList &numbers);

// Select All: a CK click on every data row, each given by the text of its number cell; every
// mark flips, so cars that were selected become unselected.
void SelectAllResults(
    SessionModel &model, const QStringList &numberCells, const QString &dataFolder);

// Clear All: clears the mark of every car of the overall order from position 1. With more than
// one class in the session only cars whose class item is checked, or that have no item, are
// cleared; classChecked gives a class item's check (nullopt: no item). No file is written.
void DeselectAllResults(SessionModel &model,
    const std::function<std::optional<bool>(const QString &className)> &classChecked);

// Hide Competitor, after the number was asked for. The car is looked up without adding one: an
// unknown number changes nothing. A car that is "Active" or "IN PIT" (any letter case) is hidden
// as "(Active)"; any other status needs the user's answer, asked with the prompt and default
// returned here (then ApplyCarStatus).
struct HideCompetitorResult
{
    int32_t index = -1; // -1: no such car
    bool hidden = false;
    QString prompt; // "Change Car Satus (<status>)" when a new status must be asked for
    QString defaultStatus;
};
HideCompetitorResult HideCompetitor(SessionModel &model, const QString &number);
void ApplyCarStatus(SessionModel &model, int32_t index, const QString &status);

// Hiding a car in a monitor window, after the user confirmed: the car (looked up without adding
// one) whose status is exactly "Active" becomes "(Active)", so every window that tests for
// "Active" passes it over; any other status stays. True when the status changed.
bool HideActiveCar(SessionModel &model, const QString &number);

// Set Custom Car Color: the car's colour and, when given, its pen colour, by number (no car is
// added), kept in "CarColors.ini" in dataFolder unless that is empty. False when the car is not
// in the field.
bool SetCarColors(SessionModel &model, const QString &number, int32_t carColor,
    std::optional<int32_t> penColor, const QString &dataFolder);

// What Hide Car did with one number.
enum class HideCarResult {
    Skipped, // not a car of the field
    Hidden, // an active or in-pit car now wears its status in parentheses
    AskStatus // any other status: the user is asked for a new one (status holds the current)
};
struct HideCarOutcome
{
    HideCarResult result = HideCarResult::Skipped;
    QString status;
};
// The map's Hide Car: looks the number up in the view without adding a car. An "Active" car's
// current stint is closed at its present state before its status is wrapped; an in-pit car is
// wrapped only.
HideCarOutcome HideCar(SessionModel &model, const QString &number, const StintWriting &writing);
// The answer to "Change Car Status" becomes the status of the car (trimmed, at most
// MaxCarStatusLength characters); false when the car is no longer in the view.
bool ChangeCarStatus(SessionModel &model, const QString &number, const QString &status);
inline constexpr qsizetype MaxCarStatusLength = 20;

// Hide All Cars: "Active" cars become "(Active)", every other car "(Pit)".
void HideAllCars(SessionModel &model);

// Unstick Cars: every car's latest line-crossing elapsed time and every timing line's latest
// crossing time go back to 0.
void UnstickCars(SessionModel &model);
// The map's Unstick Cars: the same for every car of the view.
void UnstickViewCars(SessionModel &model);

} // namespace vantrel
