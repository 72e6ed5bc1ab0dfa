/*
 * Helpers shared by windows that show or print session data. The session texts and class colours
 * are read, and the colours written, under InputLock, which is released before a title is built or
 * a dialog waits. Printing goes through callbacks: the print dialog decides, then the pages are
 * drawn inside a common frame. The monitor grid helpers work as a pair: one reports the user's
 * column moves, the other carries such a move into the caller's titles and widths and puts the
 * view back in model order.
 */
#include "windows/windowsupport.h"

#include "common/celltable.h"
#include "feed/feedinput.h"
#include "model/classes.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/gridprint.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/printpageframe.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "windows/analysiswindow.h"
#include "windows/tf3.h"
#include "windows/tfrmflagtimes.h"
#include "windows/tfrmtelemetry.h"

#include <QDateTime>
#include <QHeaderView>
#include <QMutexLocker>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

#include <optional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
// grandparent, not its parent. Gives null for null, for a widget elsewhere, and for a child of the
// stack that is not one of the tabs.
QTabWidget *pageControlOf(QWidget *page)
{
    auto *stack = page ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(page) >= 0 ? tabs : nullptr;
}

} // namespace

bool SeenWhereDocked(const QWidget &window)
{
    const QWidget *parent = window.parentWidget();
    for (int level = 0; level < 3 && parent; ++level, parent = parent->parentWidget()) {
        if (!parent->isVisible())
            return false;
    }
    // The nearest ancestor that is a tab page decides the answer; a window without one passes once
    // its parents are visible.
    for (QWidget *page = window.parentWidget(); page; page = page->parentWidget()) {
        if (QTabWidget *tabs = pageControlOf(page))
            return tabs->currentWidget() == page;
    }
    return true;
}

QString SessionPrintTitle(
    TfrmMain &main, const QString &caption, const QDateTime &printedAt, bool viewSession)
{
    QString eventName, secondTitle;
    {
        // The texts are copied out inside this block, so the lock is not held while the title is
        // put together.
        const QMutexLocker lock(&main.session().input().InputLock);
        const SessionModel &model = main.session().model();
        const TSessionInfo &info = viewSession ? model.ViewSessionInfo : model.LiveSessionInfo;
        eventName = info.EventName;
        secondTitle = info.Title2;
    }
    return WindowPrintTitle(caption, eventName, secondTitle, printedAt);
}

void PrintGridPages(
    TfrmMain &main, PrintCanvas &canvas, int offsetY, QTableView *grid, const QString &title)
{
    PrintFramedPages(canvas, main.settings().Print, main.environment().title, offsetY,
        [&](PrintCanvas &page, int top) {
            PrintStringGrid(page, main.settings().Print, grid, title, top, 0, false, 3, false);
        });
}

void PrintWindowPages(QWidget *window,
    const std::function<void(PrintCanvas &canvas, int offsetY, const QDateTime &printedAt)> &pages)
{
    PrintOnPrinter(
        [window](QPrinter &printer) {
            QPrintDialog dialog(&printer, window);
            dialog.setObjectName(u"PrintDialog"_s);
            return dialog.exec() == QDialog::Accepted;
        },
        [&pages](PrintCanvas &canvas, int32_t offsetY) {
            // The time is taken when the pages are drawn, so time spent in the print dialog does
            // not make it old.
            pages(canvas, offsetY, QDateTime::currentDateTime());
        });
}

void RefreshAnalysisWindows(TfrmMain &main)
{
    // The cast gives null for a null pointer or another class, and that step is then skipped.
    if (auto *flags = qobject_cast<TfrmFlagTimes *>(main.startupWindow(u"frmFlagTimes"_s)))
        flags->followFlags();
    if (auto *f3 = qobject_cast<TF3 *>(main.startupWindow(u"F3"_s)))
        f3->refreshIfStale();
    for (AnalysisWindow *window : main.findChildren<AnalysisWindow *>())
        window->refreshIfStale();
    // The large telemetry window follows its car at the display's pace; it does nothing while
    // hidden.
    if (auto *telemetry = qobject_cast<TfrmTelemetry *>(main.startupWindow(u"frmTelemetry"_s)))
        telemetry->UpdateDisplay();
}

void SetUpMonitorGrid(QObject *owner, QTableView *view,
    std::function<void(int column, int row)> doubleClicked,
    std::function<void(int fromVisual, int toVisual)> moved,
    std::function<void(int column, int width)> resized)
{
    // Drops the double-click handling owner already had on this view; after the connect below, it
    // would drop the new one too. The header connections further down are not cleared first, so
    // set up each view once.
    QObject::disconnect(view, &QTableView::doubleClicked, owner, nullptr);
    QObject::connect(view, &QTableView::doubleClicked, owner,
        [doubleClicked = std::move(doubleClicked)](const QModelIndex &index) {
            // Model rows start at 0 and the callback's at 1: a double click on the first data row
            // passes row 1.
            doubleClicked(index.column(), index.row() + 1);
        });
    view->viewport()->installEventFilter(owner);
    view->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    QHeaderView *header = view->horizontalHeader();
    header->setSectionsMovable(true);
    QObject::connect(header, &QHeaderView::sectionMoved, owner,
        [moved = std::move(moved)](int, int from, int to) { moved(from, to); });
    QObject::connect(header, &QHeaderView::sectionResized, owner,
        [view, resized = std::move(resized)](int column, int, int size) {
            resized(column, view->isColumnHidden(column) ? 0 : size);
        });
}

bool MoveMonitorColumn(QTableView *view, QStringList &titles, std::vector<int32_t> &widths,
    int fromVisual, int toVisual)
{
    if (fromVisual == toVisual || fromVisual < 0 || toVisual < 0 || fromVisual >= titles.size()
        || toVisual >= titles.size() || size_t(fromVisual) >= widths.size()
        || size_t(toVisual) >= widths.size())
        return false;
    // Both lists end in the same order. With widths 10, 20, 30, 40 and a move from 0 to 2, the
    // erase leaves 20, 30, 40 and the insert at 2 gives 20, 30, 10, 40.
    titles.move(fromVisual, toVisual);
    const int32_t width = widths[size_t(fromVisual)];
    widths.erase(widths.begin() + fromVisual);
    widths.insert(widths.begin() + toVisual, width);
    // Moving the section back would emit sectionMoved again and run the moved callback for a move
    // the user did not make.
    const QSignalBlocker block(view->horizontalHeader());
    view->horizontalHeader()->moveSection(toVisual, fromVisual);
    return true;
}

void EditClassColorCell(TfrmMain &main, const CellTable &cells, int32_t column, int32_t row)
{
    // Row 0 is the title row, so data rows run from 1 to rowCount() and are read at row - 1.
    if (column < 0 || column >= cells.columnCount() || row <= 0 || row > cells.rowCount()
        || cells.title(column).Text != u"CLS"_s)
        return;
    const QString name = cells.at(row - 1, column).Text.trimmed();
    TColor current = 0;
    {
        const QMutexLocker lock(&main.session().input().InputLock);
        current = GetClassColor(main.session().model(), name);
    }
    const std::optional<TColor> chosen = AskColor({u"Class Color"_s, current});
    if (!chosen)
        return;
    // Locked anew after the dialog. The colour is stored by class name, so it does not matter if
    // rows have changed places meanwhile.
    const QMutexLocker lock(&main.session().input().InputLock);
    SetClassColor(main.session().model(), name, *chosen);
}

} // namespace vantrel
