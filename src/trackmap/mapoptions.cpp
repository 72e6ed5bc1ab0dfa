/*
 * Connects the option menu of a map window to what its items do: switching what is shown, asking
 * for colours, sizes and the refresh rate, and loading a map file. UpdateMenuItems brings item
 * visibility, the session model, the main window's menu and the drawing into line with the current
 * checks; it receives the clicked item, or null when other code calls it. The main window and its
 * maps mirror each other's choices with setChecked, which does not count as a click. Steps that
 * read or change the session model take its lock for themselves.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/maparchive.h"
#include "analysis/trackmap/trackmapfile.h"
#include "model/carselection.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/runningorder.h"
#include "model/sessionmodel.h"
#include "model/stints.h"
#include "model/trackmapedits.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/programregistry.h"
#include "shell/mainmenus.h"
#include "shell/mainwindow.h"
#include "shell/mainwindowevents.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "shell/windowopencommands.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/trackmapwindows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMutexLocker>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both limits are inclusive and apply to what the user types in mnuRefreshIntervalClick. A value
// that reaches the settings another way is merely tested for being at least 1 there.
constexpr int32_t MinRefreshInterval = 10; // ms
constexpr int32_t MaxRefreshInterval = 60'000;
constexpr int32_t MaxPixelSize = 100; // as the settings bound widths and sizes
// Pairs of caption and patterns separated by |, with the patterns of one entry separated by
// semicolons. LoadMap uses it for its first question and again when an archive holds no map.
const QString MapFilter = u"Map File|*.csv;*.zip|All Files|*.*"_s;

// The option items whose click runs UpdateMenuItems.
const QStringList OptionItems {u"mnuStayOnTop"_s, u"mnuDisplayTypeDefault"_s,
    u"mnuDisplayTypeVsBestLap"_s, u"mnuDisplayTypeVsBestSplits"_s,
    u"mnuDisplayTypeVsBestRollingLap"_s, u"mnuDisplayTypeTelemetry"_s, u"mnuUseClassColor"_s,
    u"mnuSideBySide"_s, u"mnuSpacing"_s, u"mnuDisplayPostPitCar"_s, u"mnuShowPaceCars"_s,
    u"mnuSectionLabels"_s, u"mnuTimeLineLabels"_s, u"mnuTrackTemperatures"_s, u"mnuTrackFlag"_s,
    u"mnuTrackDataPoints"_s, u"mnuEnableTrackStatusFlag"_s, u"mnuCenterTrackStatusFlag"_s,
    u"mnuHideInactive"_s, u"mnuHideSpeedTraps"_s, u"mnuHidePitCars"_s, u"mnuHideAllCars"_s,
    u"mnuHidePercent"_s, u"mnuVsP1"_s, u"mnuShowSpeed"_s, u"mnuDisplayTypeSummary"_s,
    u"mnuStandardSections"_s, u"mnuIntermediateSections"_s, u"mnuCustomSections"_s,
    u"mnuShowOverTake"_s, u"mnuShowHybrid"_s};

// Shown and hidden together by UpdateMenuItems. The divider belongs to the list so that no
// separator line is left behind when the channels are hidden.
const QStringList TelemetryItems {u"mnuTelemetryDivider"_s, u"mnuTelemetryCar"_s,
    u"mnuTelemetryGear"_s, u"mnuTelemetrySpeed"_s, u"mnuTelemetryBrake"_s,
    u"mnuTelemetryThrottle"_s};

// qobject_cast gives null for a null window and for one of another type, so callers have a single
// test for "no main window".
TfrmMain *mainOf(QWidget *window)
{
    return qobject_cast<TfrmMain *>(window);
}

// Accepts a null main window, which lets callers cover a missing window and a missing item with
// one null test.
QAction *mainItem(TfrmMain *main, const QString &name)
{
    return main ? main->menus().item(name) : nullptr;
}

// A whole number as the user typed it: surrounding blanks make it no number.
std::optional<int32_t> exactInteger(const QString &text)
{
    // toInt would skip surrounding blanks by itself, so they are refused here first: " 5" differs
    // from its trimmed form "5" and gives no value.
    if (text != text.trimmed())
        return std::nullopt;
    // ok also turns false for an empty text and for a number beyond 32 bits, so "3000000000" gives
    // no value instead of a wrapped one.
    bool ok = false;
    const int32_t value = text.toInt(&ok);
    return ok ? std::optional<int32_t>(value) : std::nullopt;
}

// Accepts 0 to 100 inclusive; 101 and -1 give no value. An empty input stays empty, so callers
// treat text that is no number and a number out of range alike.
std::optional<int32_t> pixelSize(const std::optional<int32_t> &value)
{
    if (value && *value >= 0 && *value <= MaxPixelSize)
        return value;
    return std::nullopt;
}

// Adds a slash only where there is none, so a root folder "/" is not doubled. An empty folder
// would become "/", so callers pass one that is not empty.
QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Gives days as a double with the time of day as the fraction. The start of 1970 is day 25569, so
// noon on 2 January 1970 local time is 25570.5. The UTC offset comes in seconds, hence the factor
// 1000, and without it the result would be UTC instead of local time.
double localDateTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const double local = double(now.toMSecsSinceEpoch()) + double(now.offsetFromUtc()) * 1000.0;
    return local / 86'400'000.0 + 25569.0;
}

} // namespace

// Carries the main window's vs-P1 check over to the primary map and the best-splits map. The main
// window is the source here; the opposite direction, from a click in a map, is handled in
// UpdateMenuItems, which ends by calling this method.
void TfrmCarTracker::UpdateFastestSplitsMenus(TfrmMain &main)
{
    const bool vsP1
        = mainItem(&main, u"mnuvsP1Optimal"_s) && mainItem(&main, u"mnuvsP1Optimal"_s)->isChecked();
    QList<TfrmCarTracker *> maps {PrimaryTrackMap(&main)};
    maps << qobject_cast<TfrmCarTracker *>(main.openCommands().bestMap(BestMap::Splits));
    for (TfrmCarTracker *map : maps) {
        // Either map may be absent, and the cast gives null for a window of another type.
        if (!map)
            continue;
        if (QAction *item = map->menu()->item(u"mnuVsP1"_s))
            item->setChecked(vsP1);
        // The null sender matters: with the map's "mnuVsP1" item as sender, UpdateMenuItems would
        // call this method again and the two would recurse.
        map->UpdateMenuItems(nullptr);
    }
}

// Call it once for each window, after the menu exists. Qt adds a connection for each connect, so a
// second call would run the handlers twice per click. Names that the menu does not have are
// skipped.
void TfrmCarTracker::connectOptionCommands()
{
    for (const QString &name : OptionItems) {
        if (QAction *action = ppmMenu->item(name))
            connect(action, &QAction::triggered, this, [this, action] { UpdateMenuItems(action); });
    }
    // The handlers take no argument, so Qt drops the checked flag that triggered carries; a
    // handler that needs the state asks the menu for it. By then a checkable item has already
    // changed its check.
    const auto onClick = [this](const QString &name, void (TfrmCarTracker::*handler)()) {
        if (QAction *action = ppmMenu->item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    onClick(u"mnuProjP1Color"_s, &TfrmCarTracker::setProjP1ColorClick);
    onClick(u"mnuSetTop6Color"_s, &TfrmCarTracker::mnuSetTop6ColorClick);
    onClick(u"mnusetOthersColor"_s, &TfrmCarTracker::mnusetOthersColorClick);
    onClick(u"mnusetBumpColor"_s, &TfrmCarTracker::mnusetBumpColorClick);
    onClick(u"mnuSetPPS"_s, &TfrmCarTracker::SetPPSColor);
    onClick(u"mnuAlternateTireColor"_s, &TfrmCarTracker::mnuAlternateTireColorClick);
    onClick(u"mnuPassAround"_s, &TfrmCarTracker::mnuPassAroundClick);
    onClick(u"mnuTireType"_s, &TfrmCarTracker::SetEdgeWidth);
    onClick(u"mnuPostPitSize"_s, &TfrmCarTracker::setPostPitSize);
    onClick(u"mnuPostPitSettings"_s, &TfrmCarTracker::OpenPostPitSettings);
    onClick(u"mnuCounterClockwise"_s, &TfrmCarTracker::toggleCounterClockwise);
    onClick(u"mnuSetCustomCarColor"_s, &TfrmCarTracker::mnuSetCustomCarColorClick);
    onClick(u"mnuValidateTrackmap"_s, &TfrmCarTracker::mnuValidateTrackmapClick);
    onClick(u"mnuCopytoClipboard"_s, &TfrmCarTracker::CopytoClipboard);
    onClick(u"mnuLoadMap"_s, &TfrmCarTracker::LoadMap);
    // The main window's own vs-P1 choice reaches the maps that show it.
    TfrmMain *main = mainOf(m_services.mainWindow);
    // Only the primary map connects to these items, because UpdateFastestSplitsMenus already
    // reaches both maps. With a connection from each map, one click would repeat the whole update.
    if (isPrimary() && main) {
        for (const QString &name : {u"mnuvsOptimal"_s, u"mnuvsP1Optimal"_s}) {
            if (QAction *action = mainItem(main, name))
                connect(
                    action, &QAction::triggered, this, [main] { UpdateFastestSplitsMenus(*main); });
        }
    }
    // The action is passed as a sender that is not null, which makes the handler ask for a new
    // interval. A null sender would merely refresh the caption and the timer.
    if (QAction *action = ppmMenu->item(u"mnuRefreshInterval"_s))
        connect(
            action, &QAction::triggered, this, [this, action] { mnuRefreshIntervalClick(action); });
}

// The sender tells a click from a plain refresh. Steps that act on a change by the user compare it
// with their own item; the rest depends on the checks alone and can be repeated at will.
void TfrmCarTracker::UpdateMenuItems(QAction *sender)
{
    const auto show = [this](const QString &name, bool visible) {
        if (QAction *action = ppmMenu->item(name))
            action->setVisible(visible);
    };
    // The flag picture, wherever the map shows it.
    QWidget *flag = findChild<QWidget *>(u"imgFlag"_s);
    // The flag is looked for in this window first and then below DisplayImage.
    if (!flag && DisplayImage)
        flag = DisplayImage->findChild<QWidget *>(u"imgFlag"_s);
    if (flag) {
        flag->setVisible(ppmMenu->checked(u"mnuEnableTrackStatusFlag"_s));
        const QWidget *parent = flag->parentWidget();
        // Just a click on the centre item moves the flag; other updates leave it where it is. In a
        // parent of 800 by 600 a flag of 100 by 60 goes to (350, 270).
        if (parent && sender && sender == ppmMenu->item(u"mnuCenterTrackStatusFlag"_s))
            flag->move(
                (parent->width() - flag->width()) / 2, (parent->height() - flag->height()) / 2);
    }
    show(u"mnuVsP1"_s, ppmMenu->checked(u"mnuDisplayTypeVsBestSplits"_s));
    const bool notDefault = !ppmMenu->checked(u"mnuDisplayTypeDefault"_s);
    for (const QString &name : {u"mnuHidePercent"_s, u"mnuShowSpeed"_s, u"mnuCompare2Cars"_s})
        show(name, notDefault);

    TfrmMain *main = mainOf(m_services.mainWindow);
    const bool hideInactive = ppmMenu->checked(u"mnuHideInactive"_s);
    // The lock ends with this block, so the main window's click and the redraw further down run
    // without this method holding it.
    if (m_services.model) {
        const QMutexLocker lock(m_services.lock);
        // The flag after hideInactive is true just when the user clicked that item, so the call
        // can tell a change of the option from a refresh that repeats its current value.
        SetHideInactive(*m_services.model, hideInactive,
            sender && sender == ppmMenu->item(u"mnuHideInactive"_s),
            MakeStintHooks(StintWriting {nullptr, &localDateTimeNow}));
    }
    if (main && sender && sender == ppmMenu->item(u"mnuVsP1"_s)) {
        // A checked item selects the vs-P1 entry of the main window and an unchecked one selects
        // the plain optimal entry, so the click turns into one of two main-window choices.
        const QString target = sender->isChecked() ? u"mnuvsP1Optimal"_s : u"mnuvsOptimal"_s;
        if (QAction *item = mainItem(main, target)) {
            if (!item->isChecked())
                item->trigger(); // the main window's own columns follow its click
            item->setChecked(true);
        }
        // Reads the main window's state back into the maps after the choice above, so both maps
        // show what the main window holds, including when the wanted entry was checked already.
        UpdateFastestSplitsMenus(*main);
    }
    // Keeps the main window's own item in step with this map. As setChecked is no click, handlers
    // bound to triggered do not run. A missing main window gives a null item and is skipped.
    if (QAction *item = mainItem(main, u"mnuHideInactive"_s))
        item->setChecked(hideInactive);

    const bool telemetry = ppmMenu->checked(u"mnuDisplayTypeTelemetry"_s);
    for (const QString &name : TelemetryItems)
        show(name, telemetry);

    // Set before the visibility test, so a map that is not drawn now still carries the mark into
    // its next drawing.
    TrackCacheInvalid = true;
    // A map whose own window is hidden may still be drawn inside the main window's image, so
    // visibility alone does not decide.
    if (isVisible() || drawsInMainImage()) {
        try {
            DrawTrackMap();
        } catch (const std::exception &) {
            // A failing redraw is left to the next refresh.
        }
    }
}

// With a sender it asks for a new interval first; with null it just brings the caption and timer
// into line with the stored setting. Cancelling the question does the same, as the setting has not
// changed.
void TfrmCarTracker::mnuRefreshIntervalClick(QAction *sender)
{
    if (sender) {
        const std::optional<QString> answer = AskText({u"Refresh Rate"_s, u"Refresh Rate (ms)"_s,
            QString::number(m_settings.RefreshInterval)});
        if (answer) {
            bool ok = false;
            // Blanks around the number are allowed here. " 50 " is taken as 50, while "5", "60001"
            // and "fast" are refused.
            const int32_t value = answer->trimmed().toInt(&ok);
            // 0 would stop the map for good and a negative period never reaches the timer.
            if (!ok || value < MinRefreshInterval || value > MaxRefreshInterval) {
                ShowUserMessage(UserMessageKind::Error,
                    u"'%1' is not a refresh interval: enter %2 to %3 ms."_s.arg(*answer,
                        QString::number(MinRefreshInterval), QString::number(MaxRefreshInterval)));
                // Leaves before the assignment, so the old interval, the caption and the timer all
                // stay as they were.
                return;
            }
            m_settings.RefreshInterval = value;
        }
    }
    if (QAction *item = ppmMenu->item(u"mnuRefreshInterval"_s))
        item->setText(u"Refresh ("_s + QString::number(m_settings.RefreshInterval) + u" ms)"_s);
    if (m_settings.RefreshInterval >= 1)
        DisplayTimer.setInterval(m_settings.RefreshInterval);
}

// Loads the model's current map file into the given map, which may be another window than this
// one; the lock and the model come from this window. The model must not be null. One failed
// attempt is reported and repeated, and the result is false after the second.
bool TfrmCarTracker::loadMapTwice(TfrmCarTracker &map, bool emptyOnFailure)
{
    const auto loadOnce = [&map, this] {
        // Held for one attempt and released on return, so the error messages between the attempts
        // do not keep the model locked.
        const QMutexLocker lock(m_services.lock);
        SessionModel &model = *m_services.model;
        TrackMapLoadOptions options;
        options.mapFolder = map.m_mapFolder;
        options.definition.primaryMap = map.isPrimary();
        options.definition.autoResize = map.ppmMenu->checked(u"mnuAutoresize"_s);
        MapWindowDefinition definition;
        TrackMapLoad result = LoadTrackMapFile(model, definition, model.TrackMapFile, options);
        // A pit line error still counts as loaded: the map is used, and the message of the result
        // is kept with it.
        const bool loaded = result.outcome == TrackMapLoad::Outcome::Loaded
            || result.outcome == TrackMapLoad::Outcome::PitLineError;
        // Returns before anything is stored. The definition was filled in a local object, so a
        // failed attempt leaves the map's former definition in place.
        if (!loaded)
            return false;
        FinishTrackMapLoad(model, result);
        map.m_definition = definition;
        map.m_mapLoadMessage = result.message;
        map.m_otherTrackText = result.otherTrackText;
        map.placeOtherTrackLine();
        map.offerSuppliedDefinition(result.definition);
        return true;
    };
    const auto fileName = [this] {
        const QMutexLocker lock(m_services.lock);
        return m_services.model->TrackMapFile;
    };
    if (!loadOnce()) {
        ShowUserMessage(
            UserMessageKind::Error, u"Could not get map file:"_s + fileName() + u", retrying."_s);
        if (!loadOnce()) {
            ShowUserMessage(
                UserMessageKind::Error, u"Could not get map file:"_s + fileName() + u", failed."_s);
            // An empty file name is how LoadMap learns of the failure. For the second load, into
            // the primary map, it passes false, because the name already belongs to a map that
            // loaded in this window.
            if (emptyOnFailure) {
                const QMutexLocker lock(m_services.lock);
                SetTrackMapFile(*m_services.model, {});
            }
            return false;
        }
    }
    if (MapImageView *image = map.displayImage())
        map.FormResize(image);
    return true;
}

// Returns true only if a different map was loaded. It gives false when there is no model, no file
// was picked, no primary map exists, the model already uses that file, or the load failed.
bool TfrmCarTracker::reloadPickedMapFile()
{
    if (!m_services.model || m_openDialogFile.isEmpty())
        return false;
    if (!isPrimary() && !PrimaryTrackMap(m_services.mainWindow))
        return false;
    const QMutexLocker lock(m_services.lock);
    SessionModel &model = *m_services.model;
    // cleanPath evens out the spelling, so "maps//a.csv" and "maps/a.csv" count as the same file
    // and are not loaded again.
    if (QDir::cleanPath(model.TrackMapFile) == QDir::cleanPath(m_openDialogFile))
        return false;
    TrackMapLoadOptions options;
    options.mapFolder = m_mapFolder;
    options.definition.primaryMap = isPrimary();
    options.definition.autoResize = ppmMenu->checked(u"mnuAutoresize"_s);
    MapWindowDefinition definition;
    TrackMapLoad result = LoadTrackMapFile(model, definition, m_openDialogFile, options);
    if (result.outcome != TrackMapLoad::Outcome::Loaded
        && result.outcome != TrackMapLoad::Outcome::PitLineError)
        return false; // said nothing: the window only tries again as it shows
    FinishTrackMapLoad(model, result);
    // The model's file name changes after the load has succeeded, so a failure keeps the old name
    // and the next call tries again. Without a name in the result the picked one is used.
    SetTrackMapFile(model, result.mapFile.isEmpty() ? m_openDialogFile : result.mapFile);
    m_definition = definition;
    m_mapLoadMessage = result.message;
    m_otherTrackText = result.otherTrackText;
    placeOtherTrackLine();
    offerSuppliedDefinition(result.definition);
    TrackCacheInvalid = true;
    return true;
}

// Asks for a file, unpacks it if it is an archive, loads it into this window and then into the
// primary map if that is another one. A cancelled first question returns before the refresh is
// held or the model is touched.
void TfrmCarTracker::LoadMap()
{
    if (!m_services.model)
        return;
    TfrmCarTracker *primary = isPrimary() ? this : PrimaryTrackMap(m_services.mainWindow);
    // Whatever happens below, the maps refresh again afterwards.
    const auto release = [this, primary] {
        if (primary)
            primary->RefreshBusy = false;
        HoldRefresh = false;
    };
    OpenFilePrompt prompt;
    prompt.title = u"Load Track Map"_s;
    prompt.filter = MapFilter;
    prompt.folder = QFileInfo(m_mapFolder).isDir() ? m_mapFolder : m_services.dataFolder;
    // A picked path equal to the folder itself becomes the map file inside it: with the folder
    // "/maps/oval/" and the pick "/maps/oval", the dialog is offered "/maps/oval/map.csv". The
    // next test drops that name if no such file exists.
    if (!m_mapFolder.isEmpty() && QDir::cleanPath(m_openDialogFile) == QDir::cleanPath(m_mapFolder))
        m_openDialogFile = withSlash(m_mapFolder) + u"map.csv"_s;
    if (!QFileInfo::exists(m_openDialogFile))
        m_openDialogFile.clear();
    prompt.fileName = m_openDialogFile;
    std::optional<QString> chosen = AskOpenFileName(prompt);
    if (!chosen)
        return;
    try {
        m_openDialogFile = *chosen;
        const QFileInfo file(m_openDialogFile);
        // Folder, settings and registry are updated before the load, so the next dialog opens in
        // the chosen folder even if this file cannot be read.
        m_mapFolder = withSlash(file.absolutePath());
        m_settings.Path = m_mapFolder;
        if (!m_services.registryFile.isEmpty()) {
            ProgramRegistry registry(m_services.registryFile);
            registry.writeString(QString(ProgramRegistry::ApplicationSection),
                QString(ProgramRegistry::MapPathKey), m_mapFolder);
        }
        // "MAP.ZIP" is an archive as much as "map.zip".
        if (file.suffix().compare(u"zip"_s, Qt::CaseInsensitive) == 0) {
            const QString archive = file.absoluteFilePath();
            const MapArchiveUnpack unpacked = UnpackMapArchive(archive, file.absolutePath());
            if (unpacked.outcome == MapArchiveUnpack::Outcome::Unpacked) {
                m_openDialogFile = unpacked.mapFile;
            } else if (unpacked.outcome == MapArchiveUnpack::Outcome::NoMapFile) {
                // The archive holds no map file, so the user picks again with the archive's name
                // offered. Cancelling ends the command before the refresh is held.
                prompt.fileName = m_openDialogFile;
                prompt.filter = MapFilter; // back to "Map File"
                chosen = AskOpenFileName(prompt);
                if (!chosen)
                    return;
                m_openDialogFile = *chosen;
            } else {
                ShowUserMessage(UserMessageKind::Error,
                    u"Could not extract zip file "_s + archive + u" for file "_s
                        + m_openDialogFile);
            }
        }

        {
            const QMutexLocker lock(m_services.lock);
            StartMapFileLoad(*m_services.model, m_openDialogFile);
        }
        // Set before loading, so both marks stand while the map data is being replaced. From here
        // on each way out goes through release.
        if (primary)
            primary->RefreshBusy = true;
        HoldRefresh = true;

        // The result is not needed: after a failure the model's file name is empty, and the steps
        // below test for that.
        loadMapTwice(*this, true);
        QString mapFile;
        {
            const QMutexLocker lock(m_services.lock);
            mapFile = m_services.model->TrackMapFile;
        }
        m_settings.filename = mapFile;
        if (!mapFile.isEmpty()) {
            if (m_services.settingsFile) {
                IniFile ini(m_services.settingsFile());
                // The settings file takes the name and the folder as separate keys, whereas
                // m_settings.filename holds the model's file name as it stands.
                ini.writeString(u"TrackMap"_s, u"filename"_s, QFileInfo(mapFile).fileName());
                ini.writeString(u"TrackMap"_s, u"Path"_s, m_mapFolder);
                if (!ini.updateFile())
                    throw std::runtime_error("settings file not written");
            }
            // The primary map gets the same file and folder and is loaded with its own options,
            // since loadMapTwice reads them from the map it is given.
            if (!isPrimary() && primary) {
                primary->m_openDialogFile = mapFile;
                primary->m_mapFolder = m_mapFolder;
                loadMapTwice(*primary, false);
            }
        }
        TrackCacheInvalid = true;
        release();
    } catch (const std::exception &) {
        // Released before the message is shown, so the maps do not stay on hold while it waits for
        // an answer.
        release();
        ShowUserMessage(UserMessageKind::Error, u"Could not find map file:"_s + m_openDialogFile);
        // With the name cleared, the next dialog offers no file and reloadPickedMapFile has
        // nothing to try.
        m_openDialogFile.clear();
    }
}

// The colour goes in as the dialog's start value and comes back through the same reference.
// Cancelling returns false and leaves it as it was.
bool TfrmCarTracker::pickColour(int32_t &colour)
{
    const std::optional<TColor> answer = AskColor({windowTitle(), TColor(colour)});
    if (!answer)
        return false;
    colour = int32_t(*answer);
    return true;
}

// Like the similar handlers below, it passes a settings field by reference and ignores the result,
// since cancelling leaves the field alone.
void TfrmCarTracker::setProjP1ColorClick()
{
    pickColour(m_settings.ProjP1);
}

void TfrmCarTracker::mnuSetTop6ColorClick()
{
    pickColour(m_settings.Top6);
}

void TfrmCarTracker::mnusetOthersColorClick()
{
    pickColour(m_settings.NonTop6);
}

void TfrmCarTracker::mnusetBumpColorClick()
{
    pickColour(m_settings.Bump);
}

void TfrmCarTracker::SetPPSColor()
{
    pickColour(m_settings.PostPitCarColor);
}

void TfrmCarTracker::mnuAlternateTireColorClick()
{
    pickColour(m_settings.AlternateTireColor);
}

// Asks when the item has just been checked; unchecking returns at once and keeps the colour. The
// width question follows even if the colour dialog was cancelled.
void TfrmCarTracker::mnuPassAroundClick()
{
    if (!ppmMenu->checked(u"mnuPassAround"_s))
        return;
    pickColour(m_passAroundColor);
    SetEdgeWidth();
}

// One width serves both the tire type and the pass-around outline, so the question comes up while
// either item is checked.
void TfrmCarTracker::SetEdgeWidth()
{
    if (!ppmMenu->checked(u"mnuTireType"_s) && !ppmMenu->checked(u"mnuPassAround"_s))
        return;
    const std::optional<QString> answer = AskText({u"Set Outline Width"_s,
        u"Enter thickness of outline to highlight"_s, QString::number(m_settings.EdgeWidth)});
    if (!answer)
        return;
    // Text that is no whole number from 0 to 100 is dropped without a message and the old width
    // stays. Blanks count as an error here: "3 " changes nothing.
    if (const std::optional<int32_t> width = pixelSize(exactInteger(*answer)))
        m_settings.EdgeWidth = *width;
}

void TfrmCarTracker::setPostPitSize()
{
    const std::optional<QString> answer = AskText({u"set Post Pit Car Size"_s,
        u"Enter pixels wide to draw Post Pit Car"_s, QString::number(m_settings.PostPitSize)});
    if (!answer)
        return;
    // Trimmed first, unlike the outline width, so "3 " is taken as 3. The range of 0 to 100 is the
    // same.
    if (const std::optional<int32_t> size = pixelSize(exactInteger(answer->trimmed())))
        m_settings.PostPitSize = *size;
}

void TfrmCarTracker::OpenPostPitSettings()
{
    TfrmMain *main = mainOf(m_services.mainWindow);
    // Without a main window, or without that window in it, the click does nothing. raise brings
    // the window to the front if it was already open behind others.
    if (QWidget *window = main ? main->startupWindow(u"frmPostPitCar"_s) : nullptr) {
        window->show();
        window->raise();
    }
}

void TfrmCarTracker::toggleCounterClockwise()
{
    // The circle track is laid out again in the new direction.
    if (DisplayImage)
        FormResize(DisplayImage);
}

void TfrmCarTracker::mnuSetCustomCarColorClick()
{
    if (!m_services.model)
        return;
    const std::optional<QString> number
        = AskText({u"Set Custom Car Color"_s, u"Enter Car Number to set Car Color:"_s, QString()});
    if (!number)
        return;
    // The dialogs run the event loop: the car is looked up again after each, never held.
    const auto colours = [this, &number]() -> std::optional<std::pair<TColor, TColor>> {
        const QMutexLocker lock(m_services.lock);
        SessionModel &model = *m_services.model;
        const int32_t c = FindOrAddCompetitor(model, *number, -1, false);
        // The index is tested against the list before use, so a number with no matching car ends
        // the command. The colours are returned as copies and stay valid after the lock is gone.
        if (c < 0 || c >= model.LiveCompetitors.length())
            return std::nullopt;
        return std::pair {model.LiveCompetitors[c].CarColor, model.LiveCompetitors[c].PenColor};
    };
    const std::optional<std::pair<TColor, TColor>> current = colours();
    if (!current)
        return;
    const std::optional<TColor> carColour = AskColor({u"Car Color"_s, current->first});
    if (!carColour)
        return;
    // Cancelling here does not undo the car colour: the empty answer is passed on and the car
    // colour is still set.
    const std::optional<TColor> penColour = AskColor({u"Pen Color"_s, current->second});
    // Taken after the last dialog, so the model is not locked while the user chooses. The car
    // number is passed rather than an index, which might have become stale in the meantime.
    const QMutexLocker lock(m_services.lock);
    SetCarColors(*m_services.model, *number, *carColour, penColour, m_services.dataFolder);
}

void TfrmCarTracker::mnuValidateTrackmapClick()
{
    if (!m_services.model)
        return;
    QString control;
    QString pit;
    {
        const QMutexLocker lock(m_services.lock);
        control = m_services.model->TrackData.ControlLine;
        pit = m_services.model->TrackData.PitControlLine;
    }
    // Cancelling keeps the current label and goes on, so even two cancelled questions lead to a
    // validation, with the labels the model already has.
    const QString track
        = AskText({u"Set New SFT"_s, u"Enter label for new Track Control Line"_s, control})
              .value_or(control);
    const QString pitLine
        = AskText({u"Set New SFP"_s, u"Enter label for new Pit Control Line"_s, pit}).value_or(pit);
    if (TfrmMain *main = mainOf(m_services.mainWindow))
        main->events().validateTrackMap(track, pitLine);
}

// A visible window is copied as it appears, child widgets included. A hidden one may still have a
// drawn image, which is copied instead; with neither, the clipboard keeps its content.
void TfrmCarTracker::CopytoClipboard()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (isVisible())
        clipboard->setImage(grab().toImage());
    else if (DisplayImage)
        clipboard->setImage(DisplayImage->image());
}

void TfrmCarTracker::textToClipBoard(QObject *sender)
{
    // A sender that is no label, or a null one, leaves the clipboard alone. A rich-text label is
    // copied with its markup, as text() returns the string that was set.
    if (const auto *label = qobject_cast<QLabel *>(sender))
        QApplication::clipboard()->setText(label->text());
}

} // namespace vantrel
