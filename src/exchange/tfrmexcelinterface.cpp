#include "exchange/tfrmexcelinterface.h"

#include "analysis/exchange/stintreport.h"
#include "common/dbtools.h"
#include "common/timetext.h"
#include "model/lapdeltas.h"
#include "model/sessionmodel.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/workbook.h"
#include "session/livesession.h"
#include "shell/mainframecommands.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString NoWorkbookText = u"Double Click to Select Workbook"_s;
// What a report cancelled in its progress dialog tells "Export All".
const QString ReportCancelledText = u"cancelled"_s;
// Passage rows the sector times log builds between two turns of the event loop.
constexpr int64_t SectorTimesLogSliceRows = 500;

// A sheet drop-down that refills its list from the workbook before it opens.
class SheetDropDown : public QComboBox
{
public:
    SheetDropDown(const QString &name, std::function<void()> beforeOpening, QWidget *parent)
        : QComboBox(parent)
        , m_beforeOpening(std::move(beforeOpening))
    {
        setObjectName(name);
        setEditable(true);
        setCurrentText(u"Select"_s);
        setMinimumContentsLength(10);
    }

    void showPopup() override
    {
        if (m_beforeOpening)
            m_beforeOpening();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforeOpening;
};

// A path edit that chooses its file on a double click.
class WorkbookPathEdit : public QLineEdit
{
public:
    WorkbookPathEdit(const QString &name, std::function<void()> onDoubleClick, QWidget *parent)
        : QLineEdit(NoWorkbookText, parent)
        , m_onDoubleClick(std::move(onDoubleClick))
    {
        setObjectName(name);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        QLineEdit::mouseDoubleClickEvent(event);
        m_onDoubleClick();
    }

private:
    std::function<void()> m_onDoubleClick;
};

struct TeamPageField
{
    const char16_t *check;
    const char16_t *caption;
    bool on;
    const char16_t *sheet;
    bool refills;
    const char16_t *cell;
    const char16_t *initialCell;
};

// The nineteen fields of the team live export, top to bottom.
constexpr TeamPageField TeamFields[] = {
    {u"ckLap", u"Lap", true, u"cbxLapSheet", true, u"edtLapCell", u"A1"},
    {u"ckDriver", u"Driver", true, u"cbxDriverSheet", true, u"edtDriverCell", u"B1"},
    {u"ckLapTime", u"Lap Time", true, u"cbxLapTimeSheet", true, u"edtLapTimeCell", u"C1"},
    {u"ckTrackStatus", u"Track Status", true, u"cbxTrackStatusSheet", true, u"edtTrackStatusCell",
        u"D1"},
    {u"ckElapsedTime", u"Elapsed Time", true, u"cbxElapsedTimeSheet", true, u"edtElapsedTimeCell",
        u"E1"},
    {u"ckTOD", u"TOD", true, u"cbxTODSheet", true, u"edtTODCell", u"F1"},
    {u"ckPIC", u"Position", true, u"cbxPICSheet", true, u"edtPICCell", u"G1"},
    {u"ckDiff", u"Diff", true, u"cbxDiffSheet", true, u"edtDiffCell", u"H1"},
    {u"ckGapBehind", u"Gap Behind", true, u"cbxGAPBehindSheet", true, u"edtGAPBehindCell", u"I1"},
    {u"ckGapAhead", u"Gap Ahead", true, u"cbxGAPAheadSheet", true, u"edtGAPAheadCell", u"J1"},
    {u"ckTopSpeed", u"Top Speed", true, u"cbxTopSpeedSheet", true, u"edtTopSpeedCell", u"K1"},
    {u"ckStatus", u"S/F Status", true, u"cbxStatusSheet", true, u"edtStatusCELL", u"L1"},
    {u"ckTeamLapsDown", u"Laps Down", true, u"cbxTeamLapsDownSheet", true, u"edtTeamLapsDownCell",
        u"M1"},
    {u"ckTeamDiffOnTrack", u"Diff On Track", true, u"cbxTeamGapOnTrackSheet", true,
        u"edtTeamGapOnTrackCell", u"N1"},
    {u"ckP2P", u"P2P", true, u"cbxP2PSheet", true, u"edtP2PCell", u"O1"},
    {u"ckTire", u"Tire Type", true, u"cbxTireSheet", true, u"edtTireCell", u"P1"},
    {u"ckPitStatus", u"Pit Lap (0/1)", false, u"cbxPitStatusSheet", false, u"edtPitStatusCELL",
        u"Q1"},
    {u"ckPitInTime", u"Pit In Time", false, u"cbxPitInTimeSheet", false, u"edtPitInTimeCELL",
        u"R1"},
    {u"ckPitOutTime", u"Pit Out Time", false, u"cbxPitOutTimeSheet", false, u"edtPitOutTimeCELL",
        u"S1"},
};

struct ReportRow
{
    const char16_t *caption;
    const char16_t *sheet; // null: the row has no drop-down
    const char16_t *cell;
    const char16_t *button;
    bool visible;
};

constexpr ReportRow ReportRows[] = {
    {u"Fast Lap Ranking", u"cbxFastLapSheet", u"edtFastLapCell", u"btnExportFastLap", true},
    {u"Theoretical Ranking", u"cbxtheoreticalSheet", u"edtTheoreticalCell", u"btnExporttheoretical",
        true},
    {u"Track Map", u"cbxTrackMapSheet", u"edtTrackmapCell", u"btnExportTrackMap", false},
    {u"Best Lap Sectors", u"cbxBestLapSectorsSheet", u"edtBestLapSectorsCell",
        u"btnExportBestLapSectors", true},
    {u"Best Sectors", u"cbxBestSectorsSheet", u"edtBestSectorsCell", u"btnExportBestSectors", true},
    {u"Tow Reports", u"cbxTowReportsSheet", u"edtTowReportsCell", u"btnExportTowReports", true},
    {u"Stint Lap Times Report", u"cbxStintReportSheet", u"edtStintReportCell", u"btnStintReport",
        true},
    {u"Sector Average", u"cbxSectorAverageSheet", u"edtSectorAverageCell",
        u"btnExportSectorAverages", true},
    {u"Sector Times Log", nullptr, u"edtSectorTimesLogCell", u"btnExportSectorTimesLog", true},
};

// The reports "Export All" runs, in its order.
constexpr const char16_t *ExportAllButtons[] = {u"btnExportFastLap", u"btnExporttheoretical",
    u"btnExportBestLapSectors", u"btnExportBestSectors"};

QString reportCaption(const QString &button)
{
    for (const ReportRow &row : ReportRows) {
        if (button == QStringView(row.button))
            return QString::fromUtf16(row.caption);
    }
    return button;
}

QCheckBox *makeCheck(const QString &name, const QString &caption, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

QLineEdit *makeEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMaximumWidth(70);
    return edit;
}

QLabel *makeLabel(const QString &name, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

QPushButton *makeButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The drop-downs placed on a page, reference first when it is one of them.
QList<QComboBox *> dropDownsOf(QWidget *page)
{
    return page->findChildren<QComboBox *>();
}

} // namespace

TfrmExcelInterface::TfrmExcelInterface(TfrmMain &main, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(u"frmExcelInterface"_s);
    setWindowTitle(u"Spreadsheet Export"_s);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"pgMain"_s);
    layout->addWidget(m_pages);
    m_tabLiveExport = new QWidget;
    m_tabLiveExport->setObjectName(u"tabLiveExport"_s);
    m_tabLapTimes = new QWidget;
    m_tabLapTimes->setObjectName(u"tabLapTimes"_s);
    m_tabReports = new QWidget;
    m_tabReports->setObjectName(u"tabReports"_s);
    m_pages->addTab(m_tabLiveExport, u"Team Live Export"_s);
    m_pages->addTab(m_tabLapTimes, u"Lap Times "_s);
    m_pages->addTab(m_tabReports, u"Reports"_s);
    buildLiveExportPage(m_tabLiveExport);
    buildReportsPage(m_tabReports);
    buildLapTimesPage(m_tabLapTimes);
    setReportExport(u"btnExportFastLap"_s, [this] { return ExportFastLap(); });
    setReportExport(u"btnExporttheoretical"_s, [this] { return ExportTheoretical(); });
    setReportExport(u"btnExportBestLapSectors"_s, [this] { return ExportBestLapSectors(); });
    setReportExport(u"btnExportBestSectors"_s, [this] { return ExportBestSectors(); });
    setReportExport(u"btnExportTowReports"_s, [this] { return ExportTowReports(); });
    setReportExport(u"btnStintReport"_s, [this] { return ExportStintReport(); });
    setReportExport(
        u"btnExportSectorAverages"_s, [this] { return btnExportSectorAveragesClick(); });
    setReportExport(u"btnExportSectorTimesLog"_s, [this] { return ExportSectorTimesLog(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_tabLiveExport)
            tabLiveExportShow();
    });
    // "Set Team Car" while the window is open: its caption names the new team car at once.
    connect(&m_main.frameCommands(), &MainFrameCommands::teamCarsChanged, this,
        [this] { tabLiveExportShow(); });

    m_liveupdatetimer = new QTimer(this);
    m_liveupdatetimer->setObjectName(u"liveupdatetimer"_s);
    m_liveupdatetimer->setInterval(1000);
    connect(m_liveupdatetimer, &QTimer::timeout, this, [this] { LiveUpdateCheck(); });

    // The saved controls in the order they were made; the timer keeps its interval.
    for (QWidget *page : {m_tabLiveExport, m_tabLapTimes, m_tabReports}) {
        for (QObject *child : page->findChildren<QObject *>()) {
            if (qobject_cast<QCheckBox *>(child))
                m_layout.add(child, FormLayout::Kind::CheckBox);
            else if (qobject_cast<QComboBox *>(child))
                m_layout.add(child, FormLayout::Kind::ComboBox);
            else if (qobject_cast<QLineEdit *>(child)
                && !qobject_cast<QComboBox *>(child->parent()))
                m_layout.add(child, FormLayout::Kind::Edit);
        }
    }
    m_layout.add(m_liveupdatetimer, FormLayout::Kind::Timer);
    FormCreate();
}

TfrmExcelInterface::~TfrmExcelInterface() = default;

void TfrmExcelInterface::buildLiveExportPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->addWidget(makeLabel(u"labTeamWorkbook"_s, u"Workbook"_s, page), 0, 0);
    m_edtLiveWorkbook = new WorkbookPathEdit(
        u"edtLiveWorkbook"_s, [this] { SelectWorkBook(m_edtLiveWorkbook); }, page);
    grid->addWidget(m_edtLiveWorkbook, 0, 1, 1, 4);
    m_btnLoadLiveWorkbook = makeButton(u"btnLoadLiveWorkbook"_s, u"Load"_s, page);
    connect(m_btnLoadLiveWorkbook, &QPushButton::clicked, this,
        [this] { LoadWorkbook(m_btnLoadLiveWorkbook); });
    grid->addWidget(m_btnLoadLiveWorkbook, 0, 5);
    m_ckLiveUpdate = makeCheck(u"ckLiveUpdate"_s, u"Enabled"_s, false, page);
    grid->addWidget(m_ckLiveUpdate, 1, 0, 1, 3);
    grid->addWidget(makeEdit(u"edtUpdateInterval"_s, u"1"_s, page), 1, 3);
    grid->addWidget(makeLabel(u"labTeamLapsBetweenUpdates"_s, u"Laps"_s, page), 1, 4);

    int row = 2;
    int column = 0;
    for (const TeamPageField &field : TeamFields) {
        // The three pit fields stand in a second column beside fields 9 to 11.
        if (QStringView(field.check) == u"ckPitStatus") {
            row = 10;
            column = 3;
        }
        grid->addWidget(makeCheck(QString::fromUtf16(field.check),
                            QString::fromUtf16(field.caption), field.on, page),
            row, column);
        std::function<void()> refill;
        if (field.refills)
            refill = [this] { LiveSheetDropDown(); };
        auto *sheet = new SheetDropDown(QString::fromUtf16(field.sheet), refill, page);
        if (QStringView(field.sheet) == u"cbxLapTimeSheet")
            m_cbxLapTimeSheet = sheet;
        if (QStringView(field.sheet) == u"cbxLapSheet")
            m_cbxLapSheet = sheet;
        grid->addWidget(sheet, row, column + 1);
        grid->addWidget(
            makeEdit(QString::fromUtf16(field.cell), QString::fromUtf16(field.initialCell), page),
            row, column + 2);
        if (QStringView(field.check) == u"ckLapTime")
            grid->addWidget(makeCheck(u"ckLapTimeMinutes"_s, u"m:ss.nnn"_s, true, page), row, 3);
        if (QStringView(field.check) == u"ckElapsedTime")
            grid->addWidget(
                makeCheck(u"ckElapsedTimeMinutes"_s, u"m:ss.nnn"_s, true, page), row, 3);
        ++row;
    }
    row = 21;
    grid->addWidget(makeCheck(u"ckTitle"_s, u"Title"_s, true, page), row, 0);
    grid->addWidget(makeCheck(u"ckDriverInitials"_s, u"Initials"_s, false, page), row, 1);
    grid->addWidget(makeCheck(u"ckColorCells"_s, u"Color Code Cells"_s, true, page), row, 2);
    m_ckClass = makeCheck(u"ckClass"_s, u"By Class"_s, false, page);
    grid->addWidget(m_ckClass, row, 3);
    QPushButton *all = makeButton(u"btnUpdateAllLaps"_s, u"Update All Laps"_s, page);
    QPushButton *fresh = makeButton(u"btnUpdateNew"_s, u"Update New"_s, page);
    connect(all, &QPushButton::clicked, this, [this, all] { UpdateAllLaps(all); });
    connect(fresh, &QPushButton::clicked, this, [this, fresh] { UpdateAllLaps(fresh); });
    grid->addWidget(all, row + 1, 0);
    grid->addWidget(fresh, row + 1, 1);
    buildSummaryRows(page, 2);
    grid->setRowStretch(row + 2, 1);

    connect(m_ckLiveUpdate, &QCheckBox::toggled, this, [this] { ToggleLiveUpdate(); });
    connect(m_cbxLapSheet, &QComboBox::activated, this, [this] { cbxLapSheetSelect(); });
    auto *menu = new QMenu(page);
    menu->setObjectName(u"ppmTeamExport"_s);
    QAction *apply = menu->addAction(u"Apply Sheet to All"_s);
    apply->setObjectName(u"mnuApplySheettoAllTeams"_s);
    connect(apply, &QAction::triggered, this, [this] { ApplySheettoAllTeams(); });
    QAction *populate = menu->addAction(u"Populate CELLS"_s);
    populate->setObjectName(u"mnuPopulateTeamCELLS"_s);
    connect(populate, &QAction::triggered, this, [this] { AutoPopulateCells(); });
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWidget::customContextMenuRequested, menu,
        [menu, page](const QPoint &at) { menu->popup(page->mapToGlobal(at)); });
}

void TfrmExcelInterface::buildSummaryRows(QWidget *page, int row)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    grid->addWidget(new QLabel(u"CELL"_s, page), row, 7);
    grid->addWidget(new QLabel(u"Worksheet"_s, page), row, 8);
    const std::tuple<const char16_t *, const char16_t *, const char16_t *, const char16_t *>
        summary[] = {{u"ckTeamAverage", u"Team Average", u"edtTeamAverage", u"cbxTeamAverage"},
            {u"ckTeamLaps", u"Team Laps", u"edtTeamLaps", u"cbxTeamLaps"},
            {u"ckP1Average", u"P1 Average", u"edtP1Average", u"cbxP1Average"},
            {u"ckP1Laps", u"P1 Laps", u"edtP1Laps", u"cbxP1Laps"}};
    for (const auto &[check, caption, cell, sheet] : summary) {
        ++row;
        grid->addWidget(
            makeCheck(QString::fromUtf16(check), QString::fromUtf16(caption), false, page), row, 6);
        grid->addWidget(makeEdit(QString::fromUtf16(cell), u"A1"_s, page), row, 7);
        grid->addWidget(new SheetDropDown(QString::fromUtf16(sheet), {}, page), row, 8);
    }
    ++row;
    grid->addWidget(makeEdit(u"edtP1UpdateInterval"_s, u"1"_s, page), row, 7);
    grid->addWidget(new QLabel(u"Laps between updates"_s, page), row, 8);
}

void TfrmExcelInterface::buildReportsPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    grid->addWidget(makeLabel(u"labReportsWorkbook"_s, u"Workbook"_s, page), 0, 0);
    m_edtReportWorkbook = new WorkbookPathEdit(
        u"edtReportWorkbook"_s, [this] { SelectWorkBook(m_edtReportWorkbook); }, page);
    grid->addWidget(m_edtReportWorkbook, 0, 1, 1, 3);
    m_btnLoadReportWorkbook = makeButton(u"btnLoadReportWorkbook"_s, u"Load"_s, page);
    connect(m_btnLoadReportWorkbook, &QPushButton::clicked, this,
        [this] { LoadWorkbook(m_btnLoadReportWorkbook); });
    grid->addWidget(m_btnLoadReportWorkbook, 0, 4);

    int row = 1;
    for (const ReportRow &report : ReportRows) {
        grid->addWidget(new QLabel(QString::fromUtf16(report.caption), page), row, 0);
        if (report.sheet) {
            auto *sheet = new SheetDropDown(
                QString::fromUtf16(report.sheet), [this] { ReportSheetDropDown(); }, page);
            sheet->setVisible(report.visible);
            sheet->setEnabled(report.visible);
            if (QStringView(report.sheet) == u"cbxTrackMapSheet")
                m_cbxTrackMapSheet = sheet;
            grid->addWidget(sheet, row, 1);
        } else {
            grid->addWidget(new QLabel(u"Sheet=Section Name"_s, page), row, 1);
        }
        QLineEdit *cell = makeEdit(QString::fromUtf16(report.cell), u"A1"_s, page);
        cell->setVisible(report.visible);
        cell->setEnabled(report.visible);
        grid->addWidget(cell, row, 2);
        const QString name = QString::fromUtf16(report.button);
        QPushButton *button = makeButton(name, u"Export"_s, page);
        button->setVisible(report.visible);
        button->setEnabled(report.visible);
        connect(button, &QPushButton::clicked, this, [this, name] { runReport(name); });
        grid->addWidget(button, row, 3);
        ++row;
    }
    grid->addWidget(makeCheck(u"ckByDriver"_s, u"By Driver"_s, false, page), row - 2, 4);
    grid->addWidget(makeEdit(u"edtLapsToAverage"_s, u"10"_s, page), row - 2, 5);
    grid->addWidget(makeCheck(u"ckIncludeTOD"_s, u"Include TOD"_s, false, page), row - 3, 4);

    QPushButton *all = makeButton(u"btnExportAll"_s, u"Export All"_s, page);
    connect(all, &QPushButton::clicked, this, [this] { btnExportAllClick(); });
    grid->addWidget(all, row++, 3);

    grid->addWidget(new QLabel(u"Options"_s, page), row, 0);
    grid->addWidget(new QLabel(u"Sections"_s, page), row, 2);
    const std::pair<const char16_t *, const char16_t *> options[]
        = {{u"mnuClearCells", u"Clear Cells"}, {u"cbxCarColors", u"Use Car Colors"},
            {u"ckSpeed", u"Include Speed"}, {u"ckEngine", u"Include Engine"}};
    const std::pair<const char16_t *, const char16_t *> sections[]
        = {{u"cbxSn", u"Physical"}, {u"cbxTn", u"Track"}, {u"cbxLn", u"Logical"},
            {u"cbxPn", u"Pit"}, {u"cbxIn", u"Intermediates"}};
    int optionRow = row + 1;
    for (const auto &[name, caption] : options)
        grid->addWidget(
            makeCheck(QString::fromUtf16(name), QString::fromUtf16(caption), false, page),
            optionRow++, 0, 1, 2);
    optionRow = row + 1;
    for (const auto &[name, caption] : sections)
        grid->addWidget(
            makeCheck(QString::fromUtf16(name), QString::fromUtf16(caption), false, page),
            optionRow++, 2, 1, 2);
    grid->setRowStretch(optionRow, 1);
}

void TfrmExcelInterface::FormCreate()
{
    LastLapUpdated = 0;
    updateNewLaps = false;
    readSettings();
    {
        // Live updates are always off after creation; unchecking is not a click.
        const QSignalBlocker block(m_ckLiveUpdate);
        m_ckLiveUpdate->setChecked(false);
    }
    m_pages->setCurrentWidget(m_tabLiveExport);
    m_ckClass->setChecked(false);
    m_ckClass->hide();
    if (QAction *addClass = m_tabLapTimes->findChild<QAction *>(u"mnuAddClass"_s))
        addClass->setVisible(false);
}

namespace {

const QString ExcelSection = u"Excel"_s;

} // namespace

void TfrmExcelInterface::readSettings()
{
    const IniFile ini(m_main.ProgramSettingsFileName());
    QRect bounds = geometry();
    bounds.moveTop(ini.readInteger(ExcelSection, u"Top"_s, bounds.top()));
    bounds.moveLeft(ini.readInteger(ExcelSection, u"Left"_s, bounds.left()));
    bounds.setWidth(ini.readInteger(ExcelSection, u"Width"_s, bounds.width()));
    bounds.setHeight(ini.readInteger(ExcelSection, u"Height"_s, bounds.height()));
    setGeometry(bounds);
    ClampFormToDesktop(this);
    // Texts first from the window's own keys, then the shared layout with the sheet lists;
    // restoring runs no handler.
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        const QSignalBlocker block(entry.control);
        if (auto *box = qobject_cast<QComboBox *>(entry.control))
            box->setCurrentText(
                ini.readString(ExcelSection, box->objectName(), box->currentText()));
        else if (auto *edit = qobject_cast<QLineEdit *>(entry.control))
            edit->setText(ini.readString(ExcelSection, edit->objectName(), edit->text()));
    }
    restoreLayout(ini);
    // After the layout: a row's sheet drop-down copies the restored sheet list.
    readLapTimeSettings(ini);
}

void TfrmExcelInterface::restoreLayout(const IniFile &ini)
{
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (const FormLayout::Entry &entry : m_layout.entries())
        blocks.push_back(std::make_unique<QSignalBlocker>(entry.control));
    RestoreFormLayout(m_layout, ini, true);
}

namespace {

const QString SettingsFileFilter = u"Configuration Files|*.ini|All Files|*.*"_s;

} // namespace

void TfrmExcelInterface::SaveSettings(QObject *sender)
{
    QString file = ProgramSettingsSaveFile(SettingsBasePath());
    if (qobject_cast<QAction *>(sender)) {
        SaveFilePrompt prompt;
        prompt.title = u"Save Excel Export Module Settings"_s;
        prompt.filter = SettingsFileFilter;
        prompt.defaultExtension = u".ini"_s;
        const std::optional<QString> chosen = AskSaveFileName(prompt);
        if (!chosen)
            return;
        file = *chosen;
        if (QFileInfo(file).suffix().isEmpty())
            file += u".ini"_s;
    }
    IniFile ini(file);
    const QRect bounds = geometry();
    ini.writeInteger(ExcelSection, u"Top"_s, bounds.top());
    ini.writeInteger(ExcelSection, u"Left"_s, bounds.left());
    ini.writeInteger(ExcelSection, u"Width"_s, bounds.width());
    ini.writeInteger(ExcelSection, u"Height"_s, bounds.height());
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        if (auto *check = qobject_cast<QCheckBox *>(entry.control))
            ini.writeBool(ExcelSection, check->objectName(), check->isChecked());
        else if (auto *box = qobject_cast<QComboBox *>(entry.control))
            ini.writeString(ExcelSection, box->objectName(), box->currentText());
        else if (auto *edit = qobject_cast<QLineEdit *>(entry.control))
            ini.writeString(ExcelSection, edit->objectName(), edit->text());
    }
    writeLapTimeSettings(ini);
    // The layout writer writes the file to disk with the keys above.
    if (!SaveFormLayout(m_layout, ini, true))
        ShowUserMessage(UserMessageKind::Error,
            u"Could not write the settings file "_s + ini.fileName() + u'.');
}

void TfrmExcelInterface::FormClose()
{
    SaveSettings(this);
    hide();
}

void TfrmExcelInterface::FormHide()
{
    if (m_main.isVisible())
        m_main.activateWindow();
}

void TfrmExcelInterface::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TfrmExcelInterface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page shows again with its window: its caption follows the team car of now.
    if (!event->spontaneous() && m_pages->currentWidget() == m_tabLiveExport)
        tabLiveExportShow();
}

void TfrmExcelInterface::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (isHidden())
        FormHide();
}

void TfrmExcelInterface::LoadWorkbook(QObject *sender)
{
    // A run of writes owns its workbook until it ends: no reload or replacement meanwhile.
    if (m_writing)
        return;
    const bool live = sender == m_btnLoadLiveWorkbook || sender == m_edtLiveWorkbook
        || sender == m_ckLiveUpdate;
    QLineEdit *path = live ? m_edtLiveWorkbook : m_edtReportWorkbook;
    std::unique_ptr<Workbook> &slot = live ? m_liveWorkbook : m_reportWorkbook;
    const QFileInfo file(path->text().trimmed());
    if (path->text().trimmed().isEmpty() || !file.isFile()) {
        const bool wasChecked = m_ckLiveUpdate->isChecked();
        m_ckLiveUpdate->setChecked(false);
        // Cancelled, the box stays off and no second dialog opens.
        if (chooseWorkbook(path))
            m_ckLiveUpdate->setChecked(wasChecked);
        return;
    }
    const QString name = file.fileName();
    std::unique_ptr<Workbook> opened;
    try {
        if (slot && slot->fileName() == file.absoluteFilePath()) {
            setWindowTitle(name + u" already opened. Connecting to Spreadsheet Application."_s);
            slot->reload();
        } else {
            setWindowTitle(name + u" not opened. Opening workbook."_s);
            opened = OpenXlsxWorkbook(file.absoluteFilePath());
        }
    } catch (const WorkbookError &error) {
        // Lists, buttons and timer stay as they were; the workbook loaded before stays bound.
        ShowUserMessage(UserMessageKind::Information, error.reason());
        return;
    }
    if (opened)
        slot = std::move(opened);
    setWindowTitle(u"Connected to Spreadsheet Application, "_s + name + u'.');
    PopulateWorkSheets(slot.get());
    if (!live) {
        for (const char16_t *button : ExportAllButtons)
            m_tabReports->findChild<QPushButton *>(QString::fromUtf16(button))->setEnabled(true);
        m_tabReports->findChild<QPushButton *>(u"btnExportAll"_s)->setEnabled(true);
    }
    m_liveupdatetimer->start();
}

void TfrmExcelInterface::SelectWorkBook(QLineEdit *sender)
{
    chooseWorkbook(sender);
}

bool TfrmExcelInterface::chooseWorkbook(QLineEdit *sender)
{
    const QFileInfo current(sender->text().trimmed());
    OpenFilePrompt prompt;
    prompt.title = u"Select Workbook"_s;
    prompt.filter = u"Spreadsheet Files|*.xl*|All Files|*.*"_s;
    prompt.fileName = sender->text();
    prompt.folder = current.absolutePath();
    const std::optional<QString> chosen = AskOpenFileName(prompt);
    if (!chosen)
        return false;
    sender->setText(*chosen);
    LoadWorkbook(sender);
    return true;
}

void TfrmExcelInterface::PopulateWorkSheets(Workbook *sender)
{
    if (!sender)
        return;
    const bool live = sender == m_liveWorkbook.get();
    QWidget *page = live ? m_tabLiveExport : m_tabReports;
    const QStringList names = sender->sheetNames();
    const auto refill = [&names](QComboBox *box) {
        const QString kept = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(box->findText(kept, Qt::MatchFixedString));
        box->setCurrentText(kept);
    };
    for (QComboBox *box : dropDownsOf(page))
        refill(box);
    if (live) {
        for (QComboBox *box : dropDownsOf(m_tabLapTimes))
            refill(box);
    }
}

void TfrmExcelInterface::LiveSheetDropDown()
{
    LoadWorkbook(m_edtLiveWorkbook);
}

void TfrmExcelInterface::ReportSheetDropDown()
{
    LoadWorkbook(m_edtReportWorkbook);
}

void TfrmExcelInterface::tabLiveExportShow()
{
    LiveSession &session = m_main.session();
    QString caption;
    {
        const QMutexLocker lock(&session.input().InputLock);
        caption = TeamCarCaption(session.model().TeamCarInfo);
    }
    m_ckLiveUpdate->setText(caption);
}

void TfrmExcelInterface::setReportExport(const QString &button, ReportExport writer)
{
    m_reportExports[button] = std::move(writer);
}

void TfrmExcelInterface::runReport(const QString &button)
{
    const auto found = m_reportExports.find(button);
    m_lastOutcome[button]
        = found != m_reportExports.end() && found->second ? found->second() : ReportOutcome {};
}

RankingReportOptions TfrmExcelInterface::rankingReportOptions(const QString &cellEdit) const
{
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

ReportOutcome TfrmExcelInterface::exportRankingReport(const RankingReportRun &run)
{
    if (!run.starting.isEmpty())
        setWindowTitle(run.starting);
    LiveSession &session = m_main.session();
    auto *box = m_tabReports->findChild<QComboBox *>(run.sheetBox);
    const QString sheet = reportSheet(box);
    if (sheet.isEmpty()) {
        if (run.withoutSheet) {
            const QMutexLocker lock(&session.input().InputLock);
            run.withoutSheet(session.model());
        }
        setWindowTitle(u"Sheet '"_s + box->currentText() + u"' not found."_s);
        return {true, {box->currentText()}, {}};
    }
    RankingReportOptions options = rankingReportOptions(run.cellEdit);
    options.sheet = sheet;
    CellOperations ops;
    RankingReportBuild built;
    if (run.buildInSession) {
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
    const CellWriteResult result = WriteToWorkbook(*m_reportWorkbook, ops);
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
            buttons.emplace_back(button, button->isEnabled());
            button->setEnabled(false);
        }
    }
    const ReportOutcome outcome = exportRankingReport({u"cbxFastLapSheet"_s, u"edtFastLapCell"_s,
        u"Spreadsheet Export - Exporting Fast Lap Report."_s,
        u"Spreadsheet Export - Fast Lap Report complete."_s, FastLapReport, {}, {}});
    // A failed run leaves the buttons off until the report workbook is loaded again.
    if (outcome.error.isEmpty() || outcome.error == ReportCancelledText) {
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
    return exportRankingReport({u"cbxBestSectorsSheet"_s, u"edtBestSectorsCell"_s,
        u"Spreadsheet Export - Exporting Best Sectors Report."_s,
        u"Spreadsheet Export - Best Sectors Report Complete."_s, BestSectorsReport,
        // The field is ranked again even when there is nowhere to write.
        [](SessionModel &model) { UpdateAllLapDeltas(model); }, {}});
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
    if (!m_sectorTimesLogStop && !log.finished()) {
        try {
            // The queries run on the main thread's own connection, a slice at a time, so the
            // parse timer and the Abort click are handled between slices.
            log.step(m_main.session().database().connection(), SectorTimesLogSliceRows);
        } catch (const DatabaseError &error) {
            ShowUserMessage(UserMessageKind::Error,
                u"Could not write to the workbook: "_s + QString::fromUtf8(error.what()));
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
        QTimer::singleShot(50, this, [this] { finishSectorTimesLog(); });
        return;
    }
    const std::unique_ptr<SectorTimesLog> log = std::move(m_sectorTimesLog);
    const bool stopped = m_sectorTimesLogStop;
    m_sectorTimesLogStop = false;
    if (auto *button = m_tabReports->findChild<QPushButton *>(u"btnExportSectorTimesLog"_s))
        button->setText(u"Export"_s);
    // What was built before a failure or a stop is written: the sheets and rows before stay.
    CellWriteResult result;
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
    QStringList failed;
    for (const char16_t *name : ExportAllButtons) {
        const QString button = QString::fromUtf16(name);
        // A click runs the report whether or not its button is enabled.
        runReport(button);
        const ReportOutcome &outcome = m_lastOutcome[button];
        if (!outcome.error.isEmpty())
            failed << reportCaption(button) + u": "_s + outcome.error;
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

CellWriteResult TfrmExcelInterface::WriteToWorkbook(
    Workbook &workbook, const CellOperations &operations, CellRefusal refusal, bool reportInCaption)
{
    // The writes run on a thread of their own while the dialog keeps the window answering;
    // the workbook is used by that thread alone until it ends. A timer tick or a button that
    // comes meanwhile writes nothing: its laps stay due for the next run.
    CellWriteResult result;
    if (m_writing) {
        result.cancelled = true;
        return result;
    }
    m_writing = true;
    const auto writingEnds = qScopeGuard([this] { m_writing = false; });
    std::atomic<bool> cancel = false;
    QProgressDialog progress(u"Writing to the workbook..."_s, u"Cancel"_s, 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QEventLoop loop;
    QThread *worker = QThread::create([&] {
        result = ApplyCellOperations(
            workbook, operations,
            [&](qint64 done, qint64 total) {
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                QMetaObject::invokeMethod(
                    &progress, [&progress, percent] { progress.setValue(percent); },
                    Qt::QueuedConnection);
                return !cancel.load();
            },
            refusal);
    });
    connect(&progress, &QProgressDialog::canceled, &loop, [&cancel] { cancel = true; });
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    progress.reset();
    if (reportInCaption && !result.error.isEmpty())
        setWindowTitle(u"Could not write to the workbook: "_s + result.error);
    else if (reportInCaption && !result.missingSheets.isEmpty())
        setWindowTitle(u"The workbook has no sheet "_s + result.missingSheets.join(u", "_s));
    else if (!result.error.isEmpty())
        ShowUserMessage(
            UserMessageKind::Error, u"Could not write to the workbook: "_s + result.error);
    else if (!result.missingSheets.isEmpty())
        ShowUserMessage(UserMessageKind::Error,
            u"The workbook has no sheet "_s + result.missingSheets.join(u", "_s)
                + u"; load it again and choose the sheet."_s);
    return result;
}

TeamExportOptions TfrmExcelInterface::teamExportOptions() const
{
    TeamExportOptions options;
    const auto checked = [this](const QString &name) {
        const auto *box = m_tabLiveExport->findChild<QCheckBox *>(name);
        return box && box->isChecked();
    };
    const auto textOf = [this](const QString &name) {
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
    for (int f = 0; f < TeamFieldCount; ++f) {
        for (const TeamPageField &field : TeamFields) {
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

bool TfrmExcelInterface::writeTeamBatch(
    const CellOperations *summary, bool titles, int32_t first, int32_t last)
{
    LiveSession &session = m_main.session();
    if (!m_liveWorkbook || m_liveWorkbook->sheetNames().isEmpty())
        LoadWorkbook(m_btnLoadLiveWorkbook);
    if (!m_liveWorkbook)
        return true;
    const TeamExportOptions options = teamExportOptions();
    CellOperations ops;
    std::vector<std::pair<int32_t, qint64>> lapEnds; // lap, end of its operations
    QString built; // why the batch could not be built to its end
    {
        const QMutexLocker lock(&session.input().InputLock);
        const SessionModel &model = session.model();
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
        const qint64 reached = result.saved() ? qint64(ops.operations().size())
            : result.failedAt >= 0            ? result.failedAt
                                              : 0;
        for (const auto &[lap, end] : lapEnds) {
            if (end <= reached)
                LastLapUpdated = std::max(LastLapUpdated, lap);
        }
        if (!result.saved())
            return false;
    }
    if (!built.isEmpty())
        setWindowTitle(built);
    return built.isEmpty();
}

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
    const TeamLapSpan due = TeamExportLapsDue(teamLaps, LastLapUpdated, interval->text());
    if (due.first <= due.last) {
        runUpdate(&summary); // the summary and the laps in one save
        return;
    }
    if (!summary.isEmpty() && m_liveWorkbook)
        WriteToWorkbook(*m_liveWorkbook, summary, CellRefusal::SaveApplied, true);
}

void TfrmExcelInterface::Update()
{
    runUpdate(nullptr);
}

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
    if (!writeTeamBatch(summary, LastLapUpdated == 0, LastLapUpdated + 1, teamLaps))
        return; // the failure stays in the caption
    const QMutexLocker lock(&session.input().InputLock);
    setWindowTitle(u"Update took "_s + SecondsToTimeText(took.elapsed() / 1000.0, true, 3)
        + u" @ "_s + session.model().LiveSessionInfo.TimeOfDayText + u" Lap "_s
        + QString::number(LastLapUpdated));
}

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
        const QSignalBlocker block(box);
        box->setCurrentText(sheet);
    }
}

void TfrmExcelInterface::cbxLapSheetSelect()
{
    if (AskQuestion({u"Apply Selected Sheet to All Fields?"_s}) == QuestionAnswer::Yes)
        ApplySheettoAllTeams();
}

void TfrmExcelInterface::NewSessionStarted()
{
    LastLapUpdated = 0;
    LastLapP1Updated = 0;
    // The new session's laps start at 1 again on every sheet of the list.
    for (TLapTimeSettings &row : m_lapTimeExportSettings)
        row.LastLapUpdated = 0;
}

bool TfrmExcelInterface::GapAheadExported() const
{
    const auto *box = m_tabLiveExport->findChild<QCheckBox *>(u"ckGapAhead"_s);
    return box && box->isChecked();
}

std::array<QLineEdit *, LapTimeCellCount> TLapTimeSettings::cellBoxes() const
{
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
constexpr LapTimesHeader LapTimesHeaders[] = {{u"labCarNr", u"Car #"}, {u"labSheet", u"Sheet"},
    {u"labCarNrCell", u"Car"}, {u"labLap", u"Lap"}, {u"labLapTime", u"Laptime"},
    {u"labFlag", u"Flag"}, {u"labSF", u"SF"}, {u"labDriver", u"Driver"},
    {u"labElapsedTime", u"Elapsed"}, {u"labRank", u"P"}, {u"labDiff", u"Diff"}, {u"labGap", u"Gap"},
    {u"labS01", u"S01"}, {u"labS02", u"S02"}, {u"labS03", u"S03"}};

// The grid column of each cell box (LapTimeCell order): the screen shows Flag left of SF.
constexpr int LapTimesCellColumns[LapTimeCellCount] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int LapTimesFirstSectionColumn = 12;

const QString CarSectionPrefix = u"Car_"_s;

// The keys of a "Car_" section that name cell boxes, in writing order, with their boxes.
constexpr std::pair<const char16_t *, LapTimeCell> StoredLapTimeCells[]
    = {{u"CarNrCell", LapTimeCell::CarNr}, {u"LapCell", LapTimeCell::Lap},
        {u"LapTimeCell", LapTimeCell::LapTime}, {u"FlagCell", LapTimeCell::Flag},
        {u"CrossingCell", LapTimeCell::Crossing}};

} // namespace

void TfrmExcelInterface::buildLapTimesPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(u"sbLapTimes"_s);
    scroll->setWidgetResizable(true);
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
    QAction *save = command(u"mnuSaveSettings"_s, u"Save Settings"_s, {});
    connect(save, &QAction::triggered, this, [this, save] { SaveSettings(save); });
    m_ppmLapTimes->addSeparator();
    command(
        u"mnuApplySheettoall"_s, u"Apply Sheet to all"_s, [this] { mnuApplySheettoallClick(); });
    command(u"mnuAutoPopulateCells"_s, u"Auto Populate Cells"_s, [this] { AutoPopulateCells(); });
    command(u"mnuRefreshLapTimes"_s, u"Refresh"_s, [this] { RefreshLapTimes(); });

    for (QWidget *area : {page, m_lapTimesRows}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint &at) {
            ppmLapTimesPopup();
            m_ppmLapTimes->popup(area->mapToGlobal(at));
        });
    }
    // The active row lasts while the focus stays on the page; the popup does not take it away.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (old && now && m_tabLapTimes->isAncestorOf(old) && !m_tabLapTimes->isAncestorOf(now)
            && !qobject_cast<QMenu *>(now))
            m_activeObject = nullptr;
    });
}

void TfrmExcelInterface::AddCarToList(const QString &carNumber)
{
    if (carNumber.isEmpty())
        return;
    for (const TLapTimeSettings &row : m_lapTimeExportSettings) {
        if (row.Enabled->text() == carNumber)
            return; // listed already: compared exactly, so "07" is another car than "7"
    }
    int64_t sections = 0;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        sections = session.model().TrackData.SectionList.length();
    }
    const int gridRow = int(m_lapTimeExportSettings.size()) + 1;
    const int width = m_lapTimesRows->fontMetrics().horizontalAdvance(u"XXXXXX"_s) + 10;
    TLapTimeSettings row;
    row.Enabled = new QCheckBox(carNumber, m_lapTimesRows);
    row.Enabled->installEventFilter(this);
    row.Enabled->setContextMenuPolicy(Qt::CustomContextMenu);
    QCheckBox *box = row.Enabled;
    connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint &at) {
        ppmLapTimesPopup();
        m_ppmLapTimes->popup(box->mapToGlobal(at));
    });
    m_lapTimesGrid->addWidget(row.Enabled, gridRow, 0);
    auto *sheet = new SheetDropDown({}, {}, m_lapTimesRows);
    for (int i = 0; i < m_cbxLapSheet->count(); ++i)
        sheet->addItem(m_cbxLapSheet->itemText(i));
    sheet->setCurrentIndex(-1);
    sheet->setCurrentText(u"Select"_s);
    row.Sheet = sheet;
    m_lapTimesGrid->addWidget(sheet, gridRow, 1);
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
    AddCarToList(answer.value_or(QString()));
}

void TfrmExcelInterface::mnuAddClassClick()
{
    LiveSession &session = m_main.session();
    QString teamClass;
    {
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
    if (m_activeObject == box)
        box->setText(answer.value_or(current));
}

void TfrmExcelInterface::mnuDeleteCarClick()
{
    std::vector<TLapTimeSettings> &rows = m_lapTimeExportSettings;
    size_t at = 0;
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
    const QString sheet = m_lapTimeExportSettings.front().Sheet->currentText();
    for (size_t i = 1; i < m_lapTimeExportSettings.size(); ++i)
        m_lapTimeExportSettings[i].Sheet->setCurrentText(sheet);
}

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
    return QWidget::eventFilter(watched, event);
}

void TfrmExcelInterface::writeLapTimeSettings(IniFile &ini) const
{
    for (size_t i = 0; i < m_lapTimeExportSettings.size(); ++i) {
        const TLapTimeSettings &row = m_lapTimeExportSettings[i];
        const QString section = CarSectionPrefix + QString::number(i);
        ini.eraseSection(section); // the keys go in their order, with nothing left of before
        ini.writeString(section, u"RegNr"_s, row.Enabled->text());
        ini.writeString(section, u"Enabled"_s, row.Enabled->isChecked() ? u"1"_s : u"0"_s);
        ini.writeString(section, u"Sheet"_s, row.Sheet->currentText());
        const auto boxes = row.cellBoxes();
        for (const auto &[key, cell] : StoredLapTimeCells)
            ini.writeString(section, QString::fromUtf16(key), boxes[size_t(cell)]->text());
    }
    // Loading stops at the first missing index, so the sections beyond it may stay.
    ini.eraseSection(CarSectionPrefix + QString::number(m_lapTimeExportSettings.size()));
}

void TfrmExcelInterface::readLapTimeSettings(const IniFile &ini)
{
    mnuClearCarListClick();
    for (int i = 0; ini.sectionExists(CarSectionPrefix + QString::number(i)); ++i) {
        const QString section = CarSectionPrefix + QString::number(i);
        const QString number = ini.readString(section, u"RegNr"_s, {});
        const bool listed
            = std::any_of(m_lapTimeExportSettings.begin(), m_lapTimeExportSettings.end(),
                [&number](const TLapTimeSettings &row) { return row.Enabled->text() == number; });
        if (number.isEmpty() || listed) {
            qWarning("Lap Times list: [%s] of %s names no car or one listed before; skipped",
                qUtf8Printable(section), qUtf8Printable(ini.fileName()));
            continue;
        }
        AddCarToList(number);
        TLapTimeSettings &row = m_lapTimeExportSettings.back();
        bool whole = false;
        const int enabled = ini.readString(section, u"Enabled"_s, {}).trimmed().toInt(&whole);
        if (whole)
            row.Enabled->setChecked(enabled != 0);
        row.Sheet->setCurrentText(ini.readString(section, u"Sheet"_s, row.Sheet->currentText()));
        const auto boxes = row.cellBoxes();
        for (const auto &[key, cell] : StoredLapTimeCells) {
            QLineEdit *edit = boxes[size_t(cell)];
            edit->setText(ini.readString(section, QString::fromUtf16(key), edit->text()));
        }
    }
}

void TfrmExcelInterface::SaveLapTimeSettings(const QString &fileName)
{
    IniFile ini(fileName.isEmpty() ? ProgramSettingsSaveFile(SettingsBasePath()) : fileName);
    writeLapTimeSettings(ini);
    if (!SaveFormLayout(m_layout, ini, true))
        ShowUserMessage(UserMessageKind::Error,
            u"Could not write the settings file "_s + ini.fileName() + u'.');
}

void TfrmExcelInterface::LoadLapTimeSettings(const QString &fileName)
{
    const IniFile ini(fileName.isEmpty() ? m_main.ProgramSettingsFileName() : fileName);
    readLapTimeSettings(ini);
    restoreLayout(ini);
}

void TfrmExcelInterface::mnuLoadSettingsClick()
{
    OpenFilePrompt prompt;
    prompt.title = u"Load Excel Export Module Settings"_s;
    prompt.filter = SettingsFileFilter;
    prompt.defaultExtension = u".ini"_s;
    const std::optional<QString> chosen = AskOpenFileName(prompt);
    if (!chosen)
        return;
    const IniFile ini(*chosen);
    // The place stays; the size comes from the file.
    resize(ini.readInteger(ExcelSection, u"Width"_s, width()),
        ini.readInteger(ExcelSection, u"Height"_s, height()));
    ClampFormToDesktop(this);
    // A box without its key is unchecked here; a box that changes runs its handler.
    for (const FormLayout::Entry &entry : m_layout.entries()) {
        if (auto *check = qobject_cast<QCheckBox *>(entry.control)) {
            const bool on = ini.readBool(ExcelSection, check->objectName(), false);
            if (check->isChecked() != on)
                check->setChecked(on);
        } else if (auto *box = qobject_cast<QComboBox *>(entry.control)) {
            const QSignalBlocker block(box);
            box->setCurrentText(
                ini.readString(ExcelSection, box->objectName(), box->currentText()));
        } else if (auto *edit = qobject_cast<QLineEdit *>(entry.control)) {
            const QSignalBlocker block(edit);
            edit->setText(ini.readString(ExcelSection, edit->objectName(), edit->text()));
        }
    }
    restoreLayout(ini);
    readLapTimeSettings(ini);
}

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
        pass = BuildLapTimePass(session.model(), rows, form, minutes && minutes->isChecked());
    }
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
    for (size_t i = 0; i < keys.size(); ++i) {
        for (TLapTimeSettings &row : m_lapTimeExportSettings) {
            if (keys[i] && row.Enabled == keys[i])
                row.LastLapUpdated = outcome.lastLapUpdated[i];
        }
    }
    if (!outcome.failure.isEmpty())
        setWindowTitle(outcome.failure);
    return result.saved() && result.missingSheets.isEmpty();
}

void TfrmExcelInterface::RefreshLapTimes()
{
    UpdateLapTimeSheets(LapTimePassForm::Refresh);
}

void AttachExcelInterface(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(u"TfrmExcelInterface"_s,
        [&main](QWidget *owner) { return new TfrmExcelInterface(main, owner); });
    // No template lists the window; "Load Settings" sets it up again from the chosen file.
    WindowLayoutHooks hooks;
    hooks.reload = [](QWidget *window) {
        if (auto *excel = qobject_cast<TfrmExcelInterface *>(window))
            excel->FormCreate();
    };
    main.templateWindows().registerLayout(u"frmExcelInterface"_s, std::move(hooks));
}

} // namespace vantrel

#include "moc_tfrmexcelinterface.cpp"
