/*
 * Lists the stints of the chosen cars in a grid and lets the user edit, insert and delete them.
 * The grid shows a copy: a refresh writes the stints from the session model into a database work
 * table and reloads the grid from there. A change goes to the model first, then to the Stints
 * table, then through a refresh. Questions are asked with InputLock released, so a stint is found
 * again by its key of car, laps and driver. One flag asks for a new work table, another holds the
 * column widths back until its fields are loaded.
 */
#include "windows/tfrmstintreport.h"

#include "analysis/stints/stintreport.h"
#include "common/dbtools.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/competitorregistry.h"
#include "model/pitstopedits.h"
#include "model/sessionmodel.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "store/stintrowwriter.h"
#include "windows/worktablegrid.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString StintFormName = u"frmStintReport"_s;
const QString StintCaption = u"Stint Times "_s;

struct StintMenuItem
{
    const char16_t *name; // a separator's name starts with "N"
    const char16_t *caption;
    bool checkable;
};

// These items are only created in this order; StintMenuOrder decides where they stand in the
// popup, so a new item needs its name in both lists.
constexpr StintMenuItem StintOwnItems[] = {
    {u"N3", u"-", false},
    {u"mnuIncludeFollowCars", u"Include Follow Cars", true},
    {u"mnuIncludeAllCars", u"Include All Cars", true},
    {u"mnuExcludeemptyPITLANEstops", u"Exclude empty PITLANE stops", false},
    {u"N2", u"-", false},
    {u"mnuDeleteStint", u"Delete Stint", false},
    {u"mnuEditStint", u"Edit Stint", false},
    {u"mnuInsertStint", u"Insert Stint", false},
};

// The popup in its order; "N1" stands for the separator before the column commands.
constexpr const char16_t *StintMenuOrder[] = {u"mnuRefresh", u"mnuPrint", u"mnuSaveCSV",
    u"mnuCopyImagetoClipboard", u"mnuCopyToClipboard", u"mnuClose", u"N1", u"mnuHideColumn",
    u"mnuResetColumns", u"Savelayout1", u"LoadLayout1", u"mnuSetFont", u"N3",
    u"mnuIncludeFollowCars", u"mnuIncludeAllCars", u"mnuExcludeemptyPITLANEstops", u"N2",
    u"mnuDeleteStint", u"mnuEditStint", u"mnuInsertStint"};

AnalysisWindowTraits stintReportTraits()
{
    AnalysisWindowTraits traits = WorkTableWindowTraits(StintFormName, StintCaption);
    traits.imageCopyCaption = u"Copy Image to Clipboard"_s;
    return traits;
}

} // namespace

TfrmStintReport::TfrmStintReport(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, stintReportTraits(), owner)
    , m_work(new WorkTableGrid(*this, main, {StintReportFields(), u"VU2_DriveTimesReport.dbg"_s}))
{
    // Comes after m_work is constructed, because addItems takes the Set Font handler off it.
    addItems();
    m_work->setCellRules([this](const WorkTableRows &rows, CellTable &cells) {
        StintReportCells(m_main.session().model(), rows, cells, cellOptions());
    });
    m_work->resetColumns = [this] { ResetColumns(); };
    // Load Layout rebuilds the table but, unlike an option item, writes no settings.
    m_work->layoutLoaded = [this] {
        m_rebuild = true;
        FormShow();
        update();
    };

    QTableView *view = grid();
    view->installEventFilter(this);
    connect(view, &QTableView::clicked, this,
        [this](const QModelIndex &index) { ActiveColumn = index.column(); });
    // The work grid's own double-click handler has to go, or both would run; dbgResultsDblClick
    // calls it by hand for a Car cell.
    disconnect(view, &QTableView::doubleClicked, m_work, nullptr);
    connect(view, &QTableView::doubleClicked, this,
        [this](const QModelIndex &index) { dbgResultsDblClick(index.column()); });
}

TfrmStintReport::~TfrmStintReport() = default;

void TfrmStintReport::addItems()
{
    QMenu *menu = popupMenu();
    // The frame's items under this window's names.
    item(u"mnuCopytoClipboard"_s)->setObjectName(u"mnuCopyToClipboard"_s);
    item(u"mnuCopyGraphicToClipboard"_s)->setObjectName(u"mnuCopyImagetoClipboard"_s);
    QAction *n1 = menu->addSeparator();
    n1->setObjectName(u"N1"_s);
    for (const StintMenuItem &entry : StintOwnItems) {
        const QString name = QString::fromUtf16(entry.name);
        QAction *action = entry.checkable || name.startsWith(u"mnu"_s)
            ? menu->addAction(QString::fromUtf16(entry.caption))
            : menu->addSeparator();
        action->setObjectName(name);
        action->setCheckable(entry.checkable);
    }
    item(u"mnuExcludeemptyPITLANEstops"_s)->setToolTip(u"Delete Empty PitStops"_s);
    menu->setToolTipsVisible(true);
    // removeAction takes an action out of the menu without deleting it and addAction puts it at
    // the end, so one pass through the list leaves the popup in that order. A name that is not
    // found is skipped.
    for (const char16_t *name : StintMenuOrder) {
        if (QAction *action = item(QString::fromUtf16(name))) {
            menu->removeAction(action);
            menu->addAction(action);
        }
    }
    // Refresh and the include items refill the table that is there.
    for (const QString &name :
        {u"mnuRefresh"_s, u"mnuIncludeFollowCars"_s, u"mnuIncludeAllCars"_s}) {
        QAction *action = item(name);
        // Removes the handlers that lead to this window so far, or a click would run them as well.
        // A checkable action has switched its check before it emits triggered, so choice reads the
        // new state.
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [this] { FormShow(); });
    }
    connect(item(u"mnuExcludeemptyPITLANEstops"_s), &QAction::triggered, this,
        &TfrmStintReport::DeleteEmptyPitStops);
    connect(item(u"mnuEditStint"_s), &QAction::triggered, this, &TfrmStintReport::EditStint);
    connect(item(u"mnuInsertStint"_s), &QAction::triggered, this, &TfrmStintReport::InsertStint);
    connect(item(u"mnuDeleteStint"_s), &QAction::triggered, this, &TfrmStintReport::DeleteStint);
    // After the grid's own save: the window's column file beside the section.
    connect(item(u"Savelayout1"_s), &QAction::triggered, this, &TfrmStintReport::saveColumnFile);
    // Set Font builds the table anew in the new font; a cancelled choice changes nothing.
    QAction *font = item(u"mnuSetFont"_s);
    disconnect(font, &QAction::triggered, m_work, nullptr);
    connect(font, &QAction::triggered, this, [this] {
        const QFont before = grid()->font();
        mnuSetFontClick();
        if (grid()->font() == before)
            return;
        m_rebuild = true;
        FormShow();
    });
}

bool TfrmStintReport::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

StintReportChoice TfrmStintReport::choice() const
{
    StintReportChoice c;
    c.IncludeFollowCars = checked(u"mnuIncludeFollowCars"_s);
    c.IncludeAllCars = checked(u"mnuIncludeAllCars"_s);
    c.TeamCars = m_main.settings().TeamCars;
    return c;
}

StintCellOptions TfrmStintReport::cellOptions() const
{
    const ProgramSettings &settings = m_main.settings();
    StintCellOptions o;
    o.ShowMinutes = m_main.menuOptions().ShowMinutes;
    o.Decimals = m_main.session().model().LiveSessionInfo.Decimals;
    o.WindowColor = settings.Colors.Application;
    o.ShadedColor = settings.Colors.Shaded;
    o.TeamCarColor = settings.Colors.TeamCar;
    o.HighlightColor = settings.Colors.Highlight;
    o.TitleColor = settings.Colors.Title;
    o.FontColor = fromQColor(grid()->palette().color(QPalette::Text));
    o.TeamCars = settings.TeamCars;
    return o;
}

void TfrmStintReport::setSetupTabHook(std::function<void()> hook)
{
    AnalysisWindow::setSetupTabHook(StintFormName, std::move(hook));
}

// The isHidden test keeps a repeated call on a shown window from rebuilding. The flag is set
// before the base call, so a compute that the show starts already sees it.
void TfrmStintReport::setVisible(bool visible)
{
    // The window's own show builds its table anew; a refresh refills it.
    if (visible && isHidden())
        m_rebuild = true;
    AnalysisWindow::setVisible(visible);
}

// Without live cars it returns before it touches m_rebuild, so a requested rebuild waits for the
// first compute that has some. If the table cannot be made the flag is cleared all the same, but
// m_tableMade, while still false, makes the next compute try again.
void TfrmStintReport::compute()
{
    LiveSession &session = m_main.session();
    {
        const QMutexLocker lock(&session.input().InputLock);
        // Without live cars the rows of the last refresh stay.
        if (session.model().LiveCompetitors.isEmpty())
            return;
    }
    if (m_rebuild || !m_tableMade)
        makeTable();
    m_rebuild = false;
    RefreshStintTimes();
}

// Drops the work table and creates it empty, then points the grid at it with the sort back on
// Lap_IN. When creation fails it returns before m_tableMade is set, so on a first attempt
// RefreshStintTimes stops after the title and font.
void TfrmStintReport::makeTable()
{
    const QString table = StintReportTableName();
    LiveSession &session = m_main.session();
    {
        const QMutexLocker lock(&session.input().InputLock);
        const QSqlDatabase db = session.database().connection();
        try {
            if (tableExists(db, table))
                deleteTable(db, table);
        } catch (const DatabaseError &) {
            // A table that will not go is emptied and refilled below.
        }
        try {
            // When the drop failed the table is still there and is used again, as creating it a
            // second time would fail.
            if (!tableExists(db, table))
                createTable(db, StintReportTableDef(table));
        } catch (const DatabaseError &error) {
            qWarning("frmStintReport: work table %s cannot be made: %s", qPrintable(table),
                error.what());
            return;
        }
    }
    m_work->setWorkTable(table);
    m_work->CurrentSort = u"Lap_IN"_s;
    m_work->PreviousSort.clear();
    m_work->setOrder({u"Lap_IN"_s, QString()});
    m_tableMade = true;
    // The widths wait for the reload in RefreshStintTimes, because the fields of the new table are
    // not loaded before that.
    m_widthsPending = true;
}

void TfrmStintReport::RefreshStintTimes()
{
    setWindowTitle(StintCaption);
    grid()->setFont(dialogFont());
    if (!m_tableMade)
        return;
    LiveSession &session = m_main.session();
    const StintReportChoice cars = choice();
    {
        const QMutexLocker lock(&session.input().InputLock);
        try {
            // A failed write is logged and the grid still reloads, from whatever the table then
            // holds.
            WriteStintReportTable(session.database().connection(), m_work->workTable(),
                StintReportRows(session.model(), cars));
        } catch (const std::exception &error) {
            qWarning("frmStintReport: the stints cannot be listed: %s", error.what());
        }
    }
    m_work->reload();
    if (m_main.menuOptions().UseAlternateSectionNames) {
        const QStringList fields = m_work->model()->fieldNames();
        QStringList labels;
        {
            const QMutexLocker lock(&session.input().InputLock);
            labels = StintSectionLabels(session.model(), fields);
        }
        for (int column = 0; column < labels.size(); ++column) {
            if (!labels.at(column).isEmpty())
                m_work->model()->setHeaderData(column, Qt::Horizontal, labels.at(column));
        }
    }
    if (m_widthsPending) {
        // Applied once for each table made, so widths the user sets later are not overwritten by a
        // refresh.
        m_widthsPending = false;
        applyCreationWidths();
    }
    // The pit windows' window figure means nothing here: its field stays out of sight.
    const int windowColumn = int(m_work->model()->fieldNames().indexOf(u"TimeInWindow"_s));
    if (windowColumn >= 0)
        grid()->setColumnHidden(windowColumn, true);
    const int rows = m_work->model()->rowCount();
    // Moves to the last row and keeps the column: with 12 rows that is row 11. Without a current
    // cell the column is -1, which becomes 0. An edit therefore has to read currentKey before it
    // refreshes.
    if (rows > 0) {
        const int column = std::max(grid()->currentIndex().column(), 0);
        grid()->setCurrentIndex(m_work->model()->index(rows - 1, column));
    }
}

// Widths measured from the field and the font come first, and the saved column file may then
// replace them. The texts are measured in the grid's font, so RefreshStintTimes sets that before
// it calls this.
void TfrmStintReport::applyCreationWidths()
{
    QTableView *view = grid();
    const QFontMetrics metrics(view->font());
    const auto textWidth
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    const QStringList fields = m_work->model()->fieldNames();
    for (int column = 0; column < fields.size(); ++column)
        view->setColumnWidth(column, StintColumnWidth(fields.at(column), textWidth));
    const QString file = m_work->layoutFile();
    if (QFileInfo::exists(file))
        LoadColumnSet(*view, file); // a file that does not fit changes nothing
    m_work->fitColumns();
}

// Keeps the work table and its sort. It does not set m_widthsPending, so the saved column file is
// not loaded over the reset.
void TfrmStintReport::ResetColumns()
{
    ResetColumnSet(*grid());
    grid()->setFont(dialogFont());
    runSetupTabHook();
    RefreshStintTimes();
}

void TfrmStintReport::saveColumnFile()
{
    if (m_work->model()->columnCount() > 2)
        SaveColumnSet(*grid(), m_work->layoutFile());
}

void TfrmStintReport::DeleteEmptyPitStops()
{
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        // Qualified, because the plain name would find this method itself.
        vantrel::DeleteEmptyPitStops(session.model());
    }
    m_rebuild = true;
    FormShow();
}

// A Car cell goes to the work grid's own handler, even with Shift held, as it is tested first.
// Shift on another cell inserts a stint. Otherwise a boundary field is passed on by name, and any
// other field as an empty name, the same as from the Edit Stint item.
void TfrmStintReport::dbgResultsDblClick(int column)
{
    const QStringList fields = m_work->model()->fieldNames();
    const int row = grid()->currentIndex().row();
    const int car = m_work->rows().fieldIndex(u"Car"_s);
    if (ActiveColumn < 0 || row < 0 || row >= int(m_work->rows().rows.size()) || car < 0
        || column < 0 || column >= fields.size())
        return;
    if (m_work->rows().rows[size_t(row)].value(car).isNull())
        return;
    const QString field = fields.at(column);
    if (field == u"Car"_s) {
        m_work->dbgResultsDblClick(row);
        return;
    }
    if (KeyShiftState.testFlag(Qt::ShiftModifier)) {
        InsertStint();
        return;
    }
    static const QStringList boundaryFields {
        u"TOD_IN"_s, u"TOD_OUT"_s, u"Elapsed_IN"_s, u"Elapsed_OUT"_s, u"Lap_IN"_s, u"Lap_OUT"_s};
    EditStintField(boundaryFields.contains(field) ? field : QString());
}

// Builds the key from the row as the grid shows it, so it names the stint as it stood at the last
// refresh. A missing field reads as a null value: without a car there is no key, while a missing
// lap becomes 0 and a missing driver an empty text.
std::optional<StintKey> TfrmStintReport::currentKey() const
{
    const WorkTableRows &rows = m_work->rows();
    const int row = grid()->currentIndex().row();
    if (row < 0 || row >= int(rows.rows.size()))
        return std::nullopt;
    const QVariantList &values = rows.rows[size_t(row)];
    const auto value = [&](const QString &field) { return values.value(rows.fieldIndex(field)); };
    if (value(u"Car"_s).isNull())
        return std::nullopt;
    StintKey key;
    key.Car = value(u"Car"_s).toString();
    key.StartLap = value(u"Lap_IN"_s).toInt();
    key.EndLap = value(u"Lap_OUT"_s).toInt();
    key.Driver = value(u"Driver"_s).toString();
    return key;
}

namespace {

// Cancel accepts the value shown.
QString askStintText(const QString &title, const QString &prompt, const QString &value)
{
    return AskText({title, prompt, value}).value_or(value);
}

} // namespace

// Asks for one end of a stint, first the lap and then the time, because the proposed time depends
// on the lap. For a stint lap of 20 the answer 23 makes changedLap 23; the answer 20 leaves it
// unset, and so does an answer that yields no lap.
void TfrmStintReport::askBoundary(const QString &title, StintBoundary boundary, bool timeOfDay,
    const QString &lapPrompt, const QString &car, int32_t lap, int32_t time,
    std::optional<int32_t> &lapAnswer, std::optional<int32_t> &timeAnswer)
{
    lapAnswer = StintLapAnswer(askStintText(title, lapPrompt, QString::number(lap)));
    const int32_t shownLap = lapAnswer.value_or(lap);
    const std::optional<int32_t> changedLap
        = lapAnswer && *lapAnswer != lap ? lapAnswer : std::nullopt;
    LiveSession &session = m_main.session();
    QString proposal;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // A negative index means no such car, and the empty competitor takes its place. found may
        // refer into the model, so only the finished text leaves the lock.
        const int32_t index = FindOrAddCompetitor(model, car, -1, false);
        const TCompetitorInfo none;
        const TCompetitorInfo &found = index >= 0 ? model.LiveCompetitors[index] : none;
        proposal = StintTimeText(
            model, StintTimeProposal(model, found, time, changedLap, boundary, timeOfDay));
    }
    const QString answer
        = askStintText(title, StintTimePrompt(boundary, timeOfDay, shownLap), proposal);
    // The answer is read with the help of the model, so the lock is taken again; it was free while
    // the prompt was open.
    const QMutexLocker lock(&session.input().InputLock);
    timeAnswer = timeOfDay ? StintTimeOfDayAnswer(session.model(), answer)
                           : StintElapsedAnswer(session.model(), answer);
}

// Makes the change and writes the Stints table in one hold of InputLock. The result of change is
// not used: the table is written after a false too, but an exception in change skips the write.
// The grid is refreshed after the lock is released, because RefreshStintTimes takes it itself.
void TfrmStintReport::commitStintChange(const std::function<bool(SessionModel &model)> &change)
{
    LiveSession &session = m_main.session();
    {
        const QMutexLocker lock(&session.input().InputLock);
        try {
            change(session.model());
            WriteStintsTable(session.model(), session.database().connection(), true);
        } catch (const std::exception &error) {
            qWarning("frmStintReport: the stints cannot be written: %s", error.what());
        }
    }
    RefreshStintTimes();
}

void TfrmStintReport::EditStint()
{
    if (currentKey())
        EditStintField(QString());
}

// The stint is copied under InputLock, the questions run without it, and the change is then made
// by the key, as the feed may have altered the stints meanwhile.
void TfrmStintReport::EditStintField(const QString &field)
{
    const std::optional<StintKey> key = currentKey();
    if (!key)
        return;
    TStint stint;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const std::optional<StintPlace> place = FindStint(session.model(), *key);
        if (!place)
            return;
        stint = session.model().LiveCompetitors[place->Car].Stints[place->Stint];
    }
    const StintQuestions q = StintQuestionsFor(field);
    const QString title = u"Edit Stint"_s;
    StintValues values;
    // Start asks for the time of day and StartElapsed for the elapsed time; with both set the time
    // of day is asked. A boundary that is not asked about leaves its lap and time unset.
    if (q.Start || q.StartElapsed)
        askBoundary(title, StintBoundary::Start, q.Start, u"StartLap"_s, key->Car, stint.StartLap,
            stint.StartTime, values.StartLap, values.StartTime);
    if (q.Driver)
        values.Driver = askStintText(title, u"Driver"_s, stint.DriverName);
    if (q.End || q.EndElapsed)
        askBoundary(title, StintBoundary::End, q.End, u"EndLap"_s, key->Car, stint.EndLap,
            stint.EndTime, values.EndLap, values.EndTime);
    commitStintChange([&](SessionModel &model) { return vantrel::EditStint(model, *key, values); });
}

// The current stint supplies the proposals for the new one: laps, times and driver. Both ends are
// asked for by time of day. If it starts on lap 12, the first prompt reads "StartLap (>12)".
void TfrmStintReport::InsertStint()
{
    const std::optional<StintKey> key = currentKey();
    if (!key)
        return;
    TStint found;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        const std::optional<StintPlace> place = FindStint(session.model(), *key);
        if (!place)
            return;
        found = session.model().LiveCompetitors[place->Car].Stints[place->Stint];
    }
    const QString title = u"Insert Stint"_s;
    StintValues values;
    askBoundary(title, StintBoundary::Start, true, u"StartLap (>%1)"_s.arg(found.StartLap),
        key->Car, found.StartLap, found.StartTime, values.StartLap, values.StartTime);
    values.Driver = askStintText(title, u"Driver"_s, found.DriverName);
    askBoundary(title, StintBoundary::End, true, u"EndLap"_s, key->Car, found.EndLap, found.EndTime,
        values.EndLap, values.EndTime);
    commitStintChange(
        [&](SessionModel &model) { return vantrel::InsertStint(model, *key, values); });
}

void TfrmStintReport::DeleteStint()
{
    const std::optional<StintKey> key = currentKey();
    if (!key)
        return;
    bool found = false;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        found = FindStint(session.model(), *key).has_value();
    }
    // No question is asked when the stint is gone, and confirmed is then false. The three texts go
    // to one arg call, which fills them in a single pass, so a "%2" in a car number would not be
    // taken for a placeholder.
    const bool confirmed = found
        && AskQuestion({u"Delete Stint for Car #%1 from Lap %2 to Lap %3."_s.arg(
                            key->Car, QString::number(key->StartLap), QString::number(key->EndLap)),
               QuestionButtons::YesNo, QuestionAnswer::Yes})
            == QuestionAnswer::Yes;
    // Answered or not, the Stints table is written anew from the stints.
    commitStintChange(
        [&](SessionModel &model) { return confirmed && vantrel::DeleteStint(model, *key); });
}

// Keeps the modifiers of the last key pressed in the grid for dbgResultsDblClick, and the release
// of any key clears them. The event still goes on to the base filter, whose answer decides whether
// the grid gets it.
bool TfrmStintReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid()) {
        if (event->type() == QEvent::KeyPress) {
            KeyShiftState = static_cast<QKeyEvent *>(event)->modifiers();
        } else if (event->type() == QEvent::KeyRelease) {
            KeyShiftState = {};
            grid()->viewport()->update();
        }
    }
    return AnalysisWindow::eventFilter(watched, event);
}

void AttachStintReport(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmStintReport"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmStintReport(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmstintreport.cpp"
