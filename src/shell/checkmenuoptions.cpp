/*
 * Carries out a click on a check menu item by reading the menu's ticks into the options, passing
 * some on to the model and then refreshing grids, docking, layout and windows. toggleMenuItem runs
 * the whole sequence whichever item was clicked; the sender only adds the steps tied to certain
 * items. The model is reached through short ModelStep scopes, so the lock is taken anew for each
 * group of model calls and not held across the refresh callbacks. The class items, found by
 * ClassItems, are the one group of ticks saved here, in a file of their own.
 */
#include "shell/checkmenuoptions.h"

#include "model/lapdeltas.h"
#include "model/lapvalidity.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "model/teamcar.h"
#include "platform/inifile.h"
#include "shell/dockmanager.h"
#include "shell/mainmenus.h"
#include "shell/mainwindowui.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMutexLocker>
#include <QSplitter>
#include <QTableWidget>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString ClassMenusSection = u"frmMain"_s;

// The items whose click sizes the live-sections columns again.
const QStringList &LiveSectionColumnItems()
{
    static const QStringList items {u"mnuHideDeltas"_s, u"mnuOnlyDeltas"_s, u"mnuSnTn"_s,
        u"mnuLn"_s, u"mnuIn"_s, u"mnuPn"_s, u"mnuSpeedSections"_s, u"mnuCustomSections"_s,
        u"mnuBasicFieldsOnly"_s, u"mnuTelemetry"_s};
    return items;
}

// A null sender matches no name, so a run with nullptr passes over the steps that belong to one
// clicked item.
bool is(const QAction *sender, const QString &name)
{
    return sender && sender->objectName() == name;
}

// Locks the model for one step when there is a model; the lock is recursive, so a caller that
// already holds it is fine.
class ModelStep
{
public:
    // Without a model no lock is taken; without an inputLock the model is still handed out,
    // unlocked. The lock lasts as long as the object, so it has to be a named variable that
    // outlives the use of model().
    explicit ModelStep(const CheckMenuTargets &targets)
        : m_model(targets.model)
    {
        if (m_model && targets.inputLock)
            m_locker.emplace(targets.inputLock);
    }
    SessionModel *model() const { return m_model; }

private:
    SessionModel *m_model;
    std::optional<QMutexLocker<ModelLock>> m_locker;
};

void saveClassItems(const QList<QAction *> &items, const QString &fileName)
{
    IniFile ini(fileName);
    // Keyed by object name, not by the text shown in the menu.
    for (const QAction *item : items)
        ini.writeBool(ClassMenusSection, item->objectName(), item->isChecked());
    ini.updateFile();
}

} // namespace

const QStringList &CheckMenuItemNames()
{
    // The names are compared exactly, case included, so uneven spellings such as
    // "mnuIgnoreXElapsedTIme" and "mnuvsCarBestLap" must stay the same here, in toggleMenuItem and
    // on the actions themselves.
    static const QStringList names {u"mnuLogTelemetry"_s, u"mnuAutoTemplate"_s,
        u"mnuHideAnnouncements"_s, u"mnuShowMinutes"_s, u"mnuGridborders"_s,
        u"mnuUseAlternateSectionNames"_s, u"mnuDeltaPercentage"_s, u"mnuSectionRankByPercent"_s,
        u"mnuExcludeOtherClasses"_s, u"mnuMetric"_s, u"mnuTimeDistanceRace"_s, u"mnuDistanceRace"_s,
        u"mnuUseIndividualMaxLaps"_s, u"mnuCombineQ"_s, u"mnuTowFilter"_s, u"mnuHideInactive"_s,
        u"mnuIgnoreXElapsedTIme"_s, u"mnuDisableDocking"_s, u"mnuSortColumnTitles"_s,
        u"mnuSessionTime"_s, u"mnuAllClasses"_s, u"mnuMyClass"_s, u"mnuFlipwithTrackMap"_s,
        u"mnuSnTn"_s, u"mnuIn"_s, u"mnuLn"_s, u"mnuPn"_s, u"mnuSpeedSections"_s,
        u"mnuCustomSections"_s, u"mnuTelemetry"_s, u"mnuBasicFieldsOnly"_s, u"mnuHideDeltas"_s,
        u"mnuOnlyDeltas"_s, u"mnuVsCarBestSplits"_s, u"mnuvsCarBestLap"_s};
    return names;
}

QList<QAction *> ClassItems(const QMenu *classes)
{
    QList<QAction *> items;
    if (!classes)
        return items;
    for (QAction *item : classes->actions()) {
        const QString name = item->objectName();
        // All and My Class are commands that act on the other items; counted as classes, they
        // would be saved with them and could hide that no class is ticked.
        if (item->isSeparator() || name == u"mnuAllClasses"_s || name == u"mnuMyClass"_s)
            continue;
        items.append(item);
    }
    return items;
}

// Expects the clicked item to have its new tick already, since states are read from the menu. An
// item the menu lacks reads as off and is passed over when set; a missing "mnuIgnoreXElapsedTIme"
// therefore turns UseXElapsedTime on.
void toggleMenuItem(
    MainMenus &menus, MenuOptions &options, const CheckMenuTargets &targets, QAction *sender)
{
    const auto item = [&](const QString &name) { return menus.item(name); };
    const auto checked = [&](const QString &name) {
        const QAction *action = item(name);
        return action && action->isChecked();
    };
    const auto setChecked = [&](const QString &name, bool on) {
        if (QAction *action = item(name))
            action->setChecked(on);
    };
    const QMenu *classMenu = item(u"mnuClasses"_s) ? item(u"mnuClasses"_s)->menu() : nullptr;
    const QList<QAction *> classItems = ClassItems(classMenu);

    // 1. The car of the two "Delta vs Car" references.
    if (is(sender, u"mnuVsCarBestSplits"_s) || is(sender, u"mnuvsCarBestLap"_s)) {
        if (options.CompareCarNumber.isEmpty()) {
            // The lock ends with this block, before askCompareCar is called.
            const ModelStep step(targets);
            if (step.model())
                options.CompareCarNumber = step.model()->TeamCarInfo.Number;
        }
        if (targets.askCompareCar)
            options.CompareCarNumber = targets.askCompareCar(options.CompareCarNumber);
        // Set whatever the click did to the tick, so clicking the reference already in use can
        // change the car without switching the reference off.
        sender->setChecked(true);
    }
    // 2., 3. All and My Class.
    if (is(sender, u"mnuAllClasses"_s)) {
        for (QAction *classItem : classItems)
            classItem->setChecked(true);
        sender->setChecked(false);
    }
    if (is(sender, u"mnuMyClass"_s)) {
        QString myClass;
        // The lock lives to the end of this if statement; the name is copied out so that the items
        // can be changed without it.
        if (const ModelStep step(targets); step.model())
            myClass = step.model()->TeamCarInfo.ClassName;
        // A team class that matches no item unticks them all; step 6 then ticks every class again
        // if its conditions hold.
        for (QAction *classItem : classItems)
            classItem->setChecked(classItem->text() == myClass);
        sender->setChecked(false);
    }
    // 4. Auto drops the chosen template.
    if (is(sender, u"mnuAutoTemplate"_s)) {
        for (const QString &name : MainMenus::SessionTypeItems())
            setChecked(name, false);
    }
    // 5.
    options.CombineQ = checked(u"mnuCombineQ"_s);
    // 6. Class items are kept in their own file, and never all off.
    int classCount = 0;
    if (const ModelStep step(targets); step.model())
        classCount = int(step.model()->ClassList.length());
    // With a hidden class menu or fewer than two classes nothing is written, so such a session
    // leaves the stored ticks alone.
    if (classMenu && classMenu->menuAction()->isVisible() && classCount > 1
        && !classItems.isEmpty()) {
        if (!targets.classMenusFile.isEmpty())
            saveClassItems(classItems, targets.classMenusFile);
        // Tested after saving: if the last of two classes is unticked, the file first gets both
        // off, and the nested run below then writes both on.
        const bool anyChecked = std::any_of(classItems.begin(), classItems.end(),
            [](const QAction *classItem) { return classItem->isChecked(); });
        if (!anyChecked) {
            // "All" is clicked: it checks every class and runs this handler again.
            for (QAction *classItem : classItems)
                classItem->setChecked(true);
            setChecked(u"mnuAllClasses"_s, false);
            // Goes one level deep, because every class item is now ticked. The nested run does all
            // the common steps, after which this run continues from step 7 with its own sender.
            toggleMenuItem(menus, options, targets, nullptr);
        }
    }
    // 7.
    options.UseAlternateSectionNames = checked(u"mnuUseAlternateSectionNames"_s);
    options.SectionRankByPercent = checked(u"mnuSectionRankByPercent"_s);
    options.ExcludeOtherClasses = checked(u"mnuExcludeOtherClasses"_s);
    options.UseIndividualMaxLaps = checked(u"mnuUseIndividualMaxLaps"_s);
    // Done before step 8 so that refreshGrids runs with the model's flags already matching the
    // menu. The last argument is true only when the individual max laps item itself was clicked.
    if (const ModelStep step(targets); step.model()) {
        // The items of step 14 that the model keeps go with these: nothing between changes them.
        ModelOptionFlags flags;
        flags.Metric = checked(u"mnuMetric"_s);
        flags.SectionRankByPercent = options.SectionRankByPercent;
        flags.UseIndividualMaxLaps = options.UseIndividualMaxLaps;
        flags.ShowMinutes = checked(u"mnuShowMinutes"_s);
        flags.TowFilter = checked(u"mnuTowFilter"_s);
        SetOptionFlags(*step.model(), flags, is(sender, u"mnuUseIndividualMaxLaps"_s));
    }
    // 8.
    if (targets.refreshGrids)
        targets.refreshGrids(sender);
    // 9.
    if (targets.docking)
        targets.docking->applyLock();
    else if (QAction *lock = item(u"mnuDisableDocking"_s))
        lock->setText(lock->isChecked() ? u"Docking Locked"_s : u"Docking Unlocked"_s);
    // Inserting a widget the splitter already holds moves it, so repeated runs do not add a second
    // map panel.
    if (MainWindowUi *ui = targets.ui) {
        // 10. The splitter handle goes with the list.
        ui->lstAnnouncements->setVisible(!checked(u"mnuHideAnnouncements"_s));
        // 11. The map panel right or left of the results.
        ui->splSessionResults->insertWidget(
            checked(u"mnuFlipwithTrackMap"_s) ? 1 : 0, ui->pnlTrackMap);
        // 12.
        ui->sgdSessionResults->setShowGrid(checked(u"mnuGridborders"_s));
    }
    // 13. A new race kind counts its race length again.
    if (is(sender, u"mnuDistanceRace"_s) || is(sender, u"mnuTimeDistanceRace"_s)) {
        // FuelWindowRaceLaps is cleared along with the model's count, and also when there is no
        // model.
        if (const ModelStep step(targets); step.model())
            ResetRaceLaps(*step.model());
        options.FuelWindowRaceLaps = 0;
    }
    // 14.
    options.ShowMinutes = checked(u"mnuShowMinutes"_s);
    options.TowFilter = checked(u"mnuTowFilter"_s);
    options.HideInactive = checked(u"mnuHideInactive"_s);
    if (targets.mapHideInactive)
        targets.mapHideInactive(options.HideInactive);
    // 15. The team car; a number not in the field leaves the last copy.
    if (const ModelStep step(targets); step.model()) {
        SessionModel &model = *step.model();
        SetHideInactive(model, options.HideInactive, false, {});
        // Runs with the model lock still held, and only on the click that turns hiding on, not on
        // each later run while it stays on.
        if (options.HideInactive && is(sender, u"mnuHideInactive"_s) && targets.markOverdueCars)
            targets.markOverdueCars(model);
        LookUpTeamCar(model, targets.TeamCarNumbers);
    }
    // 16.
    options.DeltaPercentage = checked(u"mnuDeltaPercentage"_s);
    // 17. Hide Deltas and Only Deltas exclude each other; Only Deltas wins a tie.
    if (is(sender, u"mnuHideDeltas"_s) && sender->isChecked())
        setChecked(u"mnuOnlyDeltas"_s, false);
    // Ticking Hide Deltas has just cleared Only Deltas, so Hide Deltas survives this test. If both
    // are ticked when some other item is clicked, Hide Deltas is the one dropped.
    if (checked(u"mnuOnlyDeltas"_s))
        setChecked(u"mnuHideDeltas"_s, false);
    // 18.
    if (sender && LiveSectionColumnItems().contains(sender->objectName())
        && targets.sizeLiveSectionsColumns)
        targets.sizeLiveSectionsColumns();
    // 19.
    if (targets.ui)
        targets.ui->setSessionStatusHeader(checked(u"mnuSessionTime"_s));
    // 20.
    if (const ModelStep step(targets); step.model()) {
        // Both updates finish and the lock is released before refreshWindows, so the windows
        // refresh after the laps and deltas have followed the new options.
        UpdateBestValidLaps(*step.model());
        UpdateAllLapDeltas(*step.model());
    }
    if (targets.refreshWindows)
        targets.refreshWindows();
    // 21.
    if (targets.refreshSetup)
        targets.refreshSetup();
    // 22.
    if (is(sender, u"mnuSortColumnTitles"_s) && targets.fillFieldList)
        targets.fillFieldList(sender->isChecked());
    // 23. Telemetry logging is off for good.
    options.LogTelemetry = false;
    // Repeated on every run, so a tick set elsewhere does not outlast the next click; the option
    // above is cleared without looking at the item.
    if (QAction *logTelemetry = item(u"mnuLogTelemetry"_s)) {
        logTelemetry->setVisible(false);
        logTelemetry->setChecked(false);
    }
    // 24.
    options.UseXElapsedTime = !checked(u"mnuIgnoreXElapsedTIme"_s);
}

} // namespace vantrel
