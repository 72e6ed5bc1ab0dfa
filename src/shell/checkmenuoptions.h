#pragma once

#include "platform/modellock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

namespace vantrel {

class DockManager;
class MainMenus;
class MainWindowUi;
class SessionModel;

// The option values the check items stand for, as the last run of the check handler set them.
// Grids, maps and analysis windows read them from here or from the session model.
struct MenuOptions
{
    bool ShowMinutes = true;
    bool TowFilter = false;
    bool HideInactive = false;
    bool UseAlternateSectionNames = false;
    bool SectionRankByPercent = false;
    bool ExcludeOtherClasses = false;
    bool UseIndividualMaxLaps = false;
    bool DeltaPercentage = false;
    bool LogTelemetry = false;
    bool CombineQ = false; // the session header's combine-qualifying flag
    bool UseXElapsedTime = true; // the decoder takes the elapsed time of $X records
    QString CompareCarNumber; // the car of the two "Delta vs Car" references
    int32_t FuelWindowRaceLaps = 0;
};

// What the check handler reaches beyond the menus; an empty hook or null pointer skips its step.
struct CheckMenuTargets
{
    SessionModel *model = nullptr;
    ModelLock *inputLock = nullptr; // held while the model is read or written
    QString TeamCarNumbers;
    QString classMenusFile; // "ClassMenus.ini" in the data folder
    DockManager *docking = nullptr;
    MainWindowUi *ui = nullptr;

    // "Compare vs Specific Car": asks for a car with the current one as default and returns
    // the answer (the default when cancelled).
    std::function<QString(const QString &current)> askCompareCar;
    // The results grid's defaults for the sender, the live-sections header and one screen
    // refresh.
    std::function<void(QAction *sender)> refreshGrids;
    // The live-sections columns sized again.
    std::function<void()> sizeLiveSectionsColumns;
    // Overdue cars marked (under the lock).
    std::function<void(SessionModel &)> markOverdueCars;
    // The primary track map's own Hide Inactive item.
    std::function<void(bool)> mapHideInactive;
    // Track-map, split and lap windows refreshed, in that order.
    std::function<void()> refreshWindows;
    // The setup window's controls refreshed when it is visible.
    std::function<void()> refreshSetup;
    // The column-code list refilled, sorted or not.
    std::function<void(bool sorted)> fillFieldList;
};

// The items whose click runs the check handler with the item as sender.
const QStringList &CheckMenuItemNames();

// The run-time class items of the results popup's Classes submenu: every item but "All",
// "My Class" and separators.
QList<QAction *> ClassItems(const QMenu *classes);

// Applies the check items to the program's state in a fixed order (option values, the session
// header's flags, docking, the main window's layout, the team car, the live-sections columns
// and the windows that depend on them). sender is the item that was clicked, or null to apply
// every option without the steps that answer one item. Main thread.
void toggleMenuItem(
    MainMenus &menus, MenuOptions &options, const CheckMenuTargets &targets, QAction *sender);

} // namespace vantrel
