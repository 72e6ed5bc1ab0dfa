/*
 * Builds the grid views of the program and runs the results grid: its installation, its refresh
 * and its default column set. A refresh collects the window's checks, settings and feed state, has
 * RefreshSessionResults produce the table, then StyleResultsTable colour it, and only then gives
 * it to the model, which tells the view what changed. The model's cells are also input to the next
 * pass, so they must stay untouched until the current one has finished. The two overlay labels
 * likewise serve as their own memory: they are read before the pass and written after it.
 */
#include "grids/resultsgrid.h"

#include "analysis/results/columnsizing.h"
#include "analysis/results/defaultcolumns.h"
#include "analysis/results/resultsrefresh.h"
#include "analysis/results/resultsstyle.h"
#include "feed/inputthread.h"
#include "grids/columnfit.h"
#include "grids/gridcelldelegate.h"
#include "grids/gridheaderview.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsinteraction.h"
#include "grids/resultspictures.h"
#include "grids/windowoptions.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/displaytemplates.h"
#include "shell/mainframecommands.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/programsettings.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTime>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The feed's silence as the warning needs it: seconds since the intake last
// handed a line to the main thread. Lives beside the view; main thread.
class FeedSilence : public QObject
{
public:
    explicit FeedSilence(QObject *parent)
        : QObject(parent)
    {
        // feedSilence finds the object again by this name, so the two strings must stay equal.
        setObjectName(u"resultsFeedSilence"_s);
        // Started at once, so that elapsed() is valid even if no intake ever appears; the silence
        // then counts from the creation of this object.
        m_sinceLine.start();
    }

    // Gives the whole seconds since the last line and, on the way, follows a change of intake. It
    // has to be called regularly, because a new intake is noticed and connected only here.
    int32_t seconds(TInputThread *intake)
    {
        // m_intake turns null by itself when the intake is destroyed, so a new one at the same
        // address is still recognised as new. If the session has no intake then either, both sides
        // are null and the count simply runs on.
        if (intake != m_intake) {
            // A new intake (start-up, reconnection set-up): its lines restart the
            // count.
            m_intake = intake;
            m_sinceLine.restart();
            if (intake)
                connect(
                    intake, &TInputThread::lineReceived, this, [this] { m_sinceLine.restart(); });
        }
        // Milliseconds are cut to whole seconds, 12900 giving 12, and capped at 1000000 so that
        // the value fits 32 bits however long the program runs.
        return int32_t(std::min<qint64>(m_sinceLine.elapsed() / 1000, 1000000));
    }

private:
    QPointer<TInputThread> m_intake;
    QElapsedTimer m_sinceLine;
};

// Returns the view's silence counter, creating it on the first call. As a child of the view it is
// deleted with it.
FeedSilence *feedSilence(QTableView *view)
{
    // FeedSilence has no Q_OBJECT macro, so findChild cannot search for its type; the search goes
    // by name among direct children, and the cast relies on no other child using that name.
    auto *silence = static_cast<FeedSilence *>(
        view->findChild<QObject *>(u"resultsFeedSilence"_s, Qt::FindDirectChildrenOnly));
    return silence ? silence : new FeedSilence(view);
}

LapTimeRemainingMode ltrMode(TfrmMain &window)
{
    static const std::pair<const char16_t *, LapTimeRemainingMode> items[] = {
        {u"mnuLTR_AverageLap", LapTimeRemainingMode::AverageLap},
        {u"mnuLTR_BestLap", LapTimeRemainingMode::BestLap},
        {u"mnuLTR_LastLap", LapTimeRemainingMode::LastLap},
        {u"mnuLTR_P1AverageLap", LapTimeRemainingMode::LeaderAverageLap},
        {u"mnuLTR_P1BestLap", LapTimeRemainingMode::LeaderBestLap},
        {u"mnuLTR_P1LastLap", LapTimeRemainingMode::LeaderLastLap},
    };
    // The first checked item in table order decides; with none checked the average lap is used,
    // the same as for the first entry.
    for (const auto &[name, mode] : items) {
        if (MenuChecked(window, QString::fromUtf16(name)))
            return mode;
    }
    return LapTimeRemainingMode::AverageLap;
}

// Reads text and colours back from the label, so no separate copy of the overlay's state has to be
// kept in step with it.
OverlayText overlayTextOf(const QLabel *label)
{
    return {label->text(), fromQColor(label->palette().color(QPalette::Window)),
        fromQColor(label->palette().color(QPalette::WindowText))};
}

void showOverlay(QLabel *label, const OverlayText &overlay)
{
    // An unchanged overlay is left alone, which spares the label a new palette and a repaint at
    // every refresh.
    if (overlayTextOf(label) == overlay)
        return;
    label->setText(overlay.Text);
    // Works on a copy of the present palette, so the roles not set here keep their colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, toQColor(overlay.Color));
    palette.setColor(QPalette::WindowText, toQColor(overlay.FontColor));
    label->setPalette(palette);
}

// The checks, settings and feed state the results pass reads, as the window
// holds them now.
ResultsRefreshInput resultsRefreshInput(
    TfrmMain &window, QTableView *view, const GridTableModel &model)
{
    ResultsRefreshInput in;
    in.Codes = model.titles();
    in.Options.ShowAsSpeed = MenuChecked(window, u"mnuResultsShowAsSpeed"_s);
    in.Options.FullName = MenuChecked(window, u"mnuFullName"_s);
    in.Options.LiveGapOnTrack = MenuChecked(window, u"mnuLiveGapOnTrack"_s);
    in.Options.IncludeTowCar = MenuChecked(window, u"mnuIncludeTowCar"_s);
    in.Options.LtrMode = ltrMode(window);
    in.Options.ResultsDigits = window.settings().ResultsDigits;
    in.Options.LTRThreshold = window.settings().LTRThreshold;
    in.Options.ExcludeOtherClasses = MenuChecked(window, u"mnuExcludeOtherClasses"_s);
    in.Options.LapFactor = window.settings().LapFactor;
    // Without display templates MinimumRequiredPitTime keeps the default of the options type.
    if (const DisplayTemplates *templates = window.displayTemplates())
        in.Options.MinimumRequiredPitTime = templates->extras().MinimumRequiredTime;
    in.Options.HoldTime = window.settings().HoldTime;
    in.SortByQRankPlus = MenuChecked(window, u"mnuSortByQRankPlus"_s);
    in.SortByNonTowRank = MenuChecked(window, u"mnuSortByNTR"_s);
    in.SortByQRank = MenuChecked(window, u"mnuSortbyQRank"_s);
    in.QRankLap = window.settings().QRankLap;
    in.SortScoreboard = MenuChecked(window, u"mnuSortScoreboard"_s);
    // Class entries go over in menu order with their check state, separators left out; without the
    // submenu the list stays empty.
    if (const QAction *classes = window.menus().item(u"mnuClasses"_s); classes && classes->menu()) {
        for (const QAction *action : classes->menu()->actions()) {
            if (!action->isSeparator())
                in.ClassItems.push_back({action->text(), action->isChecked()});
        }
    }

    FeedConnectionState &feed = in.Connection;
    const QAction *play = window.menus().item(u"mnuPlay"_s);
    feed.PlayEnabled = play && play->isEnabled();
    const QWidget *remote = window.startupWindow(u"frmReplayRemote"_s);
    // True only for a replay remote that exists and is not visible; a window that was never made
    // does not count as hidden.
    feed.ReplayRemoteHidden = remote && !remote->isVisible();
    TInputThread *intake = window.session().inputThread();
    feed.InputSocketExists = intake != nullptr;
    // Without an intake the connection's address, port and connected flag keep their defaults.
    if (intake) {
        feed.SocketConnected = intake->socketConnected();
        feed.Address = intake->socketAddr();
        // A port text that is not a number becomes 0.
        feed.Port = uint16_t(intake->socketPort().toUInt());
    }
    // Asked even without an intake, so the silence goes on counting while there is none.
    feed.IdleSeconds = feedSilence(view)->seconds(intake);
    // The hook may be unset, which counts as not connected; calling it without the test would
    // fail.
    feed.BridgeConnected = window.hooks().bridgeConnected && window.hooks().bridgeConnected(window);
    in.ClockSecond = QTime::currentTime().second();
    in.CarsInPit = overlayTextOf(window.ui().txtCarsInPit);
    in.Announcements = overlayTextOf(window.ui().txtAnnouncements);
    // A pointer into the model, not a copy: the input may be used only until the model's cells are
    // next replaced. UpdateResultsGrid keeps to this by calling setCells after the pass.
    in.Previous = &model.cells();
    return in;
}

// The colour settings and checks the styles read, as the window holds them now.
ResultsStyleOptions resultsStyleOptions(TfrmMain &window)
{
    const ProgramSettings &s = window.settings();
    ResultsStyleOptions o;
    o.Grid = WindowGridStyle(window);
    o.LappedCarColor = s.Colors.LappedCar;
    o.SessionBestColor = s.Colors.SessionBest;
    o.PersonalBestColor = s.Colors.PersonalBest;
    o.WarnColor = s.Colors.Warn;
    o.AlertColor = s.Colors.Alert;
    o.HoldTime = s.HoldTime;
    o.FuelCapacity = s.FuelCapacity;
    // Read from the same item as in resultsRefreshInput, so styles and rows follow the same class
    // rule.
    o.ExcludeOtherClasses = MenuChecked(window, u"mnuExcludeOtherClasses"_s);
    o.HeatMap = MenuChecked(window, u"mnuHeatMap"_s);
    return o;
}

// A style that failed: the caption names the grid and the cell with the
// rectangle the view gives it now (row 0 is the title row).
void reportStyleFailure(TfrmMain &window, QTableView *view, const CellStyleFailure &failure)
{
    QRect rect;
    // Data rows count from 1 here, so failure row 3 is model row 2. The title row is no model row,
    // and its rectangle has to come from the header.
    if (failure.Row == 0) {
        const QHeaderView *header = view->horizontalHeader();
        rect = QRect(header->sectionViewportPosition(failure.Column), 0,
            header->sectionSize(failure.Column), header->height());
    } else {
        rect = view->visualRect(view->model()->index(failure.Row - 1, failure.Column));
    }
    // QRect's right and bottom are the last pixels inside, so 1 is added to give the edges: a cell
    // 45 wide at 10 has right() 54 and is reported as 55.
    window.setWindowTitle(DrawCellErrorCaption(view->objectName(), failure.Column, failure.Row,
        rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1));
}

} // namespace

// Makes an empty grid view with header, model and delegate, all children of the view and deleted
// with it. The caller places the view, or owns it when no parent is given.
QTableView *MakeGridView(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setHorizontalHeader(new GridHeaderView(view));
    auto *model = new GridTableModel(view);
    view->setModel(model);
    view->setItemDelegate(new GridCellDelegate(view));
    // Hidden, the vertical header still decides the row heights, which is why its section sizes
    // are set here and by the callers.
    view->verticalHeader()->hide();
    view->verticalHeader()->setMinimumSectionSize(1);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // No gesture starts an edit by itself; a grid with editable columns has to set its own
    // triggers.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    // A number cut at its left edge reads as another number: each refresh widens the columns to
    // their texts.
    QObject::connect(
        model, &GridTableModel::cellsReplaced, view, [view] { FitColumnsToCells(*view, *view); });
    return view;
}

GridTableModel *GridModelOf(const QTableView *view)
{
    // Null for a missing view and for a view with another kind of model, so callers need one test
    // for both.
    return view ? qobject_cast<GridTableModel *>(view->model()) : nullptr;
}

void InstallResultsGrid(TfrmMain &window)
{
    QTableView *view = MakeGridView();
    // A new default size resizes every column, so it comes before the columns do.
    const QFontMetrics metrics(window.ui().sgdSessionResults->font());
    view->verticalHeader()->setDefaultSectionSize(metrics.height() + 2);
    // Wide enough for a time of this length in the grid's font; the 5 pixels equal the margin that
    // the cell painter leaves beside a text.
    view->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(u"0:00.0000"_s) + 5);
    if (auto *delegate = qobject_cast<GridCellDelegate *>(view->itemDelegate())) {
        // The pictures live as long as the grid's view and its delegate.
        auto pictures = std::make_shared<ResultsPictures>(
            [&window] { return window.session().folders().dataFolder; });
        // The delegate's function shares ownership of the pictures, which keeps them alive after
        // this function returns.
        delegate->setImageSource([pictures](const QString &key, const QSize &cell) {
            return pictures->picture(key, cell);
        });
    }
    window.frameCommands().installGrid(u"sgdSessionResults"_s, view);
    // It is given only the window, so the new view has to be installed before.
    InstallResultsInteraction(window);
}

void UpdateResultsGrid(TfrmMain &window)
{
    QTableView *view = window.ui().sgdSessionResults;
    GridTableModel *model = GridModelOf(view);
    if (!model)
        return;
    view->setShowGrid(MenuChecked(window, u"mnuGridborders"_s));
    SessionModel &session = window.session().model();
    // The input is a temporary that ends with this statement, and its pointer to the model's
    // present cells with it.
    ResultsRefresh pass = RefreshSessionResults(session, resultsRefreshInput(window, view, *model));
    // The pass can withdraw this sort order; the menu item is unchecked so that the next refresh
    // no longer asks for it.
    if (pass.UncheckSortByQRankPlus) {
        if (QAction *item = window.menus().item(u"mnuSortByQRankPlus"_s))
            item->setChecked(false);
    }
    // Turns each row's index into a car number. An index below 0 or past the list gives an empty
    // text instead of being skipped, so the list keeps one entry per row. This must happen before
    // pass.RowCars is moved into the style input.
    QStringList rowCars;
    for (const int32_t car : pass.RowCars)
        rowCars.append(car >= 0 && car < session.ViewCompetitors.length()
                ? session.ViewCompetitors[car].Number
                : QString());
    SetResultsRowCars(view, std::move(rowCars));
    ResultsStyleInput input;
    input.RowCars = std::move(pass.RowCars);
    input.PositionGains = std::move(pass.PositionGains);
    input.HeatMapScale = window.HeatMap();
    // Styling comes before setCells: the table is moved away there, and the model compares styles
    // as well as texts to find what changed.
    const std::vector<CellStyleFailure> failures
        = StyleResultsTable(pass.Cells, session, input, resultsStyleOptions(window));
    model->setCells(std::move(pass.Cells));
    showOverlay(window.ui().txtCarsInPit, pass.CarsInPit);
    showOverlay(window.ui().txtAnnouncements, pass.Announcements);
    if (!pass.Caption.isEmpty())
        window.setWindowTitle(pass.Caption);
    // Only the first failure is shown. It comes last, so its caption replaces the pass's own, and
    // after setCells, so the rectangle is measured in the updated grid.
    if (!failures.empty())
        reportStyleFailure(window, view, failures.front());
}

void SetDefaultResultsColumns(TfrmMain &window)
{
    QString runType;
    {
        // The lock covers only the copy of the run type; the column work below runs on that copy
        // without holding up the input.
        const QMutexLocker lock(&window.session().input().InputLock);
        runType = window.session().model().LiveSessionInfo.RunType;
    }
    const DefaultResultsLayout layout = DefaultResultsColumnsFor(runType);
    QTableView *grid = window.ui().sgdSessionResults;
    // Sized as the column-size rule wants a new set: every column at the default time width,
    // then the columns with a sample text (names, numbers) to that text.
    const QFontMetrics metrics(grid->font());
    const auto textWidth
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    // The zeros stand for columns without a width so far, one for each code. The result is read by
    // the same index below.
    const std::vector<int32_t> widths
        = SizeResultsColumns(layout.Codes, std::vector<int32_t>(size_t(layout.Codes.size()), 0),
            textWidth, window.settings().ResultsDigits, true);
    std::vector<GridColumn> columns;
    // at() checks the index, so a width list shorter than the codes would throw and not read past
    // its end.
    for (qsizetype n = 0; n < layout.Codes.size(); ++n)
        columns.push_back({layout.Codes.at(n), widths.at(size_t(n))});
    MainWindowUi::setGridColumns(grid, columns);
    // Column 2 is the third, so the table needs more than 2 columns. The table takes ownership of
    // the new header item.
    if (QTableWidget *status = window.ui().sgdSessionStatus; status && status->columnCount() > 2)
        status->setHorizontalHeaderItem(2, new QTableWidgetItem(layout.StatusColumnTitle));
    grid->viewport()->update();
}

} // namespace vantrel
