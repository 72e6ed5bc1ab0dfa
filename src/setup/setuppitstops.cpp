// The fuel economy group of the Pit Stops tab: the default and per-car fuel economy, the tank,
// the race and pace laps, the grid's CSV import and export, and the pre-race pit-window
// calculator in its inner box.

#include "setup/tfrmsetup.h"

#include "analysis/setup/fuelpanel.h"
#include "analysis/setup/pitwindowcalc.h"
#include "analysis/setup/setupfields.h"
#include "common/csvtext.h"
#include "common/timetext.h"
#include "common/units.h"
#include "grids/gridtablemodel.h"
#include "grids/resultsgrid.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/fueleconomy.h"
#include "model/sessionmodel.h"
#include "platform/checked.h"
#include "platform/datafolder.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMutexLocker>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A CSV file bigger than this is no list of cars.
constexpr qint64 FuelImportMaxBytes = 16 * 1024 * 1024;

constexpr char16_t FuelCsvFilter[] = u"CSV Files|*.csv;*.txt|All Files|*.*";

// Makes a caption or unit label. An invalid background, passed as {}, leaves the label in the
// form's own colours, and font then has no effect.
QLabel *fuelLabel(const QString &name, const QString &text, const QColor &background,
    const QColor &font = Qt::black)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    if (background.isValid()) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, font);
        label->setPalette(palette);
    }
    return label;
}

// The starting text is set before buildFuelEconomy connects textChanged, so these initial zeros do
// not raise m_fuelChanged.
QLineEdit *fuelEdit(const QString &name, const QString &text, const QString &hint)
{
    QLineEdit *edit = setupLineEdit(name, 90);
    edit->setText(text);
    edit->setToolTip(hint);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

// Builds the group and keeps its widgets in members that the other methods use without null
// checks, so it must run before any of them. The signals of the edits are connected last, once
// every box exists.
void TfrmSetup::buildFuelEconomy()
{
    QWidget *pitStops = m_pgMain->findChild<QWidget *>(u"tabPitStops"_s);
    auto *group = new QGroupBox(u"Fuel Economy"_s);
    group->setObjectName(u"grpFuelEconomy"_s);
    if (auto *form = qobject_cast<QFormLayout *>(pitStops->layout()))
        form->addRow(group);
    auto *columns = new QHBoxLayout(group);

    // Economy, fuel per lap and laps per tank, green and yellow.
    auto *left = new QVBoxLayout;
    auto *figures = new QGridLayout;
    const QColor lime(Qt::green);
    const QColor yellow(Qt::yellow);
    figures->addWidget(fuelLabel(u"labGreenFuelEconomy"_s, u"Green"_s, lime), 0, 0, 1, 2);
    figures->addWidget(fuelLabel(u"labYellowFuelEconomy"_s, u"Yellow"_s, yellow), 0, 2, 1, 2);
    m_fuelEdits.Green = fuelEdit(u"edtFuelEconomy_G"_s, u"0.0"_s, u"Green Lap Fuel Economy."_s);
    m_fuelEdits.Yellow = fuelEdit(u"edtFuelEconomy_Y"_s, u"0.0"_s, u"Yellow Lap Fuel Economy"_s);
    m_fuelEdits.PerLapGreen
        = fuelEdit(u"edtPerLap_G"_s, u"0.0"_s, u"Amount of Fuel used per Green lap."_s);
    m_fuelEdits.PerLapYellow = fuelEdit(u"edtPerLap_Y"_s, u"0.0"_s,
        u"Amount of Fuel used per Yellow, pace, or partial yellow lap."_s);
    m_fuelEdits.PerTankGreen = fuelEdit(
        u"edtPerTank_G"_s, u"0.0"_s, u"Number of Green laps possible per tank of fuel."_s);
    m_fuelEdits.PerTankYellow = fuelEdit(
        u"edtPerTank_Y"_s, u"0.0"_s, u"Number of Yellow laps possible per tank of fuel."_s);
    m_labGreenUnits = fuelLabel(u"labGreenUnits"_s, u"mpg"_s, lime);
    m_labYellowUnits = fuelLabel(u"labYellowUnits"_s, u"mpg"_s, yellow);
    m_txtGallonsPerLapG = fuelLabel(u"txtGallonsPerLap_G"_s, u"g/lap"_s, lime);
    m_txtGallonsPerLapY = fuelLabel(u"txtGallonsPerLap_Y"_s, u"g/lap"_s, yellow);
    const QList<QList<QWidget *>> figureRows = {
        {m_fuelEdits.Green, m_labGreenUnits, m_fuelEdits.Yellow, m_labYellowUnits},
        {m_fuelEdits.PerLapGreen, m_txtGallonsPerLapG, m_fuelEdits.PerLapYellow,
            m_txtGallonsPerLapY},
        {m_fuelEdits.PerTankGreen, fuelLabel(u"txtLapsPerTank_G"_s, u"laps/tank"_s, lime),
            m_fuelEdits.PerTankYellow, fuelLabel(u"txtLapsPerTank_Y"_s, u"laps/tank"_s, yellow)},
    };
    // Grid row 0 holds the Green and Yellow captions, each two columns wide, so the figures start
    // one row lower: figure row 0 goes to grid row 1 and figure row 2 to grid row 3.
    for (int row = 0; row < figureRows.size(); ++row) {
        for (int column = 0; column < figureRows[row].size(); ++column)
            figures->addWidget(figureRows[row][column], row + 1, column);
    }
    // Column 4 holds nothing; it takes up the spare width, so the four used columns stay close
    // together.
    figures->setColumnStretch(4, 1);
    left->addLayout(figures);

    m_sgdFuelEconomy = MakeGridView(group);
    m_sgdFuelEconomy->setObjectName(u"sgdFuelEconomy"_s);
    m_sgdFuelEconomy->setToolTip(u"Edit individual Fuel Economy values. Double click on Car "
                                 u"Number to set Custom Car Color ."_s);
    m_sgdFuelEconomy->verticalHeader()->setDefaultSectionSize(18);
    m_sgdFuelEconomy->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_sgdFuelEconomy->setEditTriggers(QAbstractItemView::DoubleClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Only the green and yellow economies, columns 2 and 3, can be typed in. A double click on a
    // car number therefore opens no editor and is free for setCarColor.
    GridModelOf(m_sgdFuelEconomy)->setEditableColumns({2, 3});
    connect(m_sgdFuelEconomy, &QTableView::doubleClicked, this, &TfrmSetup::setCarColor);
    left->addWidget(m_sgdFuelEconomy, 1);

    auto *ppmPitStops = new QMenu(this);
    ppmPitStops->setObjectName(u"ppmPitStops"_s);
    QAction *linked = ppmPitStops->addAction(u"Link to Spreadsheet"_s);
    linked->setObjectName(u"mnuPitStopsLinkedtoSpreadsheet"_s);
    linked->setCheckable(true);
    linked->setVisible(false);
    QAction *import = ppmPitStops->addAction(u"Import Fuel Economy (CSV)"_s);
    import->setObjectName(u"mnuImportFuelEconomy"_s);
    connect(import, &QAction::triggered, this, &TfrmSetup::ImportFuelEconomy);
    QAction *exportCsv = ppmPitStops->addAction(u"Export Fuel Economy (CSV)"_s);
    exportCsv->setObjectName(u"mnuExportFuelEconomy"_s);
    connect(exportCsv, &QAction::triggered, this, &TfrmSetup::ExportFuelEconomy);
    m_sgdFuelEconomy->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_sgdFuelEconomy, &QWidget::customContextMenuRequested, this,
        [this, ppmPitStops](const QPoint &at) {
            // For a scroll area such as this view, Qt gives the point in viewport coordinates.
            // Mapping it from the view itself would shift the menu by the size of the headers.
            ppmPitStops->popup(m_sgdFuelEconomy->viewport()->mapToGlobal(at));
        });

    auto *buttons = new QHBoxLayout;
    QPushButton *reset = setupButton(u"btnReset"_s, u"Reset"_s);
    reset->setToolTip(u"Apply Fuel Economy to all cars in list, set as default."_s);
    connect(reset, &QPushButton::clicked, this, &TfrmSetup::ResetFuelEconomy);
    QPushButton *save = setupButton(u"btnSave"_s, u"Save"_s);
    save->setToolTip(u"Apply and Save Fuel Economy changes."_s);
    connect(save, &QPushButton::clicked, this, &TfrmSetup::SaveFuelEconomy);
    buttons->addWidget(reset);
    buttons->addWidget(save);
    buttons->addStretch(1);
    left->addLayout(buttons);
    columns->addLayout(left, 3);

    // The inner box: tank, track, race and the calculator.
    auto *inner = new QGroupBox;
    inner->setObjectName(u"GroupBox2"_s);
    auto *box = new QGridLayout(inner);
    m_fuelEdits.Capacity = fuelEdit(u"edtCapacity"_s, u"0.0"_s,
        u"Car fuel tank capacity. Used to determine laps per tank and pit windows."_s);
    m_fuelEdits.TrackLength = fuelEdit(u"edtFuelEconomyTrackLength"_s, u"0.0"_s,
        u"Track Length. Will be updated via data feed where available."_s);
    m_fuelEdits.TotalLaps = fuelEdit(u"edtTotalLaps"_s, u"0"_s, u"Distance of race in Laps"_s);
    m_fuelEdits.PaceLaps = fuelEdit(
        u"edtPaceLaps"_s, u"0"_s, u"Number of Pace laps. Used to calculate fuel used."_s);
    m_edtRaceDuration = fuelEdit(u"edtRaceDuration"_s, u"00:00:00"_s,
        u"Duration of race for timed races.  Used to calculate pit windows before the race."_s);
    m_edtGreenLapTime = fuelEdit(u"edtGreenLapTime"_s, u"0:00.000"_s,
        u"Average Green laptime.  Used to calculate pit windows before the race."_s);
    m_edtYellowLapTime = fuelEdit(u"edtYellowLapTime"_s, u"0:00.000"_s,
        u"Average Yellow laptime. Used to calculate pit windows before the race."_s);
    m_edtYellowLaps = fuelEdit(u"edtYellowLaps"_s, u"00"_s,
        u"Number of yellow laps anticipated.  Used to calculate pit windows before the race."_s);
    m_edtPitTime = fuelEdit(u"edtPitTime"_s, u"00.000"_s,
        u"Time lost for pit stop.  Used to calculate pit windows before the race."_s);
    m_labCapacityUnits = fuelLabel(u"labCapacityUnits"_s, u"Gallons"_s, {});
    m_labDistanceUnits = fuelLabel(u"labDistanceUnits"_s, u"Miles"_s, {});
    m_txtStopsRequired = fuelLabel(u"txtStopsRequired"_s, u"0.0 Stops"_s, {});
    m_labETAGreen = fuelLabel(u"labETAGreen"_s, u"00:00:00"_s, lime);
    m_labETAYellow = fuelLabel(u"labETAYellow"_s, u"00:00:00"_s, yellow);
    m_labTotalLapswYellow = fuelLabel(u"labTotalLapswYellow"_s, u"0 Laps"_s, yellow);
    QPushButton *calc = setupButton(u"btnCalc"_s, u"Calc"_s);
    calc->setToolTip(u"Calculate Pit Windows based on entered values. Used before the race to "
                     u"calculate pit windows."_s);
    connect(calc, &QPushButton::clicked, this, &TfrmSetup::calculatePitWindows);
    // Counts the grid rows for the lambda below, which captures it by reference: each call fills
    // one row with caption, edit and an optional third widget, then moves on.
    int row = 0;
    const auto line = [&](QWidget *caption, QWidget *edit, QWidget *after) {
        box->addWidget(caption, row, 0);
        box->addWidget(edit, row, 1);
        if (after)
            box->addWidget(after, row, 2);
        ++row;
    };
    line(fuelLabel(u"labFuelCapacity"_s, u"Capacity"_s, {}), m_fuelEdits.Capacity,
        m_labCapacityUnits);
    line(fuelLabel(u"labTrackLength"_s, u"Track Length"_s, {}), m_fuelEdits.TrackLength,
        m_labDistanceUnits);
    line(fuelLabel(u"labRaceLaps"_s, u"Race Laps"_s, {}), m_fuelEdits.TotalLaps,
        m_txtStopsRequired);
    line(fuelLabel(u"labPaceLaps"_s, u"Pace Laps"_s, {}), m_fuelEdits.PaceLaps, nullptr);
    line(fuelLabel(u"labDuration"_s, u"Duration"_s, {}), m_edtRaceDuration, nullptr);
    line(fuelLabel(u"labLapTime"_s, u"Laptime"_s, lime), m_edtGreenLapTime, m_labETAGreen);
    line(fuelLabel(u"labYellowLapTime"_s, u"Laptime"_s, yellow), m_edtYellowLapTime,
        m_labETAYellow);
    line(fuelLabel(u"labYellowLaps"_s, u"Laps"_s, yellow), m_edtYellowLaps,
        m_labTotalLapswYellow);
    line(fuelLabel(u"labPitTime"_s, u"Pit Time"_s, Qt::red, Qt::white), m_edtPitTime, calc);
    // After the nine calls row is 9, the first empty row. Giving it the stretch keeps the filled
    // rows together at the top.
    box->setRowStretch(row, 1);
    columns->addWidget(inner, 2);

    // textChanged comes for typed text and for setText alike, so filling these six boxes from code
    // raises m_fuelChanged too. validateField allows for that by clearing the flag after its own
    // refill.
    for (QLineEdit *edit : {m_fuelEdits.Green, m_fuelEdits.Yellow, m_fuelEdits.PerLapGreen,
             m_fuelEdits.PerLapYellow, m_fuelEdits.PerTankGreen, m_fuelEdits.PerTankYellow}) {
        connect(edit, &QLineEdit::textChanged, this, &TfrmSetup::datachanged);
    }
    // These eleven boxes are checked when left and must match the table in validateField, which
    // ignores a box it does not list. The duration and the lap times are absent because they are
    // read only on saving or calculating.
    for (QLineEdit *edit : {m_fuelEdits.Green, m_fuelEdits.Yellow, m_fuelEdits.PerLapGreen,
             m_fuelEdits.PerLapYellow, m_fuelEdits.PerTankGreen, m_fuelEdits.PerTankYellow,
             m_fuelEdits.Capacity, m_fuelEdits.TrackLength, m_fuelEdits.TotalLaps,
             m_fuelEdits.PaceLaps, m_edtYellowLaps}) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { validateField(edit); });
    }
}

// Takes the texts as they stand, unparsed and in the units on display. Both the check in
// validateField and the save work from this copy instead of the widgets.
FuelPanelBoxes TfrmSetup::fuelBoxes() const
{
    FuelPanelBoxes boxes;
    boxes.Green = m_fuelEdits.Green->text();
    boxes.Yellow = m_fuelEdits.Yellow->text();
    boxes.PerLapGreen = m_fuelEdits.PerLapGreen->text();
    boxes.PerLapYellow = m_fuelEdits.PerLapYellow->text();
    boxes.PerTankGreen = m_fuelEdits.PerTankGreen->text();
    boxes.PerTankYellow = m_fuelEdits.PerTankYellow->text();
    boxes.Capacity = m_fuelEdits.Capacity->text();
    boxes.TrackLength = m_fuelEdits.TrackLength->text();
    boxes.TotalLaps = m_fuelEdits.TotalLaps->text();
    boxes.PaceLaps = m_fuelEdits.PaceLaps->text();
    return boxes;
}

// Returns the grid's cell texts row by row, edits not yet saved included. An empty grid gives an
// empty vector; ExportFuelEconomy fetches the column titles separately.
std::vector<QStringList> TfrmSetup::fuelGridRows() const
{
    std::vector<QStringList> rows;
    const CellTable &cells = GridModelOf(m_sgdFuelEconomy)->cells();
    for (int32_t row = 0; row < cells.rowCount(); ++row) {
        QStringList line;
        for (int32_t column = 0; column < cells.columnCount(); ++column)
            line.append(cells.at(row, column).Text);
        rows.push_back(line);
    }
    return rows;
}

// Showing, saving and importing all take the path from here, so they work on the same file.
QString TfrmSetup::fuelEconomyFile() const
{
    return QDir(DataFolder()).filePath(u"FuelEconomy.ini"_s);
}

// Keeps the settings and the session model at the same capacity. The value is in gallons whatever
// the display shows, so litres are converted before the call. It takes InputLock itself, so
// callers must have released it, as validateField does.
void TfrmSetup::setFuelCapacity(double gallons)
{
    m_main.settings().FuelCapacity = gallons;
    const QMutexLocker lock(&m_main.session().input().InputLock);
    m_main.session().model().FuelCapacity = gallons;
}

// Refills the whole tab in two stages: everything needed from the session is copied under
// InputLock, then the widgets are set without it. Boxes that hold unsaved text are overwritten.
void TfrmSetup::tabPitStopsShow()
{
    LiveSession &session = m_main.session();
    ProgramSettings &settings = m_main.settings();
    const IniFile ini(fuelEconomyFile());
    const int32_t unit = timeUnit();
    const int32_t places = decimals();
    bool isMetric = false;
    int32_t raceLaps = 0;
    int32_t paceLaps = 0;
    double duration = 0;
    int32_t average = 0;
    TColor defaultCarColor = 0;
    std::vector<FuelGridCar> cars;
    FuelPanelShow show;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        const TSessionInfo &info = model.LiveSessionInfo;
        isMetric = info.Metric;
        show = FuelPanelShowTexts(ini, isMetric, info.TrackLength, settings.FuelCapacity);
        // Runs before the laps and the cars are copied below, so that whatever it fills into the
        // model is what the boxes and the grid show.
        FillFuelDefaults(model, show.DefaultGreen, show.DefaultYellow, show.PaceLaps);
        raceLaps = info.RaceLaps;
        paceLaps = info.PaceLaps;
        duration = info.ScheduledDuration;
        const TCompetitorInfo &team = model.TeamCarInfo;
        // An override above zero wins; zero or less counts as not set. With an override of 0 and a
        // rolling average of 615000, the box shows the time for 615000.
        average = team.OverrideAverageLapTime > 0 ? team.OverrideAverageLapTime
                                                  : team.RollingAverage;
        defaultCarColor = model.DefaultCarColor;
        // The cars are copied by value because the grid is built after the lock is released, when
        // the live list may change again.
        for (const TCompetitorInfo &car : model.LiveCompetitors) {
            cars.push_back({car.Number, car.LastName, car.Driver, car.FirstName, car.FuelGreen,
                car.FuelYellow, car.CarColor, car.PenColor});
        }
    }
    m_labGreenUnits->setText(show.EconomyUnits);
    m_labYellowUnits->setText(show.EconomyUnits);
    m_txtGallonsPerLapG->setText(show.PerLapUnits);
    m_txtGallonsPerLapY->setText(show.PerLapUnits);
    m_fuelEdits.Green->setText(show.Green);
    m_fuelEdits.Yellow->setText(show.Yellow);
    m_fuelEdits.TrackLength->setText(show.TrackLength);
    // The per-lap figures are not among the texts read for the tab. They start out empty, and
    // validateField fills them from the result of CheckFuelBox when the check passes.
    m_fuelEdits.PerLapGreen->clear();
    m_fuelEdits.PerLapYellow->clear();
    m_fuelEdits.Capacity->setText(show.Capacity);
    m_fuelEdits.TotalLaps->setText(QString::number(raceLaps));
    m_edtAverageLapTime->setText(SetupSecondsText(average, unit, places));
    m_edtPitTime->setText(SetupSecondsText(settings.PitStopTime, unit, places));
    m_fuelEdits.PaceLaps->setText(QString::number(paceLaps));
    try {
        m_edtRaceDuration->setText(SecondsToTimeText(duration, true, 3));
    } catch (const std::exception &) {
        m_edtRaceDuration->setText(u"00:00:00"_s); // a duration beyond any clock
    }
    m_labDistanceUnits->setText(show.DistanceUnits);
    m_labCapacityUnits->setText(show.CapacityUnits);

    GridModelOf(m_sgdFuelEconomy)->setCells(FuelEconomyCells(cars, ini, isMetric, defaultCarColor));
    // Widths are measured in the grid's own font so that they follow a change of font. The two
    // economy columns are made just wide enough for their title.
    const QFontMetrics metrics(m_sgdFuelEconomy->font());
    const int padding = 8;
    m_sgdFuelEconomy->setColumnWidth(0, metrics.horizontalAdvance(u"XXX"_s) + 5 + padding);
    m_sgdFuelEconomy->setColumnWidth(1, metrics.horizontalAdvance(u"XXXXXXXXXXXXXXXX"_s));
    for (int column : {2, 3})
        m_sgdFuelEconomy->setColumnWidth(
            column, metrics.horizontalAdvance(show.GridTitle) + padding);
    // Has to come last. Each field that passes its check also runs SaveFuelEconomy, which reads
    // the pit time, the duration and the grid rows back from the widgets; run earlier, it would
    // save what the tab showed before. Showing the tab can thus write the file.
    validateAllFields();
}

// Records that an economy figure has changed since the last check that passed. Only validateField
// lowers the flag again.
void TfrmSetup::datachanged()
{
    m_fuelChanged = true;
}

// Three boxes are enough to refresh the panel, since each check that passes rewrites all six
// economy figures, not just the one it was called for.
void TfrmSetup::validateAllFields()
{
    validateField(m_fuelEdits.Green);
    validateField(m_fuelEdits.Yellow);
    validateField(m_fuelEdits.Capacity);
}

// Checks one box when it is left. CheckFuelBox gets copies of all the texts and decides the
// outcome; this method then stores the values it returned, shows any message, refills the six
// figures and saves. A box that is not in the table is ignored.
void TfrmSetup::validateField(QLineEdit *sender)
{
    const std::pair<QLineEdit *, FuelBox> boxes[] = {
        {m_fuelEdits.Green, FuelBox::Green},
        {m_fuelEdits.Yellow, FuelBox::Yellow},
        {m_fuelEdits.PerLapGreen, FuelBox::PerLapGreen},
        {m_fuelEdits.PerLapYellow, FuelBox::PerLapYellow},
        {m_fuelEdits.PerTankGreen, FuelBox::PerTankGreen},
        {m_fuelEdits.PerTankYellow, FuelBox::PerTankYellow},
        {m_fuelEdits.Capacity, FuelBox::Capacity},
        {m_fuelEdits.TrackLength, FuelBox::TrackLength},
        {m_fuelEdits.TotalLaps, FuelBox::TotalLaps},
        {m_fuelEdits.PaceLaps, FuelBox::PaceLaps},
        {m_edtYellowLaps, FuelBox::YellowLaps},
    };
    const auto found = std::find_if(std::begin(boxes), std::end(boxes),
        [sender](const auto &box) { return box.first == sender; });
    if (found == std::end(boxes))
        return;
    LiveSession &session = m_main.session();
    const bool isMetric = metric();
    int32_t raceLaps = 0;
    int32_t paceLaps = 0;
    {
        // The session's laps are copied first, so CheckFuelBox runs without holding the lock.
        const QMutexLocker lock(&session.input().InputLock);
        raceLaps = session.model().LiveSessionInfo.RaceLaps;
        paceLaps = session.model().LiveSessionInfo.PaceLaps;
    }
    const FuelCheck check = CheckFuelBox(found->second, fuelBoxes(), m_edtYellowLaps->text(),
        isMetric, m_fuelChanged, raceLaps, paceLaps);
    // Nothing has been stored at this point, so a text that is no number leaves the session as it
    // was, and the focus returns to the box to be corrected.
    if (check.Outcome == FuelCheckOutcome::NotNumeric) {
        ShowUserMessage(UserMessageKind::Information, check.Message);
        sender->setFocus();
        return;
    }
    {
        // Only values that CheckFuelBox returned are written. This stands before the tests for
        // BadNumber and BadFigures, so a value it did return is kept even when the other figures
        // cannot be worked out.
        const QMutexLocker lock(&session.input().InputLock);
        TSessionInfo &info = session.model().LiveSessionInfo;
        if (check.TrackLength)
            info.TrackLength = *check.TrackLength;
        if (check.RaceLaps)
            info.RaceLaps = *check.RaceLaps;
        if (check.PaceLaps)
            info.PaceLaps = *check.PaceLaps;
    }
    // Called after the block above has ended because setFuelCapacity takes InputLock itself.
    if (check.Capacity)
        setFuelCapacity(*check.Capacity);
    if (check.Outcome == FuelCheckOutcome::BadNumber) {
        ShowUserMessage(UserMessageKind::Error, check.Message);
        return;
    }
    // The boxes are left as typed and m_fuelChanged stays as it is, so the next check still knows
    // of a change. The user is sent to the capacity without a message.
    if (check.Outcome == FuelCheckOutcome::BadFigures) {
        m_fuelEdits.Capacity->setFocus();
        return;
    }
    m_fuelEdits.Green->setText(check.Boxes.Green);
    m_fuelEdits.Yellow->setText(check.Boxes.Yellow);
    m_fuelEdits.PerLapGreen->setText(check.Boxes.PerLapGreen);
    m_fuelEdits.PerLapYellow->setText(check.Boxes.PerLapYellow);
    m_fuelEdits.PerTankGreen->setText(check.Boxes.PerTankGreen);
    m_fuelEdits.PerTankYellow->setText(check.Boxes.PerTankYellow);
    if (check.StopsText)
        m_txtStopsRequired->setText(*check.StopsText);
    // Must follow the setText calls, which raise the flag through textChanged. Cleared any
    // earlier, the refill would itself count as an edit at the next check.
    m_fuelChanged = false;
    SaveFuelEconomy();
}

// Stores the pit time in the settings, then the panel and the grid in the session and the ini
// file. It runs from the Save button and after each check that passes in validateField. If the
// panel cannot be read, only the pit time has been stored.
void TfrmSetup::SaveFuelEconomy()
{
    LiveSession &session = m_main.session();
    const int32_t unit = timeUnit();
    try {
        // Milliseconds times the time unit: with a unit of 10, a pit time of 25 seconds is 25000
        // ms and is stored as 250000. The product is formed in double, where it cannot wrap, and a
        // result out of range arrives below as OverflowError.
        m_main.settings().PitStopTime
            = roundTo<int32_t>(double(TimeTextToMs(m_edtPitTime->text())) * unit);
    } catch (const OverflowError &) {
        return; // a save that fails stores nothing further
    }
    FuelSaveTexts texts;
    texts.Boxes = fuelBoxes();
    texts.Duration = m_edtRaceDuration->text();
    // Columns 0, 2 and 3 are the car number and its green and yellow economy; column 1 is not
    // saved. value gives an empty text for a missing column, where at would fail on a short row.
    for (const QStringList &row : fuelGridRows())
        texts.Rows.push_back({row.value(0), row.value(2), row.value(3)});
    const std::optional<FuelPanelSave> save = ReadFuelPanelSave(texts, metric());
    if (!save)
        return;
    IniFile ini(fuelEconomyFile());
    {
        // The model and the ini object are filled together under the lock; the disk is touched
        // only after it is released, so other users of InputLock do not wait for the file.
        const QMutexLocker lock(&session.input().InputLock);
        StoreFuelPanel(session.model(), *save, ini, CarSettingsFolders::current());
    }
    // The session has what was read in either case, but updateFile is called only for a complete
    // read.
    if (save->Complete)
        ini.updateFile();
}

// Backs up the file, then copies the Green and Yellow texts into every row. This changes the grid
// only: the session and the ini file get the values when SaveFuelEconomy next runs.
void TfrmSetup::ResetFuelEconomy()
{
    BackUpFuelEconomyFile(DataFolder());
    GridTableModel *grid = GridModelOf(m_sgdFuelEconomy);
    for (int row = 0; row < grid->rowCount(); ++row) {
        grid->setData(grid->index(row, 2), m_fuelEdits.Green->text());
        grid->setData(grid->index(row, 3), m_fuelEdits.Yellow->text());
    }
}

// Writes the grid as it is displayed, so edits not yet saved and the units on show go into the
// CSV. Cancelling the file prompt ends it without a message.
void TfrmSetup::ExportFuelEconomy()
{
    SaveFilePrompt prompt;
    prompt.title = u"Export Fuel Economy List"_s;
    prompt.filter = QString::fromUtf16(FuelCsvFilter);
    prompt.defaultExtension = u".csv"_s;
    prompt.folder = DataFolder();
    const std::optional<QString> file = AskSaveFileName(prompt);
    if (!file)
        return;
    const QStringList titles = GridModelOf(m_sgdFuelEconomy)->titles();
    try {
        // A failed write is reported by an exception, so reaching the end without one means the
        // file was written.
        WriteCsvFile(*file, FuelEconomyCsvText(titles, fuelGridRows()));
    } catch (const FileWriteError &error) {
        ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
    }
}

// Parses the chosen file without the lock, stores its lines in the session and the ini under it,
// writes the ini and shows the tab again.
void TfrmSetup::ImportFuelEconomy()
{
    OpenFilePrompt prompt;
    prompt.title = u"Import Fuel Economy List"_s;
    prompt.filter = QString::fromUtf16(FuelCsvFilter);
    prompt.defaultExtension = u".csv"_s;
    prompt.folder = DataFolder();
    const std::optional<QString> file = AskOpenFileName(prompt);
    if (!file)
        return;
    QFile csv(*file);
    // The size is tested first, so a file above 16777216 bytes is neither opened nor read into
    // memory. A file that is missing has size 0, passes that test and fails at open.
    if (csv.size() > FuelImportMaxBytes || !csv.open(QIODevice::ReadOnly)) {
        ShowUserMessage(UserMessageKind::Error, u"Could not read "_s + *file);
        return;
    }
    bool hasHeader = false;
    const std::vector<FuelImportLine> lines
        = ParseFuelEconomyCsv(IniFile::decodeText(csv.readAll()), &hasHeader);
    csv.close();
    IniFile ini(fuelEconomyFile());
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        StoreFuelImport(session.model(), lines, ini, CarSettingsFolders::current());
    }
    // The order of the condition matters: without a header line updateFile is not called at all,
    // so neither the file nor the window title changes.
    if (hasHeader && !ini.updateFile())
        setWindowTitle(u"Error creating FuelEconomy file."_s);
    // The widgets still show the figures from before the import, so they are refilled from the
    // session and the ini file.
    tabPitStopsShow();
}

// Lets the user pick a car's colour and then its number colour. The car is looked up by its number
// twice, once to get the present colours and once to store the new ones, with the dialogs in
// between. Double clicks outside the Car column are ignored.
void TfrmSetup::setCarColor(const QModelIndex &index)
{
    GridTableModel *grid = GridModelOf(m_sgdFuelEconomy);
    if (!index.isValid() || grid->headerData(index.column(), Qt::Horizontal).toString() != u"Car"_s)
        return;
    const QString number = grid->data(index).toString().trimmed();
    if (number.isEmpty())
        return;
    LiveSession &session = m_main.session();
    TColor carColor = 0;
    TColor penColor = 0;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        const int32_t car = FindOrAddCompetitor(model, number, -1, false);
        // A negative index means the number matches no car. It must be caught before it is used to
        // index LiveCompetitors.
        if (car < 0)
            return;
        carColor = model.LiveCompetitors[car].CarColor;
        penColor = model.LiveCompetitors[car].PenColor;
    }
    // Cancelling this first dialog drops the whole change, and the second one is not shown.
    const std::optional<TColor> chosen = AskColor({u"Car Color"_s, carColor});
    if (!chosen)
        return;
    carColor = *chosen;
    // Cancelling the second dialog keeps the present number colour, while the car colour just
    // chosen is still stored.
    penColor = AskColor({u"Car Number Color"_s, penColor}).value_or(penColor);
    {
        // The dialogs ran without the lock: the car is looked up again.
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        const int32_t car = FindOrAddCompetitor(model, number, -1, false);
        if (car < 0)
            return;
        TCompetitorInfo &record = model.LiveCompetitors[car];
        record.CarColor = carColor;
        record.PenColor = penColor;
        SaveCarColors(model, record);
    }
    // Only the clicked cell is restyled. The change is made on a copy of the whole table, which is
    // then set back, so the texts of the other cells, unsaved edits included, stay as they are.
    CellTable cells = grid->cells();
    CellStyle &style = cells.at(index.row(), index.column()).Style;
    style.Background = carColor;
    style.Font = penColor;
    grid->setCells(std::move(cells));
}

// Reads the boxes, asks for what is missing, and hands the figures to CalculatePitWindows in
// gallons, miles, mpg and time units. Text that cannot be read ends it with a message. Values are
// stored as they are accepted, so the capacity, for one, stays changed even if a later step stops
// the calculation.
void TfrmSetup::calculatePitWindows()
{
    LiveSession &session = m_main.session();
    const bool isMetric = metric();
    const int32_t unit = timeUnit();
    // Returns void, so that "return fail(...)" can show the message and leave the method in one
    // statement.
    const auto fail = [](const QString &text, const QString &kind) {
        ShowUserMessage(UserMessageKind::Error,
            u"'"_s + text + u"' is not a valid "_s + kind + u" value"_s);
    };
    // Turns a time text into the program's units: with a unit of 10, 1:30.000 is 90000 ms and
    // gives 900000. checkedMul throws instead of wrapping, and the catch at the end shows the
    // error.
    const auto timeUnits = [unit](const QLineEdit *edit) {
        return checkedMul(TimeTextToMs(edit->text()), unit);
    };
    try {
        // Tank and economies as shown.
        const std::optional<double> capacityShown = ReadFuelText(m_fuelEdits.Capacity->text());
        if (!capacityShown)
            return fail(m_fuelEdits.Capacity->text(), u"floating point"_s);
        PitWindowCalcInput in;
        in.Capacity = isMetric ? *capacityShown / LitresPerGallon : *capacityShown;
        setFuelCapacity(in.Capacity);
        const std::optional<double> greenShown = ReadFuelText(m_fuelEdits.Green->text());
        const std::optional<double> yellowShown = ReadFuelText(m_fuelEdits.Yellow->text());
        if (!greenShown)
            return fail(m_fuelEdits.Green->text(), u"floating point"_s);
        if (!yellowShown)
            return fail(m_fuelEdits.Yellow->text(), u"floating point"_s);
        // A metric box of 0 cannot be turned into mpg: it counts as empty and is asked for.
        in.Green = FuelEconomyMpg(*greenShown, isMetric);
        in.Yellow = FuelEconomyMpg(*yellowShown, isMetric);
        in.Duration = timeUnits(m_edtRaceDuration);
        in.GreenLapTime = timeUnits(m_edtGreenLapTime);
        in.YellowLapTime = timeUnits(m_edtYellowLapTime);
        const std::optional<int32_t> yellowLaps = ReadSetupInteger(m_edtYellowLaps->text());
        if (!yellowLaps)
            return fail(m_edtYellowLaps->text(), u"integer"_s);
        in.YellowLaps = *yellowLaps;
        std::optional<int32_t> raceLaps = ReadSetupInteger(m_fuelEdits.TotalLaps->text());
        if (!raceLaps)
            return fail(m_fuelEdits.TotalLaps->text(), u"integer"_s);
        in.RaceLaps = *raceLaps;
        {
            // Track length and pace laps come from the session, not from their boxes:
            // validateField has stored them there when the boxes were left.
            const QMutexLocker lock(&session.input().InputLock);
            in.TrackLength = session.model().LiveSessionInfo.TrackLength;
            in.PaceLaps = session.model().LiveSessionInfo.PaceLaps;
        }

        // Zero means the length is not known, so the user is asked. Cancelling counts as 0.0, and
        // the calculation goes on with zero; any objection is then left to CalculatePitWindows.
        if (in.TrackLength == 0) {
            const QString answer = AskText({u"Track Length"_s,
                isMetric ? u"Track Length (km)"_s : u"Track Length (miles)"_s, u"0.0"_s})
                                       .value_or(u"0.0"_s);
            const std::optional<double> shown = ReadFuelText(answer);
            if (!shown)
                return fail(answer, u"floating point"_s);
            in.TrackLength = isMetric ? *shown / KmPerMile : *shown;
            {
                const QMutexLocker lock(&session.input().InputLock);
                session.model().LiveSessionInfo.TrackLength = in.TrackLength;
            }
            // The box gets the number in the unit the user typed, while the session above received
            // miles.
            m_fuelEdits.TrackLength->setText(FixedSecondsText(*shown, 6, 3));
        }
        // Asked for in the same way as the track length: the answer is converted to gallons for
        // the calculation and the settings, while the box shows it in the unit typed.
        if (in.Capacity == 0) {
            const QString answer = AskText({u"Fuel Tank Capacity"_s,
                isMetric ? u"Fuel Tank Capacity (L)"_s : u"Fuel Tank Capacity (gallons)"_s,
                u"0.0"_s})
                                       .value_or(u"0.0"_s);
            const std::optional<double> shown = ReadFuelText(answer);
            if (!shown)
                return fail(answer, u"floating point"_s);
            in.Capacity = isMetric ? *shown / LitresPerGallon : *shown;
            setFuelCapacity(in.Capacity);
            m_fuelEdits.Capacity->setText(QLocale().toString(*shown, 'g', 15));
        }
        // Makes sure one economy is known. It returns true at once if the box gave one; otherwise
        // it asks, and writes through mpg straight into the calculation's input. False means the
        // answer was no number and the calculation must stop.
        const auto economy = [&](double &mpg, QLineEdit *edit, const QString &colour) {
            if (mpg != 0)
                return true;
            const QString answer = AskText({colour + u" Fuel Economy"_s,
                colour + (isMetric ? u" Fuel Economy (L/100Km)"_s : u" Fuel Economy (mpg)"_s),
                u"0"_s})
                                       .value_or(u"0"_s);
            // Set before the answer is read, so that a wrong one stays visible in its box for
            // correction and can be quoted in the message.
            edit->setText(answer);
            const std::optional<double> shown = ReadFuelText(answer);
            if (!shown) {
                ShowUserMessage(UserMessageKind::Information,
                    u"Invalid "_s + colour + u" Fuel Economy "_s + edit->text());
                return false;
            }
            mpg = FuelEconomyMpg(*shown, isMetric);
            return true;
        };
        // The yellow economy is not asked for when the green answer was unusable.
        if (!economy(in.Green, m_fuelEdits.Green, u"Green"_s)
            || !economy(in.Yellow, m_fuelEdits.Yellow, u"Yellow"_s))
            return;
        // Either a duration or a number of laps is enough. The duration is asked for first and the
        // laps only if it is still zero. Cancelling keeps the text of the box, so two cancelled
        // prompts end at the message below.
        if (in.Duration == 0 && in.RaceLaps == 0) {
            m_edtRaceDuration->setText(AskText({u"Race Duration"_s, u"Race Duration (hh:mm:ss)"_s,
                m_edtRaceDuration->text()})
                                           .value_or(m_edtRaceDuration->text()));
            in.Duration = timeUnits(m_edtRaceDuration);
            if (in.Duration == 0) {
                m_fuelEdits.TotalLaps->setText(AskText({u"Race Length"_s,
                    u"Race Length (Laps)"_s, m_fuelEdits.TotalLaps->text()})
                                                   .value_or(m_fuelEdits.TotalLaps->text()));
                raceLaps = ReadSetupInteger(m_fuelEdits.TotalLaps->text());
                if (!raceLaps)
                    return fail(m_fuelEdits.TotalLaps->text(), u"integer"_s);
                in.RaceLaps = *raceLaps;
            }
            if (in.Duration == 0 && in.RaceLaps == 0) {
                ShowUserMessage(UserMessageKind::Information,
                    u"Race Distance or Duration must be entered"_s);
                m_fuelEdits.TotalLaps->setFocus();
                return;
            }
        }
        // A race given in laps passes without a green lap time. One given only by its duration
        // needs it, so the user is asked, and anything below 1 unit, negative times included, is
        // refused.
        if (in.RaceLaps == 0 && in.GreenLapTime == 0) {
            m_edtGreenLapTime->setText(AskText({u"Green Lap Time"_s,
                u"Green Lap Time (m:ss.zzz)"_s, m_edtGreenLapTime->text()})
                                           .value_or(m_edtGreenLapTime->text()));
            in.GreenLapTime = timeUnits(m_edtGreenLapTime);
            if (in.GreenLapTime < 1) {
                ShowUserMessage(
                    UserMessageKind::Information, u"Green Lap Time must be entered"_s);
                m_edtGreenLapTime->setFocus();
                return;
            }
        }
        // Read only after the prompts, and stored in the settings before the calculation, so the
        // new pit time is kept even if the result below is an error.
        in.PitTime = timeUnits(m_edtPitTime);
        m_main.settings().PitStopTime = in.PitTime;
        in.TimeUnit = unit;

        const PitWindowCalcResult result = CalculatePitWindows(in);
        if (!result.Error.isEmpty()) {
            ShowUserMessage(UserMessageKind::Information, result.Error);
            return;
        }
        // setText sends no editingFinished, so this does not run validateField and the new lap
        // count does not reach the session by that way.
        m_fuelEdits.TotalLaps->setText(QString::number(result.TotalLaps));
        m_txtStopsRequired->setText(result.StopsText);
        m_labETAGreen->setText(result.GreenFinishText);
        m_labETAYellow->setText(result.YellowFinishText);
        m_labTotalLapswYellow->setText(result.YellowLapsText);
        // The session's race laps are replaced only when the calculation supplies a number for
        // them; otherwise the session keeps its own.
        if (result.SessionRaceLaps) {
            const QMutexLocker lock(&session.input().InputLock);
            session.model().LiveSessionInfo.RaceLaps = *result.SessionRaceLaps;
        }
    } catch (const std::exception &error) {
        // Time arithmetic beyond 32 bits.
        ShowUserMessage(UserMessageKind::Error, QString::fromStdString(error.what()));
    }
}

} // namespace vantrel
