/*
 * Turns menu clicks into calls on the live session and reports what came back. The constructor
 * binds menu items to methods by item name; each method then calls the session, or the display
 * refresh for the reset. A refusal because the feed is being decoded ends in one shared message,
 * while exceptions end in a message box or a program log line, depending on the command. Clearing
 * the windows is a separate entry point that resizes and empties the grids, then signals other
 * windows to follow.
 */
#include "shell/sessioncommands.h"

#include "feed/displayrefresh.h"
#include "session/livesession.h"
#include "session/sessioncommandtexts.h"
#include "shell/gridcopy.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>
#include <QTableView>

#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The grids keep five rows: the title row (the header) and four empty ones.
constexpr int ClearedGridRows = 4;
// Applied to the live sections grid only while the mnuResetonNewSession item is checked; otherwise
// its columns stay.
constexpr int ResetLiveSectionColumns = 12;

// Grows or shrinks a grid's model to rows and columns (-1 leaves that count alone); the title
// row is the model's header, so the rows counted are the grid's rows below it.
void resizeGridModel(QTableView *grid, int rows, int columns)
{
    // A missing grid, or a grid without a model, is left alone, so callers need not check either.
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    // Rows change at the end only, so the first ones keep their place: with a target of 4, a model
    // of 7 rows loses 3 from index 4, and a model of 2 gains 2 at index 2.
    if (rows >= 0 && model->rowCount() > rows)
        model->removeRows(rows, model->rowCount() - rows);
    else if (rows >= 0 && model->rowCount() < rows)
        model->insertRows(model->rowCount(), rows - model->rowCount());
    if (columns >= 0 && model->columnCount() > columns)
        model->removeColumns(columns, model->columnCount() - columns);
    else if (columns >= 0 && model->columnCount() < columns)
        model->insertColumns(model->columnCount(), columns - model->columnCount());
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

SessionCommands::SessionCommands(TfrmMain &window)
    : QObject(&window)
    , m_window(window)
{
    // Binding goes by menu item name, so a name here must match the menu's spelling; a new command
    // needs one more row.
    const std::pair<const char16_t *, void (SessionCommands::*)()> commands[] = {
        {u"mnuNew", &SessionCommands::ClearData},
        {u"mnuNewDatabase", &SessionCommands::NewDatabase},
        {u"mnuNewLogfile", &SessionCommands::mnuNewLogfileClick},
        {u"mnuNewTrack", &SessionCommands::mnuNewTrackClick},
        {u"mnuNewWeather", &SessionCommands::mnuNewWeatherClick},
        {u"mnuCopyDatabase", &SessionCommands::mnuCopyDatabaseClick},
        {u"mnuCreateTimeCardtable", &SessionCommands::mnuCreateTimeCardtableClick},
        {u"mnuInsertMessage", &SessionCommands::mnuInsertMessageClick},
        {u"mnuReset", &SessionCommands::mnuResetClick},
    };
    for (const auto &[name, command] : commands) {
        // A name the menus do not know is skipped, and that command then simply has no menu item.
        if (QAction *item = window.menus().item(QString::fromUtf16(name)))
            connect(item, &QAction::triggered, this, command);
    }
    // The list widget is looked up when the signal arrives, not now, so it may be absent at either
    // time.
    connect(&window.session().announcements(), &AnnouncementLines::cleared, this, [this] {
        if (QListWidget *list = m_window.ui().lstAnnouncements)
            list->clear();
    });
}

void SessionCommands::refused(const QString &command)
{
    // Shared by the commands whose session call can decline while decoding runs; command is the
    // name the user reads at the start of the message.
    ShowUserMessage(
        UserMessageKind::Information, command + u": the feed is being decoded. Try again."_s);
}

void SessionCommands::ClearData()
{
    DisplayRefresh *refresh = m_window.displayRefresh();
    // The display is marked busy for the whole reset, and each way out, the exception path
    // included, has to take the mark off again.
    if (refresh)
        refresh->setDisplayBusy(true);
    bool done = false;
    try {
        done = m_window.session().newSession();
    } catch (...) {
        if (refresh)
            refresh->setDisplayBusy(false);
        throw;
    }
    if (refresh)
        refresh->setDisplayBusy(false);
    // Asked after the busy mark is gone, so the message does not hold the display busy while it is
    // open.
    if (!done)
        refused(u"New Session"_s);
}

void SessionCommands::clearSessionWindows()
{
    MainWindowUi &ui = m_window.ui();
    // Row counts are set before the contents are cleared. The fastest splits grid keeps its size
    // and is only emptied below.
    for (QTableView *grid : {ui.sgdSessionResults, ui.sgdLiveSections})
        resizeGridModel(grid, ClearedGridRows, -1);
    for (QTableView *grid : {ui.sgdSessionResults, ui.sgdLiveSections, ui.sgdFastestSplits})
        ClearStringGrid(grid);
    QAction *reset = m_window.menus().item(u"mnuResetonNewSession"_s);
    if (reset && reset->isChecked())
        resizeGridModel(ui.sgdLiveSections, -1, ResetLiveSectionColumns);
    // Sent last, so receivers find the main grids already reset.
    emit sessionWindowsCleared();
}

void SessionCommands::NewDatabase()
{
    LiveSession &session = m_window.session();
    std::optional<LiveSession::NewDatabaseResult> result;
    try {
        // Two outcomes are kept apart: an exception means the database could not be opened, an
        // empty result means the session declined because of decoding.
        result = session.newDatabase(session.now());
    } catch (const std::exception &error) {
        ShowUserMessage(UserMessageKind::Error, u"New database not opened: "_s + errorText(error));
        return;
    }
    if (!result)
        refused(u"New Database"_s);
}

void SessionCommands::mnuNewLogfileClick()
{
    try {
        m_window.session().newLogFile();
    } catch (const std::exception &error) {
        // A failure here goes to the program log without a message box, unlike the database
        // commands.
        m_window.programLog().write(u"*** New Log File: "_s + errorText(error));
    }
}

void SessionCommands::mnuNewTrackClick()
{
    m_window.session().newTrack();
}

void SessionCommands::mnuNewWeatherClick()
{
    m_window.session().newWeather();
}

void SessionCommands::mnuCopyDatabaseClick()
{
    LiveSession &session = m_window.session();
    const QString defaultName
        = CopyDatabaseDefaultName(session.sessionDatabaseFile(), session.now());
    SaveFilePrompt prompt;
    prompt.title = u"Save Session Database"_s;
    prompt.filter = u"Database|*.db|All Files|*.*"_s;
    prompt.defaultExtension = u".db"_s;
    prompt.fileName = defaultName;
    // The folder is taken from the suggested name, so the dialog still opens there if no file name
    // is offered.
    prompt.folder = QFileInfo(defaultName).absolutePath();
    const std::optional<QString> file = AskSaveFileName(prompt);
    if (!file)
        return;
    QString error;
    // The error text is filled for the message of the Failed case; Done and Busy do not read it.
    switch (session.copyDatabase(*file, &error)) {
    case LiveSession::CommandResult::Done:
        m_window.AddAnnouncement(
            u"Database copied to "_s + *file + CommandTimeStamp(session.now()));
        break;
    case LiveSession::CommandResult::Busy:
        refused(u"Copy Database"_s);
        break;
    case LiveSession::CommandResult::Failed:
        ShowUserMessage(
            UserMessageKind::Error, u"Database NOT copied to "_s + *file + u": "_s + error);
        break;
    }
}

void SessionCommands::mnuCreateTimeCardtableClick()
{
    try {
        m_window.session().buildTimeCardTable();
    } catch (const std::exception &error) {
        ShowUserMessage(
            UserMessageKind::Error, u"TimeCard table not created: "_s + errorText(error));
    }
}

void SessionCommands::mnuInsertMessageClick()
{
    const std::optional<QString> text
        = AskText({u"Add Comment"_s, u"Insert Message in Logfile"_s, QString()});
    // A cancelled box still leaves its mark in the log, with no text.
    try {
        m_window.session().insertMessage(text.value_or(QString()));
    } catch (const std::exception &error) {
        m_window.programLog().write(u"*** Insert Message: "_s + errorText(error));
    }
}

void SessionCommands::mnuResetClick()
{
    // Takes off a busy mark before starting the refresh, which gets the display going again if it
    // was left marked. Without a display refresh the command does nothing.
    if (DisplayRefresh *refresh = m_window.displayRefresh()) {
        refresh->setDisplayBusy(false);
        refresh->start();
    }
}

} // namespace vantrel

#include "moc_sessioncommands.cpp"
