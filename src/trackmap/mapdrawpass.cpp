#include "trackmap/tfrmcartracker.h"

#include "common/colorutils.h"
#include "model/sessionmodel.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/mainwindow.h"
#include "shell/mapimageview.h"
#include "shell/usermessage.h"
#include "trackmap/mapfont.h"
#include "trackmap/maplayerpainter.h"
#include "trackmap/mapoptionmenu.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// The analysis boxes keep half their alpha in the layer, as an exported picture keeps it, but the
// screen shows the layer as an opaque picture: a box shows its full colour, so the text colour
// chosen to contrast with that colour stays readable. Blending the box over the background
// instead gave dark boxes under dark text.
QImage ShownOpaque(const QImage &layer)
{
    QImage straight = layer.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < straight.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(straight.scanLine(y));
        for (int x = 0; x < straight.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    return straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

LayerDisplayType displayTypeOf(const MapOptionMenu &menu)
{
    if (menu.checked(u"mnuCompare2Laps"_s))
        return LayerDisplayType::Compare2Laps;
    if (menu.checked(u"mnuDisplayTypeVsBestLap"_s))
        return LayerDisplayType::VsBestLap;
    if (menu.checked(u"mnuDisplayTypeVsBestSplits"_s))
        return LayerDisplayType::VsBestSplits;
    if (menu.checked(u"mnuDisplayTypeVsBestRollingLap"_s))
        return LayerDisplayType::VsBestRollingLap;
    if (menu.checked(u"mnuDisplayTypeTelemetry"_s))
        return LayerDisplayType::Telemetry;
    return LayerDisplayType::Default;
}

TextMeasure measureIn(const QFont &font)
{
    return {
        [font](const QString &text) { return int32_t(QFontMetrics(font).horizontalAdvance(text)); },
        [font](const QString &) { return int32_t(QFontMetrics(font).height()); }};
}

} // namespace

MapLayerFonts TfrmCarTracker::layerFonts() const
{
    MapLayerFonts fonts;
    fonts.map = MapSettingFont(m_settings.MapFont);
    fonts.temperature = MapSettingFont(m_settings.TemperatureFont);
    fonts.custom = MapSettingFont(m_settings.CustomFont);
    for (const TLabelLocations &label : m_definition.CustomLabelList) {
        fonts.customLabels.push_back(label.HasFont
                ? MapFont(label.FontName, label.FontSize, label.FontStyle)
                : fonts.custom);
    }
    return fonts;
}

MapLayerOptions TfrmCarTracker::layerOptions(const QSize &target) const
{
    const auto on = [this](const QString &name) { return ppmMenu->checked(name); };
    MapLayerOptions o;
    o.SmoothFactor = m_settings.SmoothFactor;
    o.TrackWidth = m_settings.TrackWidth;
    o.TrackColor = m_settings.TrackColor;
    o.BGColor = m_settings.BGColor;
    o.LabelColor = m_settings.LabelColor;
    o.Caution = m_settings.Caution;
    o.PitColor = m_settings.PitColor;
    o.MapFontColor = m_settings.MapFont.color;
    o.TemperatureFontColor = m_settings.TemperatureFont.color;
    o.CustomFontColor = m_settings.CustomFont.color;
    o.AreaWidth = target.width();
    o.AreaHeight = target.height();

    o.DisplayType = displayTypeOf(*ppmMenu);
    o.SummaryFormat = on(u"mnuDisplayTypeSummary"_s);
    o.TelemetryCarSpeed = on(u"mnuTelemetrySpeed"_s);
    o.TelemetryGear = on(u"mnuTelemetryGear"_s);
    o.TelemetryThrottle = on(u"mnuTelemetryThrottle"_s);
    o.TelemetryBrake = on(u"mnuTelemetryBrake"_s);
    o.CircleTrack = on(u"mnuCircleTrack"_s);
    o.TrackFlag = on(u"mnuTrackFlag"_s);
    o.SectionLabels = on(u"mnuSectionLabels"_s);
    o.HideSpeedTraps = on(u"mnuHideSpeedTraps"_s);
    o.StandardSections = on(u"mnuStandardSections"_s);
    o.CustomSections = on(u"mnuCustomSections"_s);
    o.IntermediateSections = on(u"mnuIntermediateSections"_s);
    o.TimeLineLabels = on(u"mnuTimeLineLabels"_s);
    o.FlipTimelineLabels = on(u"mnuFlipTimelineLabels"_s);
    o.TrackTemperatures = on(u"mnuTrackTemperatures"_s);
    o.ShowCustomLabels = on(u"mnuShowCustomLabels"_s);
    o.TrapSpeeds = on(u"mnuTrapSpeeds"_s);

    o.RegNr1 = m_settings.RegNr1;
    o.RegNr2 = m_settings.RegNr2;
    o.CompareLap1 = CompareLap1;
    o.CompareLap2 = CompareLap2;
    o.CompareLapTimes1 = CompareLapTimes1;
    o.CompareLapTimes2 = CompareLapTimes2;
    o.Docked = !isWindow() || drawsInMainImage();

    AnalysisMapOptions &a = o.Analysis;
    a.docked = o.Docked;
    a.compare2Cars = on(u"mnuCompare2Cars"_s);
    a.regNr1 = m_settings.RegNr1;
    a.regNr2 = m_settings.RegNr2;
    a.vsP1 = on(u"mnuVsP1"_s);
    a.showSpeed = on(u"mnuShowSpeed"_s);
    a.vsBestLap = o.DisplayType == LayerDisplayType::VsBestLap;
    a.vsBestSplits = o.DisplayType == LayerDisplayType::VsBestSplits;

    AnalysisMapStyle &style = o.AnalysisStyle;
    style.sections = {o.StandardSections, o.CustomSections, o.IntermediateSections};
    style.hideSpeedTraps = o.HideSpeedTraps;
    style.showSpeed = a.showSpeed;
    style.hidePercent = on(u"mnuHidePercent"_s);
    style.leaderColor = m_settings.LeaderColor;
    style.area.imageWidth = target.width();
    style.area.imageHeight = target.height();
    // The program-wide options, colours and digits live with the main window; a map without
    // one (a test) keeps the defaults.
    if (auto *main = dynamic_cast<TfrmMain *>(m_services.mainWindow)) {
        const MenuOptions &options = main->menuOptions();
        a.excludeOtherClasses = options.ExcludeOtherClasses;
        a.teamCarList = main->settings().TeamCars;
        o.UseAlternateSectionNames = options.UseAlternateSectionNames;
        const ProgramColors &colors = main->settings().Colors;
        style.colors
            = {colors.DeltaR1, colors.DeltaR2, colors.DeltaR3, colors.DeltaR, colors.DeltaG};
        style.reportDigits = main->settings().ReportDigits;
    }
    style.useAlternateSectionNames = o.UseAlternateSectionNames;
    const QFont mapFont = MapSettingFont(m_settings.MapFont);
    style.targetText = measureIn(mapFont);
    style.canvasText = measureIn(font());

    // A marker is up to 0.75 of the car font's height plus one pixel either side of its point,
    // edge included, and its number is centred on it.
    const QFontMetrics carText(carFont());
    const int32_t markerHalf = int32_t(std::lround(0.75 * carText.height())) + 1
        + std::max(m_settings.EdgeWidth, 1);
    o.MarkerReach = std::max({markerHalf, int32_t(carText.horizontalAdvance(u"XX"_s)) / 2,
        m_settings.TrackWidth / 2 + 1});

    o.Transform = m_transform;
    o.CustomLabels = &m_definition.CustomLabelList;
    return o;
}

MapLayer TfrmCarTracker::buildLayer(
    const QSize &target, bool callerTarget, SectionLabelStates &labels)
{
    if (!m_services.model)
        return {};
    const MapLayerFonts fonts = layerFonts();
    MapLayerOptions options = layerOptions(target);
    options.CallerTarget = callerTarget;
    options.AnalysisLabels = &labels;
    options.TextExtent = FontTextExtent(fonts);
    const QMutexLocker lock(m_services.lock);
    try {
        return BuildMapLayer(*m_services.model, ScreenTrackPoints, ScreenPitPoints, options);
    } catch (const std::exception &e) {
        MapLayer failed;
        failed.log << u"Error drawing the map: "_s + QString::fromUtf8(e.what());
        return failed;
    }
}

void TfrmCarTracker::DrawTrackMap()
{
    if (ScreenTrackPoints.empty())
        return;
    if (!DisplayImage) {
        setWindowTitle(u"No where to draw."_s);
        return;
    }
    const QSize size = DisplayImage->size();
    if (size.isEmpty() || DrawingBusy)
        return;
    DrawingBusy = true;
    const auto done = qScopeGuard([this] { DrawingBusy = false; });
    // An option that the layer draws (the section and timing-line labels) asked for it: this
    // pass clears the request, so it builds the layer rather than copying the old one.
    if (RedrawPending)
        TrackCacheInvalid = true;
    // The layer changes only with a new fit, size, colour or the data an analysis shows:
    // building it reads the model under the lock and strokes long polylines, while a frame
    // only copies it.
    if (TrackCacheInvalid || TrackCache.size() != size) {
        MapLayer layer = buildLayer(size, false, m_sectionLabelStates);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(toQColor(m_settings.BGColor));
        {
            QPainter painter(&image);
            if (!m_background.isNull()) {
                painter.drawImage(QPoint((size.width() - m_background.width()) / 2,
                                      (size.height() - m_background.height()) / 2),
                    m_background);
            }
            layer.clearBackground = false; // cleared above, under the background picture
            PaintMapLayer(painter, layer, layerFonts());
        }
        if (layer.deltas || layer.tables)
            image = ShownOpaque(image);
        TrackCache = image;
        TrackCacheInvalid = false;
        applyLayerResults(layer);
    } else if (TrackCache.width() <= 1) {
        TrackCacheInvalid = true; // an empty layer is drawn again next time
    }
    DrawBitmap = TrackCache.copy();
    paintLiveLayer(DrawBitmap);
    DisplayImage->setImage(DrawBitmap);
    RedrawPending = false;
    bringClocksToFront();
}

void TfrmCarTracker::DrawTrackMap(QImage &target)
{
    if (ScreenTrackPoints.empty() || target.isNull())
        return;
    // The export draws with copies of the label states: the window's labels stay where they
    // are, and its layer and flags are not touched.
    SectionLabelStates labels = m_sectionLabelStates;
    const MapLayer layer = buildLayer(target.size(), true, labels);
    QPainter painter(&target);
    PaintMapLayer(painter, layer, layerFonts());
}

void TfrmCarTracker::applyLayerResults(const MapLayer &layer)
{
    if (layer.caption) {
        // A numbered map keeps its number in the plain map's caption.
        const bool keepNumber = m_kind == Kind::Numbered && *layer.caption == u"Track Map"_s
            && windowTitle().startsWith(u"Track Map "_s);
        if (!keepNumber)
            setWindowTitle(*layer.caption);
    }
    if (auto *main = dynamic_cast<TfrmMain *>(m_services.mainWindow)) {
        for (const QString &line : layer.log)
            main->programLog().write(u"*** "_s + line);
    }
    if (layer.analysis == MapAnalysis::CompareLaps) {
        CompareLapTimes1 = layer.compareLap1;
        CompareLapTimes2 = layer.compareLap2;
    }
    if (layer.trackWidth)
        m_settings.TrackWidth = *layer.trackWidth;
    if (layer.uncheckCompare2Cars) {
        if (QAction *compare = ppmMenu->item(u"mnuCompare2Cars"_s)) {
            const QSignalBlocker quiet(compare);
            compare->setChecked(false);
        }
        TrackCacheInvalid = true; // the next pass compares the team car again
    }
    size_t shown = 0;
    if (layer.deltas)
        shown = layer.deltas->labels.size();
    else if (layer.tables)
        shown = layer.tables->labels.size();
    for (size_t i = shown; i < m_sectionLabelStates.size(); ++i) {
        if (i < SectionLabels.size() && SectionLabels[i])
            SectionLabels[i]->hide();
    }
    placeSectionLabels(shown);
    // The mouse finds the custom labels where this pass drew them; hidden ones are not hit.
    CustomLabelRects.assign(m_definition.CustomLabelList.size(), QRect());
    for (size_t i = 0; i < layer.customLabelRects.size(); ++i)
        setCustomLabelRect(static_cast<int32_t>(i), layer.customLabelRects[i]);
    // The full pass follows a track-status change, so the flag picture follows it here.
    UpdateFlagImage();
    for (const QString &message : layer.messages)
        ShowUserMessage(UserMessageKind::Information, message);
}

void TfrmCarTracker::placeSectionLabels(size_t shown)
{
    if (!DisplayImage)
        return;
    const QFont mapFont = MapSettingFont(m_settings.MapFont);
    if (SectionLabels.size() < shown)
        SectionLabels.resize(shown);
    for (size_t i = 0; i < shown && i < m_sectionLabelStates.size(); ++i) {
        const std::optional<SectionLabelState> &state = m_sectionLabelStates[i];
        QPointer<QLabel> &label = SectionLabels[i];
        if (!state) {
            if (label)
                label->hide();
            continue;
        }
        // A label is made once for its index and moved on later passes.
        if (!label) {
            label = new QLabel(DisplayImage);
            label->setObjectName(u"SectionLabel_"_s + QString::number(i));
            label->setAutoFillBackground(true);
            // The image hit-tests its labels itself, so presses reach it through the label.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        } else if (label->parentWidget() != DisplayImage) {
            label->setParent(DisplayImage);
        }
        label->setFont(mapFont);
        QPalette colours = label->palette();
        colours.setColor(QPalette::Window, toQColor(state->color));
        colours.setColor(QPalette::WindowText,
            toQColor(ContrastingTextColor(state->color, m_settings.MapFont.color)));
        label->setPalette(colours);
        label->setText(state->caption);
        label->adjustSize();
        label->move(state->place);
        label->show();
        label->raise();
    }
}

void TfrmCarTracker::releaseSectionLabels()
{
    // A new fit places the labels again from the sections' stored places; the controls stay.
    m_sectionLabelStates.clear();
    for (const QPointer<QLabel> &label : SectionLabels) {
        if (label)
            label->hide();
    }
}

QLabel *TfrmCarTracker::sectionLabel(size_t index) const
{
    return index < SectionLabels.size() ? SectionLabels[index].data() : nullptr;
}

} // namespace vantrel
