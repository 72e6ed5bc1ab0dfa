#include "windows/windowsupport.h"

#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/printpageframe.h"
#include "windows/analysiswindow.h"
#include "windows/tf3.h"

#include <QMutexLocker>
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

void RefreshAnalysisWindows(TfrmMain &main)
{
    if (auto *f3 = qobject_cast<TF3 *>(main.startupWindow(u"F3"_s)))
        f3->refreshIfStale();
    for (AnalysisWindow *window : main.findChildren<AnalysisWindow *>())
        window->refreshIfStale();
}

} // namespace vantrel
