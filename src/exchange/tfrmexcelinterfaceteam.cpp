/*
 * Writes the team car's laps and the summary values into the live workbook. Each pass gathers the
 * page's controls into a TeamExportOptions, turns session data into cell operations under the
 * session's InputLock, and writes them to the workbook once the lock is released. LastLapUpdated
 * moves on only for laps whose operations took hold, so laps that failed stay due. The timer path
 * runs only while updateNewLaps is set and clears it, whereas the buttons work from the laps they
 * find. Failures are left in the window caption, which is why callers return without setting it
 * when a write reports false.
 */
#include "exchange/tfrmexcelinterface.h"

#include "common/timetext.h"
#include "exchange/tfrmexcelinterfacecontrols.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/userquestion.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMutexLocker>

// The Team Live Export page's work: the team car's laps and the summaries written on the timer
// and by the page's buttons.

using namespace Qt::StringLiterals;

namespace vantrel {

using namespace excelpages;

// Reads the controls by object name on every call, so a change on the page counts from the next
// pass. A missing check box counts as off and a missing text box as empty text.
TeamExportOptions TfrmExcelInterface::teamExportOptions() const
{
    TeamExportOptions options;
    const auto checked = [this](const QString &name) {
        const auto *box = m_tabLiveExport->findChild<QCheckBox *>(name);
        return box && box->isChecked();
    };
    const auto textOf = [this](const QString &name) {
        // A drop-down of that name is taken first; a line edit is looked for only when there is
        // none.
        if (const auto *box = m_tabLiveExport->findChild<QComboBox *>(name))
            return box->currentText();
        const auto *edit = m_tabLiveExport->findChild<QLineEdit *>(name);
        return edit ? edit->text() : QString();
    };
    // The page lists the fields in its own order; the writer takes them in its order.
    constexpr const char16_t *writeOrder[] = {u"ckLap", u"ckDriver", u"ckLapTime", u"ckTrackStatus",
        u"ckTOD", u"ckTopSpeed", u"ckElapsedTime", u"ckPIC", u"ckStatus", u"ckPitStatus",
        u"ckPitInTime", u"ckPitOutTime", u"ckTeamLapsDown", u"ckTeamDiffOnTrack", u"ckP2P",
        u"ckTire", u"ckGapBehind", u"ckDiff", u"ckGapAhead"};
    // A field's slot is its position in writeOrder: ckLapTime is third there and fills fields[2].
    // The list has 19 names, so TeamFieldCount must not be larger. A name that TeamFields lacks
    // leaves its slot as it was constructed.
    for (int f = 0; f < TeamFieldCount; ++f) {
        for (const TeamPageField &field : TeamFields) {
            // Compared as text, because comparing the two char16_t pointers would only compare
            // addresses.
            if (QStringView(field.check) != QStringView(writeOrder[f]))
                continue;
            options.fields[size_t(f)] = {checked(QString::fromUtf16(field.check)),
                textOf(QString::fromUtf16(field.sheet)), textOf(QString::fromUtf16(field.cell))};
        }
    }
    options.sheetNames = m_liveWorkbook ? m_liveWorkbook->sheetNames() : QStringList();
    options.title = checked(u"ckTitle"_s);
    options.initials = checked(u"ckDriverInitials"_s);
    options.lapTimeMinutes = checked(u"ckLapTimeMinutes"_s);
    options.elapsedTimeMinutes = checked(u"ckElapsedTimeMinutes"_s);
    options.colorCells = checked(u"ckColorCells"_s);
    options.byClass = checked(u"ckClass"_s);
    options.titleColor = m_main.settings().Colors.Title;
    // The map's colour as it stands, saved or not.
    options.alternateTireColor = TColor(MapSettings().AlternateTireColor);
    if (const TfrmCarTracker *map = PrimaryTrackMap(&m_main))
        options.alternateTireColor = TColor(map->settings().AlternateTireColor);
    // Builds the three control names from one stem: "P1Laps" reads ckP1Laps, cbxP1Laps and
    // edtP1Laps.
    const auto summary = [&](const QString &name) {
        return TeamExportCell {
            checked(u"ck"_s + name), textOf(u"cbx"_s + name), textOf(u"edt"_s + name)};
    };
    options.teamAverage = summary(u"TeamAverage"_s);
    options.teamLaps = summary(u"TeamLaps"_s);
    options.p1Average = summary(u"P1Average"_s);
    options.p1Laps = summary(u"P1Laps"_s);
    options.p1UpdateInterval = textOf(u"edtP1UpdateInterval"_s);
    return options;
}

// Writes the summary, the titles and the laps first to last in one save; first greater than last
// means no laps. False tells the caller to leave the caption alone, since it holds the reason.
bool TfrmExcelInterface::writeTeamBatch(
    const CellOperations *summary, bool titles, int32_t first, int32_t last)
{
    LiveSession &session = m_main.session();
    if (!m_liveWorkbook || m_liveWorkbook->sheetNames().isEmpty())
        LoadWorkbook(m_btnLoadLiveWorkbook);
    // The load above may have left no workbook. That is not reported as a failure, and
    // LastLapUpdated stays, so the laps remain due.
    if (!m_liveWorkbook)
        return true;
    // Taken after the load, because the options carry the workbook's sheet names.
    const TeamExportOptions options = teamExportOptions();
    CellOperations ops;
    std::vector<std::pair<int32_t, qint64>> lapEnds; // lap, end of its operations
    QString built; // why the batch could not be built to its end
    {
        // Held only while the model is read. The workbook is written after the block, so the
        // session's input does not wait for the file.
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        // The summary's operations come first and are counted in the lap ends below, so those ends
        // match the positions that the write result reports.
        if (summary)
            ops = *summary;
        if (titles)
            LiveTitles(model, options, ops);
        try {
            for (int32_t lap = first; lap <= last; ++lap) {
                if (UpdateLap(model, options, lap, ops).written)
                    lapEnds.emplace_back(lap, qint64(ops.operations().size()));
            }
        } catch (const std::exception &error) {
            // A value that cannot be written as text ends the batch at the laps before it.
            built = u"Could not write to the workbook: "_s + QString::fromUtf8(error.what());
        }
    }
    if (!ops.isEmpty()) {
        const CellWriteResult result
            = WriteToWorkbook(*m_liveWorkbook, ops, CellRefusal::SaveApplied, true);
        // With lap ends at 12, 20 and 28 and a failure at operation 22, reached is 22: the first
        // two laps count as written and the third stays due. Without a known position reached is 0
        // and no lap counts.
        const qint64 reached = result.saved() ? qint64(ops.operations().size())
            : result.failedAt >= 0            ? result.failedAt
                                              : 0;
        for (const auto &[lap, end] : lapEnds) {
            // Rewriting from lap 1 passes laps below the mark, and the maximum keeps it from
            // falling back.
            if (end <= reached)
                LastLapUpdated = std::max(LastLapUpdated, lap);
        }
        if (!result.saved())
            return false;
    }
    // The laps before the bad value have been saved; the caption now says why the batch stopped
    // there.
    if (!built.isEmpty())
        setWindowTitle(built);
    return built.isEmpty();
}

// The team car's part is a method of its own so that its early returns do not skip the sheets
// below.
void TfrmExcelInterface::LiveUpdateCheck()
{
    teamLiveUpdate();
    // The lap-time sheets follow on every tick, whether or not the team car's work ran.
    UpdateLapTimeSheets(LapTimePassForm::Timer);
}

void TfrmExcelInterface::teamLiveUpdate()
{
    if (!updateNewLaps || !m_ckLiveUpdate->isChecked())
        return;
    updateNewLaps = false;
    LiveSession &session = m_main.session();
    CellOperations summary;
    int32_t teamLaps = 0;
    {
        const QMutexLocker lock(&session.input().InputLock);
        TeamExportSummary(session.model(), teamExportOptions(), LastLapP1Updated, summary);
        teamLaps = session.model().TeamCarInfo.Laps;
    }
    const auto *interval = m_tabLiveExport->findChild<QLineEdit *>(u"edtUpdateInterval"_s);
    // The span only decides whether laps are due. runUpdate takes its own, from LastLapUpdated + 1
    // to the lap count it reads then.
    const TeamLapSpan due = TeamExportLapsDue(teamLaps, LastLapUpdated, interval->text());
    if (due.first <= due.last) {
        runUpdate(&summary); // the summary and the laps in one save
        return;
    }
    // With no lap due, the summary is saved alone, and only into a workbook that is already
    // loaded.
    if (!summary.isEmpty() && m_liveWorkbook)
        WriteToWorkbook(*m_liveWorkbook, summary, CellRefusal::SaveApplied, true);
}

void TfrmExcelInterface::Update()
{
    runUpdate(nullptr);
}

// A null summary writes laps only. The session is locked for short reads before and after the
// batch, not during it, because writeTeamBatch takes the same lock itself.
void TfrmExcelInterface::runUpdate(const CellOperations *summary)
{
    if (!m_ckLiveUpdate->isChecked())
        return;
    tabLiveExportShow();
    LiveSession &session = m_main.session();
    QElapsedTimer took;
    took.start();
    int32_t teamLaps = 0;
    {
        const QMutexLocker lock(&session.input().InputLock);
        teamLaps = session.model().TeamCarInfo.Laps;
        setWindowTitle(u"Update started @ "_s + session.model().LiveSessionInfo.TimeOfDayText);
    }
    updateNewLaps = false;
    // With LastLapUpdated at 7 and the team car on 9 laps, this writes laps 8 and 9. The titles go
    // along only when no lap has been written yet.
    if (!writeTeamBatch(summary, LastLapUpdated == 0, LastLapUpdated + 1, teamLaps))
        return; // the failure stays in the caption
    const QMutexLocker lock(&session.input().InputLock);
    setWindowTitle(u"Update took "_s + SecondsToTimeText(took.elapsed() / 1000.0, true, 3)
        + u" @ "_s + session.model().LiveSessionInfo.TimeOfDayText + u" Lap "_s
        + QString::number(LastLapUpdated));
}

// Serves two buttons, told apart by the sender's name. btnUpdateAllLaps rewrites from lap 1; any
// other sender, null included, starts at LastLapUpdated and so writes that lap once more.
void TfrmExcelInterface::UpdateAllLaps(QObject *sender)
{
    LiveSession &session = m_main.session();
    QElapsedTimer took;
    took.start();
    bool teamCar = false;
    int32_t lastIndex = 0;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        setWindowTitle(u"Update started @ "_s + model.LiveSessionInfo.TimeOfDayText);
        teamCar = !model.TeamCarInfo.Number.isEmpty();
        // Laps are used as indexes into LapList, so a length of 11 gives 10 as the last lap. An
        // empty list gives -1, and the batch then has no laps.
        lastIndex = int32_t(model.TeamCarInfo.LapList.length() - 1);
    }
    const bool fromFirst = sender && sender->objectName() == u"btnUpdateAllLaps";
    if (teamCar && !writeTeamBatch(nullptr, true, fromFirst ? 1 : LastLapUpdated, lastIndex))
        return;
    if (!UpdateLapTimeSheets(
            fromFirst ? LapTimePassForm::UpdateAllLaps : LapTimePassForm::UpdateNew))
        return;
    const QMutexLocker lock(&session.input().InputLock);
    setWindowTitle(u"Update took "_s + SecondsToTimeText(took.elapsed() / 1000.0, true, 3)
        + u" @ "_s + session.model().LiveSessionInfo.TimeOfDayText);
}

// The timer is stopped in either case and starts again, at one tick a second, only when the box is
// checked. Setting updateNewLaps lets the first tick do the team car's work without waiting for a
// new lap.
void TfrmExcelInterface::ToggleLiveUpdate()
{
    if (!isVisible())
        return;
    m_liveupdatetimer->stop();
    m_liveupdatetimer->setInterval(1000);
    if (m_ckLiveUpdate->isChecked()) {
        LoadWorkbook(m_btnLoadLiveWorkbook);
        updateNewLaps = true;
        m_liveupdatetimer->start();
    }
}

// Fills the cell boxes in the page's order from the lap cell, which itself is passed over. k moves
// on only when a box is filled, so no cell is lost at the skipped field; when the cells run out,
// the remaining boxes keep their text.
void TfrmExcelInterface::AutoPopulateCells()
{
    const QString lapCell = m_tabLiveExport->findChild<QLineEdit *>(u"edtLapCell"_s)->text();
    const QStringList cells = TeamExportPopulatedCells(lapCell);
    qsizetype k = 0;
    for (const TeamPageField &field : TeamFields) {
        if (QStringView(field.cell) == u"edtLapCell")
            continue;
        if (k < cells.size())
            m_tabLiveExport->findChild<QLineEdit *>(QString::fromUtf16(field.cell))
                ->setText(cells[k++]);
    }
}

void TfrmExcelInterface::ApplySheettoAllTeams()
{
    const QString sheet = m_cbxLapSheet->currentText();
    for (QComboBox *box : dropDownsOf(m_tabLiveExport)) {
        // Blocked so that setting the sheet runs no selection handler for each box.
        const QSignalBlocker block(box);
        box->setCurrentText(sheet);
    }
}

void TfrmExcelInterface::cbxLapSheetSelect()
{
    if (AskQuestion({u"Apply Selected Sheet to All Fields?"_s}) == QuestionAnswer::Yes)
        ApplySheettoAllTeams();
}

// With the mark at 0, the next live batch writes the titles again and begins at lap 1.
void TfrmExcelInterface::NewSessionStarted()
{
    LastLapUpdated = 0;
    LastLapP1Updated = 0;
    // The new session's laps start at 1 again on every sheet of the list.
    for (TLapTimeSettings &row : m_lapTimeExportSettings)
        row.LastLapUpdated = 0;
}

// Answers from the box as it stands on the page, and false if there is none.
bool TfrmExcelInterface::GapAheadExported() const
{
    const auto *box = m_tabLiveExport->findChild<QCheckBox *>(u"ckGapAhead"_s);
    return box && box->isChecked();
}

} // namespace vantrel
