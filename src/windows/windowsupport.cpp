#include "windows/windowsupport.h"

#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/gridprint.h"
#include "shell/mainwindow.h"
#include "shell/printcanvas.h"
#include "shell/printpageframe.h"
#include "shell/programsettings.h"
#include "windows/analysiswindow.h"
#include "windows/tf3.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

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
            pages(canvas, offsetY, QDateTime::currentDateTime());
        });
}

void RefreshAnalysisWindows(TfrmMain &main)
{
    if (auto *f3 = qobject_cast<TF3 *>(main.startupWindow(u"F3"_s)))
        f3->refreshIfStale();
    for (AnalysisWindow *window : main.findChildren<AnalysisWindow *>())
        window->refreshIfStale();
}

} // namespace vantrel
