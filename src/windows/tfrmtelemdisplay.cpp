/*
 * Shows one car's live data on small gauges in a floating tool window. A refresh finds the car
 * under InputLock, copies its record and works out plain gauge values, then paints from those
 * copies once the lock is released. RegNr and AutoSwitch say which car is followed; the car entry
 * sets both, and a refresh stores the number it followed back in RegNr. Position remembers where
 * the window last stood, and the difference from it moves the other displays of the group. The
 * constructor adds the window to the session's refresh targets and the destructor takes it out
 * again.
 */
#include "windows/tfrmtelemdisplay.h"

#include "analysis/telemetry/telemetrygauges.h"
#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/telemetrygauges.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr Qt::WindowFlags SmallGaugeFlags = Qt::Tool;

void setLabelColors(QLabel *label, TColor background, TColor text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, toQColor(background));
    p.setColor(QPalette::WindowText, toQColor(text));
    label->setPalette(p);
}

void setLabelTextColor(QLabel *label, const QColor &text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    label->setPalette(p);
}

// Six pixels is the floor: a layout result of 3 gives 6, and a zero or negative size, which QFont
// rejects, never reaches it.
void setLabelPixelSize(QLabel *label, int pixels)
{
    QFont f = label->font();
    f.setPixelSize(std::max(6, pixels));
    label->setFont(f);
}

} // namespace

// The vector is made on the first call and shared by later ones. An entry turns null when its
// display is deleted but stays in the vector, so loops must test each entry before use.
std::vector<QPointer<TfrmTelemDisplay>> &TelemDisplays()
{
    static std::vector<QPointer<TfrmTelemDisplay>> displays;
    return displays;
}

TfrmTelemDisplay::TfrmTelemDisplay(TfrmMain &main, QWidget *owner)
    : QWidget(owner, SmallGaugeFlags)
    , m_main(main)
{
    setObjectName(u"frmTelemDisplay"_s);
    setWindowTitle(u"frmTelemDisplay"_s);
    setFont(QFont(u"Tahoma"_s, 8));
    setAutoFillBackground(true);

    m_throttle = new TelemetryBar(this);
    m_throttle->setObjectName(u"gfxThrottle"_s);
    m_throttle->setToolTip(u"Throttle"_s);
    m_throttle->setColors(QColor(0, 255, 0), toQColor(TelemetryColors::MoneyGreen));
    m_brake = new TelemetryBar(this);
    m_brake->setObjectName(u"gfxBrake"_s);
    m_brake->setToolTip(u"Brake"_s);
    m_brake->setColors(Qt::red, toQColor(TelemetryColors::LightPink));

    m_carLabel = new QLabel(u"#00"_s, this);
    m_carLabel->setObjectName(u"labCar"_s);
    // QLabel has no double-click signal, so eventFilter catches the event that opens the car
    // entry.
    m_carLabel->installEventFilter(this);
    m_p2pLabel = new QLabel(u"00/00"_s, this);
    m_p2pLabel->setObjectName(u"labP2P"_s);
    // A child label fills itself with its Window colour only with this on; without it the
    // background set on each refresh would not show.
    m_p2pLabel->setAutoFillBackground(true);
    m_gearLabel = new QLabel(u"0"_s, this);
    m_gearLabel->setObjectName(u"labGear"_s);
    m_gearLabel->setAlignment(Qt::AlignCenter);

    m_rpm = new TelemetryDial(TelemetryDial::Style::Circle, u"RPM"_s, this);
    m_rpm->setObjectName(u"gfxRPM"_s);
    m_rpm->setRange(0, 12000);
    m_rpm->setArcWidth(15);
    QPalette white = m_rpm->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_rpm->setPalette(white);
    connect(m_rpm, &TelemetryDial::doubleClicked, this, &TfrmTelemDisplay::gfxRPMDblClick);
    m_steering = new TelemetryDial(TelemetryDial::Style::Needle, QString(), this);
    m_steering->setObjectName(u"gfxSteering"_s);
    m_steering->setRange(-100, 100);
    m_steering->setSideTexts(u"Left"_s, u"Right"_s);
    m_steering->setColors(QColor(192, 192, 192), Qt::red);
    m_speed = new TelemetryDial(TelemetryDial::Style::Circle, u"Speed"_s, this);
    m_speed->setObjectName(u"gfxSpeed"_s);
    m_speed->setRange(0, 255);
    m_speed->setArcWidth(25);
    QPalette lime = m_speed->palette();
    lime.setColor(QPalette::Base, QColor(0, 255, 0));
    m_speed->setPalette(lime);
    connect(m_speed, &TelemetryDial::doubleClicked, this, &TfrmTelemDisplay::gfxSpeedDblClick);

    // The popup's items have no actions and no control shows it.
    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    for (const QString &caption :
        {u"Transparency"_s, u"Animation"_s, u"Expand"_s, u"Apply to all"_s})
        m_menu->addAction(caption);

    resize(304, 201);
    Position = pos();
    m_main.session().windowRefresh().targets().TelemetryDisplays.push_back(this);
    // Stands for the life of the session: the pointer turns null when the display refresh object
    // is destroyed, and the destructor tests it before it touches the session.
    m_sessionAlive = m_main.displayRefresh();
}

TfrmTelemDisplay::~TfrmTelemDisplay()
{
    if (!m_sessionAlive)
        return;
    // The widget has two base classes, and its RefreshTarget part is a separate pointer type with
    // its own address, so the search must compare that pointer.
    std::erase(m_main.session().windowRefresh().targets().TelemetryDisplays,
        static_cast<RefreshTarget *>(this));
}

QColor TfrmTelemDisplay::formColor() const
{
    return palette().color(QPalette::Window);
}

void TfrmTelemDisplay::setFormColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

// The lookup and the read of the driver's name share one lock, because the index holds only while
// the field cannot change. Car 12 gives "Car #12 - " and its driver; a number that is not found
// gives just "Car #12".
void TfrmTelemDisplay::setCaptionForCar()
{
    QString caption = u"Car #"_s + RegNr;
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // A number not in the field is never added to it.
        const int32_t index = FindOrAddCompetitor(model, RegNr, -1, false);
        if (index >= 0)
            caption += u" - "_s + model.LiveCompetitors[index].Driver;
    }
    setWindowTitle(caption);
}

void TfrmTelemDisplay::FormActivate()
{
    m_carLabel->setText(u"#"_s + RegNr);
    setCaptionForCar();
    // Moves made while the window was inactive leave windowMoved early without being recorded, so
    // the position is taken afresh here. Otherwise the next drag would push the group by the old
    // difference as well.
    Position = pos();
}

void TfrmTelemDisplay::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event both when the window gains and when it loses activation; only the gain
    // counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmTelemDisplay::SetCarNo()
{
    // The question is asked before any lock is taken, so InputLock is not held while the user
    // types. A cancelled question leaves RegNr unchanged.
    const std::optional<QString> answer = AskText({u"Car #"_s,
        u"Enter Car # of car to display. (Leave blank or enter XX for autoswitch)"_s, RegNr});
    if (answer)
        RegNr = answer->trimmed();
    AutoSwitch = IsAutoSwitchNumber(RegNr);
    m_carLabel->setText(u"#"_s + RegNr);
    setCaptionForCar();
    UpdateDisplay();
}

void TfrmTelemDisplay::UpdateDisplay()
{
    // An empty RegNr passes only with AutoSwitch on, when the number to show comes from
    // FollowTelemetryCar.
    if (!isVisible() || (RegNr.isEmpty() && !AutoSwitch))
        return;
    LiveSession &session = m_main.session();
    SmallTelemetryValues v;
    FollowedTelemetryCar followed;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        followed = FollowTelemetryCar(model, RegNr, AutoSwitch);
        // The number is stored even when no car was found. A negative index then ends the refresh,
        // and the gauges keep their last values.
        RegNr = followed.number;
        if (followed.index < 0)
            return;
        Car = model.LiveCompetitors[followed.index];
        v = SmallTelemetryGauges(Car);
    }
    if (followed.switched) {
        m_carLabel->setText(u"#"_s + RegNr);
        setWindowTitle(followed.caption);
    }
    setLabelColors(m_p2pLabel, v.pushToPass.background, v.pushToPass.textColor);
    m_p2pLabel->setText(v.pushToPass.text);
    m_speed->setValue(v.speed);
    m_speed->setColors(toQColor(v.speedBackground), toQColor(v.speedPen));
    m_rpm->setValue(v.rpm);
    m_rpm->setColors(toQColor(v.rpmBackground), toQColor(v.rpmPen));
    const TColor current = fromQColor(formColor());
    // The rule reads the value back from the speed dial, so setValue above must run first. An
    // empty result leaves both the window colour and the label text colours as they are.
    if (const std::optional<TColor> colour
        = SmallTelemetryWindowColor(Car.Status, m_speed->value(), current)) {
        setFormColor(toQColor(*colour));
        setLabelTextColor(m_carLabel, Qt::white);
        setLabelTextColor(m_gearLabel, Qt::white);
    }
    m_gearLabel->setText(v.gear);
    m_steering->setValue(v.steering);
    m_brake->setPosition(v.brake);
    m_throttle->setPosition(v.throttle);
}

void TfrmTelemDisplay::gfxRPMDblClick()
{
    const std::optional<QString> answer = AskText({u"Set Maximum RPM"_s, u"Enter Maximum RPM"_s,
        QString::number(std::llround(m_rpm->maximum()))});
    if (!answer)
        return;
    bool ok = false;
    // The whole trimmed text must be an integer: " 9000 " gives 9000, while "9000.5" or an empty
    // answer shows the error and keeps the old range.
    const int value = answer->trimmed().toInt(&ok);
    if (!ok) {
        ShowUserMessage(UserMessageKind::Error,
            u"'"_s + *answer + u"' is not a valid integer value"_s);
        return;
    }
    m_rpm->setRange(m_rpm->minimum(), value);
}

void TfrmTelemDisplay::gfxSpeedDblClick()
{
    const std::optional<QString> answer = AskText({u"Set Maximum Speed"_s,
        u"Enter Maximum Speed"_s, QString::number(std::llround(m_speed->maximum()))});
    if (!answer)
        return;
    bool ok = false;
    const int value = answer->trimmed().toInt(&ok);
    // Text that is not an integer leaves the range unchanged, without the message that the RPM
    // entry shows.
    if (ok)
        m_speed->setRange(m_speed->minimum(), value);
}

void TfrmTelemDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The caption uses the outer size with the frame, while the layout below uses the inner size.
    // It stays in the title until an activation, a car entry or a car switch writes the car there
    // again.
    setWindowTitle(SmallTelemetrySizeCaption(frameGeometry().width(), frameGeometry().height()));
    const SmallTelemetryLayout l = SmallTelemetryGaugeLayout(width(), height());
    m_carLabel->setGeometry(l.car);
    m_p2pLabel->setGeometry(l.pushToPass);
    m_steering->setGeometry(l.steering);
    m_throttle->setGeometry(l.throttle);
    m_brake->setGeometry(l.brake);
    m_speed->setGeometry(l.speed);
    m_gearLabel->setGeometry(l.gear);
    m_rpm->setGeometry(l.rpm);
    setLabelPixelSize(m_carLabel, l.carFontSize);
    setLabelPixelSize(m_p2pLabel, l.pushToPassFontSize);
    setLabelPixelSize(m_gearLabel, l.gearFontSize);
}

void TfrmTelemDisplay::FormClick()
{
    Position = pos();
    // Windows are raised in the order of the vector, so the last visible one ends up in front.
    for (const QPointer<TfrmTelemDisplay> &display : TelemDisplays()) {
        if (display && display->isVisible())
            display->raise();
    }
}

void TfrmTelemDisplay::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        FormClick();
}

void TfrmTelemDisplay::windowMoved(const QPoint &topLeft)
{
    const QAction *grouped = m_main.menus().item(u"mnuTelemetryGrouped"_s);
    // Only the active display leads the group. A follower that is not active stops here when its
    // own move event arrives, so moves do not echo between displays.
    if (!grouped || !grouped->isChecked() || !isActiveWindow() || !isVisible() || RegNr.isEmpty())
        return;
    // From (100, 100) to (130, 90) the difference is (30, -10), and each other display shifts by
    // that amount. Position is updated before the early return and the loop, so the next move
    // event measures only the new step.
    const QPoint delta = topLeft - Position;
    Position = topLeft;
    if (delta.isNull())
        return;
    for (const QPointer<TfrmTelemDisplay> &display : TelemDisplays()) {
        if (display && display != this) {
            display->move(display->pos() + delta);
            // The inactive follower does not record the move itself, so its Position is set here;
            // otherwise its first own drag would count this shift again.
            display->Position = display->pos();
        }
    }
}

void TfrmTelemDisplay::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    windowMoved(pos());
}

bool TfrmTelemDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_carLabel && event->type() == QEvent::MouseButtonDblClick) {
        SetCarNo();
        // Stops the double click here; passed on, it would reach the window as an ordinary press
        // and run FormClick too.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AttachTelemDisplay(TfrmMain &main, WindowRegistry &registry)
{
    // The maker keeps a reference to the main window, which must therefore still exist whenever
    // the registry calls it.
    registry.registerWindow(u"TfrmTelemDisplay"_s,
        [&main](QWidget *owner) { return new TfrmTelemDisplay(main, owner); });
}

} // namespace vantrel

#include "moc_tfrmtelemdisplay.cpp"
