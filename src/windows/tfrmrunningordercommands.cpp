// The running-order window's commands: the option toggles, Clear Freeze, Refresh and the timer,
// the prompts, Hide Column, Hide Car and Undo, the class colour, column moves, Save Layout and
// docking beside the results.

#include "windows/tfrmrunningorder.h"

#include "analysis/runningorder/runningordertitles.h"
#include "common/timetext.h"
#include "feed/feedinput.h"
#include "model/carselection.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor.h"
#include "session/livesession.h"
#include "shell/dockmanager.h"
#include "shell/mainwindow.h"
#include "shell/menustates.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/userquestion.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A whole number typed into a prompt; none for any other text.
std::optional<int32_t> wholeNumber(const QString &text)
{
    // Text that is empty, holds other characters or does not fit 32 bits gives none: " 250 " gives
    // 250, "2.5" gives none.
    bool ok = false;
    const int32_t value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Time units in one second, which the callers divide session times by. TimeUnit counts units per
// millisecond, so 10 gives 10000; zero or a negative value counts as 1, which keeps those
// divisions away from zero.
double unitsPerSecond(const TSessionInfo &info)
{
    return 1000.0 * (info.TimeUnit > 0 ? info.TimeUnit : 1);
}

} // namespace

// Settles the checks that exclude each other, builds the caption from those left, then works the
// orders out anew in one run. A null sender matches none of the names, so the checks are applied
// as they stand.
void TfrmRunningOrder::toggleMenuItem(QAction *sender)
{
    const auto name = [sender] { return sender ? sender->objectName() : QString(); };
    // The caption says what the frozen order follows.
    QString caption = u"Running Order"_s;
    // Cars start at index 1 of an order, so a length of 1 still means that no car is frozen.
    if (m_state.FrozenOrder.length() > 1) {
        const TRunningOrderDetail &first = m_state.FrozenOrder[1];
        double unit = 1000.0;
        {
            const QMutexLocker lock(&m_main.session().input().InputLock);
            unit = unitsPerSecond(m_main.session().model().ViewSessionInfo);
        }
        // Lap counts from 0: a stored 11 is shown as Lap 12. The sum is made in 64 bits so that
        // the largest 32-bit lap cannot overflow.
        caption = u"Freeze on Lap "_s + QString::number(int64_t(first.Lap) + 1) + u" at "_s
            + SecondsToTimeText(double(first.LineTime) / unit, true, 4);
        m_windowColor = Colors::Yellow;
    }
    if (checked(u"mnuLiveRank"_s))
        caption += u" (Live Rank)"_s;

    // With Start Grid still checked, the Start Grid block below would run first and uncheck a
    // Restart that was just clicked, so the other checks are cleared here.
    if (name() == u"mnuStartGrid"_s) {
        check(u"mnuBlendLine"_s, false);
        check(u"mnuRestart"_s, false);
    } else if (name() == u"mnuRestart"_s) {
        check(u"mnuBlendLine"_s, false);
        check(u"mnuStartGrid"_s, false);
    }
    if (name() == u"mnuAllClasses"_s) {
        if (QMenu *classes = item(u"mnuClasses"_s)->menu()) {
            for (QAction *action : classes->actions())
                check(action->objectName(), true);
        }
        check(u"mnuAllClasses"_s, false);
    }
    item(u"mnuHighlightLL"_s)->setVisible(false);
    item(u"mnuIncludeClassLeaders"_s)->setVisible(false);

    bool startGrid = false;
    bool restart = false;
    if (checked(u"mnuStartGrid"_s)) {
        caption += u" Start Grid"_s;
        check(u"mnuBlendLine"_s, false);
        check(u"mnuRestart"_s, false);
        m_state.FrozenOrder = {};
        startGrid = true;
    }
    if (checked(u"mnuRestart"_s)) {
        // Set, not appended: the freeze lap and Live Rank parts are dropped here, while a later
        // part still follows, as in "ReStart - Exclude Other Classes".
        caption = u"ReStart"_s;
        check(u"mnuBlendLine"_s, false);
        check(u"mnuStartGrid"_s, false);
        restart = true;
    }
    if (checked(u"mnuBlendLine"_s)) {
        check(u"mnuStartGrid"_s, false);
        check(u"mnuRestart"_s, false);
        caption += u" BlendLine included"_s;
        m_windowColor = Colors::Blue;
    }
    if (checked(u"mnuExcludeOtherClasses"_s))
        caption += u" - Exclude Other Classes"_s;
    m_state.Caption = caption;

    // One hold of InputLock covers the orders and the fill, so the feed cannot change the model
    // between them.
    run([this, startGrid, restart](const SessionModel &model) {
        if (startGrid) {
            m_state.GridLap = -1;
            m_state.GridLine = -1;
            m_state.BuildStartGrid(model);
        }
        if (restart) {
            m_state.GridLap = -1;
            m_state.GridLine = -1;
            m_state.BuildRestartOrder(model);
        }
        UpdateTitles(false);
        m_state.RefreshRunningOrder(model);
        m_state.FillRunningOrderGrid(model);
    });
    if (setupPage())
        setupPage()();
}

void TfrmRunningOrder::ClearFreeze()
{
    UpdateTitles(false);
    m_state.FreezeLap = -1;
    m_state.FreezeLine = -1;
    m_state.GridLap = -1;
    m_state.GridLine = -1;
    // Stopped before the interval is zeroed, as a running QTimer with interval 0 fires on each
    // pass of the event loop. The 0 is also what RefreshRate then proposes.
    m_tmrUpdate->stop();
    m_tmrUpdate->setInterval(0);
    m_state.Caption = u"Running Order"_s;
    run([this](const SessionModel &model) { m_state.FillRunningOrderGrid(model); });
}

void TfrmRunningOrder::RefreshCommand()
{
    UpdateTitles(false);
    run([this](const SessionModel &model) {
        if (m_state.Checks.StartGrid) {
            m_state.GridLap = -1;
            m_state.BuildStartGrid(model);
        } else if (m_state.Checks.Restart) {
            m_state.BuildRestartOrder(model);
            m_state.GridLap = -1;
        } else {
            m_state.FollowFreeze(model);
        }
        m_state.FillRunningOrderGrid(model);
    });
}

// Cancel, a text that is no whole number and a negative number all leave the timer as it is; 0 is
// valid and means refreshing by events.
void TfrmRunningOrder::RefreshRate()
{
    const std::optional<QString> answer = AskText({u"Update Interval"_s,
        u"Update Interval (ms), 0=event driven"_s, QString::number(m_tmrUpdate->interval())});
    const std::optional<int32_t> interval = answer ? wholeNumber(*answer) : std::nullopt;
    if (!interval || *interval < 0)
        return;
    applyInterval(*interval);
}

void TfrmRunningOrder::GapPrecision()
{
    const std::optional<QString> answer = AskText({u"Gap Precision"_s,
        u"Enter number of digits to display"_s, QString::number(m_state.DisplayPrecision)});
    const std::optional<int32_t> digits = answer ? wholeNumber(*answer) : std::nullopt;
    // The time texts take 0 to 9 decimals; another count would fail every fill.
    if (digits && *digits >= 0 && *digits <= 9)
        m_state.DisplayPrecision = *digits;
}

void TfrmRunningOrder::HighlightGap()
{
    TSessionInfo view;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        view = m_main.session().model().ViewSessionInfo;
    }
    const double unit = unitsPerSecond(view);
    // Reads GapThreshold at each call, so the prompt gets the old value and the menu text, written
    // after the answer, the new one.
    const auto secondsText
        = [&] { return FixedSecondsText(double(m_state.GapThreshold) / unit, 7, view.Decimals); };
    const std::optional<QString> answer
        = AskText({u"Gap Threshold"_s, u"Gap to highlight, 0 to disable."_s, secondsText()});
    // The item keeps the check it had until an answer was given.
    check(u"mnuHighlightGap"_s, m_state.GapThreshold > 0 || m_state.CautionGapThreshold > 0);
    if (!answer)
        return;
    bool ok = false;
    // The number is read in the user's locale and turned into whole time units: at 1000 units a
    // second, 1.5 s becomes 1500. The range is tested on the double, because casting a value
    // outside int32_t is undefined.
    const double seconds = QLocale().toDouble(answer->trimmed(), &ok);
    const double units = std::nearbyint(seconds * unit);
    ok = ok && std::isfinite(units) && units >= std::numeric_limits<int32_t>::min()
        && units <= std::numeric_limits<int32_t>::max();
    if (ok)
        m_state.GapThreshold = int32_t(units);
    item(u"mnuHighlightGap"_s)->setText(u"Highlight Gap ("_s + secondsText() + u")"_s);
    check(u"mnuHighlightGap"_s, m_state.GapThreshold > 0 || m_state.CautionGapThreshold > 0);
    if (ok && setupPage())
        setupPage()();
}

void TfrmRunningOrder::PassAroundColor()
{
    if (const std::optional<TColor> colour
        = AskColor({u"Pass Around Color"_s, m_main.settings().PassAroundColor}))
        m_main.settings().PassAroundColor = *colour;
}

// Width 0 hides the column but keeps its title in the list, so the other columns keep their
// numbers. A click position outside the columns, such as the initial -1, does nothing.
void TfrmRunningOrder::HideColumn()
{
    if (m_clickedCol < 0 || m_clickedCol >= int32_t(m_state.widths().size()))
        return;
    std::vector<int32_t> widths = m_state.widths();
    widths[size_t(m_clickedCol)] = 0;
    m_state.setColumns(titles(), widths);
    // The empty step changes no order; run is called because it also shows the columns in the
    // view.
    run([](const SessionModel &) {});
}

// Empties the whole hidden list at once, but gives the frozen order back only as HideCar last
// stored it.
void TfrmRunningOrder::Undo()
{
    m_state.HiddenCars.clear();
    m_state.FrozenOrder = m_state.UndoOrder.copy();
}

// Hides a car by its number rather than its row, because a car can stand in different rows of the
// live, frozen and blend orders. The clicked row serves as the index unchanged: row 0 is the title
// and cars start at 1, so row 3 under "Nr" means LiveOrder[3].
void TfrmRunningOrder::HideCar()
{
    const int32_t column = m_clickedCol;
    const int32_t row = m_clickedRow;
    if (column <= 0 || row <= 0 || column >= m_state.cells().columnCount())
        return;
    const QString title = m_state.cells().title(column).Text;
    if (!title.startsWith(u"Nr"_s))
        return;
    const TRunningOrderArray *order = nullptr;
    if (title == u"Nr-"_s)
        order = checked(u"mnuBlendLine"_s) ? &m_state.BlendOrder : &m_state.FrozenOrder;
    else if (title == u"Nr"_s)
        order = &m_state.LiveOrder;
    if (!order || row >= order->length())
        return;
    // Copied before the question, since an order may be filled anew while the dialog is open.
    const QString number = (*order)[row].Number;
    const Question question {
        u"Hide Car "_s + number + u"?"_s, QuestionButtons::YesNo, QuestionAnswer::Yes};
    if (AskQuestion(question) != QuestionAnswer::Yes)
        return;

    // Must come before the removal below, or Undo would restore an order without the car.
    m_state.UndoOrder = m_state.FrozenOrder.copy();
    if (!m_state.HiddenCars.contains(number))
        m_state.HiddenCars.append(number);
    for (TRunningOrderArray *kept : {&m_state.FrozenOrder, &m_state.BlendOrder}) {
        const int32_t at = FindCarInOrder(number, *kept);
        if (at >= 0)
            kept->remove(at);
    }
    {
        // The car's own status hides it from the other windows too.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        HideActiveCar(m_main.session().model(), number);
    }
    run([this](const SessionModel &model) { m_state.FillRunningOrderGrid(model); });
}

void TfrmRunningOrder::ClassColor()
{
    EditClassColorCell(m_main, m_state.cells(), m_clickedCol, m_clickedRow);
}

void TfrmRunningOrder::columnMoved(int fromVisual, int toVisual)
{
    QStringList newTitles = titles();
    std::vector<int32_t> widths = m_state.widths();
    if (!MoveMonitorColumn(grid(), newTitles, widths, fromVisual, toVisual))
        return;
    m_state.setColumns(newTitles, widths);
    // UpdateTitles reads the titles from this file, so without the write the next refresh command
    // would bring the old column order back.
    WriteRunningOrderFields(RunningOrderFieldsFile(DataFolder()), newTitles);
    run([this](const SessionModel &model) {
        m_state.Filling = false;
        m_state.FillRunningOrderGrid(model);
    });
}

void TfrmRunningOrder::SaveGridLayout()
{
    const std::optional<QString> file = AskSaveFileName(
        {u"Save Layout"_s, u"Configuration Files|*.ini|All Files|*.*"_s, u"ini"_s, {}, {}});
    if (!file)
        return;
    IniFile ini(*file);
    SaveGridColumns(grid(), ini);
    ini.updateFile();
}

void TfrmRunningOrder::DocktoMain(QAction *sender)
{
    const QString name = sender ? sender->objectName() : QString();
    if (name == u"mnuDocktoMain"_s)
        check(u"mnuDocktoResults"_s, false);
    else if (name == u"mnuDocktoResults"_s)
        check(u"mnuDocktoMain"_s, false);
    DockManager &docking = m_main.docking();
    const DockSite site = docking.siteOf(this);
    const auto dockAt = [&](DockSite target) {
        if (site == target)
            return;
        // Only a floating window's geometry is kept; that of a docked one is relative to its
        // parent.
        if (!docked())
            WindowPosition = geometry();
        // Docking may resize the window: its own width is put back, the height stays as docking
        // left it.
        const int width = this->width();
        docking.dock(this, target);
        resize(width, height());
    };
    // Dock to Results is tested first and so wins if both are checked. With neither checked, only
    // a window on one of these two sites is undocked; one docked elsewhere stays there.
    if (checked(u"mnuDocktoResults"_s))
        dockAt(DockSite::pnlTop);
    else if (checked(u"mnuDocktoMain"_s))
        dockAt(DockSite::frmMain);
    else if (site == DockSite::frmMain || site == DockSite::pnlTop)
        UnDock();
}

} // namespace vantrel
