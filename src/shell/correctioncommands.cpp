/*
 * Binds the race-control correction items of the main menu to methods that pass the work to the
 * live session or the main window. The constructor makes the connections by item name. The methods
 * take no model lock themselves; their own part is asking the user, reporting failures and passing
 * on the state of a check item.
 */
#include "shell/correctioncommands.h"

#include "common/timetext.h"
#include "model/racecontrol.h"
#include "model/teamcar.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

CorrectionCommands::CorrectionCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    // Pairs each menu item name with its handler. An item that the menus don't have is passed over
    // in the loop, and its method can still be called directly.
    const std::pair<const char16_t *, void (CorrectionCommands::*)()> commands[] = {
        {u"mnuFlagGREEN", &CorrectionCommands::SetFlagGREEN},
        {u"mnuFlagYELLOW", &CorrectionCommands::mnuFlagYELLOWClick},
        {u"mnuRecalculatePasses", &CorrectionCommands::RecalculatePasses},
        {u"mnuPopulateLapData", &CorrectionCommands::PopulateLapData},
        {u"mnuFindCar", &CorrectionCommands::FindCar},
        {u"mnuFixMap", &CorrectionCommands::FixMap},
        {u"mnuValidateTimelines", &CorrectionCommands::mnuValidateTimelinesClick},
    };
    for (const auto &[name, command] : commands) {
        if (QAction *action = item(name))
            connect(action, &QAction::triggered, this, command);
    }
    if (QAction *validate = item(u"mnuValidateTimelines"))
        validate->setStatusTip(u"Validate timeline status"_s);
}

QAction *CorrectionCommands::item(const char16_t *name) const
{
    return m_window.menus().item(QString::fromUtf16(name));
}

void CorrectionCommands::SetFlagGREEN()
{
    m_window.session().setTrackStatus(u"G"_s);
}

void CorrectionCommands::mnuFlagYELLOWClick()
{
    m_window.session().setTrackStatus(u"Y"_s);
}

void CorrectionCommands::RecalculatePasses()
{
    QElapsedTimer timer;
    timer.start();
    // Stays empty when the session returns no count; the command then ends without a message.
    std::optional<int64_t> iterations;
    try {
        // The callback shows the progress caption as the window title and returns true each time.
        // The three numbers it receives are not used.
        iterations = m_window.session().recalculatePasses(
            [this](const QString &caption, int64_t, int64_t, int64_t) {
                m_window.setWindowTitle(caption);
                return true;
            });
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error,
            u"Passes not recalculated: "_s + QString::fromUtf8(error.what()));
        return;
    }
    if (!iterations)
        return;
    ShowUserMessage(UserMessageKind::Information,
        u"Recalculate Passes ("_s + QString::number(*iterations) + u" iterations) took "_s
            + SecondsToTimeText(double(timer.elapsed()) / 1000.0, true, 3) + u" s."_s);
}

void CorrectionCommands::PopulateLapData()
{
    // An exception must not leave a slot called by Qt, so it is turned into a message here.
    // Success is not reported.
    try {
        m_window.session().populateLapData();
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error,
            u"Lap data not populated: "_s + QString::fromUtf8(error.what()));
    }
}

void CorrectionCommands::FindCar()
{
    ProgramSettings &settings = m_window.settings();
    // The title shows the present team cars, while the input box starts empty.
    const std::optional<QString> answer = AskText({u"Find Car ("_s + settings.TeamCars + u')',
        u"Enter Car Number(s) to Find. Use comma or space to separate car numbers.\n"
        u"Enter 'x' to clear all, 'xNr' to remove Nr"_s,
        QString()});
    // A cancelled question goes on as an empty text, so the list is still worked out and applied
    // again.
    m_window.frameCommands().applyTeamCarList(
        FindCarList(settings.TeamCars, answer.value_or(QString())), true);
}

void CorrectionCommands::FixMap()
{
    // Calling an empty std::function would throw, so the hook is tested first.
    if (scaleTrackMaps)
        scaleTrackMaps();
}

void CorrectionCommands::mnuValidateTimelinesClick()
{
    // Qt changes the check mark before it emits triggered, so isChecked gives the new state. A
    // missing item counts as unchecked.
    const QAction *validate = item(u"mnuValidateTimelines");
    m_window.session().validateTimelines(validate && validate->isChecked());
}

} // namespace vantrel
