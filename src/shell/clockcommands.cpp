/*
 * Turns a double click on a column of the session status grid into a correction of the live
 * session header. Each command follows the same path: copy the current values under the input
 * lock, release it, ask the user with those values as the proposal, then take the lock again to
 * write the answer. The lock stays free while a question is open, so the session can change in
 * between. The reading and writing rules themselves sit in the session clock functions called at
 * the end of each command.
 */
#include "shell/clockcommands.h"

#include "common/timetext.h"
#include "model/sessionclock.h"
#include "model/sessionparameters.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/parametercommands.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QDate>
#include <QHeaderView>
#include <QMutexLocker>
#include <QTableWidget>

#include <algorithm>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Today as a day number (days since 1899-12-30).
double today()
{
    // Julian day numbers count whole days, so the difference is the day number: 1899-12-30 gives 0
    // and 1900-01-01 gives 2. The epoch is worked out once; the current date is read at each call.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(QDate::currentDate().toJulianDay() - epoch);
}

QString timeText(double seconds, int32_t decimals)
{
    // The decimals can come from the session header, so they are held to 0 to 9 before formatting.
    return SecondsToTimeText(seconds, true, std::clamp(decimals, 0, 9));
}

// A time answer: no value when cancelled or unreadable; an unreadable one is reported.
std::optional<double> askTime(const TextPrompt &prompt)
{
    // No answer means the question was cancelled, which ends quietly; text that can't be read gets
    // a message. Callers see the same empty result for both and leave the value alone.
    const std::optional<QString> answer = AskText(prompt);
    if (!answer)
        return std::nullopt;
    const std::optional<double> seconds = ReadTimeText(answer->trimmed());
    if (!seconds)
        ShowUserMessage(UserMessageKind::Error,
            u"\""_s + *answer + u"\" is not a time; "_s + prompt.title + u" is unchanged."_s);
    return seconds;
}

// A count answer: no value when cancelled or not a whole number (reported).
std::optional<int32_t> askCount(const TextPrompt &prompt)
{
    const std::optional<QString> answer = AskText(prompt);
    if (!answer)
        return std::nullopt;
    const std::optional<int32_t> count = ReadWholeNumber(*answer);
    if (!count)
        ShowUserMessage(UserMessageKind::Error,
            u"\""_s + *answer + u"\" is not a whole number; "_s + prompt.title
                + u" is unchanged."_s);
    return count;
}

} // namespace

ClockCommands::ClockCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    // Either row answers: the values, and the titles, which the grid keeps in its header.
    if (QTableWidget *grid = window.ui().sgdSessionStatus) {
        // The row is dropped, so only the column decides which correction runs.
        connect(grid, &QTableWidget::cellDoubleClicked, this,
            [this](int, int column) { SetSessionDuration(column); });
        connect(grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            &ClockCommands::SetSessionDuration);
    }
}

// Both grid signals end here with a column number from 0 to 5. Any other column does nothing.
void ClockCommands::SetSessionDuration(int column)
{
    switch (column) {
    case 0:
        // The time-of-day offsets belong to the parameter commands, so this column is passed on to
        // them.
        m_window.parameterCommands().SetTODoffset();
        break;
    case 1:
        setStartTime();
        break;
    case 2:
        setDuration();
        break;
    case 3:
        resetFlagBookkeeping();
        break;
    case 4:
        setYellowLaps();
        break;
    case 5:
        setFlagTimes();
        break;
    default:
        break;
    }
}

void ClockCommands::setStartTime()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    QString shown;
    {
        const QMutexLocker locker(&lock);
        const TSessionInfo &info = session.model().LiveSessionInfo;
        // The stored start is divided by 1000 and by the time unit to get seconds: 36000000 with a
        // unit of 1 gives 36000 s, which is ten hours. A unit of 0 counts as 1, which avoids a
        // division by zero.
        shown = timeText(double(info.StartTime) / 1000.0 / std::max(info.TimeUnit, 1), 3);
    }
    const std::optional<double> seconds
        = askTime({u"[1] Session Start Time"_s, u"Enter Session Start Time (h:mm:ss)"_s, shown});
    if (!seconds)
        return;
    const QMutexLocker locker(&lock);
    // The start is set from the seconds entered together with today's day number; a false result
    // means the time was refused.
    if (!SetSessionStartTime(session.model().LiveSessionInfo, *seconds, today()))
        ShowUserMessage(UserMessageKind::Error,
            u"The start time "_s + QString::number(*seconds) + u" s is out of range."_s);
}

void ClockCommands::setDuration()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    double duration = 0;
    int32_t laps = 0;
    bool race = false;
    {
        const QMutexLocker locker(&lock);
        const TSessionInfo &info = session.model().LiveSessionInfo;
        duration = info.ScheduledDuration;
        laps = info.RaceLaps;
        // The run type is copied with the other values, so the choice to ask for laps rests on the
        // same state as the proposals.
        race = info.RunType == u"R"_s;
    }
    const QString caption = u"[2] Session Duration"_s;
    const std::optional<double> newDuration
        = askTime({caption, u"Enter Session Duration (h:mm:ss)"_s, timeText(duration, 3)});
    // Stays empty outside a race, where the lap question is not asked.
    std::optional<int32_t> newLaps;
    if (race)
        newLaps = askCount({caption, u"Enter Total Laps (Laps)"_s, QString::number(laps)});
    // The two answers are independent: cancelling one still lets the other through, and only two
    // empty answers end the command here.
    if (!newDuration && !newLaps)
        return;

    const QMutexLocker locker(&lock);
    SetSessionLength(session.model(), newDuration, newLaps);
}

void ClockCommands::resetFlagBookkeeping()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    // The two resets are separate questions, so either can be done without the other. The lock is
    // taken only after a Yes.
    if (AskQuestion({u"Reset Flag Times?"_s, QuestionButtons::YesNo, QuestionAnswer::Yes})
        == QuestionAnswer::Yes) {
        const QMutexLocker locker(&lock);
        ResetFlagTimes(session.model().LiveSessionInfo);
    }
    if (AskQuestion({u"Reset Lap Counts?"_s, QuestionButtons::YesNo, QuestionAnswer::Yes})
        == QuestionAnswer::Yes) {
        const QMutexLocker locker(&lock);
        RecountFlagLaps(session.model());
    }
}

void ClockCommands::setYellowLaps()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    int32_t yellowLaps = 0;
    {
        const QMutexLocker locker(&lock);
        // The count the status grid and the scoreboard show: the stored count runs behind the
        // leader's laps under the running caution.
        const SessionModel &model = session.model();
        yellowLaps = FlagLapsNow(model, model.LiveSessionInfo).Yellow;
    }
    const std::optional<int32_t> answer = askCount({u"Set Yellow Laps"_s,
        u"Enter Number of Yellow Laps in race."_s, QString::number(yellowLaps)});
    if (!answer)
        return;
    const QMutexLocker locker(&lock);
    SetYellowLaps(session.model(), *answer);
}

void ClockCommands::setFlagTimes()
{
    LiveSession &session = m_window.session();
    ModelLock &lock = session.input().InputLock;
    TSessionInfo info;
    {
        const QMutexLocker locker(&lock);
        // The whole header is copied once, so the three proposals below are worked out from one
        // moment even while the clock runs on.
        info = session.model().LiveSessionInfo;
    }
    const int32_t decimals = info.Decimals;
    // The green answer only fills the next two boxes: the green total is what remains.
    const double green = askTime({u"Set Green Time"_s, u"Enter Green Time in h:mm:ss.zzz format"_s,
                                     timeText(info.GreenTime, decimals)})
                             .value_or(info.GreenTime);
    // The proposal is the elapsed time that green leaves over: with 3600 s elapsed and 3000 s
    // green it offers 600 s.
    const std::optional<double> yellow
        = askTime({u"Set Yellow Time"_s, u"Enter Yellow Time in h:mm:ss.zzz format"_s,
            timeText(info.ElapsedSeconds - green, decimals)});
    // A cancelled yellow question still needs a figure for the red proposal, so the copied yellow
    // time stands in. In the example, 400 s of yellow leaves 200 s for red.
    const double yellowUsed = yellow.value_or(info.YellowTime);
    const std::optional<double> red
        = askTime({u"Set Red Time"_s, u"Enter Red Time in h:mm:ss.zzz format"_s,
            timeText(info.ElapsedSeconds - green - yellowUsed, decimals)});
    // A green answer alone writes nothing.
    if (!yellow && !red)
        return;
    const QMutexLocker locker(&lock);
    TSessionInfo &live = session.model().LiveSessionInfo;
    // A time that was not answered is taken from the header as it is now, not from the copy, so
    // time added while the questions were open is kept.
    SetFlagTimes(live, yellow.value_or(live.YellowTime), red.value_or(live.RedTime));
}

} // namespace vantrel
