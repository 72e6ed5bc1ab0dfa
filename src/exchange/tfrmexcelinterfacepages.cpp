/*
 * Fills two pages of the export form with widgets in grids, for the most part from tables of
 * fields, and connects their signals to the form's methods. The factory functions give a widget
 * its object name, and that name is the contract with the rest of the form: options and cells are
 * read by finding the widget under it, while a few widgets are also kept in members.
 * buildSummaryRows adds to the grid that buildLiveExportPage has installed, so it has to run after
 * that. A report button passes only its name to runReport.
 */
#include "exchange/tfrmexcelinterface.h"

#include "exchange/tfrmexcelinterfacecontrols.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

// The Team Live Export and Reports pages as they are built, and the controls they share with the
// Lap Times page.

using namespace Qt::StringLiterals;

namespace vantrel {

namespace excelpages {

namespace {

// This is real text, not a placeholder, so text() on a path box returns it until a path is put
// there.
const QString NoWorkbookText = u"Double Click to Select Workbook"_s;

} // namespace

SheetDropDown::SheetDropDown(
    const QString &name, std::function<void()> beforeOpening, QWidget *parent)
    : QComboBox(parent)
    , m_beforeOpening(std::move(beforeOpening))
{
    setObjectName(name);
    setEditable(true);
    setCurrentText(u"Select"_s);
    setMinimumContentsLength(10);
}

// The callback runs before the base class opens the list, so items it adds or removes are in place
// when the list appears. An empty callback is allowed and leaves the list as it stands.
void SheetDropDown::showPopup()
{
    if (m_beforeOpening)
        m_beforeOpening();
    QComboBox::showPopup();
}

// Unlike the drop-down's callback, onDoubleClick must not be empty: mouseDoubleClickEvent calls it
// unchecked, and an empty std::function throws when called.
WorkbookPathEdit::WorkbookPathEdit(
    const QString &name, std::function<void()> onDoubleClick, QWidget *parent)
    : QLineEdit(NoWorkbookText, parent)
    , m_onDoubleClick(std::move(onDoubleClick))
{
    setObjectName(name);
}

void WorkbookPathEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    m_onDoubleClick();
}

// The state is set before a caller can connect anything, so the initial value triggers no slot.
// The parent owns the box and deletes it.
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

} // namespace excelpages

using namespace excelpages;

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
            // The first field stands in row 2, so field 9 is in row 10, and that is where the
            // second column starts. Entries of TeamFields after ckPitStatus follow it there, so
            // the order of the table decides the layout.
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
        // The format check takes column 3 of its field's row. The pit fields use the same column
        // from row 10 down, so these two fields need rows the pit fields do not take.
        if (QStringView(field.check) == u"ckLapTime")
            grid->addWidget(makeCheck(u"ckLapTimeMinutes"_s, u"m:ss.nnn"_s, true, page), row, 3);
        if (QStringView(field.check) == u"ckElapsedTime")
            grid->addWidget(
                makeCheck(u"ckElapsedTimeMinutes"_s, u"m:ss.nnn"_s, true, page), row, 3);
        ++row;
    }
    // A fixed row, because once the pit column has started, row no longer tells how far the first
    // column reaches. Rows 2 to 20 leave that column room for 19 fields.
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
    // The header goes into row 2, the four summary lines into rows 3 to 6 and the interval box
    // into row 7, in columns 6 to 8 beside the team fields.
    buildSummaryRows(page, 2);
    grid->setRowStretch(row + 2, 1);

    connect(m_ckLiveUpdate, &QCheckBox::toggled, this, [this] { ToggleLiveUpdate(); });
    // activated comes only from a choice made by the user, so setting the sheet from code does not
    // run cbxLapSheetSelect.
    connect(m_cbxLapSheet, &QComboBox::activated, this, [this] { cbxLapSheetSelect(); });
    auto *menu = new QMenu(page);
    menu->setObjectName(u"ppmTeamExport"_s);
    QAction *apply = menu->addAction(u"Apply Sheet to All"_s);
    apply->setObjectName(u"mnuApplySheettoAllTeams"_s);
    connect(apply, &QAction::triggered, this, [this] { ApplySheettoAllTeams(); });
    QAction *populate = menu->addAction(u"Populate CELLS"_s);
    populate->setObjectName(u"mnuPopulateTeamCELLS"_s);
    connect(populate, &QAction::triggered, this, [this] { AutoPopulateCells(); });
    // The page emits customContextMenuRequested only under this policy. The position arrives in
    // page coordinates while popup takes global ones, hence the mapping.
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(page, &QWidget::customContextMenuRequested, menu,
        [menu, page](const QPoint &at) { menu->popup(page->mapToGlobal(at)); });
}

// The page must already have its QGridLayout, since the cast is unchecked and layout() is null
// before that. row is the header's row and moves down one before each line is placed.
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
            // A hidden report still gets its widgets, so lookups by object name find them and the
            // report can run without its controls being shown.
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
        // Only the name is captured. runReport looks up the writer at each click, so a writer may
        // be registered or replaced after the page is built.
        connect(button, &QPushButton::clicked, this, [this, name] { runReport(name); });
        grid->addWidget(button, row, 3);
        ++row;
    }
    // row is now one past the last report: with reports in rows 1 to 12 it is 13, so the first two
    // widgets land in row 11 and Include TOD in row 10. Adding or moving entries at the end of
    // ReportRows changes which reports they stand beside.
    grid->addWidget(makeCheck(u"ckByDriver"_s, u"By Driver"_s, false, page), row - 2, 4);
    grid->addWidget(makeEdit(u"edtLapsToAverage"_s, u"10"_s, page), row - 2, 5);
    grid->addWidget(makeCheck(u"ckIncludeTOD"_s, u"Include TOD"_s, false, page), row - 3, 4);

    QPushButton *all = makeButton(u"btnExportAll"_s, u"Export All"_s, page);
    connect(all, &QPushButton::clicked, this, [this] { btnExportAllClick(); });
    grid->addWidget(all, row++, 3);

    grid->addWidget(new QLabel(u"Options"_s, page), row, 0);
    grid->addWidget(new QLabel(u"Sections"_s, page), row, 2);
    // rankingReportOptions finds these checks by the same object names. A name changed on one side
    // only would read as unchecked there, without an error.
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
    // optionRow comes from the sections loop: after five sections it is row + 6, which is also
    // below the four options ending at row + 4.
    grid->setRowStretch(optionRow, 1);
}

} // namespace vantrel
