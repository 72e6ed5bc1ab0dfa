/*
 * Keeps the live map moving by working out the cars' markers at each tick and painting them over
 * the track layer. DisplayTimerTimer stops its timer, runs refreshmap and starts the timer again
 * with an interval taken from the shared speed factor. refreshmap reads the model under the lock,
 * stores the result in m_livePass and draws once the lock is released; paintLiveLayer paints from
 * that stored pass. A second timer updates the pit-lane and announcement lines. Both ticks only
 * try the lock, so a busy model costs them one update and does not block the window.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/maphittest.h"
#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowui.h"
#include "shell/mapimageview.h"
#include "shell/programlog.h"
#include "shell/programsettings.h"
#include "trackmap/mapfont.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/markerpainter.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <exception>
#include <functional>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int CarsInPitInterval = 1000; // ms
constexpr double MsPerDay = 86'400'000.0;
constexpr double UnixEpochDateTime = 25569.0; // 1970-01-01 in days since 1899-12-30

// Every map reads one clock, so that maps sharing the cars' estimate agree on elapsed time.
double monotonicMs()
{
    // The clock starts at the first call, so a single reading means nothing by itself; only
    // differences do. Nanoseconds keep the fraction: 1,500,000 ns reads as 1.5 ms.
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.nsecsElapsed()) / 1'000'000.0;
}

// Gives one moment in three forms: monotonic milliseconds for elapsed time, UTC milliseconds since
// 1970, and local time as a day number. Noon on 1970-01-02 local time is 1.5 + 25569 = 25570.5.
MapClock clockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int64_t wall = now.toMSecsSinceEpoch();
    // offsetFromUtc returns seconds, so one hour east of UTC adds 3,600,000 ms.
    const double local = double(wall) + double(now.offsetFromUtc()) * 1000.0;
    return MapClock {monotonicMs(), wall, local / MsPerDay + UnixEpochDateTime};
}

// txtCarsInPit: a double click copies the line.
class DoubleClickLabel : public QLabel
{
public:
    DoubleClickLabel(const QString &text, QWidget *parent, std::function<void()> doubleClicked)
        : QLabel(text, parent)
        , m_doubleClicked(std::move(doubleClicked))
    { }

protected:
    // The function is called without a test, so the label must be built with a non-empty one.
    void mouseDoubleClickEvent(QMouseEvent *) override { m_doubleClicked(); }

private:
    std::function<void()> m_doubleClicked;
};

// Gives null when there is no main window or it is of another class, so callers must test the
// result.
TfrmMain *mainWindowOf(const MapWindowServices &services)
{
    return qobject_cast<TfrmMain *>(services.mainWindow);
}

} // namespace

void TfrmCarTracker::setUpRefreshCycle()
{
    // The lambda captures the window and reads txtCarsInPit at the time of the click, when the
    // assignment has long been made.
    txtCarsInPit
        = new DoubleClickLabel(u"IN PIT: "_s, imgWTrack, [this] { textToClipBoard(txtCarsInPit); });
    txtCarsInPit->setObjectName(u"txtCarsInPit"_s);
    txtAnnouncements = new QLabel(u"ANNOUNCEMENTS:"_s, imgWTrack);
    txtAnnouncements->setObjectName(u"txtAnnouncements"_s);
    txtAnnouncements->hide();
    // The lines keep the ordinary colours of a text, not the map's background.
    const QPalette standard = QApplication::palette();
    for (QLabel *line : {txtCarsInPit, txtAnnouncements}) {
        line->setFrameShape(QFrame::Panel);
        line->setFrameShadow(QFrame::Sunken);
        // Without this a child label lets its parent's background show through, and the Window
        // colour set below would have no effect.
        line->setAutoFillBackground(true);
        QPalette colours = line->palette();
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText})
            colours.setColor(role, standard.color(role));
        line->setPalette(colours);
    }
    tmrUpdateCarsInPit.setObjectName(u"tmrUpdateCarsInPit"_s);
    connect(&tmrUpdateCarsInPit, &QTimer::timeout, this, &TfrmCarTracker::UpdateCarsInPit);
    tmrUpdateCarsInPit.start(CarsInPitInterval);
}

// With stamp the hold counts from now. Without it the earlier time stands, so a hold already
// running is not prolonged.
void TfrmCarTracker::holdRefresh(bool stamp)
{
    HoldRefresh = true;
    if (stamp)
        HoldTimeMs = monotonicMs();
}

bool TfrmCarTracker::refreshHeld() const
{
    return RefreshHeld(HoldRefresh, int64_t(HoldTimeMs), int64_t(monotonicMs()));
}

void TfrmCarTracker::DisplayTimerTimer()
{
    // The analysis maps are drawn by their car's updates, never by the timer.
    if (m_kind == Kind::Analysis || !DisplayImage || !DisplayImage->isVisible() || RefreshBusy)
        return;
    // A primary map may be hidden itself as long as its image is visible; any other map must be
    // visible too. The early returns come before the stop below, so they leave the timer as it is.
    if (!isPrimary() && !isVisible())
        return;
    // The timer rests during the work, so a slow refresh cannot pile up ticks, and the next
    // interval counts from the end of this one.
    DisplayTimer.stop();
    RefreshBusy = true;
    // A failure is shown in the window title and the cycle goes on, because the busy flag and the
    // timer are set again after the catch.
    try {
        refreshmap();
    } catch (const std::exception &) {
        setWindowTitle(u"Error on RefreshMap"_s);
    }
    RefreshBusy = false;
    // refreshmap updates the factor only when it gets as far as placing the cars, so it is read
    // again here for the interval.
    SpeedFactor = SharedMapTimeFactor();
    const int32_t next = RefreshTimerInterval(SpeedFactor, m_settings.RefreshInterval);
    // An interval below 1 ms would spin; such a map has no ticks.
    if (next >= 1)
        DisplayTimer.start(next);
}

void TfrmCarTracker::refreshmap()
{
    // The first tick after the hold has run out clears the flag and goes on to refresh at once.
    if (HoldRefresh) {
        if (refreshHeld())
            return;
        HoldRefresh = false;
    }
    if (!m_services.model)
        return;
    // These are declared outside the locked block so that its results can be used once the lock is
    // released.
    MapCarsPass pass;
    bool drawn = false;
    bool flagChanged = false;
    {
        // A long holder of the model (a session snapshot being encoded) costs this tick only.
        const ModelTryLocker lock(m_services.lock);
        if (!lock.owns())
            return;
        SessionModel &model = *m_services.model;
        const QString status = model.ViewSessionInfo.TrackStatus;
        const uint16_t pitLane = model.ViewSessionInfo.PitLaneStatus;
        // A weather record or a new track definition asked for the layer to be drawn again.
        if (RedrawPending)
            TrackCacheInvalid = true;
        // An empty track status does not count as a change by itself, but a new pit-lane state
        // does, whatever the status says.
        if ((!status.isEmpty() && status != LastTrackStatus) || pitLane != LastPitLaneState) {
            LastTrackStatus = status;
            LastPitLaneState = pitLane;
            flagChanged = true;
            // The track and pit lane are coloured by these: the layer follows the flag.
            TrackCacheInvalid = true;
        }
        // The layer marks only the active timing lines.
        std::vector<bool> active;
        active.reserve(size_t(model.TrackData.TimeLines.length()));
        for (const TTimeLine &line : model.TrackData.TimeLines)
            active.push_back(line.Active);
        // Comparing the whole list catches a line that was added or removed as well as one
        // switched on or off: {1, 1, 0} differs from both {1, 0, 0} and {1, 1}.
        if (active != LastActiveLines) {
            LastActiveLines = std::move(active);
            TrackCacheInvalid = true;
        }
        // A secondary map waits until the primary map exists. Without a main window there is none
        // to wait for.
        const bool primaryExists = isPrimary() || !m_services.mainWindow
            || PrimaryTrackMap(m_services.mainWindow) != nullptr;
        // The scale must be positive because positionOptions divides by it.
        if (m_transform.Scale > 0 && !ScreenTrackPoints.empty() && primaryExists) {
            // This has to come before positionOptions, which passes SpeedFactor on as the time
            // factor.
            SpeedFactor = SharedMapTimeFactor();
            pass = RefreshMapCars(model, positionOptions(model), markerOptions(), clockNow());
            drawn = true;
        }
    }
    // The picture is loaded outside the lock; it changes even when nothing can be drawn.
    if (flagChanged)
        UpdateFlagImage();
    if (!drawn)
        return;
    writeProgramLog(pass.log);
    if (!pass.caption.isEmpty())
        setWindowTitle(pass.caption);
    // The log and caption are used before this move. A tick that returned earlier leaves the
    // previous pass in place, so a redraw in between still has cars to show.
    m_livePass = std::move(pass);
    // With "Track Data Points" the frame is not cleared: each refresh's cars stay on it.
    if (ppmMenu->checked(u"mnuTrackDataPoints"_s) && !DrawBitmap.isNull() && DisplayImage) {
        paintLiveLayer(DrawBitmap);
        DisplayImage->setImage(DrawBitmap);
        return;
    }
    DrawTrackMap();
}

CarPositionOptions TfrmCarTracker::positionOptions(const SessionModel &model) const
{
    CarPositionOptions o;
    o.CautionSpeed = m_settings.CautionSpeed;
    // A factor of zero or less is replaced by 1.0, so the positions are never given a stopped or
    // reversed clock.
    o.TimeFactor = SpeedFactor > 0 ? SpeedFactor : 1.0;
    o.HidePitCars = ppmMenu->checked(u"mnuHidePitCars"_s);
    o.FreeFlow = ppmMenu->checked(u"mnuFreeFlow"_s);
    o.PitEntryOrder = ppmMenu->checked(u"mnuPitEntryOrder"_s);
    o.Spacing = ppmMenu->checked(u"mnuSpacing"_s);
    o.SideBySide = ppmMenu->checked(u"mnuSideBySide"_s);
    o.MinSpacing = m_settings.MinSpacing;
    const QFontMetrics metrics(carFont());
    const double scale = m_transform.Scale;
    // Dividing by the scale turns pixels into track units: text 24 pixels wide at a scale of 0.5
    // takes up 48 units. The caller must make sure that the scale is not zero.
    o.SpacingXX = metrics.horizontalAdvance(u"XX"_s) / scale;
    o.SpacingXXX = metrics.horizontalAdvance(u"XXX"_s) / scale;
    o.TrackScreenPointCount = int64_t(ScreenTrackPoints.size());
    o.PitScreenPointCount = int64_t(ScreenPitPoints.size());
    o.TrackPointCount = model.TrackPoints.length();
    return o;
}

CarMarkerOptions TfrmCarTracker::markerOptions() const
{
    const auto on = [this](const QString &name) { return ppmMenu->checked(name); };
    CarMarkerOptions o;
    o.HideAllCars = on(u"mnuHideAllCars"_s);
    o.DisplayWhenTrackCold = on(u"mnuDisplayWhenTrackCOLD"_s);
    o.HidePitCars = on(u"mnuHidePitCars"_s);
    o.HideInactive = on(u"mnuHideInactive"_s);
    o.TelemetryLapDistance = on(u"mnuTelemetryLapDistance"_s);
    o.Spacing = on(u"mnuSpacing"_s);
    o.SideBySide = on(u"mnuSideBySide"_s);
    o.HighlightTeamCar = on(u"mnuHighlightTeamCar"_s);
    // This item's name differs from the one above only by its final "s", yet it sets a different
    // option.
    o.HighlightFollowCars = on(u"mnuHighlightTeamCars"_s);
    o.FlashTeamCar = on(u"mnuFlashTeamCar"_s);
    o.UseCustomColors = on(u"mnuUseCustomColors"_s);
    o.HighlightYellowPitStop = on(u"mnuHighlightYellowPitStop"_s);
    o.ShowOverTake = on(u"mnuShowOverTake"_s);
    o.TireType = on(u"mnuTireType"_s);
    o.Fast6Colors = on(u"mnuFast6Colors"_s);
    o.HighlightSlowCarsInSection = on(u"mnuHighlightSlowCarsinSection"_s);
    o.HighlightSlowCars = on(u"mnuHighlightSlowCars"_s);
    o.LeaderOnTrack = on(u"mnuLeaderOnTrack"_s);
    o.FlashLeaderUnderCaution = on(u"mnuFlashLeaderUnderCaution"_s);
    o.HighlightLeaderInPQ = on(u"mnuHighlightLeaderinPQ"_s);
    o.HighlightLeaders = on(u"mnuHighlightLeaders"_s);
    o.PassAround = on(u"mnuPassAround"_s);
    o.TrackDataPoints = on(u"mnuTrackDataPoints"_s);
    o.ShowHybrid = on(u"mnuShowHybrid"_s);
    o.ShowPaceCars = on(u"mnuShowPaceCars"_s);
    o.PitEntryOrder = on(u"mnuPitEntryOrder"_s);
    o.DisplayPostPitCar = on(u"mnuDisplayPostPitCar"_s);

    o.TeamCarColor = m_settings.TeamCarColor;
    o.LeaderColor = m_settings.LeaderColor;
    o.SlowColor = m_settings.SlowColor;
    o.BGColor = m_settings.BGColor;
    o.Top6 = m_settings.Top6;
    o.NonTop6 = m_settings.NonTop6;
    o.ProjP1 = m_settings.ProjP1;
    o.Bump = m_settings.Bump;
    o.PitColor = m_settings.PitColor;
    o.AlternateTireColor = m_settings.AlternateTireColor;
    o.PassAroundColor = m_passAroundColor;
    o.CarAlpha = m_settings.CarAlpha;
    o.SlowTheshold = m_settings.SlowTheshold;
    o.MinSpacing = m_settings.MinSpacing;
    o.MapScale = m_transform.Scale;

    // Without a main window the pit-stop values, team cars and second marker keep the defaults of
    // CarMarkerOptions.
    if (TfrmMain *main = mainWindowOf(m_services)) {
        const ProgramSettings &program = main->settings();
        o.PitStops
            = PitStopSettings {program.PitStopTime, program.PitStopRange, program.FuelFlowRate};
        o.TeamCarList = program.TeamCars;
        // The post-pit settings window holds the second marker while it exists.
        if (QWidget *window = main->startupWindow(u"frmPostPitCar"_s)) {
            // A missing field gives nullopt, which keeps it apart from a field that is present but
            // empty.
            const auto field = [window](const QString &name) {
                const auto *edit = window->findChild<QLineEdit *>(name);
                return edit ? std::optional<QString>(edit->text()) : std::nullopt;
            };
            const std::optional<QString> car = field(u"edtPostPit2Car"_s);
            const auto *shape = window->findChild<QWidget *>(u"shpPPS2"_s);
            // The marker needs both the car field and the shape that carries its colour. A missing
            // start or range field only becomes an empty string.
            if (car && shape) {
                o.SecondPostPit
                    = SecondPostPitMarker {*car, field(u"edtPostPit2Start"_s).value_or(QString()),
                        field(u"edtPostPit2Range"_s).value_or(QString()),
                        fromQColor(shape->palette().color(QPalette::Window))};
            }
        }
    }

    const QFont font = carFont();
    const QFontMetrics metrics(font);
    o.CarTextHeight = metrics.height();
    o.TextWidthXX = metrics.horizontalAdvance(u"XX"_s);
    // The metrics are captured by value because the function leaves this method inside the
    // returned options.
    o.textWidth
        = [metrics](const QString &text) { return int32_t(metrics.horizontalAdvance(text)); };
    o.BufferSize = DisplayImage ? DisplayImage->size() : QSize();
    // These point at the window's own polylines, so the options should be used at once and not
    // kept across a new fit.
    o.TrackScreenPoints = &ScreenTrackPoints;
    o.PitScreenPoints = &ScreenPitPoints;
    return o;
}

QFont TfrmCarTracker::carFont() const
{
    return MapSettingFont(m_settings.CarFont);
}

void TfrmCarTracker::paintLiveLayer(QImage &frame)
{
    // The cars are painted over the copy of the track layer, never into the cached layer.
    if (m_livePass.markers.empty() && m_livePass.postPit.empty())
        return;
    QPainter painter(&frame);
    // The blink phase is read once, so all markers painted in this frame are in the same phase.
    const MarkerPaintStyle style {m_settings.EdgeWidth, m_settings.CarAlpha, carFont(),
        BlinkPhaseOn(QDateTime::currentMSecsSinceEpoch())};
    const std::vector<CarMarker> &markers = m_livePass.markers;
    size_t painted = 0;
    // Paints the markers from the last one painted up to end, which lets bands slip in between.
    // With five markers and one band whose beforeMarker is 2, markers 0 and 1 come first, then the
    // band, then markers 2 to 4. An end beyond the list is cut to its size, and one already passed
    // paints nothing.
    const auto paintMarkersUpTo = [&](size_t end) {
        end = std::min(end, markers.size());
        if (end > painted) {
            PaintCarMarkers(painter,
                std::vector<CarMarker>(
                    markers.begin() + qsizetype(painted), markers.begin() + qsizetype(end)),
                style);
            painted = end;
        }
    };
    for (const PostPitMark &mark : m_livePass.postPit) {
        paintMarkersUpTo(mark.beforeMarker);
        // A negative colour in the mark stands for the window's own PostPitCarColor.
        const TColor colour = mark.colour < 0 ? m_settings.PostPitCarColor : mark.colour;
        const QColor rgb = toQColor(colour);
        PaintTrackBand(painter,
            TrackBand(ScreenTrackPoints, mark.band.start, mark.band.length,
                std::max(1, m_settings.SmoothFactor)),
            Argb(rgb.rgb()), m_settings.PostPitSize);
    }
    // Paints the markers after the last band, or all of them when there are no bands.
    paintMarkersUpTo(markers.size());
}

// The label is created when there is first a text to show, then reused; an empty text only hides
// it.
void TfrmCarTracker::placeOtherTrackLine()
{
    QWidget *image = DisplayImage ? DisplayImage.data() : imgWTrack;
    if (m_otherTrackText.isEmpty() || !image) {
        if (lblOtherTrack)
            lblOtherTrack->hide();
        return;
    }
    if (!lblOtherTrack) {
        lblOtherTrack = new QLabel(image);
        lblOtherTrack->setObjectName(u"lblOtherTrack"_s);
        lblOtherTrack->setWordWrap(true);
        lblOtherTrack->setAutoFillBackground(true);
        QPalette colours = lblOtherTrack->palette();
        colours.setColor(QPalette::Window, Qt::yellow);
        colours.setColor(QPalette::WindowText, Qt::black);
        lblOtherTrack->setPalette(colours);
    }
    if (lblOtherTrack->parentWidget() != image)
        lblOtherTrack->setParent(image);
    // The text must be set before the geometry, because the wrapped height depends on it.
    lblOtherTrack->setText(m_otherTrackText);
    const int top = txtCarsInPit && txtCarsInPit->isVisible() ? txtCarsInPit->height() : 0;
    lblOtherTrack->setGeometry(
        0, top, image->width(), lblOtherTrack->heightForWidth(std::max(1, image->width())));
    // Qt hides a widget when its parent changes, so it has to be shown again after a move to
    // another image.
    lblOtherTrack->show();
    lblOtherTrack->raise();
}

void TfrmCarTracker::UpdateCarsInPit()
{
    if (!m_services.model || !txtCarsInPit)
        return;
    // Placed ahead of the checks below, so this line is kept up to date even when the map draws in
    // the main window's image.
    placeOtherTrackLine();
    if (drawsInMainImage()) {
        // The map's own window is hidden then: the main window's own pit-lane and announcement
        // lines stand over its map panel, and a second pair would repeat them.
        txtCarsInPit->hide();
        txtAnnouncements->hide();
        return;
    }
    if (!isVisible())
        return;
    QString text;
    {
        const ModelTryLocker lock(m_services.lock);
        if (!lock.owns())
            return; // the next tick writes it
        // Only the text is built under the lock; the labels are changed after it is released.
        text = CarsInPitText(*m_services.model);
    }
    // The lines stay on the image the map shows in, along its top and bottom edges.
    if (DisplayImage && txtCarsInPit->parentWidget() != DisplayImage.data()) {
        txtCarsInPit->setParent(DisplayImage);
        txtAnnouncements->setParent(DisplayImage);
    }
    txtCarsInPit->show();
    txtCarsInPit->setText(text);
    const QWidget *image = txtCarsInPit->parentWidget();
    const int lineWidth = image ? image->width() : width();
    // The height comes from the size hint of the text just set, and the width spans the whole
    // image.
    txtCarsInPit->setGeometry(0, 0, lineWidth, txtCarsInPit->sizeHint().height());
    txtCarsInPit->raise();

    const QAction *displayType = ppmMenu->item(u"mnuDisplayType"_s);
    TfrmMain *main = mainWindowOf(m_services);
    const QLabel *announcement = main ? main->ui().txtAnnouncements : nullptr;
    // The text is copied from the main window's own label at each tick, so clearing it there, or
    // hiding mnuDisplayType, removes the line here.
    if (displayType && displayType->isVisible() && announcement && !announcement->text().isEmpty())
        placeAnnouncementLine(announcement->text());
    else
        txtAnnouncements->hide();
}

// Shows the text at once, without waiting for a tick. An empty text is ignored and does not clear
// the line; the next UpdateCarsInPit that gets to its end decides again from the main window's
// label.
void TfrmCarTracker::ShowAnnouncement(const QString &text)
{
    if (txtAnnouncements && !text.isEmpty())
        placeAnnouncementLine(text);
}

void TfrmCarTracker::placeAnnouncementLine(const QString &text)
{
    // The line stays on the image the map shows in, beside the "IN PIT: " line.
    if (DisplayImage && txtAnnouncements->parentWidget() != DisplayImage.data())
        txtAnnouncements->setParent(DisplayImage);
    txtAnnouncements->setText(text);
    const QWidget *image = txtAnnouncements->parentWidget();
    const int lineHeight = txtAnnouncements->sizeHint().height();
    txtAnnouncements->setGeometry(0, (image ? image->height() : height()) - lineHeight,
        image ? image->width() : width(), lineHeight);
    txtAnnouncements->show();
    txtAnnouncements->raise();
}

// Without a main window there is no log to write to, and the lines are dropped.
void TfrmCarTracker::writeProgramLog(const QStringList &lines) const
{
    TfrmMain *main = mainWindowOf(m_services);
    if (!main)
        return;
    for (const QString &line : lines)
        main->programLog().write(line);
}

// The options are a snapshot of the settings and menu at the time of the call, so a later change
// needs a new call to show.
LegendMapOptions TfrmCarTracker::legendOptions() const
{
    LegendMapOptions o;
    o.BGColor = m_settings.BGColor;
    o.LeaderColor = m_settings.LeaderColor;
    o.SlowColor = m_settings.SlowColor;
    o.TrackColor = m_settings.TrackColor;
    o.LabelColor = m_settings.LabelColor;
    o.PitLaneColor = m_settings.PitColor;
    o.FontColor = m_settings.CarFont.color;
    o.TrackWidth = m_settings.TrackWidth;
    o.HighlightLeaderinPQ = ppmMenu->checked(u"mnuHighlightLeaderinPQ"_s);
    o.HidePitCars = ppmMenu->checked(u"mnuHidePitCars"_s);
    o.TrackFlag = ppmMenu->checked(u"mnuTrackFlag"_s);
    return o;
}

} // namespace vantrel
