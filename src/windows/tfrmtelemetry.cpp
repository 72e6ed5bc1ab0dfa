/*
 * Shows one car's live data on large gauges in a floating window that stays on top and can be
 * expanded, made frameless or made transparent. SetCarNo and moveInOrder choose the car in RegNr,
 * and UpdateDisplay follows it, copying the record and gauge values under InputLock and painting
 * after the lock is released. New label texts can change the label widths, so both painting paths
 * end in fitLabels, which lays the gauges out again when needed. Window events record the floating
 * geometry and the normal size, which UnDock and the end of the expanded view restore.
 */
#include "windows/tfrmtelemetry.h"

#include "analysis/telemetry/telemetrygauges.h"
#include "feed/feedinput.h"
#include "model/competitorregistry.h"
#include "model/sessionmodel.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "windows/telemetrygauges.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr Qt::WindowFlags LargeGaugeFlags = Qt::Tool | Qt::WindowStaysOnTopHint;

QColor largeGaugeColor(TColor c)
{
    return toQColor(c);
}

// The background colour shows only on a label that fills its own background, as the push-to-pass
// label is set to do.
void paintLabel(QLabel *label, const PushToPassLabel &rule)
{
    label->setText(rule.text);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, largeGaugeColor(rule.background));
    p.setColor(QPalette::WindowText, largeGaugeColor(rule.textColor));
    label->setPalette(p);
}

} // namespace

TfrmTelemetry::TfrmTelemetry(TfrmMain &main, QWidget *owner)
    : QWidget(owner, LargeGaugeFlags)
    , m_main(main)
{
    setObjectName(u"frmTelemetry"_s);
    setWindowTitle(u"Telemetry"_s);
    setFont(QFont(u"Tahoma"_s, 7));
    setMinimumSize(160, 80);
    setAutoFillBackground(true);
    setFormColor(Qt::black);

    m_carLabel = new QLabel(u"Car #"_s, this);
    m_carLabel->setObjectName(u"labCarNr"_s);
    m_carLabel->setGeometry(0, 0, 60, 24);
    QPalette white = m_carLabel->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_carLabel->setPalette(white);
    m_carLabel->installEventFilter(this);

    m_p2pLabel = new QLabel(u"N/A"_s, this);
    m_p2pLabel->setObjectName(u"labP2P"_s);
    m_p2pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_p2pLabel->setAutoFillBackground(true);
    paintLabel(m_p2pLabel, {u"N/A"_s, Colors::Black, Colors::Lime});
    m_p2pLabel->installEventFilter(this);

    m_gear = new TelemetryLed(this);
    m_gear->setObjectName(u"gfxGear"_s);
    // The size the first layout keeps the gear inside the window with.
    m_gear->setGeometry(0, 0, 40, 48);
    m_gear->setText(u"0"_s);

    m_throttle = new TelemetryBar(this);
    m_throttle->setObjectName(u"gfxThrottle"_s);
    m_throttle->setLevels({largeGaugeColor(TelemetryColors::Teal), Qt::green,
                              largeGaugeColor(TelemetryColors::Orange), QColor(0, 255, 0)},
        {70, 90, 100});
    m_throttle->setPosition(70);
    m_brake = new TelemetryBar(this);
    m_brake->setObjectName(u"gfxBrake"_s);
    m_brake->setLevels({Qt::red, Qt::red, largeGaugeColor(TelemetryColors::Orange)}, {70, 90});
    m_brake->setPosition(30);
    // applyLayout passes the present bar, gear and steering geometry to the layout rule, so the
    // sizes given in this constructor are the input of the first layout.
    for (TelemetryBar *bar : {m_throttle, m_brake})
        bar->setGeometry(0, 28, 18, 100);

    m_speed = new TelemetryDial(TelemetryDial::Style::Smooth, u"Speed"_s, this);
    m_speed->setObjectName(u"gfxSpeed"_s);
    m_speed->setRange(0, 250);
    m_speed->setDigits(3);
    m_steering = new TelemetryDial(TelemetryDial::Style::Smooth, u"Steering"_s, this);
    m_steering->setObjectName(u"gfxSteering"_s);
    m_steering->setRange(-1, 1);
    m_steering->setValueShown(false);
    m_steering->setGeometry(0, 4, 100, 100);
    m_rpm = new TelemetryDial(TelemetryDial::Style::Smooth, u"RPM"_s, this);
    m_rpm->setObjectName(u"gfxRPM"_s);
    m_rpm->setRange(0, 12500);
    m_rpm->setDigits(5);
    // Each change of the RPM value is counted, which gives the update rate shown in the expanded
    // view.
    connect(m_rpm, &TelemetryDial::valueChanged, this, &TfrmTelemetry::gfxRPMValueChanged);
    for (TelemetryDial *dial : {m_speed, m_steering, m_rpm})
        connect(dial, &TelemetryDial::doubleClicked, this, &TfrmTelemetry::FormDblClick);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu"_s);
    QAction *transparency = m_menu->addAction(u"Transparency"_s);
    transparency->setObjectName(u"mnuTransparency"_s);
    connect(transparency, &QAction::triggered, this, &TfrmTelemetry::mnuTransparencyClick);
    QAction *animation = m_menu->addAction(u"Animation"_s);
    animation->setObjectName(u"mnuAnimation"_s);
    animation->setCheckable(true);
    // Qt flips a checkable action before it emits triggered, so the slots for Animation and Expand
    // read the new state from isChecked.
    connect(animation, &QAction::triggered, this, &TfrmTelemetry::toggleAnimation);
    QAction *expand = m_menu->addAction(u"Expand"_s);
    expand->setObjectName(u"mnuExpand"_s);
    expand->setCheckable(true);
    connect(expand, &QAction::triggered, this, &TfrmTelemetry::mnuExpandClick);
    m_menu->addAction(u"Apply to all"_s)->setObjectName(u"mnuApplyToAll"_s);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The request gives a point inside this window, while popup expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { m_menu->popup(mapToGlobal(at)); });

    resize(389, 325);
    // Gives UnDock a geometry to restore even before the first move or resize event.
    WindowPosition = geometry();
}

TfrmTelemetry::~TfrmTelemetry() = default;

QColor TfrmTelemetry::formColor() const
{
    return palette().color(QPalette::Window);
}

void TfrmTelemetry::setFormColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void TfrmTelemetry::FormShow()
{
    setWindowTitle(AutoSwitch ? u"Telemetry - autoselect car"_s : u"Telemetry"_s);
    m_carLabel->setText(u"#"_s + RegNr);
    const QAction *expand = m_menu->findChild<QAction *>(u"mnuExpand"_s);
    // The size is remembered only outside the expanded view. Recording the expanded size would
    // leave mnuExpandClick nothing smaller to return to.
    if (!expand || !expand->isChecked()) {
        defaultwidth = width();
        defaultheight = height();
    }
}

void TfrmTelemetry::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

// Does nothing while the window is hidden, not even ask. Speed, RPM, gear and push-to-pass are
// painted at once; steering, brake, throttle and the gauge colours wait for the next
// UpdateDisplay.
void TfrmTelemetry::SetCarNo(bool force)
{
    if (!isVisible())
        return;
    if (RegNr.isEmpty() || force) {
        const std::optional<QString> answer = AskText({u"Car #"_s,
            u"Enter Car # of car to display. (Leave blank or enter XX for autoswitch)"_s, RegNr});
        if (answer)
            RegNr = answer->trimmed();
    }
    AutoSwitch = IsAutoSwitchNumber(RegNr);
    LiveSession &session = m_main.session();
    // Stays empty when the number is not in the field. The label then shows the number entered,
    // while the title and gauges keep their last content.
    std::optional<LargeTelemetryValues> values;
    QString caption;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        // The chosen number replaces the blank or XX entry before the lookup below, and the same
        // lock covers both, so the car cannot leave the field in between. With no car to choose,
        // the entry stays in RegNr and AutoSwitch stays on for later refreshes.
        if (AutoSwitch) {
            const int32_t chosen = AutoSelectTelemetryCar(model);
            if (chosen >= 0)
                RegNr = model.LiveCompetitors[chosen].Number;
        }
        // A number not in the field is never added to it.
        const int32_t index = FindOrAddCompetitor(model, RegNr, -1, false);
        if (index >= 0) {
            Car = model.LiveCompetitors[index];
            values = LargeTelemetryGauges(Car);
            caption = TelemetryCaption(Car, RegNr);
        }
    }
    m_carLabel->setText(u"#"_s + RegNr);
    if (values) {
        setWindowTitle(caption);
        paintLabel(m_p2pLabel, values->pushToPass);
        m_speed->setValue(values->speed);
        m_rpm->setValue(values->rpm);
        // Zero decimals turn a gear value of 4.0 into "4".
        m_gear->setText(QString::number(values->gear, 'f', 0));
    }
    fitLabels();
}

void TfrmTelemetry::fitLabels()
{
    // The labels take the width of their text ("12/138" is wider than "N/A"); the gauges beside
    // them move with it.
    if (m_carLabel->sizeHint().width() != m_carLabel->width()
        || m_p2pLabel->sizeHint().width() != m_p2pLabel->width())
        applyLayout();
}

void TfrmTelemetry::UpdateDisplay()
{
    if (!isVisible() || (RegNr.isEmpty() && !AutoSwitch))
        return;
    LiveSession &session = m_main.session();
    LargeTelemetryValues v;
    FollowedTelemetryCar followed;
    {
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        followed = FollowTelemetryCar(model, RegNr, AutoSwitch);
        // The number is kept even when no car is found; the negative index then ends the refresh
        // before anything is painted.
        RegNr = followed.number;
        if (followed.index < 0)
            return;
        Car = model.LiveCompetitors[followed.index];
        v = LargeTelemetryGauges(Car);
    }
    if (followed.switched) {
        m_carLabel->setText(u"#"_s + RegNr);
        setWindowTitle(followed.caption);
    }
    paintLabel(m_p2pLabel, v.pushToPass);
    m_speed->setValue(v.speed);
    m_speed->setInnerColor(largeGaugeColor(v.speedColor));
    m_rpm->setValue(v.rpm);
    m_rpm->setInnerColor(largeGaugeColor(v.rpmColor));
    // With a transparent background the window colour is left alone, while the gauges still take
    // their colours.
    if (!TransparentBackground)
        setFormColor(largeGaugeColor(v.windowColor));
    m_gear->setText(QString::number(v.gear, 'f', 0));
    m_steering->setValue(v.steering);
    m_brake->setPosition(v.brake);
    m_throttle->setPosition(v.throttle);
    // Must follow the label texts set above, since it compares the widths those texts need with
    // the present ones.
    fitLabels();
}

void TfrmTelemetry::moveInOrder(bool up)
{
    {
        LiveSession &session = m_main.session();
        const QMutexLocker lock(&session.input().InputLock);
        SessionModel &model = session.model();
        const int32_t target = TelemetryKeyTarget(model, RegNr, up);
        // With no target, RegNr stays as it is. Otherwise only the number changes here: FormShow
        // writes it to the label, and the gauges follow at the next UpdateDisplay.
        if (target >= 0)
            RegNr = model.LiveCompetitors[target].Number;
    }
    FormShow();
}

void TfrmTelemetry::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        moveInOrder(event->key() == Qt::Key_Up);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TfrmTelemetry::mouseDoubleClickEvent(QMouseEvent *)
{
    FormDblClick();
}

bool TfrmTelemetry::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_carLabel) {
            SetCarNo(true);
            // Ends the event here. QLabel ignores double clicks, so it would otherwise go on to
            // the window and switch the frame as well.
            return true;
        }
        if (watched == m_p2pLabel) {
            FormDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Switches the window frame on or off. A docked window has no frame of its own, so nothing happens
// there.
void TfrmTelemetry::FormDblClick()
{
    if (!floating())
        return;
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !frameless);
    // Changing a window flag hides the window in Qt, so one that was visible has to be shown
    // again.
    if (shown)
        show();
}

void TfrmTelemetry::toggleAnimation()
{
    const QAction *animation = m_menu->findChild<QAction *>(u"mnuAnimation"_s);
    const bool on = animation && animation->isChecked();
    for (TelemetryDial *dial : {m_speed, m_steering, m_rpm})
        dial->setAnimated(on);
    m_throttle->setAnimated(on);
    m_brake->setAnimated(on);
}

void TfrmTelemetry::mnuExpandClick()
{
    const QAction *expand = m_menu->findChild<QAction *>(u"mnuExpand"_s);
    if (expand && expand->isChecked()) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QSize size = screen ? screen->geometry().size() : QSize(1920, 1080);
        // The expanded view takes half the screen in each direction: 1920 by 1080 gives 960 by
        // 540.
        resize(size.width() / 2, size.height() / 2);
        // Count and start time are reset together, so the rate covers only the time since the view
        // was expanded.
        changecount = 0;
        changestart = QDateTime::currentDateTime();
    } else {
        resize(defaultwidth, defaultheight);
    }
}

void TfrmTelemetry::gfxRPMValueChanged()
{
    ++changecount;
    const QAction *expand = m_menu->findChild<QAction *>(u"mnuExpand"_s);
    if (!expand || !expand->isChecked() || !changestart.isValid())
        return;
    // 50 changes in 2.5 seconds give "20.000 Hz.". The test below skips a change in the same
    // millisecond as the start, which would divide by zero, and a clock that was set back.
    const double seconds = changestart.msecsTo(QDateTime::currentDateTime()) / 1000.0;
    if (seconds > 0)
        setWindowTitle(QString::number(changecount / seconds, 'f', 3) + u" Hz."_s);
}

void TfrmTelemetry::mnuTransparencyClick()
{
    const std::optional<QString> answer = AskText({u"Set Window Transparency"_s,
        u"Transparency % (0-100), <0 for Transparent Background."_s,
        QString::number(TelemetryTransparencyPercent(AlphaBlendValue))});
    if (!answer)
        return;
    // An empty result means the text is no number; the function then returns before any of the
    // three transparency fields is touched.
    const std::optional<TelemetryTransparency> t = TelemetryTransparencyFor(*answer);
    if (!t) {
        ShowUserMessage(UserMessageKind::Error,
            u"'"_s + *answer + u"' is not a valid floating point value"_s);
        return;
    }
    TransparentBackground = t->transparentBackground;
    AlphaBlendValue = t->alpha;
    AlphaBlend = t->blending;
    // A transparent background needs a frameless translucent window (a compositing desktop).
    const bool shown = isVisible();
    setAttribute(Qt::WA_TranslucentBackground, TransparentBackground);
    // With automatic filling left on, the window would paint its colour over the background meant
    // to show through.
    setAutoFillBackground(!TransparentBackground);
    if (TransparentBackground && floating())
        setWindowFlag(Qt::FramelessWindowHint, true);
    // The alpha value runs to 255 and Qt's opacity to 1.0, so 51 gives 0.2. Without blending the
    // window is fully opaque, whatever the alpha value.
    setWindowOpacity(AlphaBlend ? AlphaBlendValue / 255.0 : 1.0);
    // Only setting the frameless flag hides the window, and only when it was not set before, so
    // the window is shown again just in that case.
    if (shown && !isVisible())
        show();
}

// Runs the layout rule twice. The first pass is used only for the label font size; the labels then
// shrink or grow to their text and are placed, and the second pass positions the gauges around the
// labels' real sizes.
void TfrmTelemetry::applyLayout()
{
    LargeTelemetryLayoutInput in;
    in.width = width();
    in.height = height();
    in.windowHeight = frameGeometry().height();
    in.carLabel = m_carLabel->geometry();
    in.pushToPassLabel = m_p2pLabel->geometry();
    in.gear = m_gear->geometry();
    in.steering = m_steering->geometry();
    in.throttle = m_throttle->geometry();
    in.brake = m_brake->geometry();
    const LargeTelemetryLayout l = LargeTelemetryGaugeLayout(in);
    for (QLabel *label : {m_carLabel, m_p2pLabel}) {
        QFont f = label->font();
        // Keeps the text at 6 pixels or more, and keeps zero or negative sizes, which QFont
        // rejects, away from it.
        f.setPixelSize(std::max(6, l.labelFontSize));
        label->setFont(f);
        label->adjustSize();
    }
    // The car label sits on the left, the push-to-pass label on the right.
    m_carLabel->move(0, 0);
    // Needs the width adjustSize has just set: in a window 389 wide, a label 60 wide starts at
    // 329.
    m_p2pLabel->move(width() - m_p2pLabel->width(), 0);
    in.carLabel = m_carLabel->geometry();
    in.pushToPassLabel = m_p2pLabel->geometry();
    const LargeTelemetryLayout placed = LargeTelemetryGaugeLayout(in);
    m_speed->setGeometry(placed.speed);
    m_rpm->setGeometry(placed.rpm);
    m_gear->setGeometry(placed.gear);
    m_steering->setGeometry(placed.steering);
    m_throttle->setGeometry(placed.throttle);
    m_brake->setGeometry(placed.brake);
}

void TfrmTelemetry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
    // While docked, the geometry is relative to the parent. Storing it would make UnDock put the
    // window in the wrong place on the screen.
    if (floating())
        WindowPosition = geometry();
}

void TfrmTelemetry::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (floating())
        WindowPosition = geometry();
}

void TfrmTelemetry::UnDock()
{
    // Keeps the same parent, but the tool flag makes this a window of its own again. The flags are
    // replaced as a whole, so a frameless hint set earlier is dropped.
    setParent(parentWidget(), LargeGaugeFlags);
    // Must come after setParent, so that the stored values count as screen coordinates.
    setGeometry(WindowPosition);
    // setParent hides the widget, so it has to be shown again.
    show();
}

void AttachTelemetry(TfrmMain &main, WindowRegistry &registry)
{
    // The maker holds the main window by reference, so the main window must outlive every call of
    // it.
    registry.registerWindow(
        u"TfrmTelemetry"_s, [&main](QWidget *owner) { return new TfrmTelemetry(main, owner); });
}

} // namespace vantrel

#include "moc_tfrmtelemetry.cpp"
