/*
 * Runs the reports and records what became of each. runReport calls the writer registered under a
 * button's name and keeps its outcome, which btnExportAllClick reads back for one summary. Most
 * Export methods only describe a run, and exportRankingReport carries it out: it finds the sheet,
 * collects cell operations from the model or the database, then writes them to the workbook. The
 * sector times log instead builds its rows in slices driven by timers and writes them together at
 * the end. InputLock is held while the model is read and released before the workbook is written.
 */
#include "exchange/tfrmexcelinterface.h"

#include "analysis/exchange/stintreport.h"
#include "common/dbtools.h"
#include "model/lapdeltas.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"

#include "exchange/tfrmexcelinterfacecontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPushButton>
#include <QScopeGuard>

// The Reports page's commands: the ranking reports, the sector reports and "Export All".

using namespace Qt::StringLiterals;

namespace vantrel {

using namespace excelpages;

namespace {

// What a report cancelled in its progress dialog tells "Export All".
const QString ReportCancelledText = u"cancelled"_s;
// Passage rows the sector times log builds between two turns of the event loop.
constexpr int64_t SectorTimesLogSliceRows = 500;

QString reportCaption(const QString &button)
{
    for (const ReportRow &row : ReportRows) {
        if (button == QStringView(row.button))
            return QString::fromUtf16(row.caption);
    }
    return button;
}

} // namespace

// A later call for the same button replaces the earlier writer. An empty writer is accepted, and
// runReport then acts as if none were registered.
void TfrmExcelInterface::setReportExport(const QString &button, ReportExport writer)
{
    m_reportExports[button] = std::move(writer);
}

void TfrmExcelInterface::runReport(const QString &button)
{
    const auto found = m_reportExports.find(button);
    // The right side of the assignment is evaluated first, so the writer has finished before the
    // entry in m_lastOutcome is looked up. Without a usable writer, a default outcome replaces the
    // one from the run before.
    m_lastOutcome[button]
        = found != m_reportExports.end() && found->second ? found->second() : ReportOutcome {};
}

RankingReportOptions TfrmExcelInterface::rankingReportOptions(const QString &cellEdit) const
{
    // A check box that is not found counts as unchecked, and a cell box that is not found leaves
    // startCell at its default.
    const auto checked = [this](const QString &name) {
        const auto *box = m_tabReports->findChild<QCheckBox *>(name);
        return box && box->isChecked();
    };
    RankingReportOptions options;
    if (const auto *edit = m_tabReports->findChild<QLineEdit *>(cellEdit))
        options.startCell = edit->text();
    options.clearCells = checked(u"mnuClearCells"_s);
    options.carColors = checked(u"cbxCarColors"_s);
    options.includeSpeed = checked(u"ckSpeed"_s);
    options.includeEngine = checked(u"ckEngine"_s);
    options.includeTOD = checked(u"ckIncludeTOD"_s);
    options.physical = checked(u"cbxSn"_s);
    options.track = checked(u"cbxTn"_s);
    options.logical = checked(u"cbxLn"_s);
    options.intermediates = checked(u"cbxIn"_s);
    options.pit = checked(u"cbxPn"_s);
    const ProgramSettings &settings = m_main.settings();
    options.teamCars = settings.TeamCars;
    options.teamColor = settings.Colors.TeamCar;
    options.highlightColor = settings.Colors.Highlight;
    options.titleColor = settings.Colors.Title;
    options.reportDigits = settings.ReportDigits;
    return options;
}

// Returns the sheet's name as the workbook spells it, or an empty string when there is no match. A
// first miss, for want of a workbook or of the sheet, calls LoadWorkbook once and searches again.
// The name is copied before that, so both searches use the same text even if loading changes the
// box.
QString TfrmExcelInterface::reportSheet(QComboBox *box)
{
    const QString name = box->currentText();
    const auto find = [&] {
        if (!m_reportWorkbook)
            return QString();
        const int index = m_reportWorkbook->sheetIndex(name);
        if (index < 0)
            return QString();
        const QSignalBlocker block(box);
        // MatchFixedString ignores case, so the typed text "fast laps" selects a list item "Fast
        // Laps". With signals blocked, no slot takes this for a new choice.
        box->setCurrentIndex(box->findText(name, Qt::MatchFixedString));
        return m_reportWorkbook->sheetNames().at(index);
    };
    QString sheet = find();
    if (sheet.isEmpty()) {
        LoadWorkbook(m_btnLoadReportWorkbook);
        sheet = find();
    }
    return sheet;
}

// A run returns at the first step that stops it, and the field it fills tells which: error for a
// failed build, missingSheets for an unknown sheet, notWritten for no workbook or nothing to
// export. ExportFastLap and btnExportAllClick depend on that distinction.
ReportOutcome TfrmExcelInterface::exportRankingReport(const RankingReportRun &run)
{
    if (!run.starting.isEmpty())
        setWindowTitle(run.starting);
    LiveSession &session = m_main.session();
    // reportSheet uses the box without a null check, so run.sheetBox must name a drop-down that
    // exists on the Reports page.
    auto *box = m_tabReports->findChild<QComboBox *>(run.sheetBox);
    const QString sheet = reportSheet(box);
    if (sheet.isEmpty()) {
        if (run.withoutSheet) {
            const QMutexLocker lock(&session.input().InputLock);
            run.withoutSheet(session.model());
        }
        if (!m_reportWorkbook) {
            // The sheet was never looked for: say why the workbook is missing, not the sheet.
            const QString reason = !m_reportLoadFailure.isEmpty()
                ? m_reportLoadFailure
                : u"no report workbook is chosen."_s;
            setWindowTitle(u"Spreadsheet Export - Workbook not loaded: "_s + reason);
            return {true, {}, {}, reason};
        }
        setWindowTitle(u"Sheet '"_s + box->currentText() + u"' not found."_s);
        return {true, {box->currentText()}, {}};
    }
    RankingReportOptions options = rankingReportOptions(run.cellEdit);
    options.sheet = sheet;
    CellOperations ops;
    RankingReportBuild built;
    if (run.buildInSession) {
        // This kind of build takes the input lock itself while it reads the model, so none is held
        // around the call.
        built = run.buildInSession(session, options, ops);
    } else {
        // The live model, never the replay view.
        const QMutexLocker lock(&session.input().InputLock);
        built = run.build(session.model(), options, ops);
    }
    if (!built.built()) {
        ShowUserMessage(
            UserMessageKind::Error, u"Could not write to the workbook: "_s + built.failure);
        return {true, {}, built.failure};
    }
    if (ops.isEmpty() && !run.nothing.isEmpty()) {
        // Saving the workbook unchanged would read as a report written.
        setWindowTitle(u"Spreadsheet Export - Nothing to export: "_s + run.nothing + u'.');
        return {true, {}, {}, u"nothing to export, "_s + run.nothing};
    }
    // m_reportWorkbook is set at this point, because reportSheet returns a name only when it has
    // found the sheet in a workbook. The input lock is already released, so a long write does not
    // keep the model locked.
    const CellWriteResult result = WriteToWorkbook(*m_reportWorkbook, ops);
    // A cancelled write has its error text replaced by the fixed word, which ExportFastLap
    // compares against to tell a cancel from a failure.
    ReportOutcome outcome {true, result.missingSheets, result.error};
    if (result.cancelled)
        outcome.error = ReportCancelledText;
    else if (result.saved() && result.missingSheets.isEmpty() && !run.complete.isEmpty())
        setWindowTitle(run.complete);
    return outcome;
}

ReportOutcome TfrmExcelInterface::ExportFastLap()
{
    const char16_t *locked[] = {u"btnExportTrackMap", u"btnExportFastLap", u"btnExporttheoretical",
        u"btnExportBestLapSectors", u"btnExportBestSectors", u"btnExportAll"};
    std::vector<std::pair<QPushButton *, bool>> buttons;
    for (const char16_t *name : locked) {
        if (auto *button = m_tabReports->findChild<QPushButton *>(QString::fromUtf16(name))) {
            // The earlier state is kept for each button because the page builds the buttons of
            // hidden reports disabled, and those must not come back enabled. Names without a
            // button on the page are skipped.
            buttons.emplace_back(button, button->isEnabled());
            button->setEnabled(false);
        }
    }
    const ReportOutcome outcome = exportRankingReport({u"cbxFastLapSheet"_s, u"edtFastLapCell"_s,
        u"Spreadsheet Export - Exporting Fast Lap Report."_s,
        u"Spreadsheet Export - Fast Lap Report complete."_s, FastLapReport, {}, {}});
    // A failed run leaves the buttons off until the report workbook is loaded again.
    if (outcome.error.isEmpty() || outcome.error == ReportCancelledText) {
        // An unknown sheet or a missing workbook also gets here, since exportRankingReport leaves
        // error empty for both. A failed build or write does not.
        for (const auto &[button, enabled] : buttons)
            button->setEnabled(enabled);
    }
    return outcome;
}

ReportOutcome TfrmExcelInterface::ExportTheoretical()
{
    return exportRankingReport({u"cbxtheoreticalSheet"_s, u"edtTheoreticalCell"_s,
        u"Spreadsheet Export - Exporting Theoretical Lap Report."_s,
        u"Spreadsheet Export - Theoretical Lap Report Complete."_s, TheoreticalReport, {}, {}});
}

ReportOutcome TfrmExcelInterface::ExportBestLapSectors()
{
    return exportRankingReport({u"cbxBestLapSectorsSheet"_s, u"edtBestLapSectorsCell"_s, {}, {},
        BestLapSectorsReport, {}, {}});
}

ReportOutcome TfrmExcelInterface::ExportBestSectors()
{
    // When the build yields no operations, the last text turns that into a notWritten outcome and
    // a window title instead of a save. Reports that pass no such text go on to WriteToWorkbook
    // even with an empty list.
    return exportRankingReport({u"cbxBestSectorsSheet"_s, u"edtBestSectorsCell"_s,
        u"Spreadsheet Export - Exporting Best Sectors Report."_s,
        u"Spreadsheet Export - Best Sectors Report Complete."_s, BestSectorsReport,
        // The field is ranked again even when there is nowhere to write.
        [](SessionModel &model) { UpdateAllLapDeltas(model); }, {},
        u"no section of the track is of a kind checked on this page"_s});
}

ReportOutcome TfrmExcelInterface::ExportTowReports()
{
    return exportRankingReport({u"cbxTowReportsSheet"_s, u"edtTowReportsCell"_s,
        u"Spreadsheet Export - Exporting Tow Report."_s,
        u"Spreadsheet Export - Tow Report Complete."_s, TowReport, {}, {}});
}

ReportOutcome TfrmExcelInterface::ExportStintReport()
{
    return exportRankingReport({u"cbxStintReportSheet"_s, u"edtStintReportCell"_s,
        u"Spreadsheet Export - Exporting Stint Report."_s,
        u"Spreadsheet Export - Stint LapTimes Report Complete."_s, StintReport, {}, {}});
}

ReportOutcome TfrmExcelInterface::btnExportSectorAveragesClick()
{
    SectorAverageOptions averages;
    if (const auto *box = m_tabReports->findChild<QCheckBox *>(u"ckByDriver"_s))
        averages.byDriver = box->isChecked();
    if (const auto *edit = m_tabReports->findChild<QLineEdit *>(u"edtLapsToAverage"_s))
        averages.lapsToAverage = edit->text();
    // The model is locked only while the track data is taken from it. A DatabaseError becomes a
    // build failure, so exportRankingReport shows it as it does for other builds that fail.
    const auto build = [averages](LiveSession &session, const RankingReportOptions &options,
                           CellOperations &ops) -> RankingReportBuild {
        SectorReportTrack track;
        {
            const QMutexLocker lock(&session.input().InputLock);
            track = SectorReportTrackOf(session.model());
        }
        try {
            // The main thread's own connection; the queries run without the model lock.
            return SectorAverageReport(
                session.database().connection(), track, options, averages, ops);
        } catch (const DatabaseError &error) {
            return {QString::fromUtf8(error.what())};
        }
    };
    return exportRankingReport({u"cbxSectorAverageSheet"_s, u"edtSectorAverageCell"_s,
        u"Spreadsheet Export - Exporting Average Sector Times Report."_s,
        u"Spreadsheet Export - Average Sector Times Report Complete."_s, {}, {}, build});
}

// One button both starts and stops the log: a non-null m_sectorTimesLog means a run is under way.
// The outcome of a start says only that the run began. Rows are built and written later from
// timers, and failures there are shown in message boxes without reaching m_lastOutcome.
ReportOutcome TfrmExcelInterface::ExportSectorTimesLog()
{
    if (m_sectorTimesLog) {
        // Stops after the row being built; this click writes nothing itself.
        m_sectorTimesLogStop = true;
        return {true, {}, {}};
    }
    setWindowTitle(u"Spreadsheet Export - Exporting Sector Times Log Report."_s);
    // The log works on the report workbook loaded before; it does not load one itself.
    if (!m_reportWorkbook) {
        const QString reason = u"no report workbook is loaded."_s;
        ShowUserMessage(UserMessageKind::Error, u"Could not write to the workbook: "_s + reason);
        return {true, {}, reason};
    }
    LiveSession &session = m_main.session();
    SectorReportTrack track;
    {
        const QMutexLocker lock(&session.input().InputLock);
        track = SectorReportTrackOf(session.model());
    }
    m_sectorTimesLog = std::make_unique<SectorTimesLog>(
        std::move(track), rankingReportOptions(u"edtSectorTimesLogCell"_s));
    m_sectorTimesLogStop = false;
    if (auto *button = m_tabReports->findChild<QPushButton *>(u"btnExportSectorTimesLog"_s))
        button->setText(u"Abort"_s);
    QTimer::singleShot(0, this, [this] { sectorTimesLogSlice(); });
    return {true, {}, {}};
}

void TfrmExcelInterface::sectorTimesLogSlice()
{
    if (!m_sectorTimesLog)
        return;
    SectorTimesLog &log = *m_sectorTimesLog;
    // A stop requested between slices is seen here, so no further step is made and the rows built
    // so far go straight to finishSectorTimesLog.
    if (!m_sectorTimesLogStop && !log.finished()) {
        try {
            // The queries run on the main thread's own connection, a slice at a time, so the
            // parse timer and the Abort click are handled between slices.
            log.step(m_main.session().database().connection(), SectorTimesLogSliceRows);
        } catch (const DatabaseError &error) {
            ShowUserMessage(UserMessageKind::Error,
                u"Could not write to the workbook: "_s + QString::fromUtf8(error.what()));
            // From here on this is treated like an abort: the test below schedules no further
            // slice, and the rows already built are still written.
            m_sectorTimesLogStop = true;
        }
        if (log.failure().isEmpty() && !log.section().isEmpty())
            setWindowTitle(u"Spreadsheet Export - Exporting Sector Times Log Report - "_s
                + log.section() + u'-' + QString::number(log.row()) + u'/'
                + QString::number(log.rowCount()) + u'.');
        if (!log.finished() && !m_sectorTimesLogStop) {
            QTimer::singleShot(0, this, [this] { sectorTimesLogSlice(); });
            return;
        }
    }
    finishSectorTimesLog();
}

void TfrmExcelInterface::finishSectorTimesLog()
{
    // Another run of writes owns the workbook for now: the rows built wait for it to end.
    if (m_writing) {
        // m_sectorTimesLog stays set during the wait, so a click on the button meanwhile cannot
        // start a second log and only sets the stop flag.
        QTimer::singleShot(50, this, [this] { finishSectorTimesLog(); });
        return;
    }
    // Moving the log into a local marks the run as over before the write begins and keeps its
    // operations alive through it. The stop flag is copied because it is reset for the next run.
    const std::unique_ptr<SectorTimesLog> log = std::move(m_sectorTimesLog);
    const bool stopped = m_sectorTimesLogStop;
    m_sectorTimesLogStop = false;
    if (auto *button = m_tabReports->findChild<QPushButton *>(u"btnExportSectorTimesLog"_s))
        button->setText(u"Export"_s);
    // What was built before a failure or a stop is written: the sheets and rows before stay.
    CellWriteResult result;
    // The workbook is tested again because events handled between the slices may have changed it
    // since the start.
    if (!log->operations().isEmpty() && m_reportWorkbook)
        result = WriteToWorkbook(*m_reportWorkbook, log->operations(), CellRefusal::SaveApplied);
    if (!log->failure().isEmpty()) {
        ShowUserMessage(
            UserMessageKind::Error, u"Could not write to the workbook: "_s + log->failure());
        return;
    }
    if (result.saved() && result.missingSheets.isEmpty() && (stopped || log->finished()))
        setWindowTitle(u"Spreadsheet Export - Sector Times Log Report Complete."_s);
}

void TfrmExcelInterface::btnExportAllClick()
{
    // A workbook that cannot be loaded fails each report alike: the summary says so once per
    // report instead of a box for every retry.
    m_exportingAll = true;
    const auto exportingAllEnds = qScopeGuard([this] { m_exportingAll = false; });
    QStringList failed;
    for (const char16_t *name : ExportAllButtons) {
        const QString button = QString::fromUtf16(name);
        // A click runs the report whether or not its button is enabled.
        runReport(button);
        // Only the first matching case is listed for a report. A cancelled one appears as
        // "cancelled" and the loop goes on to the next, while missing sheets A and B give the
        // caption followed by ": no sheet A, B".
        const ReportOutcome &outcome = m_lastOutcome[button];
        if (!outcome.error.isEmpty())
            failed << reportCaption(button) + u": "_s + outcome.error;
        else if (!outcome.notWritten.isEmpty())
            failed << reportCaption(button) + u": "_s + outcome.notWritten;
        else if (!outcome.missingSheets.isEmpty())
            failed << reportCaption(button) + u": no sheet "_s
                    + outcome.missingSheets.join(u", "_s);
        else if (!outcome.ran)
            failed << reportCaption(button) + u": this report cannot be exported yet"_s;
    }
    QString text = u"Export Complete. Continue."_s;
    if (!failed.isEmpty())
        text += u"\n\nNot written:\n"_s + failed.join(u'\n');
    ShowUserMessage(UserMessageKind::Information, text);
}

} // namespace vantrel
