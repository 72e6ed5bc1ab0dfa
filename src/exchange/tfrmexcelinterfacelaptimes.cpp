/*
 * Builds a grid of controls with one row per car, edits that list from a popup menu, and turns the
 * enabled rows into cell writes for the team workbook. The controls themselves hold the settings:
 * a pass copies them into plain rows, builds its operations from the session model under
 * InputLock, and writes after the lock is released. The result then sets each surviving row's last
 * written lap, where the next pass starts. The popup's row commands depend on the active check
 * box, which a right-button press sets before the menu opens.
 */
#include "exchange/tfrmexcelinterface.h"

#include "exchange/tfrmexcelinterfacecontrols.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/userquestion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QScrollArea>
#include <QVBoxLayout>

// The Lap Times page: a list of cars, each written lap by lap to a sheet of its own.

using namespace Qt::StringLiterals;

namespace vantrel {

using namespace excelpages;

std::array<QLineEdit *, LapTimeCellCount> TLapTimeSettings::cellBoxes() const
{
    // Rank comes before Diff and Gap here, unlike in the struct. The default cells, the grid
    // columns and the exported cells are all indexed by this order, so a change here must be made
    // in those too.
    return {CarNrCell, LapCell, LapTimeCell, FlagCell, CrossingCell, DriverCell, ElapsedTimeCell,
        RankCell, DiffCell, GapCell};
}

namespace {

// The Lap Times page's columns left to right: the header labels of the rows' controls.
struct LapTimesHeader
{
    const char16_t *name;
    const char16_t *caption;
};
// The first two labels stand over the check box and the sheet list, the next ten over the cell
// boxes, and the last three over the first sections. A fourth section's box goes to column 15,
// which has no label.
constexpr LapTimesHeader LapTimesHeaders[] = {{u"labCarNr", u"Car #"}, {u"labSheet", u"Sheet"},
    {u"labCarNrCell", u"Car"}, {u"labLap", u"Lap"}, {u"labLapTime", u"Laptime"},
    {u"labFlag", u"Flag"}, {u"labSF", u"SF"}, {u"labDriver", u"Driver"},
    {u"labElapsedTime", u"Elapsed"}, {u"labRank", u"P"}, {u"labDiff", u"Diff"}, {u"labGap", u"Gap"},
    {u"labS01", u"S01"}, {u"labS02", u"S02"}, {u"labS03", u"S03"}};

// The grid column of each cell box (LapTimeCell order): the screen shows Flag left of SF.
constexpr int LapTimesCellColumns[LapTimeCellCount] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int LapTimesFirstSectionColumn = 12;

} // namespace

void TfrmExcelInterface::buildLapTimesPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(u"sbLapTimes"_s);
    scroll->setWidgetResizable(true);
    // Made without a parent because the scroll area takes ownership in setWidget below.
    m_lapTimesRows = new QWidget;
    m_lapTimesRows->setObjectName(u"pnlLapTimes"_s);
    m_lapTimesGrid = new QGridLayout(m_lapTimesRows);
    m_lapTimesGrid->setObjectName(u"grdLapTimes"_s);
    m_lapTimesGrid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_lapTimesGrid->setHorizontalSpacing(4);
    m_lapTimesGrid->setVerticalSpacing(0);
    int column = 0;
    for (const LapTimesHeader &header : LapTimesHeaders)
        m_lapTimesGrid->addWidget(makeLabel(QString::fromUtf16(header.name),
                                      QString::fromUtf16(header.caption), m_lapTimesRows),
            0, column++);
    scroll->setWidget(m_lapTimesRows);
    outer->addWidget(scroll);

    m_ppmLapTimes = new QMenu(page);
    m_ppmLapTimes->setObjectName(u"ppmLapTimes"_s);
    // Adds one menu entry and returns it. The object name matters: ppmLapTimesPopup and FormCreate
    // find their actions by it. An empty handler leaves the action unconnected, for a caller that
    // connects it itself.
    const auto command
        = [this](const QString &name, const QString &caption, std::function<void()> handler) {
              QAction *action = m_ppmLapTimes->addAction(caption);
              action->setObjectName(name);
              if (handler)
                  connect(action, &QAction::triggered, this, std::move(handler));
              return action;
          };
    command(u"mnuAddCar"_s, u"Add Car"_s, [this] { mnuAddCarClick(); });
    command(u"mnuAddClass"_s, u"Add Class"_s, [this] { mnuAddClassClick(); });
    command(u"mnuAddAllCars"_s, u"Add All Cars"_s, [this] { AddAllCarsToLapTimeSettings(); });
    m_ppmLapTimes->addSeparator();
    command(u"mnuEditCarNumber"_s, u"Edit Car Number"_s, [this] { mnuEditCarNumberClick(); });
    command(u"mnuDeleteCar"_s, u"Delete Car"_s, [this] { mnuDeleteCarClick(); });
    command(u"mnuClearCarList"_s, u"Clear List"_s, [this] { mnuClearCarListClick(); });
    m_ppmLapTimes->addSeparator();
    command(u"mnuLoadSettings"_s, u"Load Settings"_s, [this] { mnuLoadSettingsClick(); });
    // SaveSettings decides by its sender whether to ask for a file, so the handler needs the
    // action itself, which exists only after command returns.
    QAction *save = command(u"mnuSaveSettings"_s, u"Save Settings"_s, {});
    connect(save, &QAction::triggered, this, [this, save] { SaveSettings(save); });
    m_ppmLapTimes->addSeparator();
    command(
        u"mnuApplySheettoall"_s, u"Apply Sheet to all"_s, [this] { mnuApplySheettoallClick(); });
    command(u"mnuAutoPopulateCells"_s, u"Auto Populate Cells"_s, [this] { AutoPopulateCells(); });
    command(u"mnuRefreshLapTimes"_s, u"Refresh"_s, [this] { RefreshLapTimes(); });

    // Both the page and the rows' panel get the menu, so a right click beside or below the rows
    // opens it too. Each maps the point from its own coordinates.
    for (QWidget *area : {page, m_lapTimesRows}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint &at) {
            ppmLapTimesPopup();
            m_ppmLapTimes->popup(area->mapToGlobal(at));
        });
    }
    // The active row lasts while the focus stays on the page; the popup does not take it away.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Both widgets must exist: when the focus leaves the program, now is null and the active
        // row is kept.
        if (old && now && m_tabLapTimes->isAncestorOf(old) && !m_tabLapTimes->isAncestorOf(now)
            && !qobject_cast<QMenu *>(now))
            m_activeObject = nullptr;
    });
}

// Appends a row for a car with default cells and no sheet chosen. An empty number or one already
// listed changes nothing, so callers may pass a cancelled answer or a whole field of cars without
// checking first.
void TfrmExcelInterface::AddCarToList(const QString &carNumber)
{
    if (carNumber.isEmpty())
        return;
    for (const TLapTimeSettings &row : m_lapTimeExportSettings) {
        if (row.Enabled->text() == carNumber)
            return; // listed already: compared exactly, so "07" is another car than "7"
    }
    // The section count is copied under InputLock and the controls are made after its release. It
    // fixes the row's number of section boxes for good; rows added at another time may have a
    // different number.
    int64_t sections = 0;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        sections = session.model().TrackData.SectionList.length();
    }
    // Grid row 0 holds the labels, so with three cars listed the new one goes to grid row 4. This
    // relies on the rows staying packed, which mnuDeleteCarClick ensures by removing the last
    // row's controls.
    const int gridRow = int(m_lapTimeExportSettings.size()) + 1;
    const int width = m_lapTimesRows->fontMetrics().horizontalAdvance(u"XXXXXX"_s) + 10;
    TLapTimeSettings row;
    row.Enabled = new QCheckBox(carNumber, m_lapTimesRows);
    // The filter sees the right-button press and makes this row the active one, so the menu offers
    // the row commands.
    row.Enabled->installEventFilter(this);
    row.Enabled->setContextMenuPolicy(Qt::CustomContextMenu);
    QCheckBox *box = row.Enabled;
    // The handler captures the check box, not the row: row is a local that is moved into the
    // vector, whose elements move again as it grows.
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint &at) {
        ppmLapTimesPopup();
        m_ppmLapTimes->popup(box->mapToGlobal(at));
    });
    m_lapTimesGrid->addWidget(row.Enabled, gridRow, 0);
    auto *sheet = new SheetDropDown({}, {}, m_lapTimesRows);
    // The names come from the team page's lap sheet list, so adding a car does not load the
    // workbook again. PopulateWorkSheets refills the lists of this page later.
    for (int i = 0; i < m_cbxLapSheet->count(); ++i)
        sheet->addItem(m_cbxLapSheet->itemText(i));
    // The first item added to an empty list becomes current, so the choice is cleared; otherwise a
    // new car would start on a sheet nobody picked.
    sheet->setCurrentIndex(-1);
    sheet->setCurrentText(u"Select"_s);
    row.Sheet = sheet;
    m_lapTimesGrid->addWidget(sheet, gridRow, 1);
    // Same order as cellBoxes(), so the one index c picks the default cell, the member to fill and
    // the grid column.
    QLineEdit **boxes[LapTimeCellCount]
        = {&row.CarNrCell, &row.LapCell, &row.LapTimeCell, &row.FlagCell, &row.CrossingCell,
            &row.DriverCell, &row.ElapsedTimeCell, &row.RankCell, &row.DiffCell, &row.GapCell};
    for (int c = 0; c < LapTimeCellCount; ++c) {
        auto *edit = new QLineEdit(LapTimeDefaultCells()[size_t(c)], m_lapTimesRows);
        edit->setFixedWidth(width);
        *boxes[c] = edit;
        m_lapTimesGrid->addWidget(edit, gridRow, LapTimesCellColumns[c]);
    }
    for (int64_t i = 0; i < sections; ++i) {
        auto *edit = new QLineEdit(m_lapTimesRows);
        edit->setFixedWidth(width);
        row.SectionTimes.push_back(edit);
        m_lapTimesGrid->addWidget(edit, gridRow, LapTimesFirstSectionColumn + int(i));
    }
    m_lapTimeExportSettings.push_back(std::move(row));
}

// Deleting a control also takes it out of the grid. The row is then reset so that no pointer to a
// deleted control remains; the caller still has to drop the entry from the list.
void TfrmExcelInterface::removeLapTimeRow(TLapTimeSettings &row)
{
    for (QLineEdit *edit : row.SectionTimes)
        delete edit;
    for (QLineEdit *edit : row.cellBoxes())
        delete edit;
    delete row.Sheet;
    delete row.Enabled; // the active row's pointer clears with it
    row = {};
}

void TfrmExcelInterface::mnuAddCarClick()
{
    const std::optional<QString> answer = AskText({u"Add Car to Lap Times Export List"_s,
        u"Enter Car Number to add to Lap Times Export List"_s, {}});
    // Cancel becomes an empty number, which AddCarToList ignores.
    AddCarToList(answer.value_or(QString()));
}

void TfrmExcelInterface::mnuAddClassClick()
{
    LiveSession &session = m_main.session();
    QString teamClass;
    {
        // InputLock is held only to copy the class name and let go before the question opens, so
        // the live session is not held up while the user types.
        const QMutexLocker lock(&session.input().InputLock);
        teamClass = session.model().TeamCarInfo.ClassName;
    }
    // Cancel answers with the question's default, the team car's class.
    const QString className
        = AskText({u"Add Cars in Class to Lap Times Export List"_s,
                      u"Enter Class Name to add to Lap Times Export List"_s, teamClass})
              .value_or(teamClass);
    QStringList numbers;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i) {
            if (model.LiveCompetitors[i].ClassName == className)
                numbers << model.LiveCompetitors[i].Number;
        }
    }
    // The numbers were copied first because AddCarToList takes InputLock itself. Cars already
    // listed are passed over there.
    for (const QString &number : numbers)
        AddCarToList(number);
}

void TfrmExcelInterface::AddAllCarsToLapTimeSettings()
{
    LiveSession &session = m_main.session();
    QStringList numbers;
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
        for (int64_t i = 0; i < model.LiveCompetitors.length(); ++i)
            numbers << model.LiveCompetitors[i].Number;
    }
    for (const QString &number : numbers)
        AddCarToList(number);
}

void TfrmExcelInterface::mnuEditCarNumberClick()
{
    QCheckBox *box = m_activeObject;
    if (!box)
        return;
    const QString current = box->text();
    // Any answer stands, an empty one or another row's number too.
    const std::optional<QString> answer
        = AskText({u"Edit Car Number"_s, u"Enter New Car Number"_s, current});
    // The row may be deleted, or another made active, while the question is open. The pointer is
    // therefore only compared until it is known to be the active row still.
    if (m_activeObject == box)
        box->setText(answer.value_or(current));
}

// Removes the active car by moving the later cars' values up one row and deleting the last row's
// controls. With 7, 12 and 31 listed, deleting 12 puts 31 into the second row and removes the
// third. The grid stays without gaps.
void TfrmExcelInterface::mnuDeleteCarClick()
{
    std::vector<TLapTimeSettings> &rows = m_lapTimeExportSettings;
    size_t at = 0;
    // Without an active row the search runs to the end, and the command does nothing.
    while (at < rows.size() && (!m_activeObject || rows[at].Enabled != m_activeObject))
        ++at;
    if (at >= rows.size())
        return;
    // The rows below move up by their values; each row keeps its controls and its last lap.
    for (size_t j = at; j + 1 < rows.size(); ++j) {
        TLapTimeSettings &to = rows[j];
        const TLapTimeSettings &from = rows[j + 1];
        to.Enabled->setChecked(from.Enabled->isChecked());
        to.Enabled->setText(from.Enabled->text());
        to.Sheet->setCurrentText(from.Sheet->currentText());
        const auto toBoxes = to.cellBoxes();
        const auto fromBoxes = from.cellBoxes();
        for (size_t c = 0; c < toBoxes.size(); ++c)
            toBoxes[c]->setText(fromBoxes[c]->text());
        // Rows can differ in their number of section boxes, so only those both rows have are
        // copied.
        for (size_t i = 0; i < to.SectionTimes.size() && i < from.SectionTimes.size(); ++i)
            to.SectionTimes[i]->setText(from.SectionTimes[i]->text());
    }
    removeLapTimeRow(rows.back());
    rows.pop_back();
}

void TfrmExcelInterface::mnuClearCarListClick()
{
    for (TLapTimeSettings &row : m_lapTimeExportSettings)
        removeLapTimeRow(row);
    m_lapTimeExportSettings.clear();
    m_activeObject = nullptr;
}

void TfrmExcelInterface::mnuApplySheettoallClick()
{
    if (m_lapTimeExportSettings.size() < 2)
        return;
    // The first row is the source, so fewer than two rows leave nothing to do.
    const QString sheet = m_lapTimeExportSettings.front().Sheet->currentText();
    for (size_t i = 1; i < m_lapTimeExportSettings.size(); ++i)
        m_lapTimeExportSettings[i].Sheet->setCurrentText(sheet);
}

// Other buttons leave the active row as it was, and so does a sender that is no row's check box.
void TfrmExcelInterface::setActiveObject(QObject *sender, Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    for (const TLapTimeSettings &row : m_lapTimeExportSettings) {
        if (row.Enabled == sender)
            m_activeObject = row.Enabled;
    }
}

QCheckBox *TfrmExcelInterface::ActiveObject() const
{
    return m_activeObject;
}

void TfrmExcelInterface::ppmLapTimesPopup()
{
    const bool active = !m_activeObject.isNull();
    m_ppmLapTimes->findChild<QAction *>(u"mnuEditCarNumber"_s)->setVisible(active);
    m_ppmLapTimes->findChild<QAction *>(u"mnuDeleteCar"_s)->setVisible(active);
}

bool TfrmExcelInterface::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        setActiveObject(watched, static_cast<QMouseEvent *>(event)->button());
    // The press is only noted, never consumed, so the check box still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

// Copies the controls into plain values, one entry per row in list order. The order matters:
// UpdateLapTimeSheets matches the outcome to its rows by index.
std::vector<LapTimeExportRow> TfrmExcelInterface::lapTimeRows() const
{
    std::vector<LapTimeExportRow> rows;
    for (const TLapTimeSettings &row : m_lapTimeExportSettings) {
        LapTimeExportRow out;
        out.enabled = row.Enabled->isChecked();
        out.number = row.Enabled->text();
        out.sheet = row.Sheet->currentText();
        for (int i = 0; i < row.Sheet->count(); ++i)
            out.sheetItems << row.Sheet->itemText(i);
        const auto boxes = row.cellBoxes();
        for (size_t c = 0; c < boxes.size(); ++c)
            out.cells[c] = boxes[c]->text();
        for (const QLineEdit *edit : row.SectionTimes)
            out.sectionCells << edit->text();
        out.lastLapUpdated = row.LastLapUpdated;
        rows.push_back(std::move(out));
    }
    return rows;
}

// Runs one pass over the list. True also covers having nothing to do: a write already under way,
// no team workbook, an empty list or no cells to write.
bool TfrmExcelInterface::UpdateLapTimeSheets(LapTimePassForm form)
{
    if (m_writing || !m_liveWorkbook || m_lapTimeExportSettings.empty())
        return true;
    const std::vector<LapTimeExportRow> rows = lapTimeRows();
    // The rows by their check boxes: the list may change while the writes run.
    std::vector<QPointer<QCheckBox>> keys;
    for (const TLapTimeSettings &row : m_lapTimeExportSettings)
        keys.emplace_back(row.Enabled);
    const auto *minutes = m_tabLiveExport->findChild<QCheckBox *>(u"ckLapTimeMinutes"_s);
    LapTimePass pass;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        // The model is read only here, under the lock. The writes come after it is released,
        // because WriteToWorkbook runs an event loop until they end.
        pass = BuildLapTimePass(session.model(), rows, form, minutes && minutes->isChecked());
    }
    // Nothing to write is not a refusal, so even a pass that gives a reason in the caption returns
    // true.
    if (pass.operations.isEmpty()) {
        if (!pass.failure.isEmpty())
            setWindowTitle(pass.failure);
        return true;
    }
    // The timer and Refresh go on past a failure, shown in the caption; the buttons stop.
    const bool quiet = form == LapTimePassForm::Timer || form == LapTimePassForm::Refresh;
    const CellWriteResult result
        = WriteToWorkbook(*m_liveWorkbook, pass.operations, CellRefusal::SaveApplied, quiet);
    const LapTimePassOutcome outcome = LapTimePassApplied(pass, rows, result);
    // Index i names the same car row in keys, rows and the outcome. A row deleted during the
    // writes has a null key and is skipped, while rows added meanwhile match no key and keep their
    // own last lap.
    for (size_t i = 0; i < keys.size(); ++i) {
        for (TLapTimeSettings &row : m_lapTimeExportSettings) {
            if (keys[i] && row.Enabled == keys[i])
                row.LastLapUpdated = outcome.lastLapUpdated[i];
        }
    }
    if (!outcome.failure.isEmpty())
        setWindowTitle(outcome.failure);
    // A sheet missing from the workbook counts as a refusal even when the rest was saved.
    return result.saved() && result.missingSheets.isEmpty();
}

void TfrmExcelInterface::RefreshLapTimes()
{
    // The result is dropped because this form reports write failures in the caption and has no
    // further step to stop.
    UpdateLapTimeSheets(LapTimePassForm::Refresh);
}

} // namespace vantrel
