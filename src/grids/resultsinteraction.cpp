/*
 * Turns mouse, key and wheel events on the results grid and the live-sections grid into commands
 * on the main window. One event filter object hangs under the results view and is found again by
 * its object name, so the free functions reach its state through the view alone. Cell double
 * clicks go through LaunchTimeCardFromResults, which opens a time card or, for the Status column,
 * asks for a new status. Rows passed to it count the titles as row 0, while models and rowCars
 * count from the first data row, so callers add 1 and it takes 1 off again.
 */
#include "grids/resultsinteraction.h"

#include "model/carselection.h"
#include "model/competitorregistry.h"
#include "session/livesession.h"
#include "shell/correctioncommands.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The first column whose title reads `title`, letter case ignored; -1 when none does.
int columnTitled(const QTableView *view, const QString &title)
{
    // Gives -1 for a view without a model too, so callers need only one test.
    const QAbstractItemModel *model = view->model();
    for (int column = 0; model && column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal).toString().compare(title, Qt::CaseInsensitive)
            == 0)
            return column;
    }
    return -1;
}

// The gestures of the main window's two live grids, filtering their events. A child of the
// results view; main thread.
class ResultsInteraction : public QObject
{
public:
    ResultsInteraction(TfrmMain &window, QTableView *results)
        : QObject(results)
        , m_window(window)
        , m_results(results)
    {
        setObjectName(u"resultsInteraction"_s);
    }

    void watchLiveSections(QTableView *live)
    {
        // Qt moves a filter that is already installed on the same object instead of adding it
        // twice, so repeating this for an unchanged view is harmless.
        m_live = live;
        if (live)
            live->viewport()->installEventFilter(this);
    }

    // Entry 0 belongs to the first data row, which LaunchTimeCardFromResults calls row 1.
    QStringList rowCars;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Mouse, wheel and enter events arrive at a view's viewport, but key presses arrive at the
        // view itself. That is why the cases compare `watched` with different objects and the
        // results view needs the filter on both.
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            if (watched == m_results->viewport()) {
                const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
                const QModelIndex index = m_results->indexAt(pos);
                // Below the last row indexAt gives no valid index and the row becomes -1, which
                // the launch turns down. A hit on model row 0 is passed as 1.
                LaunchTimeCardFromResults(
                    m_window, m_results->columnAt(pos.x()), index.isValid() ? index.row() + 1 : -1);
                // The event ends here, so the view's own double-click handling does not run.
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (watched == m_results) {
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key >= Qt::Key_0 && key <= Qt::Key_9) {
                    // The digit only triggers the command and is not passed to it. Consuming the
                    // key also keeps it from the view's keyboard search.
                    m_window.correctionCommands().FindCar();
                    return true;
                }
            }
            break;
        case QEvent::Wheel:
            if (QTableView *view = viewOf(watched)) {
                const auto *wheel = static_cast<QWheelEvent *>(event);
                // A negative delta is a turn towards the user and scrolls down. Its size is
                // ignored, so each event moves one row at most, and a purely sideways turn is
                // swallowed without scrolling.
                const int delta = wheel->angleDelta().y();
                if (delta != 0)
                    scrollOneRow(view, delta < 0);
                return true;
            }
            break;
        case QEvent::Enter:
            // The event still goes on to the base class afterwards; only the focus is added.
            if (m_live && watched == m_live->viewport())
                m_live->setFocus(Qt::MouseFocusReason);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *viewOf(QObject *watched) const
    {
        if (watched == m_results->viewport())
            return m_results;
        if (m_live && watched == m_live->viewport())
            return m_live;
        return nullptr;
    }

    static void scrollOneRow(QTableView *view, bool down)
    {
        const int rows = view->model() ? view->model()->rowCount() : 0;
        if (rows == 0)
            return;
        // rowAt gives -1 when no row lies at the top edge; row 0 then stands in for it.
        const int top = std::max(0, view->rowAt(0));
        const int rowHeight = std::max(1, view->rowHeight(top));
        // Counts whole rows only and takes the top row's height for every row: 250 pixels at 24
        // each give 10.
        const int visible = view->viewport()->height() / rowHeight;
        const int wanted = WheelTopRow(top, down, rows, visible);
        // Aiming at the column on the left edge keeps scrollTo from jumping sideways to column 0.
        if (wanted != top)
            view->scrollTo(view->model()->index(wanted, std::max(0, view->columnAt(0))),
                QAbstractItemView::PositionAtTop);
    }

    TfrmMain &m_window;
    QTableView *m_results;
    // Becomes null by itself when the live-sections view is deleted, so the filter must test it
    // before use.
    QPointer<QTableView> m_live;
};

// The class has no Q_OBJECT macro, so it is looked up as a plain QObject by name and cast. The
// name must therefore stay unique among the view's direct children.
ResultsInteraction *interactionOf(QTableView *results)
{
    return results ? static_cast<ResultsInteraction *>(
               results->findChild<QObject *>(u"resultsInteraction"_s, Qt::FindDirectChildrenOnly))
                   : nullptr;
}

// The status correction: a running or pitting car becomes "(Active)", any other is asked for.
void correctStatus(TfrmMain &window, const QString &number)
{
    LiveSession &session = window.session();
    ModelLock &lock = session.input().InputLock;
    QString status;
    {
        // The lock covers only the lookup and the copy of the status. It is released before the
        // question opens, so whoever else needs it does not wait for the user's answer.
        const QMutexLocker locker(&lock);
        SessionModel &model = session.model();
        const HideCompetitorResult hidden = HideCompetitor(model, number);
        if (hidden.index < 0 || hidden.hidden)
            return;
        status = model.LiveCompetitors[hidden.index].Status;
    }
    const std::optional<QString> answer = AskText({u"Change Car #"_s + number + u" Status"_s,
        u"Change Car Satus ("_s + status + u')', status});
    // No value means no change, whereas an empty text still counts as an answer and is applied.
    if (!answer)
        return;
    const QMutexLocker locker(&lock);
    SessionModel &model = session.model();
    // The field may have changed while the question was open: the car is looked up again.
    ApplyCarStatus(model, FindOrAddCompetitor(model, number, -1, false), *answer);
}

} // namespace

void InstallResultsInteraction(TfrmMain &window)
{
    QTableView *results = window.ui().sgdSessionResults;
    if (!results)
        return;
    // Called again after the live-sections view was replaced: only the watch moves to it.
    if (ResultsInteraction *existing = interactionOf(results)) {
        existing->watchLiveSections(window.ui().sgdLiveSections);
        return;
    }
    // The results view owns the filter, which goes away with it.
    auto *interaction = new ResultsInteraction(window, results);
    results->viewport()->installEventFilter(interaction);
    results->installEventFilter(interaction);
    interaction->watchLiveSections(window.ui().sgdLiveSections);
    // Row 0 never opens a time card: a double click on a title only has the time card table
    // rebuilt.
    QObject::connect(results->horizontalHeader(), &QHeaderView::sectionDoubleClicked, interaction,
        [&window](int column) { LaunchTimeCardFromResults(window, column, 0); });
}

void SetResultsRowCars(QTableView *results, QStringList numbers)
{
    // Does nothing until InstallResultsInteraction has run for this view.
    if (ResultsInteraction *interaction = interactionOf(results))
        interaction->rowCars = std::move(numbers);
}

void LaunchTimeCardFromResults(TfrmMain &window, int column, int row)
{
    QTableView *results = window.ui().sgdSessionResults;
    const int nrColumn = columnTitled(results, u"Nr"_s);
    try {
        // Comes before the checks on purpose of order: even a click that opens nothing rebuilds
        // the table.
        window.session().buildTimeCardTable();
    } catch (const std::exception &) {
        // Without a session database the time card shows what it has.
    }
    // The first column, the title row and anything past the last row end here. With 20 data rows,
    // row 20 is the last one accepted.
    if (nrColumn < 0 || column <= 0 || row <= 0 || !results->model()
        || row > results->model()->rowCount())
        return;

    if (column == columnTitled(results, u"Status"_s)) {
        const ResultsInteraction *interaction = interactionOf(results);
        // The list can be shorter than the model, so the index is checked first; row 3 reads entry
        // 2. An empty number leaves the status alone, and no time card opens either way.
        const QString number = interaction && row - 1 < interaction->rowCars.size()
            ? interaction->rowCars.at(row - 1)
            : QString();
        if (!number.isEmpty())
            correctStatus(window, number);
        return;
    }

    // Only the first K and the first C are taken out, capitals only, before trimming: "12 KC"
    // gives "12", but "12KK" gives "12K".
    QString number = results->model()->index(row - 1, nrColumn).data().toString();
    if (const qsizetype k = number.indexOf(u'K'); k >= 0)
        number.remove(k, 1);
    if (const qsizetype c = number.indexOf(u'C'); c >= 0)
        number.remove(c, 1);
    window.openCommands().ShowTimeCard(number.trimmed());
}

int WheelTopRow(int top, bool down, int rowCount, int fullyVisibleRows)
{
    // With 30 rows and 10 visible, the top row goes from 5 to 6 and stops at 20. With 8 rows the
    // limit would be -2, so the outer max holds it at 0.
    if (down)
        return std::max(0, std::min(top + 1, rowCount - fullyVisibleRows));
    return std::max(top - 1, 0);
}

} // namespace vantrel
