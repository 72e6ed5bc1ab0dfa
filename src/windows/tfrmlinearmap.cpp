/*
 * Draws the session's cars as a picture along one axis and lets a popup menu set its layout,
 * scale, colours and time ranges. A redraw runs one way: options() gathers menu ticks, colours and
 * sizes, RefreshLinearMap turns them and the session model into a picture under InputLock, and
 * RenderLinearMap paints that into m_image, which a child widget copies to the screen. The check
 * marks of the menu actions are the option state itself and are looked up by name. The same
 * computation fills m_zones, against which a click is later tested.
 */
#include "windows/tfrmlinearmap.h"

#include "analysis/trackmap/mapcommandrules.h"
#include "analysis/trackmap/mapsettings.h"
#include "common/colorutils.h"
#include "common/timetext.h"
#include "feed/displayrefresh.h"
#include "feed/feedinput.h"
#include "model/sessionmodel.h"
#include "platform/inifile.h"
#include "platform/qerltimer.h"
#include "session/livesession.h"
#include "shell/mainwindow.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowregistry.h"
#include "trackmap/linearmappainter.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"
#include "windows/popuporder.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

const QString LinearMapFormName = u"frmLinearMap"_s;

// The form-layout routines' "BorderStyle" codes.
constexpr int32_t LinearMapBorderNone = 0;
constexpr int32_t LinearMapBorderSizeable = 2;

// Starts from what MonitorWindowTraits gives and changes what differs for a picture window. The
// frame's grid is hidden here, so there is no column of car numbers to name, hence -1.
AnalysisWindowTraits linearMapTraits()
{
    AnalysisWindowTraits traits = MonitorWindowTraits(LinearMapFormName, u"Linear Map"_s);
    traits.designSize = QSize(336, 127);
    traits.sizeKeysWhenDocked = true;
    traits.imageCopyCaption = QString();
    traits.carNumberColumn = -1;
    return traits;
}

// The menu in display order, "-" being a separator. The last field is true for items that carry a
// check mark. The names are the keys that item(), checked() and options() use, so a name changed
// here must be changed there too.
constexpr PopupEntry LinearMapMenu[] = {
    {u"mnuUndock", u"Undock", u"", false},
    {u"mnuHorizontal", u"Horizontal", u"", true},
    {u"mnuVertical", u"Vertical", u"", true},
    {u"-", u"", u"", false},
    {u"mnuTimeGap", u"Time Gap", u"", true},
    {u"mnuDistanceGap", u"Distance Gap", u"", true},
    {u"-", u"", u"", false},
    {u"mnu1Lap", u"\u00b1 1 Lap", u"", true},
    {u"mnuHalfLap", u"\u00b1 1/2 Lap", u"", true},
    {u"mnuCustomScale", u"Custom Scale", u"", true},
    {u"-", u"", u"", false},
    {u"mnuStayOnTop", u"Stay On Top", u"", true},
    {u"mnuHideBorders", u"Hide Borders", u"", true},
    {u"mnuFast6Colors", u"Fast 6 Colors", u"", true},
    {u"mnuHighlightSlowCars", u"Highlight Slow Cars", u"", true},
    {u"mnuSlowCarIgnoreClass", u"- Ignore Class (Overall)", u"", true},
    {u"mnuHighlightSlowCarsInSection", u"Highlight Slow Cars In Section", u"", true},
    {u"mnuHighlightTeamCars", u"Highlight Team Cars", u"", true},
    {u"mnuFlashLeaderunderCaution", u"Flash Leader under Caution", u"", true},
    {u"mnuPostPitforMyClass", u"Post Pit for My Class", u"", true},
    {u"mnuPostPitforSelected", u"Post Pit for Selected", u"", true},
    {u"mnuShowOverTake", u"Show OverTake", u"", true},
    {u"mnuPassAround", u"Pass Around Eligible", u"", true},
    {u"mnuTireType", u"Tire Type", u"", true},
    {u"mnuTicks", u"Ticks", u"", true},
    {u"mnuLeaderOnTop", u"Leader On Top", u"", true},
    {u"mnuReverseScale", u"Reverse Direction", u"", true},
    {u"-", u"", u"", false},
    {u"mnuAddTimeRange", u"Add Time Range", u"", false},
    {u"mnuClearCustomRanges", u"Clear Custom Ranges", u"", false},
    {u"-", u"", u"", false},
    {u"mnuSectorstoAverageforClosingSpeed", u"Sectors to Average for Closing Speed", u"", false},
    {u"mnuSetBackgroundColor", u"Set Background Color", u"", false},
    {u"mnuSetFont", u"Set Font", u"", false},
    {u"mnuSetLineColor", u"Set Line Color", u"", false},
    {u"mnuSetLeaderColor", u"Set Leader Color", u"", false},
    {u"mnuSetTeamCarColor", u"Set Team Car Color", u"", false},
    {u"mnuSetCarTransparency", u"Set Car Transparency", u"", false},
};

// The picture: paints the last image and hands clicks and the popup to the window.
class LinearMapImage : public QWidget
{
public:
    LinearMapImage(TfrmLinearMap &window)
        : QWidget(&window)
        , m_window(window)
    {
        setObjectName(u"imgGapMap"_s);
        // A right click then comes out as customContextMenuRequested, which the window's
        // constructor connects to its popup menu.
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    // Copies the finished image, so an uncovered widget is repainted without computing anything or
    // taking InputLock. Before the first redraw the image is null and nothing is drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, m_window.picture());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_window.imgGapMapMouseDown(event->position().toPoint());
        // QWidget's own handler ignores the press, which lets it travel on to the parent window.
        QWidget::mousePressEvent(event);
    }

private:
    TfrmLinearMap &m_window;
};

} // namespace

TfrmLinearMap::TfrmLinearMap(TfrmMain &main, QWidget *owner)
    : AnalysisWindow(main, linearMapTraits(), owner)
    , m_timer(new TQerlTimer(this))
{
    // Needed before the first redraw: RefreshDisplay calls clock without testing it, and an empty
    // std::function would throw there.
    clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    grid()->hide();
    m_gapMap = new LinearMapImage(*this);
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->addWidget(m_gapMap);
    // The point arrives in the coordinates of the image widget, while popup() wants a screen
    // position.
    connect(m_gapMap, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { popupMenu()->popup(m_gapMap->mapToGlobal(at)); });
    buildMenu();
    m_timer->setObjectName(u"tmrRefreshDisplay"_s);
    m_timer->setOnTimer([this](TQerlTimer *) { refresh(); });
    m_timer->setInterval(200);
    m_timer->setEnabled(true);
    // From here on the session's window refresh can reach this window, so the image and the menu
    // must already exist.
    m_main.session().windowRefresh().targets().frmLinearMap = this;
    // The QPointer turns null when that object is destroyed, which tells the destructor that the
    // session may no longer be touched.
    m_sessionAlive = m_main.displayRefresh();
}

TfrmLinearMap::~TfrmLinearMap()
{
    // Stopped first, so that no tick asks for a refresh of a window being taken down.
    m_timer->setEnabled(false);
    // The main window frees its session before its child windows.
    if (!m_sessionAlive)
        return;
    RefreshTargets &targets = m_main.session().windowRefresh().targets();
    // If another instance has registered since, its entry is left alone.
    if (targets.frmLinearMap == this)
        targets.frmLinearMap = nullptr;
}

// Arranges the popup from LinearMapMenu, then sets the groups, the starting ticks and the
// handlers. What item() returns is used here without a null test, so each name below must be in
// the table.
void TfrmLinearMap::buildMenu()
{
    QMenu *menu = popupMenu();
    for (auto &[name, action] : ArrangePopup(this, menu, LinearMapMenu))
        delete action;
    // Each group's items exclude each other.
    for (const QStringList &names : {QStringList {u"mnuHorizontal"_s, u"mnuVertical"_s},
             QStringList {u"mnuTimeGap"_s, u"mnuDistanceGap"_s},
             QStringList {u"mnu1Lap"_s, u"mnuHalfLap"_s, u"mnuCustomScale"_s}}) {
        // A QActionGroup is exclusive by default: ticking one item clears the others, and clicking
        // the ticked one leaves it ticked.
        auto *group = new QActionGroup(menu);
        for (const QString &name : names)
            group->addAction(item(name));
    }
    item(u"mnuUndock"_s)->setVisible(false);
    // Greyed out, so a click cannot switch from Time Gap to Distance Gap, though options() still
    // passes its check mark on.
    item(u"mnuDistanceGap"_s)->setEnabled(false);
    item(u"mnuSlowCarIgnoreClass"_s)->setEnabled(false);
    item(u"mnuSlowCarIgnoreClass"_s)->setVisible(false);
    item(u"mnuSectorstoAverageforClosingSpeed"_s)->setVisible(false);
    item(u"mnu1Lap"_s)->setToolTip(u"Display \u00b11 Lap instead of \u00b11/2 Lap"_s);
    // The starting state, set after the groups exist. setChecked does not emit triggered, so it
    // runs no click handler.
    for (const QString &name : {u"mnuHorizontal"_s, u"mnuTimeGap"_s, u"mnuHalfLap"_s,
             u"mnuStayOnTop"_s, u"mnuTireType"_s, u"mnuTicks"_s})
        item(name)->setChecked(true);

    // Replaces the handlers of this window that the action already had. Without the disconnect a
    // click would run both the old slot and the new one.
    const auto command = [this](const QString &name, void (TfrmLinearMap::*handler)()) {
        QAction *action = item(name);
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, handler);
    };
    // These go through toggleMenuItem because some of them change the window itself. Checkable
    // items that get no handler here, such as mnuLeaderOnTop and mnuReverseScale, take effect when
    // options() reads them at the next redraw.
    for (const QString &name : {u"mnuHorizontal"_s, u"mnuVertical"_s, u"mnuTimeGap"_s,
             u"mnuDistanceGap"_s, u"mnu1Lap"_s, u"mnuHalfLap"_s, u"mnuStayOnTop"_s,
             u"mnuHideBorders"_s, u"mnuFast6Colors"_s, u"mnuHighlightSlowCars"_s,
             u"mnuHighlightSlowCarsInSection"_s, u"mnuHighlightTeamCars"_s,
             u"mnuShowOverTake"_s}) {
        QAction *action = item(name);
        connect(action, &QAction::triggered, this, [this, action] { toggleMenuItem(action); });
    }
    command(u"mnuUndock"_s, &AnalysisWindow::UnDock);
    command(u"mnuCustomScale"_s, &TfrmLinearMap::setCustomScale);
    command(u"mnuPassAround"_s, &TfrmLinearMap::mnuPassAroundClick);
    command(u"mnuTireType"_s, &TfrmLinearMap::RefreshDisplay);
    command(u"mnuTicks"_s, &TfrmLinearMap::RefreshDisplay);
    command(u"mnuAddTimeRange"_s, &TfrmLinearMap::AddTimeRange);
    command(u"mnuClearCustomRanges"_s, &TfrmLinearMap::ClearCustomRanges);
    command(u"mnuSetBackgroundColor"_s, &TfrmLinearMap::SetBackgroundColor);
    command(u"mnuSetFont"_s, &TfrmLinearMap::SetFont);
    command(u"mnuSetLineColor"_s, &TfrmLinearMap::SetLineColor);
    command(u"mnuSetLeaderColor"_s, &TfrmLinearMap::mnuSetLeaderColorClick);
    command(u"mnuSetTeamCarColor"_s, &TfrmLinearMap::SetTeamCarColor);
    command(u"mnuSetCarTransparency"_s, &TfrmLinearMap::mnuSetCarTransparencyClick);
    connect(item(u"mnuSectorstoAverageforClosingSpeed"_s), &QAction::triggered, this, [] {
        // The answer has no use yet; the item stays hidden.
        AskText({u"Sectors/Laps to average for closing speed"_s,
            u"Enter number of sectors or laps (nL) to use."_s, QString()});
    });
}

// An unknown name counts as unchecked, so a misspelt name turns its option off without any error.
bool TfrmLinearMap::checked(const QString &name) const
{
    const QAction *action = item(name);
    return action && action->isChecked();
}

// Without a primary track map the colours keep their last values: at first the defaults, or for
// clLeader the saved or chosen colour.
void TfrmLinearMap::copyMapColours()
{
    const TfrmCarTracker *map = PrimaryTrackMap(&m_main);
    if (!map)
        return;
    const MapSettings &s = map->settings();
    clTop6 = s.Top6;
    clNonTop6 = s.NonTop6;
    clProjP1 = s.ProjP1;
    clBump = s.Bump;
    clLeader = s.LeaderColor;
    clSlowCar = s.SlowColor;
}

void TfrmLinearMap::windowSetUp()
{
    copyMapColours();
    // Null stands for no clicked item: the call applies the present check marks to the window's
    // shape, border and on-top flag without changing any of them.
    toggleMenuItem(nullptr);
}

// The three colours fall back to the value already in the member, the other keys to fixed numbers.
// Those repeat the defaults in the class (2, 200 and 1.5), so the two places must be changed
// together.
void TfrmLinearMap::loadOwnKeys(const IniFile &ini, const QString &section)
{
    bgcolor = ini.readInteger(section, u"BGColor"_s, bgcolor);
    fgcolor = ini.readInteger(section, u"FGColor"_s, fgcolor);
    EdgeWidth = ini.readInteger(section, u"EdgeWidth"_s, 2);
    CarAlpha = ini.readInteger(section, u"CarAlpha"_s, 200);
    SlowThreshold = ini.readFloat(section, u"SlowThreshold"_s, 1.5);
    clLeader = ini.readInteger(section, u"LeaderColor"_s, clLeader);
}

// Key names must match those in loadOwnKeys, or a value is written and not found at the next load.
// customscale and m_ranges are not written here.
void TfrmLinearMap::saveOwnKeys(IniFile &ini, const QString &section)
{
    ini.writeInteger(section, u"BGColor"_s, bgcolor);
    ini.writeInteger(section, u"FGColor"_s, fgcolor);
    ini.writeInteger(section, u"EdgeWidth"_s, EdgeWidth);
    ini.writeInteger(section, u"CarAlpha"_s, CarAlpha);
    ini.writeInteger(section, u"LeaderColor"_s, clLeader);
    ini.writeFloat(section, u"SlowThreshold"_s, SlowThreshold);
}

void TfrmLinearMap::refresh()
{
    // The timer and the crossing refresh both land here: one redraw per event-loop turn.
    if (m_redrawPending)
        return;
    m_redrawPending = true;
    // The window is the context object of the call, so a pending redraw is dropped if the window
    // is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the redraw, so that a refresh asked for while RefreshDisplay runs gets a
        // turn of its own.
        m_redrawPending = false;
        RefreshDisplay();
    });
}

void TfrmLinearMap::compute()
{
    // The qualifying and leader colours follow the primary map's settings each time it shows.
    copyMapColours();
    RefreshDisplay();
}

void TfrmLinearMap::resizeEvent(QResizeEvent *event)
{
    AnalysisWindow::resizeEvent(event);
    // The image is made for the size of m_gapMap, so a new size needs a new picture and not a mere
    // repaint.
    RefreshDisplay();
}

// Collects what a redraw depends on into one value, so the computation needs neither the window
// nor its menu. It reads nothing of the session model and is called before InputLock is taken.
LinearMapOptions TfrmLinearMap::options() const
{
    LinearMapOptions o;
    o.Vertical = checked(u"mnuVertical"_s);
    o.DistanceGap = checked(u"mnuDistanceGap"_s);
    // Tested in this order: one lap, then custom, and half a lap when neither is ticked, which
    // also covers no tick at all.
    o.Span = checked(u"mnu1Lap"_s) ? LinearMapSpan::OneLap
        : checked(u"mnuCustomScale"_s) ? LinearMapSpan::Custom
                                       : LinearMapSpan::HalfLap;
    o.CustomScale = customscale;
    o.Fast6Colors = checked(u"mnuFast6Colors"_s);
    o.HighlightSlowCars = checked(u"mnuHighlightSlowCars"_s);
    o.HighlightSlowCarsInSection = checked(u"mnuHighlightSlowCarsInSection"_s);
    o.HighlightTeamCars = checked(u"mnuHighlightTeamCars"_s);
    o.FlashLeaderUnderCaution = checked(u"mnuFlashLeaderunderCaution"_s);
    o.PostPitForMyClass = checked(u"mnuPostPitforMyClass"_s);
    o.PostPitForSelected = checked(u"mnuPostPitforSelected"_s);
    o.ShowOverTake = checked(u"mnuShowOverTake"_s);
    o.PassAround = checked(u"mnuPassAround"_s);
    o.TireType = checked(u"mnuTireType"_s);
    o.Ticks = checked(u"mnuTicks"_s);
    o.LeaderOnTop = checked(u"mnuLeaderOnTop"_s);
    o.ReverseDirection = checked(u"mnuReverseScale"_s);
    o.BGColor = bgcolor;
    o.FGColor = fgcolor;
    o.FontColor = ContrastingTextColor(bgcolor, Colors::White);
    const ProgramSettings &settings = m_main.settings();
    o.TeamCarColor = settings.Colors.TeamCar;
    o.HighlightColor = settings.Colors.Highlight;
    o.PassAroundColor = settings.PassAroundColor;
    o.TeamCarList = settings.TeamCars;
    o.PitStopTime = settings.PitStopTime;
    o.FuelFlowRate = settings.FuelFlowRate;
    o.Top6 = clTop6;
    o.NonTop6 = clNonTop6;
    o.ProjP1 = clProjP1;
    o.Bump = clBump;
    o.Leader = clLeader;
    o.SlowCar = clSlowCar;
    // With no primary map these three keep the defaults of LinearMapOptions.
    if (const TfrmCarTracker *map = PrimaryTrackMap(&m_main)) {
        o.PitColor = map->settings().PitColor;
        o.AlternateTireColor = map->settings().AlternateTireColor;
        o.CarColor = map->settings().CarColor;
    }
    o.EdgeWidth = EdgeWidth;
    o.CarAlpha = CarAlpha;
    o.SlowThreshold = SlowThreshold;
    o.FlashRate = flashrate;
    o.Ranges = m_ranges;
    o.Size = m_gapMap->size();
    const QFontMetrics metrics(font());
    // Text sizes are measured in the window's font, so they follow SetFont at the next redraw. U
    // is the width of three capital X.
    o.U = metrics.horizontalAdvance(u"XXX"_s);
    o.NumberHeight = metrics.height();
    o.TextHeightX = metrics.height();
    // The metrics are captured by value because the function outlives this method; a reference to
    // the local would dangle.
    o.TextWidth = [metrics](const QString &text) {
        return int32_t(metrics.horizontalAdvance(text));
    };
    return o;
}

// Computes and paints the whole picture at once. A hidden window does no work, and a fault or a
// picture not marked as drawn leaves the last image and title in place.
void TfrmLinearMap::RefreshDisplay()
{
    if (!isVisible())
        return;
    const LinearMapOptions o = options();
    // One time value goes to both the computation and the painting, so markers that flash by the
    // clock are judged at the same moment in both.
    const int64_t now = clock();
    LinearMapPicture picture;
    try {
        // Held for the computation alone and released at the end of the try block, so the painting
        // below does not keep the feed waiting.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        picture = RefreshLinearMap(m_main.session().model(), o, now, m_zones);
    } catch (const std::exception &) {
        return; // an arithmetic fault ends this refresh; the next one tries again
    }
    if (!picture.drawn)
        return;
    ++m_redraws;
    if (!picture.caption.isEmpty())
        setWindowTitle(picture.caption);
    // loadOwnKeys takes CarAlpha as it stands in the settings, so it is cut to the range of an
    // alpha value here: 300 paints as 255.
    m_image = RenderLinearMap(picture, o.Size, font(), EdgeWidth, std::clamp(CarAlpha, 0, 255), now);
    m_gapMap->update();
}

// Brings the window into line with the menu: shape, place on the desktop, border and on-top flag,
// in that order, then a redraw. sender may be null.
void TfrmLinearMap::toggleMenuItem(QAction *sender)
{
    // A click has already ticked a grouped item by now; this covers a call from code with an
    // unticked one. Items outside a group keep the state they came with.
    if (sender && sender->isCheckable() && !sender->isChecked() && sender->actionGroup())
        sender->setChecked(true);
    const bool vertical = checked(u"mnuVertical"_s);
    // The sides are swapped when the shape contradicts the orientation: 336 by 127 becomes 127 by
    // 336 on Vertical, and goes back on Horizontal. A window already of the right shape keeps its
    // size.
    if ((!vertical && width() < height()) || (vertical && height() < width()))
        resize(height(), width());
    if (!docked()) {
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect desktop = screen->virtualGeometry();
            // bottom() of a QRect is the last row inside it, hence the + 1 below: with a desktop
            // bottom of 1079 and a height of 127 the top moves to 953, whose last row is 1079.
            // right() works the same way.
            QRect g = geometry();
            if (g.bottom() > desktop.bottom())
                g.moveTop(desktop.bottom() - g.height() + 1);
            if (g.right() > desktop.right())
                g.moveLeft(desktop.right() - g.width() + 1);
            if (g != geometry())
                setGeometry(g);
        }
    }
    formLayout().setBorderStyle(checked(u"mnuHideBorders"_s) || docked() ? LinearMapBorderNone
                                                                         : LinearMapBorderSizeable);
    if (!docked()) {
        const bool onTop = checked(u"mnuStayOnTop"_s);
        // Changing this flag makes Qt hide the window, so it is touched when it really differs,
        // and the window is shown again if it was visible before. The redraw comes after that,
        // since RefreshDisplay skips a hidden window.
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            if (shown)
                show();
        }
    }
    RefreshDisplay();
}

// Also ticks the item when called from code. A cancelled or unreadable answer keeps the old scale,
// with Custom Scale still selected.
void TfrmLinearMap::setCustomScale()
{
    item(u"mnuCustomScale"_s)->setChecked(true);
    const std::optional<QString> answer = AskText(
        {u"Set Custom Scale"_s, u"\u00b1 Time Interval to display"_s,
            QString::number(customscale, 'f', 0)});
    if (const std::optional<double> value = answer ? DecimalAnswer(*answer) : std::nullopt)
        customscale = *value;
    RefreshDisplay();
}

// Asks for start, end, description and colour in turn. A cancelled question leaves its own field
// at the default and the next one is still asked.
void TfrmLinearMap::AddTimeRange()
{
    int32_t unit = 1;
    int32_t decimals = 0;
    {
        // The two session values are copied and the lock is released before the first question, so
        // an open dialog does not hold up the feed.
        const QMutexLocker lock(&m_main.session().input().InputLock);
        unit = m_main.session().model().LiveSessionInfo.TimeUnit;
        decimals = m_main.session().model().LiveSessionInfo.Decimals;
    }
    TTimeRange range;
    const auto askTime = [&](const QString &title, const QString &prompt, int32_t current) {
        // Times are held in units of 1/unit millisecond: with a unit of 10, 50000 is shown as 5
        // seconds, and an answer of 5 seconds becomes 5000 times 10, which is 50000 again. A unit
        // of 0 shows zero instead of dividing by it.
        const double seconds = unit != 0 ? current / double(unit) / 1000 : 0;
        const std::optional<QString> answer
            = AskText({title, prompt, SecondsToTimeText(seconds, true, decimals)});
        if (!answer)
            return current;
        try {
            return int32_t(int64_t(TimeTextToMs(*answer)) * unit);
        } catch (const std::exception &) {
            return current;
        }
    };
    range.StartTime = askTime(u"Start Time"_s, u"Enter Start of Time Range to display"_s, 0);
    range.EndTime = askTime(u"End Time"_s, u"Enter End of Time Range to display"_s, 0);
    if (const std::optional<QString> text
        = AskText({u"Description"_s, u"Enter description of time range."_s, range.Description}))
        range.Description = *text;
    if (const std::optional<TColor> colour = AskColor({QString(), range.Color}))
        range.Color = *colour;
    m_ranges.push_back(OrderedTimeRange(range));
    RefreshDisplay();
}

void TfrmLinearMap::ClearCustomRanges()
{
    m_ranges.clear();
    RefreshDisplay();
}

// On cancel the old colour stays. The text colour changes along with this one, as options()
// derives it from bgcolor.
void TfrmLinearMap::SetBackgroundColor()
{
    if (const std::optional<TColor> colour = AskColor({QString(), bgcolor}))
        bgcolor = *colour;
    RefreshDisplay();
}

void TfrmLinearMap::SetLineColor()
{
    if (const std::optional<TColor> colour = AskColor({QString(), fgcolor}))
        fgcolor = *colour;
    RefreshDisplay();
}

void TfrmLinearMap::mnuSetLeaderColorClick()
{
    if (const std::optional<TColor> colour = AskColor({QString(), clLeader}))
        clLeader = *colour;
    RefreshDisplay();
}

// Changes the program settings through a reference, so the colour also holds for other readers of
// Colors.TeamCar, and saveOwnKeys does not store it.
void TfrmLinearMap::SetTeamCarColor()
{
    TColor &team = m_main.settings().Colors.TeamCar;
    if (const std::optional<TColor> colour = AskColor({QString(), team}))
        team = *colour;
    RefreshDisplay();
}

void TfrmLinearMap::SetFont()
{
    if (const std::optional<QFont> chosen = AskFont({QString(), font(), this}))
        setFont(*chosen);
    RefreshDisplay();
}

// The question is in percent while CarAlpha is an alpha value, so the two conversions have to stay
// each other's counterpart. No redraw is asked for; the timer's next refresh shows the change.
void TfrmLinearMap::mnuSetCarTransparencyClick()
{
    const std::optional<QString> answer = AskText({u"Set Car Transparency"_s,
        u"Enter 100% Opaque 25-100"_s, QString::number(CarTransparencyPercent(CarAlpha))});
    const std::optional<double> percent = answer ? DecimalAnswer(*answer) : std::nullopt;
    try {
        if (percent)
            CarAlpha = LinearMapCarAlpha(*percent);
    } catch (const std::exception &) {
        // Beyond the integer range: the old value stays, as for an unreadable answer.
    }
}

// Runs after the click has changed the tick, so unticking ends here without a question. Ticking
// asks for the colour, kept in the program settings, then for the outline width, kept in this
// window; each can be cancelled on its own.
void TfrmLinearMap::mnuPassAroundClick()
{
    if (!checked(u"mnuPassAround"_s))
        return;
    TColor &passAround = m_main.settings().PassAroundColor;
    if (const std::optional<TColor> colour = AskColor({QString(), passAround}))
        passAround = *colour;
    const std::optional<QString> answer = AskText({u"Set Outline Width"_s,
        u"Enter thickness of outline to highlight"_s, QString::number(EdgeWidth)});
    if (const std::optional<int32_t> width = answer ? WholeNumberAnswer(*answer) : std::nullopt)
        EdgeWidth = *width;
}

// Looks the point up in the zones of the last computation; a negative result means that no zone
// was hit.
void TfrmLinearMap::imgGapMapMouseDown(QPoint at)
{
    const int32_t k = LinearMapHit(m_zones, at, m_gapMap->size(), checked(u"mnuVertical"_s));
    if (k < 0)
        return;
    QString text = u"Error"_s;
    {
        // The zones were made under an earlier lock, so the field may have shrunk since. An index
        // past its end leaves the text at "Error".
        const QMutexLocker lock(&m_main.session().input().InputLock);
        const ArrayOfCompetitors &cars = m_main.session().model().LiveCompetitors;
        if (k < cars.length())
            text = u"Hit Car "_s + cars[k].Number;
    }
    // Shown after the lock is released, so that an open message does not block the feed.
    ShowUserMessage(UserMessageKind::Information, text);
}

// Passes on a function that makes the window, so construction waits until the start-up windows are
// made. The lambda names the base pointer as its return type because the two return types would
// differ otherwise.
void AttachLinearMap(TfrmMain &main, WindowRegistry &registry)
{
    AttachAnalysisWindow(main, registry, u"TfrmLinearMap"_s,
        [](TfrmMain &frame, QWidget *owner) -> AnalysisWindow * {
            return new TfrmLinearMap(frame, owner);
        });
}

} // namespace vantrel

#include "moc_tfrmlinearmap.cpp"
