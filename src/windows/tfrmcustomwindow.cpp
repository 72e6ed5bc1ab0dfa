/*
 * Runs a small always-on-top clock window whose label shows the clock type ticked in its context
 * menu. A timer tick copies the session data under the input lock, renders it into m_look with the
 * clock's own fields, writes that to the label and title, and then adjusts the font. Menu handlers
 * ask their questions with the lock released and change the ticked item, m_look and the target
 * fields, which the next tick picks up. The menu must be built before anything asks for the clock
 * type or a menu item, because the ticks in it are the state. The registration at the end hands
 * the window to the template windows and lets linked clocks follow the track map.
 */
#include "windows/tfrmcustomwindow.h"

#include "common/colorutils.h"
#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "model/sessionclock.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/tcolor_gui.h"
#include "session/livesession.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/programsettings.h"
#include "shell/templatewindows.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QScreen>
#include <QTime>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Upper bound of the font size searches below. They need it because a text of zero width fits at
// every size and would never end the loop.
constexpr int ClockLargestFont = 2000;

// A time of day text ("*" marks an estimated clock) as a fraction of a day.
std::optional<double> clockDayFraction(QString text)
{
    const qsizetype star = text.indexOf(u'*');
    // Only the first star goes. The trim that follows also drops a space the star may have stood
    // next to.
    if (star >= 0)
        text.remove(star, 1);
    const auto seconds = ReadTimeText(text.trimmed());
    if (!seconds)
        return std::nullopt;
    // A reading of 43200 seconds gives 0.5, which is noon. TargetTime uses the same scale, so
    // adding a length also means dividing it by 86400 first.
    return *seconds / 86400.0;
}

} // namespace

// setWindowFlags and setParent replace the whole set of flags, so the tool and stay-on-top flags
// have to be repeated each time the frame changes.
Qt::WindowFlags TfrmCustomWindow::clockFlags(bool borderless)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    if (borderless)
        flags |= Qt::FramelessWindowHint;
    return flags;
}

// Walks the menu depth first and visits an entry before the entries of its submenu. An unnamed
// entry is skipped, but its submenu is still searched.
void TfrmCustomWindow::forEachNamedAction(
    const QMenu *menu, const std::function<void(QAction *)> &visit)
{
    for (QAction *action : menu->actions()) {
        if (!action->objectName().isEmpty())
            visit(action);
        if (action->menu())
            forEachNamedAction(action->menu(), visit);
    }
}

// The order matters: the label must exist before applyLook writes to it, and buildMenu must fill
// the type items before FormCreate reads them. The timer is only prepared here; showEvent starts
// it.
TfrmCustomWindow::TfrmCustomWindow(TfrmMain &main, QWidget *owner)
    : QWidget(owner, clockFlags(false))
    , m_main(main)
{
    setObjectName(u"frmCustomWindow"_s);
    setWindowTitle(u"Clock"_s);
    // Closing only hides the window, so the object keeps its settings and can be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(668, 180);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    labClock = new QLabel(u"00:00:00"_s, this);
    labClock->setObjectName(u"labClock"_s);
    labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labClock->setAutoFillBackground(true);
    // The minimum size and the ignored size policy stop a large font from forcing the window to
    // grow. The font is fitted to the window, not the other way round.
    labClock->setMinimumSize(1, 1);
    labClock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(200);
    labClock->setFont(font);
    // With no layout margins the label covers the whole window and gets the mouse events first, so
    // they are caught in eventFilter.
    labClock->installEventFilter(this);
    layout->addWidget(labClock);
    setAutoFillBackground(true);

    tmrDisplay = new QTimer(this);
    tmrDisplay->setInterval(100);
    connect(tmrDisplay, &QTimer::timeout, this, &TfrmCustomWindow::tmrDisplayTimer);

    buildMenu();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { ppmMenu->popup(mapToGlobal(at)); });
    // Seeds the look from the widgets, because applyLook writes the look's text and caption back
    // into them.
    m_look.Text = labClock->text();
    m_look.Caption = windowTitle();
    applyLook();
    FormCreate();
}

TfrmCustomWindow::~TfrmCustomWindow() = default;

// The object names set here are the keys menuItem searches by, so renaming one breaks its lookups.
// Captions can change freely, except that a type's caption also becomes the window title when that
// type is picked.
void TfrmCustomWindow::buildMenu()
{
    ppmMenu = new QMenu(this);
    ppmMenu->setObjectName(u"ppmMenu"_s);
    // Adds one named entry. An empty onClick leaves it without a handler, for entries that only
    // hold a tick.
    const auto item = [this](QMenu *menu, const QString &name, const QString &caption, bool checkable,
                          std::function<void()> onClick) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(checkable);
        if (onClick)
            connect(action, &QAction::triggered, this, std::move(onClick));
        return action;
    };

    QMenu *types = ppmMenu->addMenu(u"Type"_s);
    types->menuAction()->setObjectName(u"mnuType"_s);
    m_typeGroup = new QActionGroup(this);
    m_typeGroup->setExclusive(true);
    // Items are appended in enum order, so the list index equals the type's number. typeItem and
    // clockType both depend on that.
    for (int i = 0; i < ClockTypeCount; ++i) {
        const auto type = ClockType(i);
        QAction *action = types->addAction(ClockTypeCaption(type));
        action->setObjectName(ClockTypeItemName(type));
        action->setCheckable(true);
        m_typeGroup->addAction(action);
        m_typeItems.append(action);
        // The handlers hang on triggered, which a click emits but setChecked does not. They can
        // therefore tick their own item without calling themselves again.
        switch (type) {
        case ClockType::SessionTime: break; // checks itself only
        case ClockType::CountdownTo:
            connect(action, &QAction::triggered, this, &TfrmCustomWindow::SetCountdownToClock);
            break;
        case ClockType::CountDownFrom:
            connect(action, &QAction::triggered, this, &TfrmCustomWindow::SetCountDownFromClock);
            break;
        case ClockType::PenaltyClock:
            connect(action, &QAction::triggered, this, &TfrmCustomWindow::SetPenaltyClock);
            break;
        case ClockType::GuaranteedGreenTime:
            connect(action, &QAction::triggered, this, [this, action] { setGuaranteedGreenTime(action); });
            break;
        default: connect(action, &QAction::triggered, this, [this, action] { SetClockType(action); }); break;
        }
    }
    typeItem(ClockType::SessionTime)->setToolTip(u"Time since session started"_s);
    typeItem(ClockType::TotalPasses)->setToolTip(u"Total Passes in Race"_s);
    typeItem(ClockType::PitTimer)->setToolTip(u"Pit Lane Time for Team Car"_s);
    typeItem(ClockType::PitLaunchTimer)->setToolTip(u"Time to leave pit box"_s);
    // The exclusive group starts with nothing ticked, so one type is ticked here for clockType to
    // find.
    typeItem(ClockType::TimeOfDay)->setChecked(true);

    item(ppmMenu, u"mnuTitle"_s, u"Title"_s, false, [this] { SetTitle(); });
    item(ppmMenu, u"mnuFont"_s, u"Font"_s, false, [this] { SetFont(); });
    item(ppmMenu, u"mnuColor"_s, u"Color"_s, false, [this] { SetColor(); });
    item(ppmMenu, u"mnuTransparency"_s, u"Transparency"_s, false, [this] { SetTransparency(); });
    QAction *hide = item(ppmMenu, u"mnuHideBorders"_s, u"Hide Borders"_s, true, [this] { toggleMenuItem(); });
    hide->setShortcut(QKeySequence(Qt::Key_Escape));
    hide->setShortcutContext(Qt::WindowShortcut);
    // The popup hangs on no menu bar, so its shortcut would not be active in the window. Adding
    // the action to the window itself makes Escape work there.
    addAction(hide);
    item(ppmMenu, u"mnuSetDefault"_s, u"Set Default Clock"_s, false, [this] { SetDefaultClock(); });
    item(ppmMenu, u"mnuUnDock"_s, u"UnDock"_s, false, [this] { mnuUnDockClick(); });
    item(ppmMenu, u"mnuLinktoTrackMap"_s, u"Link to TrackMap"_s, true, [this] { mnuLinktoTrackMapClick(); });
    // The click is passed on to an action of the main window, looked up by name at each click and
    // ignored if absent. The entry starts hidden; SetClockType shows it for TeamLapsToGo only.
    item(ppmMenu, u"mnuSetAverageLaptime"_s, u"Set Average Laptime"_s, false, [this] {
        if (auto *average = m_main.findChild<QAction *>(u"mnuOverRideAverageLaptime"_s))
            average->trigger();
    })->setVisible(false);
    QAction *include = item(ppmMenu, u"mnuIncludeTypeLabel"_s, u"Include Type Label"_s, true, {});
    QMenu *locations = ppmMenu->addMenu(u"Label Location"_s);
    locations->menuAction()->setObjectName(u"mnuLabelLocation"_s);
    locations->setEnabled(false);
    // Connected to toggled rather than triggered, so a tick set from code enables the submenu as
    // well.
    connect(include, &QAction::toggled, locations, &QMenu::setEnabled);
    // An action group is exclusive by default, so at most one label location is ticked.
    auto *locationGroup = new QActionGroup(this);
    const std::pair<const char16_t *, const char16_t *> places[] = {{u"mnuLabelTopLeft", u"Top Left"},
        {u"mnuLabelTopRight", u"Top Right"}, {u"mnuLabelBottomLeft", u"Bottom Left"},
        {u"mnuLabelBottomRight", u"Bottom Right"}, {u"mnuLabelLeft", u"Left"}, {u"mnuLabelRight", u"Right"},
        {u"mnuLabelAbove", u"Above"}, {u"mnuLabelBelow", u"Below"}};
    for (const auto &[name, caption] : places)
        locationGroup->addAction(item(locations, QString::fromUtf16(name), QString::fromUtf16(caption), true, {}));
    QMenu *stages = ppmMenu->addMenu(u"Color Stages"_s);
    stages->menuAction()->setObjectName(u"mnuColorStages"_s);
    item(stages, u"mnuSetNumberofStages"_s, u"Set # of Stages"_s, false, [this] { SetNumberofStages(); });
    item(ppmMenu, u"mnuSetFollowCar"_s, u"Set Follow Car"_s, false, [this] { mnuSetFollowCarClick(); });
    item(ppmMenu, u"mnuExit"_s, u"Exit"_s, false, [this] { mnuExitClick(); });
}

// Withdraws the BioMetric type from the menu and moves its tick, if it has one, to TimeOfDay, so
// that a hidden item is never left as the current type.
void TfrmCustomWindow::FormCreate()
{
    QAction *bio = typeItem(ClockType::BioMetric);
    bio->setVisible(false);
    if (bio->isChecked()) {
        bio->setChecked(false);
        typeItem(ClockType::TimeOfDay)->setChecked(true);
    }
    for (ClockType type : {ClockType::ManufacturerPoints, ClockType::TotalPasses}) {
        typeItem(type)->setVisible(true);
        typeItem(type)->setEnabled(true);
    }
}

// The type must lie within 0 to ClockTypeCount - 1, since at() does not accept an index outside
// the list.
QAction *TfrmCustomWindow::typeItem(ClockType type) const { return m_typeItems.at(int(type)); }

// Returns the first entry with this name, or null if there is none. Callers use the result without
// a check, so they may pass only names that buildMenu sets.
QAction *TfrmCustomWindow::menuItem(const QString &name) const
{
    QAction *found = nullptr;
    // The walk cannot be stopped early, so the test on found keeps a later entry of the same name
    // from replacing the first.
    forEachNamedAction(ppmMenu, [&](QAction *action) {
        if (!found && action->objectName() == name)
            found = action;
    });
    return found;
}

// The current type is not stored anywhere else: it is read from the ticks, with TimeOfDay as the
// answer when nothing is ticked.
ClockType TfrmCustomWindow::clockType() const
{
    for (int i = 0; i < ClockTypeCount; ++i)
        if (m_typeItems.at(i)->isChecked())
            return ClockType(i);
    return ClockType::TimeOfDay;
}

// A window with tag 3 gives "Clock_3". The section follows the tag, so clocks with different tags
// keep separate sections.
QString TfrmCustomWindow::sectionName() const { return u"Clock_"_s + QString::number(WindowTag(this)); }

// Gathers the window's state into a plain value for RenderClock, which then needs no access to the
// widgets. A new field that rendering depends on must be added here.
ClockFields TfrmCustomWindow::fields() const
{
    ClockFields f;
    f.TargetTime = TargetTime;
    f.TargetMs = TargetMs;
    f.GuaranteedGreen = GuaranteedGreen;
    f.MinRequiredPitTime = MinRequiredPitTime;
    f.BoxToOutTime = BoxToOutTime;
    f.UserColor = UserColor;
    f.FormColor = fromQColor(palette().color(QPalette::Window));
    f.ColorStages = ColorStages;
    f.HideBorders = menuItem(u"mnuHideBorders"_s)->isChecked();
    f.FollowNumber = FollowCar;
    return f;
}

// Takes back only the two target values. Whatever rendering changes in the other fields of the
// copy is dropped.
void TfrmCustomWindow::takeFields(const ClockFields &f)
{
    TargetTime = f.TargetTime;
    TargetMs = f.TargetMs;
}

// Makes the widgets match m_look. A handler that changes only the window title would lose it at
// the next call, so the caption must be changed in m_look too.
void TfrmCustomWindow::applyLook()
{
    QPalette colors = labClock->palette();
    colors.setColor(QPalette::Window, toQColor(m_look.Background));
    colors.setColor(QPalette::WindowText, toQColor(m_look.FontColor));
    labClock->setPalette(colors);
    // Text and title are compared first because this runs about ten times a second and mostly
    // finds nothing new.
    if (labClock->text() != m_look.Text)
        labClock->setText(m_look.Text);
    if (windowTitle() != m_look.Caption)
        setWindowTitle(m_look.Caption);
}

// Returns a copy made while the lock is held, so the caller can open a question without holding up
// the holders of the input lock.
QString TfrmCustomWindow::liveTimeOfDay()
{
    const QMutexLocker lock(&m_main.session().input().InputLock);
    return m_main.session().model().LiveSessionInfo.TimeOfDayText;
}

// One display step. The timer is stopped on entry and restarted at the end, so a slow step or a
// message box cannot be overtaken by the next tick. A new early return must restart it if the
// clock is to go on.
void TfrmCustomWindow::tmrDisplayTimer()
{
    tmrDisplay->stop();
    const ClockType type = clockType();
    ClockSnapshot snap;
    {
        // Everything the step needs from the model is copied in one go, so the values belong
        // together and the rendering runs without the lock.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const ProgramSettings &settings = m_main.settings();
        snap = TakeClockSnapshot(m_main.session().model(), FollowCar, settings.PitStopTime,
            settings.FuelFlowRate, settings.ReportDigits);
    }
    try {
        if (menuItem(u"mnuLinktoTrackMap"_s)->isChecked()) {
            // Without a map surface a linked clock behaves like an unlinked one. A surface that
            // has no parent counts as shown.
            if (QWidget *surface = mapSurface()) {
                QWidget *parent = surface->parentWidget();
                const bool shown = !parent || parent->isVisible();
                if (!shown) {
                    // Hidden with its map, the clock keeps ticking to come back with it.
                    m_linkHidden = true;
                    // m_linkHidden has to be set before this call: hideEvent runs inside hide()
                    // and stops the timer unless the flag is set.
                    hide();
                    tmrDisplay->start();
                    return;
                }
                // Only a clock that was hidden together with its map comes back. One closed
                // through Exit has the flag cleared and stays hidden.
                if (m_linkHidden && !isVisible())
                    show();
                m_linkHidden = false;
            }
        }
        // A full refit happens only when the label height differs from the last fitted one, and 0
        // forces it. A docked clock skips this and relies on overflowFit alone.
        if (isWindow() && LastFitHeight != labClock->height())
            fitFont();
        if (m_penaltyWaiting && snap.Live.TrackStatus.startsWith(u'G')) {
            // Cleared before the time is read, so an unreadable clock is reported once and not
            // again at each tick.
            m_penaltyWaiting = false;
            if (const auto now = clockDayFraction(snap.Live.TimeOfDayText)) {
                // The sum may pass 1.0. Green at 23:56:00 with a length of 8:00 gives 86640 /
                // 86400, about 1.0028; the caption's remainder by 86400000 ms turns that into
                // 00:04:00.
                TargetTime = *now + m_penaltyLength;
                m_look.Caption = u"Penalty Clock - started at: "_s
                    + QTime(0, 0).addMSecs(int(std::lround(TargetTime * 86400000.0)) % 86400000)
                          .toString(u"hh:mm:ss"_s);
            } else {
                ShowUserMessage(UserMessageKind::Error, u"Error setting Countdown Clock, please re-enter"_s);
            }
        }
        // While the penalty waits for green nothing is rendered, so the length the user entered
        // stays on the label.
        if (!m_penaltyWaiting) {
            ClockFields f = fields();
            RenderClock(snap, type, f, m_look);
            takeFields(f);
        }
        // Must come before overflowFit, which measures the text that is on the label.
        applyLook();
        overflowFit();
    } catch (const std::exception &error) {
        // The timer stays off until the window is shown again.
        ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(error.what()));
        return;
    }
    tmrDisplay->start();
    if (isWindow()) {
        const QScreen *screen = this->screen();
        if (screen) {
            const QRect desk = screen->availableGeometry();
            // Works with the outer frame, because move() places a window by its frame and not by
            // its client area.
            QRect frame = frameGeometry();
            if (frame.right() > desk.right())
                frame.moveRight(desk.right());
            // The left edge is tested after the right one, and the top after the bottom. A frame
            // larger than the screen therefore ends up with its top left corner visible.
            if (frame.left() < desk.left())
                frame.moveLeft(desk.left());
            if (frame.bottom() > desk.bottom())
                frame.moveBottom(desk.bottom());
            if (frame.top() < desk.top())
                frame.moveTop(desk.top());
            // Moving only on a real change avoids a move event at each tick.
            if (frame.topLeft() != frameGeometry().topLeft())
                move(frame.topLeft());
        }
    }
}

namespace {

// The lines a clock shows: manufacturer points stand one to a line.
QStringList clockLines(const QString &text)
{
    // An empty text still yields one empty line, so the line count used as a factor below is at
    // least 1.
    return text.split(u"\r\n"_s);
}

int widestLine(const QFontMetrics &metrics, const QStringList &lines)
{
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

// Chooses the largest font at which the type's sample text fits the label. Measuring a sample
// instead of relying on the live digits alone is what the type is passed for; overflowFit then
// handles a live text that turns out wider.
void TfrmCustomWindow::fitFont()
{
    const QSize area = labClock->contentsRect().size();
    QFont font = labClock->font();
    const auto grow = [&](auto tooSmall) {
        // Returns the first size from 8 upwards at which the test fails, so the callers subtract
        // 1. If size 149 is the first to fail, 148 is used; if even 8 fails, the result is 7.
        int size = 8;
        for (; size < ClockLargestFont; ++size) {
            font.setPixelSize(size);
            if (!tooSmall(QFontMetrics(font)))
                break;
        }
        return size;
    };
    const QStringList sample = clockLines(ClockFitSample(clockType(), labClock->text()));
    const auto lines = int(sample.size());
    const int byHeight
        = grow([&](const QFontMetrics &m) { return m.height() * lines < area.height(); }) - 1;
    const int byWidth
        = grow([&](const QFontMetrics &m) { return widestLine(m, sample) < area.width(); }) - 1;
    // The tighter of the two limits wins: 148 by height and 90 by width gives 90.
    font.setPixelSize(std::max(1, std::min(byHeight, byWidth)));
    labClock->setFont(font);
    // Remembers the fitted height so that the ticks leave the font alone until a resize or a new
    // type sets it back to 0.
    LastFitHeight = labClock->height();
}

// Runs at each tick after the text is set and returns at once if the text fits. Otherwise it
// searches for the largest size that fits, this time with the live text.
void TfrmCustomWindow::overflowFit()
{
    QFont font = labClock->font();
    const QStringList text = clockLines(labClock->text());
    const auto lines = int(text.size());
    const QSize area = labClock->contentsRect().size();
    const QFontMetrics current(font);
    // Several lines must also fit the height: a list of manufacturers grows with the session.
    if (font.pixelSize() <= 0
        || (widestLine(current, text) + 5 <= labClock->width()
            && (lines == 1 || current.height() * lines <= area.height())))
        return;
    int byHeight = 8;
    for (; byHeight < ClockLargestFont; ++byHeight) {
        font.setPixelSize(byHeight);
        if (!(area.height() > QFontMetrics(font).height() * lines))
            break;
    }
    int byWidth = 8;
    for (; byWidth < ClockLargestFont; ++byWidth) {
        font.setPixelSize(byWidth);
        // The 5 spare pixels match the test above, so the size found here passes it at the next
        // tick and the font does not keep changing.
        if (!(area.width() > widestLine(QFontMetrics(font), text) + 5))
            break;
    }
    // Each loop stops at the first size that no longer fits: the one below it is the fit.
    font.setPixelSize(std::max(1, std::min(byHeight, byWidth) - 1));
    labClock->setFont(font);
}

// Gives the window the look of the ticked type. A sender means the user picked the type: its
// caption is taken over and the questions for that type may follow. With null the current type is
// set up again and the session duration is not asked for.
void TfrmCustomWindow::SetClockType(QAction *sender)
{
    // Reset first, because ManufacturerPoints centres the label and the next type would inherit
    // that.
    labClock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (sender) {
        sender->setChecked(true);
        // Removes the ampersand that marks a menu shortcut letter, so "&Fueling" would become
        // "Fueling".
        m_look.Caption = sender->text().remove(u'&');
    }
    const ClockType type = clockType();
    // When this type has its own colours, the look returned replaces m_look as a whole and none of
    // the branches below runs.
    if (const auto colors = ClockTypeColors(type, m_main.settings().Colors.TeamCar, m_look)) {
        m_look = *colors;
    } else if (type == ClockType::ManufacturerPoints) {
        labClock->setWordWrap(true);
        labClock->setAlignment(Qt::AlignCenter);
    } else if (type == ClockType::MostImproved) {
        m_look.Caption = u"Most Improved"_s;
    } else if (type == ClockType::Fueling) {
        m_look.Caption = u"Fueling"_s;
    } else if (type == ClockType::PitTimer || type == ClockType::PitLaunchTimer) {
        QString number = FollowCar;
        // An empty FollowCar stands for the team car, whose number is read from the session.
        if (number.isEmpty()) {
            const QMutexLocker lock(&m_main.session().input().InputLock);
            number = m_main.session().model().TeamCarInfo.Number;
        }
        if (type == ClockType::PitTimer) {
            m_look.Caption = u"Pit Lane Timer for Car #"_s + number;
        } else {
            m_look.Caption = u"Leave Pit Box Timer for Car #"_s + number;
            int32_t unit = 1;
            {
                const QMutexLocker lock(&m_main.session().input().InputLock);
                // The unit is used as a divisor below, so zero or a negative value is raised to 1.
                unit = std::max(1, m_main.session().model().LiveSessionInfo.TimeUnit);
            }
            // Asks when the user picks this type, or when no minimum time has been set yet.
            // Otherwise the stored times are kept.
            if (sender == typeItem(ClockType::PitLaunchTimer) || MinRequiredPitTime == 0) {
                const auto ask = [&](const QString &title, const QString &prompt, int32_t &value) {
                    const auto answer = AskText(
                        {title, prompt, SecondsToTimeText(value / 1000.0 / unit, true, 3)});
                    const auto seconds = answer ? ReadTimeText(*answer) : std::nullopt;
                    if (!seconds)
                        return false;
                    // Times are stored as milliseconds times the unit: 90 seconds with a unit of
                    // 10 becomes 900000, and dividing by 1000 and by 10 gives 90 again. A
                    // cancelled or unreadable answer leaves the value alone.
                    value = int32_t(std::lround(*seconds * 1000.0)) * unit;
                    return true;
                };
                // The second question comes only after a usable answer to the first.
                if (ask(u"Minimum REQUIRED Pit Stop Time"_s, u"Enter Minimum Required Pit Stop Time"_s,
                        MinRequiredPitTime))
                    ask(u"Pit Box To Pit Out Time"_s, u"Pit Box To Pit Out Time"_s, BoxToOutTime);
            }
            m_look.Caption = u"Leave Pit Box Timer for Car #"_s + number + u", Pit Time:"_s
                + SecondsToTimeText(MinRequiredPitTime / 1000.0 / unit, true, 0) + u", Box To Out:"_s
                + SecondsToTimeText(BoxToOutTime / 1000.0 / unit, true, 0);
        }
    } else if (sender
        && (type == ClockType::TimeToGo || type == ClockType::LapsToGo || type == ClockType::TTGatSF)) {
        double duration = 0;
        {
            // The lock must be released before SetDuration, which takes it again and waits for the
            // user.
            const QMutexLocker lock(&m_main.session().input().InputLock);
            duration = m_main.session().model().LiveSessionInfo.ScheduledDuration;
        }
        if (duration == 0)
            SetDuration();
    }
    menuItem(u"mnuSetAverageLaptime"_s)->setVisible(type == ClockType::TeamLapsToGo);
    // The font was fitted to the last type's text, and the overflow fit only shrinks it: a
    // short text after the long weather line would stay tiny. The next tick fits it afresh.
    LastFitHeight = 0;
    applyLook();
    SaveSettings(nullptr);
}

// Changes the scheduled length in the shared session model, not in this clock alone. The lock is
// taken once to read the suggestion and again to store the answer, so it is not held while the
// question is open.
void TfrmCustomWindow::SetDuration()
{
    double duration = 0;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        duration = m_main.session().model().LiveSessionInfo.ScheduledDuration;
    }
    const auto answer = AskText(
        {u"Session Duration"_s, u"Enter Session Duration (h:mm:ss)"_s, SecondsToTimeText(duration, true, 3)});
    const auto seconds = answer ? ReadTimeText(*answer) : std::nullopt;
    if (!seconds)
        return;
    const QMutexLocker lock(&m_main.session().input().InputLock);
    SetSessionLength(m_main.session().model(), *seconds, std::nullopt);
}

// The answer fills one of two targets: a time of day goes into TargetTime with TargetMs set to -1,
// an elapsed time into TargetMs with TargetTime set to 0.
void TfrmCustomWindow::SetCountdownToClock()
{
    typeItem(ClockType::CountdownTo)->setChecked(true);
    // Zero means that no target is set. The current time is then the suggestion, or midnight if it
    // is missing or unreadable.
    if (TargetTime == 0) {
        const QString now = liveTimeOfDay();
        if (!now.isEmpty())
            TargetTime = clockDayFraction(now).value_or(0);
    }
    // floor drops whole days, so 1.25 becomes 0.25, or 21600000 ms, shown as 6:00:00 AM. The
    // remainder catches a fraction that rounds up to a full day.
    const QString current
        = QTime(0, 0).addMSecs(int(std::lround((TargetTime - std::floor(TargetTime)) * 86400000.0)) % 86400000)
              .toString(u"h:mm:ss AP"_s);
    const auto answer = AskText(
        {u"Countdown to.."_s, u"Set Target time. Include AM/PM for TOD versus ElapsedTime."_s, current});
    if (answer) {
        m_look.Caption = u"Countdown to "_s + *answer;
        // Set at once, without waiting for a tick, because SetTitle below offers the current
        // window title as its suggestion.
        setWindowTitle(m_look.Caption);
        const QString upper = answer->toUpper();
        // Any of these letters makes the answer a time of day. "2:30 PM" fails the format with
        // seconds, matches the shorter one and gives 52200000 / 86400000, about 0.604.
        if (upper.contains(u'A') || upper.contains(u'P') || upper.contains(u'M')) {
            TargetMs = -1;
            QTime time = QTime::fromString(upper.simplified(), u"h:mm:ss AP"_s);
            if (!time.isValid())
                time = QTime::fromString(upper.simplified(), u"h:mm AP"_s);
            if (time.isValid())
                TargetTime = time.msecsSinceStartOfDay() / 86400000.0;
            else
                ShowUserMessage(UserMessageKind::Error, u"Error setting Target Time, please re-enter"_s);
        } else {
            TargetTime = 0;
            TargetMs = TimeTextToMs(*answer);
        }
    }
    SetTitle();
}

// The length is turned into a fixed end time of day, so nothing has to be counted down between
// ticks.
void TfrmCustomWindow::SetCountDownFromClock()
{
    typeItem(ClockType::CountDownFrom)->setChecked(true);
    const auto now = clockDayFraction(liveTimeOfDay());
    if (TargetTime == 0)
        TargetTime = now.value_or(0);
    // Suggests the time still left until the stored target, or nothing if the session has no
    // readable time of day.
    const QString current = now ? SecondsToTimeText((TargetTime - *now) * 86400.0, false, 3) : QString();
    const auto answer = AskText({u"Countdown from.."_s, u"h:mm:ss"_s, current});
    if (answer) {
        const auto length = ReadTimeText(*answer);
        // At noon, 1:00:00 gives 0.5 + 3600 / 86400, about 0.5417. The noon value was read before
        // the question opened, so the length counts from then.
        if (length && now)
            TargetTime = *now + *length / 86400.0;
        else
            ShowUserMessage(UserMessageKind::Error, u"Error setting Countdown Clock, please re-enter"_s);
    }
    SetTitle();
}

// Only arms the penalty clock: the end time is worked out in tmrDisplayTimer, at the first tick
// that finds the track green. Cancelling leaves the earlier target and waiting state as they were.
void TfrmCustomWindow::SetPenaltyClock()
{
    typeItem(ClockType::PenaltyClock)->setChecked(true);
    m_look.Caption = u"Penalty Clock - WAITING FOR GREEN"_s;
    setWindowTitle(m_look.Caption);
    QString defaultLength;
    QString sessionCode;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        sessionCode = m_main.session().model().LiveSessionInfo.SessionCode;
    }
    const auto now = clockDayFraction(liveTimeOfDay());
    if (TargetTime != 0 && now)
        defaultLength = SecondsToTimeText((TargetTime - *now) * 86400.0, false, 3);
    else
        defaultLength = sessionCode.size() >= 2 && sessionCode.startsWith(u'A') ? u"4:00"_s : u"8:00"_s;
    const auto answer = AskText({u"Penalty Clock"_s, u"h:mm:ss"_s, defaultLength});
    const auto length = answer ? ReadTimeText(*answer) : std::nullopt;
    if (!length) {
        // A cancelled question ends quietly; only an answer that cannot be read is reported.
        if (answer)
            ShowUserMessage(UserMessageKind::Error, u"Error setting Countdown Clock, please re-enter"_s);
        return;
    }
    // Shows the length now, since the ticks render nothing while the penalty waits.
    m_look.Text = *answer;
    applyLook();
    // The count starts at the first green tick; the window does not block the others meanwhile.
    m_penaltyLength = *length / 86400.0;
    m_penaltyWaiting = true;
    tmrDisplay->start();
}

// Sets two values, both in milliseconds times the time unit: TargetMs, the green time to count
// from, and GuaranteedGreen, the amount promised. With a null sender it asks nothing, sets
// TargetMs to 0 and keeps the amount.
void TfrmCustomWindow::setGuaranteedGreenTime(QAction *sender)
{
    typeItem(ClockType::GuaranteedGreenTime)->setChecked(true);
    tmrDisplay->start();
    // Copies just the fields used below, so the lock is free again before the questions open.
    TSessionInfo live;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const TSessionInfo &s = m_main.session().model().LiveSessionInfo;
        live.GreenTime = s.GreenTime;
        live.ElapsedSeconds = s.ElapsedSeconds;
        live.FlagStartTime = s.FlagStartTime;
        live.TrackStatus = s.TrackStatus;
        live.TimeUnit = std::max(1, s.TimeUnit);
    }
    if (live.GreenTime != 0 && sender) {
        // Under green the running stretch is added: a GreenTime of 600, 1500 elapsed and a flag
        // start of 1400 suggest 700.
        const double current = live.TrackStatus.startsWith(u'G')
            ? live.GreenTime + live.ElapsedSeconds - live.FlagStartTime
            : live.GreenTime;
        const auto answer = AskText({u"Reset Green Time Start Point"_s,
            u"Enter the Current Green Time to calculate from."_s, SecondsToTimeText(current, false, 3)});
        const auto seconds = answer ? ReadTimeText(*answer) : std::nullopt;
        // Without a usable answer, GreenTime as stored is the starting point. With a unit of 1,
        // 700 seconds become 700000.
        TargetMs = int32_t(std::trunc((seconds ? *seconds : live.GreenTime) * 1000.0 * live.TimeUnit));
    } else {
        TargetMs = 0;
    }
    if (sender) {
        const auto answer = AskText({u"Guaranteed Green Time"_s, u"Enter amount of Guaranteed Green Time"_s,
            SecondsToTimeText(GuaranteedGreen / 1000.0 / live.TimeUnit, true, 0)});
        const auto seconds = answer ? ReadTimeText(*answer) : std::nullopt;
        // Cancelling or an unreadable answer sets the amount to 0, and the caption then leaves it
        // out.
        GuaranteedGreen = seconds ? int32_t(std::lround(*seconds * 1000.0)) * live.TimeUnit : 0;
    }
    const QString initial = SecondsToTimeText(TargetMs / 1000.0 / live.TimeUnit, true, 0);
    if (GuaranteedGreen == 0)
        m_look.Caption = TargetMs < 1 ? u"Guaranteed Green Time"_s
                                      : u"Guaranteed Green Time (initial Green Time: "_s + initial + u')';
    else
        m_look.Caption = u"Guaranteed Green Time "_s
            + SecondsToTimeText(GuaranteedGreen / 1000.0 / live.TimeUnit, true, 0)
            + (TargetMs >= 1 ? u" (initial Green Time: "_s + initial + u')' : QString());
    setWindowTitle(m_look.Caption);
}

// Also the last step of the two countdown handlers, where it saves the settings even if the title
// question is cancelled.
void TfrmCustomWindow::SetTitle()
{
    const auto answer = AskText({u"Title"_s, u"Title"_s, windowTitle()});
    if (answer) {
        m_look.Caption = *answer;
        setWindowTitle(*answer);
    }
    SaveSettings(nullptr);
}

// Works the opposite way to fitFont: the user's font stays and the window is resized around it.
void TfrmCustomWindow::SetFont()
{
    const auto font = AskFont({u"Font"_s, labClock->font(), this});
    if (!font)
        return;
    labClock->setFont(*font);
    // The label's background keeps its distance from the chosen font colour.
    m_look.Background = ContrastingTextColor(m_look.FontColor, m_look.Background);
    UserColor = m_look.Background;
    applyLook();
    const ClockType type = clockType();
    // The weather clock is measured by the text it shows at the moment; the other types use their
    // sample.
    const QString sample = type == ClockType::Weather ? labClock->text() : ClockFitSample(type, QString());
    const QFontMetrics metrics(*font);
    const QSize frame = frameGeometry().size() - size();
    if (type == ClockType::ManufacturerPoints) {
        int64_t entries = 1;
        {
            const QMutexLocker lock(&m_main.session().input().InputLock);
            entries = m_main.session().model().LiveSessionInfo.Values.length();
        }
        // One line per manufacturer, but never taller than the screen: the feed names the
        // manufacturers, and the window's backing store grows with its height.
        int64_t height = metrics.height() * std::max<int64_t>(1, entries);
        // The product is kept in 64 bits until the screen height has limited it, so the conversion
        // to int below is not given an overflowed value.
        if (const QScreen *screen = this->screen())
            height = std::min<int64_t>(height, screen->availableGeometry().height());
        resize(width(), int(height));
    } else {
        // The extra 5 pixels are the margin overflowFit asks for. Without them the next tick would
        // shrink the font just chosen.
        resize(metrics.horizontalAdvance(sample) + 5, metrics.height());
    }
    Q_UNUSED(frame);
    // Has to follow the resize, whose event sets this to 0. Left at 0, the next tick would replace
    // the chosen font with a fitted one.
    LastFitHeight = labClock->height();
    SaveSettings(nullptr);
}

void TfrmCustomWindow::SetColor()
{
    const auto color = AskColor({u"Color"_s, UserColor});
    if (!color)
        return;
    m_look.Background = *color;
    // Here the background is the user's choice and the font colour gives way, the reverse of
    // SetFont.
    m_look.FontColor = ContrastingTextColor(*color, m_look.FontColor);
    UserColor = *color;
    applyLook();
    SaveSettings(nullptr);
}

void TfrmCustomWindow::SetTransparency()
{
    // Qt keeps opacity as 0 to 1 while the conversion helpers work with 0 to 255, so an opacity of
    // 0.8 is passed as 204.
    const int alpha = int(std::lround(windowOpacity() * 255.0));
    const auto answer = AskText({u"Transparency"_s, u"Transparency (0-100%)"_s,
        QString::number(AlphaToTransparency(alpha))});
    if (!answer)
        return;
    bool ok = false;
    const int percent = answer->trimmed().toInt(&ok);
    // Text that is no number and a percentage the helper refuses both end up empty here and get
    // the same message.
    const auto value = ok ? TransparencyToAlpha(percent) : std::nullopt;
    if (!value) {
        ShowUserMessage(UserMessageKind::Error, u"'"_s + *answer + u"' is not a valid transparency"_s);
        return;
    }
    setWindowOpacity(*value / 255.0);
    SaveSettings(nullptr);
}

void TfrmCustomWindow::SetNumberofStages()
{
    const auto answer = AskText({u"Set Number of Color Stages"_s, u"Enter number of color stages to define."_s,
        QString::number(ColorStages.size())});
    if (!answer)
        return;
    bool ok = false;
    const int count = answer->trimmed().toInt(&ok);
    // A count outside 0-100 is refused like any other unreadable answer.
    if (!ok || count < 0 || count > 100) {
        ShowUserMessage(UserMessageKind::Error,
            u"\""_s + *answer + u"\" is not a valid number of stages. Please try again."_s);
        return;
    }
    // Stages that already exist keep their values as suggestions, new ones start with defaults and
    // surplus ones are dropped. This happens before the questions, so breaking off later keeps the
    // new count and the stages entered so far.
    ColorStages.resize(count);
    for (int i = 0; i < count; ++i) {
        const auto time = AskText({u"Stage "_s + QString::number(i + 1),
            u"Enter time to change background color. Enter from lowest to hightest value."_s,
            QString::number(ColorStages[i].StageTime)});
        if (!time)
            return;
        bool read = false;
        const double seconds = time->trimmed().toDouble(&read);
        if (!read) {
            ShowUserMessage(UserMessageKind::Error, u"'"_s + *time + u"' is not a valid floating point value"_s);
            return;
        }
        ColorStages[i].StageTime = seconds;
        // Cancelling the colour keeps the stage's present colour and goes on to the next stage,
        // whereas cancelling the time ends the whole dialogue.
        if (const auto color = AskColor({u"Stage "_s + QString::number(i + 1), ColorStages[i].StageColor}))
            ColorStages[i].StageColor = *color;
    }
    SaveSettings(nullptr);
}

void TfrmCustomWindow::mnuSetFollowCarClick()
{
    QString team;
    {
        const QMutexLocker lock(&m_main.session().input().InputLock);
        team = m_main.session().model().TeamCarInfo.Number;
    }
    const auto answer = AskText({u"Set Follow Car"_s, u"Enter Car Nr to follow, blank to reset to TeamCar"_s,
        FollowCar.isEmpty() ? team : FollowCar});
    if (!answer)
        return;
    const QString number = answer->trimmed();
    // The car is looked up at every tick: an unknown number shows "N/A" until that car exists.
    FollowCar = number == team ? QString() : number;
}

// Null when there is no primary map, which the callers treat as nothing to follow.
QWidget *TfrmCustomWindow::mapSurface() const
{
    TfrmCarTracker *map = PrimaryTrackMap(&m_main);
    if (!map)
        return nullptr;
    return map->displayImage();
}

// Stores map origin minus clock origin in screen coordinates. A map at (300, 200) and a clock at
// (100, 150) give (200, 50).
void TfrmCustomWindow::recordOffset()
{
    if (QWidget *surface = mapSurface())
        RelativeOffset = surface->mapToGlobal(QPoint(0, 0)) - mapToGlobal(QPoint(0, 0));
}

void TfrmCustomWindow::mnuLinktoTrackMapClick() { recordOffset(); }

// Restores the recorded distance. If that map moves to (340, 200), the target is (140, 150) and
// the clock shifts 40 pixels to the right.
void TfrmCustomWindow::FollowTrackMap()
{
    if (!menuItem(u"mnuLinktoTrackMap"_s)->isChecked())
        return;
    QWidget *surface = mapSurface();
    if (!surface)
        return;
    const QPoint clientOrigin = mapToGlobal(QPoint(0, 0));
    const QPoint target = surface->mapToGlobal(QPoint(0, 0)) - RelativeOffset;
    // The flag keeps moveEvent from taking this move for one by the user and recording a new
    // offset.
    m_followingMap = true;
    // The origins are those of the client area but move() takes the frame position, so the
    // difference is added to pos().
    move(pos() + (target - clientOrigin));
    m_followingMap = false;
}

void TfrmCustomWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Only moves the user makes change the offset to the map.
    if (!m_followingMap && isActiveWindow() && menuItem(u"mnuLinktoTrackMap"_s)->isChecked())
        recordOffset();
}

// Changes the frame without moving the digits on the screen. A docked clock has no frame of its
// own, so only its size is set.
void TfrmCustomWindow::applyBorders(bool hidden)
{
    const QSize client = size();
    const QPoint labelOrigin = labClock->mapToGlobal(QPoint(0, 0));
    // setWindowFlags hides the window, so whether it was visible must be noted beforehand. Showing
    // it again also restarts the timer through showEvent.
    const bool wasVisible = isVisible();
    if (isWindow()) {
        setWindowFlags(clockFlags(hidden));
        if (wasVisible)
            show();
        // The frame is known once shown: put the digits back where they were.
        move(pos() + (labelOrigin - labClock->mapToGlobal(QPoint(0, 0))));
    }
    resize(client);
    update();
}

// Runs on triggered, when the tick has already changed, so the state read here is the new one.
void TfrmCustomWindow::toggleMenuItem() { applyBorders(menuItem(u"mnuHideBorders"_s)->isChecked()); }

// A null target means the clock was not docked. The tick is set with setChecked, which does not
// run toggleMenuItem.
void TfrmCustomWindow::FormEndDock(QWidget *target)
{
    if (!target)
        return;
    menuItem(u"mnuUnDock"_s)->setVisible(true);
    menuItem(u"mnuHideBorders"_s)->setChecked(true);
}

void TfrmCustomWindow::mnuUnDockClick()
{
    // Taken before setParent, which hides the widget and resets its position; that is also why
    // show() is needed at the end.
    const QPoint at = mapToGlobal(QPoint(0, 0));
    // Floating again, it is the main window's, as a clock the menu adds: it closes with it.
    setParent(&m_main, clockFlags(false));
    menuItem(u"mnuHideBorders"_s)->setChecked(false);
    move(at);
    show();
}

void TfrmCustomWindow::mnuExitClick()
{
    // Cleared first so that hideEvent stops the timer and no later tick brings the clock back
    // along with its map.
    m_linkHidden = false;
    tmrDisplay->stop();
    hide();
}

void TfrmCustomWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // UnDock is offered only while the clock sits inside another window.
    menuItem(u"mnuUnDock"_s)->setVisible(!isWindow());
    tmrDisplay->start();
}

void TfrmCustomWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A clock hidden with its map must keep ticking, because the tick is what notices that the map
    // is visible again.
    if (!m_linkHidden)
        tmrDisplay->stop();
}

void TfrmCustomWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tick compares heights only, so a change of width alone would go unnoticed without this
    // reset.
    LastFitHeight = 0;
}

// Shift with the left button reopens the question of the current type. Types that are not listed
// ignore it.
void TfrmCustomWindow::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier) || event->button() != Qt::LeftButton)
        return;
    switch (clockType()) {
    case ClockType::CountdownTo: SetCountdownToClock(); break;
    case ClockType::CountDownFrom: SetCountDownFromClock(); break;
    case ClockType::PenaltyClock: SetPenaltyClock(); break;
    case ClockType::TimeToGo:
    case ClockType::TTGatSF:
    case ClockType::LapsToGo: SetDuration(); break;
    default: break;
    }
}

void TfrmCustomWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // trigger() flips the tick and runs the handler; setChecked would change the tick alone.
    menuItem(u"mnuHideBorders"_s)->trigger();
}

bool TfrmCustomWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == labClock) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            menuItem(u"mnuHideBorders"_s)->trigger();
            // Ends the event here. Passed on, it could reach mouseDoubleClickEvent and switch the
            // borders straight back.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            return false;
        }
        if (event->type() == QEvent::ContextMenu) {
            ppmMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The main window's moves carry a map docked in it along: its linked clocks follow.
class ClockMainMoves : public QObject
{
public:
    // Owned by the main window it watches, so the two go away together.
    ClockMainMoves(TfrmMain &main)
        : QObject(&main)
        , m_main(main)
    { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_main && event->type() == QEvent::Move) {
            for (const QPointer<QWidget> &window : m_main.templateWindows().list(WindowFamily::Clock))
                if (auto *clock = qobject_cast<TfrmCustomWindow *>(window.data()))
                    clock->FollowTrackMap();
        }
        // The main window clicked or activated comes to the front: the clocks go above it.
        if (watched == &m_main && event->type() == QEvent::WindowActivate)
            m_main.BringCustomWindowsToFront();
        // The events are only observed; the main window still handles them itself.
        return false;
    }

private:
    TfrmMain &m_main;
};

// Help > Test: the visible clocks take up their offsets to the primary map again, while the
// display runs and the map draws in the main window (only then can the map have moved under
// them without a move of its own).
void clocksFollowDockedMap(TfrmMain &main)
{
    DisplayRefresh *display = main.displayRefresh();
    TfrmCarTracker *map = PrimaryTrackMap(&main);
    if (!display || !display->displayTimer().isActive() || !map || !map->drawsInMainImage())
        return;
    for (const QPointer<QWidget> &window : main.templateWindows().list(WindowFamily::Clock)) {
        // A window that has been destroyed leaves a null pointer in the list, and the cast passes
        // null through for the test below.
        auto *clock = qobject_cast<TfrmCustomWindow *>(window.data());
        if (clock && clock->isVisible())
            clock->FollowTrackMap();
    }
}

} // namespace

// Meant to run once for a main window, since each call installs a further event filter. The hooks
// keep a reference to the main window, which must outlive them.
void AttachClockWindows(TfrmMain &main, WindowRegistry &registry)
{
    Q_UNUSED(registry);
    main.installEventFilter(new ClockMainMoves(main));
    if (QAction *test = main.menus().item(u"est1"_s))
        QObject::connect(
            test, &QAction::triggered, &main, [&main] { clocksFollowDockedMap(main); });
    WindowFamilyHooks family;
    family.create
        = [&main](QWidget *owner) -> QWidget * { return new TfrmCustomWindow(main, owner); };
    // The hooks receive plain widgets, so the cast makes them skip a window that is not a clock.
    family.loadSettings = [](QWidget *window, const IniFile &ini, const QString &) {
        if (auto *clock = qobject_cast<TfrmCustomWindow *>(window))
            clock->LoadSettings(&ini);
    };
    family.saveSettings = [](QWidget *window, IniFile &ini, const QString &) {
        if (auto *clock = qobject_cast<TfrmCustomWindow *>(window))
            clock->SaveSettings(&ini);
    };
    main.templateWindows().registerFamily(WindowFamily::Clock, std::move(family));
}

} // namespace vantrel

#include "moc_tfrmcustomwindow.cpp"
