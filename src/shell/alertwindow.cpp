/*
 * Shows a message in a translucent, frameless window centred over its parent. showAlert stores the
 * text and interval, then shows the window; the show event leads to FormShow, which places it,
 * copies the stored text to the label and settles the text colour. A timer tick or, by default, a
 * click on the label ends the alert through HideAlert, and the hide event leads to FormHide, which
 * restores the plain font size and opacity. The text must be set before the show, since the label
 * gets it only there.
 */
#include "shell/alertwindow.h"

#include "common/colorutils.h"
#include "platform/tcolor_gui.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace vantrel {

namespace {

constexpr int AlertSide = 640;
constexpr double AlertOpacity = 200.0 / 255.0;

void setTextColor(QWidget *widget, TColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    widget->setPalette(palette);
}

TColor textColor(const QWidget *widget)
{
    return fromQColor(widget->palette().color(QPalette::WindowText));
}

} // namespace

TfrmAlert::TfrmAlert(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_color(Colors::SysWindow)
{
    setObjectName(u"frmAlert"_s);
    setWindowTitle(u"Alert"_s);
    // The widget is still hidden, so Qt holds the resize event back until the first show; by then
    // both labels that resizeEvent lays out exist.
    resize(AlertSide, AlertSide);
    setWindowOpacity(AlertOpacity);
    setAutoFillBackground(true);
    setFont(QFont(u"Tahoma"_s, PlainFontSize));
    setTextColor(this, Colors::Red);
    setColor(m_color);

    m_picture = new QLabel(this);
    m_picture->setObjectName(u"imgAlert"_s);
    m_picture->setAlignment(Qt::AlignCenter);

    // Created after the picture and given the same rectangle, so the text lies on top and receives
    // the clicks.
    m_text = new QLabel(u"TEST"_s, this);
    m_text->setObjectName(u"txtAlert"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(QFont(u"Tahoma"_s, PlainFontSize));
    setTextColor(m_text, Colors::Black);
    m_text->installEventFilter(this);

    m_timer = new QTimer(this);
    m_timer->setObjectName(u"Timer"_s);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &TfrmAlert::timerTick);

    restoreTextClickHandler();
}

void TfrmAlert::setColor(TColor color)
{
    m_color = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    setPalette(palette);
}

void TfrmAlert::enableTimer()
{
    // Starting a running timer restarts it, so a message that replaces another gets its full
    // interval.
    if (m_timer->interval() > 0)
        m_timer->start();
}

void TfrmAlert::setTextClickHandler(std::function<void()> handler)
{
    m_textClick = std::move(handler);
}

void TfrmAlert::restoreTextClickHandler()
{
    m_textClick = [this] { HideAlert(); };
}

void TfrmAlert::showAlert(const QString &text, int intervalMs, int fontSize)
{
    setAlertText(text);
    // Without a size the label keeps its present one: a message replacing a visible 60-point alert
    // is drawn at 60 too, as only FormHide goes back to PlainFontSize.
    if (fontSize > 0) {
        QFont font = m_text->font();
        font.setPointSize(fontSize);
        m_text->setFont(font);
    }
    // On a timer still running from the previous alert, 0 does not stop it but makes it fire at
    // once; timerTick then stops it without hiding the window.
    m_timer->setInterval(std::max(intervalMs, 0));
    if (isVisible())
        FormShow(); // already up: the new message replaces the old one
    else
        show();
    enableTimer();
}

void TfrmAlert::HideAlert()
{
    m_timer->stop();
    // Cleared so that a later show followed by enableTimer does not inherit this alert's time.
    m_timer->setInterval(0);
    hide();
}

void TfrmAlert::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TfrmAlert::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FormHide();
}

void TfrmAlert::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_picture->setGeometry(rect());
    m_text->setGeometry(rect());
}

bool TfrmAlert::eventFilter(QObject *watched, QEvent *event)
{
    // The label also gets the release of a press that was dragged off it, hence the rectangle test
    // below. With an empty handler the event passes on.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && m_text->rect().contains(mouse->position().toPoint()) && m_textClick) {
            m_textClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmAlert::FormShow()
{
    if (const QWidget *main = parentWidget()) {
        // For a parent 601 wide and a window 640 wide the offset is -39 / 2 = -19, not -20.
        const QRect frame = main->geometry();
        // Integer division truncates toward zero, as the window was always centred.
        move(frame.left() + (frame.width() - width()) / 2,
            frame.top() + (frame.height() - height()) / 2);
    }
    m_text->setText(m_alertText);
    // The label shows the window's colour, so both tests run against it: a black message on a
    // black window turns white, a colour far enough from the background stays.
    const TColor first = ContrastingTextColor(m_color, textColor(m_text));
    setTextColor(m_text, ContrastingTextColor(m_color, first));
    // Painted at once, before a long step that follows the show can delay it.
    repaint();
}

void TfrmAlert::FormHide()
{
    // Stays hidden on later shows until a caller shows the picture again. The label's text colour
    // is not reset either, so the next FormShow starts from it.
    m_picture->hide();
    m_text->setGeometry(rect());
    QFont font = m_text->font();
    font.setPointSize(PlainFontSize);
    m_text->setFont(font);
    setWindowOpacity(AlertOpacity);
}

void TfrmAlert::timerTick()
{
    // A timer started with no interval would fire at once; it means "no ticks".
    if (m_timer->interval() <= 0) {
        m_timer->stop();
        return;
    }
    HideAlert();
}

} // namespace vantrel

#include "moc_alertwindow.cpp"
