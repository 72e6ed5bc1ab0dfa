#pragma once

#include "analysis/trackmap/carmarkers.h"
#include "analysis/trackmap/legendlayout.h"
#include "analysis/trackmap/mapcommandrules.h"
#include "analysis/trackmap/mapgeometry.h"
#include "analysis/trackmap/maphittest.h"
#include "analysis/trackmap/maplayer.h"
#include "analysis/trackmap/mapsettings.h"
#include "analysis/trackmap/trackdefinition.h"
#include "model/feedrecords.h"
#include "platform/modellock.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QPainter;
class QPrinter;
class QMenu;

namespace vantrel {

class DockManager;
class IniFile;
class MapImageView;
class MapOptionMenu;
struct MapLayerFonts;
class SessionModel;
class TfrmMain;
struct MapPrintEnvironment;

// What a map window uses of the program around it. The main window's installer fills it; a
// test may leave parts empty (no dock manager: nothing docks; no main image: the primary map
// draws into its own window).
struct MapWindowServices
{
    SessionModel *model = nullptr; // the polylines and the cars, read under lock
    ModelLock *lock = nullptr; // InputLock
    DockManager *docking = nullptr;
    QWidget *mainWindow = nullptr; // owner of every floating map
    MapImageView *mainImage = nullptr; // the main window's imgTrackmap
    QString registryFile; // where "MapPath" is kept
    QString programFolder; // "Maps" beside the program is the last fallback
    QString dataFolder; // where "CarColors.ini" goes
    // A floating map gets a taskbar button of its own instead of riding on the main window's.
    bool detached = false;
    std::function<QString()> settingsFile; // the program settings file
    // Margins, title, delta colours and report options of printed maps; none: the defaults.
    std::function<MapPrintEnvironment()> printEnvironment;
    // The primary map shows in its own window: the main window hides its map panel.
    std::function<void()> primaryMapFloats;
    // The primary map moved: the clock windows that follow it move along.
    std::function<void()> primaryMapMoved;
    // The clock windows come to the front: a map that stays on top would cover them.
    std::function<void()> bringCustomWindowsToFront;
    // Map commands, docking and custom labels
    // The team car list ("12,7": the team car first) and the main window's way of setting it.
    std::function<QString()> teamCars;
    std::function<void(const QString &list)> setTeamCars;
    // The primary map draws in the main window again: its map panel and splitter come back.
    std::function<void()> primaryMapDocked;
    // The Legend item: shows the legend window when there is one.
    std::function<void()> showLegend;
    // Applies a track record as if the feed had sent it (main thread, without InputLock); false
    // when it was refused.
    std::function<bool(const QString &record)> processTrackRecord;
    // Adds a line to the main window's announcement list (main thread).
    std::function<void(const QString &text)> announce;
};

// A track-map window: the primary map (which may draw into the main window's image), an
// analysis map of one car, or a numbered map from Add Map. It keeps its settings record and
// option menu, fits the shared polylines to its image and redraws on its own timer. Created,
// used and destroyed on the main thread; the polylines are read under InputLock.
class TfrmCarTracker : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Primary, Analysis, Numbered };

    // Pixels kept free under the map for its caption line.
    static constexpr int BottomTextRoom = 20;

    TfrmCarTracker(Kind kind, MapWindowServices services, QWidget *parent = nullptr);
    ~TfrmCarTracker() override;

    Kind kind() const { return m_kind; }
    bool isPrimary() const { return m_kind == Kind::Primary; }
    // Creation under the window's final object name: hides and resets the menu items that
    // this build does not offer, loads the settings from ini (the program settings file when
    // null), and starts with SpeedFactor 1 and a refresh interval of 100 ms whatever was stored.
    void FormCreate(const IniFile *ini = nullptr);
    bool created() const { return m_created; }

    // Reads the window's settings (section empty: its object name) and applies them: placement,
    // dock site, colours, fonts, menu checks and, for the primary map, the map file.
    void LoadMapSettings(const IniFile &ini, const QString &section = {});
    // Writes the window's section (and, for the primary map, "TrackMap"); the caller saves.
    void SaveMapSettings(IniFile &ini);
    // Save > Settings: this window's settings into the program settings file and the default
    // car colour into "CarColors.ini".
    void SaveSettings();
    // The map's car colour as the default one of "CarColors.ini".
    void SaveDefaultCarColor();

    // Lays the window out after a resize; sender is the window whose resize asks. Starts the
    // display timer again.
    Q_INVOKABLE void FormResize(QObject *sender);
    // Holds the drawing still while the CSV importer rebuilds the session; FormResize resumes it.
    Q_INVOKABLE void StopDisplay() { DisplayTimer.stop(); }
    // Another window dropped onto this one: both become tabs of the dock host, unless this map
    // is docked or docking is locked. False when nothing moved.
    bool dropWindow(QWidget *dropped);
    // Floats the window at its last floating rectangle.
    void UnDock();

    // Fits the track into width x height of the image and rebuilds the screen polylines.
    void ScaleTrackAndLabels(int width, int height);
    // Draws a frame into the display image (nothing while DrawingBusy).
    void DrawTrackMap();

    MapOptionMenu *menu() const { return ppmMenu; }
    MapImageView *displayImage() const;
    MapImageView *ownImage() const { return imgWTrack; }
    const MapSettings &settings() const { return m_settings; }
    MapSettings &settings() { return m_settings; }
    const QImage &drawBitmap() const { return DrawBitmap; }
    const MapTransform &transform() const { return m_transform; }
    const std::vector<QPoint> &screenTrackPoints() const { return ScreenTrackPoints; }
    const std::vector<QPoint> &screenPitPoints() const { return ScreenPitPoints; }
    QRect savedRect() const { return SavedRect; }
    QPoint restoredPosition() const { return {RestoredLeft, RestoredTop}; }
    int refreshInterval() const { return m_settings.RefreshInterval; }
    void setRefreshInterval(int ms) { m_settings.RefreshInterval = ms; }
    double speedFactor() const { return SpeedFactor; }
    void setSpeedFactor(double factor) { SpeedFactor = factor; }
    bool drawsInMainImage() const;
    // The map folder, after the registry fallback.
    QString mapFolder() const { return m_mapFolder; }
    // What the last map file load reported (empty when it went well).
    QString mapLoadMessage() const { return m_mapLoadMessage; }
    // Set while the loaded map is of another track than the feed's; the panel says so.
    QString otherTrackText() const { return m_otherTrackText; }
    QTimer &displayTimer() { return DisplayTimer; }
    // The custom labels and the saved fit of the loaded map's track definition.
    const MapWindowDefinition &definition() const { return m_definition; }
    MapWindowDefinition &definition() { return m_definition; }

    void setRedrawPending() { RedrawPending = true; }

    // Drawing pass, mouse and keys (mapdrawpass.cpp, mapmouse.cpp)
    // Draws the map into a caller's image (the spreadsheet export), which is not cleared; the
    // window's own layer, labels and flags stay as they are.
    void DrawTrackMap(QImage &target);
    // The mouse and keys of the image the map shows in (its own or the main window's).
    void imgTrackMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::KeyboardModifiers shift, int x, int y);
    void imgWTrackKeyDown(int key, Qt::KeyboardModifiers shift);
    // The data an analysis shows changed: the layer is built and drawn again.
    void redrawLayer()
    {
        TrackCacheInvalid = true;
        DrawTrackMap();
    }
    // The image took a new size: refreshes pause for a moment.
    void imgWTrackResize();
    // Shows the flag picture of the track status (or hides it).
    void UpdateFlagImage();
    // Whether the refresh cycle waits (for 250 ms after a resize of the image or a hold).
    bool refreshHeld() const;
    QLabel *flagImage() const { return imgFlag; }
    // The analysis labels of the last pass, by index (an entry may be empty).
    const SectionLabelStates &sectionLabelStates() const { return m_sectionLabelStates; }
    QLabel *sectionLabel(size_t index) const;
    // The timing line whose label is being dragged (an empty Name: none).
    const TTimeLine &selectedLine() const { return SelectedLine; }
    QPoint lastMouse() const { return {LastMouseX, LastMouseY}; }
    // The GPS reference of the map (the setup dialog's GPS Map values).
    void setGpsReference(const GpsReference &gps) { m_gps = gps; }
    const GpsReference &gpsReference() const { return m_gps; }
    // The laps "Compare 2 Laps" compares: "BL", "OPT", "RL", "CL", "LL" or a lap number.
    void setCompareLaps(const QString &lap1, const QString &lap2)
    {
        CompareLap1 = lap1;
        CompareLap2 = lap2;
        TrackCacheInvalid = true;
    }

    // Refresh cycle and live cars (maprefresh.cpp)
    // One tick of the display timer: the layer, then the cars over its copy. Does nothing for an
    // analysis map, a map not showing or while a refresh runs; re-arms the timer afterwards.
    void DisplayTimerTimer();
    // One refresh: the flag follows the track status; the car passes run under InputLock and
    // build the markers, which are painted over the layer's copy after the lock is released.
    void refreshmap();
    // The "IN PIT: " line under the title (every second while the map shows).
    void UpdateCarsInPit();
    // An announcement of the feed on the line along the bottom of the image. Invokable: the
    // main window reaches its primary map's by name.
    Q_INVOKABLE void ShowAnnouncement(const QString &text);
    QLabel *carsInPitLabel() const { return txtCarsInPit; }
    QLabel *announcementLabel() const { return txtAnnouncements; }
    const MapCarsPass &livePass() const { return m_livePass; }
    // The options the next car pass draws with: menu checks, colours, pit-stop settings and
    // the post-pit-car window's second marker.
    CarMarkerOptions markerOptions() const;
    QString lastTrackStatus() const { return LastTrackStatus; }
    bool refreshBusy() const { return RefreshBusy; }
    void setRefreshBusy(bool busy) { RefreshBusy = busy; }
    // Refreshes wait until 250 ms after now (stamp) or after the last stamp.
    void holdRefresh(bool stamp);
    // What the legend shows of this map: its colours, options and car font.
    LegendMapOptions legendOptions() const;
    QFont carFont() const;

    // Option items and option commands (mapoptions.cpp)
    // The click of every option item (sender null: applied without a click).
    void UpdateMenuItems(QAction *sender);
    // Asks the interval with a sender; with none applies RefreshInterval.
    void mnuRefreshIntervalClick(QAction *sender);
    // Load Map: a map file (or a ZIP holding one) into this window and the primary map.
    void LoadMap();
    void setProjP1ColorClick();
    void mnuSetTop6ColorClick();
    void mnusetOthersColorClick();
    void mnusetBumpColorClick();
    void SetPPSColor();
    void mnuAlternateTireColorClick();
    void mnuPassAroundClick();
    void SetEdgeWidth();
    void setPostPitSize();
    void OpenPostPitSettings();
    void toggleCounterClockwise();
    void mnuSetCustomCarColorClick();
    void mnuValidateTrackmapClick();
    void CopytoClipboard();
    void textToClipBoard(QObject *sender);
    // The main window's vs-P1 choice copied into the primary and best-splits maps.
    static void UpdateFastestSplitsMenus(TfrmMain &main);
    QString openDialogFile() const { return m_openDialogFile; }

    // Map commands, docking and custom labels (mapcommands.cpp, mapcustomlabels.cpp)
    // A font dialog: the font offered, the font chosen or nothing when cancelled. Tests and
    // unattended runs install a handler; an empty one restores the dialog.
    using FontPromptHandler = std::function<std::optional<QFont>(const QFont &current)>;
    static FontPromptHandler SetFontPromptHandler(FontPromptHandler handler);

    void SetMapFont();
    void SetCarFont();
    void SetCustomFont();
    void setTrackTemperatureFont();
    // A colour command of the menu: the item's name chooses the colour it sets.
    void SetMapColor(const QString &item);
    // The five section-delta colours every map and grid share; "Set All" asks for each in turn.
    void setDeltaColors(const QString &item);
    // Asks the blue-flag gap when Blue Flag Eligible becomes checked.
    void mnuBlueFlagEligibleClick();
    void setGPSSpeedThreshold();
    void adjustSmoothing();
    void mnuTrackWidthClick();
    void SetCautionSpeed();
    void SetMinSpacing();
    void setCarTransparency();
    void mnuTransparencyClick();
    void mnuGPSCarSizeClick();
    void setFlagTransparency();
    void SetSF();
    void ShowLegend();
    void imgTrackDblClick();
    void setTeamCar();
    void HideCar();
    void mnuCompare2CarsClick();
    void Compare2Laps();
    void setCircleTrack();
    void SetBackgroundImage();
    void ClearBackgroundImage();
    void mnuSaveBitmapClick();
    void mnuLoadSettingsClick();
    void UnstickCars();
    void toggleBorders();
    // The Dock/Undock item: the primary map moves between its own window and the main
    // window's map image; a numbered or analysis map docked into a page floats.
    void DockMap();
    void FormShow();
    // Loads the map file last picked in this window's open dialog when it is not the loaded
    // one; a failure says nothing. True when a map was loaded.
    bool reloadPickedMapFile();
    void setPickedMapFile(const QString &file) { m_openDialogFile = file; }
    void FormHide();
    void FormClose();
    void FormStartDock();
    double windowTransparencyAlpha() const { return WindowAlpha; }
    // The window's opacity as the Transparency command and the setup window set it.
    void applyWindowOpacity(const WindowOpacity &opacity);
    // The opacity (0 - 255) the flag picture is drawn with.
    int32_t flagAlpha() const { return FlagAlpha; }
    const QImage &backgroundImage() const { return m_background; }
    QString loadSettingsFilter() const { return LoadSettingsFilter; }
    // The laps the last Compare 2 Laps chose for each car.
    QString compareLap1() const { return CompareLap1; }
    QString compareLap2() const { return CompareLap2; }

    // Custom labels. The mouse of the map image reaches the labels through the three drag
    // handlers: SelectLabel on a press over a label (its rectangle on the image), MoveLabel on
    // every move while a button is down, ReleaseLabel on the release.
    enum class MapLabelKind { Custom, Section };
    // The popup of a custom label ("mnuCustomLabel": Edit, Font, Delete, GPS Location); its
    // commands act on the label last pressed. The mouse opens it over a label with
    // popupCustomLabelMenu.
    QMenu *customLabelMenu() const { return mnuCustomLabel; }
    QAction *customLabelItem(const QString &name) const;
    void popupCustomLabelMenu(int32_t index, const QPoint &globalPosition);
    void addCustomLabel();
    // Clear Custom Labels: all of them on Yes; on No the number asked, captions asked for the
    // labels added. Writes the track definition at once.
    void ClearCustomLabels();
    void EditCustomLabel();
    void SetIndividualCustomFont();
    void DeleteCustomLabel();
    void mnuGPSLocationClick();
    void LoadLabelsClick();
    void SelectLabel(MapLabelKind kind, int32_t tag, const QRect &label, const QPoint &position,
        Qt::KeyboardModifiers modifiers);
    void MoveLabel(const QPoint &position);
    void ReleaseLabel();
    bool draggingLabel() const { return DragLabelTag >= 0; }
    QRect dragLabelRect() const { return DragLabelRect; }
    int32_t selectedLabelIndex() const { return SelectedLabelIndex; }
    void setSelectedLabelIndex(int32_t index) { SelectedLabelIndex = index; }
    // The rectangle of a custom label as last drawn (the drawing pass reports them); the GPS
    // placement centres on it.
    void setCustomLabelRect(int32_t index, const QRect &rect);
    QRect customLabelRect(int32_t index) const
    {
        return index >= 0 && size_t(index) < CustomLabelRects.size()
            ? CustomLabelRects[size_t(index)]
            : QRect();
    }
    // Writes the track definition file of the current map with this window's labels and fit.
    // Invokable: the main window reaches its primary map's by name.
    Q_INVOKABLE bool SaveTrackDefinition();
    // A new session emptied the track: the primary map loads its map file again and refits.
    Q_INVOKABLE void ReloadMapFile();

    // Printing (mapprinting.cpp)
    // Draws the map of the current display type onto painter inside (left, top, width,
    // height), on the polylines fitted to that area beforehand. False when nothing was drawn
    // (no track, no image, or a drawing under way); throws when the painter cannot draw.
    bool DrawMapPage(QPainter &painter, int left, int top, int width, int height);
    // The map block of a page: the map fitted into the rectangle below a title line, the title
    // naming the laps compared and the information line; zeros take the page inside the left
    // and top margins. Returns top + title height + height. The screen fit comes back after.
    int PrintComparisonMap(QPainter &painter, int left, int top, int width, int height);
    // The Print command: header, map block and footer on one page. With mnuPrint as sender
    // the printer dialog asks first; askPrinter, when given, sets the printer up instead.
    // False when nothing was printed.
    bool PrintMapPage(QObject *sender, const std::function<bool(QPrinter &)> &askPrinter = {});
    // The same page on a painter that another job holds: startPage, given the page's title,
    // opens the painter or starts a page on it (false: nothing is drawn). False when the
    // session has no page to print.
    bool PrintMapPage(
        QPainter &painter, const std::function<bool(const QString &title)> &startPage);
    int printTop() const { return PrintMode; }
    const TLapTimes &compareLapTimes1() const { return CompareLapTimes1; }
    const TLapTimes &compareLapTimes2() const { return CompareLapTimes2; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createMenuActions();
    void hideUnofferedItems();
    void applyMenuStates();
    // A floating map that stays on top has the main window bring the clock windows to the front.
    void bringClocksToFront();
    void applyPlacement();
    void applyDisplayImage(MapImageView *image);
    void loadMapFile();
    // A load found a track record in the definition file: it is asked after the load has let go
    // of InputLock and its caller has returned (the question waits for the user for up to 5 s and
    // its Yes runs the record through the decoder, which needs the lock free). What the load
    // refused of the definition is announced first.
    void offerSuppliedDefinition(const TrackDefinitionLoad &load);
    void askSuppliedDefinition();
    void resolveMapFolder();
    QString sectionName() const { return objectName(); }

    // Drawing pass, mouse and keys (mapdrawpass.cpp, mapmouse.cpp)
    MapLayerOptions layerOptions(const QSize &target) const;
    MapLayerFonts layerFonts() const;
    // Builds the layer under InputLock; labels are the label states the pass may place.
    MapLayer buildLayer(const QSize &target, bool callerTarget, SectionLabelStates &labels);
    void applyLayerResults(const MapLayer &layer);
    void placeSectionLabels(size_t shown);
    void releaseSectionLabels();
    void connectImageEvents(MapImageView *image);
    void refitAfterDrag(bool refitTrack);
    void rebuildScreenPolylines();
    // The custom label (index) or section label (index into SectionLabels) under a point of
    // the map image, the topmost first; -1 when there is none.
    int32_t customLabelAt(const QPoint &position) const;
    int32_t sectionLabelAt(const QPoint &position) const;
    // Starts a drag of the flag picture, a custom label or a section label under the press;
    // false when the press is the map's own.
    bool pressOnPicture(Qt::KeyboardModifiers shift, const QPoint &position);
    // The right button over a custom label opens its popup; elsewhere the map menu.
    void popupMenuAt(const QPoint &position);
    int32_t DragSectionLabel = -1; // the SectionLabels entry being dragged
    SectionLabelStates m_sectionLabelStates;
    std::vector<QPointer<QLabel>> SectionLabels;
    QLabel *imgFlag = nullptr;
    int LastMouseX = -1;
    int LastMouseY = -1;
    TTimeLine SelectedLine;
    GpsReference m_gps;
    QString CompareLap1;
    QString CompareLap2;
    TLapTimes CompareLapTimes1; // the laps the last comparison chose
    TLapTimes CompareLapTimes2;

    // Refresh cycle and live cars (maprefresh.cpp)
    // Paints what moves (cars, bands, the in-pit text) over a copy of the track layer.
    void paintLiveLayer(QImage &frame);
    void setUpRefreshCycle();
    CarPositionOptions positionOptions(const SessionModel &model) const;
    void writeProgramLog(const QStringList &lines) const;
    // txtAnnouncements shown with text along the bottom of the image the map shows in.
    void placeAnnouncementLine(const QString &text);

    bool RefreshBusy = false;
    bool HoldRefresh = false;
    double HoldTimeMs = 0; // monotonic
    QString LastTrackStatus;
    uint16_t LastPitLaneState = 0;
    std::vector<bool> LastActiveLines; // which timing lines the layer drew as active
    MapCarsPass m_livePass;
    QLabel *txtCarsInPit = nullptr;
    QLabel *txtAnnouncements = nullptr;
    QTimer tmrUpdateCarsInPit;
    int32_t m_passAroundColor = 0x00A5FF; // "Pass Around Eligible" edge colour

    // Option items and option commands (mapoptions.cpp)
    void connectOptionCommands();
    bool loadMapTwice(TfrmCarTracker &map, bool emptyOnFailure);
    bool pickColour(int32_t &colour);

    QString m_openDialogFile; // the Load Map dialog's file name, kept between uses

    // Map commands, docking and custom labels
    void connectMapCommands();
    void createCustomLabelMenu();
    // A label was added, changed, moved or removed: the map is laid out and drawn again.
    void redrawLabels();
    // The font dialog on a stored font; the colour stays the stored one.
    std::optional<MapFontSetting> askLabelFont(const MapFontSetting &current);
    QMenu *mnuCustomLabel = nullptr;
    // Stops the timer, runs change, redraws the track layer and starts the timer again.
    void redrawAfter(bool background = true);
    std::optional<QString> askText(
        const QString &title, const QString &prompt, const QString &value) const;
    void dockPrimaryIntoMainWindow();
    void undockPrimaryFromMainWindow();
    QString programSettingsFileForImages() const;
    double WindowAlpha = 255;
    int32_t FlagAlpha = 255;
    QString LoadSettingsFilter = QStringLiteral("Map File|*.csv|All Files|*.*");
    int32_t DragLabelTag = -1;
    MapLabelKind DragLabelKind = MapLabelKind::Custom;
    QRect DragLabelRect;
    QPoint DragStart;
    QPoint LastMousePosition {-1, -1};
    int32_t SelectedLabelIndex = -1;
    std::vector<QRect> CustomLabelRects;

    // Printing (mapprinting.cpp)
    MapPrintEnvironment printEnvironment() const;

    Kind m_kind;
    MapWindowServices m_services;
    MapOptionMenu *ppmMenu = nullptr;
    MapImageView *imgWTrack = nullptr;
    QPointer<MapImageView> DisplayImage;
    QImage DrawBitmap;
    QImage TrackCache;
    QImage m_background; // "BackgroundImage", drawn under the track
    bool TrackCacheInvalid = true;
    bool DrawingBusy = false;
    bool RedrawPending = false;
    QRect SavedRect;
    int RestoredLeft = 0;
    int RestoredTop = 0;
    std::vector<QPoint> ScreenTrackPoints;
    std::vector<QPoint> ScreenPitPoints;
    MapTransform m_transform;
    int PrintMode = 0;
    double SpeedFactor = 0;
    QPoint FlagDragStart {-1, -1};
    QPoint LabelDragStart {-1, -1};
    MapSettings m_settings;
    bool m_fontsCreated = false;
    bool m_created = false;
    QString m_mapFolder;
    QString m_mapLoadMessage;
    QString m_otherTrackText;
    QString m_pendingSuppliedRecord; // offered by a load, not yet asked
    QPointer<QLabel> lblOtherTrack;
    void placeOtherTrackLine();
    MapWindowDefinition m_definition;
    QTimer DisplayTimer;
};

} // namespace vantrel
