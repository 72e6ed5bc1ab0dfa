/*
 * Shows the session's flag periods in a work-table grid and redraws them when a new flag has been
 * written. The constructor ties the grid to its table, cell rules and column reset; after that
 * compute() does each reload and followFlags() decides whether one is due. The two share m_seen,
 * the change stamp of the flags last looked at, which is read from the model under InputLock. The
 * lock is let go before the grid reloads or a refresh is asked for.
 */
#include "windows/tfrmflagtimes.h"

#include "analysis/monitors/flagtimescells.h"
#include "feed/feedinput.h"
#include "grids/gridtablemodel.h"
#include "model/sectionentries.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "session/livesession.h"
#include "shell/columnset.h"
#include "shell/mainwindow.h"
#include "shell/windowregistry.h"
#include "windows/worktablegrid.h"

#include <QAction>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString FlagTimesFormName = u"frmFlagTimes"_s;

AnalysisWindowTraits flagTimesTraits()
{
    AnalysisWindowTraits traits = MonitorWindowTraits(FlagTimesFormName, u"Flag Times"_s);
    traits.designSize = QSize(635, 336);
    traits.close = CloseRule::HideWhileFloating;
    traits.imageCopyCaption = u"Copy Image To Clipboard"_s;
    traits.formLayoutLast = true;
    traits.aliasesInCopy = false;
    return traits;
}

const QStringList FlagTimesFields = {u"IDX"_s, u"SessionCode"_s, u"TrackStatus"_s, u"TOD"_s,
    u"ElapsedTime"_s, u"Leader"_s, u"LeaderLap"_s, u"GreenTime"_s, u"GreenLaps"_s, u"YellowTime"_s,
    u"YellowLaps"_s, u"RedTime"_s, u"NumYellows"_s, u"LeadChanges"_s, u"AverageSpeed"_s,
    u"Duration"_s, u"Comment"_s};

} // namespace

TfrmFlagTimes::TfrmFlagTimes(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, flagTimesTraits(), owner)
    , m_work(new WorkTableGrid(*this, main, {FlagTimesFields, u"FlagTimes.dbg"_s}))
{
    m_work->setWorkTable(u"FlagTimes"_s);
    m_work->setOrder({u"IDX"_s, QString()});
    // The time unit is asked of the model each time the rules run and is not captured here, so the
    // times are scaled for the session loaded at that moment.
    m_work->setCellRules([this](const WorkTableRows &rows, CellTable &cells) {
        FlagTimesCells(rows, cells, double(sessionTimeUnit(m_main.session().model())));
    });
    m_work->resetColumns = [this] { ResetColumns(); };
    // Flag periods keep the order they were written in: a title click sorts nothing.
    disconnect(grid()->horizontalHeader(), &QHeaderView::sectionClicked, m_work, nullptr);
    item(u"mnuCopyGraphicToClipboard"_s)->setObjectName(u"mnuCopyImageToClipboard"_s);
    item(u"mnuCopytoClipboard"_s)->setObjectName(u"mnuCopyToClipboard"_s);
    item(u"Savelayout1"_s)->setObjectName(u"mnuSavelayout"_s);
    item(u"LoadLayout1"_s)->setObjectName(u"mnuLoadLayout"_s);
    // Until a right press chooses a data column there is nothing to hide; a press on the
    // indicator column chooses none.
    item(u"mnuHideColumn"_s)->setEnabled(false);
    grid()->verticalHeader()->viewport()->installEventFilter(this);
}

// The press is only noted: the event goes on to the base class, so the indicator column still
// reacts as usual. Column -1 stands for no data column.
bool TfrmFlagTimes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && watched == grid()->verticalHeader()->viewport())
        m_work->SetActiveCol(static_cast<QMouseEvent *>(event)->button(), -1);
    return AnalysisWindow::eventFilter(watched, event);
}

TfrmFlagTimes::~TfrmFlagTimes() = default;

void TfrmFlagTimes::compute()
{
    grid()->setFont(dialogFont());
    {
        // The stamp is taken before the reload. A flag written between the two leaves m_seen older
        // than the rows, so followFlags() refreshes once more; taken afterwards, the stamp could
        // cover a flag the grid never read.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        m_seen = FlagTimesChangeStamp(m_main.session().model());
    }
    m_work->reload();
}

void TfrmFlagTimes::followFlags()
{
    FlagTimesStamp now;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        now = FlagTimesChangeStamp(m_main.session().model());
    }
    if (now == m_seen)
        return;
    // Stored before the refresh, so the same flag does not ask for another one at the next look.
    m_seen = now;
    refresh();
}

void TfrmFlagTimes::ResetColumns()
{
    FormShow();
    QTableView *view = grid();
    ResetColumnSet(*view);
    view->setFont(dialogFont());
    const QFontMetrics metrics(view->font());
    const auto textWidth
        = [&metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    // Widths go by field name, not by position, and a width of 0 marks a field to hide. Setting
    // the hidden state both ways also brings back columns the user had hidden.
    const QStringList fields = m_work->model()->fieldNames();
    for (int column = 0; column < fields.size(); ++column) {
        const int32_t width = FlagTimesColumnWidth(fields.at(column), textWidth);
        view->setColumnHidden(column, width == 0);
        if (width > 0)
            view->setColumnWidth(column, width);
    }
    m_work->fitColumns();
    SaveLayout(QString(), nullptr);
}

void TfrmFlagTimes::saveOwnKeys(IniFile &ini, const QString &section)
{
    if (docked())
        ini.writeString(section, u"DockParentClass"_s, u"TTabSheet"_s);
    // The column file goes with every save of the section, in the data folder.
    if (m_work->model()->columnCount() > 2)
        SaveColumnSet(*grid(), m_work->layoutFile());
}

void AttachFlagTimes(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmFlagTimes"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmFlagTimes(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmflagtimes.cpp"
