/*
 * Runs a track map window from restoring its settings to saving them. FormCreate leads into
 * LoadMapSettings, which reads the settings, places the window, loads the map file for the primary
 * map and ends in applyMenuStates, where the track is refitted and redrawn. The map shows either
 * in the window's own image or in the main window's; DisplayImage says which, and
 * applyDisplayImage moves the handlers across. SessionModel is read and changed under
 * m_services.lock, while m_transform, ScreenTrackPoints and ScreenPitPoints hold the fit made from
 * it.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/trackmapfile.h"
#include "model/sessionmodel.h"
#include "model/trackdefinitioninstall.h"
#include "model/trackmapedits.h"
#include "platform/checked.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/programregistry.h"
#include "platform/tcolor_gui.h"
#include "shell/dockmanager.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/mapstroke.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int DefaultRefreshInterval = 100; // ms
constexpr int FormWidth = 933;
constexpr int FormHeight = 413;
// Room kept below the fitted track for the texts along the map's lower edge.
// A background image is decoded only up to this many megabytes of pixels.
constexpr int MaxBackgroundImageMegabytes = 256;

// Items this build does not offer yet: hidden (and some disabled, some unchecked) at creation;
// a saved check may come back but the item stays hidden.
const QStringList HiddenItems {u"mnuTrackDataPoints"_s, u"mnuDisplayWhenTrackCOLD"_s,
    u"mnuBlueFlagEligible"_s, u"mnuGPSSpeedThreshold"_s, u"mnuGPSInPit"_s};
const QStringList HiddenDisabledItems {u"mnuTelemetryLapDistance"_s, u"mnuTelemetryCarSpeed"_s,
    u"mnuGPS"_s, u"mnuGPSCarSize"_s, u"mnuGPSAllCars"_s, u"mnuSlowCarIgnoreClass"_s};
const QStringList HiddenUncheckedItems {u"mnuUseClassColor"_s, u"mnuShowOverTake"_s,
    u"mnuShowHybrid"_s, u"mnuTireType"_s, u"mnuQualifyingColors"_s};

// The whole desktop, every screen together; a test's offscreen screen counts as one.
QRect desktopRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect(0, 0, FormWidth, FormHeight);
}

// Looks for both separators, so a path written with either is split on any platform:
// C:\Maps\oval.map gives oval.map. Without a separator lastIndexOf gives -1, and mid(0) returns
// the whole name.
QString fileNamePart(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

} // namespace

// With a parent the map is still a top-level window, through Qt::Window; isWindow() turns false
// once it is docked inside another widget. The methods below take isWindow() to mean floating.
TfrmCarTracker::TfrmCarTracker(Kind kind, MapWindowServices services, QWidget *parent)
    : QWidget(parent, parent ? Qt::WindowFlags(Qt::Window) : Qt::WindowFlags())
    , m_kind(kind)
    , m_services(std::move(services))
{
    setWindowTitle(u"Track Map"_s);
    resize(FormWidth, FormHeight);
    imgWTrack = new MapImageView(this);
    imgWTrack->setObjectName(u"imgWTrack"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(imgWTrack);
    // The menu has to exist before createMenuActions connects its items and before
    // applyDisplayImage adds its shortcut actions to the image.
    ppmMenu = new MapOptionMenu(this);
    createMenuActions();
    applyDisplayImage(imgWTrack);
    DisplayTimer.setObjectName(u"DisplayTimer"_s);
    connect(&DisplayTimer, &QTimer::timeout, this, &TfrmCarTracker::DisplayTimerTimer);
    setUpRefreshCycle();
    // The first creation step: the fixed sizes before any settings exist.
    m_settings.GPSSize = 4;
    m_settings.SmoothFactor = 10;
    m_settings.EdgeWidth = 1;
}

TfrmCarTracker::~TfrmCarTracker()
{
    DisplayTimer.stop();
    // The main window's image outlives the map: leave it without our frame and our menu.
    if (DisplayImage && DisplayImage != imgWTrack) {
        DisplayImage->disconnect(this);
        DisplayImage->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
}

void TfrmCarTracker::createMenuActions()
{
    const auto onClick = [this](const QString &name, auto handler) {
        if (QAction *action = ppmMenu->item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    onClick(u"mnuSaveSettings"_s, [this] { SaveSettings(); });
    onClick(u"mnuPrint"_s, [this] {
        // An exception must not leave a slot and run into Qt's event loop, so a failed print ends
        // in a message.
        try {
            PrintMapPage(ppmMenu->item(u"mnuPrint"_s));
        } catch (const std::exception &e) {
            ShowUserMessage(UserMessageKind::Error, QString::fromUtf8(e.what()));
        }
    });
    connectMapCommands();
    connect(ppmMenu, &MapOptionMenu::optionsChanged, this, &TfrmCarTracker::applyMenuStates);
    connectOptionCommands();
}

// FormCreate calls this before LoadMapSettings, so checks restored from the settings are laid over
// these defaults. A name the menu does not have is skipped.
void TfrmCarTracker::hideUnofferedItems()
{
    const auto each = [this](const QStringList &names, auto change) {
        for (const QString &name : names) {
            if (QAction *action = ppmMenu->item(name))
                change(action);
        }
    };
    each(HiddenItems, [](QAction *a) { a->setVisible(false); });
    each(HiddenDisabledItems, [](QAction *a) {
        a->setVisible(false);
        a->setEnabled(false);
    });
    // Checked although it is not offered: FormResize refits the track only while this item is
    // checked, and loadMapFile passes its state to the loader.
    each({u"mnuAutoresize"_s}, [](QAction *a) {
        a->setChecked(true);
        a->setVisible(false);
    });
    each(HiddenUncheckedItems, [](QAction *a) {
        a->setChecked(false);
        a->setVisible(false);
    });
    each({u"mnuPassAround"_s}, [](QAction *a) {
        a->setChecked(false);
        a->setVisible(false);
        a->setEnabled(false);
    });
}

void TfrmCarTracker::FormCreate(const IniFile *ini)
{
    hide();
    if (m_mapFolder.isEmpty())
        resolveMapFolder();
    PrintMode = 0;
    m_settings.MinSpacing = 0;
    FlagDragStart = LabelDragStart = QPoint(-1, -1);
    hideUnofferedItems();
    // A null ini means the caller has no settings open, so the settings file is opened here.
    if (ini) {
        LoadMapSettings(*ini, objectName());
    } else {
        const IniFile file(m_services.settingsFile ? m_services.settingsFile() : QString());
        LoadMapSettings(file, objectName());
    }
    // A window starts at the default pace; a later settings load applies the stored one.
    SpeedFactor = 1.0;
    m_settings.RefreshInterval = DefaultRefreshInterval;
    m_created = true;
}

// Keeps a folder that exists. Otherwise the registry's map path is taken, with Maps under the
// program folder as the default, or that default directly when no registry file is named. The
// result is not tested for existence, and is empty when neither source gives one.
void TfrmCarTracker::resolveMapFolder()
{
    if (!m_mapFolder.isEmpty() && QFileInfo(m_mapFolder).isDir())
        return;
    const QString fallback = m_services.programFolder.isEmpty()
        ? QString()
        : QDir(m_services.programFolder).filePath(u"Maps"_s);
    if (m_services.registryFile.isEmpty()) {
        m_mapFolder = fallback;
        return;
    }
    const ProgramRegistry registry(m_services.registryFile);
    m_mapFolder = registry.readString(QString(ProgramRegistry::ApplicationSection),
        QString(ProgramRegistry::MapPathKey), fallback);
}

void TfrmCarTracker::LoadMapSettings(const IniFile &ini, const QString &section)
{
    const MapSettingsScope scope {
        section.isEmpty() ? objectName() : section, isPrimary(), m_fontsCreated};
    MapSettings current = m_settings;
    // A docked window's geometry is relative to its parent, and a map drawn in the main image has
    // its own window hidden, so only a map floating in its own image offers its geometry as the
    // current rectangle.
    if (isWindow() && !drawsInMainImage())
        current.rect = geometry();
    if (m_services.model) {
        // Held for these two copies only; the settings are then read without the model being
        // locked.
        const QMutexLocker lock(m_services.lock);
        current.filename = m_services.model->TrackMapFile;
        current.TowTimeLines = m_services.model->TowTimeLines;
    }
    MapSettings s = ReadMapSettings(ini, scope, current);
    // Set after scope has copied the old value: the first load passes false, later ones true.
    m_fontsCreated = true;

    // Placement: the saved rectangle is what undocking restores, kept on today's desktop.
    SavedRect = s.rect;
    const QPoint onDesktop = KeepOnDesktop(s.rect, desktopRect());
    RestoredLeft = onDesktop.x();
    RestoredTop = onDesktop.y();
    SavedRect.moveTopLeft(onDesktop);

    ppmMenu->restoreChecks(ini, scope.section);
    // The item must agree with the loaded setting, because applyMenuStates, at the end of this
    // load, copies the check back into m_settings.HidePitCars.
    if (QAction *hidePits = ppmMenu->item(u"mnuHidePitCars"_s))
        hidePits->setChecked(s.HidePitCars);

    // A saved folder that is gone is replaced here, before the search for the map file below
    // relies on it.
    m_mapFolder = s.Path;
    resolveMapFolder();
    s.Path = m_mapFolder;

    if (m_services.model) {
        const QMutexLocker lock(m_services.lock);
        SessionModel &model = *m_services.model;
        // The stored name, or the same name in the map folder when it is not where it was.
        QString file = s.filename;
        if (!QFileInfo::exists(file))
            file = QDir(m_mapFolder).filePath(fileNamePart(file));
        s.filename = ApplyMapWindowSettings(model, s.TowTimeLines, s.CarColor, file);
    }
    m_settings = s;

    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(m_settings.BGColor));
    setPalette(colours);
    imgWTrack->setPalette(colours);

    // Placement comes before the final applyMenuStates because it picks DisplayImage, whose size
    // the track is fitted to.
    applyPlacement();
    // Other map windows load no file here; ScaleTrackAndLabels takes their points from the same
    // model.
    if (isPrimary())
        loadMapFile();
    // Cleared first, so that an unusable new setting does not leave the previous picture in place.
    m_background = QImage();
    if (UsableBackgroundImage(m_settings.BackgroundImage)) {
        QImageReader reader(m_settings.BackgroundImage);
        reader.setAllocationLimit(MaxBackgroundImageMegabytes);
        m_background = reader.read(); // an unreadable image just leaves the map without one
    }
    if (QAction *vsP1 = ppmMenu->item(u"mnuVsP1"_s))
        vsP1->setVisible(ppmMenu->checked(u"mnuDisplayTypeVsBestSplits"_s));
    TrackCacheInvalid = true;
    applyMenuStates();
}

// Puts the map where m_settings says: drawing in the main window's image with its own window
// hidden, docked at a site, or floating at SavedRect. LoadMapSettings must have filled m_settings
// and SavedRect before. A docked setting without a docking manager switches the image and goes no
// further.
void TfrmCarTracker::applyPlacement()
{
    const QString site = m_settings.DockSite;
    if (m_settings.Docked && isPrimary() && site == u"pnlTrackMap"_s && m_services.mainImage) {
        // Drawing in the main image is not docking, so a window still held by a dock site is taken
        // out before it is hidden.
        if (m_services.docking && m_services.docking->isDocked(this))
            m_services.docking->floatWindow(this);
        applyDisplayImage(m_services.mainImage);
        hide();
        return;
    }
    applyDisplayImage(imgWTrack);
    if (m_settings.Docked) {
        if (!m_services.docking)
            return;
        // Two sites are kept as saved; any other result goes to pgMaster. That includes a map
        // saved at pnlTrackMap that is not primary or has no main image to draw in.
        DockSite target = DockSiteFromName(site);
        // Only the primary map draws in the main window's map panel.
        if (target != DockSite::pgMain && target != DockSite::pgPageControl)
            target = DockSite::pgMaster;
        // A window already at its site is left alone, so loading settings again does not dock it a
        // second time.
        if (m_services.docking->siteOf(this) != target) {
            if (isWindow())
                setGeometry(SavedRect);
            m_services.docking->dock(this, target);
        }
        return;
    }
    if (m_services.docking && m_services.docking->isDocked(this))
        m_services.docking->floatWindow(this);
    setGeometry(SavedRect);
    setVisible(m_settings.Visible);
}

// Moves the map to another image: the old one loses the handlers and shortcut actions, the new one
// gains them. Passing the current image does nothing, which keeps signals from being connected
// twice. Null leaves the map without an image.
void TfrmCarTracker::applyDisplayImage(MapImageView *image)
{
    if (DisplayImage == image)
        return;
    if (DisplayImage) {
        // Drops every connection from the image to this window, including the lambdas below, which
        // are connected with this as their context.
        DisplayImage->disconnect(this);
        for (QAction *action : ppmMenu->items())
            DisplayImage->removeAction(action);
        if (DisplayImage != imgWTrack)
            DisplayImage->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
    DisplayImage = image;
    if (!image)
        return;
    image->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(image, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { popupMenuAt(at); });
    connect(image, &MapImageView::resized, this, [this] { FormResize(this); });
    connectImageEvents(image);
    connect(image, &MapImageView::mouseDoubleClicked, this, [this] { imgTrackDblClick(); });
    // The option shortcuts work wherever the map shows.
    for (QAction *action : ppmMenu->items()) {
        if (!action->shortcut().isEmpty())
            image->addAction(action);
    }
    // The bitmap and the cached track belong to the image just left, whose size may differ.
    DrawBitmap = QImage();
    TrackCacheInvalid = true;
}

MapImageView *TfrmCarTracker::displayImage() const
{
    return DisplayImage;
}

// The null test matters: with neither a display image nor a main image the two pointers would
// compare equal.
bool TfrmCarTracker::drawsInMainImage() const
{
    return DisplayImage && DisplayImage == m_services.mainImage;
}

// Loads the file named in the model and keeps the resulting message and texts for the window. The
// lock is held to the end, through offerSuppliedDefinition as well, so the announce callback runs
// with the model locked.
void TfrmCarTracker::loadMapFile()
{
    m_mapLoadMessage.clear();
    if (!m_services.model)
        return;
    const QMutexLocker lock(m_services.lock);
    SessionModel &model = *m_services.model;
    if (model.TrackMapFile.isEmpty())
        return;
    TrackMapLoadOptions options;
    options.mapFolder = m_mapFolder;
    options.definition.primaryMap = true;
    options.definition.autoResize = ppmMenu->checked(u"mnuAutoresize"_s);
    // The custom labels and the saved fit come with the map: the window keeps them for the
    // drawing pass and for the next write of the track definition.
    m_definition = MapWindowDefinition();
    // A copy, because the loader is handed the model that holds this name along with it.
    const QString file = model.TrackMapFile;
    TrackMapLoad result = LoadTrackMapFile(model, m_definition, file, options);
    FinishTrackMapLoad(model, result);
    if (!result.mapFile.isEmpty())
        SetTrackMapFile(model, result.mapFile);
    m_mapLoadMessage = result.message;
    m_otherTrackText = result.otherTrackText;
    placeOtherTrackLine();
    offerSuppliedDefinition(result.definition);
}

void TfrmCarTracker::offerSuppliedDefinition(const TrackDefinitionLoad &load)
{
    // A part of the definition left out (a track record of another track, a list too long) would
    // otherwise leave the user wondering why the map's track is not the one the file holds.
    if (m_services.announce) {
        for (const QString &skipped : load.skipped)
            m_services.announce(u"Track definition: "_s + skipped);
    }
    // A record already waiting for its question is not queued again.
    if (load.suppliedRecord.isEmpty() || load.suppliedRecord == m_pendingSuppliedRecord)
        return;
    m_pendingSuppliedRecord = load.suppliedRecord;
    // Queued so that the question opens from the event loop, after loadMapFile has released the
    // model lock. Asked right here, it would keep the model locked while waiting for the user.
    QMetaObject::invokeMethod(
        this, [this] { askSuppliedDefinition(); }, Qt::QueuedConnection);
}

void TfrmCarTracker::askSuppliedDefinition()
{
    // Taken out before asking, so a later load can offer the same record again. If record B
    // replaces a waiting record A, two calls are queued: the first asks about B, the second finds
    // nothing and returns.
    const QString record = std::exchange(m_pendingSuppliedRecord, QString());
    if (record.isEmpty() || !m_services.model)
        return;
    // Unanswered within 5 s the question closes as a No: an unattended workstation keeps the
    // feed's own track.
    const QuestionAnswer answer = AskQuestionAutoClose(
        {SuppliedDefinitionQuestion(), QuestionButtons::YesNo, QuestionAnswer::Yes});
    if (answer != QuestionAnswer::Yes)
        return;
    {
        // Locked only after the answer and released at the end of this block, so
        // processTrackRecord runs without the lock. A record the model does not accept is not
        // processed.
        const QMutexLocker lock(m_services.lock);
        if (!AcceptSuppliedTrackDefinition(*m_services.model, record))
            return;
    }
    if (m_services.processTrackRecord)
        m_services.processTrackRecord(record);
}

void TfrmCarTracker::bringClocksToFront()
{
    // Only a floating map that stays on top can cover a clock window.
    if (isWindow() && isVisible() && windowFlags().testFlag(Qt::WindowStaysOnTopHint)
        && m_services.bringCustomWindowsToFront)
        m_services.bringCustomWindowsToFront();
}

void TfrmCarTracker::applyMenuStates()
{
    if (QAction *counter = ppmMenu->item(u"mnuCounterClockwise"_s))
        counter->setVisible(ppmMenu->checked(u"mnuCircleTrack"_s));
    if (isWindow()) {
        const bool onTop = ppmMenu->checked(u"mnuStayOnTop"_s);
        // Compared first because changing the flag hides the window; without the test each menu
        // change would make a floating map flicker.
        if (bool(windowFlags() & Qt::WindowStaysOnTopHint) != onTop) {
            const bool shown = isVisible();
            setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            setVisible(shown); // changing a flag hides the window
        }
        bringClocksToFront();
    }
    // For these two options the menu decides and m_settings follows.
    m_settings.Spacing = ppmMenu->checked(u"mnuSpacing"_s);
    m_settings.HidePitCars = ppmMenu->checked(u"mnuHidePitCars"_s);
    // An image with an empty size has no area to fit the track to, so scaling and drawing are left
    // for a later resize.
    if (DisplayImage && !DisplayImage->size().isEmpty()) {
        ScaleTrackAndLabels(DisplayImage->width(), DisplayImage->height() - BottomTextRoom);
        DrawTrackMap();
    }
}

// Gathers state from the window, the menu, the flag image and the model into a copy of m_settings
// and writes that; m_settings itself stays as it is. The refresh timer is stopped meanwhile and
// started again at the end.
void TfrmCarTracker::SaveMapSettings(IniFile &ini)
{
    DisplayTimer.stop();
    MapPlacement placement;
    placement.hasParent = !isWindow();
    if (placement.hasParent) {
        // The parent is named by its dock site. When the docking manager gives none, the name of
        // the widget two levels up is used, or an empty name if there is no such widget.
        const DockSite site
            = m_services.docking ? m_services.docking->siteOf(this) : DockSite::None;
        placement.parentSite = site != DockSite::None ? DockSiteName(site)
            : parentWidget() && parentWidget()->parentWidget()
            ? parentWidget()->parentWidget()->objectName()
            : QString();
    }
    placement.drawsInMainImage = isPrimary() && drawsInMainImage();
    placement.visible = isVisible();
    MapSettings s = m_settings;
    // SavedRect is the floating rectangle, which a docked window's geometry is not; the geometry
    // serves only while no rectangle has been recorded.
    s.rect = SavedRect.isEmpty() ? geometry() : SavedRect;
    s.Path = m_mapFolder;
    s.Spacing = ppmMenu->checked(u"mnuSpacing"_s);
    s.HidePitCars = ppmMenu->checked(u"mnuHidePitCars"_s);
    if (imgFlag)
        s.Flag = imgFlag->pos(); // where it was dragged or centred
    if (m_services.model) {
        const QMutexLocker lock(m_services.lock);
        s.filename = m_services.model->TrackMapFile;
        s.TowTimeLines = m_services.model->TowTimeLines;
    }
    WriteMapSettings(ini, {objectName(), isPrimary(), m_fontsCreated}, s, placement);
    ppmMenu->saveChecks(ini, objectName());
    // An interval of 0 would make the timer fire on every pass of the event loop, hence at least 1
    // ms.
    DisplayTimer.start(std::max(1, m_settings.RefreshInterval));
}

// Saves three things: the window's settings, the default car colour and the track definition.
// Without a settingsFile service the first is skipped and the other two are still attempted.
void TfrmCarTracker::SaveSettings()
{
    if (m_services.settingsFile) {
        IniFile ini(m_services.settingsFile());
        SaveMapSettings(ini);
        ini.updateFile();
    }
    SaveDefaultCarColor();
    // The custom labels and the fit of the map go with its track definition.
    SaveTrackDefinition();
}

void TfrmCarTracker::SaveDefaultCarColor()
{
    // QDir takes an empty name as the current directory, so without a data folder nothing is
    // written.
    if (m_services.dataFolder.isEmpty())
        return;
    IniFile colours(QDir(m_services.dataFolder).filePath(u"CarColors.ini"_s));
    colours.writeInteger(u"default"_s, u"CarColor"_s, m_settings.CarColor);
    colours.writeInteger(u"default"_s, u"PenColor"_s, 0);
    colours.updateFile();
}

// Refits and redraws the map for the present size of its image. Both the image's resized signal
// and UnDock pass this window as sender.
void TfrmCarTracker::FormResize(QObject *sender)
{
    if (isWindow() && !drawsInMainImage() && isVisible())
        SavedRect = geometry();
    if (DisplayImage) {
        // Set while the bitmap is dropped and the screen points are rebuilt, and cleared before
        // DrawTrackMap is called.
        DrawingBusy = true;
        QSize area = DisplayImage->size();
        // Holds at every resize of a primary map in its own image, docked or floating, so
        // primaryMapFloats has to bear being called repeatedly.
        if (sender == this && isPrimary() && DisplayImage == imgWTrack) {
            area = imgWTrack->size();
            if (m_services.primaryMapFloats)
                m_services.primaryMapFloats();
        }
        DrawBitmap = QImage();
        if (ppmMenu->checked(u"mnuAutoresize"_s))
            ScaleTrackAndLabels(area.width(), area.height() - BottomTextRoom);
        DrawingBusy = false;
        DrawTrackMap();
    }
    if (m_settings.RefreshInterval < 1)
        m_settings.RefreshInterval = DefaultRefreshInterval;
    // Starting a running timer begins its interval anew: at 100 ms, resizes arriving every 20 ms
    // put off the next tick until they stop.
    DisplayTimer.start(m_settings.RefreshInterval);
}

// Hands a window dropped on this map to the docking manager. A map that is itself docked takes no
// drops.
bool TfrmCarTracker::dropWindow(QWidget *dropped)
{
    if (!m_services.docking || !isWindow())
        return false;
    return m_services.docking->dropOnto(dropped, this);
}

// Takes the map out of a dock site, which is left to the docking manager, or out of the main
// window's image, which is done here.
void TfrmCarTracker::UnDock()
{
    for (const QString &name : {u"mnuHideBorders"_s, u"mnuStayOnTop"_s}) {
        if (QAction *action = ppmMenu->item(name))
            action->setVisible(true);
    }
    if (m_services.docking && m_services.docking->isDocked(this)) {
        m_services.docking->floatWindow(this);
        return;
    }
    if (drawsInMainImage()) {
        // Emptied so that the main window does not go on showing the last map drawn there.
        m_services.mainImage->setImage(QImage());
        // The image has to change back before FormResize below, which calls primaryMapFloats only
        // when DisplayImage is imgWTrack.
        applyDisplayImage(imgWTrack);
        m_settings.Docked = false;
    }
    if (!SavedRect.isEmpty())
        setGeometry(SavedRect);
    show();
    FormResize(this);
}

// Projects the model's track and pit lines to pixels within the given area. Callers take
// BottomTextRoom off the height, so a very low image can give 0 or less; the earlier points and
// fit are then kept.
void TfrmCarTracker::ScaleTrackAndLabels(int width, int height)
{
    if (!m_services.model || width <= 0 || height <= 0)
        return;
    // The lines chosen below are reached through pointers into the model's lists, so the lock must
    // last until both have been projected.
    const QMutexLocker lock(m_services.lock);
    const SessionModel &model = *m_services.model;
    const bool circle = ppmMenu->checked(u"mnuCircleTrack"_s);
    const MapPolylines lines = SelectMapPolylines(
        model.TrackPoints, model.PitPoints, model.CircleTrackPoints, model.CirclePitPoints, circle);
    // The direction option counts only in the circle view; a check left on it has no effect on the
    // normal map.
    const bool reversed = circle && ppmMenu->checked(u"mnuCounterClockwise"_s);
    try {
        // The fit is tried on a copy. If FitTrackToArea returns false, m_transform keeps its
        // earlier scale and angle, and the points are projected with those.
        MapTransform transform = m_transform;
        transform.Angle = m_settings.Angle;
        if (FitTrackToArea(transform, *lines.track, *lines.pit, {width, height, PrintMode > 0, 0}))
            m_transform = transform;
        ScreenTrackPoints = ScreenPolyline(m_transform, *lines.track, reversed);
        ScreenPitPoints = ScreenPolyline(m_transform, *lines.pit, reversed);
    } catch (const OverflowError &) {
        // A map too large for the pixel range keeps its last fit and draws nothing new.
        ScreenTrackPoints.clear();
        ScreenPitPoints.clear();
    }
    releaseSectionLabels();
    // Reached after an overflow too, so a track cached from the earlier points is not used again.
    TrackCacheInvalid = true;
}

// Records the floating rectangle only. Refitting comes separately, through the image's resized
// signal. The isVisible test keeps a size set on a hidden window from replacing the saved one.
void TfrmCarTracker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isWindow() && !drawsInMainImage() && isVisible())
        SavedRect = geometry();
}

void TfrmCarTracker::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isWindow() && isVisible())
        SavedRect = geometry();
    // Outside the test above, so a docked primary map reports its moves as well.
    if (isPrimary() && m_services.primaryMapMoved)
        m_services.primaryMapMoved();
}

// windowHandle() is null until the native window exists, so the parent link is cut here and not in
// the constructor.
void TfrmCarTracker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window without a transient parent is one the window manager lists on its own.
    if (m_services.detached && isWindow() && windowHandle())
        windowHandle()->setTransientParent(nullptr);
}

void TfrmCarTracker::closeEvent(QCloseEvent *event)
{
    event->accept(); // closing hides: the window and its number stay for the next Add Map
    FormClose();
}

} // namespace vantrel

#include "moc_tfrmcartracker.cpp"
