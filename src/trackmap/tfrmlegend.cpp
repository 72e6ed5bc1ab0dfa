/*
 * Draws the colour legend of the primary track map in a window of its own that stays on top. While
 * the window is visible, a one-second timer fetches the map's options and font, lays the cars out
 * under the input lock and paints the result into a bitmap after the lock is released. The image
 * widget reads that same bitmap by reference, so a redraw replaces the bitmap and then asks the
 * widget to update. Placement is restored on construction and written back on destruction.
 */
#include "trackmap/tfrmlegend.h"

#include "platform/inifile.h"
#include "platform/modellock.h"
#include "platform/tcolor_gui.h"
#include "shell/formlayout.h"
#include "shell/layoutcodes.h"
#include "shell/mainwindow.h"
#include "trackmap/tfrmcartracker.h"
#include "trackmap/trackmapwindows.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPolygonF>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

// Both the window's object name and the key ShowLegend looks it up by, so the two must stay equal.
const QString FormName = u"frmLegend"_s;
constexpr QSize ClientSize(635, 337);
constexpr int RedrawInterval = 1000; // ms
// "FormStyle" stay on top; "BorderStyle" none and sizeable.
constexpr int32_t StayOnTop = 3;
constexpr int32_t NoBorder = 0;
constexpr int32_t SizeableBorder = 2;

// imgLegend: shows the legend's bitmap and passes double clicks on.
class LegendImage : public QWidget
{
public:
    LegendImage(const QImage &bitmap, std::function<void()> doubleClicked, QWidget *parent)
        : QWidget(parent)
        , m_bitmap(bitmap)
        , m_doubleClicked(std::move(doubleClicked))
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.drawImage(0, 0, m_bitmap);
    }

    void mouseDoubleClickEvent(QMouseEvent *) override { m_doubleClicked(); }

private:
    // A reference to the window's own bitmap: when clearBitmap assigns a new image, the next paint
    // shows it without the widget being told.
    const QImage &m_bitmap;
    std::function<void()> m_doubleClicked;
};

// An unset function counts as an empty name, which the callers take to mean that there is no file
// to read or write.
QString fileOf(const std::function<QString()> &name)
{
    return name ? name() : QString();
}

} // namespace

PrimaryMapLegendSource PrimaryMapLegend(QWidget *main)
{
    // The map is looked up on each call rather than kept, so a map that comes or goes between two
    // ticks is noticed. The QPointer turns null once the main window is destroyed.
    return [owner = QPointer<QWidget>(main)]() -> std::optional<LegendMapSource> {
        const TfrmCarTracker *map = PrimaryTrackMap(owner.data());
        if (!map)
            return std::nullopt;
        return LegendMapSource {map->legendOptions(), map->carFont()};
    };
}

void PaintLegend(QPainter &painter, const LegendLayout &layout, const QFont &font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    // A unit of 2 gives a box of 16: the text gets 128 x 16 pixels and the car number a 16 x 16
    // square starting 8 pixels up and left of the centre. A unit of 0 counts as 1. TextDontClip
    // lets longer text run past these rectangles.
    const int box = std::max(1, layout.unit) * 8; // room to centre a number in
    for (const LegendItem &item : layout.items) {
        QPolygonF outline;
        for (const QPointF &corner : item.corners)
            outline << corner;
        painter.setPen(QPen(toQColor(item.outline), 1));
        painter.setBrush(toQColor(item.fill));
        painter.drawPolygon(outline, Qt::WindingFill);
        painter.setPen(toQColor(item.textColour));
        painter.drawText(QRect(item.textTopLeft, QSize(box * 8, box)),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, item.text);
        if (!item.carNumber.isEmpty()) {
            painter.setPen(toQColor(item.numberColour));
            painter.drawText(QRect(item.centre - QPoint(box / 2, box / 2), QSize(box, box)),
                Qt::AlignCenter | Qt::TextDontClip, item.carNumber);
        }
    }
    painter.restore();
}

TfrmLegend::TfrmLegend(
    SessionModel &model, ModelLock &inputLock, SettingsFiles files, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_model(model)
    , m_inputLock(inputLock)
    , m_files(std::move(files))
{
    setObjectName(FormName);
    setWindowTitle(u"Legend"_s);
    QFont tahoma(u"Tahoma"_s);
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setAutoFillBackground(true);
    resize(ClientSize);

    m_image = new LegendImage(
        m_bitmap, [this] { toggleBorder(); }, this);
    m_image->setObjectName(u"imgLegend"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"Timer"_s);
    m_timer->setInterval(RedrawInterval);
    connect(m_timer, &QTimer::timeout, this, &TfrmLegend::UpdateDisplay);

    const QString file = fileOf(m_files.lookup);
    if (!file.isEmpty()) {
        FormLayout formLayout(this); // the placement only: no control of the legend is saved
        RestoreFormLayout(formLayout, IniFile(file), true);
    }
    // Comes after the placement is restored, so that the first bitmap has the restored size.
    clearBitmap();
}

TfrmLegend::~TfrmLegend()
{
    const QString base = fileOf(m_files.basePath);
    if (base.isEmpty())
        return;
    IniFile ini(base);
    FormLayout formLayout(this);
    SaveFormLayoutToIniFile(formLayout, ini, true);
    ini.updateFile();
}

// Gives the bitmap the window's current size and background. The minimum of 1 x 1 keeps the image
// from being null, which a painter could not open.
void TfrmLegend::clearBitmap()
{
    // The image fills the client area, and the window's size is current before the layout's.
    m_bitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_bitmap.fill(palette().color(QPalette::Window));
}

void TfrmLegend::UpdateDisplay()
{
    if (!isVisible() || !m_primaryMap)
        return;
    const std::optional<LegendMapSource> map = m_primaryMap();
    if (!map)
        return;
    // Palette and font are set before anything is measured or painted: clearBitmap fills with the
    // palette's window colour, and the metrics come from font(). A map without a car font leaves
    // the current one in place.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(map->options.BGColor));
    setPalette(colours);
    if (map->carFont)
        setFont(*map->carFont);
    const QFontMetrics metrics(font());
    const auto textSize = [&metrics](const QString &text) {
        return QSize(metrics.horizontalAdvance(text), metrics.height());
    };
    LegendLayout layout;
    {
        // The layout reads the session; painting it needs no lock. A long holder of the model
        // (a session snapshot being encoded) costs this tick only.
        const ModelTryLocker lock(m_inputLock);
        if (!lock.owns())
            return;
        layout = LayoutLegend(map->options, ReadLegendCars(m_model), height(), textSize);
    }

    clearBitmap();
    QPainter painter(&m_bitmap);
    PaintLegend(painter, layout, font());
    painter.end();
    if (layout.failed)
        setWindowTitle(u"error"_s);
    m_image->update();
}

void TfrmLegend::toggleBorder()
{
    // The client area keeps its place and size; the frame grows or shrinks around it.
    const QRect client = geometry();
    // Changing the window flags hides the window, so its visibility is read beforehand and show()
    // brings it back, which also restarts the timer through showEvent.
    const bool borderless = windowFlags().testFlag(Qt::FramelessWindowHint);
    const bool wasVisible = isVisible();
    setWindowFlags(
        WindowFlagsFor(StayOnTop, borderless ? SizeableBorder : NoBorder, windowFlags()));
    setGeometry(client);
    if (wasVisible)
        show();
}

void TfrmLegend::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
    // The timer's first tick comes only after a full interval, so the legend is drawn at once
    // here.
    UpdateDisplay();
}

void TfrmLegend::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden legend has nothing to redraw.
    m_timer->stop();
}

void TfrmLegend::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new bitmap is plain background until the next UpdateDisplay fills it.
    clearBitmap();
}

void ShowLegend(const TfrmMain &frmMain)
{
    QWidget *legend = frmMain.startupWindow(FormName);
    if (!legend)
        return;
    // show() alone would leave a minimized window minimized.
    if (legend->isMinimized())
        legend->showNormal();
    else
        legend->show();
    legend->raise();
    legend->activateWindow();
}

} // namespace vantrel

#include "moc_tfrmlegend.cpp"
