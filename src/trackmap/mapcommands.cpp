/*
 * Carries out the commands of the map window's popup menu. connectMapCommands ties menu items by
 * name to handlers; a typical handler offers the current value in a question, checks the answer,
 * stores it in m_settings and has the map drawn again. Values of the session live in the shared
 * model and are read and changed under m_services.lock. No question is asked while that lock is
 * held: a value is copied out first and the answer written back under a second lock. The docking
 * methods near the end move the primary map's drawing between its own window and the main window's
 * image.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/mapcommandrules.h"
#include "common/colorutils.h"
#include "model/carselection.h"
#include "model/sessionmodel.h"
#include "model/teamcar.h"
#include "model/timelineremap.h"
#include "model/trackmapedits.h"
#include "model/trackmodel.h"
#include "platform/checked.h"
#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/dockmanager.h"
#include "shell/mainwindow.h"
#include "shell/mapimageview.h"
#include "shell/programsettings.h"
#include "shell/savefileprompt.h"
#include "shell/usermessage.h"
#include "shell/userquestion.h"
#include "trackmap/mapfont.h"
#include "trackmap/mapoptionmenu.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// A background image is decoded only up to this many megabytes of pixels.
constexpr int MaxBackgroundPixelMegabytes = 256;

// The one handler for all map windows, created at the first call. While it is empty, askFont shows
// the real dialog.
TfrmCarTracker::FontPromptHandler &fontPromptHandler()
{
    static TfrmCarTracker::FontPromptHandler handler;
    return handler;
}

// The font chosen in the dialog; the colour is not the dialog's to change.
MapFontSetting fromFont(const QFont &font, int32_t color)
{
    MapFontSetting setting;
    setting.name = font.family();
    // pointSize is -1 for a font that was sized in pixels; such a font gets size 8. Other sizes
    // are held within 1 to 200, so 300 becomes 200.
    setting.size = std::clamp(font.pointSize() > 0 ? font.pointSize() : 8, 1, 200);
    setting.color = color;
    // One bit per style, to be combined freely: bold and underlined gives 1 + 4 = 5.
    setting.style = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
        | (font.strikeOut() ? 8 : 0);
    return setting;
}

std::optional<QFont> askFont(const QFont &current, QWidget *parent)
{
    // An installed handler answers in place of the dialog. An empty result from either one counts
    // as cancelled, and the callers then leave their setting as it was.
    if (const auto &handler = fontPromptHandler())
        return handler(current);
    return AskFont({QString(), current, parent});
}

void conversionError(const QString &text)
{
    ShowUserMessage(UserMessageKind::Error, u"'"_s + text + u"' is not a valid number"_s);
}

} // namespace

TfrmCarTracker::FontPromptHandler TfrmCarTracker::SetFontPromptHandler(FontPromptHandler handler)
{
    // Hands back the handler that was set before, so a caller can restore it when done.
    return std::exchange(fontPromptHandler(), std::move(handler));
}

void TfrmCarTracker::connectMapCommands()
{
    // A name that the menu does not have is passed over without an error. The window is the
    // context object of the connection, so the connection ends with the window and the captured
    // pointer is not used after that.
    const auto onClick = [this](const QString &name, auto handler) {
        if (QAction *action = ppmMenu->item(name))
            connect(action, &QAction::triggered, this, handler);
    };
    onClick(u"mnuMapFont"_s, [this] { SetMapFont(); });
    onClick(u"mnuSetCarFont"_s, [this] { SetCarFont(); });
    onClick(u"mnuCustomLabelFont"_s, [this] { SetCustomFont(); });
    onClick(u"mnuTrackTemperatureFont"_s, [this] { setTrackTemperatureFont(); });
    // One handler serves the whole group. The item's name is captured by copy because the loop
    // variable is gone by the time of the click. SetMapColor looks the name up in its own table,
    // so an item added here needs an entry there too; without one the click does nothing.
    for (const QString &item : {u"mnuSetBackgroundColor"_s, u"mnuSetTrackColor"_s, u"mnuPitColor"_s,
             u"mnuCautionColor"_s, u"mnuSetLabelColor"_s, u"mnuSetLeader"_s, u"mnuSetSlowCar"_s,
             u"mnuSetTeam"_s, u"mnuSetDefaultCar"_s, u"mnuResetCarColors"_s})
        onClick(item, [this, item] { SetMapColor(item); });
    for (const QString &item : {u"mnuSetAllDeltaColors"_s, u"mnuDeltaR1"_s, u"mnuDeltaR2"_s,
             u"mnuDeltaR3"_s, u"mnuDeltaR"_s, u"mnuDeltaG"_s})
        onClick(item, [this, item] { setDeltaColors(item); });
    onClick(u"mnuBlueFlagEligible"_s, [this] { mnuBlueFlagEligibleClick(); });
    onClick(u"mnuGPSSpeedThreshold"_s, [this] { setGPSSpeedThreshold(); });
    onClick(u"mnuSmoothing"_s, [this] { adjustSmoothing(); });
    onClick(u"mnuTrackWidth"_s, [this] { mnuTrackWidthClick(); });
    onClick(u"mnuCautionSpeed"_s, [this] { SetCautionSpeed(); });
    onClick(u"mnuMinSpacing"_s, [this] { SetMinSpacing(); });
    onClick(u"mnuCarTransparency"_s, [this] { setCarTransparency(); });
    onClick(u"mnuTransparency"_s, [this] { mnuTransparencyClick(); });
    onClick(u"mnuGPSCarSize"_s, [this] { mnuGPSCarSizeClick(); });
    onClick(u"mnuFlagTransparency"_s, [this] { setFlagTransparency(); });
    onClick(u"mnuSetSF"_s, [this] { SetSF(); });
    onClick(u"mnuShowLegend"_s, [this] { ShowLegend(); });
    onClick(u"mnuHighlightCar"_s, [this] { setTeamCar(); });
    onClick(u"mnuHideCar"_s, [this] { HideCar(); });
    onClick(u"mnuCompare2Cars"_s, [this] { mnuCompare2CarsClick(); });
    onClick(u"mnuCompare2Laps"_s, [this] { Compare2Laps(); });
    onClick(u"mnuCircleTrack"_s, [this] { setCircleTrack(); });
    onClick(u"mnuBackgroundImage"_s, [this] { SetBackgroundImage(); });
    onClick(u"mnuClearBackgroundImage"_s, [this] { ClearBackgroundImage(); });
    onClick(u"mnuSaveBitmap"_s, [this] { mnuSaveBitmapClick(); });
    onClick(u"mnuLoadSettings"_s, [this] { mnuLoadSettingsClick(); });
    onClick(u"mnuUnstickCars"_s, [this] { UnstickCars(); });
    onClick(u"mnuHideBorders"_s, [this] { toggleBorders(); });
    onClick(u"mnuDockMap"_s, [this] { DockMap(); });
    onClick(u"mnuAddCustom"_s, [this] { addCustomLabel(); });
    onClick(u"mnuClearCustomLabels"_s, [this] { ClearCustomLabels(); });
    createCustomLabelMenu();
    onClick(u"mnuLoadLabels"_s, [this] { LoadLabelsClick(); });
}

void TfrmCarTracker::setDeltaColors(const QString &item)
{
    // The delta colours belong to the program; a map without the main window has none to set.
    auto *main = dynamic_cast<TfrmMain *>(m_services.mainWindow);
    if (!main)
        return;
    ProgramColors &colors = main->settings().Colors;
    // Ties a menu item to the colour it changes. The pointer to member lets one loop handle the
    // entries without a branch for each colour.
    struct Delta
    {
        const char16_t *item;
        TColor ProgramColors::*colour;
    };
    static constexpr Delta Deltas[] {{u"mnuDeltaR1", &ProgramColors::DeltaR1},
        {u"mnuDeltaR2", &ProgramColors::DeltaR2}, {u"mnuDeltaR3", &ProgramColors::DeltaR3},
        {u"mnuDeltaR", &ProgramColors::DeltaR}, {u"mnuDeltaG", &ProgramColors::DeltaG}};
    // This item asks for the five colours one after the other. Cancelling one question keeps that
    // colour and goes on to the next, so colours chosen before it stay changed.
    const bool all = item == u"mnuSetAllDeltaColors"_s;
    for (const Delta &delta : Deltas) {
        if (!all && item != QStringView(delta.item))
            continue;
        const QAction *action = ppmMenu->item(QString::fromUtf16(delta.item));
        // The ampersand only marks the shortcut letter in the menu. text() returns a copy, so the
        // menu item itself keeps its mark.
        const QString caption
            = action ? action->text().remove(u'&') : QString::fromUtf16(delta.item);
        if (const std::optional<TColor> chosen = AskColor({caption, colors.*delta.colour}))
            colors.*delta.colour = *chosen;
    }
}

void TfrmCarTracker::mnuBlueFlagEligibleClick()
{
    const QAction *item = ppmMenu->item(u"mnuBlueFlagEligible"_s);
    // Only a set check leads to the question; a click that clears it leaves the threshold in the
    // model as it is.
    if (!item || !item->isChecked() || !m_services.model)
        return;
    double threshold = 0;
    {
        const QMutexLocker lock(m_services.lock);
        threshold = m_services.model->BlueFlagThreshold;
    }
    const std::optional<QString> answer = askText(u"Set Blue Flag Threshold"_s,
        u"Enter gap time to monitor"_s, QString::number(threshold, 'f', 3));
    bool ok = false;
    const double value = answer ? answer->trimmed().toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        return; // a bad entry is ignored
    const QMutexLocker lock(m_services.lock);
    SetBlueFlagThreshold(*m_services.model, value);
}

void TfrmCarTracker::setGPSSpeedThreshold()
{
    // Fifteen significant digits bring a decimal entry such as 12.345 back into the dialog as it
    // was typed.
    const std::optional<QString> answer
        = askText(u"GPS Speed Threshold"_s, u"Enter speed below which will render GPS position"_s,
            QString::number(m_settings.GPSSpeedThreshold, 'g', 15));
    bool ok = false;
    const double value = answer ? answer->trimmed().toDouble(&ok) : 0;
    if (ok && std::isfinite(value))
        m_settings.GPSSpeedThreshold = value;
}

std::optional<QString> TfrmCarTracker::askText(
    const QString &title, const QString &prompt, const QString &value) const
{
    return AskText({title, prompt, value});
}

// The cache is marked before the drawing, since a mark set afterwards would come too late for it.
// The commands that change only the flag picture, the team car or hidden cars pass false and leave
// the cache alone.
void TfrmCarTracker::redrawAfter(bool background)
{
    if (background)
        TrackCacheInvalid = true;
    DrawTrackMap();
}

// --- Fonts ---------------------------------------------------------------------------------

std::optional<MapFontSetting> TfrmCarTracker::askLabelFont(const MapFontSetting &current)
{
    // Stores nothing: the caller gets the chosen font with the colour of current, or no value
    // after a cancelled dialog.
    const auto font = askFont(MapSettingFont(current), this);
    return font ? std::optional<MapFontSetting>(fromFont(*font, current.color)) : std::nullopt;
}

void TfrmCarTracker::SetMapFont()
{
    if (const auto font = askFont(MapSettingFont(m_settings.MapFont), this)) {
        m_settings.MapFont = fromFont(*font, m_settings.MapFont.color);
        FormResize(this);
    }
}

void TfrmCarTracker::SetCarFont()
{
    if (const auto font = askFont(MapSettingFont(m_settings.CarFont), this)) {
        m_settings.CarFont = fromFont(*font, m_settings.CarFont.color);
        // Only the cache is marked here; the new font shows with the next drawing, which this
        // method does not start itself.
        TrackCacheInvalid = true;
    }
}

void TfrmCarTracker::SetCustomFont()
{
    const auto font = askFont(MapSettingFont(m_settings.CustomFont), this);
    if (!font)
        return;
    // Stored before the loop because the labels copy from this setting. A label that had a font of
    // its own loses it.
    m_settings.CustomFont = fromFont(*font, m_settings.CustomFont.color);
    // Every label takes the new font, as its own copy.
    for (TLabelLocations &label : m_definition.CustomLabelList) {
        label.HasFont = true;
        label.FontName = m_settings.CustomFont.name;
        label.FontSize = m_settings.CustomFont.size;
        label.FontColor = m_settings.CustomFont.color;
        label.FontStyle = m_settings.CustomFont.style;
    }
    // The copies sit in the labels of m_definition, not in m_settings, so the track definition has
    // to be saved as well.
    SaveTrackDefinition();
    redrawAfter();
}

void TfrmCarTracker::setTrackTemperatureFont()
{
    if (const auto font = askFont(MapSettingFont(m_settings.TemperatureFont), this)) {
        m_settings.TemperatureFont = fromFont(*font, m_settings.TemperatureFont.color);
        redrawAfter();
    }
}

// --- Colours -------------------------------------------------------------------------------

void TfrmCarTracker::SetMapColor(const QString &item)
{
    // Ties a menu item to its setting. redraw is set for the colours of the background, track,
    // pit, caution and labels; the car colours are stored without a redraw from here.
    struct Target
    {
        const char16_t *item;
        int32_t MapSettings::*colour;
        bool redraw;
    };
    // Two items share CarColor: mnuSetDefaultCar and mnuResetCarColors both store the new default.
    // Only the flag passed to SetDefaultCarColor below tells them apart.
    static constexpr Target Targets[] {
        {u"mnuSetBackgroundColor", &MapSettings::BGColor, true},
        {u"mnuSetTrackColor", &MapSettings::TrackColor, true},
        {u"mnuPitColor", &MapSettings::PitColor, true},
        {u"mnuCautionColor", &MapSettings::Caution, true},
        {u"mnuSetLabelColor", &MapSettings::LabelColor, true},
        {u"mnuSetLeader", &MapSettings::LeaderColor, false},
        {u"mnuSetSlowCar", &MapSettings::SlowColor, false},
        {u"mnuSetTeam", &MapSettings::TeamCarColor, false},
        {u"mnuSetDefaultCar", &MapSettings::CarColor, false},
        {u"mnuResetCarColors", &MapSettings::CarColor, false},
    };
    const auto target = std::find_if(std::begin(Targets), std::end(Targets),
        [&item](const Target &t) { return item == QStringView(t.item); });
    if (target == std::end(Targets))
        return;
    // A reference into m_settings, so the exchange below changes the setting itself and yields the
    // old colour for the comparison after it.
    int32_t &colour = m_settings.*(target->colour);
    const QAction *action = ppmMenu->item(item);
    const std::optional<TColor> chosen
        = AskColor({action ? action->text().remove(u'&') : item, colour});
    if (!chosen)
        return;
    const int32_t old = std::exchange(colour, *chosen);
    // The post-pit colour follows the team colour as long as the two are equal. If both are red
    // and blue is chosen, both become blue; a post-pit colour that was already different stays.
    if (target->colour == &MapSettings::TeamCarColor && m_settings.PostPitCarColor == old)
        m_settings.PostPitCarColor = *chosen;
    if (target->colour == &MapSettings::BGColor) {
        // A changed copy takes effect only through setPalette. The image widget gets the same
        // palette, so the window and the map area in it keep one background.
        QPalette colours = palette();
        colours.setColor(QPalette::Window, toQColor(*chosen));
        setPalette(colours);
        imgWTrack->setPalette(colours);
    }
    if (target->colour == &MapSettings::CarColor && m_services.model) {
        const QMutexLocker lock(m_services.lock);
        SetDefaultCarColor(*m_services.model, *chosen, item == u"mnuResetCarColors"_s);
    }
    if (target->redraw)
        redrawAfter();
}

// --- Numbers -------------------------------------------------------------------------------

void TfrmCarTracker::adjustSmoothing()
{
    const auto answer
        = askText(u"Smooth Factor"_s, u"Smooth Factor"_s, QString::number(m_settings.SmoothFactor));
    // A cancelled question and an answer that gives no whole number both end as no value and are
    // dropped without a message.
    const auto value = answer ? WholeNumberAnswer(*answer) : std::nullopt;
    // Below 1 the track band has no step to thin by: the old value stays.
    if (!value || *value < 1)
        return;
    m_settings.SmoothFactor = *value;
    redrawAfter();
}

void TfrmCarTracker::mnuTrackWidthClick()
{
    const auto answer
        = askText(u"Track Width"_s, u"Track Width"_s, QString::number(m_settings.TrackWidth));
    const auto value = answer ? WholeNumberAnswer(*answer) : std::nullopt;
    // Unlike the smoothing factor, a width of 0 is accepted; a negative one leaves the old width.
    if (!value || *value < 0)
        return;
    m_settings.TrackWidth = *value;
    redrawAfter();
}

void TfrmCarTracker::SetCautionSpeed()
{
    const auto answer = askText(u"Caution Speed"_s, u"Full Course Caution Speed (mph)"_s,
        DecimalText(m_settings.CautionSpeed));
    if (!answer)
        return;
    const auto value = DecimalAnswer(*answer);
    // Cancelling has returned quietly above, so the message appears only for an answer that was
    // really given. A speed of 0 or less gets the same message as text that is no number.
    if (!value || *value <= 0) {
        ShowUserMessage(
            UserMessageKind::Error, u"Failed to set caution speed, please enter numeric mph"_s);
        return;
    }
    m_settings.CautionSpeed = *value;
}

void TfrmCarTracker::SetMinSpacing()
{
    const auto answer = askText(u"Minimum Spacing"_s, u"Distance between Cars. <5: auto space"_s,
        QString::number(m_settings.MinSpacing, 'f', 2));
    const auto value = answer ? DecimalAnswer(*answer) : std::nullopt;
    // Values below 5 are stored just as entered, 0 included; the automatic spacing that the prompt
    // speaks of is not decided here. A negative or unreadable answer changes nothing.
    if (value && *value >= 0)
        m_settings.MinSpacing = *value;
}

void TfrmCarTracker::setCarTransparency()
{
    const auto answer = askText(u"Car Transparency"_s, u"Car Transparency (%)"_s,
        QString::number(CarTransparencyPercent(m_settings.CarAlpha)));
    // Cancelling ends without a message, whereas an answer that is no number is reported with its
    // text.
    if (!answer)
        return;
    const auto percent = DecimalAnswer(*answer);
    if (!percent) {
        conversionError(*answer);
        return;
    }
    m_settings.CarAlpha = CarAlphaForPercent(*percent);
}

void TfrmCarTracker::mnuTransparencyClick()
{
    const auto answer = askText(u"Set Transparency"_s, u"Transparency (0..100%)"_s,
        QString::number(WindowTransparencyPercent(int32_t(WindowAlpha))));
    const auto opacity = answer ? WindowOpacityForAnswer(*answer) : std::nullopt;
    if (opacity)
        applyWindowOpacity(*opacity);
}

void TfrmCarTracker::applyWindowOpacity(const WindowOpacity &opacity)
{
    // With blending, an alpha of 128 gives an opacity of 128 / 255, about 0.5. Without blending
    // the window becomes fully opaque, while WindowAlpha still takes the alpha it was given.
    WindowAlpha = opacity.alpha;
    // The window manager may ignore the opacity of a window; the value is kept either way.
    setWindowOpacity(opacity.blending ? opacity.alpha / 255.0 : 1.0);
}

void TfrmCarTracker::mnuGPSCarSizeClick()
{
    const auto answer = askText(u"GPS Car Size"_s, u"Enter size of GPS cars in pixels"_s,
        QString::number(m_settings.GPSSize));
    if (!answer)
        return;
    const auto value = WholeNumberAnswer(*answer);
    // A size of 0 is accepted; a negative one is reported in the same way as text that is no
    // number.
    if (!value || *value < 0) {
        conversionError(*answer);
        return;
    }
    m_settings.GPSSize = *value;
}

void TfrmCarTracker::setFlagTransparency()
{
    const auto answer = askText(u"Set Transparency"_s, u"Transparency (0..100%)"_s,
        QString::number(WindowTransparencyPercent(FlagAlpha)));
    const auto percent = answer ? DecimalAnswer(*answer) : std::nullopt;
    if (!percent || *percent < 0 || *percent > 100)
        return;
    // Scales 0 to 100 onto 0 to 255: 40 gives 102 and 100 gives 255. The check above keeps the
    // result inside that range.
    FlagAlpha = roundTo<int32_t>(*percent * 255.0 / 100.0);
    UpdateFlagImage();
    redrawAfter(false);
}

void TfrmCarTracker::SetSF()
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
    // Both lines are asked for before either is stored. Cancelling the second question drops the
    // first answer too, so the model does not end up with a new track line beside an old pit line.
    const auto newControl = askText(u"Set Track Control Line"_s, u"S/F Line"_s, control);
    if (!newControl)
        return;
    const auto newPit = askText(u"Set Pit Control Line"_s, u"Pit S/F Line"_s, pit);
    if (!newPit)
        return;
    {
        // This lock covers only the change of the two lines. It is released for the menu text and
        // the save and taken again for the rebuild, which works on what the model holds by then.
        const QMutexLocker lock(m_services.lock);
        SetControlLines(*m_services.model, *newControl, *newPit);
    }
    if (QAction *action = ppmMenu->item(u"mnuSetSF"_s))
        action->setText(
            u"Set SF ("_s + newControl->trimmed() + u"/"_s + newPit->trimmed() + u")"_s);
    SaveTrackDefinition();
    // The track model is measured from the control lines: it is built again from them.
    const QMutexLocker lock(m_services.lock);
    TrackModelContext context;
    context.trackIniFile = trackIniFileName(m_services.model->TrackMapFile);
    context.dataFolder = m_services.dataFolder;
    try {
        // Measured from the new control line the lines come in a new order: the crossings
        // already filed follow their lines.
        SessionModel &model = *m_services.model;
        KeepingLineTablesByName(model, [&] { BuildTrackModel(model, true, context); });
    } catch (const OverflowError &) {
        // An overflow ends here with a line in the log. The new control lines stay set and saved,
        // as both happened before the rebuild.
        m_services.model->DiagnosticLog.writeLine(u"Set S/F: the track model could not be built"_s);
    }
}

void TfrmCarTracker::ShowLegend()
{
    if (m_services.showLegend)
        m_services.showLegend();
}

void TfrmCarTracker::imgTrackDblClick()
{
    m_settings.Angle = NextQuarterAngle(m_settings.Angle);
    FormResize(this);
}

// --- Cars ----------------------------------------------------------------------------------

void TfrmCarTracker::setTeamCar()
{
    const QString current = m_services.teamCars ? m_services.teamCars() : QString();
    const auto answer = askText(u"Set Team Car"_s, u"Enter Car Number"_s, current);
    if (!answer)
        return;
    const QString list = NormalizeTeamCarList(*answer);
    // The service has precedence and is called with the lock free. Only without it is the list
    // resolved directly in the model, under the lock.
    if (m_services.setTeamCars) {
        m_services.setTeamCars(list);
    } else if (m_services.model) {
        const QMutexLocker lock(m_services.lock);
        ResolveTeamCarClearingAbsent(*m_services.model, list);
    }
    redrawAfter(false);
}

void TfrmCarTracker::HideCar()
{
    if (!m_services.model)
        return;
    const auto answer = askText(u"Hide Competitor"_s, u"Hide Competitor"_s, QString());
    if (!answer)
        return;
    // Each number is handled by itself, in up to two steps: the attempt to hide the car and, if
    // that ends in AskStatus, a question for its new status. The model may change between the two,
    // so the second step passes the car number again instead of keeping a reference into the
    // model. Cancelling the question skips that car and goes on with the next one.
    for (const QString &number : HideCarNumbers(*answer)) {
        HideCarOutcome outcome;
        {
            const QMutexLocker lock(m_services.lock);
            // The qualified name picks the free function; plain HideCar would find this method.
            outcome = vantrel::HideCar(*m_services.model, number, StintWriting {});
        }
        if (outcome.result != HideCarResult::AskStatus)
            continue;
        // Asked without the lock: the feed keeps running while the question is open.
        const auto status = askText(
            u"Change Car Status"_s, u"Change Car Satus ("_s + outcome.status + u")"_s, u"Active"_s);
        if (!status)
            continue;
        const QMutexLocker lock(m_services.lock);
        ChangeCarStatus(*m_services.model, number, *status);
    }
    redrawAfter(false);
}

void TfrmCarTracker::mnuCompare2CarsClick()
{
    // The refresh stands still while the questions are open. The start at the end must be reached
    // on each path, since a return in between would leave the map without refreshes.
    DisplayTimer.stop();
    // The item is a check item: the click has flipped its check already.
    QAction *item = ppmMenu->item(u"mnuCompare2Cars"_s);
    if (item && item->isChecked()) {
        // Cancelling keeps the car that was set before, so the comparison goes on with it.
        m_settings.RegNr1 = askText(u"Compare 2 Cars"_s, u"Car 1"_s, m_settings.RegNr1)
                                .value_or(m_settings.RegNr1);
        m_settings.RegNr2 = askText(u"Compare 2 Cars"_s, u"Car 2"_s, m_settings.RegNr2)
                                .value_or(m_settings.RegNr2);
        item->setText(
            u"Compare 2 Cars ["_s + m_settings.RegNr1 + u" vs "_s + m_settings.RegNr2 + u"]"_s);
    }
    redrawAfter();
    // An interval of 0 would make a timer fire on each pass of the event loop, so 0 or less
    // becomes 1 millisecond.
    DisplayTimer.start(std::max(1, m_settings.RefreshInterval));
}

void TfrmCarTracker::Compare2Laps()
{
    QAction *item = ppmMenu->item(u"mnuCompare2Laps"_s);
    // Tested before the timer is stopped, so this return cannot leave it stopped.
    if (!item)
        return;
    // The click may have cleared the check, yet the command still asks for a new pair. The check
    // is therefore set again here and cleared at the end only if a car is missing.
    if (!item->isChecked())
        item->setChecked(true);
    DisplayTimer.stop();
    // A cancelled question gives an empty text, just like a blank entry. Either one aborts: the
    // questions after it are skipped and the item loses its check.
    const auto askCar = [this](const QString &prompt, const QString &current) {
        return askText(u"Compare 2 Laps"_s, prompt, current).value_or(QString()).trimmed();
    };
    // Works on the caller's lap text, which is both the value offered and the place of the answer.
    // An empty lap is offered as OPT, and " bl " is stored as BL. Cancelling leaves the lap empty
    // but does not abort the comparison, which depends on the two cars alone.
    const auto askLap = [this](const QString &car, QString &lap) {
        if (lap.isEmpty())
            lap = u"OPT"_s;
        lap = askText(u"Compare 2 Laps"_s,
            u"Enter Lap to compare (use BL=BestLap, OPT=Optimal Lap, RL=Best Rolling Lap, "
            u"CL=CurrentLap, LL=LastLap) for #"_s
                + car,
            lap)
                  .value_or(QString())
                  .trimmed()
                  .toUpper();
    };
    m_settings.RegNr1
        = askCar(u"Enter CarNr of first car. P1=P1, X=Session Optimal. Blank to abort."_s,
            m_settings.RegNr1);
    if (!m_settings.RegNr1.isEmpty()) {
        askLap(m_settings.RegNr1, CompareLap1);
        m_settings.RegNr2
            = askCar(u"Enter CarNr of 2nd car. P1=P1, X=Session Optimal. Blank to abort."_s,
                m_settings.RegNr2);
        if (!m_settings.RegNr2.isEmpty())
            askLap(m_settings.RegNr2, CompareLap2);
    }
    if (m_settings.RegNr1.isEmpty() || m_settings.RegNr2.isEmpty())
        item->setChecked(false);
    redrawAfter();
    DisplayTimer.start(std::max(1, m_settings.RefreshInterval));
}

void TfrmCarTracker::setCircleTrack()
{
    const bool circle = ppmMenu->checked(u"mnuCircleTrack"_s);
    if (QAction *counter = ppmMenu->item(u"mnuCounterClockwise"_s))
        counter->setVisible(circle);
    if (!m_services.model)
        return;
    double length = 0;
    bool metric = false;
    {
        const QMutexLocker lock(m_services.lock);
        length = m_services.model->TrackData.TrackLength;
        metric = m_services.model->ViewSessionInfo.Metric;
    }
    // A track whose length is known is not asked about. A cancelled question is passed on as an
    // empty text, and metric goes along because the prompt asked for kilometres in that case.
    if (length == 0) {
        const QString prompt = metric ? u"Track length in km"_s : u"Track length in miles"_s;
        const auto answer = askText(u"Track length in miles"_s, prompt, u"1.000"_s);
        length = CircleTrackLengthAnswer(answer.value_or(QString()), metric);
    }
    TTrackPolyline track;
    TTrackPolyline pit;
    // Built into local lines before the lock is taken, so the feed is not held up by the
    // calculation. If it fails, the length is still handed to the model, a line goes to the log
    // and the section positions are left alone.
    const bool built = BuildCircleTrack(length, track, pit);
    const QMutexLocker lock(m_services.lock);
    SessionModel &model = *m_services.model;
    SetCircleTrack(model, length, track, pit);
    if (!built) {
        model.DiagnosticLog.writeLine(u"Circle Track: a track of "_s + DecimalText(length)
            + u" miles is too long to draw as a circle"_s);
        return;
    }
    if (!circle)
        return;
    ResetSectionMapPositions(model);
    if (DisplayImage)
        FormResize(this);
}

// --- Background image, image export and settings --------------------------------------------

QString TfrmCarTracker::programSettingsFileForImages() const
{
    return m_services.settingsFile ? m_services.settingsFile() : QString();
}

void TfrmCarTracker::SetBackgroundImage()
{
    const QString settingsFile = programSettingsFileForImages();
    IniFile ini(settingsFile);
    const QString offered
        = ini.readString(QString::fromUtf16(MapSharedSection), u"BackgroundImage"_s, {});
    const auto file = AskOpenFileName(
        {u"Open"_s, u"Image Files|*.bmp;*.jpg;*.gif|All Files|*.*"_s, QString(), offered, {}});
    if (!file || !QFileInfo::exists(*file))
        return;
    QImage picture;
    // A file that this check refuses leaves the picture null and so ends in the same message as
    // one that fails to decode.
    if (UsableBackgroundImage(*file)) {
        QImageReader reader(*file);
        // The limit counts decoded pixels, not the size of the file. At 4 bytes a pixel, 256
        // megabytes are enough for about 8192 by 8192 pixels; for a larger picture read returns a
        // null image.
        reader.setAllocationLimit(MaxBackgroundPixelMegabytes);
        picture = reader.read();
    }
    if (picture.isNull()) {
        m_background = QImage();
        ShowUserMessage(UserMessageKind::Error,
            u"Error opening Background Image:"_s + *file
                + u". Please check file and file format."_s);
        return;
    }
    m_background = picture;
    m_settings.BackgroundImage = *file;
    ini.writeString(QString::fromUtf16(MapSharedSection), u"BackgroundImage"_s, *file);
    // Without a settings file the image is still shown and kept in m_settings; only the write to
    // disk is left out.
    if (!settingsFile.isEmpty())
        ini.updateFile();
    redrawAfter();
}

void TfrmCarTracker::ClearBackgroundImage()
{
    const QString settingsFile = programSettingsFileForImages();
    m_background = QImage();
    m_settings.BackgroundImage.clear();
    redrawAfter();
    // Tested only after the map has been cleared and redrawn, so the command also works without a
    // settings file.
    if (settingsFile.isEmpty())
        return;
    IniFile ini(settingsFile);
    ini.deleteKey(QString::fromUtf16(MapSharedSection), u"BackgroundImage"_s);
    ini.updateFile();
}

void TfrmCarTracker::mnuSaveBitmapClick()
{
    const auto file = AskSaveFileName(
        {u"Save"_s, u"Bitmap|*.bmp;*.png|All Files|*.*"_s, u"bmp"_s, QString(), QString()});
    if (!file)
        return;
    const QImage picture = DisplayImage ? DisplayImage->image() : DrawBitmap;
    // The format follows the chosen name regardless of case: "MAP.PNG" is written as PNG, a name
    // without ".png" as BMP.
    const char *format = file->contains(u".png"_s, Qt::CaseInsensitive) ? "PNG" : "BMP";
    // Written beside the target and renamed into place: a failed save leaves the old file.
    QSaveFile out(*file);
    if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, format) || !out.commit())
        ShowUserMessage(UserMessageKind::Error, u"Could not save the map image to "_s + *file);
}

void TfrmCarTracker::mnuLoadSettingsClick()
{
    const QString settingsFile = programSettingsFileForImages();
    const auto file = AskOpenFileName(
        {u"Open"_s, u"Template File|*.ini|All Files|*.*"_s, u"ini"_s, settingsFile, {}});
    // isFile turns down folders as well as names that do not exist; the present settings then
    // stay.
    if (file && QFileInfo(*file).isFile())
        LoadMapSettings(IniFile(*file));
    LoadSettingsFilter = u"Map File|*.csv|All Files|*.*"_s;
}

void TfrmCarTracker::UnstickCars()
{
    if (m_services.model) {
        const QMutexLocker lock(m_services.lock);
        UnstickViewCars(*m_services.model);
    }
    // The drawing state is reset even without a model. Starting a timer that already runs just
    // restarts it, so the command works whether or not the refreshes had stopped.
    DrawingBusy = false;
    DisplayTimer.start(std::max(1, m_settings.RefreshInterval));
}

void TfrmCarTracker::toggleBorders()
{
    // The window takes a new frame: the refreshes wait until it has settled.
    holdRefresh(true);
    // A docked map is a child widget and has no frame of its own to change.
    if (!isWindow())
        return;
    // Read before the flag changes, because the change hides the window. A window that was hidden
    // already stays hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, ppmMenu->checked(u"mnuHideBorders"_s));
    setVisible(shown); // changing a flag hides the window
}

// --- Docking ---------------------------------------------------------------------------------

void TfrmCarTracker::DockMap()
{
    // For a map other than the primary one this command only undocks, and only while it is visible
    // and docked. The primary map switches between its own window and the main window's image, and
    // primaryMapMoved is told after either move.
    if (!isPrimary()) {
        if (isVisible() && m_services.docking && m_services.docking->isDocked(this))
            UnDock();
        return;
    }
    if (!m_services.mainImage)
        return;
    if (drawsInMainImage())
        undockPrimaryFromMainWindow();
    else
        dockPrimaryIntoMainWindow();
    if (m_services.primaryMapMoved)
        m_services.primaryMapMoved();
}

void TfrmCarTracker::dockPrimaryIntoMainWindow()
{
    // The docking manager has to let go of the window before it is hidden, because from here on
    // the map is shown by the main window's image and not by a docked window.
    if (m_services.docking && m_services.docking->isDocked(this))
        m_services.docking->floatWindow(this);
    for (const QString &name : {u"mnuHideBorders"_s, u"mnuStayOnTop"_s}) {
        if (QAction *action = ppmMenu->item(name))
            action->setVisible(false);
    }
    hide();
    // Does the rest of the move: it switches the display image, records the docked state and fits
    // the map to its new place.
    FormHide();
}

void TfrmCarTracker::undockPrimaryFromMainWindow()
{
    for (const QString &name : {u"mnuHideBorders"_s, u"mnuStayOnTop"_s}) {
        if (QAction *action = ppmMenu->item(name))
            action->setVisible(true);
    }
    // Emptied so that the last map picture does not stay in the main window once the drawing goes
    // back to this window's own image.
    m_services.mainImage->setImage(QImage());
    applyDisplayImage(imgWTrack);
    m_settings.Docked = false;
    if (QAction *dock = ppmMenu->item(u"mnuDockMap"_s))
        dock->setText(u"Dock"_s);
    // An empty rectangle means that no position was kept; the window then appears where it last
    // was.
    if (!SavedRect.isEmpty())
        setGeometry(SavedRect);
    show();
    FormShow();
}

void TfrmCarTracker::FormHide()
{
    // Only the primary map can move into the main window, so for other maps hiding changes nothing
    // here.
    if (!isPrimary() || !m_services.mainImage)
        return;
    applyDisplayImage(m_services.mainImage);
    m_settings.Docked = true;
    m_settings.DockSite = u"pnlTrackMap"_s;
    if (QAction *dock = ppmMenu->item(u"mnuDockMap"_s))
        dock->setText(u"Undock"_s);
    if (QAction *borders = ppmMenu->item(u"mnuHideBorders"_s))
        borders->setVisible(false);
    if (m_services.primaryMapDocked)
        m_services.primaryMapDocked();
    if (m_services.mainWindow && m_services.mainWindow->isVisible())
        m_services.mainWindow->activateWindow();
    // Comes after the display image was switched and the callback has run. It names the main image
    // because this window is no longer the one that shows the map.
    FormResize(m_services.mainImage);
}

void TfrmCarTracker::FormShow()
{
    // A map file picked in this window's dialog that is not the one loaded (its load failed)
    // is tried again, quietly.
    reloadPickedMapFile();
    if (QAction *vsP1 = ppmMenu->item(u"mnuVsP1"_s))
        vsP1->setVisible(ppmMenu->checked(u"mnuDisplayTypeVsBestSplits"_s));
    // Set before the FormResize at the end, so a track picture cached before the window was shown
    // is not taken over.
    TrackCacheInvalid = true;
    // "X" is no track status: the next refresh shows the flag picture again whatever it is.
    LastTrackStatus = u"X"_s;
    LastPitLaneState = u'X';
    if (isWindow()) {
        const bool shown = isVisible();
        setWindowFlag(Qt::FramelessWindowHint, ppmMenu->checked(u"mnuHideBorders"_s));
        setVisible(shown);
    }
    FormResize(this);
}

void TfrmCarTracker::FormClose()
{
    // Stopped before the window is hidden, so that no refresh runs for a map being closed.
    DisplayTimer.stop();
    hide();
    // A primary map closed in its own window goes back into the main window.
    if (isPrimary() && m_services.mainImage && !drawsInMainImage() && m_services.mainWindow
        && m_services.mainWindow->isVisible())
        FormHide();
}

void TfrmCarTracker::ReloadMapFile()
{
    if (!isPrimary())
        return;
    loadMapFile();
    // Cleared between the load and the new layout, so that no rectangle of the former map's labels
    // is left when the new map is laid out.
    CustomLabelRects.clear();
    if (DisplayImage)
        FormResize(DisplayImage);
}

void TfrmCarTracker::FormStartDock()
{
    // The geometry of a docked widget is relative to its parent and useless as a screen position,
    // so only that of a free window is kept. undockPrimaryFromMainWindow puts it back.
    if (isWindow())
        SavedRect = geometry();
}

} // namespace vantrel
