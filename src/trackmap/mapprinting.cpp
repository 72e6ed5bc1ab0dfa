/*
 * Prints the track map as a page with a header, title lines and a footer. PrintMapPage settles the
 * printer and the document title, starts the page and calls PrintComparisonMap, which fits the
 * track to the page, has DrawMapPage lay out and paint it, and then puts the screen fit back. The
 * screen polylines and m_transform serve both the window and the page, so they are only borrowed
 * while printing. Page content and titles are built from the model under m_services.lock; painting
 * and user messages come after the lock is released.
 */
#include "trackmap/tfrmcartracker.h"

#include "analysis/trackmap/comparisonchoice.h"
#include "analysis/trackmap/mappage.h"
#include "shell/mapimageview.h"
#include "shell/printmargins.h"
#include "shell/usermessage.h"
#include "trackmap/mapfont.h"
#include "trackmap/mapoptionmenu.h"
#include "trackmap/mappagepainter.h"
#include "trackmap/mapprintenvironment.h"

#include <QAction>
#include <QFontMetrics>
#include <QMutexLocker>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int HeaderPointSize = 10;
constexpr int TitlePointSize = 8;

// Clears a busy flag on every way out of a page.
class BusyFlag
{
public:
    // The flag is set without being tested, so the caller must have found it clear first. A nested
    // holder would clear it on its way out while the outer one was still at work.
    explicit BusyFlag(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~BusyFlag() { m_flag = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &m_flag;
};

void setPointSize(QPainter &painter, int points)
{
    // Only the size changes; the family and style stay those of the painter's current font.
    QFont font = painter.font();
    font.setPointSize(points);
    painter.setFont(font);
}

// Black text on white with its top-left corner at (x, y); returns the line height.
int drawTextLine(QPainter &painter, int x, int y, const QString &text)
{
    const QFontMetrics metrics(painter.font(), painter.device());
    // Empty text paints no white strip but still returns a full line height, so the line below
    // keeps its place.
    if (!text.isEmpty())
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    return metrics.height();
}

// The order decides when several items are checked: with mnuCompare2Laps and
// mnuDisplayTypeVsBestLap both on, the result is Compare2Laps. Telemetry counts as Default here,
// and DrawMapPage passes it on separately in o.Telemetry.
MapPageDisplay displayOf(const MapOptionMenu &menu)
{
    if (menu.checked(u"mnuCompare2Laps"_s))
        return MapPageDisplay::Compare2Laps;
    if (menu.checked(u"mnuDisplayTypeVsBestLap"_s))
        return MapPageDisplay::VsBestLap;
    if (menu.checked(u"mnuDisplayTypeVsBestSplits"_s))
        return MapPageDisplay::VsBestSplits;
    if (menu.checked(u"mnuDisplayTypeVsBestRollingLap"_s))
        return MapPageDisplay::VsBestRollingLap;
    if (menu.checked(u"mnuDisplayTypeDefault"_s) || menu.checked(u"mnuDisplayTypeTelemetry"_s))
        return MapPageDisplay::Default;
    return MapPageDisplay::None;
}

MapLayerFonts pageFonts(const MapSettings &settings, const MapWindowDefinition &definition)
{
    MapLayerFonts fonts;
    fonts.map = MapSettingFont(settings.MapFont);
    fonts.temperature = MapSettingFont(settings.TemperatureFont);
    fonts.custom = MapSettingFont(settings.CustomFont);
    // One entry is added for every label, with or without a font of its own, so positions in this
    // list match those in CustomLabelList.
    for (const TLabelLocations &label : definition.CustomLabelList) {
        fonts.customLabels.push_back(label.HasFont
                ? MapFont(label.FontName, label.FontSize, label.FontStyle)
                : fonts.custom);
    }
    return fonts;
}

} // namespace

MapPrintEnvironment TfrmCarTracker::printEnvironment() const
{
    // The callback is optional; without it the struct's own defaults apply, such as 4 report
    // digits.
    return m_services.printEnvironment ? m_services.printEnvironment() : MapPrintEnvironment();
}

// Returns false without drawing when there are no track points, no model, no display image or a
// drawing already under way. It throws when the painter is not active. The screen polylines must
// already be fitted to the page, because they are used here as they stand.
bool TfrmCarTracker::DrawMapPage(QPainter &painter, int left, int top, int width, int height)
{
    if (ScreenTrackPoints.empty() || !m_services.model)
        return false;
    if (!DisplayImage) {
        setWindowTitle(u"No where to draw."_s);
        return false;
    }
    if (DrawingBusy)
        return false;
    // The flag stays set until the method returns, including the messages at the end, so a call
    // arriving meanwhile is refused. The destructor also clears it when the check below throws.
    const BusyFlag busy(DrawingBusy);
    if (!painter.isActive() || !painter.device())
        throw std::runtime_error("the page cannot be drawn on");

    const MapPrintEnvironment environment = printEnvironment();
    const MapLayerFonts fonts = pageFonts(m_settings, m_definition);
    // The track keeps its width relative to the map's text on a canvas of another resolution.
    const int pageX = QFontMetrics(painter.font(), painter.device()).height();
    // Before a first frame exists there is no bitmap to measure on, so the font's default screen
    // metrics are used.
    const int screenX = DrawBitmap.isNull() ? QFontMetrics(fonts.map).height()
                                            : QFontMetrics(fonts.map, &DrawBitmap).height();
    const MapOptionMenu &menu = *ppmMenu;
    const auto on
        = [&menu](const char16_t *name) { return menu.checked(QString::fromUtf16(name)); };
    // The item can be absent, so each use below tests the pointer first.
    const QAction *compare2Cars = menu.item(u"mnuCompare2Cars"_s);

    MapPageOptions o;
    o.left = left;
    o.top = top;
    o.width = width;
    o.height = height;
    o.lineWidth = PageLineWidth(m_settings.TrackWidth, pageX, screenX);
    o.TrackWidth = m_settings.TrackWidth;
    o.SmoothFactor = m_settings.SmoothFactor;
    o.TrackColor = m_settings.TrackColor;
    o.BGColor = m_settings.BGColor;
    o.LabelColor = m_settings.LabelColor;
    o.Caution = m_settings.Caution;
    o.PitLaneColor = m_settings.PitColor;
    o.MapFontColor = m_settings.MapFont.color;
    o.CustomFontColor = m_settings.CustomFont.color;
    o.deltaColors = environment.deltaColors;
    o.ReportDigits = environment.ReportDigits;
    o.UseAliasNames = environment.UseAliasNames;
    o.display = displayOf(menu);
    // A map embedded in another window counts as docked; one that is a window of its own does not.
    o.choice.docked = !isWindow();
    o.choice.compare2Cars = compare2Cars && compare2Cars->isChecked();
    o.choice.vsP1 = on(u"mnuVsP1");
    o.choice.showSpeed = on(u"mnuShowSpeed");
    o.choice.excludeOtherClasses = environment.ExcludeOtherClasses;
    o.choice.regNr1 = m_settings.RegNr1;
    o.choice.regNr2 = m_settings.RegNr2;
    o.choice.lapCode1 = CompareLap1;
    o.choice.lapCode2 = CompareLap2;
    // The laps kept from an earlier page go in here. When the page returns compareLap1 or
    // compareLap2, that value replaces the kept one further down.
    o.keptLap1 = CompareLapTimes1;
    o.keptLap2 = CompareLapTimes2;
    o.Telemetry = on(u"mnuDisplayTypeTelemetry");
    o.TelemetryCarSpeed = on(u"mnuTelemetryCarSpeed");
    o.TelemetryGear = on(u"mnuTelemetryGear");
    o.TelemetryThrottle = on(u"mnuTelemetryThrottle");
    o.TelemetryBrake = on(u"mnuTelemetryBrake");
    o.TrackFlag = on(u"mnuTrackFlag");
    o.SectionLabels = on(u"mnuSectionLabels");
    o.HideSpeedTraps = on(u"mnuHideSpeedTraps");
    o.sections.standard = on(u"mnuStandardSections");
    o.sections.custom = on(u"mnuCustomSections");
    o.sections.intermediate = on(u"mnuIntermediateSections");
    o.TimeLineLabels = on(u"mnuTimeLineLabels");
    o.FlipTimelineLabels = on(u"mnuFlipTimelineLabels");
    o.ShowCustomLabels = on(u"mnuShowCustomLabels");
    o.ShowSpeed = on(u"mnuShowSpeed");
    o.HidePercent = on(u"mnuHidePercent");
    o.Transform = m_transform;
    // The options point into m_definition, and the text measure holds the painter's device, so
    // they must not be used beyond this call.
    o.CustomLabels = &m_definition.CustomLabelList;
    o.TextExtent = PageTextExtent(fonts, painter.device());

    MapPage page;
    {
        // Only the layout reads the model. Painting works on the finished page, so a slow device
        // does not keep the model locked.
        const QMutexLocker lock(m_services.lock);
        page = BuildMapPage(*m_services.model, ScreenTrackPoints, ScreenPitPoints, o);
    }
    // PaintMapPage restores the painter only to its state on entry, which already has the map
    // font. This outer pair gives the caller its own font back.
    painter.save();
    painter.setFont(fonts.map);
    PaintMapPage(painter, page, fonts);
    painter.restore();

    // These must be stored before returning, because PrintComparisonMap builds the page title from
    // them right after this call.
    if (page.compareLap1)
        CompareLapTimes1 = *page.compareLap1;
    if (page.compareLap2)
        CompareLapTimes2 = *page.compareLap2;
    if (page.caption)
        setWindowTitle(*page.caption);
    // compare2Cars points to a const action, so the item is fetched again in order to change it.
    if (page.uncheckCompare2Cars && compare2Cars)
        ppmMenu->item(u"mnuCompare2Cars"_s)->setChecked(false);
    for (const QString &message : page.messages)
        ShowUserMessage(UserMessageKind::Information, message);
    // The screen layer is built again from the screen fit.
    TrackCacheInvalid = true;
    return page.drawn;
}

// A zero top or left means "use the page margin", and a zero width or height means "use the rest
// of the device". Zero therefore cannot be passed as a literal position or size.
int TfrmCarTracker::PrintComparisonMap(QPainter &painter, int left, int top, int width, int height)
{
    const QPaintDevice *device = painter.device();
    const MapPrintEnvironment environment = printEnvironment();
    const int ppi = device ? PrinterPixelsPerInch(*device) : 0;
    if (top == 0)
        top = MarginPixels(environment.margins.top, ppi);
    if (left == 0)
        left = MarginPixels(environment.margins.left, ppi);
    // The left edge has to be settled first: on a device 5000 wide with left at 300, the width
    // becomes 4700. The height depends on top in the same way.
    if (width == 0)
        width = (device ? device->width() : 0) - left;
    if (height == 0)
        height = (device ? device->height() : 0) - top;
    const int h = QFontMetrics(painter.font(), device).height();

    // The page is fitted on the window's own polylines; the screen fit comes back afterwards
    // whatever the page did.
    const MapTransform screenTransform = m_transform;
    const std::vector<QPoint> screenTrack = ScreenTrackPoints;
    const std::vector<QPoint> screenPit = ScreenPitPoints;
    // Both the catch block and the normal way out call this. The copies are taken before the try
    // block, so a failure at any step inside it finds a complete screen fit to put back.
    const auto restoreScreenFit = [&] {
        PrintMode = 0;
        m_transform = screenTransform;
        ScreenTrackPoints = screenTrack;
        ScreenPitPoints = screenPit;
        TrackCacheInvalid = true;
    };

    QString title;
    try {
        // With top 200, h 40 and height 3000, PrintMode is 280 and the map gets a height of 2920.
        // Fitting and drawing must be given the same width and height, or the track would not
        // match its area.
        PrintMode = top + 2 * h;
        ScaleTrackAndLabels(width, height - 2 * h);
        DrawMapPage(painter, left, top + h, width, height - 2 * h);
        MapPageChoiceOptions options;
        options.compare2Cars = ppmMenu->item(u"mnuCompare2Cars"_s)
            && ppmMenu->item(u"mnuCompare2Cars"_s)->isChecked();
        options.vsP1 = ppmMenu->checked(u"mnuVsP1"_s);
        options.regNr1 = m_settings.RegNr1;
        options.regNr2 = m_settings.RegNr2;
        QString information;
        {
            const QMutexLocker lock(m_services.lock);
            // Without a model both lines stay empty, and drawTextLine then paints nothing visible
            // for them.
            if (m_services.model) {
                SessionModel &model = *m_services.model;
                title = MapPageTitle(
                    model, displayOf(*ppmMenu), options, CompareLapTimes1, CompareLapTimes2);
                information = MapPageInformationLine(model);
            }
        }
        setPointSize(painter, TitlePointSize);
        // The lines are drawn after the map, so their white strips cover any part of it that lies
        // beneath them.
        top += drawTextLine(painter, left, top, title);
        drawTextLine(painter, left, top, information);
    } catch (...) {
        restoreScreenFit();
        throw;
    }
    restoreScreenFit();
    if (DisplayImage)
        FormResize(DisplayImage);
    return top + height;
}

bool TfrmCarTracker::PrintMapPage(
    QObject *sender, const std::function<bool(QPrinter &)> &askPrinter)
{
    if (!m_services.model)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (askPrinter) {
        // The print dialog opens only when no askPrinter is given and the sender is the mnuPrint
        // item. Any other sender prints with the QPrinter's default settings.
        if (!askPrinter(printer))
            return false;
    } else if (sender && sender == ppmMenu->item(u"mnuPrint"_s)) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // Declared after the printer so that it is destroyed first if an exception passes through,
    // while its device still exists.
    QPainter painter;
    // The painter is begun inside the callback, so the job has its document name before it starts,
    // and no job starts when there is no title.
    const bool printed = PrintMapPage(painter, [&](const QString &title) {
        printer.setDocName(title);
        return painter.begin(&printer);
    });
    if (painter.isActive())
        painter.end(); // the job is closed even when the page fails
    return printed;
}

bool TfrmCarTracker::PrintMapPage(
    QPainter &painter, const std::function<bool(const QString &title)> &startPage)
{
    if (!m_services.model)
        return false;
    QAction *compare2Cars = ppmMenu->item(u"mnuCompare2Cars"_s);
    MapPageChoiceOptions options;
    options.compare2Cars = compare2Cars && compare2Cars->isChecked();
    options.regNr1 = m_settings.RegNr1;
    options.regNr2 = m_settings.RegNr2;
    MapPrintDocument document;
    {
        const QMutexLocker lock(m_services.lock);
        document = MapPrintDocumentTitle(*m_services.model, options);
    }
    // No title means the page cannot be printed as chosen. The reasons are shown, the two-car
    // comparison is switched off and startPage is never called.
    if (!document.title) {
        for (const QString &message : document.messages)
            ShowUserMessage(UserMessageKind::Information, message);
        if (compare2Cars)
            compare2Cars->setChecked(false);
        return false;
    }
    // The painter may have no device until startPage has begun it, so nothing above this point may
    // measure or draw with it.
    if (!startPage(*document.title) || !painter.isActive())
        return false;
    const MapPrintEnvironment environment = printEnvironment();
    QPaintDevice &device = *painter.device();
    setPointSize(painter, HeaderPointSize);
    const int ppi = PrinterPixelsPerInch(device);
    const int x = MarginPixels(environment.margins.left, ppi);
    int y = MarginPixels(environment.margins.top, ppi);
    y += drawTextLine(painter, x, y, environment.title);
    // The two zeros give the map the rest of the device to the right of x and below the header
    // line.
    PrintComparisonMap(painter, x, y, 0, 0);
    setPointSize(painter, TitlePointSize);
    const int line = QFontMetrics(painter.font(), &device).height();
    const int bottom = device.height();
    // The footer is placed upwards from the bottom edge: with a height of 7000 and a line of 100,
    // the program title starts at 6900 and the document title at 6800. It follows the map so that
    // its white strips stay on top.
    drawTextLine(painter, x, bottom - line, environment.title);
    drawTextLine(painter, x, bottom - 2 * line, *document.title);
    return true;
}

} // namespace vantrel
