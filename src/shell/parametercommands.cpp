/*
 * Carries the parameter menu items from click to stored value: a dialog asks, a reader function
 * checks the text, and the result goes into the program settings or the shared session model. The
 * model is read and changed under the session's InputLock, which is released before a dialog
 * opens, so values are copied out first and the lock is taken again to store the answer. The
 * fromMenu flag separates a click, which asks, from a call that applies the stored value again.
 */
#include "shell/parametercommands.h"

#include "model/sessionclock.h"
#include "model/sessionparameters.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

// The window is the QObject parent and so deletes this object. A menu item that item() does not
// find is skipped, and the other commands still get connected.
ParameterCommands::ParameterCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    // triggered carries the item's check state; the lambda drops it, since connecting the method
    // directly would pass that state as fromMenu.
    if (QAction *filter = item(u"mnuFilterSession"))
        connect(filter, &QAction::triggered, this, [this] { SetSessionCode(true); });
    if (QAction *average = item(u"mnuOverRideAverageLaptime"))
        connect(
            average, &QAction::triggered, this, [this] { mnuOverRideAverageLaptimeClick(true); });
    if (QAction *rolling = item(u"mnuCalculateQRollingLapAverage"))
        connect(rolling, &QAction::triggered, this,
            &ParameterCommands::mnuCalculateQRollingLapAverageClick);
    if (QAction *qrank = item(u"mnuSortByQRankPlus"))
        connect(qrank, &QAction::triggered, this, [this] { setSortByQRankPlus(true); });
    if (QAction *fuel = item(u"mnuSetFuelEconomy"))
        connect(fuel, &QAction::triggered, this, &ParameterCommands::SetFuelEconomy);
    if (QAction *factor = item(u"mnuSetLapFactor"))
        connect(factor, &QAction::triggered, this, &ParameterCommands::SetLapFactor);
    MainWindowUi &ui = window.ui();
    if (ui.sgdFastestSplits)
        connect(
            ui.sgdFastestSplits, &QTableView::doubleClicked, this, [this](const QModelIndex &cell) {
                // The view numbers data rows from 0, but the method counts the title row as row 0,
                // so a double-click on the first data row is passed on as row 1.
                setMinimumSectionTime(cell.column(), cell.row() + 1);
            });
}

QAction *ParameterCommands::item(const char16_t *name) const
{
    return m_window.menus().item(QString::fromUtf16(name));
}

// A menu call puts the new filter into both the settings and the live session before the caption
// and the settings file follow. The caption and save steps run on both paths.
void ParameterCommands::SetSessionCode(bool fromMenu)
{
    ProgramSettings &settings = m_window.settings();
    QString filter = settings.SessionFilter;
    if (fromMenu) {
        const std::optional<QString> answer = AskText({u"Session Filter"_s,
            u"Only process data for session (clear to disable filter):"_s, filter});
        // A cancelled box gives no answer, so the old filter goes through the same reader and the
        // steps below still run.
        filter = SessionFilterFromInput(answer.value_or(filter));
        settings.SessionFilter = filter;
        m_window.session().setSessionFilter(filter);
    }
    if (QAction *menu = item(u"mnuFilterSession"))
        menu->setText(FilterSessionCaption(filter));

    // Only this command writes the key, and an exact filter never outlives the run.
    IniFile ini(ProgramSettingsSaveFile(SettingsBasePath()));
    // The question is asked only when the filter may be saved; for any other filter the && stops
    // early and the key is deleted unasked.
    const bool save = SessionFilterMayBeSaved(filter)
        && AskQuestion({QString::fromUtf16(SessionFilterSaveQuestion), QuestionButtons::YesNo,
               QuestionAnswer::Yes})
            == QuestionAnswer::Yes;
    const QString section = QString::fromUtf16(SessionFilterSection);
    const QString key = QString::fromUtf16(SessionFilterKey);
    // Answering No deletes the key too, so a filter saved earlier is not read back at the next
    // start.
    if (save)
        ini.writeString(section, key, filter);
    else
        ini.deleteKey(section, key);
    // The filter stays in force for this run even when the file cannot be updated.
    if (!ini.updateFile())
        ShowUserMessage(
            UserMessageKind::Error, u"Session filter not saved: "_s + ini.errorString());
}

// Asks for each offset in turn and then stores the pair in one locked step. The boxes are
// independent: a cancelled one, or a text ReadWholeNumber refuses, keeps that offset's copied
// value. With 2 and 5 stored, a cancel followed by "6" stores 2 and 6.
void ParameterCommands::SetTODoffset()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    int32_t hours[2];
    {
        const QMutexLocker locker(&lock);
        hours[0] = session.model().LiveSessionInfo.TimeZoneHours;
        hours[1] = session.model().LiveSessionInfo.Int335;
    }
    const QString titles[2] = {u"Time Of Day Offset"_s, u"Mav Time Of Day Offset"_s};
    for (int i = 0; i < 2; ++i) {
        const std::optional<QString> answer
            = AskText({titles[i], u"Hours to offset TOD"_s, QString::number(hours[i])});
        if (answer) {
            if (const std::optional<int32_t> value = ReadWholeNumber(*answer))
                hours[i] = *value;
        }
    }
    const QMutexLocker locker(&lock);
    SetTimeOfDayOffsets(session.model(), hours[0], hours[1]);
}

// The column, row and column title decide what a double-click means: nothing, one of two
// recomputations, or a new minimum for one section. A recomputation runs at once under the lock,
// and its message waits until the lock is free.
void ParameterCommands::setMinimumSectionTime(int column, int row)
{
    const QTableView *grid = m_window.ui().sgdFastestSplits;
    const QString title = grid && grid->model()
        ? grid->model()->headerData(column, Qt::Horizontal).toString()
        : QString();
    LiveSession &session = m_window.session();
    SessionModel &model = session.model();
    ModelLock &lock = session.input().InputLock;

    // These outlive the locked block because the dialogs need them; only the SetMinimum case fills
    // the last three.
    SectionMinimumCell cell;
    QString sectionName;
    QString current;
    int32_t timeUnit = 1;
    {
        const QMutexLocker locker(&lock);
        cell = SectionMinimumCellAction(model, column, row, title);
        switch (cell.action) {
        case SectionMinimumCell::Action::Nothing:
            return;
        case SectionMinimumCell::Action::RecheckSessionBests:
            RecheckSessionBestSections(model);
            break;
        case SectionMinimumCell::Action::RecomputeAllBests:
            RecomputeAllBestSections(model);
            break;
        case SectionMinimumCell::Action::SetMinimum: {
            // The reference points into the model, so what the dialog needs is copied before the
            // lock is released.
            const TSectionTimes &minimum = model.MinSectionTimes[cell.section];
            sectionName = minimum.Section;
            timeUnit = model.LiveSessionInfo.TimeUnit;
            current = TimeUnitsToSecondsText(
                minimum.SectionTime, timeUnit, model.LiveSessionInfo.Decimals);
            break;
        }
        }
    }
    if (cell.action == SectionMinimumCell::Action::RecheckSessionBests) {
        ShowUserMessage(UserMessageKind::Information, QString::fromUtf16(SessionBestsRechecked));
        return;
    }
    if (cell.action == SectionMinimumCell::Action::RecomputeAllBests) {
        ShowUserMessage(UserMessageKind::Information, QString::fromUtf16(AllBestsRecomputed));
        return;
    }
    const std::optional<QString> answer = AskText({u"Set Section Minimum Time for:"_s + sectionName,
        u"Minimum Section Time for "_s + title, current});
    if (!answer)
        return;
    const std::optional<int32_t> minimum = SecondsTextToTimeUnits(*answer, timeUnit);
    if (!minimum)
        return;
    const QMutexLocker locker(&lock);
    // The track may have changed while the question was open.
    if (cell.section >= model.MinSectionTimes.length())
        return;
    SetSectionMinimumTime(model, cell.section, *minimum);
    MainWindowEvents &events = m_window.events();
    events.refreshTrackerWindows();
    events.refreshSplitWindows();
    events.refreshLapWindows();
}

// Starts from TeamCarAverage: a menu call takes the offered value and lets the user change it, any
// other call applies the stored custom average again. The caption changes only after the model has
// accepted the value, so each early return leaves it as it was.
void ParameterCommands::mnuOverRideAverageLaptimeClick(bool fromMenu)
{
    LiveSession &session = m_window.session();
    SessionModel &model = session.model();
    ModelLock &lock = session.input().InputLock;
    std::optional<int32_t> average;
    int32_t timeUnit = 1;
    int32_t decimals = 3;
    {
        const QMutexLocker locker(&lock);
        if (const std::optional<TeamCarAverages> averages = TeamCarAverage(model))
            average = fromMenu ? averages->offered() : averages->custom;
        timeUnit = model.LiveSessionInfo.TimeUnit;
        decimals = model.LiveSessionInfo.Decimals;
    }
    if (!average)
        return;
    if (fromMenu) {
        const std::optional<QString> answer
            = AskText({u"Use Custom Team Average Laptime for Laps To Go"_s,
                u"Custom Team Average Laptime (m:ss.nnn or ss.nnnn), 0 to clear"_s,
                TimeUnitsToSecondsText(*average, timeUnit, decimals)});
        // A cancelled box keeps the offered value: the car's average becomes the custom one.
        if (answer) {
            const std::optional<int32_t> typed = ReadCustomAverage(*answer, timeUnit);
            if (!typed)
                return;
            average = typed;
        }
    }
    {
        // A false result and an exception both return before the caption is touched, and the
        // locker frees the lock either way.
        const QMutexLocker locker(&lock);
        try {
            if (!ApplyCustomAverage(model, *average))
                return;
        } catch (const std::exception &) {
            return; // a projection beyond 32 bits: what was stored stays
        }
    }
    if (QAction *menu = item(u"mnuOverRideAverageLaptime"))
        menu->setText(OverrideAverageCaption(*average, timeUnit, decimals));
}

// A checkable item has already toggled when triggered arrives, so this goes on only after a click
// that checked it. Without the item the calculation still runs.
void ParameterCommands::mnuCalculateQRollingLapAverageClick()
{
    QAction *menu = item(u"mnuCalculateQRollingLapAverage");
    if (menu && !menu->isChecked())
        return;
    LiveSession &session = m_window.session();
    QString runType;
    {
        const QMutexLocker locker(&session.input().InputLock);
        runType = session.model().LiveSessionInfo.RunType;
    }
    // Run types that need no confirmation skip the dialog; otherwise anything but Yes gives up.
    if (QRollingAverageNeedsConfirmation(runType)
        && AskQuestion({QString::fromUtf16(QRollingAverageQuestion), QuestionButtons::YesNo,
               QuestionAnswer::Yes})
            != QuestionAnswer::Yes)
        return;
    const QMutexLocker locker(&session.input().InputLock);
    CalculateQRollingLapAverage(session.model(), 1);
}

// A menu call replaces the stored lap first; either way the item is then made to match it. A lap
// of 0 checks the item, a lap of -1 clears it.
void ParameterCommands::setSortByQRankPlus(bool fromMenu)
{
    ProgramSettings &settings = m_window.settings();
    if (fromMenu) {
        const std::optional<QString> answer = AskText({u"Set Lap for QRank to sort by"_s,
            u"Set Lap for QRank. Enter <0 to disable.\nOnly available with Tavrin OvalDHQualifying"_s,
            QString::number(settings.QRankLap)});
        // A cancelled box is treated like confirming the lap that was shown.
        const QRankPlusInput input
            = ReadQRankPlusLap(answer.value_or(QString::number(settings.QRankLap)));
        if (!input.lap) {
            ShowUserMessage(UserMessageKind::Information, input.message);
            // The item checked itself when clicked; the lap and its mark stay as they were.
            if (QAction *menu = item(u"mnuSortByQRankPlus")) {
                const QSignalBlocker blocker(menu);
                menu->setChecked(!menu->isChecked());
            }
            return;
        }
        settings.QRankLap = *input.lap;
    }
    if (QAction *menu = item(u"mnuSortByQRankPlus")) {
        const QSignalBlocker blocker(menu);
        menu->setChecked(settings.QRankLap >= 0);
        menu->setText(QRankPlusCaption(settings.QRankLap));
    }
}

void ParameterCommands::SetFuelEconomy()
{
    QWidget *setup = m_window.startupWindow(u"frmSetup"_s);
    if (!setup)
        return;
    // show() alone does not bring a window forward that is already open behind others.
    setup->show();
    setup->raise();
    setup->activateWindow();
    auto *pitStops = setup->findChild<QWidget *>(u"tabPitStops"_s);
    // The page is looked up by object name, and whichever tab widget holds it is switched; indexOf
    // gives -1 for the others. Without such a page the window opens as it was.
    for (auto *pages : setup->findChildren<QTabWidget *>()) {
        if (pitStops && pages->indexOf(pitStops) >= 0)
            pages->setCurrentWidget(pitStops);
    }
}

void ParameterCommands::SetLapFactor()
{
    ProgramSettings &settings = m_window.settings();
    const std::optional<QString> answer = AskText({u"Lap Factor for Outing Laps"_s,
        u"Laps per marker"_s, QString::number(settings.LapFactor)});
    if (!answer)
        return;
    // The factor is a divisor, so it is kept at 1 or more: 0 and -4 are stored as 1, 5 as 5.
    // ReadProgramSettings applies the same floor.
    if (const std::optional<int32_t> factor = ReadWholeNumber(*answer))
        settings.LapFactor = std::max(*factor, 1);
}

} // namespace vantrel
