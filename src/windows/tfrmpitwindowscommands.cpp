// The pit windows' commands: the fuel corrections, the cell a mouse release chose, the setup
// shortcut and the settings of the window's section.

#include "windows/tfrmpitwindows.h"

#include "analysis/laptimes/laptimesformat.h"
#include "common/timetext.h"
#include "common/units.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/fuelcorrections.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/parametercommands.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAction>
#include <QLineEdit>
#include <QLocale>
#include <QMutexLocker>
#include <QTableView>
#include <QtGlobal>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A number the user typed, in the locale's notation; none for anything else.
std::optional<double> typedNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // Besides text that is no number, this turns away an infinity or a NaN, which would otherwise
    // end up in the fuel figures.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The live car of a number; -1 for none. Never adds a car.
int64_t liveCar(const SessionModel &model, const QString &number)
{
    // numberInRow gives an empty string when there is no such row; without this check it would
    // match a car that has no number yet.
    if (number.isEmpty())
        return -1;
    // If two cars carry the same number, the first in the list is taken.
    for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
        if (model.LiveCompetitors[i].Number == number)
            return i;
    }
    return -1;
}

} // namespace

QString TfrmPitWindows::numberInRow(int32_t row) const
{
    // Grid row 0 is the title row.
    const QStringList titles = gridModel()->titles();
    // The column is found by its title, not by a fixed position. The title row, a row past the end
    // or a missing column all give an empty string; otherwise grid row 3 reads model row 2.
    const qsizetype nr = titles.indexOf(u"Nr"_s);
    if (row < 1 || row > gridModel()->rowCount() || nr < 0)
        return QString();
    return gridModel()->index(row - 1, int(nr)).data().toString().trimmed();
}

void TfrmPitWindows::RecalculatePitWindows()
{
    LiveSession &session = m_main.session();
    const QMutexLocker lock(&session.input().InputLock);
    vantrel::RecalculatePitWindows(session.model());
}

// With prompt it asks, stores the answer and then recounts; without prompt it goes straight to the
// recount with the setting already stored.
void TfrmPitWindows::SetMinimumPitStopTime(bool prompt)
{
    LiveSession &session = m_main.session();
    ProgramSettings &settings = m_main.settings();
    if (prompt) {
        int32_t timeUnit = 1;
        int32_t decimals = 3;
        {
            // The lock is held only to copy these two values, so the feed can go on while the
            // question is open.
            const QMutexLocker lock(&session.input().InputLock);
            // At least 1, because the offered value is divided by it.
            timeUnit = std::max(1, session.model().LiveSessionInfo.TimeUnit);
            decimals = session.model().LiveSessionInfo.Decimals;
        }
        // The setting is divided by 1000 and by the time unit: 20000 with a unit of 1 is offered
        // as 20 seconds.
        const QString offered
            = FixedSecondsText(double(settings.MinimumTime) / 1000 / timeUnit, 6, decimals);
        // Cancel stands for the value offered, which is stored again.
        const QString answer = AskText({u"Minimum Pit Lane Time for Pit Stop"_s,
                                           u"Enter minimum Pit Lane Time for Pit Stop, stops "
                                           u"less than this will not reset fuel"_s,
                                           offered})
                                   .value_or(offered);
        const std::optional<int32_t> minimum = ParseMaxLapTime(answer, timeUnit);
        // An answer that cannot be read leaves both the setting and the model as they were.
        if (!minimum)
            return;
        settings.MinimumTime = *minimum;
    }
    std::vector<SkippedPitStop> skipped;
    {
        // The new minimum and the recount share one lock, so the feed cannot work with the new
        // minimum on counts made under the old one.
        const QMutexLocker lock(&session.input().InputLock);
        session.model().MinimumPitStopTime = settings.MinimumTime;
        skipped = RecountAfterShortStops(session.model(), settings.MinimumTime);
    }
    // Shown once the lock is free: the recount went on past each of them.
    for (const SkippedPitStop &stop : skipped)
        ShowUserMessage(UserMessageKind::Error,
            u"Error setting Minimum Pit Lane time. "_s + QString::number(stop.index) + u"/"_s
                + QString::number(stop.lap));
}

void TfrmPitWindows::DeletePitStop()
{
    // Row 0 is the title row and -1 stands for a release outside the cells or none so far; neither
    // names a car.
    if (ActiveCol < 0 || ActiveRow < 1)
        return;
    const QString number = numberInRow(ActiveRow);
    LiveSession &session = m_main.session();
    int32_t lap = -1;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const int64_t index = liveCar(session.model(), number);
        if (index < 0)
            return;
        lap = LastRefuellingLap(session.model().LiveCompetitors[index]);
    }
    // A negative lap means there is no refuelling to undo, so nothing is asked.
    if (lap < 0)
        return;
    // Asked without the lock: the feed goes on meanwhile.
    const QuestionAnswer answer
        = AskQuestion({u"Delete Pit Stop for #"_s + number + u" Lap "_s + QString::number(lap),
            QuestionButtons::OkAbort});
    if (answer != QuestionAnswer::Yes)
        return;
    // The list may have changed while the question was open, so the car is looked up again by its
    // number and the old index is not reused. The lap stays the one the user agreed to.
    const QMutexLocker lock(&session.input().InputLock);
    SessionModel &model = session.model();
    const int64_t index = liveCar(model, number);
    if (index >= 0)
        UndoRefuelling(model, model.LiveCompetitors[index], lap);
}

void TfrmPitWindows::mnuDeleteLastPitStopsClick()
{
    if (AskQuestion(
            {u"Delete Last Non-Green Pit Stop for all active cars."_s, QuestionButtons::OkAbort})
        != QuestionAnswer::Yes)
        return;
    LiveSession &session = m_main.session();
    // Taken only after the answer, so an open question does not hold up the feed.
    const QMutexLocker lock(&session.input().InputLock);
    UndoLastCautionRefuelling(session.model());
}

void TfrmPitWindows::setActiveCellFuelInCar(int32_t row, int32_t column, Qt::MouseButton button)
{
    // Remembered before the button is checked, so that a right click also chooses the row for
    // "Delete Pit Stop" in the popup.
    ActiveRow = row;
    ActiveCol = column;
    if (button != Qt::LeftButton || !(column == 1 || column == 2 || column == 4) || row < 1)
        return;
    const QString number = numberInRow(row);
    LiveSession &session = m_main.session();
    QString name;
    double left = 0;
    bool metric = false;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        const int64_t index = liveCar(model, number);
        if (index < 0)
            return;
        const TCompetitorInfo &car = model.LiveCompetitors[index];
        // Laps is used as an index into LapList below, so a car whose list does not reach that far
        // is passed over.
        if (car.Laps < 0 || car.Laps >= car.LapList.length())
            return;
        name = car.LastName;
        // What is left is the capacity less the fuel used: 18 with 5.5 used gives 12.5. The model
        // counts in gallons; litres appear only in the question and its answer.
        left = car.FuelCapacity - car.LapList[car.Laps].FuelUsed;
        metric = model.LiveSessionInfo.Metric;
    }
    const QString offered = FixedSecondsText(metric ? left * LitresPerGallon : left, 5, 2);
    const std::optional<QString> answer = AskText({u"Set Fuel In Car"_s,
        u"#"_s + number + u"-"_s + name + (metric ? u" (Litres)"_s : u" (gallons)"_s), offered});
    // Cancelling stands for the offered text, which is read like a typed one. Text that is not a
    // finite number changes nothing.
    const std::optional<double> typed = typedNumber(answer.value_or(offered));
    if (!typed)
        return;
    const QMutexLocker lock(&session.input().InputLock);
    SessionModel &model = session.model();
    // Looked up again, since the car may have moved or gone while the question was open.
    const int64_t index = liveCar(model, number);
    if (index >= 0)
        SetFuelInCar(model.LiveCompetitors[index], metric ? *typed / LitresPerGallon : *typed);
}

void TfrmPitWindows::SetFuelEconomy()
{
    QWidget *setup = m_main.startupWindow(u"frmSetup"_s);
    if (!setup)
        return;
    bool metric = false;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        metric = session.model().LiveSessionInfo.Metric;
    }
    const double capacity = m_main.settings().FuelCapacity;
    // The field is filled before the command runs, in litres for a metric session because the
    // setting is held in gallons. If the field is not found, the command still runs.
    if (auto *edit = setup->findChild<QLineEdit *>(u"edtCapacity"_s))
        edit->setText(FixedSecondsText(metric ? capacity * LitresPerGallon : capacity, 3, 1));
    m_main.parameterCommands().SetFuelEconomy();
}

void TfrmPitWindows::SetFont()
{
    // The order matters: the column widths and row height are measured with the new font, and the
    // picture then takes its font and row height from the grid.
    mnuSetFontClick();
    DrawPitStopTitles();
    paintPicture();
}

} // namespace vantrel
