/*
 * Shows a small stay-on-top window with two post pit marker rows and a fuel calculator for one
 * car. The controls are built in code and found again by object name, and the handlers read that
 * name to tell which row and figure was edited. Edits to the first marker go to the program
 * settings; fuel figures are loaded from the session model and go back when Apply is pressed. The
 * model is read and written under InputLock, while the widgets are filled outside it. Placement is
 * restored by the registered factory and saved by the destructor.
 */
#include "setup/setuppostpit.h"

#include "analysis/setup/postpitfields.h"
#include "analysis/trackmap/postpit.h"
#include "common/units.h"
#include "model/competitorregistry.h"
#include "model/fueleconomy.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "setup/setupcontrols.h"
#include "setup/tfrmsetup.h"
#include "shell/dockhost.h"
#include "shell/formlayout.h"
#include "shell/mainframecommands.h"
#include "shell/mainwindow.h"
#include "shell/programsettings.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QCursor>
#include <QGridLayout>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A marker sample: a circle in the palette's Window colour, which is the colour the map reads.
class PostPitShape : public QWidget
{
public:
    using QWidget::QWidget;

    // Set by the owner of the shape; an empty function is allowed and makes a press do nothing
    // extra.
    std::function<void(Qt::MouseButton)> onPress;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        painter.setBrush(palette().color(QPalette::Window));
        // A one-pixel outline reaches one pixel past its rectangle on the right and bottom, so a
        // 20 by 20 widget draws its ellipse in 19 by 19. With the full rectangle those two edges
        // would be cut off.
        painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (onPress)
            onPress(event->button());
        QWidget::mousePressEvent(event);
    }
};

// A label that opens the marker popup.
class PostPitLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Receives the press position in screen coordinates, which is what QMenu::popup() expects.
    std::function<void(const QPoint &)> onPress;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (onPress)
            onPress(event->globalPosition().toPoint());
        QLabel::mousePressEvent(event);
    }
};

std::optional<double> postPitNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Seconds in general number format.
QString postPitSeconds(double seconds)
{
    // Fifteen significant digits hide binary rounding noise and drop trailing zeros: 0.1 + 0.2 is
    // shown as 0.3, and 90.0 as 90.
    return QString::number(seconds, 'g', 15);
}

// The palette is the store for a shape's colour: paintEvent fills the circle from it and
// mnuSetColorClick reads the second marker's current colour back from it.
void postPitColour(QWidget *shape, TColor colour)
{
    QPalette palette = shape->palette();
    palette.setColor(QPalette::Window, toQColor(colour));
    shape->setPalette(palette);
    shape->update();
}

void postPitNotANumber(const QString &text)
{
    // The text is quoted as it was typed, untrimmed, so stray characters can be seen.
    ShowUserMessage(UserMessageKind::Error,
        u"'"_s + text + u"' is not a valid floating point value"_s);
}

} // namespace

TfrmPostPitCar::TfrmPostPitCar(TfrmMain &main, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_main(main)
{
    setObjectName(u"frmPostPitCar"_s);
    setWindowTitle(u"Post Pit Car"_s);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(700, 139);
    // The lookups through box() and the shape pointers depend on build(), so it runs before the
    // window can be shown.
    build();
}

// Uses m_main, so the main window must still be alive when this window is destroyed. With no base
// path nothing is saved.
TfrmPostPitCar::~TfrmPostPitCar()
{
    const TfrmDockHost::SettingsFiles files = m_main.dockHostSettingsFiles();
    const QString base = files.basePath ? files.basePath() : QString();
    if (base.isEmpty())
        return;
    IniFile ini(base);
    FormLayout formLayout(this); // the placement only
    SaveFormLayoutToIniFile(formLayout, ini, true);
    // The layout is first put into the IniFile object; this call writes it out.
    ini.updateFile();
}

// Returns null for a name no child has. The callers use the result unchecked, so a name changed in
// build() must be changed in each handler that looks it up.
QLineEdit *TfrmPostPitCar::box(const QString &name) const
{
    return findChild<QLineEdit *>(name);
}

// Adding a widget to the grid makes it a child of this window, and box() can find it from then on.
// The signal lambdas outlive this method, so they capture the widget pointers by value; the row
// helpers capture by reference because they run only here.
void TfrmPostPitCar::build()
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    const auto edit = [this](const QString &name, int width) {
        QLineEdit *e = setupLineEdit(name, width);
        e->setMinimumWidth(width);
        e->setAlignment(Qt::AlignRight);
        return e;
    };

    // The markers: captions, then one row per marker.
    const QStringList captions = {u"Post Pit Time"_s, u"Range"_s, u"End"_s};
    // Column 0 holds the row caption and column 1 the car, so the three captions start at column
    // 2, above start, range and end.
    for (int i = 0; i < captions.size(); ++i)
        grid->addWidget(new QLabel(captions.at(i)), 0, 2 + i);
    // One menu serves both markers. The colour action needs to know which one is meant and reads
    // m_activeShape; the width action does not, since both shapes share one size.
    m_ppmPPS = new QMenu(this);
    m_ppmPPS->setObjectName(u"ppmPPS"_s);
    QAction *width = m_ppmPPS->addAction(u"Set Width"_s);
    width->setObjectName(u"SetWidth1"_s);
    connect(width, &QAction::triggered, this, &TfrmPostPitCar::SetPPSWidth);
    QAction *colour = m_ppmPPS->addAction(u"Set Color"_s);
    colour->setObjectName(u"mnuSetColor"_s);
    connect(colour, &QAction::triggered, this, &TfrmPostPitCar::mnuSetColorClick);

    // Builds one marker row and returns its shape, which the caller keeps for size and colour
    // changes.
    const auto markerRow = [&](int row, const QString &carCaption, const QString &car,
                               const QString &start, const QString &range, const QString &end,
                               const QString &shapeName, const QString &labelName) {
        auto *carLabel = new QLabel(carCaption);
        grid->addWidget(carLabel, row, 0);
        grid->addWidget(edit(car, 50), row, 1);
        grid->addWidget(edit(start, 60), row, 2);
        grid->addWidget(edit(range, 60), row, 3);
        grid->addWidget(edit(end, 60), row, 4);
        auto *shape = new PostPitShape;
        shape->setObjectName(shapeName);
        // Window is the marker's fill colour here, so a filled background would paint the whole
        // square in it and hide the circle's outline.
        shape->setAutoFillBackground(false);
        shape->onPress
            = [this, shape](Qt::MouseButton button) { shpPPSMouseDown(shape, button); };
        grid->addWidget(shape, row, 5);
        auto *label = new PostPitLabel(u"Post Pit Car"_s);
        label->setObjectName(labelName);
        label->onPress = [this, shape](const QPoint &at) {
            m_activeShape = shape;
            m_ppmPPS->popup(at);
        };
        grid->addWidget(label, row, 6);
        // The boxes must already be in the grid, or box() would not find them. setText() does not
        // emit editingFinished, so a handler can fill the neighbouring boxes without setting off
        // their handlers.
        for (const QString &name : {car, start, range, end}) {
            QLineEdit *e = box(name);
            connect(e, &QLineEdit::editingFinished, this, [this, e] { UpdateSettings(e); });
        }
        return shape;
    };
    m_shpPPS = markerRow(1, u"Team Car"_s, u"edtPostPitCar"_s, u"edtPostPitStart"_s,
        u"edtPostPitRange"_s, u"edtPostPitEnd"_s, u"shpPPS"_s, u"labPPS"_s);
    m_shpPPS2 = markerRow(2, u"Post Pit Car"_s, u"edtPostPit2Car"_s, u"edtPostPit2Start"_s,
        u"edtPostPit2Range"_s, u"edtPostPit2End"_s, u"shpPPS2"_s, u"Label1"_s);
    // The second marker's car is only read by the map.
    disconnect(box(u"edtPostPit2Car"_s), &QLineEdit::editingFinished, this, nullptr);
    // The second marker's colour has no setting behind it in this window. It starts with this
    // value and lives in the shape's palette, whereas FormShow takes the first marker's colour
    // from the map.
    postPitColour(m_shpPPS2, 0x00FFFF);

    // The fuel calculator.
    auto *car = new QLabel(u"Car #"_s);
    car->setObjectName(u"labCustomCar"_s);
    grid->addWidget(car, 0, 8);
    auto *numbers = new DropDownComboBox;
    numbers->setObjectName(u"cbxCarNumber"_s);
    numbers->setEditable(true);
    numbers->setEditText(u"Select Car"_s);
    // The list is refilled at the moment it opens, so it shows the cars the session knows by then.
    numbers->onDropDown = [this] { cbxCarNumberDropDown(); };
    // activated comes from a user's choice, not from setEditText(), so code that changes the text
    // must call SelectCar itself, as FormShow does.
    connect(numbers, &QComboBox::activated, this, [this] { SelectCar(); });
    m_cbxCarNumber = numbers;
    grid->addWidget(numbers, 0, 9);
    const QStringList fuelCaptions = {u"Capacity"_s, u"Used"_s, u"Available"_s};
    const QStringList fuelBoxes
        = {u"edtCustomFuelCapacity"_s, u"edtCustomFuelUsed"_s, u"edtCustomFuelAvailable"_s};
    // Captions and boxes are matched by position, so both lists must keep the same order.
    for (int i = 0; i < fuelBoxes.size(); ++i) {
        grid->addWidget(new QLabel(fuelCaptions.at(i)), 1 + i, 8);
        QLineEdit *e = edit(fuelBoxes.at(i), 70);
        grid->addWidget(e, 1 + i, 9);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { SetCustomFuelAvailable(e); });
    }
    // These captions are starting values; FormShow sets them again for the session's units.
    m_labMPG = new QLabel(u"MPG"_s);
    m_labMPG->setObjectName(u"labMPG"_s);
    m_labGPL = new QLabel(u"gal/Lap"_s);
    m_labGPL->setObjectName(u"labGPL"_s);
    m_labLPT = new QLabel(u"Laps/Tank"_s);
    m_labLPT->setObjectName(u"labLPT"_s);
    grid->addWidget(m_labMPG, 0, 11);
    grid->addWidget(m_labGPL, 0, 12);
    grid->addWidget(m_labLPT, 0, 13);
    // The names must come in the order economy, per lap, per tank, to match the captions in
    // columns 11 to 13 and the starting texts. Their endings matter too, because
    // setCustomGreenEconomy cuts the kind of figure out of the name.
    const auto fuelRow = [&](int row, const QString &caption, const QString &colour,
                             const QStringList &names) {
        auto *label = new QLabel(caption);
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, QColor(colour));
        palette.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(palette);
        grid->addWidget(label, row, 10);
        const QStringList texts = {QString(), u"0.000"_s, u"00.00"_s};
        for (int i = 0; i < names.size(); ++i) {
            QLineEdit *e = edit(names.at(i), 70);
            e->setText(texts.at(i));
            grid->addWidget(e, row, 11 + i);
            connect(e, &QLineEdit::editingFinished, this, [this, e] { setCustomGreenEconomy(e); });
        }
    };
    fuelRow(1, u"Green"_s, u"lime"_s,
        {u"edtCustomGreenEconomy"_s, u"edtCustomGreenPerLap"_s, u"edtCustomGreenPerTank"_s});
    fuelRow(2, u"Yellow"_s, u"yellow"_s,
        {u"edtCustomYellowEconomy"_s, u"edtCustomYellowPerLap"_s, u"edtCustomYellowPerTank"_s});
    QPushButton *apply = setupButton(u"btnApply"_s, u"Apply"_s);
    connect(apply, &QPushButton::clicked, this, &TfrmPostPitCar::btnApplyClick);
    grid->addWidget(apply, 3, 13);
    grid->setColumnMinimumWidth(7, 8);
}

// Takes InputLock itself, so a caller need not hold it. SelectCar and btnApplyClick call it before
// they take the lock for their own work.
bool TfrmPostPitCar::metric()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().LiveSessionInfo.Metric;
}

double TfrmPostPitCar::trackLength()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().TrackData.TrackLength;
}

void TfrmPostPitCar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Skipping it keeps figures the user has typed but not applied.
    if (!event->spontaneous())
        FormShow();
}

void TfrmPostPitCar::mousePressEvent(QMouseEvent *event)
{
    // A right click on the window itself opens no marker popup.
    if (event->button() == Qt::RightButton)
        m_activeShape = nullptr;
    QWidget::mousePressEvent(event);
}

void TfrmPostPitCar::setShapeWidths()
{
    const TfrmCarTracker *map = PrimaryTrackMap(&m_main);
    // The sample is twice the map's marker size, held between 4 and 40 pixels: a size of 7 gives
    // 14, 1 gives 4 and 30 gives 40. Without a primary map it is 10.
    const int size = std::clamp(map ? map->settings().PostPitSize * 2 : 10, 4, 40);
    for (QWidget *shape : {m_shpPPS, m_shpPPS2})
        shape->setFixedSize(size, size);
}

// Reloads the marker boxes from the settings and the session, then the fuel boxes through
// SelectCar. That call comes last because it reads the car number box filled here.
void TfrmPostPitCar::FormShow()
{
    if (const TfrmCarTracker *map = PrimaryTrackMap(&m_main))
        postPitColour(m_shpPPS, map->settings().PostPitCarColor);
    setShapeWidths();
    const ProgramSettings &settings = m_main.settings();
    QString teamCar;
    int32_t unit = 1;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const SessionModel &model = m_main.session().model();
        teamCar = model.TeamCarInfo.Number;
        // The unit is a divisor below, so a session reporting 0 or less is treated as 1.
        unit = std::max(1, model.LiveSessionInfo.TimeUnit);
    }
    box(u"edtPostPitCar"_s)->setText(teamCar);
    // The setting is divided by 1000 and by the session's time unit: 45000 shows as 45 with unit 1
    // and as 4.5 with unit 10. UpdateSettings converts the other way.
    box(u"edtPostPitStart"_s)->setText(postPitSeconds(double(settings.PitStopTime) / 1000 / unit));
    box(u"edtPostPitRange"_s)->setText(postPitSeconds(double(settings.PitStopRange) / 1000 / unit));
    // Start and range are read back from the boxes, so End is the sum of the figures on display.
    const double start = postPitNumber(box(u"edtPostPitStart"_s)->text()).value_or(0);
    const double range = postPitNumber(box(u"edtPostPitRange"_s)->text()).value_or(0);
    box(u"edtPostPitEnd"_s)->setText(postPitSeconds(start + range));
    // A car already chosen is kept when the window is shown again. The placeholder must match the
    // text set in build(), or it would be taken for a car number.
    if (m_cbxCarNumber->currentText().isEmpty() || m_cbxCarNumber->currentText() == u"Select Car"_s)
        m_cbxCarNumber->setEditText(teamCar);
    const bool isMetric = metric();
    m_labMPG->setText(isMetric ? u"L/100Km"_s : u"mpg"_s);
    m_labGPL->setText(isMetric ? u"L/Lap"_s : u"gal/Lap"_s);
    m_labLPT->setText(u"Laps/Tank"_s);
    SelectCar();
}

// Keeps a marker's three times in step. A new Start or Range moves End; a new End moves Range, so
// Start 30 and End 45 give Range 15. The team car box takes its own path and returns early.
void TfrmPostPitCar::UpdateSettings(QLineEdit *sender)
{
    if (!sender)
        return;
    const QString name = sender->objectName();
    if (name == u"edtPostPitCar"_s) {
        const QString car = sender->text().trimmed();
        // The typed car goes to the front of the existing team car list instead of replacing the
        // list.
        const QString list = MoveTeamCarFirst(m_main.settings().TeamCars, car);
        m_main.frameCommands().applyTeamCarList(NormalizeTeamCarList(list), false);
        return;
    }
    // The longer prefix has to be tested first, because the names of the second row also start
    // with "edtPostPit".
    const QString marker = name.startsWith(u"edtPostPit2"_s) ? u"edtPostPit2"_s : u"edtPostPit"_s;
    QLineEdit *startBox = box(marker + u"Start"_s);
    QLineEdit *rangeBox = box(marker + u"Range"_s);
    QLineEdit *endBox = box(marker + u"End"_s);
    const std::optional<double> start = postPitNumber(startBox->text());
    const std::optional<double> range = postPitNumber(rangeBox->text());
    const std::optional<double> end = postPitNumber(endBox->text());
    const bool first = marker == u"edtPostPit"_s;
    int32_t unit = 1;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        unit = std::max(1, m_main.session().model().LiveSessionInfo.TimeUnit);
    }
    ProgramSettings &settings = m_main.settings();
    if (sender == endBox) {
        if (start && end)
            rangeBox->setText(postPitSeconds(*end - *start));
        return;
    }
    // Both figures must be valid before anything is stored, so a half-typed row changes neither
    // the setting nor End.
    if (!start || !range)
        return;
    if (first) {
        // The Car and End boxes have returned by now, so the sender is Start or Range. If its text
        // cannot be converted, the old setting and the old End both stay.
        int32_t &target = sender == rangeBox ? settings.PitStopRange : settings.PitStopTime;
        const std::optional<int32_t> units = PostPitSecondsToUnits(sender->text(), unit);
        if (!units)
            return;
        target = *units;
    }
    endBox->setText(postPitSeconds(*start + *range));
}

void TfrmPostPitCar::shpPPSMouseDown(QWidget *sender, Qt::MouseButton button)
{
    if (sender != m_shpPPS && sender != m_shpPPS2)
        return;
    m_activeShape = sender;
    // popup() returns at once; the chosen action arrives later through its triggered signal.
    if (button == Qt::RightButton)
        m_ppmPPS->popup(QCursor::pos());
}

void TfrmPostPitCar::SetPPSWidth()
{
    if (TfrmCarTracker *map = PrimaryTrackMap(&m_main))
        map->setPostPitSize();
    // The size is read again from the map after the call, so both samples follow what the map now
    // holds.
    setShapeWidths();
}

void TfrmPostPitCar::mnuSetColorClick()
{
    if (m_activeShape == m_shpPPS) {
        if (TfrmCarTracker *map = PrimaryTrackMap(&m_main)) {
            // The first marker's colour belongs to the map, so the map changes it and the sample
            // copies the result. For the second marker the sample itself holds the colour, and a
            // dialog that returns no colour leaves it unchanged.
            map->SetPPSColor();
            postPitColour(m_shpPPS, map->settings().PostPitCarColor);
        }
    } else if (m_activeShape == m_shpPPS2) {
        const TColor current = fromQColor(m_shpPPS2->palette().color(QPalette::Window));
        if (const std::optional<TColor> chosen = AskColor({u"Post Pit Car"_s, current}))
            postPitColour(m_shpPPS2, *chosen);
    }
}

void TfrmPostPitCar::cbxCarNumberDropDown()
{
    QStringList numbers;
    {
        // The numbers are copied out first, so the lock is not held while the combo box is
        // rebuilt.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        for (const TCompetitorInfo &car : m_main.session().model().LiveCompetitors)
            numbers.append(car.Number);
    }
    // Clearing and refilling an editable combo box replaces its text, so what the user typed is
    // saved here and put back at the end.
    const QString typed = m_cbxCarNumber->currentText();
    m_cbxCarNumber->clear();
    m_cbxCarNumber->addItems(numbers);
    m_cbxCarNumber->setEditText(typed);
}

// Loads the fuel figures of the car named in the combo box. They are copied under the lock, then
// converted and shown after it is released. An unknown car leaves the boxes as they are.
void TfrmPostPitCar::SelectCar()
{
    const bool isMetric = metric();
    double capacity = 0;
    std::optional<double> used;
    double green = 0;
    double yellow = 0;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        SessionModel &model = m_main.session().model();
        const int32_t index = FindOrAddCompetitor(model, m_cbxCarNumber->currentText(), -1, false);
        if (index < 0)
            return;
        const TCompetitorInfo &car = model.LiveCompetitors[index];
        capacity = car.FuelCapacity;
        // Laps serves as an index into LapList and can lie outside it, so the range is checked
        // first; used stays unset in that case.
        if (car.Laps >= 0 && car.Laps < car.LapList.length())
            used = car.LapList[car.Laps].FuelUsed;
        green = car.FuelGreen;
        yellow = car.FuelYellow;
    }
    // The model holds gallons and miles per gallon whatever the display shows; conversion happens
    // here and is undone in btnApplyClick.
    const auto volume = [isMetric](double gallons) {
        return FuelCalculatorText(isMetric ? gallons * LitresPerGallon : gallons);
    };
    // An economy of 0 is not set: it shows 0 in either unit.
    const auto economy = [isMetric](double mpg) {
        return FuelCalculatorText(isMetric && mpg != 0 ? MpgToLitresPer100Km(mpg) : mpg);
    };
    box(u"edtCustomFuelCapacity"_s)->setText(volume(capacity));
    if (used)
        box(u"edtCustomFuelUsed"_s)->setText(volume(*used));
    box(u"edtCustomGreenEconomy"_s)->setText(economy(green));
    box(u"edtCustomYellowEconomy"_s)->setText(economy(yellow));
    // Passing the Used box makes Available the derived figure. The two economy calls below need
    // the capacity box, which is filled above.
    SetCustomFuelAvailable(box(u"edtCustomFuelUsed"_s));
    setCustomGreenEconomy(box(u"edtCustomGreenEconomy"_s));
    setCustomGreenEconomy(box(u"edtCustomYellowEconomy"_s));
}

// Capacity is fixed and the box that was not edited is derived: with capacity 20, Used 7.5 gives
// Available 12.5, and typing 5 in Available gives Used 15. A sender other than the Available box
// recalculates Available.
void TfrmPostPitCar::SetCustomFuelAvailable(QLineEdit *sender)
{
    QLineEdit *capacityBox = box(u"edtCustomFuelCapacity"_s);
    QLineEdit *usedBox = box(u"edtCustomFuelUsed"_s);
    QLineEdit *availableBox = box(u"edtCustomFuelAvailable"_s);
    const std::optional<double> capacity = postPitNumber(capacityBox->text());
    if (sender == availableBox) {
        const std::optional<double> available = postPitNumber(availableBox->text());
        if (!available) {
            postPitNotANumber(availableBox->text());
            return;
        }
        if (capacity)
            usedBox->setText(FuelCalculatorText(*capacity - *available));
        return;
    }
    // Unlike a bad Available figure, a bad capacity or used figure brings no message here;
    // Available keeps its old text.
    const std::optional<double> used = postPitNumber(usedBox->text());
    if (capacity && used)
        availableBox->setText(FuelCalculatorText(*capacity - *used));
}

// Serves both rows and all three figures in each, despite its name. The edited figure is the input
// and the other two in the same row are derived from it, so the yellow row never changes the green
// one.
void TfrmPostPitCar::setCustomGreenEconomy(QLineEdit *sender)
{
    if (!sender)
        return;
    const std::optional<double> capacity = postPitNumber(box(u"edtCustomFuelCapacity"_s)->text());
    if (!capacity) {
        ShowUserMessage(UserMessageKind::Information, u"Enter Fuel Capacity."_s);
        return;
    }
    const QString name = sender->objectName();
    const QString row = name.startsWith(u"edtCustomGreen"_s) ? u"edtCustomGreen"_s
                                                              : u"edtCustomYellow"_s;
    // "edtCustomYellowPerLap" splits into the row "edtCustomYellow" and the kind "PerLap". An
    // ending that is neither Economy nor PerLap counts as PerTank.
    const QString kind = name.mid(row.size());
    const FuelRowBox which = kind == u"Economy"_s ? FuelRowBox::Economy
        : kind == u"PerLap"_s                     ? FuelRowBox::PerLap
                                                  : FuelRowBox::PerTank;
    const std::optional<double> value = postPitNumber(sender->text());
    if (!value)
        return;
    const bool isMetric = metric();
    if (isMetric && which == FuelRowBox::Economy && row == u"edtCustomGreen"_s && *value > 0)
        ShowUserMessage(UserMessageKind::Information, MetricEconomyNote(sender->text(), *value));
    const std::optional<FuelRowTexts> figures
        = FuelCalculatorRow(which, *value, *capacity, trackLength(), isMetric);
    // Without a result the whole row keeps its old texts.
    if (!figures)
        return;
    // The box that was edited is skipped, so the user's own text is not reformatted or rounded.
    if (which != FuelRowBox::Economy)
        box(row + u"Economy"_s)->setText(figures->Economy);
    if (which != FuelRowBox::PerLap)
        box(row + u"PerLap"_s)->setText(figures->PerLap);
    if (which != FuelRowBox::PerTank)
        box(row + u"PerTank"_s)->setText(figures->PerTank);
}

// Writes the four entered figures to the chosen car. Available, per lap and per tank are not read,
// since they follow from these. All four are checked before the model is touched, so one bad entry
// leaves the car unchanged.
void TfrmPostPitCar::btnApplyClick()
{
    // The order fixes the meaning of values[0] to values[3] below.
    const QStringList names = {u"edtCustomFuelCapacity"_s, u"edtCustomFuelUsed"_s,
        u"edtCustomGreenEconomy"_s, u"edtCustomYellowEconomy"_s};
    std::vector<double> values;
    for (const QString &name : names) {
        QLineEdit *e = box(name);
        // Blank boxes are set to zero before the check, so a blank means not set instead of
        // raising an error.
        if (e->text().trimmed().isEmpty())
            e->setText(u"0.00"_s);
    }
    for (const QString &name : names) {
        const std::optional<double> value = postPitNumber(box(name)->text());
        if (!value) {
            postPitNotANumber(box(name)->text());
            return;
        }
        values.push_back(*value);
    }
    const bool isMetric = metric();
    const auto gallons = [isMetric](double shown) {
        return isMetric ? shown / LitresPerGallon : shown;
    };
    // 0 stays 0 (not set) in either unit, rather than becoming an infinite economy.
    const auto mpg = [isMetric](double shown) {
        // Miles per gallon and litres per 100 km are each a constant divided by the other, so the
        // same function converts both ways: K / 25 litres gives K / (K / 25) = 25 again.
        return isMetric && shown != 0 ? MpgToLitresPer100Km(shown) : shown;
    };
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        SessionModel &model = m_main.session().model();
        const int32_t index = FindOrAddCompetitor(model, m_cbxCarNumber->currentText(), -1, false);
        // The list may have changed since the car was selected, so the index is looked up again
        // under this lock.
        if (index < 0)
            return;
        TCompetitorInfo &car = model.LiveCompetitors[index];
        car.FuelCapacity = gallons(values[0]);
        // A car whose lap list does not reach its current lap has no lap to hold the fuel used.
        if (car.Laps >= 0 && car.Laps < car.LapList.length())
            car.LapList[car.Laps].FuelUsed = gallons(values[1]);
        car.FuelGreen = mpg(values[2]);
        car.FuelYellow = mpg(values[3]);
    }
    // Runs after the lock is released, so the setup window can read the new figures. If that
    // window does not exist, the cast gives null and the step is skipped.
    if (auto *setup = qobject_cast<TfrmSetup *>(m_main.startupWindow(u"frmSetup"_s)))
        setup->tabPitStopsShow();
}

// Registers a factory, so no window is built until the registry asks for one. The factory holds
// main by reference, and main must therefore outlive every use of it.
void AttachPostPitCar(TfrmMain &main, WindowRegistry &registry)
{
    registry.registerWindow(u"TfrmPostPitCar"_s, [&main](QWidget *owner) -> QWidget * {
        auto *window = new TfrmPostPitCar(main, owner);
        const TfrmDockHost::SettingsFiles files = main.dockHostSettingsFiles();
        const QString file = files.lookup ? files.lookup() : QString();
        // Without a settings file the window keeps the size from its constructor. Reading uses the
        // lookup() path, while the destructor writes to basePath().
        if (!file.isEmpty()) {
            FormLayout formLayout(window); // the placement only: no control is saved
            RestoreFormLayout(formLayout, IniFile(file), true);
        }
        return window;
    });
}

} // namespace vantrel

#include "moc_setuppostpit.cpp"
