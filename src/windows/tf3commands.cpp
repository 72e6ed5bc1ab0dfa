// The lap-times window's commands: the prompts of the option items, Invalidate Lap, the hint,
// the time card on a double click, and the copies, CSV and printout of the grid.

#include "windows/tf3.h"

#include "analysis/laptimes/laptimesformat.h"
#include "common/gridtext.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/competitorregistry.h"
#include "model/invalidatelap.h"
#include "model/sessionmodel.h"
#include "model/sessionparameters.h"
#include "session/livesession.h"
#include "shell/gridcopy.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "windows/windowsupport.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString InvalidateCaption = u"Invalidate Lap"_s;

// Only the ASCII digits 0 to 9 count, and an empty text gives false. CopyToClipboard uses this to
// leave blank cells and cells of pure words untouched when it strips state letters from the laps.
bool hasDigit(const QString &text)
{
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            return true;
    }
    return false;
}

} // namespace

// The current lap count and fraction serve both as the offered text and as the base for parsing.
// An unanswered prompt falls back to the offered text, so it takes the same path as an answer.
// Both fields are set from one parse result, which keeps them a matching pair before the averages
// are recomputed.
void TF3::mnuLapsToAverageClick()
{
    const LapsToAverageValues now {LapsToAverage, AverageFraction};
    const QString offered = LapsToAverageDefault(now);
    const QString answer
        = AskText({u"Set Laps To Average"_s,
                      u"Number of Laps To Average or % laps to aveage (include %)"_s, offered})
              .value_or(offered);
    const LapsToAverageValues values = ParseLapsToAverage(answer, now);
    LapsToAverage = values.LapsToAverage;
    AverageFraction = values.AverageFraction;
    UpdateLapTimes();
}

// The item has already switched when this runs, so a checked item means the filter was just turned
// on and needs a bound. Turning it off asks nothing and only renews the caption with the bound
// still held in the model. The window is refilled on either path.
void TF3::mnuExcludeSlowLapsClick()
{
    QAction *slow = item(u"mnuExcludeSlowLaps"_s);
    LiveSession &session = m_main.session();
    int32_t timeUnit = 1;
    int32_t decimals = 3;
    int32_t maxLapTime = 0;
    {
        // The three values are copied out under the lock so that the prompt below can wait for the
        // user without holding up the feed.
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        timeUnit = model.LiveSessionInfo.TimeUnit;
        decimals = model.LiveSessionInfo.Decimals;
        maxLapTime = model.MaxLapTime;
    }
    // This becomes false only when the answer cannot be parsed. The old bound and the old caption
    // then both stay, so the menu text does not show a limit that is not in force.
    bool understood = true;
    if (slow->isChecked()) {
        const QString offered = MaxLapTimeText(maxLapTime, timeUnit, decimals);
        const QString answer = AskText({u"Exclude Slow Laps - set maximum laptime to include"_s,
                                           u"Enter maximum laptime to include"_s, offered})
                                   .value_or(offered);
        const std::optional<int32_t> bound = ParseMaxLapTime(answer, timeUnit);
        understood = bound.has_value();
        if (bound) {
            maxLapTime = *bound;
            // The model's bound is what the lap filter works with and the settings hold the same
            // value. Both are written under one lock, so they change together.
            const QMutexLocker lock(&session.input().InputLock);
            SetMaxLapTime(session.model(), maxLapTime);
            m_main.settings().MaxLapTime = maxLapTime;
        }
    }
    if (understood)
        slow->setText(ExcludeSlowLapsCaption(maxLapTime, timeUnit, decimals));
    FormShow(nullptr);
}

void TF3::mnuExcludeShortStintClick()
{
    QAction *shortStint = item(u"mnuExcludeShortStint"_s);
    if (shortStint->isChecked()) {
        const QString offered = QString::number(MinStintLaps);
        const QString answer = AskText({u"Exclude Short Stint - set minimum Stint length"_s,
                                           u"Enter minimum stint laps to include"_s, offered})
                                   .value_or(offered);
        // An answer that does not parse leaves both MinStintLaps and the caption as they were, so
        // the caption keeps matching the number in use.
        if (const std::optional<int32_t> laps = ParseMinStintLaps(answer)) {
            MinStintLaps = *laps;
            shortStint->setText(ExcludeShortStintCaption(MinStintLaps));
        }
    }
    FormShow(nullptr);
}

void TF3::SetHighlightColor()
{
    if (const std::optional<TColor> colour = AskColor({u"Tow Lap Color"_s, TowLapColor}))
        TowLapColor = *colour;
}

void TF3::SetFont()
{
    const std::optional<QFont> chosen = AskFont({u"Set Font"_s, m_dialogFont, this});
    if (!chosen)
        return;
    // The font is remembered as well as applied, so the next call opens the dialog on the last
    // choice.
    m_dialogFont = *chosen;
    applyFont(*chosen);
}

// Checks the class items whose text equals the team car's class name and unchecks the other
// checkable ones. If no item matches, all classes end up unchecked. AverageTimes is emptied before
// the refill, so averages gathered for the earlier selection are not carried over.
void TF3::SelectOnlyMyClass()
{
    QString myClass;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        myClass = m_main.session().model().TeamCarInfo.ClassName;
    }
    for (QAction *classItem : m_classMenu->actions()) {
        if (classItem->isCheckable())
            classItem->setChecked(classItem->text() == myClass);
    }
    AverageTimes.clear();
    FormShow(nullptr);
}

void TF3::mnuAllClassesClick()
{
    for (QAction *classItem : m_classMenu->actions()) {
        if (classItem->isCheckable())
            classItem->setChecked(true);
    }
}

// Gives the lap behind the clicked cell, or a value below 1 when the grid cannot tell. Sorting by
// lap time is tested first, because each cell then has its own lap. With laps as rows, the title
// in column 0 is the lap: a title of " 12 " gives 12 and one that is no number gives -1. Other
// layouts give 0.
int32_t TF3::lapOfClickedCell() const
{
    if (checked(u"mnuSortByLapTimes"_s))
        return m_lapTimes.lapAt(ClickedRow, ClickedCol); // the lap the cell shows
    if (!checked(u"mnuVsLaps"_s))
        return 0;
    bool ok = false;
    const int32_t lap = m_lapTimes.cell(ClickedRow, 0).trimmed().toInt(&ok);
    return ok ? lap : -1;
}

// Finds the car from the column title and the lap from the clicked cell, and asks the user for
// whichever of the two the grid does not supply. The user must confirm before the model changes.
void TF3::mnuInvalidateLapClick()
{
    // Column 0 holds the row titles and the rows down to HeaderRow hold the column titles, so
    // neither names a lap. The upper bounds matter because the grid may have shrunk since the
    // click was stored.
    if (ClickedCol < 1 || ClickedRow <= HeaderRow || ClickedCol >= m_lapTimes.ColumnCount
        || ClickedRow >= m_lapTimes.RowCount)
        return;
    LiveSession &session = m_main.session();
    // Each lookup takes the lock for itself, so no lock is held while a prompt is open between two
    // lookups.
    const auto find = [&session](const QString &number) {
        const QMutexLocker lock(&session.input().InputLock);
        return number.isEmpty() ? -1 : FindOrAddCompetitor(session.model(), number, -1, false);
    };
    QString number = m_lapTimes.cell(HeaderRow, ClickedCol).trimmed();
    int32_t index = find(number);
    if (index < 0) {
        number = AskText({InvalidateCaption, u"Enter Car Number of Competitor"_s, number})
                     .value_or(number)
                     .trimmed();
        index = find(number);
    }
    if (index < 0)
        return;
    int32_t lap = lapOfClickedCell();
    if (lap < 1) {
        bool ok = false;
        const int32_t typed = AskText(
            {InvalidateCaption, u"Enter Lap to Invalidate for Car #"_s + number, QString()})
                                  .value_or(QString())
                                  .trimmed()
                                  .toInt(&ok);
        // A cancelled prompt gives an empty text, which is no number. The lap then stays below 1
        // and the command ends without a change.
        if (ok)
            lap = typed;
    }
    if (lap < 1)
        return;

    // An empty question means there is nothing to confirm for this car and lap. The change is
    // skipped, but the window is still refilled at the end.
    std::optional<QString> question;
    {
        const QMutexLocker lock(&session.input().InputLock);
        question = InvalidateLapQuestion(session.model(), index, lap);
    }
    // The question waits for the user without the lock: decoding goes on meanwhile, so the car
    // and its lap are looked up again before the change.
    if (question
        && AskQuestion({*question, QuestionButtons::OkAbort, QuestionAnswer::Yes})
            == QuestionAnswer::Yes) {
        InvalidateLapResult result;
        {
            const QMutexLocker lock(&session.input().InputLock);
            const int32_t now = FindOrAddCompetitor(session.model(), number, -1, false);
            result = InvalidateLap(session.model(), now, lap);
        }
        if (result.Invalidated)
            ShowUserMessage(UserMessageKind::Information, result.Message);
    }
    FormShow(nullptr);
}

void TF3::setClickedCell(int32_t row, int32_t column)
{
    ClickedRow = row;
    ClickedCol = column;
}

QString TF3::hintAt(int32_t row, int32_t column)
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return LapTimesHint(
        m_main.session().model(), m_lapTimes, checked(u"mnuShowAverages"_s), row, column);
}

// The clicked row plays no part: a double click anywhere in a column opens the card of the car
// named in that column's title.
void TF3::OpenTimeCard()
{
    if (ClickedCol <= 0 || ClickedCol >= m_lapTimes.ColumnCount || HeaderRow >= m_lapTimes.RowCount)
        return;
    try {
        m_main.openCommands().ShowTimeCard(m_lapTimes.cell(HeaderRow, ClickedCol).trimmed());
    } catch (const std::exception &) {
        // The card is not opened; the window stays as it is.
    }
}

void TF3::CopyToClipboard(bool raw)
{
    TextGrid text = TextGridOf(m_grid);
    // The letters are stripped from a copy of the grid's text, so the window itself does not
    // change. The loop starts at FirstLapRow and at column 1 to pass over the titles.
    if (!raw) {
        // Lap cells lose their state letters; the statistics and titles stay as shown.
        for (int row = FirstLapRow; row < text.rowCount(); ++row) {
            QStringList &cells = text.rows[size_t(row)];
            for (int column = 1; column < int(cells.size()); ++column) {
                if (hasDigit(cells[column]))
                    cells[column] = StripLapLetters(cells[column]);
            }
        }
    }
    // Tabs between the cells let a spreadsheet paste them into separate columns.
    QGuiApplication::clipboard()->setText(GridCopyText(text, false, u"\t"_s));
}

void TF3::CopyGraphicToClipboard()
{
    // The namespace is needed here because the member CopyToClipboard(bool) hides the free
    // function of the same name.
    vantrel::CopyToClipboard(m_grid);
}

void TF3::mnuSaveCSVClick()
{
    const std::optional<QString> file = AskSaveFileName({u"Save LapTimes as CSV file"_s,
        u"CSV file|*.csv|All Files|*.*"_s, u"csv"_s, QString(), QString()});
    if (!file)
        return;
    try {
        saveCsv(*file);
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
    }
}

// A failure to write leaves here as an exception. mnuSaveCSVClick turns it into an error message,
// and any other caller has to catch it too.
void TF3::saveCsv(const QString &fileName)
{
    SaveGridToCsv(m_grid, fileName);
}

QString TF3::printTitle(const QDateTime &printedAt)
{
    return SessionPrintTitle(m_main, windowTitle(), printedAt);
}

// The print time is handed in rather than read from the clock here, so the title carries the time
// of the print job.
void TF3::printPages(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)
{
    PrintGridPages(m_main, canvas, offsetY, m_grid, printTitle(printedAt));
}

void TF3::mnuPrintClick()
{
    PrintWindowPages(this, [this](PrintCanvas &canvas, int offsetY, const QDateTime &printedAt) {
        printPages(canvas, offsetY, printedAt);
    });
}

} // namespace vantrel
